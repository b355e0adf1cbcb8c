// The Taxa page pgTaxa (tab "Taxa"): the taxa table in TaxaGrid, its fifteen fields editable in
// place; the family code checked when its cell is left, and F4 there opening the family pick
// list on the current taxon; the note of the current taxon in NOTE with its hint; the five
// name look-ups of the current taxon. The layout is pgtaxa.ui.
#pragma once

#include <QHash>
#include <functional>
#include <memory>

#include "ui/labels/lookups.h"
#include "ui/reference/reference_page.h"

namespace Ui {
class pgtaxa;
}

namespace vx::reference {

// The hint under the note box.
inline constexpr const char* kTaxaNoteHint =
    "Tags: |DN| det. note; |CN| common names (separate with semi-colon). All other notes "
    "should precede these.";

class PgTaxa : public ReferencePage {
  Q_OBJECT
 public:
  PgTaxa(QWidget* tab, labels::VelloxMain& form);
  ~PgTaxa() override;

  Ui::pgtaxa& ui() { return *ui_; }
  // The family pick list on the current taxon: F4 in "FamC." calls it.
  std::function<void()> familyPickList;
  // The look-up of a link, made with the current taxon's genus and species.
  void openLookup(labels::Lookup l);

 protected:
  void showCurrent() override;
  bool storeOwnBox(QWidget* w) override;
  bool pageCellKey(const QModelIndex& index, QKeyEvent* k) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool leaveNote(std::string* message);

  std::unique_ptr<Ui::pgtaxa> ui_;
  QHash<const QWidget*, labels::Lookup> links_;
};

}  // namespace vx::reference
