// The check before printing: each check of one record against small reference lists, the
// collector runs across records, and the label height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/label_layout.h"
#include "interchange/batch_check.h"
#include "interchange/dwc_values.h"
#include "print/field_map.h"

namespace vx::interchange {
namespace {

using print::FieldMap;

// The lists the checks look names up in. Keys are in capitals while the labels below use mixed
// case, so a lookup must fold case before it compares. Keys of several parts are joined with \x1f,
// from the widest part to the narrowest.
CheckReferences smallLists() {
  CheckReferences r;
  r.haveGenera = r.haveTaxa = r.haveFamilies = r.haveCountries = true;
  // Lichena is a known genus with an empty family, so it passes under any family code of the list;
  // Quercus and Solidago each tie the record to one code.
  r.generaFamily = {{"QUERCUS", "FAGA"}, {"SOLIDAGO", "403"}, {"LICHENA", ""}};
  // The literal is broken after \x1f because a hex escape takes in every hex digit that follows:
  // joined up, the A and B of ALBA would become part of the escape. The F of FRANKLIN would do the
  // same further down.
  r.taxa = {
      "QUERCUS\x1f"
      "ALBA"};
  r.families = {"FAGA", "403", "403*"};
  // Both codes stand in the family list; this pair makes 403* count as 403 when the family of a
  // genus is compared.
  r.familyAlt = {{"403*", "403"}};
  r.countries = {"UNITED STATES", "MEXICO", "FIJI"};
  // Mexico is a known country but is not here, so a state such as Oaxaca goes unchecked instead of
  // being reported.
  r.regionCountries = {"UNITED STATES"};
  r.regionStates = {
      "UNITED STATES\x1f"
      "OHIO",
      "UNITED STATES\x1f"
      "ALASKA"};
  // Ohio has listed counties and Alaska has none, so "Anywhere" passes in Alaska while "Frankln"
  // is reported in Ohio.
  r.statesWithCounties = {
      "UNITED STATES\x1f"
      "OHIO"};
  r.regionCounties = {
      "UNITED STATES\x1f"
      "OHIO\x1f"
      "FRANKLIN"};
  return r;
}

// The United States box runs from 172.49 east across the 180th meridian to 66.99 west, so its west
// edge is the larger number. A longitude is inside if it is at or beyond either edge: 178 and -83
// are in, 83 is out. The Mexico box is an ordinary one with west below east.
CountryBoxes boxes() {
  CountryBoxes b;
  b.add("United States", {"US", true, 18.963916, 71.407666, 172.494824, -66.987012, true});
  b.add("Mexico", {"MX", true, 14.545, 32.71, -118.4, -86.7, false});
  return b;
}

// A label that passes every check.
FieldMap goodLabel() {
  // Record number 5 is what each finding of the table test must carry.
  FieldMap r(data::labelFields(), 5);
  r.set("famcode", "FAGA").set("genus", "Quercus").set("species", "alba");
  r.set("country", "United States").set("state", "Ohio").set("county", "Franklin");
  r.set("latcoord", "40.1").set("latns", "N").set("longcoord", "83.0").set("longew", "W");
  r.set("datecoll", "12 May 2019").set("detdate", "2020");
  return r;
}

// A fixed day keeps the date cases independent of the clock. It lies inside December 2026, so "Dec
// 2026" without a day still passes and 3 Jan 2027 does not.
const long kToday = DayNumber(2026, 12, 26);

// Each case changes a few fields of the good label and names all the findings it must give, in
// order. An empty list means that the change must not be reported, which guards against false
// alarms as much as the others guard against misses.
TEST(BatchCheck, EachCheckOfOneRecord) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> change;
    std::vector<std::pair<std::string, std::string>> expect;  // field, problem (its beginning)
  };
  const Case cases[] = {
      {"a good record", {}, {}},
      {"genus unknown",
       {{"genus", "Quercuss"}, {"species", ""}},
       {{"genus", "genus not in the genera list"}}},
      {"species unknown", {{"species", "rubra"}}, {{"species", "genus and species not in the taxa list"}}},
      {"letter case does not matter", {{"genus", "QUERCUS"}, {"species", "Alba"}, {"famcode", "faga"}}, {}},
      {"family code blank", {{"famcode", ""}}, {{"famcode", "family code empty"}}},
      {"family code unknown", {{"famcode", "XXXX"}}, {{"famcode", "family code not in the family list"}}},
      {"genus of another family",
       {{"famcode", "403"}},
       {{"famcode", "the genera list puts Quercus in family FAGA"}}},
      {"the alternative code is the same family",
       {{"genus", "Solidago"}, {"species", ""}, {"famcode", "403*"}},
       {}},
      {"a genus the list gives no family", {{"genus", "Lichena"}, {"species", ""}}, {}},
      {"country unknown",
       {{"country", "Atlantis"}, {"latns", ""}, {"longew", ""}},
       {{"country", "country not in the countries table"},
        {"latns", "latitude has no hemisphere"},
        {"longew", "longitude has no hemisphere"}}},
      {"state unknown", {{"state", "Ohioo"}}, {{"state", "state not in the regions table for this country"}}},
      {"county unknown",
       {{"county", "Frankln"}},
       {{"county", "county not in the regions table for this state"}}},
      {"a state without listed counties",
       {{"state", "Alaska"}, {"county", "Anywhere"}, {"latcoord", "61"}, {"longcoord", "150"}},
       {}},
      {"a country without regions",
       {{"country", "Mexico"}, {"state", "Oaxaca"}, {"latcoord", "17"}, {"longcoord", "96.7"}},
       {}},
      {"latitude does not parse", {{"latcoord", "40x"}}, {{"latcoord", "latitude does not parse"}}},
      {"longitude beyond 180", {{"longcoord", "183"}}, {{"longcoord", "longitude lies outside ±180"}}},
      {"a lost minus sign puts it in China",
       {{"longew", "E"}},
       {{"latcoord", "coordinates lie outside United States"}}},
      {"the Aleutians are inside",
       {{"state", "Alaska"}, {"county", ""}, {"latcoord", "52"}, {"longcoord", "178"}, {"longew", "E"}},
       {}},
      {"a signed pair is not tested against the box",
       {{"latns", ""}, {"longew", ""}, {"longcoord", "-83"}, {"latcoord", "-40"}},
       {}},
      {"collection date unreadable",
       {{"datecoll", "spring 2019"}},
       {{"datecoll", "collection date does not parse"}}},
      {"collection date in the future",
       {{"datecoll", "3 Jan 2027"}, {"detdate", ""}},
       {{"datecoll", "collection date lies in the future"}}},
      {"this month is not the future", {{"datecoll", "Dec 2026"}, {"detdate", ""}}, {}},
      {"determined before collected",
       {{"detdate", "1 May 2019"}},
       {{"detdate", "determination dated before the collection"}}},
      {"determined in the year collected", {{"detdate", "2019"}}, {}},
  };
  const CheckReferences refs = smallLists();
  const CountryBoxes b = boxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldMap r = goodLabel();
    // The changes overwrite values of a fresh good label, so nothing carries over from one case to
    // the next.
    for (const auto& [f, v] : c.change) r.set(f, v);
    std::vector<CheckFinding> found;
    // Without a configuration and with an empty layout function, neither the left-out fields nor
    // the label height can add a finding here.
    CheckRecord(r, refs, b, kToday, nullptr, {}, found);
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(found.size(), c.expect.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].recno, 5u);
      EXPECT_EQ(found[i].field, c.expect[i].first);
      // Only the beginning is compared, so a message may go on with details. The full text is
      // printed on failure.
      EXPECT_EQ(found[i].problem.substr(0, c.expect[i].second.size()), c.expect[i].second)
          << found[i].problem;
    }
  }
  // The value is the one to look at, trimmed.
  FieldMap r = goodLabel();
  r.set("genus", "Quercuss");
  std::vector<CheckFinding> found;
  CheckRecord(r, refs, b, kToday, nullptr, {}, found);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].value, "Quercuss");
  EXPECT_EQ(found[0].severity, Severity::Warning);
}

