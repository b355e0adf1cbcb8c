// Label composition over open tables: the look-ups as nearest seeks in the reference tables,
// the layout records current when a run starts, and the print selection of "VXPrint.mem".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/lookups.h"
#include "print/print_selection.h"
#include "print/table_label.h"
#include "print_tables.h"
#include "xbase/memvars.h"

namespace vx::print {
namespace {

using testing::Installation;
using testing::Row;

TEST(TableLookups, NearestSeekLeavesTheTablePositionedAndItsOrderAsItWas) {
  Installation inst("lookups");
  // A reference to the work area that the look-up itself moves, so the position and order read
  // after each call are the ones it left behind.
  xbase::WorkArea& families = inst.areas.get("families");
  // An order chosen before the look-up is made. Whatever order the seek uses, this one has to be
  // active again after each key, found or not; order() reports it in capitals.
  families.setOrder("famname");
  const FamilyLookup family = familyLookup(families);

  // FAGA is record 1 and ROSA record 2. GGGG sorts between them and stops on ROSA, while ZZZZ runs
  // off the end to position 3, one past the last record. All keys share one look-up, so each seek
  // starts from where the previous one stopped.
  struct Case {
    const char* key;
    std::optional<std::string> family;
    uint32_t recno;  // where the table is left
    bool eof;
  } cases[] = {
      {"ROSA", "Rosaceae", 2, false},
      {"FAGA", "Fagaceae", 1, false},
      {"GGGG", std::nullopt, 2, false},  // not found: on the first key after it
      {"ZZZZ", std::nullopt, 3, true},   // past the end
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = family(c.key);
    // This has to be an ASSERT: the comparison below dereferences c.family after testing only got,
    // which is valid only when both are known to agree.
    ASSERT_EQ(got.has_value(), c.family.has_value()) << c.key;
    if (got) {
      // The name comes back at its full field width of 22, padded with blanks: `Rosaceae` has 8
      // letters, so 14 blanks follow. Whoever prints it has to trim it.
      EXPECT_EQ(*got, *c.family + std::string(22 - c.family->size(), ' ')) << c.key;
    }
    EXPECT_EQ(families.eof(), c.eof) << c.key;
    EXPECT_EQ(families.recno(), c.recno) << c.key;
    EXPECT_EQ(families.order(), "FAMNAME") << c.key;
  }

  const CountryLookup country = countryLookup(inst.areas.get("countries"));
  // Country keys are passed padded to 30 characters, here 6 letters and 24 blanks.
  const auto mexico = country("MEXICO" + std::string(24, ' '));
  ASSERT_TRUE(mexico);
  // Only the first six characters are compared, so the padding of the field plays no part.
  EXPECT_EQ(mexico->statefmt.substr(0, 6), "Edo. *");
  EXPECT_FALSE(country("CHILE" + std::string(25, ' ')));
}

TEST(TableLabelSource, WorkedExampleFromTables) {
  // These settings can be followed into the expected text: ffontsize 10 becomes `\fs20`, famalign
  // `L` becomes `\ql`, and the prefixes and the word for photos appear as typed.
  Installation inst("worked", {{"fampos", "A"},
                               {"famalign", "L"},
                               {"ffontsize", 10},
                               {"ancestpos", "C"},
                               {"withprefix", "with"},
                               {"collrstyle", "N"},
                               {"comprefix", "Common name:"},
                               {"prtcommon", true},
                               {"photos", "photographs"},
                               {"addmater", "Additional material:"},
                               {"addseparat", ","},
                               {"projpos", "C"}});
  testing::appendRow(
      inst.areas.get("headings").table(),
      {{"header", "HERBARIUM OF THE EXAMPLE COLLEGE"}, {"fontsize", 10}, {"fontstyle", "B"}, {"align", "C"}});
  testing::appendRow(
      inst.areas.get("titles").table(),
      {{"title", "PLANTS OF *"}, {"fontsize", 12}, {"fontstyle", "B"}, {"align", "C"}, {"spaceafter", 60}});
  // The rows just added are record 2 of their tables. They must be current before the source is
  // made, because that is when it takes its layout.
  inst.areas.get("headings").go(2);
  inst.areas.get("titles").go(2);
  // The family code is in lower case and still finds Fagaceae. The note carries a `|DN|` value, so
  // that its two parts can be seen going to different paragraphs.
  inst.labels(
      {{{"genus", "Quercus"},         {"species", "alba"},
        {"authority", "Aa"},          {"famcode", "faga"},
        {"country", "UNITED STATES"}, {"state", "Ohio"},
        {"county", "Franklin"},       {"locality", "Along the river, 2 km N of town."},
        {"elevstr", "250 m"},         {"habitat", "Floodplain forest."},
        {"pltdesc", "Tree 20 m."},    {"note", "Common in the area. |DN| Keyed with the regional flora."},
        {"det", "C. D. Jones"},       {"detdate", "2019"},
        {"coll_first", "A. B."},      {"coll_last", "Smith"},
        {"collno", "1234"},           {"collwith", "E. F. Brown"},
        {"datecoll", "12 May 2019"},  {"common", "white oak"},
        {"latcoord", "40.12"},        {"latns", "N"},
        {"longcoord", "83.05"},       {"longew", "W"},
        {"datum", "WGS84"},           {"photos", true}}});
  // Layout is fixed at this point, but the label record is not: moving `labels` later changes what
  // the source sees, as the end of the test shows.
  const TableLabelSource source(inst.areas);
  // Changing the current heading after the source was made does not change the labels of
  // its run.
  inst.areas.get("headings").go(1);
  // The asterisk of the title is replaced by the state in capitals, giving `PLANTS OF OHIO`. The
  // `|DN|` value of the note is printed above the determiner, and only the free text reaches the
  // later note paragraph. The photos flag alone produces the line of additional material.
  EXPECT_EQ(
      source.compose(),
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc \\b HERBARIUM OF THE EXAMPLE COLLEGE\\b0 \\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs24\\qc\\sa60 \\b PLANTS OF OHIO\\b0 \\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\ql Fagaceae\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\ul Quercus\\ul0  \\ul alba\\ul0  Aa\\b0\\par }\r\n"
      "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 Keyed with the regional flora.\\line det. C. D. Jones, "
      "2019\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 \\b FRANKLIN COUNTY:\\b0  Along the river, 2 km N of town. "
      "Elev. 250 m. Floodplain forest. Tree 20 m.\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 Lat. 40.12 N  Long. 83.05 W   Datum: WGS84\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 A. B. Smith # 1234\\tab 12 May 2019\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ with E. F. Brown\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20 Common in the area.\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Common name: white oak\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Additional material: photographs.\\par }\r\n");
  // The family look-up left `families` on the family found.
  EXPECT_EQ(inst.areas.get("families").recno(), 1u);

