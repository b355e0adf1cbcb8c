/*
 * Writes JSON to a stream piece by piece, with a stack holding one level for each open object or
 * array. Value methods first pass through beforeValue(), which checks that a value may stand there
 * and settles the comma, then print their text. In an object the comma belongs to the key, so keys
 * and values must alternate. Calls out of order throw std::logic_error before they print anything.
 * Quoting and number formatting are free functions, usable without a writer.
 */
#include "cli/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "xbase/cp1252.h"

namespace vx::cli {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8Sequence(std::string_view s, size_t i) {
  // The lead byte gives the length and its payload bits. C0 and C1 could only begin overlong
  // forms, and F5 and above would pass U+10FFFF, so both ranges yield 0.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The lead byte alone does not settle these cases: E0 80 80 decodes to 0, which is below 0x800
  // and therefore overlong, and F4 90 80 80 decodes to 0x110000.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// Walks the JSON number grammar with one index and accepts only if it reaches the end. "01" fails
// because a leading 0 ends the integer part, leaving the 1 over; "1." and ".5" fail for want of
// digits.
bool isJsonNumber(std::string_view t) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size()) return false;
  if (t[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

}  // namespace

std::string jsonQuote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    // Characters that stand for themselves go in runs, looked at eight at a time while none
    // of the eight is a control, a quote, a backslash or past ASCII.
    size_t plain = i;
    while (plain + 8 <= s.size()) {
      uint64_t w;
      // Copying avoids an unaligned read through a uint64_t pointer.
      std::memcpy(&w, s.data() + plain, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
      const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
      // The high bit of a byte ends up set if it is past ASCII, below 0x20, or zero after the XOR
      // with a quote or backslash. A borrow can mark a neighbouring byte too, but only beside a
      // real hit, so testing the whole word against zero stays exact in any byte order.
      const uint64_t special =
          (w | ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) &
          kHigh;
      if (special) break;
      plain += 8;
    }
    // Finds the exact stopping byte within the block that broke the loop, and covers a tail
    // shorter than eight bytes.
    while (plain < s.size()) {
      const unsigned char p = static_cast<unsigned char>(s[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
      ++plain;
    }
    out.append(s.data() + i, plain - i);
    i = plain;
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = utf8Sequence(s, i);
      if (n == 0) {
        // Only one byte is skipped, so decoding resumes at the next one: a string ending in the
        // cut-off sequence E2 82 gives two U+FFFD.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.data() + i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  // The bound also keeps the cast within int64_t. A larger integral value such as 1e300 goes to
  // to_chars.
  if (v == std::trunc(v) && std::fabs(v) <= 9007199254740992.0)
    return std::to_string(static_cast<int64_t>(v));  // also turns -0 into 0
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buf, r.ptr);
}

// Runs before any value is printed. Inside an object it uses up the pending key; inside an array
// it writes the comma from the second element on; at top level it admits a single value.
void JsonWriter::beforeValue() {
  if (stack_.empty()) {
    if (wrote_) throw std::logic_error("JsonWriter: a second top-level value");
    wrote_ = true;
    return;
  }
  Level& l = stack_.back();
  if (l.object) {
    if (!l.haveKey) throw std::logic_error("JsonWriter: a value in an object needs a key");
    l.haveKey = false;
  } else if (l.count++ > 0) {
    out_ << ',';
  }
}

void JsonWriter::writeKey(const std::string& utf8) { writeQuotedKey(jsonQuote(utf8)); }

void JsonWriter::writeQuotedKey(std::string_view quoted) {
  // A key is refused while an earlier one still waits for its value. The quoted text itself is
  // written unchecked, so it must already be valid JSON.
  if (stack_.empty() || !stack_.back().object || stack_.back().haveKey)
    throw std::logic_error("JsonWriter: a key outside an object or twice");
  Level& l = stack_.back();
  if (l.count++ > 0) out_ << ',';
  out_ << quoted << ':';
  l.haveKey = true;
}

JsonWriter& JsonWriter::beginObject() {
  // Must come before the push, because it judges the enclosing level, not the new one.
  beforeValue();
  out_ << '{';
  stack_.push_back({true});
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // The haveKey test stops an object from closing after a key with no value.
  if (stack_.empty() || !stack_.back().object || stack_.back().haveKey)
    throw std::logic_error("JsonWriter: endObject without a matching beginObject");
  stack_.pop_back();
  out_ << '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_ << '[';
  stack_.push_back({false});
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  if (stack_.empty() || stack_.back().object)
    throw std::logic_error("JsonWriter: endArray without a matching beginArray");
  stack_.pop_back();
  out_ << ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view utf8) {
  writeKey(std::string(utf8));
  return *this;
}

JsonWriter& JsonWriter::key1252(std::string_view cp1252) {
  writeKey(xbase::cp1252::toUtf8(cp1252));
  return *this;
}

JsonWriter& JsonWriter::quotedKey(std::string_view quoted) {
  writeQuotedKey(quoted);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view utf8) {
  beforeValue();
  out_ << jsonQuote(utf8);
  return *this;
}

JsonWriter& JsonWriter::text(std::string_view cp1252) {
  beforeValue();
  out_ << jsonQuote(xbase::cp1252::toUtf8(cp1252));
  return *this;
}

JsonWriter& JsonWriter::number(double v) {
  beforeValue();
  out_ << jsonNumber(v);
  return *this;
}

JsonWriter& JsonWriter::integer(int64_t v) {
  beforeValue();
  out_ << v;
  return *this;
}

JsonWriter& JsonWriter::decimal(std::string_view text) {
  // Checked before beforeValue(), so a rejected text neither prints a comma nor uses up the
  // pending key.
  if (!isJsonNumber(text)) throw std::invalid_argument("JsonWriter: not a number: " + std::string(text));
  beforeValue();
  out_ << text;
  return *this;
}

JsonWriter& JsonWriter::boolean(bool v) {
  beforeValue();
  out_ << (v ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ << "null";
  return *this;
}

}  // namespace vx::cli
