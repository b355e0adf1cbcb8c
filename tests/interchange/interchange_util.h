// Helpers of the interchange tests: scratch directories, label files made with the data
// store's own creation and opening, an installation's tables copied from the build, and a tiny
// writer of DOS-era tables (FoxPro 2.x with FPT memos, dBASE III with DBT memos), which our
// engine only reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/value.h"
#include "xbase/workarea.h"

namespace vx::interchange::test {

using ScratchDir = vxtest::TempDir;
using vxtest::readFile;
using vxtest::writeFile;

// A new, empty label file dir/name.vxw, made as the program makes one (CreateVXWFile, then the
// first opening), opened as `labels` in `areas`.
xbase::WorkArea& newLabelFile(xbase::WorkAreas& areas, const std::filesystem::path& dir,
                              const std::string& name);
// Opens an existing label file as `labels`.
xbase::WorkArea& openLabels(xbase::WorkAreas& areas, const std::filesystem::path& dir,
                            const std::string& name);

using Fields = std::map<std::string, xbase::Value>;
// Appends a record with these fields (by name) to the table; returns its number.
uint32_t appendRecord(xbase::WorkArea& area, const Fields& fields);

// The family table `families` with (famcode, family) rows and its order `famcode`.
xbase::WorkArea& familyTable(xbase::WorkAreas& areas, const std::filesystem::path& dir,
                             const std::vector<std::pair<std::string, std::string>>& rows);

// The reference and layout tables the build writes (tools/mkpdata), copied into `pdata`.
void copyInstalledTables(const std::filesystem::path& pdata);

// --- DOS-era tables ------------------------------------------------------------------------

struct DosField {
  std::string name;
  char type;   // C N L M
  int length;  // C, N; L is 1 and M 10
};
struct DosRecord {
  bool deleted = false;
  std::map<std::string, std::string> values;  // by field name; text as written (N right-aligned
                                              // by the writer, L "T"/"F", M the memo text)
};
enum class DosFlavour { FoxPro2, DBase3 };
// Writes `path` (version 0xF5 with an .fpt of 64-byte blocks, or 0x83 with a .dbt of 512-byte
// blocks) the way those programs laid their files out: ASCII memo block numbers, no code-page
// mark, garbage-free descriptors.
void writeDosTable(const std::filesystem::path& path, DosFlavour flavour, const std::vector<DosField>& fields,
                   const std::vector<DosRecord>& records);

// The layout of the DOS label files the tests convert.
const std::vector<DosField>& dosLabelLayout();

}  // namespace vx::interchange::test
