// One open DBF table with its memo file (FPT, or DBT read-only) and, later, its structural
// compound index. The table is opened for the program's exclusive use.
//
// Write-through: every change reaches the file before the call returns; nothing is buffered
// across calls. Order of writes, so that a process killed at any moment leaves a table that
// opens with every completed change intact:
//   - append: record bytes and the end-of-file mark first, then the header's record count;
//   - memo: the memo blocks and the memo header's next-free pointer first, then the record's
//     pointer to them;
//   - restructure and purge: a complete new table (and memo file) beside the old one, then an
//     atomic rename over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/field.h"
#include "xbase/value.h"

namespace vx::xbase {

class Table;
class MemoFile;

// A copy of one record's bytes, readable field by field. Memo texts are read from the table's
// memo file on demand, so a Record must not outlive its Table.
class Record : public FieldSource {
 public:
  Record(const Table& table, std::string bytes, uint32_t recno);

  Value field(int index) const override;
  uint32_t recno() const override { return recno_; }
  bool deleted() const override;

  std::string_view raw(int index) const;   // the field's bytes as stored
  const std::string& bytes() const { return bytes_; }
  const Table& table() const { return *table_; }

 private:
  const Table* table_;
  std::string bytes_;
  uint32_t recno_;
};

// Told of every record change so that the table's indexes follow it. check() runs before
// anything is written and may throw (KeyViolation) to refuse the change; applied() runs after
// the record is on disk. `before` is null for an append.
class TableListener {
 public:
  virtual ~TableListener() = default;
  virtual void check(const Record* before, const Record& after) = 0;
  virtual void applied(const Record* before, const Record& after) = 0;
  // The table was rewritten (restructure, purge): everything must be recomputed.
  virtual void rebuilt() = 0;
};

struct TableInfo {
  uint8_t version = 0;       // 0x30 0x31 0x32 0x03 0x83 0xF5 ...
  uint8_t tableFlags = 0;    // 0x01 structural CDX, 0x02 memo, 0x04 DBC
  uint8_t codePage = 0;      // 0x03 = Windows-1252
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  int lastUpdateYear = 0, lastUpdateMonth = 0, lastUpdateDay = 0;
};

class Table {
 public:
  // Opens an existing table. Throws XbaseError naming the file and the problem when the header
  // or the field descriptors cannot be trusted. A missing memo file is not fatal: the memo
  // fields then read as errors (memoError) and the rest of the table is usable.
  static std::unique_ptr<Table> open(const std::filesystem::path& dbf, bool readOnly = false);

  // Creates a new, empty Visual FoxPro table (version 0x30, code page 1252, FPT memo file with
  // 64-byte blocks when a field needs one) and opens it. Replaces an existing file.
  static std::unique_ptr<Table> create(const std::filesystem::path& dbf,
                                       const std::vector<FieldSpec>& fields);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::optional<std::filesystem::path> memoPath() const;
  uint32_t memoBlockSize() const;    // 0 when there is no memo file
  const TableInfo& info() const { return info_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  int fieldIndex(std::string_view name) const { return findField(fields_, name); }
  // Index of a field, or XbaseError naming the table when there is none.
  int requireField(std::string_view name) const;
  uint32_t recordCount() const { return count_; }
  bool readOnly() const { return readOnly_; }

  // --- Reading any record by number (1-based). ---
  Record record(uint32_t recno) const;
  Value get(uint32_t recno, int field) const { return record(recno).field(field); }
  Value get(uint32_t recno, std::string_view field) const { return get(recno, requireField(field)); }
  bool isDeleted(uint32_t recno) const;
  // Memo text by block pointer; throws XbaseError for a bad pointer or block.
  std::string readMemo(uint32_t block) const;

  // --- Changes, each written through at once. ---
  // Appends a blank record (blanks, empty memos, zero binary fields) and returns its number.
  uint32_t appendBlank();
  // Character values are padded with blanks to the width and cut at it; numbers are written
  // right-aligned with the field's decimals (asterisks when they do not fit); memo values are
  // texts. Several fields of one record change in one step (one index update).
  void set(uint32_t recno, int field, const Value& v);
  void set(uint32_t recno, std::string_view field, const Value& v) { set(recno, requireField(field), v); }
  void setMany(uint32_t recno, const std::vector<std::pair<int, Value>>& values);
  void setDeleted(uint32_t recno, bool deleted);

  // --- Restructuring: each writes a new table (and memo file) and swaps it in atomically. ---
  void addField(const FieldSpec& spec, const Value& initial = {});
  void widenField(std::string_view name, int newLength);
  void renameField(std::string_view oldName, std::string_view newName);
  // Drops the records marked deleted, renumbers from 1 and keeps only the live memo texts.
  // Returns the number of records removed.
  uint32_t purgeDeleted();

  // The table's structural index, when one is attached (see index.h).
  void setListener(TableListener* l) { listener_ = l; }
  TableListener* listener() const { return listener_; }
  // Sets or clears bit 0x01 (structural CDX) of the table flags.
  void setStructuralIndexFlag(bool on);

 private:
  Table() = default;
  friend class Record;

  std::filesystem::path path_;
  TableInfo info_;
  std::vector<FieldDef> fields_;
  uint32_t count_ = 0;
  bool readOnly_ = false;
  TableListener* listener_ = nullptr;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::xbase
