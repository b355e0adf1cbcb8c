// Services that show nothing, so that a benchmark times the work alone. Questions get one
// fixed answer: Yes (or OK) for a run that must go through, No for one that must not replace
// anything; with `echo`, each question is also printed on standard error, so a benchmark that
// stops on an unexpected question says why.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "data/services.h"

namespace vxbench {

class QuietServices : public vx::data::MessageBoxes,
                      public vx::data::FileDialogs,
                      public vx::data::StatusWindow,
                      public vx::data::Progress,
                      public vx::data::TextEditor,
                      public vx::data::UrlOpener,
                      public vx::data::FileScreens {
 public:
  explicit QuietServices(bool yes = true, const char* echo = nullptr) : yes_(yes), echo_(echo) {}

  vx::data::Button ask(const std::string& text, const std::string&, vx::data::Icon, vx::data::Buttons buttons,
                       std::optional<vx::data::Button>) override {
    if (echo_) std::fprintf(stderr, "%s: %s\n", echo_, text.c_str());
    if (!yes_) return vx::data::Button::No;
    return buttons == vx::data::Buttons::YesNo ? vx::data::Button::Yes : vx::data::Button::OK;
  }
  std::optional<std::string> openFile(const vx::data::FileDialogRequest&) override { return std::nullopt; }
  void showStatus(const std::string&) override {}
  void clearStatus() override {}
  void beginProgress(const std::string&, long, bool) override {}
  bool stepProgress(long) override { return true; }
  void endProgress() override {}
  void editFile(const std::string&) override {}
  void openUrl(const std::string&) override {}
  std::string vxwnewfile(const std::string&) override { return {}; }
  void vxnofile() override {}
  vx::data::Services& services() { return all_; }

 private:
  bool yes_;
  const char* echo_;
  vx::data::Services all_{*this, *this, *this, *this, *this, *this, *this};
};

}  // namespace vxbench
