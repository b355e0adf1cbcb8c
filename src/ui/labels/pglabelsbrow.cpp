/*
 * Keeps three things in step: the current record of the label table, the highlighted row of the
 * grid and the boxes under it. Typed edits arrive by two ways, the model's checkEdit and afterEdit
 * callbacks for cells and leaveBox for boxes, and both ask refusal first and run applyAfterLeaving
 * once the text is accepted. refresh() is the usual way back to the screen: it syncs the model,
 * fills the boxes and then moves the highlight. Moves of the highlight made by the code itself are
 * flagged with following_, so that onCurrentCellChanged does not take them for the user's. Work
 * that must wait for Qt to finish a focus, edit or reset event is put off with a zero timer.
 */
#include "ui/labels/pglabelsbrow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/refocus.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabelsbrow.h"

namespace vx::labels {

using kit::fromCore;
using kit::toCore;

using kit::boxText;
using kit::memoForDisplay;
using kit::setBoxText;

namespace {

// One column as the page designs it; the input limit and the mark colour are added in buildGrid,
// from the table and the field rules.
struct GridColumnDef {
  const char* field;
  const char* header;
  int width;    // at the designed size; the columns share the grid's width in proportion
  bool copies;  // Ctrl+P and Ctrl+N copy from the neighbouring record
};

// The grid's columns in the order shown.
const GridColumnDef kColumns[] = {
    {"famcode", "Fam.", 44, false},        {"gnmodif", "GnM", 38, false},
    {"genus", "Genus", 92, true},          {"spmodif", "SpM", 38, false},
    {"species", "Species", 92, true},      {"authority", "Authority", 80, true},
    {"country", "Country", 80, true},      {"state", "State", 72, true},
    {"county", "County", 72, true},        {"coll_first", "Coll. First", 72, true},
    {"coll_last", "Coll. Last", 72, true}, {"collno", "Coll. #", 56, true},
    {"datecoll", "Date Coll.", 78, true},  {"sheets", "# L", 30, false},
    {"proofed", "Prf", 30, false},         {"catalogno", "Cat. No.", 80, false},
};
// Handed to the view apart from designedWidths_, which holds the label fields' columns only.
constexpr int kMarkColumnWidth = 22;

// Null for a field that has no column; cellKey treats that like a column that does not copy.
const GridColumnDef* columnDef(std::string_view field) {
  for (const GridColumnDef& c : kColumns)
    if (field == c.field) return &c;
  return nullptr;
}

// The kind defaults to Text, so the list below names it only for the memos and the check box.
EntryControl box(const char* name, const char* field, const char* caption,
                 ControlKind kind = ControlKind::Text) {
  EntryControl c;
  c.name = name;
  c.field = field;
  c.caption = caption;
  c.kind = kind;
  return c;
}

}  // namespace

// The list is built on the first call and lives until the program ends. bound_ and the check box
// handler keep pointers to its elements, so it must never be changed or returned by value.
const std::vector<EntryControl>& browseBoxControls() {
  // The captions are the boxes' accessible names: the two "Authority" boxes say whose they are.
  static const std::vector<EntryControl> boxes = {
      box("LOCALITY", "locality", "Locality", ControlKind::Memo),
      box("HABITAT", "habitat", "Habitat", ControlKind::Memo),
      box("PLTDESC", "pltdesc", "Plant Description", ControlKind::Memo),
      box("NOTE", "note", "Notes", ControlKind::Memo),
      box("rank1", "rank1", "Rank1"),
      box("Infra1", "infra1", "Infraspecific 1"),
      box("infra1auth", "infra1auth", "Authority of infraspecific 1"),
      box("rank2", "rank2", "Rank2"),
      box("infra2", "infra2", "Infraspecific 2"),
      box("infra2auth", "infra2auth", "Authority of infraspecific 2"),
      box("txtDet", "det", "Det."),
      box("txtDetDate", "detdate", "Det. Date"),
      box("locname", "locname", "Loc. Name"),
      box("latitude", "latcoord", "Lat."),
      box("latns", "latns", "N S"),
      box("Longitude", "longcoord", "Lng."),
      box("longew", "longew", "E W"),
      box("Datum", "datum", "Datum"),
      box("str", "str", "Sec. TR"),
      box("Elevstr", "elevstr", "Elev."),
      box("COLLWITH", "collwith", "Coll. w/"),
      box("REPROSTAT", "reprostat", "Repro."),
      box("CULTCODE1", "cultcode", "Cult.?", ControlKind::Check),
      box("PROOFED", "proofed", "Proofed"),
      box("set", "set", "Set"),
  };
  return boxes;
}

PgLabelsBrow::PgLabelsBrow(QWidget* page, VelloxMain& form)
    : QObject(page), page_(page), form_(form), ui_(std::make_unique<Ui::pgLabelsBrow>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgLabelsBrow"));
  ui_->lblHelp->setText(QString::fromUtf8(kBrowseHelpLine));
  ui_->lblHelp->setAccessibleName(QString::fromUtf8(kBrowseHelpLine));
  ui_->nRecordNo->setAccessibleName(QStringLiteral("Record #:"));
  ui_->OrderLabel->setAccessibleName(QStringLiteral("Order"));
  ui_->QuickSearch->setAccessibleName(QStringLiteral("Quick Search"));
  ui_->btnAddLabel->setAccessibleName(QStringLiteral("Add Label"));
  ui_->Quit_pgLabelsBrow->setAccessibleName(QStringLiteral("Close"));
  ui_->btnTop->setAccessibleName(QStringLiteral("First record"));
  ui_->btnPrev->setAccessibleName(QStringLiteral("Previous record"));
  ui_->btnNext->setAccessibleName(QStringLiteral("Next record"));
  ui_->btnBottom->setAccessibleName(QStringLiteral("Last record"));
  ui_->Navigator->setAccessibleName(QStringLiteral("Record navigator"));
  // The model is made before the boxes get their event filters, because leaveBox reports stored
  // changes to it.
  buildGrid();
  bindBoxes();
  // The quick search is not in browseBoxControls(), so bindBoxes gives it no filter; without this
  // one its text would not be taken when it is left.
  ui_->QuickSearch->installEventFilter(this);
  page_->installEventFilter(this);

  connect(ui_->OrderLabel, &QPushButton::clicked, this, [this] { form_.runKeyAction(KeyAction::StepOrder); });
  using M = VelloxMain::LabelsMove;
  connect(ui_->btnTop, &QPushButton::clicked, this, [this] { form_.moveLabels(M::First); });
  connect(ui_->btnPrev, &QPushButton::clicked, this, [this] { form_.moveLabels(M::Previous); });
  connect(ui_->btnNext, &QPushButton::clicked, this, [this] { form_.moveLabels(M::Next); });
  connect(ui_->btnBottom, &QPushButton::clicked, this, [this] { form_.moveLabels(M::Last); });
  connect(ui_->btnAddLabel, &QPushButton::clicked, this, [this] {
    form_.addBlankLabel();
    grid()->setFocus(Qt::OtherFocusReason);
  });
}

// The callbacks and connections made in buildGrid capture this object, and the view outlives it,
// so each of them is cut here.
PgLabelsBrow::~PgLabelsBrow() {
  // The page object goes before the page's widgets, while the form is being destroyed: the
  // view lets go of the model without calling back into the form.
  if (kit::WorkAreaView* g = ui_->LabelsGrid) {
    g->onRefused = nullptr;
    g->cellKey = nullptr;
    if (g->selectionModel()) QObject::disconnect(g->selectionModel(), nullptr, this, nullptr);
    QObject::disconnect(model_.get(), nullptr, this, nullptr);
    // model_ is owned by this object and is destroyed right after this body, while the view is
    // still alive.
    g->setModel(nullptr);
  }
}

kit::WorkAreaView* PgLabelsBrow::grid() const { return ui_->LabelsGrid; }

// True only when the table stands on a real record. On an empty table, or before the first or
// after the last record, the boxes are shown blank and nothing is stored.
bool PgLabelsBrow::onRecord() const {
  xbase::WorkArea& wa = form_.labels();
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

// Turns kColumns into the model's columns, hooks the field rules to the model, and then attaches
// the model to the view.
void PgLabelsBrow::buildGrid() {
  xbase::WorkArea& wa = form_.labels();
  std::vector<kit::GridColumn> cols;
  for (const GridColumnDef& d : kColumns) {
    kit::GridColumn c;
    c.field = d.field;
    c.header = QString::fromUtf8(d.header);
    c.inputLimit = inputLimit(wa.table(), d.field, EditSite::BrowseGrid);
    // Only these three fields get a background callback. It is given the row's record number, so
    // colouring a row does not need that record to be current.
    const LabelField f = labelFieldOf(d.field);
    if (f == LabelField::Genus || f == LabelField::Species || f == LabelField::County) {
      // Each row is marked from its own record; the look-ups leave the reference tables alone.
      c.background = [this, f](uint32_t recno) -> std::optional<QColor> {
        const Rgb rgb =
            colourOf(markOf(f, EditSite::BrowseGrid, RefTables::of(form_.areas()), form_.labels(), recno));
        return QColor(rgb.r, rgb.g, rgb.b);
      };
    }
    cols.push_back(std::move(c));
    // Filled in step with cols, so that an index means the same column in both.
    designedWidths_.push_back(d.width);
  }
  model_ = std::make_unique<kit::WorkAreaModel>(wa, std::move(cols), true);
  // A returned message refuses the text; an empty result lets it through. byF4 is passed on so
  // that the rules can tell leaving by F4 from an ordinary leave.
  model_->checkEdit = [this](uint32_t, const kit::GridColumn& c, const std::string& text, bool byF4) {
    return refusal(labelFieldOf(c.field), EditSite::BrowseGrid, RefTables::of(form_.areas()), text, byF4);
  };
  // Runs after a cell's text was accepted. The rules may change other fields of the record as
  // well: the boxes are filled again for those, and the names of the changed fields go back to the
  // model.
  model_->afterEdit = [this](uint32_t, const kit::GridColumn& c, bool byF4) {
    std::vector<std::string> changed = applyAfterLeaving(labelFieldOf(c.field), EditSite::BrowseGrid,
                                                         RefTables::of(form_.areas()), form_.labels(), byF4);
    showRecord();
    // The edit may have moved the row in the order: the highlight goes after it once the
    // editor has closed.
    QTimer::singleShot(0, this, [this] {
      // When the timer fires the user may already be typing in another cell; moving the highlight
      // then would disturb that editor.
      if (!grid()->openEditor()) followRecordInGrid();
    });
    return changed;
  };

  kit::WorkAreaView* g = grid();
  g->setAccessibleName(QStringLiteral("Labels"));
  g->setWorkAreaModel(model_.get());
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->usePageGridLook();
  g->onRefused = [this](const std::string& message) {
    form_.services().messages.tell(message, "", data::Icon::Error);
  };
  g->cellKey = [this](const QModelIndex& index, QKeyEvent* k) { return cellKey(index, k); };
  // A view has no selection model until it has a model, so this connection must come after
  // setWorkAreaModel.
  connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &PgLabelsBrow::onCurrentCellChanged);
  // A reset (another order, an appended record) gives the view a new selection model state.
  connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (!grid()->openEditor()) followRecordInGrid();
    });
  });
  // Watched for its resizes, after which the columns are fitted again; the call below does the
  // first fit.
  g->installEventFilter(this);
  fitColumns();
}

