// The main form's four saved settings files, each a named-variable store (xbase/memvars.h):
//
//   <label file>.mem        beside the label file: PMainTempDisabled, PMainLabelsDisabled,
//                           arrays of the names of the locked boxes of the Add Label page and
//                           of the entry page, each stored only when it has an element;
//   VXMain.mem              in the program-data directory: the same, from the last close;
//   <label file>.vxwtemplate  beside the label file: tmpTemplate, the template record's values
//                           in the template table's field order, memos included;
//   VXPrint.mem             in the program-data directory: nPMemPrtConfigRec,
//                           nPMemHeadingsRec, nPMemTitlesRec, nPMemFootingsPrRec,
//                           nPMemFootingsInRec, the current records of the layout tables (0 for
//                           an empty table).
//
// Writing replaces a file whole, without asking. Reading is forgiving: a file that is missing,
// unreadable, or whose variables are missing or of another type leaves the setting at its
// default.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/file_system.h"
#include "xbase/workarea.h"

namespace vx::labels {

inline constexpr const char* kMainMem = "VXMain.mem";
inline constexpr const char* kPrintMem = "VXPrint.mem";

struct FieldLocks {
  std::vector<std::string> temp;    // PMainTempDisabled
  std::vector<std::string> labels;  // PMainLabelsDisabled
};

// Where the per-file settings of a label file lie: BaseDataDir + MnVelloxFile + extension, in
// whatever letter case the directory spells it (files copied from Windows).
std::string perFileSettingsPath(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                const std::string& extension,
                                const data::FileSystem& fs = data::RealFileSystem());

// The field locks to apply when the form opens: the per-file settings when that file exists,
// else VXMain.mem when it exists, else none.
FieldLocks readFieldLocks(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                          const std::string& BasePDataDir,
                          const data::FileSystem& fs = data::RealFileSystem());
// Writes the locks to the per-file settings file and to VXMain.mem.
void writeFieldLocks(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                     const std::string& BasePDataDir, const FieldLocks& locks,
                     const data::FileSystem& fs = data::RealFileSystem());

// The template record (record 1 of templabels) from a template file: its values go into the
// fields by position; fewer values leave the rest alone, surplus values are ignored, a value of
// another kind than its field leaves that field alone. The values go in in one change. Returns
// false (and changes nothing) when the file cannot be read, holds no tmpTemplate array, or its
// array holds no value that a field of the template can take.
bool loadTemplateRecord(xbase::WorkArea& templabels, const std::filesystem::path& file);
// Writes every field of record 1 of templabels, in field order, as tmpTemplate.
void saveTemplateRecord(const xbase::WorkArea& templabels, const std::filesystem::path& file);

// The print-layout tables and the VXPrint.mem variable of each.
struct PrintSelectionEntry {
  const char* alias;
  const char* variable;
};
const std::vector<PrintSelectionEntry>& printSelectionEntries();
// Makes the saved records current where the number is within the table.
void restorePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& file);
void savePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& file);

}  // namespace vx::labels
