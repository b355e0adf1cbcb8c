// The import screen vximport: records appended to the open label file from another label file
// or from tab-delimited text with a header line of field names. The Print page opens it with
// BaseDir, BaseDataDir and MnVelloxFile.
//
// The screen binds its controls to interchange/import.h and file_choice.h: the dialog of
// Choose File!, the refusals and the import itself are theirs. A change of format clears the
// chosen file, as on the export screen: a file accepted as a label file is no text file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/services.h"
#include "interchange/import.h"
#include "ui/printsetup/interchange_screen.h"
#include "xbase/workarea.h"

namespace Ui {
class vximport;
}

namespace vx::printsetup {

class VxImport : public InterchangeScreen {
  Q_OBJECT
 public:
  VxImport(std::string BaseDir, std::string BaseDataDir, std::string MnVelloxFile, xbase::WorkAreas& areas,
           data::Services& services, QWidget* parent = nullptr);
  ~VxImport() override;

  Ui::vximport& ui() { return *ui_; }
  interchange::ImportFormat format() const;
  interchange::TextEncoding encoding() const;
  // What the import did, once Import has been pressed.
  const std::optional<interchange::ImportResult>& result() const { return result_; }

  // The buttons' work.
  void chooseFile();
  void importFile();

 private:
  void showEncoding();

  std::unique_ptr<Ui::vximport> ui_;
  std::string BaseDataDir_, MnVelloxFile_;
  xbase::WorkAreas& areas_;
  data::Services& services_;
  std::optional<interchange::ImportResult> result_;
};

}  // namespace vx::printsetup
