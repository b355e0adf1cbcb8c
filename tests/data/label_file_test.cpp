#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "data/migrate.h"
#include "data/open_choice.h"
#include "support/test_support.h"
#include "xbase/keys.h"
#include "xbase/table.h"
#include "xbase/table_testing.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx;
using xbase::FieldSpec;
using xbase::Table;
using xbase::Value;
using xbase::WorkArea;

namespace {

std::vector<std::string> tagNames(const WorkArea& a) {
  std::vector<std::string> names;
  for (const auto& t : a.orders()) names.push_back(t.name);
  return names;
}

// Tag names and the number of keys in tag COLLNO, as Perl's XBase::Index (an independent
// reader) sees the file; empty when the reader is not installed.
std::string perlView(const fs::path& cdx) {
#ifdef _WIN32
  (void)cdx;
  return {};  // no Perl for the Windows build
#else
  if (std::system("/usr/bin/perl -MXBase::Index -e 1 2>/dev/null") != 0) return {};
  std::string cmd =
      "/usr/bin/perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => \"C\") or "
      "die; print join(\",\", sort @{$i->{tags}}); my $t = XBase::Index->new($ARGV[0], tag => "
      "\"COLLNO\", type => \"C\") or die; $t->prepare_select; my $n = 0; $n++ while "
      "$t->fetch; print \" $n\"' '" +
      cdx.string() + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
#endif
}

TEST(LabelFile, NewFileAfterFirstOpeningHasTheCurrentLayoutAndFiveOrders) {
  vxtest::TempDir dir;
  data::CreateVXWFile(dir.path(), "Herbarium2020.vxw").reset();
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "Herbarium2020").message, "");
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
  EXPECT_EQ(data::openLabelFile(areas, dir.path(), "nothing").message, "Failed to open a Vellox file.");
  EXPECT_FALSE(areas.isOpen("labels"));
}

// A file of an older layout: fields that later versions added (fammodif, geouncert, set,
// permit, catalogno) are missing, `ancestry` and `utmlatzone` still carry their old names, country,
// infra1, locname and collwith are narrower, and the collno order has the old plain-number key.
std::vector<FieldSpec> olderLayout() {
  std::vector<FieldSpec> old;
  for (const auto& f : data::labelFields()) {
    std::string n = f.name;
    if (n == "fammodif" || n == "geouncert" || n == "set" || n == "permit" || n == "catalogno") continue;
    FieldSpec s = f;
    if (n == "origin") s.name = "ancestry";
    if (n == "utmns") s.name = "utmlatzone";
    if (n == "country") s.length = 25;
    if (n == "infra1") s.length = 22;
    if (n == "locname") s.length = 60;
    if (n == "collwith") s.length = 100;
    old.push_back(s);
  }
  return old;
}

const char* const kOldCollnos[] = {"123", "045", "123a", "12345678901a", "A123", "a123"};

// Six records with a value in every field (character fields filled to their last byte, so
// that a widening shows its padding), memos short, long and empty, and record 5 marked.
void writeLabelFile(const fs::path& file, const std::vector<FieldSpec>& old,
                    const std::vector<xbase::OrderDef>& orders) {
  auto area = WorkArea::create(file, "labels", old, orders);
  auto& t = area->table();
  for (uint32_t r = 1; r <= 6; ++r) {
    area->appendBlank();
    std::vector<std::pair<int, Value>> values;
    for (size_t i = 0; i < old.size(); ++i) {
      const FieldSpec& f = old[i];
      Value v;
      if (f.name == "collno") {
        v = Value(kOldCollnos[r - 1]);
      } else if (f.type == 'C') {
        std::string text = f.name + std::to_string(r);
        while (text.size() < static_cast<size_t>(f.length)) text += static_cast<char>('a' + text.size() % 26);
        text.resize(static_cast<size_t>(f.length));
        v = Value(text);
      } else if (f.type == 'N') {
        v = Value(static_cast<int>(10 + r));
      } else if (f.type == 'L') {
        v = Value((r + i) % 2 == 0);
      } else if (f.type == 'M') {
        if (r == 4) continue;  // no memo at all
        std::string text = f.name + " of record " + std::to_string(r) + "\r\nline 2";
        if (r == 6) text += std::string(300, static_cast<char>('A' + i % 26));  // several blocks
        v = Value(text);
      }
      values.push_back({static_cast<int>(i), v});
    }
    t.setMany(r, values);
  }
  t.setDeleted(5, true);
}

