/*
 * Keeps three things in step for a reference page: the record pointer of its table, the current
 * row of the grid, and the boxes that show the current record. A move made by the program changes
 * the table first and then calls refresh(), which brings the grid along; a move made by the user
 * in the grid arrives in onCurrentCellChanged(), which takes the table along. The flag following_
 * keeps the first path from setting off the second. Actions that could leave the record call
 * storeFocused() first and stop if it returns false. A derived page must call bind() after
 * setupUi(), before the other methods are used.
 */
#include "ui/reference/reference_page.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/kit/qt_text.h"
#include "ui/kit/refocus.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "xbase/cp1252.h"

namespace vx::reference {

using kit::fromCore;
using kit::toCore;

namespace {
constexpr int kMarkColumnWidth = 22;
}

// Builds the columns and their widths in one pass, so that the same position in both belongs to
// the same column. The widths are appended, so the caller passes an empty vector.
std::vector<kit::GridColumn> ReferencePage::gridColumns(std::initializer_list<ColumnDef> defs,
                                                        std::vector<int>& widths) {
  std::vector<kit::GridColumn> cols;
  for (const ColumnDef& d : defs) {
    kit::GridColumn c;
    c.field = d.field;
    c.header = QString::fromUtf8(d.header);
    c.inputLimit = d.limit;
    cols.push_back(std::move(c));
    widths.push_back(d.width);
  }
  return cols;
}

// The page object and its widget are both children of the tab, so Qt deletes them with it.
ReferencePage::ReferencePage(QWidget* tab, labels::VelloxMain& form, std::string alias)
    : QObject(tab), page_(new QWidget(tab)), form_(form), alias_(std::move(alias)) {}

ReferencePage::~ReferencePage() {
  // The page object goes before the page's widgets while the form is being destroyed: the view
  // lets go of the model without calling back into the page.
  if (kit::WorkAreaView* g = c_.grid) {
    g->onRefused = nullptr;
    g->cellKey = nullptr;
    if (g->selectionModel()) QObject::disconnect(g->selectionModel(), nullptr, this, nullptr);
    if (model_) QObject::disconnect(model_.get(), nullptr, this, nullptr);
    // The view gives up the model here, while the model still exists; model_ is destroyed only
    // after this body has run.
    g->setModel(nullptr);
  }
}

// Looked up by alias at each call, so this class keeps no reference of its own to the work area.
xbase::WorkArea& ReferencePage::table() const { return form_.areas().get(alias_); }

// True only when the pointer stands on a real record: an empty table and the positions before the
// first and past the last record all count as none. Code that reads or writes the current record
// asks this first.
bool ReferencePage::onRecord() const {
  const xbase::WorkArea& wa = table();
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

// Ties the controls of a page to the shared behaviour. It runs once, from the derived constructor,
// and the order inside matters: the model is made before the view gets it, and the view has it
// before its selection model is connected.
void ReferencePage::bind(const Controls& c, std::vector<kit::GridColumn> columns, std::vector<int> widths) {
  c_ = c;
  widths_ = std::move(widths);
  page_->setGeometry(0, 0, page_->width(), page_->height());
  // The form's own placeholder goes; its Close button stays on top of the page.
  QWidget* tab = page_->parentWidget();
  const QString tabName = tab->objectName();
  if (QWidget* placeholder = tab->findChild<QWidget*>(QStringLiteral("lblNotAvailable_") + tabName))
    placeholder->hide();
  if (auto* quit = tab->findChild<QPushButton*>(QStringLiteral("Quit_") + tabName)) {
    quit->raise();
    quit->setAccessibleName(QStringLiteral("Close"));
  }

  model_ = std::make_unique<kit::WorkAreaModel>(table(), std::move(columns), true);
  model_->writeFailed = [this](const kit::GridColumn* col, const std::exception& e) {
    tellWriteFailed(col, e);
  };
  kit::WorkAreaView* g = c_.grid;
  g->setWorkAreaModel(model_.get());
  g->usePageGridLook();
  g->onRefused = [this](const std::string& message) {
    form_.services().messages.tell(message, "", data::Icon::Error);
  };
  g->cellKey = [this](const QModelIndex& index, QKeyEvent* k) { return cellKey(index, k); };
  // Connected only after the model is set, because a Qt view gets a new selection model together
  // with a new model.
  connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ReferencePage::onCurrentCellChanged);
  connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
    // A reset takes away the view's current index. Waiting for the event loop lets the view finish
    // its own handling before the current row is set again.
    QTimer::singleShot(0, this, [this] {
      if (!c_.grid->openEditor()) followRecordInGrid();
    });
  });
  g->installEventFilter(this);

  c_.search->setMaxLength(20);
  c_.search->installEventFilter(this);
  c_.recordNo->setAccessibleName(QStringLiteral("Record #:"));
  c_.order->setAccessibleName(QStringLiteral("Order"));
  c_.top->setAccessibleName(QStringLiteral("First record"));
  c_.prev->setAccessibleName(QStringLiteral("Previous record"));
  c_.next->setAccessibleName(QStringLiteral("Next record"));
  c_.bottom->setAccessibleName(QStringLiteral("Last record"));
  if (c_.search->accessibleName().isEmpty()) c_.search->setAccessibleName(QStringLiteral("Search"));
  c_.allowAdd->setText(QString::fromUtf8(kAllowAddNo));
  c_.allowAdd->setAccessibleName(QStringLiteral("Allow Add"));

  connect(c_.order, &QPushButton::clicked, this, [this] { stepOrder(); });
  connect(c_.top, &QPushButton::clicked, this, [this] { move(Move::First); });
  connect(c_.prev, &QPushButton::clicked, this, [this] { move(Move::Previous); });
  connect(c_.next, &QPushButton::clicked, this, [this] { move(Move::Next); });
  connect(c_.bottom, &QPushButton::clicked, this, [this] { move(Move::Last); });
  connect(c_.allowAdd, &QPushButton::clicked, this, [this] {
    // The switch only changes the flag; cellKey() reads it when Down is pressed on the last row.
    addAllowed_ = !addAllowed_;
    c_.allowAdd->setText(QString::fromUtf8(addAllowed_ ? kAllowAddYes : kAllowAddNo));
  });
  fitColumns();
}

