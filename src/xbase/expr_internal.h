// Inside the expression engine: the compiled tree, shared by the parser and the evaluator.
//
// Every node carries its static type, found at compile time from the field types, so the
// evaluator never checks a type: a character node appends its text to a buffer, a numeric node
// returns a double, and so on. Character results are built by appending into one buffer (and
// into per-thread scratch buffers for operands), so evaluating a key allocates nothing once
// the buffers have grown to the key's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/field.h"
#include "xbase/value.h"

namespace vx::xbase {
class ExprHost;
}

namespace vx::xbase::expr_detail {

enum class Type : uint8_t { Char, Num, Logical, Date };

const char* typeName(Type t);
Value::Kind kindOf(Type t);

enum class Op : uint8_t {
  // Any type.
  Const,
  Field,
  Iif,
  Max,
  Min,
  // Character.
  Concat,
  TextMinus,
  Upper,
  Lower,
  Str,
  Left,
  Right,
  Substr,
  AllTrim,
  LTrim,
  RTrim,
  PadL,
  PadR,
  PadC,
  Space,
  Replicate,
  Dtos,
  Chr,
  // Numeric.
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Pow,
  Neg,
  Val,
  Len,
  At,
  Asc,
  Int,
  Abs,
  Round,
  Recno,
  Year,
  Month,
  Day,
  DateDiff,
  // Date.
  DateAdd,
  DateSub,
  // Logical.
  Eq,
  ExactEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Contains,
  And,
  Or,
  Not,
  Empty,
  IsAlpha,
  IsDigit,
  IsUpper,
  IsLower,
  Deleted,
  Between,
  Inlist,
  // A function of the host program (ExprHost); `field` is its index there. Any type.
  HostCall,
};

struct Node {
  Op op = Op::Const;
  Type type = Type::Char;
  Type argType = Type::Char;  // comparisons, MAX/MIN, BETWEEN, INLIST, EMPTY: operand type
  int width = -1;             // a character result's length when the record cannot change it
  int pos = 1;                // 1-based position in the source text
  int field = -1;
  int depth = 1;                         // levels of nodes below and including this one
  Value constant;                        // Op::Const
  std::shared_ptr<const ExprHost> host;  // Op::HostCall
  std::vector<std::unique_ptr<Node>> kids;

  bool isConst() const { return op == Op::Const; }
};

std::unique_ptr<Node> parse(std::string_view text, const std::vector<FieldDef>& fields,
                            std::string_view alias, std::shared_ptr<const ExprHost> host = nullptr);

// Evaluation. The character form appends to `out`.
void evalChar(const Node& n, const FieldSource& src, std::string& out);
double evalNum(const Node& n, const FieldSource& src);
bool evalLogical(const Node& n, const FieldSource& src);
Date evalDate(const Node& n, const FieldSource& src);
Value evalValue(const Node& n, const FieldSource& src);

// FoxPro number formatting and reading, shared with foxStr/foxVal.
void appendFoxStr(std::string& out, double n, int width, int decimals);
double readFoxVal(std::string_view text);
double foxRound(double n, int decimals);

// Longest text an expression may build; FoxPro's own limit for a character value.
inline constexpr size_t kMaxText = 16777184;
// Deepest tree the parser builds. Evaluation recurses once per level, so this bounds the stack
// that any expression text can make it use; real keys and filters stay below twenty.
inline constexpr int kMaxDepth = 200;
// Longest expression text: FoxPro's own limit for a command line, which holds any expression
// it can store.
inline constexpr size_t kMaxExprText = 8192;

}  // namespace vx::xbase::expr_detail
