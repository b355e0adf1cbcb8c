// The program's main window: maximized, without menu bar or status bar; the screens (main
// menu, main form) are shown inside its client area. Closing it asks the running screen to
// end, and then the program ends.
#pragma once

#include <QMainWindow>
#include <functional>

namespace vx::app {

class ProgramWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ProgramWindow(QWidget* parent = nullptr);
  // The client area the screens are shown in.
  QWidget* clientArea() const { return centralWidget(); }
  // Called when the user closes the window; the program then ends at the next menu.
  std::function<void()> closeRequested;
  bool quitRequested() const { return quitRequested_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  bool quitRequested_ = false;
};

}  // namespace vx::app
