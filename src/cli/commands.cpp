/*
 * Keeps the table of commands and carries a vxtool command line from its words to an exit status.
 * Registrars fill the table during static initialisation, and run() later looks up the first word
 * in it. The remaining words are sorted into positional arguments and options according to what
 * that command declares, their number is checked, and the command's function is called. Help and
 * usage texts are built from the same declarations, so they follow the parser without separate
 * upkeep.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace vx::cli {

namespace {

// Function-local, so registrars in other files may run first.
std::map<std::string, Command, std::less<>>& table() {
  // The transparent comparator std::less<> lets find() take a string_view without building a
  // string. The map's order is also what makes allCommands() sorted by name.
  static std::map<std::string, Command, std::less<>> commands;
  return commands;
}

// The result points into c.options, so it is valid only while that command is left unchanged.
const Option* findOption(const Command& c, std::string_view name) {
  for (const Option& o : c.options)
    if (o.name == name) return &o;
  return nullptr;
}

void printHelp(const Command& c, std::ostream& out) {
  out << "usage: " << usageLine(c) << "\n\n" << c.summary << ".\n";
  if (!c.help.empty()) out << "\n" << c.help << "\n";
  out << "\nOptions:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Option& o : c.options)
    rows.emplace_back("--" + o.name + (o.valueName.empty() ? "" : " " + o.valueName), o.help);
  rows.emplace_back("-h, --help", "show this help");
  // The longest left column sets the width. With "--json" (6) and "-h, --help" (10), the first
  // gets 4 + 2 blanks, so the help texts line up.
  size_t width = 0;
  for (auto& r : rows) width = std::max(width, r.first.size());
  for (auto& r : rows)
    out << "  " << r.first << std::string(width - r.first.size() + 2, ' ') << r.second << "\n";
}

void printOverview(std::ostream& out) {
  out << "usage: vxtool COMMAND [ARGS] [OPTIONS]\n\n"
         "The table engine of Vellox for Windows from the command line.\n\nCommands:\n";
  size_t width = 0;
  for (const Command* c : allCommands()) width = std::max(width, c->name.size());
  for (const Command* c : allCommands())
    out << "  " << c->name << std::string(width - c->name.size() + 2, ' ') << c->summary << "\n";
  out << "\nRun 'vxtool COMMAND --help' for the arguments and options of a command.\n"
         "Exit status: 0 success, 1 failure, 2 wrong command line.\n";
}

// Lets negative numbers pass as positional arguments: "-5" and "-.5" qualify, "-" and "-x" do not.
bool looksLikeNumber(const std::string& a) {
  return a.size() > 1 && a[0] == '-' && ((a[1] >= '0' && a[1] <= '9') || a[1] == '.');
}

}  // namespace

// Only presence counts, so this is also true for an option that takes a value.
bool Args::flag(std::string_view name) const {
  for (auto& [k, v] : options_)
    if (k == name) return true;
  return false;
}

// The loop deliberately runs to the end, so a later entry overwrites an earlier one: "--set A
// --set B" gives B.
std::optional<std::string> Args::value(std::string_view name) const {
  std::optional<std::string> found;
  for (auto& [k, v] : options_)
    if (k == name) found = v;
  return found;
}

std::vector<std::string> Args::values(std::string_view name) const {
  std::vector<std::string> found;
  for (auto& [k, v] : options_)
    if (k == name) found.push_back(v);
  return found;
}

void Context::warn(std::string_view text) const {
  err << "vxtool " << command << ": warning: " << text << "\n";
}

Registrar::Registrar(Command command) {
  // Copied first because the command is moved into the table, and the message below still needs
  // the name.
  std::string name = command.name;
  if (!table().emplace(name, std::move(command)).second) {
    std::fprintf(stderr, "vxtool: command '%s' is registered twice\n", name.c_str());
    std::abort();
  }
}

// Map nodes stay put when others are added, so the returned pointer survives later registrations.
const Command* findCommand(std::string_view name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : &it->second;
}

std::vector<const Command*> allCommands() {
  std::vector<const Command*> all;
  for (auto& [name, c] : table()) all.push_back(&c);
  return all;
}

std::string usageLine(const Command& c) {
  std::string line = "vxtool " + c.name;
  if (!c.args.empty()) line += " " + c.args;
  for (const Option& o : c.options)
    line += " [--" + o.name + (o.valueName.empty() ? "" : " " + o.valueName) + "]";
  return line;
}

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  if (argv.empty()) {
    printOverview(err);
    return kUsage;
  }
  if (argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
    // Only the word "help" looks at a following command name; "--help" and "-h" in first place
    // print the overview whatever follows.
    if (argv[0] == "help" && argv.size() > 1) {
      if (const Command* c = findCommand(argv[1])) {
        printHelp(*c, out);
        return kOk;
      }
      err << "vxtool: unknown command '" << argv[1] << "'\n";
      return kUsage;
    }
    printOverview(out);
    return kOk;
  }
  const Command* cmd = findCommand(argv[0]);
  if (!cmd) {
    err << "vxtool: unknown command '" << argv[0] << "'\nRun 'vxtool --help' for the commands.\n";
    return kUsage;
  }

  Context ctx{out, err, cmd->name};
  auto usage = [&](const std::string& problem) {
    err << "vxtool " << cmd->name << ": " << problem << "\nusage: " << usageLine(*cmd) << "\nRun 'vxtool "
        << cmd->name << " --help' for more.\n";
    return kUsage;
  };

  Args args;
  bool optionsEnded = false;
  // Help is searched for before parsing, so it is answered even when arguments are missing or an
  // option is unknown. Words after "--" do not count.
  for (size_t i = 1; i < argv.size() && argv[i] != "--"; ++i) {
    if (argv[i] == "--help" || argv[i] == "-h") {
      printHelp(*cmd, out);
      return kOk;
    }
  }
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // A lone "-" and an empty word are positional too. After "--" this test catches everything, so
    // "--json" is then an ordinary argument.
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-' || looksLikeNumber(a)) {
      args.positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a.size() < 3 || a[1] != '-') return usage("unknown option '" + a + "'");
    std::string name = a.substr(2), value;
    // Only the first '=' splits: "--order=A=B" gives the name "order" and the value "A=B".
    // "--set=" gives an empty value and does not take the next word.
    size_t eq = name.find('=');
    bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const Option* opt = findOption(*cmd, name);
    if (!opt) return usage("unknown option '--" + name + "'");
    if (opt->valueName.empty()) {
      if (inlineValue) return usage("option '--" + name + "' takes no value");
    } else if (!inlineValue) {
      if (i + 1 >= argv.size()) return usage("option '--" + name + "' needs a value " + opt->valueName);
      // The next word is taken whatever it looks like, even with leading dashes; the increment
      // keeps the loop from parsing it again.
      value = argv[++i];
    }
    args.options_.emplace_back(name, value);
  }
  if (args.size() < cmd->minArgs) return usage("missing arguments");
  if (args.size() > cmd->maxArgs) return usage("too many arguments");

  // UsageError and bad_alloc must be caught before std::exception, their common base. The last two
  // handlers fall through to kFailure.
  try {
    return cmd->run(args, ctx);
  } catch (const UsageError& e) {
    return usage(e.what());
  } catch (const std::bad_alloc&) {
    err << "vxtool " << cmd->name << ": out of memory\n";
  } catch (const std::exception& e) {
    err << "vxtool " << cmd->name << ": " << e.what() << "\n";
  }
  return kFailure;
}

}  // namespace vx::cli
