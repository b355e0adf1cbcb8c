// The Countries page pgCountries (tab "Countries"): the countries table in CountryGrid, and
// "Regions", which opens the regions window (vxregions.h) and waits until Ctrl+W closes it. The
// layout is pgcountries.ui.
//
// The country order admits each name once, ignoring case: a name that another row has already
// is refused when its cell is left, with a message, and the cell shows the stored name again;
// nothing reaches the table or its index. An appended row is an empty name too, so a second
// empty row is refused the same way.
#pragma once

#include <functional>
#include <memory>

#include "ui/reference/reference_page.h"

namespace Ui {
class pgcountries;
}

namespace vx::reference {

inline constexpr const char* kDuplicateCountryMessage =
    "Another row of the country table already has this country name (names that differ only "
    "in letter case are the same name). The change was not stored.";
inline constexpr const char* kDuplicateEmptyCountryMessage =
    "Another row of the country table has an empty country name. Fill in that row's name "
    "before adding a new row.";

class PgCountries : public ReferencePage {
  Q_OBJECT
 public:
  PgCountries(QWidget* tab, labels::VelloxMain& form);
  ~PgCountries() override;

  Ui::pgcountries& ui() { return *ui_; }
  // "Regions": the regions window, until it is closed; then the countries table again.
  void showRegions();
  // Called with the window once it is up (tests drive it from here).
  std::function<void(QWidget* window)> regionsShown;

 protected:
  bool searchesIn(const std::string& order) const override;
  void tellWriteFailed(const kit::GridColumn* column, const std::exception& e) override;
  std::string appendFailedMessage(const std::exception& e) const override;

 private:
  std::unique_ptr<Ui::pgcountries> ui_;
};

}  // namespace vx::reference
