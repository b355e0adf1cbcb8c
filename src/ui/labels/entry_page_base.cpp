/*
 * Runs a page of label boxes over the current record of one table. bind ties widgets, captions and
 * links to the control table, refresh fills the boxes from the record, and eventFilter turns focus
 * changes, keys and clicks into storing, locking, pick lists and look-ups. A box that is left goes
 * through leaveBox, which checks the text, stores it and then lets afterLeaving redraw what
 * depends on it. bind must come first, as the other methods find boxes through the maps it fills.
 * While suppressLeave_ is set, losing the focus does not count as leaving a box.
 */
#include "ui/labels/entry_page_base.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "ui/kit/accessible_names.h"
#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/refocus.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"

namespace vx::labels {

using kit::fromCore;
using kit::toCore;

using kit::boxText;
using kit::memoForDisplay;
using kit::setBoxText;

namespace {

// Names are folded with this both when they enter byName_ and when control() asks for them; a key
// stored in another way would not be found.
QString lower(const QString& s) { return s.toLower(); }

}  // namespace

void setBaseColour(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  const QColor c(r, g, b);
  // showMarks runs after many leavings and mostly finds the colour unchanged; stopping here spares
  // the widget a palette change.
  if (p.color(QPalette::Base) == c) return;
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// Takes the page as its QObject parent, so it is destroyed with the page. No widget is touched
// until bind.
EntryPageBase::EntryPageBase(QWidget* page, VelloxMain& form, const char* alias, EditSite site,
                             const std::vector<EntryControl>& controls)
    : QObject(page), form_(form), site_(site), page_(page), alias_(alias), controls_(controls) {}

EntryPageBase::~EntryPageBase() = default;

// Looked up anew at each call and may be null, so callers test it or rely on onRecord.
xbase::WorkArea* EntryPageBase::table() const { return form_.areas().find(alias_); }

// A yes also promises that table() is not null. showMarks, showFamilyName and showDivisionCaptions
// use the table without a test of their own and must be called only after this check.
bool EntryPageBase::onRecord() const {
  xbase::WorkArea* wa = table();
  return wa && wa->recordCount() > 0 && !wa->eof() && !wa->bof() && wa->recno() > 0;
}

// Makes two passes over the controls, because captionOf finds a caption through its box and so
// needs byName_ filled. Handlers the page wants to replace must be set before this call, as the
// defaults go only where none is set.
void EntryPageBase::bind() {
  for (const EntryControl& c : controls_) {
    QWidget* w = page_->findChild<QWidget*>(QString::fromStdString(c.name));
    // A page may lack a control. control() then gives null for its name, and the loops over
    // controls_ pass it by.
    if (!w) continue;
    byName_.insert(lower(QString::fromStdString(c.name)), w);
    // Keeps the address of the element, so controls_ must not be changed after binding.
    bound_.insert(w, &c);
    w->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // For a maxLength of 4 the pattern is \d{0,4}: empty and "1234" pass, "12345" and "-5" do
      // not.
      if (c.kind == ControlKind::Number)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,%1}").arg(c.maxLength)), e));
      // textEdited comes from the user's typing and not from setText, so the handler does not call
      // itself and values shown by refresh are not upper-cased. The cursor is put back because
      // setText moves it to the end, which would disturb typing in mid-word.
      if (inputRule(labelFieldOf(c.field), site_).upper)
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
          const QString u = t.toUpper();
          if (u != t) {
            const int pos = e->cursorPosition();
            e->setText(u);
            e->setCursorPosition(pos);
          }
        });
    }
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      const EntryControl* pc = &c;
      // clicked is not sent by setChecked, so refresh can set the box without writing to the
      // record. The value is stored at once; leaveBox has nothing to do for a check box.
      connect(chk, &QCheckBox::clicked, this, [this, pc](bool on) {
        if (!onRecord()) return;
        try {
          storeValue(*table(), pc->field, xbase::Value(on));
        } catch (const std::exception& e) {
          form_.services().messages.tell(e.what(), "", data::Icon::Error);
        }
      });
    }
  }
  for (const EntryControl& c : controls_) {
    if (QLabel* caption = captionOf(QString::fromStdString(c.name))) {
      // utmzone and utmns share one caption. It stays with the name that comes first in the
      // controls, so a click on it reports utmzone.
      if (captions_.contains(caption)) continue;
      captions_.insert(caption, QString::fromStdString(c.name));
      caption->installEventFilter(this);
      // The caption names the box for screen readers as well.
      caption->setBuddy(control(QString::fromStdString(c.name)));
    }
  }
  for (Lookup l : kAllLookups)
    if (auto* link = page_->findChild<QLabel*>(QString::fromStdString(linkName(l)))) {
      links_.insert(link, l);
      link->installEventFilter(this);
    }
  famcode_ = control(QStringLiteral("FAMCODE"));
  if (!captionRightClicked) captionRightClicked = [this](const std::string& name) { toggleLock(name); };
  if (!captionDoubleClicked)
    captionDoubleClicked = [this](const std::string& name) { openPickListFor(name); };
  familyName_ = page_->findChild<QLabel*>(QStringLiteral("LblFamily"));
  stateCaption_ = captionOf(QString::fromUtf8(kStateControl));
  countyCaption_ = captionOf(QString::fromUtf8(kCountyControl));
  // Every box is named by its caption, where the .ui does not say which of two like-named
  // boxes it is.
  kit::nameFromCaptions(page_);
}

