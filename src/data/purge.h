// The purge of records marked deleted: table by table, after a question, the marked records
// are removed for good.
#pragma once

#include <string>

#include "data/outcome.h"
#include "data/services.h"
#include "xbase/workarea.h"

namespace vx::data {

// Works on the open tables, in the order labels, families, countries, prtconfig, headings,
// titles, footingsin, footingspr; tables without marked records are passed over without a
// question. `MnVelloxFile` names the label file in its question. Fails when a table could not
// be purged (the user is told, and that table is left as it was; the others still get their
// question): the message is the first such table's.
struct PurgeResult : Outcome {
  uint32_t tablesPurged = 0;    // tables whose marked records were removed
  uint32_t recordsRemoved = 0;  // records removed from them
};
PurgeResult VXPurgeDeleted(xbase::WorkAreas& areas, const std::string& MnVelloxFile, Services& services);

}  // namespace vx::data
