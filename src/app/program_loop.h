// The main-menu loop of the desktop program with its real work behind each choice: the tables
// opened by OpenVXBFiles, the main form, the purge, the DOS conversion and the label-file
// choice. main() and the tests run the same loop.
#pragma once

#include <functional>

#include "data/main_loop.h"
#include "data/run_context.h"
#include "data/services.h"
#include "xbase/workarea.h"

class QWidget;

namespace vx::app {

struct ProgramParts {
  data::RunContext& ctx;
  xbase::WorkAreas& areas;
  data::Services& services;
  data::MainMenuScreen& menu;
  // Told of the main form while it runs (so that closing the main window can close it first);
  // null when it has ended.
  std::function<void(QWidget* form)> formRunning;
};

// Runs the loop until Quit; all tables are closed at the end. Returns the last choice.
int RunProgramLoop(ProgramParts parts);

}  // namespace vx::app
