#include "mkpdata/layouts.h"

namespace vx::mkpdata {

// Widths, where the table definitions leave them open:
// - fields that a look-up joins with label fields, and the twelve name fields that the taxon
//   pick list copies into a label, have the widths of those label fields, so nothing copied is
//   cut and every label value has room in the list;
// - fields with an editor take the length the editor accepts (families: family 22, apgorder
//   25; countries: statediv 45, countydiv 25; print configuration: the "up to n" of its panel);
// - the rest are sized for what they hold: a family code (altfamcode C(4)), the one-character
//   second part of the standard number (famcol), a report file name (report C(50)), a name
//   status and editor's initials (C(10) each), heading, title and footing texts as memos
//   because their editors are multi-line and a line break in them prints as a line break.
const std::vector<TableLayout>& installedTables() {
  static const std::vector<TableLayout> tables = {
      {"vxtaxa.dbf",
       "taxa.csv",
       {{"famcode", 'C', 4},
        {"gnmodif", 'C', 7},
        {"genus", 'C', 22},
        {"spmodif", 'C', 7},
        {"species", 'C', 22},
        {"authority", 'C', 200},
        {"rank1", 'C', 7},
        {"infra1", 'C', 50},
        {"infra1auth", 'C', 80},
        {"rank2", 'C', 7},
        {"infra2", 'C', 22},
        {"infra2auth", 'C', 80},
        {"namestat", 'C', 10},
        {"editdate", 'D', 8},
        {"editor", 'C', 10},
        {"note", 'M', 4}}},
      {"vxgenera.dbf", "genera.csv", {{"genus", 'C', 22}, {"famapg", 'C', 4}}},
      {"vxfamily.dbf",
       "families.csv",
       {{"famcode", 'C', 4},
        {"family", 'C', 22},
        {"altfamcode", 'C', 4},
        {"famstd", 'C', 4},
        {"famcol", 'C', 1},
        {"apgorder", 'C', 25}}},
      {"vxcountry.dbf",
       "countries.csv",
       {{"country", 'C', 30},
        {"statediv", 'C', 45},
        {"statefmt", 'C', 25},
        {"countydiv", 'C', 25},
        {"countyfmt", 'C', 25}}},
      // Not one of the tables the program opens with the label file: the Darwin Core export
      // and the check before printing read it when they run.
      {"vxcountrybox.dbf",
       "countryboxes.csv",
       {{"country", 'C', 30},
        {"iso2", 'C', 2},
        {"hasbox", 'L', 1},
        {"minlat", 'N', 11, 6},
        {"maxlat", 'N', 11, 6},
        {"minlon", 'N', 11, 6},
        {"maxlon", 'N', 11, 6},
        {"wraps", 'L', 1}}},
      {"vxregions.dbf",
       "regions.csv",
       {{"iso2let", 'C', 2}, {"country", 'C', 30}, {"statename", 'C', 45}, {"countyname", 'C', 45}}},
      // The fields that the opening adds to tables of earlier versions stand after the others,
      // in the order of those steps, as they do in a migrated table.
      {"vxprtconfig.dbf",
       "prtconfig.csv",
       {{"report", 'C', 50},     {"collprefix", 'C', 10}, {"withprefix", 'C', 10}, {"detprefix", 'C', 10},
        {"famprefix", 'C', 2},   {"famsuffix", 'C', 2},   {"famalign", 'C', 1},    {"fampos", 'C', 1},
        {"comprefix", 'C', 20},  {"com2prefix", 'C', 20}, {"fieldalc", 'C', 50},   {"photos", 'C', 50},
        {"dna", 'C', 50},        {"spirit", 'C', 50},     {"wood", 'C', 50},       {"living", 'C', 50},
        {"addmater", 'C', 50},   {"addseparat", 'C', 2},  {"taxfontsty", 'C', 1},  {"epifontsty", 'C', 1},
        {"sciwrap", 'C', 1},     {"prtcommon", 'L', 1},   {"ffontsize", 'N', 2},   {"repo_type", 'C', 1},
        {"cnumprefix", 'C', 10}, {"cnumnone", 'C', 10},   {"nfontsize", 'N', 2},   {"nspbefore", 'N', 3},
        {"collrstyle", 'C', 1},  {"ancestpos", 'C', 1},   {"geouncpfx", 'C', 20},  {"projalign", 'C', 1},
        {"projfsize", 'N', 2},   {"projstyle", 'C', 1},   {"projpos", 'C', 1},     {"projspbef", 'N', 3},
        {"projspaft", 'N', 3},   {"projseplaw", 'N', 2},  {"projseplbw", 'N', 2},  {"codekind", 'C', 1},
        {"codepos", 'C', 1},     {"codemodule", 'N', 3},  {"codeheight", 'N', 2},  {"cutmarks", 'L', 1},
        {"colrule", 'L', 1}}},
      {"vxheadings.dbf",
       "headings.csv",
       {{"header", 'M', 4},
        {"fontsize", 'N', 2},
        {"fontstyle", 'C', 1},
        {"spaceafter", 'N', 3},
        {"align", 'C', 1},
        {"seplinewn", 'N', 2},
        {"seplinesp", 'N', 2},
        {"shading", 'N', 4}}},
      {"vxtitles.dbf",
       "titles.csv",
       {{"title", 'M', 4},
        {"alttitle", 'M', 4},
        {"fontsize", 'N', 2},
        {"fontstyle", 'C', 1},
        {"spacebefor", 'N', 3},
        {"align", 'C', 1},
        {"spaceafter", 'N', 3}}},
      {"VXFootingsPr.dbf",
       "footingspr.csv",
       {{"footer", 'M', 4},
        {"fontsize", 'N', 2},
        {"fontstyle", 'C', 1},
        {"spacebefor", 'N', 3},
        {"align", 'C', 1},
        {"spaceafter", 'N', 3},
        {"seplinewn", 'N', 2},
        {"seplinesp", 'N', 2}}},
      {"VXFootingsIn.dbf",
       "footingsin.csv",
       {{"footer", 'M', 4},
        {"fontsize", 'N', 2},
        {"fontstyle", 'C', 1},
        {"spacebefor", 'N', 3},
        {"align", 'C', 1},
        {"seplinewn", 'N', 2},
        {"seplinesp", 'N', 2}}},
  };
  return tables;
}

}  // namespace vx::mkpdata
