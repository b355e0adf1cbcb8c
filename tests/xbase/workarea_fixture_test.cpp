// The work area over files other programs wrote: the fixtures' indexes read in their stored
// sequence and walked in key order, damaged copies rebuilt with a notice, an index left open
// by a killed writer, and tags this program cannot maintain as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "xbase/error.h"
#include "xbase/index_mark.h"
#include "xbase/index_util.h"
#include "xbase/keys.h"
#include "xbase/tag_keys.h"
#include "xbase/workarea.h"

using namespace vx::xbase;
using vx::testutil::TempDir;
namespace fs = std::filesystem;
namespace tu = vx::testutil;

namespace {

std::string joinLines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

std::vector<std::string> tagNames(const WorkArea& wa) {
  std::vector<std::string> out;
  for (const auto& t : wa.orders()) out.push_back(t.name);
  return out;
}

struct FixtureTable {
  std::string subdir, stem, dbf;
  std::vector<std::string> sequence;
};

const std::vector<FixtureTable>& fixtureTables() {
  static const std::vector<FixtureTable> v = {
      {"dbf/foxprodb", "calls", "calls.dbf", {"CALL_ID", "CONTACT_ID"}},
      {"dbf/foxprodb", "contacts", "contacts.dbf", {"CONTACT_ID", "TYPE_ID"}},
      {"dbf/foxprodb", "setup", "setup.dbf", {"KEY_NAME"}},
      {"dbf/foxprodb", "types", "types.dbf", {"TYPE_ID"}},
      {"dbf/foxprodb", "FOXPRO-DB-TEST", "FOXPRO-DB-TEST.DBC", {"OBJECTNAME", "OBJECTTYPE"}},
      {"foxbin2prg",
       "foxuser_fdbozzo",
       "foxuser_fdbozzo.dbf",
       {"WIZARD_1", "UPDATED", "TYPE", "READONLY", "NAME"}},
      {"foxbin2prg", "fb2p_depto", "fb2p_depto.dbf", {"DEPTO", "DESCRIP"}},
      {"foxbin2prg",
       "fb2p_dbf",
       "fb2p_dbf.dbf",
       {"ID", "EDAD_ND", "NOTDELETED", "EDAD", "DEPTO", "NOMBRE", "I_NOMBRE"}},
      {"foxbin2prg", "fb2p_free", "fb2p_free.dbf", {"CARACTER", "ENTERO", "LOGICO"}},
  };
  return v;
}

fs::path copyTable(const FixtureTable& f, const TempDir& dir) {
  tu::copyFixture(f.subdir, f.stem, dir.path());
  return dir / f.dbf;
}

fs::path cdxOf(const fs::path& dbf) {
  for (const auto& e : fs::directory_iterator(dbf.parent_path())) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((ext == ".cdx" || ext == ".dcx") && e.path().stem() == dbf.stem()) return e.path();
  }
  return {};
}

// Walking each order whose keys we compute meets the records in key order: the walk is the
// stored sequence of entries (backwards for a descending tag) and the keys the records give
// never go down (up, for a descending tag).
void expectWalksInKeyOrder(WorkArea& wa) {
  for (size_t i = 0; i < wa.orders().size(); ++i) {
    const TagInfo info = wa.orders()[i];
    if (!info.supported()) continue;
    std::vector<IndexEntry> stored = wa.index()->readAll(static_cast<int>(i));
    if (info.descending) std::reverse(stored.begin(), stored.end());
    wa.setOrder(info.name);
    std::vector<uint32_t> walked;
    for (wa.goTop(); !wa.eof(); wa.skip()) walked.push_back(wa.recno());
    std::vector<uint32_t> expect;
    for (const auto& e : stored) expect.push_back(e.recno);
    EXPECT_EQ(walked, expect) << info.name;
    if (!info.machineCollation()) continue;
    try {
      if (!walked.empty()) wa.keyOf(info.name, walked[0]);
    } catch (const XbaseError&) {
      continue;  // an expression this table cannot evaluate (contacts.CDX's TYPE_ID)
    }
    std::string prev;
    for (size_t k = 0; k < walked.size(); ++k) {
      std::string key = wa.keyOf(info.name, walked[k]);
      if (k > 0) {
        if (info.descending) EXPECT_LE(key, prev) << info.name << " at " << k;
        else EXPECT_GE(key, prev) << info.name << " at " << k;
      }
      prev = key;
    }
  }
  wa.setOrder("");
}

