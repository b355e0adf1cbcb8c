// vxtool dirs [--json] [--base DIR] [--data DIR] [--file NAME]: the run context, as the
// program would work it out when started from this installation.
//
// JSON: {"BaseDir":"/opt/vxwin/","BasePrgDir":...,"BaseDataDir":...,"BasePDataDir":...,
//        "BasePrtDir":...,"BasePrintRTFDir":...,"MnVelloxFile":"labels",
//        "activeFile":"/opt/vxwin_data/labels.vxw","activeFileExists":true}
// activeFile is null when MnVelloxFile is empty; it names the file as the directory spells it
// when one exists in another letter case.
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/run_context_options.h"
#include "data/file_system.h"

namespace vx::cli {
namespace {

int runDirs(const Args& args, Context& ctx) {
  const data::RunContext rc = runContextFrom(args);
  std::optional<std::string> active;
  bool exists = false;
  if (!rc.MnVelloxFile.empty()) {
    const std::string name = rc.MnVelloxFile + ".vxw";
    std::optional<std::string> found = data::RealFileSystem().findFile(rc.BaseDataDir, name);
    exists = found.has_value();
    active = rc.BaseDataDir + found.value_or(name);
  }
  const std::vector<std::pair<const char*, const std::string*>> rows = {
      {"BaseDir", &rc.BaseDir},           {"BasePrgDir", &rc.BasePrgDir},
      {"BaseDataDir", &rc.BaseDataDir},   {"BasePDataDir", &rc.BasePDataDir},
      {"BasePrtDir", &rc.BasePrtDir},     {"BasePrintRTFDir", &rc.BasePrintRTFDir},
      {"MnVelloxFile", &rc.MnVelloxFile},
  };
  if (args.flag("json")) {
    // Paths are the file system's own bytes, UTF-8 here.
    JsonWriter json(ctx.out);
    json.beginObject();
    for (const auto& [name, value] : rows) json.member(name, *value);
    json.key("activeFile");
    if (active) json.string(*active);
    else json.null();
    json.member("activeFileExists", exists);
    json.endObject();
    ctx.out << "\n";
    return kOk;
  }
  for (const auto& [name, value] : rows) {
    std::string label = name;
    label.resize(16, ' ');
    ctx.out << label << (value->empty() ? std::string("(empty)") : *value) << "\n";
  }
  ctx.out << "active file     "
          << (active ? *active + (exists ? "" : " (does not exist)") : " * NONE SELECTED * ") << "\n";
  return kOk;
}

const Registrar reg({
    .name = "dirs",
    .args = "",
    .summary = "The directories of the run and the active label file",
    .help = "Works the directories out as the program does at start: BaseDir from vxtool's "
            "location (<base>/prg/vxtool), the data and RTF directories from the documents "
            "folder, beside the installation or inside it.",
    .options = withRunContextOptions({{"json", "", "print JSON"}}),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runDirs,
});

}  // namespace
}  // namespace vx::cli
