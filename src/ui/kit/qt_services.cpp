/*
 * Answers the core's requests for user interaction with Qt windows that share one parent, which
 * may be null. Text is converted on its way into a widget and paths on their way in and out, so
 * callers deal only in their own strings and enums. Dialogs block in exec() until answered; the
 * status label and the progress dialog stay up between calls, held in guarded pointers. Progress
 * runs from beginProgress() through stepProgress(), which carries the user's Stop back to the
 * caller, to endProgress().
 */
#include "ui/kit/qt_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "data/open_choice.h"
#include "ui/kit/notes_editor.h"
#include "ui/kit/qt_text.h"
#include "ui_vxnofile.h"
#include "ui_vxwnewfile.h"
#include "xbase/cp1252.h"

namespace vx::kit {

namespace {

QMessageBox::StandardButton standardOf(data::Button b) {
  switch (b) {
    case data::Button::OK: return QMessageBox::Ok;
    case data::Button::Cancel: return QMessageBox::Cancel;
    case data::Button::Abort: return QMessageBox::Abort;
    case data::Button::Retry: return QMessageBox::Retry;
    case data::Button::Ignore: return QMessageBox::Ignore;
    case data::Button::Yes: return QMessageBox::Yes;
    case data::Button::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(data::Icon icon) {
  switch (icon) {
    case data::Icon::None: return QMessageBox::NoIcon;
    case data::Icon::Question: return QMessageBox::Question;
    case data::Icon::Information: return QMessageBox::Information;
    case data::Icon::Warning: return QMessageBox::Warning;
    case data::Icon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// The file name filter of a request: "Vellox (Windows) File (*.vxw *.VXW)". Names copied from
// Windows come in any letter case.
QString filterOf(const data::FileDialogRequest& r) {
  if (r.types.empty()) return QStringLiteral("All files (*)");
  QStringList patterns;
  for (const std::string& t : r.types) {
    const QString ext = QString::fromStdString(t);
    patterns << "*." + ext.toLower() << "*." + ext.toUpper();
  }
  // An extension without letters, such as 001, gives the same pattern in both cases.
  patterns.removeDuplicates();
  const QString what = r.prompt.empty() ? QStringLiteral("Files") : fromCore(r.prompt);
  return what + " (" + patterns.join(' ') + ")";
}

// vxwnewfile: Escape is the Cancel button, and the window's close box is not offered.
class NewFileDialog : public QDialog {
 public:
  explicit NewFileDialog(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui.btnCreate, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui.btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
  }
  void cancel() {
    ui.txtFileName->clear();
    reject();
  }
  // Escape arrives here without passing through cancel(), so the name is cleared here as well.
  void reject() override {
    ui.txtFileName->clear();
    QDialog::reject();
  }
  Ui::vxwnewfile ui;

 protected:
  // Ignoring the event keeps the dialog open when the system asks it to close, for example by
  // Alt+F4.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

QtServices::QtServices(QWidget* parent) : parent_(parent) {}

QtServices::~QtServices() {
  // A parent window that goes first deletes these as its children; the guarded pointers are then
  // null and the deletes do nothing.
  delete status_;
  delete progress_;
}

data::Button QtServices::ask(const std::string& text, const std::string& title, data::Icon icon,
                             data::Buttons buttons, std::optional<data::Button> defaultButton) {
  QMessageBox box(parent_);
  box.setIcon(iconOf(icon));
  box.setWindowTitle(title.empty() ? QString(kDefaultMessageTitle) : fromCore(title));
  box.setText(fromCore(text));
  // Plain text keeps a message with angle brackets in it from being read as rich text.
  box.setTextFormat(Qt::PlainText);
  const std::vector<data::Button> set = data::buttonsOf(buttons);
  QMessageBox::StandardButtons std;
  for (data::Button b : set) std |= standardOf(b);
  box.setStandardButtons(std);
  box.setDefaultButton(standardOf(defaultButton.value_or(set.front())));
  // Escape answers Cancel where the set has one, else its last button.
  bool hasCancel = false;
  for (data::Button b : set) hasCancel = hasCancel || b == data::Button::Cancel;
  box.setEscapeButton(standardOf(hasCancel ? data::Button::Cancel : set.back()));
  const int r = box.exec();
  // exec() gives the standard button, which is turned back by comparing it with the same mapping;
  // the last button stands in when none matches.
  for (data::Button b : set)
    if (standardOf(b) == r) return b;
  return set.back();
}

std::optional<std::string> QtServices::openFile(const data::FileDialogRequest& request) {
  // Qt's own dialog, not the desktop's: only it can carry the New button.
  QFileDialog dialog(parent_, fromCore(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilter(filterOf(request));
  if (!request.startDirectory.empty()) dialog.setDirectory(fromNativePath(request.startDirectory));
  if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::FileName, fromCore(request.prompt));
  if (request.allowNewName) {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The callers ask their own question before replacing a file (with No the default, and
    // through the scriptable message boxes); the dialog's own would ask it twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
  }
  bool pressedNew = false;
  if (request.newButton) {
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
      QPushButton* b = box->addButton(QStringLiteral("&New"), QDialogButtonBox::ActionRole);
      b->setObjectName(QStringLiteral("btnNew"));
      QObject::connect(b, &QPushButton::clicked, &dialog, [&] {
        pressedNew = true;
        // QFileDialog::done() is protected, so the call goes through the base class. Using done()
        // rather than accept() skips the dialog's check of the file name, which may be empty when
        // New is pressed.
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
      });
    }
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (pressedNew) {
    // New picks no file: the answer is data::kDialogNewName in the folder being shown. A root
    // folder already ends in a separator, so one is added only where missing.
    QString dir = dialog.directory().absolutePath();
    if (!dir.endsWith('/')) dir += '/';
    return toNativePath(QDir::toNativeSeparators(dir + data::kDialogNewName));
  }
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return toNativePath(QDir::toNativeSeparators(files.front()));
}

void QtServices::showStatus(const std::string& text) {
  if (!status_) {
    status_ = new QLabel(parent_, Qt::ToolTip | Qt::FramelessWindowHint);
    status_->setObjectName(QStringLiteral("StatusWindow"));
    status_->setMargin(10);
    status_->setFrameShape(QFrame::Box);
    status_->setTextFormat(Qt::PlainText);
  }
  status_->setText(fromCore(text));
  status_->adjustSize();
  QWidget* over = parent_ ? parent_->window() : nullptr;
  const QRect area =
      over ? over->geometry()
           : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                               : QRect(0, 0, 800, 600));
  // move() sets the top left corner, so the label's own centre is subtracted. The 800 x 600
  // fallback area has its centre at (399, 299); a 200 x 100 label has (99, 49) and goes to (300,
  // 250).
  status_->move(area.center() - status_->rect().center());
  status_->show();
  // repaint() draws at once instead of waiting for the event loop. The pending events are then run
  // without user input, so that no click or key can start other work from inside this call.
  status_->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtServices::clearStatus() {
  if (status_) status_->hide();
}

void QtServices::beginProgress(const std::string& text, long total, bool cancellable) {
  delete progress_;
  // A null label leaves out the Stop button. A total of zero or less gives the range 0 to 0, which
  // Qt shows as a busy bar without a percentage.
  progress_ = new QProgressDialog(fromCore(text), cancellable ? QStringLiteral("Stop") : QString(), 0,
                                  total > 0 ? static_cast<int>(total) : 0, parent_);
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(500);
  // Otherwise the dialog would hide itself on reaching the total; it is to stay until
  // endProgress().
  progress_->setAutoClose(false);
  progress_->setValue(0);
}

bool QtServices::stepProgress(long done) {
  if (!progress_) return true;
  if (progress_->maximum() > 0) progress_->setValue(static_cast<int>(done));
  // Running events lets a press of Stop arrive, and keeps a busy bar moving where no value is set.
  QApplication::processEvents();
  return !progress_->wasCanceled();
}

void QtServices::endProgress() {
  if (progress_) {
    progress_->hide();
    // The dialog is freed later, from the event loop, but the pointer is cleared now, so a
    // stepProgress() after this finds no progress and returns true.
    progress_->deleteLater();
    progress_ = nullptr;
  }
}

void QtServices::editFile(const std::string& path) {
  // The editor gets this object as its message boxes, so its questions come up through ask(). The
  // call returns once the editor is closed, saved or not.
  NotesEditor editor(fromNativePath(path), *this, parent_);
  editor.exec();
}

void QtServices::openUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(xbase::cp1252::toUtf8(url))));
}

std::string QtServices::vxwnewfile(const std::string& BaseDataDir) {
  NewFileDialog dialog(parent_);
  dialog.ui.txtFileName->clear();
  dialog.ui.lblDataDir->setText(QDir::toNativeSeparators(fromNativePath(BaseDataDir)));
  dialog.ui.txtFileName->setFocus();
  if (dialog.exec() != QDialog::Accepted) return {};
  // The name goes back as typed, not joined to BaseDataDir, which is only displayed. A cancelled
  // dialog and an empty name both give an empty string.
  return toNativePath(dialog.ui.txtFileName->text());
}

void QtServices::vxnofile() {
  QDialog dialog(parent_, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  Ui::vxnofile ui;
  ui.setupUi(&dialog);
  dialog.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  QObject::connect(ui.btnOK, &QPushButton::clicked, &dialog, &QDialog::accept);
  const QRect area =
      parent_ ? parent_->window()->geometry()
              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                  : QRect(0, 0, 800, 600));
  dialog.move(area.center() - dialog.rect().center());
  dialog.exec();
}

}  // namespace vx::kit
