/*
 * Runs the main menu as a modal screen whose result is a choice number. MainMenu() attaches the
 * screen to its host, fills it through start(), places and scales it, then waits in exec() until
 * something calls done(): the Active File button, quit(), or eventFilter() for Enter and
 * double-clicks. The checked radio button is the only record of the current selection.
 */
#include "app/velloxwin.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>

#include "app/menu_settings.h"
#include "ui/kit/cus_resizer.h"
#include "ui/kit/qt_text.h"
#include "ui_velloxwin.h"
#include "xbase/cp1252.h"

namespace vx::app {

namespace {
// The order matters: a button's position plus one is the choice number that start() and
// selectedOption() use.
QList<QRadioButton*> options(Ui::MainMenu& ui) {
  return {ui.Option1, ui.Option2, ui.Option3, ui.Option4, ui.Option5};
}
}  // namespace

VelloxWin::VelloxWin(data::UrlOpener& urls, QWidget* parent)
    : kit::ModalScreen(parent), ui_(std::make_unique<Ui::MainMenu>()), urls_(urls) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("MainMenu"));
  ui_->lblCredit->setText(QString::fromUtf8(kMenuCredit));
  ui_->lblInstitution->setText(QString::fromUtf8(kMenuInstitution));
  const QString link = QString::fromUtf8(kMakerWebPage);
  ui_->lblLink->setText("<a href=\"" + link.toHtmlEscaped() + "\">" + link.toHtmlEscaped() + "</a>");
  connect(ui_->lblLink, &QLabel::linkActivated, this,
          [this](const QString& url) { urls_.openUrl(url.toStdString()); });
  connect(ui_->btnActiveFile, &QPushButton::clicked, this, [this] { done(data::choice::ActiveFile); });
  // Enter anywhere on the screen: every child sees it first, so the filter goes on each.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // Made last, once the child widgets exist; until then resizer_ is null and resizeEvent() leaves
  // the scaling out.
  resizer_ = new kit::cusResizer(this);
}

VelloxWin::~VelloxWin() = default;

QString VelloxWin::activeFileText(const std::string& BaseDataDir, const std::string& MnVelloxFile) {
  if (MnVelloxFile.empty()) return QStringLiteral(" * NONE SELECTED * ");
  // Nothing is put between directory and name, so BaseDataDir must end with its separator:
  // "C:\DATA\" and "PLANTS" show as "c:\data\plants.vxw". The lower case is for display only.
  return kit::fromNativePath(BaseDataDir + MnVelloxFile + ".vxw").toLower();
}

void VelloxWin::start(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) {
  if (QWidget* h = host()) h->window()->setWindowTitle(QString::fromUtf8(kMenuCaption));
  ui_->lblActiveFile->setText(activeFileText(BaseDataDir, MnVelloxFile));
  QList<QRadioButton*> opts = options(*ui_);
  // A Choice outside 1 to 5 falls back to the first option: 8, the Active File button's number,
  // gives index 7, which is not in the list.
  QRadioButton* chosen = opts.value(Choice - 1, opts.front());
  chosen->setChecked(true);
  chosen->setFocus();
}

int VelloxWin::MainMenu(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) {
  attachToHost();
  start(Choice, BaseDataDir, MnVelloxFile);
  placeIn(clientArea());
  // The first scaling, once the screen has its size (the resize event may not come when the
  // size did not change).
  resizer_->AdjustControls();
  // start() set the focus before the screen was placed, so it is set again here. selectedOption()
  // returns 1 to 5, so value() finds a button and not its null default.
  options(*ui_).value(selectedOption() - 1)->setFocus();
  return exec();
}

int VelloxWin::selectedOption() const {
  QList<QRadioButton*> opts = options(*ui_);
  for (int i = 0; i < opts.size(); ++i)
    if (opts[i]->isChecked()) return i + 1;
  return 1;
}

void VelloxWin::quit() { done(data::choice::Quit); }

void VelloxWin::resizeEvent(QResizeEvent* e) {
  kit::ModalScreen::resizeEvent(e);
  if (!resizer_) return;
  resizer_->AdjustControls();
  // The option buttons' round marks follow their captions' font, which the resizer scales.
  const int mark = QFontMetrics(ui_->Option1->font()).height() * 3 / 4;
  ui_->MenuOptions->setStyleSheet(
      QStringLiteral("QRadioButton::indicator { width: %1px; height: %1px; }").arg(mark));
}

bool VelloxWin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Both Enter keys count, with or without Shift; combinations with Ctrl or Alt pass on to the
    // normal handling.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      done(selectedOption());
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    auto* b = qobject_cast<QRadioButton*>(watched);
    if (b || watched == ui_->MenuOptions) {
      // The option is checked first because done() takes its result from selectedOption(). A
      // double-click on the surrounding MenuOptions area returns whatever is already checked.
      if (b) b->setChecked(true);
      done(selectedOption());
      return true;
    }
    if (watched == ui_->lblActiveFile) {
      done(data::choice::ActiveFile);
      return true;
    }
  }
  return kit::ModalScreen::eventFilter(watched, event);
}

}  // namespace vx::app