void ReferencePage::fitColumns() { c_.grid->fitColumns(widths_, kMarkColumnWidth); }

// --- Showing the current row ------------------------------------------------------------

void ReferencePage::followRecordInGrid() {
  kit::WorkAreaView* g = c_.grid;
  // Record number 0 stands for no current record. pointer_ is the record the model was last told
  // about, so the model hears both the old and the new one.
  const uint32_t now = onRecord() ? table().recno() : 0;
  if (pointer_ != now) {
    model_->currentRecordMoved(pointer_, now);
    pointer_ = now;
  }
  const int row = now ? model_->currentRow() : -1;
  // Set while the selection is changed from here, so that onCurrentCellChanged() does not take it
  // for a move of the user's and move the table.
  following_ = true;
  if (row < 0) {
    // Past the end: no row is current.
    g->selectionModel()->clearCurrentIndex();
    g->selectionModel()->clearSelection();
  } else {
    // The column the user was in is kept when the row changes; with no current cell it is column
    // 1, the first after the mark column.
    int column = g->currentIndex().isValid() ? g->currentIndex().column() : 1;
    const QModelIndex at = model_->index(row, column);
    // A row brought in from out of sight (a search, a jump) is shown with rows around it.
    // (Asked before the row becomes current: the view then scrolls it just into sight.)
    const bool inSight = g->viewport()->rect().contains(g->visualRect(at));
    if (g->currentIndex() != at)
      g->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    g->scrollTo(at, inSight ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtCenter);
  }
  following_ = false;
}

// Shows the table's present state everywhere on the page. The model is brought up to date first,
// because the row of the current record is looked up in it at the end.
void ReferencePage::refresh() {
  model_->sync();
  if (onRecord()) model_->recordChanged(table().recno());
  c_.recordNo->setText(onRecord() ? QString::number(table().recno()) : QString());
  c_.order->setText(fromCore(labels::orderCaption(table())));
  // The search text belongs to the form, so pages of one form share it. It is set only when it
  // differs, since setText() would move the cursor in the box.
  if (c_.search->text() != fromCore(form_.cSrchText())) c_.search->setText(fromCore(form_.cSrchText()));
  showCurrent();
  // The grid is left where it is while a cell is being edited.
  if (!c_.grid->openEditor()) followRecordInGrid();
}

