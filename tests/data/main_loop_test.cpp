// The main-menu loop, driven by a scripted menu. The work behind each choice is a hook that
// writes to a log, so the tests see what ran in which order; the last tests wire the real
// label-file choice in, to follow a file from the dialog to the next choice.
#include "data/main_loop.h"

#include <gtest/gtest.h>

#include <deque>

#include "data/open_choice.h"
#include "data/scripted_services.h"

namespace vx::data {
namespace {

// Plays the user at the main menu: hands out the scripted choices in order and keeps the arguments
// of each showing, so a test can check what the loop passed after the previous choice had done its
// work.
class ScriptedMenu : public MainMenuScreen {
 public:
  explicit ScriptedMenu(std::deque<int> choices) : choices_(std::move(choices)) {}
  struct Shown {
    int Choice;
    std::string BaseDataDir, MnVelloxFile;
  };
  std::vector<Shown> shown;
  // Optional. When set, a "menu" entry goes into the same log as the hooks, which makes the order
  // of menu and work visible; left null, the log holds the hooks' entries alone.
  std::vector<std::string>* log = nullptr;

  int MainMenu(int Choice, const std::string& BaseDataDir, const std::string& MnVelloxFile) override {
    shown.push_back({Choice, BaseDataDir, MnVelloxFile});
    if (log) log->push_back("menu");
    // A loop that fails to stop on a quitting value ends here with an exception instead of running
    // forever or reading from an empty deque.
    if (choices_.empty()) throw std::logic_error("menu shown more often than scripted");
    int c = choices_.front();
    choices_.pop_front();
    return c;
  }

 private:
  std::deque<int> choices_;
};

// Shared setup: a context with Windows paths and hooks that log their call. The hooks capture this
// and read the members when called, so a test may still change openResult after construction.
class MainLoop : public ::testing::Test {
 protected:
  MainLoop() : fs(PathStyle::windowsStyle()) {
    ctx.BaseDir = "c:\\vxwin\\";
    ctx.BasePrgDir = "c:\\vxwin\\prg\\";
    ctx.BasePDataDir = "c:\\vxwin\\pdata\\";
    ctx.BaseDataDir = "c:\\vxwin_data\\";
    ctx.MnVelloxFile = "labels";
    hooks.OpenVXBFiles = [this](RunContext& c) {
      log.push_back("OpenVXBFiles " + c.BaseDataDir + c.MnVelloxFile);
      return openResult.empty() ? Outcome::done() : Outcome::failed(openResult);
    };
    // Stands for a dialog in which the user picks another file. It writes the pick into the
    // context, so the next menu and the next opening must use the new directory and name.
    hooks.OpenVXWfileForced = [this](RunContext& c) {
      log.push_back("OpenVXWfile forced");
      c.BaseDataDir = "D:\\Herb\\";
      c.MnVelloxFile = "mylabels";
      return Outcome::done();
    };
    hooks.closeAllTables = [this] { log.push_back("close all"); };
    hooks.velloxmain = [this](RunContext& c) { log.push_back("velloxmain " + c.MnVelloxFile); };
    hooks.VXPurgeDeleted = [this](const std::string& f) { log.push_back("purge " + f); };
    hooks.VelloxToWin = [this](RunContext& c) {
      log.push_back("VelloxToWin");
      c.BaseDataDir = "e:\\dos\\";
      c.MnVelloxFile = "converted";
    };
  }

  // Runs the loop once over the choices and returns its result. The menu is new for each run, but
  // ctx, log and ui carry over, so a test that calls this twice clears what it wants to count
  // afresh.
  int run(std::deque<int> choices) {
    menu = std::make_unique<ScriptedMenu>(std::move(choices));
    menu->log = &log;
    return RunMainLoop(ctx, hooks, *menu, ui.services(), fs);
  }

