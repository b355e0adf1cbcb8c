#include "ui/printsetup/interchange_screen.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>

#include "interchange/file_choice.h"
#include "ui/kit/cus_resizer.h"
#include "ui/kit/modal_screen.h"
#include "ui/kit/qt_text.h"

namespace vx::printsetup {

QSize scaledFrom800x600(QSize designed, QSize client) {
  // Whole pixels, cut rather than rounded, from the designed extents.
  const int w = static_cast<int>(static_cast<long long>(designed.width()) * client.width() / 800);
  const int h = static_cast<int>(static_cast<long long>(designed.height()) * client.height() / 600);
  return {w, h};
}

InterchangeScreen::InterchangeScreen(QWidget* parent) : QDialog(parent) {}

InterchangeScreen::~InterchangeScreen() = default;

void InterchangeScreen::startScreen(QPushButton* chooseFile, QPushButton* action) {
  chooseFile_ = chooseFile;
  action_ = action;
  // A title but no close box: the screen is left by Cancel or by its action.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::ApplicationModal);
  resizer_ = new kit::cusResizer(this);

  // The client area the program's screens are shown in (the main window's), and where it is.
  const QSize client = kit::ModalScreen::clientArea();
  QRect area;
  if (QWidget* host = kit::ModalScreen::host()) area = QRect(host->mapToGlobal(QPoint(0, 0)), host->size());
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  else area = QRect(QPoint(0, 0), client);
  const QSize size =
      scaledFrom800x600(QSize(resizer_->nOriginalWidth(), resizer_->nOriginalHeight()), client);
  resize(size.expandedTo(minimumSize()));
  move(area.center() - QPoint(width() / 2, height() / 2));
  resizer_->AdjustControls();
  setChosenFile({});
}

void InterchangeScreen::followFormats(std::initializer_list<QRadioButton*> formats,
                                      const std::function<void()>& changed) {
  for (QRadioButton* o : formats)
    connect(o, &QRadioButton::toggled, this, [this, changed](bool on) {
      if (!on) return;
      setChosenFile({});
      changed();
    });
  changed();
}

void InterchangeScreen::setChosenFile(const std::string& path) {
  chosen_ = path;
  if (action_) action_->setEnabled(!chosen_.empty());
  showChosenFile();
}

void InterchangeScreen::showChosenFile() {
  if (!chooseFile_) return;
  if (chosen_.empty()) {
    chooseFile_->setText(QString::fromLatin1(interchange::kChooseFile));
    chooseFile_->setToolTip({});
    chooseFile_->setAccessibleName(QString::fromLatin1(interchange::kChooseFile));
    return;
  }
  const QString full = QDir::toNativeSeparators(kit::fromNativePath(chosen_));
  // A long path keeps its beginning and its file name; the whole of it is the tooltip and the
  // button's name.
  const int room =
      chooseFile_->width() - 2 * QFontMetrics(chooseFile_->font()).horizontalAdvance(QLatin1Char('M'));
  chooseFile_->setText(
      QFontMetrics(chooseFile_->font()).elidedText(full, Qt::ElideMiddle, std::max(room, 40)));
  chooseFile_->setToolTip(full);
  chooseFile_->setAccessibleName(full);
}

void InterchangeScreen::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (!resizer_) return;
  resizer_->AdjustControls();
  showChosenFile();  // the caption is elided to the button's new width
}

void InterchangeScreen::closeEvent(QCloseEvent* e) {
  // The window's own controls do not close the screen.
  e->ignore();
}

}  // namespace vx::printsetup