// The box can be found by name and its events are filtered, but it is not in bound_: refresh does
// not fill it, and setLocked and toggleLock pass it over.
void EntryPageBase::addOwnBox(const QString& name, QWidget* box) {
  byName_.insert(lower(name), box);
  ownBoxes_.insert(box);
  box->installEventFilter(this);
}

QLabel* EntryPageBase::captionOf(const QString& controlName) const {
  const QString name = controlName.compare(QLatin1String("utmns"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("utmzone")
                           : controlName;
  QWidget* box = control(name);
  if (!box) return nullptr;
  // Uses the box's own object name, since findChild respects case: asked for "genus", it finds the
  // box GENUS and then "lblGENUS".
  return page_->findChild<QLabel*>("lbl" + box->objectName());
}

QWidget* EntryPageBase::control(const QString& name) const { return byName_.value(lower(name)); }

const EntryControl* EntryPageBase::boundControl(const QWidget* w) const { return bound_.value(w); }

QString EntryPageBase::displayText(const EntryControl& c) const {
  if (!onRecord()) return {};
  xbase::WorkArea& wa = *table();
  std::optional<xbase::Value> v = valueIn(wa, wa.recno(), c.field);
  if (!v) return {};
  switch (c.kind) {
    case ControlKind::Memo: return memoForDisplay(textOf(*v));
    case ControlKind::Number:
      // Shown as a whole number without decimals, so 3.0 appears as "3"; a value that is not
      // numeric leaves the box empty.
      return v->isNum() ? QString::number(static_cast<long long>(v->num())) : QString();
    default: return fromCore(rtrim(textOf(*v)));
  }
}

// Goes over all the marked boxes, not just the one that changed, because marks depend on each
// other's fields: a new genus can change the species mark. Country and state bear on the county's
// mark but get no colour here themselves. Needs a current record.
void EntryPageBase::showMarks() {
  xbase::WorkArea& wa = *table();
  const RefTables refs = RefTables::of(form_.areas());
  for (const EntryControl& c : controls_) {
    const LabelField f = labelFieldOf(c.field);
    if (!affectsMarks(f) || f == LabelField::Country || f == LabelField::State) continue;
    if (QWidget* w = control(QString::fromStdString(c.name))) {
      const Rgb rgb = colourOf(markOf(f, site_, refs, wa, wa.recno()));
      setBaseColour(w, rgb.r, rgb.g, rgb.b);
    }
  }
}

void EntryPageBase::showFamilyName() {
  if (!familyName_) return;
  xbase::WorkArea& wa = *table();
  xbase::WorkArea* families = form_.areas().find("families");
  std::optional<xbase::Value> code = valueIn(wa, wa.recno(), "famcode");
  familyName_->setText(families && code ? fromCore(familyNameLabel(*families, textOf(*code))) : QString());
}

void EntryPageBase::showDivisionCaptions() {
  if (!stateCaption_ || !countyCaption_) return;
  xbase::WorkArea& wa = *table();
  std::optional<xbase::Value> country = valueIn(wa, wa.recno(), "country");
  // A table without a country field passes an empty text, which gives the general captions. With a
  // country given, the look-up moves the countries table.
  DivisionCaptions d =
      divisionCaptions(form_.areas().find("countries"), country ? textOf(*country) : std::string());
  stateCaption_->setText(fromCore(d.state));
  countyCaption_->setText(fromCore(d.county));
}

// Must be called after whatever moves the record or rewrites its fields. Without a record, the
// boxes are emptied and the check boxes cleared.
void EntryPageBase::refresh() {
  refreshPageControls();
  const bool on = onRecord();
  xbase::WorkArea* wa = table();
  for (const EntryControl& c : controls_) {
    QWidget* w = control(QString::fromStdString(c.name));
    if (!w) continue;
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      std::optional<xbase::Value> v = on ? valueIn(*wa, wa->recno(), c.field) : std::nullopt;
      chk->setChecked(v && v->isLogical() && v->logical());
    } else {
      setBoxText(w, displayText(c));
    }
  }
  // The three calls below read the table without testing it, so they need a current record.
  if (!on) return;
  showMarks();
  showFamilyName();
  showDivisionCaptions();
}

// Answers false, with the message filled in, only for a text that cannot be converted to core
// text. A failed write leaves as an exception, which leaveBox catches. Text equal to the stored
// value is not written, so passing through a box does not touch the record.
bool EntryPageBase::storeText(const EntryControl& c, QWidget* box, std::string* message) {
  std::optional<std::string> text = toCore(boxText(box));
  if (!text) {
    *message = kit::unstorableCharMessage(boxText(box));
    return false;
  }
  // With no record or no such field there is nowhere to store, and the answer is still true so
  // that the focus can move on.
  if (!onRecord()) return true;
  xbase::WorkArea& wa = *table();
  std::optional<xbase::Value> old = valueIn(wa, wa.recno(), c.field);
  if (!old) return true;
  xbase::Value v;
  if (c.kind == ControlKind::Memo) {
    std::string crlf;
    // Puts a carriage return before each line feed: "a", LF, "b" is stored as "a", CR, LF, "b".
    for (char ch : *text) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    // A memo read with lone CRs or LFs keeps them when the user did not change it.
    if (memoForDisplay(textOf(*old)) == boxText(box)) return true;
    v = xbase::Value(crlf);
  } else if (c.kind == ControlKind::Number) {
    // An empty box counts as 0. It must be handled apart, as stod throws on an empty text.
    const double n = text->empty() ? 0.0 : std::stod(*text);
    if (old->isNum() && old->num() == n) return true;
    v = xbase::Value(n);
  } else {
    const std::string stored = rtrim(textOf(*old));
    // Trailing blanks are no change: a stored "Rosa   " and a typed "Rosa" are equal, and nothing
    // is written.
    if (stored == rtrim(*text)) return true;
    // A box shows no more than its input limit: a longer stored value (the authority's field
    // is wider than its box) comes back cut when the box is merely passed through, and must
    // not be cut in the record for that.
    auto* line = qobject_cast<QLineEdit*>(box);
    // Say 60 characters are stored and the box takes 50. Untouched, it holds the first 50, which
    // match the start of the stored value, and the record keeps all 60. Once the user has edited
    // the box, its text is stored as it stands.
    if (line && stored.size() > static_cast<size_t>(line->maxLength()) && !line->isModified() &&
        rtrim(stored.substr(0, static_cast<size_t>(line->maxLength()))) == rtrim(*text))
      return true;
    v = xbase::Value(*text);
  }
  storeValue(wa, c.field, v);
  return true;
}

// The order matters: the rules judge the text before it is written, and afterLeaving reads the
// record, so it must follow the store. False means that nothing was stored and that `message`
// holds the reason. A failed write is told here and answered with true, so callers do not hold the
// focus in the box.
bool EntryPageBase::leaveBox(QWidget* box, bool byF4, std::string* message) {
  const EntryControl* c = boundControl(box);
  if (!c || c->kind == ControlKind::Check) return true;
  try {
    // A text that cannot be converted skips the rules; storeText meets the same failure and
    // supplies the message.
    if (std::optional<std::string> text = toCore(boxText(box))) {
      if (std::optional<std::string> refused =
              refusal(labelFieldOf(c->field), site_, RefTables::of(form_.areas()), *text, byF4)) {
        *message = *refused;
        return false;
      }
    }
    if (!storeText(*c, box, message)) return false;
    afterLeaving(*c, byF4);
  } catch (const std::exception& e) {
    // The disk refused the change: say so, and let the user go on.
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                   data::Icon::Error);
  }
  return true;
}