void writeOlderLabelFile(const fs::path& file) {
  writeLabelFile(file, olderLayout(),
                 {xbase::orderDef("collno", xbase::kOldCollnoKeyExpr),
                  xbase::orderDef("collector", xbase::kCollectorKeyExpr)});
}

// The layout of the version before the catalogue number: every current field but catalogno,
// with the five orders of today.
std::vector<FieldSpec> layoutBeforeCatalogno() {
  std::vector<FieldSpec> fields;
  for (const auto& f : data::labelFields())
    if (f.name != "catalogno") fields.push_back(f);
  return fields;
}

uint64_t inodeOf(const fs::path& p) { return vxtest::fileIdentity(p); }

using RecordValues = std::map<std::string, Value>;  // by upper-case field name

std::vector<RecordValues> readAll(const Table& t) {
  std::vector<RecordValues> all;
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    RecordValues rec;
    for (size_t i = 0; i < t.fields().size(); ++i) rec[t.fields()[i].name] = t.get(r, static_cast<int>(i));
    all.push_back(rec);
  }
  return all;
}

std::string upperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where an error reached from inside a restructure is made: the hook places a directory at the
// restructure's scratch path once `obstacleAfter` restructures have been completed.
int gSwapsLeft = -1;
fs::path gObstacle;
void placeObstacle() {
  fs::create_directory(gObstacle);
  vxtest::writeFile(gObstacle / "keep", "x");  // not empty: the opening removes an empty one
}
void obstacleHook(const char* step) {
  if (std::string(step) != "swapped" || gSwapsLeft < 0) return;
  if (gSwapsLeft-- == 1) placeObstacle();
}

}  // namespace

TEST(LabelFile, OlderLayoutIsMigratedWithEveryValueKept) {
  vxtest::TempDir dir;
  writeOlderLabelFile(dir.path() / "old.vxw");
  std::vector<RecordValues> before;
  {
    auto t = Table::open(dir.path() / "old.vxw");
    before = readAll(*t);
    ASSERT_EQ(before.size(), 6u);
    ASSERT_TRUE(t->isDeleted(5));
  }
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "old").message, "");
  auto& labels = areas.get("labels");
  auto& t = labels.table();

  // The fields: those of the old file where they were, under their current names and widths,
  // then the missing ones appended in the order of the migration steps. Together, exactly the
  // fields of the current layout.
  std::vector<FieldSpec> want;
  for (const auto& f : data::labelFields())
    if (f.name != "fammodif" && f.name != "geouncert" && f.name != "set" && f.name != "permit" &&
        f.name != "catalogno")
      want.push_back(f);
  for (const char* added : {"fammodif", "geouncert", "set", "permit", "catalogno"})
    for (const auto& f : data::labelFields())
      if (f.name == added) want.push_back(f);
  const auto& got = t.fields();
  ASSERT_EQ(got.size(), want.size());
  ASSERT_EQ(got.size(), data::labelFields().size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, upperAscii(want[i].name));
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].length, want[i].length);
    EXPECT_EQ(got[i].decimals, want[i].decimals);
  }
  for (const auto& f : data::labelFields()) {
    SCOPED_TRACE(f.name);
    int i = t.fieldIndex(f.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(got[i].type, f.type);
    EXPECT_EQ(got[i].length, f.length);
  }
  EXPECT_LT(t.fieldIndex("ancestry"), 0);
  EXPECT_LT(t.fieldIndex("utmlatzone"), 0);
  EXPECT_EQ(got[t.requireField("country")].length, 30);
  EXPECT_EQ(got[t.requireField("infra1")].length, 50);
  EXPECT_EQ(got[t.requireField("locname")].length, 70);
  EXPECT_EQ(got[t.requireField("collwith")].length, 200);

  // Every value of every record, by field name: renamed fields under their new names, widened
  // ones padded, the appended ones blank (geouncert 0).
  const std::map<std::string, std::string> renamed = {{"ANCESTRY", "ORIGIN"}, {"UTMLATZONE", "UTMNS"}};
  ASSERT_EQ(t.recordCount(), 6u);
  for (uint32_t r = 1; r <= 6; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    EXPECT_EQ(t.isDeleted(r), r == 5);
    for (const auto& [oldName, value] : before[r - 1]) {
      auto it = renamed.find(oldName);
      const std::string name = it == renamed.end() ? oldName : it->second;
      SCOPED_TRACE(name);
      int i = t.fieldIndex(name);
      ASSERT_GE(i, 0);
      Value expect = value;
      if (got[i].type == 'C')
        expect = Value(value.str() + std::string(got[i].length - value.str().size(), ' '));
      EXPECT_EQ(t.get(r, i), expect);
    }
    EXPECT_EQ(t.get(r, "fammodif"), Value(std::string(7, ' ')));
    EXPECT_EQ(t.get(r, "geouncert").num(), 0);
    EXPECT_EQ(t.get(r, "set"), Value(std::string(10, ' ')));
    EXPECT_EQ(t.get(r, "permit").str(), "");
    EXPECT_EQ(t.get(r, "catalogno"), Value(std::string(20, ' ')));
  }
  EXPECT_EQ(t.get(3, "origin").str(), "ancestry of record 3\r\nline 2");
  EXPECT_EQ(t.get(4, "origin").str(), "");

  // The collno order now carries the collector-number key.
  EXPECT_EQ(labels.orders().front().keyExpr, xbase::kCollnoKeyExpr);
  EXPECT_TRUE(labels.check().empty());
  labels.setOrder("collno");
  std::vector<uint32_t> seen;
  for (labels.goTop(); !labels.eof(); labels.skip()) seen.push_back(labels.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1, 3, 4, 5, 6}));
  const fs::path cdx = labels.index()->path();

  // A second opening has nothing left to migrate or rebuild: the files stay as they are, and
  // the index is not even replaced by a rebuild that happens to give the same bytes (a rebuild
  // writes a new file and renames it over the old one).
  areas.closeAll();
  const std::string dbfBytes = vxtest::readFile(dir.path() / "old.vxw");
  const std::string memoBytes = vxtest::readFile(dir.path() / "old.fpt");
  const std::string cdxBytes = vxtest::readFile(cdx);
  const uint64_t cdxInode = inodeOf(cdx);
  {
    std::string notice;
    auto again = data::openLabelLayoutTable(dir.path() / "old.vxw", "labels", false, &notice);
    EXPECT_EQ(notice, "");
    EXPECT_EQ(again->orders().front().keyExpr, xbase::kCollnoKeyExpr);
  }
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "old").message, "");
  // Opened as the last record, record-number order.
  EXPECT_EQ(areas.get("labels").recno(), 6u);
  EXPECT_EQ(areas.get("labels").order(), "");
  areas.closeAll();
  EXPECT_TRUE(vxtest::readFile(dir.path() / "old.vxw") == dbfBytes);
  EXPECT_TRUE(vxtest::readFile(dir.path() / "old.fpt") == memoBytes);
  EXPECT_TRUE(vxtest::readFile(cdx) == cdxBytes);
  EXPECT_EQ(inodeOf(cdx), cdxInode);
  // Another xBase program reads the rebuilt index.
  std::string perl = perlView(cdx);
  if (!perl.empty()) {
    EXPECT_EQ(perl, "COLLECTOR,COLLNO 6");
  }
}

