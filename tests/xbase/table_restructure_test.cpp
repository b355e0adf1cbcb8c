// Adding, widening and renaming fields, and the purge: values and memos survive, the table
// keeps its family, and a process stopped at any step of the swap leaves the old table or the
// new one, complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "table_util.h"
#include "xbase/table.h"
#include "xbase/table_testing.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#include <unistd.h>
// The tests that stop a process in mid-change need fork() and waitpid(), so they are compiled only
// where this macro is set; elsewhere the rest of the file still builds and runs.
#define VX_HAVE_FORK 1
#endif

namespace fs = std::filesystem;
using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

// The dots vary the length so that memos take different numbers of 64-byte blocks. With the 8-byte
// block header, note(1) needs 6 + 13 + 8 = 27 bytes, one block, and note(10) needs 7 + 130 + 8 =
// 145 bytes, three blocks.
std::string note(int i) {
  return "note " + std::to_string(i) + std::string(static_cast<size_t>(i * 13 % 150), '.');
}

// 10 records: id, name C(22), note memo (empty for every third), deleted marks on 3, 6, 9.
std::unique_ptr<Table> makeSample(const fs::path& p) {
  auto t =
      Table::create(p, {{"id", 'N', 4, 0}, {"name", 'C', 22, 0}, {"note", 'M', 4, 0}, {"flag", 'L', 1, 0}});
  for (int i = 1; i <= 10; ++i) {
    // Values are keyed by field index in the order given to create: 0 id, 1 name, 2 note, 3 flag.
    t->append({{0, Value(i)},
               {1, Value("name " + std::to_string(i))},
               {2, Value(i % 3 ? note(i) : "")},
               {3, Value(i % 2 == 0)}});
    // The table starts empty, so the record number equals i and the mark lands on the record just
    // appended.
    if (i % 3 == 0) t->setDeleted(static_cast<uint32_t>(i), true);
  }
  return t;
}

// Checks record r of the sample (possibly after a purge or added fields) against sample id.
void expectSample(const Table& t, uint32_t r, int id, int nameWidth = 22) {
  // r and id are separate because a purge renumbers: sample 4 becomes record 3 but keeps its
  // values. Everything expected is derived from id alone.
  SCOPED_TRACE("record " + std::to_string(r) + " = sample " + std::to_string(id));
  std::string name = "name " + std::to_string(id);
  EXPECT_EQ(t.get(r, "id"), Value(static_cast<double>(id)));
  // Character values come back padded with blanks to the full field width, so a test that widened
  // the field has to pass the new width.
  EXPECT_EQ(t.get(r, "name"), Value(name + std::string(static_cast<size_t>(nameWidth) - name.size(), ' ')));
  EXPECT_EQ(t.get(r, "note"), Value(id % 3 ? note(id) : ""));
  EXPECT_EQ(t.get(r, "flag"), Value(id % 2 == 0));
  EXPECT_EQ(t.isDeleted(r), id % 3 == 0);
}

// Counts how often a change reports that the whole table was rebuilt. The per-record callbacks do
// nothing, so only rebuilds show in count.
struct Rebuilt : TableListener {
  int count = 0;
  void check(const Record*, const Record&) override {}
  void applied(const Record*, const Record&) override {}
  void rebuilt() override { ++count; }
};

