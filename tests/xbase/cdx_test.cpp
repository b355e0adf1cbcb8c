// CdxFile on the fixture indexes written by Visual FoxPro, and the behaviour of its API.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cdx_test_util.h"
#include "xbase/cdx.h"

using namespace vx::xbase;
using namespace cdxtest;

namespace {

std::string hexOf(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string pad(std::string s, size_t n, char fill = ' ') {
  s.resize(n, fill);
  return s;
}

struct FixtureTag {
  const char* name;
  int keyLength;
  char keyType;
  const char* flags;  // U unique, K candidate, F FOR, D descending, B binary, G other collation
  const char* keyExpr;
  const char* forExpr;
  int keys;  // -1: not walked (binary)
};

struct FixtureFile {
  const char* file;
  std::vector<FixtureTag> tags;  // in stored sequence
};

std::string flagsOf(const TagInfo& t) {
  std::string f;
  if (t.unique) f += 'U';
  if (t.candidate) f += 'K';
  if (!t.forExpr.empty()) f += 'F';
  if (t.descending) f += 'D';
  if (!t.supported()) f += 'B';
  if (!t.collation.empty()) f += 'G';
  return f;
}

const std::vector<FixtureFile>& fixtureFiles() {
  static const std::vector<FixtureFile> files = {
      {"dbf/foxprodb/types.CDX", {{"TYPE_ID", 4, 'I', "K", "contact_type_id", "", 2}}},
      {"dbf/foxprodb/contacts.CDX",
       {{"CONTACT_ID", 4, 'I', "K", "contact_id", "", 5}, {"TYPE_ID", 4, 'I', "", "contact_type_id", "", 5}}},
      {"dbf/foxprodb/calls.CDX",
       {{"CALL_ID", 4, 'I', "K", "call_id", "", 16}, {"CONTACT_ID", 4, 'I', "", "contact_id", "", 16}}},
      {"dbf/foxprodb/setup.CDX", {{"KEY_NAME", 50, 'C', "K", "key_name", "", 3}}},
      {"dbf/foxprodb/FOXPRO-DB-TEST.DCX",
       {{"OBJECTNAME", 148, 'C', "F", "STR(parentid)+objecttype+LOWER(objectname)", ".NOT.DELETED()", 56},
        {"OBJECTTYPE", 20, 'C', "F", "STR(parentid)+objecttype", ".NOT.DELETED()", 56}}},
      {"foxbin2prg/fb2p_dbc.dcx",
       {{"OBJECTNAME", 148, 'C', "F", "str(parentid)+objecttype+lower(objectname)", "!DELETED()", 54},
        {"OBJECTTYPE", 20, 'C', "F", "str(parentid)+objecttype", "!DELETED()", 54}}},
      {"foxbin2prg/fb2p_depto.cdx",
       {{"DEPTO", 10, 'C', "KF", "depto", "depto=>\"0\"", 1}, {"DESCRIP", 100, 'C', "DG", "descrip", "", 1}}},
      {"foxbin2prg/foxuser_fdbozzo.cdx",
       {{"WIZARD_1", 20, 'C', "", "DTOS(updated)+id", "", 74},
        {"UPDATED", 8, 'C', "", "DTOS(updated)", "", 74},
        {"TYPE", 12, 'C', "", "type", "", 74},
        {"READONLY", 1, 'L', "B", "readonly", "", -1},
        {"NAME", 50, 'C', "F", "PADR(name,50)", ".NOT.EMPTY(name)", 63}}},
      {"foxbin2prg/fb2p_dbf.cdx",
       {{"ID", 4, 'I', "K", "id", "", 5},
        {"EDAD_ND", 8, 'N', "F", "edad", ".NOT.DELETED()", 5},
        {"NOTDELETED", 1, 'L', "B", ".NOT.DELETED()", "", -1},
        {"EDAD", 8, 'N', "KD", "edad", "", 5},
        {"DEPTO", 20, 'C', "FG", "depto", ".NOT.DELETED().AND..T.", 5},
        {"NOMBRE", 60, 'C', "FG", "nombre", ".NOT.DELETED().AND..T..AND..T.", 5},
        {"I_NOMBRE", 60, 'C', "FDG", "nombre", ".NOT.DELETED().AND..T..AND..NOT..F.", 5}}},
      {"foxbin2prg/fb2p_free.cdx",
       {{"CARACTER", 60, 'C', "KFG", "caracter", ".NOT.EMPTY(caracter)", 3},
        {"ENTERO", 4, 'I', "D", "entero", "", 4},
        {"LOGICO", 1, 'L', "B", "logico", "", -1}}},
  };
  return files;
}

}  // namespace

// Every fixture index: tags in stored sequence with their definitions, and every walkable tag
// read completely, in strictly ascending (key, recno) order, with the navigation calls agreeing
// with the full walk.
TEST(CdxFixtures, TagsKeysAndNavigation) {
  size_t found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fixtures())) {
    // fuzz/ holds inputs our own fuzzing damaged on purpose; the table covers the files that
    // other programs wrote.
    if (entry.path().parent_path().filename() == "fuzz") continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".cdx" || ext == ".dcx") ++found;
  }
  EXPECT_EQ(found, fixtureFiles().size()) << "a fixture index is not covered by this table";

  for (const auto& ff : fixtureFiles()) {
    SCOPED_TRACE(ff.file);
    auto f = CdxFile::open(fixtures() / ff.file, true);
    ASSERT_EQ(f->tags().size(), ff.tags.size());
    uint32_t lastOffset = 0;
    for (size_t i = 0; i < ff.tags.size(); ++i) {
      const FixtureTag& want = ff.tags[i];
      const TagInfo& got = f->tags()[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.keyLength, want.keyLength);
      EXPECT_EQ(got.keyType, want.keyType);
      EXPECT_EQ(flagsOf(got), want.flags);
      EXPECT_EQ(got.keyExpr, want.keyExpr);
      EXPECT_EQ(got.forExpr, want.forExpr);
      EXPECT_GT(got.headerOffset, lastOffset) << "stored sequence follows the header offsets";
      lastOffset = got.headerOffset;
      int t = static_cast<int>(i);
      EXPECT_EQ(f->tagIndex(want.name), t);
      if (want.keys < 0) {
        EXPECT_THROW(f->readAll(t), XbaseError);
        EXPECT_NO_THROW(f->validate(t));
        continue;
      }
      EXPECT_NO_THROW(f->validate(t));
      auto all = f->readAll(t);
      ASSERT_EQ(static_cast<int>(all.size()), want.keys);
      EXPECT_EQ(f->keyCount(t), all.size());
      for (size_t k = 0; k < all.size(); ++k) {
        ASSERT_EQ(all[k].key.size(), static_cast<size_t>(want.keyLength));
        if (k > 0) {
          ASSERT_TRUE(all[k - 1].key < all[k].key ||
                      (all[k - 1].key == all[k].key && all[k - 1].recno < all[k].recno))
              << "entry " << k;
        }
        auto nx = f->next(t, all[k].key, all[k].recno);
        if (k + 1 < all.size()) {
          ASSERT_TRUE(nx);
          EXPECT_EQ(*nx, all[k + 1]);
        } else {
          EXPECT_FALSE(nx);
        }
        auto pv = f->prev(t, all[k].key, all[k].recno);
        if (k > 0) {
          ASSERT_TRUE(pv);
          EXPECT_EQ(*pv, all[k - 1]);
        } else {
          EXPECT_FALSE(pv);
        }
        // The seek of a whole key lands on its first record.
        auto s = f->seek(t, all[k].key);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->key, all[k].key);
        EXPECT_LE(s->recno, all[k].recno);
        EXPECT_TRUE(f->containsKey(t, all[k].key, 0));
      }
      EXPECT_EQ(*f->first(t), all.front());
      EXPECT_EQ(*f->last(t), all.back());
    }
  }
}

