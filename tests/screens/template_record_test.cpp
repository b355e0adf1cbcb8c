/*
 * Checks the file name a label template is written under, and how the template record and the add
 * record of templabels are cleared and turned into labels. Each fixture test starts from its own
 * fresh installation, where SetUp gives the two records different values. The tests then call the
 * clearing or appending function and read the tables back by record number, so both records must
 * exist before any value is set.
 */
#include <gtest/gtest.h>

#include "screens_util.h"
#include "ui/labels/template_record.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;

// An empty name has to stay empty, or it would become a file called just .vxwtemplate.
TEST(TemplateFileName, ATypedNameWithoutExtensionGetsTheTemplateExtension) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"/data/oak survey", "/data/oak survey.vxwtemplate"},
      {"/data/oak.vxwtemplate", "/data/oak.vxwtemplate"},
      {"/data/oak.txt", "/data/oak.txt"},                // an extension of the user's own
      {"/data/v1.2/oak", "/data/v1.2/oak.vxwtemplate"},  // a dot in the directory only
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(templateFileName(c.chosen), c.written) << c.chosen;
}

class TemplateRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    while (temp().recordCount() < 2) temp().appendBlank();
    set(kTemplateRecord, {{"genus", "Quercus"},
                          {"locality", "Ridge\r\ntop"},
                          {"dna", true},
                          {"sheets", 2.0},
                          {"permit", "P-1"}});
    set(kAddRecord, {{"genus", "Acer"},
                     {"note", "half typed"},
                     {"fammodif", "cf."},
                     {"geouncert", 30.0},
                     {"utmns", "S"},
                     {"wood", true}});
  }
  xbase::WorkArea& temp() { return t.area("templabels"); }
  void set(uint32_t r, std::initializer_list<std::pair<const char*, xbase::Value>> values) {
    for (const auto& [f, v] : values) temp().table().set(r, f, v);
  }
  LabelFixture t;
};

TEST_F(TemplateRecord, ClearingEmptiesOrRefillsFromTheTemplate) {
  // The add record with the template on: the template's values, memos included.
  clearTemplabelsRecord(temp(), kAddRecord, true);
  EXPECT_EQ(t.text("templabels", 2, "genus"), "Quercus");
  EXPECT_EQ(temp().table().get(2, "locality").str(), "Ridge\r\ntop");
  // The template has no note and no wood mark, so the half typed ones must go: a refill replaces
  // the whole record and does not merge into it.
  EXPECT_EQ(t.text("templabels", 2, "note"), "");
  EXPECT_TRUE(temp().table().get(2, "dna").logical());
  EXPECT_FALSE(temp().table().get(2, "wood").logical());
  // The template itself is only ever emptied, whatever the switch says.
  clearTemplabelsRecord(temp(), kTemplateRecord, true);
  EXPECT_EQ(t.text("templabels", 1, "genus"), "");
  EXPECT_EQ(t.text("templabels", 1, "locality"), "");
  EXPECT_EQ(temp().table().get(1, "sheets").num(), 0.0);
  // The add record keeps what it copied, so emptying the template touches no other record.
  EXPECT_EQ(t.text("templabels", 2, "genus"), "Quercus");
}

TEST_F(TemplateRecord, AppendingCarriesEveryLabelFieldByName) {
  xbase::WorkArea& labels = t.labels();
  // With one label already there, the new one must become record 2 and leave record 1 alone.
  t.add({{"genus", "Betula"}});
  const uint32_t r = appendLabelFrom(temp(), kAddRecord, labels);
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(labels.recno(), 2u);
  // The loop below walks this same list and would not notice a field missing from it; the count
  // does.
  EXPECT_EQ(labelRecordFields().size(), 57u);
  for (const std::string& f : labelRecordFields()) {
    const xbase::Value a = temp().table().get(kAddRecord, f);
    const xbase::Value l = labels.table().get(r, f);
    // A value of another kind counts as empty, zero or false here, so 30 in geouncert against a
    // text compares as 30 with 0 and fails.
    EXPECT_EQ(a.isChar() ? a.str() : std::string(), l.isChar() ? l.str() : std::string()) << f;
    EXPECT_EQ(a.isNum() ? a.num() : 0.0, l.isNum() ? l.num() : 0.0) << f;
    EXPECT_EQ(a.isLogical() && a.logical(), l.isLogical() && l.logical()) << f;
  }
  EXPECT_FALSE(labels.table().isDeleted(r));
  EXPECT_EQ(t.text("labels", 1, "genus"), "Betula");
}

}  // namespace
}  // namespace vx::labels
