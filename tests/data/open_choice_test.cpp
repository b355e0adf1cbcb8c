// Choosing the active label file: when the dialog comes, what its answer makes of BaseDataDir
// and MnVelloxFile, New through vxwnewfile, and the failures. Creating and opening are hooks
// here that record their calls; the file system is invented.
#include "data/open_choice.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/scripted_services.h"

namespace vx::data {
namespace {

// Shared setup for calling OpenVXWfile directly. BaseDataDir and MnVelloxFile are both its input
// and its output, so the tests set them beforehand and check afterwards whether they changed or
// were left alone.
class OpenChoice : public ::testing::Test {
 protected:
  explicit OpenChoice(PathStyle style = PathStyle::windowsStyle()) : style(style), fs(style) {
    hooks.create = [this](const std::string& dir, const std::string& file) {
      // Recorded before the failure check, so created lists attempts, including failed ones. The
      // file system gains the file only on success.
      created.push_back(dir + file);
      if (!createFails.empty()) return Outcome::failed(createFails);
      fs.addFile(dir + file);
      return Outcome::done();
    };
    hooks.open = [this](const std::string& dir, const std::string& name) {
      opened.push_back(dir + name);
      return openFails.empty() ? Outcome::done() : Outcome::failed(openFails);
    };
  }

  // The message of the opening ("" when it succeeded).
  std::string run(bool force) {
    const Outcome r = OpenVXWfile(BaseDataDir, MnVelloxFile, force, hooks, ui.services(), fs, style);
    // An outcome is ok exactly when its message is empty, which lets the tests treat "" as
    // success.
    EXPECT_EQ(r.ok, r.message.empty());
    return r.message;
  }

