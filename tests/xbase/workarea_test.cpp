// The work area over tables the program writes: the label file's five orders under random
// changes (checked against a fresh build, by vxtool check and by Perl's XBase::Index), the
// collector-number order, the nearest seek, candidate tags, the cursor, restructuring and the
// registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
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

namespace {

std::vector<OrderDef> labelOrders() {
  return {orderDef("collno", kCollnoKeyExpr), orderDef("collector", kCollectorKeyExpr),
          orderDef("sciname", kSciNameKeyExpr), orderDef("family", kFamilyKeyExpr),
          orderDef("locality", kLocalityKeyExpr)};
}

std::string joinLines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Record numbers in the walk order of the current order, top to bottom.
std::vector<uint32_t> walk(WorkArea& wa) {
  std::vector<uint32_t> out;
  for (wa.goTop(); !wa.eof(); wa.skip()) out.push_back(wa.recno());
  return out;
}

std::vector<uint32_t> walkBack(WorkArea& wa) {
  std::vector<uint32_t> out;
  for (wa.goBottom(); !wa.bof(); wa.skip(-1)) out.push_back(wa.recno());
  return out;
}

// Every tag, read by Perl, holds our entries in our order.
void expectPerlReadsSame(WorkArea& wa) {
#ifdef _WIN32
  (void)wa;
  return;  // Perl's reader is a Linux package; the Linux build runs this comparison
#endif
  ASSERT_TRUE(vx::testutil::perlIndexAvailable())
      << "Perl's XBase::Index is not installed (libdbd-xbase-perl; ./vx installs it)";
  const fs::path cdx = wa.index()->path();
  auto names = vx::testutil::perlTagNames(cdx);
  ASSERT_TRUE(names) << "XBase::Index cannot open " << cdx;
  std::vector<std::string> ours;
  for (const auto& t : wa.orders()) ours.push_back(t.name);
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(*names, ours);
  for (size_t i = 0; i < wa.orders().size(); ++i) {
    const TagInfo t = wa.orders()[i];
    if (t.keyType != 'C') continue;
    auto perl = vx::testutil::perlReadTag(cdx, t.name, 'C');
    ASSERT_TRUE(perl) << "XBase::Index cannot read tag " << t.name;
    EXPECT_EQ(perl->keyExpr, t.keyExpr);
    std::vector<IndexEntry> mine = wa.index()->readAll(static_cast<int>(i));
    ASSERT_EQ(perl->entries.size(), mine.size()) << t.name;
    for (size_t k = 0; k < mine.size(); ++k) {
      std::string key = mine[k].key;
      while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
      ASSERT_EQ(perl->entries[k].first, key) << t.name << " entry " << k;
      ASSERT_EQ(perl->entries[k].second, mine[k].recno) << t.name << " entry " << k;
    }
  }
}

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& v) {
  return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

std::string randomCollno(std::mt19937& rng) {
  auto num = [&] { return std::to_string(std::uniform_int_distribution<int>(0, 3000)(rng)); };
  switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
    case 0: return "";
    case 1: return "s.n.";
    case 2: return "0" + num();
    case 3: return pick(rng, std::vector<std::string>{"A", "a", "K", "Z", "\xC9"}) + num();
    case 4: return pick(rng, std::vector<std::string>{"AB", "ab", "Kx"}) + num();
    case 5: return "AB " + num();
    case 6: return num() + pick(rng, std::vector<std::string>{"a", "b", "B"});
    case 7: return "12345678901" + pick(rng, std::vector<std::string>{"a", "B", "1"});
    case 8: return num() + ".5";
    case 9: return "-" + num();
    default: return num();
  }
}

struct LabelChange {
  std::string field;
  std::string value;
};

