#include "print/record_fields.h"

#include "xbase/expr.h"
#include "xbase/table.h"

namespace vx::print {

RecordView::RecordView(const xbase::Record& record) : record_(record) {}

std::string RecordView::text(std::string_view field) const {
  int i = record_.table().fieldIndex(field);
  if (i < 0) return {};
  xbase::Value v = record_.field(i);
  if (v.isChar()) return v.str();
  // Numbers, dates and yes/no values as they stand in the record.
  return std::string(record_.raw(i));
}

double RecordView::number(std::string_view field) const {
  int i = record_.table().fieldIndex(field);
  if (i < 0) return 0;
  xbase::Value v = record_.field(i);
  if (v.isNum()) return v.num();
  if (v.isChar()) return xbase::foxVal(v.str());
  return 0;
}

bool RecordView::logical(std::string_view field) const {
  int i = record_.table().fieldIndex(field);
  if (i < 0) return false;
  xbase::Value v = record_.field(i);
  return v.isLogical() && v.logical();
}

uint32_t RecordView::recno() const { return record_.recno(); }

}  // namespace vx::print
