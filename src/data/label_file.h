// The label file: creation, opening (with the migrations of older layouts) and its five
// index orders.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/outcome.h"
#include "xbase/workarea.h"

namespace vx::data {

// The five orders of a label-layout table, in their creation sequence:
// collno, collector, sciname, family, locality.
const std::vector<xbase::OrderDef>& labelOrders();

// Creates a new, empty label file `dir`/`fileName` (fileName with its extension) in the
// creation layout, with its memo file and no index; returns it open. Replaces an existing file:
// asking first is the caller's business.
std::unique_ptr<xbase::WorkArea> CreateVXWFile(const std::filesystem::path& dir, const std::string& fileName);

// Builds the five label orders into the table's structural index (`dir` + `base` + ".cdx").
std::string VXFileCDX(xbase::WorkArea& table);

// Opens `path` (a label-layout table) under `alias`: migrations first, then the index (built
// when missing, the old collno order rebuilt, everything rebuilt after a migration).
// `setBeforeCollwith` is the template table's variant of the migration order.
// Throws XbaseError when the table cannot be read.
// `readOnly`: opened for reading only (exports, printing): nothing is written, so a file
// that still needs a migration is refused with a message saying so.
// `recordOrderOnly` (with `readOnly`): for a walk in record order only, the index is left
// alone (WorkArea::openForRecordOrder).
std::unique_ptr<xbase::WorkArea> openLabelLayoutTable(const std::filesystem::path& path,
                                                      const std::string& alias, bool setBeforeCollwith,
                                                      std::string* notice = nullptr,
                                                      std::vector<std::string>* cutNotices = nullptr,
                                                      bool readOnly = false, bool recordOrderOnly = false);

// Opening an existing label file `dataDir` + `name` + ".vxw" as `labels`: no active order, on
// its last record. Fails with kVelloxFileFailed (with the reason after it when the file
// exists but cannot be read).
// `cutNotices`, when given, receives the sentences of a migration that cut away the records
// of an unfinished append (Table::takeNotices).
Outcome openLabelFile(xbase::WorkAreas& areas, const std::filesystem::path& dataDir, const std::string& name,
                      std::vector<std::string>* cutNotices = nullptr, bool readOnly = false,
                      bool recordOrderOnly = false);

}  // namespace vx::data