// Values checked against the records of the fixture tables.
TEST(CdxFixtures, SpotValues) {
  struct Case {
    const char* file;
    const char* tag;
    size_t index;
    std::string key;
    uint32_t recno;
  };
  const std::vector<Case> cases = {
      {"dbf/foxprodb/types.CDX", "TYPE_ID", 0, encodeIntegerKey(1), 1},
      {"dbf/foxprodb/types.CDX", "TYPE_ID", 1, encodeIntegerKey(2), 2},
      {"dbf/foxprodb/contacts.CDX", "TYPE_ID", 2, encodeIntegerKey(1), 5},
      {"dbf/foxprodb/contacts.CDX", "TYPE_ID", 3, encodeIntegerKey(2), 1},
      {"dbf/foxprodb/calls.CDX", "CALL_ID", 15, encodeIntegerKey(16), 16},
      {"dbf/foxprodb/setup.CDX", "KEY_NAME", 2, pad("CONTACT_TYPES", 50), 3},
      {"dbf/foxprodb/FOXPRO-DB-TEST.DCX", "OBJECTTYPE", 0, pad("         1Database", 20), 1},
      {"foxbin2prg/fb2p_dbf.cdx", "ID", 0, encodeIntegerKey(18), 1},
      {"foxbin2prg/fb2p_dbf.cdx", "EDAD", 0, encodeNumericKey(45), 1},
      {"foxbin2prg/fb2p_dbf.cdx", "EDAD", 4, encodeNumericKey(49), 5},
      {"foxbin2prg/fb2p_free.cdx", "ENTERO", 0, encodeIntegerKey(0), 1},
      {"foxbin2prg/fb2p_free.cdx", "ENTERO", 1, encodeIntegerKey(1234567895), 4},
      {"foxbin2prg/foxuser_fdbozzo.cdx", "UPDATED", 0, "20080813", 1},
      {"foxbin2prg/foxuser_fdbozzo.cdx", "WIZARD_1", 0, pad("20080813DESCSHOWN", 20), 5},
      {"foxbin2prg/foxuser_fdbozzo.cdx", "NAME", 0, pad("CODIN_DD_MPG", 50), 44},
      // GENERAL collation: the stored weight bytes, padded with blanks.
      {"foxbin2prg/fb2p_depto.cdx", "DESCRIP", 0,
       pad("m`\x11"
           "dfvbujs",
           100),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.tag);
    auto f = CdxFile::open(fixtures() / c.file, true);
    int t = f->tagIndex(c.tag);
    ASSERT_GE(t, 0);
    auto all = f->readAll(t);
    ASSERT_GT(all.size(), c.index);
    EXPECT_EQ(hexOf(all[c.index].key), hexOf(c.key));
    EXPECT_EQ(all[c.index].recno, c.recno);
  }
  // The two-level DCX: its root's first entry is the last key of its first leaf.
  auto f = CdxFile::open(fixtures() / "dbf/foxprodb/FOXPRO-DB-TEST.DCX", true);
  auto all = f->readAll(f->tagIndex("objectname"));
  auto it = std::find_if(all.begin(), all.end(), [](const IndexEntry& e) { return e.recno == 23; });
  ASSERT_NE(it, all.end());
  EXPECT_EQ(it->key, pad("        12Field     company_name", 148));
}

