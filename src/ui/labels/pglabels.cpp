#include "ui/labels/pglabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "ui/kit/accessible_names.h"
#include "ui/kit/qt_text.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "xbase/error.h"
#include "ui/labels/field_value.h"

namespace vx::labels {

using kit::fromCore;
using kit::toCore;

namespace {

QString lower(const QString& s) { return s.toLower(); }


// Memo text holds CR LF line ends; the boxes show plain line feeds.
QString memoForDisplay(const std::string& s) {
  QString t = fromCore(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

QString boxText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return {};
}

void setBoxText(QWidget* w, const QString& t) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != t) e->setText(t);
    e->setCursorPosition(0);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    if (m->toPlainText() != t) m->setPlainText(t);
  }
}

}  // namespace

PgLabels::PgLabels(QWidget* page, VelloxMain& form)
    : QObject(page), page_(page), form_(form), ui_(std::make_unique<Ui::pgLabels>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgLabels"));
  ui_->lblHelp->setText(QString::fromUtf8(kLabelsHelpLine));
  ui_->FAMCODE->setStatusTip(QString::fromUtf8(kFamcodeHint));
  ui_->FAMCODE->setToolTip(QString::fromUtf8(kFamcodeHint));
  ui_->lblDeleted->setVisible(false);
  stateCaption_ = ui_->lblSTATE;
  countyCaption_ = ui_->lblCOUNTY;
  bind();
  kit::nameFromCaptions(page_);
}

PgLabels::~PgLabels() = default;

void PgLabels::bind() {
  for (const EntryControl& c : labelEntryControls()) {
    QWidget* w = page_->findChild<QWidget*>(QString::fromStdString(c.name));
    if (!w) continue;
    byName_.insert(lower(QString::fromStdString(c.name)), w);
    bound_.insert(w, &c);
    w->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (c.kind == ControlKind::Number)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,%1}").arg(c.maxLength)), e));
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
      connect(chk, &QCheckBox::clicked, this, [this, pc](bool on) {
        xbase::WorkArea& wa = form_.labels();
        if (wa.recordCount() == 0 || wa.eof()) return;
        try {
          storeValue(wa, pc->field, xbase::Value(on));
        } catch (const std::exception& e) {
          form_.services().messages.tell(e.what(), "", data::Icon::Error);
        }
      });
    }
  }
  ui_->QuickSearch->installEventFilter(this);
  byName_.insert(QStringLiteral("quicksearch"), ui_->QuickSearch);
  for (const EntryControl& c : labelEntryControls()) {
    if (QLabel* caption = captionOf(QString::fromStdString(c.name))) {
      if (captions_.contains(caption)) continue;
      captions_.insert(caption, QString::fromStdString(c.name));
      caption->installEventFilter(this);
    }
  }
}