// Finds each listed box by its object name and ties it to its field. A name that the layout does
// not have is skipped, so control() gives null for it and the other methods pass over it.
void PgLabelsBrow::bindBoxes() {
  const xbase::Table& table = form_.labels().table();
  for (const EntryControl& c : browseBoxControls()) {
    QWidget* w = page_->findChild<QWidget*>(QString::fromStdString(c.name));
    if (!w) continue;
    // control() lowers the name it is asked for, so the key must be lowered too: "Elevstr" is kept
    // and found as "elevstr".
    byName_.insert(QString::fromStdString(c.name).toLower(), w);
    bound_.insert(w, &c);
    w->installEventFilter(this);
    w->setAccessibleName(QString::fromStdString(c.caption));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      const int limit = inputLimit(table, c.field, EditSite::BrowseBox);
      // Without a positive limit the box keeps QLineEdit's own maximum.
      if (limit > 0) e->setMaxLength(limit);
      // A box whose field the table does not have stays visible but takes no input.
      e->setEnabled(table.fieldIndex(c.field) >= 0);
    }
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      // The handler outlives this loop, so it captures a pointer to the static list's element.
      const EntryControl* pc = &c;
      // clicked comes only from the user. showRecord's setChecked does not emit it, so showing a
      // record never writes to it.
      connect(chk, &QCheckBox::clicked, this, [this, pc](bool on) {
        if (!onRecord()) return;
        try {
          storeValue(form_.labels(), pc->field, xbase::Value(on));
        } catch (const std::exception& e) {
          form_.services().messages.tell(e.what(), "", data::Icon::Error);
        }
      });
    }
  }
}

