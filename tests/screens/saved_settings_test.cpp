#include <gtest/gtest.h>

#include <fstream>

#include "screens_util.h"
#include "ui/labels/saved_settings.h"
#include "xbase/memvars.h"

namespace vx::labels {
namespace {

using testing::LabelFixture;
namespace fs = std::filesystem;

class SavedSettings : public ::testing::Test {
 protected:
  LabelFixture t;
  std::string dataDir() { return t.ctx.BaseDataDir; }
  std::string pdataDir() { return t.ctx.BasePDataDir; }
};

TEST_F(SavedSettings, LocksFallBackToTheLastUsedOnesAndAnEmptyFileMeansNone) {
  EXPECT_TRUE(readFieldLocks(dataDir(), "herb", pdataDir()).labels.empty());
  // Another label file closed with locks: they are the last-used ones.
  writeFieldLocks(dataDir(), "other", pdataDir(), {{"GENUS"}, {"NOTE", "chkDNA"}});
  FieldLocks fromMain = readFieldLocks(dataDir(), "herb", pdataDir());
  EXPECT_EQ(fromMain.labels, (std::vector<std::string>{"NOTE", "chkDNA"}));
  EXPECT_EQ(fromMain.temp, (std::vector<std::string>{"GENUS"}));
  // This file closed with nothing locked: its own file, holding neither array, wins.
  writeFieldLocks(dataDir(), "herb", pdataDir(), {});
  std::vector<xbase::MemVar> own = xbase::readMemFile(dataDir() + "herb.mem");
  EXPECT_TRUE(own.empty());
  writeFieldLocks(dataDir(), "other", pdataDir(), {{}, {"COUNTRY"}});
  EXPECT_TRUE(readFieldLocks(dataDir(), "herb", pdataDir()).labels.empty());
  // Only the arrays that have elements are written.
  std::vector<xbase::MemVar> main = xbase::readMemFile(pdataDir() + kMainMem);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_NE(xbase::findMemVar(main, "PMainLabelsDisabled"), nullptr);
}

TEST_F(SavedSettings, LocksOfAFileCopiedFromWindowsAreFoundInAnyLetterCase) {
  writeFieldLocks(dataDir(), "herb", pdataDir(), {{}, {"DET"}});
  fs::rename(dataDir() + "herb.mem", dataDir() + "HERB.MEM");
  EXPECT_EQ(readFieldLocks(dataDir(), "herb", pdataDir()).labels, std::vector<std::string>{"DET"});
  // Written back under the spelling the directory has.
  writeFieldLocks(dataDir(), "herb", pdataDir(), {{}, {"common"}});
  EXPECT_FALSE(fs::exists(dataDir() + "herb.mem"));
  EXPECT_EQ(readFieldLocks(dataDir(), "herb", pdataDir()).labels, std::vector<std::string>{"common"});
}

TEST_F(SavedSettings, UnreadableOrMistypedSettingsAreDefaults) {
  { std::ofstream(dataDir() + "herb.mem") << "not a memory file"; }
  EXPECT_TRUE(readFieldLocks(dataDir(), "herb", pdataDir()).labels.empty());
  xbase::MemVar number;
  number.name = "PMainLabelsDisabled";
  number.value = xbase::Value(3.0);
  xbase::writeMemFile(dataDir() + "herb.mem", {number});
  EXPECT_TRUE(readFieldLocks(dataDir(), "herb", pdataDir()).labels.empty());
}

TEST_F(SavedSettings, TemplateRoundTripWithMemosAndPartialFiles) {
  xbase::WorkArea& temp = t.area("templabels");
  const std::string longNote(3000, 'n');
  temp.table().setMany(1, {{temp.table().requireField("genus"), xbase::Value("Quercus")},
                           {temp.table().requireField("note"), xbase::Value(longNote + "\r\nend")},
                           {temp.table().requireField("sheets"), xbase::Value(3.0)},
                           {temp.table().requireField("dna"), xbase::Value(true)}});
  const fs::path file = dataDir() + "herb.vxwtemplate";
  saveTemplateRecord(temp, file);
  // The template is one array, one element per field in field order.
  std::vector<xbase::MemVar> vars = xbase::readMemFile(file);
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].elements.size(), temp.table().fields().size());