QLabel* PgLabels::captionOf(const QString& controlName) const {
  const QString name = controlName.compare(QLatin1String("utmns"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("utmzone")
                           : controlName;
  QWidget* box = control(name);
  if (!box) return nullptr;
  return page_->findChild<QLabel*>("lbl" + box->objectName());
}

QWidget* PgLabels::control(const QString& name) const { return byName_.value(lower(name)); }

const EntryControl* PgLabels::boundControl(const QWidget* w) const { return bound_.value(w); }

bool PgLabels::isQuickSearch(const QWidget* w) const { return w == ui_->QuickSearch; }

QString PgLabels::displayText(const EntryControl& c) const {
  xbase::WorkArea& wa = form_.labels();
  if (wa.recordCount() == 0 || wa.eof()) return {};
  std::optional<xbase::Value> v = valueIn(wa, wa.recno(), c.field);
  if (!v) return {};
  switch (c.kind) {
    case ControlKind::Memo: return memoForDisplay(textOf(*v));
    case ControlKind::Number:
      return v->isNum() ? QString::number(static_cast<long long>(v->num())) : QString();
    default: return fromCore(rtrim(textOf(*v)));
  }
}

void PgLabels::setBackground(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  const QColor c(r, g, b);
  if (p.color(QPalette::Base) == c) return;
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

void PgLabels::showMarks() {
  xbase::WorkArea& wa = form_.labels();
  const RefTables refs = RefTables::of(form_.areas());
  for (const EntryControl& c : labelEntryControls()) {
    const LabelField f = labelFieldOf(c.field);
    if (!affectsMarks(f) || f == LabelField::Country || f == LabelField::State) continue;
    if (QWidget* w = control(QString::fromStdString(c.name))) {
      const Rgb rgb = colourOf(markOf(f, site_, refs, wa, wa.recno()));
      setBackground(w, rgb.r, rgb.g, rgb.b);
    }
  }
}

void PgLabels::showFamilyName() {
  xbase::WorkArea& wa = form_.labels();
  xbase::WorkArea* families = form_.areas().find("families");
  std::optional<xbase::Value> code = valueIn(wa, wa.recno(), "famcode");
  ui_->LblFamily->setText(families && code ? fromCore(familyNameLabel(*families, textOf(*code)))
                                           : QString());
}

void PgLabels::showDivisionCaptions() {
  xbase::WorkArea& wa = form_.labels();
  std::optional<xbase::Value> country = valueIn(wa, wa.recno(), "country");
  DivisionCaptions d =
      divisionCaptions(form_.areas().find("countries"), country ? textOf(*country) : std::string());
  stateCaption_->setText(fromCore(d.state));
  countyCaption_->setText(fromCore(d.county));
}

void PgLabels::refresh() {
  xbase::WorkArea& wa = form_.labels();
  const bool onRecord = wa.recordCount() > 0 && !wa.eof() && wa.recno() > 0;
  ui_->nRecordNo->setText(onRecord ? QString::number(wa.recno()) : QString());
  ui_->OrderLabel->setText(fromCore(orderCaption(wa)));
  ui_->lblDeleted->setVisible(onRecord && wa.table().isDeleted(wa.recno()));
  for (const EntryControl& c : labelEntryControls()) {
    QWidget* w = control(QString::fromStdString(c.name));
    if (!w) continue;
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      std::optional<xbase::Value> v = onRecord ? valueIn(wa, wa.recno(), c.field) : std::nullopt;
      chk->setChecked(v && v->isLogical() && v->logical());
    } else {
      setBoxText(w, displayText(c));
    }
  }
  if (ui_->QuickSearch->text() != fromCore(form_.cSrchText()))
    ui_->QuickSearch->setText(fromCore(form_.cSrchText()));
  if (!onRecord) return;
  showMarks();
  showFamilyName();
  showDivisionCaptions();
}

bool PgLabels::storeText(const EntryControl& c, QWidget* box, std::string* message) {
  std::optional<std::string> text = toCore(boxText(box));
  if (!text) {
    *message = kit::unstorableCharMessage(boxText(box));
    return false;
  }
  xbase::WorkArea& wa = form_.labels();
  if (wa.recordCount() == 0 || wa.eof()) return true;
  std::optional<xbase::Value> old = valueIn(wa, wa.recno(), c.field);
  if (!old) return true;
  xbase::Value v;
  if (c.kind == ControlKind::Memo) {
    std::string crlf;
    for (char ch : *text) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    // A memo read with lone CRs or LFs keeps them when the user did not change it.
    if (memoForDisplay(textOf(*old)) == boxText(box)) return true;
    v = xbase::Value(crlf);
  } else if (c.kind == ControlKind::Number) {
    const double n = text->empty() ? 0.0 : std::stod(*text);
    if (old->isNum() && old->num() == n) return true;
    v = xbase::Value(n);
  } else {
    const std::string stored = rtrim(textOf(*old));
    if (stored == rtrim(*text)) return true;
    // A box shows no more than its input limit: a longer stored value (the authority's field
    // is wider than its box) comes back cut when the box is merely passed through, and must
    // not be cut in the record for that.
    auto* line = qobject_cast<QLineEdit*>(box);
    if (line && stored.size() > static_cast<size_t>(line->maxLength()) && !line->isModified() &&
        rtrim(stored.substr(0, static_cast<size_t>(line->maxLength()))) == rtrim(*text))
      return true;
    v = xbase::Value(*text);
  }
  storeValue(wa, c.field, v);
  return true;
}

bool PgLabels::leaveBox(QWidget* box, bool byF4, std::string* message) {
  if (isQuickSearch(box)) {
    std::optional<std::string> text = toCore(ui_->QuickSearch->text());
    if (!text) {
      *message = kit::unstorableCharMessage(boxText(box));
      return false;
    }
    form_.cSrchText() = *text;
    return true;
  }
  const EntryControl* c = boundControl(box);
  if (!c || c->kind == ControlKind::Check) return true;
  try {
    if (std::optional<std::string> text = toCore(boxText(box))) {
      if (std::optional<std::string> refused = refusal(labelFieldOf(c->field), site_,
                                                       RefTables::of(form_.areas()), *text, byF4)) {
        *message = *refused;
        return false;
      }
    }
    if (!storeText(*c, box, message)) return false;
    afterLeaving(*c, byF4);
  } catch (const std::exception& e) {
    // The disk refused the change: say so, and let the user go on.
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(),
                                   "", data::Icon::Error);
  }
  return true;
}

void PgLabels::afterLeaving(const EntryControl& c, bool byF4) {
  xbase::WorkArea& wa = form_.labels();
  if (wa.recordCount() == 0 || wa.eof()) return;
  const LabelField f = labelFieldOf(c.field);
  const std::vector<std::string> changed =
      applyAfterLeaving(f, site_, RefTables::of(form_.areas()), wa, byF4);
  // Show what the rules rewrote: the box of each changed field, and the family name with the
  // code.
  for (const std::string& field : changed) {
    for (const EntryControl& other : labelEntryControls())
      if (other.field == field)
        if (QWidget* w = control(QString::fromStdString(other.name))) setBoxText(w, displayText(other));
    if (field == "famcode") showFamilyName();
  }
  if (f == LabelField::Famcode) showFamilyName();
  if (affectsDivisionCaptions(f)) showDivisionCaptions();
  if (affectsMarks(f)) showMarks();
}

bool PgLabels::storeFocused() {
  QWidget* f = page_->focusWidget();
  if (!f || !page_->isAncestorOf(f)) return true;
  if (!boundControl(f) && !isQuickSearch(f)) return true;
  std::string message;
  if (leaveBox(f, false, &message)) return true;
  form_.services().messages.tell(message, "", data::Icon::Error);
  f->setFocus();
  return false;
}

void PgLabels::refocus(QWidget* box, const std::string& message) {
  QPointer<QWidget> target(box);
  QTimer::singleShot(0, this, [this, target, message] {
    form_.services().messages.tell(message, "", data::Icon::Error);
    if (!target) return;
    suppressLeave_ = true;
    target->setFocus(Qt::OtherFocusReason);
    suppressLeave_ = false;
  });
}

void PgLabels::applyInputLimits() {
  const xbase::Table& table = form_.labels().table();
  for (const EntryControl& c : labelEntryControls()) {
    auto* e = qobject_cast<QLineEdit*>(control(QString::fromStdString(c.name)));
    if (!e) continue;
    int limit = inputLimit(table, c.field, site_);
    if (c.maxLength > 0 && (limit == 0 || c.maxLength < limit)) limit = c.maxLength;
    if (limit > 0) e->setMaxLength(limit);
    // A field the file does not have cannot be edited.
    e->setEnabled(e->isEnabled() && table.fieldIndex(c.field) >= 0);
  }
}

void PgLabels::entered() {
  refresh();
  QWidget* f = QApplication::focusWidget();
  if (!f || !page_->isAncestorOf(f)) focusFamcode();
}

void PgLabels::focusFamcode() { ui_->FAMCODE->setFocus(Qt::OtherFocusReason); }

void PgLabels::setLocked(const QString& name, bool locked) {
  QWidget* w = control(name);
  if (!w || w == ui_->FAMCODE || w == ui_->QuickSearch) return;
  w->setEnabled(!locked);
}

QStringList PgLabels::lockedNames() const {
  QStringList out;
  for (const EntryControl& c : labelEntryControls()) {
    QWidget* w = control(QString::fromStdString(c.name));
    if (w && !w->isEnabled()) out << QString::fromStdString(c.name);
  }
  return out;
}

bool PgLabels::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (captions_.contains(w)) {
    const std::string name = captions_.value(w).toStdString();
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && captionDoubleClicked) {
      captionDoubleClicked(name);
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && captionRightClicked) {
      captionRightClicked(name);
      return true;
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      if (suppressLeave_ || fe->reason() == Qt::ActiveWindowFocusReason ||
          fe->reason() == Qt::PopupFocusReason)
        break;
      std::string message;
      if (!leaveBox(w, false, &message)) {
        refocus(w, message);
      } else if (isQuickSearch(w) && !alltrim(form_.cSrchText()).empty()) {
        quickSearch(form_.labels(), form_.cSrchText());
        QTimer::singleShot(0, this, [this] {
          // Not when the box was left for another page: that page has the focus now.
          if (form_.currentPage() != page::Labels) return;
          refresh();
          focusFamcode();
        });
      }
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
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter moves on, as Tab does, in one-line and multi-line boxes alike.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        return true;
      }
      if (k->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
        const EntryControl* c = boundControl(w);
        if (c && c->name == "FAMCODE") {
          std::string message;
          if (!leaveBox(w, true, &message)) {
            form_.services().messages.tell(message, "", data::Icon::Error);
            return true;
          }
          if (familyPickList) {
            familyPickList();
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
            const std::string next = taxonPickList(c->taxonPickField);
            refresh();
            if (QWidget* n = control(QString::fromStdString(next))) n->setFocus();
          }
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace vx::labels
