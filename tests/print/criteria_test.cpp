// Print selection criteria: the criteria text, and records tested against the conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/criteria.h"
#include "print_fixture.h"

namespace vx::print {
namespace {

using testing::blankLabel;

// Padding is counted out at the call, so an expected value shows the width of its field: ANN and
// 22 blanks make 25.
std::string blanks(size_t n) { return std::string(n, ' '); }

// Leaves recNoLow at its default, which the first expected text below shows to be 1, so a test
// that wants no record range must set recNoLow to 0 as well as pass 0 here.
CriteriaValues initial(double records) {
  CriteriaValues v;
  v.recNoHigh = records;
  return v;
}

TEST(PrtCriteria, CriteriaText) {
  EXPECT_EQ(PrtCriteria(initial(250)).text, "RECNO(\"labels\")>=1 .AND. RECNO(\"labels\")<=250");

  // Field values are upper-cased, and a value for a whole field is filled with blanks to its
  // width: A1 becomes ten characters. Collector numbers become twelve right-aligned characters.
  // The locality is a substring test, so its word is not padded.
  CriteriaValues v = initial(250);
  v.proofed = "p";
  v.set = "A1";
  v.collNoLow = "100";
  v.collNoHigh = "200";
  v.locality = "river";
  EXPECT_EQ(
      PrtCriteria(v).text,
      "UPPER(labels.proofed)==\"P\" .AND. UPPER(labels.set)==\"A1        \" .AND. RECNO(\"labels\")>=1 .AND. "
      "RECNO(\"labels\")<=250 .AND. UPPER(STR(VAL(labels.collno),12))>=\"         100\" .AND. "
      "UPPER(STR(VAL(labels.collno),12))<=\"         200\" .AND. \"RIVER\"$UPPER(labels.locality)");
  // Counts proofed, set, two record numbers, two collector numbers and the locality.
  EXPECT_EQ(PrtCriteria(v).conditions.size(), 7u);

  // Both record bounds are 0 and add no condition. The names are padded to 25 and 150 characters:
  // 3 + 22 and 5 + 145.
  CriteriaValues names = initial(0);
  names.recNoLow = 0;
  names.coll_first = "Ann";
  names.coll_last = "Smith";
  EXPECT_EQ(PrtCriteria(names).text, "UPPER(labels.coll_first)==\"ANN" + blanks(22) +
                                         "\" .AND. UPPER(labels.coll_last)==\"SMITH" + blanks(145) + "\"");

  CriteriaValues none = initial(0);
  none.recNoLow = 0;
  EXPECT_TRUE(PrtCriteria(none).empty());
  EXPECT_EQ(PrtCriteria(none).text, "");

  CriteriaValues word = none;
  word.collNoLow = "abc";  // not a number: the key of 0 still bounds the range
  EXPECT_EQ(PrtCriteria(word).text, "UPPER(STR(VAL(labels.collno),12))>=\"           0\"");
}

// What the Print page passes: a record with the label file's widths and its number.
FieldMap record(uint32_t recno) { return blankLabel(recno); }

TEST(PrtCriteria, RecordsMeetTheConditionsThemselves) {
  struct Case {
    const char* name;
    CriteriaValues values;
    const char* field;
    std::vector<std::string> meet, fail;
  };
  // Switches both record bounds off before the callback runs, so the criteria hold just what the
  // case sets and a mismatch cannot come from the record number.
  auto with = [](auto set) {
    CriteriaValues v = initial(0);
    v.recNoLow = 0;
    set(v);
    return v;
  };
  const Case cases[] = {
      {"proof code ignores case",
       with([](CriteriaValues& v) { v.proofed = "p"; }),
       "proofed",
       {"P", "p"},
       {"D", " ", ""}},
      {"set is the whole field",
       with([](CriteriaValues& v) { v.set = "A1"; }),
       "set",
       {"A1", "a1", "A1   "},
       {"A10", " A1", "A", ""}},
      {"collector-number range",
       with([](CriteriaValues& v) {
         // The keys are right-aligned, so comparing them as text orders them as numbers: 9 sorts
         // below 10, and 150 above 20. 15b counts as 15, A15 and abc as 0, and 20.5 rounds to 21,
         // past the upper bound.
         v.collNoLow = "10";
         v.collNoHigh = "20";
       }),
       "collno",
       {"15", "15b", "015", "10", "20", "  12"},
       {"A15", "150", "abc", "9", "", "20.5"}},
      {"first name",
       with([](CriteriaValues& v) { v.coll_first = "ann"; }),
       "coll_first",
       {"Ann", "ANN"},
       {" Ann", "Anne", "An"}},
      {"last name",
       with([](CriteriaValues& v) { v.coll_last = "Smith"; }),
       "coll_last",
       {"SMITH", "smith"},
       {"Smit", "Smithson", " Smith"}},
      {"locality word trimmed",
       with([](CriteriaValues& v) { v.locality = "  river  "; }),
       "locality",
       {"Near the RIVERBANK", "river", "A river\r\nvalley"},
       {"Rive r", "", "stream"}},
      {"a quote is an ordinary character",
       with([](CriteriaValues& v) { v.locality = "\"Old\" mill"; }),
       "locality",
       {"the \"old\" Mill race"},
       {"old mill", "\"Old\"mill"}},
  };
  for (const auto& c : cases) {
    const Criteria crit = PrtCriteria(c.values);
    // A case whose value yielded no condition would test nothing, so it stops here before its
    // records are tried.
    ASSERT_FALSE(crit.empty()) << c.name;
    for (const auto& v : c.meet) EXPECT_TRUE(crit.matches(record(1).set(c.field, v))) << c.name << ": " << v;
    for (const auto& v : c.fail) EXPECT_FALSE(crit.matches(record(1).set(c.field, v))) << c.name << ": " << v;
  }
}

TEST(PrtCriteria, RecordNumbersAndEveryConditionTogether) {
  CriteriaValues v = initial(3);
  v.recNoLow = 2;
  v.proofed = "T";
  const Criteria crit = PrtCriteria(v);
  // Indexed by n - 1. The bounds 2 and 3 are inclusive, so records 1 and 4 fail although their
  // proof code matches.
  const bool want[] = {false, true, true, false};
  for (uint32_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(crit.matches(record(n).set("proofed", "t")), want[n - 1]) << n;
    // The wrong proof code fails records 2 and 3 too: being inside the range does not make up for
    // another condition that is not met.
    EXPECT_FALSE(crit.matches(record(n).set("proofed", "D"))) << n;
  }
}

TEST(BldPrtCriteria, SkipsBlankAndZeroValuesAndKeepsCaseWhenAsked) {
  Criteria c;
  // The extended criteria are the return value, so the result has to be assigned back. White
  // space, tabs included, counts as blank.
  c = BldPrtCriteria(c, Subject::fieldOf("set"), std::string(" \t "), Comparison::Equal, ".AND.", false);
  c = BldPrtCriteria(c, Subject::recNo(), 0.0, Comparison::AtLeast, ".AND.", true);
  EXPECT_TRUE(c.empty());
  // With the last argument true the text is compared as typed, without UPPER. The number below
  // gets no UPPER either, although false is passed for it. The connector is written between two
  // conditions, not before the first.
  c = BldPrtCriteria(c, Subject::fieldOf("genus"), std::string("Quercus"), Comparison::Equal, ".AND.", true);
  c = BldPrtCriteria(c, Subject::fieldOf("sheets"), 2.0, Comparison::AtLeast, ".AND.", false);
  EXPECT_EQ(c.text, "labels.genus==\"Quercus\" .AND. labels.sheets>=2");
  EXPECT_TRUE(c.matches(record(1).set("genus", "Quercus").set("sheets", 3)));
  EXPECT_FALSE(c.matches(record(1).set("genus", "QUERCUS").set("sheets", 3)));
  EXPECT_FALSE(c.matches(record(1).set("genus", "Quercus").set("sheets", 1)));
}

TEST(CollNoRangeKey, NumberAtTheStartRightAlignedInTwelve) {
  // Leading blanks are skipped and reading stops where the number ends, so 12a gives 12. Text that
  // does not start with a number gives 0, and 12.5 is rounded to 13.
  const std::pair<const char*, std::string> cases[] = {
      {"123", "         123"},  {"12a", "          12"}, {"A12", "           0"}, {"  045", "          45"},
      {"12.5", "          13"}, {"", "           0"},    {"s.n.", "           0"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(collNoRangeKey(in), want) << in;
}

}  // namespace
}  // namespace vx::print
