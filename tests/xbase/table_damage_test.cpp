// Damaged copies of real tables and memo files: a clear error naming the file and the problem,
// never a crash, a hang or a read past the end. A bad memo makes that memo unreadable, not
// the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "table_util.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

std::string le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

struct HeaderDamage {
  const char* what;
  const char* fixture;
  std::function<void(const fs::path&)> damage;
  const char* expected;  // part of the problem text
};

class DamagedHeader : public ::testing::TestWithParam<HeaderDamage> {};

TEST_P(DamagedHeader, GivesAClearErrorNamingTheFile) {
  const HeaderDamage& c = GetParam();
  ScratchDir dir;
  fs::path p = copyFixture(c.fixture, dir.path());
  c.damage(p);
  try {
    Table::open(p, true);
    FAIL() << c.what << ": opened";
  } catch (const XbaseError& e) {
    EXPECT_EQ(e.file(), p.filename().string()) << e.what();
    EXPECT_NE(e.problem().find(c.expected), std::string::npos) << c.what << ": " << e.what();
  }
}

void truncateTo(const fs::path& p, size_t n) { writeFile(p, readFile(p).substr(0, n)); }

// calls.dbf: 6 fields, header 488, record length 283, 16 records.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedHeader,
    ::testing::Values(
        HeaderDamage{"empty file", "dbf/foxprodb/calls.dbf", [](auto& p) { truncateTo(p, 0); }, "too short"},
        HeaderDamage{"half a header", "dbf/foxprodb/calls.dbf", [](auto& p) { truncateTo(p, 20); },
                     "too short"},
        HeaderDamage{"cut inside the descriptors", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { truncateTo(p, 200); }, "header length 488 does not fit the file size 200"},
        HeaderDamage{"cut inside the records", "dbf/foxprodb/calls.dbf", [](auto& p) { truncateTo(p, 3000); },
                     "record count 16 does not fit the file size 3000"},
        HeaderDamage{"record count too large", "dbf/foxprodb/types.dbf",
                     [](auto& p) { patchFile(p, 4, le32(1000)); }, "record count 1000 does not fit"},
        HeaderDamage{"record count at its maximum", "dbf/foxprodb/types.dbf",
                     [](auto& p) { patchFile(p, 4, le32(0xFFFFFFFF)); },
                     "record count 4294967295 does not fit"},
        HeaderDamage{"header length too small", "dbf/foxprodb/types.dbf",
                     [](auto& p) { patchFile(p, 8, le16(10)); }, "header length 10 is too small"},
        HeaderDamage{"record length 0", "dbf/foxprodb/types.dbf", [](auto& p) { patchFile(p, 10, le16(0)); },
                     "record length is 0"},
        HeaderDamage{"fields longer than the record", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { patchFile(p, 10, le16(100)); },
                     "the fields need 283 bytes but the record length is 100"},
        HeaderDamage{"unknown type letter", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { patchFile(p, 32 + 32 * 4 + 11, "X"); },
                     "field SUBJECT has an unknown type 'X'"},
        HeaderDamage{"unprintable type byte", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { patchFile(p, 32 + 11, std::string(1, '\x01')); }, "unknown type 0x01"},
        HeaderDamage{"field length 0", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { patchFile(p, 32 + 32 * 4 + 16, std::string(1, '\0')); },
                     "field SUBJECT has length 0"},
        HeaderDamage{"date field of 7 bytes", "dbf/dbase_30.dbf",
                     [](auto& p) { patchFile(p, 32 + 32 * 8 + 16, std::string(1, '\x07')); },
                     "field CATDATE of type D must be 8 bytes long, not 7"},
        HeaderDamage{"descriptor without a name", "dbf/foxprodb/calls.dbf",
                     [](auto& p) { patchFile(p, 32 + 32, std::string(11, '\0')); },
                     "field descriptor 2 has no name"},
        HeaderDamage{"not a table", "dbf/foxprodb/calls.FPT", [](auto&) {}, "not a FoxPro or dBASE table"}),
    [](const ::testing::TestParamInfo<HeaderDamage>& i) { return vxtest::caseName(i.param.what); });

