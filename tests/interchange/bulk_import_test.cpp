// Bulk appends into a label file that already holds records, deleted ones among them, and
// orders of every kind (the label orders, a candidate, a unique one, one with FOR): the index
// they leave is the one a fresh build of the same table gives, and an import stopped half-way
// (a refused record, an index that cannot be written) leaves the label file byte for byte as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "interchange/import.h"
#include "interchange_util.h"
#include "xbase/cdx.h"
#include "xbase/table.h"

namespace vx::interchange {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

const char* const kGenera[] = {"Quercus", "Acer", "Betula", "Carya", "Pinus", "Abies", "Salix"};

// A text line of the import for collector number n (genera repeat, so the unique order keeps
// the first record of each).
std::string textLine(int n) {
  return std::string(kGenera[n % 7]) + "\tsp" + std::to_string(n % 13) + "\t" + std::to_string(n) + "\r\n";
}

std::string linesOf(int from, int to) {
  std::string s;
  for (int n = from; n <= to; ++n) s += textLine(n);
  return s;
}

std::string textOf(int from, int to) { return "genus\tspecies\tcollno\r\n" + linesOf(from, to); }

std::vector<std::string> filesOf(const fs::path& dir, const std::string& name) {
  std::vector<std::string> out;
  for (const char* ext : {".vxw", ".fpt", ".cdx"}) out.push_back(test::readFile(dir / (name + ext)));
  return out;
}

xbase::OrderDef order(const char* name, const char* key, const char* forExpr = "") {
  xbase::OrderDef o;
  o.name = name;
  o.keyExpr = key;
  o.forExpr = forExpr;
  return o;
}

class BulkImport : public ::testing::Test {
 protected:
  // 300 records (every seventh deleted, a memo on every fifth) and three more orders beside
  // the label file's five.
  void SetUp() override {
    xbase::WorkArea& wa = test::newLabelFile(areas, tmp.path(), "target");
    xbase::OrderDef candidate = order("collnum", "VAL(collno)");
    candidate.candidate = true;
    wa.buildOrder(candidate);
    xbase::OrderDef unique = order("genusone", "UPPER(genus)");
    unique.unique = true;
    wa.buildOrder(unique);
    wa.buildOrder(order("live", "UPPER(species)+collno", "!DELETED()"));
    for (int n = 1; n <= 300; ++n) {
      test::Fields f = {{"genus", Value(kGenera[(n * 3) % 7])},
                        {"species", Value("sp" + std::to_string(n % 11))},
                        {"collno", Value(std::to_string(n))}};
      if (n % 5 == 0) f["habitat"] = Value("Wet meadow " + std::to_string(n));
      test::appendRecord(wa, f);
      if (n % 7 == 0) wa.table().setDeleted(static_cast<uint32_t>(n), true);
    }
  }

  // A label file to import: n records numbered from `from`, every fourth marked deleted.
  fs::path sourceFile(int from, int n) {
    xbase::WorkAreas others;
    const fs::path dir = tmp / "source";
    fs::create_directories(dir);
    xbase::WorkArea& src = test::newLabelFile(others, dir, "source");
    for (int i = 0; i < n; ++i) {
      const uint32_t r = test::appendRecord(src, {{"genus", Value(kGenera[i % 7])},
                                                  {"collno", Value(std::to_string(from + i))},
                                                  {"habitat", Value("Dry ridge " + std::to_string(i))}});
      if (i % 4 == 0) src.table().setDeleted(r, true);
    }
    return dir / "source.vxw";
  }

  ImportResult importText(const std::string& content) {
    const fs::path p = tmp / "in.txt";
    test::writeFile(p, content);
    return vximport(p.string(), "target", areas, ui.services());
  }

  xbase::WorkArea& labels() { return areas.get("labels"); }

  // The label file after a fresh build of its index: a copy of its files, every tag rebuilt.
  fs::path freshlyBuilt() {
    const fs::path dir = tmp / "fresh";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* ext : {".vxw", ".fpt", ".cdx"})
      fs::copy_file(tmp / ("target" + std::string(ext)), dir / ("target" + std::string(ext)));
    xbase::WorkArea::open(dir / "target.vxw", "fresh")->reindex();
    return dir;
  }

  test::ScratchDir tmp;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
};

