// The main form's key table: which key does what on which page, and the record actions behind
// the keys (moving with wrap-around, the deletion mark, the order cycle, the copies between
// records). Widgets map their key events to FormKey and ask keyAction(); everything that
// changes data is a function here, tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/workarea.h"

namespace vx::labels {

// The pages of Pageframe1 by tab position.
namespace page {
inline constexpr int LabelsBrow = 1;
inline constexpr int Labels = 2;
inline constexpr int TempLabel = 3;
inline constexpr int Taxa = 4;
inline constexpr int Genera = 5;
inline constexpr int Families = 6;
inline constexpr int Countries = 7;
inline constexpr int Print = 8;
}  // namespace page

enum class FormKey {
  PgUp,
  PgDn,  // without Shift, Ctrl, Alt
  F5,    // without Shift, Ctrl, Alt
  F8,
  CtrlP,
  CtrlN,
  CtrlM,
  CtrlS,
  CtrlL,
  CtrlW,
  Other,
};

enum class KeyAction {
  PassOn,      // the focused control's ordinary handling
  Consume,     // taken, nothing happens
  PrevRecord,  // previous record of the page's table, from the first to the last
  NextRecord,  // next record, from the last to the first
  ToggleDeleted,
  StepOrder,             // one step of the label table's order cycle
  CopyFromPrevious,      // focused field from the previous record (current order)
  CopyFromNext,          // focused field from the next record
  CopyFromLastLabel,     // page 3: from the label with the highest record number
  CopyFromTemplate,      // page 3, add record shown: from the template record
  CopyFromAddRecord,     // page 3, template shown: from the add record
  CopyFromCurrentLabel,  // page 3: from the label record that pages 1 and 2 show
  CopyNameBlock,         // page 3: the 15 name fields of the last label
  CopyPlaceBlock,        // page 3: the 15 place fields of the last label
  Close,
};

// What a key does on a page while the form-level keys switch is on. `templateShown`: page 3
// shows the template record (record 1) rather than the add record.
KeyAction keyAction(int page, FormKey key, bool templateShown = false);

// Whether the focused control's ordinary handling of the key is suppressed and the text being
// typed in it stored before the action: every action except PassOn. (The deletion mark is
// among them: a refresh after it would otherwise throw away what was being typed.)
inline bool storesFirst(KeyAction a) { return a != KeyAction::PassOn; }
// Whether the action copies into the focused field, and so needs a control bound to a field.
bool copiesIntoField(KeyAction a);

// --- Moving ---

// One record forward (dir > 0) or back in the current order, wrapping from the last record to
// the first and back. An empty table stays as it is.
void stepRecord(xbase::WorkArea& wa, int dir);
// Past the end: onto the last record (pages entered on an end-of-table position).
void leaveEof(xbase::WorkArea& wa);
// Toggles the deletion mark of the current record.
void toggleDeleted(xbase::WorkArea& wa);

// --- Order cycle ---

// The next order: record-number order -> the first tag -> ... -> the last tag -> record-number
// order. "" stands for record-number order.
std::string nextOrder(const xbase::WorkArea& wa);
// One step of the cycle; the current record stays current.
void stepOrder(xbase::WorkArea& wa);
// "AS ENTERED" in record-number order, else the order's name in capitals.
std::string orderCaption(const xbase::WorkArea& wa);

// --- Copies ---

// The value `field` has in the previous (dir < 0) or next record of the current order; nothing
// on the first (last) record. The current record does not change.
std::optional<xbase::Value> neighbourValue(xbase::WorkArea& wa, std::string_view field, int dir);
// The value of `field` in record `recno` of `wa`'s table; nothing when the table has no such
// field or no such record.
std::optional<xbase::Value> valueIn(const xbase::WorkArea& wa, uint32_t recno, std::string_view field);
// Stores `v` into `field` of the current record of `to`, when the field exists there and takes
// a value of this kind. Returns whether it was stored.
bool storeValue(xbase::WorkArea& to, std::string_view field, const xbase::Value& v);
// Copies the named fields from record `recno` of `from` into the current record of `to`, in one
// change; fields missing on either side are passed over.
void copyFields(const xbase::WorkArea& from, uint32_t recno, xbase::WorkArea& to,
                const std::vector<std::string>& fields);

// The fields of Ctrl+S and Ctrl+L on the Add Label page.
const std::vector<std::string>& nameBlockFields();
const std::vector<std::string>& placeBlockFields();

// --- Quick search ---

// The quick search on the label table with the shared search text (which the collector-number
// order cuts to 12 characters). Does nothing for a blank text; stays on the current record when
// the look-up runs past the end or finds no record number.
void quickSearch(xbase::WorkArea& labels, std::string& cSrchText);

}  // namespace vx::labels
