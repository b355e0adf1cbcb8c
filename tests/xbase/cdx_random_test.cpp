// CdxFile against a model (an ordered set of (key, recno)): random builds, inserts and erases
// over several key lengths and kinds, with every batch checked by validate(), a full walk and
// the navigation calls; and the file size under churn.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "cdx_test_util.h"
#include "xbase/cdx.h"

using namespace vx::xbase;
using namespace cdxtest;

namespace {

using Model = std::set<std::pair<std::string, uint32_t>>;

struct Config {
  const char* name;
  int keyLength;
  char keyType;
  uint32_t maxRecno;  // record numbers drawn from 1..maxRecno
  std::function<std::string(std::mt19937&)> key;
};

std::string randomText(std::mt19937& rng, size_t maxLen, int alphabet) {
  std::uniform_int_distribution<size_t> len(0, maxLen);
  std::uniform_int_distribution<int> ch(0, alphabet - 1);
  std::string s;
  for (size_t n = len(rng); n > 0; --n) s += static_cast<char>('A' + ch(rng));
  return s;
}

std::vector<Config> configs() {
  return {
      {"int4", 4, 'I', 20000,
       [](std::mt19937& r) { return encodeIntegerKey(std::uniform_int_distribution<int>(-300, 300)(r)); }},
      {"num8", 8, 'N', 20000,
       [](std::mt19937& r) {
         return encodeNumericKey(std::uniform_int_distribution<int>(-500, 500)(r) * 0.25);
       }},
      {"logical1", 1, 'L', 30000, [](std::mt19937& r) { return encodeLogicalKey(r() % 2 == 0); }},
      {"char30", 30, 'C', 20000,
       [](std::mt19937& r) { return "SP" + randomText(r, 20, 4) + (r() % 4 == 0 ? " x" : ""); }},
      // Record numbers beyond 2^24 need wider entries: widths change inside one leaf.
      {"char10wide", 10, 'C', 0x7FFFFFF0u, [](std::mt19937& r) { return randomText(r, 10, 3); }},
      {"char150dups", 150, 'C', 20000,
       [](std::mt19937& r) {
         return "Compositae " + std::to_string(r() % 40) + std::string(r() % 60, '-') + randomText(r, 2, 2);
       }},
      {"char240", 240, 'C', 20000,
       [](std::mt19937& r) { return randomText(r, 6, 3) + std::string(200, 'z') + randomText(r, 30, 3); }},
  };
}

std::string padded(const Config& c, std::string k) {
  k.resize(static_cast<size_t>(c.keyLength), c.keyType == 'C' ? ' ' : '\0');
  return k;
}

std::vector<IndexEntry> toEntries(const Model& m) {
  std::vector<IndexEntry> v;
  v.reserve(m.size());
  for (const auto& [k, r] : m) v.push_back({k, r});
  return v;
}

void checkAgainstModel(const CdxFile& f, int tag, const Model& model, const Config& c, std::mt19937& rng) {
  f.validate(tag);
  ASSERT_EQ(f.keyCount(tag), model.size());
  auto all = f.readAll(tag);
  ASSERT_EQ(all, toEntries(model));
  if (model.empty()) {
    EXPECT_FALSE(f.first(tag));
    return;
  }
  EXPECT_EQ(f.first(tag)->recno, model.begin()->second);
  EXPECT_EQ(f.last(tag)->recno, model.rbegin()->second);
  for (int probe = 0; probe < 60; ++probe) {
    // A random position: a present entry or a random key.
    std::string k;
    uint32_t r;
    if (probe % 2 == 0) {
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      k = it->first;
      r = it->second;
    } else {
      k = padded(c, c.key(rng));
      r = static_cast<uint32_t>(rng() % c.maxRecno);
    }
    auto up = model.upper_bound({k, r});
    auto nx = f.next(tag, k, r);
    ASSERT_EQ(nx.has_value(), up != model.end());
    if (nx) {
      EXPECT_EQ(nx->recno, up->second);
    }
    auto lo = model.lower_bound({k, r});
    auto pv = f.prev(tag, k, r);
    ASSERT_EQ(pv.has_value(), lo != model.begin());
    if (pv) {
      EXPECT_EQ(pv->recno, std::prev(lo)->second);
    }
    // Nearest seek over a prefix of the key: the first key >= the prefix.
    std::string value = k.substr(0, rng() % (k.size() + 1));
    auto s = f.seek(tag, value);
    auto want = model.lower_bound({value, 0});
    ASSERT_EQ(s.has_value(), want != model.end()) << "seek";
    if (s) {
      EXPECT_EQ(s->key, want->first);
      EXPECT_EQ(s->recno, want->second);
    }
    auto same = model.lower_bound({k, 0});
    bool other = false;
    for (auto it = same; it != model.end() && it->first == k; ++it) {
      if (it->second != r) other = true;
    }
    EXPECT_EQ(f.containsKey(tag, k, r), other);
  }
}

}  // namespace

class CdxRandom : public ::testing::TestWithParam<size_t> {};

