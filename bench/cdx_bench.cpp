// The compound index alone, on random 30-byte keys: a bulk build of 1,000,000 keys, 100,000
// inserts into that tag, 10,000 nearest seeks, and a walk of the whole tag.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/cdx.h"

using namespace vx::xbase;
namespace fs = std::filesystem;

namespace {

// The number of keys in the full tag is also its highest record number, since randomEntries counts
// from 1. BM_Insert100k relies on that to number its new entries past the old ones.
constexpr uint32_t kKeys = 1000000;

std::string randomKey(std::mt19937& rng) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ    ";
  std::string k(30, ' ');
  // The length falls between 8 and 29, so the 30th character stays blank. The letters array holds
  // 26 letters and 4 blanks, and the 1 taken from sizeof is its closing zero byte, which must not
  // get into a key.
  size_t len = 8 + rng() % 22;
  for (size_t i = 0; i < len; ++i) k[i] = letters[rng() % (sizeof letters - 1)];
  return k;
}

std::vector<IndexEntry> randomEntries(uint32_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<IndexEntry> v;
  v.reserve(n);
  for (uint32_t r = 1; r <= n; ++r) v.push_back({randomKey(rng), r});
  return v;
}

fs::path scratch(const char* name) {
  auto p = fs::temp_directory_path() / ("vx_cdx_bench_" + std::string(name) + ".cdx");
  fs::remove(p);
  return p;
}

// The 30 here must agree with the length of the strings randomKey makes.
const TagDef kDef{"KEY30", "UPPER(name)", "", false, false, false, 30, 'C'};

// One file built once for the benchmarks that need a full tag, removed at exit.
const fs::path& builtFile() {
  struct Built {
    fs::path path = scratch("built");
    Built() {
      auto f = CdxFile::create(path);
      f->buildTag(kDef, randomEntries(kKeys, 1));
    }
    ~Built() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  };
  // The first caller pays for the build, so builtFile() is called before a timed loop or while
  // timing is paused.
  static const Built built;
  return built.path;
}

void BM_BuildTag1M(benchmark::State& state) {
  auto entries = randomEntries(kKeys, 1);
  auto path = scratch("build");
  for (auto _ : state) {
    auto f = CdxFile::create(path);
    f->buildTag(kDef, entries);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  fs::remove(path);
}
BENCHMARK(BM_BuildTag1M)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Insert100k(benchmark::State& state) {
  auto extra = randomEntries(100000, 2);
  auto path = scratch("insert");
  for (auto _ : state) {
    state.PauseTiming();
    // The inserts change the file, so each pass starts from a fresh copy. The second pass finds
    // the first one's copy, and without overwrite_existing copy_file would fail.
    fs::copy_file(builtFile(), path, fs::copy_options::overwrite_existing);
    auto f = CdxFile::open(path);
    state.ResumeTiming();
    // The extra entries are numbered from 1 as well. Adding kKeys turns 1 to 100,000 into
    // 1,000,001 to 1,100,000, clear of the records already in the tag.
    for (const auto& e : extra) f->insert(0, e.key, kKeys + e.recno);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  fs::remove(path);
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Seek10k(benchmark::State& state) {
  auto f = CdxFile::open(builtFile(), true);
  std::mt19937 rng(3);
  std::vector<std::string> values;
  // Each value is the first 1 to 6 characters of a new random key, not of one in the file, so an
  // exact match is not assured.
  for (int i = 0; i < 10000; ++i) values.push_back(randomKey(rng).substr(0, 1 + rng() % 6));
  for (auto _ : state) {
    for (const auto& v : values) benchmark::DoNotOptimize(f->seek(0, v));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Seek10k)->Unit(benchmark::kMillisecond);

void BM_ReadAll1M(benchmark::State& state) {
  auto f = CdxFile::open(builtFile(), true);
  for (auto _ : state) benchmark::DoNotOptimize(f->readAll(0));
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadAll1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
