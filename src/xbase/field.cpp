#include "xbase/field.h"

#include "xbase/strings.h"

namespace vx::xbase {

// Label composition asks for fields by name many times per record, so the scan stays cheap:
// the length rules out nearly every field before any letter is compared.
int findField(const std::vector<FieldDef>& fields, std::string_view name) {
  // Field names are ASCII; folding only a-z keeps the look-up independent of the C locale.
  const size_t n = name.size();
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != n) continue;
    size_t k = 0;
    while (k < n && upperAscii(f[k]) == upperAscii(name[k])) ++k;
    if (k == n) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vx::xbase