  PathStyle style;
  MemoryFileSystem fs;
  ScriptedServices ui;
  LabelFileHooks hooks;
  std::vector<std::string> created, opened;
  std::string createFails, openFails;  // set: the hook fails with this reason
  std::string BaseDataDir = "c:\\vxwin_data\\";
  std::string MnVelloxFile;
};

// Without force, the dialog is skipped only if a name is set and its file exists. "mylabels"
// matches MyLabels.vxw because the Windows-style file system ignores letter case.
TEST_F(OpenChoice, DialogOnlyWhenForcedOrNoFile) {
  fs.addFile("c:\\vxwin_data\\MyLabels.vxw");
  struct Case {
    const char* what;
    bool force;
    const char* name;
    bool dialog;
  };
  const Case cases[] = {
      {"existing file, not forced", false, "mylabels", false},
      {"existing file, forced", true, "mylabels", true},
      {"no file chosen", false, "", true},
      {"the file does not exist", false, "gone", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServices fresh;
    BaseDataDir = "c:\\vxwin_data\\";
    MnVelloxFile = c.name;
    opened.clear();
    // Scripted only where a dialog is expected; in the other case the file must open without
    // asking anything.
    if (c.dialog) fresh.cancelDialog();
    std::string err =
        OpenVXWfile(BaseDataDir, MnVelloxFile, c.force, hooks, fresh.services(), fs, style).message;
    EXPECT_EQ(fresh.dialogs.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_EQ(err, "Failed to open a Vellox file.");
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_EQ(err, "");
      // The opening hook gets the name without .vxw and in the spelling of MnVelloxFile, not that
      // of the file on disk.
      EXPECT_EQ(opened, std::vector<std::string>{"c:\\vxwin_data\\mylabels"});
    }
  }
}

// Two forced runs compare the requests: the start directory is passed on if it exists and is left
// empty otherwise.
TEST_F(OpenChoice, TheDialogAsked) {
  fs.addDirectory("c:\\vxwin_data\\");
  ui.cancelDialog().cancelDialog();
  run(true);
  BaseDataDir = "c:\\nowhere\\";
  run(true);
  ASSERT_EQ(ui.dialogs.size(), 2u);
  const FileDialogRequest& r = ui.dialogs[0];
  EXPECT_EQ(r.types, std::vector<std::string>{"vxw"});
  EXPECT_EQ(r.prompt, "Vellox (Windows) File");
  EXPECT_EQ(r.title, "Select a Vellox (Windows) file OR select NEW to create a file.");
  EXPECT_TRUE(r.newButton);
  EXPECT_EQ(r.startDirectory, "c:\\vxwin_data\\");
  EXPECT_EQ(ui.dialogs[1].startDirectory, "");  // a data directory that does not exist
}

TEST_F(OpenChoice, CancelShowsFileNeededAndChangesNothing) {
  MnVelloxFile = "old";
  ui.cancelDialog();
  EXPECT_EQ(run(true), "Failed to open a Vellox file.");
  EXPECT_EQ(ui.noFileScreens, 1);
  EXPECT_EQ(BaseDataDir, "c:\\vxwin_data\\");
  EXPECT_EQ(MnVelloxFile, "old");
  EXPECT_TRUE(opened.empty());
  // The failure is only returned. Showing it is left to the caller, so a box here would tell the
  // user twice.
  EXPECT_TRUE(ui.messages.empty());
}

// A picked path is split at its last separator, with "/" turned into "\" first. The name is
// lower-cased and loses .vxw wherever it occurs, not just at the end: Old.vxw.bak gives "old.bak".
// No file is added to the file system here, so a pick is handed to the opening without an
// existence check.
TEST_F(OpenChoice, PickedFileBecomesTheActiveFile) {
  struct Case {
    const char* picked;
    const char* dir;
    const char* name;
  };
  const Case cases[] = {
      {"D:\\Herb\\MyLabels.VXW", "D:\\Herb\\", "mylabels"},
      {"D:/Herb/MyLabels.vxw", "D:\\Herb\\", "mylabels"},  // a dialog that answers with "/"
      {"D:\\Herb\\a.VXW.vxw", "D:\\Herb\\", "a"},
      {"D:\\Herb\\Old.vxw.bak", "D:\\Herb\\", "old.bak"},
      {"\\\\server\\share\\L.vxw", "\\\\server\\share\\", "l"},
      {"Labels.vxw", "", "labels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    ScriptedServices fresh;
    fresh.pickFile(c.picked);
    opened.clear();
    EXPECT_EQ(OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, fresh.services(), fs, style).message, "");
    // The previous case's directory is still in BaseDataDir, so "Labels.vxw" also proves that a
    // pick without a directory overwrites it with "".
    EXPECT_EQ(BaseDataDir, c.dir);
    EXPECT_EQ(MnVelloxFile, c.name);
    EXPECT_EQ(opened, std::vector<std::string>{std::string(c.dir) + c.name});
    EXPECT_EQ(fresh.noFileScreens, 0);
  }
}

// In contrast to Cancel, the directory and name are set before the opening is tried, and the
// hook's own message comes back unchanged.
TEST_F(OpenChoice, OpeningFailurePassesThrough) {
  openFails = "Failed to open a Vellox file. labels.vxw: not a table";
  ui.pickFile("D:\\Herb\\x.vxw");
  EXPECT_EQ(run(true), openFails);
  EXPECT_EQ(MnVelloxFile, "x");  // the choice stands; the opening failed
}

// Each spelling must give the same file. "Herbarium2020 .vxw" shows that blanks are trimmed again
// after the extension has gone; otherwise the name would end in a space.
TEST_F(OpenChoice, NewFileNameTypedInAnyCase) {
  for (const char* typed : {"Herbarium2020.vxw", "Herbarium2020.VXW", "  Herbarium2020.Vxw  ",
                            "Herbarium2020", "Herbarium2020 .vxw"}) {
    SCOPED_TRACE(typed);
    ScriptedServices fresh;
    MemoryFileSystem clean(style);
    // The create hook added the file in the previous round. Without a clean file system, the next
    // round would meet the question about replacing it, for which no answer is scripted.
    fs = clean;
    created.clear();
    opened.clear();
    BaseDataDir = "c:\\vxwin_data\\";
    MnVelloxFile = "old";
    fresh.pressNew('\\').typeName(typed);
    // The directory has to exist, or the dialog would start in "" and New would answer without a
    // path.
    fs.addDirectory("D:\\Herb\\");
    // The dialog was moved to D:\Herb before New was pressed.
    BaseDataDir = "D:\\Herb\\";
    EXPECT_EQ(OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, fresh.services(), fs, style).message, "");
    EXPECT_EQ(fresh.newFileScreens, std::vector<std::string>{"D:\\Herb\\"});
    EXPECT_EQ(created, std::vector<std::string>{"D:\\Herb\\Herbarium2020.vxw"});
    EXPECT_EQ(BaseDataDir, "D:\\Herb\\");
    EXPECT_EQ(MnVelloxFile, "Herbarium2020");  // as typed, not lower-cased
    EXPECT_EQ(opened, std::vector<std::string>{"D:\\Herb\\Herbarium2020"});
    EXPECT_TRUE(fresh.messages.empty());
    EXPECT_TRUE(fresh.scriptUsedUp());
  }
}

// Each input is empty once trimmed and stripped: " .VXW " becomes ".VXW" and then "". That ends
// like Cancel, with the file-needed screen and no creation.
TEST_F(OpenChoice, EmptyNewNameIsACancel) {
  for (const char* typed : {"", "   ", ".vxw", " .VXW "}) {
    SCOPED_TRACE(std::string("typed '") + typed + "'");
    ScriptedServices fresh;
    BaseDataDir = "c:\\vxwin_data\\";
    MnVelloxFile = "old";
    created.clear();
    // The answer lies in another directory than BaseDataDir, so the checks below would notice if
    // the directory were taken over before the name was known to be usable.
    fresh.pickFile("D:\\Herb\\Untitled").typeName(typed);
    EXPECT_EQ(OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, fresh.services(), fs, style).message,
              "Failed to open a Vellox file.");
    EXPECT_EQ(fresh.noFileScreens, 1);
    EXPECT_TRUE(created.empty());
    // Nothing was made, so the earlier choice stands rather than a file "untitled".
    EXPECT_EQ(BaseDataDir, "c:\\vxwin_data\\");
    EXPECT_EQ(MnVelloxFile, "old");
  }
}

// New is recognised by the text "Untitled" anywhere in the answer, directories included, with
// exact letter case. The rule is checked on its own and then through OpenVXWfile, where a New
// answer brings up the new-file screen.
TEST_F(OpenChoice, UntitledAnywhereInThePathMeansNew) {
  struct Case {
    const char* picked;
    bool isNew;
  };
  const Case cases[] = {
      {"D:\\Herb\\Untitled", true},
      {"D:\\Untitled Folder\\labels.vxw", true},  // an existing file, taken as New all the same
      {"D:\\Herb\\MyUntitledLabels.vxw", true},
      {"D:\\Herb\\untitled.vxw", false},  // letter case matters
      {"D:\\Herb\\UNTITLED.VXW", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    EXPECT_EQ(IsNewFileAnswer(c.picked), c.isNew);
    ScriptedServices fresh;
    fresh.pickFile(c.picked);
    // A name is asked for only on the New path; the empty one ends the run there without creating
    // anything.
    if (c.isNew) fresh.typeName("");
    OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, fresh.services(), fs, style);
    EXPECT_EQ(fresh.newFileScreens.size(), c.isNew ? 1u : 0u);
  }
}

TEST_F(OpenChoice, NewOverAnExistingFileAsksFirst) {
  // The user types "herb", which leads to herb.vxw. It matches this file despite the letter case,
  // and the question names the file as it is spelled on disk.
  fs.addFile("D:\\Herb\\HERB.VXW");
  const std::string question =
      "The file D:\\Herb\\HERB.VXW already exists. Replace it with a new, empty file? All its "
      "records will be lost.";

  // No: nothing is created, as after Cancel.
  ui.pickFile("D:\\Herb\\Untitled").typeName("herb").answer(Button::No);
  EXPECT_EQ(run(true), "Failed to open a Vellox file.");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, question);
  EXPECT_EQ(ui.messages[0].title, "File exists");
  EXPECT_EQ(ui.messages[0].icon, Icon::Question);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui.messages[0].defaultButton, Button::No);
  EXPECT_EQ(ui.noFileScreens, 1);
  EXPECT_TRUE(created.empty());
  // Still the fixture's initial empty name, since refusing the replacement leaves the earlier
  // choice in place.
  EXPECT_EQ(MnVelloxFile, "");

  // Yes: the file is replaced under its own spelling.
  ui.pickFile("D:\\Herb\\Untitled").typeName("herb.vxw").answer(Button::Yes);
  EXPECT_EQ(run(true), "");
  EXPECT_EQ(created, std::vector<std::string>{"D:\\Herb\\HERB.VXW"});
  // The file keeps its spelling HERB.VXW, but the active name follows what was typed.
  EXPECT_EQ(MnVelloxFile, "herb");
}

