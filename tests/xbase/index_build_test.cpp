// Index builds: the keys of every tag computed in one pass and sorted on several threads give
// the very bytes the single-threaded build wrote. The file hashes below were taken from that
// build; a change to the build that moves a byte of the .cdx shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/label_file.h"
#include "xbase/cdx.h"
#include "xbase/index_util.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

using namespace vx::xbase;
using vx::testutil::TempDir;
namespace fs = std::filesystem;

namespace {

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

uint64_t cdxHash(const fs::path& dbf) {
  fs::path cdx = dbf;
  cdx.replace_extension(".cdx");
  return fnv1a(vx::testutil::readBytes(cdx));
}

// A small linear congruential generator: the same records on every platform.
struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

// A table of `n` records whose keys repeat a lot (few names, shared long prefixes), with a
// deleted record now and then.
fs::path generatedTable(const fs::path& dir, uint32_t n, bool memo) {
  const fs::path p = dir / "gen.vxw";
  std::vector<FieldSpec> fields = {
      {"name", 'C', 30, 0}, {"town", 'C', 24, 0}, {"num", 'N', 9, 2}, {"day", 'D', 8, 0}, {"id", 'C', 8, 0}};
  if (memo) fields.push_back({"note", 'M', 0, 0});
  auto t = Table::create(p, fields);
  static const char* const towns[] = {"Aberdeen", "Aberdare", "ABERDEEN", "Zug", "Ærøskøbing", ""};
  Lcg rng{n};
  for (uint32_t r = 1; r <= n; ++r) {
    std::string name = "Collector " + std::to_string(rng.below(700));
    if (rng.below(5) == 0) name = "";
    const std::string town = towns[rng.below(6)];
    const double num = static_cast<double>(static_cast<int>(rng.below(20000)) - 10000) / 4;
    const int month = 1 + static_cast<int>(rng.below(12));
    const Date day = Date::fromYmd(1900 + static_cast<int>(rng.below(120)), month, 1);
    if (memo) {
      t->append({{0, Value(name)},
                 {1, Value(town)},
                 {2, Value(num)},
                 {3, Value(day)},
                 {4, Value(std::to_string(r))},
                 {5, Value("note " + std::to_string(rng.below(50)))}});
    } else {
      t->append({{0, Value(name)},
                 {1, Value(town)},
                 {2, Value(num)},
                 {3, Value(day)},
                 {4, Value(std::to_string(r))}});
    }
    if (rng.below(9) == 0) t->setDeleted(r, true);
  }
  return p;
}

std::vector<OrderDef> generatedOrders(bool memo) {
  std::vector<OrderDef> o = {
      orderDef("name", "UPPER(name)+town"),
      orderDef("town", "town", "!DELETED()"),
      orderDef("num", "num", {}, false, false, /*descending=*/true),
      orderDef("day", "day"),
      orderDef("id", "id", {}, /*candidate=*/true),
      orderDef("first", "LEFT(name,3)", {}, false, /*unique=*/true),
      orderDef("trimmed", "TRIM(town)+name"),
  };
  if (memo) o.push_back(orderDef("note", "LEFT(note,10)"));
  return o;
}

TEST(IndexBuild, OnePassBuildWritesTheFileTheSingleThreadedBuildWrote) {
  struct Case {
    const char* what;
    uint32_t records;  // 0: the staged sample label file
    bool memo;         // a tag reads a memo: its keys are computed on one thread
    uint64_t opened, reindexed;
  };
  // Large enough that every tag's sort runs on several threads where the machine has them.
  const Case cases[] = {
      {"sample label file", 0, false, 0x967e92ac1ff0259dull, 0x967e92ac1ff0259dull},
      {"70,000 generated records", 70000, false, 0x7b3d5694c5059475ull, 0x7b3d5694c5059475ull},
      {"a tag of a memo", 3000, true, 0x7766fadaadfc4d00ull, 0x7766fadaadfc4d00ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path dbf;
    std::vector<OrderDef> orders;
    if (c.records == 0) {
      const fs::path staged = fs::path(VX_BINARY_DIR) / "stage" / "data";
      dbf = dir.path() / "sample.vxw";
      fs::copy_file(staged / "sample.vxw", dbf);
      fs::copy_file(staged / "sample.fpt", dir.path() / "sample.fpt");
      orders = vx::data::labelOrders();
    } else {
      dbf = generatedTable(dir.path(), c.records, c.memo);
      orders = generatedOrders(c.memo);
    }
    // Opened with its orders, the index is built one order after another...
    WorkArea::open(dbf, "t", orders).reset();
    EXPECT_EQ(cdxHash(dbf), c.opened) << std::hex << cdxHash(dbf);
    // ...and rebuilt all at once.
    auto wa = WorkArea::open(dbf, "t");
    wa->reindex();
    wa.reset();
    EXPECT_EQ(cdxHash(dbf), c.reindexed) << std::hex << cdxHash(dbf);
  }
}

// The sort runs side by side and merged give the (key, recno) order a plain sort gives, for
// keys shorter and longer than the 16 bytes compared first, bytes above 0x7F, repeated keys and
// repeated (key, recno) pairs.
TEST(IndexBuild, SortOnSeveralThreadsGivesThePlainOrder) {
  const size_t widths[] = {1, 8, 9, 16, 17, 40};
  const unsigned threads[] = {1, 3, 8};
  const size_t n = 140000;  // enough for four runs
  const char alphabet[] = {'A', 'B', ' ', '\xff', '\0'};
  for (size_t w : widths) {
    Lcg rng{w};
    FixedKeys base;
    base.width = w;
    for (size_t i = 0; i < n; ++i) {
      std::string k(w, 'A');
      // Keys differ late as often as early: most share their first bytes.
      for (size_t j = rng.below(2) ? w / 2 : 0; j < w; ++j) k[j] = alphabet[rng.below(5)];
      base.add(k, 1 + rng.below(50000), ' ');
    }
    std::vector<std::pair<std::string, uint32_t>> want;
    for (size_t i = 0; i < n; ++i) want.emplace_back(std::string(base.key(i), w), base.recs[i]);
    std::sort(want.begin(), want.end());
    for (unsigned t : threads) {
      SCOPED_TRACE("width " + std::to_string(w) + ", " + std::to_string(t) + " threads");
      FixedKeys k = base;
      k.sort(t);
      ASSERT_TRUE(k.sorted);
      ASSERT_EQ(k.order.size(), n);
      size_t wrong = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint32_t at = k.order[i];
        if (std::string(k.key(at), w) != want[i].first || k.recs[at] != want[i].second) ++wrong;
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

}  // namespace
