#include "xbase/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "xbase/expr.h"

using namespace vx::xbase;

namespace {

// A record of a table given as (name, width) character fields, filled by name.
class Rec : public FieldSource {
 public:
  explicit Rec(std::vector<std::pair<std::string, int>> layout) {
    int offset = 1;
    for (auto& [name, width] : layout) {
      FieldDef f;
      f.name = name;
      f.type = 'C';
      f.length = width;
      f.offset = offset;
      offset += width;
      defs.push_back(f);
      values.push_back(std::string(static_cast<size_t>(width), ' '));
    }
  }
  Rec& set(const std::string& name, std::string v) {
    int i = findField(defs, name);
    EXPECT_GE(i, 0) << name;
    v.resize(static_cast<size_t>(defs[static_cast<size_t>(i)].length), ' ');
    values[static_cast<size_t>(i)] = std::move(v);
    return *this;
  }
  Value field(int i) const override { return Value(values[static_cast<size_t>(i)]); }
  // As a table's record does: append the stored bytes without a Value in between.
  void appendText(int i, std::string& out) const override { out += values[static_cast<size_t>(i)]; }
  uint32_t recno() const override { return 1; }
  bool deleted() const override { return false; }

  std::string key(const char* expr) const { return Expr::compile(expr, defs).eval(*this).str(); }

  std::vector<FieldDef> defs;
  std::vector<std::string> values;
};

Rec labelRecord() {
  return Rec({{"famcode", 4},
              {"genus", 22},
              {"species", 22},
              {"country", 30},
              {"state", 45},
              {"county", 45},
              {"coll_first", 25},
              {"coll_last", 150},
              {"collno", 12}});
}

std::string dots(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '.');
  return s;
}

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

// The examples of the collector-number key, written with "." for a blank.
TEST(Keys, CollnoKeyExamples) {
  const std::pair<const char*, const char*> cases[] = {
      {"123", ".........123."},
      {"045", "..........45."},
      {"A123", "A........123."},
      {"a123", "A........123."},
      {"AB123", "AB.......123."},
      {"AB 123", "AB.......123."},
      {"123a", ".........123."},
      {"12345678901a", ".12345678901A"},
      {"K123b", "K........123."},
      {"123.5", ".........124."},
      {"s.n.", "S..........0."},
      {"", "...........0."},
      // Beyond the examples: accented letters count as letters, and so do lower-case ones.
      {"\xE9"
       "12",
       "\xC9.........12."},
      {"ab12345678cd", "AB..12345678D"},
      {"-5", "..........-5."},
      {"A 7", "A..........7."},
      {"12 A", "..........12."},
      {"123456789012", "123456789012."},
  };
  Rec r = labelRecord();
  Expr key = Expr::compile(kCollnoKeyExpr, r.defs);
  EXPECT_EQ(key.width(), 13);
  std::string buf;
  for (const auto& [collno, want] : cases) {
    r.set("collno", collno);
    key.evalText(r, buf);
    EXPECT_EQ(dots(buf), want) << '"' << collno << '"';
    EXPECT_EQ(dots(collnoKey(collno)), want) << '"' << collno << '"';
  }
}