// With default lists and no boxes, an unknown genus, an empty family code and an unknown country
// all stay silent: a table that could not be opened must not turn every label into a finding.
TEST(BatchCheck, ListsThatAreNotOpenAreNotCheckedAgainst) {
  std::vector<CheckFinding> found;
  FieldMap r = goodLabel();
  r.set("genus", "Nothing").set("famcode", "").set("country", "Atlantis");
  CheckRecord(r, CheckReferences{}, CountryBoxes{}, kToday, nullptr, {}, found);
  EXPECT_TRUE(found.empty());
}

TEST(BatchCheck, FieldsTheConfigurationLeavesOutAndTallLabels) {
  FieldMap config;
  // Three ways a filled field fares: common is switched off, photos has a text to print, and dna
  // has an empty one, so its mark would print nothing.
  config.set("prtcommon", false).set("photos", "Photos:").set("dna", "");
  FieldMap r = goodLabel();
  r.set("common", "white oak").set("photos", true).set("dna", true);
  std::vector<CheckFinding> found;
  // At 52 characters a line, 120 characters take three lines. Eighty such paragraphs make 240
  // lines of 230 twips, or 55,200 twips, over 38 inches.
  const std::string tall(120, 'x');
  std::string rtf;
  for (int i = 0; i < 80; ++i) rtf += "{\\pard\\fs20 " + tall + "\\par }\r\n";
  CheckRecord(
      r, smallLists(), boxes(), kToday, &config, [&](const print::RecordFields&) { return rtf; }, found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].field, "common");
  EXPECT_EQ(found[1].field, "dna");  // photos have their text
  EXPECT_EQ(found[2].problem.substr(0, 35), "the label is taller than a column (");
  // With common switched on and an empty layout, two of the three findings go away and only dna is
  // left.
  config.set("prtcommon", true);
  found.clear();
  CheckRecord(
      r, smallLists(), boxes(), kToday, &config, [](const print::RecordFields&) { return std::string(); },
      found);
  EXPECT_EQ(found.size(), 1u);
}

