#include "xbase/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace cp = vx::xbase::cp1252;

namespace {
char b(int v) { return static_cast<char>(v); }
}  // namespace

TEST(Cp1252, CaseOfEveryLetterPair) {
  struct Pair {
    int lower, upper;
  };
  const Pair pairs[] = {
      {'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xE0, 0xC0}, {0xFE, 0xDE}, {0xF8, 0xD8},
      {0xF1, 0xD1}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(cp::toUpper(b(p.lower)), b(p.upper)) << std::hex << p.lower;
    EXPECT_EQ(cp::toLower(b(p.upper)), b(p.lower)) << std::hex << p.upper;
    EXPECT_TRUE(cp::isAlpha(b(p.lower)) && cp::isAlpha(b(p.upper))) << std::hex << p.lower;
  }
  // Letters without a partner in 1252 keep their case but are letters; the signs × and ÷ in
  // the middle of the accented range are neither.
  for (int c : {0xDF, 0xB5, 0x83, 0xAA, 0xBA}) {
    EXPECT_EQ(cp::toUpper(b(c)), b(c)) << std::hex << c;
    EXPECT_EQ(cp::toLower(b(c)), b(c)) << std::hex << c;
    EXPECT_TRUE(cp::isAlpha(b(c))) << std::hex << c;
  }
  for (int c : {0xD7, 0xF7, int{'0'}, int{' '}, int{'.'}, 0x80, 0xA0, 0xB0, 0xBF, 0x8B, 0x9B, 0x00}) {
    EXPECT_EQ(cp::toUpper(b(c)), b(c)) << std::hex << c;
    EXPECT_EQ(cp::toLower(b(c)), b(c)) << std::hex << c;
    EXPECT_FALSE(cp::isAlpha(b(c))) << std::hex << c;
  }
  EXPECT_TRUE(cp::isDigit('0') && cp::isDigit('9'));
  EXPECT_FALSE(cp::isDigit(b(0xB2)) || cp::isDigit('a') || cp::isDigit('/'));
}

TEST(Cp1252, CaseMappingIsConsistentOverAllBytes) {
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    char ch = b(c), up = cp::toUpper(ch), lo = cp::toLower(ch);
    // Upper and lower are idempotent and undo each other on every cased letter.
    EXPECT_EQ(cp::toUpper(up), up) << std::hex << c;
    EXPECT_EQ(cp::toLower(lo), lo) << std::hex << c;
    if (up != ch) {
      EXPECT_EQ(cp::toLower(up), ch) << std::hex << c;
    }
    if (lo != ch) {
      EXPECT_EQ(cp::toUpper(lo), ch) << std::hex << c;
    }
    if (up != ch || lo != ch) {
      EXPECT_TRUE(cp::isAlpha(ch)) << std::hex << c;
    }
    letters += cp::isAlpha(ch);
  }
  // 52 ASCII, 62 in 0xC0-0xFF (all but × ÷), ƒ Š Œ Ž š œ ž Ÿ ª µ º.
  EXPECT_EQ(letters, 52 + 62 + 11);
  EXPECT_EQ(cp::upper("stra\xDF"
                      "e \xE9t\xE9 \xFF"),
            "STRA\xDF"
            "E \xC9T\xC9 \x9F");
  EXPECT_EQ(cp::lower("\xC5NGSTR\xD6M \x8A"), "\xE5ngstr\xF6m \x9A");
}

TEST(Cp1252, ToUtf8MapsTheWindowsTable) {
  struct M {
    int byte;
    const char* utf8;
  };
  const M cases[] = {
      {0x41, "A"},        {0x80, "\u20AC"},   {0x82, "\u201A"},   {0x83, "\u0192"},   {0x84, "\u201E"},
      {0x85, "\u2026"},   {0x86, "\u2020"},   {0x87, "\u2021"},   {0x88, "\u02C6"},   {0x89, "\u2030"},
      {0x8A, "\u0160"},   {0x8B, "\u2039"},   {0x8C, "\u0152"},   {0x8E, "\u017D"},   {0x91, "\u2018"},
      {0x92, "\u2019"},   {0x93, "\u201C"},   {0x94, "\u201D"},   {0x95, "\u2022"},   {0x96, "\u2013"},
      {0x97, "\u2014"},   {0x98, "\u02DC"},   {0x99, "\u2122"},   {0x9A, "\u0161"},   {0x9B, "\u203A"},
      {0x9C, "\u0153"},   {0x9E, "\u017E"},   {0x9F, "\u0178"},   {0x81, "\xC2\x81"}, {0x8D, "\xC2\x8D"},
      {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"}, {0x9D, "\xC2\x9D"}, {0xA0, "\u00A0"},   {0xB0, "\u00B0"},
      {0xE9, "\u00E9"},   {0xFF, "\u00FF"},
  };
  for (const auto& c : cases) {
    std::string one(1, b(c.byte));
    EXPECT_EQ(cp::toUtf8(one), c.utf8) << std::hex << c.byte;
    EXPECT_EQ(cp::fromUtf8(c.utf8), one) << std::hex << c.byte;
  }
  EXPECT_EQ(cp::toUtf8("45\xB0"
                       "12'N"),
            "45\u00B0"
            "12'N");  // the degree sign of coordinates
}

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += b(c);
  auto back = cp::fromUtf8(cp::toUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp1252, FromUtf8RefusesWhat1252CannotHold) {
  struct Bad {
    const char* utf8;
    const char* bad;  // what badChar receives
  };
  const Bad cases[] = {
      {"caf\u00E9 \u0100", "\u0100"},  // Ā is not in 1252
      {"\u20AC\u4E2D", "\u4E2D"},      // CJK
      {"x\U0001F600", "\U0001F600"},   // emoji
      {"\xC2\x80", "\xC2\x80"},        // U+0080: byte 0x80 is the euro sign, not this control
      {"\xC2\x9E", "\xC2\x9E"},        // U+009E: 0x9E is ž
      {"ab\xE9", "\xE9"},              // a 1252 byte that is not UTF-8
      {"\xC3", "\xC3"},                // truncated sequence
      {"\xE2\x82", "\xE2"},            // truncated three-byte sequence
      {"\xC0\xAF", "\xC0"},            // overlong
      {"\xED\xA0\x80", "\xED"},        // surrogate
      {"\xF4\x90\x80\x80", "\xF4"},    // past U+10FFFF
      {"\x80", "\x80"},                // stray continuation byte
  };
  for (const auto& c : cases) {
    std::string bad = "unset";
    EXPECT_FALSE(cp::fromUtf8(c.utf8, &bad).has_value()) << c.utf8;
    EXPECT_EQ(bad, c.bad) << c.utf8;
    EXPECT_FALSE(cp::fromUtf8(c.utf8).has_value());
  }
  EXPECT_EQ(cp::fromUtf8(""), std::string());
  EXPECT_EQ(cp::fromUtf8("\u201CSt. Anne\u2019s\u201D \u2013 \u00BD"),
            std::string("\x93St. Anne\x92s\x94 \x96 \xBD"));
}
