// The print run composes its labels on several threads: whatever their number, the two-column
// file and the work table are byte for byte those of a run on the calling thread alone, the
// reference tables are left where the last label's look-up left them, and a label that
// cannot be composed stops the run at that label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "print/print_run.h"
#include "print_tables.h"
#include "xbase/table.h"

namespace vx::print {
namespace {

using data::Button;
using data::ScriptedServices;
namespace fs = std::filesystem;
using testing::Installation;
using testing::readFile;
using testing::Row;

// Labels that differ in every part a label has: family (known, unknown, none), country (with
// and without formats, the United States), note tags, copies, and braces to escape. Enough of
// them for several batches of the run.
std::vector<Row> manyLabels(int n) {
  const char* famcodes[] = {"FAGA", "ROSA", "ZZZZ", ""};
  const char* countries[] = {"Mexico", "United States", "Peru", ""};
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    Row r = {{"genus", i % 7 == 0 ? "Quercus" : "Rosa"},
             {"species", "sp" + std::to_string(i % 13)},
             {"famcode", famcodes[i % 4]},
             {"country", countries[(i / 4) % 4]},
             {"state", i % 3 ? "Oaxaca" : "Ohio"},
             {"county", i % 5 ? "Franklin" : ""},
             {"coll_last", i % 11 ? "Smith" : "{Brace}"},
             {"collno", std::to_string(i + 1)},
             {"sheets", i % 3},
             {"locality", "Along the river, " + std::to_string(i) + " km N."}};
    if (i % 6 == 0) r.push_back({"note", "Seen again. |DN|Quercus x " + std::to_string(i)});
    rows.push_back(std::move(r));
  }
  return rows;
}

struct Outcome {
  bool ok = false;
  std::string message, rtf, workDbf, workFpt;
  uint32_t families = 0, countries = 0;  // their current records afterwards
};

Outcome runWith(Installation& inst, unsigned threads, bool draft, uint32_t records) {
  setComposeThreads(threads);
  ScriptedServices ui;
  ui.answer(Button::OK);
  CriteriaValues v;
  v.recNoHigh = records;
  const PrintRunResult r = vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), draft,
                                      PrtCriteria(v), " ", ui.services());
  setComposeThreads(0);
  Outcome o;
  o.ok = r.ok;
  o.message = r.message;
  if (fs::exists(inst.rtfFile())) o.rtf = readFile(inst.rtfFile());
  o.workDbf = readFile(inst.printDir / "vxwinprint.dbf");
  o.workFpt = readFile(inst.printDir / "vxwinprint.fpt");
  o.families = inst.areas.get("families").recno();
  o.countries = inst.areas.get("countries").recno();
  return o;
}

TEST(ComposeThreads, EveryNumberOfThreadsGivesTheFilesOfOneThread) {
  constexpr int kLabels = 2300;
  Installation inst("threads");
  xbase::WorkArea& labels = inst.labels(manyLabels(kLabels));
  labels.setOrder("collector");
  for (bool draft : {true, false}) {
    const Outcome one = runWith(inst, 1, draft, kLabels);
    ASSERT_TRUE(one.ok) << one.message;
    ASSERT_FALSE(one.rtf.empty());
    for (unsigned threads : {2u, 5u}) {
      const Outcome many = runWith(inst, threads, draft, kLabels);
      ASSERT_TRUE(many.ok) << many.message;
      EXPECT_TRUE(many.rtf == one.rtf) << threads << " threads, draft " << draft;
      EXPECT_TRUE(many.workDbf == one.workDbf) << threads << " threads, draft " << draft;
      EXPECT_TRUE(many.workFpt == one.workFpt) << threads << " threads, draft " << draft;
      EXPECT_EQ(many.families, one.families);
      EXPECT_EQ(many.countries, one.countries);
    }
  }
}

TEST(ComposeThreads, ALabelThatCannotBeComposedStopsTheRunThere) {
  constexpr int kLabels = 1500;
  Installation inst("threads_fail");
  xbase::WorkArea& labels = inst.labels(manyLabels(kLabels));
  // The note of record 1201 (record order) no longer starts a memo.
  xbase::Table& t = labels.table();
  const int note = t.requireField("note");
  const std::optional<uint32_t> block = t.record(1201).memoBlock(note);
  ASSERT_TRUE(block && *block > 0);
  {
    std::fstream fpt(inst.root / "herb.fpt", std::ios::binary | std::ios::in | std::ios::out);
    fpt.seekp(static_cast<std::streamoff>(*block) * t.memoBlockSize());
    fpt.write("\x7f\x7f\x7f\x7f", 4);
  }
  const Outcome one = runWith(inst, 1, true, kLabels);
  ASSERT_FALSE(one.ok);
  EXPECT_NE(one.message.find("herb.fpt"), std::string::npos) << one.message;
  EXPECT_TRUE(one.rtf.empty());
  for (unsigned threads : {3u, 6u}) {
    const Outcome many = runWith(inst, threads, true, kLabels);
    EXPECT_FALSE(many.ok);
    EXPECT_EQ(many.message, one.message);
    EXPECT_TRUE(many.rtf.empty());
    // The labels before that record were stored, as in a run on one thread.
    EXPECT_TRUE(many.workDbf == one.workDbf) << threads << " threads";
    EXPECT_TRUE(many.workFpt == one.workFpt) << threads << " threads";
  }
  EXPECT_EQ(xbase::Table::open(inst.printDir / "vxwinprint.dbf")->recordCount(), 1200u);
}

}  // namespace
}  // namespace vx::print
