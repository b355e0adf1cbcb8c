// What the interchange commands (convert, export, import) share: how they report what they
// did, and a message-box wrapper that remembers whether the user was told anything, so that a
// failure is explained once (by the operation's own box, or else by the command).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/terminal_services.h"
#include "data/services.h"
#include "interchange/file_choice.h"

namespace vx::cli {

class TellingMessages : public data::MessageBoxes {
 public:
  explicit TellingMessages(data::MessageBoxes& to) : to_(to) {}
  data::Button ask(const std::string& text, const std::string& title, data::Icon icon, data::Buttons buttons,
                   std::optional<data::Button> defaultButton) override {
    if (buttons == data::Buttons::OK && (icon == data::Icon::Error || icon == data::Icon::Warning))
      told = true;
    return to_.ask(text, title, icon, buttons, defaultButton);
  }
  bool told = false;

 private:
  data::MessageBoxes& to_;
};

// --encoding: "windows-1252" (also "cp1252", "ansi"; the default) or "utf-8" ("utf8").
interchange::TextEncoding encodingFrom(const Args& args);

// The terminal services of a command: with --json, everything the operation shows goes to
// standard error, so that standard output holds the JSON object alone.
std::unique_ptr<TerminalServices> commandTerminal(bool json);

struct InterchangeReport {
  bool ok = false;
  uint32_t read = 0, written = 0, skipped = 0;
  std::string skippedWhat;  // "marked deleted", "not meeting the criteria", "blank lines"
  std::string file;         // native path
  std::string error;        // Windows-1252
};

// "3 records read, 2 written, 1 skipped (marked deleted)" and the file on its own line; or
// with --json {"ok":true,"read":3,"written":2,"skipped":1,"file":"...","error":null}.
void printReport(Context& ctx, bool json, const InterchangeReport& r);

}  // namespace vx::cli
