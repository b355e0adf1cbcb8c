// The conversion of DOS label files: the whole run through its dialogs, on FoxPro 2.x and
// dBASE III files written the way those programs wrote them, and the ways it stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/run_context.h"
#include "data/scripted_services.h"
#include "interchange/dos_convert.h"
#include "interchange_util.h"
#include "xbase/table.h"

namespace vx::interchange {
namespace {

namespace fs = std::filesystem;
using test::DosFlavour;
using test::DosRecord;
using xbase::Value;

// Character fields read back at their full width, filled with blanks, so expected values need the
// same padding. A string longer than the width would be cut.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Three DOS records, the second marked deleted.
std::vector<DosRecord> threeRecords() {
  // The values carry the quirks the conversion must deal with: leading blanks, a line break inside
  // the locality, name and authority in one field, and both coordinates in another. The coordinate
  // literal is broken after \xB0 because the digits that follow would be read as part of the hex
  // escape.
  DosRecord a;
  a.values = {{"famcode", "ASTE"},
              {"genus", "Aster"},
              {"species", "novae-angliae"},
              {"authority", "L."},
              {"infrainfo", "var. glabra (Michx.) Fern."},
              {"det", "  J. Doe"},
              {"country", "United States"},
              {"state", "Ohio"},
              {"county", "Franklin"},
              {"locality", "  Along the river\r\nnear the bridge  "},
              {"habitat", "Moist woods"},
              {"locacoord",
               "29\xB0"
               "38'N 82\xB0"
               "21'W"},
              {"elevstr", "  500 1000m "},
              {"reprostat", "fl"},
              {"collector", "John Smith, Jr."},
              {"collno", "123"},
              {"collwith", "A. Jones"},
              {"datecoll", "June 5, 1995"},
              {"sheets", "2"},
              {"cultcode", "T"},
              {"proofed", "T"},
              {"note", "A ^note~ kept"}};
  // Sits between the two live records, so a record's number in the DOS file differs from its place
  // among the appended ones.
  DosRecord gone;
  gone.deleted = true;
  gone.values = {{"genus", "Deleted"}, {"collno", "999"}};
  DosRecord c;
  // The counterpart of the first record: a township description in place of coordinates, an
  // elevation without a unit, initials before the surname, and F in both flags.
  c.values = {{"genus", "Quercus"},
              {"species", "alba"},
              {"locacoord", "T10S R20E S14"},
              {"elevstr", "  100       "},
              {"collector", "K. D. Smith"},
              {"collno", "124"},
              {"cultcode", "F"},
              {"proofed", "F"}};
  return {a, gone, c};
}

// Each test gets its own installation in a scratch directory: the installed tables in pdata, and
// in data a label file with two records, which is the active one. Tests compare against those two
// records to see whether anything was appended.
class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    test::copyInstalledTables(tmp / "pdata");
    fs::create_directories(tmp / "data");
    xbase::WorkAreas setup;
    xbase::WorkArea& labels = test::newLabelFile(setup, tmp / "data", "herbarium");
    test::appendRecord(labels, {{"genus", Value("Existing1")}, {"collno", Value("1")}});
    test::appendRecord(labels, {{"genus", Value("Existing2")}, {"collno", Value("2")}});
    // The conversion opens the same files through its own work areas, so the ones used for the
    // set-up are closed first.
    setup.closeAll();
    // The directories are joined to file names as plain strings, so each must end in a slash.
    ctx.BaseDir = tmp.dir();
    ctx.BasePrgDir = tmp.dir() + "prg/";
    ctx.BasePDataDir = tmp.dir() + "pdata/";
    ctx.BaseDataDir = tmp.dir() + "data/";
    ctx.MnVelloxFile = "herbarium";
  }

  // Writes the table, and its memo file beside it, into the data directory. Two flavours used in
  // one test need different names to keep their files apart.
  fs::path dosFile(DosFlavour flavour, const std::vector<DosRecord>& records,
                   const std::string& name = "old.vxb") {
    fs::path p = tmp / "data" / name;
    test::writeDosTable(p, flavour, test::dosLabelLayout(), records);
    return p;
  }