// applyAfterLeaving may rewrite other fields of the record and returns their names. Captions and
// marks come last because they are worked out from the record as the rules left it.
void EntryPageBase::afterLeaving(const EntryControl& c, bool byF4) {
  if (!onRecord()) return;
  xbase::WorkArea& wa = *table();
  const LabelField f = labelFieldOf(c.field);
  const std::vector<std::string> changed =
      applyAfterLeaving(f, site_, RefTables::of(form_.areas()), wa, byF4);
  // Show what the rules rewrote: the box of each changed field, and the family name with the
  // code.
  for (const std::string& field : changed) {
    for (const EntryControl& other : controls_)
      if (other.field == field)
        if (QWidget* w = control(QString::fromStdString(other.name))) setBoxText(w, displayText(other));
    if (field == "famcode") showFamilyName();
  }
  // The code just left may not be among the rewritten fields, yet its family name must still be
  // renewed.
  if (f == LabelField::Famcode) showFamilyName();
  if (affectsDivisionCaptions(f)) showDivisionCaptions();
  if (affectsMarks(f)) showMarks();
}

// For actions that start while a box still has the focus and so has sent no FocusOut. On false the
// reason has been told and the focus put back, and the caller must give up its action, as
// openPickListFor does.
bool EntryPageBase::storeFocused() {
  // This is the page's own focus widget, which is remembered even while another window is active.
  QWidget* f = page_->focusWidget();
  if (!f || !page_->isAncestorOf(f)) return true;
  if (!boundControl(f) && !isOwnBox(f)) return true;
  std::string message;
  if (leaveBox(f, false, &message)) return true;
  form_.services().messages.tell(message, "", data::Icon::Error);
  f->setFocus();
  return false;
}

