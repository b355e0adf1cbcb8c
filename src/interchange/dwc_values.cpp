/*
 * Reads the free text of coordinates, dates and elevations into numbers, and writes numbers and
 * dates back as plain text. Each reader works through its text from left to right and accepts a
 * fixed set of forms; whatever is left over or has two meanings makes the whole text fail instead
 * of giving a partial value. ParseCoordinate reports the outcome as a status, while ParseDate and
 * ParseElevation return nullopt. Characters above 127 are compared as Windows-1252 bytes, so the
 * text must not be UTF-8. The functions share no state and can be called in any order.
 */
#include "interchange/dwc_values.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vx::interchange {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// --- Coordinates ------------------------------------------------------------------------------

enum class Mark { None, Degree, Minute, Second, Blank };

// The marks a coordinate may carry, in Windows-1252: the degree sign 176 and the ordinal 186,
// "d" after a digit; the apostrophes ' 146 180 for minutes; " 148 and two apostrophes for
// seconds.
Mark markAt(std::string_view s, size_t& i) {
  // The caller makes sure that i is inside s. The index moves past the mark that is recognised and
  // stays where it is for Mark::None.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == 176 || c == 186 || c == 'd' || c == 'D') return ++i, Mark::Degree;
  if (c == '\'' || c == 146 || c == 180) {
    ++i;
    // Two apostrophes in a row are one seconds mark, so the second one is looked at before the
    // first is taken for minutes.
    if (i < s.size() && (s[i] == '\'' || static_cast<unsigned char>(s[i]) == 146)) return ++i, Mark::Second;
    return Mark::Minute;
  }
  if (c == '"' || c == 148) return ++i, Mark::Second;
  if (c == ' ' || c == ':') return ++i, Mark::Blank;
  return Mark::None;
}

// Reads "29", "29.5" at i; false when no digit is there.
bool numberAt(std::string_view s, size_t& i, double& value, bool& hasFraction) {
  const size_t start = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  hasFraction = false;
  // A point or comma belongs to the number only when a digit follows. In "29." the number ends
  // before the point, which the caller then rejects because it is no mark.
  if (i < s.size() && (s[i] == '.' || s[i] == ',') && i + 1 < s.size() && isDigit(s[i + 1])) {
    hasFraction = true;
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i == start) return false;
  // The copy gives strtod a terminated string, which a view does not promise, and lets the decimal
  // comma become a point: "29,5" is read as 29.5.
  std::string t(s.substr(start, i - start));
  for (char& c : t)
    if (c == ',') c = '.';
  value = std::strtod(t.c_str(), nullptr);
  return true;
}

char hemisphereOf(char c) {
  c = upperAscii(c);
  // The letter O is taken as west, so "O" and "W" compare equal from here on.
  return c == 'O' ? 'W' : c;
}

}  // namespace