  std::string labelPath() const { return (tmp / "data" / "herbarium.vxw").string(); }

  // Declared first and so destroyed last: the work areas below are gone before the scratch
  // directory is.
  test::ScratchDir tmp;
  data::RunContext ctx;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
};

// Both flavours hold the same records and must give the same result, so one set of expectations
// serves both. Each pass starts from a label file with two records, which is why the new ones are
// always 3 and 4.
TEST_F(Conversion, AppendsTheLiveRecordsAfterTheExistingOnesInOrder) {
  for (DosFlavour flavour : {DosFlavour::FoxPro2, DosFlavour::DBase3}) {
    SCOPED_TRACE(flavour == DosFlavour::FoxPro2 ? "FoxPro 2.x with FPT" : "dBASE III with DBT");
    const fs::path dos =
        dosFile(flavour, threeRecords(), flavour == DosFlavour::FoxPro2 ? "fox.vxb" : "dbase.vxb");
    ctx.MnVelloxFile = "herbarium";
    // Hides the fixture's services, so each pass has its own script of answers and its own list of
    // dialogs and messages.
    data::ScriptedServices ui;
    // Answers are used in the order they are scripted: the label file is asked for first, the DOS
    // file second.
    ui.pickFile(labelPath()).pickFile(dos.string());
    const ConversionResult r = VelloxToWin(ctx, areas, ui.services());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(areas.aliases().empty());  // all tables closed
    EXPECT_EQ(ctx.MnVelloxFile, "herbarium");
    // Deleted records count as read: 3 read is 2 appended and 1 skipped.
    EXPECT_EQ(r.read, 3u);
    EXPECT_EQ(r.appended, 2u);
    EXPECT_EQ(r.skipped, 1u);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].title, kDosDialogTitle);
    EXPECT_EQ(ui.dialogs[1].prompt, kDosDialogPrompt);
    EXPECT_EQ(ui.dialogs[1].types, std::vector<std::string>{"vxb"});
    EXPECT_EQ(ui.dialogs[1].startDirectory, ctx.BaseDataDir);

    // The DOS file is only read.
    auto old = xbase::Table::open(dos, true);
    EXPECT_EQ(old->recordCount(), 3u);

    xbase::WorkArea& labels = test::openLabels(areas, tmp / "data", "herbarium");
    const xbase::Table& t = labels.table();
    ASSERT_EQ(t.recordCount(), 4u);
    EXPECT_EQ(t.get(1, "genus").str(), padded("Existing1", 22));
    EXPECT_EQ(t.get(2, "genus").str(), padded("Existing2", 22));

    auto text = [&](uint32_t rec, const char* f) { return t.get(rec, f).str(); };
    // Record 3 from the first DOS record.
    EXPECT_EQ(text(3, "famcode"), "ASTE");
    EXPECT_EQ(text(3, "genus"), padded("Aster", 22));
    EXPECT_EQ(text(3, "species"), padded("novae-angliae", 22));
    // One DOS field is split in three: the rank, the epithet, and all the rest as its authority.
    // With no second rank in the text, the second authority stays blank.
    EXPECT_EQ(text(3, "rank1"), padded("var.", 7));
    EXPECT_EQ(text(3, "infra1"), padded("glabra", 50));
    EXPECT_EQ(text(3, "infra1auth"), padded("(Michx.) Fern.", 80));
    EXPECT_EQ(text(3, "infra2auth"), std::string(80, ' '));
    EXPECT_EQ(text(3, "det"), padded("J. Doe", 70));
    // Blanks at both ends go, but the line break inside stays. Memo fields have no fixed width, so
    // no padding is expected.
    EXPECT_EQ(text(3, "locality"), "Along the river\r\nnear the bridge");
    EXPECT_EQ(text(3, "habitat"), "Moist woods");
    // The single coordinate field is split into latitude and longitude, and the hemisphere letters
    // move to fields of their own.
    EXPECT_EQ(text(3, "latcoord"), padded("29\xB0"
                                          "38'",
                                          14));
    EXPECT_EQ(text(3, "latns"), "N");
    EXPECT_EQ(text(3, "longcoord"), padded("82\xB0"
                                           "21'",
                                           15));
    EXPECT_EQ(text(3, "longew"), "W");
    // Text that was understood as coordinates is not kept a second time as a township description.
    EXPECT_EQ(text(3, "str"), std::string(30, ' '));
    // The two numbers become a range, the thousands get a comma, and the unit m is written out
    // with its blank and full stop.
    EXPECT_EQ(text(3, "elevstr"), padded("500-1,000 m.", 18));
    EXPECT_EQ(text(3, "reprostat"), "FL ");
    EXPECT_EQ(text(3, "coll_first"), padded("John", 25));
    // The suffix after the comma stays with the surname instead of being taken for the last name
    // itself.
    EXPECT_EQ(text(3, "coll_last"), padded("Smith, Jr.", 150));
    EXPECT_EQ(text(3, "collno"), padded("123", 12));
    EXPECT_EQ(text(3, "datecoll"), padded("June 5, 1995", 40));
    EXPECT_EQ(t.get(3, "sheets").num(), 2);
    EXPECT_TRUE(t.get(3, "cultcode").logical());
    EXPECT_EQ(text(3, "proofed"), "T");
    // Style markers are removed from the infraspecific text only.
    EXPECT_EQ(text(3, "note"), "A ^note~ kept");
    // Compares the stored byte, so a flag left blank fails here instead of passing as false.
    for (const char* flag : {"fieldalc", "photos", "dna", "spirit", "wood", "living"})
      EXPECT_EQ(t.record(3).raw(t.fieldIndex(flag)), "F") << flag;
    EXPECT_EQ(text(3, "common"), std::string(150, ' '));

    // Record 4 from the third; the deleted one is skipped.
    EXPECT_EQ(text(4, "genus"), padded("Quercus", 22));
    // Township text is no latitude and longitude, so it goes whole into str and the coordinate
    // fields stay blank.
    EXPECT_EQ(text(4, "str"), padded("T10S R20E S14", 30));
    EXPECT_EQ(text(4, "latcoord"), std::string(14, ' '));
    EXPECT_EQ(text(4, "elevstr"), std::string(18, ' '));  // blank unit position
    EXPECT_EQ(text(4, "coll_first"), padded("K. D.", 25));
    EXPECT_EQ(text(4, "coll_last"), padded("Smith", 150));
    // The DOS flag F turns into a blank, not into the letter F; only T is carried over as it is.
    EXPECT_EQ(text(4, "proofed"), " ");
    EXPECT_FALSE(t.get(4, "cultcode").logical());
    EXPECT_FALSE(t.isDeleted(3));
    EXPECT_FALSE(t.isDeleted(4));

    // The index orders took the new records in.
    EXPECT_TRUE(labels.check().empty());
    // Moves through the index instead of by record number, so it reaches record 4 only if the new
    // keys are in the order.
    labels.setOrder("collno");
    labels.goBottom();
    EXPECT_EQ(labels.recno(), 4u);

    // Back to two records for the next flavour.
    areas.closeAll();
    fs::remove(tmp / "data" / "herbarium.vxw");
    fs::remove(tmp / "data" / "herbarium.fpt");
    fs::remove(tmp / "data" / "herbarium.cdx");
    xbase::WorkAreas setup;
    xbase::WorkArea& again = test::newLabelFile(setup, tmp / "data", "herbarium");
    test::appendRecord(again, {{"genus", Value("Existing1")}});
    test::appendRecord(again, {{"genus", Value("Existing2")}});
  }
}

