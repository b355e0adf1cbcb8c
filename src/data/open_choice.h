// Choosing the active label file: the first half of OpenVXWfile. The file dialog is shown when
// it must be, what it returns becomes BaseDataDir and MnVelloxFile, and its New button leads
// through vxwnewfile to a new label file. Creating and opening the file are the label file's
// own business (label_file.h) and come in as hooks, so this runs the same under the screens,
// vxtool and the tests.
#pragma once

#include <functional>
#include <string>

#include "data/file_system.h"
#include "data/outcome.h"
#include "data/services.h"

namespace vx::data {

inline constexpr const char* kVelloxFileFailed = "Failed to open a Vellox file.";
inline constexpr const char* kLabelDialogPrompt = "Vellox (Windows) File";
inline constexpr const char* kLabelDialogTitle =
    "Select a Vellox (Windows) file OR select NEW to create a file.";
// The dialog's New button comes back as this name in the dialog's directory.
inline constexpr const char* kDialogNewName = "Untitled";

struct LabelFileHooks {
  // Creates the new, empty label file dir + fileName (fileName with its ".vxw") and closes it
  // again: CreateVXWFile. It must replace a file of that name together with its memo and index
  // files (the user has agreed to that), since the first opening trusts an index it finds.
  // Fails with the reason; an exception counts as failure with its what().
  std::function<Outcome(const std::string& dir, const std::string& fileName)> create;
  // Opens BaseDataDir + MnVelloxFile + ".vxw" as `labels`; fails with the error text.
  std::function<Outcome(const std::string& BaseDataDir, const std::string& MnVelloxFile)> open;
};

// Chooses (and for New creates) the label file, or leaves the choice as it stands when the
// dialog is not needed: not forced, a name is set and the file exists. Succeeds when a file is
// chosen, else fails with kVelloxFileFailed after the vxnofile screen (or after a box saying why the
// new file could not be made). A cancelled or failed New leaves BaseDataDir and MnVelloxFile as
// they were before the dialog.
Outcome ChooseVXWfile(std::string& BaseDataDir, std::string& MnVelloxFile, bool force,
                      const LabelFileHooks& hooks, Services& services,
                      const FileSystem& fs = RealFileSystem(), PathStyle style = PathStyle::native());

// ChooseVXWfile, then the opening hook on the file chosen; fails with the error text.
Outcome OpenVXWfile(std::string& BaseDataDir, std::string& MnVelloxFile, bool force,
                    const LabelFileHooks& hooks, Services& services, const FileSystem& fs = RealFileSystem(),
                    PathStyle style = PathStyle::native());

// --- The rules on their own, for vxtool and the tests ---

struct ChosenFile {
  std::string directory;  // up to and including the last separator ("" when there is none)
  std::string name;       // the file name lower-cased, every ".vxw" (any case) removed
};
// What a path picked in the dialog makes of BaseDataDir and MnVelloxFile.
ChosenFile ChosenFileFromPath(const std::string& path, PathStyle style);

// The dialog's answer means New when it contains "Untitled" in that letter case, anywhere.
bool IsNewFileAnswer(const std::string& path);

// The name typed on vxwnewfile as it becomes MnVelloxFile: blanks trimmed, every ".vxw"
// removed whatever its letter case, the letter case of the rest kept.
std::string NewFileBaseName(const std::string& typed);

// Characters that a file name may not hold on Windows, where label files end up sooner or
// later: \ / : * ? " < > | and control characters. A separator would also put the file
// outside BaseDataDir. Returns the first bad character, or nullopt when the name is usable.
std::optional<char> BadFileNameChar(const std::string& name);

// A base name of nothing but dots ("." and ".." are the directory itself and its parent, and
// Windows drops trailing dots, so "..." would be a file without a name): no label file can
// be called that.
bool IsOnlyDots(const std::string& name);

// Every ".vxw", in any letter case, removed in one pass from left to right.
std::string RemoveVxw(const std::string& s);

}  // namespace vx::data
