// The run context of the vxtool commands that work on an installation (dirs, open, new, purge,
// print, ...), and their three common options:
//
//   --base DIR   BaseDir; default: derived from vxtool's own location, which lies in
//                <base>/prg/ in an installation tree
//   --data DIR   BaseDataDir; default: found by the rules of the start-up (documents folder,
//                beside the installation, inside it)
//   --file NAME  MnVelloxFile. A path to a .vxw file (it has a directory part, or ends with
//                ".vxw" in any letter case) is taken as the label-file dialog takes a picked
//                file: its directory becomes BaseDataDir, its name lower-cased without ".vxw"
//                MnVelloxFile. A bare name is used as given, in the data directory.
//
// Directories given are made absolute and end with a separator, as every run-context
// directory does.
//
//   const Registrar reg({.name = "open", ...,
//                        .options = withRunContextOptions({{"json", "", "print JSON"}}), ...});
//   int runOpen(const Args& args, Context& ctx) {
//     data::RunContext rc = runContextFrom(args);
//     ...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "data/run_context.h"

namespace vx::cli {

// --base, --data and --file.
std::vector<Option> runContextOptions();
// A command's own options followed by those three.
std::vector<Option> withRunContextOptions(std::vector<Option> own);

struct RunContextOverrides {
  std::optional<std::string> base;
  std::optional<std::string> data;
  std::optional<std::string> file;
};
RunContextOverrides runContextOverrides(const Args& args);

// The run context from the start-up inputs, with the overrides applied. UsageError for an
// empty value.
data::RunContext resolveRunContext(const RunContextOverrides& o, const data::StartupInputs& in);

// The full path of the running vxtool (/proc/self/exe where there is one).
std::string ownProgramPath();

// All of it for a command: the system's inputs, vxtool's own path, the command's options.
data::RunContext runContextFrom(const Args& args);

}  // namespace vx::cli
