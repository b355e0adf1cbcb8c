// Values that fields and expressions hold. Text is Windows-1252 bytes exactly as stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vx::xbase {

// A calendar date as a Julian Day Number; 0 is the empty date (eight blanks in a D field).
struct Date {
  int32_t jdn = 0;
  bool empty() const { return jdn == 0; }
  static Date fromYmd(int y, int m, int d);         // proleptic Gregorian
  static Date fromDtos(std::string_view yyyymmdd);  // "YYYYMMDD"; blanks or junk -> empty
  void toYmd(int& y, int& m, int& d) const;
  std::string dtos() const;  // "YYYYMMDD", or eight blanks when empty
  friend bool operator==(Date a, Date b) { return a.jdn == b.jdn; }
};

// The value of a field or of an expression. Memo fields read as Char (the full text).
// DateTime and Currency fields read as Num (days.fraction / value) for expressions; their exact
// bytes are still available from the table for dumps.
class Value {
 public:
  enum class Kind { Char, Num, Logical, Date, Null };

  Value() : v_(std::monostate{}) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(bool b) : v_(b) {}
  Value(Date d) : v_(d) {}

  Kind kind() const { return static_cast<Kind>(v_.index() == 0 ? 4 : v_.index() - 1); }
  bool isNull() const { return v_.index() == 0; }
  bool isChar() const { return std::holds_alternative<std::string>(v_); }
  bool isNum() const { return std::holds_alternative<double>(v_); }
  bool isLogical() const { return std::holds_alternative<bool>(v_); }
  bool isDate() const { return std::holds_alternative<Date>(v_); }

  const std::string& str() const { return std::get<std::string>(v_); }
  double num() const { return std::get<double>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  Date date() const { return std::get<Date>(v_); }

  // Makes this a text, reusing the room of the text it held: a walk that reads every field of
  // every record into the same values allocates nothing once they have grown to fit.
  void setText(std::string_view s) {
    if (auto* t = std::get_if<std::string>(&v_)) t->assign(s.data(), s.size());
    else v_.emplace<std::string>(s);
  }
  // The text this holds, made a text first when it is not one, for filling in place.
  std::string& text() {
    if (auto* t = std::get_if<std::string>(&v_)) return *t;
    return v_.emplace<std::string>();
  }

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, std::string, double, bool, Date> v_;
};

}  // namespace vx::xbase
