// The print configuration's fields of the codes and sheet marks: a table of an earlier version
// gains them, with their defaults, all at once or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/ref_tables.h"
#include "pdata_fixture_util.h"
#include "support/test_support.h"
#include "xbase/table.h"
#include "xbase/table_testing.h"
#include "xbase/workarea.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The configuration as the version before the codes wrote it (two records).
void writeOlderConfig(const fs::path& dbf) {
  // Values go to the fields by position, so adding or moving a field here needs the same change in
  // both records. The two records differ in most fields, so a value that slips into the wrong
  // record or field can be noticed.
  vxtest::writeTable(
      dbf, {{"report", 'C', 40},    {"collprefix", 'C', 10}, {"projpos", 'C', 1},   {"taxfontsty", 'C', 1},
            {"epifontsty", 'C', 1}, {"sciwrap", 'C', 1},     {"prtcommon", 'L', 1}, {"ffontsize", 'N', 2},
            {"repo_type", 'C', 1},  {"cnumprefix", 'C', 10}, {"cnumnone", 'C', 10}, {"nfontsize", 'N', 2},
            {"nspbefore", 'N', 3},  {"collrstyle", 'C', 1},  {"ancestpos", 'C', 1}, {"geouncpfx", 'C', 20},
            {"projalign", 'C', 1},  {"projfsize", 'N', 2},   {"projstyle", 'C', 1}, {"projspbef", 'N', 3},
            {"projspaft", 'N', 3},  {"projseplaw", 'N', 2},  {"projseplbw", 'N', 2}},
      {{"richtext_file", "Coll.:", "T", "B", "I",  "2", "T",  "9", "T", "no.", "s.n.", "9", "40", "B", "B",
        "Unc.: ",        "C",      "9", "I", "60", "0", "10", "0"},
       {"labels2",       "",  "C",  "B", "U", "1", "F", "10", "R", "#", "[s.n.]", "10", "0", "N", "C",
        "Uncertainty: ", "L", "10", "N", "0", "0", "0", "0"}});
}

// What one migrated field must look like: its description in the header and its content in both
// old records.
struct NewField {
  const char* name;
  char type;
  int length;
  const char* stored;  // the raw bytes every record gets
};
// The stored bytes fill the field's whole length, with numbers right-justified: 33 in a field of
// three is " 33". The first and last entries are also the ones the position checks of the first
// test name.
const NewField kNewFields[] = {
    {"codekind", 'C', 1, "N"},    {"codepos", 'C', 1, "B"},  {"codemodule", 'N', 3, " 33"},
    {"codeheight", 'N', 2, "10"}, {"cutmarks", 'L', 1, "F"}, {"colrule", 'L', 1, "F"},
};

// How many "swapped" steps the hook still waits for before it places the obstacle; a negative
// count turns the hook off.
int gSwapsLeft = -1;
// Differs for each case, so it has to be set before placeObstacle() runs, directly or from the
// hook.
fs::path gObstacle;
// A directory where the restructure writes its new table: the next step fails.
void placeObstacle() {
  fs::create_directory(gObstacle);
  // With a file inside, the directory is not empty, so a plain remove of that name cannot clear it
  // out of the way.
  vxtest::writeFile(gObstacle / "keep", "x");
}
void obstacleHook(const char* step) {
  if (std::string(step) != "swapped" || gSwapsLeft < 0) return;
  // The comparison sees the count before the decrement. From 3, the swapped steps see 3, 2 and 1,
  // and the third places the obstacle. From 0, the first one sees 0, places nothing and leaves -1,
  // which stops the counting.
  if (gSwapsLeft-- == 1) placeObstacle();
}

}  // namespace

