// The xBase expression language of index keys and filters.
//
// An expression is compiled once against a table's fields (names are resolved to field
// positions then; an unknown name or function is an ExprError at compile time) and evaluated
// against any record of that table. Only a fixed list of functions exists and none of them can
// reach a file or run anything: an expression is pure data-in, value-out.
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

class Expr {
 public:
  // `alias` is the table's alias; a field may be written `alias.field` or `alias->field`.
  static Expr compile(std::string_view text, const std::vector<FieldDef>& fields,
                      std::string_view alias = {});

  Value eval(const FieldSource& record) const;
  const std::string& text() const { return text_; }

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
std::string foxStr(double n, int width = 10, int decimals = 0);
double foxVal(std::string_view text);

}  // namespace vx::xbase