// The new file becomes the active one by its bare name, without directory or extension. It holds
// just the two live DOS records, in the full label structure of 57 fields.
TEST_F(Conversion, IntoANewLabelFileThatBecomesActive) {
  const fs::path dos = dosFile(DosFlavour::FoxPro2, threeRecords());
  ui.pressNew().typeName("Fresh").pickFile(dos.string());
  ASSERT_TRUE(VelloxToWin(ctx, areas, ui.services()));
  EXPECT_EQ(ctx.MnVelloxFile, "Fresh");
  xbase::WorkArea& labels = test::openLabels(areas, tmp / "data", "Fresh");
  EXPECT_EQ(labels.recordCount(), 2u);
  EXPECT_EQ(labels.table().fields().size(), 57u);
}

// Three ways to stop early, run on one context. The last one clears the active file name, so it
// has to come after the checks that expect "herbarium". The count at the end covers all three.
TEST_F(Conversion, StopsWithoutChangesWhenADialogIsCancelled) {
  // The DOS dialog cancelled: silent, the label file chosen stays the active one.
  ui.pickFile(labelPath()).cancelDialog();
  EXPECT_FALSE(VelloxToWin(ctx, areas, ui.services()));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ctx.MnVelloxFile, "herbarium");
  EXPECT_TRUE(areas.aliases().empty());

  // A DOS file name of no file: silent too.
  data::ScriptedServices missing;
  missing.pickFile(labelPath()).pickFile((tmp / "data" / "none.vxb").string());
  const ConversionResult r = VelloxToWin(ctx, areas, missing.services());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(missing.messages.empty());
  // The user sees no message, but the result still carries the reason for the caller.
  EXPECT_EQ(r.message, kDosFileMissing);

  // The label-file dialog cancelled: the "file needed" screen, no file active afterwards.
  data::ScriptedServices ui2;
  ui2.cancelDialog();
  EXPECT_FALSE(VelloxToWin(ctx, areas, ui2.services()));
  EXPECT_EQ(ui2.noFileScreens, 1);
  EXPECT_TRUE(ui2.messages.empty());
  EXPECT_EQ(ctx.MnVelloxFile, "");
  EXPECT_EQ(ui2.dialogs.size(), 1u);

  EXPECT_EQ(test::openLabels(areas, tmp / "data", "herbarium").recordCount(), 2u);
}

