/*
 * Describes the reference and print-layout tables in one list and opens them into the shared work
 * areas, the template table first. Each opening closes its alias, finds the file whatever its
 * letter case, brings it up to date where needed, sets order and position, and hands the area over
 * only as its last step. Exceptions end there as a failed Outcome. The label file must already be
 * open as `labels`, since a missing template table takes its layout from it.
 */
#include "data/ref_tables.h"

#include "data/label_file.h"
#include "data/migrate.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/file_lock.h"
#include "xbase/keys.h"

namespace vx::data {

namespace fs = std::filesystem;
using xbase::FieldSpec;
using xbase::OrderDef;
using xbase::orderDef;
using xbase::Value;
using xbase::WorkArea;
using Kind = MigrationStep::Kind;

namespace {

MigrationStep add(FieldSpec f, Value initial = {}) {
  return MigrationStep{Kind::Add, std::move(f), std::move(initial)};
}

// Each initial value suits its field's type and width: "[s.n.]" takes 6 of the 10 characters of
// cnumnone, and 33 fits the 3 digits of codemodule. A longer default needs a longer field.
std::vector<MigrationStep> prtconfigMigrations() {
  return {
      add({"taxfontsty", 'C', 1}, Value("B")),
      add({"epifontsty", 'C', 1}, Value("U")),
      add({"sciwrap", 'C', 1}, Value("1")),
      add({"prtcommon", 'L', 1}, Value(true)),
      add({"ffontsize", 'N', 2}, Value(10)),
      add({"repo_type", 'C', 1}, Value("R")),
      add({"cnumprefix", 'C', 10}, Value("#")),
      add({"cnumnone", 'C', 10}, Value("[s.n.]")),
      add({"nfontsize", 'N', 2}, Value(10)),
      add({"nspbefore", 'N', 3}, Value(0)),
      add({"collrstyle", 'C', 1}, Value("N")),
      add({"ancestpos", 'C', 1}, Value("C")),
      add({"geouncpfx", 'C', 20}, Value("Uncertainty: ")),
      add({"projalign", 'C', 1}, Value("L")),
      add({"projfsize", 'N', 2}, Value(10)),
      add({"projstyle", 'C', 1}, Value("N")),
      add({"projpos", 'C', 1}, Value("C")),
      add({"projspbef", 'N', 3}, Value(0)),
      add({"projspaft", 'N', 3}, Value(0)),
      add({"projseplaw", 'N', 2}, Value(0)),
      add({"projseplbw", 'N', 2}, Value(0)),
      // The code on each label and the marks of the sheet (see print/label_code.h).
      add({"codekind", 'C', 1}, Value("N")),
      add({"codepos", 'C', 1}, Value("B")),
      add({"codemodule", 'N', 3}, Value(33)),
      add({"codeheight", 'N', 2}, Value(10)),
      add({"cutmarks", 'L', 1}, Value(false)),
      add({"colrule", 'L', 1}, Value(false)),
  };
}

// The sequence of the entries is the opening sequence, and the first order of an entry is the one
// made current: taxa starts on famcode, not species.
std::vector<RefTableDef> makeDefs() {
  std::vector<RefTableDef> defs;
  defs.push_back(
      {"taxa",
       "vxtaxa.dbf",
       {orderDef("famcode", xbase::kTaxaFamcodeKeyExpr), orderDef("species", xbase::kTaxaSpeciesKeyExpr)},
       {},
       "Failed to open taxa file."});
  defs.push_back(
      {"genera",
       "vxgenera.dbf",
       {orderDef("genus", xbase::kGeneraGenusKeyExpr), orderDef("famapg", xbase::kGeneraFamapgKeyExpr)},
       {},
       "Failed to open genus file."});
  defs.push_back({"families",
                  "vxfamily.dbf",
                  {orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr),
                   orderDef("famname", xbase::kFamiliesFamnameKeyExpr),
                   orderDef("famstdno", xbase::kFamiliesFamstdnoKeyExpr)},
                  {add({"apgorder", 'C', 25})},
                  "Failed to open family file."});
  OrderDef country = orderDef("country", xbase::kCountriesCountryKeyExpr, "", true);
  defs.push_back({"countries",
                  "vxcountry.dbf",
                  {country},
                  {MigrationStep{Kind::Widen, FieldSpec{"country", 'C', 30}},
                   MigrationStep{Kind::AddCopy, FieldSpec{"statefmt", 'C', 25}, {}, "statediv"},
                   MigrationStep{Kind::AddCopy, FieldSpec{"countyfmt", 'C', 25}, {}, "countydiv"}},
                  "Failed to open country file."});
  defs.push_back({"regions",
                  "vxregions.dbf",
                  {orderDef("iso2let", xbase::kRegionsIso2letKeyExpr),
                   orderDef("isostate", xbase::kRegionsIsostateKeyExpr),
                   orderDef("country", xbase::kRegionsCountryKeyExpr)},
                  {},
                  "Failed to open regions file."});
  defs.push_back({"prtconfig",
                  "vxprtconfig.dbf",
                  {},
                  prtconfigMigrations(),
                  "Failed to open print configuration file."});
  defs.push_back({"headings",
                  "vxheadings.dbf",
                  {},
                  {MigrationStep{Kind::WidenOrAdd, FieldSpec{"shading", 'N', 4}, Value(0)}},
                  "Failed to open headings file."});
  defs.push_back({"titles", "vxtitles.dbf", {}, {}, "Failed to open titles file."});
  defs.push_back({"footingspr",
                  "VXFootingsPr.dbf",
                  {},
                  {add({"seplinewn", 'N', 2}, Value(0)), add({"seplinesp", 'N', 2}, Value(0))},
                  "Failed to open footings file VXFootingsPr."});
  defs.push_back({"footingsin", "VXFootingsIn.dbf", {}, {}, "Failed to open footings file VXFootingsIn."});
  return defs;
}

// A table that exists but cannot be read keeps its step's message, followed by what is wrong
// with it, so the user learns which file to look at.
Outcome withReason(const std::string& message, const std::exception& e) {
  return Outcome::failed(message + "\n\n" + e.what());
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its entries stay valid
// between calls.
const std::vector<RefTableDef>& referenceTables() {
  static const std::vector<RefTableDef> defs = makeDefs();
  return defs;
}

// The alias must match letter for letter. `labels` and `templabels` are not in the list, so they
// throw like an unknown alias.
const RefTableDef& referenceTable(const std::string& alias) {
  for (const auto& s : referenceTables())
    if (s.alias == alias) return s;
  throw std::out_of_range("no reference table " + alias);
}

Outcome openReferenceTable(xbase::WorkAreas& areas, const fs::path& pdataDir, const RefTableDef& def,
                           bool readOnly) {
  // Closed before anything can fail: after a failure, not even the table of an earlier opening
  // stands under this alias.
  areas.close(def.alias);
  auto path = xbase::findFileNoCase(pdataDir, def.fileName);
  if (!path) return Outcome::failed(def.failure);
  try {
    // Migrations run on a table object of their own, gone before the work area opens the same
    // file, so the area starts from the finished layout. A read-only run refuses the table
    // instead, since migrating means writing.
    if (!def.migrations.empty()) {
      auto table = xbase::Table::open(*path, readOnly);
      if (!readOnly) applyMigrations(*table, def.migrations);
      else if (needsMigration(*table, def.migrations))
        throw xbase::XbaseError(xbase::pathToUtf8(path->filename()),
                                "is in the layout of an earlier version and is only read here");
    }
    auto area = WorkArea::open(*path, def.alias, def.orders, nullptr, readOnly);
    auto orders = area->orders();
    // The empty name selects record order, as for titles. goTop comes after setOrder because the
    // first record depends on the order.
    area->setOrder(orders.empty() ? std::string() : orders.front().name);
    area->goTop();
    areas.add(std::move(area));
  } catch (const std::exception& e) {
    return withReason(def.failure, e);
  }
  return Outcome::done();
}

Outcome OpenTempFile(xbase::WorkAreas& areas, const fs::path& pdataDir, bool readOnly) {
  static const char* kFailed = "Failed to create temporary Vellox file.";
  areas.close("templabels");
  try {
    auto path = xbase::findFileNoCase(pdataDir, "templabels.dbf");
    if (!path) {
      // The template table follows the open label file's layout, field for field.
      const auto& labels = areas.get("labels").table();
      std::vector<FieldSpec> fields;
      for (const auto& f : labels.fields()) fields.push_back({f.name, f.type, f.length, f.decimals});
      // The created area is not kept: the file is looked up again and then opened below just like
      // one that was already there.
      WorkArea::create(pdataDir / "templabels.dbf", "templabels", fields, labelOrders());
      path = xbase::findFileNoCase(pdataDir, "templabels.dbf");
      if (!path) return Outcome::failed(kFailed);
    }
    std::unique_ptr<WorkArea> area;
    if (readOnly) {
      // The read-only attempt is kept only when the table already has two records. With one record
      // the area is dropped, so that the opening below can append the second.
      try {
        area = openLabelLayoutTable(*path, "templabels", true, nullptr, nullptr, true);
        if (area->recordCount() < 2) area.reset();
      } catch (const xbase::InUseError&) {
        // A table in use must not fall through to the opening for writing; the run fails with this
        // reason instead.
        throw;
      } catch (const std::exception&) {
        area.reset();  // it needs writing: a migration or its two records
      }
    }
    // Reached without an area in an ordinary run or after the read-only attempt was given up. The
    // loop then appends two records to an empty table or one to a table with one; an area kept
    // from the attempt has enough and is not written to.
    if (!area) area = openLabelLayoutTable(*path, "templabels", true);
    while (area->recordCount() < 2) area->appendBlank();
    area->setOrder("");
    area->go(2);
    areas.add(std::move(area));
  } catch (const std::exception& e) {
    return withReason(kFailed, e);
  }
  return Outcome::done();
}

// If genera fails, templabels and taxa stay open and the tables from families on are not touched,
// so the result must be checked before any table is used.
Outcome openTablesAfterLabels(xbase::WorkAreas& areas, const fs::path& pdataDir, bool readOnly) {
  if (Outcome opened = OpenTempFile(areas, pdataDir, readOnly); !opened.ok) return opened;
  for (const auto& def : referenceTables())
    if (Outcome opened = openReferenceTable(areas, pdataDir, def, readOnly); !opened.ok) return opened;
  return Outcome::done();
}

}  // namespace vx::data