// The file of the version before the catalogue number, in the full layout of its day with its
// five orders: the opening appends catalogno C(20), blank in every record, and changes nothing
// else; the index stays valid for us and for Perl's XBase::Index.
TEST(LabelFile, PreviousLayoutGainsOnlyABlankCatalogueNumber) {
  vxtest::TempDir dir;
  writeLabelFile(dir.path() / "prev.vxw", layoutBeforeCatalogno(), data::labelOrders());
  std::vector<RecordValues> before;
  {
    auto t = Table::open(dir.path() / "prev.vxw");
    before = readAll(*t);
    ASSERT_EQ(before.size(), 6u);
  }
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "prev").message, "");
  auto& labels = areas.get("labels");
  const auto& t = labels.table();
  const auto& want = data::labelFields();
  ASSERT_EQ(t.fields().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(t.fields()[i].name, upperAscii(want[i].name));
    EXPECT_EQ(t.fields()[i].type, want[i].type);
    EXPECT_EQ(t.fields()[i].length, want[i].length);
  }
  EXPECT_EQ(t.fields().back().name, "CATALOGNO");
  for (uint32_t r = 1; r <= 6; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    EXPECT_EQ(t.isDeleted(r), r == 5);
    RecordValues now = readAll(t)[r - 1];
    EXPECT_EQ(now.at("CATALOGNO"), Value(std::string(20, ' ')));
    now.erase("CATALOGNO");
    EXPECT_TRUE(now == before[r - 1]);
  }
  EXPECT_TRUE(labels.check().empty());
  EXPECT_EQ(tagNames(labels),
            (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  labels.setOrder("collno");
  std::vector<uint32_t> seen;
  for (labels.goTop(); !labels.eof(); labels.skip()) seen.push_back(labels.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1, 3, 4, 5, 6}));

  // A catalogue number typed in is kept, and the next opening has nothing to migrate.
  labels.setOrder("");
  labels.go(3);
  labels.set("catalogno", Value("BRIT-VDB-0001234567"));
  const fs::path cdx = labels.index()->path();
  areas.closeAll();
  const std::string dbfBytes = vxtest::readFile(dir.path() / "prev.vxw");
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "prev").message, "");
  EXPECT_EQ(areas.get("labels").table().get(3, "catalogno"), Value("BRIT-VDB-0001234567 "));
  EXPECT_TRUE(areas.get("labels").check().empty());
  areas.closeAll();
  EXPECT_TRUE(vxtest::readFile(dir.path() / "prev.vxw") == dbfBytes);
  std::string perl = perlView(cdx);
  if (!perl.empty()) {
    EXPECT_EQ(perl, "COLLECTOR,COLLNO,FAMILY,LOCALITY,SCINAME 6");
  }
}

