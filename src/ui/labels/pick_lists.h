// What the pick lists do to the tables, without a window: where a list opens, and what a pick
// writes into the caller's record. The windows (vxfampick.h) call these.
#pragma once

#include <string>

#include "xbase/workarea.h"

namespace vx::labels {

// The family pick list opening on the target's current record: its `famcode` as stored,
// padded to the field's width and upper-cased, looked up with a nearest look-up in `famname`
// order when it begins with a letter (so that the letters of a family name typed into the
// code box find that family) and in `famcode` order otherwise. `families` keeps the order and
// the row, as the Families page then shows them.
void positionFamilyPick(xbase::WorkArea& families, const xbase::WorkArea& target);

// "Return with FamCode": the current family's `famcode` into the target's current record,
// and no other field. A list past its last row has no family to give: nothing is written.
// Returns whether a code was written.
bool pickFamily(const xbase::WorkArea& families, xbase::WorkArea& target);

}  // namespace vx::labels
