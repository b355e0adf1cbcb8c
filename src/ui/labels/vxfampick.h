// FamilyPick (vxfampick.ui), "Family (pick list)": a modal list of the families table from
// which the user picks the family code of the record being edited. It opens on the caller's
// record (pick_lists.h says where), and writes at most `famcode` of the current record of the
// table named by ReplaceToAlias. It has no close box; its ways out are "Return nothing" (F4)
// and "Return with FamCode" (Shift+F4), whose keys work wherever the focus is in the window.
#pragma once

#include <memory>
#include <string>

#include "ui/labels/pick_window.h"
#include "xbase/workarea.h"

namespace Ui {
class vxfampick;
}

namespace vx::kit {
class WorkAreaModel;
class WorkAreaView;
}  // namespace vx::kit

namespace vx::labels {

class FamilyPick : public PickWindow {
  Q_OBJECT
 public:
  FamilyPick(xbase::WorkAreas& areas, std::string ReplaceToAlias, QWidget* parent = nullptr);
  ~FamilyPick() override;

  // Opens the list modally over `parent` and waits until it is closed.
  static void pick(xbase::WorkAreas& areas, const std::string& ReplaceToAlias, QWidget* parent);

  const std::string& ReplaceToAlias() const { return alias_; }
  kit::WorkAreaView* grid() const;
  void returnNothing();
  void returnWithFamcode();

 protected:
  void position() override;
  bool isWindowKey(int key, Qt::KeyboardModifiers mods) const override;
  void windowKey(int key, Qt::KeyboardModifiers mods) override;

 private:
  std::unique_ptr<Ui::vxfampick> ui_;
  xbase::WorkAreas& areas_;
  std::string alias_;
  std::unique_ptr<kit::WorkAreaModel> model_;
};

}  // namespace vx::labels