void ReferencePage::entered() {
  // Other pages and the pick lists may have changed the table: the rows are read anew.
  model_->resetRows();
  refresh();
  c_.grid->setFocus(Qt::OtherFocusReason);
}

// The user's side of the coupling: a new current cell moves the table to the record of its row,
// and then the mark, the record number, the order caption and the page's own boxes follow.
void ReferencePage::onCurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (following_ || !current.isValid()) return;
  if (focusing_ && !previous.isValid() && !onRecord()) {
    // The view puts itself on the first row when it takes the focus without a current row: no
    // move of the user's. Past the end of the table it stays without one.
    QTimer::singleShot(0, this, [this] {
      if (!onRecord() && !c_.grid->openEditor()) followRecordInGrid();
    });
    return;
  }
  const uint32_t recno = model_->recnoOfRow(current.row());
  if (recno == 0) return;
  xbase::WorkArea& wa = table();
  // Moving to another column of the same row changes the cell but not the record, so the table is
  // not positioned again.
  if (!onRecord() || wa.recno() != recno) wa.go(recno);
  if (pointer_ != recno) {
    model_->currentRecordMoved(pointer_, recno);
    pointer_ = recno;
  }
  c_.recordNo->setText(QString::number(recno));
  c_.order->setText(fromCore(labels::orderCaption(wa)));
  showCurrent();
}

// --- Moving, ordering, appending ----------------------------------------------------------

void ReferencePage::move(Move m) {
  if (!storeFocused()) return;
  xbase::WorkArea& wa = table();
  if (wa.recordCount() > 0) {
    switch (m) {
      case Move::First: wa.goTop(); break;
      case Move::Last: wa.goBottom(); break;
      case Move::Previous:
        // From past the end, Previous means the last record. From the first record, skip(-1) runs
        // before the beginning and goTop() returns to the first.
        if (wa.eof()) wa.goBottom();
        else wa.skip(-1);
        if (wa.bof()) wa.goTop();
        break;
      case Move::Next:
        wa.skip(1);
        // Next on the last record runs past the end and comes back, so it stays there.
        if (wa.eof()) wa.goBottom();
        break;
    }
  }
  refresh();
  c_.grid->setFocus(Qt::OtherFocusReason);
}

void ReferencePage::stepOrder() {
  if (!storeFocused()) return;
  labels::stepOrder(table());
  refresh();
  c_.grid->setFocus(Qt::OtherFocusReason);
}

// Adds an empty record and puts the grid on it, in the given column. If the table refuses the
// record, the page words the reason through appendFailedMessage() and the grid is left as it is.
void ReferencePage::appendRow(int column) {
  xbase::WorkArea& wa = table();
  try {
    wa.appendBlank();
  } catch (const std::exception& e) {
    form_.services().messages.tell(appendFailedMessage(e), "", data::Icon::Error);
    return;
  }
  model_->sync();
  refresh();
  // The row is asked for after the refresh, because the current order decides where the new record
  // appears.
  const int row = model_->currentRow();
  if (row >= 0) {
    // The table already stands on the new record; only the cell changes, so the handler is kept
    // out.
    following_ = true;
    c_.grid->selectionModel()->setCurrentIndex(model_->index(row, column),
                                               QItemSelectionModel::ClearAndSelect);
    following_ = false;
    c_.grid->scrollTo(model_->index(row, column));
  }
}

std::string ReferencePage::appendFailedMessage(const std::exception& e) const {
  return std::string("The row could not be added: ") + e.what();
}

void ReferencePage::tellWriteFailed(const kit::GridColumn*, const std::exception& e) {
  c_.grid->tellLater(std::string(kit::kWriteFailedPrefix) + e.what());
}

// The page's own keys come first. True tells the grid that the key is used up; false lets it act
// as usual, so Down moves a row when nothing is to be added.
bool ReferencePage::cellKey(const QModelIndex& index, QKeyEvent* k) {
  if (pageCellKey(index, k)) return true;
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  if (k->key() != Qt::Key_Down || mods != Qt::NoModifier || !addAllowed_) return false;
  // Down from the last row appends a row while adding is allowed.
  if (!index.isValid() || index.row() != model_->rowCount() - 1) return false;
  // An entry that is refused keeps its cell open: the key is used up and no row is added.
  if (!c_.grid->finishEditing()) return true;
  // The mark column holds no field to type in, so from there the new row starts in column 1.
  appendRow(index.column() > 0 ? index.column() : 1);
  return true;
}

