/*
 * Answers the program's questions, file prompts, status line and progress by writing to two output
 * streams and reading typed lines from one input stream. A question first looks for a preset
 * answer, then loops over prompt and reply until a button is settled; file prompts read one line
 * and return it. The status and progress calls leave an unfinished line on the terminal and record
 * that in lineDrawn_. Prompts and messages call clearLine() before they print, so that their text
 * does not run into that line. Engine text arrives as Windows-1252 and is converted to UTF-8 on
 * its way out.
 */
#include "cli/terminal_services.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <vector>

#include "xbase/cp1252.h"
#include "xbase/file_io.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace vx::cli {

using data::Button;
using data::Buttons;
using data::Icon;

namespace {

std::string utf8(const std::string& cp1252) { return xbase::cp1252::toUtf8(cp1252); }

// The letters must stay distinct, because ask() takes a single typed letter as the whole answer
// and returns the first button that matches.
char keyOf(Button b) {
  switch (b) {
    case Button::OK: return 'o';
    case Button::Cancel: return 'c';
    case Button::Abort: return 'a';
    case Button::Retry: return 'r';
    case Button::Ignore: return 'i';
    case Button::Yes: return 'y';
    case Button::No: return 'n';
  }
  return '?';
}

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char above 127 can be, hence the
  // step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  // A blank string has no first character to keep, and the length computed below would be
  // meaningless. For "  y\r" the first and last kept positions are both 2, which gives length 1
  // and "y".
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool offers(Buttons set, Button b) {
  for (Button x : data::buttonsOf(set))
    if (x == b) return true;
  return false;
}

// The answer that changes nothing: No, else Cancel, else the last button of the set.
Button safeAnswer(Buttons set) {
  if (offers(set, Button::No)) return Button::No;
  if (offers(set, Button::Cancel)) return Button::Cancel;
  // Reached by a set with neither No nor Cancel; back() requires that buttonsOf() returns at least
  // one button.
  return data::buttonsOf(set).back();
}

// Yes given for a box without Yes means its accepting button (OK, Retry); No its refusing one.
Button mapped(Buttons set, Button wanted) {
  if (offers(set, wanted)) return wanted;
  if (wanted == Button::Yes || wanted == Button::OK) {
    // The order decides which button accepts: Yes for a box of OK and Cancel gives OK, and for
    // Retry and Cancel gives Retry. No for either box falls through to safeAnswer(), which gives
    // Cancel.
    for (Button b : {Button::Yes, Button::OK, Button::Retry})
      if (offers(set, b)) return b;
  }
  return safeAnswer(set);
}

}  // namespace

// The streams are kept as references, so they must outlive this object.
TerminalServices::TerminalServices(std::istream& in, std::ostream& out, std::ostream& err, bool drawStatus)
    : in_(in), out_(out), err_(err), drawStatus_(drawStatus) {}

// Standard error is the stream tested, because the status line is drawn there; when it is
// redirected, no status text or escape codes are written to it.
TerminalServices::TerminalServices()
#ifdef _WIN32
    : TerminalServices(std::cin, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0){}
