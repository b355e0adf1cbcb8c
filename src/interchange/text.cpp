#include "interchange/text.h"

#include <cstdio>

#include "xbase/expr.h"
#include "xbase/value.h"

namespace vx::interchange::text {

std::string_view trimView(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string removeChars(std::string_view s, std::string_view chars) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (chars.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(s);
  out.reserve(s.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s, pos);
  return out;
}

std::string wholeNumber(double n, bool separators) {
  // STR does the rounding the way the old program's numbers were rounded.
  std::string digits(trimView(xbase::foxStr(n, 20, 0)));
  if (!separators) return digits;
  const bool negative = !digits.empty() && digits[0] == '-';
  std::string body = negative ? digits.substr(1) : digits;
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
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
