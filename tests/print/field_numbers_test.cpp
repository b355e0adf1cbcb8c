// Views sharing one FieldNumbers read the same fields as views that look every name up: across
// tables that hold the same names at other places, and across restructures that move, rename
// and add fields between one record and the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "print/record_fields.h"
#include "support/test_support.h"
#include "xbase/table.h"

namespace vx::print {
namespace {

// Every name asked of `shared` reads as it does through a view without numbers.
void expectSameReads(const xbase::Record& rec, FieldNumbers& numbers) {
  const RecordView shared(rec, &numbers), plain(rec);
  for (const char* name : {"a", "B", "c", "z", "num", "ok", "memo", "nosuch", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(shared.text(name), plain.text(name));
    EXPECT_EQ(shared.number(name), plain.number(name));
    EXPECT_EQ(shared.logical(name), plain.logical(name));
  }
}

TEST(FieldNumbers, SharedViewsFollowOtherTablesAndRestructures) {
  vxtest::TempDir dir;
  auto one = xbase::Table::create(dir / "one.dbf",
                                  {{"a", 'C', 5}, {"b", 'C', 3}, {"num", 'N', 4}, {"memo", 'M', 4}});
  one->append({{0, xbase::Value("first")},
               {1, xbase::Value("bee")},
               {2, xbase::Value(12)},
               {3, xbase::Value("text one")}});
  // The same names at other places, and of other types.
  auto two = xbase::Table::create(dir / "two.dbf",
                                  {{"memo", 'C', 6}, {"ok", 'L', 1}, {"num", 'C', 4}, {"b", 'M', 4}});
  two->append({{0, xbase::Value("second")},
               {1, xbase::Value(true)},
               {2, xbase::Value("7")},
               {3, xbase::Value("bee memo")}});

  FieldNumbers numbers;
  for (int round = 0; round < 2; ++round) {
    expectSameReads(one->record(1), numbers);
    expectSameReads(two->record(1), numbers);
  }
  {
    const xbase::Record rec = one->record(1);
    const RecordView v(rec, &numbers);
    EXPECT_EQ(v.text("B"), "bee");
    EXPECT_EQ(v.number("num"), 12);
    EXPECT_EQ(v.text("c"), "");
  }

  // Between two records of the same table: a field renamed, one added (asked for before,
  // when it was missing), one widened.
  one->renameField("a", "z");
  one->addField({"c", 'C', 4}, xbase::Value("new"));
  one->widenField("b", 6);
  expectSameReads(one->record(1), numbers);
  const xbase::Record rec = one->record(1);
  const RecordView v(rec, &numbers);
  EXPECT_EQ(v.text("a"), "");
  EXPECT_EQ(v.text("z"), "first");
  EXPECT_EQ(v.text("c"), "new ");
  EXPECT_EQ(v.text("b"), "bee   ");
  EXPECT_EQ(v.text("memo"), "text one");
}

}  // namespace
}  // namespace vx::print
