// A label file of generated records with the layout and reference tables of a full label
// (heading, title, both footings, family, project), for the print benchmarks: the records,
// the configuration, and an installation on disk with a print directory holding the
// "richtext_file" definition.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "xbase/keys.h"
#include "xbase/table.h"
#include "xbase/value.h"
#include "xbase/workarea.h"

namespace vxbench {

namespace fs = std::filesystem;
namespace xbase = vx::xbase;
namespace data = vx::data;

using Row = std::vector<std::pair<std::string, xbase::Value>>;

// kGenera, kFamcodes and kFamilies run in parallel: index 4 is Salix, SALI and Salicaceae. The
// label rows, the families table and the in-memory family lookup all take eight entries as a fixed
// number, so a shorter array would be read past its end.
inline const char* const kGenera[] = {"Quercus", "Acer",   "Carex", "Rosa",
                                      "Salix",   "Betula", "Pinus", "Viola"};
inline const char* const kSpecies[] = {"alba",  "rubrum",     "lurida",  "carolina",
                                       "nigra", "papyrifera", "strobus", "sororia"};
// Each code is exactly four characters, which fills the famcode field of the families table and
// matches the four-character prefix that the in-memory lookup compares.
inline const char* const kFamcodes[] = {"FAGA", "SAPI", "CYPE", "ROSA", "SALI", "BETU", "PINA", "VIOL"};
inline const char* const kFamilies[] = {"Fagaceae",   "Sapindaceae", "Cyperaceae", "Rosaceae",
                                        "Salicaceae", "Betulaceae",  "Pinaceae",   "Violaceae"};

// One label record; `i` varies every field a label prints.
inline Row labelRow(uint32_t i) {
  // Genus and family code share k, while the species moves on only once every eight records, so
  // the names repeat after 64. For i = 10, k is 2 (Carex, CYPE) and the species index is 10 / 8 =
  // 1, rubrum.
  const int k = static_cast<int>(i % 8);
  // Records with i = 0, 3, 6 and so on are Mexican. Theirs is the one country with a row in the
  // countries table, so both a found and a missing country format get exercised.
  const bool us = i % 3 != 0;
  // The collection number is text and equals the record number when rows are appended in order
  // from i = 0. For i = 10 the row has collno 11, elevation 110 m, projectno FEC-10 and 2 sheets;
  // i = 12 gets the short note, since 12 % 4 is 0.
  Row r = {{"famcode", kFamcodes[k]},
           {"genus", kGenera[k]},
           {"species", kSpecies[(i / 8) % 8]},
           {"authority", i % 2 ? "L." : "(Michx.) Nutt."},
           {"country", us ? "UNITED STATES" : "MEXICO"},
           {"state", us ? "Ohio" : "Oaxaca"},
           {"county", us ? "Franklin" : "Ixtlan"},
           {"locality", "Along the river, " + std::to_string(i % 50) + " km N of town, on the east bank."},
           {"elevstr", std::to_string(100 + i % 900) + " m"},
           {"habitat", "Floodplain forest with Acer saccharinum and Platanus occidentalis."},
           {"pltdesc", "Tree 20 m; acorns ripening."},
           {"note", i % 4 ? "Common in the area. |DN| Keyed with the regional flora." : "Rare here."},
           {"det", "C. D. Jones"},
           {"detdate", "2019"},
           {"coll_first", "A. B."},
           {"coll_last", "Smith"},
           {"collno", std::to_string(i + 1)},
           {"collwith", "E. F. Brown"},
           {"datecoll", "12 May 2019"},
           {"common", "white oak"},
           {"latcoord", "40.12"},
           {"latns", "N"},
           {"longcoord", "83.05"},
           {"longew", "W"},
           {"datum", "WGS84"},
           {"project", "Flora of the Example County"},
           {"projectno", "FEC-" + std::to_string(i % 97)},
           {"photos", true},
           {"sheets", static_cast<int>(1 + i % 3)}};
  return r;
}

inline Row configRow() {
  // The report value has to match the base name of the definition that Installation creates in its
  // print directory. Every name here also needs an entry in configFields(), because append()
  // resolves names against the table.
  return {{"report", "richtext_file"},
          {"fampos", "A"},
          {"famalign", "L"},
          {"ffontsize", 10},
          {"epifontsty", "U"},
          {"sciwrap", "1"},
          {"detprefix", "det."},
          {"ancestpos", "C"},
          {"withprefix", "with"},
          {"cnumprefix", "#"},
          {"collrstyle", "N"},
          {"nfontsize", 10},
          {"comprefix", "Common name:"},
          {"prtcommon", true},
          {"photos", "photographs"},
          {"addmater", "Additional material:"},
          {"addseparat", ","},
          {"projpos", "B"},
          {"projfsize", 9},
          {"projstyle", "I"},
          {"projalign", "C"}};
}

inline std::vector<xbase::FieldSpec> configFields() {
  return {{"report", 'C', 50},    {"withprefix", 'C', 10}, {"detprefix", 'C', 10}, {"famalign", 'C', 1},
          {"fampos", 'C', 1},     {"comprefix", 'C', 20},  {"photos", 'C', 50},    {"addmater", 'C', 50},
          {"addseparat", 'C', 2}, {"epifontsty", 'C', 1},  {"sciwrap", 'C', 1},    {"prtcommon", 'L', 1},
          {"ffontsize", 'N', 2},  {"cnumprefix", 'C', 10}, {"nfontsize", 'N', 2},  {"collrstyle", 'C', 1},
          {"ancestpos", 'C', 1},  {"projalign", 'C', 1},   {"projfsize", 'N', 2},  {"projstyle", 'C', 1},
          {"projpos", 'C', 1}};
}

inline void append(xbase::Table& t, const Row& row) {
  std::vector<std::pair<int, xbase::Value>> values;
  // Names are resolved to field numbers for each row, so a row may list its fields in any order
  // and leave some out. An empty row passes no values and still adds a record.
  for (const auto& [name, v] : row) values.emplace_back(t.requireField(name), v);
  t.append(values);
}

// The returned area belongs to `areas`, so the reference is good only while the area stays there.
// Later code finds the same area by its alias.
inline xbase::WorkArea& addTable(xbase::WorkAreas& areas, const fs::path& dbf, const std::string& alias,
                                 const std::vector<xbase::FieldSpec>& fields, const std::vector<Row>& rows,
                                 const std::vector<xbase::OrderDef>& orders = {}) {
  // Records first, orders built afterwards in one pass each.
  xbase::WorkArea& a = areas.add(xbase::WorkArea::create(dbf, alias, fields));
  // Row order decides the record numbers: the first row becomes record 1, which the callers that
  // later go to record 2 rely on.
  for (const Row& r : rows) append(a.table(), r);
  for (const auto& o : orders) a.buildOrder(o);
  a.goTop();
  return a;
}

// A 100,000-record label file with the layout and reference tables, made once.
struct Installation {
  // The destructor deletes this directory with everything in it, so it must stay a directory made
  // for this object alone.
  fs::path root;
  xbase::WorkAreas areas;

