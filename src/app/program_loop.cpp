/*
 * Ties the main-menu loop to the program's real work: each hook forwards to a function or screen
 * with the tables and services held in ProgramParts. The hooks capture the local p by reference,
 * so they may run only while RunProgramLoop is on the stack.
 */
#include "app/program_loop.h"

#include "data/open_tables.h"
#include "data/purge.h"
#include "interchange/dos_convert.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/pgprint.h"
#include "ui/reference/reference_pages.h"

namespace vx::app {

int RunProgramLoop(ProgramParts p) {
  data::MainLoopHooks hooks;
  hooks.OpenVXBFiles = [&](data::RunContext& c) { return data::OpenVXBFiles(p.areas, c, p.services); };
  hooks.OpenVXWfileForced = [&](data::RunContext& c) {
    return data::OpenVXWfile(c.BaseDataDir, c.MnVelloxFile, true, data::labelFileHooks(p.areas), p.services);
  };
  hooks.closeAllTables = [&] { p.areas.closeAll(); };
  hooks.velloxmain = [&](data::RunContext& c) {
    labels::VelloxMain form(c, p.areas, p.services);
    printsetup::installPrintPage(form);
    reference::installReferencePages(form);
    if (p.formRunning) p.formRunning(&form);
    form.run();
    // The form is a local object, so the listener is told null before it is destroyed; a plain
    // pointer kept longer would dangle.
    if (p.formRunning) p.formRunning(nullptr);
  };
  hooks.VXPurgeDeleted = [&](const std::string& name) { data::VXPurgeDeleted(p.areas, name, p.services); };
  hooks.VelloxToWin = [&](data::RunContext& c) { interchange::VelloxToWin(c, p.areas, p.services); };
  const int last = data::RunMainLoop(p.ctx, hooks, p.menu, p.services);
  p.areas.closeAll();
  return last;
}

}  // namespace vx::app
