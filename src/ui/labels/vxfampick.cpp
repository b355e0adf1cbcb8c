#include "ui/labels/vxfampick.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/pick_lists.h"
#include "ui_vxfampick.h"

namespace vx::labels {

FamilyPick::FamilyPick(xbase::WorkAreas& areas, std::string ReplaceToAlias, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::vxfampick>()), areas_(areas),
      alias_(std::move(ReplaceToAlias)) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("FamilyPick"));
  // No close box: the list is left by its buttons or keys only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  model_ = std::make_unique<kit::WorkAreaModel>(
      areas_.get("families"),
      std::vector<kit::GridColumn>{{"famcode", QStringLiteral("Famcode"), 0, {}, {}},
                                   {"family", QStringLiteral("Family"), 0, {}, {}}},
      false);
  kit::WorkAreaView* g = ui_->FamilyGrid;
  g->setWorkAreaModel(model_.get());
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->setVisible(false);
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  g->horizontalHeader()->setStretchLastSection(true);
  g->setColumnWidth(0, g->fontMetrics().horizontalAdvance(QStringLiteral("Famcode")) + 24);
  // The families table follows the list's current row: that row is what a pick copies, and
  // where the Families page opens afterwards.
  connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            if (!now.isValid()) return;
            if (uint32_t r = model_->recnoOfRow(now.row())) {
              xbase::WorkArea& fam = areas_.get("families");
              if (fam.recno() != r || fam.eof()) fam.go(r);
            }
          });
  connect(ui_->btnReturnNothing, &QPushButton::clicked, this, &FamilyPick::returnNothing);
  connect(ui_->btnReturnFamcode, &QPushButton::clicked, this, &FamilyPick::returnWithFamcode);
}

FamilyPick::~FamilyPick() {
  qApp->removeEventFilter(this);
  ui_->FamilyGrid->setModel(nullptr);
}

void FamilyPick::pick(xbase::WorkAreas& areas, const std::string& ReplaceToAlias, QWidget* parent) {
  if (!areas.find("families") || !areas.find(ReplaceToAlias)) return;
  FamilyPick w(areas, ReplaceToAlias, parent);
  w.exec();
  // The focus goes back to the caller's window, where the page puts it on its box.
  if (parent) parent->window()->activateWindow();
}

kit::WorkAreaView* FamilyPick::grid() const { return ui_->FamilyGrid; }

void FamilyPick::position() {
  xbase::WorkArea& fam = areas_.get("families");
  xbase::WorkArea* target = areas_.find(alias_);
  if (!target) return;
  positionFamilyPick(fam, *target);
  model_->sync();
  kit::WorkAreaView* g = grid();
  const int row = model_->currentRow();
  {
    // Moving the grid's row to where the look-up landed must not move the table again.
    QSignalBlocker block(g->selectionModel());
    g->selectionModel()->clearSelection();
    if (row >= 0) {
      const QModelIndex at = model_->index(row, 0);
      g->selectionModel()->setCurrentIndex(
          at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      g->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
  }
  g->viewport()->update();
  if (row >= 0) g->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
  g->setFocus(Qt::OtherFocusReason);
}

void FamilyPick::returnNothing() { done(QDialog::Rejected); }

void FamilyPick::returnWithFamcode() {
  if (xbase::WorkArea* target = areas_.find(alias_)) pickFamily(areas_.get("families"), *target);
  done(QDialog::Accepted);
}

bool FamilyPick::event(QEvent* e) {
  // Every time the list becomes the active window it opens on the caller's record anew.
  if (e->type() == QEvent::WindowActivate) position();
  return QDialog::event(e);
}

void FamilyPick::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The window sees every key before its controls do: a filter on the application, since the
  // focused control (the grid's editor, a button) would take F4 first.
  qApp->installEventFilter(this);
  position();
}

void FamilyPick::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(e);
}

bool FamilyPick::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  if (k->key() != Qt::Key_F4) return false;
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (mods == Qt::ShiftModifier) returnWithFamcode();
  else returnNothing();
  return true;
}

}  // namespace vx::labels