LabelChange randomLabelChange(std::mt19937& rng) {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> vocab = {
      {"coll_last", {"Smith", "smith", "M\xFCller", "\xD6st", "Zeta", "", "O'Neil", "Adams"}},
      {"coll_first", {"J.", "Ann", "", "\xE9mile", "B."}},
      {"genus", {"Quercus", "quercus", "Acer", "Abies", "", "\xC9rica"}},
      {"species", {"alba", "rubra", "", "Alba", "x"}},
      {"famcode", {"0123", "FAGA", "ast", "", "P012"}},
      {"country", {"U.S.A.", "Mexico", "M\xE9xico", "", "Canada"}},
      {"state", {"Texas", "Oaxaca", "", "ontario"}},
      {"county", {"Travis", "", "Brewster", "travis"}},
      {"det", {"R. Keller", "", "somebody"}},              // in no key
      {"habitat", {"oak woods", "", "a long memo text"}},  // a memo, in no key
  };
  if (std::uniform_int_distribution<int>(0, 9)(rng) < 3) return {"collno", randomCollno(rng)};
  const auto& [field, values] = pick(rng, vocab);
  return {field, pick(rng, values)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(WorkAreaLabelOrders, RandomChangesKeepEveryOrderEqualToAFreshBuild) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), labelOrders());
  ASSERT_NE(wa->index(), nullptr);
  std::vector<std::string> names;
  for (const auto& t : wa->orders()) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  EXPECT_TRUE(wa->table().info().tableFlags & 0x01);

  std::mt19937 rng(20240611);
  for (int batch = 0; batch < 10; ++batch) {
    Table& t = wa->table();
    for (int i = 0; i < 1000; ++i) {
      const uint32_t n = t.recordCount();
      int op = std::uniform_int_distribution<int>(0, 9)(rng);
      if (n == 0 || op < 3) {
        std::vector<std::pair<int, Value>> values;
        for (int k = 0; k < 4; ++k) {
          LabelChange c = randomLabelChange(rng);
          values.emplace_back(t.requireField(c.field), Value(c.value));
        }
        t.append(values);
      } else if (op < 8) {
        uint32_t r = std::uniform_int_distribution<uint32_t>(1, n)(rng);
        if (op == 7) {
          std::vector<std::pair<int, Value>> values;
          for (int k = 0; k < 3; ++k) {
            LabelChange c = randomLabelChange(rng);
            values.emplace_back(t.requireField(c.field), Value(c.value));
          }
          t.setMany(r, values);
        } else {
          LabelChange c = randomLabelChange(rng);
          t.set(r, c.field, Value(c.value));
        }
      } else {
        uint32_t r = std::uniform_int_distribution<uint32_t>(1, n)(rng);
        t.setDeleted(r, !t.isDeleted(r));
      }
    }
    auto diffs = wa->check();
    ASSERT_TRUE(diffs.empty()) << "after batch " << batch << ":\n" << joinLines(diffs);
    ASSERT_NO_FATAL_FAILURE(expectPerlReadsSame(*wa)) << "after batch " << batch;
    // What is on disk, read by another process: vxtool check compares every tag of the file
    // with a fresh build of the table file.
    // The table is for one user at a time: closed while vxtool has it, then opened again.
    const fs::path path = t.path();
    wa.reset();
    vx::testutil::ToolRun run = vx::testutil::runVxtool({"check", "--json", path.string()});
    wa = WorkArea::open(path, "labels", labelOrders());
    ASSERT_EQ(run.status, 0) << "after batch " << batch << ":\n" << run.out;
    EXPECT_NE(run.out.find("\"differences\":0,"), std::string::npos) << run.out;
    size_t checked = 0;
    for (size_t p = 0; (p = run.out.find("\"checked\":true", p)) != std::string::npos; ++p) ++checked;
    EXPECT_EQ(checked, 5u) << run.out;
  }
  // Reopened, the index is trusted as it stands: nothing rebuilt, nothing to tell.
  const fs::path path = wa->table().path();
  wa.reset();
  std::string notice = "unset";
  wa = WorkArea::open(path, "labels", labelOrders(), &notice);
  EXPECT_EQ(notice, "");
  EXPECT_TRUE(wa->check().empty());
}

// The label file as it is used: records appended one after the other, collector numbers
// rising, under two collectors; the collector, family and locality keys are 180 bytes and more,
// so an interior node of those tags holds two entries: splits alone would leave nodes of one
// entry on the path of the appends and the tree would grow a level every few of them.
TEST(WorkAreaLabelOrders, SequentialAppendsKeepTheTreesShallow) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), labelOrders());
  Table& t = wa->table();
  for (int i = 1; i <= 3000; ++i) {
    t.append({{t.requireField("coll_last"), Value(std::string(i % 2 ? "Smith" : "Jones"))},
              {t.requireField("collno"), Value(std::to_string(i))},
              {t.requireField("country"), Value(std::string("Mexico"))}});
  }
  for (size_t k = 0; k < wa->orders().size(); ++k)
    EXPECT_NO_THROW(wa->index()->validate(static_cast<int>(k)));
  EXPECT_TRUE(wa->check().empty());
  // Full leaves of these keys hold a dozen or more; 3,000 records fit in well under 2 MB.
  EXPECT_LT(fs::file_size(wa->index()->path()), 2u << 20);
}

