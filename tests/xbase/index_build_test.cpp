// Index builds: the keys of every tag computed in one pass and sorted on several threads give
// the very bytes the single-threaded build wrote. The file hashes below were taken from that
// build; a change to the build that moves a byte of the .cdx shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/label_file.h"
#include "xbase/cdx.h"
#include "xbase/index_mark.h"
#include "xbase/index_util.h"
#include "xbase/key_runs.h"
#include "xbase/table.h"
#include "xbase/tag_keys.h"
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

struct BuildCase {
  const char* what;
  uint32_t records;  // 0: the staged sample label file
  bool memo;         // a tag reads a memo: its keys are computed on one thread
  uint64_t opened, reindexed;
};
// Large enough that every tag's sort runs on several threads where the machine has them.
const BuildCase kBuildCases[] = {
    {"sample label file", 0, false, 0x967e92ac1ff0259dull, 0x967e92ac1ff0259dull},
    {"70,000 generated records", 70000, false, 0x7b3d5694c5059475ull, 0x7b3d5694c5059475ull},
    {"a tag of a memo", 3000, true, 0x7766fadaadfc4d00ull, 0x7766fadaadfc4d00ull},
};

// The case's table in `dir` and the orders to open it with.
std::pair<fs::path, std::vector<OrderDef>> caseTable(const BuildCase& c, const fs::path& dir) {
  if (c.records == 0) {
    const fs::path staged = fs::path(VX_BINARY_DIR) / "stage" / "data";
    fs::copy_file(staged / "sample.vxw", dir / "sample.vxw");
    fs::copy_file(staged / "sample.fpt", dir / "sample.fpt");
    return {dir / "sample.vxw", vx::data::labelOrders()};
  }
  return {generatedTable(dir, c.records, c.memo), generatedOrders(c.memo)};
}

// The files of a directory whose names hold `part`.
std::vector<std::string> filesWith(const fs::path& dir, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(part) != std::string::npos) out.push_back(name);
  }
  return out;
}

// Every tag of the table's index compiled against it.
std::vector<TagKeys> compiledTags(const fs::path& dbf, const Table& table) {
  fs::path cdxFile = dbf;
  cdxFile.replace_extension(".cdx");
  auto cdx = CdxFile::open(cdxFile, /*readOnly=*/true);
  std::vector<TagKeys> out;
  for (const TagInfo& tag : cdx->tags()) out.push_back(TagKeys::compile(tag, table.fields(), "t"));
  return out;
}

// Sets the memory of the work area's index builds for one scope.
struct BuildMemory {
  size_t was = indexBuildMemory();
  explicit BuildMemory(size_t bytes) { setIndexBuildMemory(bytes); }
  ~BuildMemory() { setIndexBuildMemory(was); }
};

TEST(IndexBuild, OnePassBuildWritesTheFileTheSingleThreadedBuildWrote) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto [dbf, orders] = caseTable(c, dir.path());
    // Opened with its orders, the index is built one order after another...
    WorkArea::open(dbf, "t", orders).reset();
    EXPECT_EQ(cdxHash(dbf), c.opened) << std::hex << cdxHash(dbf);
    // ...and rebuilt all at once.
    auto wa = WorkArea::open(dbf, "t");
    wa->reindex();
    wa.reset();
    EXPECT_EQ(cdxHash(dbf), c.reindexed) << std::hex << cdxHash(dbf);
    // ...and so by the rebuild that opens without checking the trees it replaces.
    WorkArea::openReindexed(dbf, "t").reset();
    EXPECT_EQ(cdxHash(dbf), c.reindexed) << std::hex << cdxHash(dbf);
  }
}

// Random keys for a tag `width` bytes wide: few distinct ones where `repeats`, each now and
// then given twice with the same record.
FixedKeys randomKeys(Lcg& rng, size_t width, size_t n, bool repeats) {
  FixedKeys k;
  k.width = width;
  for (size_t i = 0; i < n; ++i) {
    std::string key(width, ' ');
    for (size_t j = 0; j < width; ++j)
      key[j] = repeats ? "AB"[rng.below(2)] : static_cast<char>(rng.below(256));
    const uint32_t rec = 1 + rng.below(100000);
    k.add(key, rec, ' ');
    if (rng.below(50) == 0) k.add(key, rec, ' ');
  }
  return k;
}

