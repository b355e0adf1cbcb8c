/*
 * Carries the current record numbers of the print-layout tables from one session to the next
 * through a memory-variable file. One fixed list pairs each table's alias with its variable, and
 * saving and restoring both walk that list, so the two always agree on names. Restoring checks
 * each number against the table as it is now, because records may have gone since the save.
 */
#include "print/print_selection.h"

#include <cmath>
#include <vector>

#include "xbase/error.h"
#include "xbase/memvars.h"
#include "xbase/workarea.h"

namespace vx::print {

const std::array<LayoutVariable, 5>& layoutVariables() {
  static const std::array<LayoutVariable, 5> vars{{{"prtconfig", "nPMemPrtConfigRec"},
                                                   {"headings", "nPMemHeadingsRec"},
                                                   {"titles", "nPMemTitlesRec"},
                                                   {"footingspr", "nPMemFootingsPrRec"},
                                                   {"footingsin", "nPMemFootingsInRec"}}};
  return vars;
}

void RestorePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& vxprintMem) {
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined counts as no file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(vxprintMem, ec)) return;
  std::vector<xbase::MemVar> vars;
  try {
    vars = xbase::readMemFile(vxprintMem);
  } catch (const xbase::XbaseError&) {
    // A damaged settings file is no reason not to print: the layout stays as opened.
    return;
  }
  for (const LayoutVariable& lv : layoutVariables()) {
    xbase::WorkArea* area = areas.find(lv.alias);
    const xbase::MemVar* var = xbase::findMemVar(vars, lv.variable);
    if (!area || !var || var->isArray || !var->value.isNum()) continue;
    const double n = std::floor(var->value.num());
    // The range is tested on the double, before the cast, since converting an out-of-range double
    // to an unsigned integer is undefined. With 10 records, 3.7 goes to record 3, while 0.5 and 11
    // move nothing.
    if (n > 0 && n <= static_cast<double>(area->recordCount())) area->go(static_cast<uint32_t>(n));
  }
}

void SavePrintSelection(xbase::WorkAreas& areas, const std::filesystem::path& vxprintMem) {
  std::vector<xbase::MemVar> vars;
  for (const LayoutVariable& lv : layoutVariables()) {
    xbase::MemVar v;
    v.name = lv.variable;
    const xbase::WorkArea* area = areas.find(lv.alias);
    uint32_t recno = 0;
    if (area && area->recordCount() > 0) recno = area->recno();  // past the end: count + 1
    v.value = xbase::Value(static_cast<double>(recno));
    vars.push_back(std::move(v));
  }
  xbase::writeMemFile(vxprintMem, vars);
}

}  // namespace vx::print