void EntryPageBase::refocus(QWidget* box, const std::string& message) {
  kit::refuseAndRefocus(this, box, form_.services().messages, message, suppressLeave_);
}

// Must run after bind and with the table open. The enabled state is combined with the present one,
// so this can disable a box but does not undo a lock.
void EntryPageBase::applyInputLimits() {
  xbase::WorkArea* wa = table();
  if (!wa) return;
  const xbase::Table& t = wa->table();
  for (const EntryControl& c : controls_) {
    auto* e = qobject_cast<QLineEdit*>(control(QString::fromStdString(c.name)));
    if (!e) continue;
    int limit = inputLimit(t, c.field, site_);
    // Zero means no limit, and the smaller real limit wins: field 6 and control 4 give 4, field 0
    // and control 4 give 4, field 30 and control 0 give 30.
    if (c.maxLength > 0 && (limit == 0 || c.maxLength < limit)) limit = c.maxLength;
    if (limit > 0) e->setMaxLength(limit);
    // A field the file does not have cannot be edited.
    e->setEnabled(e->isEnabledTo(page_) && t.fieldIndex(c.field) >= 0);
  }
}

void EntryPageBase::entered() {
  refresh();
  // A focus already inside the page is left alone; otherwise entry starts at the family code.
  QWidget* f = QApplication::focusWidget();
  if (!f || !page_->isAncestorOf(f)) focusFamcode();
}

void EntryPageBase::focusFamcode() {
  if (famcode_) famcode_->setFocus(Qt::OtherFocusReason);
}

// The family code and the page's own boxes are passed over, so a saved lock list that names them
// has no effect on them.
void EntryPageBase::setLocked(const QString& name, bool locked) {
  QWidget* w = control(name);
  if (!w || w == famcode_ || !bound_.contains(w)) return;
  w->setEnabled(!locked);
}

