// The public face of the expression engine; the work is in expr_parse.cpp and expr_eval.cpp.
#include "xbase/expr.h"

#include "xbase/expr_internal.h"

namespace vx::xbase {

// Compiling parses the text once into a tree held by a shared pointer to const, and each
// evaluation walks that tree against the record it is given, so one compiled expression serves
// many records. The typed entry points check the root's type before they pick an evaluator.
Expr Expr::compile(std::string_view text, const std::vector<FieldDef>& fields, std::string_view alias) {
  Expr e;
  // An owned copy, because the caller's view may end before the error messages quote it.
  e.text_ = std::string(text);
  e.root_ = std::shared_ptr<const expr_detail::Node>(expr_detail::parse(text, fields, alias));
  return e;
}

Expr Expr::compile(std::string_view text, const std::vector<FieldDef>& fields, std::string_view alias,
                   std::shared_ptr<const ExprHost> host) {
  Expr e;
  e.text_ = std::string(text);
  e.root_ =
      std::shared_ptr<const expr_detail::Node>(expr_detail::parse(text, fields, alias, std::move(host)));
  return e;
}

Value Expr::eval(const FieldSource& record) const { return expr_detail::evalValue(*root_, record); }

Value::Kind Expr::type() const { return expr_detail::kindOf(root_->type); }

// -1 stands for every type but character.
int Expr::width() const { return root_->type == expr_detail::Type::Char ? root_->width : -1; }

void Expr::evalText(const FieldSource& record, std::string& out) const {
  if (root_->type != expr_detail::Type::Char)
    throw ExprError("expression " + text_ + " is not of character type");
  // Cleared only after the type check, so a type mismatch leaves the caller's buffer as it was.
  out.clear();
  expr_detail::evalChar(*root_, record, out);
}

bool Expr::test(const FieldSource& record) const {
  if (root_->type != expr_detail::Type::Logical)
    throw ExprError("expression " + text_ + " is not of logical type");
  return expr_detail::evalLogical(*root_, record);
}

Expr::Expr(const Expr&) = default;
Expr& Expr::operator=(const Expr&) = default;
// A moved-from expression has a null root_ and must be assigned again before use; copies share one
// tree.
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

std::string foxStr(double n, int width, int decimals) {
  std::string out;
  expr_detail::appendFoxStr(out, n, width, decimals);
  return out;
}

double foxVal(std::string_view text) { return expr_detail::readFoxVal(text); }

}  // namespace vx::xbase
