// What only the real operating system shows, run by the Linux suite and, under Wine, by the
// Windows one: exclusive use through the system's locks, replacing a file that a reader holds,
// a label file opened twice under two spellings, names that the ANSI code page cannot hold, and
// (Windows) the run context's rules against the real environment, current drive and program
// path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/label_file.h"
#include "data/run_context.h"
#include "support/test_support.h"
#include "xbase/file_io.h"
#include "xbase/file_lock.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using vx::xbase::FileLock;
using vx::xbase::InUseError;

namespace {

fs::path newLabelFile(const vxtest::TempDir& dir, const std::string& name) {
  vx::data::CreateVXWFile(dir.path(), name + ".vxw").reset();
  return dir.path() / (name + ".vxw");
}

}  // namespace

// Two holders of one file, in one process or two, are two users of it: readers share, a writer
// is alone. On Windows these are LockFileEx locks on a byte past the end of the table, so the
// table's own reads and writes are never blocked by them.
TEST(PlatformLocks, ReadersShareAWriterIsAloneAndTheLockedTableStaysReadable) {
  vxtest::TempDir dir;
  const fs::path vxw = newLabelFile(dir, "herb");
  using K = FileLock::Kind;
  struct Case {
    K first, second;
    bool shared;
  };
  for (const Case& c : {Case{K::Shared, K::Shared, true}, Case{K::Shared, K::Exclusive, false},
                        Case{K::Exclusive, K::Shared, false}, Case{K::Exclusive, K::Exclusive, false}}) {
    SCOPED_TRACE(std::to_string(int(c.first)) + " then " + std::to_string(int(c.second)));
    FileLock a = FileLock::acquire(vxw, c.first);
    ASSERT_TRUE(a.held());
    if (c.shared) {
      FileLock b = FileLock::acquire(vxw, c.second);
      EXPECT_TRUE(b.held());
    } else {
      try {
        FileLock::acquire(vxw, c.second);
        ADD_FAILURE() << "the second lock was given";
      } catch (const InUseError& e) {
        EXPECT_EQ(std::string(e.what()).find("herb.vxw is in use by another program."), 0u) << e.what();
      }
    }
    a.release();
    EXPECT_TRUE(FileLock::acquire(vxw, K::Exclusive).held());  // let go means free
  }

  // A table another holder writes is refused; one it only reads can be read beside it.
  {
    FileLock writer = FileLock::acquire(vxw, K::Exclusive);
    EXPECT_THROW(vx::xbase::Table::open(vxw, /*readOnly=*/true), InUseError);
  }
  auto table = vx::xbase::Table::open(vxw, /*readOnly=*/false);
  table->append({});
  EXPECT_THROW(FileLock::acquire(vxw, K::Shared), InUseError);
  EXPECT_EQ(table->recordCount(), 1u);
}

// The label file is found in any letter case, and a second opening under another spelling is
// the same file, refused while the first holds it: never two writers of one table.
TEST(PlatformLocks, ALabelFileOpenUnderOneSpellingIsNotOpenedAgainUnderAnother) {
  vxtest::TempDir dir;
  newLabelFile(dir, "Herb");
  vx::xbase::WorkAreas first, second;
  ASSERT_EQ(vx::data::openLabelFile(first, dir.path(), "Herb").message, "");
  const std::string again = vx::data::openLabelFile(second, dir.path(), "HERB").message;
  EXPECT_NE(again.find("in use by another program"), std::string::npos) << again;
  EXPECT_FALSE(second.isOpen("labels"));
  first.closeAll();
  EXPECT_EQ(vx::data::openLabelFile(second, dir.path(), "HERB").message, "");
}

// The program's path strings are UTF-8 on every system. A label file named with characters of
// no ANSI code page ("ł") in a folder named with those of 1252 only is created, found in
// another letter case, opened, and listed by the system under the very name it was given; on
// Windows the name reaches the system as the wide characters it spells.
TEST(PlatformNames, NamesOutsideTheAnsiCodePageOpenAndReadBackAsTheyAreSpelt) {
  vxtest::TempDir dir;
  const std::string folder = "Herb\xc3\xa1rio S\xc3\xa3o Paulo";  // Herbário São Paulo
  const std::string name = "P\xc5\x82ock";                        // Płock
  const fs::path where = dir.path() / vx::xbase::pathFromUtf8(folder);
#ifdef _WIN32
  EXPECT_EQ(vx::xbase::pathFromUtf8(name + ".vxw").wstring(), L"P\u0142ock.vxw");
#endif
  ASSERT_TRUE(fs::create_directories(where));
  vx::data::CreateVXWFile(where, name + ".vxw").reset();
  std::vector<std::string> listed;
  for (const fs::directory_entry& e : fs::directory_iterator(where))
    listed.push_back(vx::xbase::pathToUtf8(e.path().filename()));
  EXPECT_NE(std::find(listed.begin(), listed.end(), name + ".vxw"), listed.end());

  vx::xbase::WorkAreas areas;
  ASSERT_EQ(vx::data::openLabelFile(areas, where, "p\xc5\x82OCK").message, "");
  const std::string opened = vx::xbase::pathToUtf8(areas.get("labels").table().path());
  EXPECT_EQ(opened, vx::xbase::pathToUtf8(where / vx::xbase::pathFromUtf8(name + ".vxw")));
  EXPECT_NE(opened.find(folder), std::string::npos) << opened;
}

