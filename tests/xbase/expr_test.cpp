/*
 * Compiles expression texts against a list of fields and checks their type, width, value or error
 * message. A text goes through Expr::compile, which binds names to field indexes, and the result
 * is then evaluated against a FieldSource that supplies values by those indexes. Most tests are
 * tables of cases run through eval(), expectAll() or compileError(), with FakeRecord as the
 * record. The order of FakeRecord::fields() and of its values must agree, since the index is the
 * only link between them. The last tests replace the field list with others, or add a host that
 * brings its own aliases and functions.
 */
#include "xbase/expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "xbase/error.h"

using vx::xbase::Date;
using vx::xbase::Expr;
using vx::xbase::ExprError;
using vx::xbase::FieldDef;
using vx::xbase::FieldSource;
using vx::xbase::foxStr;
using vx::xbase::foxVal;
using vx::xbase::Value;

namespace {

// A record of a small table: name C(10), collno C(12), qty N(5), price N(8,2), ok L,
// when D, note M, stamp T.
class FakeRecord : public FieldSource {
 public:
  // The position in this list is the index that field() later receives, so a new field belongs at
  // the end, with its value added in the constructor. The last number of each entry runs on by the
  // widths: 1 + 10 = 11, 11 + 12 = 23, 23 + 5 = 28.
  static std::vector<FieldDef> fields() {
    return {{"NAME", 'C', 10, 0, 0, 1},  {"COLLNO", 'C', 12, 0, 0, 11}, {"QTY", 'N', 5, 0, 0, 23},
            {"PRICE", 'N', 8, 2, 0, 28}, {"OK", 'L', 1, 0, 0, 36},      {"WHEN", 'D', 8, 0, 0, 37},
            {"NOTE", 'M', 4, 0, 0, 45},  {"STAMP", 'T', 8, 0, 0, 49}};
  }
  // One value for each entry of fields(), in the same order. Character fields are padded to their
  // declared width, while the memo keeps its own length; expected results such as the four blanks
  // in "name - '!'" rest on that.
  FakeRecord() {
    values = {pad("M\xFCller", 10),       pad("123a", 12), 42,       9.95, true,
              Date::fromYmd(2018, 3, 21), "a long note",   2458199.5};
  }

  // Also cuts: a text longer than n loses its end without notice.
  static std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  }

  // at() turns an index outside the values into an exception, which expectAll() reports together
  // with the expression, instead of a read past the vector.
  Value field(int index) const override { return values.at(static_cast<size_t>(index)); }
  uint32_t recno() const override { return rec; }
  bool deleted() const override { return del; }

  // Open to the tests, which change single values between two evaluations of one compiled
  // expression; values[2] is QTY and values[4] is OK.
  std::vector<Value> values;
  uint32_t rec = 7;
  bool del = false;
};

// Compiles anew on each call, so an ExprError from here may come from compiling or from
// evaluating. The alias "labels" is what lets qualified names such as labels.collno resolve.
Value eval(const std::string& text, const FieldSource& r) {
  return Expr::compile(text, FakeRecord::fields(), "labels").eval(r);
}

Value eval(const std::string& text) { return eval(text, FakeRecord()); }

// "(compiled)" contains none of the expected messages, so a text that compiles against expectation
// fails the caller's search and is named in its output. Exceptions other than ExprError pass
// through to the test framework.
std::string compileError(const std::string& text) {
  try {
    Expr::compile(text, FakeRecord::fields(), "labels");
  } catch (const ExprError& e) {
    return e.what();
  }
  return "(compiled)";
}

// The switch has no default, so a compiler can warn when a new kind is left out; the return after
// it serves a value outside the enumerators.
std::string show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Char: return "\"" + v.str() + "\"";
    case Value::Kind::Num: return std::to_string(v.num());
    case Value::Kind::Logical: return v.logical() ? ".T." : ".F.";
    case Value::Kind::Date: return "{" + v.date().dtos() + "}";
    case Value::Kind::Null: return "null";
  }
  return "?";
}

struct Case {
  const char* expr;
  Value want;
};

// An exception is recorded as a failure of its own case and the loop goes on, so one bad
// expression does not hide the results of those after it.
void expectAll(const std::vector<Case>& cases, const FieldSource& r) {
  for (const auto& c : cases) {
    Value got;
    try {
      got = eval(c.expr, r);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.expr << " threw " << e.what();
      continue;
    }
    EXPECT_EQ(got, c.want) << c.expr << " gave " << show(got) << ", expected " << show(c.want);
  }
}

}  // namespace

