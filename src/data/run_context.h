// The run context: the program's directories and the active label file, worked out once at
// start from the start arguments, the program's own location, the user's documents folder and
// what exists on disk.
//
// Every value is a native path string (see file_system.h). Every directory value ends with the
// style's separator, or is empty: an empty BaseDir means "the current directory", and the
// other directories are then relative ("data/", "pdata/"). So a file name is always formed by
// plain concatenation: BaseDataDir + MnVelloxFile + ".vxw".
//
// On Windows the rules are the old program's, character for character ("\", lower-cased
// program path, HOMEPATH under the current drive, "My Documents"). Elsewhere the same rules
// run with "/", the program path keeps its letter case, HOMEPATH falls back to HOME, and the
// documents folder is "Documents".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/file_system.h"

namespace vx::data {

struct RunContext {
  std::string BaseDir;          // the installation; empty: the current directory
  std::string BasePrgDir;       // BaseDir + "prg/"
  std::string BaseDataDir;      // label files, their settings, the notes file
  std::string BasePDataDir;     // BaseDir + "pdata/": reference and print-layout tables
  std::string BasePrtDir;       // BaseDir + "print/": report definitions, the print work table
  std::string BasePrintRTFDir;  // where "RichText_File.rtf" is written
  std::string MnVelloxFile;     // base name of the active label file; empty: none chosen
};

// What the start-up reads from the world, all of it replaceable in tests.
struct StartupInputs {
  std::vector<std::string> args;  // start arguments, without the program name: BaseDir, file
  std::string programPath;        // full path of the running program file
  // Environment variables (HOMEPATH, HOME); nullopt when unset.
  std::function<std::optional<std::string>(const std::string&)> env;
  std::string currentDrive;        // "C:" (Windows only)
  const FileSystem* fs = nullptr;  // null: the real file system
  PathStyle style = PathStyle::native();
};

// The inputs of the running program: real environment, file system and current drive.
StartupInputs SystemStartupInputs(std::vector<std::string> args, std::string programPath);

// The whole run context from the start. Without a first argument BaseDir is derived from the
// program path; MnVelloxFile is the second argument, else empty. BasePrtDir is filled in here
// too (the main form sets it to the same value again).
RunContext ComputeRunContext(const StartupInputs& in);

// The pieces, for callers that override some of them (vxtool's --base, --data, --file).

// The installation directory from the program's own path: cut after the separator that begins
// the last "<sep>prg<sep>"; empty when there is none. Windows lower-cases the path first.
std::string DeriveBaseDir(const std::string& programPath, PathStyle style);

// A BaseDir given as start argument. It is used as given, but with the separator added when it
// lacks one: every other directory is BaseDir + name, and "c:\vxwin" + "prg\" would name a
// directory that does not exist.
std::string BaseDirFromArgument(const std::string& arg, PathStyle style);

// The documents folder with a separator at its end: on Windows current drive + HOMEPATH +
// "\My Documents\"; elsewhere HOMEPATH or else HOME, + "/Documents/". nullopt when no home
// is known (not on Windows, where an unset HOMEPATH is simply empty).
std::optional<std::string> DocumentsDir(const StartupInputs& in);

// The data directory for BaseDir: the documents folder's "vxwin_data", else BaseDir without
// its separator + "_data" (with "\vxwin2" read as "\vxwin"), else BaseDir + "data", else
// BaseDir, whichever exists first.
std::string ResolveDataDir(const std::string& BaseDir, const std::optional<std::string>& docs,
                           const FileSystem& fs, PathStyle style);
// The RTF output directory by the same rules with "vxwin_printrtf", "_printrtf" and
// "printrtf".
std::string ResolvePrintRTFDir(const std::string& BaseDir, const std::optional<std::string>& docs,
                               const FileSystem& fs, PathStyle style);

}  // namespace vx::data
