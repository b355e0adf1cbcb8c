#include "xbase/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "xbase/coding.h"

using namespace vx::xbase;

namespace {

// Only blanks are trimmed: a TAB, a line end or a NUL beside them is data and stays.
TEST(XbaseStrings, TrimsTakeBlanksOnly) {
  struct Case {
    const char* in;
    const char* rtrim;
    const char* ltrim;
    const char* alltrim;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  ab c  ", "  ab c", "ab c  ", "ab c"},
      {"\tab \t", "\tab \t", "\tab \t", "\tab \t"},
      {" a\r\n ", " a\r\n", "a\r\n ", "a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("input '") + c.in + "'");
    EXPECT_EQ(rtrim(c.in), c.rtrim);
    EXPECT_EQ(ltrim(c.in), c.ltrim);
    EXPECT_EQ(alltrim(c.in), c.alltrim);
  }
  const std::string withNul("a \0 ", 4);
  EXPECT_EQ(rtrim(withNul), std::string("a \0", 3));
}

// STRTRAN scans from the left, never inside what it has just put in, and an empty search
// text leaves the text alone (a naive loop never ends there).
TEST(XbaseStrings, StrtranReplacesFromTheLeftWithoutOverlap) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    const char* want;
  };
  const Case cases[] = {
      {"a  b   c", "  ", " ", "a b  c"}, {"aaa", "aa", "b", "ba"}, {"abc", "b", "bb", "abbc"},
      {"abc", "", "x", "abc"},           {"abc", "abc", "", ""},   {"x%20y%20", "%20", "+", "x+y+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " / " + c.from + " -> " + c.to);
    EXPECT_EQ(strtran(c.s, c.from, c.to), c.want);
  }
}

// Names fold in A-Z alone: the letters of 1252 above 127 keep their case.
TEST(XbaseStrings, AsciiCaseLeavesOtherBytes) {
  EXPECT_EQ(upperAscii("coll_no\xe9"), "COLL_NO\xe9");
  EXPECT_EQ(lowerAscii(".DBF\xc9"), ".dbf\xc9");
  EXPECT_TRUE(hasLowerAscii("CDx"));
  EXPECT_FALSE(hasLowerAscii("CDX\xe9"));
}

TEST(XbaseCoding, ByteOrdersOfTheFileFormats) {
  unsigned char b[8] = {};
  putLe32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(getLe32(b), 0x11223344u);
  putBe32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(getBe32(b), 0x11223344u);
  putLe16(b, 0xA1B2);
  EXPECT_EQ(getLe16(b), 0xA1B2);
  // The high bit of every byte survives the reads over chars, which are signed here.
  char c[8];
  putLe64(c, 0xF1E2D3C4B5A69788ull);
  EXPECT_EQ(getLe64(c), 0xF1E2D3C4B5A69788ull);
  std::string out;
  appendLe16(out, 0x8081);
  appendLe64(out, 1);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(getLe16(out.data()), 0x8081);
  EXPECT_EQ(getLe64(out.data() + 2), 1u);
}

}  // namespace
