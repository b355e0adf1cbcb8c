// The taxon pick list apart from its window: where it opens on the caller's record, what its
// two ways with a taxon write into the record, and what its grid refuses.
#include <gtest/gtest.h>

#include "screens_util.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/pick_lists.h"
#include "xbase/cp1252.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;

class TaxaPickLogic : public ::testing::Test {
 protected:
  xbase::WorkArea& taxa() { return t.area("taxa"); }
  std::string order() { return xbase::cp1252::lower(taxa().order()); }
  std::string taxaText(const char* field) { return rtrim(textOf(taxa().get(field))); }
  // Appends a taxon and leaves the taxa table on it.
  uint32_t addTaxon(std::initializer_list<std::pair<const char*, std::string>> values) {
    const uint32_t r = taxa().appendBlank();
    for (const auto& [f, v] : values) taxa().table().set(r, f, xbase::Value(v));
    taxa().go(r);
    return r;
  }
  LabelFixture t;
};

TEST_F(TaxaPickLogic, OpensInTheOrderTheFamilyCodeDecidesAtTheNearestName) {
  struct Case {
    const char *famcode, *genus, *species;
    const char* order;
    const char *wantGenus, *wantSpecies;  // null: past the last row
  } cases[] = {
      {"153", "Quercus", "dentata", "famcode", "Quercus", "dentata"},
      {"", "Quercus", "dentata", "species", "Quercus", "dentata"},
      // Letter case does not matter; the genus's padding takes part, so a genus alone lands
      // on its first species.
      {"", "quercus", "", "species", "Quercus", "acerifolia"},
      {"153", "Quercus", "", "famcode", "Quercus", "acerifolia"},
      // Not in the list: the next name after it.
      {"", "Quercus", "dentatb", "species", "Quercus", "depressipes"},
      {"", "Zzzyzx", "", "species", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const uint32_t r = t.add({{"famcode", c.famcode}, {"genus", c.genus}, {"species", c.species}});
    t.labels().go(r);
    positionTaxaPick(taxa(), t.labels());
    SCOPED_TRACE(std::string(c.famcode) + "/" + c.genus + "/" + c.species);
    EXPECT_EQ(order(), c.order);
    if (!c.wantGenus) {
      EXPECT_TRUE(taxa().eof());
      continue;
    }
    ASSERT_FALSE(taxa().eof());
    EXPECT_EQ(taxaText("genus"), c.wantGenus);
    EXPECT_EQ(taxaText("species"), c.wantSpecies);
  }
  // An empty name opens the list at its first row, in species order.
  t.labels().go(t.add({{"coll_last", "Gray"}}));
  positionTaxaPick(taxa(), t.labels());
  const uint32_t landed = taxa().recno();
  taxa().goTop();
  EXPECT_EQ(order(), "species");
  EXPECT_EQ(landed, taxa().recno());
}

TEST_F(TaxaPickLogic, AnOlderLabelFileWithANarrowerFieldFindsTheTaxon) {
  // Label files of an earlier version hold infra1 in 22 characters, the taxa table in 50: the
  // look-up pads to the taxa's widths, or the second infraspecific name would be sought 28
  // characters too early.
  addTaxon(
      {{"famcode", "153"}, {"genus", "Quercus"}, {"species", "alba"}, {"infra1", "alba"}, {"infra2", "aaa"}});
  const uint32_t want = addTaxon(
      {{"famcode", "153"}, {"genus", "Quercus"}, {"species", "alba"}, {"infra1", "alba"}, {"infra2", "zzz"}});
  auto old = xbase::WorkArea::create(t.base / "old.dbf", "old",
                                     {{"famcode", 'C', 4},
                                      {"genus", 'C', 22},
                                      {"species", 'C', 22},
                                      {"infra1", 'C', 22},
                                      {"infra2", 'C', 22}});
  old->appendBlank();
  for (auto [f, v] : {std::pair{"famcode", "153"},
                      {"genus", "Quercus"},
                      {"species", "alba"},
                      {"infra1", "alba"},
                      {"infra2", "zzz"}})
    old->set(f, xbase::Value(std::string(v)));
  positionTaxaPick(taxa(), *old);
  EXPECT_EQ(taxa().recno(), want);
}

TEST_F(TaxaPickLogic, FullTaxonOverwritesTheTwelveNameFieldsAndNothingElse) {
  const uint32_t r = t.add({{"famcode", "999"},
                            {"gnmodif", "cf."},
                            {"genus", "Old"},
                            {"species", "name"},
                            {"authority", "Auth."},
                            {"rank1", "var."},
                            {"infra1", "one"},
                            {"infra1auth", "A1"},
                            {"rank2", "f."},
                            {"infra2", "two"},
                            {"infra2auth", "A2"},
                            {"det", "J. Doe"},
                            {"common", "oak"},
                            {"note", "kept"},
                            {"coll_last", "Gray"}});
  t.labels().go(r);
  addTaxon({{"famcode", "153"},
            {"genus", "Quercus"},
            {"species", "rubra"},
            {"namestat", "A"},
            {"note", "|DN| not copied |CN| red oak"}});
  ASSERT_TRUE(exporttaxon(taxa(), t.labels()));
  const std::pair<const char*, const char*> want[] = {
      {"famcode", "153"},   {"gnmodif", ""},   {"genus", "Quercus"}, {"spmodif", ""},
      {"species", "rubra"}, {"authority", ""}, {"rank1", ""},        {"infra1", ""},
      {"infra1auth", ""},   {"rank2", ""},     {"infra2", ""},       {"infra2auth", ""},
      {"det", "J. Doe"},    {"common", "oak"}, {"note", "kept"},     {"coll_last", "Gray"}};
  for (const auto& [f, v] : want) EXPECT_EQ(t.text("labels", r, f), v) << f;
}

TEST_F(TaxaPickLogic, NoCurrentTaxonReturnsNothing) {
  const uint32_t r = t.add({{"genus", "Acer"}, {"note", "n"}});
  t.labels().go(r);
  taxa().goBottom();
  taxa().skip(1);
  ASSERT_TRUE(taxa().eof());
  EXPECT_FALSE(exporttaxon(taxa(), t.labels()));
  EXPECT_FALSE(exporttaxondncn(taxa(), t.labels()));
  EXPECT_EQ(t.text("labels", r, "genus"), "Acer");
  EXPECT_EQ(t.text("labels", r, "note"), "n");
}

TEST_F(TaxaPickLogic, DetNoteAndCommonNamesComeOutOfTheTags) {
  struct Case {
    const char* taxonNote;
    const char *note, *common;          // the record's before
    const char *wantNote, *wantCommon;  // and after
  } cases[] = {
      {"Grows on limestone. |DN| Det. by J. Smith 1999 |CN| red oak; northern red oak", "", "",
       "|DN| Det. by J. Smith 1999", "red oak; northern red oak"},
      {"Grows on limestone. |DN| Det. by J. Smith 1999 |CN| red oak; northern red oak", "Old note", "  oak ",
       "Old note\r\n|DN| Det. by J. Smith 1999", "oak; red oak; northern red oak"},
      // Tags in capitals only.
      {"|dn| lower |cn| names", "", "", "", ""},
      // An empty determination note still gives the tag; empty common names add nothing.
      {"|DN||CN|", "x", "oak", "x\r\n|DN| ", "oak"},
      {"|CN| chestnut oak", "", "", "", "chestnut oak"},
      // Line breaks inside a value become single blanks.
      {"|DN| Det. by\r\nA. Gray", "", "", "|DN| Det. by A. Gray", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxonNote);
    const uint32_t r = t.add({{"note", c.note}, {"common", c.common}, {"det", "J. Doe"}});
    t.labels().go(r);
    addTaxon({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "montana"}, {"note", c.taxonNote}});
    ASSERT_TRUE(exporttaxondncn(taxa(), t.labels()));
    EXPECT_EQ(textOf(t.labels().get("note")), c.wantNote);
    EXPECT_EQ(t.text("labels", r, "common"), c.wantCommon);
    EXPECT_EQ(t.text("labels", r, "genus"), "Quercus");
    EXPECT_EQ(t.text("labels", r, "det"), "J. Doe");
  }
}

