// The label record: the 57 fields of a label file (".vxw") in their current order, and the
// layout a new file is created with (the first opening then migrates it to the current one).
#pragma once

#include <vector>

#include "xbase/field.h"

namespace vx::data {

// Current layout, in field order.
const std::vector<xbase::FieldSpec>& labelFields();

// What CreateVXWFile writes: fields 1 to 55, with infra1 C(22) and locname C(60) and without
// fammodif and catalogno, so that the first opening widens and appends them as for any older
// file.
std::vector<xbase::FieldSpec> labelCreationFields();

}  // namespace vx::data
