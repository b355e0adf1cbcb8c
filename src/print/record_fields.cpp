/*
 * Answers a formatter's request for a field by name from one record of a table. A view binds the
 * optional name cache to its record's table when it is built; after that each read turns the name
 * into an index, gives a blank result for a negative one, and otherwise decodes the field by its
 * type. The cache is a small hash table that outlives single views, so a run over many records
 * looks each name up in the table only once.
 */
#include "print/record_fields.h"

#include "xbase/check.h"
#include "xbase/dbf_header.h"
#include "xbase/expr.h"
#include "xbase/field.h"
#include "xbase/strings.h"
#include "xbase/table.h"

namespace vx::print {

void FieldNumbers::bind(const xbase::Table& table) {
  const std::vector<xbase::FieldDef>& fields = table.fields();
  bool same = table_ == &table && names_.size() == fields.size();
  // The names are compared one by one in order, because a restructured table may keep its address
  // and its number of fields.
  for (size_t i = 0; same && i < fields.size(); ++i) same = names_[i] == fields[i].name;
  if (same) return;
  table_ = &table;
  names_.clear();
  for (const xbase::FieldDef& f : fields) names_.push_back(f.name);
  slots_.assign(64, Slot{});
  used_ = 0;
}

// Gives the slot holding the name, or the free slot where it belongs. The search ends only because
// a free slot exists, which find() ensures by growing the table in time. The reference is good
// until the next grow() or bind().
FieldNumbers::Slot& FieldNumbers::slotFor(std::string_view field) {
  // Field names differ in length or in their first, middle or last letter nearly always.
  size_t h = field.size();
  if (!field.empty())
    for (size_t k : {size_t{0}, field.size() / 2, field.size() - 1})
      h = h * 131 + static_cast<uint8_t>(field[k]);
  // The mask stands in for a remainder and needs a power of two. With 64 slots it is 63, and a
  // search that reaches slot 63 goes on at slot 0.
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.used || s.name == field) return s;
  }
}

void FieldNumbers::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  // After the swap the doubled, empty table is in place and `old` holds the entries. Each must be
  // placed anew, since its position depends on the table's size.
  old.swap(slots_);
  for (Slot& s : old)
    if (s.used) slotFor(s.name) = std::move(s);
}

int FieldNumbers::find(std::string_view field) {
  if (!table_) return -1;
  Slot& s = slotFor(field);
  if (s.used) return s.index;
  // A missing name is stored too, with -1, so asking for it again costs no table look-up.
  const int index = table_->fieldIndex(field);
  s.name = std::string(field);
  s.index = index;
  s.used = true;
  // Keeps at least half of the slots free: of 64, the 33rd name makes 66 > 64 and doubles the
  // table. `s` may dangle afterwards, hence the separate `index`.
  if (++used_ * 2 > slots_.size()) grow();
  return index;
}

namespace {

// Field names compare without regard to letter case, as the table's own look-up does.
bool inLayout(const std::vector<xbase::FieldSpec>& layout, std::string_view field) {
  const std::string folded = xbase::lowerAscii(field);
  for (const xbase::FieldSpec& f : layout)
    if (xbase::lowerAscii(f.name) == folded) return true;
  return false;
}

}  // namespace

RecordView::RecordView(const xbase::Record& record, FieldNumbers* numbers,
                       const std::vector<xbase::FieldSpec>* layout)
    : record_(record), numbers_(numbers), layout_(layout) {
  if (numbers_) numbers_->bind(record_.table());
}

int RecordView::indexOf(std::string_view field) const {
  const int i = numbers_ ? numbers_->find(field) : record_.table().fieldIndex(field);
  VX_ASSERT(i >= 0 || !layout_ || inLayout(*layout_, field));
  return i;
}

std::string RecordView::text(std::string_view field) const {
  int i = indexOf(field);
  if (i < 0) return {};
  // Character and memo fields, nearly all a label reads, straight from the record: no Value
  // between the bytes and the text.
  const xbase::FieldDef& f = record_.table().fields()[static_cast<size_t>(i)];
  const std::string& bytes = record_.bytes();
  const size_t end = static_cast<size_t>(f.offset) + static_cast<size_t>(f.length);
  // A field that would reach beyond the record's bytes is left to the general path below.
  if (end <= bytes.size()) {
    if (f.type == 'C') return bytes.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
    if (xbase::isMemoField(f)) {
      std::string out;
      record_.appendText(i, out);
      return out;
    }
  }
  xbase::Value v = record_.field(i);
  if (v.isChar()) return v.str();
  // Numbers, dates and yes/no values as they stand in the record.
  return std::string(record_.raw(i));
}

double RecordView::number(std::string_view field) const {
  int i = indexOf(field);
  if (i < 0) return 0;
  xbase::Value v = record_.field(i);
  if (v.isNum()) return v.num();
  // A character field gives the number its text begins with, so callers need not know how the
  // column is typed.
  if (v.isChar()) return xbase::foxVal(v.str());
  return 0;
}

bool RecordView::logical(std::string_view field) const {
  int i = indexOf(field);
  if (i < 0) return false;
  xbase::Value v = record_.field(i);
  return v.isLogical() && v.logical();
}

uint32_t RecordView::recno() const { return record_.recno(); }

bool RecordView::has(std::string_view field) const {
  // Does not go through indexOf(), whose assertion would stop at a name that is rightly being
  // asked about.
  return (numbers_ ? numbers_->find(field) : record_.table().fieldIndex(field)) >= 0;
}

}  // namespace vx::print