Coordinate ParseCoordinate(std::string_view text, std::string_view hemisphere, bool latitude) {
  Coordinate out;
  std::string_view s = trimBlanks(text);
  const std::string_view hf = trimBlanks(hemisphere);
  if (s.empty()) return out;
  // Set before any parsing, so that each early return below reports the text as unreadable. Blank
  // text has already returned with the status a new Coordinate has.
  out.status = CoordStatus::Unreadable;
  auto letterFits = [&](char h) { return latitude ? (h == 'N' || h == 'S') : (h == 'E' || h == 'W'); };

  char fieldLetter = 0, textLetter = 0;
  if (hf.size() == 1 && isAsciiLetter(hf[0])) {
    fieldLetter = hemisphereOf(hf[0]);
    if (!letterFits(fieldLetter)) fieldLetter = 0;  // a letter of the other axis says nothing
  }
  // A letter in front counts as a hemisphere only when no second letter follows: "N 29" gives N,
  // while "NE 29" keeps its letters and fails later, where a number is expected.
  if (isAsciiLetter(s.front()) && !(s.size() > 1 && isAsciiLetter(s[1]))) {
    textLetter = hemisphereOf(s.front());
    s = trimBlanks(s.substr(1));
  } else if (!s.empty() && isAsciiLetter(s.back()) && upperAscii(s.back()) != 'D') {
    // A final D never gets here, because it is a degree mark: "29d" keeps it for markAt.
    textLetter = hemisphereOf(s.back());
    s = trimBlanks(s.substr(0, s.size() - 1));
  }
  // A letter of the wrong axis inside the text makes the coordinate unreadable, whereas in the
  // separate hemisphere field it was merely ignored above.
  if (textLetter && !letterFits(textLetter)) return out;
  if (textLetter && fieldLetter && textLetter != fieldLetter) return out;
  const char letter = textLetter ? textLetter : fieldLetter;

  int sign = 0;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    sign = s.front() == '-' ? -1 : 1;
    s = trimBlanks(s.substr(1));
  }
  if (s.empty()) return out;

  // Up to three numbers, each with the mark that follows it.
  double v[3] = {0, 0, 0};
  bool frac[3] = {false, false, false};
  Mark marks[3] = {Mark::None, Mark::None, Mark::None};
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (n == 3) return out;
    // numberAt fails on anything but a digit, so this also stops at letters, signs and marks that
    // stand where a number should begin.
    if (!numberAt(s, i, v[n], frac[n])) return out;
    Mark m = Mark::None;
    while (i < s.size()) {  // a mark, then blanks after it
      // Works on a copy of the index, so that i moves on only when the mark is accepted.
      size_t j = i;
      Mark next = markAt(s, j);
      if (next == Mark::None) break;
      if (next != Mark::Blank) {
        if (m != Mark::None && m != Mark::Blank) return out;  // two marks after one number
        // A real mark replaces a blank noted before it, and a blank after a real mark changes
        // nothing: "29 ° 30" gives Degree for the 29.
        m = next;
      } else if (m == Mark::None) {
        m = Mark::Blank;
      }
      i = j;
    }
    if (i < s.size() && m == Mark::None) return out;  // something that is no mark
    marks[n++] = m;
  }
  // Each number's mark must be its own (or a blank, or nothing at the end).
  const Mark own[3] = {Mark::Degree, Mark::Minute, Mark::Second};
  // The position decides what a number means, so "30'" alone is unreadable: its first number
  // carries the minute mark where degrees are due.
  for (int k = 0; k < n; ++k)
    if (marks[k] != own[k] && marks[k] != Mark::Blank && marks[k] != Mark::None) return out;
  for (int k = 0; k + 1 < n; ++k)
    if (frac[k]) return out;  // 29.5°30' says two things
  // Sixty or more is not carried over into the next larger unit; 29°60' is unreadable.
  if (n >= 2 && v[1] >= 60) return out;
  if (n == 3 && v[2] >= 60) return out;

  // Numbers that were not given are still 0, so one sum serves all forms: 29°30'15" gives 29 + 0.5
  // + 0.004167 = 29.504167, and "29.5" stays 29.5.
  double deg = v[0] + v[1] / 60.0 + v[2] / 3600.0;
  bool negative = false;
  if (letter) {
    const bool south = letter == 'S' || letter == 'W';
    // A minus sign together with S or W does not turn the value round twice: "-29 S" is -29.
    if (sign == -1 && !south) return out;  // "-29" north: which one is meant?
    negative = south;
    out.hemisphereLetter = true;
  } else if (sign != 0) {
    negative = sign < 0;
  }
  // Stored before the range is judged, so OutOfRange and NoHemisphere come with the value as read:
  // "95 N" gives 95 and OutOfRange. A plain "29.5" gives a positive 29.5 and NoHemisphere.
  out.degrees = negative ? -deg : deg;
  if (deg > (latitude ? 90.0 : 180.0)) {
    out.status = CoordStatus::OutOfRange;
  } else if (!letter && sign == 0) {
    out.status = CoordStatus::NoHemisphere;
  } else {
    out.status = CoordStatus::Parsed;
  }
  return out;
}

