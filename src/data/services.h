// The platform's small services, as the core sees them.
//
// Long operations (choosing the label file, the purge, the print run, import, conversion) ask
// the user questions, show status text and open dialogs. They do it through these interfaces
// only, so the desktop program (Qt implementations), vxtool (terminal implementations, in
// src/cli/terminal_services.h) and the tests (ScriptedServices, scripted_services.h) run the
// very same code.
//
// Text handed to these interfaces is core text: Windows-1252 bytes. An implementation that
// draws or prints converts it (xbase::cp1252::toUtf8). Paths are native path strings; a
// message that quotes one builds its text with PathText().
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vx::data {

// --- Message boxes -------------------------------------------------------------------------

// The icon of a box. A "stop icon" is Error.
enum class Icon { None, Question, Information, Warning, Error };

// Button sets, in the numbering the xBase MESSAGEBOX() uses (0 to 5).
enum class Buttons {
  OK = 0,
  OKCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};

// The button pressed, again in MESSAGEBOX() numbering. A box closed by Escape or its close
// box answers Cancel where the set has one, else the last button (No for YesNo, OK for OK).
enum class Button { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The buttons of a set in their order on screen.
std::vector<Button> buttonsOf(Buttons set);
// English names, for transcripts and terminals: "OK", "Yes", "YesNo", "Question", ...
const char* nameOf(Button b);
const char* nameOf(Buttons set);
const char* nameOf(Icon icon);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal box and returns the button pressed. `defaultButton` is the one Enter
  // presses; unset means the first of the set.
  virtual Button ask(const std::string& text, const std::string& title, Icon icon, Buttons buttons,
                     std::optional<Button> defaultButton = std::nullopt) = 0;
  // A box with only OK.
  void tell(const std::string& text, const std::string& title = {}, Icon icon = Icon::None) {
    ask(text, title, icon, Buttons::OK);
  }
};

// --- File dialog ---------------------------------------------------------------------------

struct FileDialogRequest {
  std::vector<std::string> types;  // extensions without the dot ("vxw"); empty: all files
  std::string prompt;              // the text beside the name box
  std::string title;
  std::string startDirectory;  // empty: wherever the dialog likes (the current directory)
  // A "New" button beside Open and Cancel. Pressing it returns the name "Untitled" in the
  // directory the dialog shows at that moment (its current directory + "Untitled"), which
  // the caller recognises; this is how the xBase file dialog reports New, and the label-file
  // choice relies on exactly that.
  bool newButton = false;
  // The user may type the name of a file that does not exist yet (saving a template, choosing
  // an export file). Without it only existing files can be returned.
  bool allowNewName = false;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The full path chosen (a native path), or nothing for Cancel.
  virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
};

// --- Transient status window ---------------------------------------------------------------

// A small window that shows one line of text and does not wait ("Examining and formatting :
// ..."). Showing replaces the text; clearing hides the window.
class StatusWindow {
 public:
  virtual ~StatusWindow() = default;
  virtual void showStatus(const std::string& text) = 0;
  virtual void clearStatus() = 0;
};

// --- Progress of long work -----------------------------------------------------------------

class Progress {
 public:
  virtual ~Progress() = default;
  // Starts a piece of work of `total` steps (0: unknown). `cancellable` offers the user a way
  // to stop it.
  virtual void beginProgress(const std::string& text, long total, bool cancellable = false) = 0;
  // `done` steps of the total are finished. Returns false when the user asked to stop; work
  // begun as not cancellable may ignore it.
  virtual bool stepProgress(long done) = 0;
  virtual void endProgress() = 0;
};

// --- Plain-text editor, URL opener ---------------------------------------------------------

class TextEditor {
 public:
  virtual ~TextEditor() = default;
  // A modal editor on the text file `path` (empty when the file does not exist yet); the file
  // is written when the user saves. Returns when the window is closed.
  virtual void editFile(const std::string& path) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Shows the address in the default web browser; does not wait and gets nothing back.
  virtual void openUrl(const std::string& url) = 0;
};

// --- The two small screens of the label-file choice ----------------------------------------

class FileScreens {
 public:
  virtual ~FileScreens() = default;
  // "Create New Vellox for Windows Data File": returns the name typed (possibly empty; empty
  // after Cancel). As it becomes part of a file name, it comes back as a native path string
  // (UTF-8 on POSIX), like the paths of the file dialog.
  virtual std::string vxwnewfile(const std::string& BaseDataDir) = 0;
  // "You must select or create a Vellox file to work with." with OK.
  virtual void vxnofile() = 0;
};

// --- All of them ---------------------------------------------------------------------------

// What an operation that talks to the user takes: one parameter instead of seven.
struct Services {
  MessageBoxes& messages;
  FileDialogs& files;
  StatusWindow& status;
  Progress& progress;
  TextEditor& editor;
  UrlOpener& urls;
  FileScreens& screens;
};

}  // namespace vx::data
