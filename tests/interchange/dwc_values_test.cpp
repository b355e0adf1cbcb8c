// Reading coordinates, dates and elevations out of the free-text label fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interchange/dwc_values.h"

namespace vx::interchange {
namespace {

TEST(DwcValues, Coordinates) {
  struct Case {
    const char* text;
    const char* hemisphere;
    bool latitude;
    CoordStatus status;
    // Signed decimal degrees, south and west negative. The 0 in rows expecting Blank or Unreadable
    // is a filler that the loop does not compare.
    double degrees;
  };
  // Literals break after \xB0 because a hex escape takes in every hex digit that follows: with 30
  // directly behind it, the compiler would read one oversized character. Minutes and seconds add
  // as fractions, so 40 07 12 is 40 + 7/60 + 12/3600 = 40.12, and a south or west letter makes the
  // sum negative.
  const Case cases[] = {
      {"", "N", true, CoordStatus::Blank, 0},
      {"29.5", "N", true, CoordStatus::Parsed, 29.5},
      {"29.5\xB0", "S", true, CoordStatus::Parsed, -29.5},
      {"29\xB0"
       "30'",
       "N", true, CoordStatus::Parsed, 29.5},
      {"29\xB0"
       "30.5'",
       "N", true, CoordStatus::Parsed, 29 + 30.5 / 60},
      {"40\xB0"
       "07'12\"",
       "N", true, CoordStatus::Parsed, 40.12},
      {"40\xB0"
       "07'12''",
       "N", true, CoordStatus::Parsed, 40.12},
      {"40 07 12", "N", true, CoordStatus::Parsed, 40.12},
      {"40:07:12", "N", true, CoordStatus::Parsed, 40.12},
      {"40d07'12\"", "N", true, CoordStatus::Parsed, 40.12},
      {"83\xB0"
       "03\x92"
       "00\x94",
       "W", false, CoordStatus::Parsed, -83.05},  // curly quotes
      {"83\xB0"
       "03'",
       "O", false, CoordStatus::Parsed, -83.05},  // DOS files' west
      {"N29.5", "", true, CoordStatus::Parsed, 29.5},
      {"29.5S", "", true, CoordStatus::Parsed, -29.5},
      {"29.5 S", "S", true, CoordStatus::Parsed, -29.5},
      {"-82.25", "W", false, CoordStatus::Parsed, -82.25},  // the sign says the same
      {"-82.25", "", false, CoordStatus::Parsed, -82.25},
      {"-29.5", "N", true, CoordStatus::Unreadable, 0},  // sign against letter
      {"29.5N", "S", true, CoordStatus::Unreadable, 0},  // text against field
      {"29.5E", "", true, CoordStatus::Unreadable, 0},   // a longitude's letter
      {"29.5", "", true, CoordStatus::NoHemisphere, 29.5},
      {"29\xB0"
       "61'",
       "N", true, CoordStatus::Unreadable, 0},  // minutes below 60
      {"29\xB0"
       "30'75\"",
       "N", true, CoordStatus::Unreadable, 0},
      {"29.5\xB0"
       "30'",
       "N", true, CoordStatus::Unreadable, 0},               // fraction before minutes
      {"29'30\xB0", "N", true, CoordStatus::Unreadable, 0},  // marks out of order
      {"about 29", "N", true, CoordStatus::Unreadable, 0},
      {"1 2 3 4", "N", true, CoordStatus::Unreadable, 0},
      {"95.0", "N", true, CoordStatus::OutOfRange, 95.0},
      {"181", "E", false, CoordStatus::OutOfRange, 181},
      {"180", "W", false, CoordStatus::Parsed, -180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.hemisphere);
    const Coordinate r = ParseCoordinate(c.text, c.hemisphere, c.latitude);
    EXPECT_EQ(r.status, c.status);
    // OutOfRange and NoHemisphere still carry the number that was read (95.0, or 29.5 without a
    // sign from any letter), so it is checked for them too.
    if (c.status == CoordStatus::Parsed || c.status == CoordStatus::OutOfRange ||
        c.status == CoordStatus::NoHemisphere) {
      EXPECT_NEAR(r.degrees, c.degrees, 1e-9);
    }
  }
}

TEST(DwcValues, Dates) {
  struct Case {
    const char* text;
    const char* iso;  // "" when it does not parse
  };
  // The separator decides the order of a numeric date: slashes put the month first, points the
  // day, so 5/12/1998 and 12.5.1998 are both 12 May. 1900 is divisible by 100 but not by 400,
  // hence no leap year, and 29 February fails there but passes in 2000.
  const Case cases[] = {
      {"1998-05-12", "1998-05-12"},
      {"1998-5", "1998-05"},
      {"1998", "1998"},
      {"12 May 1998", "1998-05-12"},
      {"12 may, 1998", "1998-05-12"},
      {"May 12, 1998", "1998-05-12"},
      {"12-May-1998", "1998-05-12"},
      {"Sept. 3, 2020", "2020-09-03"},
      {"3 Sep 2020", "2020-09-03"},
      {"May 1998", "1998-05"},
      {"12 V 1998", "1998-05-12"},
      {"1 XII 1901", "1901-12-01"},
      {"5/12/1998", "1998-05-12"},
      {"12.5.1998", "1998-05-12"},
      {"29 Feb 2000", "2000-02-29"},
      {"29 Feb 1900", ""},
      {"31 Apr 1998", ""},
      {"5/12/98", ""},
      {"12-14 May 1998", ""},
      {"spring 1998", ""},
      {"s.d.", ""},
      {"", ""},
      {"1998-13-01", ""},
      {"12/5.1998", ""},
      {"Mai 1998", ""},
      {"12345", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = ParseDate(c.text);
    // An unparsed date is compared as an empty string, so one check covers both outcomes and a
    // failure prints the date that was wrongly read.
    EXPECT_EQ(d ? d->iso() : std::string(), c.iso);
  }
  // The span a partial date covers, for the comparisons of the check.
  const PartialDate may{1998, 5, 0}, year{2000, 0, 0};
  // A month or day of 0 marks an unknown part, and the span then covers all the days it could be.
  EXPECT_EQ(may.firstDay(), DayNumber(1998, 5, 1));
  EXPECT_EQ(may.lastDay(), DayNumber(1998, 5, 31));
  // Both ends belong to the span, so the 366 days of 2000 lie 365 apart.
  EXPECT_EQ(year.lastDay() - year.firstDay(), 365);  // a leap year
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
}

TEST(DwcValues, Elevations) {
  struct Case {
    const char* text;
    bool parses;
    // Both in metres; a single elevation gives the same value twice.
    double min, max;
  };
  // Feet are multiplied by 0.3048, so 1,200 ft is 365.76 m. A number without a unit is refused, as
  // are a range that runs downwards and a comma with two digits after it.
  const Case cases[] = {
      {"250 m", true, 250, 250},
      {"250m", true, 250, 250},
      {"250 m.", true, 250, 250},
      {"500-1000 m", true, 500, 1000},
      {"500 to 1000 metres", true, 500, 1000},
      {"500 m - 1000 m", true, 500, 1000},
      {"1,200 ft", true, 365.76, 365.76},
      {"100 feet", true, 30.48, 30.48},
      {"100'", true, 30.48, 30.48},
      {"ca. 300 m", true, 300, 300},
      {"12.5 m", true, 12.5, 12.5},
      {"300", false, 0, 0},
      {"1000-500 m", false, 0, 0},
      {"300 m 400 ft", false, 0, 0},
      {"1,20 m", false, 0, 0},
      {"near the top", false, 0, 0},
      {"", false, 0, 0},
      {"300 ft ca.", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto e = ParseElevation(c.text);
    ASSERT_EQ(e.has_value(), c.parses);
    // Rows that rightly fail to parse stop here, since an empty optional must not be dereferenced.
    if (!e) continue;
    EXPECT_NEAR(e->minMeters, c.min, 1e-9);
    EXPECT_NEAR(e->maxMeters, c.max, 1e-9);
  }
  EXPECT_EQ(DecimalText(365.76, 1), "365.8");
  EXPECT_EQ(DecimalText(-83.050000, 6), "-83.05");
  // The value rounds to zero at six decimals, and the minus sign must go with it.
  EXPECT_EQ(DecimalText(-0.0000001, 6), "0");
  EXPECT_EQ(DecimalText(250, 1), "250");
}

}  // namespace
}  // namespace vx::interchange
