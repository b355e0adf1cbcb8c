// The label entry page pgLabels (tab "Labels File Edit Page"): one record of the label file,
// every field in its own box, stored when the box is left. The page's layout is pglabels.ui;
// the binding, checks, colours and captions are EntryPageBase's (entry_page_base.h), on the
// current record of `labels`; this class adds the record controls (record number, order
// caption, deleted indicator) and the quick search.
#pragma once

#include <memory>

#include "ui/labels/entry_page_base.h"

class QWidget;

namespace Ui {
class pgLabels;
}

namespace vx::labels {

class VelloxMain;

class PgLabels : public EntryPageBase {
  Q_OBJECT
 public:
  // Lays the page out on `page` (the Pageframe1 page of that name).
  PgLabels(QWidget* page, VelloxMain& form);
  ~PgLabels() override;

  Ui::pgLabels& ui() { return *ui_; }
  bool isQuickSearch(const QWidget* w) const;
  // The quick-search box stores the shared search text; every other box is an entry box.
  bool leaveBox(QWidget* box, bool byF4, std::string* message) override;

 protected:
  void refreshPageControls() override;
  void boxLeft(QWidget* box) override;
  // A right-click on the elevation box locks it.
  bool locksOnBoxRightClick(const std::string& controlName) const override;

 private:
  std::unique_ptr<Ui::pgLabels> ui_;
};

}  // namespace vx::labels