// Descending, FOR, unique and non-character tags under random changes, with the cursor
// walking each of them in both directions.
TEST(WorkAreaTags, EveryKindOfTagFollowsRandomChanges) {
  TempDir dir;
  std::vector<FieldSpec> fields = {{"name", 'C', 8}, {"n", 'N', 5}, {"d", 'D', 8},
                                   {"flag", 'L', 1}, {"i", 'I', 4}, {"memo", 'M', 4}};
  std::vector<OrderDef> orders = {
      orderDef("namedesc", "UPPER(name)", "", false, false, true),
      orderDef("bign", "name", "n > 50"),
      orderDef("uniq", "UPPER(name)", "", false, true),
      orderDef("uniqfor", "LEFT(name,2)", ".NOT.DELETED()", false, true, true),
      orderDef("num", "n"),
      orderDef("numdesc", "n", "", false, false, true),
      orderDef("dt", "d"),
      orderDef("int", "i"),
      orderDef("flag", "flag"),
      orderDef("live", "STR(n,5)+name", ".NOT.DELETED()"),
  };
  auto wa = WorkArea::create(dir / "kinds.dbf", "kinds", fields, orders);
  {
    auto tags = wa->orders();
    ASSERT_EQ(tags.size(), orders.size());
    EXPECT_EQ(tags[4].keyType, 'N');
    EXPECT_EQ(tags[4].keyLength, 8);
    EXPECT_EQ(tags[6].keyLength, 8);
    EXPECT_EQ(tags[7].keyType, 'I');
    EXPECT_EQ(tags[7].keyLength, 4);
    EXPECT_EQ(tags[8].keyType, 'L');
    EXPECT_EQ(tags[0].keyLength, 8);
    EXPECT_TRUE(tags[0].descending);
    EXPECT_TRUE(tags[2].unique);
  }
  Table& t = wa->table();
  std::mt19937 rng(7);
  const std::vector<std::string> names = {"ab", "AB", "abc", "b", "", "zz", "Ab", "\xE9t\xE9", "ba"};
  for (int batch = 0; batch < 6; ++batch) {
    for (int i = 0; i < 400; ++i) {
      const uint32_t n = t.recordCount();
      int op = std::uniform_int_distribution<int>(0, 9)(rng);
      uint32_t r = n ? std::uniform_int_distribution<uint32_t>(1, n)(rng) : 0;
      if (n == 0 || op < 3) {
        t.append(
            {{0, Value(pick(rng, names))}, {1, Value(std::uniform_int_distribution<int>(-20, 100)(rng))}});
      } else if (op < 5) {
        t.set(r, "name", Value(pick(rng, names)));
      } else if (op < 6) {
        t.set(r, "n", Value(std::uniform_int_distribution<int>(-20, 100)(rng)));
      } else if (op < 7) {
        t.setMany(r, {{2, Value(Date::fromYmd(2000 + std::uniform_int_distribution<int>(0, 30)(rng), 3, 1))},
                      {3, Value(std::uniform_int_distribution<int>(0, 1)(rng) == 1)},
                      {4, Value(std::uniform_int_distribution<int>(-5, 5)(rng))}});
      } else if (op < 8) {
        t.set(r, "memo", Value(std::string("memo text ") + std::to_string(r)));
      } else {
        t.setDeleted(r, !t.isDeleted(r));
      }
    }
    auto diffs = wa->check();
    ASSERT_TRUE(diffs.empty()) << "after batch " << batch << ":\n" << joinLines(diffs);
    for (size_t k = 0; k < orders.size(); ++k) {
      const TagInfo info = wa->orders()[k];
      std::vector<IndexEntry> stored = wa->index()->readAll(static_cast<int>(k));
      std::vector<uint32_t> expect;
      for (const auto& e : stored) expect.push_back(e.recno);
      if (info.descending) std::reverse(expect.begin(), expect.end());
      wa->setOrder(info.name);
      EXPECT_EQ(walk(*wa), expect) << info.name;
      std::reverse(expect.begin(), expect.end());
      EXPECT_EQ(walkBack(*wa), expect) << info.name;
    }
    wa->setOrder("");
    ASSERT_NO_FATAL_FAILURE(expectPerlReadsSame(*wa));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(WorkAreaLabelOrders, CollectorNumberOrderSortsTheEdgeCases) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), labelOrders());
  // collno, expected key (· for a blank)
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"123", "·········123·"},   {"045", "··········45·"},          {"A123", "A········123·"},
      {"a123", "A········123·"},  {"AB123", "AB·······123·"},        {"AB 123", "AB·······123·"},
      {"123a", "·········123·"},  {"12345678901a", "·12345678901A"}, {"K123b", "K········123·"},
      {"123.5", "·········124·"}, {"s.n.", "S··········0·"},         {"", "···········0·"},
  };
  for (const auto& [collno, key] : cases) {
    uint32_t r = wa->appendBlank();
    wa->set("collno", Value(collno));
    std::string want = key;
    for (size_t p; (p = want.find("·")) != std::string::npos;) want.replace(p, std::string("·").size(), " ");
    EXPECT_EQ(wa->keyOf("collno", r), want) << "collno " << collno;
  }
  wa->setOrder("collno");
  std::vector<std::string> seen;
  for (wa->goTop(); !wa->eof(); wa->skip()) seen.push_back(rtrim(wa->get("collno").str()));
  // Plain numbers first by value (blank is 0), equal keys in record order (123 before 123a),
  // then one-letter prefixes before two-letter ones under the same first letter.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "045", "123", "123a", "123.5", "12345678901a", "A123", "a123",
                                            "AB123", "AB 123", "K123b", "s.n."}));
}