void EntryPageBase::runPickList(const std::function<void()>& open) {
  // The box was stored before the list opened (F4 lets unchecked letters through); the focus
  // it loses to the list is no leaving, or the letters would be refused behind the list.
  suppressLeave_ = true;
  open();
  // Lowered before the callers refresh and move the focus, so that the next loss of focus counts
  // as a leaving again.
  suppressLeave_ = false;
}

// Opens the list from a caption. Unlike the F4 key, it stores the focused box under the ordinary
// rules, so the first letters of a family name still standing in the code box are refused here. An
// unknown name gives no control and ends the call.
void EntryPageBase::openPickListFor(const std::string& controlName) {
  QWidget* box = control(QString::fromStdString(controlName));
  const EntryControl* c = boundControl(box);
  if (!c) return;
  // What is being typed elsewhere is stored first, as before any other action of the form.
  if (!storeFocused()) return;
  if (box == famcode_) {
    if (!familyPickList) return;
    runPickList([this] { familyPickList(); });
    // The list may have changed the record, so the boxes are filled again before the focus goes
    // on.
    refresh();
    focusFamcode();
  } else if (!c->taxonPickField.empty() && taxonPickList) {
    std::string next;
    runPickList([&] { next = taxonPickList(c->taxonPickField); });
    refresh();
    // The list answers with the name of the box to go to; an empty or unknown name finds no box
    // and the focus is not moved.
    if (QWidget* n = control(QString::fromStdString(next))) n->setFocus();
  }
}

void EntryPageBase::toggleLock(const std::string& controlName) {
  const QString name = QString::fromStdString(controlName);
  QWidget* box = control(name);
  if (!box || !bound_.contains(box)) return;
  if (box == famcode_) {
    form_.services().messages.tell(kFamcodeNoLockMessage, "No No", data::Icon::Error);
    return;
  }
  if (name.compare(QLatin1String("utmzone"), Qt::CaseInsensitive) == 0 ||
      name.compare(QLatin1String("utmns"), Qt::CaseInsensitive) == 0) {
    // The zone says for both: a pair that got out of step comes back together.
    QWidget* zone = control(QStringLiteral("utmzone"));
    // Read once, before either box changes, so both get the same state. With the zone open and
    // utmns locked, both end up locked; with the zone locked, both open.
    const bool lock = zone && zone->isEnabledTo(page_);
    setLocked(QStringLiteral("utmzone"), lock);
    setLocked(QStringLiteral("utmns"), lock);
    return;
  }
  // A box that is enabled now becomes locked, and a locked one opens.
  setLocked(name, box->isEnabledTo(page_));
}

// The names come in the order of controls_, spelled as in the table and not as the widgets are
// asked for.
QStringList EntryPageBase::lockedNames() const {
  QStringList out;
  for (const EntryControl& c : controls_) {
    QWidget* w = control(QString::fromStdString(c.name));
    // Locked is the box's own state: a page whose tab is disabled (the entry page of an empty
    // label file) disables every box with it, and those are not locks to be saved.
    if (w && !w->isEnabledTo(page_)) out << QString::fromStdString(c.name);
  }
  return out;
}

QLabel* EntryPageBase::lookupLink(Lookup l) const {
  return page_->findChild<QLabel*>(QString::fromStdString(linkName(l)));
}

void EntryPageBase::openLookup(Lookup l) {
  LookupRecord r;
  if (onRecord()) {
    xbase::WorkArea& wa = *table();
    auto field = [&](const char* name) {
      std::optional<xbase::Value> v = valueIn(wa, wa.recno(), name);
      return v ? textOf(*v) : std::string();
    };
    // The values go in by position: genus, species, latitude and its NS, longitude and its EW. The
    // order must follow the members of LookupRecord. Without a current record, all of them stay as
    // LookupRecord sets them.
    r = {field("genus"), field("species"),   field("latcoord"),
         field("latns"), field("longcoord"), field("longew")};
  }
  const LookupAddress a = lookupAddress(l, form_.lookupSettings(), r);
  if (!a.refusal.empty()) {
    form_.services().messages.tell(a.refusal, "", data::Icon::Warning);
    return;
  }
  // The composer only makes web addresses; checked once more here, since this is the one
  // place an address leaves the program.
  if (isWebAddress(a.url)) form_.services().urls.openUrl(a.url);
}

