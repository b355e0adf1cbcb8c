#include "xbase/value.h"

#include <cstdio>

namespace vx::xbase {

// Julian Day Number of a proleptic Gregorian date (Fliegel & Van Flandern).
Date Date::fromYmd(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return Date{d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045};
}

Date Date::fromDtos(std::string_view s) {
  if (s.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < widths[part]; ++k, ++pos) {
      char c = s[pos];
      if (c < '0' || c > '9') return Date{};
      v[part] = v[part] * 10 + (c - '0');
    }
  }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return Date{};
  return fromYmd(v[0], v[1], v[2]);
}

void Date::toYmd(int& y, int& m, int& d) const {
  int a = jdn + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  toYmd(y, m, d);
  // A date's month and day are 1..12 and 1..31; the buffer holds any int besides.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
  return buf;
}

}  // namespace vx::xbase