// Several cases fix precedence, because another grouping would give another value: "2 ^ 3 * 2" is
// 16 and not 64, "-qty + 50" is 8 and not -92, and "!ok .OR. qty = 42" is true only if the
// negation covers ok alone. "-7 % 3" is 2 because -7 = 3 * -3 + 2. "when - {^2018-01-01}" counts
// days: 31 + 28 + 20 = 79.
TEST(Expr, LiteralsFieldsAndOperators) {
  FakeRecord r;
  expectAll(
      {
          {"'abc'", "abc"},
          {"\"it's\"", "it's"},
          {"[say \"hi\"]", "say \"hi\""},
          {"12", 12},
          {".5", 0.5},
          {"3.25", 3.25},
          {".T.", true},
          {".f.", false},
          {"name", FakeRecord::pad("M\xFCller", 10)},
          {"labels.collno", FakeRecord::pad("123a", 12)},
          {"LABELS->COLLNO", FakeRecord::pad("123a", 12)},
          {"qty + 1", 43},
          {"qty - 2 * 3", 36},
          {"(qty - 2) * 3", 120},
          {"-qty + 50", 8},
          {"7 / 2", 3.5},
          {"7 % 3", 1},
          {"-7 % 3", 2},  // the sign of the divisor, as FoxPro's MOD
          {"2 ^ 3 * 2", 16},
          {"2 ** 2", 4},
          {"'ab' + 'cd'", "abcd"},
          {"'ab  ' - 'cd '", "abcd   "},  // trailing blanks of the left move to the end
          {"'ab' - 'cd'", "abcd"},
          {"name - '!'", "M\xFCller!    "},
          {"when + 10", Date::fromYmd(2018, 3, 31)},
          {"10 + when", Date::fromYmd(2018, 3, 31)},
          {"when - 21", Date::fromYmd(2018, 2, 28)},
          {"when - {^2018-01-01}", 79},
          {"{^2018-03-21} = when", true},
          {"EMPTY({})", true},
          {"ok .AND. qty > 40", true},
          {"ok AND qty > 50", false},
          {"!ok .OR. qty = 42", true},
          {".NOT. ok", false},
          {"NOT ok OR .T.", true},
          {"ok = .NOT. .F.", true},
          {"qty # 42", false},
          {"qty != 41", true},
          {"qty <> 42", false},
          {"qty => 42 .and. qty =< 42", true},  // FoxPro's reversed spellings
          {"price * 2", 19.9},
          {"stamp > 2458199", true},
          {"note", "a long note"},
          {"'long' $ note", true},
          {"'LONG' $ note", false},
          {"'' $ note", false},
          {"RECNO()", 7},
          {"RECNO('labels')", 7},
          {"DELETED()", false},
          {"DELETED(\"LABELS\")", false},
      },
      r);
  // The deletion mark is read from the record at evaluation. The second text also shows that .NOT.
  // needs no blank before the name that follows.
  r.del = true;
  EXPECT_EQ(eval("DELETED()", r), Value(true));
  EXPECT_EQ(eval(".NOT.DELETED()", r), Value(false));
}

// FoxPro's string comparison with SET EXACT OFF (its default, and what stored keys and filters
// are evaluated with): `=` compares the left text over the length of the right one; `==` is
// exact, trailing blanks included and nothing padded. The relational operators follow `=`:
// a left text that runs out first is the smaller, one that covers the right one is equal.
TEST(Expr, StringComparisonFollowsSetExactOff) {
  // Only four outcomes are stored for a pair; those of <>, <= and >= are worked out from them in
  // the loop.
  struct Cmp {
    const char* l;
    const char* r;
    bool eq, exact, lt, gt;
  };
  // "abc" against "ab" is equal, as only two characters are compared, but "abc" against "ab " is
  // greater, because the blank counts and 'c' is above it. An empty right text therefore equals
  // every left text, while an empty left one is smaller than any right text that is not empty.
  // Swapping the operands changes the result, so each direction has its own row.
  const Cmp cases[] = {
      {"abc", "abc", true, true, false, false},    {"ab", "abc", false, false, true, false},
      {"abc", "ab", true, false, false, false},    {"abc", "ab ", false, false, false, true},
      {"ab", "ab ", false, false, true, false},    {"ab ", "ab", true, false, false, false},
      {"", "ab", false, false, true, false},       {"ab", "", true, false, false, false},
      {"  ", "", true, false, false, false},       {"", "   ", false, false, true, false},
      {"", "", true, true, false, false},          {"abd", "abc", false, false, false, true},
      {"Z", "a", false, false, true, false},        // byte order: capitals first
      {"\xE9", "f", false, false, false, true},     // é (0xE9) after every ASCII letter
      {"\x8A", "\x9A", false, false, true, false},  // Š before š
  };
  for (const auto& c : cases) {
    // Square brackets delimit the literals, so a text in the table may hold either kind of quote
    // but not a closing bracket.
    std::string l = std::string("[") + c.l + "]", r = std::string("[") + c.r + "]";
    SCOPED_TRACE(l + " vs " + r);
    EXPECT_EQ(eval(l + "=" + r), Value(c.eq));
    EXPECT_EQ(eval(l + "<>" + r), Value(!c.eq));
    EXPECT_EQ(eval(l + "==" + r), Value(c.exact));
    EXPECT_EQ(eval(l + "<" + r), Value(c.lt));
    EXPECT_EQ(eval(l + ">" + r), Value(c.gt));
    // Equality by prefix counts here too: "abc" <= "ab" is true, although the left text is longer,
    // and so is "abc" >= "ab".
    EXPECT_EQ(eval(l + "<=" + r), Value(c.lt || c.eq));
    EXPECT_EQ(eval(l + ">=" + r), Value(c.gt || c.eq));
  }
  EXPECT_EQ(eval("TRIM('ab ') == 'ab'"), Value(true));
  // The stored name has four trailing blanks. The prefix comparison ignores what follows the right
  // text, whereas == in the next two lines succeeds only when the literal spells those blanks out.
  EXPECT_EQ(eval("name = 'M\xFC'"), Value(true));
  EXPECT_EQ(eval("name == 'M\xFCller'"), Value(false));
  EXPECT_EQ(eval("name == 'M\xFCller    '"), Value(true));
}

