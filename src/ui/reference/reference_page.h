// What the four reference pages of the main form (Taxa, Genera, Families, Countries) share: a
// grid over one reference table, editable in place through the table model, with its
// deletion-mark column; "Record #:" and the record number; the order switch through the
// table's stored orders and "AS ENTERED"; the record navigator; the "Allow Add" switch; and the
// search box bound to the form's shared search text, which looks the text up when the box is
// left.
//
// The grid's current row and the table's current record follow each other: moving in the grid
// makes the row's record current and refreshes the page; a move made elsewhere (the navigator,
// a search, a pick list, another page positioning the table) moves the highlight on the next
// refresh. A search that runs past every key leaves the table past its end: the grid then has
// no current row and "Record #:" is blank.
//
// The page holds no state of its own but its switches: order, current row and every edit
// belong to the table.
#pragma once

#include <QObject>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ui/kit/workarea_model.h"
#include "ui/labels/form_page.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QWidget;

namespace vx::kit {
class WorkAreaView;
}

namespace vx::xbase {
class WorkArea;
}

namespace vx::labels {
class VelloxMain;
}

namespace vx::reference {

inline constexpr const char* kAllowAddNo = "Allow Add - No";
inline constexpr const char* kAllowAddYes = "Allow Add - Yes";

class ReferencePage : public QObject, public labels::FormPage {
  Q_OBJECT
 public:
  // The controls every reference page has, from its .ui.
  struct Controls {
    kit::WorkAreaView* grid = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* order = nullptr;
    QPushButton* top = nullptr;
    QPushButton* prev = nullptr;
    QPushButton* next = nullptr;
    QPushButton* bottom = nullptr;
    QLabel* recordNo = nullptr;
    QPushButton* allowAdd = nullptr;
  };
  enum class Move { First, Previous, Next, Last };

  ~ReferencePage() override;

  // FormPage.
  void refresh() override;
  bool storeFocused() override;
  const labels::EntryControl* boundControl(const QWidget*) const override { return nullptr; }
  void entered() override;

  QWidget* page() const { return page_; }
  xbase::WorkArea& table() const;
  kit::WorkAreaModel* model() const { return model_.get(); }
  kit::WorkAreaView* grid() const { return c_.grid; }
  bool addAllowed() const { return addAllowed_; }
  // The record navigator: the move, a refresh, the focus back on the grid.
  void move(Move m);
  // One step of the order switch, then the focus on the grid.
  void stepOrder();
  // The search of the box being left: the shared search text looked up in the controlling
  // order (when searchesIn() allows it), then a refresh and the focus on the grid.
  void search();

 protected:
  // `tab`: the form's page, into which the page's own widget goes; `alias`: the page's table.
  ReferencePage(QWidget* tab, labels::VelloxMain& form, std::string alias);

  // A grid column of a field, with its width at the designed size and the characters a cell
  // takes when fewer than the field's width (0: the width).
  struct ColumnDef {
    const char* field;
    const char* header;
    int width;
    int limit;
  };
  // The columns of `defs`; their designed widths are appended to `widths`.
  static std::vector<kit::GridColumn> gridColumns(std::initializer_list<ColumnDef> defs,
                                                  std::vector<int>& widths);

  // Called by the page once its .ui is set up: the grid's columns with their widths at the
  // designed size (they share the grid's width in that proportion).
  void bind(const Controls& c, std::vector<kit::GridColumn> columns, std::vector<int> widths);

  // Whether the search looks up in this order ("" for "AS ENTERED", which never does).
  virtual bool searchesIn(const std::string& order) const { return !order.empty(); }
  // The page's own controls follow the current row (after the record number and the order).
  virtual void showCurrent() {}
  // Stores the page's own box when it has the focus (the taxa note); false when refused.
  virtual bool storeOwnBox(QWidget*) { return true; }
  // A key in a cell that the page takes (F4 in "FamC."); true when taken.
  virtual bool pageCellKey(const QModelIndex&, QKeyEvent*) { return false; }
  // A change of a cell the table refused: told in a message box.
  virtual void tellWriteFailed(const kit::GridColumn* column, const std::exception& e);
  // The message when the table refuses the appended row.
  virtual std::string appendFailedMessage(const std::exception& e) const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tells `message` (stop icon) once the focus change is over and puts the focus back on `box`.
  void refuse(QWidget* box, const std::string& message);
  bool onRecord() const;

  QWidget* page_;  // the page's own widget, filling the tab
  labels::VelloxMain& form_;

 private:
  void followRecordInGrid();
  void onCurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
  bool cellKey(const QModelIndex& index, QKeyEvent* k);
  void appendRow(int column);
  bool leaveSearch(std::string* message);
  void fitColumns();

  std::string alias_;
  Controls c_;
  std::unique_ptr<kit::WorkAreaModel> model_;
  std::vector<int> widths_;
  uint32_t pointer_ = 0;    // the record the pointer column marks
  bool following_ = false;  // the grid is being moved to the record
  bool focusing_ = false;   // the grid is taking the focus
  bool suppressLeave_ = false;
  bool addAllowed_ = false;
};

}  // namespace vx::reference
