// The labels browse page pgLabelsBrow (tab "Labels File Browse Page"): the label file as a
// grid in its current order, editable in place, with the other fields of the current row's
// record in boxes under it. The layout is pglabelsbrow.ui; this class binds the grid's columns
// and the boxes to the label fields and runs the field rules (field_rules.h) on the grid's
// cells (EditSite::BrowseGrid) and on the boxes (EditSite::BrowseBox).
//
// The grid's highlighted row and the label table's current record follow each other: moving
// in the grid makes the row's record current and refreshes the page; a move made elsewhere
// (PgDn in a box, the navigator, a quick search) moves the highlight on the next refresh.
//
// The form-level keys are on only while a box under the grid has the focus, so that PgUp and
// PgDn there move through the records (the focus stays in the box) and in the grid scroll it.
#pragma once

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/labels/entry_controls.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/form_page.h"

class QKeyEvent;
class QModelIndex;
class QWidget;

namespace Ui {
class pgLabelsBrow;
}

namespace vx::kit {
class WorkAreaModel;
class WorkAreaView;
}  // namespace vx::kit

namespace vx::labels {

class VelloxMain;

// The captions the browse page's help line and right-click message show.
inline constexpr const char* kBrowseHelpLine =
    "PgDn:next | PgUp:prev. |  clicking column left of fam. marks for deletion | ";
inline constexpr const char* kBrowseShortcutsMessage = "Shortcut keys:\nPgUp: PgDn";
inline constexpr const char* kBrowseShortcutsTitle = "Shortcut Keys";

// The boxes under the grid, in the page's order (their Tab order).
const std::vector<EntryControl>& browseBoxControls();

class PgLabelsBrow : public QObject, public FormPage {
  Q_OBJECT
 public:
  PgLabelsBrow(QWidget* page, VelloxMain& form);
  ~PgLabelsBrow() override;

  QWidget* page() const { return page_; }
  Ui::pgLabelsBrow& ui() { return *ui_; }
  kit::WorkAreaView* grid() const;
  kit::WorkAreaModel* model() const { return model_.get(); }
  // The grid column of a label field, or -1.
  int gridColumn(std::string_view field) const;
  // The box of a control name (any letter case), or null.
  QWidget* control(const QString& name) const;

  // FormPage.
  void refresh() override;
  bool storeFocused() override;
  const EntryControl* boundControl(const QWidget* w) const override;
  void entered() override;

  // The family pick list, when it exists: F4 in a "Fam." cell calls it.
  std::function<void()> familyPickList;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildGrid();
  void bindBoxes();
  void showRecord();
  void followRecordInGrid();
  void onCurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
  bool cellKey(const QModelIndex& index, QKeyEvent* k);
  bool leaveBox(QWidget* box, std::string* message);
  void refocus(QWidget* box, const std::string& message);
  void fitColumns();
  bool onRecord() const;

  QWidget* page_;
  VelloxMain& form_;
  std::unique_ptr<Ui::pgLabelsBrow> ui_;
  std::unique_ptr<kit::WorkAreaModel> model_;
  std::vector<int> designedWidths_;  // per grid column, at the designed size
  QHash<QString, QWidget*> byName_;  // lower-cased control name -> box
  QHash<const QWidget*, const EntryControl*> bound_;
  uint32_t pointer_ = 0;    // the record the pointer column marks
  bool following_ = false;  // the grid is being moved to the record
  bool suppressLeave_ = false;
};

}  // namespace vx::labels
