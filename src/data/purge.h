// The purge of records marked deleted: table by table, after a question, the marked records
// are removed for good.
#pragma once

#include <string>

#include "data/services.h"
#include "xbase/workarea.h"

namespace vx::data {

// Works on the open tables, in the order labels, families, countries, prtconfig, headings,
// titles, footingsin, footingspr; tables without marked records are passed over without a
// question. `MnVelloxFile` names the label file in its question. Returns false when a table
// could not be purged (the user is told, and that table is left as it was).
bool VXPurgeDeleted(xbase::WorkAreas& areas, const std::string& MnVelloxFile,
                    Services& services);

}  // namespace vx::data
