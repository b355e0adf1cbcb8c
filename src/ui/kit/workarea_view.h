// The grid over a WorkAreaModel, with the editing rules every grid of the program shares:
//
// - a cell's editor takes no more characters than the column's input limit (digits only in a
//   number column);
// - a cell is left (Tab, Enter, the arrow and page keys, a click elsewhere) only when the model
//   accepts its text: a refused text is told through `onRefused`, the editor stays open with
//   the text as typed and keeps the focus;
// - a click anywhere in a deletion-mark cell toggles the mark (not only on the box);
// - the caller's `cellKey` sees every key pressed in a cell, whether it is being edited or
//   not, before the grid does (Ctrl+P, F4 and the like).
//
// A write the table refuses (see workarea_model.h) is told through `onRefused` as well, and the
// cell shows the stored value.
//
// While a message box is up the editor keeps its text and stays open: the focus it lost to the
// box is not a leaving.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;

namespace vx::kit {

class WorkAreaModel;
class WorkAreaView;

// What a write the table refused is told with, followed by the table's reason.
inline constexpr const char* kWriteFailedPrefix = "The change could not be stored: ";

class WorkAreaDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit WorkAreaDelegate(WorkAreaView* view);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  WorkAreaView* view_;
};

class WorkAreaView : public QTableView {
  Q_OBJECT
 public:
  explicit WorkAreaView(QWidget* parent = nullptr);

  void setWorkAreaModel(WorkAreaModel* model);
  WorkAreaModel* workAreaModel() const { return model_; }

  // A message refusing a cell's text (core text, Windows-1252).
  std::function<void(const std::string& message)> onRefused;
  // A key pressed in a cell (being edited or not); true when taken.
  std::function<bool(const QModelIndex& index, QKeyEvent* key)> cellKey;

  // The open editor, or null.
  QWidget* openEditor() const;
  QModelIndex editedIndex() const { return edited_; }
  // Leaves the open editor, if any: stores its text (`leftByF4`: for a pick list) and closes
  // it. False when the text is refused (told, and the editor keeps the focus).
  bool finishEditing(bool leftByF4 = false);
  // Closes the open editor without storing what was typed.
  void cancelEditing();
  // Whether the editor's text may leave it; tells the refusal when not.
  bool mayLeave(QWidget* editor);
  // The look of the pages' grids: a narrow record-pointer column with its marker centred, and
  // columns that only the program sizes (fitColumns).
  void usePageGridLook();
  // The data columns share what `markWidth` (the deletion-mark column, when there is one)
  // leaves of the viewport's width, in the proportions of `designedWidths` (one per data
  // column): no horizontal scroll bar at any size.
  void fitColumns(const std::vector<int>& designedWidths, int markWidth);
  // Tells `message` through onRefused once the event being delivered is over.
  void tellLater(const std::string& message);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class WorkAreaDelegate;
  void refused(QWidget* editor, const std::string& message);

  WorkAreaModel* model_ = nullptr;
  WorkAreaDelegate* delegate_ = nullptr;
  QPointer<QWidget> editor_;
  QPersistentModelIndex edited_;
  // A leaving was refused during the event being delivered: the click that caused it must not
  // go on to move the current cell.
  bool justRefused_ = false;
};

}  // namespace vx::kit
