/*
 * Pins the current label table layout (57 fields) and the one used at creation (55) by count and
 * by names, types and lengths at chosen positions, so a field inserted or dropped before those
 * positions shows up.
 */
#include <gtest/gtest.h>

#include "data/label_layout.h"

using vx::data::labelCreationFields;
using vx::data::labelFields;

TEST(LabelLayout, CurrentAndCreationLayouts) {
  const auto& f = labelFields();
  ASSERT_EQ(f.size(), 57u);
  EXPECT_EQ(f.front().name, "famcode");
  EXPECT_EQ(f[28].name, "geouncert");
  EXPECT_EQ(f[28].type, 'N');
  EXPECT_EQ(f[55].name, "fammodif");
  EXPECT_EQ(f.back().name, "catalogno");
  EXPECT_EQ(f.back().type, 'C');
  EXPECT_EQ(f.back().length, 20);
  auto c = labelCreationFields();
  ASSERT_EQ(c.size(), 55u);
  EXPECT_EQ(c[7].name, "infra1");
  EXPECT_EQ(c[7].length, 22);
  EXPECT_EQ(c[18].length, 60);
  EXPECT_EQ(c.back().name, "set");
}
