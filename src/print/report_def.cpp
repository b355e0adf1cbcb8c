/*
 * Looks up a report definition by its bare name and scans one for an object that shows the work
 * table's label text. The scan opens the definition read-only and stops at the first match.
 */
#include "print/report_def.h"

#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/table.h"

namespace vx::print {

std::optional<std::filesystem::path> findReportDefinition(const std::filesystem::path& printDir,
                                                          std::string_view name) {
  // The colon is refused along with the slashes, since on Windows it can introduce a drive.
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
  return xbase::findFileNoCase(printDir, std::string(name) + ".frx");
}

bool showsWorkTableLabel(const std::filesystem::path& frx) {
  std::unique_ptr<xbase::Table> t = xbase::Table::open(frx, /*readOnly=*/true);
  // Looked up once for the whole scan; a definition lacking one of the two columns gives a
  // negative index, which the loop passes over.
  const int fields[] = {t->fieldIndex("EXPR"), t->fieldIndex("NAME")};
  for (uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
    // An object the designer deleted but did not pack away is no longer part of the report.
    if (t->isDeleted(recno)) continue;
    const xbase::Record r = t->record(recno);
    for (int f : fields) {
      if (f < 0) continue;
      const xbase::Value v = r.field(f);
      if (v.isChar() && xbase::cp1252::lower(v.str()).find("vxwinprint.label") != std::string::npos)
        return true;
    }
  }
  return false;
}

}  // namespace vx::print