// A file written whole replaces the old one in one step. A reader that holds the old file
// open keeps reading the old bytes where the system can rename over an open file (POSIX; NTFS
// with POSIX semantics); where it cannot (older Windows, Wine) the replace is refused with a
// message that says so, the old file is left as it was and nothing is left beside it. Once the
// reader lets go, the replace goes through.
TEST(PlatformReplace, AFileAReaderHoldsIsReplacedOrRefusedWholeNeverHalf) {
  vxtest::TempDir dir;
  const fs::path target = dir / "RichText_File.rtf";
  vxtest::writeFile(target, "old\r\n");
  vx::xbase::writeFileWhole(target, "older\r\n");  // over a file nobody holds
  EXPECT_EQ(vxtest::readFile(target), "older\r\n");
  {
    std::ifstream reader(target, std::ios::binary);
    ASSERT_TRUE(reader);
    bool replaced = false;
    try {
      vx::xbase::writeFileWhole(target, "new\r\n");
      replaced = true;
    } catch (const vx::xbase::XbaseError& e) {
      EXPECT_EQ(std::string(e.what()).find("RichText_File.rtf: cannot be replaced"), 0u) << e.what();
    }
#ifndef _WIN32
    EXPECT_TRUE(replaced);  // rename(2) always can
#endif
    EXPECT_EQ(vxtest::readFile(target), replaced ? "new\r\n" : "older\r\n");
    std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "older\r\n");  // the reader's file is the old one either way
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename(), "RichText_File.rtf") << "left beside it";
  }
  vx::xbase::writeFileWhole(target, "newest\r\n");
  EXPECT_EQ(vxtest::readFile(target), "newest\r\n");
}

#ifdef _WIN32

namespace {

// The process's current directory and HOMEPATH for one test, put back afterwards.
class SystemState {
 public:
  SystemState() {
    wchar_t buf[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buf);
    cwd_ = buf;
    const char* h = std::getenv("HOMEPATH");
    hadHome_ = h != nullptr;
    if (h) home_ = h;
  }
  ~SystemState() {
    SetCurrentDirectoryW(cwd_.c_str());
    _putenv_s("HOMEPATH", hadHome_ ? home_.c_str() : "");
  }

 private:
  std::wstring cwd_;
  std::string home_;
  bool hadHome_ = false;
};

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// The Windows rules with nothing injected: the current drive from the system, HOMEPATH from
// the environment, "\My Documents\" under them, the program path lower-cased and cut after its
// last "\prg\", and every directory ending with "\".
TEST(PlatformRunContext, WindowsRulesAgainstTheRealSystem) {
  vxtest::TempDir dir;
  SystemState keep;
  const std::string root = dir.path().string();  // "C:\users\...\Temp\vx-test-..."
  ASSERT_GE(root.size(), 3u);
  ASSERT_EQ(root[1], ':');
  fs::create_directories(dir.path() / "VXWin2" / "PRG");
  fs::create_directories(dir.path() / "vxwin_data");
  fs::create_directories(dir.path() / "home" / "My Documents" / "vxwin_printrtf");
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
  ASSERT_EQ(_putenv_s("HOMEPATH", (root.substr(2) + "\\home").c_str()), 0);

  using namespace vx::data;
  const RunContext ctx = ComputeRunContext(SystemStartupInputs({}, root + "\\VXWin2\\PRG\\Vellox.exe"));
  const std::string base = lowerAscii(root) + "\\vxwin2\\";
  EXPECT_EQ(ctx.BaseDir, base);
  EXPECT_EQ(ctx.BasePrgDir, base + "prg\\");
  EXPECT_EQ(ctx.BasePDataDir, base + "pdata\\");
  EXPECT_EQ(ctx.BasePrtDir, base + "print\\");
  // Beside the installation, "vxwin2" read as "vxwin".
  EXPECT_EQ(ctx.BaseDataDir, lowerAscii(root) + "\\vxwin_data\\");
  // In the documents folder: current drive + HOMEPATH + "\My Documents\".
  EXPECT_EQ(ctx.BasePrintRTFDir,
            root.substr(0, 2) + root.substr(2) + "\\home\\My Documents\\vxwin_printrtf\\");

  // The documents folder's data directory wins over the one beside the installation.
  fs::create_directories(dir.path() / "home" / "My Documents" / "vxwin_data");
  EXPECT_EQ(ComputeRunContext(SystemStartupInputs({}, root + "\\VXWin2\\PRG\\Vellox.exe")).BaseDataDir,
            root + "\\home\\My Documents\\vxwin_data\\");

  // A program outside any "prg" directory: no BaseDir, directories relative to the current one.
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string selfPath = fs::path(std::wstring(self, n)).string();
  EXPECT_EQ(selfPath.find('/'), std::string::npos) << selfPath;
  EXPECT_EQ(DeriveBaseDir(selfPath, PathStyle::native()), "");
  fs::remove_all(dir.path() / "vxwin_data");
  fs::remove_all(dir.path() / "home");
  const RunContext here = ComputeRunContext(SystemStartupInputs({}, selfPath));
  EXPECT_EQ(here.BaseDir, "");
  EXPECT_EQ(here.BasePDataDir, "pdata\\");
}

#endif  // _WIN32
