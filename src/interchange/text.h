// Small text helpers of the interchange code. "Trimmed" means blanks (byte 32) only, as the
// old program's ALLTRIM trims them: a TAB or a line end is data, not padding.
#pragma once

#include <string>
#include <string_view>

#include "xbase/strings.h"

namespace vx::interchange::text {

inline std::string_view trimView(std::string_view s) { return xbase::alltrimView(s); }
inline std::string trim(std::string_view s) { return xbase::alltrim(s); }
inline bool isBlank(std::string_view s) { return xbase::isBlankText(s); }
// Every occurrence of any character of `chars` removed.
std::string removeChars(std::string_view s, std::string_view chars);
// Every occurrence of `from` replaced by `to`, scanning left to right (STRTRAN).
inline std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  return xbase::strtran(s, from, to);
}
// The number as the DOS program formats a whole number: rounded half away from zero, no
// leading blanks, with "," between groups of three digits when `separators` is set.
std::string wholeNumber(double n, bool separators);
// Month/day/four-digit-year, as dates are written and read; "" for an empty date.
std::string mdyDate(int jdn);

}  // namespace vx::interchange::text
