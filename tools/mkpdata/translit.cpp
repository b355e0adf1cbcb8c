/*
 * Converts UTF-8 to Windows-1252, trying the whole string first. Only if that fails does toCp1252
 * walk it by character, building a second UTF-8 string with table spellings for what the code page
 * lacks, and convert that. nextChar validates and decodes each step, while transliteration
 * searches a table whose order is checked at compile time.
 */
#include "mkpdata/translit.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "xbase/cp1252.h"

namespace vx::mkpdata {

namespace {

struct Entry {
  char32_t cp;
  const char* utf8;
};

constexpr Entry kTable[] = {
#include "mkpdata/translit_table.inc"
};

constexpr bool sortedAndUnique() {
  // The binary search in transliteration relies on this order; equal neighbours are refused too,
  // since the second would never be found.
  for (size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].cp >= kTable[i].cp) return false;
  return true;
}
static_assert(sortedAndUnique(), "translit_table.inc must be sorted by code point");

std::string hexCode(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Splits valid UTF-8 into characters; throws on anything else.
size_t nextChar(std::string_view s, size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length, 0 marking a byte that cannot start a character. For ł (C5 82)
  // the length is 2 and cp starts as 5; the loop then makes (5 << 6) | 2 = U+0142.
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) throw TextError("invalid UTF-8");
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) throw TextError("invalid UTF-8");
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest code point for each length, indexed by len. It rejects overlong forms: C0 80 decodes
  // to 0, below 0x80.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw TextError("invalid UTF-8");
  return i + len;
}

}  // namespace

const char* transliteration(char32_t cp) {
  const auto* end = std::end(kTable);
  const auto* e =
      std::lower_bound(std::begin(kTable), end, cp, [](const Entry& x, char32_t c) { return x.cp < c; });
  // The search yields the first entry not below cp, which may be a different character, hence the
  // equality test.
  return e != end && e->cp == cp ? e->utf8 : nullptr;
}

Text1252 toCp1252(std::string_view utf8) {
  if (auto direct = xbase::cp1252::fromUtf8(utf8)) return {std::move(*direct), false};

  // Character by character: what 1252 holds stays, the rest takes its table spelling.
  std::string spelled;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t next = nextChar(utf8, i, cp);
    const std::string_view ch = utf8.substr(i, next - i);
    if (xbase::cp1252::fromUtf8(ch)) {
      spelled += ch;
    } else if (const char* r = transliteration(cp)) {
      spelled += r;
    } else {
      throw TextError("character " + hexCode(cp) + " (" + std::string(ch) +
                      ") has no Windows-1252 spelling; add it to tools/mkpdata/translit_table.inc");
    }
    i = next;
  }
  // Replacements are themselves UTF-8, so the rebuilt text still needs converting; a table
  // spelling outside 1252 is caught here.
  auto converted = xbase::cp1252::fromUtf8(spelled);
  if (!converted) throw TextError("transliterated text is still not Windows-1252: " + spelled);
  return {std::move(*converted), true};
}

}  // namespace vx::mkpdata