// Build, then 12,000 random inserts and erases (present and absent pairs, many duplicate keys),
// checked against the model after every 1,000; then reopened and checked again.
TEST_P(CdxRandom, MatchesModel) {
  const Config c = configs()[GetParam()];
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  auto path = dir / "r.cdx";
  std::mt19937 rng(static_cast<unsigned>(1000 + GetParam()));
  auto f = CdxFile::create(path);
  // A small tag beside it, to show that changes stay inside their own tag.
  f->buildTag(TagDef{"OTHER", "o", "", false, false, false, 6, 'C'}, {{"one", 1}, {"two", 2}});
  Model model;
  std::vector<IndexEntry> initial;
  for (int i = 0; i < 3000; ++i) {
    uint32_t r = 1 + static_cast<uint32_t>(rng() % c.maxRecno);
    std::string k = c.key(rng);
    initial.push_back({k, r});
    model.insert({padded(c, k), r});
  }
  f->buildTag(TagDef{"T", "t", "", false, false, false, c.keyLength, c.keyType}, initial);
  const int tag = 1;
  checkAgainstModel(*f, tag, model, c, rng);

  for (int op = 1; op <= 12000; ++op) {
    int what = static_cast<int>(rng() % 100);
    if (what < 50) {
      uint32_t r = 1 + static_cast<uint32_t>(rng() % c.maxRecno);
      std::string k = c.key(rng);
      bool added = model.insert({padded(c, k), r}).second;
      ASSERT_EQ(f->insert(tag, k, r), added) << "op " << op;
    } else if (what < 92 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      ASSERT_TRUE(f->erase(tag, it->first, it->second)) << "op " << op;
      model.erase(it);
    } else {
      uint32_t r = 1 + static_cast<uint32_t>(rng() % c.maxRecno);
      std::string k = padded(c, c.key(rng));
      ASSERT_EQ(f->erase(tag, k, r), model.erase({k, r}) == 1) << "op " << op;
    }
    if (op % 1000 == 0) {
      SCOPED_TRACE("after op " + std::to_string(op));
      checkAgainstModel(*f, tag, model, c, rng);
      if (HasFatalFailure()) return;
    }
  }
  f.reset();
  f = CdxFile::open(path);
  f->setKeyType(tag, c.keyType);
  checkAgainstModel(*f, tag, model, c, rng);
  EXPECT_EQ(f->readAll(0), (std::vector<IndexEntry>{{"one   ", 1}, {"two   ", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CdxRandom, ::testing::Range<size_t>(0, 7),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           return std::string(configs()[i.param].name);
                         });

// Emptying a large tree record by record leaves one empty root leaf; filling it again reuses
// the freed pages, so repeated churn does not grow the file.
TEST(CdxChurn, FileSizeStaysBounded) {
  ScratchDir dir;
  auto path = dir / "c.cdx";
  auto f = CdxFile::create(path);
  f->buildTag(TagDef{"K", "k", "", false, false, false, 30, 'C'}, {});
  std::mt19937 rng(7);
  std::vector<uint64_t> sizes;
  for (int round = 0; round < 6; ++round) {
    std::vector<std::pair<std::string, uint32_t>> batch;
    for (uint32_t r = 1; r <= 4000; ++r) batch.push_back({randomText(rng, 25, 20), r});
    for (const auto& [k, r] : batch) ASSERT_TRUE(f->insert(0, k, r));
    std::shuffle(batch.begin(), batch.end(), rng);
    for (size_t i = 0; i < batch.size(); ++i) {
      ASSERT_TRUE(f->erase(0, batch[i].first, batch[i].second));
      if (i == batch.size() / 2) f->validate(0);
    }
    f->validate(0);
    EXPECT_EQ(f->keyCount(0), 0u);
    sizes.push_back(fs::file_size(path));
  }
  // The later rounds live in the pages the first one freed (give or take a few).
  EXPECT_LE(sizes.back(), sizes.front() + sizes.front() / 20);
}

namespace {

// Pages of a file that are not on its free list.
uint64_t pagesInUse(const fs::path& path) {
  std::string b = readBytes(path);
  auto u32 = [&](size_t o) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8 |
                                 static_cast<uint8_t>(b[o + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(b[o + 3])) << 24);
  };
  uint64_t pages = b.size() / 512, free = 0;
  for (uint32_t p = u32(4); p != 0 && p != 0xFFFFFFFFu && free < pages; p = u32(p)) ++free;
  return pages - free;
}

// Pages a fresh build of these keys takes (its tree only).
uint64_t freshPages(const ScratchDir& dir, const std::vector<IndexEntry>& keys) {
  auto path = dir / "fresh.cdx";
  {
    auto g = CdxFile::create(path);
    g->buildTag(TagDef{"K", "k", "", false, false, false, 30, 'C'}, keys);
  }
  return fs::file_size(path) / 512 - 5;
}

}  // namespace

// Random inserts leave leaves at least half full; erasing most keys merges neighbours, so the
// pages in use shrink with the keys instead of staying as half-empty leaves.
TEST(CdxChurn, PagesFollowTheKeys) {
  ScratchDir dir;
  auto path = dir / "c.cdx";
  auto f = CdxFile::create(path);
  f->buildTag(TagDef{"K", "k", "", false, false, false, 30, 'C'}, {});
  std::mt19937 rng(11);
  std::vector<IndexEntry> keys;
  for (uint32_t r = 1; r <= 20000; ++r) keys.push_back({randomText(rng, 25, 20), r});
  for (const auto& e : keys) f->insert(0, e.key, e.recno);
  f->validate(0);
  EXPECT_LE(pagesInUse(path) - 5, 2 * freshPages(dir, keys));

  std::shuffle(keys.begin(), keys.end(), rng);
  std::vector<IndexEntry> left(keys.begin(), keys.begin() + 5000);
  for (size_t i = 5000; i < keys.size(); ++i) ASSERT_TRUE(f->erase(0, keys[i].key, keys[i].recno));
  f->validate(0);
  EXPECT_EQ(f->keyCount(0), 5000u);
  EXPECT_LE(pagesInUse(path) - 5, 5 * freshPages(dir, left) / 2);
}

// Keys arriving in ascending order (a new record number each time, increasing key) fill leaves
// completely, as a bulk load would.
TEST(CdxChurn, AscendingAppendsFillLeaves) {
  ScratchDir dir;
  auto path = dir / "a.cdx";
  auto f = CdxFile::create(path);
  std::vector<IndexEntry> keys;
  for (uint32_t r = 1; r <= 20000; ++r) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%12u", r * 3);
    keys.push_back({buf, r});
  }
  f->buildTag(TagDef{"BULK", "k", "", false, false, false, 12, 'C'}, keys);
  uint64_t base = fs::file_size(path);
  f->buildTag(TagDef{"GROWN", "k", "", false, false, false, 12, 'C'}, {});
  uint64_t empty = fs::file_size(path);
  for (const auto& e : keys) f->insert(1, e.key, e.recno);
  f->validate(1);
  EXPECT_EQ(f->readAll(1), f->readAll(0));
  uint64_t bulkBytes = base - 2048;  // file header, directory leaf and BULK's header aside
  uint64_t grownBytes = fs::file_size(path) - empty;
  EXPECT_LE(grownBytes, bulkBytes + bulkBytes / 20);
}

namespace {

// Levels of a tag's tree, read from the file: from the root down the first children.
int treeDepth(const fs::path& path, uint32_t headerOffset) {
  std::string b = readBytes(path);
  auto u16 = [&](size_t o) {
    return static_cast<unsigned>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8);
  };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  auto be32 = [&](size_t o) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[o])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[o + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[o + 2])) << 8 | static_cast<uint8_t>(b[o + 3]);
  };
  uint32_t node = u32(headerOffset);
  size_t kl = u16(headerOffset + 12);
  int depth = 1;
  while ((u16(node) & 2) == 0 && depth < 100) {
    node = be32(node + 12 + kl + 4);
    ++depth;
  }
  return depth;
}

}  // namespace