int PgLabelsBrow::gridColumn(std::string_view field) const { return model_->columnOf(field); }

QWidget* PgLabelsBrow::control(const QString& name) const { return byName_.value(name.toLower()); }

// Null for a widget that is not an entry box, the quick search among them; eventFilter and
// storeFocused use this to tell them apart.
const EntryControl* PgLabelsBrow::boundControl(const QWidget* w) const { return bound_.value(w); }

void PgLabelsBrow::fitColumns() { grid()->fitColumns(designedWidths_, kMarkColumnWidth); }

// --- Showing the record -----------------------------------------------------------------

void PgLabelsBrow::showRecord() {
  // Fills the boxes from the current record without touching the grid. Off a record, the record
  // number and the entry boxes are blank and the check box is cleared.
  xbase::WorkArea& wa = form_.labels();
  const bool on = onRecord();
  ui_->nRecordNo->setText(on ? QString::number(wa.recno()) : QString());
  ui_->OrderLabel->setText(fromCore(orderCaption(wa)));
  for (const EntryControl& c : browseBoxControls()) {
    QWidget* w = control(QString::fromStdString(c.name));
    if (!w) continue;
    std::optional<xbase::Value> v = on ? valueIn(wa, wa.recno(), c.field) : std::nullopt;
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      // A missing value, or one that is not logical, shows as unchecked.
      chk->setChecked(v && v->isLogical() && v->logical());
    } else if (c.kind == ControlKind::Memo) {
      setBoxText(w, v ? memoForDisplay(textOf(*v)) : QString());
    } else {
      // Trailing blanks, such as the padding of a fixed-width field, are not shown; leaveBox
      // ignores them too when it compares.
      setBoxText(w, v ? fromCore(rtrim(textOf(*v))) : QString());
    }
  }
  // Set only when it differs, because setText moves the cursor to the end and drops the undo
  // history.
  if (ui_->QuickSearch->text() != fromCore(form_.cSrchText()))
    ui_->QuickSearch->setText(fromCore(form_.cSrchText()));
}

