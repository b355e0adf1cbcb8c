// A small streaming JSON writer for vxtool's --json output.
//
// Output is compact (no blanks, no newlines); callers end their top-level value with a newline
// themselves, so "one object per line" falls out. Strings are UTF-8: text from a table is
// Windows-1252 and goes through text(), which converts it; string() takes UTF-8 and replaces
// any invalid byte by U+FFFD, so the output is always valid JSON whatever the input.
//
// Numbers: integral values (up to 2^53) print as integers ("7", not "7.0" or "7e+00"); others
// in the shortest form that reads back as the same double. NaN and infinities have no JSON
// form and print as null.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vx::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();

  // Member names inside an object: key() takes UTF-8, key1252() Windows-1252 (field names).
  JsonWriter& key(std::string_view utf8);
  JsonWriter& key1252(std::string_view cp1252);
  // A key already quoted by jsonQuote (names written once per record of a long walk).
  JsonWriter& quotedKey(std::string_view quoted);

  JsonWriter& string(std::string_view utf8);
  JsonWriter& text(std::string_view cp1252);
  JsonWriter& number(double v);
  JsonWriter& integer(int64_t v);
  // A number given as its exact decimal text ("-12.3400"), for values a double would round
  // (currency). Text that is not a JSON number is a std::invalid_argument.
  JsonWriter& decimal(std::string_view text);
  JsonWriter& boolean(bool v);
  JsonWriter& null();

  // Shorthands for one member.
  JsonWriter& member(std::string_view k, std::string_view utf8) { return key(k).string(utf8); }
  JsonWriter& member(std::string_view k, const char* utf8) { return key(k).string(utf8); }
  JsonWriter& member(std::string_view k, int64_t v) { return key(k).integer(v); }
  JsonWriter& member(std::string_view k, int v) { return key(k).integer(v); }
  JsonWriter& member(std::string_view k, bool v) { return key(k).boolean(v); }

  // True once one complete top-level value has been written.
  bool complete() const { return stack_.empty() && wrote_; }

 private:
  struct Level {
    bool object;
    size_t count = 0;
    bool haveKey = false;
  };
  void beforeValue();
  void writeKey(const std::string& utf8);
  void writeQuotedKey(std::string_view quoted);

  std::ostream& out_;
  std::vector<Level> stack_;
  bool wrote_ = false;
};

// The JSON text of a string (quotes included); invalid UTF-8 bytes become U+FFFD.
std::string jsonQuote(std::string_view utf8);
// The JSON text of a number as JsonWriter::number prints it.
std::string jsonNumber(double v);

}  // namespace vx::cli
