// The platform's services on a terminal, for vxtool: questions are asked on standard error and
// answered by typing y or n (o for OK, c for Cancel, ...) on standard input; messages go to
// standard output (information) or standard error (warnings, errors, questions); the status
// line and progress are drawn on standard error only when it is a terminal.
//
// Without a terminal to answer (standard input at its end) a question takes its safe answer:
// No, else Cancel, else the last button, so a script never purges or overwrites by accident.
// answerAll() gives every question one answer instead (vxtool purge --yes / --no).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "data/services.h"

namespace vx::cli {

class TerminalServices : public data::MessageBoxes,
                         public data::FileDialogs,
                         public data::StatusWindow,
                         public data::Progress,
                         public data::TextEditor,
                         public data::UrlOpener,
                         public data::FileScreens {
 public:
  // `drawStatus`: standard error is a terminal on which a status line may be redrawn.
  TerminalServices(std::istream& in, std::ostream& out, std::ostream& err, bool drawStatus);
  // The real terminal: std::cin, std::cout, std::cerr.
  TerminalServices();
  TerminalServices(const TerminalServices&) = delete;
  TerminalServices& operator=(const TerminalServices&) = delete;

  data::Services& services() { return all_; }

  // Yes answers every question with Yes (or OK, ...), No with No (or Cancel, ...). The
  // question and the answer are still printed.
  void answerAll(std::optional<data::Button> answer) { answerAll_ = answer; }

  data::Button ask(const std::string& text, const std::string& title, data::Icon icon, data::Buttons buttons,
                   std::optional<data::Button> defaultButton = std::nullopt) override;
  std::optional<std::string> openFile(const data::FileDialogRequest& request) override;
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
  std::optional<std::string> readLine();
  void clearLine();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool drawStatus_;
  bool lineDrawn_ = false;
  std::optional<data::Button> answerAll_;
  std::string progressText_;
  long progressTotal_ = 0;
  data::Services all_{*this, *this, *this, *this, *this, *this, *this};
};

}  // namespace vx::cli
