// The splitting rules of the DOS conversion, on the worked examples and the edges around them.
#include <gtest/gtest.h>

#include <string>

#include "interchange/dos_fields.h"

namespace vx::interchange {
namespace {

struct CoordCase {
  const char* locacoord;
  const char* latcoord;
  const char* latns;
  const char* longcoord;
  const char* longew;
  const char* str;
};

// The coordinate table, plus padding, lower-case letters and one-sided splits.
TEST(DosFields, CoordinatesGoToTheirFields) {
  const CoordCase cases[] = {
      {"29\xB0"
       "38'N 82\xB0"
       "21'W",
       "29\xB0"
       "38'",
       "N",
       "82\xB0"
       "21'",
       "W", ""},
      {"N29.5 W82.3", "29.5", "N", "82.3", "W", ""},
      {"S12\xB0"
       "30' O45\xB0"
       "10'",
       "12\xB0"
       "30'",
       "S",
       "45\xB0"
       "10'",
       "O", ""},
      {"29.5.1N 82W", "", "", "", "", "29.5.1N 82W"},
      {"12N", "", "", "", "", "12N"},
      {"T10S R20E S14", "", "", "", "", "T10S R20E S14"},
      // The field is padded with blanks: trimmed first, or "12N" would split after the N.
      {"12N                 ", "", "", "", "", "12N"},
      {"   29.5N 82.3W      ", "29.5", "N", "82.3", "W", ""},
      // Lower-case hemisphere letters are not recognised.
      {"29.5n 82.3w", "", "", "", "", "29.5n 82.3w"},
      // A latitude found without a longitude: both filled, and str keeps the whole text.
      {"29.5N 82.3", "29.5", "N", "", "", "29.5N 82.3"},
      {"40N 3E", "40", "N", "3", "E", ""},
      // Two degree signs in one part: no split.
      {"29\xB0\xB0"
       "38'N 82W",
       "", "", "", "",
       "29\xB0\xB0"
       "38'N 82W"},
      {"", "", "", "", "", ""},
  };
  for (const CoordCase& c : cases) {
    SCOPED_TRACE(c.locacoord);
    CoordParts p = DistributeLocaCoord(c.locacoord);
    EXPECT_EQ(p.latcoord, c.latcoord);
    EXPECT_EQ(p.latns, c.latns);
    EXPECT_EQ(p.longcoord, c.longcoord);
    EXPECT_EQ(p.longew, c.longew);
    EXPECT_EQ(p.str, c.str);
  }
}

TEST(DosFields, SplitLatLongMarksTheSplit) {
  const std::pair<const char*, const char*> cases[] = {
      {"29\xB0"
       "38'N 82\xB0"
       "21'W",
       "29\xB0"
       "38'N$ 82\xB0"
       "21'W"},
      {"N29.5 W82.3", "N29.5 $W82.3"},
      {"12N", ""},  // the letter is the last character
      {"no digits", ""},
      {"1.2.3N 4W", ""},  // two points before the split
      {"12 34", ""},      // no letter after a digit
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(SplitLatLong(in), want) << in;
}

TEST(DosFields, ElevationTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"  500 1000m ", "500-1,000 m."},
      {" 1000     fc", "ca. 1,000 ft."},
      {"  500+50  f?",
       "?500 \xB1"
       "50 ft."},
      {"  800     m ", "800 m."},
      {"  100       ", ""},
      // Other unit letters stand as they are; "?" as the unit.
      {"  300     y ", "300 y"},
      {"  300     ? ", "300 ?"},
      // A text shorter than its twelve positions is padded: no unit, no elevation.
      {"  500", ""},
      {"", ""},
      {"12345     m ", "12,345 m."},
      // A "+" with no digits after it reads as the number 0.
      {"  500+    f ",
       "500 \xB1"
       "0 ft."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ElevConv(in, true), want) << '"' << in << '"';
  EXPECT_EQ(ElevConv("  500 1000m ", false), "500-1000 m.");
}

TEST(DosFields, CollectorTable) {
  const struct {
    const char* collector;
    const char* first;
    const char* last;
  } cases[] = {
      {"K. D. Smith", "K. D.", "Smith"},
      {"John Smith, Jr.", "John", "Smith, Jr."},
      {"A. B. Smith, III", "A. B.", "Smith, III"},
      {"  Mary   Jones  ", "Mary", "Jones"},
      // No split position: the whole name is the last name.
      {"Smith", "", "Smith"},
      {"Smith, Jr.", "", "Smith, Jr."},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collector);
    CollectorParts p = SplitCollector(c.collector);
    EXPECT_EQ(p.coll_first, c.first);
    EXPECT_EQ(p.coll_last, c.last);
  }
}

TEST(DosFields, InfraspecificText) {
  const std::string auth100(100, 'x');
  const std::string longEpithet(30, 'e');
  const struct {
    std::string text, rank, epithet, auth1, auth2;
  } cases[] = {
      {"var. glabra (Michx.) Fern.", "var.", "glabra", "(Michx.) Fern.", ""},
      {"  ^var.~ glabra  ", "var.", "glabra", "", ""},
      {"subsp. alba " + auth100, "subsp.", "alba", std::string(80, 'x'), std::string(20, 'x')},
      // No blank at all and shorter than 23 characters: the epithet.
      {"glabra", "", "glabra", "", ""},
      // A first word of 8 characters is no rank.
      {"subspec. alba", "", "subspec.", "alba", ""},
      // No blank within 23 characters and too long for an epithet: all of it is authority.
      {"var. " + longEpithet, "var.", "", longEpithet, ""},
      {"   ", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InfraParts p = SplitInfraInfo(c.text);
    EXPECT_EQ(p.rank1, c.rank);
    EXPECT_EQ(p.infra1, c.epithet);
    EXPECT_EQ(p.infra1auth, c.auth1);
    EXPECT_EQ(p.infra2auth, c.auth2);
  }
}

}  // namespace
}  // namespace vx::interchange
