/*
 * These tests check how the same label field is treated at different edit sites: the entry page,
 * the template page, the browse grid and the browse box. After a field is left, applyAfterLeaving
 * rewrites the current labels record, using the reference tables, and returns the names of the
 * fields it changed. Beside it, refusal judges a typed value before it is stored, markOf picks a
 * colour for a stored one, and inputLimit and inputRule govern typing. Because applyAfterLeaving
 * works on the current record, each test moves there with go first.
 */
#include <gtest/gtest.h>

#include "screens_util.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/form_keys.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;

// The rules that differ from site to site, over the installed tables (Quercus in Fagaceae, 153;
// Quercus alba a taxon; regions know Franklin county, Ohio).
class FieldRules : public ::testing::Test {
 protected:
  LabelFixture t;
  // Bundles the reference tables out of the fixture's work areas, the form in which the rules
  // expect them.
  RefTables refs() { return RefTables::of(t.areas); }
};

TEST_F(FieldRules, CountryNormalisationDiffersOnTheGrid) {
  struct Case {
    const char* typed;
    const char* entry;  // what the entry page and the Add Label page store
    const char* grid;   // what a grid cell stores
  };
  // The entry and template pages follow normalisedCountry in full. The grid changes only USA, US
  // and UNITED STATES here, each in capitals, so U.S.A. and the longer name stay as typed there.
  const Case cases[] = {
      {"USA", "United States", "United States"},
      {"US", "United States", "United States"},
      {"UNITED STATES", "United States", "United States"},
      {"U.S.A.", "United States", "U.S.A."},
      {"Usa", "Usa", "Usa"},
      {"united states of america", "United States", "united states of america"},
      {"United states", "United States", "United states"},
      {"USA Virgin Islands", "USA Virgin Islands", "USA Virgin Islands"},
  };
  for (const Case& c : cases) {
    for (EditSite site : {EditSite::EntryPage, EditSite::TemplatePage, EditSite::BrowseGrid}) {
      // Each pairing of case and site gets a new record, since the rule overwrites the country and
      // a reused record would no longer hold the typed text.
      const uint32_t r = t.add({{"country", xbase::Value(std::string(c.typed))}});
      t.labels().go(r);
      const std::vector<std::string> changed =
          applyAfterLeaving(LabelField::Country, site, refs(), t.labels(), false);
      const std::string want = site == EditSite::BrowseGrid ? c.grid : c.entry;
      EXPECT_EQ(t.text("labels", r, "country"), want) << c.typed;
      // A value that already has its final form must not be reported as changed. For example,
      // U.S.A. yields one changed field on the entry page and none on the grid.
      EXPECT_EQ(changed.size(), want == std::string(c.typed) ? 0u : 1u) << c.typed;
    }
  }
}

TEST_F(FieldRules, GenusFillsTheFamilyCodeExceptUnderF4AndUnderTheGrid) {
  // The stored code 403 disagrees with the genus on purpose: quercus belongs to 153, so it is
  // visible whether the rule has written or held back.
  const uint32_t r =
      t.add({{"genus", xbase::Value(std::string("quercus"))}, {"famcode", xbase::Value(std::string("403"))}});
  t.labels().go(r);
  // The last argument tells that F4 was pressed. With it set, or in the browse box, the genus
  // leaves the family code alone and the list of changes is empty.
  EXPECT_TRUE(applyAfterLeaving(LabelField::Genus, EditSite::BrowseGrid, refs(), t.labels(), true).empty());
  EXPECT_TRUE(applyAfterLeaving(LabelField::Genus, EditSite::BrowseBox, refs(), t.labels(), false).empty());
  EXPECT_EQ(t.text("labels", r, "famcode"), "403");
  EXPECT_EQ(applyAfterLeaving(LabelField::Genus, EditSite::BrowseGrid, refs(), t.labels(), false),
            std::vector<std::string>{"famcode"});
  EXPECT_EQ(t.text("labels", r, "famcode"), "153");
  // A genus the genera table does not know leaves the code alone.
  storeValue(t.labels(), "genus", xbase::Value(std::string("Quercuz")));
  storeValue(t.labels(), "famcode", xbase::Value(std::string("403")));
  EXPECT_TRUE(applyAfterLeaving(LabelField::Genus, EditSite::EntryPage, refs(), t.labels(), false).empty());
  EXPECT_EQ(t.text("labels", r, "famcode"), "403");
}