  explicit Installation(uint32_t records) {
    // The random suffix keeps runs on one machine from sharing a directory.
    root = fs::temp_directory_path() / ("vx_print_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "print");
    // Print runs get this directory for their RTF output, and the raw write benchmark puts its
    // file here too, so it must exist before either starts.
    fs::create_directories(root / "printrtf");
    {
      // The enclosing block ends the table's lifetime before a print run can look for the
      // definition.
      auto frx =
          xbase::Table::create(root / "print" / "richtext_file.frx", {{"OBJTYPE", 'N', 2}, {"EXPR", 'M', 4}});
      append(*frx, {{"OBJTYPE", 1}});
    }
    addTable(areas, root / "vxprtconfig.dbf", "prtconfig", configFields(), {configRow()});
    // Record 1 is left blank on purpose and the heading goes in record 2, the record number the
    // in-memory benchmark also gives its heading.
    addTable(areas, root / "vxheadings.dbf", "headings",
             {{"header", 'M', 4},
              {"fontsize", 'N', 2},
              {"fontstyle", 'C', 1},
              {"align", 'C', 1},
              {"spaceafter", 'N', 3},
              {"seplinewn", 'N', 2}},
             {{},
              {{"header", "HERBARIUM OF THE EXAMPLE COLLEGE"},
               {"fontsize", 10},
               {"fontstyle", "B"},
               {"align", "C"},
               {"seplinewn", 10}}});
    addTable(areas, root / "vxtitles.dbf", "titles",
             {{"title", 'M', 4},
              {"alttitle", 'M', 4},
              {"fontsize", 'N', 2},
              {"fontstyle", 'C', 1},
              {"align", 'C', 1},
              {"spaceafter", 'N', 3}},
             {{},
              {{"title", "PLANTS OF *"},
               {"fontsize", 12},
               {"fontstyle", "B"},
               {"align", "C"},
               {"spaceafter", 60}}});
    // Both footing tables share this structure; each row sets only the fields it needs.
    const std::vector<xbase::FieldSpec> footing = {{"footer", 'M', 4},     {"fontsize", 'N', 2},
                                                   {"fontstyle", 'C', 1},  {"align", 'C', 1},
                                                   {"spacebefor", 'N', 3}, {"seplinewn", 'N', 2}};
    addTable(areas, root / "VXFootingsPr.dbf", "footingspr", footing,
             {{},
              {{"footer", "Flora of the Example County project"},
               {"fontsize", 8},
               {"align", "C"},
               {"seplinewn", 10}}});
    addTable(areas, root / "VXFootingsIn.dbf", "footingsin", footing,
             {{},
              {{"footer", "Herbarium of the Example College"},
               {"fontsize", 8},
               {"fontstyle", "I"},
               {"align", "R"}}});
    // addTable() leaves each area at the top, which here is the blank record. Without this step
    // the layout tables would stand on empty text when labels are composed.
    for (const char* alias : {"headings", "titles", "footingspr", "footingsin"}) areas.get(alias).go(2);

    std::vector<Row> families;
    for (int k = 0; k < 8; ++k) families.push_back({{"famcode", kFamcodes[k]}, {"family", kFamilies[k]}});
    addTable(areas, root / "vxfamily.dbf", "families", {{"famcode", 'C', 4}, {"family", 'C', 22}}, families,
             {xbase::orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr)});
    // UNITED STATES has no row, so about two labels in three look for a country that is not there.
    addTable(areas, root / "vxcountry.dbf", "countries",
             {{"country", 'C', 30}, {"statefmt", 'C', 25}, {"countyfmt", 'C', 25}},
             {{{"country", "MEXICO"}, {"statefmt", "Edo. *"}, {"countyfmt", "Mpio. *"}}},
             {xbase::orderDef("country", xbase::kCountriesCountryKeyExpr, "", true)});

    std::vector<Row> labels;
    labels.reserve(records);
    for (uint32_t i = 0; i < records; ++i) labels.push_back(labelRow(i));
    // With rows appended in order, the last record number equals `records`, the upper limit the
    // print run sets in its criteria.
    addTable(areas, root / "herb.vxw", "labels", data::labelFields(), labels, data::labelOrders());
  }
  ~Installation() {
    // Files are closed before they are deleted, since some platforms refuse to remove open ones;
    // left to the member's own destructor, closing would come after the removal.
    areas.closeAll();
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing, which would end
    // the program from inside a destructor.
    fs::remove_all(root, ec);
  }
};

}  // namespace vxbench
