/*
 * Settles which label file is active, asking the user when the current choice cannot stand, and
 * hands the result to the opening hook. OpenVXWfile runs ChooseVXWfile first and opens nothing
 * unless that succeeds. The choice travels in the two strings passed by reference, BaseDataDir and
 * MnVelloxFile, which are overwritten as soon as the dialog answers. On the New path they are put
 * back at each failure, so a caller never keeps the placeholder name. The small string functions
 * hold the naming rules and touch no files.
 */
#include "data/open_choice.h"

#include <exception>

#include "xbase/cp1252.h"

namespace vx::data {

namespace {

constexpr const char* kNewFileCaption = "Create New Vellox for Windows Data File";

// Strips spaces and tabs from both ends; a string of nothing else comes back empty.
std::string trimBlanks(const std::string& s) {
  const char* blanks = " \t";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

}  // namespace

// Matching is done on the folded copy while the output is taken from `s`, so the remaining letters
// keep their case; both must have the same length for the index to fit. The result is not scanned
// again: ".vx.vxww" loses its middle and comes out as ".vxw".
std::string RemoveVxw(const std::string& s) {
  const std::string folded = AsciiLower(s);
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (folded.compare(i, 4, ".vxw") == 0) {
      i += 4;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// On Windows "C:/Data\Herb.VXW" gives directory "C:\Data\" and name "herb". A path without a
// separator leaves the directory empty.
ChosenFile ChosenFileFromPath(const std::string& path, PathStyle style) {
  ChosenFile c;
  std::size_t sep = style.lastSeparator(path);
  std::string file = path;
  if (sep != std::string::npos) {
    c.directory = path.substr(0, sep + 1);
    file = path.substr(sep + 1);
    // The run context's directories end with the native separator, whatever the dialog used.
    if (style.windows)
      for (char& ch : c.directory)
        if (ch == '/') ch = '\\';
  }
  // Windows: the ANSI code page's own lower case, as the old program had it. Elsewhere names
  // are UTF-8, where only ASCII letters may be folded byte by byte.
  file = style.windows ? xbase::cp1252::lower(file) : AsciiLower(file);
  c.name = RemoveVxw(file);
  return c;
}

// Needs the path as the dialog returned it: the name from ChosenFileFromPath is already
// lower-cased and would not match.
bool IsNewFileAnswer(const std::string& path) { return path.find(kDialogNewName) != std::string::npos; }

std::string NewFileBaseName(const std::string& typed) {
  // Trimmed again after the removal, so that "Herb .vxw" does not leave a name ending in a
  // blank, which Windows cannot keep.
  return trimBlanks(RemoveVxw(trimBlanks(typed)));
}

// The empty name needs its own test, since the search finds nothing in it either.
bool IsOnlyDots(const std::string& name) {
  return !name.empty() && name.find_first_not_of('.') == std::string::npos;
}

std::optional<char> BadFileNameChar(const std::string& name) {
  for (char c : name) {
    // Where char is signed, bytes from 128 up are negative; without the cast accented letters
    // would count as control characters.
    if (static_cast<unsigned char>(c) < 32) return c;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|': return c;
      default: break;
    }
  }
  return std::nullopt;
}

Outcome ChooseVXWfile(std::string& BaseDataDir, std::string& MnVelloxFile, bool force,
                      const LabelFileHooks& hooks, Services& services, const FileSystem& fs,
                      PathStyle style) {
  // The empty name is tested before the lookup, which would otherwise search for a file called
  // just ".vxw".
  const bool needDialog =
      force || MnVelloxFile.empty() || !fs.findFile(BaseDataDir, MnVelloxFile + ".vxw").has_value();
  if (!needDialog) return Outcome::done();

  FileDialogRequest request;
  request.types = {"vxw"};
  request.prompt = kLabelDialogPrompt;
  request.title = kLabelDialogTitle;
  if (fs.isDirectory(BaseDataDir)) request.startDirectory = BaseDataDir;
  request.newButton = true;
  std::optional<std::string> picked = services.files.openFile(request);
  if (!picked) {
    services.screens.vxnofile();
    return Outcome::failed(kVelloxFileFailed);
  }

  // Saved before the dialog's answer overwrites both, for giveUp to restore.
  const std::string oldDir = BaseDataDir;
  const std::string oldName = MnVelloxFile;
  ChosenFile chosen = ChosenFileFromPath(*picked, style);
  BaseDataDir = chosen.directory;
  MnVelloxFile = chosen.name;
  if (!IsNewFileAnswer(*picked)) return Outcome::done();

  // New. Until a file exists under the new name, the previous choice stands: "untitled" is
  // not a file anyone chose.
  auto giveUp = [&] {
    BaseDataDir = oldDir;
    MnVelloxFile = oldName;
    return Outcome::failed(kVelloxFileFailed);
  };
  // BaseDataDir is already the dialog's directory here, so the new file is made where the user
  // browsed to.
  const std::string name = NewFileBaseName(services.screens.vxwnewfile(BaseDataDir));
  if (name.empty()) {
    services.screens.vxnofile();
    return giveUp();
  }
  if (IsOnlyDots(name)) {
    services.messages.tell("\"" + PathText(name) +
                               "\" cannot be used as a file name: a name of "
                               "nothing but dots names no file.",
                           kNewFileCaption, Icon::Error);
    return giveUp();
  }
  // Tests whether a character was found, not its value, so a NUL in the name is refused too.
  if (BadFileNameChar(name)) {
    services.messages.tell("\"" + PathText(name) +
                               "\" cannot be used as a file name. A file name may not hold any "
                               "of the characters \\ / : * ? \" < > | or control characters.",
                           kNewFileCaption, Icon::Error);
    return giveUp();
  }
  std::string fileName = name + ".vxw";
  if (std::optional<std::string> existing = fs.findFile(BaseDataDir, fileName)) {
    const Button b = services.messages.ask(
        "The file " + PathText(BaseDataDir + *existing) +
            " already exists. Replace it with a new, empty file? All its records will be lost.",
        "File exists", Icon::Question, Buttons::YesNo, Button::No);
    if (b != Button::Yes) {
      services.screens.vxnofile();
      return giveUp();
    }
    // Replace the file under its own spelling, so that a case-sensitive directory does not
    // end up with "herb.vxw" beside "HERB.VXW".
    fileName = *existing;
  }
  Outcome created;
  // An exception leaving here would skip giveUp and leave the placeholder name in MnVelloxFile.
  try {
    created =
        hooks.create ? hooks.create(BaseDataDir, fileName) : Outcome::failed("no way to create label files");
  } catch (const std::exception& e) {
    created = Outcome::failed(e.what());
  }
  if (!created.ok) {
    const std::string why = created.message.empty() ? "unknown error" : created.message;
    services.messages.tell("The file " + PathText(BaseDataDir + fileName) + " could not be created: " + why,
                           kNewFileCaption, Icon::Error);
    return giveUp();
  }
  // Typing "Herb.vxw" stores "Herb"; the extension is added again at each lookup.
  MnVelloxFile = name;
  return Outcome::done();
}

Outcome OpenVXWfile(std::string& BaseDataDir, std::string& MnVelloxFile, bool force,
                    const LabelFileHooks& hooks, Services& services, const FileSystem& fs, PathStyle style) {
  if (Outcome chosen = ChooseVXWfile(BaseDataDir, MnVelloxFile, force, hooks, services, fs, style);
      !chosen.ok)
    return chosen;
  // A failure from here on does not undo the choice: both strings keep the newly chosen file.
  if (!hooks.open) return Outcome::failed(kVelloxFileFailed);
  return hooks.open(BaseDataDir, MnVelloxFile);
}

}  // namespace vx::data