// --- The search box ----------------------------------------------------------------------

bool ReferencePage::leaveSearch(std::string* message) {
  // Copies the box into the form's search text. Text with a character that cannot be stored leaves
  // the form's text as it was and fills *message.
  std::optional<std::string> text = toCore(c_.search->text());
  if (!text) {
    *message = kit::unstorableCharMessage(c_.search->text());
    return false;
  }
  form_.cSrchText() = *text;
  return true;
}

// Seeks the form's search text in the current order. An empty text, an empty table or an order the
// page does not search in skips the seek, but the page is still refreshed and the grid gets the
// focus.
void ReferencePage::search() {
  xbase::WorkArea& wa = table();
  const std::string text = labels::rtrim(form_.cSrchText());
  if (!text.empty() && wa.recordCount() > 0 && searchesIn(wa.order())) {
    try {
      // The text is upper-cased before the seek, so the letter case typed in the box does not
      // matter.
      wa.seek(xbase::cp1252::upper(text));
    } catch (const std::exception& e) {
      form_.services().messages.tell(e.what(), "", data::Icon::Error);
    }
  }
  refresh();
  c_.grid->setFocus(Qt::OtherFocusReason);
}

// Settles whatever is being typed on the page: an open cell editor first, then the search box,
// then a box of the page's own through storeOwnBox(). False means the entry was refused, and the
// caller must drop its action so that the user can correct it.
bool ReferencePage::storeFocused() {
  kit::WorkAreaView* g = c_.grid;
  if (QWidget* ed = g->openEditor(); ed && page_->isAncestorOf(ed)) return g->finishEditing();
  QWidget* f = page_->focusWidget();
  if (!f || !page_->isAncestorOf(f)) return true;
  if (f == c_.search) {
    std::string message;
    if (leaveSearch(&message)) return true;
    form_.services().messages.tell(message, "", data::Icon::Error);
    f->setFocus();
    return false;
  }
  return storeOwnBox(f);
}

// While the refusal is shown and the focus is put back, suppressLeave_ keeps eventFilter() from
// treating a further loss of focus by the search box as leaving it.
void ReferencePage::refuse(QWidget* box, const std::string& message) {
  kit::refuseAndRefocus(this, box, form_.services().messages, message, suppressLeave_);
}

bool ReferencePage::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (w == c_.grid) {
    // Put off until the resize has been handled, so the columns are fitted to the new size.
    if (event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { fitColumns(); });
    if (event->type() == QEvent::FocusIn) {
      // True until the event loop runs again. In that time onCurrentCellChanged() can tell the
      // view's own choice of the first row from a move of the user's.
      focusing_ = true;
      QTimer::singleShot(0, this, [this] { focusing_ = false; });
    }
    return false;
  }
  if (w == c_.search) {
    if (event->type() == QEvent::FocusOut) {
      auto* fe = static_cast<QFocusEvent*>(event);
      // Changing to another window or opening a popup is no leaving, so neither starts a search.
      if (suppressLeave_ || fe->reason() == Qt::ActiveWindowFocusReason ||
          fe->reason() == Qt::PopupFocusReason)
        return false;
      std::string message;
      if (!leaveSearch(&message)) {
        refuse(w, message);
        return false;
      }
      // search() sets the focus itself, so it waits until the present change of focus is complete.
      QTimer::singleShot(0, this, [this] {
        // Not when the box was left for another page: that page has the focus now.
        if (page_->isVisible()) search();
      });
    } else if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      // Nothing is searched here: moving the focus to the grid sends the box a FocusOut, and the
      // branch above stores the text and starts the search. Enter on the keypad counts too; Enter
      // with Shift, Ctrl or Alt is left to the box.
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          !(k->modifiers() & ~Qt::KeypadModifier)) {
        // Enter leaves the box, as Tab does.
        c_.grid->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vx::reference
