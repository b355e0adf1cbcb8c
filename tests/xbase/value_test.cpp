/*
 * Checks Date's conversions between calendar dates, day numbers and eight-character text.
 */
#include <gtest/gtest.h>

#include "xbase/value.h"

using vx::xbase::Date;

TEST(Date, JulianDayRoundTrip) {
  EXPECT_EQ(Date::fromYmd(1970, 1, 1).jdn, 2440588);
  EXPECT_EQ(Date::fromYmd(2018, 3, 21).jdn, 2458199);
  EXPECT_EQ(Date::fromDtos("20180321").dtos(), "20180321");
  // Eight blanks and the empty date must convert to each other.
  EXPECT_TRUE(Date::fromDtos("        ").empty());
  EXPECT_EQ(Date{}.dtos(), "        ");
}
