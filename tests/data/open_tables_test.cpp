/*
 * Runs data::OpenVXBFiles, data::VXPurgeDeleted and the hooks from data::labelFileHooks against
 * real files in a temporary directory. Install writes the directories and tables and fills a
 * RunContext; its open() loads the tables into one WorkAreas, where the tests then look them up by
 * alias. The purge tests work on those same areas, so they call open() first. Questions and
 * messages pass through ScriptedServices, which takes queued answers and keeps the messages for
 * checking. The hooks test uses WorkAreas of its own on the directory that Install made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "data/open_tables.h"
#include "data/purge.h"
#include "data/ref_tables.h"
#include "data/scripted_services.h"
#include "pdata_fixture_util.h"
#include "support/test_support.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace vx;
using data::Button;
using xbase::Value;

namespace {

// Character fields come back padded with blanks to their full width, so short literals are
// compared through this: "Abies" in a 22-wide field ends in 17 blanks.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A data directory with the label file "herb" (three records) and a program-data directory.
struct Install {
  // Members are destroyed in reverse order, so areas and its open tables go before the directory
  // that holds their files.
  vxtest::TempDir dir;
  data::RunContext ctx;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;

  explicit Install(const std::vector<std::string>& skip = {}) {
    fs::create_directories(dir.path() / "data");
    vxtest::writePdataTables(dir.path() / "pdata", skip);
    {
      // The surrounding block ends this handle's life before open() needs the same file.
      auto labels = data::CreateVXWFile(dir.path() / "data", "herb.vxw");
      for (const char* genus : {"Quercus", "Abies", "Pinus"}) {
        // Record numbers follow the list, 1 Quercus, 2 Abies, 3 Pinus, and the purge tests rely on
        // them.
        uint32_t r = labels->appendBlank();
        labels->table().set(r, "genus", Value(genus));
      }
    }
    ctx.BaseDataDir = vxtest::dirText(dir.path() / "data");
    ctx.BasePDataDir = vxtest::dirText(dir.path() / "pdata");
    ctx.MnVelloxFile = "herb";
  }
  // The opening's message: "" when every table opened.
  std::string open() {
    const data::Outcome r = data::OpenVXBFiles(areas, ctx, ui.services());
    // An empty message and ok must go together; that is why callers can compare the returned text
    // alone.
    EXPECT_EQ(r.ok, r.message.empty()) << r.message;
    return r.message;
  }
  fs::path pdata(const std::string& f) const { return dir.path() / "pdata" / f; }
};

}  // namespace

TEST(OpenVXBFiles, OpensTwelveTablesInOrderAndPositionsThem) {
  Install in;
  ASSERT_EQ(in.open(), "");
  // The sequence counts as well as the names: the next test derives from it how many areas are
  // open when a given table fails.
  EXPECT_EQ(in.areas.aliases(), (std::vector<std::string>{"labels", "templabels", "taxa", "genera",
                                                          "families", "countries", "regions", "prtconfig",
                                                          "headings", "titles", "footingspr", "footingsin"}));
  auto& labels = in.areas.get("labels");
  // No order is set for the label file, and it stands on the last of the three records that
  // Install wrote.
  EXPECT_EQ(labels.order(), "");
  EXPECT_EQ(labels.recno(), 3u);
  auto& temp = in.areas.get("templabels");
  // The fixture writes no templabels.dbf, so both records come from the opening itself.
  EXPECT_EQ(temp.recordCount(), 2u);
  EXPECT_EQ(temp.recno(), 2u);
  EXPECT_EQ(temp.orders().size(), 5u);
  // Reference tables: first order, first record in it.
  auto& taxa = in.areas.get("taxa");
  EXPECT_EQ(taxa.order(), "FAMCODE");
  // Abies has code 100 and Quercus 220, so the order puts Abies first although Quercus is record
  // 1.
  EXPECT_EQ(rtrim(taxa.get("genus").str()), "Abies");
  auto& families = in.areas.get("families");
  EXPECT_EQ(families.order(), "FAMCODE");
  EXPECT_EQ(in.areas.get("prtconfig").recno(), 1u);
  EXPECT_TRUE(in.ui.messages.empty());
}

TEST(OpenVXBFiles, MissingTableStopsTheOpeningWithItsMessage) {
  struct Case {
    const char* file;
    const char* message;
    // Number of areas opened ahead of the failing one: 2 for the taxa table (labels and
    // templabels), then one more for each later table.
    size_t openBefore;
  } cases[] = {
      {"vxtaxa.dbf", "Failed to open taxa file.", 2},
      {"vxgenera.dbf", "Failed to open genus file.", 3},
      {"vxfamily.dbf", "Failed to open family file.", 4},
      {"vxcountry.dbf", "Failed to open country file.", 5},
      {"vxregions.dbf", "Failed to open regions file.", 6},
      {"vxprtconfig.dbf", "Failed to open print configuration file.", 7},
      {"vxheadings.dbf", "Failed to open headings file.", 8},
      {"vxtitles.dbf", "Failed to open titles file.", 9},
      {"VXFootingsPr.dbf", "Failed to open footings file VXFootingsPr.", 10},
      {"VXFootingsIn.dbf", "Failed to open footings file VXFootingsIn.", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Install in({c.file});
    EXPECT_EQ(in.open(), c.message);
    EXPECT_EQ(in.areas.aliases().size(), c.openBefore);
  }
  // A later opening does not trip over the tables the failed one left open.
  Install in({"vxgenera.dbf"});
  // Three areas (labels, templabels and taxa) stay open in the same WorkAreas when the second
  // open() starts.
  EXPECT_EQ(in.open(), "Failed to open genus file.");
  // writePdataTables writes a whole set, so it fills a second directory and just the absent file
  // is copied over; the tables already open are not rewritten.
  vxtest::writePdataTables(in.dir.path() / "pdata2");
  fs::copy_file(in.dir.path() / "pdata2" / "vxgenera.dbf", in.pdata("vxgenera.dbf"));
  EXPECT_EQ(in.open(), "");
  // Twelve, not fifteen: the three areas left from the failed run are not added a second time.
  EXPECT_EQ(in.areas.aliases().size(), 12u);
}

TEST(OpenVXBFiles, UnreadableTableNamesTheFileAndTheProblem) {
  Install in;
  { vxtest::writeFile(in.pdata("vxgenera.dbf"), "not a table"); }
  std::string msg = in.open();
  // rfind at position 0 tests the start of the text only. A damaged file gives the same sentence
  // as a missing one, with the file name and the problem after it.
  EXPECT_EQ(msg.rfind("Failed to open genus file.", 0), 0u) << msg;
  EXPECT_NE(msg.find("vxgenera.dbf"), std::string::npos) << msg;
}

TEST(OpenVXBFiles, TemplateTableIsCreatedOrFilledToTwoRecords) {
  {
    Install in;
    ASSERT_EQ(in.open(), "");
    EXPECT_TRUE(fs::exists(in.pdata("templabels.dbf")));
    EXPECT_EQ(in.areas.get("templabels").table().fields().size(), 57u);
  }
  {
    Install in;
    {
      // One record is one too few. The block closes the file before open() reaches for it.
      auto t = xbase::WorkArea::create(in.pdata("templabels.dbf"), "templabels", data::labelCreationFields());
      t->appendBlank();
    }
    ASSERT_EQ(in.open(), "");
    auto& temp = in.areas.get("templabels");
    // The existing record is kept in the count and one is added, 1 + 1 = 2, with the pointer on
    // the second.
    EXPECT_EQ(temp.recordCount(), 2u);
    EXPECT_EQ(temp.recno(), 2u);
    EXPECT_EQ(temp.table().fields().size(), 57u);
  }
}

TEST(OpenVXBFiles, ReferenceMigrationsAndBuiltOrders) {
  // These five are held back from the fixture and written below in older layouts, so that the
  // opening has something to migrate.
  Install in({"vxcountry.dbf", "vxprtconfig.dbf", "vxheadings.dbf", "VXFootingsPr.dbf", "vxfamily.dbf"});
  // An older country table without the format fields, a print configuration without
  // cnumnone and the project fields, headings with a narrower shading, project footings
  // without their separator line and families without their APG order.
  vxtest::writeTable(in.pdata("vxcountry.dbf"),
                     {{"country", 'C', 25}, {"statediv", 'C', 30}, {"countydiv", 'C', 30}},
                     {{"Mexico", "Estado de la Republica Mexicana", "Municipio"}});
  vxtest::writeTable(in.pdata("vxprtconfig.dbf"), {{"report", 'C', 40}}, {{"richtext_file"}, {"other"}});
  vxtest::writeTable(in.pdata("vxheadings.dbf"), {{"header", 'C', 100}, {"shading", 'N', 2}},
                     {{"", "0"}, {"HERBARIUM", "15"}});
  vxtest::writeTable(in.pdata("VXFootingsPr.dbf"), {{"footer", 'C', 100}}, {{""}, {"Project"}});
  vxtest::writeTable(in.pdata("vxfamily.dbf"),
                     {{"famcode", 'C', 4}, {"family", 'C', 22}, {"famstd", 'C', 4}, {"famcol", 'C', 1}},
                     {{"001", "Amborellaceae", "001", ""}, {"P12", "Aspleniaceae", "P12", ""}});
  ASSERT_EQ(in.open(), "");
  auto& headings = in.areas.get("headings").table();
  EXPECT_EQ(headings.fields()[headings.requireField("shading")].length, 4);
  // Widening from N(2) to N(4) must right-align the digits again, so the raw field reads two
  // blanks and 15.
  EXPECT_EQ(headings.record(2).raw(headings.requireField("shading")), "  15");
  EXPECT_EQ(headings.get(2, "shading").num(), 15);
  auto& footings = in.areas.get("footingspr").table();
  for (const char* f : {"seplinewn", "seplinesp"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(footings.fields()[footings.requireField(f)].length, 2);
    // A numeric field that the migration adds holds a written zero, not blanks.
    EXPECT_EQ(footings.record(2).raw(footings.requireField(f)), " 0");
  }
  auto& families = in.areas.get("families").table();
  EXPECT_EQ(families.fields()[families.requireField("apgorder")].length, 25);
  auto& countries = in.areas.get("countries").table();
  EXPECT_EQ(countries.fields()[countries.requireField("country")].length, 30);
  // statefmt starts as a copy of statediv cut to 25 characters: 23 up to the blank after
  // "Republica", then "Me".
  EXPECT_EQ(countries.get(1, "statefmt").str(), "Estado de la Republica Me");
  EXPECT_EQ(rtrim(countries.get(1, "countyfmt").str()), "Municipio");
  auto& prt = in.areas.get("prtconfig").table();
  // Two records, because the defaults must reach each existing record and not just the first.
  for (uint32_t r = 1; r <= 2; ++r) {
    EXPECT_EQ(rtrim(prt.get(r, "cnumnone").str()), "[s.n.]");
    EXPECT_EQ(rtrim(prt.get(r, "geouncpfx").str()), "Uncertainty:");
    EXPECT_TRUE(prt.get(r, "prtcommon").logical());
    EXPECT_EQ(prt.get(r, "ffontsize").num(), 10);
  }
  // famstdno: "*" for the leading P sorts the pteridophytes first.
  auto& fam = in.areas.get("families");
  // As plain text 001 sorts before P12, and Amborellaceae is also record 1, so landing on P12
  // shows the order's own key at work.
  fam.setOrder("famstdno");
  fam.goTop();
  EXPECT_EQ(rtrim(fam.get("famstd").str()), "P12");
}

TEST(OpenVXBFiles, CountryIsACandidateOrder) {
  Install in;
  ASSERT_EQ(in.open(), "");
  auto& countries = in.areas.get("countries");
  uint32_t r = countries.appendBlank();
  // The fixture already holds "Mexico", so the key is unique without regard to letter case.
  EXPECT_THROW(countries.table().set(r, "country", Value("MEXICO")), xbase::KeyViolation);
  // A refused value must leave the new record as it was, blank.
  EXPECT_EQ(rtrim(countries.table().get(r, "country").str()), "");
}

TEST(Purge, AsksPerTableAndKeepsOnlyUnmarkedRecords) {
  Install in;
  ASSERT_EQ(in.open(), "");
  auto& labels = in.areas.get("labels").table();
  // The two texts differ so that the raw memo file can be searched below for what went and what
  // stayed.
  labels.set(1, "note", Value("memo of a record that goes"));
  labels.set(2, "note", Value("memo of a record that stays"));
  labels.setDeleted(1, true);
  labels.setDeleted(3, true);
  in.areas.get("headings").table().setDeleted(2, true);
  in.areas.get("titles").table().setDeleted(2, true);
  // Answers are used in the order of the questions: labels, headings, titles. The last No keeps
  // the marked title.
  in.ui.answer(Button::Yes).answer(Button::Yes).answer(Button::No);
  const data::PurgeResult purged = data::VXPurgeDeleted(in.areas, "herb", in.ui.services());
  EXPECT_TRUE(purged.ok);
  EXPECT_EQ(purged.tablesPurged, 2u);  // labels and headings; titles answered No
  // Two label records and one heading.
  EXPECT_EQ(purged.recordsRemoved, 3u);
  ASSERT_EQ(in.ui.messages.size(), 3u);
  EXPECT_EQ(in.ui.messages[0].text, "Purge 2 records marked for deletion in herb?");
  EXPECT_EQ(in.ui.messages[0].title, "Purge deleted records?");
  EXPECT_EQ(in.ui.messages[0].icon, data::Icon::Question);
  EXPECT_EQ(in.ui.messages[0].buttons, data::Buttons::YesNo);
  for (const auto& m : in.ui.messages) EXPECT_EQ(m.defaultButton, Button::No) << m.text;
  EXPECT_EQ(in.ui.messages[1].text, "Purge 1 records marked for deletion in Headings file?");
  EXPECT_EQ(in.ui.messages[2].text, "Purge 1 records marked for deletion in Titles file?");
  // Fetched again, because labels refers to the table as it was before the purge rewrote it.
  auto& after = in.areas.get("labels");
  ASSERT_EQ(after.recordCount(), 1u);
  // Abies was record 2 and moves up to 1: a purge renumbers the records that stay.
  EXPECT_EQ(rtrim(after.table().get(1, "genus").str()), "Abies");
  EXPECT_EQ(after.table().get(1, "note").str(), "memo of a record that stays");
  EXPECT_TRUE(after.check().empty());
  EXPECT_EQ(in.areas.get("headings").recordCount(), 1u);
  EXPECT_EQ(in.areas.get("titles").recordCount(), 2u);  // answered No
  // The memo file holds only the live text.
  auto memo = after.table().memoPath();
  ASSERT_TRUE(memo);
  std::ifstream f(*memo, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Reading through the table would not show stale text that no record points to, hence the search
  // in the raw bytes.
  EXPECT_EQ(bytes.find("that goes"), std::string::npos);
  EXPECT_NE(bytes.find("that stays"), std::string::npos);
}

TEST(Purge, AFailedPurgeIsToldAndLeavesTheTableWhole) {
  Install in;
  ASSERT_EQ(in.open(), "");
  auto& labels = in.areas.get("labels").table();
  labels.setDeleted(2, true);
  // The purge writes its new table beside the old one; a directory in that place stops it.
  fs::create_directory(in.dir.path() / "data" / "herb.vxw.vxtmp");
  // The user agrees, so the failure comes from the work and not from the answer.
  in.ui.answer(Button::Yes);
  const data::PurgeResult purged = data::VXPurgeDeleted(in.areas, "herb", in.ui.services());
  EXPECT_FALSE(purged.ok);
  EXPECT_EQ(purged.tablesPurged, 0u);
  EXPECT_EQ(purged.recordsRemoved, 0u);
  // The first message is the question, the second the error, whose text is also returned in the
  // result.
  ASSERT_EQ(in.ui.messages.size(), 2u);
  EXPECT_EQ(in.ui.messages[1].icon, data::Icon::Error);
  EXPECT_NE(in.ui.messages[1].text.find("could not be purged"), std::string::npos);
  EXPECT_EQ(purged.message, in.ui.messages[1].text);
  auto& after = in.areas.get("labels");
  EXPECT_EQ(after.recordCount(), 3u);
  // The mark must survive as well, so that the purge can be tried again.
  EXPECT_TRUE(after.table().isDeleted(2));
  EXPECT_TRUE(after.check().empty());
}

TEST(Purge, NoMarkedRecordsNoQuestion) {
  Install in;
  ASSERT_EQ(in.open(), "");
  // No answer is queued: with nothing marked, the purge must succeed without asking.
  EXPECT_TRUE(data::VXPurgeDeleted(in.areas, "herb", in.ui.services()));
  EXPECT_TRUE(in.ui.messages.empty());
}

TEST(LabelFileHooks, NewFileReplacesTheOldTableMemoAndIndexInAnyLetterCase) {
  Install in;
  fs::path data = in.dir.path() / "data";
  // The earlier file's companions, as copied from Windows.
  {
    // Opening builds the index. The areas end with the block, so the files are closed before they
    // are renamed.
    xbase::WorkAreas areas;
    ASSERT_EQ(data::openLabelFile(areas, data, "herb").message, "");
  }
  // Through another name: Windows may take a rename that only changes letter case for none.
  auto respell = [&](const char* from, const char* to) {
    fs::rename(data / from, data / "respelling");
    fs::rename(data / "respelling", data / to);
  };
  respell("herb.cdx", "HERB.CDX");
  respell("herb.fpt", "Herb.FPT");
  respell("herb.vxw", "HERB.VXW");
  xbase::WorkAreas areas;
  auto hooks = data::labelFileHooks(areas);
  ASSERT_EQ(hooks.create(vxtest::dirText(data), "herb.vxw").message, "");
  EXPECT_FALSE(vxtest::hasEntrySpelt(data, "HERB.CDX"));
  // The memo is replaced with the table, under its own spelling: a new, empty memo file.
  EXPECT_FALSE(vxtest::hasEntrySpelt(data, "herb.fpt"));
  // A FoxPro memo file with no text in it is just its 512-byte header.
  EXPECT_EQ(fs::file_size(data / "Herb.FPT"), 512u);
  // The table itself is replaced under its own spelling, not joined by a second one.
  EXPECT_TRUE(vxtest::hasEntrySpelt(data, "HERB.VXW"));
  EXPECT_FALSE(vxtest::hasEntrySpelt(data, "herb.vxw"));
  ASSERT_EQ(hooks.open(vxtest::dirText(data), "herb").message, "");
  auto& labels = areas.get("labels");
  EXPECT_EQ(labels.recordCount(), 0u);
  // With HERB.CDX gone, the opening has to build these five orders anew on the empty table.
  EXPECT_EQ(labels.orders().size(), 5u);
  EXPECT_TRUE(labels.check().empty());
}
