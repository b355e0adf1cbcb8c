// The main-menu loop: show the menu, run the choice to its end, show the menu again, until a
// choice that is none of the actions (Quit) ends it. The screens and the work behind each
// choice come in as an interface and hooks, so the desktop program and the tests drive the
// same loop.
#pragma once

#include <functional>
#include <string>

#include "data/file_system.h"
#include "data/outcome.h"
#include "data/run_context.h"
#include "data/services.h"

namespace vx::data {

// The values MainMenu returns: its five options in order, and the "Active File" button.
namespace choice {
inline constexpr int DataFiles = 1;   // "Vellox Data Files (add, edit, print)"
inline constexpr int Notes = 2;       // "User Notes and Reminders"
inline constexpr int Purge = 3;       // "Delete marked records."
inline constexpr int ConvertDos = 4;  // "Convert DOS Vellox (.VXB) file."
inline constexpr int Quit = 5;        // "Quit"
inline constexpr int ActiveFile = 8;  // the "Active File" button
}  // namespace choice

inline constexpr const char* kNotesFile = "VXWinNotes.TXT";
inline constexpr const char* kPurgeQuestion = "Purge records marked for deletion?";
inline constexpr const char* kPurgeQuestionTitle = "Purge records?";

class MainMenuScreen {
 public:
  virtual ~MainMenuScreen() = default;
  // Shows the menu with `Choice` selected and the active file; returns the choice made.
  virtual int MainMenu(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) = 0;
};

struct MainLoopHooks {
  // Opens the label file (choosing it when needed) and all other tables; fails with the first
  // error.
  std::function<Outcome(RunContext&)> OpenVXBFiles;
  // The label-file choice with force set, and the opening of the file chosen (choice 8).
  std::function<Outcome(RunContext&)> OpenVXWfileForced;
  std::function<void()> closeAllTables;
  // The main form; returns when the user has closed it.
  std::function<void(RunContext&)> velloxmain;
  // The purge of records marked deleted, on the tables just opened.
  std::function<void(const std::string& MnVelloxFile)> VXPurgeDeleted;
  // Conversion of a DOS label file; changes BaseDataDir and MnVelloxFile to the receiving
  // file. Unset while the conversion is not built: the user is told so.
  std::function<void(RunContext&)> VelloxToWin;
};

// Runs the loop until the menu returns a value that is no action; returns that value. All
// tables are closed first. Restoring the window caption and host settings at the end is the
// caller's (it changed them).
int RunMainLoop(RunContext& ctx, const MainLoopHooks& hooks, MainMenuScreen& menu, Services& services,
                const FileSystem& fs = RealFileSystem());

// The notes file of the data directory: "VXWinNotes.TXT", or a file of that name in another
// letter case when the directory holds one (copied from Windows).
std::string NotesFilePath(const std::string& BaseDataDir, const FileSystem& fs);

}  // namespace vx::data
