// What table.cpp and table_restructure.cpp share: the table's open state (Table::Impl), the
// plan of a restructured field, and the record and memo helpers both write with. Private to
// the table's own files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/dbf_header.h"
#include "xbase/file_io.h"
#include "xbase/file_lock.h"
#include "xbase/memo.h"
#include "xbase/table.h"

namespace vx::xbase {

struct Table::Impl {
  FileLock lock;  // held on the file that is the table now (see file_lock.h)
  File dbf;
  std::unique_ptr<MemoFile> memo;
  std::string memoName;                // memo file name (found, or the one looked for)
  std::filesystem::path memoExpected;  // where a memo file for this table lives or would live
  std::string memoProblemText;         // full message; empty when the memo fields are readable
  std::string memoProblemOnly;         // the problem alone
  std::vector<Descriptor> descriptors;
  std::string tail;
  int nullFlagsField = -1;
  std::vector<int> nullBit, varBit;  // per field; -1: none
  bool stamped = false;              // the header date was set by this session
  std::string blankRecord;           // a blank record's bytes (fillBlank for every field)
  // A bulk append in progress (stageAppend): what to put back when it is abandoned.
  bool staging = false;
  uint32_t staged = 0;
  uint64_t dbfSizeBefore = 0, memoSizeBefore = 0;
  std::string bytesPastCount;   // what the first staged record wrote over (the 0x1A)
  uint32_t memoNextStaged = 0;  // the memo header's next-free pointer to publish
  char firstFlag = ' ';         // the deletion flag of the first staged record
  std::vector<Descriptor> descriptorsBefore;
  std::string indexProblem;

  uint64_t recordPos(const TableInfo& info, uint32_t recno) const {
    return uint64_t(info.headerLength) + uint64_t(recno - 1) * info.recordLength;
  }
};

struct Table::FieldPlan {
  FieldDef def;
  Descriptor desc{};
  int src = -1;           // old field copied (widened with blanks when longer)
  std::string fill;       // bytes of a new non-memo field
  bool memoInit = false;  // a new memo field holding memoText in every record
  std::string memoText;
};

namespace table_detail {

// Appends to a file from a start offset through a buffer; for building new files only.
struct SeqWriter {
  File& file;
  uint64_t pos;
  std::string buf;
  void add(std::string_view s) {
    buf.append(s);
    if (buf.size() >= (1u << 20)) flush();
  }
  void flush() {
    file.writeAt(pos, buf);
    pos += buf.size();
    buf.clear();
  }
};

// A memo text to write as part of one change.
struct MemoChange {
  int field = -1;
  std::string text;
  uint32_t block = 0;
  uint32_t runBlocks = 0;  // blocks of the old text when rewritten in place
  bool write = false;
};

// Tells the crash tests which step of a rewrite has just been completed.
void rewriteStep(const char* s);
// `p` with `suffix` after its whole file name (TABLE.VXW.vxnew).
std::filesystem::path withSuffix(const std::filesystem::path& p, const char* suffix);
bool decodePointer(std::string_view raw, uint32_t& out);
void encodePointer(uint32_t block, char* dst, int len);
uint32_t memoBlockType(const FieldDef& f);
void fillBlank(const FieldDef& f, char* dst);
FieldDef makeFieldDef(const FieldSpec& wanted, bool vfp, const std::string& file);
void encodeValues(const std::string& file, const std::vector<FieldDef>& fields, int nullFlagsField,
                  const std::vector<int>& nullBit, const std::vector<std::pair<int, Value>>& values,
                  std::string& rec, std::vector<MemoChange>& memos);

}  // namespace table_detail

}  // namespace vx::xbase