// Order `collno` over the edge-case records: 045 first, then 123 and 123a (equal keys, in
// record order), then 12345678901a; A123 and a123 share a key after all plain numbers.
TEST(Keys, CollnoOrderSortsAsTheExamplesSay) {
  const std::vector<std::string> collnos = {"A123", "123a", "12345678901a", "a123", "045",
                                            "123",  "AB1",  "B2",           "s.n.", ""};
  Rec r = labelRecord();
  Expr key = Expr::compile(kCollnoKeyExpr, r.defs);
  std::vector<std::pair<std::string, size_t>> entries;
  for (size_t i = 0; i < collnos.size(); ++i) {
    r.set("collno", collnos[i]);
    entries.emplace_back(key.eval(r).str(), i + 1);
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> order;
  for (const auto& e : entries) order.push_back(collnos[e.second - 1]);
  EXPECT_EQ(order, (std::vector<std::string>{"", "045", "123a", "123", "12345678901a", "A123", "a123", "AB1",
                                             "B2", "s.n."}));
}

// The typed-text key of the quick search and the stored expression agree on any text.
TEST(Keys, CollnoKeyFunctionAgreesWithTheExpression) {
  Rec r = labelRecord();
  Expr key = Expr::compile(kCollnoKeyExpr, r.defs);
  const std::string alphabet = std::string("0123456789      ..-+abAZkx") + "\xE9\xC9\xDF\xFF\xD7\x9A";
  std::mt19937 rng(1252);
  std::string buf;
  for (int n = 0; n < 5000; ++n) {
    std::string s;
    size_t len = rng() % 14;
    for (size_t i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    r.set("collno", s.substr(0, 12));
    key.evalText(r, buf);
    ASSERT_EQ(collnoKey(s), buf) << '"' << s << '"';
  }
}

TEST(Keys, LabelOrders) {
  Rec r = labelRecord();
  r.set("famcode", "ast").set("genus", "Aster").set("species", "alpinus").set("country", "Austria");
  r.set("state", "Tirol").set("county", "Landeck").set("coll_first", "J.").set("coll_last", "M\xFCller");
  r.set("collno", "A12b");
  const std::string num = "           0";  // STR(VAL("A12b"),12): the plain value, not the prefix
  EXPECT_EQ(r.key(kCollectorKeyExpr), pad("M\xDCLLER", 150) + pad("J.", 25) + num);
  EXPECT_EQ(r.key(kSciNameKeyExpr), pad("ASTER", 22) + pad("ALPINUS", 22) + num);
  const std::string place = pad("AUSTRIA", 30) + pad("TIROL", 45) + pad("LANDECK", 45);
  const std::string name = pad("AST", 4) + pad("ASTER", 22) + pad("ALPINUS", 22);
  EXPECT_EQ(r.key(kFamilyKeyExpr), name + place + num);
  EXPECT_EQ(r.key(kLocalityKeyExpr), place + name + num);
  r.set("collno", "0815");
  EXPECT_EQ(r.key(kSciNameKeyExpr), pad("ASTER", 22) + pad("ALPINUS", 22) + "         815");

  // Key lengths are fixed (CDX keys have one length per tag), and within FoxPro's 240 bytes.
  const std::map<const char*, int> widths = {{kCollnoKeyExpr, 13},
                                             {kCollectorKeyExpr, 187},
                                             {kSciNameKeyExpr, 56},
                                             {kFamilyKeyExpr, 180},
                                             {kLocalityKeyExpr, 180}};
  for (const auto& [expr, width] : widths) EXPECT_EQ(Expr::compile(expr, r.defs).width(), width) << expr;
  // The key of earlier versions is still an expression we read.
  Expr old = Expr::compile(kOldCollnoKeyExpr, r.defs);
  EXPECT_EQ(old.eval(r).str(), "         815");
}

TEST(Keys, ReferenceTableOrders) {
  Rec taxa({{"famcode", 4}, {"genus", 22}, {"species", 22}, {"infra1", 50}, {"infra2", 22}});
  taxa.set("famcode", "Ast").set("genus", "Achillea").set("species", "millefolium");
  taxa.set("infra1", "alpestris");
  const std::string rest = pad("ACHILLEA", 22) + pad("MILLEFOLIUM", 22) + pad("ALPESTRIS", 50) + pad("", 22);
  EXPECT_EQ(taxa.key(kTaxaFamcodeKeyExpr), "AST " + rest);
  EXPECT_EQ(taxa.key(kTaxaSpeciesKeyExpr), rest);

  Rec genera({{"genus", 22}, {"famapg", 4}});
  genera.set("genus", "\xE9pilobium").set("famapg", "ona");
  EXPECT_EQ(genera.key(kGeneraGenusKeyExpr), pad("\xC9PILOBIUM", 22));
  EXPECT_EQ(genera.key(kGeneraFamapgKeyExpr), "ONA " + pad("\xC9PILOBIUM", 22));

  Rec families({{"famcode", 4}, {"family", 30}, {"famstd", 4}, {"famcol", 2}});
  families.set("famcode", "ast").set("family", "Asteraceae");
  EXPECT_EQ(families.key(kFamiliesFamcodeKeyExpr), "AST ");
  EXPECT_EQ(families.key(kFamiliesFamnameKeyExpr), pad("ASTERACEAE", 30));
  // famstdno: a leading P becomes *, nothing is upper-cased.
  const std::pair<const char*, const char*> stdnos[] = {
      {"P12", "*12 ab"}, {"001", "001 ab"}, {"p12", "p12 ab"},
      {"P", "*   ab"},   {"", "    ab"},    {"12P", "12P ab"},
  };
  for (const auto& [famstd, want] : stdnos) {
    families.set("famstd", famstd).set("famcol", "ab");
    EXPECT_EQ(families.key(kFamiliesFamstdnoKeyExpr), want) << famstd;
  }
  EXPECT_EQ(Expr::compile(kFamiliesFamstdnoKeyExpr, families.defs).width(), 6);
  // The pteridophyte family (P12) sorts before the family numbered 001.
  families.set("famstd", "P12");
  std::string fern = families.key(kFamiliesFamstdnoKeyExpr);
  families.set("famstd", "001");
  EXPECT_LT(fern, families.key(kFamiliesFamstdnoKeyExpr));

  Rec countries({{"country", 30}});
  countries.set("country", "C\xF4te d'Ivoire");
  EXPECT_EQ(countries.key(kCountriesCountryKeyExpr), pad("C\xD4TE D'IVOIRE", 30));

  Rec regions({{"iso2let", 2}, {"country", 30}, {"statename", 45}, {"countyname", 45}});
  regions.set("iso2let", "us").set("country", "USA").set("statename", "Texas").set("countyname", "Travis");
  EXPECT_EQ(regions.key(kRegionsIso2letKeyExpr), "us");
  EXPECT_EQ(regions.key(kRegionsIsostateKeyExpr), "us" + pad("TEXAS", 45) + pad("TRAVIS", 45));
  EXPECT_EQ(regions.key(kRegionsCountryKeyExpr), pad("USA", 30) + pad("TEXAS", 45) + pad("TRAVIS", 45));
  // The county check seeks the label's country + state + county, upper-cased, in `country`.
  EXPECT_EQ(regions.key(kRegionsCountryKeyExpr).size(), 120u);
}

// The quick search keys the text as typed: its thirteenth character is the last one typed.
TEST(QuickSearchCollnoKey, LastCharacterTyped) {
  const struct {
    const char* typed;
    const char* key;
  } cases[] = {
      {"123", "         123 "},    {"123a", "         123A"},         {"a123", "A        123 "},
      {"123a  ", "         123A"}, {"12345678901a", " 12345678901A"}, {"", "           0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::xbase::quickSearchCollnoKey(c.typed), c.key) << c.typed;
}
