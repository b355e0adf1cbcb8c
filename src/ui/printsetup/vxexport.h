// The export screen vxexport: the records of the open label file that meet the print criteria,
// exported as a label file, as tab-delimited text, as a tab-delimited summary or as a Darwin
// Core Archive; the text formats in Windows-1252 or UTF-8. The Print
// page opens it with BaseDir, BaseDataDir, MnVelloxFile and the criteria of PrtCriteria().
//
// The screen binds its controls to interchange/export.h and file_choice.h: the dialog of
// Choose File!, the refusals, the overwrite question and the export itself are theirs. A
// change of format clears the chosen file: the refusals depend on the format (a label-file
// copy writes memo and index files beside it), so a file accepted for one is not accepted for
// another.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/services.h"
#include "interchange/export.h"
#include "print/criteria.h"
#include "ui/printsetup/interchange_screen.h"
#include "xbase/workarea.h"

namespace Ui {
class vxexport;
}

namespace vx::printsetup {

class VxExport : public InterchangeScreen {
  Q_OBJECT
 public:
  VxExport(std::string BaseDir, std::string BaseDataDir, std::string MnVelloxFile, print::Criteria criteria,
           xbase::WorkAreas& areas, data::Services& services, QWidget* parent = nullptr);
  ~VxExport() override;

  Ui::vxexport& ui() { return *ui_; }
  interchange::ExportFormat format() const;
  interchange::TextEncoding encoding() const;
  const std::string& exportDirectory() const { return exportDir_; }
  // What the export did, once Export has been pressed.
  const std::optional<interchange::ExportResult>& result() const { return result_; }

  // The buttons' work.
  void chooseFile();
  void exportFile();

 private:
  std::unique_ptr<Ui::vxexport> ui_;
  void showEncoding();

  std::string BaseDataDir_, MnVelloxFile_, exportDir_, pdataDir_;
  print::Criteria criteria_;
  xbase::WorkAreas& areas_;
  data::Services& services_;
  std::optional<interchange::ExportResult> result_;
};

}  // namespace vx::printsetup