// Printing and exporting open the label file only to read it. A file that lacks nothing but
// the catalogue number is read as it is (the field reads blank) and left untouched; one that
// needs other steps is still refused until it is opened for entering labels.
TEST(LabelFile, ReadOnlyOpeningTakesAFileWithoutCatalogueNumberAsItIs) {
  vxtest::TempDir dir;
  writeLabelFile(dir.path() / "prev.vxw", layoutBeforeCatalogno(), data::labelOrders());
  writeOlderLabelFile(dir.path() / "old.vxw");
  const std::string prevBytes = vxtest::readFile(dir.path() / "prev.vxw");
  const std::string oldBytes = vxtest::readFile(dir.path() / "old.vxw");
  xbase::WorkAreas areas;
  ASSERT_EQ(data::openLabelFile(areas, dir.path(), "prev", nullptr, /*readOnly=*/true).message, "");
  EXPECT_EQ(areas.get("labels").recordCount(), 6u);
  EXPECT_LT(areas.get("labels").table().fieldIndex("catalogno"), 0);
  areas.closeAll();
  const std::string refused =
      data::openLabelFile(areas, dir.path(), "old", nullptr, /*readOnly=*/true).message;
  EXPECT_NE(refused.find("earlier version"), std::string::npos) << refused;
  EXPECT_FALSE(areas.isOpen("labels"));
  EXPECT_TRUE(vxtest::readFile(dir.path() / "prev.vxw") == prevBytes);
  EXPECT_TRUE(vxtest::readFile(dir.path() / "old.vxw") == oldBytes);
}

