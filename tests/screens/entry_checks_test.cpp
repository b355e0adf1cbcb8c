/*
 * These tests pin down the checks run on typed label values: whether a family code or place is
 * accepted, which colour mark a name or status gets, and how a country name or degree sign is
 * rewritten. The table-backed checks take a work area from the fixture, search it for the whole
 * value and answer with a bool, a mark or a text. The family, genus and species look-ups leave the
 * current record where it was, while divisionCaptions stays on the countries entry it found.
 * Country normalisation, reproductive status and degree signs need no table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "screens_util.h"
#include "ui/labels/entry_checks.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;

// The installed tables: 153 Fagaceae, 403 Asteraceae; Quercus in Fagaceae; Quercus alba is a
// taxon; the United States divide into State and County, Mexico into State and Municipality;
// the regions know Franklin county, Ohio.
class EntryChecks : public ::testing::Test {
 protected:
  LabelFixture t;
};

TEST_F(EntryChecks, FamilyCode) {
  xbase::WorkArea& fam = t.area("families");
  EXPECT_TRUE(familyCodeAccepted(fam, "", false));
  EXPECT_TRUE(familyCodeAccepted(fam, "    ", false));
  EXPECT_TRUE(familyCodeAccepted(fam, "153", false));
  EXPECT_TRUE(familyCodeAccepted(fam, "153 ", false));
  EXPECT_FALSE(familyCodeAccepted(fam, "AST", false));
  EXPECT_TRUE(familyCodeAccepted(fam, "AST", true));   // F4: the letters open the pick list
  EXPECT_FALSE(familyCodeAccepted(fam, "15", false));  // a prefix of a code is no code
  EXPECT_EQ(familyNameLabel(fam, "153"), "[Fagaceae]");
  // An unknown or empty code gives an empty label, not a pair of empty brackets.
  EXPECT_EQ(familyNameLabel(fam, "999X"), "");
  EXPECT_EQ(familyNameLabel(fam, ""), "");
  const std::string message = kInvalidFamilyCodeMessage;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 6);  // seven lines
}

TEST_F(EntryChecks, LookUpsDoNotMoveTheReferenceTables) {
  xbase::WorkArea& fam = t.area("families");
  xbase::WorkArea& gen = t.area("genera");
  xbase::WorkArea& taxa = t.area("taxa");
  // Each table is parked on its last record first, so a look-up that searches and fails to return
  // shows up as a changed record number. The results of the calls below are dropped on purpose;
  // only the positions count.
  fam.goBottom();
  gen.goBottom();
  taxa.goBottom();
  const uint32_t f = fam.recno(), g = gen.recno(), x = taxa.recno();
  familyCodeAccepted(fam, "153", false);
  familyNameLabel(fam, "403");
  famcodeOfGenus(gen, "quercus");
  genusMark(gen, "Acer");
  speciesMark(taxa, "Quercus", "alba");
  EXPECT_EQ(fam.recno(), f);
  EXPECT_EQ(gen.recno(), g);
  EXPECT_EQ(taxa.recno(), x);
}

TEST_F(EntryChecks, GenusGivesItsFamilyCode) {
  xbase::WorkArea& gen = t.area("genera");
  // The code is trimmed because the field may come back padded with blanks. The "?" stands in for
  // a missing result, so a failed look-up ends as a plain mismatch.
  EXPECT_EQ(rtrim(famcodeOfGenus(gen, "quercus").value_or("?")), "153");
  EXPECT_EQ(rtrim(famcodeOfGenus(gen, "Quercus ").value_or("?")), "153");
  // One letter too many and two too few both fail: case and trailing blanks are forgiven, but the
  // name must match in full.
  EXPECT_FALSE(famcodeOfGenus(gen, "Quercusx"));
  EXPECT_FALSE(famcodeOfGenus(gen, "Querc"));
  EXPECT_FALSE(famcodeOfGenus(gen, ""));
}

TEST_F(EntryChecks, NameMarks) {
  xbase::WorkArea& gen = t.area("genera");
  xbase::WorkArea& taxa = t.area("taxa");
  // White covers both a blank value and a known one. An unknown genus or species turns lavender,
  // an unknown infraspecific name rose.
  EXPECT_EQ(genusMark(gen, ""), Mark::White);
  EXPECT_EQ(genusMark(gen, "QUERCUS"), Mark::White);
  EXPECT_EQ(genusMark(gen, "Quercuz"), Mark::Lavender);
  EXPECT_EQ(speciesMark(taxa, "Quercus", ""), Mark::White);
  EXPECT_EQ(speciesMark(taxa, "Quercus", "acutissima"), Mark::White);
  EXPECT_EQ(speciesMark(taxa, "Quercus", "acut"), Mark::Lavender);  // no prefix matches
  EXPECT_EQ(speciesMark(taxa, "Abelia", "chinensis"), Mark::White);
  EXPECT_EQ(infra1Mark(taxa, "Abelia", "chinensis", "ionandra"), Mark::White);
  EXPECT_EQ(infra1Mark(taxa, "Abelia", "chinensis", "ionand"), Mark::Rose);
  EXPECT_EQ(infra1Mark(taxa, "Abelia", "chinensis", ""), Mark::White);
  // The second infraspecific name is judged together with the names above it: the first three
  // parts are known here, and only the x makes it rose.
  EXPECT_EQ(infra2Mark(taxa, "Abelia", "chinensis", "ionandra", "x"), Mark::Rose);
  EXPECT_EQ(infra2Mark(taxa, "Abelia", "chinensis", "ionandra", ""), Mark::White);
  const Rgb lav = colourOf(Mark::Lavender), rose = colourOf(Mark::Rose), red = colourOf(Mark::Red);
  EXPECT_EQ((std::tuple{lav.r, lav.g, lav.b}), (std::tuple{199, 170, 233}));
  EXPECT_EQ((std::tuple{rose.r, rose.g, rose.b}), (std::tuple{249, 51, 81}));
  EXPECT_EQ((std::tuple{red.r, red.g, red.b}), (std::tuple{255, 0, 0}));
}

TEST_F(EntryChecks, CountyRegionCheck) {
  // The check takes a pointer because a null regions table is a legal argument: with nothing to
  // compare against, even a United States label without state and county passes.
  xbase::WorkArea* regions = &t.area("regions");
  struct Case {
    const char* country;
    const char* state;
    const char* county;
    bool want;
  } cases[] = {
      {"United States", "Ohio", "Franklin", true},
      {"united states", "OHIO", "franklin  ", true},  // case and trailing blanks ignored
      {"United States", "Ohio", "", false},           // the US need both
      {"  UNITED STATES ", "", "Franklin", false},
      {"Mexico", "", "", true},                   // elsewhere a blank part is fine
      {"Mexico", "Nowhere", "Nothing", false},    // filled but unknown
      {"United States", "Ohio", "Frank", false},  // no prefix match
  };
  for (const Case& c : cases)
    EXPECT_EQ(countyregioncheck(regions, c.country, c.state, c.county), c.want)
        << c.country << "/" << c.state << "/" << c.county;
  EXPECT_TRUE(countyregioncheck(nullptr, "United States", "", ""));  // no regions table
  // The mark follows the check: a place that countyregioncheck turns down is lavender, one it
  // accepts is white.
  EXPECT_EQ(countyMark(regions, "United States", "Ohio", ""), Mark::Lavender);
  EXPECT_EQ(countyMark(regions, "France", "", ""), Mark::White);
}

// The short forms US, U.S., USA and U.S.A. count only in capitals, while the long names match in
// any case. The whole trimmed text must match, so USSR and US Virgin Islands stay as typed. An
// exact "United States" still returns a value, so a result does not by itself mean that the text
// changed.
TEST(EntryChecksPure, CountryNormalisation) {
  struct Case {
    const char* in;
    const char* want;  // null: left alone
  } cases[] = {
      {"US", "United States"},
      {" U.S. ", "United States"},
      {"USA", "United States"},
      {"U.S.A.", "United States"},
      {"usa", nullptr},
      {"united states of america", "United States"},
      {"United States", "United States"},
      {"UNITED sTaTeS", "United States"},
      {"US Virgin Islands", nullptr},
      {"USSR", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = normalisedCountry(c.in);
    if (c.want) EXPECT_EQ(got.value_or("<none>"), c.want) << c.in;
    else EXPECT_FALSE(got) << c.in;
  }
}

TEST_F(EntryChecks, DivisionCaptions) {
  xbase::WorkArea* countries = &t.area("countries");
  DivisionCaptions us = divisionCaptions(countries, "united states");
  EXPECT_EQ(us.state, "State");
  EXPECT_EQ(us.county, "County");
  EXPECT_EQ(rtrim(countries->get("country").str()), "United States");  // left on its entry
  // A "*" as division name falls back to the standard caption for that part alone; the state
  // caption still comes from the table.
  DivisionCaptions af = divisionCaptions(countries, "Afghanistan");    // county division "*"
  EXPECT_EQ(af.state, "Province");
  EXPECT_EQ(af.county, "County/Municipio");
  DivisionCaptions none = divisionCaptions(countries, "Atlantis");
  EXPECT_EQ(none.state, "State/Prov.");
  EXPECT_EQ(none.county, "County/Municipio");
  DivisionCaptions empty = divisionCaptions(countries, "");
  EXPECT_EQ(empty.state, "State/Prov.");
  // A country whose division names are empty.
  countries->seek("MEXICO");
  // The write goes straight to the record that seek has just found. An empty division name reads
  // "[not defined]", unlike "*" or an unknown country, which get the standard caption. The county
  // caption of the same record is not affected.
  countries->table().set(countries->recno(), "statediv", xbase::Value(std::string()));
  EXPECT_EQ(divisionCaptions(countries, "Mexico").state, "[not defined]");
  EXPECT_EQ(divisionCaptions(countries, "Mexico").county, "Municipality");
}

TEST(EntryChecksPure, ReproductiveStatus) {
  // Blank is allowed and trailing blanks are ignored, but the code must be in capitals and
  // complete: F and FL are beginnings of FLW and still turn red.
  for (const char* ok : {"FLW", "FRT", "FF", "FF ", "   ", "", "VEG", "FER", "CON"})
    EXPECT_EQ(reprostatMark(ok), Mark::White) << ok;
  for (const char* bad : {"XYZ", "flw", "F", "FL"}) EXPECT_EQ(reprostatMark(bad), Mark::Red) << bad;
}

TEST(EntryChecksPure, DegreeSign) {
  // The expected text is split into two literals because a hex escape swallows each hex digit that
  // follows: "\xB010" would be read as one oversized escape, not as the degree byte and then 10.
  EXPECT_EQ(withDegreeSigns("45o10'"),
            "45\xB0"
            "10'");
  EXPECT_EQ(withDegreeSigns("12o05'30\"o"),
            "12\xB0"
            "05'30\"\xB0");
  EXPECT_EQ(withDegreeSigns("45O10'"), "45O10'");  // only the lower-case letter
}

}  // namespace
}  // namespace vx::labels
