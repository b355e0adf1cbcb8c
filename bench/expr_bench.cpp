// Speed of key and filter evaluation: an index build evaluates every order's key for every
// record (five orders over a million records in the label-file benchmark), so this is the
// expression engine's share of that time.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "xbase/expr.h"
#include "xbase/keys.h"

using namespace vx::xbase;

namespace {

// Holds one record's bytes as a table does and hands a field's bytes over without a Value,
// the way a table's record serves an index build.
class BytesRecord : public FieldSource {
 public:
  // Only the pointer to the field list is kept, so the list must outlive the record and stay at
  // its address.
  BytesRecord(const std::vector<FieldDef>* defs, std::string bytes) : defs_(defs), bytes_(std::move(bytes)) {}
  Value field(int i) const override { return Value(std::string(view(i))); }
  void appendText(int i, std::string& out) const override { out.append(view(i)); }
  // Each record gives the same number and counts as not deleted, so neither can make one record's
  // key differ from another's.
  uint32_t recno() const override { return 1; }
  bool deleted() const override { return false; }

 private:
  // The view points into bytes_ and is valid only while the record lives. appendText copies
  // straight from it, while field() has to make a string first.
  std::string_view view(int i) const {
    const FieldDef& f = (*defs_)[static_cast<size_t>(i)];
    return std::string_view(bytes_).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
  }
  const std::vector<FieldDef>* defs_;
  std::string bytes_;
};

// The records point to defs in the same object, so a copied or moved Fixture would leave them
// pointing at the old one. fixture() therefore hands out a reference to a single instance.
struct Fixture {
  std::vector<FieldDef> defs;
  std::vector<BytesRecord> records;

  Fixture() {
    // The order matters: the numbers passed to put() below are positions in this list.
    const std::pair<const char*, int> layout[] = {
        {"famcode", 4}, {"genus", 22},      {"species", 22},    {"country", 30}, {"state", 45},
        {"county", 45}, {"coll_first", 25}, {"coll_last", 150}, {"collno", 12},  {"locality", 60}};
    // Byte 0 is left for the deletion mark that starts a record in an xBase table. famcode then
    // lies at 1, genus at 5 and species at 27, and after the last field offset is 416, the record
    // length.
    int offset = 1;
    for (auto [name, width] : layout) {
      defs.push_back(FieldDef{name, 'C', width, 0, 0, offset});
      offset += width;
    }
    std::mt19937 rng(42);
    const char* genera[] = {"Aster", "Carex", "Quercus", "\xC9pilobium", "Salix"};
    const char* collnos[] = {"123", "045", "A123", "ab 77", "12a", "s.n.", "", "9876543210"};
    // The count must stay a power of two, because the benchmarks wrap round with & 4095: step 4095
    // reads the last record and step 4096 the first again.
    for (int i = 0; i < 4096; ++i) {
      // The record starts out blank, so a value shorter than its field is padded: "ast" leaves the
      // fourth byte of famcode a blank.
      std::string bytes(static_cast<size_t>(offset), ' ');
      auto put = [&](int field, const std::string& v) {
        bytes.replace(static_cast<size_t>(defs[static_cast<size_t>(field)].offset),
                      std::min(v.size(), static_cast<size_t>(defs[static_cast<size_t>(field)].length)), v);
      };
      put(0, "ast");
      put(1, genera[rng() % 5]);
      put(2, "alpinus");
      put(3, "Austria");
      put(4, "Tirol");
      put(5, "Landeck");
      put(6, "J.");
      put(7, "M\xFCller");
      // The random ending varies the shape of the numbers: "A123" and 45 give "A12345", while the
      // empty entry gives a plain "45".
      put(8, collnos[rng() % 8] + std::to_string(rng() % 1000));
      put(9, "Along the river below the hut");
      records.emplace_back(&defs, std::move(bytes));
    }
  }
};

const Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LabelOrderKeys(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<Expr> keys;
  // Compiling is done before the loop, so only evaluation is timed. BM_Compile measures compiling
  // alone.
  for (const char* e : {kCollnoKeyExpr, kCollectorKeyExpr, kSciNameKeyExpr, kFamilyKeyExpr, kLocalityKeyExpr})
    keys.push_back(Expr::compile(e, f.defs));
  std::string buf;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const BytesRecord& r = f.records[i++ & 4095];
    for (const Expr& k : keys) {
      k.evalText(r, buf);
      bytes += buf.size();
      benchmark::DoNotOptimize(buf.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // records: five keys each
  // These are the bytes of the finished keys, not of the records read.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LabelOrderKeys);

void BM_CollnoKey(benchmark::State& state) {
  const Fixture& f = fixture();
  Expr key = Expr::compile(kCollnoKeyExpr, f.defs);
  std::string buf;
  size_t i = 0;
  for (auto _ : state) {
    key.evalText(f.records[i++ & 4095], buf);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollnoKey);

// The same key through eval(), which returns a Value: the price of a fresh string per key.
void BM_CollectorKeyAsValue(benchmark::State& state) {
  const Fixture& f = fixture();
  Expr key = Expr::compile(kCollectorKeyExpr, f.defs);
  size_t i = 0;
  for (auto _ : state) {
    Value v = key.eval(f.records[i++ & 4095]);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CollectorKeyAsValue);

void BM_PrintCriteriaFilter(benchmark::State& state) {
  const Fixture& f = fixture();
  // STR pads the number on the left to 12 characters, so comparing text gives the same result as
  // comparing the numbers: "0457" becomes nine blanks and "457", which lies between the two
  // limits. Text that starts with a letter has the value 0 and falls below the lower one. Every
  // record's locality contains "river", so the collector number alone decides.
  Expr filter = Expr::compile(
      "UPPER(STR(VAL(labels.collno),12))>=\"         100\" .AND. "
      "UPPER(STR(VAL(labels.collno),12))<=\"         800\" .AND. \"RIVER\"$UPPER(labels.locality)",
      f.defs, "labels");
  size_t i = 0, hits = 0;
  // Counting the hits uses the result of each test, so the loop cannot be optimized away.
  for (auto _ : state) hits += filter.test(f.records[i++ & 4095]);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PrintCriteriaFilter);

void BM_Compile(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    Expr e = Expr::compile(kCollnoKeyExpr, f.defs);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_Compile);

}  // namespace

BENCHMARK_MAIN();
