// Small helpers on field values shared by the label pages and their logic.
#pragma once

#include <string>

#include "xbase/value.h"

namespace vx::labels {

// The text of a character or memo value; empty for anything else.
inline std::string textOf(const xbase::Value& v) { return v.isChar() ? v.str() : std::string(); }

// Whether a value of this kind can be stored in a field of `type` (copies between records and
// saved settings never write a value the field would refuse).
inline bool fits(char type, const xbase::Value& v) {
  switch (type) {
    case 'C':
    case 'M':
    case 'V': return v.isChar();
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y': return v.isNum();
    case 'L': return v.isLogical();
    case 'D': return v.isDate();
    default: return false;
  }
}

}  // namespace vx::labels
