/*
 * Opens the tables for the printing commands and then selects the layout records. Both entry
 * points return the outcome of the opening and touch the layout only if it succeeded. The saved
 * selection is restored first and --layout is applied over it, so tables the option does not
 * mention keep their restored record.
 */
#include "cli/print_setup.h"

#include "data/open_tables.h"
#include "print/print_selection.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"

namespace vx::cli {

Option layoutOption() {
  return {"layout", "LIST",
          "current layout records, e.g. prtconfig=1,headings=2,titles=2,footingspr=1,footingsin=1 "
          "(default: those VXPrint.mem names)"};
}

// Items take effect from left to right: a table named twice ends on its last number, and records
// set before a faulty item stay current when UsageError is thrown.
void applyLayout(xbase::WorkAreas& areas, const std::string& list) {
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    // The last item ends at the end of the list, so pos becomes size + 1 and the loop stops. For
    // "headings=2,titles=2" (19 characters) pos goes 0, 11, 20.
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(pos, comma - pos);
    pos = comma + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) throw UsageError("--layout: \"" + item + "\" is not TABLE=N");
    const std::string alias = item.substr(0, eq), number = item.substr(eq + 1);
    bool known = false;
    // The name is checked before the work area is fetched, so an unknown one is reported as a
    // usage error.
    for (const print::LayoutVariable& lv : print::layoutVariables()) known = known || alias == lv.alias;
    if (!known)
      throw UsageError("--layout: \"" + alias +
                       "\" is none of prtconfig, headings, titles, footingspr, footingsin");
    xbase::WorkArea& area = areas.get(alias);
    // The limit of ten digits keeps std::stoull from overflowing, and the digit test comes first
    // in the condition below so that it never sees other text.
    bool digits = !number.empty() && number.size() <= 10;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoull(number) < 1 || std::stoull(number) > area.recordCount())
      throw UsageError("--layout: " + alias + " has records 1 to " + std::to_string(area.recordCount()) +
                       "; \"" + number + "\" is none of them");
    area.go(static_cast<uint32_t>(std::stoull(number)));
  }
}

namespace {

void restoreLayout(xbase::WorkAreas& areas, const data::RunContext& rc, const Args& args) {
  // An empty program-data directory means the current one.
  const std::filesystem::path pdata =
      rc.BasePDataDir.empty() ? std::filesystem::path(".") : xbase::pathFromUtf8(rc.BasePDataDir);
  // Without the file, the records stay as the opening left them, and --layout still applies.
  if (auto mem = xbase::findFileNoCase(pdata, "VXPrint.mem")) print::RestorePrintSelection(areas, *mem);
  if (auto list = args.value("layout")) applyLayout(areas, *list);
}

}  // namespace

data::Outcome openForPrinting(xbase::WorkAreas& areas, data::RunContext& rc, data::Services& services,
                              const Args& args) {
  // Printing only reads the label file, unless the printed proof code may be marked done.
  const bool marking = args.value("proof") && !args.flag("no-mark-done");
  if (!marking) return openForReadingLabels(areas, rc, services, args);
  data::Outcome opened = data::OpenVXBFiles(areas, rc, services);
  if (opened.ok) restoreLayout(areas, rc, args);
  return opened;
}

data::Outcome openForReadingLabels(xbase::WorkAreas& areas, data::RunContext& rc, data::Services& services,
                                   const Args& args) {
  data::Outcome opened = data::OpenVXBFilesForReading(areas, rc, services);
  if (opened.ok) restoreLayout(areas, rc, args);
  return opened;
}

}  // namespace vx::cli
