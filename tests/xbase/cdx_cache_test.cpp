// The cache of decoded nodes bounded to a few nodes: every descent, sibling-link patch and
// split then works on nodes read back from the file or evicted while still in use, across
// two trees whose pages interleave. The result must be what the same changes give with the
// whole tree cached: the model's entries, a valid tree, the same walk after reopening.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cdx_test_util.h"
#include "xbase/cdx.h"

using namespace vx::xbase;
using namespace cdxtest;

namespace {

using Model = std::set<std::pair<std::string, uint32_t>>;

// Long keys of blank-padded words, as the label file's family order makes them: two or three
// to a leaf, two to an interior node, so that the trees are deep and split often.
std::string longKey(std::mt19937& rng) {
  static const char* const words[] = {"ASTERACEAE", "POACEAE", "ROSACEAE", "CAREX", "SALIX", "VIOLA",
                                      "UTAH",       "IDAHO",   "NEVADA",   "ELKO",  "CACHE", "JUAB"};
  std::string k;
  for (int field = 0; field < 6; ++field) {
    std::string w = words[rng() % 12];
    w.resize(28, ' ');
    k += w;
  }
  k += std::to_string(rng() % 1000);
  k.resize(180, ' ');
  return k;
}

std::vector<IndexEntry> entries(const Model& m) {
  std::vector<IndexEntry> v;
  for (const auto& [k, r] : m) v.push_back({k, r});
  return v;
}

void check(const CdxFile& f, int tag, const Model& m) {
  ASSERT_NO_THROW(f.validate(tag));
  ASSERT_EQ(f.readAll(tag), entries(m));
  ASSERT_EQ(f.keyCount(tag), m.size());
}

}  // namespace

TEST(CdxCache, TinyCacheGivesTheSameTrees) {
  ScratchDir dir;
  const TagDef longDef{"FAMILY", "f", "", false, false, false, 180, 'C'};
  const TagDef intDef{"NUM", "n", "", false, false, false, 4, 'I'};
  for (size_t limit : {size_t{1}, size_t{4096}, size_t{48} << 20}) {
    SCOPED_TRACE("cache limit " + std::to_string(limit));
    auto path = dir / "c.cdx";
    std::mt19937 rng(77);
    Model longs, ints;
    {
      auto f = CdxFile::create(path);
      f->setCacheLimit(limit);
      std::vector<IndexEntry> a, b;
      for (uint32_t r = 1; r <= 1500; ++r) {
        a.push_back({longKey(rng), r});
        b.push_back({encodeIntegerKey(static_cast<int32_t>(rng() % 500)), r});
      }
      for (const auto& e : a) longs.insert({e.key, e.recno});
      for (const auto& e : b) ints.insert({e.key, e.recno});
      f->buildTag(longDef, a);
      f->buildTag(intDef, b);
      for (int op = 1; op <= 6000; ++op) {
        const uint32_t r = 1 + static_cast<uint32_t>(rng() % 5000);
        const bool onLong = rng() % 3 != 0;
        Model& m = onLong ? longs : ints;
        const int tag = onLong ? 0 : 1;
        if (rng() % 100 < 55 || m.empty()) {
          std::string k = onLong ? longKey(rng) : encodeIntegerKey(static_cast<int32_t>(rng() % 500));
          ASSERT_EQ(f->insert(tag, k, r), m.insert({k, r}).second) << "op " << op;
        } else {
          auto it = m.begin();
          std::advance(it, static_cast<long>(rng() % m.size()));
          ASSERT_TRUE(f->erase(tag, it->first, it->second)) << "op " << op;
          m.erase(it);
        }
        if (op % 1500 == 0) {
          check(*f, 0, longs);
          check(*f, 1, ints);
          if (HasFatalFailure()) return;
          // Nearest seeks land where the model says.
          for (int probe = 0; probe < 20; ++probe) {
            std::string v = longKey(rng).substr(0, rng() % 120);
            auto got = f->seek(0, v);
            auto want = longs.lower_bound({v, 0});
            ASSERT_EQ(got.has_value(), want != longs.end());
            if (got) {
              EXPECT_EQ(got->recno, want->second);
            }
          }
        }
      }
      // A bound changed under way evicts at once and keeps working.
      f->setCacheLimit(limit == 1 ? size_t{48} << 20 : 1);
      for (uint32_t r = 6001; r <= 6300; ++r) {
        std::string k = longKey(rng);
        ASSERT_EQ(f->insert(0, k, r), longs.insert({k, r}).second);
      }
      check(*f, 0, longs);
    }
    auto g = CdxFile::open(path);
    g->setKeyType(1, 'I');
    check(*g, 0, longs);
    check(*g, 1, ints);
  }
}
