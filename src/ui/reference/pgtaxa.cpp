/*
 * Adds to the shared reference page a note box and a row of look-up links, both bound to the
 * current taxon. The table's record pointer ties them together: showCurrent() fills the box from
 * it, leaveNote() writes back to it, and openLookup() reads the genus and species from it. A note
 * is stored when the box loses the focus, or earlier when the base class calls storeOwnBox()
 * before an action that could move the pointer. One event filter serves the box and the links and
 * passes the remaining events to the base class.
 */
#include "ui/reference/pgtaxa.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui_pgtaxa.h"

namespace vx::reference {

PgTaxa::PgTaxa(QWidget* tab, labels::VelloxMain& form)
    : ReferencePage(tab, form, "taxa"), ui_(std::make_unique<Ui::pgtaxa>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgTaxaPage"));
  Ui::pgtaxa& u = *ui_;
  std::vector<int> widths;
  std::vector<kit::GridColumn> cols = gridColumns({{"famcode", "FamC.", 46, 0},
                                                   {"gnmodif", "GM", 30, 0},
                                                   {"genus", "Genus", 92, 0},
                                                   {"spmodif", "SM", 30, 0},
                                                   {"species", "Species", 92, 0},
                                                   {"authority", "Authority", 110, 0},
                                                   {"rank1", "Rank1", 44, 0},
                                                   {"infra1", "Infra. Name 1", 84, 50},
                                                   {"infra1auth", "Infra Auth 1", 84, 0},
                                                   {"rank2", "Rank2", 44, 0},
                                                   {"infra2", "Infra. Name 2", 84, 0},
                                                   {"infra2auth", "Infra Auth 2", 84, 0},
                                                   {"namestat", "Stat", 40, 0},
                                                   {"editdate", "Editdate", 70, 0},
                                                   {"editor", "Edtr.", 46, 0}},
                                                  widths);
  bind({u.TaxaGrid, u.Text1, u.OrderLabel, u.btnTop, u.btnPrev, u.btnNext, u.btnBottom, u.nRecordNo,
        u.Command1},
       std::move(cols), std::move(widths));
  u.TaxaGrid->setAccessibleName(QStringLiteral("Taxa"));
  u.NOTE->setAccessibleName(QStringLiteral("Note"));
  u.Label2->setText(QString::fromUtf8(kTaxaNoteHint));
  // The filter sees the box lose the focus, which is when the note is stored.
  u.NOTE->installEventFilter(this);
  // The family-code check of the entry pages, on the taxon's code.
  model()->checkEdit = [this](uint32_t, const kit::GridColumn& c, const std::string& text, bool byF4) {
    // The column's field is translated to the matching label field, so the rule of the entry pages
    // applies here, against the same reference tables.
    return labels::refusal(labels::labelFieldOf(c.field), labels::EditSite::BrowseGrid,
                           labels::RefTables::of(form_.areas()), text, byF4);
  };
  // The box is filled again after a cell edit, so that it shows the note of the record the table
  // stands on now.
  model()->afterEdit = [this](uint32_t, const kit::GridColumn&, bool) {
    showCurrent();
    return std::vector<std::string>{};
  };
  for (labels::Lookup l : labels::kAllLookups) {
    if (l == labels::Lookup::GoogleMaps) continue;  // this page has no map link
    // Links are found by object name; a look-up without a label in the layout is passed over.
    if (auto* link = page_->findChild<QLabel*>(QString::fromStdString(labels::linkName(l)))) {
      link->setText(QString::fromStdString(labels::linkCaption(l)));
      link->setAccessibleName(link->text());
      // The filter finds the look-up of a clicked label in this map.
      links_.insert(link, l);
      link->installEventFilter(this);
    }
  }
}

PgTaxa::~PgTaxa() = default;

void PgTaxa::showCurrent() {
  const bool on = onRecord();
  std::optional<xbase::Value> v;
  if (on) v = labels::valueIn(table(), table().recno(), "note");
  // Not while the note is being typed in: a refresh of the grid must not undo the typing.
  if (ui_->NOTE->hasFocus()) return;
  // Without a record the box is emptied and disabled, so no note can be typed that has no taxon to
  // go to.
  kit::setBoxText(ui_->NOTE, v ? kit::memoForDisplay(labels::textOf(*v)) : QString());
  ui_->NOTE->setEnabled(on);
}

// Stores the note if it was changed, and returns whether the box may be left. False comes only
// with text that cannot be stored, and then *message is filled for the caller to show. A failed
// write is reported here and still returns true.
bool PgTaxa::leaveNote(std::string* message) {
  if (!onRecord()) return true;
  const QString typed = ui_->NOTE->toPlainText();
  std::optional<std::string> text = kit::toCore(typed);
  if (!text) {
    *message = kit::unstorableCharMessage(typed);
    return false;
  }
  xbase::WorkArea& wa = table();
  std::optional<xbase::Value> old = labels::valueIn(wa, wa.recno(), "note");
  // A note read with lone CRs or LFs keeps them when the user did not change it.
  if (!old || kit::memoForDisplay(labels::textOf(*old)) == typed) return true;
  // The box separates lines with a bare LF, while the table gets CR LF: "a\nb" is stored as
  // "a\r\nb".
  std::string crlf;
  for (char ch : *text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  try {
    labels::storeValue(wa, "note", xbase::Value(crlf));
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string(kit::kWriteFailedPrefix) + e.what(), "", data::Icon::Error);
    // The stored note goes back into the box. Otherwise the box would show text that the table
    // does not hold, and each later leaving would try the write again.
    kit::setBoxText(ui_->NOTE, kit::memoForDisplay(labels::textOf(*old)));
  }
  return true;
}

// Called by storeFocused() for a focused widget that is neither a cell editor nor the search box.
// Widgets other than the note box have nothing to store here, so they let the action go on.
bool PgTaxa::storeOwnBox(QWidget* w) {
  if (w != ui_->NOTE) return true;
  std::string message;
  if (leaveNote(&message)) return true;
  form_.services().messages.tell(message, "", data::Icon::Error);
  w->setFocus();
  return false;
}

// True means the key is used up, even where nothing could be done; false hands it back to
// cellKey() of the base class.
bool PgTaxa::pageCellKey(const QModelIndex& index, QKeyEvent* k) {
  const kit::GridColumn* col = index.isValid() ? model()->columnAt(index.column()) : nullptr;
  if (!col || col->field != "famcode") return false;
  // The keypad flag is ignored, but F4 with Shift, Ctrl or Alt is not taken.
  if (k->key() != Qt::Key_F4 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // The letters typed so far go to the pick list unchecked, on this row's taxon (read first:
  // the letters may move the row in the order).
  const uint32_t recno = model()->recnoOfRow(index.row());
  if (recno == 0) return true;
  // If the editor cannot be closed, the pick list stays shut and the key is still used up.
  if (!grid()->finishEditing(true)) return true;
  // Storing the letters can leave the table on a different record, and the pick list works on the
  // current one.
  if (!onRecord() || table().recno() != recno) table().go(recno);
  if (familyPickList) familyPickList();
  // The pick list may have changed the record, so the grid and the note are shown anew.
  refresh();
  grid()->setFocus(Qt::OtherFocusReason);
  return true;
}

// Without a current record the genus and species stay empty, and lookupAddress() decides whether
// that is refused. A refusal is shown and nothing is opened.
void PgTaxa::openLookup(labels::Lookup l) {
  labels::LookupRecord r;
  if (onRecord()) {
    xbase::WorkArea& wa = table();
    auto field = [&](const char* name) {
      std::optional<xbase::Value> v = labels::valueIn(wa, wa.recno(), name);
      return v ? labels::textOf(*v) : std::string();
    };
    r.genus = field("genus");
    r.species = field("species");
  }
  const labels::LookupAddress a = labels::lookupAddress(l, form_.lookupSettings(), r);
  if (!a.refusal.empty()) {
    form_.services().messages.tell(a.refusal, "", data::Icon::Warning);
    return;
  }
  // Only an address that passes isWebAddress() is handed to the service that opens it.
  if (labels::isWebAddress(a.url)) form_.services().urls.openUrl(a.url);
}

bool PgTaxa::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && links_.contains(w)) {
    // A link reacts to the press of the left button; its other events go on to the label
    // untouched.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      openLookup(links_.value(w));
      return true;
    }
    return false;
  }
  if (w == ui_->NOTE && event->type() == QEvent::FocusOut) {
    auto* fe = static_cast<QFocusEvent*>(event);
    // Switching to another window or opening a popup, such as the box's context menu, does not
    // count as leaving the note.
    if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason) {
      std::string message;
      if (!leaveNote(&message)) refuse(w, message);
    }
    // The event is not used up: the box must still handle its own loss of focus.
    return false;
  }
  // The grid and the search box use this same filter, and their events are dealt with in the base
  // class.
  return ReferencePage::eventFilter(watched, event);
}

}  // namespace vx::reference
