// The program's large screens (the main menu, the main form) are shown inside the program's
// main window, without a title bar of their own, and each runs until it is done: the caller
// waits in exec() as for a modal window. The main window is the screen host; without one
// (the tests) a screen is a window of its own.
//
// A screen takes the height of the host's client area and keeps a 5:4 shape on wider areas
// (fiveByFourSize); it follows the host when the host's size changes, and its resizer scales
// its controls from its resize event.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace vx::kit {

class ModalScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ModalScreen(QWidget* parent = nullptr);
  ~ModalScreen() override;

  // The main window's client area that screens are shown in; null: screens are windows.
  static void setHost(QWidget* host);
  static QWidget* host();
  // The client area of a maximized window: the host's size, else the primary screen's
  // available area.
  static QSize clientArea();

  // Puts the screen into the host (when there is one) before it is first shown.
  void attachToHost();
  // Sizes and places the screen in the host (or as a window), shows it and waits until done()
  // is called; returns done()'s value. A screen already done returns at once.
  int exec();
  void done(int result);
  bool isRunning() const { return loop_ != nullptr; }
  // Sizes the screen for a client area of `area` (fiveByFourSize), centred across the area
  // when it is wider.
  void placeIn(QSize area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QEventLoop* loop_ = nullptr;
  int result_ = 0;
};

}  // namespace vx::kit
