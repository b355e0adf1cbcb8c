// Inputs that fuzzing (fuzz/README.md) found to break a reader, each fed through the path the
// fuzz target took. Bad input must end in an XbaseError (ExprError for expressions) or in a
// sound result, never in a crash, a hang, a sanitizer report or a runaway allocation. The
// inputs are in tests/fixtures/fuzz/.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "table_util.h"
#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "xbase/memvars.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

std::string fuzzInput(const std::string& name) { return readFile(fixture("fuzz/" + name)); }

// --- Expressions ----------------------------------------------------------------------------

// The fields of fuzz_expr's table and one record of it.
const std::vector<FieldDef>& exprFields() {
  static const std::vector<FieldDef> f = {
      {"NAME", 'C', 10, 0, 0, 1}, {"QTY", 'N', 5, 0, 0, 11}, {"NOTE", 'M', 10, 0, 0, 16}};
  return f;
}

class ExprRecord : public FieldSource {
 public:
  Value field(int index) const override {
    switch (index) {
      case 0: return std::string("Smith     ");
      case 1: return 42.0;
      default: return std::string("a long note");
    }
  }
  uint32_t recno() const override { return 7; }
  bool deleted() const override { return false; }
};

struct ExprCase {
  const char* fixture;
  const char* expected;  // part of the ExprError's text; nullptr: a sound result
};

class FuzzExpr : public ::testing::TestWithParam<ExprCase> {};

// What expr.h promises of every compiled expression, checked on the value eval() gives: its
// kind is type(), and a character result whose width() is known has exactly that length.
TEST_P(FuzzExpr, ErrorOrSoundResult) {
  const ExprCase& c = GetParam();
  const std::string text = fuzzInput(c.fixture);
  try {
    Expr e = Expr::compile(text, exprFields(), "labels");
    Value v = e.eval(ExprRecord());
    ASSERT_EQ(v.kind(), e.type());
    if (v.isChar() && e.width() >= 0) {
      EXPECT_EQ(v.str().size(), static_cast<size_t>(e.width()));
    }
    EXPECT_EQ(c.expected, nullptr) << c.fixture << ": evaluated to " << v.str().size() << " bytes";
  } catch (const ExprError& err) {
    ASSERT_NE(c.expected, nullptr) << c.fixture << ": " << err.what();
    EXPECT_NE(std::string(err.what()).find(c.expected), std::string::npos) << err.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzExpr,
                         ::testing::Values(
                             // width() stopped at a million: PADR(name, 2000000) claimed 1,000,000 bytes.
                             ExprCase{"expr_padr_wide.txt", nullptr},
                             // The width of REPLICATE overflowed int (100000 x 100000) while compiling.
                             ExprCase{"expr_replicate_width_overflow.txt", "longer than the limit"},
                             // A chain of + grew past any limit: 150 texts of 16 MB asked for 2.4 GB at once.
                             ExprCase{"expr_concat_unbounded.txt", "the text operator +: a text of"},
                             ExprCase{"expr_minus_over_limit.txt", "the text operator -: a text of"}),
                         [](const ::testing::TestParamInfo<ExprCase>& i) {
                           return vxtest::caseName(i.param.fixture);
                         });

// --- Memory-variable files ------------------------------------------------------------------

// var_y.mem (Visual FoxPro) with its currency amount set to 375,703,552,707.7836: read as
// the double nearest to it, but written back as ...7837, since the writer rounded
// amount * 10000 in binary. Settings the program restores and saves again must not drift.
TEST(FuzzMem, CurrencyReadsBackAsItWasRead) {
  ScratchDir dir;
  const std::vector<MemVar> read = readMemFile(fixture("fuzz/mem_currency_large.mem"));
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].type.letter, 'Y');
  EXPECT_DOUBLE_EQ(read[0].value.num(), 375703552707.7836);
  writeMemFile(dir / "again.mem", read);
  const std::vector<MemVar> back = readMemFile(dir / "again.mem");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].type.letter, 'Y');
  EXPECT_EQ(back[0].value, read[0].value) << std::to_string(back[0].value.num());
}

// --- Compound indexes ------------------------------------------------------------------------

