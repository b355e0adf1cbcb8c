// Open tables for the print run: a label file with its five orders, small layout and reference
// tables written with the engine, and report definitions, all in a temporary installation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "support/test_support.h"
#include "xbase/keys.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace vx::print::testing {

namespace fs = std::filesystem;
using Row = std::vector<std::pair<std::string, xbase::Value>>;

// The random number in the name keeps runs that overlap, or tests given the same `name`, out of
// each other's files. Anything already under that name is removed first, so the directory starts
// empty. Removing it afterwards is left to the caller.
inline fs::path freshDir(const std::string& name) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("vx_print_" + name + "_" + std::to_string(rd()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Turns field names into the table's field numbers, so rows may name their fields in any order and
// leave some out. Returns the new record's number, which writeFrx needs to mark a record deleted.
inline uint32_t appendRow(xbase::Table& t, const Row& row) {
  std::vector<std::pair<int, xbase::Value>> values;
  for (const auto& [name, v] : row) values.emplace_back(t.requireField(name), v);
  return t.append(values);
}

// The orders are given when the table is created, before the rows go in. The reference returned is
// to the area held by `areas`, so it must not be used once that collection is gone.
inline xbase::WorkArea& addTable(xbase::WorkAreas& areas, const fs::path& dbf, const std::string& alias,
                                 const std::vector<xbase::FieldSpec>& fields, const std::vector<Row>& rows,
                                 const std::vector<xbase::OrderDef>& orders = {}) {
  xbase::WorkArea& a = areas.add(xbase::WorkArea::create(dbf, alias, fields, orders));
  for (const Row& r : rows) appendRow(a.table(), r);
  // Appending comes first, so that the position callers get does not depend on where the appends
  // left the area.
  a.goTop();
  return a;
}

// A report definition: a report table with the object fields the print run reads, its memo
// file named .frt as report engines have it.
struct FrxObject {
  // 8 is a field, with an expression in `expr`; the installation's own definition uses 5, whose
  // text stands in quotes inside `expr`.
  int objtype = 8;
  std::string name;
  std::string expr;
  bool deleted = false;
};

inline void writeFrx(const fs::path& frx, const std::vector<FrxObject>& objects) {
  {
    // The table lives only in this inner block: it must be closed before its memo file is renamed
    // below.
    auto t = xbase::Table::create(
        frx, {{"PLATFORM", 'C', 8}, {"OBJTYPE", 'N', 2}, {"NAME", 'M', 4}, {"EXPR", 'M', 4}});
    // The report record comes first, so the objects follow from record 2: objects[0] is record 2,
    // objects[1] record 3.
    appendRow(*t, {{"PLATFORM", "WINDOWS"}, {"OBJTYPE", 1}, {"EXPR", "ORIENTATION=0\r\n"}});
    for (const FrxObject& o : objects) {
      uint32_t r = appendRow(
          *t, {{"PLATFORM", "WINDOWS"}, {"OBJTYPE", o.objtype}, {"NAME", o.name}, {"EXPR", o.expr}});
      // The row is written in full and then marked, so it still takes up a record number in the
      // file.
      if (o.deleted) t->setDeleted(r, true);
    }
  }
  fs::path fpt = frx, frt = frx;
  fpt.replace_extension(".fpt");
  frt.replace_extension(".frt");
  // For list.frx this turns list.fpt into list.frt; with no .fpt there, nothing is renamed.
  if (fs::exists(fpt)) fs::rename(fpt, frt);
}

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names keep to the ten characters a DBF field name allows, hence cut ones such as `addseparat`.
inline std::vector<xbase::FieldSpec> configFields() {
  return {{"report", 'C', 50},    {"collprefix", 'C', 10}, {"withprefix", 'C', 10}, {"detprefix", 'C', 10},
          {"famprefix", 'C', 2},  {"famsuffix", 'C', 2},   {"famalign", 'C', 1},    {"fampos", 'C', 1},
          {"comprefix", 'C', 20}, {"com2prefix", 'C', 20}, {"photos", 'C', 50},     {"addmater", 'C', 50},
          {"addseparat", 'C', 2}, {"epifontsty", 'C', 1},  {"sciwrap", 'C', 1},     {"prtcommon", 'L', 1},
          {"ffontsize", 'N', 2},  {"cnumprefix", 'C', 10}, {"cnumnone", 'C', 10},   {"nfontsize", 'N', 2},
          {"nspbefore", 'N', 3},  {"collrstyle", 'C', 1},  {"ancestpos", 'C', 1},   {"projpos", 'C', 1}};
}
inline std::vector<xbase::FieldSpec> headingFields() {
  return {{"header", 'M', 4}, {"fontsize", 'N', 2},  {"fontstyle", 'C', 1}, {"spaceafter", 'N', 3},
          {"align", 'C', 1},  {"seplinewn", 'N', 2}, {"seplinesp", 'N', 2}, {"shading", 'N', 4}};
}
inline std::vector<xbase::FieldSpec> titleFields() {
  return {{"title", 'M', 4},      {"alttitle", 'M', 4}, {"fontsize", 'N', 2},  {"fontstyle", 'C', 1},
          {"spacebefor", 'N', 3}, {"align", 'C', 1},    {"spaceafter", 'N', 3}};
}
// One layout for two tables: the constructor makes both footingspr and footingsin with it.
inline std::vector<xbase::FieldSpec> footingFields() {
  return {{"footer", 'M', 4},     {"fontsize", 'N', 2},   {"fontstyle", 'C', 1}, {"align", 'C', 1},
          {"spacebefor", 'N', 3}, {"spaceafter", 'N', 3}, {"seplinewn", 'N', 2}, {"seplinesp", 'N', 2}};
}

// A small installation: print/ with "richtext_file.frx", printrtf/, and open tables. Every
// layout table holds its "none" record 1; the configuration is record 1 (`config`).
struct Installation {
  fs::path root, printDir, rtfDir;
  xbase::WorkAreas areas;

  // `config` changes the default configuration field by field: {"report", "list"} replaces the
  // report name and keeps the rest, while a field without a default, such as photos, is added.
  // Names are compared exactly, so write them in lower case as here.
  explicit Installation(const std::string& name, const Row& config = {}) {
    root = freshDir(name);
    printDir = root / "print";
    rtfDir = root / "printrtf";
    fs::create_directories(printDir);
    fs::create_directories(rtfDir);
    writeFrx(printDir / "richtext_file.frx",
             {{5, "", "\"Labels of this configuration are written to RichText_File.rtf.\"", false}});
    Row cfg = {{"report", "richtext_file"}, {"cnumprefix", "#"}, {"epifontsty", "U"}, {"sciwrap", "1"},
               {"detprefix", "det."},       {"projpos", "X"},    {"nfontsize", 10}};
    for (const auto& kv : config) {
      bool replaced = false;
      // The comma joins both assignments under the `if`; a semicolon there would set `replaced`
      // for every pair.
      for (auto& c : cfg)
        if (c.first == kv.first) c.second = kv.second, replaced = true;
      if (!replaced) cfg.push_back(kv);
    }
    addTable(areas, root / "vxprtconfig.dbf", "prtconfig", configFields(), {cfg});
    // `{{}}` is one row without values, which gives the blank record 1; `{}` would leave the table
    // empty.
    addTable(areas, root / "vxheadings.dbf", "headings", headingFields(), {{}});
    addTable(areas, root / "vxtitles.dbf", "titles", titleFields(), {{}});
    addTable(areas, root / "VXFootingsPr.dbf", "footingspr", footingFields(), {{}});
    addTable(areas, root / "VXFootingsIn.dbf", "footingsin", footingFields(), {{}});
    // The codes are stored in upper case; a label's "faga" finds Fagaceae because the lookup
    // upper-cases it.
    addTable(areas, root / "vxfamily.dbf", "families", {{"famcode", 'C', 4}, {"family", 'C', 22}},
             {{{"famcode", "FAGA"}, {"family", "Fagaceae"}}, {{"famcode", "ROSA"}, {"family", "Rosaceae"}}},
             {xbase::orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr),
              xbase::orderDef("famname", xbase::kFamiliesFamnameKeyExpr)});
    addTable(areas, root / "vxcountry.dbf", "countries",
             {{"country", 'C', 30}, {"statefmt", 'C', 25}, {"countyfmt", 'C', 25}},
             {{{"country", "MEXICO"}, {"statefmt", "Edo. *"}, {"countyfmt", "Mpio. *"}}},
             {xbase::orderDef("country", xbase::kCountriesCountryKeyExpr, "", true)});
  }
  // The tables are closed before their files are removed, as Windows does not delete open ones.
  // The error code overload keeps a failed removal from throwing out of the destructor.
  ~Installation() {
    areas.closeAll();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The label file, with its five orders, holding `rows`; no order set, on its last record
  // (as the opening leaves it).
  xbase::WorkArea& labels(const std::vector<Row>& rows) {
    xbase::WorkArea& a =
        addTable(areas, root / "herb.vxw", "labels", data::labelFields(), rows, data::labelOrders());
    // addTable leaves the area at the top, so it is moved here: with three rows, record 3 is
    // current.
    a.goBottom();
    return a;
  }

  std::string printDirText() const { return vxtest::dirText(printDir); }
  std::string rtfDirText() const { return vxtest::dirText(rtfDir); }
  // Only the path: the file is there once a run has written it.
  fs::path rtfFile() const { return rtfDir / "RichText_File.rtf"; }
};

}  // namespace vx::print::testing