// Moves the pointer mark and the highlight to the table's current record. It does not move the
// table.
void PgLabelsBrow::followRecordInGrid() {
  kit::WorkAreaView* g = grid();
  xbase::WorkArea& wa = form_.labels();
  // 0 stands for no record, both here and in pointer_.
  const uint32_t now = onRecord() ? wa.recno() : 0;
  if (pointer_ != now) {
    model_->currentRecordMoved(pointer_, now);
    pointer_ = now;
  }
  const int row = model_->currentRow();
  // The current record has no row in the grid, so the highlight stays where it is.
  if (row < 0) return;
  // The highlight keeps its column and moves only up or down; with no current cell yet it starts
  // in the "Fam." column.
  int column = g->currentIndex().isValid() ? g->currentIndex().column() : gridColumn("famcode");
  if (column < 0) column = gridColumn("famcode");
  const QModelIndex at = model_->index(row, column);
  if (g->currentIndex() != at) {
    // setCurrentIndex emits currentChanged before it returns, so the flag has to be up around this
    // one call and down again after it.
    following_ = true;
    g->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    following_ = false;
  }
  g->scrollTo(at);
}

void PgLabelsBrow::refresh() {
  // The model is brought up to date first, since followRecordInGrid looks up the current row in
  // it. While a cell is being edited the highlight is left alone.
  model_->sync();
  if (onRecord()) model_->recordChanged(form_.labels().recno());
  showRecord();
  if (!grid()->openEditor()) followRecordInGrid();
}

void PgLabelsBrow::entered() {
  // Other pages may have changed any record: the rows are read anew.
  model_->resetRows();
  refresh();
  // The focus comes last. By then refresh has given the view a current cell if the record has a
  // row, so the view need not pick the first one.
  grid()->setFocus(Qt::OtherFocusReason);
}

void PgLabelsBrow::onCurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The view places itself on the first cell when it gets the focus without a current cell
  // (as the page is being shown): that is no move of the user's. The page then moves it to
  // the current record.
  if (following_ || !current.isValid() || !previous.isValid()) return;
  // While another page is shown, a change in this hidden grid must not move the label table under
  // it.
  if (form_.currentPage() != page::LabelsBrow) return;
  const uint32_t recno = model_->recnoOfRow(current.row());
  if (recno == 0) return;
  xbase::WorkArea& wa = form_.labels();
  // Moving sideways within a row keeps the record, so go is called only when the row really
  // changes.
  if (!onRecord() || wa.recno() != recno) wa.go(recno);
  if (pointer_ != recno) {
    model_->currentRecordMoved(pointer_, recno);
    pointer_ = recno;
  }
  // The highlight is already where the user put it, so only the boxes need filling, not a whole
  // refresh.
  showRecord();
}

