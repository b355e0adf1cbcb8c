/*
 * Turns values into the kind a target field takes and tells whether a number fits its width.
 * convertValue starts from a typed value and valueFromText from plain text; both choose by the
 * field's type letter and share dateFromMdy and the yes/no test. Neither looks at the width, so a
 * caller that must not lose a number passes the result to fitProblem before storing it.
 */
#include "interchange/values.h"

#include <cmath>
#include <iterator>

#include "interchange/text.h"
#include "xbase/expr.h"
#include "xbase/number_format.h"

namespace vx::interchange {

namespace {

bool isNumericType(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'B' || t == 'Y'; }
bool isTextType(char t) { return t == 'C' || t == 'M'; }

bool beginsWithYes(std::string_view s) { return !s.empty() && (s[0] == 'T' || s[0] == 'Y'); }

}  // namespace

std::string textOfValue(const xbase::Value& v, int decimals) {
  if (v.isChar()) return v.str();
  // The width grows with the decimals, so the room for sign and integer digits stays about the
  // same; the padding is then trimmed off.
  if (v.isNum()) return text::trim(xbase::formatFixed(v.num(), 20 + decimals, decimals));
  if (v.isLogical()) return v.logical() ? "T" : "F";
  if (v.isDate()) return text::mdyDate(v.date().jdn);
  return {};
}

xbase::Date dateFromMdy(std::string_view s) {
  int parts[3] = {0, 0, 0};
  int n = 0;
  bool digits = false;
  for (char c : text::trimView(s)) {
    if (c >= '0' && c <= '9') {
      // Checked before the multiplication, so a part never exceeds 1000009 and a long run of
      // digits cannot overflow the int.
      if (parts[n] > 100000) return {};
      parts[n] = parts[n] * 10 + (c - '0');
      digits = true;
    } else if ((c == '/' || c == '-' || c == '.') && digits && n < 2) {
      // A separator counts only after a digit and at most twice, which keeps n a valid index into
      // parts; "1//2020" is refused at its second slash.
      ++n;
      digits = false;
    } else {
      return {};
    }
  }
  if (n != 2 || !digits) return {};
  const int m = parts[0], d = parts[1], y = parts[2];
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return {};
  xbase::Date date = xbase::Date::fromYmd(y, m, d);
  int yy = 0, mm = 0, dd = 0;
  date.toYmd(yy, mm, dd);
  if (yy != y || mm != m || dd != d) return {};  // 02/30 and the like
  return date;
}

xbase::Value convertValue(const xbase::FieldDef& target, const xbase::Value& v) {
  if (v.isNull()) return {};
  const char t = target.type;
  if (isTextType(t)) return xbase::Value(textOfValue(v));
  if (isNumericType(t)) {
    if (v.isNum()) return v;
    if (v.isChar()) return xbase::Value(xbase::foxVal(v.str()));
    return {};
  }
  if (t == 'L') {
    if (v.isLogical()) return v;
    // Leading blanks are skipped here, so " T" is true; valueFromText tests the text as it stands
    // and gives false for it.
    if (v.isChar()) return xbase::Value(beginsWithYes(text::trimView(v.str())));
    return {};
  }
  if (t == 'D') {
    if (v.isDate()) return v;
    if (v.isChar()) return xbase::Value(dateFromMdy(v.str()));
    return {};
  }
  return {};
}

xbase::Value valueFromText(const xbase::FieldDef& target, std::string_view s) {
  const char t = target.type;
  if (isTextType(t)) return xbase::Value(std::string(s));
  if (t == 'L') return xbase::Value(beginsWithYes(s));
  if (isNumericType(t)) return xbase::Value(xbase::foxVal(s));
  if (t == 'D') return xbase::Value(dateFromMdy(s));
  return {};
}

std::optional<std::string> fitProblem(const xbase::FieldDef& target, const xbase::Value& v) {
  if ((target.type == 'N' || target.type == 'F') && v.isNum()) {
    // A number that plainly fits is not formatted to tell so (imports check every number of
    // every record): below 10^k - 1, with k the places the field leaves for the integer digits
    // after a sign, the point and the decimals, it rounds to at most k integer digits whatever
    // its decimals. NaN and the infinities fail the comparison and are formatted.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // For length 8 and 2 decimals k is 8 - 1 - 3 = 4, so magnitudes below 9999 pass at once:
    // 9998.996 rounds to 9999.00, still four integer digits.
    const int k = target.length - 1 - (target.decimals > 0 ? target.decimals + 1 : 0);
    if (k >= 1 && k < static_cast<int>(std::size(kPowers)) && std::fabs(v.num()) < kPowers[k] - 1)
      return std::nullopt;
    const std::string s = xbase::formatFixed(v.num(), target.length, target.decimals);
    // An asterisk in the formatted text is the sign that the number was too wide.
    if (s.find('*') != std::string::npos)
      return "the number " + textOfValue(v, target.decimals) + " does not fit the field " + target.name +
             " (" + std::to_string(target.length) + " characters)";
  }
  return std::nullopt;
}

}  // namespace vx::interchange
