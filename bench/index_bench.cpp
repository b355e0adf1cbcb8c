// The label file's five orders: building them over 100,000 and 1,000,000 records, opening a
// table whose index is checked before it is trusted, keeping them up to date through 100,000
// appends and through one field change on each record, and 10,000 nearest seeks. Each reports
// records (or seeks) per second.
//
// The tables are generated once per run in a temporary directory (the 1,000,000-record one is
// about 2 GB and takes a while to write); every benchmark runs one iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "xbase/cp1252.h"
#include "xbase/keys.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx::xbase;

namespace {

std::vector<OrderDef> labelOrders() {
  std::vector<OrderDef> out;
  auto add = [&](const char* name, const char* key) {
    OrderDef o;
    o.name = name;
    o.keyExpr = key;
    out.push_back(o);
  };
  add("collno", kCollnoKeyExpr);
  add("collector", kCollectorKeyExpr);
  add("sciname", kSciNameKeyExpr);
  add("family", kFamilyKeyExpr);
  add("locality", kLocalityKeyExpr);
  return out;
}

// Words drawn from a fixed pool, so that keys repeat as in a real herbarium.
struct Pool {
  std::vector<std::string> words;
  Pool(std::mt19937& rng, size_t n, size_t minLen, size_t maxLen, bool capital) {
    std::uniform_int_distribution<size_t> len(minLen, maxLen);
    std::uniform_int_distribution<int> letter(0, 25);
    for (size_t i = 0; i < n; ++i) {
      std::string w;
      size_t l = len(rng);
      for (size_t k = 0; k < l; ++k) w += static_cast<char>((k == 0 && capital ? 'A' : 'a') + letter(rng));
      words.push_back(w);
    }
  }
  const std::string& pick(std::mt19937& rng) const {
    return words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(rng)];
  }
};

class LabelData {
 public:
  explicit LabelData(uint32_t seed)
      : rng_(seed), last_(rng_, 400, 4, 12, true), first_(rng_, 60, 1, 8, true),
        genus_(rng_, 300, 4, 12, true), species_(rng_, 500, 4, 12, false),
        famcode_(rng_, 300, 4, 4, true), country_(rng_, 40, 4, 12, true),
        state_(rng_, 200, 4, 14, true), county_(rng_, 600, 4, 14, true) {}

  std::vector<std::pair<int, Value>> record(const Table& t) {
    auto f = [&](const char* name) { return t.requireField(name); };
    return {{f("coll_last"), Value(last_.pick(rng_))},   {f("coll_first"), Value(first_.pick(rng_))},
            {f("collno"), Value(collno())},             {f("genus"), Value(genus_.pick(rng_))},
            {f("species"), Value(species_.pick(rng_))}, {f("famcode"), Value(famcode_.pick(rng_))},
            {f("country"), Value(country_.pick(rng_))}, {f("state"), Value(state_.pick(rng_))},
            {f("county"), Value(county_.pick(rng_))},   {f("locality"), Value(std::string("Along the trail"))}};
  }

  std::string collno() {
    int n = std::uniform_int_distribution<int>(1, 30000)(rng_);
    static const char* const forms[] = {"A%d", "KX%d", "%db", "%d", "%d", "%d", "%d", "%d", "%d", "%d"};
    char buf[24];
    std::snprintf(buf, sizeof buf, forms[std::uniform_int_distribution<int>(0, 9)(rng_)], n);
    return buf;
  }
  const std::string& lastName() { return last_.pick(rng_); }
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
  Pool last_, first_, genus_, species_, famcode_, country_, state_, county_;
};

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

void BM_BuildFiveOrders(benchmark::State& state) {
  guarded(state, [&] {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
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
    WorkArea::open(dbf, "labels", labelOrders()).reset();   // builds the index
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
    std::vector<std::pair<bool, std::string>> values;   // (collno order?, value)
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

}  // namespace

BENCHMARK(BM_BuildFiveOrders)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCheckedIndex)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendWithFiveOrders)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOneFieldOfEachRecord)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestSeeks)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