TEST_F(Conversion, TellsWhyItCouldNotStart) {
  // A table of the installation is missing: the opening's own message.
  fs::remove(tmp / "pdata" / "vxgenera.dbf");
  // No answer is scripted for the DOS dialog: the run is expected to end at opening the installed
  // tables, before a DOS file matters.
  ui.pickFile(labelPath());
  EXPECT_FALSE(VelloxToWin(ctx, areas, ui.services()));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Failed to open genus file.");
  EXPECT_TRUE(areas.aliases().empty());
  // Put back so that the second part gets past the opening and fails on the DOS file alone.
  test::copyInstalledTables(tmp / "pdata");

  // A DOS file that is no table.
  const fs::path junk = tmp / "data" / "junk.vxb";
  test::writeFile(junk, std::string(100, '\x07'));
  data::ScriptedServices ui2;
  ui2.pickFile(labelPath()).pickFile(junk.string());
  EXPECT_FALSE(VelloxToWin(ctx, areas, ui2.services()));
  ASSERT_EQ(ui2.messages.size(), 1u);
  // The message must name the file that was refused, so the user knows which choice to change.
  EXPECT_NE(ui2.messages[0].text.find("junk.vxb"), std::string::npos) << ui2.messages[0].text;
  EXPECT_EQ(ui2.messages[0].icon, data::Icon::Error);
  EXPECT_EQ(test::openLabels(areas, tmp / "data", "herbarium").recordCount(), 2u);
}