// --- The cells' own keys ----------------------------------------------------------------

bool PgLabelsBrow::cellKey(const QModelIndex& index, QKeyEvent* k) {
  const kit::GridColumn* col = index.isValid() ? model_->columnAt(index.column()) : nullptr;
  if (!col) return false;
  // The keypad flag is masked out, so that a key counts the same from either part of the keyboard.
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  const LabelField f = labelFieldOf(col->field);
  kit::WorkAreaView* g = grid();
  xbase::WorkArea& wa = form_.labels();
  if (k->key() == Qt::Key_F4 && mods == Qt::NoModifier && f == LabelField::Famcode) {
    // The letters typed so far go to the pick list unchecked.
    g->finishEditing(true);
    if (familyPickList) familyPickList();
    refresh();
    return true;
  }
  if (mods == Qt::ControlModifier && (k->key() == Qt::Key_P || k->key() == Qt::Key_N)) {
    const GridColumnDef* d = columnDef(col->field);
    // Columns without a copy of their own take the key and do nothing with it.
    if (!d || !d->copies) return true;
    // The copy replaces whatever was being typed.
    g->cancelEditing();
    // The highlighted row and the table may differ at this moment. neighbourValue and storeValue
    // are given no record number, so the row's record is made current before they run.
    const uint32_t recno = model_->recnoOfRow(index.row());
    if (recno == 0) return true;
    if (!onRecord() || wa.recno() != recno) wa.go(recno);
    try {
      // Ctrl+P reads the record before (-1) and Ctrl+N the one after (1). When no value comes
      // back, the cell keeps its own.
      if (std::optional<xbase::Value> v = neighbourValue(wa, col->field, k->key() == Qt::Key_P ? -1 : 1))
        storeValue(wa, col->field, *v);
    } catch (const std::exception& e) {
      form_.services().messages.tell(std::string("The change could not be made: ") + e.what(), "",
                                     data::Icon::Error);
    }
    refresh();
    return true;
  }
  return false;
}

// --- The boxes under the grid -----------------------------------------------------------

bool PgLabelsBrow::leaveBox(QWidget* w, std::string* message) {
  // Takes the text of a box that is being left. False means the text was refused and message says
  // why; true means the focus may go, also when there was nothing to store or when storing failed
  // and the user has been told.
  if (w == ui_->QuickSearch) {
    std::optional<std::string> text = toCore(ui_->QuickSearch->text());
    if (!text) {
      *message = kit::unstorableCharMessage(ui_->QuickSearch->text());
      return false;
    }
    form_.cSrchText() = *text;
    return true;
  }
  const EntryControl* c = boundControl(w);
  // Check boxes store on the click, and without a current record there is nowhere to store.
  if (!c || c->kind == ControlKind::Check || !onRecord()) return true;
  xbase::WorkArea& wa = form_.labels();
  const QString typed = boxText(w);
  std::optional<std::string> text = toCore(typed);
  if (!text) {
    *message = kit::unstorableCharMessage(typed);
    return false;
  }
  const LabelField f = labelFieldOf(c->field);
  const RefTables refs = RefTables::of(form_.areas());
  if (std::optional<std::string> refused = refusal(f, EditSite::BrowseBox, refs, *text, false)) {
    *message = *refused;
    return false;
  }
  try {
    std::optional<xbase::Value> old = valueIn(wa, wa.recno(), c->field);
    // No value can be read for this field in the record, so nothing is written.
    if (!old) return true;
    bool store = true;
    xbase::Value v;
    if (c->kind == ControlKind::Memo) {
      // A memo read with lone CRs or LFs keeps them when the user did not change it.
      store = memoForDisplay(textOf(*old)) != typed;
      std::string crlf;
      // Line ends are stored as CR LF: "a", LF, "b" in the box becomes "a", CR, LF, "b" in the
      // memo.
      for (char ch : *text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      v = xbase::Value(crlf);
    } else {
      const std::string stored = rtrim(textOf(*old));
      // Trailing blanks alone are no change: "Rosa  " in the record and "Rosa" in the box leave
      // the record unwritten.
      store = stored != rtrim(*text);
      // A box takes no more than its limit; a longer stored value passed through unchanged
      // keeps its whole text.
      auto* line = qobject_cast<QLineEdit*>(w);
      // With a limit of 5, a stored "ABCDEFG" shows as "ABCDE". Left untouched, the box differs
      // from the record, but its text equals the first 5 characters, so the record is not cut down
      // to them.
      if (store && line && stored.size() > static_cast<size_t>(line->maxLength()) && !line->isModified() &&
          rtrim(stored.substr(0, static_cast<size_t>(line->maxLength()))) == rtrim(*text))
        store = false;
      v = xbase::Value(*text);
    }
    if (store) storeValue(wa, c->field, v);
    // The rules run even when the text was unchanged. Boxes of the fields they changed are filled
    // again from the record; changed grid cells are covered by recordChanged below.
    for (const std::string& field : applyAfterLeaving(f, EditSite::BrowseBox, refs, wa, false))
      for (const EntryControl& other : browseBoxControls())
        if (other.field == field)
          if (QWidget* ow = control(QString::fromStdString(other.name))) {
            std::optional<xbase::Value> nv = valueIn(wa, wa.recno(), field);
            setBoxText(ow, nv ? fromCore(rtrim(textOf(*nv))) : QString());
          }
    model_->recordChanged(wa.recno());
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                   data::Icon::Error);
  }
  return true;
}