TEST(DamagedHeader, MissingOrWrongTerminatorIsTolerated) {
  ScratchDir dir;
  // A line-end conversion turned 0x0D into 0x0A (seen in the wild).
  fs::path a = copyFixture("dbf/foxprodb/calls.dbf", dir.path(), "a.dbf");
  copyFixture("dbf/foxprodb/calls.FPT", dir.path(), "a.fpt");
  patchFile(a, 32 + 32 * 6, "\x0A");
  auto ta = Table::open(a, true);
  EXPECT_EQ(ta->fields().size(), 6u);
  EXPECT_EQ(ta->get(16, "NOTES"), Value("Margaret's shipment went to Steven, oops."));
  // No terminator at all: the descriptors stop where the header length says.
  fs::path b = copyFixture("dbf/dbase_03.dbf", dir.path(), "b.dbf");
  patchFile(b, 32 + 32 * 31, "X");
  EXPECT_EQ(Table::open(b, true)->fields().size(), 31u);
  fs::path c = copyFixture("dbf/foxprodb/calls.dbf", dir.path(), "c.dbf");
  copyFixture("dbf/foxprodb/calls.FPT", dir.path(), "c.fpt");
  patchFile(c, 32 + 32 * 6, "X");
  EXPECT_EQ(Table::open(c, true)->fields().size(), 6u);
}

struct MemoDamage {
  const char* what;
  // Damages the copies of calls.dbf / calls.FPT; record 1's memo is the victim.
  std::function<void(const fs::path& dbf, const fs::path& fpt)> damage;
  const char* expected;
  bool memoFileNamed;  // the error names the memo file (else the table)
};

// Record 1's NOTES pointer is at header 488 + field offset 25.
const uint64_t kCallsNotes = 488 + 1 + 4 + 4 + 8 + 8 + 254;
uint32_t callsFirstBlock() {
  std::string b = readFile(fixture("dbf/foxprodb/calls.dbf"));
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[kCallsNotes + static_cast<uint64_t>(i)]);
  return v;
}

class DamagedMemo : public ::testing::TestWithParam<MemoDamage> {};