// RTF gives \fs in half points and spacing in twips, 20 to the point. So \fs20 is 200 twips, times
// 1.15 is 230; \fs40 gives 460, and the 100 before and 60 after are added unscaled.
TEST(BatchCheck, LabelHeightFollowsFontSizesSpacingAndLineBreaks) {
  const int line10 = EstimateLabelHeightTwips("{\\pard\\fs20 short\\par }");
  EXPECT_EQ(line10, 230);  // 10 points at 1.15
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs40\\sb100\\sa60 short\\par }"), 460 + 160);
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs20 one\\line two\\par }"), 2 * line10);
  // A line of the column holds about 52 characters of 10 points.
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs20 " + std::string(52, 'a') + "\\par }"), line10);
  // One character past the 52 wraps and costs a whole second line.
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs20 " + std::string(53, 'a') + "\\par }"), 2 * line10);
  // Escaped characters and control symbols count once.
  std::string escaped;
  // Each round adds two printed characters in six bytes. Counted by bytes the 156 would fill three
  // lines; counted by characters the 52 fill exactly one, and the added x below starts the second.
  for (int i = 0; i < 26; ++i) escaped += "\\'e9\\~";
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs20 " + escaped + "\\par }"), line10);
  EXPECT_EQ(EstimateLabelHeightTwips("{\\pard\\fs20 " + escaped + "x\\par }"), 2 * line10);
  EXPECT_EQ(EstimateLabelHeightTwips(""), 0);
}

// Numbers are compared within one collector, first and last name together, over the whole batch.
// Here A. Smith has 10, 11, 11, 15 and 17, which gives one twin and two gaps.
TEST(BatchCheck, CollectorRunsFindTwinsAndGaps) {
  CollectorRuns runs;
  auto label = [](uint32_t recno, const char* first, const char* last, const char* number) {
    FieldMap r(data::labelFields(), recno);
    r.set("coll_first", first).set("coll_last", last).set("collno", number);
    return r;
  };
  runs.add(label(1, "A.", "Smith", "10"));
  runs.add(label(2, "A.", "Smith", "11"));
  runs.add(label(3, "a.", "SMITH", "11"));  // the same collector and number, in other letters
  runs.add(label(4, "A.", "Smith", "15"));
  runs.add(label(5, "B.", "Smith", "11"));   // another Smith
  // It does not fill the gap either: 12 is still reported as absent.
  runs.add(label(6, "A.", "Smith", "12a"));  // not a plain number: no run, no gap
  runs.add(label(7, "A.", "Smith", ""));
  runs.add(label(8, "A.", "Smith", "17"));
  std::vector<CheckFinding> out;
  // Asked for once all records are in. A twin is reported on the later record, and a gap on the
  // record that follows it.
  runs.findings(out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].recno, 3u);
  EXPECT_EQ(out[0].problem, "same collector and number as record 2");
  EXPECT_EQ(out[0].severity, Severity::Error);
  EXPECT_EQ(out[1].recno, 4u);
  EXPECT_EQ(out[1].problem, "numbers 12 to 14 of this collector are not in the batch");
  EXPECT_EQ(out[1].severity, Severity::Note);
  EXPECT_EQ(out[2].recno, 8u);
  // A gap of one number has its own singular wording.
  EXPECT_EQ(out[2].problem, "number 16 of this collector is not in the batch");
}

}  // namespace
}  // namespace vx::interchange