TEST(Restructure, AddFieldsWithInitialValuesKeepsEverythingElse) {
  ScratchDir dir;
  auto t = makeSample(dir / "s.dbf");
  Rebuilt rb;
  t->setListener(&rb);
  // Taken before any field is added: a new memo field without an initial value must not touch the
  // memo file, only one with a text may.
  const std::string memoBefore = readFile(dir / "s.fpt");
  t->addField({"fammodif", 'C', 7, 0});
  t->addField({"geouncert", 'N', 4, 0}, Value(0));
  t->addField({"origin", 'M', 4, 0});
  EXPECT_EQ(readFile(dir / "s.fpt"), memoBefore);  // no memo text added, none copied
  t->addField({"permit", 'M', 4, 0}, Value("none given"));
  // One notification for each of the four addField calls, whether or not the memo file grew.
  EXPECT_EQ(rb.count, 4);
  ASSERT_EQ(t->fields().size(), 8u);
  // Names are stored in upper case although they were given in lower case, and new fields follow
  // the four old ones in the order they were added.
  EXPECT_EQ(t->fields()[4].name, "FAMMODIF");
  EXPECT_EQ(t->fields()[7].name, "PERMIT");
  EXPECT_EQ(t->info().version, 0x30);
  EXPECT_EQ(t->info().tableFlags, 0x02);
  auto check = [&](const Table& tt) {
    ASSERT_EQ(tt.recordCount(), 10u);
    for (uint32_t r = 1; r <= 10; ++r) {
      expectSample(tt, r, static_cast<int>(r));
      EXPECT_EQ(tt.get(r, "fammodif"), Value("       "));
      // raw() shows the stored bytes: the number 0 fills its four places right-aligned, which a
      // comparison of values would not reveal.
      EXPECT_EQ(tt.record(r).raw(tt.requireField("geouncert")), "   0");
      EXPECT_EQ(tt.get(r, "origin"), Value(""));
      EXPECT_EQ(tt.get(r, "permit"), Value("none given"));
    }
  };
  check(*t);
  // The table is closed first, so the second check reads what reached the disk and not state held
  // by the open object.
  t.reset();
  check(*Table::open(dir / "s.dbf", true));
  EXPECT_FALSE(fs::exists(dir / "s.dbf.vxtmp"));
}

TEST(Restructure, WidenAndRenameKeepPlaceAndValues) {
  ScratchDir dir;
  auto t = makeSample(dir / "w.dbf");
  t->widenField("name", 30);
  ASSERT_EQ(t->fields()[1].name, "NAME");
  EXPECT_EQ(t->fields()[1].length, 30);
  for (uint32_t r = 1; r <= 10; ++r) expectSample(*t, r, static_cast<int>(r), 30);
  t->widenField("name", 30);                            // same width: nothing
  EXPECT_THROW(t->widenField("name", 20), XbaseError);  // never narrowed
  EXPECT_THROW(t->widenField("name", 255), XbaseError);
  EXPECT_THROW(t->widenField("id", 10), XbaseError);  // not character
  EXPECT_THROW(t->widenField("nope", 10), XbaseError);

  t->renameField("note", "ancestry");
  EXPECT_EQ(t->fields()[2].name, "ANCESTRY");
  EXPECT_EQ(t->get(1, "ancestry"), Value(note(1)));
  // The old name has to come back because expectSample looks the memo up as "note".
  t->renameField("ancestry", "note");
  EXPECT_THROW(t->renameField("note", "name"), XbaseError);  // taken
  EXPECT_THROW(t->renameField("note", "no good"), XbaseError);
  // The name has 14 characters, more than the 11-byte name slot of a field descriptor can hold.
  EXPECT_THROW(t->renameField("note", "waytoolongname"), XbaseError);
  for (uint32_t r = 1; r <= 10; ++r) expectSample(*t, r, static_cast<int>(r), 30);
  // Still an ordinary table for appends.
  uint32_t n = t->append({{0, Value(11)}, {1, Value("name 11")}, {2, Value(note(11))}, {3, Value(false)}});
  // Sample 11 fits the pattern by itself: 11 % 3 is 2, so it has a note and no deleted mark, and
  // it is odd, so its flag is false.
  expectSample(*t, n, 11, 30);
}