// --- Dates ------------------------------------------------------------------------------------

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, as it indexes the array directly.
int daysIn(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : d[m - 1];
}

// Expects the word in upper case and returns 0 for no month, which ParseDate uses as false.
int monthOfWord(const std::string& w) {
  static const char* const names[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                      "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  static const char* const roman[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                      "VII", "VIII", "IX",  "X",  "XI", "XII"};
  for (int m = 0; m < 12; ++m) {
    if (w == roman[m]) return m + 1;
    const std::string full = names[m];
    // Accepts the full name, its first three letters, or SEPT. Three letters are enough to tell
    // all twelve apart, while other lengths such as "MARC" are refused.
    if (w == full || (w.size() >= 3 && full.compare(0, w.size(), w) == 0 && (w.size() == 3 || w == "SEPT")))
      return m + 1;
  }
  return 0;
}

// Holds either a number or a word. The count of digits is kept beside the value because ParseDate
// tells a year from a day or month by its written length.
struct Token {
  bool number = false;
  int value = 0;
  int digits = 0;
  std::string word;    // upper case
  char sepBefore = 0;  // the separator between this token and the one before ('\0' at the start)
};

// Digits and letters that touch become separate tokens without a separator, so "12May1998" yields
// 12, MAY and 1998. Returns false for any character or run of separators it does not know.
bool tokenize(std::string_view s, std::vector<Token>& out) {
  char sep = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (isDigit(c)) {
      Token t;
      t.number = true;
      while (i < s.size() && isDigit(s[i])) {
        // The limit of four digits also keeps the value at 9999 or below, so the int cannot
        // overflow.
        if (++t.digits > 4) return false;
        t.value = t.value * 10 + (s[i] - '0');
        ++i;
      }
      t.sepBefore = sep;
      sep = 0;
      out.push_back(std::move(t));
    } else if (isAsciiLetter(c)) {
      Token t;
      while (i < s.size() && isAsciiLetter(s[i])) t.word.push_back(upperAscii(s[i++]));
      t.sepBefore = sep;
      sep = 0;
      // A full stop right after a month's abbreviation belongs to it.
      if (i < s.size() && s[i] == '.') ++i;
      out.push_back(std::move(t));
    } else if (c == ' ' || c == ',' || c == '-' || c == '/' || c == '.') {
      // Blanks around a separator do not count; two real separators in a row do.
      if (c != ' ') {
        // A blank already noted gives way to the real separator: in "1998 - 05" the token 05 gets
        // '-', but "1998--05" fails here.
        if (sep != 0 && sep != ' ') return false;
        sep = c;
      } else if (sep == 0) {
        sep = ' ';
      }
      ++i;
    } else {
      return false;
    }
  }
  // What remains here stood after the last token. A blank or full stop may end the text; "1998-"
  // is refused as cut short.
  return sep == 0 || sep == ' ' || sep == '.';
}

// A month or day of 0 means that the part was not given. A day needs a month, and the month is
// tested before daysIn() uses it as an index.
std::optional<PartialDate> checked(int y, int m, int d) {
  if (y < 1000 || y > 9999) return std::nullopt;
  if (m < 0 || m > 12) return std::nullopt;
  if (d != 0 && (m == 0 || d < 1 || d > daysIn(y, m))) return std::nullopt;
  return PartialDate{y, m, d};
}

}  // namespace

