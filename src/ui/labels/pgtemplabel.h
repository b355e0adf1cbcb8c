// The Add Label page pgTempLabel (tab "Add Label", "Template Label" while the template is
// shown): the entry boxes of the label record bound to the shown record of `templabels`
// (record 1 the template, record 2 the add record, switched by PgUp and PgDn), and the buttons
// that clear, copy, append and save. The binding, checks, colours and captions are
// EntryPageBase's on the template page's site; the layout is pgtemplabel.ui.
//
// The buttons are not reached with Tab (only "Close" is): each one first stores the box being
// typed in, as the form's keys do, and gives the focus back to the family-code box.
#pragma once

#include <memory>

#include "ui/labels/entry_page_base.h"

class QWidget;

namespace Ui {
class pgTempLabel;
}

namespace vx::labels {

class VelloxMain;

inline constexpr int kAddRecordColour[3] = {12, 186, 186};
inline constexpr int kTemplateColour[3] = {128, 128, 192};

class PgTempLabel : public EntryPageBase {
  Q_OBJECT
 public:
  PgTempLabel(QWidget* page, VelloxMain& form);
  ~PgTempLabel() override;

  Ui::pgTempLabel& ui() { return *ui_; }
  // The shown record is the template (record 1), not the add record.
  bool templateShown() const;
  // The template switch: "Template ON" refills the add record from the template after
  // "Add this entry" and "Clear this Entry". On whenever the form opens; not saved.
  bool templateOn() const { return templateOn_; }

  void clearThisEntry();
  void copyFromMain();
  void addThisEntry();
  void toggleTemplate();
  void saveTemplate();
  void loadTemplate();

 protected:
  void refreshPageControls() override;
  // The county caption locks its box on a left click too.
  bool locksOnLeftClick(const std::string& controlName) const override;

 private:
  bool ask(const std::string& question, bool noIsDefault);
  void done();

  std::unique_ptr<Ui::pgTempLabel> ui_;
  bool templateOn_ = true;
};

}  // namespace vx::labels
