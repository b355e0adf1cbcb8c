/*
 * Clears or refills a record of templabels, appends a label made from one, and completes template
 * file names. Within templabels values are copied by field position, since source and target share
 * one table; into labels they go by field name, as the two tables may differ. Both copies gather
 * their values first and store them in one call.
 */
#include "ui/labels/template_record.h"

#include <filesystem>

#include "data/label_layout.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "xbase/file_io.h"

namespace vx::labels {

const std::vector<std::string>& labelRecordFields() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const xbase::FieldSpec& f : data::labelFields()) n.push_back(f.name);
    return n;
  }();
  return names;
}

void clearTemplabelsRecord(xbase::WorkArea& templabels, uint32_t recno, bool refill) {
  xbase::Table& t = templabels.table();
  if (recno < 1 || recno > templabels.recordCount()) return;
  // The template record is never refilled from itself: clearing it blanks it even with refill on.
  const bool fromTemplate = refill && recno != kTemplateRecord && templabels.recordCount() >= 1;
  std::vector<std::pair<int, xbase::Value>> values;
  const std::vector<xbase::FieldDef>& fields = t.fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type == '0') continue;  // _NullFlags: no value of its own
    const int f = static_cast<int>(i);
    // A null value writes the field's blank.
    values.emplace_back(f, fromTemplate ? t.get(kTemplateRecord, f) : xbase::Value());
  }
  if (!values.empty()) t.setMany(recno, values);
}

uint32_t appendLabelFrom(const xbase::WorkArea& templabels, uint32_t from, xbase::WorkArea& labels) {
  std::vector<std::pair<int, xbase::Value>> values;
  for (const std::string& name : labelRecordFields()) {
    std::optional<xbase::Value> v = valueIn(templabels, from, name);
    const int i = labels.table().fieldIndex(name);
    // A field that templabels gives no value for, that labels lacks, or whose type cannot take the
    // value is left out of the new label.
    if (!v || i < 0 || !fits(labels.table().fields()[static_cast<size_t>(i)].type, *v)) continue;
    values.emplace_back(i, std::move(*v));
  }
  const uint32_t r = labels.table().append(values);
  labels.go(r);
  return r;
}

std::string templateFileName(const std::string& chosen) {
  // "herb" becomes "herb.vxwtemplate", while "herb.v2" already has an extension and stays; an
  // empty name stays empty.
  if (chosen.empty() || xbase::pathFromUtf8(chosen).has_extension()) return chosen;
  return chosen + ".vxwtemplate";
}

}  // namespace vx::labels