// Tags built side by side (buildNewTags) give the file that building them one after another
// gives, page for page: with enough tags that the directory splits, with an empty tag, a
// unique one, trees of several levels, sorted and unsorted keys, and with a tag whose keys
// were spilled to runs among them.
TEST(IndexBuild, TagsBuiltSideBySideGiveTheFileOfOneAfterAnother) {
  struct Case {
    const char* what;
    size_t tags;
    size_t keys;  // of the largest tag
    bool spillOne;
  };
  const Case cases[] = {
      {"two tags", 2, 3000, false},
      {"sixty tags: the directory splits", 60, 400, false},
      {"long keys, several levels", 6, 20000, false},
      {"a spilled tag among them", 4, 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<TagDef> defs;
    std::vector<FixedKeys> keys;
    Lcg rng{c.tags * 7 + c.keys};
    for (size_t t = 0; t < c.tags; ++t) {
      TagDef d;
      d.name = "T" + std::to_string(t);
      d.keyExpr = "f" + std::to_string(t);
      d.keyType = 'C';
      const size_t width = std::vector<size_t>{1, 10, 240, 33}[t % 4];
      d.keyLength = static_cast<int>(width);
      d.unique = t % 3 == 1;
      d.descending = t % 5 == 2;
      const size_t n = t % 7 == 3 ? 0 : c.keys / (1 + t % 3);
      FixedKeys k = randomKeys(rng, width, n, /*repeats=*/t % 2 == 0);
      if (t % 4 == 1) k.sort(3);
      defs.push_back(d);
      keys.push_back(std::move(k));
    }
    const fs::path one = dir.path() / "one.cdx", side = dir.path() / "side.cdx";
    {
      auto cdx = CdxFile::create(one);
      for (size_t t = 0; t < c.tags; ++t) cdx->buildTagFixed(defs[t], keys[t]);
    }
    {
      std::vector<FixedKeys> given = keys;
      if (c.spillOne) {
        given[1].sort();
        auto spilled = std::make_shared<KeyRuns>(dir.path() / "side.keys2", given[1].width);
        spilled->add(given[1]);
        given[1] = FixedKeys{};
        given[1].width = spilled->width();
        given[1].runs = std::move(spilled);
      }
      auto cdx = CdxFile::create(side);
      cdx->buildNewTags(defs, std::move(given));
      ASSERT_EQ(cdx->tags().size(), c.tags);
      for (size_t t = 0; t < c.tags; ++t) EXPECT_EQ(cdx->tags()[t].name, defs[t].name);
    }
    EXPECT_TRUE(vx::testutil::readBytes(one) == vx::testutil::readBytes(side));
    auto reopened = CdxFile::open(side, /*readOnly=*/true);
    for (size_t t = 0; t < c.tags; ++t) EXPECT_NO_THROW(reopened->validate(static_cast<int>(t)));
  }
}

// The rebuild that skips the check of the trees it replaces writes the file that opening
// (with its checks and any repair) and then rebuilding writes, whatever state the index is in:
// a tag of another program carried over, a damaged tree (of a computed tag, of a carried one:
// dropped), an index its last writer left open (the carried tag cannot be trusted then).
TEST(IndexBuild, RebuildWithoutTheCheckWritesWhatOpeningAndRebuildingWrites) {
  enum class State { Sound, OursDamaged, CarriedDamaged, LeftOpen };
  for (State state : {State::Sound, State::OursDamaged, State::CarriedDamaged, State::LeftOpen}) {
    SCOPED_TRACE(static_cast<int>(state));
    std::string result[2];
    for (int way = 0; way < 2; ++way) {
      TempDir dir;
      const fs::path dbf = generatedTable(dir.path(), 3000, false);
      WorkArea::open(dbf, "t", generatedOrders(false)).reset();
      const fs::path cdxFile = dir.path() / "gen.cdx";
      {
        // A tag whose expression this program does not know: carried over as it is.
        auto cdx = CdxFile::open(cdxFile);
        TagDef odd;
        odd.name = "odd";
        odd.keyExpr = "NOSUCHFUNC(name)";
        odd.keyType = 'C';
        odd.keyLength = 6;
        std::vector<IndexEntry> entries;
        for (uint32_t r = 1; r <= 3000; r += 2) entries.push_back({"K" + std::to_string(r % 977), r});
        cdx->buildTag(odd, entries);
      }
      if (state == State::OursDamaged || state == State::CarriedDamaged) {
        auto cdx = CdxFile::open(cdxFile, /*readOnly=*/true);
        const int tag = state == State::OursDamaged ? cdx->tagIndex("town") : cdx->tagIndex("odd");
        ASSERT_GE(tag, 0);
        std::string bytes = vx::testutil::readBytes(cdxFile);
        const uint32_t header = cdx->tags()[static_cast<size_t>(tag)].headerOffset;
        const uint32_t root = static_cast<uint8_t>(bytes[header]) |
                              static_cast<uint8_t>(bytes[header + 1]) << 8 |
                              static_cast<uint8_t>(bytes[header + 2]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[header + 3])) << 24;
        cdx.reset();
        ASSERT_LT(root + 512, bytes.size());
        std::fill(bytes.begin() + root + 12, bytes.begin() + root + 512, '\x5a');
        vx::testutil::writeBytes(cdxFile, bytes);
      }
      if (state == State::LeftOpen) setOpenMark(cdxFile, true);
      if (way == 0) {
        auto wa = WorkArea::open(dbf, "t");
        wa->reindex();
      } else {
        WorkArea::openReindexed(dbf, "t").reset();
      }
      result[way] = vx::testutil::readBytes(cdxFile) + vx::testutil::readBytes(dbf);
      auto wa = WorkArea::open(dbf, "t");
      EXPECT_EQ(wa->check(), std::vector<std::string>{});
      EXPECT_EQ(wa->hasOrder("odd"), state == State::Sound || state == State::OursDamaged);
    }
    EXPECT_TRUE(result[0] == result[1]);
  }
}