// The tag directory is sorted by name; the stored sequence is the sequence of header offsets,
// which differs from it in fb2p_dbf.cdx (ID was created first).
TEST(CdxFixtures, SequenceIsHeaderOrderNotNameOrder) {
  auto f = CdxFile::open(fixtures() / "foxbin2prg/fb2p_dbf.cdx", true);
  std::vector<std::string> names;
  for (const auto& t : f->tags()) names.push_back(t.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ID", "EDAD_ND", "NOTDELETED", "EDAD", "DEPTO", "NOMBRE", "I_NOMBRE"}));
  EXPECT_EQ(f->tagIndex("i_nombre"), 6);
  EXPECT_EQ(f->tagIndex("nothere"), -1);
  EXPECT_EQ(f->tags()[2].signature, 5);
  EXPECT_EQ(f->tags()[4].collation, "GENERAL");
  EXPECT_EQ(f->tags()[4].signature, 2);
}

// Changes to an index Visual FoxPro wrote keep it valid and hold exactly the expected keys;
// the other tags are untouched.
TEST(CdxFixtures, ChangesToVfpFile) {
  ScratchDir dir;
  auto path = copyFixture(dir, "foxbin2prg/foxuser_fdbozzo.cdx");
  std::map<std::string, std::vector<IndexEntry>> before;
  {
    auto f = CdxFile::open(path);
    for (const auto& t : f->tags()) {
      if (t.supported()) before[t.name] = f->readAll(f->tagIndex(t.name));
    }
    int w = f->tagIndex("WIZARD_1");
    auto model = before["WIZARD_1"];
    for (uint32_t r = 100; r < 400; ++r) {
      std::string k = pad("2009" + std::to_string(r % 37) + "X" + std::to_string(r), 20);
      EXPECT_TRUE(f->insert(w, k, r));
      model.push_back({k, r});
    }
    for (size_t i = 0; i < model.size(); i += 3) EXPECT_TRUE(f->erase(w, model[i].key, model[i].recno));
    std::vector<IndexEntry> kept;
    for (size_t i = 0; i < model.size(); ++i) {
      if (i % 3 != 0) kept.push_back(model[i]);
    }
    std::sort(kept.begin(), kept.end(), [](const IndexEntry& a, const IndexEntry& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    f->validate(w);
    EXPECT_EQ(f->readAll(w), kept);
    before["WIZARD_1"] = kept;
  }
  auto f = CdxFile::open(path, true);
  for (const auto& [name, entries] : before) {
    int t = f->tagIndex(name);
    f->validate(t);
    EXPECT_EQ(f->readAll(t), entries) << name;
  }
  // VFP's statistics in the changed tag's header are cleared, as a fresh build leaves them.
  std::string bytes = readBytes(path);
  uint32_t hdr = f->tags()[static_cast<size_t>(f->tagIndex("WIZARD_1"))].headerOffset;
  EXPECT_EQ(bytes.substr(hdr + 16, 20), std::string(20, '\0'));
}

TEST(CdxKeys, Encodings) {
  EXPECT_EQ(hexOf(encodeNumericKey(0)), "8000000000000000");
  EXPECT_EQ(hexOf(encodeNumericKey(-0.0)), "8000000000000000");
  EXPECT_EQ(hexOf(encodeNumericKey(1)), "bff0000000000000");
  EXPECT_EQ(hexOf(encodeNumericKey(45)), "c046800000000000");
  EXPECT_EQ(hexOf(encodeNumericKey(-1)), "400fffffffffffff");
  EXPECT_EQ(hexOf(encodeDateKey(Date::fromYmd(2018, 3, 21))), "c142c12b80000000");
  EXPECT_EQ(hexOf(encodeDateKey(Date{})), "8000000000000000");
  EXPECT_EQ(hexOf(encodeIntegerKey(1)), "80000001");
  EXPECT_EQ(hexOf(encodeIntegerKey(-1)), "7fffffff");
  EXPECT_EQ(hexOf(encodeIntegerKey(INT32_MIN)), "00000000");
  EXPECT_EQ(encodeLogicalKey(true), "T");
  EXPECT_EQ(encodeLogicalKey(false), "F");
  // Byte order is numeric order.
  const std::vector<double> nums = {-1e300, -12345.5, -1, -0.25, 0, 1e-300, 0.5, 1, 2, 45, 1e6, 1e300};
  for (size_t i = 1; i < nums.size(); ++i)
    EXPECT_LT(encodeNumericKey(nums[i - 1]), encodeNumericKey(nums[i])) << nums[i];
  const std::vector<int32_t> ints = {INT32_MIN, -70000, -1, 0, 1, 255, 256, 70000, INT32_MAX};
  for (size_t i = 1; i < ints.size(); ++i)
    EXPECT_LT(encodeIntegerKey(ints[i - 1]), encodeIntegerKey(ints[i])) << ints[i];
}

// A new file is laid out as Visual FoxPro lays it out: file header, directory leaf at 1024,
// then per tag its header and its root.
TEST(CdxWrite, NewFileLayout) {
  ScratchDir dir;
  auto path = dir / "t.cdx";
  {
    auto f = CdxFile::create(path);
    EXPECT_TRUE(f->tags().empty());
    f->buildTag(TagDef{"collno", "STR(VAL(collno),12)", "", false, true, false, 12, 'C'},
                {{"          12", 2}, {"           7", 1}});
    f->buildTag(TagDef{"Famcode", "UPPER(famcode)", ".NOT.DELETED()", false, false, true, 4, 'C'},
                {{"AST", 1}, {"", 2}});
  }
  std::string b = readBytes(path);
  auto u16 = [&](size_t o) {
    return static_cast<unsigned>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8);
  };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  EXPECT_EQ(u32(0), 1024u);  // directory root
  EXPECT_EQ(u32(4), 0u);     // no free pages
  EXPECT_EQ(u16(12), 10u);
  EXPECT_EQ(static_cast<uint8_t>(b[14]), 0xE0);
  EXPECT_EQ(static_cast<uint8_t>(b[15]), 0x01);
  EXPECT_EQ(u16(504), 1u);
  EXPECT_EQ(u16(506), 1u);
  EXPECT_EQ(u16(510), 1u);
  EXPECT_EQ(u16(1024 + 2), 2u);  // two tags in the directory leaf
  EXPECT_EQ(u32(1536), 2560u);   // first tag: header 1536, root 2560
  EXPECT_EQ(u16(1536 + 12), 12u);
  EXPECT_EQ(static_cast<uint8_t>(b[1536 + 14]), 0x64);  // candidate
  EXPECT_EQ(b.substr(1536 + 512, 20), std::string("STR(VAL(collno),12)\0\0", 21).substr(0, 20));
  EXPECT_EQ(u16(1536 + 510), 20u);
  EXPECT_EQ(u16(1536 + 504), 20u);
  EXPECT_EQ(u16(1536 + 506), 1u);
  EXPECT_EQ(u32(3072), 4096u);                          // second tag: header 3072, root 4096
  EXPECT_EQ(static_cast<uint8_t>(b[3072 + 14]), 0x68);  // FOR
  EXPECT_EQ(u16(3072 + 502), 1u);                       // descending
  EXPECT_EQ(u16(3072 + 504), 15u);
  EXPECT_EQ(u16(3072 + 506), 15u);
  EXPECT_EQ(b.substr(3072 + 512 + 15, 14), ".NOT.DELETED()");
  EXPECT_EQ(b.size(), 4608u);
  // The root leaf of a 2-record tag with 12-byte keys: R = 2, as VFP chooses.
  EXPECT_EQ(static_cast<uint8_t>(b[2560 + 23]), 2);
  EXPECT_EQ(u16(2560) & 3u, 3u);  // root leaf

  auto f = CdxFile::open(path, true);
  ASSERT_EQ(f->tags().size(), 2u);
  EXPECT_EQ(f->tags()[0].name, "COLLNO");
  EXPECT_TRUE(f->tags()[0].candidate);
  EXPECT_EQ(f->tags()[1].name, "FAMCODE");
  EXPECT_TRUE(f->tags()[1].descending);
  EXPECT_EQ(f->tags()[1].forExpr, ".NOT.DELETED()");
  EXPECT_EQ(f->readAll(1), (std::vector<IndexEntry>{{"    ", 2}, {"AST ", 1}}));
}

// Keys are padded or cut to the key length; repeated pairs are held once; a unique tag holds
// the first record of each key only, also as records come and go.
TEST(CdxWrite, BuildNormalisesKeysAndUniqueKeepsFirst) {
  ScratchDir dir;
  auto f = CdxFile::create(dir / "t.cdx");
  f->buildTag(TagDef{"A", "a", "", false, false, false, 4, 'C'},
              {{"BB", 3}, {"AAAAAA", 1}, {"BB", 2}, {"BB  ", 2}, {"", 9}});
  EXPECT_EQ(f->readAll(0), (std::vector<IndexEntry>{{"    ", 9}, {"AAAA", 1}, {"BB  ", 2}, {"BB  ", 3}}));

  f->buildTag(TagDef{"U", "u", "", true, false, false, 2, 'C'}, {{"X", 5}, {"X", 3}, {"Y", 4}});
  int u = f->tagIndex("U");
  EXPECT_EQ(f->readAll(u), (std::vector<IndexEntry>{{"X ", 3}, {"Y ", 4}}));
  EXPECT_FALSE(f->insert(u, "X", 7));  // a lower record holds X
  EXPECT_TRUE(f->insert(u, "X", 1));   // a lower record takes X over
  EXPECT_EQ(f->readAll(u), (std::vector<IndexEntry>{{"X ", 1}, {"Y ", 4}}));
  EXPECT_FALSE(f->erase(u, "X", 3));
  EXPECT_TRUE(f->erase(u, "X", 1));
  EXPECT_EQ(f->keyCount(u), 1u);

  // Binary keys pad with NULs.
  f->buildTag(TagDef{"N", "n", "", false, false, false, 8, 'N'},
              {{encodeNumericKey(0), 1}, {std::string("\xC0", 1), 2}});
  auto all = f->readAll(f->tagIndex("N"));
  EXPECT_EQ(all[1].key, std::string("\xC0\0\0\0\0\0\0\0", 8));
  f->validate(f->tagIndex("N"));
}

// Candidate tags are left to the caller: containsKey tells whether another record holds a key.
TEST(CdxWrite, CandidateContainsKey) {
  ScratchDir dir;
  auto f = CdxFile::create(dir / "t.cdx");
  f->buildTag(TagDef{"COUNTRY", "UPPER(country)", "", false, true, false, 20, 'C'},
              {{"CANADA", 1}, {"MEXICO", 2}});
  EXPECT_TRUE(f->containsKey(0, "CANADA"));
  EXPECT_TRUE(f->containsKey(0, "CANADA", 2));   // record 2 wants CANADA: record 1 has it
  EXPECT_FALSE(f->containsKey(0, "CANADA", 1));  // record 1 keeps its own key
  EXPECT_FALSE(f->containsKey(0, "CANAD"));      // whole keys only
  EXPECT_FALSE(f->containsKey(0, "PERU"));
  f->insert(0, "PERU", 3);
  EXPECT_TRUE(f->containsKey(0, "PERU                "));
}

// The nearest seek compares over the value's own length: blanks take part and sort before
// letters, so "AST " lands on the first key that begins with "AST " or else after it.
TEST(CdxWrite, NearestSeek) {
  ScratchDir dir;
  auto f = CdxFile::create(dir / "t.cdx");
  std::vector<IndexEntry> fam = {{"ACANTHACEAE", 1}, {"ASPLENIACEAE", 2}, {"ASTERACEAE", 3},
                                 {"ASTERACEAE", 7},  {"BETULACEAE", 4},   {"POACEAE", 5}};
  f->buildTag(TagDef{"FAMNAME", "UPPER(family)", "", false, false, false, 25, 'C'}, fam);
  struct Case {
    std::string value;
    std::optional<uint32_t> recno;
  };
  const std::vector<Case> cases = {
      {"AST ", 3},  // no key begins with "AST ": the first after it
      {"AST", 3},   // begins with it; the lowest record of equal keys
      {"ASTERACEAE", 3},
      {"ASP", 2},
      {"A", 1},
      {"", 1},
      {"B", 4},
      {"BETULACEAE     X", 5},
      {"ZZ", std::nullopt},       // past the end
      {std::string(40, 'A'), 1},  // cut to the key length: ACANTHACEAE is after 25 A's
  };
  for (const auto& c : cases) {
    auto s = f->seek(0, c.value);
    ASSERT_EQ(s.has_value(), c.recno.has_value()) << "[" << c.value << "]";
    if (s) {
      EXPECT_EQ(s->recno, *c.recno) << "[" << c.value << "]";
    }
  }
  f->insert(0, "AST X", 9);
  EXPECT_EQ(f->seek(0, "AST ")->recno, 9u);

  // Walking backwards (a descending order): the highest key that begins with the value, or
  // else the highest one before it.
  const std::vector<Case> backwards = {
      {"AST", 7},  // ASTERACEAE, its last record
      {"AST ", 9}, {"ASTZ", 7},
      {"ASP", 2},  {"AB", std::nullopt},  // every key sorts after it: past the end of the walk
      {"ZZ", 5},   {"", 5},
  };
  for (const auto& c : backwards) {
    auto s = f->seekLast(0, c.value);
    ASSERT_EQ(s.has_value(), c.recno.has_value()) << "[" << c.value << "]";
    if (s) {
      EXPECT_EQ(s->recno, *c.recno) << "[" << c.value << "]";
    }
  }

  // Numeric keys seek by their encoded bytes.
  f->buildTag(TagDef{"ELEV", "elev", "", false, false, false, 8, 'N'},
              {{encodeNumericKey(120), 1}, {encodeNumericKey(-5), 2}, {encodeNumericKey(3000), 3}});
  int e = f->tagIndex("ELEV");
  EXPECT_EQ(f->seek(e, encodeNumericKey(0))->recno, 1u);
  EXPECT_EQ(f->seek(e, encodeNumericKey(-10))->recno, 2u);
  EXPECT_FALSE(f->seek(e, encodeNumericKey(5000)));
}

TEST(CdxWrite, NextPrevAroundAnyPosition) {
  ScratchDir dir;
  auto f = CdxFile::create(dir / "t.cdx");
  f->buildTag(TagDef{"K", "k", "", false, false, false, 3, 'C'}, {});
  EXPECT_FALSE(f->first(0));
  EXPECT_FALSE(f->last(0));
  EXPECT_FALSE(f->seek(0, "A"));
  EXPECT_FALSE(f->next(0, "A", 1));
  EXPECT_FALSE(f->prev(0, "A", 1));
  EXPECT_EQ(f->keyCount(0), 0u);
  for (uint32_t r : {1u, 2u, 3u}) f->insert(0, "BBB", r);
  f->insert(0, "DDD", 4);
  EXPECT_EQ(f->next(0, "BBB", 2)->recno, 3u);
  EXPECT_EQ(f->next(0, "BBB", 3)->key, "DDD");
  EXPECT_EQ(f->next(0, "CCC", 0)->key, "DDD");  // a position between keys
  EXPECT_EQ(f->next(0, "A", 99)->recno, 1u);
  EXPECT_FALSE(f->next(0, "DDD", 4));
  EXPECT_EQ(f->prev(0, "BBB", 2)->recno, 1u);
  EXPECT_FALSE(f->prev(0, "BBB", 1));
  EXPECT_EQ(f->prev(0, "ZZZ", 0)->key, "DDD");
  EXPECT_EQ(f->prev(0, "CCC", 0)->recno, 3u);
  for (uint32_t r : {1u, 2u, 3u, 4u}) EXPECT_TRUE(f->erase(0, r == 4 ? "DDD" : "BBB", r));
  EXPECT_FALSE(f->first(0));
  f->validate(0);
}

// A rebuilt tag keeps its header offset and its place; a new tag goes after every other, also
// when a dropped tag left free pages before it; freed pages are reused.
TEST(CdxWrite, SequenceOffsetsAndFreePages) {
  ScratchDir dir;
  auto path = dir / "t.cdx";
  auto big = [](char c, uint32_t n) {
    std::vector<IndexEntry> v;
    for (uint32_t r = 1; r <= n; ++r) v.push_back({std::string(1, c) + std::to_string(r * 7919 % 100003), r});
    return v;
  };
  auto f = CdxFile::create(path);
  for (const char* n : {"collno", "collector", "sciname", "family", "locality"}) {
    f->buildTag(TagDef{n, n, "", false, false, false, 30, 'C'}, big(n[0], 3000));
  }
  auto names = [&] {
    std::vector<std::string> v;
    for (const auto& t : f->tags()) v.push_back(t.name);
    return v;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  uint32_t sciOff = f->tags()[2].headerOffset;
  f->buildTag(TagDef{"SCINAME", "UPPER(genus)", "", false, false, false, 20, 'C'}, big('S', 5000));
  EXPECT_EQ(f->tags()[2].headerOffset, sciOff);
  EXPECT_EQ(f->tags()[2].keyExpr, "UPPER(genus)");
  EXPECT_EQ(f->keyCount(2), 5000u);

  uint64_t sizeBefore = fs::file_size(path);
  f->dropTag("collector");
  EXPECT_EQ(names(), (std::vector<std::string>{"COLLNO", "SCINAME", "FAMILY", "LOCALITY"}));
  EXPECT_NE(readBytes(path).substr(4, 4), std::string(4, '\0')) << "freed pages are listed";
  f->buildTag(TagDef{"COLLECTOR", "x", "", false, false, false, 30, 'C'}, big('c', 3000));
  EXPECT_EQ(names(), (std::vector<std::string>{"COLLNO", "SCINAME", "FAMILY", "LOCALITY", "COLLECTOR"}));
  EXPECT_GT(f->tags()[4].headerOffset, f->tags()[3].headerOffset);
  // The new tree lives in the freed pages; only the new header is added at the end.
  EXPECT_LE(fs::file_size(path), sizeBefore + 1024);

  f.reset();
  f = CdxFile::open(path);
  EXPECT_EQ(names(), (std::vector<std::string>{"COLLNO", "SCINAME", "FAMILY", "LOCALITY", "COLLECTOR"}));
  for (int t = 0; t < 5; ++t) f->validate(t);
  EXPECT_EQ(f->readAll(1).size(), 5000u);
}

TEST(CdxWrite, ReadOnlyAndBinaryTags) {
  ScratchDir dir;
  auto path = copyFixture(dir, "foxbin2prg/fb2p_dbf.cdx");
  std::string before = readBytes(path);
  {
    auto f = CdxFile::open(path, true);
    EXPECT_THROW(f->insert(0, encodeIntegerKey(5), 9), XbaseError);
    EXPECT_THROW(f->buildTag(TagDef{"X", "x", "", false, false, false, 4, 'I'}, {}), XbaseError);
    int nd = f->tagIndex("NOTDELETED");
    EXPECT_FALSE(f->tags()[static_cast<size_t>(nd)].supported());
    try {
      f->first(nd);
      ADD_FAILURE() << "a binary tag was read";
    } catch (const XbaseError& e) {
      EXPECT_EQ(e.file(), "fb2p_dbf.cdx");
      EXPECT_NE(e.problem().find("NOTDELETED"), std::string::npos);
    }
    EXPECT_THROW(f->keyCount(99), std::out_of_range);
  }
  EXPECT_EQ(readBytes(path), before);
  // A binary tag can be rebuilt as a regular one, keeping its place.
  auto f = CdxFile::open(path);
  int nd = f->tagIndex("NOTDELETED");
  uint32_t off = f->tags()[static_cast<size_t>(nd)].headerOffset;
  f->buildTag(TagDef{"NOTDELETED", ".NOT.DELETED()", "", false, false, false, 1, 'L'},
              {{"T", 1}, {"T", 2}, {"F", 3}});
  EXPECT_EQ(f->tags()[static_cast<size_t>(nd)].headerOffset, off);
  EXPECT_TRUE(f->tags()[static_cast<size_t>(nd)].supported());
  EXPECT_EQ(f->readAll(nd), (std::vector<IndexEntry>{{"F", 3}, {"T", 1}, {"T", 2}}));
  f.reset();
  EXPECT_EQ(problemsOf(path), "");
}

// Enough tags for the directory to need more than one leaf; the sequence stays the sequence of
// creation through drops and rebuilds, and survives reopening.
TEST(CdxWrite, ManyTags) {
  ScratchDir dir;
  auto path = dir / "t.cdx";
  std::vector<std::string> order;
  {
    auto f = CdxFile::create(path);
    for (int i = 0; i < 90; ++i) {
      std::string name = "N" + std::to_string(10 + (i * 37) % 90) + "_ABCDEF";  // 10 characters
      order.push_back(name);
      f->buildTag(TagDef{name, name, "", false, false, false, 10, 'C'},
                  {{name, static_cast<uint32_t>(i + 1)}});
    }
    for (int i = 0; i < 90; i += 9) {
      f->dropTag(order[static_cast<size_t>(i)]);
    }
    f->buildTag(TagDef{order[1], "rebuilt", "", false, false, false, 10, 'C'}, {{"R", 1}});
    f->buildTag(TagDef{"LAST", "last", "", false, false, false, 10, 'C'}, {});
  }
  std::vector<std::string> want;
  for (int i = 0; i < 90; ++i) {
    if (i % 9 != 0) want.push_back(order[static_cast<size_t>(i)]);
  }
  want.push_back("LAST");
  auto f = CdxFile::open(path, true);
  std::vector<std::string> got;
  for (const auto& t : f->tags()) got.push_back(t.name);
  EXPECT_EQ(got, want);
  EXPECT_EQ(f->tags()[0].keyExpr, "rebuilt");
  for (size_t i = 0; i < f->tags().size(); ++i) f->validate(static_cast<int>(i));
  EXPECT_EQ(f->readAll(f->tagIndex(want[5]))[0].key, want[5]);
  // The directory grew past one leaf: its root is an interior node.
  std::string b = readBytes(path);
  uint32_t root =
      static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8 | static_cast<uint8_t>(b[2]) << 16;
  EXPECT_EQ(static_cast<uint8_t>(b[root]) & 2, 0);
}

// The key type is not in the file: a tag of 4-byte keys that look like text is read as text
// until the caller says otherwise.
TEST(CdxWrite, KeyTypeOverride) {
  ScratchDir dir;
  auto path = dir / "t.cdx";
  {
    auto f = CdxFile::create(path);
    f->buildTag(TagDef{"FAMCODE", "famcode", "", false, false, false, 4, 'C'}, {{"AB", 1}, {"ABC", 2}});
    f->buildTag(TagDef{"ID", "id", "", false, false, false, 4, 'I'},
                {{encodeIntegerKey(0), 1}, {encodeIntegerKey(32), 2}});
  }
  auto f = CdxFile::open(path);
  EXPECT_EQ(f->tags()[0].keyType, 'C');
  EXPECT_EQ(f->tags()[1].keyType, 'I');  // 80 00 00 20 has NULs that were stored
  EXPECT_EQ(f->readAll(1)[0].key, encodeIntegerKey(0));
  f->setKeyType(1, 'C');  // the wrong type decodes the padding wrongly...
  EXPECT_EQ(f->readAll(1)[0].key, "\x80   ");
  f->setKeyType(1, 'I');  // ...and the right one restores it
  EXPECT_EQ(f->readAll(1)[0].key, encodeIntegerKey(0));
}
