/*
 * Converts between doubles and fixed-width, right-aligned decimal text. Formatting rounds on a
 * string of 15 significant digits, not in binary, and gives asterisks for what does not fit.
 * Parsing ignores text after the number and yields 0 when none can be read.
 */
#include "xbase/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx::xbase {

std::string formatFixed(double v, int width, int decimals) {
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  const std::string stars(static_cast<size_t>(width), '*');
  if (!std::isfinite(v)) return stars;

  // 15 significant digits d0.d1...d14 times 10^exp.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp = (*p == 'e') ? std::atoi(p + 1) : 0;

  // Keep the digits down to the `decimals`-th place after the point.
  int keep = exp + 1 + decimals;
  std::string kept;  // integer of value |v| * 10^decimals, as digits
  if (keep < 0) {
    kept = "0";
  } else if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
  } else {
    kept = digits.substr(0, static_cast<size_t>(keep));
    // Half rounds away from zero: 1.005 with 2 decimals keeps "100", sees '5' and becomes "101",
    // so 1.01, although the double lies slightly below 1.005.
    if (digits[static_cast<size_t>(keep)] >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      for (; i >= 0; --i) {
        if (kept[static_cast<size_t>(i)] == '9') {
          kept[static_cast<size_t>(i)] = '0';
        } else {
          ++kept[static_cast<size_t>(i)];
          break;
        }
      }
      // The carry ran off the front: 9.99 with 1 decimal goes from "99" to "00" to "100". An empty
      // `kept` also lands here, so 0.05 gives 0.1.
      if (i < 0) kept.insert(kept.begin(), '1');
    }
    if (kept.empty()) kept = "0";
  }
  // Split into integer and fraction parts.
  if (static_cast<int>(kept.size()) <= decimals)
    kept.insert(0, static_cast<size_t>(decimals) + 1 - kept.size(), '0');
  std::string intPart = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
  std::string frac = kept.substr(kept.size() - static_cast<size_t>(decimals));
  size_t nz = intPart.find_first_not_of('0');
  intPart = (nz == std::string::npos) ? "0" : intPart.substr(nz);

  bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
  // A negative value that rounds to zero loses its sign.
  std::string out = (v < 0 && !zero) ? "-" : "";
  out += intPart;
  if (decimals > 0) out += "." + frac;
  if (static_cast<int>(out.size()) > width) return stars;
  return std::string(static_cast<size_t>(width) - out.size(), ' ') + out;
}

double parseNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\0')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  // from_chars would also accept "inf", "nan" or a second minus.
  if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return 0.0;
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  // Out-of-range input such as 1e999 and a lone "." end here.
  if (r.ec != std::errc()) return 0.0;
  return neg ? -v : v;
}

}  // namespace vx::xbase
