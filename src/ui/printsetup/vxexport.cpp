#include "ui/printsetup/vxexport.h"

#include <QPushButton>
#include <QRadioButton>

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
  u.edtCriteria->setPlainText(kit::fromCore(criteria_.text));
  u.optVxw->setChecked(true);
  // The text exports are offered in the export directory, which is made when it is missing.
  // Should that fail, the dialog opens where it can and the export says what went wrong.
  interchange::EnsureExportDirectory(exportDir_);

  for (QRadioButton* o : {u.optVxw, u.optText, u.optSummary})
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      if (on) setChosenFile({});
    });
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
  return ExportFormat::LabelFile;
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
  result_ = interchange::Export(f, path, criteria_, areas_, services_);
  services_.status.clearStatus();
  accept();
}

}  // namespace vx::printsetup
