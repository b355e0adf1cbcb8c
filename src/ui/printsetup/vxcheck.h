// The window of the check before printing (interchange/batch_check.h): one line per finding,
// record number, field, what is wrong, the value and its kind (error, warning, note). A
// double-click on a line, Enter on it or "Go to Record" asks for that record on the entry
// page; the window stays open beside the form, so the curator can mend one record after the
// other, and the Print page's "Check" button fills it again.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "interchange/batch_check.h"

namespace Ui {
class vxcheck;
}

namespace vx::printsetup {

inline constexpr const char* kCheckCaption = "Check Labels Before Printing";

class VxCheck : public QDialog {
  Q_OBJECT
 public:
  explicit VxCheck(QWidget* parent = nullptr);
  ~VxCheck() override;

  void showResult(const interchange::CheckResult& result);
  Ui::vxcheck& ui() { return *ui_; }
  // The record of the selected line, 0 when none is selected.
  uint32_t selectedRecord() const;

 signals:
  void goToRecord(uint32_t recno);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void goToSelected();

  std::unique_ptr<Ui::vxcheck> ui_;
  interchange::CheckResult result_;
};

}  // namespace vx::printsetup
