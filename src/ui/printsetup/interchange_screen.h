// What the export and import screens (vxexport, vximport) share: a modal window, always on top,
// that its window controls cannot close (Cancel and Escape do); sized from its designed size as
// if it had been designed for an 800 by 600 client area and centred over the client area; a
// resizer that scales its controls; and the "Choose File!" button, whose caption shows the
// accepted file.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>

class QPushButton;
class QRadioButton;

namespace vx::kit {
class cusResizer;
}

namespace vx::printsetup {

// The designed size `designed` (laid out for an 800 x 600 client area) scaled to `client`:
// designed width / 800 times the client width, designed height / 600 times its height, each
// cut to a whole number.
QSize scaledFrom800x600(QSize designed, QSize client);

class InterchangeScreen : public QDialog {
  Q_OBJECT
 public:
  explicit InterchangeScreen(QWidget* parent);
  ~InterchangeScreen() override;

  // The accepted file, "" while none is.
  const std::string& chosenFile() const { return chosen_; }

 protected:
  // Called by the screen once its .ui is set up: records the designed geometry, sizes and
  // centres the screen, and binds the Choose File! button and the button it enables.
  void startScreen(QPushButton* chooseFile, QPushButton* action);
  // Sets (or, with "", clears) the accepted file: the button's caption, and the action button.
  void setChosenFile(const std::string& path);
  // Choosing another format clears the accepted file and calls `changed` (once now as well).
  void followFormats(std::initializer_list<QRadioButton*> formats, const std::function<void()>& changed);

  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void showChosenFile();

  kit::cusResizer* resizer_ = nullptr;
  QPushButton* chooseFile_ = nullptr;
  QPushButton* action_ = nullptr;
  std::string chosen_;
};

}  // namespace vx::printsetup