// The nearest look-up: the first key that begins with the value, else the first key after
// it, else past the end; the value is compared over its own length, blanks included.
TEST(WorkAreaSeek, NearestSeekLandsWhereTheLookUpsSay) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "vxfamily.dbf", "families", {{"famcode", 'C', 4}, {"family", 'C', 30}},
                             {orderDef("famcode", "UPPER(famcode)"), orderDef("famname", "UPPER(family)"),
                              orderDef("famdesc", "UPPER(family)", "", false, false, true)});
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"0010", "Apiaceae"},     {"0200", "Asteraceae"},    {"0150", "Aster"}, {"0300", "Brassicaceae"},
      {"0301", "Brassicaceae"}, {"P012", "Polypodiaceae"}, {"0020", "Ast"},   {"0500", "Zygophyllaceae"}};
  for (const auto& [code, name] : rows) {
    wa->appendBlank();
    wa->set("famcode", Value(code));
    wa->set("family", Value(name));
  }
  struct Case {
    std::string order, value;
    std::string landsOn;  // family name, "" = past the end
    bool found;
  };
  const std::vector<Case> cases = {
      {"famname", "AST ", "Ast", true},  // AST and a blank: the family named Ast
      {"famname", "ASTE", "Aster", true},
      {"famname", "ASTER ", "Aster", true},
      {"famname", "ASTERA", "Asteraceae", true},
      {"famname", "ASTB", "Aster", false},  // no key begins with it: the next one
      {"famname", "AS", "Ast", true},
      {"famname", "B", "Brassicaceae", true},  // the first of two equal keys
      {"famname", "C", "Polypodiaceae", false},
      {"famname", "ZZ", "", false},  // after every key: past the end
      {"famname", "", "Apiaceae", true},
      {"famcode", "0400", "Zygophyllaceae", false},  // a code not in the table: the next higher
      {"famcode", "    ", "Apiaceae", false},        // an empty code: the first row
      {"famcode", "P", "Polypodiaceae", true},
      // Walking backwards, "after" is "below": the first key met is the greatest one at or
      // under the value.
      {"famdesc", "B", "Brassicaceae", true},
      {"famdesc", "C", "Brassicaceae", false},
      {"famdesc", "AST ", "Ast", true},
      {"famdesc", "A", "Asteraceae", true},  // Asteraceae, Aster, Ast, Apiaceae walking down
      {"famdesc", "0", "", false},
      {"famdesc", "ZZ", "Zygophyllaceae", false},
  };
  for (const Case& c : cases) {
    wa->setOrder(c.order);
    bool found = wa->seek(c.value);
    EXPECT_EQ(found, c.found) << c.order << " \"" << c.value << "\"";
    if (c.landsOn.empty()) {
      EXPECT_TRUE(wa->eof()) << c.order << " \"" << c.value << "\"";
      EXPECT_EQ(wa->recno(), wa->recordCount() + 1);
    } else {
      ASSERT_FALSE(wa->eof()) << c.order << " \"" << c.value << "\"";
      EXPECT_EQ(rtrim(wa->get("family").str()), c.landsOn) << c.order << " \"" << c.value << "\"";
    }
  }
  // Equal keys in record order: the first Brassicaceae is record 4, the next record 5.
  wa->setOrder("famname");
  ASSERT_TRUE(wa->seek("BRASSICACEAE"));
  EXPECT_EQ(wa->recno(), 4u);
  wa->skip();
  EXPECT_EQ(wa->recno(), 5u);
  // Descending: equal keys walk backwards too, so the first met is record 5.
  wa->setOrder("famdesc");
  ASSERT_TRUE(wa->seek("BRASSICACEAE"));
  EXPECT_EQ(wa->recno(), 5u);
  // A value longer than the key is cut at the key length.
  wa->setOrder("famcode");
  EXPECT_TRUE(wa->seek("0300XYZ"));
  EXPECT_EQ(wa->recno(), 4u);
  // No order, no seek.
  wa->setOrder("");
  EXPECT_THROW(wa->seek("A"), XbaseError);
}

