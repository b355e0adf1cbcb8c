/*
 * Turns the state of the controls into one import call. The radio buttons give the format, the
 * combo box the encoding, and the base class holds the path of the chosen file, empty while there
 * is none. Choosing a file only records a path that was accepted; pressing Import reads the
 * controls again, runs the import, keeps its outcome in result_ and closes the dialog with
 * accept(). Cancel closes it without touching result_.
 */
#include "ui/printsetup/vximport.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "interchange/file_choice.h"
#include "ui/kit/qt_text.h"
#include "ui_vximport.h"

namespace vx::printsetup {

using interchange::ImportFormat;

VxImport::VxImport(std::string /*BaseDir*/, std::string BaseDataDir, std::string MnVelloxFile,
                   xbase::WorkAreas& areas, data::Services& services, QWidget* parent)
    : InterchangeScreen(parent),
      ui_(std::make_unique<Ui::vximport>()),
      BaseDataDir_(std::move(BaseDataDir)),
      MnVelloxFile_(std::move(MnVelloxFile)),
      areas_(areas),
      services_(services) {
  ui_->setupUi(this);
  Ui::vximport& u = *ui_;
  setWindowTitle(QString::fromLatin1(interchange::kImportCaption));
  u.lblInstructions->setText(QString::fromLatin1(interchange::kImportInstructions));
  u.optVxw->setText(QString::fromLatin1(interchange::kImportFormatCaptions[0]));
  u.optText->setText(QString::fromLatin1(interchange::kImportFormatCaptions[1]));
  u.lblWarning->setText(QString::fromLatin1(interchange::kImportWarning));
  for (int i = 0; i < 2; ++i)
    u.cboEncoding->setItemText(i, QString::fromLatin1(interchange::kEncodingCaptions[i]));
  u.cboEncoding->setCurrentIndex(0);
  u.optVxw->setChecked(true);

  followFormats({u.optVxw, u.optText}, [this] { showEncoding(); });
  connect(u.btnChooseFile, &QPushButton::clicked, this, [this] { chooseFile(); });
  connect(u.btnImport, &QPushButton::clicked, this, [this] { importFile(); });
  connect(u.btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  startScreen(u.btnChooseFile, u.btnImport);
  u.optVxw->setFocus(Qt::OtherFocusReason);
}

VxImport::~VxImport() = default;

ImportFormat VxImport::format() const {
  return ui_->optText->isChecked() ? ImportFormat::Text : ImportFormat::LabelFile;
}

interchange::TextEncoding VxImport::encoding() const {
  // Index 1 is UTF-8. Any other index, also the -1 of a combo box without a selection, gives
  // Windows-1252.
  return ui_->cboEncoding->currentIndex() == 1 ? interchange::TextEncoding::Utf8
                                               : interchange::TextEncoding::Windows1252;
}

void VxImport::showEncoding() {
  // A label file has no choice; text with the UTF-8 byte order mark is read as UTF-8 whatever
  // is chosen.
  const bool text = format() == ImportFormat::Text;
  ui_->cboEncoding->setEnabled(text);
  ui_->lblEncoding->setEnabled(text);
}

void VxImport::chooseFile() {
  const std::optional<std::string> picked =
      services_.files.openFile(interchange::ImportFileRequest(format(), BaseDataDir_));
  const std::optional<std::string> accepted =
      interchange::AcceptImportFile(picked, BaseDataDir_, MnVelloxFile_, services_);
  // When no file is accepted the path becomes the empty string, which importFile() takes as no
  // file, so an earlier choice is not kept.
  setChosenFile(accepted.value_or(std::string()));
}

void VxImport::importFile() {
  if (chosenFile().empty()) return;
  // Disabled before the work starts, so that a second click cannot start another import on the
  // same table while this one runs.
  ui_->btnImport->setEnabled(false);
  const std::string path = chosenFile();
  const ImportFormat f = format();
  // The label-file import tells nothing while it reads (the text import counts its records in
  // the status window): the status window says what is going on.
  if (f == ImportFormat::LabelFile) services_.status.showStatus("Importing " + data::PathText(path) + " ...");
  result_ = interchange::Import(f, path, MnVelloxFile_, areas_, services_, encoding());
  // Cleared for both formats, since the text import writes to the status window too.
  services_.status.clearStatus();
  accept();
}

}  // namespace vx::printsetup
