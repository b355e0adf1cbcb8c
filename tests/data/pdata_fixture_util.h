// A program-data directory with small reference and print-layout tables, and a data directory
// with a label file, for tests of the opening and the purge.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "xbase/field.h"

namespace vxtest {

// Writes every installed table of the program-data directory into `pdata`, in the current
// layouts, with a few records each (no .cdx: the opening builds them). `skip` names files not
// to write.
void writePdataTables(const std::filesystem::path& pdata, const std::vector<std::string>& skip = {});

// A table with `fields` and rows of values given as text (N fields parsed as numbers).
void writeTable(const std::filesystem::path& file, const std::vector<vx::xbase::FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& rows);

}  // namespace vxtest
