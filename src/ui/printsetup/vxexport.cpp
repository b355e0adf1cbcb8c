#include "ui/printsetup/vxexport.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "data/file_system.h"
#include "interchange/dwca.h"

#include "interchange/file_choice.h"
#include "ui/kit/qt_text.h"
#include "ui_vxexport.h"

namespace vx::printsetup {

using interchange::ExportFormat;

VxExport::VxExport(std::string BaseDir, std::string BaseDataDir, std::string MnVelloxFile,
                   print::Criteria criteria, xbase::WorkAreas& areas, data::Services& services,
                   QWidget* parent)
    : InterchangeScreen(parent),
      ui_(std::make_unique<Ui::vxexport>()),
      BaseDataDir_(std::move(BaseDataDir)),
      MnVelloxFile_(std::move(MnVelloxFile)),
      exportDir_(interchange::ExportDirectory(BaseDir)),
      // Where the run context puts the installed tables (vxcountrybox.dbf, for countryCode).
      pdataDir_(BaseDir + "pdata" + std::string(1, data::PathStyle::native().separator)),
      criteria_(std::move(criteria)),
      areas_(areas),
      services_(services) {
  ui_->setupUi(this);
  Ui::vxexport& u = *ui_;
  setWindowTitle(QString::fromLatin1(interchange::kExportCaption));
  u.lblInstructions->setText(QString::fromLatin1(interchange::kExportInstructions));
  u.optVxw->setText(QString::fromLatin1(interchange::kExportFormatCaptions[0]));
  u.optText->setText(QString::fromLatin1(interchange::kExportFormatCaptions[1]));
  u.optSummary->setText(QString::fromLatin1(interchange::kExportFormatCaptions[2]));
  u.optDwca->setText(QString::fromLatin1(interchange::kExportFormatCaptions[3]));
  for (int i = 0; i < 2; ++i)
    u.cboEncoding->setItemText(i, QString::fromLatin1(interchange::kEncodingCaptions[i]));
  u.cboEncoding->setCurrentIndex(0);
  u.edtCriteria->setPlainText(kit::fromCore(criteria_.text));
  u.optVxw->setChecked(true);
  // The text exports are offered in the export directory, which is made when it is missing.
  // Should that fail, the dialog opens where it can and the export says what went wrong.
  interchange::EnsureExportDirectory(exportDir_);

  followFormats({u.optVxw, u.optText, u.optSummary, u.optDwca}, [this] { showEncoding(); });
  connect(u.btnChooseFile, &QPushButton::clicked, this, [this] { chooseFile(); });
  connect(u.btnExport, &QPushButton::clicked, this, [this] { exportFile(); });
  connect(u.btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  startScreen(u.btnChooseFile, u.btnExport);
  u.optVxw->setFocus(Qt::OtherFocusReason);
}

VxExport::~VxExport() = default;

ExportFormat VxExport::format() const {
  if (ui_->optText->isChecked()) return ExportFormat::FullText;
  if (ui_->optSummary->isChecked()) return ExportFormat::Summary;
  if (ui_->optDwca->isChecked()) return ExportFormat::DarwinCore;
  return ExportFormat::LabelFile;
}

interchange::TextEncoding VxExport::encoding() const {
  return ui_->cboEncoding->currentIndex() == 1 ? interchange::TextEncoding::Utf8
                                               : interchange::TextEncoding::Windows1252;
}

void VxExport::showEncoding() {
  // Only the text formats have a choice: a label file is 1252, an archive UTF-8.
  const ExportFormat f = format();
  const bool text = f == ExportFormat::FullText || f == ExportFormat::Summary;
  ui_->cboEncoding->setEnabled(text);
  ui_->lblEncoding->setEnabled(text);
  if (f == ExportFormat::DarwinCore) ui_->cboEncoding->setCurrentIndex(1);
  else if (f == ExportFormat::LabelFile) ui_->cboEncoding->setCurrentIndex(0);
}

void VxExport::chooseFile() {
  const ExportFormat f = format();
  const std::optional<std::string> picked =
      services_.files.openFile(interchange::ExportFileRequest(f, BaseDataDir_, exportDir_));
  const std::optional<std::string> accepted =
      interchange::AcceptExportFile(picked, f, BaseDataDir_, MnVelloxFile_, services_);
  setChosenFile(accepted.value_or(std::string()));
}

void VxExport::exportFile() {
  if (chosenFile().empty()) return;
  ui_->btnExport->setEnabled(false);
  const std::string path = chosenFile();
  const ExportFormat f = format();
  // The label-file copy tells nothing while it works (the text formats show their share of
  // records done): the status window says what is going on.
  if (f == ExportFormat::LabelFile)
    services_.status.showStatus("Exporting to " + data::PathText(path) + " ...");
  if (f == ExportFormat::DarwinCore) {
    interchange::DwcaOptions o;
    o.pdataDir = pdataDir_;
    result_ = interchange::ExportDwca(path, criteria_, o, areas_, services_);
  } else {
    result_ = interchange::Export(f, path, criteria_, areas_, services_, encoding());
  }
  services_.status.clearStatus();
  accept();
}

}  // namespace vx::printsetup