  // No current record: nothing to compose.
  inst.areas.get("labels").skip();
  // The skip leaves the only label record, so hasCurrent turns false. compose then throws instead
  // of returning an empty text, so a caller has to ask hasCurrent first.
  EXPECT_FALSE(source.hasCurrent());
  EXPECT_THROW(source.compose(), xbase::XbaseError);
}

xbase::MemVar var(const char* name, xbase::Value v) {
  xbase::MemVar m;
  m.name = name;
  m.value = std::move(v);
  return m;
}

TEST(PrintSelection, StoredRecordsBecomeCurrentWhenTheyExist) {
  // A stored number takes effect only if it is numeric and lies between 1 and the record count:
  // with 3 headings, 7 and 0 are ignored, and so is the character value `2`. Variable names match
  // in either case.
  struct Case {
    const char* what;
    std::vector<xbase::MemVar> vars;
    uint32_t headings;  // current heading afterwards (the table has 3 records, record 1 current)
    uint32_t prtconfig;
  } cases[] = {
      {"record 2", {var("NPMEMHEADINGSREC", xbase::Value(2.0))}, 2, 1},
      {"record 3 and config 1",
       {var("nPMemHeadingsRec", xbase::Value(3.0)), var("nPMemPrtConfigRec", xbase::Value(1.0))},
       3,
       1},
      {"past the count", {var("NPMEMHEADINGSREC", xbase::Value(7.0))}, 1, 1},
      {"zero", {var("NPMEMHEADINGSREC", xbase::Value(0.0))}, 1, 1},
      {"not a number", {var("NPMEMHEADINGSREC", xbase::Value("2"))}, 1, 1},
      {"nothing stored", {var("OTHER", xbase::Value(2.0))}, 1, 1},
  };
  for (const Case& c : cases) {
    // A new installation for each case, so that no selection carries over from the one before.
    Installation inst("selection");
    xbase::WorkArea& headings = inst.areas.get("headings");
    testing::appendRow(headings.table(), {{"header", "two"}});
    testing::appendRow(headings.table(), {{"header", "three"}});
    // Record 1 is made current on purpose: an ignored value then shows as 1, an accepted one as 2
    // or 3.
    headings.go(1);
    const auto mem = inst.root / "VXPrint.mem";
    xbase::writeMemFile(mem, c.vars);
    RestorePrintSelection(inst.areas, mem);
    EXPECT_EQ(headings.recno(), c.headings) << c.what;
    EXPECT_EQ(inst.areas.get("prtconfig").recno(), c.prtconfig) << c.what;
  }

  // What the closing form writes, the next opening restores; a damaged or missing file
  // changes nothing.
  Installation inst("roundtrip");
  xbase::WorkArea& titles = inst.areas.get("titles");
  testing::appendRow(titles.table(), {{"title", "two"}});
  titles.go(2);
  const auto mem = inst.root / "VXPrint.mem";
  SavePrintSelection(inst.areas, mem);
  // Moving away first makes the check below meaningful: only the restore can bring record 2 back.
  titles.go(1);
  RestorePrintSelection(inst.areas, mem);
  EXPECT_EQ(titles.recno(), 2u);
  // Back to record 1, so that a selection wrongly applied from the damaged file would show.
  titles.go(1);
  { std::ofstream(mem, std::ios::binary | std::ios::trunc) << "\x01\x02"; }
  // The stream above is a temporary that closes at the end of its statement, so the two bytes are
  // on disk by now. Neither this call nor the next may let an exception out, as that would fail
  // the test.
  RestorePrintSelection(inst.areas, mem);
  RestorePrintSelection(inst.areas, inst.root / "missing.mem");
  EXPECT_EQ(titles.recno(), 1u);
}

}  // namespace
}  // namespace vx::print
