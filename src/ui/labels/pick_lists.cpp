#include "ui/labels/pick_lists.h"

#include "ui/labels/field_value.h"
#include "xbase/cp1252.h"

namespace vx::labels {

namespace {

bool onRow(const xbase::WorkArea& wa) {
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

bool isLetter(char c) {
  // A letter of Windows-1252: it has a case of its own.
  return xbase::cp1252::toUpper(c) != xbase::cp1252::toLower(c);
}

}  // namespace

void positionFamilyPick(xbase::WorkArea& families, const xbase::WorkArea& target) {
  std::string value;
  const int fi = target.table().fieldIndex("famcode");
  if (onRow(target) && fi >= 0) {
    value = textOf(target.get("famcode"));
    // The blanks that pad the code take part: "AST " is not "ASTER".
    const size_t width = static_cast<size_t>(target.table().fields()[fi].length);
    if (value.size() < width) value.append(width - value.size(), ' ');
    value = xbase::cp1252::upper(value);
  }
  const bool byName = !value.empty() && isLetter(value[0]);
  families.setOrder(byName ? "famname" : "famcode");
  if (families.recordCount() == 0) return;
  families.seek(value);
}

bool pickFamily(const xbase::WorkArea& families, xbase::WorkArea& target) {
  if (!onRow(families) || !onRow(target)) return false;
  target.set("famcode", families.get("famcode"));
  return true;
}

}  // namespace vx::labels
