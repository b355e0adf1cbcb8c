#include "data/main_loop.h"

namespace vx::data {

std::string NotesFilePath(const std::string& BaseDataDir, const FileSystem& fs) {
  return BaseDataDir + fs.findFile(BaseDataDir, kNotesFile).value_or(kNotesFile);
}

int RunMainLoop(RunContext& ctx, const MainLoopHooks& hooks, MainMenuScreen& menu, Services& services,
                const FileSystem& fs) {
  auto closeAll = [&] {
    if (hooks.closeAllTables) hooks.closeAllTables();
  };
  closeAll();
  for (;;) {
    int Choice = choice::DataFiles;
    Choice = menu.MainMenu(Choice, ctx.BaseDataDir, ctx.MnVelloxFile);
    switch (Choice) {
      case choice::DataFiles: {
        if (Outcome opened = hooks.OpenVXBFiles(ctx); !opened.ok) {
          services.messages.tell(opened.message);
          break;
        }
        hooks.velloxmain(ctx);
        closeAll();
        break;
      }
      case choice::Notes: services.editor.editFile(NotesFilePath(ctx.BaseDataDir, fs)); break;
      case choice::Purge: {
        // Yes destroys the marked records for good: Enter alone must not say it.
        if (services.messages.ask(kPurgeQuestion, kPurgeQuestionTitle, Icon::Question, Buttons::YesNo,
                                  Button::No) != Button::Yes)
          break;
        // A failed opening has told the user already (vxnofile), or leaves the reason to the
        // next choice 1; the purge just does not run.
        if (!hooks.OpenVXBFiles(ctx).ok) break;
        hooks.VXPurgeDeleted(ctx.MnVelloxFile);
        closeAll();
        break;
      }
      case choice::ConvertDos:
        if (hooks.VelloxToWin) hooks.VelloxToWin(ctx);
        else
          services.messages.tell("Converting DOS Vellox (.VXB) files is not available yet.",
                                 "Convert DOS Vellox (.VXB) file.", Icon::Information);
        break;
      case choice::ActiveFile:
        // On success the chosen file stays open; the next choice opens it again.
        hooks.OpenVXWfileForced(ctx);
        break;
      default: return Choice;
    }
  }
}

}  // namespace vx::data
