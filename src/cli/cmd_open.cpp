// vxtool open [--json]: OpenVXBFiles on the run context, as choice 1 of the main menu does
// before the main form shows; prints the first message, or each open table with its file,
// field count, record count, controlling order and current record.
//
// JSON: {"result":"", "tables":[{"alias":"labels","file":"/.../herb.vxw","fields":57,
//        "records":3,"order":"","recno":3,"eof":false}, ...]}
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_tables.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

// Opens the program's set of tables on the run context and reports the outcome with the state of
// the work areas, as JSON or as one text line per table. A failed opening does not return early:
// the message is printed first, then whatever areas are registered at that point, so the list can
// show how far the run came. Both branches read the same areas, and the exit status depends on the
// outcome alone, not on how many tables are listed.
int runOpen(const Args& args, Context& ctx) {
  data::RunContext rc = runContextFrom(args);
  TerminalServices term;
  xbase::WorkAreas areas;
  const data::Outcome opened = data::OpenVXBFiles(areas, rc, term.services());
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject();
    // The message is converted from 1252 to UTF-8 before it goes into the JSON, and the text
    // branch converts it the same way.
    json.member("result", xbase::cp1252::toUtf8(opened.message));
    json.key("tables");
    json.beginArray();
    for (const auto& alias : areas.aliases()) {
      auto& a = areas.get(alias);
      json.beginObject();
      json.member("alias", alias);
      json.member("file", xbase::pathToUtf8(a.table().path()));
      json.member("fields", static_cast<int64_t>(a.table().fields().size()));
      json.member("records", static_cast<int64_t>(a.recordCount()));
      // JSON keeps an empty order as "", where the text form writes "(none)".
      json.member("order", a.order());
      // The record number is written even at the end of the table, so a reader has to look at
      // "eof" before using it.
      json.member("recno", static_cast<int64_t>(a.recno()));
      json.member("eof", a.eof());
      json.endObject();
    }
    json.endArray();
    json.endObject();
    ctx.out << "\n";
  } else {
    // Success gets a fixed sentence here, since the text form has no separate result field;
    // otherwise the message itself is the first line.
    ctx.out << (opened.ok ? std::string("All tables opened.") : xbase::cp1252::toUtf8(opened.message))
            << "\n";
    for (const auto& alias : areas.aliases()) {
      auto& a = areas.get(alias);
      // At the end of a table "(end)" takes the place of the record number, so no number is shown
      // that might be mistaken for a current record.
      ctx.out << alias << ": " << xbase::pathToUtf8(a.table().path()) << ", " << a.table().fields().size()
              << " fields, " << a.recordCount() << " records, order "
              << (a.order().empty() ? std::string("(none)") : a.order()) << ", record "
              << (a.eof() ? std::string("(end)") : std::to_string(a.recno())) << "\n";
    }
  }
  return opened.ok ? kOk : kFailure;
}

const Registrar reg({
    .name = "open",
    .args = "",
    .summary = "Open the label file and the eleven other tables",
    .help = "Opens the active label file (migrating an older layout, building a missing index) "
            "and the template, reference and print-layout tables in their order, as the "
            "program does before its main form shows. Exits 1 with the first message when a "
            "table cannot be opened.",
    .options = withRunContextOptions({{"json", "", "print JSON"}}),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runOpen,
});

}  // namespace
}  // namespace vx::cli
