#include "ui/kit/workarea_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "ui/kit/workarea_model.h"

namespace vx::kit {

namespace {

bool leavesCell(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

QString editorText(QWidget* editor) {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) return e->text();
  return {};
}

}  // namespace

// --- Delegate ---------------------------------------------------------------------------

WorkAreaDelegate::WorkAreaDelegate(WorkAreaView* view) : QStyledItemDelegate(view), view_(view) {}

QWidget* WorkAreaDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
  auto* e = new QLineEdit(parent);
  e->setFrame(false);
  if (WorkAreaModel* m = view_->workAreaModel()) {
    const int limit = m->inputLimitOf(index.column());
    if (limit > 0) e->setMaxLength(limit);
    if (m->isNumeric(index.column()))
      e->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), e));
    if (const GridColumn* c = m->columnAt(index.column())) e->setAccessibleName(c->header);
  }
  view_->editor_ = e;
  view_->edited_ = index;
  return e;
}

void WorkAreaDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) {
    // Only when the editor opens: a refresh of the row must not overwrite what is being typed.
    if (e->property("vxFilled").toBool()) return;
    e->setText(index.data(Qt::EditRole).toString());
    e->setProperty("vxFilled", true);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void WorkAreaDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  auto* m = qobject_cast<WorkAreaModel*>(model);
  if (!m) return QStyledItemDelegate::setModelData(editor, model, index);
  // The leaving was checked before the editor let go (mayLeave); commit() checks again and
  // stores nothing it refuses.
  m->commit(index, editorText(editor));
}

bool WorkAreaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
  auto* m = qobject_cast<WorkAreaModel*>(model);
  if (m && index.column() == m->markColumn() && m->markColumn() >= 0) {
    // The whole cell is the mark's button: a click anywhere in it, or Space, toggles it.
    switch (event->type()) {
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint()))
          m->toggleDeleted(index.row());
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: return true;
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Select) {
          m->toggleDeleted(index.row());
          return true;
        }
        return false;
      }
      default: return false;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool WorkAreaDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (!editor) return QStyledItemDelegate::eventFilter(object, event);
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (view_->cellKey && view_->cellKey(view_->edited_, k)) return true;
    if (leavesCell(k->key()) && !view_->mayLeave(editor)) return true;
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        !(k->modifiers() & ~Qt::KeypadModifier)) {
      // Stored at once (Qt's own delegate stores after the event loop comes round): a key
      // typed right after Enter must find the cell left.
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    // A message box or a menu took the focus for a while: the editor stays as it is.
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || QApplication::activeModalWidget())
      return true;
    if (!view_->mayLeave(editor)) {
      view_->justRefused_ = true;
      QPointer<QWidget> e(editor);
      QTimer::singleShot(0, view_, [v = view_, e] {
        v->justRefused_ = false;
        if (e) e->setFocus(Qt::OtherFocusReason);
      });
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// --- View -------------------------------------------------------------------------------

WorkAreaView::WorkAreaView(QWidget* parent) : QTableView(parent) {
  delegate_ = new WorkAreaDelegate(this);
  setItemDelegate(delegate_);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setShowGrid(true);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Fixed row heights: a file of a hundred thousand rows is laid out without measuring them.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
}

void WorkAreaView::setWorkAreaModel(WorkAreaModel* model) {
  model_ = model;
  setModel(model);
  // A write the table refused is told as a refused text is, unless the caller tells it itself.
  if (model && !model->writeFailed)
    model->writeFailed = [this](const GridColumn*, const std::exception& e) {
      tellLater(std::string(kWriteFailedPrefix) + e.what());
    };
}

void WorkAreaView::usePageGridLook() {
  verticalHeader()->setFixedWidth(16);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(10);
}

void WorkAreaView::fitColumns(const std::vector<int>& designedWidths, int markWidth) {
  const int first = model_ && model_->markColumn() >= 0 ? 1 : 0;
  if (first) setColumnWidth(0, markWidth);
  const int avail = viewport()->width() - (first ? markWidth : 0);
  int sum = 0;
  for (int w : designedWidths) sum += w;
  if (avail <= 0 || sum <= 0) return;
  int used = 0;
  for (size_t i = 0; i < designedWidths.size(); ++i) {
    const int w = i + 1 == designedWidths.size() ? avail - used : designedWidths[i] * avail / sum;
    setColumnWidth(static_cast<int>(i) + first, w);
    used += w;
  }
}

void WorkAreaView::tellLater(const std::string& message) {
  // After the event that caused it: a box shown inside a commit would fight the focus change.
  QTimer::singleShot(0, this, [this, message] {
    if (onRefused) onRefused(message);
  });
}

QWidget* WorkAreaView::openEditor() const {
  return state() == QAbstractItemView::EditingState ? editor_.data() : nullptr;
}

void WorkAreaView::refused(QWidget* editor, const std::string& message) {
  QPointer<QWidget> e(editor);
  // Told after the event that caused it: a box shown inside a focus change would fight it.
  QTimer::singleShot(0, this, [this, e, message] {
    if (onRefused) onRefused(message);
    if (e) e->setFocus(Qt::OtherFocusReason);
  });
}

bool WorkAreaView::mayLeave(QWidget* editor) {
  if (!model_ || !editor || !edited_.isValid()) return true;
  if (std::optional<std::string> why = model_->refusalOf(edited_, editorText(editor))) {
    refused(editor, *why);
    return false;
  }
  return true;
}

bool WorkAreaView::finishEditing(bool leftByF4) {
  QWidget* e = openEditor();
  if (!e || !model_) return true;
  const QModelIndex at = edited_;
  const QString text = editorText(e);
  if (std::optional<std::string> why = model_->refusalOf(at, text, leftByF4)) {
    refused(e, *why);
    return false;
  }
  // Closed first: the commit may repaint or move the rows under the editor.
  QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
  model_->commit(at, text, leftByF4);
  return true;
}

void WorkAreaView::cancelEditing() {
  if (QWidget* e = openEditor()) QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
}

void WorkAreaView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (editor == editor_) {
    editor_ = nullptr;
    edited_ = QPersistentModelIndex();
  }
  QTableView::closeEditor(editor, hint);
}

bool WorkAreaView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (justRefused_) return false;
  return QTableView::edit(index, trigger, event);
}

void WorkAreaView::keyPressEvent(QKeyEvent* e) {
  if (state() != QAbstractItemView::EditingState && cellKey && cellKey(currentIndex(), e)) {
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}

void WorkAreaView::mousePressEvent(QMouseEvent* e) {
  if (justRefused_) {
    e->accept();
    return;
  }
  QTableView::mousePressEvent(e);
}

void WorkAreaView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (justRefused_) {
    e->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
}

}  // namespace vx::kit
