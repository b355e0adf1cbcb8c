// What the printing commands (compose, print, check-labels, export --format dwca) share: the tables opened as the main form has
// them when its Print page is used, with the current layout records that "VXPrint.mem" names
// (as the main form restores them) and the --layout overrides.
//
//   --layout prtconfig=N,headings=N,titles=N,footingspr=N,footingsin=N
//
// makes record N of any of those tables current (record 1 of the last four means "none").
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "data/outcome.h"
#include "data/run_context.h"
#include "data/services.h"
#include "xbase/workarea.h"

namespace vx::cli {

Option layoutOption();

// Makes the records of a --layout value current. UsageError for an unknown table, a number
// that is not a record of its table, or a malformed value.
void applyLayout(xbase::WorkAreas& areas, const std::string& list);

// OpenVXBFiles, then the print selection of "VXPrint.mem" in the program-data directory, then
// --layout. Fails with the opening's message (in Windows-1252).
data::Outcome openForPrinting(xbase::WorkAreas& areas, data::RunContext& rc, data::Services& services,
                              const Args& args);
// The same for the commands that only read the label file (the check before printing, the
// Darwin Core Archive, whose title is the current heading): always read-only.
data::Outcome openForReadingLabels(xbase::WorkAreas& areas, data::RunContext& rc, data::Services& services,
                                   const Args& args);

}  // namespace vx::cli