// Builds whose keys do not fit the memory given them sort runs, spill them beside the index
// and merge them while the leaves are written: the file is the one an in-memory build writes,
// whether a run holds a single record, a few batches or most of the table, and no run file is
// left behind. A run file left by a killed build is removed by the next one.
TEST(IndexBuild, BuildThatSpillsRunsWritesTheFileAnInMemoryBuildWrote) {
  const size_t limits[] = {1, 40000, 3000000};
  for (const BuildCase& c : kBuildCases) {
    for (size_t limit : limits) {
      if (limit == 1 && c.records > 5000) continue;  // a run a record: 70,000 runs take long
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(limit) + " bytes for keys");
      TempDir dir;
      auto [dbf, orders] = caseTable(c, dir.path());
      BuildMemory memory(limit);
      WorkArea::open(dbf, "t", orders).reset();
      EXPECT_EQ(cdxHash(dbf), c.opened) << std::hex << cdxHash(dbf);
      fs::path stale = dbf;
      stale.replace_extension(".cdx.rebuild.keys2");
      vx::testutil::writeBytes(stale, std::string(5000, 'x'));
      auto wa = WorkArea::open(dbf, "t");
      wa->reindex();
      wa.reset();
      EXPECT_EQ(cdxHash(dbf), c.reindexed) << std::hex << cdxHash(dbf);
      EXPECT_EQ(filesWith(dir.path(), ".keys"), std::vector<std::string>{});
    }
  }
}

