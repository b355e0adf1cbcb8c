// vxtool purge [--yes|--no]: opens the tables and removes the records marked deleted, table by
// table, after the purge's questions (answered on the terminal, or all at once).
#include "cli/commands.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_tables.h"
#include "data/purge.h"
#include "xbase/cp1252.h"

namespace vx::cli {
namespace {

// Conflicting flags are refused before any table is opened. The thrown UsageError ends in run() as
// exit status 2, while a failed open or purge gives 1.
int runPurge(const Args& args, Context& ctx) {
  if (args.flag("yes") && args.flag("no")) throw UsageError("--yes and --no exclude each other");
  data::RunContext rc = runContextFrom(args);
  TerminalServices term;
  // The standing answer has to be set before term.services() is handed out below, since both the
  // opening and the purge may ask through it.
  if (args.flag("yes")) term.answerAll(data::Button::Yes);
  if (args.flag("no")) term.answerAll(data::Button::No);
  xbase::WorkAreas areas;
  if (data::Outcome opened = data::OpenVXBFiles(areas, rc, term.services()); !opened.ok) {
    ctx.err << "vxtool purge: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  // Record counts are copied before the purge because the removed numbers are worked out from the
  // difference, not taken from the purge's result.
  std::vector<std::pair<std::string, uint32_t>> before;
  for (const auto& alias : areas.aliases()) before.push_back({alias, areas.get(alias).recordCount()});
  const data::PurgeResult purged = data::VXPurgeDeleted(areas, rc.MnVelloxFile, term.services());
  // This runs before purged.ok is looked at, so tables that shrank are reported even when the
  // purge as a whole failed. A table going from 120 to 117 records prints "3 records removed, 117
  // left"; an unchanged one prints nothing.
  for (const auto& [alias, count] : before) {
    uint32_t now = areas.get(alias).recordCount();
    if (now != count) ctx.out << alias << ": " << (count - now) << " records removed, " << now << " left\n";
  }
  return purged.ok ? kOk : kFailure;
}

const Registrar reg({
    .name = "purge",
    .args = "",
    .summary = "Remove the records marked deleted",
    .help = "Opens the tables as the program does and, for the label file, families, countries "
            "and the print-layout tables, asks whether their marked records are to be removed "
            "for good.",
    .options = withRunContextOptions({{"yes", "", "answer every question Yes"},
                                      {"no", "", "answer every question No"}}),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runPurge,
});

}  // namespace
}  // namespace vx::cli
