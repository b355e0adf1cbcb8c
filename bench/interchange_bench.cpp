// Speed of the interchange: the full text export and the summary of a 100,000-record label
// file, the import of that text into an empty label file, of the label file into an empty one
// and into a copy of itself, and the conversion of a 100,000-record DOS file; records per
// second. For the export, the same job done by Debian's python3-dbfread with Python's csv
// module (bench/export_dbfread.py, run once) and the ratio of the two speeds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/label_file.h"
#include "data/services.h"
#include "interchange/dos_convert.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "quiet_services.h"
#include "xbase/keys.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx;
using xbase::Value;

namespace {

// The exports and imports are checked against this count and the rates are computed from it, so
// the fixture must write exactly this many records to the label file and to the DOS file.
constexpr uint32_t kRecords = 100000;

// A question here means the benchmark went wrong: answer No and say so.
struct QuietServices : vxbench::QuietServices {
  QuietServices() : vxbench::QuietServices(false, "interchange_bench") {}
};

// The label file and the DOS file draw from one generator in turn, so an extra pick in the first
// loop also changes the DOS records. The fixed seed gives the same sequence in every run.
struct Pools {
  std::mt19937 rng{1995};
  // The first five codes pair by position with the family names in Fixture. ZZZZ gets no row
  // there, so about one record in six has a code that the families table does not hold.
  const char* families[6] = {"ASTE", "FAGA", "POAC", "ROSA", "CYPE", "ZZZZ"};
  const char* genera[6] = {"Aster", "Quercus", "Poa", "Rosa", "Carex", "\xC9pilobium"};
  const char* species[5] = {"alba", "rubra", "pratensis", "canadensis", "novae-angliae"};
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // b, e and c are such digits.
  const char* states[4] = {"Ohio", "Louisiana", "Oaxaca",
                           "Qu\xE9"
                           "bec"};
  const char* counties[4] = {"Franklin", "Orleans", "",
                             "Montr\xE9"
                             "al"};
  const char* last[4] = {"Smith", "Jones",
                         "Garc\xED"
                         "a",
                         "M\xFC"
                         "ller"};
  // N comes from the array's own size, so the remainder stays a valid index when a pool grows or
  // shrinks.
  template <class T, size_t N>
  const char* pick(T (&a)[N]) {
    return a[rng() % N];
  }
};

// The directory of the run with the 100,000-record label file, its families and the DOS file.
struct Fixture {
  fs::path dir;
  // The constructor sets only the path of text; BM_ImportText writes the file before reading it,
  // and BM_ExportFullText writes to the same name.
  fs::path labels, families, dos, text;

