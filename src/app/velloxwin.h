// The main menu (screen file velloxwin): the five choices, the active file with its "Active
// File" button, the tips, the credit lines and the maker's link. Enter anywhere returns the
// selected choice, as does a double-click on a choice; the button returns 8.
#pragma once

#include <memory>

#include "data/main_loop.h"
#include "data/services.h"
#include "ui/kit/modal_screen.h"

namespace Ui {
class MainMenu;
}

namespace vx::kit {
class cusResizer;
}

namespace vx::app {

class VelloxWin : public kit::ModalScreen, public data::MainMenuScreen {
  Q_OBJECT
 public:
  explicit VelloxWin(data::UrlOpener& urls, QWidget* parent = nullptr);
  ~VelloxWin() override;

  // Shows the menu with `Choice` selected and waits for a choice.
  int MainMenu(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) override;
  // What exec() and MainMenu() do before waiting; the tests call it and then send keys.
  void start(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile);

  // The selected option, 1 to 5.
  int selectedOption() const;
  // The text shown for the active file.
  static QString activeFileText(const std::string& BaseDataDir, const std::string& MnVelloxFile);
  Ui::MainMenu& ui() { return *ui_; }
  // Ends the menu with Quit (the main window is being closed).
  void quit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::unique_ptr<Ui::MainMenu> ui_;
  data::UrlOpener& urls_;
  kit::cusResizer* resizer_ = nullptr;
};

}  // namespace vx::app