// On a case-sensitive file system herb.vxw and HERB.VXW could exist side by side. New must find
// the existing one and replace it instead of adding a second file that differs only in case.
TEST(OpenChoicePosix, NewOverAFileInAnotherLetterCaseReplacesThatFile) {
  MemoryFileSystem fs(PathStyle::posix());
  fs.addFile("/herb/HERB.VXW");
  std::vector<std::string> created;
  LabelFileHooks hooks;
  hooks.create = [&](const std::string& d, const std::string& f) {
    created.push_back(d + f);
    return Outcome::done();
  };
  hooks.open = [](const std::string&, const std::string&) { return Outcome::done(); };
  ScriptedServices ui;
  ui.pressNew('/').typeName("herb").answer(Button::Yes);
  // The empty name is what brings up the dialog in the first call, which is not forced.
  std::string dir = "/herb/", name;
  EXPECT_EQ(OpenVXWfile(dir, name, false, hooks, ui.services(), fs, PathStyle::posix()).message, "");
  EXPECT_EQ(created, std::vector<std::string>{"/herb/HERB.VXW"});
  EXPECT_EQ(name, "herb");

  // A picked name keeps its non-ASCII letters: only ASCII is folded in UTF-8 names.
  ui.pickFile("/herb/Ébène.VXW");
  EXPECT_EQ(OpenVXWfile(dir, name, true, hooks, ui.services(), fs, PathStyle::posix()).message, "");
  EXPECT_EQ(name, "Ébène");
}