TEST_P(DamagedMemo, OnlyThatMemoIsUnreadable) {
  const MemoDamage& c = GetParam();
  ScratchDir dir;
  fs::path dbf = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  fs::path fpt = copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  c.damage(dbf, fpt);
  auto t = Table::open(dbf, true);
  int notes = t->requireField("NOTES");
  Record r1 = t->record(1);
  auto err = r1.memoError(notes);
  ASSERT_TRUE(err) << c.what;
  EXPECT_NE(err->find(c.expected), std::string::npos) << c.what << ": " << *err;
  EXPECT_NE(err->find("record 1, field NOTES"), std::string::npos) << *err;
  try {
    r1.field(notes);
    ADD_FAILURE() << "field() did not throw";
  } catch (const XbaseError& e) {
    EXPECT_EQ(e.file(), c.memoFileNamed ? "calls.FPT" : "calls.dbf");
  }
  EXPECT_EQ(r1.field(t->requireField("CALL_ID")), Value(1.0));
  EXPECT_EQ(t->get(16, "NOTES"), Value("Margaret's shipment went to Steven, oops."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMemo,
    ::testing::Values(
        MemoDamage{"pointer past the end",
                   [](auto& d, auto&) { patchFile(d, kCallsNotes, le32(0x00FFFFFF)); },
                   "past the end of the memo file", true},
        MemoDamage{"pointer into the header", [](auto& d, auto&) { patchFile(d, kCallsNotes, le32(3)); },
                   "inside the memo file header", true},
        MemoDamage{
            "impossible length",
            [](auto&, auto& f) { patchFile(f, uint64_t(callsFirstBlock()) * 64 + 4, be32(0x7FFFFFF0)); },
            "more than the memo file holds", true},
        MemoDamage{"pointer into the middle of a text",
                   [](auto&, auto& f) { patchFile(f, uint64_t(callsFirstBlock()) * 64, be32(0x4E616E63)); },
                   "is not the start of a memo", true}),
    [](const ::testing::TestParamInfo<MemoDamage>& i) { return vxtest::caseName(i.param.what); });

TEST(DamagedMemo, TenDigitPointerThatIsNoNumber) {
  ScratchDir dir;
  fs::path dbf = copyFixture("dbf/dbase_f5.dbf", dir.path());
  copyFixture("dbf/dbase_f5.fpt", dir.path());
  auto probe = Table::open(dbf, true);
  const FieldDef& f = probe->fields()[static_cast<size_t>(probe->requireField("OBSE"))];
  uint64_t at =
      probe->info().headerLength + uint64_t(probe->info().recordLength) + static_cast<uint64_t>(f.offset);
  probe.reset();
  patchFile(dbf, at, "   12ab   ");
  auto t = Table::open(dbf, true);
  auto err = t->record(2).memoError(t->requireField("OBSE"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("dbase_f5.dbf: record 2, field OBSE: memo pointer '   12ab   ' is not a block number"),
            std::string::npos)
      << *err;
}

TEST(DamagedMemo, DamagedMemoHeaderLeavesTheOtherFieldsReadable) {
  const std::vector<std::pair<std::function<void(const fs::path&)>, const char*>> cases = {
      {[](const fs::path& f) { writeFile(f, readFile(f).substr(0, 100)); }, "too short for its header"},
      {[](const fs::path& f) { patchFile(f, 6, std::string(2, '\0')); }, "block size of 0"},
  };
  for (const auto& [damage, expected] : cases) {
    ScratchDir dir;
    fs::path dbf = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
    fs::path fpt = copyFixture("dbf/foxprodb/calls.FPT", dir.path());
    damage(fpt);
    auto t = Table::open(dbf, true);
    EXPECT_NE(t->memoProblem().find(expected), std::string::npos) << t->memoProblem();
    EXPECT_NE(t->memoProblem().find("calls.FPT"), std::string::npos) << t->memoProblem();
    EXPECT_TRUE(t->record(1).memoError(t->requireField("NOTES")));
    EXPECT_EQ(t->get(16, "CALL_ID"), Value(16.0));
  }
}

TEST(DamagedMemo, DbtPointersAndLengths) {
  ScratchDir dir;
  // dBASE III: pointer past the end of the file.
  fs::path a = copyFixture("dbf/dbase_83.dbf", dir.path());
  fs::path adbt = copyFixture("dbf/dbase_83.dbt", dir.path());
  {
    auto t = Table::open(a, true);
    const FieldDef& f = t->fields()[static_cast<size_t>(t->requireField("DESC"))];
    uint64_t at = t->info().headerLength + static_cast<uint64_t>(f.offset);
    t.reset();
    patchFile(a, at, "     99999");
  }
  auto ta = Table::open(a, true);
  auto err = ta->record(1).memoError(ta->requireField("DESC"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("dbase_83.dbt"), std::string::npos) << *err;
  EXPECT_NE(err->find("past the end"), std::string::npos) << *err;
  EXPECT_FALSE(ta->record(2).memoError(ta->requireField("DESC")));
  // A text without its 0x1A end runs to the end of the file, no further.
  std::string bytes = readFile(adbt);
  for (char& ch : bytes)
    if (ch == '\x1A') ch = ' ';
  writeFile(adbt, bytes);
  auto tb = Table::open(a, true);
  EXPECT_FALSE(tb->record(2).memoError(tb->requireField("DESC")));
  // dBASE IV: a block length below its own 8 header bytes.
  fs::path c = copyFixture("dbf/dbase_8b.dbf", dir.path());
  fs::path cdbt = copyFixture("dbf/dbase_8b.dbt", dir.path());
  patchFile(cdbt, 512 + 4, le32(3));
  auto tc = Table::open(c, true);
  err = tc->record(1).memoError(tc->requireField("MEMO"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("impossible length 3"), std::string::npos) << *err;
  EXPECT_EQ(tc->get(2, "MEMO"), Value("Second memo"));
}

}  // namespace

namespace {

// calls.dbf: 16 records of 283 bytes after a header of 488, then the end-of-file mark.
const uint64_t kCallsEnd = 488 + 16 * 283;

// Whole records past the count with no index to vouch for them: an append killed before it
// counted its record. The table opens for writing, says so, and the first change cuts them
// away before it writes, so that the new record lands where the leftover stood.
TEST(UnfinishedAppend, IsCutAwayByTheFirstChangeWithANotice) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  const std::string sound = readFile(p);
  std::string bytes = sound.substr(0, kCallsEnd) + sound.substr(488, 2 * 283) + "\x1A";
  writeFile(p, bytes);
  {
    auto t = Table::open(p);
    EXPECT_EQ(t->damage(), "");
    EXPECT_EQ(t->unfinishedAppend(), 2u);
    EXPECT_NE(t->unfinishedAppendNotice().find("2 records after the 16 its header counts"), std::string::npos)
        << t->unfinishedAppendNotice();
    EXPECT_EQ(readFile(p), bytes);  // opening writes nothing
    EXPECT_EQ(t->append({}), 17u);
    auto notices = t->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("cut away"), std::string::npos) << notices[0];
  }
  const std::string after = readFile(p);
  EXPECT_EQ(after.size(), kCallsEnd + 283 + 1);
  EXPECT_EQ(after.substr(488, 16 * 283), sound.substr(488, 16 * 283));
}

// A single append killed in the middle of writing its record (the kernel cuts a write to a
// file between two pages): part of a record, no end-of-file mark. The table opens, and the
// first change cuts the torn record away. Part of a record after the mark stays damage.
TEST(UnfinishedAppend, ATornRecordIsCutAwayButBytesAfterTheMarkAreDamage) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  const std::string sound = readFile(p);
  for (size_t torn : {size_t(1), size_t(24), size_t(283)}) {
    SCOPED_TRACE("torn after " + std::to_string(torn) + " bytes");
    writeFile(p, sound.substr(0, kCallsEnd) + sound.substr(488, torn));
    {
      auto t = Table::open(p);
      EXPECT_EQ(t->damage(), "");
      EXPECT_EQ(t->unfinishedAppend(), 1u);
      EXPECT_EQ(t->append({}), 17u);
    }
    const std::string after = readFile(p);
    EXPECT_EQ(after.size(), kCallsEnd + 283 + 1);
    EXPECT_EQ(after.substr(488, 16 * 283), sound.substr(488, 16 * 283));
  }
  writeFile(p, sound.substr(0, kCallsEnd) + "\x1A" + sound.substr(488, 24));
  auto t = Table::open(p, true);
  EXPECT_NE(t->damage().find("25 bytes follow the 16 records"), std::string::npos) << t->damage();
}

// What our own bulk append leaves when it is killed before it publishes: staged records whose
// first carries the end-of-file mark in place of its flag. That is an unfinished append, not
// damage, and the next batch starts with the leftovers cut away.
TEST(UnfinishedAppend, AKilledBatchOfOursIsCutAwayByTheNextBatch) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  const std::string sound = readFile(p);
  std::string staged = sound.substr(488, 3 * 283);
  staged[0] = '\x1A';
  // Killed in the middle of writing its third record: that one is torn.
  writeFile(p, sound.substr(0, kCallsEnd) + staged.substr(0, 2 * 283 + 100));
  {
    auto t = Table::open(p);
    EXPECT_EQ(t->damage(), "");
    EXPECT_EQ(t->unfinishedAppend(), 3u);
    t->stageAppend({});
    EXPECT_EQ(t->publishAppends(), 1u);
    EXPECT_EQ(t->recordCount(), 17u);
    EXPECT_EQ(t->takeNotices().size(), 1u);
  }
  const std::string after = readFile(p);
  EXPECT_EQ(after.size(), kCallsEnd + 283 + 1);
  EXPECT_EQ(after.substr(488, 16 * 283), sound.substr(488, 16 * 283));
}

// The damage checks are a gate of the write paths, not only of the opening: a file that
// grows behind the table's back is not appended to, restructured or purged.
TEST(DamagedTable, WritePathsRefuseAFileThatNoLongerMatchesItsHeader) {
  const std::vector<std::pair<const char*, std::function<void(Table&)>>> writes = {
      {"append", [](Table& t) { t.append({}); }},
      {"set", [](Table& t) { t.set(1, "CALL_ID", Value(99.0)); }},
      {"add a field",
       [](Table& t) {
         t.addField({"EXTRA", 'C', 5});
       }},
      {"purge",
       [](Table& t) {
         t.setDeleted(1, true);
         t.purgeDeleted();
       }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
    copyFixture("dbf/foxprodb/calls.FPT", dir.path());
    auto t = Table::open(p);
    std::string grown = readFile(p) + std::string(100, 'x');
    writeFile(p, grown);
    EXPECT_THROW(write(*t), TableDamaged);
    EXPECT_EQ(readFile(p), grown);
  }
}

// Damage that leaves the counted records certain may be read, never written; damage that
// moves the records' places refuses even reading.
TEST(DamagedTable, ReadOnlyShowsWhatIsCertainAndWritingIsRefused) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.dbf", dir.path());
  copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  writeFile(p, readFile(p) + "junk");
  const std::string damaged = readFile(p);
  {
    auto t = Table::open(p, true);
    EXPECT_NE(t->damage().find("5 bytes follow the 16 records"), std::string::npos) << t->damage();
    EXPECT_EQ(t->get(16, "NOTES"), Value("Margaret's shipment went to Steven, oops."));
  }
  try {
    Table::open(p);
    ADD_FAILURE() << "opened for writing";
  } catch (const TableDamaged& e) {
    EXPECT_EQ(std::string(e.what()).rfind("calls.dbf is damaged: 5 bytes follow", 0), 0u) << e.what();
  }
  patchFile(p, 8, le16(488 - 32));
  EXPECT_THROW(Table::open(p, true), TableDamaged);
  EXPECT_EQ(readFile(p).size(), damaged.size());
}

}  // namespace