bool isTagName(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

// types.CDX with the bit widths of its tag-directory leaf changed to 64 record-number bits and
// no duplicate or trailing counts (4 bytes): still a well-formed leaf, but its one entry now
// decodes to the name "\0\0\0TYPE_ID", which no order name can select and a screen would show
// as blank. The reader refuses such an entry as damage, and WorkArea::open keeps no tag
// without a sound name.
TEST(FuzzCdx, DirectoryEntryWithoutAValidNameIsDamage) {
  ScratchDir dir;
  const fs::path cdx = dir / "types.CDX";
  writeFile(cdx, fuzzInput("types_dir_unnamed_tag.cdx"));
  try {
    auto f = CdxFile::open(cdx, true);
    for (const TagInfo& t : f->tags())
      EXPECT_TRUE(isTagName(t.name)) << "listed a tag named " << ::testing::PrintToString(t.name);
  } catch (const XbaseError& e) {
    EXPECT_EQ(e.file(), "types.CDX") << e.what();
  }
  const fs::path dbf = copyFixture("dbf/foxprodb/types.dbf", dir.path());
  std::string notice;
  auto wa = WorkArea::open(dbf, "types", {}, &notice);
  // No sound tag is left to rebuild from: the table opens without its index, and says so.
  EXPECT_NE(notice.find("no valid name"), std::string::npos) << notice;
  for (const TagInfo& t : wa->orders())
    EXPECT_TRUE(isTagName(t.name)) << "kept a tag named " << ::testing::PrintToString(t.name);
}

// types.CDX whose one tag has its root (a leaf holding two keys) turned into an interior root
// without keys (4 bytes at 2560). readAll, first, seek and keyCount all stop at such a node, so
// validate() must refuse it too: WorkArea::open trusts a validated tag (one with a FOR clause,
// or of another program, is not counted against the table). An empty leaf root stays an empty tag.
TEST(FuzzCdx, EmptyInteriorRootFailsValidation) {
  ScratchDir dir;
  const fs::path cdx = dir / "types.CDX";
  writeFile(cdx, fuzzInput("types_empty_interior_root.cdx"));
  auto f = CdxFile::open(cdx, true);
  ASSERT_EQ(f->tags().size(), 1u);
  try {
    f->validate(0);
    ADD_FAILURE() << "validate() passed a tag whose walks fail";
  } catch (const XbaseError& e) {
    EXPECT_EQ(e.file(), "types.CDX") << e.what();
    EXPECT_NE(e.problem().find("without keys"), std::string::npos) << e.what();
  }
  EXPECT_THROW(f->readAll(0), XbaseError);
}

// --- Memo writes over damaged memo files ---------------------------------------------------
//
// fuzz_table writes memos into the tables it opened and reads them back; both cases below
// were found that way (other memos lost after a set() that reported success) and are shown
// here on 4-byte damage of calls.dbf / calls.FPT (16 records, one memo each, 64-byte blocks,
// 27 blocks in all).
//
// Mended: MemoFile::writeBlocks writes only the blocks the new text needs, and a text is
// rewritten in place only over blocks that lay inside the memo file when it was opened, or that
// this session appended for the same record and field (MemoFile::mayRewriteInPlace).

// Record 2's memo pointer set to block 27, just past the end of calls.FPT: unreadable, as it
// should be. Record 1's new, longer memo is then appended at block 27, where record 2's
// dangling pointer now points; writing record 2's memo reuses "its" block and overwrites
// record 1's text.
TEST(FuzzMemo, DanglingPointerDoesNotReuseAnotherRecordsNewBlocks) {
  ScratchDir dir;
  const fs::path dbf = dir / "calls.dbf";
  writeFile(dbf, fuzzInput("calls_memo_past_end.dbf"));
  copyFixture("dbf/foxprodb/calls.FPT", dir.path(), "calls.fpt");
  auto t = Table::open(dbf);
  const int notes = t->requireField("NOTES");
  ASSERT_TRUE(t->record(2).memoError(notes).has_value());
  const std::string longText(2000, 'L');
  t->set(1, notes, Value(longText));
  t->set(2, notes, Value(std::string("short")));
  EXPECT_EQ(t->get(2, notes).str(), "short");
  EXPECT_EQ(t->get(1, notes).str().size(), longText.size()) << "record 1's memo was overwritten";
}

// Record 2's memo block (block 10) claims 1080 bytes, running to the end of the file over the
// memos of records 3 to 16; its true text is 20 bytes. Reading it gives those bytes (no
// reader can tell); writing a short text into it must not touch the other records' memos,
// yet today every one of them reads back empty.
TEST(FuzzMemo, OverlongOldLengthDoesNotWipeTheFollowingMemos) {
  ScratchDir dir;
  const fs::path dbf = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  writeFile(dir / "calls.fpt", fuzzInput("calls_memo_long_length.fpt"));
  auto t = Table::open(dbf);
  const int notes = t->requireField("NOTES");
  std::vector<std::string> before;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) before.push_back(t->get(r, notes).str());
  t->set(2, notes, Value(std::string("short")));
  EXPECT_EQ(t->get(2, notes).str(), "short");
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    if (r != 2) {
      EXPECT_EQ(t->get(r, notes).str(), before[r - 1]) << "record " << r;
    }
  }
}

}  // namespace