  Fixture() {
    dir = fs::temp_directory_path() / ("vx-interchange-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    labels = dir / "bench.vxw";
    families = dir / "vxfamily.dbf";
    dos = dir / "old.vxb";
    text = dir / "full.txt";
    Pools p;
    {
      auto fam =
          xbase::WorkArea::create(families, "families", {{"famcode", 'C', 4, 0}, {"family", 'C', 40, 0}},
                                  {xbase::orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr)});
      const char* names[5] = {"Asteraceae", "Fagaceae", "Poaceae", "Rosaceae", "Cyperaceae"};
      for (int i = 0; i < 5; ++i) fam->table().append({{0, Value(p.families[i])}, {1, Value(names[i])}});
    }
    {
      // Records go in before the index exists; the first opening builds the five orders.
      auto area = data::CreateVXWFile(dir, "bench.vxw");
      // The new file is closed here, and again after its first opening, so that the table can then
      // be opened by itself for plain appends.
      area.reset();
      xbase::WorkAreas areas;
      // No benchmark state is at hand here to carry an error, and no benchmark can run without
      // these files, so a failed opening ends the process.
      if (!data::openLabelFile(areas, dir, "bench").ok) std::abort();
      areas.close("labels");
      auto t = xbase::Table::open(labels);
      // The index was built for an empty table; it is rebuilt below.
      t->setStructuralIndexFlag(false);
      // Fields are looked up by name, so this loop does not depend on their order in the label
      // layout.
      auto f = [&](const char* n) { return t->requireField(n); };
      for (uint32_t i = 0; i < kRecords; ++i) {
        // The remainders vary the records by position: i = 0 gives Mexico, a filled note, 1 sheet
        // and set B, while i = 1 gives United States, an empty note, 2 sheets and set A1. The
        // quote in latcoord and the line break in locality are characters that a delimited text
        // has to protect.
        t->append({{f("famcode"), Value(p.pick(p.families))},
                   {f("genus"), Value(p.pick(p.genera))},
                   {f("species"), Value(p.pick(p.species))},
                   {f("authority"), Value("(Michx.) Fern.")},
                   {f("country"), Value(i % 3 ? "United States" : "Mexico")},
                   {f("state"), Value(p.pick(p.states))},
                   {f("county"), Value(p.pick(p.counties))},
                   {f("latcoord"), Value("40\xB0"
                                         "07'12\"")},
                   {f("latns"), Value("N")},
                   {f("elevstr"), Value("250 m")},
                   {f("locality"), Value("Along the Olentangy River,\r\n2 km N of Worthington, "
                                         "on the east bank near the old mill.")},
                   {f("habitat"), Value("Floodplain forest with Acer saccharinum and Platanus.")},
                   {f("note"), Value(i % 10 ? "" : "Voucher for ~DNA~ sample |DN|")},
                   {f("coll_first"), Value("K. D.")},
                   {f("coll_last"), Value(p.pick(p.last))},
                   {f("collno"), Value(std::to_string(i + 1))},
                   {f("datecoll"), Value("5 June 1995")},
                   {f("sheets"), Value(static_cast<int>(1 + i % 3))},
                   {f("cultcode"), Value(i % 7 == 0)},
                   {f("set"), Value(i % 2 ? "A1" : "B")}});
      }
    }
    // The index made for the empty table has to go now that the table is closed; the opening below
    // then builds it from all the records. BM_ImportLabelFile copies the finished index.
    fs::remove(dir / "bench.cdx");
    {
      xbase::WorkAreas areas;
      if (!data::openLabelFile(areas, dir, "bench").ok) std::abort();
    }
    {
      // A DOS file of the old layout (the conversion reads any DBF; a FoxPro 2.x file takes the
      // same path but for its ASCII memo pointers).
      auto t = xbase::Table::create(
          dos, {{"famcode", 'C', 4, 0},    {"genus", 'C', 22, 0},     {"species", 'C', 22, 0},
                {"authority", 'C', 40, 0}, {"infrainfo", 'C', 60, 0}, {"country", 'C', 25, 0},
                {"state", 'C', 25, 0},     {"county", 'C', 25, 0},    {"locality", 'M', 4, 0},
                {"habitat", 'M', 4, 0},    {"locacoord", 'C', 30, 0}, {"elevstr", 'C', 12, 0},
                {"reprostat", 'C', 3, 0},  {"collector", 'C', 40, 0}, {"collno", 'C', 12, 0},
                {"datecoll", 'C', 20, 0},  {"sheets", 'N', 2, 0},     {"cultcode", 'L', 1, 0},
                {"proofed", 'L', 1, 0},    {"note", 'M', 4, 0}});
      // The numbers are positions in the field list above, so a field inserted there shifts every
      // later one. Number 19, note, gets no value.
      for (uint32_t i = 0; i < kRecords; ++i) {
        // Coordinates and collector are single strings here, in mixed forms for the conversion to
        // read: i = 0 has T10S R20E S14 and K. D. Smith, i = 1 has degrees and minutes and John
        // Smith, Jr.
        t->append({{0, Value(p.pick(p.families))},
                   {1, Value(p.pick(p.genera))},
                   {2, Value(p.pick(p.species))},
                   {3, Value("L.")},
                   {4, Value(i % 4 ? "" : "var. glabra (Michx.) Fern.")},
                   {5, Value("United States")},
                   {6, Value(p.pick(p.states))},
                   {7, Value(p.pick(p.counties))},
                   {8, Value("Along the river near the bridge.")},
                   {9, Value(i % 2 ? "" : "Moist woods")},
                   {10, Value(i % 5 ? "29\xB0"
                                      "38'N 82\xB0"
                                      "21'W"
                                    : "T10S R20E S14")},
                   {11, Value("  500 1000m ")},
                   {12, Value("fl")},
                   {13, Value(i % 3 ? "John Smith, Jr." : "K. D. Smith")},
                   {14, Value(std::to_string(i + 1))},
                   {15, Value("June 5, 1995")},
                   {16, Value(2)},
                   {17, Value(false)},
                   {18, Value(i % 2 == 0)}});
        // Records are numbered from 1, hence i + 1: records 1, 51, 101 and so on up to 99951 are
        // marked deleted, 2,000 in all.
        if (i % 50 == 0) t->setDeleted(i + 1, true);
      }
    }
  }
  // Removal reports into ec instead of throwing, since an exception leaving a destructor would end
  // the process.
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on the first call and kept until the process exits. The benchmarks reach it before their
// timed loops, so the long generation is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// The label file and the family table open, as on the Print page.
struct OpenTables {
  xbase::WorkAreas areas;
  OpenTables() {
    Fixture& f = fixture();
    if (!data::openLabelFile(areas, f.dir, "bench").ok) std::abort();
    areas.open(f.families, "families");
  }
};

// The tables are opened once, before the loop, so only the export itself is timed. Each pass is
// given the same output path.
void exportText(benchmark::State& state, bool summary) {
  OpenTables t;
  QuietServices quiet;
  const std::string out = (fixture().dir / (summary ? "summary.txt" : "full.txt")).string();
  for (auto _ : state) {
    interchange::ExportResult r = interchange::vxexport_txt(out, {}, summary, t.areas, quiet.services());
    // An export that left records out would look faster than it is, so the count is checked as
    // well as the result flag.
    if (!r.ok || r.written != kRecords) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  // The total over all passes is divided by the measured time: 5 passes make 500,000 records, and
  // 2.5 seconds for them gives 200,000 per second.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_ExportFullText(benchmark::State& state) { exportText(state, false); }
void BM_ExportSummary(benchmark::State& state) { exportText(state, true); }

// The same full export in Python (dbfread + csv), run once, beside ours run once.
void BM_ExportFullText_vs_dbfread(benchmark::State& state) {
  Fixture& f = fixture();
  // The script is looked for beside this source file, so the source tree must still be where it
  // was compiled.
  const fs::path script = fs::path(__FILE__).parent_path() / "export_dbfread.py";
  const fs::path out = f.dir / "python.txt";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Opening comes before the first clock reading, so our time covers the export alone; the other
    // time covers the whole Python process, its start-up included.
    OpenTables t;
    QuietServices quiet;
    auto a = std::chrono::steady_clock::now();
    interchange::vxexport_txt(out.string(), {}, false, t.areas, quiet.services());
    auto b = std::chrono::steady_clock::now();
    // The quotes keep a path with blanks as one argument. Python writes to python.txt.py, so both
    // outputs remain for the comparison below.
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + f.labels.string() + "' '" +
                            f.families.string() + "' '" + out.string() + ".py' >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("export_dbfread.py failed (is python3-dbfread installed?)");
      return;
    }
    auto c = std::chrono::steady_clock::now();
    ours = std::chrono::duration<double>(b - a).count();
    theirs = std::chrono::duration<double>(c - b).count();
    // The benchmark is registered with UseManualTime, so this sum is what is reported as its time.
    state.SetIterationTime(ours + theirs);
  }
  // The same job: both files must be equal byte for byte.
  std::ifstream a(out, std::ios::binary), b(out.string() + ".py", std::ios::binary);
  const std::string mine((std::istreambuf_iterator<char>(a)), {}),
      python((std::istreambuf_iterator<char>(b)), {});
  if (mine != python) state.SkipWithError("export_dbfread.py wrote another file than vxexport-txt");
  // With 0.5 s for ours and 5 s for theirs the rates are 200,000 and 20,000 and the ratio is 10; a
  // ratio above 1 means our export is faster.
  state.counters["ours records/s"] = kRecords / ours;
  state.counters["dbfread records/s"] = kRecords / theirs;
  state.counters["speed ratio"] = theirs / ours;
}

void BM_ImportText(benchmark::State& state) {
  Fixture& f = fixture();
  {
    // The text to import is made first, untimed, and the block closes these tables before the loop
    // opens others.
    OpenTables t;
    QuietServices quiet;
    interchange::vxexport_txt(f.text.string(), {}, false, t.areas, quiet.services());
  }
  QuietServices quiet;
  for (auto _ : state) {
    state.PauseTiming();
    xbase::WorkAreas areas;
    // The new file is released at once so that it can be opened below, where its index, deleted
    // here, is built again before the clock resumes.
    data::CreateVXWFile(f.dir, "empty.vxw").reset();
    fs::remove(f.dir / "empty.cdx");
    if (!data::openLabelFile(areas, f.dir, "empty").ok) std::abort();
    state.ResumeTiming();
    interchange::ImportResult r = interchange::vximport(f.text.string(), "empty", areas, quiet.services());
    if (!r.ok || r.appended != kRecords) state.SkipWithError("import failed");
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

// The label file imported into an empty label file (0) and into a copy of itself (1): the
// bulk append with its five orders merged.
void BM_ImportLabelFile(benchmark::State& state) {
  Fixture& f = fixture();
  const bool filled = state.range(0) != 0;
  QuietServices quiet;
  for (auto _ : state) {
    state.PauseTiming();
    xbase::WorkAreas areas;
    // copy_file throws when its target exists, so files left by an earlier run of this benchmark
    // go first; removing a missing file is no error.
    for (const char* ext : {".vxw", ".fpt", ".cdx"}) fs::remove(f.dir / (std::string("target") + ext));
    if (filled) {
      // The index is copied with the table and its memo file, so the import starts from finished
      // orders over 100,000 records.
      for (const char* ext : {".vxw", ".fpt", ".cdx"})
        fs::copy_file(f.dir / (std::string("bench") + ext), f.dir / (std::string("target") + ext));
    } else {
      data::CreateVXWFile(f.dir, "target.vxw").reset();
      fs::remove(f.dir / "target.cdx");
    }
    if (!data::openLabelFile(areas, f.dir, "target").ok) std::abort();
    state.ResumeTiming();
    interchange::ImportResult r = interchange::ImportLabelFile(f.labels.string(), areas, quiet.services());
    // The count must be full in both cases: the copy grows from 100,000 to 200,000 records
    // although it already holds the same ones.
    if (!r.ok || r.appended != kRecords) state.SkipWithError("import failed");
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_ConvertDos(benchmark::State& state) {
  Fixture& f = fixture();
  // The source is only read, so one opening before the loop serves every pass.
  auto dos = xbase::Table::open(f.dos, /*readOnly=*/true);
  for (auto _ : state) {
    state.PauseTiming();
    xbase::WorkAreas areas;
    data::CreateVXWFile(f.dir, "converted.vxw").reset();
    fs::remove(f.dir / "converted.cdx");
    if (!data::openLabelFile(areas, f.dir, "converted").ok) std::abort();
    state.ResumeTiming();
    interchange::ConversionResult r = interchange::ConvertDosRecords(*dos, areas.get("labels"));
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  // The rate counts all 100,000 source records, including the 2,000 marked deleted.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

}  // namespace

// The library chooses the number of passes for the two plain exports; the imports and the
// conversion are held to one, as each pass needs a new target file.
BENCHMARK(BM_ExportFullText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFullText_vs_dbfread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLabelFile)
    ->ArgName("filled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ConvertDos)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
