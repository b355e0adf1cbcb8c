// The entry controls of the label entry page (pgLabels): control name, field, caption, kind
// and input rules, in the order in which the page holds them. The order is the one the saved
// field locks list them in (PMainLabelsDisabled), and the page's Tab order.
//
// The template page (Add Label) has the same controls with a few differences of its own; it
// takes this table and changes what differs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::labels {

enum class ControlKind {
  Text,    // one-line text box bound to a character field
  Number,  // one-line box bound to a numeric field: digits only
  Memo,    // multi-line box bound to a memo field; Enter moves on
  Check,   // check box bound to a logical field
};

struct EntryControl {
  std::string name;     // control name as saved in the lock lists ("GENUS", "chkDNA")
  std::string field;    // label field ("genus")
  std::string caption;  // caption shown with it; empty for the division captions
  ControlKind kind = ControlKind::Text;
  // Digits a number box takes. A text box's limit and letter case are the field's rules
  // (field_rules.h), not the control's.
  int maxLength = 0;
  bool selectOnEntry = false;  // the content is selected when the box is entered
  // The field name the taxon pick list is opened with from this box ("Genus"); empty when the
  // box does not open it.
  std::string taxonPickField;
};

const std::vector<EntryControl>& labelEntryControls();
// The controls of the Add Label page: the entry page's, with the captions that page spells
// its own way ("MODIFIER-> Fam.", two blanks before the locality name's parenthesis).
const std::vector<EntryControl>& templateEntryControls();
// The control of that name (compared without regard to case), or null.
const EntryControl* findEntryControl(std::string_view name);

// The captions of the state and county boxes are the country's division names.
inline constexpr const char* kStateControl = "STATE";
inline constexpr const char* kCountyControl = "COUNTY";

inline constexpr const char* kLabelsHelpLine =
    "<PgDn>next <PgUp>prev. <Rt-click field name>enable/disable field <Ctrl-P>copy previous "
    "<Ctrl-N>copy next <F5>Delete/Undelete.";
// The family-code box is never locked: a record without its family code cannot be checked.
inline constexpr const char* kFamcodeNoLockMessage = "The family code field can not be disabled.";
inline constexpr const char* kFamcodeHint =
    "Enter a valid family code. TIP: enter the first few letters of a family and press F4 for a "
    "look-up list.";

}  // namespace vx::labels
