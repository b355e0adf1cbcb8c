/*
 * Sets up the countries grid on top of ReferencePage and adds two things to it: its own wording
 * for key violations, and a modal window on the regions table. Storing, moving and searching stay
 * with the base class, which calls back into the overrides here. showRegions() first stores what
 * is being typed, then blocks until the window closes, and then enters the page again so that its
 * rows are read anew.
 */
#include "ui/reference/pgcountries.h"

#include <QPushButton>
#include <QTimer>

#include "ui/kit/workarea_view.h"
#include "ui/labels/velloxmain.h"
#include "ui/reference/vxregions.h"
#include "ui_pgcountries.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"

namespace vx::reference {

PgCountries::PgCountries(QWidget* tab, labels::VelloxMain& form)
    : ReferencePage(tab, form, "countries"), ui_(std::make_unique<Ui::pgcountries>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgCountriesPage"));
  Ui::pgcountries& u = *ui_;
  std::vector<int> widths;
  std::vector<kit::GridColumn> cols = gridColumns({{"country", "Country", 180, 30},
                                                   {"statediv", "State Division", 180, 45},
                                                   {"statefmt", "State Formatting", 140, 25},
                                                   {"countydiv", "County Division", 140, 25},
                                                   {"countyfmt", "County Formatting", 140, 25}},
                                                  widths);
  bind({u.CountryGrid, u.Text1, u.OrderLabel, u.btnTop, u.btnPrev, u.btnNext, u.btnBottom, u.nRecordNo,
        u.Command1},
       std::move(cols), std::move(widths));
  u.CountryGrid->setAccessibleName(QStringLiteral("Countries"));
  connect(u.btnRegions, &QPushButton::clicked, this, [this] { showRegions(); });
}

PgCountries::~PgCountries() = default;

bool PgCountries::searchesIn(const std::string& order) const {
  // Lower-cased first, so the letter case of the order's name does not matter. In another order
  // the base class keeps the search text but does not seek.
  return xbase::cp1252::lower(order) == "country";
}

void PgCountries::tellWriteFailed(const kit::GridColumn* column, const std::exception& e) {
  // The duplicate message needs both a column and a key violation; other failures get the general
  // message of the base class.
  if (column && dynamic_cast<const xbase::KeyViolation*>(&e)) {
    grid()->tellLater(kDuplicateCountryMessage);
    return;
  }
  ReferencePage::tellWriteFailed(column, e);
}

std::string PgCountries::appendFailedMessage(const std::exception& e) const {
  if (dynamic_cast<const xbase::KeyViolation*>(&e)) return kDuplicateEmptyCountryMessage;
  return ReferencePage::appendFailedMessage(e);
}

void PgCountries::showRegions() {
  // A refused entry stops here, with the regions window unopened.
  if (!storeFocused()) return;
  xbase::WorkArea* regions = form_.areas().find("regions");
  if (!regions) return;
  {
    // Over the program's main window, not inside the form.
    RegionsBrowse w(*regions, form_.services().messages, page_->window());
    const QRect area = page_->window()->geometry();
    // The window stays inside the main window: with one of 1000 by 700 it gets at most 960 by 620.
    // The height stops growing at 640, reached when the main window is 720 high.
    w.resize(std::min(area.width() - 40, w.fittingWidth()), std::min(area.height() - 80, 640));
    if (regionsShown) {
      QPointer<RegionsBrowse> p(&w);
      // The timer fires inside the event loop of exec() below, when the window is up. The QPointer
      // turns null if the window has gone before that.
      QTimer::singleShot(0, this, [this, p] {
        if (p) regionsShown(p);
      });
    }
    w.exec();
  }
  // The countries table is the page's table again.
  entered();
}

}  // namespace vx::reference