  RunContext ctx;
  MainLoopHooks hooks;
  ScriptedServices ui;
  MemoryFileSystem fs;
  std::unique_ptr<ScriptedMenu> menu;
  std::vector<std::string> log;
  std::string openResult;  // set: the opening fails with this message
};

// The actions are 1 to 4 and 8. Other values, negative ones included, end the loop, and the value
// itself is returned.
TEST_F(MainLoop, AnyValueThatIsNoActionEnds) {
  for (int quit : {5, 0, 6, 7, 9, -1}) {
    SCOPED_TRACE(quit);
    log.clear();
    EXPECT_EQ(run({quit}), quit);
    // The tables are closed once before the first menu, even when no work follows.
    EXPECT_EQ(log, (std::vector<std::string>{"close all", "menu"}));
    ASSERT_EQ(menu->shown.size(), 1u);
    // The first showing preselects choice 1.
    EXPECT_EQ(menu->shown[0].Choice, 1);
    EXPECT_EQ(menu->shown[0].BaseDataDir, "c:\\vxwin_data\\");
    EXPECT_EQ(menu->shown[0].MnVelloxFile, "labels");
  }
}

// Choice 1 opens the tables, runs velloxmain and closes the tables again before the menu returns;
// the first "close all" is the one at the start of the loop.
TEST_F(MainLoop, DataFiles) {
  run({1, 5});
  EXPECT_EQ(log, (std::vector<std::string>{"close all", "menu", "OpenVXBFiles c:\\vxwin_data\\labels",
                                           "velloxmain labels", "close all", "menu"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainLoop, DataFilesFailureIsShownWithOK) {
  openResult = "Failed to open genus file.";
  run({1, 5});
  // After a failed opening neither velloxmain nor a second "close all" runs; the loop shows the
  // message and goes straight back to the menu.
  EXPECT_EQ(log,
            (std::vector<std::string>{"close all", "menu", "OpenVXBFiles c:\\vxwin_data\\labels", "menu"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Failed to open genus file.");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::OK);
}

// The question comes before the opening: on No no table is touched. On Yes the purge gets the file
// name without its directory, and the tables are closed afterwards.
TEST_F(MainLoop, PurgeQuestion) {
  struct Case {
    Button answer;
    std::string openResult;
    std::vector<std::string> work;
  };
  const Case cases[] = {
      {Button::No, "", {}},
      {Button::Yes, "", {"OpenVXBFiles c:\\vxwin_data\\labels", "purge labels", "close all"}},
      // A failed opening returns to the menu without a box of its own.
      {Button::Yes, "Failed to open taxa file.", {"OpenVXBFiles c:\\vxwin_data\\labels"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.answer) + (" " + c.openResult));
    ScriptedServices fresh;
    fresh.answer(c.answer);
    openResult = c.openResult;
    log.clear();
    // Built by hand rather than through run(), because the answers come from a fresh service
    // object. With no log attached, the expected lists below have no "menu" entries.
    menu = std::make_unique<ScriptedMenu>(std::deque<int>{3, 5});
    RunMainLoop(ctx, hooks, *menu, fresh.services(), fs);
    std::vector<std::string> expected{"close all"};
    expected.insert(expected.end(), c.work.begin(), c.work.end());
    EXPECT_EQ(log, expected);
    // One box in each case, the question itself. In the failing case this also shows that the
    // opening's message is not displayed, unlike under choice 1.
    ASSERT_EQ(fresh.messages.size(), 1u);
    EXPECT_EQ(fresh.messages[0].text, "Purge records marked for deletion?");
    EXPECT_EQ(fresh.messages[0].title, "Purge records?");
    EXPECT_EQ(fresh.messages[0].icon, Icon::Question);
    EXPECT_EQ(fresh.messages[0].buttons, Buttons::YesNo);
    // Two Enters must not purge for good.
    EXPECT_EQ(fresh.messages[0].defaultButton, Button::No);
  }
}

// Choice 2 edits the notes file in the current data directory and writes nothing to the log.
TEST_F(MainLoop, NotesFileOfTheDataDirectory) {
  run({2, 5});
  EXPECT_EQ(ui.editedFiles, std::vector<std::string>{"c:\\vxwin_data\\VXWinNotes.TXT"});

  // One copied from Windows in another letter case is the same notes file.
  MemoryFileSystem posix(PathStyle::posix());
  posix.addFile("/data/vxwinnotes.txt");
  // An existing file is found whatever its letter case and its own spelling is returned; where
  // there is none, as in /other/, the standard spelling is used for the new file.
  EXPECT_EQ(NotesFilePath("/data/", posix), "/data/vxwinnotes.txt");
  EXPECT_EQ(NotesFilePath("/other/", posix), "/other/VXWinNotes.TXT");
}

TEST_F(MainLoop, ConversionChangesTheActiveFile) {
  run({4, 5});
  // shown[1] is the menu after the conversion, so it must already carry the directory and name
  // that the hook wrote into the context.
  EXPECT_EQ(menu->shown[1].BaseDataDir, "e:\\dos\\");
  EXPECT_EQ(menu->shown[1].MnVelloxFile, "converted");

  // Not built yet: the user is told, and nothing else happens.
  hooks.VelloxToWin = nullptr;
  ui.messages.clear();
  // Calling an empty std::function throws, so the loop has to test this hook before using it.
  run({4, 5});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::OK);
}

TEST_F(MainLoop, ActiveFileButtonForcesTheDialogAndTheMenuShowsTheChoice) {
  run({8, 1, 5});
  EXPECT_EQ(log, (std::vector<std::string>{"close all", "menu", "OpenVXWfile forced", "menu",
                                           "OpenVXBFiles D:\\Herb\\mylabels", "velloxmain mylabels",
                                           "close all", "menu"}));
  EXPECT_EQ(menu->shown[1].BaseDataDir, "D:\\Herb\\");
  EXPECT_EQ(menu->shown[1].MnVelloxFile, "mylabels");
  EXPECT_TRUE(ui.messages.empty());
}

// The loop with the real label-file choice behind choices 1 and 8: OpenVXBFiles is played by
// the choice plus a recorded opening of the other tables.
class MainLoopWithChoice : public MainLoop {
 protected:
  // The base constructor has already installed the plain logging hooks; two of them are replaced
  // here, while closing, purging and velloxmain keep theirs.
  MainLoopWithChoice() {
    fileHooks.create = [this](const std::string& d, const std::string& f) {
      // The new file must exist in the file system afterwards, or a later unforced opening would
      // bring up the dialog again.
      fs.addFile(d + f);
      log.push_back("create " + d + f);
      return Outcome::done();
    };
    fileHooks.open = [this](const std::string& d, const std::string& n) {
      log.push_back("open " + d + n);
      return Outcome::done();
    };
    hooks.OpenVXBFiles = [this](RunContext& c) {
      // Not forced: the dialog comes up only if the name is empty or the file is not found. The
      // context members are passed by reference, so a pick reaches the loop.
      Outcome opened = OpenVXWfile(c.BaseDataDir, c.MnVelloxFile, false, fileHooks, ui.services(), fs,
                                   PathStyle::windowsStyle());
      if (opened.ok) log.push_back("open other tables");
      return opened;
    };
    hooks.OpenVXWfileForced = [this](RunContext& c) {
      return OpenVXWfile(c.BaseDataDir, c.MnVelloxFile, true, fileHooks, ui.services(), fs,
                         PathStyle::windowsStyle());
    };
  }
  LabelFileHooks fileHooks;
};

// The picked MyLabels.VXW becomes "mylabels". Choice 1 finds it again because Windows-style lookup
// ignores letter case, hence one dialog for two openings. Choice 2 leaves no log entry, which is
// why the log ends with two menus in a row.
TEST_F(MainLoopWithChoice, FileChosenByTheButtonIsOpenedAgainWithoutADialog) {
  fs.addFile("D:\\Herb\\MyLabels.VXW");
  ui.pickFile("D:\\Herb\\MyLabels.VXW");
  run({8, 1, 2, 5});
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"close all", "menu", "open D:\\Herb\\mylabels", "menu",
                                           "open D:\\Herb\\mylabels", "open other tables",
                                           "velloxmain mylabels", "close all", "menu", "menu"}));
  // The notes follow the data directory of the file picked.
  EXPECT_EQ(ui.editedFiles, std::vector<std::string>{"D:\\Herb\\VXWinNotes.TXT"});
}

TEST_F(MainLoopWithChoice, EmptyNewNameShowsFileNeededThenTheFailure) {
  ctx.MnVelloxFile = "";
  ui.pressNew('\\').typeName("");
  run({1, 5});
  // The data directory was never added to the file system, so the dialog starts in "" and New
  // answers with a bare "Untitled". The order matters too: the file-needed screen comes from the
  // file choice, the message box afterwards from the loop.
  EXPECT_EQ(ui.transcript,
            (std::vector<std::string>{
                "dialog \"Select a Vellox (Windows) file OR select NEW to create a file.\" in  -> "
                "Untitled",
                "vxwnewfile  -> \"\"", "vxnofile", "ask None OK \"\" Failed to open a Vellox file. -> OK"}));
  EXPECT_EQ(menu->shown[1].MnVelloxFile, "");
}

TEST_F(MainLoopWithChoice, NewFileBecomesActive) {
  // With an existing directory the dialog starts there and New answers with a path inside it, so
  // the file is created in the data directory.
  fs.addDirectory("c:\\vxwin_data\\");
  ui.pressNew('\\').typeName("Herbarium2020.VXW");
  run({8, 5});
  // The typed .VXW is replaced by a lower-case .vxw while the name keeps its capitals. Choice 8
  // also opens the new file at once, before the menu returns.
  EXPECT_EQ(log, (std::vector<std::string>{"close all", "menu", "create c:\\vxwin_data\\Herbarium2020.vxw",
                                           "open c:\\vxwin_data\\Herbarium2020", "menu"}));
  EXPECT_EQ(menu->shown[1].MnVelloxFile, "Herbarium2020");
}

}  // namespace
}  // namespace vx::data
