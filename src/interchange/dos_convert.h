// VelloxToWin: the conversion of a label file of the DOS version (".vxb", a FoxPro 2.x or
// dBASE III table with FPT or DBT memos) into a label file of the current layout, chosen or
// created by the user. The DOS file is only read; its live records are appended, in record
// order, after the records the label file already holds.
//
// Nothing is appended until every live DOS record has been read and converted: a record that
// cannot be read (a damaged memo) or a value the label file cannot hold stops the conversion
// before it changes anything. Should writing fail part-way (a full disk), the user is told how
// many records were appended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_system.h"
#include "data/outcome.h"
#include "data/run_context.h"
#include "data/services.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace vx::interchange {

inline constexpr const char* kDosDialogPrompt = "Vellox (DOS) File";
inline constexpr const char* kDosDialogTitle = "Select a Vellox (DOS) file to convert.";
// Title of the boxes that say why a conversion stopped (the menu option's caption).
inline constexpr const char* kConvertTitle = "Convert DOS Vellox (.VXB) file.";

// The DOS record's fields, found once per DOS file, and how each goes into a label record.
class DosConverter {
 public:
  DosConverter(const xbase::Table& vxbold, const xbase::Table& labels);

  // The field values of the label record made from `dos` (a record of vxbold), ready for
  // Table::append. Throws XbaseError when the record cannot be read (a damaged memo).
  std::vector<std::pair<int, xbase::Value>> convert(const xbase::Record& dos) const;
  // Why the converted values cannot be stored as they are, if they cannot.
  std::optional<std::string> problem(const std::vector<std::pair<int, xbase::Value>>& values) const;

 private:
  struct Copy {
    int from;  // field of vxbold
    int to;    // field of labels
  };
  const xbase::Table& labels_;
  std::vector<Copy> trimmed_;  // text fields copied trimmed
  int reprostat_[2] = {-1, -1};
  int infrainfo_ = -1, locacoord_ = -1, elevstr_ = -1, collector_ = -1;
  int sheets_[2] = {-1, -1}, cultcode_[2] = {-1, -1}, proofed_[2] = {-1, -1};
  int rank1_ = -1, infra1_ = -1, infra1auth_ = -1, infra2auth_ = -1;
  int latcoord_ = -1, latns_ = -1, longcoord_ = -1, longew_ = -1, str_ = -1, elev_ = -1;
  int coll_first_ = -1, coll_last_ = -1;
  std::vector<int> cleared_;  // fieldalc, photos, dna, spirit, wood, living: set false
};

// Appends one label record converted from `dos` to `labels`; returns its record number.
uint32_t AddALabel(const DosConverter& converter, const xbase::Record& dos, xbase::Table& labels);

// `ok`: records were read and appended (possibly none); else `message` says why it stopped.
struct ConversionResult : data::Outcome {
  uint32_t read = 0;  // DOS records examined
  uint32_t appended = 0;
  uint32_t skipped = 0;  // marked deleted
  std::string dosFile;
  std::string labelFile;
};

// Steps 3 of the run on open tables: every live record of `vxbold`, in record order, appended
// to `labels` by AddALabel. Reads and converts all of them first (see the header comment).
ConversionResult ConvertDosRecords(const xbase::Table& vxbold, xbase::WorkArea& labels);

// Asks for the DOS file in a dialog that starts in BaseDataDir and opens it, read only, as
// `vxbold`. Fails with kDosFileNotChosen for a cancelled dialog, kDosFileMissing for a name of
// no file, and the reason when the file cannot be read as a table.
inline constexpr const char* kDosFileNotChosen = "No DOS file was chosen.";
inline constexpr const char* kDosFileMissing = "The DOS file chosen does not exist.";
data::Outcome OpenOldVXBfile(const std::string& BaseDataDir, data::Services& services,
                             std::unique_ptr<xbase::Table>& vxbold);

// The whole run: MnVelloxFile is emptied so that the label-file dialog is always shown,
// OpenVXBFiles opens the chosen (or new) label file and all other tables, the DOS file is
// chosen and converted, and all tables are closed. The result is ok when the conversion ran,
// with its counts. BaseDataDir and MnVelloxFile are left naming the label file that received
// the records (MnVelloxFile empty when none was chosen).
//
// The user hears of a conversion that could not start or stopped: the label-file dialog
// cancelled shows the "file needed" screen; a table that cannot be opened, a DOS file that
// cannot be read and a conversion that stopped are told in a box. A cancelled DOS dialog
// ends the run silently.
ConversionResult VelloxToWin(data::RunContext& ctx, xbase::WorkAreas& areas, data::Services& services,
                             const data::FileSystem& fs = data::RealFileSystem());

}  // namespace vx::interchange
