// The label file's five orders: building them over 100,000 and 1,000,000 records, opening a
// table whose index is checked before it is trusted, keeping them up to date through 100,000
// appends and through one field change on each record, and 10,000 nearest seeks. Each reports
// records (or seeks) per second.
//
// The tables are generated once per run in a temporary directory (the 1,000,000-record one is
// about 2 GB and takes a while to write); every benchmark runs one iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "label_data.h"
#include "xbase/cp1252.h"
#include "xbase/key_runs.h"
#include "xbase/keys.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using vx::bench::LabelData;
using vx::bench::labelOrders;

namespace {

// The run's temporary directory and the label tables in it, without index, made on first use.
class Tables {
 public:
  static Tables& get() {
    static Tables t;
    return t;
  }
  ~Tables() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

  // A copy of the n-record table (no index), as a fresh file under `name`.
  fs::path copy(uint32_t n, const std::string& name) {
    const fs::path src = made(n);
    const fs::path dst = dir_ / (name + ".vxw");
    std::error_code ec;
    fs::remove(dst, ec);
    fs::remove(dir_ / (name + ".fpt"), ec);
    fs::remove(dir_ / (name + ".cdx"), ec);
    fs::copy_file(src, dst);
    fs::path memo = src;
    memo.replace_extension(".fpt");
    fs::copy_file(memo, dir_ / (name + ".fpt"));
    return dst;
  }

 private:
  Tables() {
    dir_ = fs::temp_directory_path() / ("vx-index-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }

  fs::path made(uint32_t n) {
    auto it = made_.find(n);
    if (it != made_.end()) return it->second;
    fs::path p = dir_ / ("source" + std::to_string(n) + ".vxw");
    auto t = Table::create(p, vx::data::labelFields());
    LabelData data(n);
    for (uint32_t i = 0; i < n; ++i) t->append(data.record(*t));
    made_[n] = p;
    return p;
  }

  fs::path dir_;
  std::map<uint32_t, fs::path> made_;
};

void rate(benchmark::State& state, const char* name, double count) {
  state.counters[name] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}

// A failing engine call ends the benchmark with its message instead of the whole run.
template <class F>
void guarded(benchmark::State& state, F body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The five orders built from the table. Second argument 1: the keys held in memory whatever
// their size (past the default limit a build spills sorted runs beside the index).
void BM_BuildFiveOrders(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const size_t was = vx::xbase::indexBuildMemory();
    if (state.range(1)) vx::xbase::setIndexBuildMemory(SIZE_MAX);
    struct Restore {
      size_t bytes;
      ~Restore() { vx::xbase::setIndexBuildMemory(bytes); }
    } restore{was};
    fs::path dbf = Tables::get().copy(n, "build");
    for (auto _ : state) {
      state.PauseTiming();
      std::error_code ec;
      fs::remove(Tables::get().dir() / "build.cdx", ec);
      state.ResumeTiming();
      // A missing index is built from the orders given: the five of the label file.
      auto wa = WorkArea::open(dbf, "labels", labelOrders());
      benchmark::DoNotOptimize(wa->index());
    }
    rate(state, "records/s", n);
  });
}

// Opening a table whose index is intact: every tag is validated and its keys counted before
// the index is trusted.
void BM_OpenCheckedIndex(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    fs::path dbf = Tables::get().copy(n, "open");
    WorkArea::open(dbf, "labels", labelOrders()).reset();  // builds the index
    for (auto _ : state) {
      std::string notice;
      auto wa = WorkArea::open(dbf, "labels", labelOrders(), &notice);
      if (!notice.empty()) state.SkipWithError(notice.c_str());
    }
    rate(state, "records/s", n);
  });
}

void BM_AppendWithFiveOrders(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
      state.PauseTiming();
      auto wa = WorkArea::create(Tables::get().dir() / "append.vxw", "labels", vx::data::labelFields(),
                                 labelOrders());
      LabelData data(99);
      std::vector<std::vector<std::pair<int, Value>>> records;
      records.reserve(n);
      for (uint32_t i = 0; i < n; ++i) records.push_back(data.record(wa->table()));
      state.ResumeTiming();
      for (const auto& r : records) wa->table().append(r);
    }
    rate(state, "records/s", n);
  });
}

// An import or a DOS conversion: 100k records staged and published at once with the five
// orders kept, into an empty file (0) or one of 100k records.
void BM_BulkAppendWithFiveOrders(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    constexpr uint32_t kAdded = 100000;
    for (auto _ : state) {
      state.PauseTiming();
      std::unique_ptr<WorkArea> wa;
      if (n == 0) {
        wa = WorkArea::create(Tables::get().dir() / "bulk.vxw", "labels", vx::data::labelFields(),
                              labelOrders());
      } else {
        wa = WorkArea::open(Tables::get().copy(n, "bulk"), "labels", labelOrders());
      }
      LabelData data(99);
      std::vector<std::vector<std::pair<int, Value>>> records;
      records.reserve(kAdded);
      for (uint32_t i = 0; i < kAdded; ++i) records.push_back(data.record(wa->table()));
      state.ResumeTiming();
      for (const auto& r : records) wa->table().stageAppend(r);
      wa->table().publishAppends();
      if (!wa->table().indexProblem().empty()) state.SkipWithError(wa->table().indexProblem().c_str());
      state.PauseTiming();
      wa.reset();
      for (const char* ext : {".vxw", ".fpt", ".cdx"})
        fs::remove(Tables::get().dir() / ("bulk" + std::string(ext)));
      state.ResumeTiming();
    }
    rate(state, "records/s", kAdded);
  });
}

void BM_ChangeOneFieldOfEachRecord(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    fs::path dbf = Tables::get().copy(n, "change");
    auto wa = WorkArea::open(dbf, "labels", labelOrders());
    LabelData data(7);
    const int field = wa->table().requireField("coll_last");
    for (auto _ : state) {
      for (uint32_t r = 1; r <= n; ++r) wa->table().set(r, field, Value(data.lastName()));
    }
    rate(state, "records/s", n);
  });
}

void BM_NearestSeeks(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const int seeks = 10000;
    fs::path dbf = Tables::get().copy(n, "seek");
    auto wa = WorkArea::open(dbf, "labels", labelOrders());
    LabelData data(11);
    std::vector<std::pair<bool, std::string>> values;  // (collno order?, value)
    for (int i = 0; i < seeks; ++i) {
      if (i % 2) values.emplace_back(true, collnoKey(data.collno()));
      else values.emplace_back(false, cp1252::upper(data.lastName().substr(0, 3)));
    }
    int found = 0;
    for (auto _ : state) {
      for (const auto& [collno, v] : values) {
        wa->setOrder(collno ? "collno" : "collector");
        found += wa->seek(v) ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(found);
    rate(state, "seeks/s", seeks);
  });
}

// What `vxtool reindex` does: the table opened for a rebuild of its whole index (the trees to
// be replaced are not walked), every tag built again into a new file that replaces the old.
void BM_Reindex(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    fs::path dbf = Tables::get().copy(n, "reindex");
    WorkArea::open(dbf, "labels", labelOrders()).reset();  // builds the index
    for (auto _ : state) {
      auto wa = WorkArea::openReindexed(dbf, "labels");
      benchmark::DoNotOptimize(wa->index());
    }
    rate(state, "records/s", n);
  });
}

}  // namespace

BENCHMARK(BM_Reindex)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFiveOrders)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCheckedIndex)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendWithFiveOrders)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkAppendWithFiveOrders)->Arg(0)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOneFieldOfEachRecord)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestSeeks)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
