#include "data/label_file.h"

#include "data/label_layout.h"
#include "data/migrate.h"
#include "data/open_choice.h"
#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/keys.h"

namespace vx::data {

namespace fs = std::filesystem;
using xbase::OrderDef;
using xbase::orderDef;
using xbase::WorkArea;

const std::vector<OrderDef>& labelOrders() {
  static const std::vector<OrderDef> orders = {
      orderDef("collno", xbase::kCollnoKeyExpr),     orderDef("collector", xbase::kCollectorKeyExpr),
      orderDef("sciname", xbase::kSciNameKeyExpr),   orderDef("family", xbase::kFamilyKeyExpr),
      orderDef("locality", xbase::kLocalityKeyExpr),
  };
  return orders;
}

std::unique_ptr<WorkArea> CreateVXWFile(const fs::path& dir, const std::string& fileName) {
  // Every caller's name check may be skipped; this one is not: "." + ".vxw" would make a
  // hidden "..vxw" that no dialog shows as a label file.
  if (IsOnlyDots(NewFileBaseName(fileName)))
    throw xbase::XbaseError(fileName, "a label file's name cannot be nothing but dots");
  return WorkArea::create(dir / xbase::pathFromUtf8(fileName), "labels", labelCreationFields());
}

std::string VXFileCDX(WorkArea& table) {
  for (const auto& def : labelOrders()) table.buildOrder(def);
  return "";
}

std::unique_ptr<WorkArea> openLabelLayoutTable(const fs::path& path, const std::string& alias,
                                               bool setBeforeCollwith, std::string* notice,
                                               std::vector<std::string>* cutNotices, bool readOnly,
                                               bool recordOrderOnly) {
  if (readOnly) {
    {
      auto table = xbase::Table::open(path, /*readOnly=*/true);
      // A file that lacks only the catalogue number is read as it is: the field reads blank.
      if (needsMigrationForReading(*table, labelMigrations(setBeforeCollwith)))
        throw xbase::XbaseError(xbase::pathToUtf8(path.filename()),
                                "is in the layout of an earlier version; open it once for entering "
                                "labels (which converts it) before exporting or printing it");
    }
    if (recordOrderOnly) return WorkArea::openForRecordOrder(path, alias);
    return WorkArea::open(path, alias, labelOrders(), notice, /*readOnly=*/true);
  }
  // Migrations run on the bare table, before its index is attached: a restructure rewrites
  // the whole table, and rebuilding five orders after each of up to 23 steps would be wasted
  // work. Any change of layout changes keys (they join fields at their padded widths), so the
  // orders are rebuilt once afterwards.
  bool migrated = false;
  {
    auto table = xbase::Table::open(path);
    migrated = applyMigrations(*table, labelMigrations(setBeforeCollwith));
    // A migration is the first change: it cut away what an unfinished append left.
    for (std::string& n : table->takeNotices())
      if (cutNotices) cutNotices->push_back(std::move(n));
  }
  auto area = WorkArea::open(path, alias, labelOrders(), notice);
  for (const auto& tag : area->orders()) {
    if (xbase::cp1252::upper(tag.name) != "COLLNO") continue;
    // Earlier versions keyed this order on the plain numeric value; only the first order so
    // named is looked at.
    if (xbase::cp1252::upper(tag.keyExpr) == xbase::kOldCollnoKeyExpr)
      area->buildOrder(labelOrders().front());
    break;
  }
  if (migrated) area->reindex();
  return area;
}

Outcome openLabelFile(xbase::WorkAreas& areas, const fs::path& dataDir, const std::string& name,
                      std::vector<std::string>* cutNotices, bool readOnly, bool recordOrderOnly) {
  auto path = xbase::findFileNoCase(dataDir, name + ".vxw");
  if (!path) return Outcome::failed(kVelloxFileFailed);
  areas.close("labels");
  if (!readOnly) xbase::removeStaleReplacementsIn(dataDir);
  try {
    auto area = openLabelLayoutTable(*path, "labels", false, nullptr, cutNotices, readOnly, recordOrderOnly);
    area->setOrder("");
    area->goBottom();
    areas.add(std::move(area));
  } catch (const std::exception& e) {
    // The engine's own errors, and those of the file system (a migration's backup copy in a
    // directory that cannot be written).
    return Outcome::failed(std::string(kVelloxFileFailed) + "\n\n" + e.what());
  }
  return Outcome::done();
}

}  // namespace vx::data