// A number widened in place stays right-aligned, as every reader expects it; its decimals and
// the other fields are kept.
TEST(Restructure, WidenedNumberStaysRightAligned) {
  ScratchDir dir;
  auto t = makeSample(dir / "n.dbf");
  // A field with decimals is included so that widening is seen to move the whole text: " 1.25" in
  // five places becomes "    1.25" in eight.
  t->addField({"amount", 'N', 5, 2}, Value(1.25));
  t->widenNumericField("id", 6);
  t->widenNumericField("amount", 8);
  ASSERT_EQ(t->fields()[0].name, "ID");
  EXPECT_EQ(t->fields()[0].length, 6);
  EXPECT_EQ(t->fields()[4].length, 8);
  EXPECT_EQ(t->fields()[4].decimals, 2);
  auto check = [](const Table& tt) {
    for (uint32_t r = 1; r <= 10; ++r) expectSample(tt, r, static_cast<int>(r));
    // expectSample compares numbers and would accept blanks on either side, so the alignment is
    // checked on the raw bytes.
    EXPECT_EQ(tt.record(7).raw(tt.requireField("id")), "     7");
    EXPECT_EQ(tt.record(10).raw(tt.requireField("id")), "    10");
    EXPECT_EQ(tt.record(1).raw(tt.requireField("amount")), "    1.25");
  };
  check(*t);
  t->widenNumericField("id", 6);                            // same width: nothing
  EXPECT_THROW(t->widenNumericField("id", 3), XbaseError);  // never narrowed
  EXPECT_THROW(t->widenNumericField("id", 21), XbaseError);
  EXPECT_THROW(t->widenNumericField("name", 30), XbaseError);  // not a number
  t.reset();
  check(*Table::open(dir / "n.dbf", true));
}

TEST(Restructure, FoxProTwoTablesStayFoxProTwo) {
  ScratchDir dir;
  copyFixture("dbf/dbase_f5.dbf", dir.path());
  copyFixture("dbf/dbase_f5.fpt", dir.path());
  auto t = Table::open(dir / "dbase_f5.dbf");
  // Kept as a string of its own because the table is closed before the comparison.
  const std::string obse2 = t->get(2, "OBSE").str();
  t->addField({"extra", 'C', 5, 0}, Value("abc"));
  t->addField({"more", 'M', 4, 0}, Value("added"));
  t->widenField("NOM", 30);
  t.reset();
  auto u = Table::open(dir / "dbase_f5.dbf", true);
  EXPECT_EQ(u->info().version, 0xF5);
  // 61 descriptors are the 59 original fields and the two added ones. With the 32-byte start and
  // the terminator that makes 1985 bytes.
  EXPECT_EQ(u->info().headerLength, 32 + 32 * 61 + 1);  // no backlink
  // The field was asked for with length 4, but this format stores memo pointers as ten digits, so
  // the table's own format decides the width.
  EXPECT_EQ(u->record(1).raw(u->requireField("MORE")).size(), 10u);
  EXPECT_EQ(u->get(2, "OBSE"), Value(obse2));
  EXPECT_EQ(u->get(975, "MORE"), Value("added"));
  EXPECT_EQ(u->get(975, "EXTRA"), Value("abc  "));
  // Seven bytes of text and 23 blanks fill the new width of 30. The byte 0x95 must come through
  // unchanged, not converted to another character set.
  EXPECT_EQ(u->get(975, "NOM"), Value("ant\x95nia" + std::string(23, ' ')));
  EXPECT_EQ(u->get(975, "NF"), Value(975.0));
}

TEST(Restructure, FirstMemoFieldMakesAFoxProTableWithMemo) {
  ScratchDir dir;
  copyFixture("DBFFile/dbase_03_fixed.dbf", dir.path());
  auto t = Table::open(dir / "dbase_03_fixed.dbf");
  t->addField({"notes", 'M', 4, 0}, Value("a note"));
  // The table had no memo file. Its version byte has to change with the first memo field, and the
  // new .fpt takes the table's base name.
  EXPECT_EQ(t->info().version, 0xF5);
  ASSERT_TRUE(t->memoPath());
  EXPECT_EQ(t->memoPath()->filename(), "dbase_03_fixed.fpt");
  EXPECT_EQ(t->get(14, "notes"), Value("a note"));
  EXPECT_EQ(t->get(1, "Point_ID"), Value("0507121     "));
}

