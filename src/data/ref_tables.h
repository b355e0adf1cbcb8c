// The eleven tables opened beside the label file: the template table, the reference tables and
// the print-layout tables of the program-data directory, each under its alias.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/migrate.h"
#include "data/outcome.h"
#include "xbase/workarea.h"

namespace vx::data {

struct RefTableDef {
  std::string alias;
  std::string fileName;                 // as installed, e.g. "vxgenera.dbf"
  std::vector<xbase::OrderDef> orders;  // built in this sequence when the .cdx is missing
  std::vector<MigrationStep> migrations;
  std::string failure;  // the message when the table cannot be opened
};

// Steps 3 to 12 of the opening, in their order (taxa ... footingsin).
const std::vector<RefTableDef>& referenceTables();
const RefTableDef& referenceTable(const std::string& alias);

// Opens one reference or layout table from `pdataDir`: orders built when missing, migrations
// applied, positioned on the first order's first record (or the first record for the tables
// without orders). Fails with the table's message.
// `readOnly`: opened for reading only, without migrations (a table that needs one is refused).
Outcome openReferenceTable(xbase::WorkAreas& areas, const std::filesystem::path& pdataDir,
                           const RefTableDef& def, bool readOnly = false);

// The template table (step 2): created from the open label file's layout when missing, at
// least two records, no order, record 2 current.
// `readOnly`: for a run that only reads (see OpenVXBFilesForReading); the template table is
// still written when it is missing or short of its two records.
Outcome OpenTempFile(xbase::WorkAreas& areas, const std::filesystem::path& pdataDir, bool readOnly = false);

// Steps 2 to 12 after the label file is open as `labels`: the first message ends the opening.
Outcome openTablesAfterLabels(xbase::WorkAreas& areas, const std::filesystem::path& pdataDir,
                              bool readOnly = false);

}  // namespace vx::data
