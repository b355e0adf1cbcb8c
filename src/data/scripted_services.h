// Scripted services for tests: the user's answers are queued before the operation runs, and
// every box, dialog and screen the operation shows is recorded with its exact texts, so a test
// can assert what the user would have seen and in which order.
//
//   ScriptedServices ui;
//   ui.answer(Button::Yes).pickFile("D:\\Herb\\MyLabels.VXW");
//   std::string err = OpenVXWfile(dataDir, name, true, hooks, ui.services(), fs, style);
//   ASSERT_EQ(ui.messages.size(), 1u);
//   EXPECT_EQ(ui.messages[0].title, "Purge records?");
//
// Each kind of answer has its own queue (questions, file dialogs, new-file names), consumed in
// order. A box whose only button is OK needs no answer. Anything asked that the script did not
// provide for throws std::logic_error naming it, which fails the test at the point where the
// operation asked something unexpected.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/services.h"

namespace vx::data {

class ScriptedServices : public MessageBoxes,
                         public FileDialogs,
                         public StatusWindow,
                         public Progress,
                         public TextEditor,
                         public UrlOpener,
                         public FileScreens {
 public:
  ScriptedServices() = default;
  ScriptedServices(const ScriptedServices&) = delete;
  ScriptedServices& operator=(const ScriptedServices&) = delete;

  // All seven services, for the operation under test.
  Services& services() { return all_; }

  // --- The script ---
  // The button the next question (any box with more than an OK button) is answered with.
  ScriptedServices& answer(Button b);
  // The next file dialog returns this path.
  ScriptedServices& pickFile(std::string path);
  // The next file dialog is cancelled.
  ScriptedServices& cancelDialog();
  // The next file dialog's New button is pressed: it returns its start directory, with a
  // separator, + "Untitled" (just "Untitled" when it has no start directory).
  ScriptedServices& pressNew(char separator = '/');
  // The next vxwnewfile screen returns this text ("" for Cancel).
  ScriptedServices& typeName(std::string name);
  // Progress: stepProgress() answers false once this many steps have been reported.
  ScriptedServices& stopProgressAfter(long steps);
  // Called with the path each time the text editor is opened (to play the user's editing).
  std::function<void(const std::string& path)> onEdit;

  // True when every queued answer has been used.
  bool scriptUsedUp() const;

  // --- What the operation showed ---
  struct Message {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OK;
    std::optional<Button> defaultButton;
    Button answer = Button::OK;
  };
  std::vector<Message> messages;            // every box, questions and tells alike
  std::vector<FileDialogRequest> dialogs;   // every file dialog
  std::vector<std::string> newFileScreens;  // the BaseDataDir each vxwnewfile was shown with
  int noFileScreens = 0;                    // how often vxnofile was shown
  std::vector<std::string> statusTexts;     // every text shown in the status window
  int statusClears = 0;
  bool statusShowing = false;
  std::vector<std::string> progressTexts;  // the text of every beginProgress
  std::vector<long> progressSteps;         // every stepProgress value, in order
  int progressEnds = 0;
  std::vector<std::string> editedFiles;
  std::vector<std::string> openedUrls;
  // One line per event, in order, e.g.
  //   ask Question YesNo "Purge records?" Purge records marked for deletion? -> Yes
  //   dialog "Select a Vellox (Windows) file OR select NEW to create a file." -> Cancel
  //   vxnofile
  std::vector<std::string> transcript;

  // --- The interfaces ---
  Button ask(const std::string& text, const std::string& title, Icon icon, Buttons buttons,
             std::optional<Button> defaultButton = std::nullopt) override;
  std::optional<std::string> openFile(const FileDialogRequest& request) override;
  void showStatus(const std::string& text) override;
  void clearStatus() override;
  void beginProgress(const std::string& text, long total, bool cancellable = false) override;
  bool stepProgress(long done) override;
  void endProgress() override;
  void editFile(const std::string& path) override;
  void openUrl(const std::string& url) override;
  std::string vxwnewfile(const std::string& BaseDataDir) override;
  void vxnofile() override;

 private:
  struct DialogAnswer {
    enum Kind { Pick, Cancel, New } kind;
    std::string path;
    char separator;
  };
  std::deque<Button> answers_;
  std::deque<DialogAnswer> dialogAnswers_;
  std::deque<std::string> names_;
  std::optional<long> stopAfter_;
  long stepsSeen_ = 0;
  Services all_{*this, *this, *this, *this, *this, *this, *this};
};

}  // namespace vx::data