// A number is rounded to the wanted decimals, then fitted to the width. 123.456 with two decimals
// needs six places; in five it becomes "123.5", and in four even one decimal is too long, so "
// 123" is left. If the whole digits do not fit, the field is filled with asterisks: 9999.5 rounds
// to 10000, five digits for a width of four.
TEST(Expr, StrFollowsFoxPro) {
  struct S {
    double n;
    int width, dec;
    const char* want;
  };
  // 2.675 and 1.005 have no exact binary form and are stored slightly too low, so rounding the
  // stored value would give 2.67 and 1.00. The expected 2.68 and 1.01 need rounding on the decimal
  // digits.
  const S cases[] = {
      {123.5, 12, 0, "         124"},
      {-1, 3, 0, " -1"},
      {-1, 2, 0, "-1"},
      {1234, 3, 0, "***"},
      {1234, 4, 0, "1234"},
      {0.5, 10, 0, "         1"},
      {-0.5, 10, 0, "        -1"},
      {-0.4, 5, 0, "    0"},  // no negative zero
      {2.5, 3, 0, "  3"},     // half away from zero, not to even
      {-2.5, 3, 0, " -3"},
      {3.14159, 6, 2, "  3.14"},
      {2.675, 5, 2, " 2.68"},  // on the decimal digits, as typed
      {1.005, 4, 2, "1.01"},
      {123.456, 7, 2, " 123.46"},
      {123.456, 6, 2, "123.46"},
      {123.456, 5, 2, "123.5"},  // decimals given up first
      {123.456, 4, 2, " 123"},
      {123.456, 3, 2, "123"},
      {999.96, 6, 1, "1000.0"},
      {999.96, 5, 1, " 1000"},  // no point left dangling
      {0.25, 3, 2, ".25"},      // then the zero before the point
      {0.25, 4, 2, "0.25"},
      {-0.25, 4, 2, "-.25"},
      {9999.5, 4, 0, "****"},
      {99999999999, 12, 0, " 99999999999"},
      {123456789012.0, 12, 0, "123456789012"},
      {-12345678901.0, 12, 0, "-12345678901"},
      {0, 12, 0, "           0"},
      {0, 5, 2, " 0.00"},
      {1e20, 10, 0, "**********"},
      {1.5, 1, 0, "2"},
      {5, 0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(foxStr(c.n, c.width, c.dec), c.want) << c.n << "," << c.width << "," << c.dec;
  // Left out, the width is 10 and the decimals are 0. NaN and infinity have no digits to show and
  // fill the width with asterisks, which is also how the divisions by zero below end up.
  EXPECT_EQ(foxStr(42), "        42");
  EXPECT_EQ(foxStr(std::nan(""), 4), "****");
  EXPECT_EQ(foxStr(INFINITY, 3), "***");
  // The expression form, and a division by zero shown as an overflow.
  expectAll({{"STR(123.5,12)", "         124"},
             {"STR(0.5)", "         1"},
             {"STR(qty)", "        42"},
             {"STR(price,6,1)", "  10.0"},
             {"STR(qty/0, 6)", "******"},
             {"STR(-qty/0, 6)", "******"},
             {"STR(0/0, 3)", "***"}},
            FakeRecord());
}

// Reading skips leading blanks, takes a sign, digits and one point, and stops at the first
// character that does not fit. A text without a number at its start gives 0, not an error.
TEST(Expr, ValReadsTheNumberAtTheStart) {
  struct V {
    const char* text;
    double want;
  };
  // "1e3" gives 1 because exponents are not read, and "1,5" gives 1 because the comma ends the
  // number. "- 5" gives 0, as the sign must stand directly before the number, and "12 34" stops at
  // the inner blank.
  const V cases[] = {
      {"123a", 123},
      {"  -4.5x", -4.5},
      {"s.n.", 0},
      {"", 0},
      {"   ", 0},
      {"045", 45},
      {"+7", 7},
      {".5", 0.5},
      {"-.25", -0.25},
      {"12.", 12},
      {"1,5", 1},
      {"1e3", 1},
      {"- 5", 0},
      {"A12", 0},
      {"12 34", 12},
      {"123.5", 123.5},
      {"12345678901a", 12345678901.0},
      {"-", 0},
      {"..5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(foxVal(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(eval("VAL(collno)"), Value(123));
  EXPECT_EQ(eval("VAL('  -4.5x') * 2"), Value(-9));
}

// Positions count from 1, and 0 means not found: 'b' stands at 2 and 5 in 'abcabc', so a third
// occurrence gives 0. Lengths beyond the text are cut to it, and negative ones give "". PADC
// splits five fill characters into two on the left and three on the right, and PADL, like PADR,
// keeps the left end of a text that is too long. MOD(7, -3) is -2, since 7 = -3 * -3 - 2.
TEST(Expr, Functions) {
  FakeRecord r;
  expectAll(
      {
          {"UPPER('stra\xDF"
           "e \xE9 \xFF \x9A \x9C \x9E \xB5')",
           "STRA\xDF"
           "E \xC9 \x9F \x8A \x8C \x8E \xB5"},
          {"LOWER('\xC0\xC9\xCE\xD5\xDC \x8A \x8C \x8E \x9F XY')",
           "\xE0\xE9\xEE\xF5\xFC \x9A \x9C \x9E \xFF xy"},
          {"UPPER(name)", FakeRecord::pad("M\xDCLLER", 10)},
          {"LEFT('abcdef', 3)", "abc"},
          {"LEFT('abc', 10)", "abc"},
          {"LEFT('abc', 0)", ""},
          {"LEFT('abc', -2)", ""},
          {"RIGHT('abcdef', 2)", "ef"},
          {"RIGHT('abc', 5)", "abc"},
          {"RIGHT(collno, 1)", " "},
          {"SUBSTR('abcdef', 2, 3)", "bcd"},
          {"SUBSTR('abcdef', 4)", "def"},
          {"SUBSTR('abcdef', 5, 10)", "ef"},
          {"SUBSTR('abcdef', 7)", ""},
          {"SUBSTR('abcdef', 0, 2)", ""},
          {"SUBSTR('abcdef', 2, 0)", ""},
          {"ALLTRIM('  a b  ')", "a b"},
          {"LTRIM('  a  ')", "a  "},
          {"RTRIM('  a  ')", "  a"},
          {"TRIM('  a  ')", "  a"},
          {"LEN(ALLTRIM(name))", 6},
          {"LEN(note)", 11},
          {"LEN('')", 0},
          {"PADL('ab', 5)", "   ab"},
          {"PADR('ab', 5, '.')", "ab..."},
          {"PADC('ab', 7, '*')", "**ab***"},
          {"PADL('abcdef', 3)", "abc"},
          {"PADR('abcdef', 3)", "abc"},
          {"PADL('7', 3, '0')", "007"},
          {"PADR('a', 3, '')", "a  "},
          {"SPACE(3) + 'x'", "   x"},
          {"SPACE(-1)", ""},
          {"REPLICATE('ab', 3)", "ababab"},
          {"REPLICATE('ab', 0)", ""},
          {"IIF(qty > 40, 'big', 'small')", "big"},
          {"IIF(.F., 1, 2)", 2},
          {"EMPTY('')", true},
          {"EMPTY(' \t\r\n')", true},
          {"EMPTY(name)", false},
          {"EMPTY(0)", true},
          {"EMPTY(qty)", false},
          {"EMPTY(.F.)", true},
          {"EMPTY(when)", false},
          {"DTOS(when)", "20180321"},
          {"DTOS({})", "        "},
          {"YEAR(when) * 100 + MONTH(when)", 201803},
          {"DAY(when)", 21},
          {"ISALPHA('\xE9"
           "1')",
           true},
          {"ISALPHA('1\xE9')", false},
          {"ISALPHA('')", false},
          {"ISALPHA('\xDF')", true},
          {"ISALPHA('\xD7')", false},
          {"ISDIGIT('7a')", true},
          {"ISDIGIT('a7')", false},
          {"ISUPPER('\xC9')", true},
          {"ISLOWER('\xC9')", false},
          {"AT('b', 'abcabc')", 2},
          {"AT('b', 'abcabc', 2)", 5},
          {"AT('b', 'abcabc', 3)", 0},
          {"AT('', 'abc')", 0},
          {"AT('x', 'abc')", 0},
          {"CHR(65) + CHR(233)", "A\xE9"},
          {"ASC('\xE9')", 233},
          {"ASC('')", 0},
          {"INT(3.7)", 3},
          {"INT(-3.7)", -3},
          {"ABS(-2)", 2},
          {"ROUND(2.675, 2)", 2.68},
          {"ROUND(-2.5, 0)", -3},
          {"ROUND(1234.5, -2)", 1200},
          {"ROUND(0.004, 2)", 0},
          {"MOD(7, -3)", -2},
          {"MAX(3, qty, 10)", 42},
          {"MIN(3, qty, 10)", 3},
          {"MAX('b', 'abc')", "b"},
          {"MIN({^2020-01-02}, when)", Date::fromYmd(2018, 3, 21)},
          {"BETWEEN(qty, 40, 42)", true},
          {"BETWEEN('b', 'a', 'c')", true},
          {"INLIST(qty, 1, 42)", true},
          {"INLIST('x', 'a', 'b')", false},
          // Case-insensitive names and FoxPro's four-letter abbreviations.
          {"upper('a') + Upper('b')", "AB"},
          {"UPPE('a') + SUBS('abc', 2) + ALLT(' c ') + REPL('d', 2)", "Abccdd"},
          {"RECN() + LEN(SPAC(2))", 9},
          {"DELE()", false},
      },
      r);
}

// Errors a key or filter could carry are found when it is compiled, with their position.
TEST(Expr, CompileErrorsNameTheProblemAndPosition) {
  struct E {
    const char* text;
    const char* message;  // expected part of the message
  };
  // Positions count from 1 and point at the part at fault: in "UPPER(colno)" the field starts at
  // 7, after six characters, and in "'abc' + 1" the operator itself stands at 7. For
  // "labels.genus" it is the field after the dot, at 8, because the alias is known. CHR(300) and
  // SPACE(20000000) are refused already here, as their arguments are constants.
  const E cases[] = {
      {"", "empty expression"},
      {"colno", "unknown field colno at position 1"},
      {"UPPER(colno)", "unknown field colno at position 7"},
      {"taxa.genus", "unknown alias taxa (this table is LABELS) at position 1"},
      {"labels.genus", "unknown field genus at position 8"},
      {"m.x", "memory variables are not available"},
      {"'abc' + 1", "operator + cannot combine character and numeric at position 7"},
      {"qty - 'a'", "operator - cannot combine numeric and character"},
      {"UPPER(5)", "UPPER() argument 1 must be character, not numeric at position 7"},
      {"UPPER(qty)", "UPPER() argument 1 must be character, not numeric"},
      {"STR(name)", "STR() argument 1 must be numeric, not character"},
      {"VAL(qty)", "VAL() argument 1 must be character"},
      {"LEFT(name)", "LEFT() takes 2 arguments, not 1"},
      {"SUBSTR(name, 1, 2, 3)", "SUBSTR() takes 2 to 3 arguments, not 4"},
      {"MAX(1)", "MAX() takes at least 2 arguments, not 1"},
      {"MAX(1, 'a')", "MAX() argument 2 must be numeric like argument 1"},
      {"IIF(qty, 1, 2)", "IIF() argument 1 must be logical"},
      {"IIF(ok, 'a', 1)", "IIF() must give one type in both cases, not character and numeric"},
      {"name = 1", "operator = cannot compare character with numeric at position 6"},
      {"ok .AND. qty", "the right operand of .AND. must be logical, not numeric"},
      {".NOT. name", "the operand of .NOT. must be logical"},
      {"qty $ name", "the left operand of $ must be character"},
      {"-name", "the operand of unary - must be numeric"},
      {"FOO(1)", "unknown function FOO() at position 1"},
      {"UPP(name)", "unknown function UPP()"},  // fewer than four letters
      {"UPPERX(name)", "unknown function UPPERX()"},
      {"EVALUATE('1')", "function EVALUATE() is not available"},
      {"EVAL('1')", "function EVALUATE() is not available"},
      {"FILE('x.dbf')", "function FILE() is not available"},
      {"DATE()", "function DATE() is not available"},
      {"&name", "macro substitution (&) is not allowed at position 1"},
      {"name + &x", "macro substitution (&) is not allowed at position 8"},
      {"'abc", "text literal without its closing ' at position 1"},
      {"[abc", "text literal without its closing ]"},
      {"(qty + 1", "expected ), found end of the expression"},
      {"qty + ", "unexpected end of the expression"},
      {"qty qty", "unexpected name qty at position 5"},
      {"qty ? 1", "unexpected character '?' at position 5"},
      {"{01/02/03}", "date literal must be written {^YYYY-MM-DD}"},
      {"{^2018-02-30}", "date literal must be written"},
      {"RECNO('taxa')", "RECNO() can only name this table's alias \"LABELS\""},
      {"RECNO(1)", "RECNO() can only name this table's alias"},
      {"CHR(300)", "CHR(): 300 is not a character code (0 to 255) at position 1"},
      {"SPACE(20000000)", "SPACE(): a text of 20000000 characters is longer than the limit"},
      {"DTOS(name)", "DTOS() argument 1 must be date"},
  };
  for (const auto& c : cases) {
    std::string msg = compileError(c.text);
    // Only a part of the message is searched for, so rows may leave out the position, and the text
    // can grow without breaking them.
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << " -> " << msg;
  }
  // Without an alias, no qualifier is known.
  EXPECT_THROW(Expr::compile("labels.name", FakeRecord::fields()), ExprError);
  // RECNO() accepts an alias only if it is the table's own, so with none given at compile time
  // even 'labels' is refused.
  EXPECT_THROW(Expr::compile("RECNO('labels')", FakeRecord::fields()), ExprError);
  EXPECT_NO_THROW(Expr::compile("name", FakeRecord::fields()));
}

// No text, however long or deeply nested, exhausts the stack or the time: the parser
// refuses it.
TEST(Expr, DeepNestingAndLongTextsAreCompileErrors) {
  auto repeat = [](std::string head, const std::string& piece, int times, std::string tail = {}) {
    for (int i = 0; i < times; ++i) head += piece;
    return head + tail;
  };
  // All of these stay below the length limit of 8192, the longest being the .AND. chain with 2 + 7
  // * 1000 = 7002 characters, so it is the depth that gets them refused. Chains without any
  // parentheses count as well: "qty+qty+..." adds a level for each operator.
  for (const std::string& text :
       {std::string(1000, '(') + "1" + std::string(1000, ')'), std::string(1000, '-') + "1",
        std::string(1000, '!') + ".T.", repeat("2", "^2", 1000), repeat("qty", "+qty", 1000),
        repeat("ok", ".AND.ok", 1000)}) {
    EXPECT_NE(compileError(text).find("expression nested too deeply"), std::string::npos)
        << text.substr(0, 20);
  }
  std::string nested = "name";
  // 4 + 7 * 1000 = 7004 characters, again below the length limit, so nested calls are shown to
  // count towards the depth too.
  for (int i = 0; i < 1000; ++i) nested = "UPPER(" + nested + ")";
  EXPECT_NE(compileError(nested).find("nested too deeply"), std::string::npos);
  // 4 + 5 * 2000 = 10004 characters, above the limit. The same chain with 1000 repeats has 5004
  // and compiles, with a width of 1001 * 10 = 10010.
  EXPECT_NE(compileError(repeat("name", "+name", 2000)).find("longer than the limit of 8192"),
            std::string::npos);
  // A long concatenation is one flat node, and ordinary nesting is fine.
  EXPECT_EQ(Expr::compile(repeat("name", "+name", 1000), FakeRecord::fields()).width(), 10010);
  EXPECT_EQ(eval(std::string(100, '(') + "qty" + std::string(100, ')')), Value(42));
}

// The arguments depend on QTY, which is 42, so their size is known only with a record at hand: CHR
// gets 342 or -42, SPACE and PADR get 42 million, and REPLICATE would build 4.2 million copies of
// ten characters. The last case moves a date out of its range.
TEST(Expr, EvaluationErrorsAreExprErrors) {
  FakeRecord r;
  EXPECT_THROW(eval("CHR(qty + 300)", r), ExprError);
  EXPECT_THROW(eval("CHR(-qty)", r), ExprError);
  EXPECT_THROW(eval("SPACE(qty * 1000000)", r), ExprError);
  EXPECT_THROW(eval("REPLICATE(name, qty * 100000)", r), ExprError);
  EXPECT_THROW(eval("PADR(name, qty * 1000000)", r), ExprError);
  EXPECT_THROW(eval("when + 1e9", r), ExprError);
  // Huge or odd numbers as lengths and positions are cut safely.
  expectAll({{"LEFT(name, 1e300)", FakeRecord::pad("M\xFCller", 10)},
             {"SUBSTR(name, -1e300)", ""},
             {"LEFT(name, -1e300)", ""},
             {"STR(qty, 1e30)", std::string(253, ' ') + "42"}},  // widths above 255 count as 255
            r);
}

TEST(Expr, TypesAndWidthsAreKnownAtCompileTime) {
  // A width of -1 means that no fixed length can be promised; expressions that are not character
  // always have it in this table.
  struct T {
    const char* text;
    Value::Kind kind;
    int width;
  };
  // Widths follow from fields and constant arguments: SUBSTR(collno, 11, 5) can take only the
  // places 11 and 12 of a C(12), so it is 2, and LEFT(name, 30) stays at 10. STR(qty, qty) has no
  // fixed width because its argument varies by record. IIF has one only if both branches agree,
  // hence 10 for name and name but -1 for name and collno.
  const T cases[] = {
      {"name", Value::Kind::Char, 10},
      {"UPPER(name + collno)", Value::Kind::Char, 22},
      {"name - collno", Value::Kind::Char, 22},
      {"STR(qty)", Value::Kind::Char, 10},
      {"STR(qty, 12)", Value::Kind::Char, 12},
      {"STR(qty, qty)", Value::Kind::Char, -1},
      {"LEFT(name, 3)", Value::Kind::Char, 3},
      {"LEFT(name, 30)", Value::Kind::Char, 10},
      {"RIGHT(collno, 1)", Value::Kind::Char, 1},
      {"SUBSTR(collno, 3)", Value::Kind::Char, 10},
      {"SUBSTR(collno, 2, 1)", Value::Kind::Char, 1},
      {"SUBSTR(collno, 11, 5)", Value::Kind::Char, 2},
      {"PADR(note, 50)", Value::Kind::Char, 50},
      {"ALLTRIM(name)", Value::Kind::Char, -1},
      {"note", Value::Kind::Char, -1},
      {"IIF(ok, name, name)", Value::Kind::Char, 10},
      {"IIF(ok, name, collno)", Value::Kind::Char, -1},
      {"DTOS(when) + CHR(65)", Value::Kind::Char, 9},
      {"SPACE(4) + 'ab'", Value::Kind::Char, 6},
      {"REPLICATE(LEFT(name,2), 3)", Value::Kind::Char, 6},
      {"qty", Value::Kind::Num, -1},
      {"VAL(collno)", Value::Kind::Num, -1},
      {"ok .AND. .T.", Value::Kind::Logical, -1},
      {"when", Value::Kind::Date, -1},
  };
  for (const auto& c : cases) {
    Expr e = Expr::compile(c.text, FakeRecord::fields());
    EXPECT_EQ(e.type(), c.kind) << c.text;
    EXPECT_EQ(e.width(), c.width) << c.text;
    if (c.kind == Value::Kind::Char && c.width >= 0) {
      // The promise is held against a real result: a text of another length than width() would
      // break whoever sizes a buffer or a key by it.
      EXPECT_EQ(e.eval(FakeRecord()).str().size(), static_cast<size_t>(c.width)) << c.text;
    }
  }
}

TEST(Expr, EvalTextReusesTheBufferAndTestGivesFilters) {
  FakeRecord r;
  // Always 14 characters: ten of the name and four of the number. So 42 appears as "  42" and 7 as
  // "   7", and keys of different records line up.
  Expr key = Expr::compile("UPPER(name)+STR(qty,4)", FakeRecord::fields());
  std::string buf = "left over";
  // The old content must be replaced, not added to; the buffer starts out filled so that a mere
  // append would show.
  key.evalText(r, buf);
  EXPECT_EQ(buf, "M\xDCLLER      42");
  r.values[2] = 7;
  key.evalText(r, buf);
  EXPECT_EQ(buf, "M\xDCLLER       7");
  // evalText() takes character expressions only; a numeric one is refused rather than turned into
  // text.
  EXPECT_THROW(Expr::compile("qty", FakeRecord::fields()).evalText(r, buf), ExprError);

  Expr filter = Expr::compile("ok .AND. qty < 10", FakeRecord::fields());
  EXPECT_TRUE(filter.test(r));
  r.values[4] = false;
  EXPECT_FALSE(filter.test(r));
  // The counterpart for filters: test() needs a logical expression and throws on this character
  // key.
  EXPECT_THROW(key.test(r), ExprError);

  // Copies share the compiled tree and evaluate alike.
  Expr copy = key;
  EXPECT_EQ(copy.eval(r), key.eval(r));
  EXPECT_EQ(copy.text(), "UPPER(name)+STR(qty,4)");
}

// Values a source may hand back for a field: NULL (VFP's nullable fields) reads as blank,
// zero, false or the empty date rather than failing.
TEST(Expr, NullFieldValuesReadAsBlank) {
  // A NULL character field reads as an empty text, not as ten blanks, so "name + 'x'" is just "x"
  // and shorter than the declared field would suggest.
  FakeRecord r;
  for (auto& v : r.values) v = Value();
  expectAll(
      {{"name + 'x'", "x"}, {"qty + 1", 1}, {"ok", false}, {"DTOS(when)", "        "}, {"EMPTY(when)", true}},
      r);
}

// The conditions that the print criteria build, written as the criteria text shows them,
// evaluated as a filter on label records.
TEST(Expr, PrintCriteriaTextsEvaluate) {
  // Replaces the layout of FakeRecord for this test. The values set in the loop below must follow
  // this order, as the compiled expression knows fields only by index.
  std::vector<FieldDef> fields = {{"PROOFED", 'C', 1, 0, 0, 1},
                                  {"SET", 'C', 10, 0, 0, 2},
                                  {"COLLNO", 'C', 12, 0, 0, 12},
                                  {"COLL_LAST", 'C', 150, 0, 0, 24},
                                  {"LOCALITY", 'M', 4, 0, 0, 174}};
  // Collection numbers are compared as text, which gives numeric order only because STR(...,12)
  // aligns them to the right. 150 lies between 100 and 200, while 15 has a blank where 100 has its
  // 1, and a blank sorts before every digit. The set is compared with ==, so its literal carries
  // the blanks up to the field width of 10.
  const char* criteria =
      "UPPER(labels.proofed)==\"P\" .AND. UPPER(labels.set)==\"A1        \" .AND. "
      "RECNO(\"labels\")>=1 .AND. RECNO(\"labels\")<=250 .AND. "
      "UPPER(STR(VAL(labels.collno),12))>=\"         100\" .AND. "
      "UPPER(STR(VAL(labels.collno),12))<=\"         200\" .AND. \"RIVER\"$UPPER(labels.locality)";
  Expr e = Expr::compile(criteria, fields, "labels");
  struct Rec {
    const char *proofed, *set, *collno, *locality;
    uint32_t recno;
    bool want;
  };
  // Each refused row fails on one condition. "015b" is read as 15 and "A150" as 0, both below 100;
  // 251 is just past the record limit of 250; "lake" does not contain RIVER. The first row passes
  // in small letters because every text field goes through UPPER.
  const Rec recs[] = {
      {"p", "a1", "150", "Along the Riverbank", 3, true},
      {"P", "A1", "015b", "river", 3, false},   // 15 is below the range
      {"P", "A1", "150", "river", 251, false},  // outside the record range
      {"P", "A10", "150", "river", 3, false},   // A10 is not A1
      {"P", " A1", "150", "river", 3, false},   // nor is " A1"
      {"P", "A1", "150", "lake", 3, false},
      {"P", "A1", "A150", "river", 3, false},  // key of A150 is 0
      {"D", "A1", "150", "river", 3, false},
  };
  for (const auto& rc : recs) {
    FakeRecord r;
    // The set must be padded here, as == counts trailing blanks: a bare "A1" would never match.
    // The locality stays unpadded, like a memo.
    r.values = {FakeRecord::pad(rc.proofed, 1), FakeRecord::pad(rc.set, 10), FakeRecord::pad(rc.collno, 12),
                FakeRecord::pad("Smith", 150), rc.locality};
    r.rec = rc.recno;
    EXPECT_EQ(e.test(r), rc.want) << rc.proofed << "/" << rc.set << "/" << rc.collno << "/" << rc.locality
                                  << "/" << rc.recno;
  }
}

// Expressions of real FoxPro files (the fixtures' tag keys and FOR clauses) compile.
TEST(Expr, ExpressionsFromFoxProFilesCompile) {
  // The types matter more than the names: STR(parentid) compiles only if an 'I' field counts as
  // numeric, and PADR(name,50) only if a memo counts as character.
  std::vector<FieldDef> fields = {{"PARENTID", 'I', 4, 0, 0, 1},      {"OBJECTTYPE", 'C', 10, 0, 0, 5},
                                  {"OBJECTNAME", 'C', 128, 0, 0, 15}, {"UPDATED", 'D', 8, 0, 0, 143},
                                  {"ID", 'C', 12, 0, 0, 151},         {"NAME", 'M', 4, 0, 0, 163},
                                  {"DEPTO", 'C', 2, 0, 0, 167},       {"CARACTER", 'C', 10, 0, 0, 169}};
  for (const char* text :
       {"STR(parentid)+objecttype+LOWER(objectname)", ".NOT.DELETED()", "!DELETED()",
        "str(parentid)+objecttype", "DTOS(updated)+id", "PADR(name,50)", ".NOT.EMPTY(name)", "depto=>\"0\"",
        ".NOT.DELETED().AND..T..AND..NOT..F.", ".NOT.EMPTY(caracter)"}) {
    EXPECT_NO_THROW(Expr::compile(text, fields)) << text;
  }
  // This text reads no field, so a record with another layout will do. Its adjoining dots must
  // split into .AND., .T., .AND., .NOT. and .F., which gives true for a record that is not
  // deleted.
  FakeRecord none;
  EXPECT_EQ(Expr::compile(".NOT.DELETED().AND..T..AND..NOT..F.", fields).eval(none), Value(true));
}

// A host's aliases and functions: reached by their alias and exact name, checked like the
// built-in ones, evaluated through the host; without the host none of it exists.
namespace {

// Offers one alias with a single field and two functions. The compiler checks names and arguments
// against these lists, and evaluation then comes back through call() for functions and through the
// record's field() for alias fields.
class Host : public vx::xbase::ExprHost {
 public:
  Host() {
    // 100 is the index at which the alias's fields begin. It must lie beyond the table's own
    // indexes, here 0 to 7, so that field() can tell the two apart.
    aliases_.push_back({"families", {{"FAMILY", 'C', 22, 0, 0, 1}}, 100});
    // "CN" gives the parameter types, character then numeric, 0 the least number of arguments and
    // 'C' the result type. That is why FmtName() may be called with none, one or two.
    functions_.push_back({"FmtName", "CN", 0, 'C'});
    functions_.push_back({"IsOld", "", 0, 'L'});
  }
  const std::vector<Alias>& aliases() const override { return aliases_; }
  const std::vector<Function>& functions() const override { return functions_; }
  // index is the place in functions_, so the order of the push_back calls decides what runs: 1 is
  // IsOld and anything else is treated as FmtName. Optional arguments that were not given are
  // missing from args, so its size must be checked before reading.
  Value call(size_t index, const std::vector<Value>& args, const FieldSource& src) const override {
    ++calls;
    if (index == 1) return Value(src.recno() < 10);
    std::string out = "<" + (args.empty() ? std::string("none") : args[0].str());
    if (args.size() > 1) out += ":" + std::to_string(static_cast<int>(args[1].num()));
    return Value(out + ">");
  }
  // mutable because call() is const; the test reads it to see when the host is really called.
  mutable int calls = 0;

 private:
  std::vector<Alias> aliases_;
  std::vector<Function> functions_;
};

// FakeRecord with a families row at 100.
class LinkedRecord : public FakeRecord {
 public:
  // Answers the host's index itself and leaves the rest to FakeRecord, whose at() would throw for
  // 100. The text is padded to the 22 characters that the alias declares.
  Value field(int index) const override {
    return index == 100 ? Value(pad("Fagaceae", 22)) : FakeRecord::field(index);
  }
};

}  // namespace

TEST(Expr, HostAliasesAndFunctions) {
  auto host = std::make_shared<Host>();
  LinkedRecord r;
  auto run = [&](const std::string& text) {
    return Expr::compile(text, FakeRecord::fields(), "labels", host).eval(r);
  };
  EXPECT_EQ(run("FmtName()"), Value("<none>"));
  // The host's function is found in small letters as well, but unlike built-in names it cannot be
  // shortened, as the refusal of FmtNam() below shows.
  EXPECT_EQ(run("fmtname(TRIM(name), qty)"), Value("<M\xFCller:42>"));
  EXPECT_EQ(run("IIF(IsOld(), 'old', 'new') + families.family"),
            Value("old" + FakeRecord::pad("Fagaceae", 22)));
  EXPECT_EQ(run("UPPER(families->family)"), Value(FakeRecord::pad("FAGACEAE", 22)));
  EXPECT_EQ(Expr::compile("families.family", FakeRecord::fields(), "labels", host).width(), 22);
  // Evaluated for each record, never folded at compile time.
  const int before = host->calls;
  // The argument is a constant, the one case where the result might be worked out in advance. A
  // host function also sees the record, as IsOld does with its number, so a stored result could be
  // wrong for the next one.
  Expr e = Expr::compile("FmtName('x')", FakeRecord::fields(), "labels", host);
  EXPECT_EQ(host->calls, before);
  e.eval(r);
  e.eval(r);
  EXPECT_EQ(host->calls, before + 2);

  struct Refused {
    const char* text;
    const char* says;
  };
  // Fields of a host alias need their qualifier, so a bare "family" is unknown. A host does not
  // lift the ban on functions such as FILE() either.
  for (const Refused& c :
       {Refused{"FmtNam()", "unknown function FmtNam()"},
        Refused{"FmtName('a', 1, 2)", "FmtName() takes 0 to 2 arguments, not 3"},
        Refused{"FmtName(1)", "FmtName() argument 1"}, Refused{"family", "unknown field family"},
        Refused{"families.genus", "unknown field families.genus"},
        Refused{"other.family", "unknown alias other"}, Refused{"FILE('x')", "FILE() is not available"}}) {
    try {
      Expr::compile(c.text, FakeRecord::fields(), "labels", host);
      ADD_FAILURE() << c.text << " compiled";
    } catch (const ExprError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << ": " << e.what();
    }
  }
  // Without a host, neither the alias nor the functions exist.
  EXPECT_NE(compileError("FmtName()").find("unknown function"), std::string::npos);
  // compileError() compiles without a host, so the same texts that ran above must now be refused.
  EXPECT_NE(compileError("families.family").find("unknown alias"), std::string::npos);
}
