// Speed of the check before printing: vxtool check-labels over a 100,000-record label file
// with the installed reference tables (23,000 genera, 16,000 regions) open. Goal: under one
// second for the whole check, reading the reference lists included. The label of every record
// is composed for the height test, which is most of the time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "data/label_file.h"
#include "data/open_tables.h"
#include "data/run_context.h"
#include "interchange/batch_check.h"
#include "interchange/dwc_values.h"
#include "print/record_fields.h"
#include "print/table_label.h"
#include "quiet_services.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx;
using xbase::Value;

namespace {

constexpr uint32_t kRecords = 100000;

// A complete installation in a temporary directory: a label file filled here and a copy of the
// reference tables, opened together in areas. The constructor's steps depend on each other: the
// table must be filled and closed, and the paths in rc set, before the files are opened for the
// benchmarks.
struct Fixture {
  fs::path base;
  data::RunContext rc;
  vxbench::QuietServices quiet{false, "check_bench"};
  xbase::WorkAreas areas;

  Fixture() {
    // The random suffix keeps two runs at the same time out of each other's directory.
    base = fs::temp_directory_path() / ("vx-check-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(base / "data");
    fs::copy(fs::path(VX_STAGE_PDATA), base / "pdata", fs::copy_options::recursive);
    const fs::path dir = base / "data";
    {
      auto area = data::CreateVXWFile(dir, "bench.vxw");
      area.reset();
      xbase::WorkAreas first;
      // The new file is opened once through a local WorkAreas, which ends with this block, so it
      // no longer holds the file when the table is opened directly below.
      if (!data::openLabelFile(first, dir, "bench").ok) std::abort();
    }
    {
      auto t = xbase::Table::open(dir / "bench.vxw");
      // The flag is cleared here and bench.cdx is deleted after the block, so the filled table is
      // not left with an index from before its records.
      t->setStructuralIndexFlag(false);
      auto f = [&](const char* n) { return t->requireField(n); };
      std::mt19937 rng(2026);
      // Each row is family code, genus and species. Near misses such as "Quercuss" beside
      // "Quercus" and a row without a family code are mixed in, so that the check has differences
      // to deal with.
      const char* genera[6][3] = {{"153", "Quercus", "acutissima"}, {"153", "Quercus", "albaa"},
                                  {"ZZZZ", "Acer", "rubrum"},       {"403*", "Solidago", "canadensis"},
                                  {"", "Carex", "lurida"},          {"153", "Quercuss", "nova"}};
      const char* places[4][3] = {{"United States", "Ohio", "Franklin"},
                                  {"United States", "Ohioo", ""},
                                  {"Mexico", "Oaxaca", ""},
                                  {"Atlantis", "", ""}};
      const char* dates[5] = {"12 May 2019", "May 12, 2019", "5/12/2019", "spring 2019", "3 Jan 2999"};
      // The remainders of i spread the variants evenly: every fifth record gets the latitude
      // "4o07" and every ninth the longitude "183". Collector numbers repeat in pairs: i = 2 gives
      // 3 and i = 3 gives 3 again, then 5 and 6 both give 6. The two records of a pair have
      // different collectors, because one i is even and the other odd.
      for (uint32_t i = 0; i < kRecords; ++i) {
        const auto& g = genera[rng() % 6];
        const auto& p = places[rng() % 4];
        // The coordinate strings are split after \xB0 because a hex escape takes in every hex
        // digit that follows, so the digits of the minutes would be read as part of it. \xFC needs
        // no split, since "l" is not a hex digit.
        t->append({{f("famcode"), Value(g[0])},
                   {f("genus"), Value(g[1])},
                   {f("species"), Value(g[2])},
                   {f("authority"), Value("(Michx.) Fern.")},
                   {f("country"), Value(p[0])},
                   {f("state"), Value(p[1])},
                   {f("county"), Value(p[2])},
                   {f("latcoord"), Value(i % 5 ? "40\xB0"
                                                 "07'12\""
                                               : "4o07")},
                   {f("latns"), Value("N")},
                   {f("longcoord"), Value(i % 9 ? "83\xB0"
                                                  "03'00\""
                                                : "183")},
                   {f("longew"), Value(i % 11 ? "W" : "E")},
                   {f("elevstr"), Value("250 m")},
                   {f("locality"), Value("Along the Olentangy River,\r\n2 km N of Worthington, "
                                         "on the east bank near the old mill.")},
                   {f("habitat"), Value("Floodplain forest with Acer saccharinum and Platanus.")},
                   {f("coll_first"), Value("K. D.")},
                   {f("coll_last"), Value(i % 2 ? "Smith" : "M\xFCller")},
                   {f("collno"), Value(std::to_string(i % 3 ? i + 1 : i))},
                   {f("datecoll"), Value(dates[rng() % 5])},
                   {f("detdate"), Value(i % 4 ? "" : "1 May 2019")},
                   {f("common"), Value(i % 6 ? "" : "white oak")}});
      }
    }
    fs::remove(dir / "bench.cdx");
    // The other directories are built from BaseDir, so it is set first. The values end in a slash,
    // while MnVelloxFile is the bare name without an extension.
    rc.BaseDir = base.string() + "/";
    rc.BasePrgDir = rc.BaseDir + "prg/";
    rc.BaseDataDir = (base / "data").string() + "/";
    rc.BasePDataDir = rc.BaseDir + "pdata/";
    rc.BasePrtDir = rc.BaseDir + "print/";
    rc.BasePrintRTFDir = rc.BaseDataDir;
    rc.MnVelloxFile = "bench";
    // Without the open tables the timings would mean nothing, so a failure ends the program.
    if (!data::OpenVXBFilesForReading(areas, rc, quiet.services()).ok) std::abort();
  }
  ~Fixture() {
    // The files are closed before the directory is removed, because some systems refuse to delete
    // an open file. The error code keeps a failed removal from throwing out of the destructor.
    areas.closeAll();
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

// The benchmarks share this one fixture, and with it the record position of the labels area. Each
// calls it before its loop, so the set-up is not timed.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CheckLabels(benchmark::State& state) {
  Fixture& f = fixture();
  // A fixed day keeps the findings the same whenever the benchmark is run. The date "3 Jan 2999"
  // in the data lies after it.
  const long today = interchange::DayNumber(2026, 12, 26);
  size_t findings = 0;
  for (auto _ : state) {
    interchange::CheckResult r = interchange::CheckLabels(f.areas, {}, f.rc.BasePDataDir, today);
    // The count is replaced on each pass, not added up, so the counter shows the findings of one
    // check.
    findings = r.findings.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

// The parts: the checks of each record without its label, and composing and measuring the
// labels alone.
void BM_RecordChecksAlone(benchmark::State& state) {
  Fixture& f = fixture();
  // The references and boxes are loaded before the loop, which leaves their cost out of this
  // figure. BM_ReferenceListsAlone times the loading of the references.
  const interchange::CheckReferences refs = interchange::CheckReferences::fromTables(f.areas);
  const interchange::CountryBoxes boxes = interchange::CountryBoxes::load(f.rc.BasePDataDir);
  const long today = interchange::DayNumber(2026, 12, 26);
  xbase::WorkArea& labels = f.areas.get("labels");
  for (auto _ : state) {
    std::vector<interchange::CheckFinding> found;
    print::FieldNumbers numbers;
    // The pass before left the area at the end of the file, so each walk has to go back to the
    // top.
    for (labels.goTop(); !labels.eof(); labels.skip()) {
      xbase::Record rec = labels.current();
      print::RecordView view(rec, &numbers);
      interchange::CheckRecord(view, refs, boxes, today, nullptr, {}, found);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RecordChecksAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelHeightsAlone(benchmark::State& state) {
  Fixture& f = fixture();
  xbase::WorkArea& labels = f.areas.get("labels");
  print::TableLabelSource source(f.areas);
  long total = 0;
  for (auto _ : state) {
    print::FieldNumbers numbers;
    for (labels.goTop(); !labels.eof(); labels.skip()) {
      xbase::Record rec = labels.current();
      print::RecordView view(rec, &numbers);
      // Adding up the heights gives the work a result that is used, so the compiler cannot drop
      // it.
      total += interchange::EstimateLabelHeightTwips(source.compose(view));
    }
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_LabelHeightsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReferenceListsAlone(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    interchange::CheckReferences refs = interchange::CheckReferences::fromTables(f.areas);
    benchmark::DoNotOptimize(refs);
  }
}
BENCHMARK(BM_ReferenceListsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