long DayNumber(int y, int m, int d) {
  // Days from civil (H. Hinnant's algorithm), 1970-01-01 being 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // The year is counted from March, which puts the leap day last, where it moves no other month.
  // For 2000-03-01 the era is 5 and both doy and doe are 0, so the result is 5 * 146097 - 719468 =
  // 11017.
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

PartialDate Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  // The two platforms take the arguments in opposite order. Both calls fill the local tm and so
  // avoid the shared buffer of localtime.
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  // The tm structure counts years from 1900 and months from 0.
  return PartialDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The missing parts are filled with the earliest day here and the latest in lastDay(), so a
// partial date spans a range: May 1998 runs from the 1st to the 31st, and 1998 alone from 1
// January to 31 December.
long PartialDate::firstDay() const { return DayNumber(year, month ? month : 1, day ? day : 1); }
long PartialDate::lastDay() const {
  const int m = month ? month : 12;
  return DayNumber(year, m, day ? day : daysIn(year, m));
}

// Writes only the parts that are known, so the length shows the precision: 1998-05-12, 1998-05 or
// 1998.
std::string PartialDate::iso() const {
  char buf[16];
  if (day) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  else if (month) std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  else std::snprintf(buf, sizeof buf, "%04d", year);
  return buf;
}

std::optional<PartialDate> ParseDate(std::string_view text) {
  std::vector<Token> t;
  if (!tokenize(trimBlanks(text), t) || t.empty()) return std::nullopt;
  // A year must be written with four digits; "5/12/98" matches no form, and no century is guessed.
  auto year = [](const Token& k) { return k.number && k.digits == 4; };
  auto small = [](const Token& k) { return k.number && k.digits <= 2; };
  // Starts at the second token, since the separator of the first stands between no two parts.
  auto seps = [&](char allowed) {
    for (size_t k = 1; k < t.size(); ++k)
      if (t[k].sepBefore != allowed) return false;
    return true;
  };
  // The all-number forms, told apart by their separators.
  bool allNumbers = true;
  for (const Token& k : t) allNumbers = allNumbers && k.number;
  if (allNumbers) {
    if (t.size() == 1 && year(t[0])) return checked(t[0].value, 0, 0);
    if (t.size() >= 2 && year(t[0]) && seps('-') && small(t[1]) &&
        (t.size() == 2 || (t.size() == 3 && small(t[2]))))
      return checked(t[0].value, t[1].value, t.size() == 3 ? t[2].value : 0);
    if (t.size() == 3 && small(t[0]) && small(t[1]) && year(t[2])) {
      // The separator settles the order: 5/12/1998 is 12 May, 5.12.1998 is 5 December. Hyphens,
      // blanks or mixed separators leave the order open, so 5-12-1998 ends in nullopt.
      if (seps('/')) return checked(t[2].value, t[0].value, t[1].value);  // month/day/year
      if (seps('.')) return checked(t[2].value, t[1].value, t[0].value);  // day.month.year
    }
    return std::nullopt;
  }
  // Forms with the month as a word: no "/" and no "." between the parts.
  for (size_t k = 1; k < t.size(); ++k)
    if (t[k].sepBefore == '/' || t[k].sepBefore == '.') return std::nullopt;
  // Gives 0 for a number, so a condition below that asks for a month fails on it.
  auto month = [](const Token& k) { return k.number ? 0 : monthOfWord(k.word); };
  if (t.size() == 2 && month(t[0]) && year(t[1])) return checked(t[1].value, month(t[0]), 0);
  if (t.size() == 3 && small(t[0]) && month(t[1]) && year(t[2]))
    return checked(t[2].value, month(t[1]), t[0].value);
  if (t.size() == 3 && month(t[0]) && small(t[1]) && year(t[2]))
    return checked(t[2].value, month(t[0]), t[1].value);
  return std::nullopt;
}

// --- Elevations -------------------------------------------------------------------------------

std::optional<Elevation> ParseElevation(std::string_view text) {
  std::string_view s = trimBlanks(text);
  if (s.empty()) return std::nullopt;
  std::vector<double> numbers;
  enum class Unit { None, Meters, Feet } unit = Unit::None;
  bool rangeSep = false;
  size_t i = 0;
  // Naming the same unit twice is accepted, as in "100 m - 200 m"; two different units in one text
  // are refused.
  auto setUnit = [&](Unit u) {
    if (unit != Unit::None && unit != u) return false;
    unit = u;
    return true;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (isDigit(c)) {
      // A second number needs a range separator before it, and a third is never taken: "100 200 m"
      // fails here.
      if (numbers.size() == 2 || (numbers.size() == 1 && !rangeSep)) return std::nullopt;
      std::string digits;
      while (i < s.size() && (isDigit(s[i]) || s[i] == ',')) {
        if (s[i] == ',') {
          // Only a thousands separator: three digits follow, and then no further digit.
          bool three = i + 3 < s.size();
          for (size_t k = 1; three && k <= 3; ++k) three = isDigit(s[i + k]);
          // A comma is never a decimal sign here, unlike in coordinates: "12,5 m" fails instead of
          // turning into 125.
          if (!three || (i + 4 < s.size() && isDigit(s[i + 4]))) return std::nullopt;
          ++i;
          continue;
        }
        digits.push_back(s[i++]);
      }
      if (i < s.size() && s[i] == '.' && i + 1 < s.size() && isDigit(s[i + 1])) {
        digits.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) digits.push_back(s[i++]);
      }
      numbers.push_back(std::strtod(digits.c_str(), nullptr));
      continue;
    }
    if (c == '-' || static_cast<unsigned char>(c) == 150) {
      // Needs exactly one number before it, so a leading minus is refused and negative elevations
      // are not read.
      if (numbers.size() != 1 || rangeSep) return std::nullopt;
      rangeSep = true;
      ++i;
      continue;
    }
    if (c == '\'' || static_cast<unsigned char>(c) == 146) {
      if (numbers.empty() || !setUnit(Unit::Feet)) return std::nullopt;
      ++i;
      continue;
    }
    if (isAsciiLetter(c)) {
      std::string w;
      while (i < s.size() && isAsciiLetter(s[i])) w.push_back(upperAscii(s[i++]));
      const bool dot = i < s.size() && s[i] == '.';
      // The full stop of "ft." or "ca." is taken with its word; a full stop anywhere else, outside
      // a decimal number, ends in nullopt.
      if (dot) ++i;
      if (w == "M" || w == "METERS" || w == "METRES" || w == "METER" || w == "METRE") {
        if (numbers.empty() || !setUnit(Unit::Meters)) return std::nullopt;
      } else if (w == "FT" || w == "FEET" || w == "FOOT") {
        if (numbers.empty() || !setUnit(Unit::Feet)) return std::nullopt;
      } else if (w == "TO") {
        if (numbers.size() != 1 || rangeSep) return std::nullopt;
        rangeSep = true;
      } else if (w == "CA" || w == "C" || w == "ABOUT" || w == "APPROX" || w == "CIRCA") {
        // Words for an approximate value may stand only before the first number, and they leave no
        // trace in the result.
        if (!numbers.empty()) return std::nullopt;
      } else {
        return std::nullopt;
      }
      continue;
    }
    return std::nullopt;
  }
  // A number without a unit is refused because metres are not assumed, and so is a range with its
  // second number missing, such as "500- m".
  if (numbers.empty() || unit == Unit::None || (rangeSep && numbers.size() != 2)) return std::nullopt;
  const double f = unit == Unit::Feet ? 0.3048 : 1.0;
  // With a single number front and back are the same element, so both limits are equal.
  // "1,200-1,500 ft." becomes 365.76 to 457.2 metres.
  Elevation e{numbers.front() * f, numbers.back() * f};
  // A falling range such as "500-300 m" is refused, not swapped.
  if (e.maxMeters < e.minMeters) return std::nullopt;
  return e;
}

std::string DecimalText(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Zeros are cut only behind a decimal point; without this test "100" printed with no decimals
  // would shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value can round to zero and keep its sign: -0.00001 with four decimals prints
  // as "-0.0000", which has been cut to "-0" by now.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace vx::interchange
