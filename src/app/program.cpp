#include "app/program.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace vx::app {

ProgramWindow::ProgramWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("VelloxWindow"));
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  // The desktop around the screens; a style sheet so that the screens keep their own colours.
  client->setStyleSheet(QStringLiteral("#ClientArea { background-color: rgb(128, 128, 128); }"));
  setCentralWidget(client);
  // Maximized; without a window manager (a bare X server) showMaximized() alone leaves the
  // window at its first size, so it starts on the whole working area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}

void ProgramWindow::closeEvent(QCloseEvent* e) {
  // The screens end first (the main form saves its settings); the menu then quits.
  e->ignore();
  quitRequested_ = true;
  if (closeRequested) closeRequested();
}

}  // namespace vx::app