// The quick search in order collno keys the typed text by the collector-number steps, the
// thirteenth character coming from the last character typed.
TEST(WorkAreaSeek, QuickSearchInCollectorNumberOrder) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), labelOrders());
  for (const char* c : {"124", "123b", "123", "AB 7", "A7"}) {
    wa->appendBlank();
    wa->set("collno", Value(std::string(c)));
  }
  wa->setOrder("collno");
  struct Case {
    std::string typed, landsOn;
    bool found;
  };
  const std::vector<Case> cases = {
      {"123", "123b", true},  // the first record numbered 123, trailing letter or not
      {"124", "124", true},  {"a7", "A7", true}, {"ab7", "AB 7", true}, {"Z1", "", false},
  };
  for (const Case& c : cases) {
    bool found = wa->seek(collnoKey(c.typed));
    EXPECT_EQ(found, c.found) << c.typed;
    if (c.landsOn.empty()) {
      EXPECT_TRUE(wa->eof()) << c.typed;
    } else {
      ASSERT_FALSE(wa->eof()) << c.typed;
      EXPECT_EQ(rtrim(wa->get("collno").str()), c.landsOn) << c.typed;
    }
  }
}

// A typed 123a keys with its own last character (the quick search builds that key), so it
// sorts after every record numbered 123, trailing letter or not, and lands on the next number.
TEST(WorkAreaSeek, TypedTrailingLetterLandsOnTheNextNumber) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelFields(), labelOrders());
  for (const char* c : {"124", "123b", "123", "12345678901a"}) {
    wa->appendBlank();
    wa->set("collno", Value(std::string(c)));
  }
  wa->setOrder("collno");
  EXPECT_FALSE(wa->seek("         123A"));
  EXPECT_EQ(rtrim(wa->get("collno").str()), "124");
  // A full twelve-character number keeps its letter in the field's key too.
  EXPECT_TRUE(wa->seek(collnoKey("12345678901a")));
  EXPECT_EQ(rtrim(wa->get("collno").str()), "12345678901a");
}

// ---------------------------------------------------------------------------------------------

