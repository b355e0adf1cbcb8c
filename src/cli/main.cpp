// vxtool: the program's core driven from the command line. The commands live in cmd_*.cpp and
// register themselves (commands.h); this only hands over the arguments.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = vx::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) return status == 0 ? 1 : status;   // e.g. a full disk or a closed pipe
  return status;
}
