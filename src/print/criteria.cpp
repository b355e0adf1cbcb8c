/*
 * Builds a list of conditions together with a text that shows them, and tests label records
 * against the list. PrtCriteria hands its values to BldPrtCriteria, which leaves out blank texts
 * and zeros and otherwise appends one Condition and its text form to the Criteria passed through.
 * Criteria::matches asks the conditions in turn and stops at the first refusal. Case is ignored by
 * upper-casing both sides: the value once, when the condition is built, and the record's text at
 * each test.
 */
#include "print/criteria.h"

#include <cmath>
#include <cstdio>

#include "print/rtf.h"
#include "xbase/cp1252.h"
#include "xbase/expr.h"

namespace vx::print {

namespace {

using xbase::cp1252::upper;

const char* opText(Comparison c) {
  switch (c) {
    case Comparison::Equal: return "==";
    case Comparison::AtLeast: return ">=";
    case Comparison::AtMost: return "<=";
    case Comparison::Contains: return "$";
  }
  return "==";
}

std::string numberLiteral(double n) {
  // Whole numbers below 1e15 go through numText; the others are written with up to 15 significant
  // digits, so 2.5 gives "2.5".
  if (std::nearbyint(n) == n && std::fabs(n) < 1e15) return numText(n);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", n);
  return buf;
}

template <class T>
bool compare(const T& a, Comparison c, const T& b) {
  switch (c) {
    case Comparison::Equal: return a == b;
    // Both bounds are inclusive and are expressed through < alone.
    case Comparison::AtLeast: return !(a < b);
    case Comparison::AtMost: return !(b < a);
    case Comparison::Contains: return false;
  }
  return false;
}

std::string padded(std::string_view s, size_t width) {
  std::string out(s.substr(0, std::min(s.size(), width)));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string Subject::expression() const {
  switch (kind) {
    case Kind::Field: return "labels." + field;
    case Kind::RecNo: return "RECNO(\"labels\")";
    case Kind::CollNoRangeKey: return "UPPER(STR(VAL(labels.collno),12))";
  }
  return {};
}

// Right alignment makes text order follow number order for keys of non-negative numbers: 9 sorts
// before 12 because its key has a blank where the other has the "1".
std::string collNoRangeKey(std::string_view collno) { return xbase::foxStr(xbase::foxVal(collno), 12); }

bool Condition::matches(const RecordFields& r) const {
  // The type held in the value decides whether numbers or texts are compared; the subject only
  // says where the record's side comes from.
  if (const double* n = std::get_if<double>(&value)) {
    double have = subject.kind == Subject::Kind::RecNo   ? static_cast<double>(r.recno())
                  : subject.kind == Subject::Kind::Field ? r.number(subject.field)
                                                         : xbase::foxVal(r.text("collno"));
    return compare(have, comparison, *n);
  }
  const std::string& want = std::get<std::string>(value);
  std::string have;
  switch (subject.kind) {
    case Subject::Kind::Field: have = r.text(subject.field); break;
    case Subject::Kind::RecNo: have = numText(r.recno()); break;
    case Subject::Kind::CollNoRangeKey: have = collNoRangeKey(r.text("collno")); break;
  }
  if (ignoreCase) have = upper(have);
  // The empty text is ruled out explicitly, since find would report it in every string.
  if (comparison == Comparison::Contains) return !want.empty() && have.find(want) != std::string::npos;
  if (comparison == Comparison::Equal) {
    // Field and value both come at the field's width; trailing blanks are padding either way,
    // leading blanks are part of the value.
    return rtrim(have) == rtrim(want);
  }
  return compare(have, comparison, want);
}

std::string Condition::text() const {
  std::string expr = subject.expression();
  std::string literal;
  if (const std::string* s = std::get_if<std::string>(&value)) {
    if (ignoreCase) expr = "UPPER(" + expr + ")";
    literal = "\"" + *s + "\"";
  } else {
    literal = numberLiteral(std::get<double>(value));
  }
  // The "$" operator takes the text sought on its left, so the operands change places here.
  if (comparison == Comparison::Contains) return literal + opText(comparison) + expr;
  return expr + opText(comparison) + literal;
}

bool Criteria::matches(const RecordFields& record) const {
  // With no conditions the loop refuses nothing and each record matches; a caller that wants only
  // the current record must check empty() first.
  for (const Condition& c : conditions)
    if (!c.matches(record)) return false;
  return true;
}

Criteria BldPrtCriteria(Criteria criteria, const Subject& subject,
                        const std::variant<std::string, double>& value, Comparison comparison,
                        std::string_view joiner, bool caseSensitive) {
  Condition c{subject, comparison, value, !caseSensitive};
  if (const std::string* s = std::get_if<std::string>(&value)) {
    if (isBlank(*s)) return criteria;
    // matches upper-cases only the record's side, so a value left in mixed case here would never
    // be equal.
    if (c.ignoreCase) c.value = upper(*s);
  } else if (std::get<double>(value) == 0) {
    return criteria;
  }
  if (!criteria.text.empty()) {
    criteria.text += ' ';
    criteria.text += joiner;
    criteria.text += ' ';
  }
  // The text must be taken before the condition is moved into the list.
  criteria.text += c.text();
  criteria.conditions.push_back(std::move(c));
  return criteria;
}

Criteria PrtCriteria(const CriteriaValues& v) {
  using C = Comparison;
  Criteria c;
  c = BldPrtCriteria(std::move(c), Subject::fieldOf("proofed"), padded(v.proofed, 1), C::Equal, ".AND.",
                     false);
  c = BldPrtCriteria(std::move(c), Subject::fieldOf("set"), padded(v.set, 10), C::Equal, ".AND.", false);
  // The default lower bound of 1 is not zero and so adds a condition; criteria built from
  // untouched CriteriaValues are therefore not empty. An upper bound of 0 adds none.
  c = BldPrtCriteria(std::move(c), Subject::recNo(), v.recNoLow, C::AtLeast, ".AND.", true);
  c = BldPrtCriteria(std::move(c), Subject::recNo(), v.recNoHigh, C::AtMost, ".AND.", true);
  // A bound that is not a number still selects, with the key of 0.
  if (!isBlank(v.collNoLow))
    c = BldPrtCriteria(std::move(c), Subject::collNoRangeKey(), collNoRangeKey(v.collNoLow), C::AtLeast,
                       ".AND.", true);
  if (!isBlank(v.collNoHigh))
    c = BldPrtCriteria(std::move(c), Subject::collNoRangeKey(), collNoRangeKey(v.collNoHigh), C::AtMost,
                       ".AND.", true);
  c = BldPrtCriteria(std::move(c), Subject::fieldOf("coll_first"), padded(v.coll_first, 25), C::Equal,
                     ".AND.", false);
  c = BldPrtCriteria(std::move(c), Subject::fieldOf("coll_last"), padded(v.coll_last, 150), C::Equal, ".AND.",
                     false);
  // Cut to 100 characters, then trimmed again: with the padding left on, "Creek" would be found
  // only where 95 blanks follow it.
  c = BldPrtCriteria(std::move(c), Subject::fieldOf("locality"), trim(padded(v.locality, 100)), C::Contains,
                     ".AND.", false);
  return c;
}

}  // namespace vx::print
