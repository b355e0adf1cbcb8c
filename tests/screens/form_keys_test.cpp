/*
 * These tests cover the label form's keys in two steps: keyAction maps a page and a key to an
 * action without touching data, and the record functions carry such actions out on a work area.
 * Stepping, order changes, neighbour look-ups and quick search share the area's current record and
 * current order, so each test sets both before it calls them. Stepping and searching may move the
 * record; toggling deletion, changing the order and reading a neighbour must not.
 */
#include <gtest/gtest.h>

#include "screens_util.h"
#include "ui/labels/form_keys.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;

TEST(KeyTable, WhatEachKeyDoesOnEachPage) {
  using A = KeyAction;
  using K = FormKey;
  // The same key can differ by page: Ctrl+N copies from the next record on page 1 but from the
  // template on page 3. In this table templateShown matters for that last case alone. Pages 4 and
  // 8 pass their keys on.
  struct Case {
    int page;
    K key;
    bool templateShown;
    A want;
  } cases[] = {
      {1, K::PgUp, false, A::PrevRecord},
      {2, K::PgDn, false, A::NextRecord},
      {3, K::PgDn, false, A::NextRecord},
      {2, K::F5, false, A::ToggleDeleted},
      {1, K::F5, false, A::PassOn},
      {3, K::F5, false, A::PassOn},
      {1, K::F8, false, A::StepOrder},
      {2, K::F8, false, A::StepOrder},
      {3, K::F8, false, A::Consume},
      {2, K::CtrlP, false, A::CopyFromPrevious},
      {3, K::CtrlP, false, A::CopyFromLastLabel},
      {1, K::CtrlN, false, A::CopyFromNext},
      {3, K::CtrlN, false, A::CopyFromTemplate},
      {3, K::CtrlN, true, A::CopyFromAddRecord},
      {3, K::CtrlM, false, A::CopyFromCurrentLabel},
      {1, K::CtrlM, false, A::Consume},
      {1, K::CtrlS, false, A::Consume},
      {2, K::CtrlM, false, A::PassOn},
      {2, K::CtrlS, false, A::PassOn},
      {3, K::CtrlS, false, A::CopyNameBlock},
      {3, K::CtrlL, false, A::CopyPlaceBlock},
      {2, K::CtrlL, false, A::PassOn},
      {1, K::CtrlW, false, A::Close},
      {3, K::CtrlW, false, A::Close},
      {2, K::Other, false, A::PassOn},
      {4, K::PgDn, false, A::PassOn},
      {8, K::CtrlW, false, A::PassOn},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyAction(c.page, c.key, c.templateShown), c.want)
        << "page " << c.page << " key " << static_cast<int>(c.key);
}

class RecordActions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry order and collector order differ: Adams (3), Baker (1), Clark (2).
    t.add({{"coll_last", "Baker"}, {"collno", "20"}, {"genus", "Acer"}});
    // Record 2 has 123a and record 3 has 123, so the quick search by number can show how the two
    // are ranked.
    t.add({{"coll_last", "Clark"}, {"collno", "123a"}, {"genus", "Betula"}});
    t.add({{"coll_last", "Adams"}, {"collno", "123"}, {"genus", "Carya"}});
    t.add({{"coll_last", "Smith"}, {"collno", "45"}, {"genus", "Daucus"}});
    // Tests start in entry order; those that need another order set it themselves.
    t.labels().setOrder("");
  }
  LabelFixture t;
};

TEST_F(RecordActions, PgUpAndPgDnWrapInTheCurrentOrder) {
  xbase::WorkArea& wa = t.labels();
  wa.go(4);
  // Stepping past either end wraps round. In entry order 4 goes on to 1, but in collector order it
  // goes on to 3, because Adams sorts first.
  stepRecord(wa, 1);
  EXPECT_EQ(wa.recno(), 1u);
  stepRecord(wa, -1);
  EXPECT_EQ(wa.recno(), 4u);
  wa.setOrder("collector");  // Adams 3, Baker 1, Clark 2, Smith 4
  wa.go(4);
  stepRecord(wa, 1);
  EXPECT_EQ(wa.recno(), 3u);
  stepRecord(wa, -1);
  EXPECT_EQ(wa.recno(), 4u);
  wa.go(1);
  stepRecord(wa, -1);
  EXPECT_EQ(wa.recno(), 3u);
}

TEST_F(RecordActions, DeletionMarkToggles) {
  xbase::WorkArea& wa = t.labels();
  wa.go(2);
  toggleDeleted(wa);
  EXPECT_TRUE(wa.table().isDeleted(2));
  toggleDeleted(wa);
  EXPECT_FALSE(wa.table().isDeleted(2));
  EXPECT_EQ(wa.recno(), 2u);
}

TEST_F(RecordActions, OrderCyclePassesThroughTheSixCaptionsAndKeepsTheRecord) {
  xbase::WorkArea& wa = t.labels();
  wa.go(2);
  // The caption before the first step is stored too, so six steps give seven entries and the last
  // must equal the first.
  std::vector<std::string> seen{orderCaption(wa)};
  for (int i = 0; i < 6; ++i) {
    stepOrder(wa);
    seen.push_back(orderCaption(wa));
    EXPECT_EQ(wa.recno(), 2u);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"AS ENTERED", "COLLNO", "COLLECTOR", "SCINAME", "FAMILY",
                                            "LOCALITY", "AS ENTERED"}));
  // The record stays current in the new order too: the next record is the order's next.
  wa.setOrder("");
  wa.go(1);  // Baker
  stepOrder(wa);
  stepOrder(wa);  // collector
  stepRecord(wa, 1);
  EXPECT_EQ(t.text("labels", wa.recno(), "coll_last"), "Clark");
}

