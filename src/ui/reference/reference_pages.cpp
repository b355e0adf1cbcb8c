/*
 * Builds a page object for each of the four reference tables that the form has open and hands it
 * to the form under its page number. A page that was not built stays null in the returned struct,
 * so callers test each pointer before using it.
 */
#include "ui/reference/reference_pages.h"

#include <QTabWidget>

#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui/labels/vxfampick.h"
#include "ui/reference/pgcountries.h"
#include "ui/reference/pgfamilies.h"
#include "ui/reference/pgtaxa.h"

namespace vx::reference {

ReferencePages installReferencePages(labels::VelloxMain& form) {
  namespace page = labels::page;
  // Page numbers count from 1 and tab indexes from 0, so page 4 is widget 3.
  auto tab = [&](int p) { return form.pageFrame()->widget(p - 1); };
  ReferencePages r;
  // A page whose table is not open (a tree without it) stays the form's placeholder.
  if (form.areas().find("taxa")) {
    r.taxa = new PgTaxa(tab(page::Taxa), form);
    r.taxa->familyPickList = [&form] { labels::FamilyPick::pick(form.areas(), "taxa", &form); };
    form.setPage(page::Taxa, r.taxa);
  }
  if (form.areas().find("genera")) {
    r.genera = new PgGenera(tab(page::Genera), form);
    form.setPage(page::Genera, r.genera);
  }
  if (form.areas().find("families")) {
    r.families = new PgFamilies(tab(page::Families), form);
    form.setPage(page::Families, r.families);
  }
  if (form.areas().find("countries")) {
    r.countries = new PgCountries(tab(page::Countries), form);
    form.setPage(page::Countries, r.countries);
  }
  return r;
}

}  // namespace vx::reference
