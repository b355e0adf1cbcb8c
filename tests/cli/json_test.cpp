/*
 * Pins down the JSON text that the command-line tool writes, both through the free functions for
 * single strings and numbers and through the streaming writer. The writer sends its output to a
 * stream as calls arrive and places commas and colons itself, so the tests compare whole
 * documents. It also tracks nesting, which makes call order matter: inside an object a key must
 * come before its value, and each container must be closed by its own kind of end call. Breaking
 * that order throws instead of producing malformed text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "cli/json.h"

using vx::cli::jsonNumber;
using vx::cli::jsonQuote;
using vx::cli::JsonWriter;

// Invalid input is replaced byte by byte, not once per sequence: the surrogate ED A0 80 gives
// three U+FFFD. The slash and 0x7F pass through unescaped. The control-character case needs an
// explicit length because its first byte is NUL.
TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBF", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBF\""},
      // Stray, truncated, overlong and surrogate sequences each become U+FFFD.
      {"a\xE9z", "\"a\xEF\xBF\xBDz\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonQuote(c.in), c.out) << c.in;
}

// text() takes Windows-1252 and string() takes UTF-8, so byte E9 and the pair C3 A9 both come out
// as é.
TEST(Json, TextIsConvertedFromWindows1252) {
  std::ostringstream out;
  JsonWriter(out).beginArray().text("Caf\xE9 \x80 \xB0 \x93q\x94").string("\xC3\xA9").endArray();
  EXPECT_EQ(out.str(), "[\"Caf\xC3\xA9 \xE2\x82\xAC \xC2\xB0 \xE2\x80\x9Cq\xE2\x80\x9D\",\"\xC3\xA9\"]");
}

// JSON has no NaN or infinity, so these become null, and negative zero loses its sign.
TEST(Json, IntegersLookLikeIntegersAndOtherNumbersRoundTrip) {
  struct Case {
    double v;
    const char* out;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {7, "7"},
      {-1234, "-1234"},
      {1e15, "1000000000000000"},
      {9007199254740992.0, "9007199254740992"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-123456.789, "-123456.789"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonNumber(c.v), c.out) << c.v;
  // Exact equality is intended: the text must carry enough digits for strtod to give back the
  // identical double.
  for (double v : {0.1, 1.0 / 3, 2458199.0430902778, -9.87654321e-7, 1.7976931348623157e308})
    EXPECT_EQ(std::strtod(jsonNumber(v).c_str(), nullptr), v);
}

TEST(Json, NestingCommasAndMisuse) {
  std::ostringstream out;
  JsonWriter w(out);
  w.beginObject()
      .member("recno", 1)
      .member("deleted", false)
      .key("fields")
      .beginObject()
      .key1252("N\xC9")
      .integer(-3)
      .key("M")
      .null()
      .key("Y")
      .decimal("-12.3456")
      .key("E")
      .beginArray()
      .endArray()
      .endObject()
      .key("list")
      .beginArray()
      .number(1.5)
      .boolean(true)
      .beginObject()
      .endObject()
      .endArray()
      .endObject();
  EXPECT_TRUE(w.complete());
  EXPECT_EQ(out.str(),
            "{\"recno\":1,\"deleted\":false,\"fields\":{\"N\xC3\x89\":-3,\"M\":null,"
            "\"Y\":-12.3456,\"E\":[]},\"list\":[1.5,true,{}]}");

  // The sink is shared and its content never read, so fragments left by one failed writer do not
  // affect the next.
  std::ostringstream sink;
  EXPECT_THROW(JsonWriter(sink).beginObject().integer(1), std::logic_error);  // no key
  EXPECT_THROW(JsonWriter(sink).beginArray().key("k"), std::logic_error);     // key in array
  EXPECT_THROW(JsonWriter(sink).beginObject().key("k").endObject(), std::logic_error);
  EXPECT_THROW(JsonWriter(sink).beginArray().endObject(), std::logic_error);
  EXPECT_THROW(JsonWriter(sink).null().null(), std::logic_error);  // two values
  // strtod would accept some of these, such as ".5", "01" and "nan", but JSON's number grammar
  // does not.
  for (const char* bad : {"", "-", "1.", ".5", "01", "1e", "1,5", "nan", "1 "})
    EXPECT_THROW(JsonWriter(sink).decimal(bad), std::invalid_argument) << bad;
}
