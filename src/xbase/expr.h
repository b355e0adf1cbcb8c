// The xBase expression language of index keys and filters.
//
// An expression is compiled once against a table's fields (names are resolved to field
// positions then; an unknown name or function is an ExprError at compile time) and evaluated
// against any record of that table. Only a fixed list of functions exists and none of them can
// reach a file or run anything: an expression is pure data-in, value-out.
//
// Text comparison is FoxPro's under SET EXACT OFF, its default and what stored keys and
// filters are evaluated with: `=` compares the left text over the length of the right one
// ("abc" = "ab" is true, "ab" = "abc" false, anything = "" true); <, >, <=, >= follow the same
// rule, a left text that runs out first being the smaller; `==` is byte-for-byte equality,
// nothing padded ("ab " == "ab" is false). Bytes compare as unsigned Windows-1252 codes.
// `$` is "contained in" ("" is contained in nothing). UPPER, LOWER and ISALPHA use the 1252
// letters (cp1252.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/field.h"
#include "xbase/value.h"

namespace vx::xbase {

namespace expr_detail {
struct Node;
}

// What a host program adds to the language for expressions of its own (a report definition's
// fields): other tables reached by their alias (`families.family`), and functions of its own.
// Index keys and filters have no host. The functions are still the host's fixed list: an
// expression can call nothing else, and the host decides what each one may read.
class ExprHost {
 public:
  struct Alias {
    std::string name;              // the alias, any case
    std::vector<FieldDef> fields;  // its fields; field i is index `base` + i of the source
    int base = 0;                  // at least the size of the expression's own field list
  };
  struct Function {
    std::string name;  // called by this exact name (any case), never abbreviated
    std::string args;  // the kind of each argument: 'C', 'N' or 'L'; its length is the most
    int minArgs = 0;
    char result = 'C';  // 'C', 'N' or 'L'
  };
  virtual ~ExprHost() = default;
  virtual const std::vector<Alias>& aliases() const = 0;
  virtual const std::vector<Function>& functions() const = 0;
  // Evaluates functions()[index] with its arguments (of the kinds declared) for the record
  // `src`. The result must be of the declared kind. May throw ExprError.
  virtual Value call(size_t index, const std::vector<Value>& args, const FieldSource& src) const = 0;
};

class Expr {
 public:
  // `alias` is the table's alias; a field may be written `alias.field` or `alias->field`, and
  // RECNO()/DELETED() may name it (RECNO("labels")). Throws ExprError naming the problem and
  // its 1-based position. Types are checked here, from the field types: "abc"+1, UPPER(5) or
  // IIF(x, "a", 1) never reach a record.
  static Expr compile(std::string_view text, const std::vector<FieldDef>& fields,
                      std::string_view alias = {});
  // The same with a host's aliases and functions, which must outlive nothing: the compiled
  // expression keeps the host alive.
  static Expr compile(std::string_view text, const std::vector<FieldDef>& fields, std::string_view alias,
                      std::shared_ptr<const ExprHost> host);

  Value eval(const FieldSource& record) const;
  const std::string& text() const { return text_; }

  // The result type, known at compile time (Char, Num, Logical or Date).
  Value::Kind type() const;
  // The length of a character result when no record can change it (fields at their width,
  // STR(x,12), LEFT(x,3), PADR(x,50), IIF with two results of one length...); -1 when it
  // depends on the record (ALLTRIM, a memo) or the result is not character.
  int width() const;
  // For character expressions: the result replaces the contents of `out`, whose capacity is
  // kept, so a caller computing a key per record allocates nothing. ExprError otherwise.
  void evalText(const FieldSource& record, std::string& out) const;
  // For logical expressions (filters, FOR clauses). ExprError otherwise.
  bool test(const FieldSource& record) const;

  // Evaluation may still throw ExprError for a value no program could use: CHR() outside
  // 0-255, a text longer than FoxPro's 16,777,184 characters, a date outside years 1-9999.

  // The compiled tree is immutable and shared: copies are cheap, and one Expr may be
  // evaluated from several threads.
  Expr(const Expr&);
  Expr& operator=(const Expr&);
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();

 private:
  Expr() = default;
  std::string text_;
  std::shared_ptr<const expr_detail::Node> root_;
};

// FoxPro's STR(n, width, decimals): rounded half away from zero, right-aligned, asterisks when
// the number does not fit. VAL(text): the number at the start of the text, 0 when none.
//
// Details, as FoxPro does them: rounding works on the number's first 15 significant decimal
// digits (all a double holds of a typed decimal), so STR(2.675,4,2) is "2.68"; when the decimals do not fit, fewer are
// shown (STR(123.456,5,2) is "123.5", STR(0.25,3,2) is ".25"); asterisks only when the whole
// number does not fit (STR(1234,3) is "***"); no "-0". Widths above 255 count as 255, a width
// of 0 or less gives "". VAL reads leading blanks, a sign, digits and a decimal part, and
// nothing else (no exponent): VAL("123a") is 123, VAL("s.n.") is 0.
std::string foxStr(double n, int width = 10, int decimals = 0);
double foxVal(std::string_view text);

}  // namespace vx::xbase