TEST(Restructure, NewFieldsGoBeforeNullFlagsAndAutoincrementContinues) {
  ScratchDir dir;
  copyFixture("dbf/dbase_31.dbf", dir.path());
  auto t = Table::open(dir / "dbase_31.dbf");
  t->addField({"note", 'C', 10, 0}, Value("n"));
  ASSERT_EQ(t->fields().size(), 12u);
  // Eleven fields were there before. The new one takes index 10 and pushes the hidden _NullFlags
  // field to 11, so that it stays last.
  EXPECT_EQ(t->fields()[10].name, "NOTE");
  EXPECT_EQ(t->fields()[11].name, "_NullFlags");
  EXPECT_EQ(t->info().version, 0x31);
  EXPECT_EQ(t->info().tableFlags, 0x01);  // the index flag is kept for the index to follow
  EXPECT_EQ(t->get(77, "UNITPRICE"), Value(13.0));
  EXPECT_EQ(t->get(77, "NOTE"), Value("n         "));
  // The blank record gets 78, the number after the last one, only if the rebuild carried the
  // autoincrement counter over.
  EXPECT_EQ(t->get(t->appendBlank(), "PRODUCTID"), Value(78.0));
}

TEST(Restructure, BacklinkOfADatabaseTableIsKept) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  std::string before = readFile(p);
  auto t = Table::open(p);
  t->addField({"x", 'L', 1, 0});
  std::string after = readFile(p);
  // The 263 backlink bytes come right after the descriptor terminator. One more descriptor moves
  // them by 32 bytes, from offset 225 to 257.
  const size_t oldEnd = 32 + 32 * 6 + 1, newEnd = oldEnd + 32;
  EXPECT_EQ(after.substr(newEnd, 263), before.substr(oldEnd, 263));
  // Guards the comparison above, which two blocks of zeros would also pass.
  EXPECT_NE(before.substr(oldEnd, 263), std::string(263, '\0'));  // the DBC's name is there
  EXPECT_EQ(t->get(16, "NOTES"), Value("Margaret's shipment went to Steven, oops."));
}

TEST(Purge, DropsMarkedRecordsRenumbersAndKeepsOnlyLiveTexts) {
  ScratchDir dir;
  auto t = makeSample(dir / "p.dbf");
  // With its header this text takes 508 bytes, or eight blocks. They would show in the memo file
  // size below if the purge copied the file instead of only the texts still in use.
  t->set(1, "note", Value(std::string(500, 'o')));  // leaves an orphaned run behind
  t->set(1, "note", Value(note(1)));
  Rebuilt rb;
  t->setListener(&rb);
  EXPECT_EQ(t->purgeDeleted(), 3u);
  EXPECT_EQ(rb.count, 1);
  ASSERT_EQ(t->recordCount(), 7u);
  const int kept[] = {1, 2, 4, 5, 7, 8, 10};
  for (uint32_t r = 1; r <= 7; ++r) expectSample(*t, r, kept[r - 1]);
  // Memo file: the header and each live text's blocks, nothing more.
  uint64_t blocks = 8;
  // Rounds each text and its 8-byte header up to whole 64-byte blocks. The seven kept notes need 1
  // + 1 + 2 + 2 + 2 + 2 + 3 = 13, which with the 8 header blocks gives 21 blocks, 1344 bytes.
  for (int id : kept)
    if (id % 3) blocks += (8 + note(id).size() + 63) / 64;
  EXPECT_EQ(fs::file_size(dir / "p.fpt"), blocks * 64);
  // The last byte is the end-of-file mark after the seven records.
  EXPECT_EQ(fs::file_size(dir / "p.dbf"), t->info().headerLength + 7u * t->info().recordLength + 1);
  EXPECT_FALSE(fs::exists(dir / "p.dbf.vxtmp"));
  EXPECT_FALSE(fs::exists(dir / "p.dbf.vxnew"));
  EXPECT_FALSE(fs::exists(dir / "p.fpt.vxnew"));
  // Nothing marked: nothing rewritten.
  const std::string bytes = readFile(dir / "p.dbf");
  EXPECT_EQ(t->purgeDeleted(), 0u);
  EXPECT_EQ(readFile(dir / "p.dbf"), bytes);
  EXPECT_EQ(rb.count, 1);
}

