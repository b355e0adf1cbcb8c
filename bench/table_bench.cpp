// The table engine on a label file of 100,000 records (the 56 fields of the label layout,
// four memo fields filled): appending, reading every field, rewriting one memo per record,
// and, for scale, plain file reads of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace vx::xbase;

namespace {

constexpr uint32_t kRecords = 100000;

struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("vx-table-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path table() const { return dir / "bench.vxw"; }
  fs::path memo() const { return dir / "bench.fpt"; }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::string text(uint32_t r, int which, size_t len) {
  std::string unit = "record " + std::to_string(r) + " memo " + std::to_string(which) + ", ";
  std::string s;
  while (s.size() < len) s += unit;
  s.resize(len);
  return s;
}

uint64_t filesBytes() { return fs::file_size(scratch().table()) + fs::file_size(scratch().memo()); }

// Builds the benchmark table (when the append benchmark has not already).
void buildTable(benchmark::State* state) {
  const auto& specs = vx::data::labelFields();
  auto t = Table::create(scratch().table(), specs);
  const int locality = t->requireField("locality"), habitat = t->requireField("habitat");
  const int pltdesc = t->requireField("pltdesc"), note = t->requireField("note");
  std::vector<std::pair<int, Value>> values;
  for (uint32_t r = 1; r <= kRecords; ++r) {
    values.clear();
    for (size_t i = 0; i < specs.size(); ++i) {
      const FieldDef& f = t->fields()[i];
      int idx = static_cast<int>(i);
      switch (f.type) {
        case 'C': values.emplace_back(idx, f.name + " " + std::to_string(r)); break;
        case 'N': values.emplace_back(idx, static_cast<double>(r % 97)); break;
        case 'L': values.emplace_back(idx, r % 2 == 0); break;
        default: break;
      }
    }
    values.emplace_back(locality, text(r, 1, 180));
    values.emplace_back(habitat, text(r, 2, 90));
    values.emplace_back(pltdesc, text(r, 3, 250));
    values.emplace_back(note, text(r, 4, 40));
    t->append(values);
  }
  (void)state;
}

void BM_AppendLabels(benchmark::State& state) {
  for (auto _ : state) buildTable(&state);
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(filesBytes()), benchmark::Counter::kIsRate);
}

void ensureTable() {
  if (!fs::exists(scratch().table())) buildTable(nullptr);
}

// Every field of every record, read as the walks read them (dump, export): one record and one
// value per field, refilled record after record.
void BM_ReadEveryField(benchmark::State& state) {
  ensureTable();
  auto t = Table::open(scratch().table(), true);
  uint64_t bytes = 0;
  const int n = static_cast<int>(t->fields().size());
  Record rec = t->record(1);
  std::vector<Value> values(static_cast<size_t>(n));
  for (auto _ : state) {
    bytes = 0;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      t->read(r, rec);
      bytes += rec.bytes().size();
      for (int i = 0; i < n; ++i) {
        Value& v = values[static_cast<size_t>(i)];
        rec.field(i, v);
        if (v.isChar()) bytes += t->fields()[static_cast<size_t>(i)].type == 'M' ? v.str().size() + 8 : 0;
        benchmark::DoNotOptimize(v);
      }
    }
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

// The same with a new record and a new value for each (what a caller that keeps them pays).
void BM_ReadEveryField_NewValues(benchmark::State& state) {
  ensureTable();
  auto t = Table::open(scratch().table(), true);
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const int n = static_cast<int>(t->fields().size());
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      Record rec = t->record(r);
      bytes += rec.bytes().size();
      for (int i = 0; i < n; ++i) {
        Value v = rec.field(i);
        if (v.isChar()) bytes += t->fields()[static_cast<size_t>(i)].type == 'M' ? v.str().size() + 8 : 0;
        benchmark::DoNotOptimize(v);
      }
    }
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

// The same bytes with plain reads: the table record by record, the memo file whole.
void BM_PlainFileReads(benchmark::State& state) {
  ensureTable();
  uint16_t headerLength, recordLength;
  {
    auto t = Table::open(scratch().table(), true);
    headerLength = t->info().headerLength;
    recordLength = t->info().recordLength;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    std::ifstream dbf(scratch().table(), std::ios::binary);
    std::string buf(recordLength, '\0');
    dbf.seekg(headerLength);
    while (dbf.read(buf.data(), recordLength)) bytes += recordLength;
    std::ifstream fpt(scratch().memo(), std::ios::binary);
    std::string chunk(1 << 16, '\0');
    while (fpt.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || fpt.gcount() > 0)
      bytes += static_cast<uint64_t>(fpt.gcount());
    benchmark::DoNotOptimize(buf);
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

// Every other rewrite fits in the old blocks (written in place); the others go to the end.
void BM_RewriteOneMemo(benchmark::State& state) {
  ensureTable();
  auto t = Table::open(scratch().table());
  const int pltdesc = t->requireField("pltdesc");
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      std::string s = text(r, 5, r % 2 ? 200 : 400);
      bytes += s.size();
      t->set(r, pltdesc, Value(std::move(s)));
    }
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AppendLabels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reads and their raw limit are set side by side as a ratio: each the median of five runs,
// since one run of a tenth of a second moves with whatever else the machine does.
BENCHMARK(BM_ReadEveryField)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadEveryField_NewValues)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainFileReads)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RewriteOneMemo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