// A migration stopped by a file-system error, at its first restructure or after some have
// been completed, puts the old files back byte for byte and is told as a message; once the
// obstacle is gone the same file migrates. The file of the version before the catalogue number
// has that one step to take, and it failing leaves the file as it was too.
TEST(LabelFile, FailedMigrationLeavesTheFileAsItWas) {
  const struct {
    bool previous;  // the previous version's layout, else the older one
    int obstacleAfter;
  } cases[] = {{false, 0}, {false, 1}, {false, 9}, {true, 0}};
  for (const auto& [previous, obstacleAfter] : cases) {
    SCOPED_TRACE(std::string(previous ? "previous layout" : "older layout") + ", obstacle after " +
                 std::to_string(obstacleAfter) + " restructures");
    vxtest::TempDir dir;
    const fs::path vxw = dir.path() / "old.vxw";
    if (previous) writeLabelFile(vxw, layoutBeforeCatalogno(), data::labelOrders());
    else writeOlderLabelFile(vxw);
    const std::string dbfBytes = vxtest::readFile(vxw);
    const std::string memoBytes = vxtest::readFile(dir.path() / "old.fpt");
    const std::string cdxBytes = vxtest::readFile(dir.path() / "old.cdx");
    gObstacle = dir.path() / "old.vxw.vxtmp";
    int swaps = 0;
    std::string msg;
    {
      struct Hook {
        ~Hook() {
          xbase::testing::rewriteStepHook = nullptr;
          gSwapsLeft = -1;
        }
      } reset;
      if (obstacleAfter == 0) placeObstacle();
      gSwapsLeft = obstacleAfter;
      xbase::testing::rewriteStepHook = obstacleHook;
      xbase::WorkAreas areas;
      EXPECT_NO_THROW(msg = data::openLabelFile(areas, dir.path(), "old").message);
      EXPECT_FALSE(areas.isOpen("labels"));
      swaps = obstacleAfter - gSwapsLeft;
    }
    EXPECT_EQ(swaps, obstacleAfter);  // the obstacle was reached, so a step really failed
    EXPECT_EQ(msg.rfind(std::string(data::kVelloxFileFailed) + "\n\n", 0), 0u) << msg;
    EXPECT_GT(msg.size(), std::string(data::kVelloxFileFailed).size() + 2) << msg;
#ifdef _WIN32
    // The open table cannot be renamed back over on Windows: after a completed step the file
    // stays part-migrated with its copies, as a kill leaves it; the opening below completes it.
    const bool putBack = obstacleAfter == 0;
#else
    const bool putBack = true;
#endif
    if (putBack) {
      EXPECT_TRUE(vxtest::readFile(vxw) == dbfBytes);
      EXPECT_TRUE(vxtest::readFile(dir.path() / "old.fpt") == memoBytes);
      EXPECT_TRUE(vxtest::readFile(dir.path() / "old.cdx") == cdxBytes);
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "old.vxw" || name == "old.fpt" || name == "old.cdx" || name == "old.vxw.vxtmp" ||
                  (!putBack && (name == "old.vxw.migrating" || name == "old.fpt.migrating")))
          << name;
    }

    fs::remove_all(gObstacle);
    xbase::WorkAreas areas;
    ASSERT_EQ(data::openLabelFile(areas, dir.path(), "old").message, "");
    auto& labels = areas.get("labels");
    EXPECT_EQ(labels.table().fields().size(), data::labelFields().size());
    EXPECT_EQ(labels.recordCount(), 6u);
    const std::string origin = std::string(previous ? "origin" : "ancestry") + " of record 6\r\nline 2";
    EXPECT_EQ(labels.table().get(6, "origin").str().substr(0, origin.size()), origin);
    EXPECT_EQ(labels.table().get(6, "catalogno"), Value(std::string(20, ' ')));
    EXPECT_EQ(labels.orders().front().keyExpr, xbase::kCollnoKeyExpr);
    EXPECT_TRUE(labels.check().empty());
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

namespace {

// A migration killed part-way leaves its copies of the table and the memo beside them and
// some steps done; the next opening does the rest. Once it has, the copies must go: they are
// the file as it was before, and nothing will ever read them again.
TEST(LabelFile, CopiesOfAKilledMigrationGoOnceTheOpeningCompletesIt) {
  for (bool stepsLeft : {true, false}) {
    SCOPED_TRACE(stepsLeft ? "killed between steps" : "killed after the last step");
    vxtest::TempDir dir;
    const fs::path vxw = dir.path() / "legacy.vxw";
    writeOlderLabelFile(vxw);
    fs::copy_file(vxw, dir.path() / "legacy.vxw.migrating");
    fs::copy_file(dir.path() / "legacy.fpt", dir.path() / "legacy.fpt.migrating");
    {
      auto t = Table::open(vxw);
      if (stepsLeft) t->addField({"fammodif", 'C', 7});
      else data::applyMigrations(*t, data::labelMigrations());
    }
    // The killed process never came to remove them. (Removed first: mingw-w64's copy_file
    // does not overwrite.)
    fs::remove(dir.path() / "legacy.vxw.migrating");
    fs::remove(dir.path() / "legacy.fpt.migrating");
    fs::copy_file(vxw, dir.path() / "legacy.vxw.migrating");
    fs::copy_file(dir.path() / "legacy.fpt", dir.path() / "legacy.fpt.migrating");
    xbase::WorkAreas areas;
    ASSERT_EQ(data::openLabelFile(areas, dir.path(), "legacy").message, "");
    EXPECT_EQ(areas.get("labels").table().fields().size(), 57u);
    EXPECT_FALSE(fs::exists(dir.path() / "legacy.vxw.migrating"));
    EXPECT_FALSE(fs::exists(dir.path() / "legacy.fpt.migrating"));
  }
}

// A name of nothing but dots would make "..vxw" or "...vxw": the creation itself refuses it,
// whoever calls it, and leaves no file behind.
TEST(LabelFile, CreationRefusesNamesOfOnlyDots) {
  vxtest::TempDir dir;
  for (const char* name : {"..vxw", "...vxw", "....VXW"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(data::CreateVXWFile(dir.path(), name), xbase::XbaseError);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(data::IsOnlyDots(".."));
  EXPECT_FALSE(data::IsOnlyDots(".herb"));
  EXPECT_FALSE(data::IsOnlyDots("herb."));
}

}  // namespace