TEST(WorkAreaCandidate, DuplicateKeyIsRefusedAndNothingChanges) {
  TempDir dir;
  auto wa =
      WorkArea::create(dir / "vxcountry.dbf", "countries", {{"country", 'C', 30}, {"statediv", 'C', 45}},
                       {orderDef("country", "UPPER(country)", "", true), orderDef("div", "statediv")});
  EXPECT_TRUE(wa->orders()[0].candidate);
  for (const char* c : {"Argentina", "Brazil", "Chile"}) {
    wa->appendBlank();
    wa->set("country", Value(std::string(c)));
  }
  const std::string dbfBefore = vx::testutil::readBytes(wa->table().path());
  const std::string cdxBefore = vx::testutil::readBytes(wa->index()->path());

  struct Attempt {
    std::string what;
    std::function<void()> run;
  };
  Table& t = wa->table();
  const std::vector<Attempt> attempts = {
      {"set", [&] { t.set(2, "country", Value(std::string("ARGENTINA"))); }},
      {"setMany",
       [&] {
         t.setMany(3, {{1, Value(std::string("x"))}, {0, Value(std::string("brazil"))}});
       }},
      {"append",
       [&] {
         t.append({{0, Value(std::string("chile"))}});
       }},
  };
  for (const Attempt& a : attempts) {
    try {
      a.run();
      ADD_FAILURE() << a.what << " was not refused";
    } catch (const KeyViolation& e) {
      EXPECT_EQ(e.tag(), "COUNTRY") << a.what;
      EXPECT_NE(std::string(e.what()).find("COUNTRY"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.recordCount(), 3u) << a.what;
    EXPECT_EQ(vx::testutil::readBytes(t.path()), dbfBefore) << a.what;
    EXPECT_EQ(vx::testutil::readBytes(wa->index()->path()), cdxBefore) << a.what;
  }
  // The message names the key and the record that holds it.
  try {
    t.set(2, "country", Value(std::string("argentina")));
  } catch (const KeyViolation& e) {
    EXPECT_NE(std::string(e.what()).find("\"ARGENTINA\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("record 1"), std::string::npos) << e.what();
  }
  // A record may keep its own key in another letter case, and other fields change freely.
  t.set(2, "country", Value(std::string("BRAZIL")));
  t.set(2, "statediv", Value(std::string("Estado")));
  // An appended empty row is a name too: a second one is a duplicate.
  wa->appendBlank();
  EXPECT_THROW(wa->appendBlank(), KeyViolation);
  EXPECT_EQ(t.recordCount(), 4u);
  // Deleted records keep their keys, so their names stay taken.
  t.setDeleted(1, true);
  EXPECT_THROW(t.set(4, "country", Value(std::string("Argentina"))), KeyViolation);
  EXPECT_TRUE(wa->check().empty());
}

// ---------------------------------------------------------------------------------------------

TEST(WorkAreaCursor, MovesInRecordOrderAndInTags) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "c.dbf", "c", {{"name", 'C', 6}, {"n", 'N', 3}},
                             {orderDef("name", "name"), orderDef("desc", "name", "", false, false, true),
                              orderDef("odd", "name", "INT(n/2)*2 <> n")});
  // Empty table: no current record, both ends at once.
  for (const char* order : {"", "name", "desc"}) {
    wa->setOrder(order);
    wa->goTop();
    EXPECT_TRUE(wa->eof() && wa->bof()) << order;
    EXPECT_EQ(wa->recno(), 0u);
    wa->skip();
    EXPECT_EQ(wa->recno(), 0u);
  }
  wa->setOrder("");
  for (auto [name, n] :
       std::vector<std::pair<const char*, int>>{{"d", 1}, {"b", 2}, {"e", 3}, {"a", 4}, {"c", 5}}) {
    wa->appendBlank();
    wa->set("name", Value(std::string(name)));
    wa->set("n", Value(n));
  }
  EXPECT_EQ(walk(*wa), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  wa->setOrder("name");
  EXPECT_EQ(wa->order(), "NAME");
  EXPECT_EQ(walk(*wa), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  wa->setOrder("DESC");
  EXPECT_EQ(walk(*wa), (std::vector<uint32_t>{3, 1, 5, 2, 4}));
  wa->setOrder("odd");
  EXPECT_EQ(walk(*wa), (std::vector<uint32_t>{5, 1, 3}));
  EXPECT_THROW(wa->setOrder("nosuch"), XbaseError);

  // Ends: past the last is recordCount()+1 and eof; before the first keeps the first record.
  wa->setOrder("name");
  wa->goBottom();
  EXPECT_EQ(wa->recno(), 3u);
  wa->skip();
  EXPECT_TRUE(wa->eof());
  EXPECT_EQ(wa->recno(), 6u);
  wa->skip(-1);
  EXPECT_FALSE(wa->eof());
  EXPECT_EQ(wa->recno(), 3u);
  wa->goTop();
  wa->skip(-1);
  EXPECT_TRUE(wa->bof());
  EXPECT_EQ(wa->recno(), 4u);
  wa->skip();
  EXPECT_EQ(wa->recno(), 4u);
  wa->goTop();
  wa->skip(3);
  EXPECT_EQ(wa->recno(), 1u);
  wa->skip(-2);
  EXPECT_EQ(wa->recno(), 2u);
  wa->skip(10);
  EXPECT_TRUE(wa->eof());

  // The current record keeps its place in the table when its key changes: the cursor stays
  // on it and the next skip goes on from its new position.
  wa->go(2);  // "b"
  wa->set("name", Value(std::string("da")));
  EXPECT_EQ(wa->recno(), 2u);
  wa->skip();
  EXPECT_EQ(wa->recno(), 3u);  // after "da" comes "e"
  wa->go(2);
  wa->skip(-1);
  EXPECT_EQ(wa->recno(), 1u);  // before "da" comes "d"
  // In a FOR order, a record that leaves it still steps to its neighbours.
  wa->setOrder("odd");
  wa->go(5);  // "c", n 5
  wa->set("n", Value(6));
  wa->skip();
  EXPECT_EQ(wa->recno(), 1u);  // "d"

  EXPECT_THROW(wa->go(0), XbaseError);
  EXPECT_THROW(wa->go(6), XbaseError);
  uint32_t r = wa->appendBlank();
  EXPECT_EQ(r, 6u);
  EXPECT_EQ(wa->recno(), 6u);
  EXPECT_FALSE(wa->eof());
}

// Restructuring and the purge rebuild every tag; a widened key field widens the key.
// A walk in record order opens no index: a damaged one is neither checked nor rebuilt (the
// ordinary read-only opening rebuilds it for itself), and the area has no orders to go wrong.
TEST(WorkAreaReadOnly, RecordOrderOpeningLeavesTheIndexAlone) {
  TempDir dir;
  const fs::path dbf = dir / "r.dbf", cdx = dir / "r.cdx";
  {
    auto wa = WorkArea::create(dbf, "r", {{"name", 'C', 6}}, {orderDef("name", "UPPER(name)")});
    for (const char* name : {"d", "b", "e", "a", "c"}) {
      wa->appendBlank();
      wa->set("name", Value(std::string(name)));
    }
  }
  // Every page after the header's is overwritten: the tag's tree cannot be read.
  std::string bytes = vxtest::readFile(cdx);
  std::fill(bytes.begin() + 1024, bytes.end(), '\xEE');
  vxtest::writeFile(cdx, bytes);
  const std::string damaged = vxtest::readFile(cdx), table = vxtest::readFile(dbf);

  auto wa = WorkArea::openForRecordOrder(dbf, "r");
  EXPECT_TRUE(wa->orders().empty());
  EXPECT_EQ(wa->order(), "");
  EXPECT_THROW(wa->setOrder("name"), XbaseError);
  EXPECT_EQ(walk(*wa), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rtrim(wa->table().get(4, "name").str()), "a");
  EXPECT_THROW(wa->table().set(1, "name", Value("x")), XbaseError);  // read only
  // A reader beside it: the ordinary opening rebuilds the index in a place of its own.
  std::string notice;
  auto other = WorkArea::open(dbf, "o", {orderDef("name", "UPPER(name)")}, &notice, /*readOnly=*/true);
  EXPECT_NE(notice.find("rebuilt"), std::string::npos) << notice;
  other->setOrder("name");
  EXPECT_EQ(walk(*other), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  other.reset();
  wa.reset();
  EXPECT_EQ(vxtest::readFile(cdx), damaged);
  EXPECT_EQ(vxtest::readFile(dbf), table);
}

TEST(WorkAreaRebuild, RestructureAndPurgeRebuildTheIndex) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "labels.vxw", "labels", vx::data::labelCreationFields(), labelOrders());
  for (int i = 0; i < 30; ++i) {
    wa->appendBlank();
    wa->set("collno", Value(std::to_string(30 - i)));
    wa->set("country", Value(std::string(i % 2 ? "Mexico" : "Canada")));
    if (i % 3 == 0) wa->table().setDeleted(wa->recno(), true);
  }
  const int before = wa->orders()[4].keyLength;
  wa->table().widenField("country", 40);
  EXPECT_EQ(wa->orders()[4].keyLength, before + 10);
  EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
  wa->table().addField({"fammodif", 'C', 7});
  EXPECT_TRUE(wa->check().empty());
  wa->setOrder("collno");
  wa->goBottom();
  EXPECT_EQ(wa->table().purgeDeleted(), 10u);
  EXPECT_EQ(wa->recordCount(), 20u);
  EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
  EXPECT_EQ(wa->order(), "COLLNO");
  EXPECT_EQ(walk(*wa).size(), 20u);
  std::vector<std::string> names;
  for (const auto& t : wa->orders()) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  ASSERT_NO_FATAL_FAILURE(expectPerlReadsSame(*wa));
}

// buildOrder adds at the end of the sequence or rebuilds in place; reindex keeps the sequence.
TEST(WorkAreaOrders, BuildOrderAndReindexKeepTheSequence) {
  TempDir dir;
  auto wa = WorkArea::create(dir / "t.dbf", "t", {{"a", 'C', 5}, {"b", 'C', 5}});
  EXPECT_EQ(wa->index(), nullptr);
  EXPECT_FALSE(wa->table().info().tableFlags & 0x01);
  for (const char* v : {"x", "y", "a"}) {
    wa->appendBlank();
    wa->set("a", Value(std::string(v)));
    wa->set("b", Value(std::string(v) + "b"));
  }
  wa->buildOrder(orderDef("b", "b"));
  wa->buildOrder(orderDef("a", "a"));
  ASSERT_NE(wa->index(), nullptr);
  EXPECT_TRUE(wa->table().info().tableFlags & 0x01);
  wa->buildOrder(orderDef("b", "UPPER(b)+a"));  // same name: rebuilt where it stands
  auto tags = wa->orders();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "B");
  EXPECT_EQ(tags[0].keyExpr, "UPPER(b)+a");
  EXPECT_EQ(tags[0].keyLength, 10);
  wa->reindex();
  tags = wa->orders();
  EXPECT_EQ(tags[0].name, "B");
  EXPECT_EQ(tags[1].name, "A");
  EXPECT_TRUE(wa->check().empty());
  EXPECT_TRUE(wa->hasOrder("a"));
  EXPECT_FALSE(wa->hasOrder("c"));
  EXPECT_THROW(wa->buildOrder(orderDef("bad", "nosuchfield")), std::exception);
  EXPECT_EQ(wa->orders().size(), 2u);
}

// Expressions whose length depends on the record: the key length is the longest they give,
// keys are padded to it, and an index of such a tag written elsewhere with another length is
// trusted as it stands (its keys are padded or cut to the stored length).
TEST(WorkAreaOrders, TrimmingExpressionsKeepTheirStoredLength) {
  TempDir dir;
  {
    auto wa = WorkArea::create(dir / "t.dbf", "t", {{"a", 'C', 6}, {"b", 'C', 4}},
                               {orderDef("trim", "TRIM(a)+b"), orderDef("all", "ALLTRIM(a)")});
    EXPECT_EQ(wa->orders()[0].keyLength, 10);
    EXPECT_EQ(wa->orders()[1].keyLength, 6);
    for (auto [a, b] :
         std::vector<std::pair<const char*, const char*>>{{"ab", "x"}, {"  c", "y"}, {"abc", ""}}) {
      wa->appendBlank();
      wa->set("a", Value(std::string(a)));
      wa->set("b", Value(std::string(b)));
    }
    EXPECT_EQ(wa->keyOf("trim", 1), "abx       ");
    EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
  }
  // Another program stored an ALLTRIM tag with 4-byte keys: trusted, and maintained at that length.
  fs::path cdx = dir / "t.cdx";
  {
    auto c = CdxFile::create(cdx);
    TagDef d;
    d.name = "ALL";
    d.keyExpr = "ALLTRIM(a)";
    d.keyLength = 4;
    c->buildTag(d, {{"ab  ", 1}, {"c   ", 2}, {"abc ", 3}});
  }
  std::string notice = "unset";
  auto wa = WorkArea::open(dir / "t.dbf", "t", {}, &notice);
  EXPECT_EQ(notice, "");
  ASSERT_EQ(wa->orders().size(), 1u);
  EXPECT_EQ(wa->keyOf("all", 1), "ab  ");
  wa->go(2);
  wa->set("a", Value(std::string("zzzzz")));
  EXPECT_EQ(wa->keyOf("all", 2), "zzzz");
  EXPECT_TRUE(wa->check().empty()) << joinLines(wa->check());
}

// ---------------------------------------------------------------------------------------------

TEST(WorkAreas, RegistryByAlias) {
  TempDir dir;
  WorkAreas areas;
  auto mk = [&](const std::string& name) {
    auto wa = WorkArea::create(dir / (name + ".dbf"), name, {{"a", 'C', 3}}, {orderDef("a", "a")});
    wa.reset();
  };
  mk("one");
  mk("two");
  areas.add(WorkArea::open(dir / "one.dbf", "labels"));
  areas.open(dir / "two.dbf", "taxa");
  EXPECT_EQ(areas.aliases(), (std::vector<std::string>{"labels", "taxa"}));
  EXPECT_TRUE(areas.isOpen("LABELS"));
  EXPECT_EQ(areas.get("taxa").table().path().filename(), "two.dbf");
  EXPECT_THROW(areas.get("families"), XbaseError);
  EXPECT_EQ(areas.find("families"), nullptr);
  // Opening the same file again under its alias replaces the earlier area; the index stays
  // marked as open for the one now using it.
  areas.open(dir / "one.dbf", "labels");
  EXPECT_EQ(areas.aliases(), (std::vector<std::string>{"taxa", "labels"}));
  EXPECT_TRUE(hasOpenMark(areas.get("labels").index()->path()));
  // add() replaces the area of that alias only after the new one is open: a second opening of
  // a table still open is a second user of it, and refused.
  EXPECT_THROW(areas.add(WorkArea::open(dir / "two.dbf", "taxa")), InUseError);
  EXPECT_TRUE(areas.isOpen("taxa"));
  areas.close("taxa");
  areas.add(WorkArea::open(dir / "two.dbf", "taxa"));
  EXPECT_TRUE(hasOpenMark(areas.get("taxa").index()->path()));
  areas.close("labels");
  EXPECT_FALSE(areas.isOpen("labels"));
  EXPECT_FALSE(hasOpenMark(dir / "one.cdx"));
  areas.closeAll();
  EXPECT_TRUE(areas.aliases().empty());
  EXPECT_FALSE(hasOpenMark(dir / "two.cdx"));
}
