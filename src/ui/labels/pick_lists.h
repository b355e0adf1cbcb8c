// What the pick lists do to the tables, without a window: where a list opens, and what a pick
// writes into the caller's record. The windows (vxfampick.h, vxtaxapick.h) call these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// --- The taxon pick list ---

// The columns of the taxon list, in the order shown: field and header.
struct TaxaColumn {
  const char* field;
  const char* header;
};
const std::vector<TaxaColumn>& taxaPickColumns();

// The twelve name fields a taxon gives a label record, in the order they are copied.
const std::vector<std::string>& taxonNameFields();

// The taxon pick list opening on the target's current record: famcode + genus + species +
// infra1 + infra2, each padded to its width in the taxa table (the width its keys are built
// with), upper-cased and trimmed at both ends, looked up with a nearest look-up in `famcode`
// order when the record has a family code and in `species` order when it has none. An empty
// name opens the list at its first row. `taxa` keeps the order and the row.
void positionTaxaPick(xbase::WorkArea& taxa, const xbase::WorkArea& target);

// "Return with full taxon": the twelve name fields of the current taxon into the target's
// current record, in one change, empty values included (a value longer than the record's
// field is cut to it). Nothing is written when the list is past its last row or the target
// has no current record. Returns whether the taxon was copied.
bool exporttaxon(const xbase::WorkArea& taxa, xbase::WorkArea& target);

// "Return with taxon, det. note, common name": exporttaxon, and in the same change the taxon's
// "|DN|" value appended to the record's note as "|DN| " + value (after a line break when the
// note is not empty; an empty value still appends the tag), and its "|CN|" names appended to
// the record's common names after "; " (when both are not empty). The tags are looked for in
// capitals only. Appends again when used again: there is no test for duplicates.
bool exporttaxondncn(const xbase::WorkArea& taxa, xbase::WorkArea& target);

// Why a text typed into a column of the taxa list may not be stored: a family code that is
// neither empty nor a code of `families` (unless the cell is left by F4, for the family pick
// list). Nothing when it may.
std::optional<std::string> taxaEditRefusal(xbase::WorkArea* families, std::string_view field,
                                           std::string_view text, bool leftByF4);

}  // namespace vx::labels
