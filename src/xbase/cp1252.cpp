// Windows-1252 letter case and UTF-8 conversion.
//
// Case follows what Windows does for code page 1252 (CharUpperA/CharLowerA), which is what
// FoxPro's UPPER() and LOWER() give under that code page: the ASCII letters, the accented
// letters 0xC0-0xFE (except the signs × 0xD7 and ÷ 0xF7), and the pairs š/Š, œ/Œ, ž/Ž and
// ÿ/Ÿ that 1252 keeps in 0x80-0x9F. Letters without a partner inside 1252 keep their case:
// ß (0xDF, whose capital is two letters), µ (0xB5, capital Greek Mu), ƒ (0x83) and the
// ordinal indicators ª º. Every one of those still counts as a letter for isAlpha().
#include "xbase/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vx::xbase::cp1252 {
namespace {

struct Tables {
  std::array<unsigned char, 256> up{};
  std::array<unsigned char, 256> low{};
  std::array<bool, 256> alpha{};
};

constexpr Tables makeTables() {
  Tables t;
  for (int c = 0; c < 256; ++c) {
    t.up[c] = static_cast<unsigned char>(c);
    t.low[c] = static_cast<unsigned char>(c);
  }
  auto pair = [&t](int lowerCase, int upperCase) {
    t.up[lowerCase] = static_cast<unsigned char>(upperCase);
    t.low[upperCase] = static_cast<unsigned char>(lowerCase);
    t.alpha[lowerCase] = t.alpha[upperCase] = true;
  };
  for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 0x20);
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) pair(c, c - 0x20);
  pair(0x9A, 0x8A);                                                // š Š
  pair(0x9C, 0x8C);                                                // œ Œ
  pair(0x9E, 0x8E);                                                // ž Ž
  pair(0xFF, 0x9F);                                                // ÿ Ÿ
  for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) t.alpha[c] = true;  // ƒ ª µ º ß
  return t;
}

constexpr Tables kTables = makeTables();

// Unicode code points of 0x80-0x9F. The five bytes that 1252 leaves undefined map to the C1
// control of the same number, as Windows' own converter does, so every byte round-trips.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // € . ‚ ƒ „ … † ‡
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // ˆ ‰ Š ‹ Œ . Ž .
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // . ‘ ’ “ ” • – —
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // ˜ ™ š › œ . ž Ÿ

inline unsigned char u8(char c) { return static_cast<unsigned char>(c); }

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The 1252 byte of a code point, or -1.
int byteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not well formed
// (truncated, overlong, a surrogate, past U+10FFFF, a stray continuation byte).
size_t decode(std::string_view s, size_t i, char32_t& cp) {
  unsigned char b0 = u8(s[i]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = u8(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

char toUpper(char c) { return static_cast<char>(kTables.up[u8(c)]); }
char toLower(char c) { return static_cast<char>(kTables.low[u8(c)]); }
bool isAlpha(char c) { return kTables.alpha[u8(c)]; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view s) {
  std::string out(s);
  upperInPlace(out.data(), out.size());
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  lowerInPlace(out.data(), out.size());
  return out;
}

namespace {

// Index keys upper-case hundreds of mostly ASCII bytes per record; eight ASCII bytes at a time
// are cased with word arithmetic (no byte's sum reaches its neighbour), the rest by the table.
template <bool Upper>
void caseInPlace(char* p, size_t n) {
  constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  constexpr uint64_t first = Upper ? 'a' : 'A', last = Upper ? 'z' : 'Z';
  const auto& table = Upper ? kTables.up : kTables.low;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (x & highs) {
      for (size_t k = i; k < i + 8; ++k) p[k] = static_cast<char>(table[u8(p[k])]);
      continue;
    }
    uint64_t geFirst = x + (0x80 - first) * ones;
    uint64_t gtLast = x + (0x7F - last) * ones;
    uint64_t in = (geFirst & ~gtLast) & highs;
    x ^= in >> 2;  // 0x20, the case bit of ASCII letters
    std::memcpy(p + i, &x, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<char>(table[u8(p[i])]);
}

}  // namespace

void upperInPlace(char* p, size_t n) { caseInPlace<true>(p, n); }
void lowerInPlace(char* p, size_t n) { caseInPlace<false>(p, n); }

std::string toUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (size_t i = 0; i < s.size();) {
    // ASCII goes in runs, looked at eight bytes at a time.
    size_t ascii = i;
    while (ascii + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + ascii, 8);
      if (w & 0x8080808080808080ull) break;
      ascii += 8;
    }
    while (ascii < s.size() && u8(s[ascii]) < 0x80) ++ascii;
    out.append(s.data() + i, ascii - i);
    i = ascii;
    if (i == s.size()) break;
    const unsigned char b = u8(s[i++]);
    if (b < 0xA0) appendUtf8(out, kHigh[b - 0x80]);
    else appendUtf8(out, b);
  }
  return out;
}

std::optional<std::string> fromUtf8(std::string_view s, std::string* badChar) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = decode(s, i, cp);
    if (len == 0) {
      if (badChar) *badChar = std::string(s.substr(i, 1));
      return std::nullopt;
    }
    int b = byteOf(cp);
    if (b < 0) {
      if (badChar) *badChar = std::string(s.substr(i, len));
      return std::nullopt;
    }
    out += static_cast<char>(b);
    i += len;
  }
  return out;
}

}  // namespace vx::xbase::cp1252