// Every tag holds, entry for entry, what a fresh build holds; a batch large beside the table
// leaves the very file a fresh build writes, one small beside it goes in key by key (as a
// single append does), whose tree is shaped otherwise.
TEST_F(BulkImport, LeavesTheIndexAFreshBuildGives) {
  const struct {
    const char* what;
    int records;  // appended
    bool text;
    bool sameBytes;
  } cases[] = {
      {"a large text import", 400, true, true},
      {"a large import of a label file with deleted records", 250, false, true},
      {"a text import of two records", 2, true, false},
      // Past a thousand records the keys are computed on worker threads beside the staging.
      {"a text import of thousands of records", 2600, true, true},
      {"a large import of a label file, on the worker threads", 1500, false, true},
  };
  int next = 1000;
  uint32_t count = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult r = c.text
                               ? importText(textOf(next, next + c.records - 1))
                               : ImportLabelFile(sourceFile(next, c.records).string(), areas, ui.services());
    next += c.records;
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.appended, static_cast<uint32_t>(c.records));
    count += r.appended;
    EXPECT_EQ(labels().table().recordCount(), count);
    EXPECT_TRUE(labels().check().empty());
    // The order still walks the new records, the index reopened under it.
    labels().setOrder("collnum");
    labels().goBottom();
    EXPECT_EQ(labels().recno(), count);

    areas.close("labels");
    const fs::path fresh = freshlyBuilt();
    {
      auto ours = xbase::CdxFile::open(tmp / "target.cdx", true);
      auto theirs = xbase::CdxFile::open(fresh / "target.cdx", true);
      ASSERT_EQ(ours->tags().size(), 8u);
      ASSERT_EQ(theirs->tags().size(), ours->tags().size());
      for (size_t t = 0; t < ours->tags().size(); ++t) {
        SCOPED_TRACE(ours->tags()[t].name);
        EXPECT_EQ(ours->tags()[t].name, theirs->tags()[t].name);
        EXPECT_EQ(ours->readAll(static_cast<int>(t)), theirs->readAll(static_cast<int>(t)));
      }
    }
    if (c.sameBytes) {
      EXPECT_TRUE(test::readFile(tmp / "target.cdx") == test::readFile(fresh / "target.cdx"));
    }
    test::openLabels(areas, tmp.path(), "target");
  }
}

// Stopped half-way: a record the candidate order refuses (a key of the table, a key of an
// earlier record of the same import), or an index that cannot be written once every record
// is staged. Nothing was appended, and every file is as it was, byte for byte.
TEST_F(BulkImport, AStoppedImportLeavesTheFileAsItWas) {
  areas.close("labels");
  const std::vector<std::string> before = filesOf(tmp.path(), "target");
  test::openLabels(areas, tmp.path(), "target");
  const fs::path blocker = tmp / "target.cdx.rebuild";
  const struct {
    const char* what;
    std::string text;
    bool blockIndex;
    const char* says;
  } cases[] = {
      {"a collector number the table has", textOf(2000, 2200) + textLine(150) + linesOf(2201, 2400), false,
       "already has the key"},
      {"a collector number twice in the import", textOf(3000, 3300) + textLine(3100), false,
       "appended before it in the same run"},
      {"an index that cannot be written", textOf(4000, 4400), true, "target.cdx.rebuild"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory where the new index would be written: creating it fails as a full disk does.
    if (c.blockIndex) fs::create_directories(blocker / "inside");
    data::ScriptedServices stopped;
    const fs::path p = tmp / "in.txt";
    test::writeFile(p, c.text);
    const ImportResult r = vximport(p.string(), "target", areas, stopped.services());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.appended, 0u);
    ASSERT_EQ(stopped.messages.size(), 1u);
    EXPECT_NE(stopped.messages[0].text.find(c.says), std::string::npos) << stopped.messages[0].text;
    EXPECT_NE(stopped.messages[0].text.find("Nothing was appended"), std::string::npos)
        << stopped.messages[0].text;
    EXPECT_EQ(labels().table().recordCount(), 300u);
    areas.close("labels");
    fs::remove_all(blocker);
    EXPECT_TRUE(filesOf(tmp.path(), "target") == before);
    EXPECT_FALSE(fs::exists(blocker));
    test::openLabels(areas, tmp.path(), "target");
  }
  // And the same records go in whole afterwards.
  const ImportResult r = importText(textOf(5000, 5400));
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(labels().table().recordCount(), 701u);
  EXPECT_TRUE(labels().check().empty());
}

}  // namespace
}  // namespace vx::interchange