TEST_F(FieldRules, DegreeSignAndFamilyCodeRefusal) {
  const uint32_t r = t.add({{"latcoord", xbase::Value(std::string("45o10' N"))}});
  t.labels().go(r);
  // All three sites work on the same record in turn. Once the letter has become the degree byte, a
  // further pass finds no o and must leave the text as it is.
  for (EditSite site : {EditSite::EntryPage, EditSite::BrowseBox, EditSite::TemplatePage})
    applyAfterLeaving(LabelField::Latcoord, site, refs(), t.labels(), false);
  EXPECT_EQ(t.text("labels", r, "latcoord"),
            "45\xB0"
            "10' N");
  for (EditSite site : {EditSite::EntryPage, EditSite::BrowseGrid, EditSite::TemplatePage}) {
    // True means the value is refused. Letters are refused as a family code unless F4 is pressed,
    // blanks pass, and the same letters typed into the genus field are no concern of this rule.
    EXPECT_TRUE(refusal(LabelField::Famcode, site, refs(), "AST", false));
    EXPECT_FALSE(refusal(LabelField::Famcode, site, refs(), "AST", true));
    EXPECT_FALSE(refusal(LabelField::Famcode, site, refs(), "153", false));
    EXPECT_FALSE(refusal(LabelField::Famcode, site, refs(), "  ", false));
    EXPECT_FALSE(refusal(LabelField::Genus, site, refs(), "AST", false));
  }
}

TEST_F(FieldRules, MarksAndLimitsOfEachSite) {
  // Apart from the genus, the values are chosen to fail their checks, so a white mark on them
  // below means that the site does not mark that field.
  const uint32_t r = t.add({{"genus", xbase::Value(std::string("Quercus"))},
                            {"species", xbase::Value(std::string("albx"))},
                            {"infra1", xbase::Value(std::string("nothing"))},
                            {"reprostat", xbase::Value(std::string("XYZ"))},
                            {"country", xbase::Value(std::string("United States"))}});
  const RefTables rf = refs();
  auto mark = [&](LabelField f, EditSite s) { return markOf(f, s, rf, t.labels(), r); };
  EXPECT_EQ(mark(LabelField::Genus, EditSite::BrowseGrid), Mark::White);
  EXPECT_EQ(mark(LabelField::Species, EditSite::BrowseGrid), Mark::Lavender);
  EXPECT_EQ(mark(LabelField::County, EditSite::BrowseGrid), Mark::Lavender);  // US, no county
  EXPECT_EQ(mark(LabelField::Infra1, EditSite::EntryPage), Mark::Rose);
  // The template page leaves white the same infraspecific name and status that the entry page
  // colours; the browse box likewise leaves white the species that the grid marks.
  EXPECT_EQ(mark(LabelField::Infra1, EditSite::TemplatePage), Mark::White);
  EXPECT_EQ(mark(LabelField::Reprostat, EditSite::EntryPage), Mark::Red);
  EXPECT_EQ(mark(LabelField::Reprostat, EditSite::TemplatePage), Mark::White);
  EXPECT_EQ(mark(LabelField::Species, EditSite::BrowseBox), Mark::White);

  const xbase::Table& table = t.labels().table();
  // The limit depends on the site as well as the field: state takes 25 characters on the grid but
  // 45 on the entry page. A field the table does not have gives 0.
  EXPECT_EQ(inputLimit(table, "state", EditSite::BrowseGrid), 25);
  EXPECT_EQ(inputLimit(table, "state", EditSite::EntryPage), 45);
  EXPECT_EQ(inputLimit(table, "authority", EditSite::EntryPage), 150);
  EXPECT_EQ(inputLimit(table, "latcoord", EditSite::TemplatePage), 14);
  EXPECT_EQ(inputLimit(table, "set", EditSite::TemplatePage), 10);
  EXPECT_EQ(inputLimit(table, "sheets", EditSite::BrowseGrid), 1);
  EXPECT_EQ(inputLimit(table, "nosuchfield", EditSite::EntryPage), 0);
  // Of the three sites tested, only the entry page sets the capitals rule, and it is also the page
  // that marks a bad status red.
  EXPECT_TRUE(inputRule(LabelField::Reprostat, EditSite::EntryPage).upper);
  EXPECT_FALSE(inputRule(LabelField::Reprostat, EditSite::TemplatePage).upper);
  EXPECT_FALSE(inputRule(LabelField::Reprostat, EditSite::BrowseBox).upper);
}

}  // namespace
}  // namespace vx::labels
