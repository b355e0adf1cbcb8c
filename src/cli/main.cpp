// vxtool: the program's core driven from the command line. The commands live in cmd_*.cpp and
// register themselves (commands.h); this only hands over the arguments.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h takes its types from windows.h: it stays after it.
#include <shellapi.h>

#include "xbase/file_io.h"
#endif

namespace {

// The arguments as UTF-8, as the rest of the program holds text that names files. On Windows
// they come from the wide command line: argv is in the ANSI code page, which loses "Płock".
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
  int n = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(vx::xbase::pathToUtf8(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args = arguments(argc, argv);
  int status = vx::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) return status == 0 ? 1 : status;  // e.g. a full disk or a closed pipe
  return status;
}