#else
    : TerminalServices(std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) != 0) {
}
#endif

      // An empty optional means the input ended or failed with nothing read, while an empty string
      // is a blank line. Callers rely on the difference: ask() stops on the first and may ask
      // again on the second.
      std::optional<std::string> TerminalServices::readLine() {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

void TerminalServices::clearLine() {
  if (lineDrawn_) {
    // Returns to the first column and erases to the end of the line. The flag is set only where
    // drawStatus_ allows drawing, so redirected output never receives this sequence.
    err_ << "\r\x1b[K" << std::flush;
    lineDrawn_ = false;
  }
}

Button TerminalServices::ask(const std::string& text, const std::string& title, Icon icon, Buttons buttons,
                             std::optional<Button> defaultButton) {
  clearLine();
  const std::string head = title.empty() ? utf8(text) : utf8(title) + ": " + utf8(text);
  // A box with only OK returns before answerAll_ is consulted and without touching the input.
  if (buttons == Buttons::OK) {
    // Nothing to answer: a message.
    std::ostream& to = (icon == Icon::Warning || icon == Icon::Error) ? err_ : out_;
    to << head << "\n" << std::flush;
    return Button::OK;
  }
  const std::vector<Button> set = data::buttonsOf(buttons);
  std::string choices;
  for (Button b : set) {
    if (!choices.empty()) choices += "/";
    choices += keyOf(b);
  }
  // A preset answer reads no input, so lines waiting there stay for later prompts.
  if (answerAll_) {
    Button b = mapped(buttons, *answerAll_);
    err_ << head << " [" << choices << "] " << data::nameOf(b) << "\n" << std::flush;
    return b;
  }
  for (;;) {
    err_ << head << " [" << choices << "] " << std::flush;
    std::optional<std::string> line = readLine();
    // The end of input has to leave the loop, or the question would repeat forever.
    if (!line) {
      Button b = safeAnswer(buttons);
      err_ << "(no answer: " << data::nameOf(b) << ")\n" << std::flush;
      return b;
    }
    std::string a = lower(trim(*line));
    // The default counts only if the box offers it; otherwise the blank line goes on to the
    // comparison with the buttons.
    if (a.empty() && defaultButton && offers(buttons, *defaultButton)) return *defaultButton;
    for (Button b : set)
      if (a == std::string(1, keyOf(b)) || a == lower(data::nameOf(b))) return b;
    // An empty line asks again rather than taking a first button that may be Yes.
  }
}

// Returns the typed path trimmed but does not check that it exists. A blank line and the end of
// input both mean cancel.
std::optional<std::string> TerminalServices::openFile(const data::FileDialogRequest& request) {
  clearLine();
  err_ << utf8(request.title) << "\n";
  if (!request.startDirectory.empty()) err_ << "  in " << request.startDirectory << "\n";
  std::string types;
  // The first type gets no comma: "vxw" and "dbf" become "*.vxw, *.dbf".
  for (const std::string& t : request.types) types += (types.empty() ? "*." : ", *.") + t;
  err_ << utf8(request.prompt);
  if (!types.empty()) err_ << " (" << types << ")";
  err_ << (request.newButton ? " - a path, NEW for a new file, or nothing to cancel: "
                             : " - a path, or nothing to cancel: ")
       << std::flush;
  std::optional<std::string> line = readLine();
  if (!line) {
    err_ << "\n";
    return std::nullopt;
  }
  std::string path = trim(*line);
  if (path.empty()) return std::nullopt;
  // The comparison is exact, so "new" in lower case is an ordinary path. With an empty start
  // directory the result is just "Untitled", with no separator in front that would point it at the
  // root.
  if (request.newButton && path == "NEW") {
    std::string dir = request.startDirectory;
#ifdef _WIN32
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
#else
    if (!dir.empty() && dir.back() != '/') dir += '/';
#endif
    return dir + "Untitled";
  }
  return path;
}

void TerminalServices::showStatus(const std::string& text) {
  if (!drawStatus_) return;
  // Erasing after the text removes the tail of a longer status drawn before. No newline follows,
  // so the next call can overwrite the same line.
  err_ << "\r" << utf8(text) << "\x1b[K" << std::flush;
  lineDrawn_ = true;
}

void TerminalServices::clearStatus() { clearLine(); }

// The text and total are kept for stepProgress(), so this call must come first. The unnamed last
// parameter has no effect here.
void TerminalServices::beginProgress(const std::string& text, long total, bool) {
  progressText_ = utf8(text);
  progressTotal_ = total;
  if (drawStatus_) {
    err_ << "\r" << progressText_ << "\x1b[K" << std::flush;
    lineDrawn_ = true;
  }
}

bool TerminalServices::stepProgress(long done) {
  if (drawStatus_) {
    err_ << "\r" << progressText_ << " " << done;
    // A total of zero or less counts as unknown: "Reading" at step 5 shows "Reading 5 of 20" for a
    // total of 20, but "Reading 5" for 0.
    if (progressTotal_ > 0) err_ << " of " << progressTotal_;
    err_ << "\x1b[K" << std::flush;
    lineDrawn_ = true;
  }
  return true;  // a terminal stops work with Ctrl+C
}

void TerminalServices::endProgress() { clearLine(); }

// Blocks until the editor process ends, so a caller can read the edited file as soon as this
// returns.
void TerminalServices::editFile(const std::string& path) {
  clearLine();
#ifdef _WIN32
  // The wide name, quoted: the spawn joins its arguments with spaces into one command line, and
  // a folder such as "Herbário São Paulo" would reach notepad as three names.
  const std::wstring quoted = L"\"" + xbase::pathFromUtf8(path).wstring() + L"\"";
  _wspawnlp(_P_WAIT, L"notepad.exe", L"notepad.exe", quoted.c_str(), nullptr);
#else
  // The path goes in as an argument of the shell, never into its command text.
  const char* script = "exec ${VISUAL:-${EDITOR:-vi}} \"$1\"";
  // The second "sh" becomes $0 and the path $1. The editor setting is unquoted in the script, so
  // it may carry options such as "vi -R", while the quoted "$1" keeps a path with spaces whole.
  // exec makes the editor take over the shell's process, which is the one waited for below.
  std::vector<char*> argv{const_cast<char*>("sh"), const_cast<char*>("-c"),         const_cast<char*>(script),
                          const_cast<char*>("sh"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  // A non-zero result means that no child exists, so the wait below must be skipped.
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ) != 0) {
    err_ << "vxtool: cannot start an editor for " << path << "\n";
    return;
  }
  int status = 0;
  // A signal can interrupt the wait while the editor is still running; only that case waits again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
#endif
}

void TerminalServices::openUrl(const std::string& url) { out_ << url << "\n" << std::flush; }

// The name comes back exactly as typed, untrimmed. An empty result stands for both a blank line
// and the end of input.
std::string TerminalServices::vxwnewfile(const std::string& BaseDataDir) {
  clearLine();
  err_ << "Create New Vellox for Windows Data File\n"
       << "Enter the new file name to be created in:\n  " << BaseDataDir << "\nName: " << std::flush;
  std::optional<std::string> line = readLine();
  if (!line) {
    err_ << "\n";
    return {};
  }
  return *line;
}

void TerminalServices::vxnofile() {
  clearLine();
  err_ << "You must select or create a Vellox file to work with.\n" << std::flush;
}

}  // namespace vx::cli
