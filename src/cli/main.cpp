// vxtool: the program's core driven from the command line.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: vxtool COMMAND [options]\n\nCommands are added as the engine grows.");
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "vxtool: unknown command '%s'\n", argv[1]);
  return 2;
}
