// Puts the four reference pages into the main form (before it opens), as pages 4 to 7.
#pragma once

namespace vx::labels {
class VelloxMain;
}

namespace vx::reference {

class PgTaxa;
class PgGenera;
class PgFamilies;
class PgCountries;

struct ReferencePages {
  PgTaxa* taxa = nullptr;
  PgGenera* genera = nullptr;
  PgFamilies* families = nullptr;
  PgCountries* countries = nullptr;
};

ReferencePages installReferencePages(labels::VelloxMain& form);

}  // namespace vx::reference