// Keys of 200 bytes leave two entries to an interior node, so a split leaves a node of one.
// Inserts that keep coming at the same places (two collectors' numbers rising side by side,
// keys arriving in descending order, several interleaved runs) must still give a tree about as
// shallow as a fresh build and not many times its size.
TEST(CdxChurn, LongKeysAtMovingInsertPoints) {
  ScratchDir dir;
  struct Pattern {
    const char* name;
    std::function<std::string(uint32_t)> key;
  };
  const std::vector<Pattern> patterns = {
      {"two collectors",
       [](uint32_t i) {
         return std::string(i % 2 ? "SMITH" : "JONES") + std::string(150, ' ') + std::to_string(100000 + i);
       }},
      {"descending", [](uint32_t i) { return std::to_string(1000000 - i); }},
      {"seven runs",
       [](uint32_t i) {
         return std::string(1, static_cast<char>('A' + i % 7)) + std::to_string(100000 + i);
       }},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.name);
    auto path = dir / "long.cdx";
    std::vector<IndexEntry> all;
    {
      auto f = CdxFile::create(path);
      f->buildTag(TagDef{"LOCALITY", "x", "", false, false, false, 200, 'C'}, {});
      for (uint32_t i = 1; i <= 4000; ++i) {
        ASSERT_TRUE(f->insert(0, p.key(i), i));
        if (i % 1000 == 0) {
          ASSERT_NO_THROW(f->validate(0)) << i;
        }
      }
      all = f->readAll(0);
    }
    auto freshPath = dir / "fresh.cdx";
    {
      auto g = CdxFile::create(freshPath);
      g->buildTag(TagDef{"LOCALITY", "x", "", false, false, false, 200, 'C'}, all);
    }
    EXPECT_LE(treeDepth(path, 1536), treeDepth(freshPath, 1536) + 3);
    EXPECT_LE(fs::file_size(path), 4 * fs::file_size(freshPath));
  }
}
