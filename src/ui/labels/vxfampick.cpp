/*
 * Lets the user choose one families row for another table's record. pick() runs the window,
 * position() places the table and the list, and the buttons and keys end in returnNothing() or
 * returnWithFamcode(). List and table share the current row, so the copy reads the table and does
 * not ask the grid.
 */
#include "ui/labels/vxfampick.h"

#include <QHeaderView>
#include <QPushButton>

#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/pick_lists.h"
#include "ui_vxfampick.h"

namespace vx::labels {

FamilyPick::FamilyPick(xbase::WorkAreas& areas, std::string ReplaceToAlias, QWidget* parent)
    : PickWindow(parent),
      ui_(std::make_unique<Ui::vxfampick>()),
      areas_(areas),
      alias_(std::move(ReplaceToAlias)) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("FamilyPick"));
  model_ = std::make_unique<kit::WorkAreaModel>(
      areas_.get("families"),
      std::vector<kit::GridColumn>{{"famcode", QStringLiteral("Famcode"), 0, {}, {}},
                                   {"family", QStringLiteral("Family"), 0, {}, {}}},
      false);
  kit::WorkAreaView* g = ui_->FamilyGrid;
  // The families table follows the list's current row: that row is what a pick copies, and
  // where the Families page opens afterwards.
  setUpGrid(g, model_.get());
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setColumnWidth(0, g->fontMetrics().horizontalAdvance(QStringLiteral("Famcode")) + 24);
  connect(ui_->btnReturnNothing, &QPushButton::clicked, this, &FamilyPick::returnNothing);
  connect(ui_->btnReturnFamcode, &QPushButton::clicked, this, &FamilyPick::returnWithFamcode);
}

// The model is destroyed with the members, while the grid lives until the base class deletes its
// children; the grid therefore lets go first.
FamilyPick::~FamilyPick() { ui_->FamilyGrid->setModel(nullptr); }

void FamilyPick::pick(xbase::WorkAreas& areas, const std::string& ReplaceToAlias, QWidget* parent) {
  // Checked before construction, because the constructor takes the families table through get().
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
  showCurrentRow(grid(), model_.get());
}

void FamilyPick::returnNothing() { done(QDialog::Rejected); }

// The copy is made before the window ends. If the target table is no longer open, nothing is
// written and the window still closes.
void FamilyPick::returnWithFamcode() {
  if (xbase::WorkArea* target = areas_.find(alias_)) pickFamily(areas_.get("families"), *target);
  done(QDialog::Accepted);
}

bool FamilyPick::isWindowKey(int key, Qt::KeyboardModifiers mods) const {
  return key == Qt::Key_F4 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
}

// isWindowKey() admits F4 alone, plain or with Shift, so the modifier is enough to choose.
void FamilyPick::windowKey(int, Qt::KeyboardModifiers mods) {
  if (mods == Qt::ShiftModifier) returnWithFamcode();
  else returnNothing();
}

}  // namespace vx::labels