  temp.table().setMany(1, {{temp.table().requireField("genus"), xbase::Value("Acer")},
                           {temp.table().requireField("note"), xbase::Value("")},
                           {temp.table().requireField("sheets"), xbase::Value(1.0)},
                           {temp.table().requireField("dna"), xbase::Value(false)}});
  ASSERT_TRUE(loadTemplateRecord(temp, file));
  EXPECT_EQ(t.text("templabels", 1, "genus"), "Quercus");
  EXPECT_EQ(temp.table().get(1, "note").str(), longNote + "\r\nend");
  EXPECT_EQ(temp.table().get(1, "sheets").num(), 3.0);
  EXPECT_TRUE(temp.table().get(1, "dna").logical());

  // Fewer values: the rest keep theirs; a value of another kind leaves its field alone.
  xbase::MemVar shortT;
  shortT.name = "tmpTemplate";
  shortT.isArray = true;
  shortT.elements = {xbase::Value("999"), xbase::Value(5.0)};  // famcode, gnmodif (a number!)
  shortT.rows = 2;
  temp.table().set(1, "gnmodif", xbase::Value("cf."));
  xbase::writeMemFile(file, {shortT});
  ASSERT_TRUE(loadTemplateRecord(temp, file));
  EXPECT_EQ(t.text("templabels", 1, "famcode"), "999");
  EXPECT_EQ(t.text("templabels", 1, "gnmodif"), "cf.");
  EXPECT_EQ(t.text("templabels", 1, "genus"), "Quercus");
  // A file without the array changes nothing.
  xbase::writeMemFile(file, {});
  EXPECT_FALSE(loadTemplateRecord(temp, file));
  EXPECT_EQ(t.text("templabels", 1, "famcode"), "999");
  // Nor does an array none of whose values a field can take (the fields it would reach are
  // character fields): there is no template in it.
  xbase::MemVar numbers;
  numbers.name = "tmpTemplate";
  numbers.isArray = true;
  numbers.elements = {xbase::Value(1.0), xbase::Value(2.0), xbase::Value(3.0)};
  numbers.rows = 3;
  xbase::writeMemFile(file, {numbers});
  EXPECT_FALSE(loadTemplateRecord(temp, file));
  EXPECT_EQ(t.text("templabels", 1, "famcode"), "999");
}

TEST_F(SavedSettings, PrintSelection) {
  const fs::path file = pdataDir() + kPrintMem;
  xbase::WorkArea& headings = t.area("headings");
  ASSERT_GE(headings.recordCount(), 2u);
  headings.go(2);
  savePrintSelection(t.areas, file);
  std::vector<xbase::MemVar> vars = xbase::readMemFile(file);
  ASSERT_EQ(vars.size(), 5u);
  EXPECT_EQ(xbase::findMemVar(vars, "nPMemHeadingsRec")->value.num(), 2.0);
  EXPECT_NE(xbase::findMemVar(vars, "nPMemFootingsPrRec"), nullptr);
  EXPECT_NE(xbase::findMemVar(vars, "nPMemFootingsInRec"), nullptr);  // two distinct names

  headings.go(1);
  restorePrintSelection(t.areas, file);
  EXPECT_EQ(headings.recno(), 2u);
  // A number beyond the table leaves it where it is.
  xbase::MemVar big;
  big.name = "nPMemHeadingsRec";
  big.value = xbase::Value(static_cast<double>(headings.recordCount() + 2));
  xbase::writeMemFile(file, {big});
  headings.go(1);
  restorePrintSelection(t.areas, file);
  EXPECT_EQ(headings.recno(), 1u);
}

}  // namespace
}  // namespace vx::labels
