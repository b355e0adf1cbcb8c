// Label composition and the print run.
//
//   BM_LabelRTF_InMemory   LabelRTF over generated records held in memory, with a full layout
//                          (heading, title, both footings, family, project): the composer alone.
//   BM_LabelRTF_Table      the same labels read from a 100,000-record label file through the
//                          table seam (record reads, memo texts, family and country seeks).
//   BM_PrintRun            a whole "RICHTEXT_FILE" print run of that file: walk with the
//                          criteria, work table, RichText_File.rtf.
//   BM_RawWrite            writing as many bytes as the run's RichText_File.rtf to a file in one
//                          stream: what the disk and the library give at best.
// Counters: labels/s, and bytes/s of RTF produced (for the run: the size of the file written).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "data/services.h"
#include "print/criteria.h"
#include "print/field_map.h"
#include "print/label.h"
#include "print/print_run.h"
#include "print/table_label.h"
#include "xbase/keys.h"
#include "xbase/workarea.h"
#include "quiet_services.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

constexpr uint32_t kRecords = 100000;

using Row = std::vector<std::pair<std::string, xbase::Value>>;

const char* const kGenera[] = {"Quercus", "Acer", "Carex", "Rosa", "Salix", "Betula", "Pinus", "Viola"};
const char* const kSpecies[] = {"alba", "rubrum", "lurida", "carolina", "nigra", "papyrifera", "strobus", "sororia"};
const char* const kFamcodes[] = {"FAGA", "SAPI", "CYPE", "ROSA", "SALI", "BETU", "PINA", "VIOL"};
const char* const kFamilies[] = {"Fagaceae", "Sapindaceae", "Cyperaceae", "Rosaceae",
                                 "Salicaceae", "Betulaceae", "Pinaceae", "Violaceae"};

