#include "xbase/keys.h"

#include "xbase/cp1252.h"
#include "xbase/expr.h"

namespace vx::xbase {

// The same steps as kCollnoKeyExpr, without compiling it: the quick search keys what the user
// types on every keystroke. A test holds the two to the same result.
std::string collnoKey(std::string_view typed) {
  std::string f(typed.substr(0, 12));
  f.resize(12, ' ');
  std::string key;
  if (cp1252::isAlpha(f[0]) && cp1252::isAlpha(f[1]))
    key = f.substr(0, 2) + foxStr(foxVal(std::string_view(f).substr(2)), 10);
  else if (cp1252::isAlpha(f[0]))
    key = f.substr(0, 1) + foxStr(foxVal(std::string_view(f).substr(1)), 11);
  else
    key = foxStr(foxVal(f), 12);
  key += cp1252::isAlpha(f[11]) ? f[11] : ' ';
  cp1252::upperInPlace(key.data(), key.size());
  return key;
}

}  // namespace vx::xbase
