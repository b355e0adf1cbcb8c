/*
 * Plays the user from queued answers and records what an operation shows. The script calls fill
 * three queues; each question, file dialog or new-file screen takes the front entry of its own
 * queue and throws when that queue is empty. The public lists keep the details by kind, while
 * `transcript` keeps the order across kinds, progress steps excepted.
 */
#include "data/scripted_services.h"

#include <stdexcept>

namespace vx::data {

ScriptedServices& ScriptedServices::answer(Button b) {
  answers_.push_back(b);
  return *this;
}

// Picks, cancels and New presses share one queue, so they are used in the order they were
// scripted. The '/' stored here is not read for a pick.
ScriptedServices& ScriptedServices::pickFile(std::string path) {
  dialogAnswers_.push_back({DialogAnswer::Pick, std::move(path), '/'});
  return *this;
}

ScriptedServices& ScriptedServices::cancelDialog() {
  dialogAnswers_.push_back({DialogAnswer::Cancel, {}, '/'});
  return *this;
}

ScriptedServices& ScriptedServices::pressNew(char separator) {
  dialogAnswers_.push_back({DialogAnswer::New, {}, separator});
  return *this;
}

ScriptedServices& ScriptedServices::typeName(std::string name) {
  names_.push_back(std::move(name));
  return *this;
}

ScriptedServices& ScriptedServices::stopProgressAfter(long steps) {
  stopAfter_ = steps;
  return *this;
}

// A stop set by stopProgressAfter is not a queued answer and does not count here.
bool ScriptedServices::scriptUsedUp() const {
  return answers_.empty() && dialogAnswers_.empty() && names_.empty();
}

Button ScriptedServices::ask(const std::string& text, const std::string& title, Icon icon, Buttons buttons,
                             std::optional<Button> defaultButton) {
  Message m{text, title, icon, buttons, defaultButton, Button::OK};
  if (buttons != Buttons::OK) {
    // Both throws come before the box is recorded, so a question that fails the script is missing
    // from `messages` and `transcript`. An answer that the box does not offer has already left the
    // queue by then.
    if (answers_.empty())
      throw std::logic_error("ScriptedServices: unscripted question \"" + title + "\": " + text);
    m.answer = answers_.front();
    answers_.pop_front();
    bool offered = false;
    for (Button b : buttonsOf(buttons)) offered = offered || b == m.answer;
    if (!offered)
      throw std::logic_error(std::string("ScriptedServices: answer ") + nameOf(m.answer) +
                             " is not a button of \"" + title + "\": " + text);
  }
  transcript.push_back(std::string("ask ") + nameOf(icon) + " " + nameOf(buttons) + " \"" + title + "\" " +
                       text + " -> " + nameOf(m.answer));
  messages.push_back(m);
  return m.answer;
}

std::optional<std::string> ScriptedServices::openFile(const FileDialogRequest& request) {
  // Recorded before the queue is checked: an unscripted dialog is still found in `dialogs`, though
  // not in `transcript`.
  dialogs.push_back(request);
  if (dialogAnswers_.empty())
    throw std::logic_error("ScriptedServices: unscripted file dialog \"" + request.title + "\"");
  DialogAnswer a = dialogAnswers_.front();
  dialogAnswers_.pop_front();
  std::optional<std::string> result;
  switch (a.kind) {
    case DialogAnswer::Pick: result = a.path; break;
    case DialogAnswer::Cancel: break;
    // With '/', the start directories "data" and "data/" both give "data/Untitled".
    case DialogAnswer::New: {
      std::string dir = request.startDirectory;
      if (!dir.empty() && dir.back() != a.separator) dir += a.separator;
      result = dir + "Untitled";
      break;
    }
  }
  transcript.push_back("dialog \"" + request.title + "\" in " + request.startDirectory + " -> " +
                       (result ? *result : std::string("Cancel")));
  return result;
}

void ScriptedServices::showStatus(const std::string& text) {
  statusTexts.push_back(text);
  statusShowing = true;
  transcript.push_back("status " + text);
}

void ScriptedServices::clearStatus() {
  ++statusClears;
  statusShowing = false;
  transcript.push_back("status cleared");
}

void ScriptedServices::beginProgress(const std::string& text, long total, bool cancellable) {
  progressTexts.push_back(text);
  stepsSeen_ = 0;
  transcript.push_back("progress " + text + " of " + std::to_string(total) +
                       (cancellable ? " (cancellable)" : ""));
}

// Counts calls, not the value of `done`. With a stop after 3, calls one and two return true, the
// third and later ones false. beginProgress restarts the count but keeps the limit, so it holds
// for the next progress too.
bool ScriptedServices::stepProgress(long done) {
  progressSteps.push_back(done);
  ++stepsSeen_;
  return !(stopAfter_ && stepsSeen_ >= *stopAfter_);
}

void ScriptedServices::endProgress() {
  ++progressEnds;
  transcript.push_back("progress end");
}

void ScriptedServices::editFile(const std::string& path) {
  editedFiles.push_back(path);
  transcript.push_back("edit " + path);
  // The callback runs last, so it already finds this opening in `editedFiles` and `transcript`.
  if (onEdit) onEdit(path);
}

void ScriptedServices::openUrl(const std::string& url) {
  openedUrls.push_back(url);
  transcript.push_back("url " + url);
}

std::string ScriptedServices::vxwnewfile(const std::string& BaseDataDir) {
  newFileScreens.push_back(BaseDataDir);
  if (names_.empty()) throw std::logic_error("ScriptedServices: unscripted vxwnewfile in " + BaseDataDir);
  std::string name = names_.front();
  names_.pop_front();
  transcript.push_back("vxwnewfile " + BaseDataDir + " -> \"" + name + "\"");
  return name;
}

void ScriptedServices::vxnofile() {
  ++noFileScreens;
  transcript.push_back("vxnofile");
}

}  // namespace vx::data