std::vector<OrderDef> ordersOf(const WorkArea& wa) {
  std::vector<OrderDef> out;
  for (const auto& t : wa.orders())
    out.push_back(orderDef(t.name, t.keyExpr, t.forExpr, t.candidate, t.unique, t.descending));
  return out;
}

}  // namespace

TEST(WorkAreaFixtures, OrdersInStoredSequenceAndWalkedInKeyOrder) {
  for (const FixtureTable& f : fixtureTables()) {
    SCOPED_TRACE(f.dbf);
    TempDir dir;
    fs::path dbf = copyTable(f, dir);
    std::string notice = "unset";
    auto wa = WorkArea::open(dbf, "t", {}, &notice);
    EXPECT_EQ(notice, "");
    ASSERT_NE(wa->index(), nullptr);
    EXPECT_EQ(tagNames(*wa), f.sequence);
    uint32_t prevOffset = 0;
    for (const auto& t : wa->orders()) {
      EXPECT_GT(t.headerOffset, prevOffset) << t.name;
      prevOffset = t.headerOffset;
    }
    expectWalksInKeyOrder(*wa);
    // Stored keys equal a fresh build for every tag whose keys we compute.
    std::vector<TagCheck> checks = checkTags(wa->table(), *wa->index(), wa->alias());
    for (const TagCheck& c : checks)
      EXPECT_TRUE(c.differences.empty()) << c.tag << ":\n" << joinLines(c.differences);
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

struct Damage {
  std::string what;
  std::function<void(const fs::path& cdx, const std::vector<TagInfo>& tags)> apply;
};

uint32_t rootOf(const fs::path& cdx, const TagInfo& t) { return tu::readU32(cdx, t.headerOffset); }

// The first leaf under a tag's root (the root itself when it is a leaf).
uint32_t firstLeaf(const fs::path& cdx, const TagInfo& t) {
  uint32_t node = rootOf(cdx, t);
  std::string bytes = tu::readBytes(cdx);
  for (int depth = 0; depth < 8; ++depth) {
    uint16_t attr = static_cast<uint8_t>(bytes[node]) | (static_cast<uint8_t>(bytes[node + 1]) << 8);
    if (attr & 2) return node;
    size_t child = node + 12 + static_cast<size_t>(t.keyLength) + 4;
    node = (uint32_t(uint8_t(bytes[child])) << 24) | (uint32_t(uint8_t(bytes[child + 1])) << 16) |
           (uint32_t(uint8_t(bytes[child + 2])) << 8) | uint32_t(uint8_t(bytes[child + 3]));
  }
  return node;
}

const TagInfo& tagNamed(const std::vector<TagInfo>& tags, const std::string& name) {
  for (const auto& t : tags)
    if (t.name == name) return t;
  throw std::runtime_error("no tag " + name);
}

// A tag of foxuser_fdbozzo.cdx with an interior root (a two-level tree).
const TagInfo& twoLevelTag(const fs::path& cdx, const std::vector<TagInfo>& tags) {
  std::string bytes = tu::readBytes(cdx);
  for (const auto& t : tags) {
    uint32_t root = rootOf(cdx, t);
    if (root + 2 <= bytes.size() && !(static_cast<uint8_t>(bytes[root]) & 2)) return t;
  }
  throw std::runtime_error("no two-level tag");
}

}  // namespace

TEST(WorkAreaFixtures, DamagedIndexIsRebuiltWithANotice) {
  const FixtureTable& fox = fixtureTables()[5];
  ASSERT_EQ(fox.stem, "foxuser_fdbozzo");
  const std::vector<Damage> damages = {
      {"a tag root outside the file",
       [](const fs::path& cdx, const auto& tags) {
         tu::patchU32(cdx, tagNamed(tags, "NAME").headerOffset, 0x00FFFE00);
       }},
      {"a root not on a page boundary",
       [](const fs::path& cdx, const auto& tags) {
         tu::patchU32(cdx, tagNamed(tags, "TYPE").headerOffset, 1000);
       }},
      {"a leaf whose right sibling is itself",
       [](const fs::path& cdx, const auto& tags) {
         const TagInfo& t = twoLevelTag(cdx, tags);
         uint32_t leaf = firstLeaf(cdx, t);
         tu::patchU32(cdx, leaf + 8, leaf);
       }},
      {"a key count larger than a node holds",
       [](const fs::path& cdx, const auto& tags) {
         uint32_t leaf = firstLeaf(cdx, tagNamed(tags, "UPDATED"));
         tu::patchBytes(cdx, leaf + 2, std::string("\x90\x01", 2));
       }},
      {"a child pointer out of range",
       [](const fs::path& cdx, const auto& tags) {
         const TagInfo& t = twoLevelTag(cdx, tags);
         uint32_t root = rootOf(cdx, t);
         tu::patchBE32(cdx, root + 12 + static_cast<uint64_t>(t.keyLength) + 4, 0x7FFFFE00);
       }},
      {"a key length that does not fit the expression",
       [](const fs::path& cdx, const auto& tags) {
         tu::patchBytes(cdx, tagNamed(tags, "TYPE").headerOffset + 12, std::string("\x0D\x00", 2));
       }},
      {"a leaf entry naming a record the table does not have",
       [](const fs::path& cdx, const auto& tags) {
         // UPDATED is one leaf whose last entries share a key: a larger record number in the
         // last one keeps the tree well-formed and in order, with as many keys as records.
         uint32_t leaf = firstLeaf(cdx, tagNamed(tags, "UPDATED"));
         std::string b = tu::readBytes(cdx);
         uint16_t n = static_cast<uint16_t>(uint8_t(b[leaf + 2]) | (uint8_t(b[leaf + 3]) << 8));
         const int recnoBits = uint8_t(b[leaf + 20]), entryBytes = uint8_t(b[leaf + 23]);
         ASSERT_GE(recnoBits, 8);
         tu::patchBytes(cdx, leaf + 24 + uint64_t(n - 1) * entryBytes, std::string(1, char(200)));
       }},
      {"one key missing from a leaf",
       [](const fs::path& cdx, const auto& tags) {
         uint32_t leaf = firstLeaf(cdx, tagNamed(tags, "WIZARD_1"));
         std::string b = tu::readBytes(cdx);
         uint16_t n = static_cast<uint16_t>(uint8_t(b[leaf + 2]) | (uint8_t(b[leaf + 3]) << 8));
         ASSERT_GT(n, 1);
         // Dropping the last entry of the leaf leaves a well-formed tree with one key too few.
         --n;
         tu::patchBytes(cdx, leaf + 2, std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)});
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    fs::path dbf = copyTable(fox, dir);
    fs::path cdx = cdxOf(dbf);
    std::vector<TagInfo> tags = CdxFile::open(cdx, true)->tags();
    ASSERT_NO_FATAL_FAILURE(d.apply(cdx, tags));
    std::string notice;
    std::unique_ptr<WorkArea> wa;
    ASSERT_NO_THROW(wa = WorkArea::open(dbf, "foxuser", {}, &notice));
    EXPECT_NE(notice.find("rebuilt"), std::string::npos) << notice;
    ASSERT_NE(wa->index(), nullptr);
    EXPECT_EQ(tagNames(*wa), fox.sequence);
    EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
    expectWalksInKeyOrder(*wa);
    // Once rebuilt, the next opening trusts it.
    wa.reset();
    notice = "unset";
    wa = WorkArea::open(dbf, "foxuser", {}, &notice);
    EXPECT_EQ(notice, "");
  }
}

TEST(WorkAreaFixtures, UnreadableIndexFileFallsBackToTheCallersOrders) {
  const FixtureTable& calls = fixtureTables()[0];
  std::vector<OrderDef> orders;
  {
    TempDir dir;
    auto wa = WorkArea::open(copyTable(calls, dir), "calls");
    orders = ordersOf(*wa);
  }
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> apply;
  };
  const std::vector<Case> cases = {
      {"directory root outside the file", [](const fs::path& cdx) { tu::patchU32(cdx, 0, 0x7FFFFE00); }},
      {"truncated to its file header", [](const fs::path& cdx) { fs::resize_file(cdx, 700); }},
      {"empty", [](const fs::path& cdx) { fs::resize_file(cdx, 0); }},
      {"truncated inside the second tag", [](const fs::path& cdx) { fs::resize_file(cdx, 5000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool withOrders : {false, true}) {
      TempDir dir;
      fs::path dbf = copyTable(calls, dir);
      c.apply(cdxOf(dbf));
      std::string notice;
      std::unique_ptr<WorkArea> wa;
      ASSERT_NO_THROW(
          wa = WorkArea::open(dbf, "calls", withOrders ? orders : std::vector<OrderDef>{}, &notice));
      EXPECT_FALSE(notice.empty());
      EXPECT_EQ(wa->recordCount(), 16u);
      if (withOrders) {
        ASSERT_NE(wa->index(), nullptr);
        EXPECT_EQ(tagNames(*wa), calls.sequence);
        EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
        // Edits reach the rebuilt index.
        wa->go(3);
        wa->set("contact_id", Value(99));
        EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
      } else if (wa->index()) {
        // What could still be read was trusted only after it was checked.
        EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

// A process killed between the record write and the index write leaves the index one change
// behind. The copy taken while the work area is open is what such a process leaves on disk.
TEST(WorkAreaCrash, IndexLeftOpenIsRebuiltOnTheNextOpening) {
  TempDir dir;
  const std::vector<OrderDef> orders = {orderDef("collno", kCollnoKeyExpr),
                                        orderDef("sciname", kSciNameKeyExpr)};
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), orders);
  for (int i = 0; i < 200; ++i) {
    wa->appendBlank();
    wa->set("collno", Value(std::to_string(i)));
    wa->set("genus", Value(std::string(i % 2 ? "Quercus" : "Acer")));
  }
  const fs::path cdx = wa->index()->path();
  EXPECT_TRUE(hasOpenMark(cdx));
  // Changes that empty leaves and hand pages back keep the mark in place.
  for (uint32_t r = 1; r <= 200; ++r) wa->table().set(r, "collno", Value(std::string("7")));
  for (uint32_t r = 1; r <= 150; ++r) wa->table().set(r, "genus", Value(std::string("Abies")));
  EXPECT_TRUE(hasOpenMark(cdx));
  EXPECT_TRUE(wa->check().empty());

  TempDir crash;
  for (const char* ext : {".vxw", ".fpt", ".cdx"})
    fs::copy_file(dir / (std::string("labels") + ext), crash / (std::string("labels") + ext));
  {
    // The record write that made it to disk; the index never heard of it.
    auto t = Table::open(crash / "labels.vxw");
    t->set(5, "collno", Value(std::string("999")));
    t->appendBlank();
  }
  std::string notice;
  auto again = WorkArea::open(crash / "labels.vxw", "labels", orders, &notice);
  EXPECT_NE(notice.find("did not close"), std::string::npos) << notice;
  EXPECT_TRUE(again->check().empty()) << joinLines(again->check());
  again->setOrder("collno");
  EXPECT_TRUE(again->seek(collnoKey("999")));
  EXPECT_EQ(again->recno(), 5u);

  // A clean close clears the mark and the next opening trusts the file.
  wa.reset();
  EXPECT_FALSE(hasOpenMark(cdx));
  notice = "unset";
  wa = WorkArea::open(dir / "labels.vxw", "labels", orders, &notice);
  EXPECT_EQ(notice, "");
}

// An index that lost step with its table in a way the mark cannot see (another program
// changed the table without it): the counts give it away.
TEST(WorkAreaCrash, KeyCountThatDiffersFromTheRecordCountIsRebuilt) {
  TempDir dir;
  {
    auto wa = WorkArea::create(dir / "t.dbf", "t", {{"a", 'C', 4}},
                               {orderDef("a", "a"), orderDef("b", "a", "a = \"x\"")});
    for (int i = 0; i < 5; ++i) wa->appendBlank();
  }
  {
    auto t = Table::open(dir / "t.dbf");
    t->appendBlank();
  }
  std::string notice;
  auto wa = WorkArea::open(dir / "t.dbf", "t", {}, &notice);
  EXPECT_NE(notice.find("5 keys for 6 records"), std::string::npos) << notice;
  EXPECT_TRUE(wa->check().empty());
  EXPECT_EQ(wa->index()->keyCount(0), 6u);
}

// ---------------------------------------------------------------------------------------------

// Tags of other programs that we cannot maintain as they are: listed and walked as stored,
// converted at the first change so that the file never holds a stale tag.
TEST(WorkAreaForeignTags, ConvertedAtTheFirstChange) {
  const FixtureTable& free = fixtureTables()[8];
  ASSERT_EQ(free.stem, "fb2p_free");
  TempDir dir;
  fs::path dbf = copyTable(free, dir);
  std::string notice = "unset";
  auto wa = WorkArea::open(dbf, "free", {}, &notice);
  EXPECT_EQ(notice, "");
  ASSERT_EQ(tagNames(*wa), free.sequence);
  EXPECT_EQ(wa->orders()[0].collation, "GENERAL");
  EXPECT_FALSE(wa->orders()[2].supported());
  // A GENERAL tag walks in its stored order but cannot be searched with our keys.
  wa->setOrder("caracter");
  EXPECT_THROW(wa->seek("A"), XbaseError);
  wa->setOrder("entero");
  EXPECT_NO_THROW(wa->seek(encodeIntegerKey(0)));
  wa->setOrder("");
  EXPECT_TRUE(wa->takeNotices().empty());

  ASSERT_GE(wa->recordCount(), 1u);
  wa->go(1);
  wa->set("entero", Value(41));
  std::vector<std::string> told = wa->takeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("CARACTER"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("LOGICO"), std::string::npos) << told[0];
  ASSERT_EQ(tagNames(*wa), free.sequence);
  for (const auto& t : wa->orders()) {
    EXPECT_TRUE(t.machineCollation()) << t.name;
    EXPECT_TRUE(t.supported()) << t.name;
  }
  EXPECT_TRUE(wa->orders()[0].candidate);
  EXPECT_TRUE(wa->orders()[1].descending);
  for (const TagCheck& c : checkTags(wa->table(), *wa->index(), wa->alias())) {
    EXPECT_TRUE(c.checked) << c.tag << ": " << c.note;
    EXPECT_TRUE(c.differences.empty()) << c.tag << ":\n" << joinLines(c.differences);
  }
  wa->setOrder("caracter");
  EXPECT_NO_THROW(wa->seek("A"));
#ifdef _WIN32
  return;  // Perl's reader is a Linux package; the Linux build runs this comparison
#endif
  ASSERT_TRUE(tu::perlIndexAvailable()) << "Perl's XBase::Index is not installed (libdbd-xbase-perl)";
  auto perl = tu::perlReadTag(wa->index()->path(), "CARACTER", 'C');
  ASSERT_TRUE(perl);
  EXPECT_EQ(perl->entries.size(), wa->index()->keyCount(0));
}

TEST(WorkAreaForeignTags, TagWithAnExpressionWeDoNotKnow) {
  TempDir dir;
  {
    auto wa = WorkArea::create(dir / "t.dbf", "t", {{"a", 'C', 4}},
                               {orderDef("up", "UPPER(a)"), orderDef("plain", "a")});
    for (const char* v : {"b", "a", "c"}) {
      wa->appendBlank();
      wa->set("a", Value(std::string(v)));
    }
  }
  // Another program's function in place of UPPER: same length, same keys stored.
  fs::path cdx = dir / "t.cdx";
  uint32_t header = CdxFile::open(cdx, true)->tags()[0].headerOffset;
  std::string pool = tu::readBytes(cdx).substr(header + 512, 8);
  ASSERT_EQ(pool, "UPPER(a)");
  tu::patchBytes(cdx, header + 512, "XUPPR(a)");

  std::string notice = "unset";
  auto wa = WorkArea::open(dir / "t.dbf", "t", {}, &notice);
  EXPECT_EQ(notice, "");
  ASSERT_EQ(tagNames(*wa), (std::vector<std::string>{"UP", "PLAIN"}));
  wa->setOrder("up");
  std::vector<uint32_t> walked;
  for (wa->goTop(); !wa->eof(); wa->skip()) walked.push_back(wa->recno());
  EXPECT_EQ(walked, (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_THROW(wa->keyOf("up", 1), XbaseError);
  // The first change drops it (its keys could no longer be trusted) and says so.
  wa->go(1);
  wa->set("a", Value(std::string("z")));
  auto told = wa->takeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("UP"), std::string::npos);
  EXPECT_EQ(tagNames(*wa), (std::vector<std::string>{"PLAIN"}));
  EXPECT_EQ(wa->order(), "");
  EXPECT_TRUE(wa->check().empty());
  wa.reset();

  // When the caller knows an order of that name, an expression that does not fit the table
  // is rebuilt from the caller's definition at once.
  {
    auto w = WorkArea::create(dir / "u.dbf", "u", {{"a", 'C', 4}}, {orderDef("up", "UPPER(a)")});
    w->appendBlank();
  }
  fs::path ucdx = dir / "u.cdx";
  header = CdxFile::open(ucdx, true)->tags()[0].headerOffset;
  tu::patchBytes(ucdx, header + 512, "XUPPR(a)");
  wa = WorkArea::open(dir / "u.dbf", "u", {orderDef("up", "UPPER(a)")}, &notice);
  EXPECT_NE(notice.find("UP"), std::string::npos) << notice;
  EXPECT_EQ(wa->orders()[0].keyExpr, "UPPER(a)");
  EXPECT_TRUE(wa->check().empty());
}
