// The directories of the run, from the start arguments, the program's location, the documents
// folder and what exists. The Windows installations are invented on a MemoryFileSystem, so
// these run on any machine; one test goes through the real file system.
#include "data/run_context.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>

namespace vx::data {
namespace {

using Env = std::map<std::string, std::string>;

// Builds start inputs that take nothing from the machine: arguments, program path, environment,
// drive and file system all come from the test. The result keeps a pointer to fs, so fs must
// outlive it.
StartupInputs inputs(PathStyle style, const FileSystem& fs, std::vector<std::string> args,
                     std::string program, Env env, std::string drive = "C:") {
  StartupInputs in;
  in.args = std::move(args);
  in.programPath = std::move(program);
  // Captures the map by value because the parameter is gone once the function returns. An unset
  // variable gives nullopt, which is different from one set to an empty string; the POSIX cases
  // use both.
  in.env = [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  in.currentDrive = std::move(drive);
  in.fs = &fs;
  in.style = style;
  return in;
}

// One invented installation and the directories expected for it. Directories not listed in dirs do
// not exist for the case.
struct WindowsCase {
  const char* what;
  std::vector<std::string> dirs;  // directories that exist
  std::vector<std::string> args;
  const char* program;
  const char* homepath;  // nullptr: unset
  // expected
  const char* BaseDir;
  // Found by a search among the existing directories, separately from the RTF directory: one may
  // be in the documents folder while the other falls back to the base.
  const char* BaseDataDir;
  const char* BasePrintRTFDir;
  // The second start argument, or empty when there is none.
  const char* MnVelloxFile;
};

const WindowsCase kWindowsCases[] = {
    {"vxwin2 shares the data directory of vxwin",
     {"c:\\vxwin_data\\", "c:\\vxwin2\\data\\"},
     {},
     "C:\\VXWIN2\\PRG\\VELLOX.EXE",
     "\\Users\\ann",
     "c:\\vxwin2\\",
     "c:\\vxwin_data\\",
     "c:\\vxwin2\\",
     ""},
    {"the documents folder wins over the directory beside the installation",
     {"c:\\vxwin_data\\", "C:\\Users\\ann\\My Documents\\vxwin_data\\",
      "C:\\Users\\ann\\My Documents\\vxwin_printrtf\\", "c:\\vxwin_printrtf\\"},
     {},
     "C:\\VXWIN2\\PRG\\VELLOX.EXE",
     "\\Users\\ann",
     "c:\\vxwin2\\",
     "C:\\Users\\ann\\My Documents\\vxwin_data\\",
     "C:\\Users\\ann\\My Documents\\vxwin_printrtf\\",
     ""},
    {"beside the installation, both directories",
     {"c:\\vxwin_data\\", "c:\\vxwin_printrtf\\"},
     {},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "c:\\vxwin\\",
     "c:\\vxwin_data\\",
     "c:\\vxwin_printrtf\\",
     ""},
    {"inside the installation when nothing is beside it",
     {"c:\\vxwin2\\data\\", "c:\\vxwin2\\printrtf\\"},
     {},
     "c:\\vxwin2\\prg\\vellox.exe",
     "\\Users\\ann",
     "c:\\vxwin2\\",
     "c:\\vxwin2\\data\\",
     "c:\\vxwin2\\printrtf\\",
     ""},
    {"the installation itself when no data directory exists",
     {"c:\\vxwin\\prg\\"},
     {},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "c:\\vxwin\\",
     "c:\\vxwin\\",
     "c:\\vxwin\\",
     ""},
    {"the last \\prg\\ of the path counts",
     {"c:\\prg\\apps\\vx\\data\\"},
     {},
     "C:\\Prg\\Apps\\VX\\Prg\\Vellox.exe",
     "\\Users\\ann",
     "c:\\prg\\apps\\vx\\",
     "c:\\prg\\apps\\vx\\data\\",
     "c:\\prg\\apps\\vx\\",
     ""},
    {"no \\prg\\ directory: everything relative, data\\ exists",
     {"data\\", "printrtf\\"},
     {},
     "c:\\tools\\prgs\\vellox.exe",
     "\\Users\\ann",
     "",
     "data\\",
     "printrtf\\",
     ""},
    {"no \\prg\\ directory and no data\\: empty",
     {},
     {},
     "c:\\tools\\vellox.exe",
     "\\Users\\ann",
     "",
     "",
     "",
     ""},
    {"an unset HOMEPATH leaves the drive root's My Documents",
     {"C:\\My Documents\\vxwin_data\\"},
     {},
     "c:\\vxwin\\prg\\vellox.exe",
     nullptr,
     "c:\\vxwin\\",
     "C:\\My Documents\\vxwin_data\\",
     "c:\\vxwin\\",
     ""},
    {"a base directory argument is not lower-cased, and the replacement is case-sensitive",
     {"D:\\vxwin_data\\", "D:\\VXWIN2\\data\\"},
     {"D:\\VXWIN2\\"},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "D:\\VXWIN2\\",
     "D:\\VXWIN2\\data\\",
     "D:\\VXWIN2\\",
     ""},
    {"a base directory argument without its separator gets one",
     {"D:\\Herb_data\\"},
     {"D:\\Herb"},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "D:\\Herb\\",
     "D:\\Herb_data\\",
     "D:\\Herb\\",
     ""},
    {"the second argument is the active file",
     {"D:\\Herb\\data\\"},
     {"D:\\Herb\\", "mylabels"},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "D:\\Herb\\",
     "D:\\Herb\\data\\",
     "D:\\Herb\\",
     "mylabels"},
    {"an empty base directory argument is used as it is",
     {"data\\"},
     {""},
     "c:\\vxwin\\prg\\vellox.exe",
     "\\Users\\ann",
     "",
     "data\\",
     "",
     ""},
};

TEST(RunContext, WindowsRulesAsWritten) {
  for (const WindowsCase& c : kWindowsCases) {
    SCOPED_TRACE(c.what);
    // A new file system for each case, so directories of one row cannot satisfy another.
    MemoryFileSystem fs(PathStyle::windowsStyle());
    for (const std::string& d : c.dirs) fs.addDirectory(d);
    Env env;
    // A null homepath leaves the variable out of the map altogether, which is how the case of an
    // unset HOMEPATH is made.
    if (c.homepath) env["HOMEPATH"] = c.homepath;
    env["HOME"] = "C:\\ignored";  // Windows reads HOMEPATH only
    RunContext ctx = ComputeRunContext(inputs(PathStyle::windowsStyle(), fs, c.args, c.program, env));
    EXPECT_EQ(ctx.BaseDir, c.BaseDir);
    // These three are the base directory plus a fixed name, whether or not the directory exists;
    // most rows do not list them in dirs. With an empty base they become relative, such as "prg\".
    EXPECT_EQ(ctx.BasePrgDir, std::string(c.BaseDir) + "prg\\");
    EXPECT_EQ(ctx.BasePDataDir, std::string(c.BaseDir) + "pdata\\");
    EXPECT_EQ(ctx.BasePrtDir, std::string(c.BaseDir) + "print\\");
    EXPECT_EQ(ctx.BaseDataDir, c.BaseDataDir);
    EXPECT_EQ(ctx.BasePrintRTFDir, c.BasePrintRTFDir);
    EXPECT_EQ(ctx.MnVelloxFile, c.MnVelloxFile);
  }
}

// HOMEPATH carries no drive letter, so the current drive goes in front of it: "E:" and
// "\Users\ann" lead to E:\Users\ann\My Documents\. The data directory is put on E: and the RTF
// directory on C:, so only the first is found.
TEST(RunContext, WindowsDocumentsFolderIsOnTheCurrentDrive) {
  MemoryFileSystem fs(PathStyle::windowsStyle());
  fs.addDirectory("E:\\Users\\ann\\My Documents\\vxwin_data\\");
  fs.addDirectory("C:\\Users\\ann\\My Documents\\vxwin_printrtf\\");
  RunContext ctx = ComputeRunContext(inputs(PathStyle::windowsStyle(), fs, {}, "c:\\vxwin\\prg\\vellox.exe",
                                            {{"HOMEPATH", "\\Users\\ann"}}, "E:"));
  EXPECT_EQ(ctx.BaseDataDir, "E:\\Users\\ann\\My Documents\\vxwin_data\\");
  EXPECT_EQ(ctx.BasePrintRTFDir, "c:\\vxwin\\");  // C:'s folder is not looked at from E:
}

// Holds the whole environment instead of one home path, since both HOMEPATH and HOME matter here
// and their order is under test.
struct PosixCase {
  const char* what;
  std::vector<std::string> dirs;
  std::vector<std::string> args;
  const char* program;
  Env env;
  const char* BaseDir;
  const char* BaseDataDir;
  const char* BasePrintRTFDir;
};

// The search order is that of Windows, with Documents for My Documents and no drive. HOMEPATH is
// used if it is set and not empty, otherwise HOME; with neither, the documents folder is skipped
// instead of being looked for at the root. A home with a closing "/" gives the same folder as one
// without. For the base "/", the name beside it would be "/_data/", which is not used even though
// it exists. The last row finds printrtf/ but no data/, so only one of the two results is empty.
const PosixCase kPosixCases[] = {
    {"letter case of the program path is kept",
     {"/opt/Vellox/data/"},
     {},
     "/opt/Vellox/prg/vellox",
     {{"HOME", "/home/ann"}},
     "/opt/Vellox/",
     "/opt/Vellox/data/",
     "/opt/Vellox/"},
    {"a PRG directory is not prg on a case-sensitive system",
     {"data/"},
     {},
     "/opt/vellox/PRG/vellox",
     {{"HOME", "/home/ann"}},
     "",
     "data/",
     ""},
    {"Documents under HOME",
     {"/opt/vxwin_data/", "/home/ann/Documents/vxwin_data/", "/home/ann/Documents/vxwin_printrtf/"},
     {},
     "/opt/vxwin2/prg/vellox",
     {{"HOME", "/home/ann/"}},
     "/opt/vxwin2/",
     "/home/ann/Documents/vxwin_data/",
     "/home/ann/Documents/vxwin_printrtf/"},
    {"HOMEPATH before HOME",
     {"/home/ann/Documents/vxwin_data/", "/srv/ann/Documents/vxwin_data/"},
     {},
     "/opt/vxwin/prg/vellox",
     {{"HOME", "/home/ann"}, {"HOMEPATH", "/srv/ann"}},
     "/opt/vxwin/",
     "/srv/ann/Documents/vxwin_data/",
     "/opt/vxwin/"},
    {"an empty HOMEPATH falls back to HOME",
     {"/home/ann/Documents/vxwin_data/"},
     {},
     "/opt/vxwin/prg/vellox",
     {{"HOME", "/home/ann"}, {"HOMEPATH", ""}},
     "/opt/vxwin/",
     "/home/ann/Documents/vxwin_data/",
     "/opt/vxwin/"},
    {"vxwin2 beside vxwin, no home at all",
     {"/opt/vxwin_data/", "/opt/vxwin_printrtf/"},
     {},
     "/opt/vxwin2/prg/vellox",
     {},
     "/opt/vxwin2/",
     "/opt/vxwin_data/",
     "/opt/vxwin_printrtf/"},
    {"no home does not look in /Documents",
     {"/Documents/vxwin_data/", "/opt/vxwin/data/"},
     {},
     "/opt/vxwin/prg/vellox",
     {},
     "/opt/vxwin/",
     "/opt/vxwin/data/",
     "/opt/vxwin/"},
    {"the root as base directory takes nothing beside it",
     {"/_data/", "/data/"},
     {"/"},
     "/x/prg/vellox",
     {},
     "/",
     "/data/",
     "/"},
    {"a base argument gets its separator",
     {"/srv/herb/data/"},
     {"/srv/herb"},
     "/opt/vxwin/prg/vellox",
     {},
     "/srv/herb/",
     "/srv/herb/data/",
     "/srv/herb/"},
    {"outside any prg directory", {"printrtf/"}, {}, "/usr/local/bin/vellox", {}, "", "", "printrtf/"},
};

TEST(RunContext, PosixRules) {
  for (const PosixCase& c : kPosixCases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs(PathStyle::posix());
    for (const std::string& d : c.dirs) fs.addDirectory(d);
    // No drive is passed, so the helper's default "C:" is in the inputs; the expected paths show
    // that it has no effect under the POSIX style.
    RunContext ctx = ComputeRunContext(inputs(PathStyle::posix(), fs, c.args, c.program, c.env));
    EXPECT_EQ(ctx.BaseDir, c.BaseDir);
    EXPECT_EQ(ctx.BasePrgDir, std::string(c.BaseDir) + "prg/");
    EXPECT_EQ(ctx.BasePDataDir, std::string(c.BaseDir) + "pdata/");
    EXPECT_EQ(ctx.BaseDataDir, c.BaseDataDir);
    EXPECT_EQ(ctx.BasePrintRTFDir, c.BasePrintRTFDir);
  }
}

// Tests the derivation from the program path alone; no file system takes part, so the paths need
// not exist.
TEST(RunContext, DeriveBaseDirTable) {
  struct Case {
    const char* path;
    // Chooses the path style: Windows rules when true, POSIX rules when false.
    bool windows;
    const char* base;
  };
  // The base is what stands before the last whole prg component, including its separator:
  // "/prg/prg/vxtool" gives "/prg/", and "\prg\v.exe" gives "\". A longer name such as myprg does
  // not count, and no match gives an empty string. The Windows style lower-cases the result but
  // keeps the kind of separator it found.
  const Case cases[] = {
      {"c:\\vxwin\\prg\\vellox.exe", true, "c:\\vxwin\\"},
      {"C:\\Program Files\\VXWIN\\PRG\\VELLOX.EXE", true, "c:\\program files\\vxwin\\"},
      {"C:/VxWin/Prg/vellox.exe", true, "c:/vxwin/"},  // "/" separates on Windows too
      {"c:\\vxwin\\prg", true, ""},                    // no separator after prg
      {"c:\\vxwin\\myprg\\v.exe", true, ""},
      {"\\prg\\v.exe", true, "\\"},
      {"", true, ""},
      {"/opt/vxwin/prg/vxtool", false, "/opt/vxwin/"},
      {"/prg/prg/vxtool", false, "/prg/"},
      {"/opt/vxwin\\prg\\vxtool", false, ""},  // "\" is a character of a POSIX name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DeriveBaseDir(c.path, c.windows ? PathStyle::windowsStyle() : PathStyle::posix()), c.base);
  }
}

// The same rules through std::filesystem, on a directory tree made for the test.
TEST(RunContext, RealFileSystem) {
#ifdef _WIN32
  GTEST_SKIP() << "the POSIX rules; the Windows ones against the real system: windows_platform_test";
#endif
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's tree.
  fs::path root = fs::temp_directory_path() / ("vx_run_context_" + std::to_string(getpid()));
  // An earlier run with the same process id may have left its tree behind, and its files would
  // change the results of findFile below.
  fs::remove_all(root);
  fs::create_directories(root / "vxwin2" / "prg");
  // The two directories sit in different places on purpose: data beside the installation, RTF in
  // the documents folder. One run so goes through both rules.
  fs::create_directories(root / "vxwin_data");
  fs::create_directories(root / "home" / "Documents" / "vxwin_printrtf");
  const std::string r = root.string() + "/";

  // The program file itself is never created; only the text of its path is used to find the base.
  StartupInputs in = SystemStartupInputs({}, r + "vxwin2/prg/vellox");
  // Replaces the environment lookup, so the HOME or HOMEPATH of whoever runs the test has no
  // influence. Capturing by reference is enough, as r lives as long as the inputs do.
  in.env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return r + "home";
    return std::nullopt;
  };
  RunContext ctx = ComputeRunContext(in);
  EXPECT_EQ(ctx.BaseDir, r + "vxwin2/");
  EXPECT_EQ(ctx.BaseDataDir, r + "vxwin_data/");
  EXPECT_EQ(ctx.BasePrintRTFDir, r + "home/Documents/vxwin_printrtf/");

  // Names copied from Windows are found in any letter case; the exact one wins.
  { std::ofstream(root / "vxwin_data" / "MyLabels.VXW") << "x"; }
  // The result is the name as the directory spells it, not as it was asked for. The block above
  // closes its stream at the brace, so the file is complete by now.
  EXPECT_EQ(RealFileSystem().findFile(ctx.BaseDataDir, "mylabels.vxw"), "MyLabels.VXW");
  { std::ofstream(root / "vxwin_data" / "mylabels.vxw") << "x"; }
  EXPECT_EQ(RealFileSystem().findFile(ctx.BaseDataDir, "mylabels.vxw"), "mylabels.vxw");
  EXPECT_EQ(RealFileSystem().findFile(ctx.BaseDataDir, "other.vxw"), std::nullopt);
  // A directory is not a label file.
  fs::create_directories(root / "vxwin_data" / "Dir.vxw");
  EXPECT_EQ(RealFileSystem().findFile(ctx.BaseDataDir, "dir.vxw"), std::nullopt);
  // An empty path is not taken for the current directory.
  EXPECT_FALSE(RealFileSystem().isDirectory(""));
  // The checks above are all EXPECT, which carry on after a failure, so the tree is removed then
  // too.
  fs::remove_all(root);
}

TEST(MemoryFileSystem, LetterCaseFollowsTheStyle) {
  MemoryFileSystem win(PathStyle::windowsStyle());
  // Adding a file makes its directory exist as well, which the next checks rely on.
  win.addFile("D:\\Herb\\MyLabels.VXW");
  EXPECT_TRUE(win.isDirectory("d:\\herb"));
  // Either separator works, with or without one at the end.
  EXPECT_TRUE(win.isDirectory("D:/Herb/"));
  EXPECT_TRUE(win.isFile("d:\\herb\\mylabels.vxw"));
  EXPECT_EQ(win.findFile("D:\\Herb\\", "mylabels.vxw"), "MyLabels.VXW");

  MemoryFileSystem posix(PathStyle::posix());
  posix.addFile("/herb/MyLabels.VXW");
  // isFile is exact under the POSIX style, while findFile in the next line ignores letter case and
  // returns the stored spelling.
  EXPECT_FALSE(posix.isFile("/herb/mylabels.vxw"));
  EXPECT_EQ(posix.findFile("/herb/", "mylabels.vxw"), "MyLabels.VXW");
  EXPECT_EQ(posix.findFile("/herb", "MyLabels.VXW"), "MyLabels.VXW");
  // Only files directly in the directory are found; the one in /herb does not show up from the
  // root.
  EXPECT_EQ(posix.findFile("/", "MyLabels.VXW"), std::nullopt);
  posix.addFile("top.vxw");
  // An empty directory name stands for files given without a directory.
  EXPECT_EQ(posix.findFile("", "TOP.VXW"), "top.vxw");
}

}  // namespace
}  // namespace vx::data
