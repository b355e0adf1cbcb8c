// What the two pick list windows (FamilyPick, TaxaPick) share: a modal window without a close
// box, left only by its own ways out; the window sees every key before its controls do, since
// its keys work wherever the focus is, the grid's cell editor included; it opens on the
// caller's record each time it becomes the active window; and its grid follows the table the
// list is over.
#pragma once

#include <QDialog>

#include "xbase/workarea.h"

namespace vx::kit {
class WorkAreaModel;
class WorkAreaView;
}  // namespace vx::kit

namespace vx::labels {

class PickWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PickWindow(QWidget* parent);
  ~PickWindow() override;

 public slots:
  // Escape and the window manager's close do nothing: the list is left by its own ways.
  void reject() override {}

 protected:
  // Where the list opens on the caller's record; focuses the list.
  virtual void position() = 0;
  // Whether becoming the active window again may move the list (not in the middle of an edit).
  virtual bool mayReposition() const { return true; }
  // A key of the window's own (F4 and the like): whether it is one, and acting on it.
  virtual bool isWindowKey(int key, Qt::KeyboardModifiers mods) const = 0;
  virtual void windowKey(int key, Qt::KeyboardModifiers mods) = 0;

  // The list's grid over the model: whole rows selected, one at a time, no row header, the
  // last column taking the room left. The grid's current row becomes the table's current
  // record whenever the user moves it (connected before the window's own reactions to a
  // move).
  static void setUpGrid(kit::WorkAreaView* grid, kit::WorkAreaModel* model);
  // Shows the table's current record as the grid's current row (none past the end), without
  // moving the table again, and puts the focus on the grid.
  static void showCurrentRow(kit::WorkAreaView* grid, kit::WorkAreaModel* model, int column = 0);

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
};

}  // namespace vx::labels
