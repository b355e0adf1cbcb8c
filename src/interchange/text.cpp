/*
 * Formats whole numbers and dates as text, and strips unwanted characters from strings.
 */
#include "interchange/text.h"

#include <cstdio>

#include "xbase/expr.h"
#include "xbase/value.h"

namespace vx::interchange::text {

std::string removeChars(std::string_view s, std::string_view chars) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (chars.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

std::string wholeNumber(double n, bool separators) {
  // STR does the rounding the way the old program's numbers were rounded.
  std::string digits(trimView(xbase::foxStr(n, 20, 0)));
  if (!separators) return digits;
  // The sign is set aside so that it doesn't count as a digit; "-123456" would otherwise become
  // "-,123,456".
  const bool negative = !digits.empty() && digits[0] == '-';
  std::string body = negative ? digits.substr(1) : digits;
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    // A comma goes in where the digits left, this one included, are a multiple of 3: "12345" gets
    // it at i = 2, giving "12,345".
    if (i != 0 && (body.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(body[i]);
  }
  return negative ? "-" + out : out;
}

std::string mdyDate(int jdn) {
  xbase::Date d{jdn};
  if (d.empty()) return {};
  int y = 0, m = 0, day = 0;
  d.toYmd(y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, day, y);
  return buf;
}

}  // namespace vx::interchange::text
