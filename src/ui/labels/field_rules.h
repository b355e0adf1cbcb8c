// The rules of the label fields, in one place for every screen that edits them: the entry page,
// the browse grid and the boxes under it, the Add Label page, and the reference pages where
// they show a label field. A screen says which field was left and where (the site), and gets
// back whether the value may be stored, which follow-on changes were made to the record, and
// which colour each field is painted in. The rules are dispatched on the field, never on the
// name of a control.
//
// The sites differ in small ways that users of the earlier program are used to: the grid's
// country normalisation knows fewer spellings and minds their case, the Add Label page takes
// any reproductive-status text and marks no infraspecific name, the boxes under the grid mark
// nothing, and a few input limits are narrower on some sites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/labels/entry_checks.h"
#include "xbase/workarea.h"

namespace vx::labels {

// The label fields that carry a rule; every other field is Other.
enum class LabelField {
  Other,
  Famcode,
  Genus,
  Species,
  Infra1,
  Infra2,
  Country,
  State,
  County,
  Latcoord,
  Longcoord,
  Reprostat,
  Utmns,
  Authority,
  Set,
  Sheets,
  Proofed,
};

// The rule-bearing field of a label field name (any letter case).
LabelField labelFieldOf(std::string_view fieldName);

// Where a field is being edited.
enum class EditSite {
  EntryPage,     // the label entry page, one box per field
  BrowseGrid,    // a cell of the browse grid
  BrowseBox,     // a box under the browse grid
  TemplatePage,  // the Add Label page (template and add record)
};

// The reference tables the rules look in; any of them may be missing (null).
struct RefTables {
  xbase::WorkArea* families = nullptr;
  xbase::WorkArea* genera = nullptr;
  xbase::WorkArea* taxa = nullptr;
  xbase::WorkArea* countries = nullptr;
  xbase::WorkArea* regions = nullptr;
  static RefTables of(xbase::WorkAreas& areas);
};

// --- Input ---

struct InputRule {
  int maxLength = 0;   // at most this many characters; 0: the field's width
  bool upper = false;  // letters typed are turned to capitals
};
InputRule inputRule(LabelField f, EditSite site);

// The input limit of `field` on `site` in the open table `wa`: the rule's limit when it is
// narrower than the field, else the field's width (0 when the table has no such field).
int inputLimit(const xbase::Table& table, std::string_view field, EditSite site);

// --- Leaving a field ---

// Whether the text may be stored: the family-code check (a code not in the families table
// cannot be left, unless the field is being left by F4 to open the pick list). Returns the
// message that refuses it, or nothing.
std::optional<std::string> refusal(LabelField f, EditSite site, const RefTables& refs, std::string_view text,
                                   bool leftByF4);

// The follow-on changes after the field's value has been stored into the current record of
// `wa`: the genus fills the family code, the country is normalised, the letter o of a
// coordinate becomes the degree sign. Returns the fields whose values these changes rewrote,
// so that the screen repaints them.
std::vector<std::string> applyAfterLeaving(LabelField f, EditSite site, const RefTables& refs,
                                           xbase::WorkArea& wa, bool leftByF4);

// Whether leaving the field changes what the record's colour marks or its state and county
// captions show.
bool affectsMarks(LabelField f);
bool affectsDivisionCaptions(LabelField f);

// --- Colour marks ---

// The colour of field `f`'s box or cell for record `recno` of `wa`. The look-ups never move
// the reference tables.
Mark markOf(LabelField f, EditSite site, const RefTables& refs, const xbase::WorkArea& wa, uint32_t recno);

// The country normalisation of a site: "United States" for the spellings it knows, else
// nothing.
std::optional<std::string> normalisedCountryOn(EditSite site, std::string_view country);

}  // namespace vx::labels
