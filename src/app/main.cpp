// vellox: the desktop program. Works out the run context from its arguments (base directory,
// active label file) and its own location, then shows the main menu in a loop until Quit.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <vector>

#include "app/program.h"
#include "app/program_loop.h"
#include "app/velloxwin.h"
#include "data/main_loop.h"
#include "data/run_context.h"
#include "ui/kit/qt_services.h"
#include "ui/kit/qt_text.h"
#include "ui/labels/velloxmain.h"
#include "xbase/workarea.h"

namespace {

// The menu, unless the user has closed the main window: then the loop ends.
class Menu : public vx::data::MainMenuScreen {
 public:
  Menu(vx::app::VelloxWin& menu, vx::app::ProgramWindow& window) : menu_(menu), window_(window) {}
  int MainMenu(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) override {
    if (window_.quitRequested()) return vx::data::choice::Quit;
    return menu_.MainMenu(Choice, BaseDataDir, MnVelloxFile);
  }

 private:
  vx::app::VelloxWin& menu_;
  vx::app::ProgramWindow& window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellox for Windows"));

  // Up to two arguments: the base directory and the active label file's base name.
  std::vector<std::string> args;
  // From Qt's list, which on Windows holds the wide command line (argv there is in the ANSI
  // code page and loses a base directory such as "Płock").
  const QStringList given = QCoreApplication::arguments();
  for (qsizetype i = 1; i < given.size() && args.size() < 2; ++i)
    args.push_back(vx::kit::toNativePath(given[i]));
  const std::string programPath =
      vx::kit::toNativePath(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
  vx::data::RunContext ctx = vx::data::ComputeRunContext(vx::data::SystemStartupInputs(args, programPath));

  vx::app::ProgramWindow window;
  const QString caption = window.windowTitle();
  window.showMaximized();
  vx::kit::ModalScreen::setHost(window.clientArea());

  vx::kit::QtServices qt(&window);
  vx::data::Services& services = qt.services();
  vx::xbase::WorkAreas areas;
  vx::app::VelloxWin menuScreen(services.urls);
  Menu menu(menuScreen, window);
  QPointer<vx::labels::VelloxMain> form;
  window.closeRequested = [&] {
    if (form) form->closeForm();
    if (menuScreen.isRunning()) menuScreen.quit();
  };

  vx::app::RunProgramLoop(
      {ctx, areas, services, menu, [&](QWidget* f) { form = qobject_cast<vx::labels::VelloxMain*>(f); }});
  window.setWindowTitle(caption);
  return 0;
}
