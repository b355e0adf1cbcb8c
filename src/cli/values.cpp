/*
 * Turns engine values into Shown, a small tagged value, and Shown into JSON or readable text.
 * showMemValue() handles the cases that depend on a variable's type letter and leaves the rest to
 * showValue(), which looks at the value's kind alone. Both writers switch on the same tag and read
 * only the member that tag fills, so a new kind needs a case in each. The helpers at the end
 * format date-times, currency and bytes.
 */
#include "cli/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::cli {

using xbase::Value;

Shown Shown::of(Kind k, std::string text) {
  Shown v;
  v.kind = k;
  v.text = std::move(text);
  return v;
}

Shown Shown::ofNumber(double d) {
  Shown v;
  v.kind = Kind::Number;
  v.number = d;
  return v;
}

Shown Shown::ofBool(bool b) {
  Shown v;
  v.kind = Kind::Bool;
  v.flag = b;
  return v;
}

Shown showValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Char: return Shown::of(Shown::Kind::Text, v.str());
    case Value::Kind::Num: return Shown::ofNumber(v.num());
    case Value::Kind::Logical: return Shown::ofBool(v.logical());
    // An empty date becomes the Empty kind, not a Date with blank text, so JSON shows null.
    case Value::Kind::Date: return v.date().empty() ? Shown{} : Shown::of(Shown::Kind::Date, v.date().dtos());
    case Value::Kind::Null: return Shown::of(Shown::Kind::Null);
  }
  return {};
}

Shown showMemValue(const Value& value, const xbase::MemType& type) {
  // Null is tested before the type letter, so a null currency or date-time is still shown as null.
  if (value.isNull()) return Shown::of(Shown::Kind::Null);
  if (value.isNum()) {
    double d = value.num();
    // The limit keeps the scaled amount below 9e18, within int64_t, so llround cannot overflow.
    // Larger or non-finite amounts fall through and are shown as plain numbers.
    if (type.letter == 'Y' && std::isfinite(d) && std::fabs(d) < 9e14)
      return Shown::of(Shown::Kind::Decimal, currencyText(std::llround(d * 10000.0)));
    if (type.letter == 'T') {
      // Values below 1, zero among them, count as empty; the upper bound keeps the cast to int32_t
      // in range.
      if (!std::isfinite(d) || d < 1 || d > 1e8) return {};
      // The whole part is the day and the fraction the time: 2451545.25 gives day 2451545 and
      // 21600000 milliseconds, which is 06:00:00.
      double day = std::floor(d);
      return Shown::of(Shown::Kind::DateTime,
                       isoDateTime(static_cast<int32_t>(day), std::llround((d - day) * 86400000.0)));
    }
    return Shown::ofNumber(d);
  }
  if (value.isChar() && type.letter == 'Q') return Shown::of(Shown::Kind::Bytes, value.str());
  return showValue(value);
}

void writeJson(JsonWriter& json, const Shown& v) {
  switch (v.kind) {
    case Shown::Kind::Empty:
    case Shown::Kind::Null: json.null(); break;
    case Shown::Kind::Text: json.text(v.text); break;
    case Shown::Kind::Bytes: json.string(hexBytes(v.text)); break;
    case Shown::Kind::Number: json.number(v.number); break;
    case Shown::Kind::Decimal: json.decimal(v.text); break;
    case Shown::Kind::Bool: json.boolean(v.flag); break;
    case Shown::Kind::Date:
    case Shown::Kind::DateTime: json.string(v.text); break;
  }
}

std::string plainText(const Shown& v) {
  switch (v.kind) {
    case Shown::Kind::Empty: return "";
    case Shown::Kind::Null: return ".NULL.";
    case Shown::Kind::Text: return "\"" + xbase::cp1252::toUtf8(v.text) + "\"";
    case Shown::Kind::Bytes: return "0h" + hexBytes(v.text);
    case Shown::Kind::Number: return jsonNumber(v.number);
    case Shown::Kind::Decimal: return v.text;
    case Shown::Kind::Bool: return v.flag ? ".T." : ".F.";
    case Shown::Kind::Date:
      // Only the eight-digit form is split, "20240131" into "2024-01-31"; other lengths pass
      // unchanged, as substr() would throw on a text that is too short.
      return v.text.size() == 8 ? v.text.substr(0, 4) + "-" + v.text.substr(4, 2) + "-" + v.text.substr(6, 2)
                                : v.text;
    case Shown::Kind::DateTime: return v.text;
  }
  return "";
}

std::string isoDateTime(int32_t julianDay, int64_t milliseconds) {
  // FoxPro keeps whole seconds but often stores hh:mm:05.999 for :06.
  int64_t secs = (milliseconds + 500) / 1000;
  // Rounding can reach midnight: 86399999 milliseconds become 86400 seconds, shown as 00:00:00 on
  // the next day.
  int64_t days = secs / 86400;
  secs %= 86400;
  // Division truncates towards zero, so a negative time leaves a negative remainder. -2000
  // milliseconds round to -1 second, which becomes 23:59:59 on the day before.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int y, m, d;
  xbase::Date{static_cast<int32_t>(julianDay + days)}.toYmd(y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

std::string currencyText(int64_t v) {
  bool negative = v < 0;
  // Magnitude as unsigned, so INT64_MIN is fine too.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string s = std::to_string(mag / 10000);
  unsigned frac = static_cast<unsigned>(mag % 10000);
  if (frac) {
    char buf[8];
    // Padding to four digits keeps the place value: 5 gives ".0005", while 4500 gives ".4500" and
    // then ".45". The fraction is not zero here, so stripping zeros stops before the point.
    std::snprintf(buf, sizeof buf, ".%04u", frac);
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return negative && mag ? "-" + s : s;
}

std::string hexBytes(std::string_view b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  // Reading each byte as unsigned keeps both digit indexes within 0 to 15; 0xAF gives "af".
  for (unsigned char c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::string damageText(const xbase::Table& table) {
  if (table.damage().empty()) return "";
  // The exception is built only for its wording and is not thrown.
  return xbase::TableDamaged(xbase::pathToUtf8(table.path().filename()), table.damage()).what();
}

}  // namespace vx::cli