// One label record; `i` varies every field a label prints.
Row labelRow(uint32_t i) {
  const int k = static_cast<int>(i % 8);
  const bool us = i % 3 != 0;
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

Row configRow() {
  return {{"report", "richtext_file"}, {"fampos", "A"},         {"famalign", "L"},       {"ffontsize", 10},
          {"epifontsty", "U"},         {"sciwrap", "1"},        {"detprefix", "det."},   {"ancestpos", "C"},
          {"withprefix", "with"},      {"cnumprefix", "#"},     {"collrstyle", "N"},     {"nfontsize", 10},
          {"comprefix", "Common name:"}, {"prtcommon", true},   {"photos", "photographs"},
          {"addmater", "Additional material:"}, {"addseparat", ","}, {"projpos", "B"},   {"projfsize", 9},
          {"projstyle", "I"},          {"projalign", "C"}};
}

std::vector<xbase::FieldSpec> configFields() {
  return {{"report", 'C', 50},     {"withprefix", 'C', 10}, {"detprefix", 'C', 10}, {"famalign", 'C', 1},
          {"fampos", 'C', 1},      {"comprefix", 'C', 20},  {"photos", 'C', 50},    {"addmater", 'C', 50},
          {"addseparat", 'C', 2},  {"epifontsty", 'C', 1},  {"sciwrap", 'C', 1},    {"prtcommon", 'L', 1},
          {"ffontsize", 'N', 2},   {"cnumprefix", 'C', 10}, {"nfontsize", 'N', 2},  {"collrstyle", 'C', 1},
          {"ancestpos", 'C', 1},   {"projalign", 'C', 1},   {"projfsize", 'N', 2},  {"projstyle", 'C', 1},
          {"projpos", 'C', 1}};
}

void append(xbase::Table& t, const Row& row) {
  std::vector<std::pair<int, xbase::Value>> values;
  for (const auto& [name, v] : row) values.emplace_back(t.requireField(name), v);
  t.append(values);
}

xbase::WorkArea& addTable(xbase::WorkAreas& areas, const fs::path& dbf, const std::string& alias,
                          const std::vector<xbase::FieldSpec>& fields, const std::vector<Row>& rows,
                          const std::vector<xbase::OrderDef>& orders = {}) {
  // Records first, orders built afterwards in one pass each.
  xbase::WorkArea& a = areas.add(xbase::WorkArea::create(dbf, alias, fields));
  for (const Row& r : rows) append(a.table(), r);
  for (const auto& o : orders) a.buildOrder(o);
  a.goTop();
  return a;
}

// A 100,000-record label file with the layout and reference tables, made once.
struct Installation {
  fs::path root;
  xbase::WorkAreas areas;

  Installation() {
    root = fs::temp_directory_path() / ("vx_print_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "print");
    fs::create_directories(root / "printrtf");
    {
      auto frx = xbase::Table::create(root / "print" / "richtext_file.frx", {{"OBJTYPE", 'N', 2}, {"EXPR", 'M', 4}});
      append(*frx, {{"OBJTYPE", 1}});
    }
    addTable(areas, root / "vxprtconfig.dbf", "prtconfig", configFields(), {configRow()});
    addTable(areas, root / "vxheadings.dbf", "headings",
             {{"header", 'M', 4}, {"fontsize", 'N', 2}, {"fontstyle", 'C', 1}, {"align", 'C', 1}, {"spaceafter", 'N', 3}, {"seplinewn", 'N', 2}},
             {{}, {{"header", "HERBARIUM OF THE EXAMPLE COLLEGE"}, {"fontsize", 10}, {"fontstyle", "B"}, {"align", "C"}, {"seplinewn", 10}}});
    addTable(areas, root / "vxtitles.dbf", "titles",
             {{"title", 'M', 4}, {"alttitle", 'M', 4}, {"fontsize", 'N', 2}, {"fontstyle", 'C', 1}, {"align", 'C', 1}, {"spaceafter", 'N', 3}},
             {{}, {{"title", "PLANTS OF *"}, {"fontsize", 12}, {"fontstyle", "B"}, {"align", "C"}, {"spaceafter", 60}}});
    const std::vector<xbase::FieldSpec> footing = {{"footer", 'M', 4}, {"fontsize", 'N', 2}, {"fontstyle", 'C', 1},
                                                   {"align", 'C', 1},  {"spacebefor", 'N', 3}, {"seplinewn", 'N', 2}};
    addTable(areas, root / "VXFootingsPr.dbf", "footingspr", footing,
             {{}, {{"footer", "Flora of the Example County project"}, {"fontsize", 8}, {"align", "C"}, {"seplinewn", 10}}});
    addTable(areas, root / "VXFootingsIn.dbf", "footingsin", footing,
             {{}, {{"footer", "Herbarium of the Example College"}, {"fontsize", 8}, {"fontstyle", "I"}, {"align", "R"}}});
    for (const char* alias : {"headings", "titles", "footingspr", "footingsin"}) areas.get(alias).go(2);

    std::vector<Row> families;
    for (int k = 0; k < 8; ++k) families.push_back({{"famcode", kFamcodes[k]}, {"family", kFamilies[k]}});
    addTable(areas, root / "vxfamily.dbf", "families", {{"famcode", 'C', 4}, {"family", 'C', 22}}, families,
             {xbase::orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr)});
    addTable(areas, root / "vxcountry.dbf", "countries", {{"country", 'C', 30}, {"statefmt", 'C', 25}, {"countyfmt", 'C', 25}},
             {{{"country", "MEXICO"}, {"statefmt", "Edo. *"}, {"countyfmt", "Mpio. *"}}},
             {xbase::orderDef("country", xbase::kCountriesCountryKeyExpr, "", true)});

    std::vector<Row> labels;
    labels.reserve(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) labels.push_back(labelRow(i));
    addTable(areas, root / "herb.vxw", "labels", data::labelFields(), labels, data::labelOrders());
  }
  ~Installation() {
    areas.closeAll();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Installation& installation() {
  static Installation inst;
  return inst;
}

using vxbench::QuietServices;

void BM_LabelRTF_InMemory(benchmark::State& state) {
  // 1,000 distinct records, composed in turn.
  std::vector<print::FieldMap> labels;
  for (uint32_t i = 0; i < 1000; ++i) {
    print::FieldMap m(data::labelFields(), i + 1);
    for (const auto& [name, v] : labelRow(i)) {
      if (v.isChar()) m.set(name, v.str());
      else if (v.isNum()) m.set(name, v.num());
      else if (v.isLogical()) m.set(name, v.logical());
    }
    labels.push_back(std::move(m));
  }
  print::FieldMap config;
  for (const auto& [name, v] : configRow()) {
    if (v.isChar()) config.set(name, v.str());
    else if (v.isNum()) config.set(name, v.num());
    else config.set(name, v.logical());
  }
  print::FieldMap heading, title, footingpr, footingin;
  heading.setRecno(2).set("header", "HERBARIUM OF THE EXAMPLE COLLEGE").set("fontsize", 10).set("fontstyle", "B").set("align", "C");
  title.setRecno(2).set("title", "PLANTS OF *").set("fontsize", 12).set("fontstyle", "B").set("align", "C");
  footingpr.setRecno(2).set("footer", "Flora of the Example County project").set("fontsize", 8);
  footingin.setRecno(2).set("footer", "Herbarium of the Example College").set("fontsize", 8);
  const print::FamilyLookup family = [](std::string_view code) -> std::optional<std::string> {
    for (int k = 0; k < 8; ++k)
      if (code.substr(0, 4) == kFamcodes[k]) return std::string(kFamilies[k]);
    return std::nullopt;
  };
  const print::CountryLookup country = [](std::string_view name) -> std::optional<print::CountryFormats> {
    if (name.substr(0, 6) == "MEXICO") return print::CountryFormats{"Edo. *", "Mpio. *"};
    return std::nullopt;
  };

  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      print::LabelContext ctx{labels[i % labels.size()], config, heading, title, footingpr, footingin, family, country};
      const std::string rtf = print::LabelRTF(ctx);
      bytes += static_cast<int64_t>(rtf.size());
      benchmark::DoNotOptimize(rtf.data());
    }
    count += kRecords;
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LabelRTF_InMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelRTF_Table(benchmark::State& state) {
  Installation& inst = installation();
  xbase::WorkArea& labels = inst.areas.get("labels");
  labels.setOrder("");
  const print::TableLabelSource source(inst.areas);
  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    for (labels.goTop(); !labels.eof(); labels.skip()) {
      const std::string rtf = source.compose();
      bytes += static_cast<int64_t>(rtf.size());
      ++count;
      benchmark::DoNotOptimize(rtf.data());
    }
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LabelRTF_Table)->Unit(benchmark::kMillisecond)->Iterations(2);

int64_t gRunFileSize = 0;

void BM_PrintRun(benchmark::State& state) {
  Installation& inst = installation();
  xbase::WorkArea& labels = inst.areas.get("labels");
  labels.setOrder("collno");
  print::CriteriaValues values;
  values.recNoHigh = kRecords;
  const print::Criteria criteria = print::PrtCriteria(values);
  QuietServices quiet;
  const std::string printDir = (inst.root / "print").string() + "/";
  const std::string rtfDir = (inst.root / "printrtf").string() + "/";
  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    const print::PrintRunResult r = print::vxwinprint(inst.areas, printDir, rtfDir, /*draft=*/true, criteria, " ",
                                                      quiet.services());
    if (!r.file) {
      state.SkipWithError("RichText_File.rtf was not written");
      return;
    }
    gRunFileSize = static_cast<int64_t>(fs::file_size(*r.file));
    bytes += gRunFileSize;
    count += static_cast<int64_t>(r.labels);
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(gRunFileSize) / 1e6;
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PrintRun)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RawWrite(benchmark::State& state) {
  Installation& inst = installation();
  // As many bytes as the print run's file, in label-sized pieces.
  const int64_t size = gRunFileSize > 0 ? gRunFileSize : int64_t{200} * 1000 * 1000;
  const std::string piece(1500, 'x');
  const fs::path file = inst.root / "printrtf" / "raw.bin";
  int64_t bytes = 0;
  for (auto _ : state) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(piece.size()))
      out.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(piece.size(), size - done)));
    out.close();
    bytes += size;
  }
  state.counters["file MB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