TEST(Purge, FoxProTwoTableKeepsItsFormat) {
  ScratchDir dir;
  copyFixture("dbf/dbase_f5.dbf", dir.path());
  copyFixture("dbf/dbase_f5.fpt", dir.path());
  auto t = Table::open(dir / "dbase_f5.dbf");
  const std::string obse4 = t->get(4, "OBSE").str();
  // Marks the 488 odd records, so the 487 even ones stay and old record 4 becomes record 2.
  for (uint32_t r = 1; r <= 975; r += 2) t->setDeleted(r, true);
  EXPECT_EQ(t->purgeDeleted(), 488u);
  EXPECT_EQ(t->info().version, 0xF5);
  EXPECT_EQ(t->recordCount(), 487u);
  EXPECT_EQ(t->get(2, "OBSE"), Value(obse4));
  EXPECT_EQ(t->get(2, "NF"), Value(4.0));
  EXPECT_LT(fs::file_size(dir / "dbase_f5.fpt"), 36179u);
}

TEST(Purge, UnreadableMemoStopsItBeforeAnythingChanges) {
  ScratchDir dir;
  fs::path dbf = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  fs::path fpt = copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  // 488 is the header, 279 the place of NOTES inside a record, and 283 * 4 skips the first four
  // records: byte 1899.
  patchFile(dbf, 488 + 279 + 283 * 4, le32(0x00FFFFFF));  // record 5's memo points nowhere
  auto t = Table::open(dbf);
  // Without a marked record the purge would return 0 and never get to the bad memo. Record 5
  // itself is not marked, so its text would have to be kept.
  t->setDeleted(1, true);
  // Read after the mark is set, so that the mark belongs to the state that must stay unchanged.
  const std::string d = readFile(dbf), m = readFile(fpt);
  try {
    t->purgeDeleted();
    FAIL() << "purged";
  } catch (const XbaseError& e) {
    EXPECT_NE(std::string(e.what()).find("record 5, field NOTES"), std::string::npos) << e.what();
  }
  EXPECT_EQ(readFile(dbf), d);
  EXPECT_EQ(readFile(fpt), m);
  EXPECT_EQ(t->recordCount(), 16u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // Just the table and its memo file: the failed purge leaves no half-written copy behind.
  EXPECT_EQ(names.size(), 2u);
}

TEST(Purge, DbtTablesAreRefused) {
  ScratchDir dir;
  copyFixture("dbf/dbase_83.dbf", dir.path());
  copyFixture("dbf/dbase_83.dbt", dir.path());
  auto t = Table::open(dir / "dbase_83.dbf");
  t->setDeleted(1, true);
  // Both a purge and a new memo field would have to write a .dbt file, and both are refused. A
  // plain character field is still allowed.
  EXPECT_THROW(t->purgeDeleted(), XbaseError);
  EXPECT_EQ(t->recordCount(), 67u);
  EXPECT_THROW(t->addField({"more", 'M', 4, 0}), XbaseError);
  t->addField({"code2", 'C', 4, 0});  // the memo file is left as it is
  EXPECT_EQ(t->get(67, "PRICE"), Value(29.75));
}

#ifdef VX_HAVE_FORK

// Set only in the forked child, so in the test process it stays null and no step ever stops there.
const char* gStopAt = nullptr;
void stopHere(const char* step) {
  // _exit ends the process without running destructors or flushing streams, so no cleanup code can
  // tidy up, much as if it had been killed. Status 0 tells the parent that the step was reached.
  if (gStopAt && std::string(step) == gStopAt) _exit(0);
}

// Runs `change` in a child process that stops dead at `step`.
void runUntil(const char* step, const std::function<void()>& change) {
  pid_t pid = fork();
  if (pid == 0) {
    // The child has its own copy of memory, so setting the name and the hook here does not affect
    // the parent's later table calls.
    gStopAt = step;
    vx::xbase::testing::rewriteStepHook = stopHere;
    try {
      change();
    } catch (...) {
      // A status of its own keeps an exception apart from a step that was never reached; either
      // one fails the check in the parent.
      _exit(2);
    }
    _exit(1);  // never reached the step
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the change did not reach step " << step;
}

TEST(Purge, StoppedAtAnyStepLeavesTheOldTableOrTheNew) {
  struct Step {
    const char* name;
    bool purged;
  };
  // "committed" is the turning point: before it the old table must come back, from it on the new
  // one, even though neither file has been swapped yet.
  for (Step s :
       {Step{"written", false}, Step{"committed", true}, Step{"memo-swapped", true}, Step{"swapped", true}}) {
    SCOPED_TRACE(s.name);
    ScratchDir dir;
    // The returned table is destroyed at the end of this statement, so the sample is closed before
    // the child opens it.
    makeSample(dir / "p.dbf");
    runUntil(s.name, [&] { Table::open(dir / "p.dbf")->purgeDeleted(); });
    // The first opening after the stop has to settle the interrupted swap, because the checks
    // below expect a complete table and no extra files.
    auto t = Table::open(dir / "p.dbf");
    if (s.purged) {
      ASSERT_EQ(t->recordCount(), 7u);
      const int kept[] = {1, 2, 4, 5, 7, 8, 10};
      for (uint32_t r = 1; r <= 7; ++r) expectSample(*t, r, kept[r - 1]);
    } else {
      ASSERT_EQ(t->recordCount(), 10u);
      for (uint32_t r = 1; r <= 10; ++r) expectSample(*t, r, static_cast<int>(r));
    }
    t.reset();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p.dbf", "p.fpt"}));
    // And the purge can be run (again) to its end.
    auto u = Table::open(dir / "p.dbf");
    // If the purge had already taken effect, nothing is marked any more; otherwise records 3, 6
    // and 9 still are.
    EXPECT_EQ(u->purgeDeleted(), s.purged ? 0u : 3u);
    EXPECT_EQ(u->recordCount(), 7u);
  }
}

TEST(Restructure, StoppedAtAnyStepLeavesTheOldTableOrTheNew) {
  // Adding a field has no "committed" or "memo-swapped" stop here: the old table holds after
  // "written" and the new one after "swapped".
  for (const char* step : {"written", "swapped"}) {
    SCOPED_TRACE(step);
    ScratchDir dir;
    makeSample(dir / "r.dbf");
    runUntil(step, [&] { Table::open(dir / "r.dbf")->addField({"extra", 'M', 4, 0}, Value("x")); });
    auto t = Table::open(dir / "r.dbf");
    ASSERT_EQ(t->recordCount(), 10u);
    for (uint32_t r = 1; r <= 10; ++r) expectSample(*t, r, static_cast<int>(r));
    bool added = std::string(step) == "swapped";
    // fieldIndex gives a negative number for a field that does not exist, so this checks both
    // outcomes.
    EXPECT_EQ(t->fieldIndex("extra") >= 0, added);
    if (added) {
      EXPECT_EQ(t->get(10, "extra"), Value("x"));
    }
  }
}

#endif

}  // namespace
