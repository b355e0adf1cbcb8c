// The regions window: a plain table window over the regions table, titled "Regions File
// Browse. Press CTRL-W to CLOSE", shown over the program's main window rather than inside the
// main form. Every field is a column no wider than 25 characters; the rows are in the table's
// controlling order; cells are edited in place through the table model (deletion marks
// included) and go straight into the table. Ctrl+W closes it; so does the window's close box.
#pragma once

#include <QDialog>
#include <memory>

#include "data/services.h"
#include "xbase/workarea.h"

namespace Ui {
class vxregions;
}

namespace vx::kit {
class WorkAreaModel;
class WorkAreaView;
}  // namespace vx::kit

namespace vx::reference {

inline constexpr const char* kRegionsTitle = "Regions File Browse. Press CTRL-W to CLOSE";

class RegionsBrowse : public QDialog {
  Q_OBJECT
 public:
  RegionsBrowse(xbase::WorkArea& regions, data::MessageBoxes& messages, QWidget* parent = nullptr);
  ~RegionsBrowse() override;

  kit::WorkAreaView* grid() const;
  kit::WorkAreaModel* model() const { return model_.get(); }
  // The width at which every column shows without a horizontal scroll bar.
  int fittingWidth() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool close_();

  std::unique_ptr<Ui::vxregions> ui_;
  xbase::WorkArea& regions_;
  data::MessageBoxes& messages_;
  std::unique_ptr<kit::WorkAreaModel> model_;
};

}  // namespace vx::reference