TEST_F(TaxaPickLogic, UsedTwiceItAppendsTwiceAndCommonIsCutToItsWidth) {
  const uint32_t r = t.add({{"common", std::string(140, 'c')}});
  t.labels().go(r);
  addTaxon({{"genus", "Quercus"}, {"note", "|DN| Det. A. Gray |CN| red oak; northern red oak"}});
  ASSERT_TRUE(exporttaxondncn(taxa(), t.labels()));
  ASSERT_TRUE(exporttaxondncn(taxa(), t.labels()));
  EXPECT_EQ(textOf(t.labels().get("note")), "|DN| Det. A. Gray\r\n|DN| Det. A. Gray");
  const std::string common = t.text("labels", r, "common");
  EXPECT_EQ(common, std::string(140, 'c') + "; red oak;");
}

TEST_F(TaxaPickLogic, TheGridRefusesAFamilyCodeNotInTheList) {
  xbase::WorkArea* families = &t.area("families");
  const std::string msg = kInvalidFamilyCodeMessage;
  EXPECT_EQ(taxaEditRefusal(families, "famcode", "ZZZ", false), msg);
  EXPECT_EQ(taxaEditRefusal(families, "FAMCODE", "zzz ", false), msg);
  EXPECT_EQ(taxaEditRefusal(families, "famcode", "153", false), std::nullopt);
  EXPECT_EQ(taxaEditRefusal(families, "famcode", "   ", false), std::nullopt);
  // Left by F4 for the family pick list, letters go through.
  EXPECT_EQ(taxaEditRefusal(families, "famcode", "AST", true), std::nullopt);
  EXPECT_EQ(taxaEditRefusal(families, "genus", "ZZZ", false), std::nullopt);
  EXPECT_EQ(taxaEditRefusal(nullptr, "famcode", "ZZZ", false), std::nullopt);
}

}  // namespace
}  // namespace vx::labels
