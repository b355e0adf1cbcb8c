// vxtool's commands and the little framework that runs them.
//
// Each command lives in its own file (cmd_info.cpp, cmd_dump.cpp, ...) and adds itself to the
// table with a static registrar, so a new command is a new file and nothing else:
//
//   namespace {
//   int runSeek(const vx::cli::Args& args, vx::cli::Context& ctx) { ... return vx::cli::kOk; }
//   const vx::cli::Registrar reg({
//       .name = "seek",
//       .args = "FILE TAG VALUE",
//       .summary = "Nearest seek in an index order",
//       .help = "Prints the record number landed on.",
//       .options = {{"json", "", "print JSON"}},
//       .minArgs = 3, .maxArgs = 3,
//       .run = runSeek});
//   }
//
// (Name every member: g++ 12 warns about designated initializers that leave some out.)
//
// The framework parses the options the command declares (--name, --name VALUE, --name=VALUE;
// "--" ends the options), answers --help/-h, and turns errors into exit statuses:
//   0 kOk       success
//   1 kFailure  the command could not do its work (an XbaseError or any other exception,
//               printed as "vxtool CMD: message" on standard error), or did only part of it
//   2 kUsage    the command line is wrong (unknown command or option, missing or surplus
//               arguments): the message, the usage line and a hint go to standard error.
// Commands print results to ctx.out and problems to ctx.err; text is UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::cli {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Thrown by a command (or by Args) for a command line it cannot accept: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Option {
  std::string name;       // without the dashes: "json", "order"
  std::string valueName;  // empty: a flag; else the option takes a value, shown as this ("TAG")
  std::string help;
};

// The parsed command line of one command.
class Args {
 public:
  const std::vector<std::string>& positional() const { return positional_; }
  const std::string& operator[](size_t i) const { return positional_.at(i); }
  size_t size() const { return positional_.size(); }
  bool flag(std::string_view name) const;
  // The value of an option (the last one when given several times), or nullopt.
  std::optional<std::string> value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;

 private:
  friend int run(const std::vector<std::string>&, std::ostream&, std::ostream&);
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;  // in the order given
};

struct Context {
  std::ostream& out;
  std::ostream& err;
  std::string command;  // the running command's name, for messages
  // Prints "vxtool CMD: warning: TEXT" on standard error.
  void warn(std::string_view text) const;
};

struct Command {
  std::string name;
  std::string args;     // the positional arguments for the usage line: "FILE"
  std::string summary;  // one line for `vxtool --help`
  std::string help;     // what `vxtool NAME --help` shows below the usage line
  std::vector<Option> options;
  size_t minArgs = 0;
  size_t maxArgs = 0;
  std::function<int(const Args&, Context&)> run;
};

// Adds a command to the table (at static initialisation). A second command of the same name
// is a programming error and aborts with a message at start-up.
struct Registrar {
  explicit Registrar(Command command);
};

const Command* findCommand(std::string_view name);
std::vector<const Command*> allCommands();  // sorted by name
// "vxtool info FILE [--json]"
std::string usageLine(const Command& c);

// Runs vxtool on its arguments (argv[1..]); returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vx::cli