TEST_F(Conversion, AnUnreadableRecordStopsItBeforeAnythingIsAppended) {
  std::vector<DosRecord> records = threeRecords();
  // Gives the third record a memo of its own, the last one in the memo file, so that cutting the
  // end damages this record and leaves the first readable.
  records[2].values["note"] = "the last memo";
  const fs::path dos = dosFile(DosFlavour::FoxPro2, records);
  // Cut the memo file short: the third record's note now points past its end.
  fs::path fpt = dos;
  fpt.replace_extension(".fpt");
  std::string memo = test::readFile(fpt);
  // Only the tail goes; the table itself still opens, and the fault shows when the third record is
  // read.
  test::writeFile(fpt, memo.substr(0, memo.size() - 64));

  ui.pickFile(labelPath()).pickFile(dos.string());
  const ConversionResult r = VelloxToWin(ctx, areas, ui.services());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& text = ui.messages[0].text;
  // The number counts deleted records too, so it is the record's place in the DOS file: 3, though
  // it is the second live one. The first record was readable, yet it must not be appended either.
  EXPECT_NE(text.find("record 3 of the DOS file"), std::string::npos) << text;
  EXPECT_NE(text.find("Nothing was appended"), std::string::npos) << text;
  EXPECT_EQ(r.appended, 0u);
  EXPECT_EQ(test::openLabels(areas, tmp / "data", "herbarium").recordCount(), 2u);
}

// Unlike the unreadable memo, every DOS record can be read here; the refusal comes from an order
// of the label file.
TEST_F(Conversion, AFailureHalfWayAppendsNothing) {
  // A candidate order refuses a second "Quercus": the third DOS record cannot be appended.
  {
    // A block of its own, so that these work areas are gone before the conversion opens the label
    // file.
    xbase::WorkAreas setup;
    xbase::WorkArea& labels = test::openLabels(setup, tmp / "data", "herbarium");
    test::appendRecord(labels, {{"genus", Value("Quercus")}});
    xbase::OrderDef unique;
    unique.name = "onegenus";
    unique.keyExpr = "UPPER(genus)";
    // A candidate order refuses a second record with the same key. "Quercus" is added first, which
    // leaves the file with three records.
    unique.candidate = true;
    labels.buildOrder(unique);
  }
  std::vector<DosRecord> records = threeRecords();
  records[1].deleted = false;  // "Deleted" now goes in too, then "Quercus" fails
  const fs::path dos = dosFile(DosFlavour::FoxPro2, records);
  ui.pickFile(labelPath()).pickFile(dos.string());
  const ConversionResult r = VelloxToWin(ctx, areas, ui.services());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.appended, 0u);
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& text = ui.messages[0].text;
  EXPECT_NE(text.find("record 3 of the DOS file"), std::string::npos) << text;
  EXPECT_NE(text.find("Nothing was appended to " + labelPath()), std::string::npos) << text;
  EXPECT_TRUE(areas.aliases().empty());
  // Still the three from before. Had the records ahead of the refused one been kept, there would
  // be five.
  EXPECT_EQ(test::openLabels(areas, tmp / "data", "herbarium").recordCount(), 3u);
}

// Calls the record conversion directly, without dialogs. An elevation held as a number, or a table
// without the field, must leave the elevation blank and still convert the rest of the record.
TEST_F(Conversion, ElevationOnlyFromACharacterField) {
  xbase::WorkArea& labels = test::newLabelFile(areas, tmp / "data", "elev");
  const std::vector<test::DosField> withNumber = {{"genus", 'C', 22}, {"elevstr", 'N', 5}};
  const std::vector<test::DosField> without = {{"genus", 'C', 22}};
  DosRecord r;
  r.values = {{"genus", "Acer"}, {"elevstr", "500"}};
  for (const auto* layout : {&withNumber, &without}) {
    // Both passes write to the same path; the table opened below goes out of scope at the end of a
    // pass, before the next one overwrites the file.
    const fs::path p = tmp / "data" / "e.vxb";
    test::writeDosTable(p, DosFlavour::FoxPro2, *layout, {r});
    auto old = xbase::Table::open(p, true);
    ConversionResult res = ConvertDosRecords(*old, labels);
    ASSERT_TRUE(res.ok) << res.message;
    // The label file grows by one record a pass, so the record count is the number of the newest
    // one.
    EXPECT_EQ(labels.table().get(labels.recordCount(), "elevstr").str(), std::string(18, ' '));
    EXPECT_EQ(labels.table().get(labels.recordCount(), "genus").str(), padded("Acer", 22));
  }
}

}  // namespace
}  // namespace vx::interchange