// Names with path separators, a drive colon, a wildcard, a control character or a pipe are refused
// before the create hook is called. In the fifth one, \t is a real tab followed by "here".
TEST_F(OpenChoice, NamesTheFileSystemRefuses) {
  for (const char* typed : {"..\\outside", "a/b", "c:labels", "what?", "tab\there", "a|b"}) {
    SCOPED_TRACE(typed);
    ScriptedServices fresh;
    created.clear();
    MnVelloxFile = "old";
    BaseDataDir = "c:\\vxwin_data\\";
    fresh.pickFile("D:\\Herb\\Untitled").typeName(typed);
    EXPECT_EQ(OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, fresh.services(), fs, style).message,
              "Failed to open a Vellox file.");
    EXPECT_TRUE(created.empty());
    ASSERT_EQ(fresh.messages.size(), 1u);
    EXPECT_EQ(fresh.messages[0].title, "Create New Vellox for Windows Data File");
    EXPECT_EQ(fresh.messages[0].icon, Icon::Error);
    // The box quotes the name exactly as typed, so the user can see which input was turned down.
    EXPECT_NE(fresh.messages[0].text.find(std::string("\"") + typed + "\""), std::string::npos);
    EXPECT_EQ(MnVelloxFile, "old");
    EXPECT_EQ(BaseDataDir, "c:\\vxwin_data\\");
  }
}

// The detailed reason goes into a message box, while the caller gets the general failure text.
// Both ways of failing must end alike, so an exception from the create hook may not escape
// OpenVXWfile.
TEST_F(OpenChoice, CreationFailureIsToldAndNothingIsOpened) {
  // Once as a returned reason, once as an exception from the engine.
  createFails = "disk full";
  ui.pickFile("D:\\Herb\\Untitled").typeName("New");
  EXPECT_EQ(run(true), "Failed to open a Vellox file.");
  hooks.create = [](const std::string&, const std::string&) -> Outcome {
    throw std::runtime_error("D:\\Herb\\New.vxw: permission denied");
  };
  ui.pickFile("D:\\Herb\\Untitled").typeName("New");
  EXPECT_EQ(run(true), "Failed to open a Vellox file.");

  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "The file D:\\Herb\\New.vxw could not be created: disk full");
  EXPECT_EQ(ui.messages[1].text,
            "The file D:\\Herb\\New.vxw could not be created: D:\\Herb\\New.vxw: permission "
            "denied");
  EXPECT_TRUE(opened.empty());
  // Neither the name nor the directory of the failed file is taken over.
  EXPECT_EQ(MnVelloxFile, "");
  EXPECT_EQ(BaseDataDir, "c:\\vxwin_data\\");
}

// Blanks and tabs are trimmed and each .vxw is removed in any letter case, even in mid-name:
// "my.vXwfile" gives "myfile". The result is not searched again: taking .vxw out of "a.v.vxwxw"
// joins "a.v" and "xw" to "a.vxw", which stays.
TEST(OpenChoiceRules, NewFileBaseName) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {
      {"Herbarium2020.vxw", "Herbarium2020"},
      {"Herbarium2020.VXW", "Herbarium2020"},
      {" Herb ", "Herb"},
      {"a.vxw.vxw", "a"},
      {"my.vXwfile", "myfile"},
      {"a.v.vxwxw", "a.vxw"},  // one pass
      {"\tHerb\t", "Herb"},
      {".vxw", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NewFileBaseName(c.typed), c.name) << c.typed;
}

}  // namespace
}  // namespace vx::data
