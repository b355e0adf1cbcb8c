// Numbers as N and F fields hold them: ASCII, right-aligned, '.' as the decimal point.
#pragma once

#include <string>
#include <string_view>

namespace vx::xbase {

// `v` rounded to `decimals` places, half away from zero, right-aligned in `width`
// characters; `width` asterisks when it does not fit (or is not finite). Rounding works on
// the shortest decimal form of the double (15 significant digits), so 2.675 gives "2.68" as
// a FoxPro user expects, not the "2.67" of the binary value.
std::string formatFixed(double v, int width, int decimals);

// The number at the start of a field's text (leading blanks skipped, optional sign); 0 when
// there is none (blank, asterisks, junk).
double parseNumber(std::string_view text);

}  // namespace vx::xbase