TEST(PrtconfigCodes, OlderTableGainsTheFieldsWithTheirDefaultsAndKeepsItsValues) {
  vxtest::TempDir dir;
  writeOlderConfig(dir.path() / "vxprtconfig.dbf");
  xbase::WorkAreas areas;
  // Opening for writing is what runs the migration; no separate call is made.
  ASSERT_TRUE(data::openReferenceTable(areas, dir.path(), data::referenceTable("prtconfig")).ok);
  const xbase::Table& t = areas.get("prtconfig").table();
  ASSERT_EQ(t.recordCount(), 2u);
  for (const NewField& f : kNewFields) {
    SCOPED_TRACE(f.name);
    const int i = t.fieldIndex(f.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(t.fields()[static_cast<size_t>(i)].type, f.type);
    EXPECT_EQ(t.fields()[static_cast<size_t>(i)].length, f.length);
    // Record numbers start at 1. The raw bytes are compared, so a default with the wrong padding
    // fails too.
    for (uint32_t r = 1; r <= 2; ++r) EXPECT_EQ(t.record(r).raw(i), f.stored);
  }
  // Every field added after the fields there were, in the order of the migrations.
  const size_t n = t.fields().size();
  EXPECT_EQ(t.fields()[n - 6].name, "CODEKIND");  // stored in capitals, as FoxPro does
  EXPECT_EQ(t.fields()[n - 1].name, "COLRULE");
  // Character values come back padded to the field's length: six characters and four spaces make
  // the ten of collprefix.
  EXPECT_EQ(t.get(1, "collprefix").str(), "Coll.:    ");
  EXPECT_EQ(t.get(1, "nspbefore").num(), 40);
  EXPECT_EQ(t.get(2, "report").str().substr(0, 7), "labels2");

  // Opened again: nothing more to do, the values set since stay.
  areas.get("prtconfig").table().set(1, "codekind", xbase::Value("Q"));
  // t refers to the table of the area closed here, so the checks below fetch the table again and
  // use the field count saved in n.
  areas.close("prtconfig");
  ASSERT_TRUE(data::openReferenceTable(areas, dir.path(), data::referenceTable("prtconfig")).ok);
  EXPECT_EQ(areas.get("prtconfig").table().get(1, "codekind").str(), "Q");
  // An unchanged count shows that the second opening did not append the fields again.
  EXPECT_EQ(areas.get("prtconfig").table().fields().size(), n);
}

TEST(PrtconfigCodes, ReadOnlyOpeningOfAnOlderTableChangesNothing) {
  vxtest::TempDir dir;
  const fs::path dbf = dir.path() / "vxprtconfig.dbf";
  writeOlderConfig(dbf);
  const std::string before = vxtest::readFile(dbf);
  xbase::WorkAreas areas;
  const data::Outcome opened =
      data::openReferenceTable(areas, dir.path(), data::referenceTable("prtconfig"), /*readOnly=*/true);
  // A read-only opening cannot add the fields, so it has to fail instead of handing out a table
  // without them.
  EXPECT_FALSE(opened.ok);
  EXPECT_NE(opened.message.find("earlier version"), std::string::npos) << opened.message;
  EXPECT_TRUE(vxtest::readFile(dbf) == before);
}

// Each case lets a number of restructures succeed and makes the next one fail. The case of 5 still
// expects a failure, so it relies on a further restructure after the fifth swap.
TEST(PrtconfigCodes, MigrationStoppedHalfWayLeavesTheTableAsItWas) {
  for (int obstacleAfter : {0, 1, 3, 5}) {
    SCOPED_TRACE("obstacle after " + std::to_string(obstacleAfter) + " restructures");
    vxtest::TempDir dir;
    const fs::path dbf = dir.path() / "vxprtconfig.dbf";
    writeOlderConfig(dbf);
    const std::string before = vxtest::readFile(dbf);
    // The name the restructure uses for its new table, beside the old one.
    gObstacle = dir.path() / "vxprtconfig.dbf.vxtmp";
    {
      // Restores the globals at the end of the inner block, so the second opening below runs
      // without the hook.
      struct Reset {
        ~Reset() {
          xbase::testing::rewriteStepHook = nullptr;
          gSwapsLeft = -1;
        }
      } reset;
      // With a count of 0 the hook never places the obstacle, so it must be there before the
      // opening for the first restructure to fail.
      if (obstacleAfter == 0) placeObstacle();
      gSwapsLeft = obstacleAfter;
      xbase::testing::rewriteStepHook = obstacleHook;
      xbase::WorkAreas areas;
      const data::Outcome opened =
          data::openReferenceTable(areas, dir.path(), data::referenceTable("prtconfig"));
      EXPECT_FALSE(opened.ok);
      // rfind with position 0 can match only at the start, so this checks the beginning of the
      // message and leaves its ending free.
      EXPECT_EQ(opened.message.rfind("Failed to open print configuration file.", 0), 0u) << opened.message;
      EXPECT_FALSE(areas.isOpen("prtconfig"));
    }
#ifndef _WIN32
    // Also holds after five completed swaps, so the ones already done have to be taken back, not
    // just the failing one.
    EXPECT_TRUE(vxtest::readFile(dbf) == before);
#endif
    // The obstacle has to go first, or the second opening would meet it as well. It is not empty,
    // hence remove_all.
    fs::remove_all(gObstacle);
    xbase::WorkAreas areas;
    ASSERT_TRUE(data::openReferenceTable(areas, dir.path(), data::referenceTable("prtconfig")).ok);
    // The table left behind can still be migrated: colrule is the last field added, so finding it
    // means the whole series ran.
    EXPECT_GE(areas.get("prtconfig").table().fieldIndex("colrule"), 0);
    EXPECT_EQ(areas.get("prtconfig").table().get(1, "collprefix").str(), "Coll.:    ");
  }
}
