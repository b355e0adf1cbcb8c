// vxtool check-labels [criteria options] [--json]: the check of the batch before printing
// (interchange/batch_check.h) over the records that meet the criteria options, as vxtool print
// and export select them, with the layout records of the Print page (VXPrint.mem, --layout),
// which decide the labels' height. One line per finding: the record number, the field, what is wrong
// and the value; then the counts. Nothing is changed.
//
// Exit status 0 when the check ran, whatever it found (it warns, it never refuses); 1 when the
// label file cannot be opened.
//
// JSON: {"examined":N,"errors":E,"warnings":W,"notes":n,"note":"" ,
//        "findings":[{"recno":12,"field":"genus","severity":"warning","problem":"...","value":"..."}]}
#include <memory>

#include "cli/commands.h"
#include "cli/criteria_options.h"
#include "cli/interchange_cli.h"
#include "cli/json.h"
#include "cli/print_setup.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_tables.h"
#include "interchange/batch_check.h"
#include "interchange/dwc_values.h"
#include "xbase/cp1252.h"

namespace vx::cli {
namespace {

using interchange::Severity;

long todayFrom(const Args& args) {
  const std::optional<std::string> t = args.value("today");
  if (!t) return interchange::TodayDayNumber();
  std::optional<interchange::PartialDate> d = interchange::ParseDate(*t);
  if (!d || !d->day || t->size() != 10) throw UsageError("--today takes a date YYYY-MM-DD");
  return d->firstDay();
}

int runCheckLabels(const Args& args, Context& ctx) {
  const long today = todayFrom(args);
  data::RunContext rc = runContextFrom(args);
  const bool json = args.flag("json");
  std::unique_ptr<TerminalServices> term = commandTerminal(json);
  xbase::WorkAreas areas;
  if (data::Outcome opened = openForReadingLabels(areas, rc, term->services(), args); !opened.ok) {
    ctx.err << "vxtool check-labels: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  xbase::WorkArea& labels = areas.get("labels");
  const print::Criteria criteria = print::PrtCriteria(criteriaValuesFrom(args, labels.recordCount()));
  if (!json) ctx.err << "criteria: " << xbase::cp1252::toUtf8(criteria.text) << "\n";
  const interchange::CheckResult r = interchange::CheckLabels(areas, criteria, rc.BasePDataDir, today);
  int64_t counts[3] = {0, 0, 0};
  for (const auto& f : r.findings) ++counts[static_cast<int>(f.severity)];

  if (json) {
    JsonWriter w(ctx.out);
    w.beginObject()
        .member("examined", static_cast<int64_t>(r.examined))
        .member("errors", counts[0])
        .member("warnings", counts[1])
        .member("notes", counts[2])
        .member("note", r.note);
    w.key("findings").beginArray();
    for (const auto& f : r.findings) {
      w.beginObject().member("recno", static_cast<int64_t>(f.recno)).member("field", f.field);
      w.member("severity", interchange::nameOf(f.severity));
      w.key("problem").text(f.problem).key("value").text(f.value).endObject();
    }
    w.endArray().endObject();
    ctx.out << "\n";
    return kOk;
  }
  if (!r.note.empty()) ctx.warn(r.note);
  for (const auto& f : r.findings) {
    ctx.out << "record " << f.recno << (f.field.empty() ? "" : ", " + f.field) << ": "
            << xbase::cp1252::toUtf8(f.problem);
    if (!f.value.empty()) ctx.out << ": " << xbase::cp1252::toUtf8(f.value);
    ctx.out << " (" << interchange::nameOf(f.severity) << ")\n";
  }
  ctx.out << r.examined << (r.examined == 1 ? " record" : " records") << " checked: " << counts[0]
          << (counts[0] == 1 ? " error, " : " errors, ") << counts[1]
          << (counts[1] == 1 ? " warning, " : " warnings, ") << counts[2]
          << (counts[2] == 1 ? " note" : " notes") << "\n";
  return kOk;
}

const Registrar reg({
    .name = "check-labels",
    .args = "",
    .summary = "Check the records about to print: names, collector numbers, places, dates, labels",
    .help = "Lists what is wrong with the label records that meet the criteria (default: every "
            "record): names not in the genera, taxa or family lists; the same collector and "
            "number twice and gaps in a collector's numbers; countries, states and counties not "
            "in the reference tables; coordinates that do not parse, are out of range or lie "
            "outside the country; collection dates that do not parse or lie in the future, "
            "determinations before the collection; labels taller than a column and fields the "
            "print configuration leaves out. Changes nothing.",
    .options = withRunContextOptions(withCriteriaOptions(
        {layoutOption(),
         {"today", "DATE", "the date the future is counted from (YYYY-MM-DD; default today)"},
         {"json", "", "print JSON"}})),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runCheckLabels,
});

}  // namespace
}  // namespace vx::cli
