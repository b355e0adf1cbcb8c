// vxtool's --base, --data and --file over the start-up rules, on an invented file system.
#include "cli/run_context_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/terminal_services.h"

namespace vx::cli {
namespace {

// Keeps only a pointer to the file system, so the caller's object must outlive the returned
// inputs. The program sits in prg/, and the directory above it, /opt/vxwin2/, is the base expected
// when no override is given.
data::StartupInputs posixInputs(const data::FileSystem& fs) {
  data::StartupInputs in;
  in.programPath = "/opt/vxwin2/prg/vxtool";
  in.env = [](const std::string& n) -> std::optional<std::string> {
    if (n == "HOME") return "/home/ann";
    return std::nullopt;
  };
  in.fs = &fs;
  in.style = data::PathStyle::posix();
  return in;
}

TEST(RunContextOptions, OverridesOverTheStartupRules) {
#ifdef _WIN32
  // The overrides are made absolute by the real file system, which gives drive paths here.
  GTEST_SKIP() << "POSIX paths; the Windows rules run in windows_platform_test";
#endif
  // Only the two directories that belong to the bases exist here. /mnt/labels and /d/Herb do not,
  // yet the cases expect them to be accepted as given.
  data::MemoryFileSystem fs(data::PathStyle::posix());
  fs.addDirectory("/opt/vxwin_data/");
  fs.addDirectory("/srv/herb_data/");
  struct Case {
    const char* what;
    RunContextOverrides o;
    const char* BaseDir;
    const char* BaseDataDir;
    const char* MnVelloxFile;
  };
  // Overrides are listed as base, data, file, and {} means not given. A bare --file name keeps its
  // case, while one with the extension loses it and is lower-cased. A path in --file wins over
  // --data: /mnt/labels gives way to /d/Herb/, whose own case is kept.
  const Case cases[] = {
      {"nothing given: vxtool's own installation", {}, "/opt/vxwin2/", "/opt/vxwin_data/", ""},
      {"--base without its separator", {"/srv/herb", {}, {}}, "/srv/herb/", "/srv/herb_data/", ""},
      {"--base tidied", {"/srv/x/../herb/", {}, {}}, "/srv/herb/", "/srv/herb_data/", ""},
      {"--data", {{}, "/mnt/labels", {}}, "/opt/vxwin2/", "/mnt/labels/", ""},
      {"--file bare name kept as given",
       {{}, {}, "MyLabels"},
       "/opt/vxwin2/",
       "/opt/vxwin_data/",
       "MyLabels"},
      {"--file NAME.VXW as the dialog takes it",
       {{}, {}, "MyLabels.VXW"},
       "/opt/vxwin2/",
       "/opt/vxwin_data/",
       "mylabels"},
      {"--file path sets the data directory too",
       {{}, "/mnt/labels", "/d/Herb/MyLabels.vxw"},
       "/opt/vxwin2/",
       "/d/Herb/",
       "mylabels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data::RunContext rc = resolveRunContext(c.o, posixInputs(fs));
    EXPECT_EQ(rc.BaseDir, c.BaseDir);
    EXPECT_EQ(rc.BasePrgDir, std::string(c.BaseDir) + "prg/");
    EXPECT_EQ(rc.BaseDataDir, c.BaseDataDir);
    EXPECT_EQ(rc.MnVelloxFile, c.MnVelloxFile);
  }
  // An option given with an empty value is not the same as one left out: it is refused instead of
  // falling back to the start-up rules.
  EXPECT_THROW(resolveRunContext({"", {}, {}}, posixInputs(fs)), UsageError);
  EXPECT_THROW(resolveRunContext({{}, {}, ""}, posixInputs(fs)), UsageError);
}

// When the input ends without an answer, the result depends on the button set: No, Cancel or
// Ignore. An unclear line, or an empty one without a default button, is read past, so "maybe", an
// empty line and "n" end in No.
TEST(TerminalServices, QuestionsAnsweredOnTheTerminal) {
  using data::Button;
  using data::Buttons;
  using data::Icon;
  struct Case {
    const char* typed;
    Buttons buttons;
    std::optional<Button> defaultButton;
    Button answer;
  };
  const Case cases[] = {
      {"y\n", Buttons::YesNo, {}, Button::Yes},
      {"NO\n", Buttons::YesNo, {}, Button::No},
      {"maybe\n\nn\n", Buttons::YesNo, {}, Button::No},  // asked again until it is clear
      {"\n", Buttons::YesNo, Button::No, Button::No},    // Enter takes the default button
      {"", Buttons::YesNo, {}, Button::No},              // no terminal: the safe answer
      {"", Buttons::OKCancel, {}, Button::Cancel},
      {"o\n", Buttons::OKCancel, {}, Button::OK},
      {"", Buttons::AbortRetryIgnore, {}, Button::Ignore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::istringstream in(c.typed);
    std::ostringstream out, err;
    TerminalServices t(in, out, err, false);
    EXPECT_EQ(t.services().messages.ask("Purge 3 deleted records?", "Purge deleted records?", Icon::Question,
                                        c.buttons, c.defaultButton),
              c.answer);
    // The prompt is the title, a colon and the question. It goes to the error stream, which keeps
    // standard output free for a command's own results.
    EXPECT_NE(err.str().find("Purge deleted records?: Purge 3 deleted records?"), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }

  // --yes / --no answer for the user, and messages need no answer at all.
  std::istringstream in;
  std::ostringstream out, err;
  TerminalServices t(in, out, err, false);
  // A blanket Yes is translated to the buttons on offer, so an OK/Cancel question gets OK. The
  // input is empty, and reading it would have given Cancel, as in the cases above.
  t.answerAll(Button::Yes);
  EXPECT_EQ(t.ask("Print?", "", Icon::Question, Buttons::OKCancel), Button::OK);
  t.answerAll(Button::No);
  EXPECT_EQ(t.ask("Purge?", "", Icon::Question, Buttons::YesNo), Button::No);
  t.tell("Done.", "", Icon::Information);
  t.tell("Failed to open genus file.", "", Icon::Error);
  // This exact comparison has to come before the next tell(), which adds to the same stream. It
  // also shows that the error message did not go to standard output.
  EXPECT_EQ(out.str(), "Done.\n");
  EXPECT_NE(err.str().find("Failed to open genus file.\n"), std::string::npos);
  // Windows-1252 text reaches the terminal as UTF-8.
  t.tell("45\xB0 N");
  EXPECT_NE(out.str().find("45\xC2\xB0 N"), std::string::npos);
}

// The calls share one input and each takes the next line, so their order must follow the script:
// NEW, the file name, then the empty line.
TEST(TerminalServices, FileDialogAndNewFileScreen) {
  std::istringstream in("NEW\nHerbarium2020.VXW\n\n");
  std::ostringstream out, err;
  TerminalServices t(in, out, err, false);
  data::FileDialogRequest r;
  r.startDirectory = "/d/herb";
  r.newButton = true;
  // NEW answers with the start directory and the placeholder name Untitled. The start directory
  // has no trailing separator, so the platform's own is added between them.
  EXPECT_EQ(t.openFile(r), std::string("/d/herb") + data::PathStyle::native().separator + "Untitled");
  // The name comes back as typed, with its upper-case extension and without the directory.
  EXPECT_EQ(t.vxwnewfile("/d/herb/"), "Herbarium2020.VXW");
  EXPECT_EQ(t.openFile(r), std::nullopt);  // an empty line cancels
  EXPECT_EQ(t.openFile(r), std::nullopt);  // and so does the end of the input
}

}  // namespace
}  // namespace vx::cli