// The runs go when the keys go, however the build ends: built, refused by the index, or
// given up before the build.
TEST(IndexBuild, SpilledRunsAreRemovedWhenTheBuildEndsOrFails) {
  enum class End { Built, Refused, Abandoned };
  for (End end : {End::Built, End::Refused, End::Abandoned}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir;
    const fs::path dbf = generatedTable(dir.path(), 3000, false);
    WorkArea::open(dbf, "t", generatedOrders(false)).reset();
    auto table = Table::open(dbf);
    const std::vector<TagKeys> compiled = compiledTags(dbf, *table);
    std::vector<const TagKeys*> keys;
    for (const TagKeys& k : compiled) keys.push_back(&k);
    const fs::path cdxFile = dir.path() / "other.cdx";
    {
      std::vector<FixedKeys> built = freshKeys(*table, keys, KeySpill{cdxFile, 20000});
      ASSERT_EQ(built.size(), keys.size());
      for (const FixedKeys& k : built) {
        ASSERT_TRUE(k.spilled());
        EXPECT_GT(k.runs->runs(), 1u);
        EXPECT_TRUE(fs::exists(k.runs->file()));
      }
      EXPECT_EQ(filesWith(dir.path(), ".keys").size(), keys.size());
      auto cdx = CdxFile::create(cdxFile);
      if (end == End::Built) {
        for (size_t k = 0; k < keys.size(); ++k) cdx->buildTagFixed(keys[k]->def(), std::move(built[k]));
      } else if (end == End::Refused) {
        TagDef bad = keys[0]->def();
        bad.name = "9bad";
        EXPECT_THROW(cdx->buildTagFixed(bad, std::move(built[0])), XbaseError);
        // The others are given up with the vector.
      }
    }
    EXPECT_EQ(filesWith(dir.path(), ".keys"), std::vector<std::string>{});
  }
  // A run file that cannot be made fails the build with the file's name, and leaves nothing.
  TempDir dir;
  const fs::path dbf = generatedTable(dir.path(), 500, false);
  WorkArea::open(dbf, "t", generatedOrders(false)).reset();
  auto table = Table::open(dbf);
  const std::vector<TagKeys> compiled = compiledTags(dbf, *table);
  EXPECT_THROW(freshKeys(*table, {&compiled[0]}, KeySpill{dir.path() / "missing" / "gen.cdx", 1000}),
               XbaseError);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// Runs of every size (empty ones, one entry, many) merge in (key, recno) order, and read the
// same again after rewind(), through buffers of a single entry when there are many runs.
TEST(IndexBuild, RunsMergeInKeyOrder) {
  struct Case {
    size_t width;
    size_t runs;
    size_t most;  // entries of the longest run
  };
  const Case cases[] = {{1, 1, 1000}, {3, 7, 500}, {24, 100, 40}, {240, 70000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.runs) + " runs");
    TempDir dir;
    Lcg rng{c.width + c.runs};
    KeyRuns runs(dir.path() / "t.keys1", c.width);
    std::vector<std::pair<std::string, uint32_t>> want;
    uint32_t rec = 0;
    for (size_t r = 0; r < c.runs; ++r) {
      FixedKeys piece;
      piece.width = c.width;
      const size_t count = rng.below(static_cast<uint32_t>(c.most + 1));
      for (size_t i = 0; i < count; ++i) {
        std::string k(c.width, ' ');
        for (char& ch : k) ch = "AB \xff"[rng.below(4)];
        piece.add(k, ++rec, ' ');
        want.emplace_back(k, rec);
      }
      piece.sort();
      runs.add(piece);
    }
    std::sort(want.begin(), want.end());
    ASSERT_EQ(runs.entries(), want.size());
    KeyRuns::Merge merge(runs);
    for (int reading = 0; reading < 2; ++reading) {
      merge.rewind();
      const char* key = nullptr;
      uint32_t r = 0;
      size_t i = 0, wrong = 0;
      while (merge.next(key, r)) {
        if (i >= want.size() || std::string(key, c.width) != want[i].first || r != want[i].second) ++wrong;
        ++i;
      }
      EXPECT_EQ(i, want.size());
      EXPECT_EQ(wrong, 0u);
    }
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
