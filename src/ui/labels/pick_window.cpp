#include "ui/labels/pick_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"

namespace vx::labels {

PickWindow::PickWindow(QWidget* parent) : QDialog(parent) {
  // No close box: the list is left by its buttons or keys only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
}

PickWindow::~PickWindow() { qApp->removeEventFilter(this); }

void PickWindow::setUpGrid(kit::WorkAreaView* grid, kit::WorkAreaModel* model) {
  grid->setWorkAreaModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  // On currentChanged, which comes before currentRowChanged: a window's own reaction to the
  // move, connected after this, finds the table on the new row.
  QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                   [model](const QModelIndex& now, const QModelIndex&) {
                     if (!now.isValid()) return;
                     if (uint32_t r = model->recnoOfRow(now.row())) {
                       xbase::WorkArea& wa = model->workArea();
                       if (wa.recno() != r || wa.eof() || wa.bof()) wa.go(r);
                     }
                   });
}

void PickWindow::showCurrentRow(kit::WorkAreaView* grid, kit::WorkAreaModel* model, int column) {
  model->sync();
  const int row = model->currentRow();
  {
    // Moving the grid's row to where the look-up landed must not move the table again.
    QSignalBlocker block(grid->selectionModel());
    grid->selectionModel()->clearSelection();
    if (row >= 0) {
      const QModelIndex at = model->index(row, column);
      grid->selectionModel()->setCurrentIndex(
          at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
  }
  grid->viewport()->update();
  if (row >= 0) grid->scrollTo(model->index(row, column), QAbstractItemView::PositionAtTop);
  grid->setFocus(Qt::OtherFocusReason);
}

bool PickWindow::event(QEvent* e) {
  // Every time the list becomes the active window it opens on the caller's record anew.
  if (e->type() == QEvent::WindowActivate && isVisible() && mayReposition()) position();
  return QDialog::event(e);
}

void PickWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A filter on the application, since the focused control (the grid's editor, a button, the
  // note box) would take the keys first.
  qApp->installEventFilter(this);
  position();
}

void PickWindow::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(e);
}

bool PickWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  if (!isWindowKey(k->key(), mods)) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  windowKey(k->key(), mods);
  return true;
}

}  // namespace vx::labels
