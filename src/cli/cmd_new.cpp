// vxtool new NAME [--force]: a new, empty label file in the data directory, opened once so that
// it ends up in the full layout with its index, as a file made through the New button does.
#include "cli/commands.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/label_file.h"
#include "data/open_choice.h"
#include "data/open_tables.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

// Checks the requested name, asks before replacing an existing file, then creates the label file
// in the data directory and opens it once. Bad names end in a UsageError before the directory is
// searched or changed, while a refusal or a failed step prints a line on the error stream and
// returns kFailure. Creating and opening share one set of work areas, and the path printed at the
// end is read from the area that the opening filled.
int runNew(const Args& args, Context& ctx) {
  data::RunContext rc = runContextFrom(args);
  const std::string name = data::NewFileBaseName(args[0]);
  if (name.empty()) throw UsageError("the file name is empty");
  if (data::IsOnlyDots(name)) throw UsageError("a file name cannot be nothing but dots");
  if (auto bad = data::BadFileNameChar(name))
    throw UsageError(std::string("a file name cannot hold the character '") + *bad + "'");
  TerminalServices term;
  if (!args.flag("force")) {
    // The search ignores letter case, so asking for "herb" also finds "HERB.VXW". The question
    // shows the name as found on disk.
    if (auto existing = xbase::findFileNoCase(rc.BaseDataDir, name + ".vxw")) {
      auto answer = term.ask(
          "The file " + xbase::pathToUtf8(*existing) + " already exists. Replace it with a new, empty file?",
          "Create New Vellox for Windows Data File", data::Icon::Question, data::Buttons::YesNo,
          data::Button::No);
      // No is the default button and anything but Yes stops here, before the existing file is
      // touched.
      if (answer != data::Button::Yes) {
        ctx.err << "vxtool new: nothing created\n";
        return kFailure;
      }
    }
  }
  xbase::WorkAreas areas;
  auto hooks = data::labelFileHooks(areas);
  if (data::Outcome created = hooks.create(rc.BaseDataDir, name + ".vxw"); !created.ok) {
    ctx.err << "vxtool new: " << created.message << "\n";
    return kFailure;
  }
  // The two hooks take the name differently: create gets it with ".vxw", open without. Opening
  // must follow a successful create, and the "labels" area used below depends on it.
  if (data::Outcome opened = hooks.open(rc.BaseDataDir, name); !opened.ok) {
    ctx.err << "vxtool new: " << opened.message << "\n";
    return kFailure;
  }
  ctx.out << xbase::pathToUtf8(areas.get("labels").table().path()) << "\n";
  return kOk;
}

const Registrar reg({
    .name = "new",
    .args = "NAME",
    .summary = "Create a new, empty label file",
    .help = "Creates NAME.vxw (with its memo and index files) in the data directory; a "
            "trailing \".vxw\" in the name, in any letter case, is dropped. Asks before "
            "replacing an existing file.",
    .options = withRunContextOptions({{"force", "", "replace an existing file without asking"}}),
    .minArgs = 1,
    .maxArgs = 1,
    .run = runNew,
});

}  // namespace
}  // namespace vx::cli
