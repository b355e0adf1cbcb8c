#include "xbase/keys.h"

#include <algorithm>

#include "xbase/cp1252.h"
#include "xbase/expr.h"
#include "xbase/strings.h"

namespace vx::xbase {

namespace {

// The steps of kCollnoKeyExpr on a 12-character text, with the thirteenth key character taken
// from `last`.
std::string collnoKeyOf(const std::string& f, char last) {
  std::string key;
  if (cp1252::isAlpha(f[0]) && cp1252::isAlpha(f[1]))
    key = f.substr(0, 2) + foxStr(foxVal(std::string_view(f).substr(2)), 10);
  else if (cp1252::isAlpha(f[0])) key = f.substr(0, 1) + foxStr(foxVal(std::string_view(f).substr(1)), 11);
  else key = foxStr(foxVal(f), 12);
  key += cp1252::isAlpha(last) ? last : ' ';
  cp1252::upperInPlace(key.data(), key.size());
  return key;
}

std::string padded12(std::string_view text) {
  std::string f(text.substr(0, 12));
  f.resize(12, ' ');
  return f;
}

}  // namespace

// The same steps as kCollnoKeyExpr, without compiling it. A test holds the two to the same
// result.
std::string collnoKey(std::string_view collno) {
  const std::string f = padded12(collno);
  return collnoKeyOf(f, f[11]);
}

std::string quickSearchCollnoKey(std::string_view typed) {
  const std::string f = padded12(typed);
  const size_t end = rtrimView(typed.substr(0, std::min<size_t>(typed.size(), 12))).size();
  return collnoKeyOf(f, end > 0 ? typed[end - 1] : ' ');
}

}  // namespace vx::xbase
