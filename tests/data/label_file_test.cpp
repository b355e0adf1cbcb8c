#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "data/migrate.h"
#include "xbase/keys.h"
#include "xbase/table.h"
#include "xbase/workarea.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace vx;
using xbase::FieldSpec;
using xbase::Table;
using xbase::Value;
using xbase::WorkArea;

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> tagNames(const WorkArea& a) {
  std::vector<std::string> names;
  for (const auto& t : a.orders()) names.push_back(t.name);
  return names;
}

// Tag names and the number of keys in tag COLLNO, as Perl's XBase::Index (an independent
// reader) sees the file; empty when the reader is not installed.
std::string perlView(const fs::path& cdx) {
  if (std::system("/usr/bin/perl -MXBase::Index -e 1 2>/dev/null") != 0) return {};
  std::string cmd =
      "/usr/bin/perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => \"C\") or "
      "die; print join(\",\", sort @{$i->{tags}}); my $t = XBase::Index->new($ARGV[0], tag => "
      "\"COLLNO\", type => \"C\") or die; $t->prepare_select; my $n = 0; $n++ while "
      "$t->fetch; print \" $n\"' '" + cdx.string() + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

}  // namespace

TEST(LabelFile, NewFileAfterFirstOpeningHasTheCurrentLayoutAndFiveOrders) {
  vxtest::TempDir dir;
  data::CreateVXWFile(dir.path(), "Herbarium2020.vxw").reset();
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "Herbarium2020"), "");
  auto& labels = areas.get("labels");
  const auto& want = data::labelFields();
  const auto& got = labels.table().fields();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(xbase::findField(got, want[i].name), static_cast<int>(i));
    EXPECT_EQ(got[i].type, want[i].type);
    if (want[i].type == 'C' || want[i].type == 'N') {
      EXPECT_EQ(got[i].length, want[i].length);
    }
  }
  EXPECT_EQ(tagNames(labels),
            (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  EXPECT_EQ(labels.orders().front().keyExpr, xbase::kCollnoKeyExpr);
  EXPECT_EQ(labels.recordCount(), 0u);
  EXPECT_EQ(labels.order(), "");
  EXPECT_TRUE(labels.eof());
}

TEST(LabelFile, MissingFileFails) {
  vxtest::TempDir dir;
  xbase::WorkAreas areas;
  EXPECT_EQ(data::openLabelFile(areas, dir.path(), "nothing"), "Failed to open a Vellox file.");
  EXPECT_FALSE(areas.isOpen("labels"));
}

// A file of an older layout: fields that later versions added are missing, `ancestry` and
// `utmlatzone` still carry their old names, several fields are narrower, and the collno order
// has the old plain-number key.
TEST(LabelFile, OlderLayoutIsMigratedWithEveryValueKept) {
  vxtest::TempDir dir;
  std::vector<FieldSpec> old;
  for (const auto& f : data::labelFields()) {
    std::string n = f.name;
    if (n == "fammodif" || n == "geouncert" || n == "set" || n == "permit") continue;
    FieldSpec s = f;
    if (n == "origin") s.name = "ancestry";
    if (n == "utmns") s.name = "utmlatzone";
    if (n == "country") s.length = 25;
    if (n == "infra1") s.length = 22;
    if (n == "locname") s.length = 60;
    if (n == "collwith") s.length = 100;
    old.push_back(s);
  }
  {
    auto area = WorkArea::create(dir.path() / "old.vxw", "labels", old,
                                 {xbase::orderDef("collno", xbase::kOldCollnoKeyExpr), xbase::orderDef("collector", xbase::kCollectorKeyExpr)});
    auto& t = area->table();
    const char* collnos[] = {"123", "045", "123a", "12345678901a", "A123", "a123"};
    for (const char* c : collnos) {
      uint32_t r = area->appendBlank();
      t.set(r, "collno", Value(c));
      t.set(r, "country", Value("Mexico"));
      t.set(r, "ancestry", Value(std::string("seed from ") + c + "\r\nline 2"));
      t.set(r, "utmlatzone", Value("N"));
      t.set(r, "coll_last", Value("Smith"));
    }
  }
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "old"), "");
  auto& labels = areas.get("labels");
  auto& t = labels.table();
  // Appended in the order of the migration steps.
  const auto& f = t.fields();
  size_t n = f.size();
  ASSERT_GE(n, 4u);
  EXPECT_EQ(f[n - 4].name, "FAMMODIF");
  EXPECT_EQ(f[n - 3].name, "GEOUNCERT");
  EXPECT_EQ(f[n - 2].name, "SET");
  EXPECT_EQ(f[n - 1].name, "PERMIT");
  EXPECT_LT(t.fieldIndex("ancestry"), 0);
  EXPECT_LT(t.fieldIndex("utmlatzone"), 0);
  EXPECT_EQ(t.fields()[t.requireField("country")].length, 30);
  EXPECT_EQ(t.fields()[t.requireField("infra1")].length, 50);
  EXPECT_EQ(t.fields()[t.requireField("collwith")].length, 200);
  ASSERT_EQ(t.recordCount(), 6u);
  EXPECT_EQ(trimRight(t.get(1, "country").str()), "Mexico");
  EXPECT_EQ(t.get(3, "origin").str(), "seed from 123a\r\nline 2");
  EXPECT_EQ(t.get(1, "utmns").str(), "N");
  EXPECT_EQ(t.get(2, "geouncert").num(), 0);
  EXPECT_EQ(t.get(2, "permit").str(), "");
  // The collno order now carries the collector-number key.
  EXPECT_EQ(labels.orders().front().keyExpr, xbase::kCollnoKeyExpr);
  EXPECT_TRUE(labels.check().empty());
  labels.setOrder("collno");
  std::vector<uint32_t> seen;
  for (labels.goTop(); !labels.eof(); labels.skip()) seen.push_back(labels.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1, 3, 4, 5, 6}));
  // Opened as the last record, record-number order.
  areas.closeAll();
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "old"), "");
  EXPECT_EQ(areas.get("labels").recno(), 6u);
  EXPECT_EQ(areas.get("labels").order(), "");
  // Another xBase program reads the rebuilt index.
  std::string perl = perlView(areas.get("labels").index()->path());
  if (!perl.empty()) {
    EXPECT_EQ(perl, "COLLECTOR,COLLNO 6");
  }
}

TEST(Migrations, NeverNarrowRetypeOrRemove) {
  vxtest::TempDir dir;
  auto t = Table::create(dir.path() / "t.dbf", {{"infra1", 'C', 60}, {"country", 'N', 5}});
  t->appendBlank();
  t->set(1, "infra1", Value("wide"));
  EXPECT_TRUE(data::applyMigrations(*t, data::labelMigrations()));
  EXPECT_EQ(t->fields()[t->requireField("infra1")].length, 60);
  EXPECT_EQ(t->fields()[t->requireField("country")].type, 'N');
  EXPECT_EQ(t->fields()[t->requireField("country")].length, 5);
  EXPECT_EQ(t->get(1, "infra1").str().substr(0, 4), "wide");
  // A second pass finds nothing to do.
  EXPECT_FALSE(data::applyMigrations(*t, data::labelMigrations()));
}
