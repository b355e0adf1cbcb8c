/*
 * Runs a screen as a blocking call: exec() puts the widget into the host, sizes it and spins a
 * local event loop until done() ends that loop with the result. While the loop runs, an event
 * filter on the host places the screen again whenever the host is resized.
 */
#include "ui/kit/modal_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "ui/kit/resizer_math.h"

namespace vx::kit {

namespace {
QPointer<QWidget> g_host;
}

ModalScreen::ModalScreen(QWidget* parent) : QWidget(parent) {}

ModalScreen::~ModalScreen() {
  if (loop_) loop_->exit(result_);
}

void ModalScreen::setHost(QWidget* host) { g_host = host; }
QWidget* ModalScreen::host() { return g_host; }

QSize ModalScreen::clientArea() {
  if (g_host) return g_host->size();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry().size();
  return QSize(1024, 768);
}

void ModalScreen::placeIn(QSize area) {
  ScreenSize s = fiveByFourSize(area.width(), area.height());
  resize(s.width, s.height);
  // Only a child is moved: an area of 1920 x 1080 gives a screen 1350 wide at x = 285.
  if (parentWidget()) move((area.width() - s.width) / 2, 0);
}

void ModalScreen::attachToHost() {
  if (g_host && parentWidget() != g_host) {
    setParent(g_host);
    g_host->installEventFilter(this);
  }
}

int ModalScreen::exec() {
  attachToHost();
  // Needed even after attachToHost(): each run removes the filter at its end, and attachToHost()
  // skips a screen already in the host.
  if (g_host) g_host->installEventFilter(this);
  placeIn(clientArea());
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  loop_ = &loop;
  const int r = loop.exec();
  loop_ = nullptr;
  if (g_host) g_host->removeEventFilter(this);
  hide();
  return r;
}

void ModalScreen::done(int result) {
  result_ = result;
  if (loop_) loop_->exit(result);
}

bool ModalScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == g_host && event->type() == QEvent::Resize && isVisible()) placeIn(g_host->size());
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::kit
