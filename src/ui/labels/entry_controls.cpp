/*
 * Supplies the table that ties each label box to its field, caption and input rules, a variant of
 * it for the template page, and a search by control name. Each table is built at its first use and
 * then handed out by const reference, so pointers into it stay good while the program runs. The
 * template table starts as a copy of the label table, so a control added there reaches both pages.
 * The order of the rows is data in itself, as lock lists are written in it.
 */
#include "ui/labels/entry_controls.h"

#include "data/file_system.h"

namespace vx::labels {

const std::vector<EntryControl>& labelEntryControls() {
  using K = ControlKind;
  // The defaults let a plain text row stop after its kind. A row with a pick list must spell out
  // the 0 and false before it, and a number row gives its digits and selection: geouncert takes up
  // to four digits and is selected on entry.
  auto C = [](std::string name, std::string field, std::string caption, K kind, int maxLength = 0,
              bool selectOnEntry = false, std::string pick = {}) {
    return EntryControl{std::move(name), std::move(field), std::move(caption), kind,
                        maxLength,       selectOnEntry,    std::move(pick)};
  };
  // The first text of a row must match the widget's object name letter for letter, case included:
  // EntryPageBase::bind searches by it and passes over a row whose widget it does not find. The
  // field may be named differently, as "latitude" is bound to latcoord. Captions do not identify a
  // row, since "Authority" stands in three of them. The empty caption of utmns is covered by the
  // caption of utmzone, which serves both boxes.
  static const std::vector<EntryControl> controls = {
      // Name block.
      C("FAMCODE", "famcode", "Fam.C.", K::Text),
      C("Fammodif", "fammodif", "MODIFIER->Fam.", K::Text),
      C("gnmodif", "gnmodif", "Genus", K::Text),
      C("GENUS", "genus", "Genus", K::Text, 0, false, "Genus"),
      C("spmodif", "spmodif", "Species", K::Text),
      C("SPECIES", "species", "Species", K::Text, 0, false, "Species"),
      C("AUTHORITY", "authority", "Authority", K::Text, 0, false, "Authority"),
      C("rank1", "rank1", "Rank1", K::Text, 0, false, "Rank1"),
      C("Infra1", "infra1", "Infraspecific 1", K::Text, 0, false, "Infra1"),
      C("infra1auth", "infra1auth", "Authority", K::Text, 0, false, "Infra1Auth"),
      C("rank2", "rank2", "Rank2", K::Text, 0, false, "Rank2"),
      C("infra2", "infra2", "Infraspecific 2", K::Text, 0, false, "Infra2"),
      C("infra2auth", "infra2auth", "Authority", K::Text, 0, false, "Infra2Auth"),
      C("DET", "det", "Det.", K::Text),
      C("detdate", "detdate", "Det. Date", K::Text),
      C("common", "common", "Common", K::Text),
      // Place block.
      C("COUNTRY", "country", "Country", K::Text),
      C("STATE", "state", "", K::Text),
      C("COUNTY", "county", "", K::Text),
      C("locname", "locname", "Locality Name (don't repeat in locality)", K::Text),
      C("LOCALITY", "locality", "Locality", K::Memo),
      C("latitude", "latcoord", "Latitude", K::Text),
      C("latns", "latns", "NS", K::Text),
      C("Longitude", "longcoord", "Long.", K::Text),
      C("longew", "longew", "EW", K::Text),
      C("Datum", "datum", "Datum", K::Text),
      C("geouncert", "geouncert", "Uncert.", K::Number, 4, true),
      C("utmzone", "utmzone", "UTM Zone # / NS", K::Text),
      C("utmns", "utmns", "", K::Text),
      C("utmeast", "utmeast", "Easting", K::Text),
      C("utmnorth", "utmnorth", "Northing", K::Text),
      C("str", "str", "Sec.TR", K::Text),
      C("Elevstr", "elevstr", "Elev.", K::Text),
      C("HABITAT", "habitat", "Habitat", K::Memo),
      C("PLTDESC", "pltdesc", "Plant Description", K::Memo),
      C("origin", "origin", "Origin (source)", K::Memo),
      // Collection block.
      C("REPROSTAT", "reprostat", "Repro. St.", K::Text),
      C("CollectorFirst", "coll_first", "Collector First", K::Text),
      C("CollectorLast", "coll_last", "Collector Last", K::Text),
      C("COLLNO", "collno", "Coll. #", K::Text),
      C("COLLWITH", "collwith", "Coll. With", K::Text),
      C("DATECOLL", "datecoll", "Date Coll.", K::Text),
      C("SHEETS", "sheets", "# Labels", K::Number, 2, true),
      C("CATALOGNO", "catalogno", "Catalog No.", K::Text),
      // Specimen flags.
      C("chkCultCode", "cultcode", "Cult.?", K::Check),
      C("chkFieldAlc", "fieldalc", "Field Prsv.", K::Check),
      C("chkPhotos", "photos", "Photos", K::Check),
      C("chkDNA", "dna", "DNA", K::Check),
      C("chkSpirit", "spirit", "Spirit", K::Check),
      C("chkWood", "wood", "Wood", K::Check),
      C("chkLiving", "living", "Living", K::Check),
      // Notes and status.
      C("NOTE", "note", "Notes", K::Memo),
      C("project", "project", "Project:", K::Memo),
      C("projectno", "projectno", "#", K::Text),
      C("txtpermit", "permit", "Permit", K::Memo),
      C("PROOFED", "proofed", "Proofed", K::Text),
      C("Set", "set", "Set", K::Text),
  };
  return controls;
}

const std::vector<EntryControl>& templateEntryControls() {
  static const std::vector<EntryControl> controls = [] {
    // A copy, so the changed captions do not show up on the entry page.
    std::vector<EntryControl> c = labelEntryControls();
    for (EntryControl& e : c) {
      // These compares respect case, so the names must be spelled as in the table above; a renamed
      // row would silently keep the entry page's caption.
      if (e.name == "Fammodif") e.caption = "MODIFIER-> Fam.";
      if (e.name == "locname") e.caption = "Locality Name  (don't repeat in locality)";
    }
    return c;
  }();
  return controls;
}

// Both sides are folded to lower case, so "genus" finds "GENUS". Names must therefore differ by
// more than case, or the later row could not be reached. The search runs over the label table, so
// the caption found is the entry page's spelling.
const EntryControl* findEntryControl(std::string_view name) {
  const std::string folded = data::AsciiLower(std::string(name));
  for (const EntryControl& c : labelEntryControls())
    if (data::AsciiLower(c.name) == folded) return &c;
  return nullptr;
}

}  // namespace vx::labels