// Stores what is still being typed before the page does something else. False means the text was
// refused and the caller should not go on. An open cell editor is asked first, then the focused
// box; any other widget has nothing to store.
bool PgLabelsBrow::storeFocused() {
  kit::WorkAreaView* g = grid();
  if (QWidget* ed = g->openEditor(); ed && page_->isAncestorOf(ed)) return g->finishEditing();
  QWidget* f = page_->focusWidget();
  if (!f || !page_->isAncestorOf(f)) return true;
  if (!boundControl(f) && f != ui_->QuickSearch) return true;
  std::string message;
  if (leaveBox(f, &message)) return true;
  form_.services().messages.tell(message, "", data::Icon::Error);
  // The user is put back into the refused box to correct it.
  f->setFocus();
  return false;
}

// suppressLeave_ is passed along because eventFilter ignores a FocusOut while it is set; otherwise
// the message taking the focus could have the same text checked and refused again.
void PgLabelsBrow::refocus(QWidget* w, const std::string& message) {
  kit::refuseAndRefocus(this, w, form_.services().messages, message, suppressLeave_);
}

// One filter serves the page, the grid, the entry boxes and the quick search. It swallows only the
// page's right-click and the Enter key; focus events go on to the widget.
bool PgLabelsBrow::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (w == page_) {
    // A right-click on the page itself, not on one of its controls.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::RightButton && !page_->childAt(me->position().toPoint())) {
        form_.services().messages.tell(kBrowseShortcutsMessage, kBrowseShortcutsTitle,
                                       data::Icon::Information);
        return true;
      }
    }
    return false;
  }
  if (w == grid()) {
    // The filter sees the resize before the grid has handled it, so the fitting waits until the
    // new size is in effect.
    if (event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { fitColumns(); });
    return false;
  }
  switch (event->type()) {
    case QEvent::FocusIn:
      // The form sees the keys first while a box under the grid has the focus.
      if (boundControl(w)) form_.setFormKeys(true);
      break;
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      // Switching to another window or opening a popup such as a context menu does not count as
      // leaving the box, so nothing is checked or stored yet.
      if (suppressLeave_ || fe->reason() == Qt::ActiveWindowFocusReason ||
          fe->reason() == Qt::PopupFocusReason)
        break;
      // The form keys go off even when the text is then refused; the FocusIn of the returning
      // focus turns them on again.
      if (boundControl(w)) form_.setFormKeys(false);
      std::string message;
      if (!leaveBox(w, &message)) {
        refocus(w, message);
      } else if (w == ui_->QuickSearch && !alltrim(form_.cSrchText()).empty()) {
        // Blank search text is remembered but starts no search. The focus is still on its way to
        // another widget here, so the grid takes it only from the timer.
        quickSearch(form_.labels(), form_.cSrchText());
        QTimer::singleShot(0, this, [this] {
          // Not when the box was left for another page: that page has the focus now.
          if (form_.currentPage() != page::LabelsBrow) return;
          refresh();
          grid()->setFocus(Qt::OtherFocusReason);
        });
      }
      break;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
          (boundControl(w) || w == ui_->QuickSearch)) {
        // Enter moves on, as Tab does, in one-line and multi-line boxes alike.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The Tab passes through this filter too, and since it is not Enter it goes on to the box.
        QCoreApplication::sendEvent(w, &tab);
        return true;
      }
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace vx::labels
