// The current print-layout records: which record of `prtconfig`, `headings`, `titles`,
// `footingspr` and `footingsin` every label of a run is composed with. The main form restores
// them from "VXPrint.mem" (in BasePDataDir) when it opens and saves them there when it closes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vx::xbase {
class WorkAreas;
}

namespace vx::print {

struct LayoutVariable {
  const char* alias;     // "prtconfig"
  const char* variable;  // "nPMemPrtConfigRec"
};
// The five tables with their variables, in the order they are saved.
const std::array<LayoutVariable, 5>& layoutVariables();

// Makes the stored records current: for each variable that is present and numeric, its record
// when the number is greater than 0 and not greater than the table's record count; otherwise
// the table stays where it is. A missing file changes nothing, and so does one that cannot be
// read: the tables keep the records the opening left current. Tables that are not open are
// skipped.
void RestorePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& vxprintMem);

// Writes the current record number of each table (0 for a table without records, or one not
// open) to the file, replacing it.
void SavePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& vxprintMem);

}  // namespace vx::print
