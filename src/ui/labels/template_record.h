// What the Add Label page's buttons do to the data, apart from the widgets: the template table
// `templabels` holds the template (record 1) and the add record (record 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/workarea.h"

namespace vx::labels {

inline constexpr uint32_t kTemplateRecord = 1;
inline constexpr uint32_t kAddRecord = 2;

// The 57 fields of the label record, which "Add this entry" and "Copy from Main" carry by
// name.
const std::vector<std::string>& labelRecordFields();

// Empties every field of record `recno` of templabels; with `refill`, the record takes every
// field of the template record instead (memos included), so clearing the add record while the
// template is on never leaves it empty. One change.
void clearTemplabelsRecord(xbase::WorkArea& templabels, uint32_t recno, bool refill);

// Appends to the label file a record holding the 57 fields of record `from` of templabels,
// in one change, and makes it the label file's current record. Returns its number.
uint32_t appendLabelFrom(const xbase::WorkArea& templabels, uint32_t from, xbase::WorkArea& labels);

// The name "Save Template" writes to: a name typed without an extension gets ".vxwtemplate".
std::string templateFileName(const std::string& chosen);

}  // namespace vx::labels