// Answers true for an event that is used up and must not reach the widget. Links and captions are
// handled first and return, so the switch at the end sees only boxes, both bound ones and the
// page's own.
bool EntryPageBase::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (links_.contains(w)) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      openLookup(links_.value(w));
      return true;
    }
    return false;
  }
  if (captions_.contains(w)) {
    const std::string name = captions_.value(w).toStdString();
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && captionDoubleClicked) {
      captionDoubleClicked(name);
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && captionRightClicked) {
      const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
      // The right button works on every caption, the left only on those named by locksOnLeftClick.
      if (b == Qt::RightButton || (b == Qt::LeftButton && locksOnLeftClick(name))) {
        captionRightClicked(name);
        return true;
      }
    }
    return false;
  }
  if (const EntryControl* c = boundControl(w)) {
    // A disabled widget gets no mouse events of its own, but its filters still see them: a
    // locked check box is unlocked by the right-click that locked it. A locked elevation box
    // no longer reacts to the mouse; only its caption unlocks it.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      if (qobject_cast<QCheckBox*>(w)) {
        if (captionRightClicked) captionRightClicked(c->name);
        return true;
      }
      if (locksOnBoxRightClick(c->name)) {
        // This way only locks. The click is taken even when the box is locked already, so it does
        // nothing more.
        if (w->isEnabled()) setLocked(QString::fromStdString(c->name), true);
        return true;
      }
    }
    // The context-menu request that comes with a right-click must be taken as well, or a menu
    // would open on top of the change of lock.
    if (event->type() == QEvent::ContextMenu &&
        (qobject_cast<QCheckBox*>(w) || locksOnBoxRightClick(c->name)))
      return true;
  }
  switch (event->type()) {
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      // Switching to another window or opening a popup is no leaving: the text stays in the box,
      // unstored, until the box is really left or storeFocused runs.
      if (suppressLeave_ || fe->reason() == Qt::ActiveWindowFocusReason ||
          fe->reason() == Qt::PopupFocusReason)
        break;
      std::string message;
      if (!leaveBox(w, false, &message)) refocus(w, message);
      else boxLeft(w);
      break;
    }
    case QEvent::FocusIn: {
      const EntryControl* c = boundControl(w);
      if (c && c->selectOnEntry)
        if (auto* e = qobject_cast<QLineEdit*>(w)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
      break;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      // The Enter key of the number pad arrives with the keypad modifier; dropping it makes both
      // Enter keys alike. Shift+Enter and the like still go to the box.
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter moves on, as Tab does, in one-line and multi-line boxes alike.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Delivered before sendEvent returns, so the local event lives long enough. The Tab passes
        // through this filter too, which has no case for it and lets it reach the box.
        QCoreApplication::sendEvent(w, &tab);
        return true;
      }
      if (k->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
        const EntryControl* c = boundControl(w);
        if (c && c->name == "FAMCODE") {
          std::string message;
          // The text is stored with byF4 set before the list opens, so that first letters such as
          // "ROS" pass the family check. On a refusal the list stays shut, and the focus has not
          // moved, so it need not be put back.
          if (!leaveBox(w, true, &message)) {
            form_.services().messages.tell(message, "", data::Icon::Error);
            return true;
          }
          if (familyPickList) {
            runPickList([this] { familyPickList(); });
            refresh();
            focusFamcode();
          }
          return true;
        }
        if (c && !c->taxonPickField.empty()) {
          std::string message;
          if (!leaveBox(w, true, &message)) {
            form_.services().messages.tell(message, "", data::Icon::Error);
            return true;
          }
          if (taxonPickList) {
            std::string next;
            runPickList([&] { next = taxonPickList(c->taxonPickField); });
            refresh();
            if (QWidget* n = control(QString::fromStdString(next))) n->setFocus();
          }
          // F4 is used up here even when the page has set no list.
          return true;
        }
      }
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace vx::labels
