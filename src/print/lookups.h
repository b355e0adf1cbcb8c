// The family and country look-ups of label composition over the open reference tables.
//
// Each is a nearest seek of the upper-cased label value, padded as the label record holds it,
// in the table's own order (`famcode` of `families`, `country` of `countries`). The key fields
// of those tables have the widths of the label fields, so "a key begins with the value" is an
// equal key. The table is left where the seek lands (on the record found, or wherever the
// nearest seek stops when there is none), as the program's screens expect after a label was
// composed; its controlling order is left as it was.
#pragma once

#include "print/context.h"

namespace vx::xbase {
class WorkArea;
}

namespace vx::print {

// The area must outlive the look-up. A table without the order finds nothing.
FamilyLookup familyLookup(xbase::WorkArea& families);
CountryLookup countryLookup(xbase::WorkArea& countries);

}  // namespace vx::print