TEST_F(RecordActions, NeighbourValuesDoNotMoveAndStopAtTheEnds) {
  xbase::WorkArea& wa = t.labels();
  wa.setOrder("collector");
  wa.go(1);  // Baker: previous Adams, next Clark
  // Only the leading letters are compared, since a field value may carry trailing blanks.
  EXPECT_EQ(neighbourValue(wa, "genus", -1)->str().substr(0, 5), "Carya");
  EXPECT_EQ(neighbourValue(wa, "genus", 1)->str().substr(0, 6), "Betula");
  EXPECT_EQ(wa.recno(), 1u);
  wa.go(3);  // Adams is first
  // Unlike stepRecord, a neighbour look-up does not wrap: before the first and after the last
  // record there is no value.
  EXPECT_FALSE(neighbourValue(wa, "genus", -1));
  EXPECT_EQ(wa.recno(), 3u);
  wa.go(4);  // Smith is last
  EXPECT_FALSE(neighbourValue(wa, "genus", 1));
  EXPECT_EQ(wa.recno(), 4u);
  // After a look at the neighbours the order still walks on from the same record.
  stepRecord(wa, -1);
  EXPECT_EQ(t.text("labels", wa.recno(), "coll_last"), "Clark");
}

TEST_F(RecordActions, BlockCopiesTakeOnlyTheirFields) {
  xbase::WorkArea& labels = t.labels();
  // The new label becomes record 5. Record numbers count from 1, so recordCount() is also the
  // number of the record just added and serves as the source below.
  t.add({{"famcode", "153"},
         {"genus", "Quercus"},
         {"species", "alba"},
         {"country", "United States"},
         {"locality", "Along the river"},
         {"coll_last", "Jones"}});
  xbase::WorkArea& temp = t.area("templabels");
  temp.go(2);
  // The copy goes into the target's current record, here 2, which is why go comes first.
  copyFields(labels, labels.recordCount(), temp, nameBlockFields());
  EXPECT_EQ(t.text("templabels", 2, "genus"), "Quercus");
  EXPECT_EQ(t.text("templabels", 2, "country"), "");
  copyFields(labels, labels.recordCount(), temp, placeBlockFields());
  EXPECT_EQ(t.text("templabels", 2, "country"), "United States");
  EXPECT_EQ(t.text("templabels", 2, "locality"), "Along the river");
  // The collector is in neither block, so it stays blank even after both copies.
  EXPECT_EQ(t.text("templabels", 2, "coll_last"), "");
  EXPECT_EQ(nameBlockFields().size(), 15u);
  EXPECT_EQ(placeBlockFields().size(), 15u);
}

TEST_F(RecordActions, QuickSearchAsEntered) {
  xbase::WorkArea& wa = t.labels();
  struct Case {
    const char* text;
    uint32_t want;
  } cases[] = {{"3", 3}, {" 2 ", 2}, {"4abc", 4}, {"0", 1}, {"5", 1}, {"abc", 1}, {"-2", 1}};
  // In entry order the text is read as a record number: blanks around it and letters after it are
  // ignored, so "4abc" gives 4. With four records, 0, 5, -2 and plain letters name none, and the
  // search ends on record 1, where each case begins.
  for (const Case& c : cases) {
    wa.go(1);
    // The search needs a string variable, not a literal, because it may shorten the caller's text.
    std::string s = c.text;
    quickSearch(wa, s);
    EXPECT_EQ(wa.recno(), c.want) << c.text;
  }
}

TEST_F(RecordActions, QuickSearchInKeyOrders) {
  xbase::WorkArea& wa = t.labels();
  wa.setOrder("collector");
  wa.go(4);
  // Case is ignored and a beginning is enough, so "cla" finds Clark.
  std::string s = "cla";
  quickSearch(wa, s);
  EXPECT_EQ(t.text("labels", wa.recno(), "coll_last"), "Clark");
  s = "bz";  // no Bz...: the next collector after it
  quickSearch(wa, s);
  EXPECT_EQ(t.text("labels", wa.recno(), "coll_last"), "Clark");
  s = "zz";  // after every key: stays
  quickSearch(wa, s);
  EXPECT_EQ(t.text("labels", wa.recno(), "coll_last"), "Clark");

  t.add({{"coll_last", "Young"}, {"collno", "200"}});
  // Numbers are ordered by value and a letter after them does not count, so 123a (record 2) and
  // 123 (record 3) tie and keep record order. Sorted as text, 20 would come after 123a; here 200
  // does.
  wa.setOrder("collno");
  s = "123";  // finds 123 and 123a alike: the first of them in record order
  quickSearch(wa, s);
  EXPECT_EQ(wa.recno(), 2u);
  s = "123a";  // sorts after every 123: the next number
  quickSearch(wa, s);
  EXPECT_EQ(t.text("labels", wa.recno(), "collno"), "200");
  s = "9999";  // after every number: stays
  quickSearch(wa, s);
  EXPECT_EQ(t.text("labels", wa.recno(), "collno"), "200");
  s = "1234567890123456";  // the shared text keeps the cut
  quickSearch(wa, s);
  // Sixteen characters went in and the first twelve remain, in the caller's own string.
  EXPECT_EQ(s, "123456789012");
}

}  // namespace
}  // namespace vx::labels
