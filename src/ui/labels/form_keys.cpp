/*
 * Maps a key press on the three label pages to an action, and does the record work behind such
 * actions: moving, marking, changing the order, copying and searching. keyAction only decides; the
 * record functions act on the work area the caller passes, whose current record and order are the
 * state they share. The copies read through valueIn by record number, and storeValue and
 * copyFields check a value's kind with fits before they write.
 */
#include "ui/labels/form_keys.h"

#include <cctype>

#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "xbase/cp1252.h"
#include "xbase/keys.h"

namespace vx::labels {

// Off the three label pages every key is passed on, Ctrl+W included. On the Add Label page Ctrl+N
// copies from whichever of the two records is not shown: with templateShown true that is the add
// record.
KeyAction keyAction(int pg, FormKey key, bool templateShown) {
  const bool labelPage = pg == page::LabelsBrow || pg == page::Labels;
  const bool tempPage = pg == page::TempLabel;
  if (!labelPage && !tempPage) return KeyAction::PassOn;
  switch (key) {
    case FormKey::PgUp: return KeyAction::PrevRecord;
    case FormKey::PgDn: return KeyAction::NextRecord;
    case FormKey::F5: return pg == page::Labels ? KeyAction::ToggleDeleted : KeyAction::PassOn;
    case FormKey::F8: return tempPage ? KeyAction::Consume : KeyAction::StepOrder;
    case FormKey::CtrlP: return tempPage ? KeyAction::CopyFromLastLabel : KeyAction::CopyFromPrevious;
    case FormKey::CtrlN:
      if (!tempPage) return KeyAction::CopyFromNext;
      return templateShown ? KeyAction::CopyFromAddRecord : KeyAction::CopyFromTemplate;
    case FormKey::CtrlM:
      if (tempPage) return KeyAction::CopyFromCurrentLabel;
      return pg == page::LabelsBrow ? KeyAction::Consume : KeyAction::PassOn;
    case FormKey::CtrlS:
      if (tempPage) return KeyAction::CopyNameBlock;
      return pg == page::LabelsBrow ? KeyAction::Consume : KeyAction::PassOn;
    case FormKey::CtrlL: return tempPage ? KeyAction::CopyPlaceBlock : KeyAction::PassOn;
    case FormKey::CtrlW: return KeyAction::Close;
    case FormKey::Other: return KeyAction::PassOn;
  }
  return KeyAction::PassOn;
}

bool copiesIntoField(KeyAction a) {
  switch (a) {
    case KeyAction::CopyFromPrevious:
    case KeyAction::CopyFromNext:
    case KeyAction::CopyFromLastLabel:
    case KeyAction::CopyFromTemplate:
    case KeyAction::CopyFromAddRecord:
    case KeyAction::CopyFromCurrentLabel: return true;
    default: return false;
  }
}

void stepRecord(xbase::WorkArea& wa, int dir) {
  if (wa.recordCount() == 0) return;
  // Off either end there is no record to step from, so a forward step starts at the first record
  // and a backward one at the last.
  if (wa.eof() || wa.bof()) {
    dir > 0 ? wa.goTop() : wa.goBottom();
    return;
  }
  wa.skip(dir > 0 ? 1 : -1);
  // On the last of five records a forward skip reaches the end, and the step lands on the first.
  if (wa.eof()) wa.goTop();
  else if (wa.bof()) wa.goBottom();
}

void leaveEof(xbase::WorkArea& wa) {
  if (wa.recordCount() > 0 && (wa.eof() || wa.recno() == 0)) wa.goBottom();
}

void toggleDeleted(xbase::WorkArea& wa) {
  if (wa.recordCount() == 0 || wa.eof()) return;
  const uint32_t r = wa.recno();
  wa.table().setDeleted(r, !wa.table().isDeleted(r));
}

std::string nextOrder(const xbase::WorkArea& wa) {
  const std::vector<xbase::TagInfo> tags = wa.orders();
  if (tags.empty()) return {};
  if (wa.order().empty()) return tags.front().name;
  // Names are compared in capitals. With tags A and B the results run from "" to A, to B and back
  // to ""; an order that matches no tag also gives "".
  for (size_t i = 0; i < tags.size(); ++i)
    if (xbase::cp1252::upper(tags[i].name) == xbase::cp1252::upper(wa.order()))
      return i + 1 < tags.size() ? tags[i + 1].name : std::string();
  return {};
}

void stepOrder(xbase::WorkArea& wa) {
  // Read before setOrder, so that position and record number are those of the old order. Past an
  // end there is no record to return to, and go is left out.
  const bool onRecord = wa.recordCount() > 0 && !wa.eof() && !wa.bof();
  const uint32_t r = wa.recno();
  wa.setOrder(nextOrder(wa));
  if (onRecord) wa.go(r);
}

std::string orderCaption(const xbase::WorkArea& wa) {
  if (wa.order().empty()) return "AS ENTERED";
  return xbase::cp1252::upper(wa.order());
}

std::optional<xbase::Value> valueIn(const xbase::WorkArea& wa, uint32_t recno, std::string_view field) {
  if (recno < 1 || recno > wa.recordCount()) return std::nullopt;
  const int i = wa.table().fieldIndex(field);
  if (i < 0) return std::nullopt;
  return wa.table().get(recno, i);
}

std::optional<xbase::Value> neighbourValue(xbase::WorkArea& wa, std::string_view field, int dir) {
  if (wa.recordCount() == 0 || wa.eof() || wa.bof()) return std::nullopt;
  const uint32_t r = wa.recno();
  wa.skip(dir > 0 ? 1 : -1);
  std::optional<xbase::Value> v;
  if (!wa.eof() && !wa.bof()) v = valueIn(wa, wa.recno(), field);
  // Needed even when skip ran off an end, since the move was made on the caller's own area.
  wa.go(r);
  return v;
}

bool storeValue(xbase::WorkArea& to, std::string_view field, const xbase::Value& v) {
  if (to.recordCount() == 0 || to.eof() || to.bof()) return false;
  const int i = to.table().fieldIndex(field);
  // The index test has to come first: a missing field gives a negative index, which must not reach
  // fields().
  if (i < 0 || !fits(to.table().fields()[static_cast<size_t>(i)].type, v)) return false;
  to.table().set(to.recno(), i, v);
  return true;
}

void copyFields(const xbase::WorkArea& from, uint32_t recno, xbase::WorkArea& to,
                const std::vector<std::string>& fields) {
  if (to.recordCount() == 0 || to.eof() || to.bof()) return;
  // Values are gathered first and written together. One of the wrong kind is passed over like a
  // missing field, and the rest are still copied.
  std::vector<std::pair<int, xbase::Value>> values;
  for (const std::string& f : fields) {
    std::optional<xbase::Value> v = valueIn(from, recno, f);
    const int i = to.table().fieldIndex(f);
    if (!v || i < 0 || !fits(to.table().fields()[static_cast<size_t>(i)].type, *v)) continue;
    values.emplace_back(i, std::move(*v));
  }
  if (!values.empty()) to.table().setMany(to.recno(), values);
}

const std::vector<std::string>& nameBlockFields() {
  static const std::vector<std::string> f = {"famcode",   "gnmodif",    "genus",  "spmodif",    "species",
                                             "authority", "rank1",      "infra1", "infra1auth", "rank2",
                                             "infra2",    "infra2auth", "det",    "detdate",    "common"};
  return f;
}

const std::vector<std::string>& placeBlockFields() {
  static const std::vector<std::string> f = {"country", "state",    "county",   "locname", "utmzone",
                                             "utmeast", "utmnorth", "latcoord", "latns",   "longcoord",
                                             "longew",  "datum",    "str",      "elevstr", "locality"};
  return f;
}

void quickSearch(xbase::WorkArea& labels, std::string& cSrchText) {
  if (alltrim(cSrchText).empty() || labels.recordCount() == 0) return;
  const bool onRecord = !labels.eof() && !labels.bof() && labels.recno() > 0;
  const uint32_t remembered = labels.recno();
  const std::string order = xbase::cp1252::lower(labels.order());
  if (order.empty()) {
    const std::string t = alltrim(cSrchText);
    size_t i = 0;
    uint64_t n = 0;
    // The limit stops the loop long before 64 bits overflow: n is 42949672959 at most, more than a
    // 32-bit record number holds. Only leading digits count, so "12a" goes to record 12.
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && n <= 0xFFFFFFFFu)
      n = n * 10 + static_cast<uint64_t>(t[i++] - '0');
    if (i > 0 && n >= 1 && n <= labels.recordCount()) labels.go(static_cast<uint32_t>(n));
    return;
  }
  if (order == "collno") {
    // This shortens the caller's own string, so the cut text is what later searches use.
    if (cSrchText.size() > 12) cSrchText.resize(12);
    labels.seek(xbase::quickSearchCollnoKey(cSrchText));
  } else if (order == "collector" || order == "sciname" || order == "family" || order == "locality") {
    labels.seek(xbase::cp1252::upper(cSrchText));
  } else {
    return;
  }
  if (labels.eof()) {
    // A failed seek leaves the area at its end, so the remembered record is made current again.
    if (onRecord) labels.go(remembered);
    else labels.goBottom();
  }
}

}  // namespace vx::labels
