// Reading tables that other programs wrote: structure and values of every fixture table.
// Expected values come from the files' own renderings (FoxBin2Prg .db2) and from
// python3-dbfread, not from this engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "table_util.h"
#include "xbase/file_case.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using vx::xbase::test::fixture;
using vx::xbase::test::ScratchDir;

namespace {

// Julian day number plus the elapsed fraction of the day, the form in which date-times are
// expected as numbers here. 13:35:39 is 48939 seconds and adds about 0.56642. One second is about
// 0.0000116, more than the 1e-6 the value test tolerates, so being off by a second shows.
double dayTime(int y, int m, int d, int hh, int mm, int ss) {
  return Date::fromYmd(y, m, d).jdn + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Works on its own copy, and asks empty() first because back() on an empty string is undefined; a
// string of nothing but blanks ends up empty.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// What a table must report once opened. The lengths are those stored in the header: 59 fields give
// 32 + 59 * 32 + 1 = 1921, and a Visual FoxPro table adds 263 bytes for its backlink (145 fields:
// 4936). PYACFL.DBF stores 674 where that sum gives 673, so the expected length is the stored one,
// not a computed one.
struct Structure {
  const char* file;
  uint8_t version;
  uint32_t records;
  size_t fields;
  uint16_t headerLength, recordLength;
  uint32_t memoBlockSize;  // 0: no memo file
};

class FixtureStructure : public ::testing::TestWithParam<Structure> {};

// Compares the header first, then decodes each record two ways, through field() and through
// appendText(), which must agree.
TEST_P(FixtureStructure, HeaderAndFieldsAsStored) {
  const Structure& s = GetParam();
  // The second argument opens the table read-only, so the fixtures stay as they are.
  auto t = Table::open(fixture(s.file), true);
  EXPECT_EQ(t->info().version, s.version);
  EXPECT_EQ(t->recordCount(), s.records);
  EXPECT_EQ(t->fields().size(), s.fields);
  EXPECT_EQ(t->info().headerLength, s.headerLength);
  EXPECT_EQ(t->info().recordLength, s.recordLength);
  EXPECT_EQ(t->memoBlockSize(), s.memoBlockSize);
  // A memo path and a nonzero block size must come together; the table's own account of the
  // problem is printed when they don't.
  EXPECT_EQ(t->memoPath().has_value(), s.memoBlockSize != 0) << t->memoProblem();
  // Byte 0 of a record is its deletion mark, so the first field starts at 1 and each next one
  // where the last ended, without gaps.
  int offset = 1;
  for (const auto& f : t->fields()) {
    EXPECT_EQ(f.offset, offset) << f.name;
    offset += f.length;
  }
  // Every field of every record decodes (memo files present: no memo errors).
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    Record rec = t->record(r);
    for (size_t i = 0; i < t->fields().size(); ++i) {
      // memoError() tells beforehand whether field() can read the memo. Where a memo file is
      // expected, an error fails the test; with a block size of 0 the field is just passed over.
      auto err = rec.memoError(static_cast<int>(i));
      if (s.memoBlockSize) {
        EXPECT_FALSE(err) << *err;
      }
      if (!err) {
        Value v = rec.field(static_cast<int>(i));
        // Index keys take texts through appendText: the same bytes.
        std::string text = "<";
        rec.appendText(static_cast<int>(i), text);
        // The leading < shows that appendText adds to what is already there: a text "ab" gives
        // "<ab", while a number or a date leaves "<" alone.
        EXPECT_EQ(text, v.isChar() ? "<" + v.str() : "<") << t->fields()[i].name;
      }
    }
  }
}

// googletest wants unique case names of letters, digits and underscores, so the paths go through
// caseName. polygon.dbf is the edge case without fields: 33 header bytes, and records that are
// just the deletion mark.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureStructure,
    ::testing::Values(Structure{"dbf/dbase_f5.dbf", 0xF5, 975, 59, 1921, 969, 64},
                      Structure{"dbf/dbase_30.dbf", 0x30, 34, 145, 4936, 3907, 64},
                      Structure{"dbf/dbase_31.dbf", 0x31, 77, 11, 648, 95, 0},
                      Structure{"dbf/dbase_32.dbf", 0x32, 1, 2, 360, 252, 0},
                      Structure{"dbf/dbase_83.dbf", 0x83, 67, 15, 513, 805, 512},
                      Structure{"dbf/dbase_8b.dbf", 0x8B, 10, 6, 225, 160, 512},
                      Structure{"dbf/dbase_03.dbf", 0x03, 14, 31, 1025, 590, 0},
                      Structure{"dbf/foxprodb/calls.dbf", 0x30, 16, 6, 488, 283, 64},
                      Structure{"dbf/foxprodb/contacts.dbf", 0x30, 5, 29, 1224, 1845, 64},
                      Structure{"dbf/foxprodb/FOXPRO-DB-TEST.DBC", 0x30, 58, 8, 552, 165, 64},
                      Structure{"dbf/polygon.dbf", 0x03, 1, 0, 33, 1, 0},
                      Structure{"DBFFile/vfp9_30_memo.dbf", 0x30, 3, 6, 488, 51, 64},
                      Structure{"DBFFile/vfp9_memo_bs1.dbf", 0x30, 5, 2, 360, 15, 1},
                      Structure{"DBFFile/vfp9_30.dbf", 0x30, 3, 6, 488, 60, 0},
                      Structure{"DBFFile/PYACFL.DBF", 0x03, 45, 20, 674, 94, 0},
                      Structure{"foxbin2prg/fb2p_free.dbf", 0x32, 4, 19, 904, 249, 64},
                      Structure{"foxbin2prg/fb2p_dbf.dbf", 0x31, 5, 5, 456, 52, 64},
                      Structure{"foxbin2prg/test_report.frx", 0x30, 8, 75, 2696, 229, 64},
                      Structure{"foxbin2prg/fb2p_foxuser.lbx", 0x30, 11, 75, 2696, 229, 64},
                      Structure{"foxbin2prg/encuestas.dbf", 0x30, 2, 5, 456, 61, 0},
                      Structure{"go-foxpro-dbf/testdata/TEST.DBF", 0x30, 4, 13, 712, 127, 64},
                      Structure{"go-foxpro-dbf/testdata/dbase_03.dbf", 0x03, 77, 11, 648, 95, 0}),
    [](const ::testing::TestParamInfo<Structure>& i) { return vxtest::caseName(i.param.file); });

// One field of one record. The kind of the expected value counts as well as its content:
// Value(1.0) does not match a text "1", and texts of fixed width carry their trailing blanks.
struct Spot {
  const char* file;
  uint32_t recno;
  const char* field;
  Value expected;
};

class FixtureValues : public ::testing::TestWithParam<Spot> {};

TEST_P(FixtureValues, FieldReadsAsTheOtherReadersSay) {
  const Spot& s = GetParam();
  auto t = Table::open(fixture(s.file), true);
  Value v = t->get(s.recno, s.field);
  // Ends the test on a wrong kind, so the numeric comparison below is reached with two numbers.
  ASSERT_EQ(v.kind(), s.expected.kind()) << s.field;
  // Numbers get a tolerance because date-times and most decimal fractions are not exact in a
  // double; the other kinds must be equal.
  if (v.isNum()) EXPECT_NEAR(v.num(), s.expected.num(), 1e-6);
  else EXPECT_EQ(v, s.expected);
}

Date d(int y, int m, int dd) { return Date::fromYmd(y, m, dd); }

// High bytes are spelled as hex escapes because texts come back in the bytes of the file, not
// converted to another encoding. An empty date is expected as the default Date, and an empty memo
// as an empty text, not as null.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureValues,
    ::testing::Values(
        // FoxPro 2.x, 10-digit memo pointers.
        Spot{"dbf/dbase_f5.dbf", 1, "NF", Value(1.0)},
        Spot{"dbf/dbase_f5.dbf", 1, "NOM", Value("joan-ramon          ")},
        Spot{"dbf/dbase_f5.dbf", 1, "DATN", Value(d(1951, 1, 13))},
        Spot{"dbf/dbase_f5.dbf", 975, "NOM", Value("ant\x95nia             ")},
        Spot{"dbf/dbase_f5.dbf", 1, "OBSE", Value("")},
        // VFP memos.
        Spot{"dbf/dbase_30.dbf", 34, "DESCRIP", Value("This is a bit of a description for the photo")},
        Spot{"dbf/dbase_30.dbf", 1, "ACQVALUE", Value(0.0)},
        Spot{"dbf/dbase_30.dbf", 34, "CATDATE", Value(d(2007, 2, 12))},
        Spot{"dbf/foxprodb/calls.dbf", 1, "CALL_ID", Value(1.0)},
        Spot{"dbf/foxprodb/calls.dbf", 1, "CALL_DATE", Value(dayTime(1994, 11, 21, 13, 35, 39))},
        Spot{"dbf/foxprodb/calls.dbf", 1, "NOTES",
             Value("Nancy told me about their blends. Thinking about it. Should call back later.")},
        Spot{"dbf/foxprodb/calls.dbf", 16, "NOTES", Value("Margaret's shipment went to Steven, oops.")},
        Spot{
            "DBFFile/vfp9_30_memo.dbf", 1, "MEMO",
            Value(
                "Memo of record 1. Which needs to be very long to be bigger than 64 bytes and take 2 memo blocks")},
        Spot{"DBFFile/vfp9_30_memo.dbf", 1, "NUM", Value(999.5)},
        Spot{"DBFFile/vfp9_memo_bs1.dbf", 1, "NOTES", Value("Some notes here\r\n")},
        Spot{"DBFFile/vfp9_memo_bs1.dbf", 5, "NOTES", Value(" ")},
        // dBASE III DBT: the text ends at 0x1A.
        Spot{"dbf/dbase_83.dbf", 67, "DESC",
             Value("This tin is filled with a tempting trio of crunchy pleasures that can be enjoyed by "
                   "themselves or dunked into fresh cup of coffee. Our perennial favorite Biscotti di "
                   "Divine returns, chockfull of toasted almonds, flavored with a hint of cinnamon, and "
                   "half dipped into bittersweet chocolate. Two new twice-baked delights make their debut "
                   "this season; Heavenly Chocolate Hazelnut and Golden Orange Pignoli. 16 biscotti are "
                   "packed in a tin.  (1Lb. 2oz.)")},
        Spot{"dbf/dbase_83.dbf", 67, "PRICE", Value(29.75)},
        Spot{"dbf/dbase_83.dbf", 1, "TAXABLE", Value(true)},
        // dBASE IV DBT: the length in the block header counts its 8 bytes.
        Spot{"dbf/dbase_8b.dbf", 1, "MEMO", Value("First memo\r\n")},
        Spot{"dbf/dbase_8b.dbf", 1, "FLOAT", Value(1.23456789012345678)},
        // Currency, integer, double, datetime.
        Spot{"dbf/dbase_31.dbf", 77, "UNITPRICE", Value(13.0)},
        Spot{"dbf/dbase_31.dbf", 77, "PRODUCTID", Value(77.0)},
        Spot{"dbf/dbase_31.dbf", 1, "DISCONTINU", Value(false)},
        Spot{"go-foxpro-dbf/testdata/dkeza.dbf", 1, "CURR", Value(1234567890.1234)},
        Spot{"go-foxpro-dbf/testdata/dkeza.dbf", 1, "NUMBER", Value(8027846523.0)},
        Spot{"go-foxpro-dbf/testdata/dkeza.dbf", 1, "DTIME", Value(dayTime(2016, 11, 14, 9, 10, 44))},
        Spot{"DBFFile/vfp9_30.dbf", 1, "FIELD5", Value(2500.55)},
        Spot{"DBFFile/vfp9_30.dbf", 1, "FIELD4", Value(17000000000.0)},
        Spot{"DBFFile/vfp9_30.dbf", 1, "FIELD6", Value(true)},
        // Varchar: the length VFP keeps in the slot's last byte (FB2P_FREE.DB2 shows it).
        Spot{"foxbin2prg/fb2p_free.dbf", 2, "VAR_CHAR", Value("var char 6.\xe1\xe9\xed\xf3\xfa\xdc\xd1")},
        Spot{"dbf/dbase_32.dbf", 1, "NAME", Value("Bad Meets Evil")},
        Spot{
            "foxbin2prg/fb2p_free.dbf", 2, "NOTAS",
            Value(
                "6.notas TXT.\r\n\xe1\xe9\xed\xf3\xfa\xc4\xcb\xcf\xd6\xdc\xd1\xf1\xe4\xeb\xef\xf6\xfc.\r\n^Fin\xc7\xe7")},
        Spot{"foxbin2prg/fb2p_free.dbf", 2, "MONEDA", Value(12345.6786)},
        Spot{"foxbin2prg/fb2p_free.dbf", 1, "FECHA", Value(Date{})},
        // A dBASE year byte of 114 is 2014.
        Spot{"DBFFile/PYACFL.DBF", 1, "AFCRDA", Value(d(1991, 4, 15))}),
    [](const ::testing::TestParamInfo<Spot>& i) {
      // The same file appears several times, calls.dbf for one, so record number and field join
      // the path to keep the names unique.
      return vxtest::caseName(std::string(i.param.file) + "_" + std::to_string(i.param.recno) + "_" +
                              i.param.field);
    });

// The header keeps the year in a single byte. Counted from 1900, 114 gives 2014; lastUpdateYear
// must be a full year for both kinds of table.
TEST(TableRead, HeaderDateFollowsBothYearConventions) {
  auto vfp = Table::open(fixture("dbf/foxprodb/calls.dbf"), true);
  EXPECT_EQ(vfp->info().lastUpdateYear, 2015);
  auto dbase = Table::open(fixture("DBFFile/PYACFL.DBF"), true);
  EXPECT_EQ(dbase->info().lastUpdateYear, 2014);
}

// Flag 0x02 says that the table has a memo file. The deletion mark is asked both of the table and
// of a loaded record, and the two must agree.
TEST(TableRead, FlagsCodePageAndDeletionMarks) {
  auto t = Table::open(fixture("DBFFile/vfp9_30_memo.dbf"), true);
  EXPECT_EQ(t->info().tableFlags, 0x02);
  EXPECT_EQ(t->info().codePage, 0x03);
  EXPECT_FALSE(t->isDeleted(1));
  EXPECT_TRUE(t->isDeleted(2));
  EXPECT_TRUE(t->record(2).deleted());
  // Marked records read like any other.
  EXPECT_EQ(t->get(2, "MEMO"), Value("Memo of record 2"));
}

TEST(TableRead, TablesWithoutEndMarkAndAutoincrement) {
  auto t = Table::open(fixture("dbf/dbase_31.dbf"), true);  // ends right after the last record
  // Record 77 is the last one, so its bytes reach to the very end of the file.
  EXPECT_EQ(t->get(77, "PRODUCTNAM").str().substr(0, 12), "Original Fra");
  const FieldDef& id = t->fields()[static_cast<size_t>(t->requireField("PRODUCTID"))];
  // Masked, so that other flag bits of the field do not matter here.
  EXPECT_EQ(id.flags & 0x08, 0x08);
}

// raw() gives the stored bytes and field() the decoded value: a FoxPro 2.x memo pointer is ten
// characters of text, a Visual FoxPro date-time eight bytes.
TEST(TableRead, RawBytesOfDateTimeAndMemoPointers) {
  auto t = Table::open(fixture("dbf/dbase_f5.dbf"), true);
  // Record 2, since the OBSE of record 1 is empty and would give no text to compare.
  Record r = t->record(2);
  int obse = t->requireField("OBSE");
  EXPECT_EQ(r.raw(obse).size(), 10u);
  // Has to hold before the optional is dereferenced on the next line.
  ASSERT_TRUE(r.memoBlock(obse));
  EXPECT_GT(*r.memoBlock(obse), 0u);
  EXPECT_EQ(rtrim(r.field(obse).str()).substr(0, 12), "El meu pare.");
  auto calls = Table::open(fixture("dbf/foxprodb/calls.dbf"), true);
  EXPECT_EQ(calls->record(1).raw(calls->requireField("CALL_DATE")).size(), 8u);
}

// The table opens without its memo file and keeps the reason in memoProblem(). The damage stays
// with the memo fields: memoError() names the file that was looked for, field() throws for DESC,
// and ID still decodes.
TEST(TableRead, MissingMemoFileLeavesTheRestReadable) {
  auto t = Table::open(fixture("dbf/dbase_83_missing_memo.dbf"), true);
  EXPECT_FALSE(t->memoPath());
  EXPECT_NE(t->memoProblem().find("not found"), std::string::npos);
  Record r = t->record(1);
  int desc = t->requireField("DESC");
  ASSERT_TRUE(r.memoError(desc));
  EXPECT_NE(r.memoError(desc)->find("dbase_83_missing_memo.dbt"), std::string::npos);
  EXPECT_THROW(r.field(desc), XbaseError);
  EXPECT_EQ(t->get(1, "ID"), Value(87.0));
}

TEST(TableRead, UnsupportedVersionsAreRefusedByName) {
  for (const char* f : {"dbf/dbase_02.dbf", "dbf/dbase_8c.dbf"}) {
    // Caught by hand rather than with EXPECT_THROW because the contents count: file() is the bare
    // file name without directories, and problem() holds the reason.
    try {
      Table::open(fixture(f), true);
      ADD_FAILURE() << f << " opened";
    } catch (const XbaseError& e) {
      EXPECT_EQ(e.file(), fs::path(f).filename().string());
      EXPECT_NE(e.problem().find("not supported"), std::string::npos) << e.what();
    }
  }
}

TEST(TableRead, EveryFixtureTableOpensOrIsRefusedCleanly) {
  // Any table-like file: opens and decodes every field, or gives an XbaseError.
  std::set<std::string> tableExt = {".dbf", ".dbc", ".frx", ".lbx"};
  int opened = 0;
  for (const auto& e : fs::recursive_directory_iterator(fixture(""))) {
    std::string ext = e.path().extension().string();
    // tolower is undefined for a negative char, hence the step through unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!e.is_regular_file() || !tableExt.count(ext)) continue;
    // Exceptions of other types are not caught here, so one of them fails the test.
    try {
      auto t = Table::open(e.path(), true);
      ++opened;
      for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        Record rec = t->record(r);
        for (size_t i = 0; i < t->fields().size(); ++i) {
          // Passed over, since field() would throw and the catch below would end the walk of this
          // table at its first unreadable memo.
          if (rec.memoError(static_cast<int>(i))) continue;
          (void)rec.field(static_cast<int>(i));
        }
      }
    } catch (const XbaseError& err) {
      EXPECT_FALSE(err.file().empty()) << err.what();
    }
  }
  // A floor on the count keeps the sweep from passing when it finds few tables or refuses most of
  // them.
  EXPECT_GT(opened, 30);
}

// Walks refill one record and one value per field: every fixture table, read forward and then
// backward into the same ones (long texts followed by short, memos by empty memos, a record
// whose memos were read ahead by the next), reads exactly what fresh reads give, and a memo
// that cannot be read throws alike and leaves its value empty.
TEST(TableRead, RefilledRecordsAndValuesReadAsFreshOnes) {
  std::set<std::string> tableExt = {".dbf", ".dbc", ".frx", ".lbx"};
  int walked = 0, memoFailures = 0;
  for (const auto& e : fs::recursive_directory_iterator(fixture(""))) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!e.is_regular_file() || !tableExt.count(ext)) continue;
    // Declared outside the try because the walk below goes on using it.
    std::unique_ptr<Table> t;
    try {
      t = Table::open(e.path(), true);
    } catch (const XbaseError&) {
      continue;  // refused tables are the test above's
    }
    // An empty table has no record 1, and record(1) below would throw.
    if (t->recordCount() == 0) continue;
    ++walked;
    const int n = static_cast<int>(t->fields().size());
    // Three records give 1 2 3 3 2 1, so the last one is also read twice in a row.
    std::vector<uint32_t> recnos;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) recnos.push_back(r);
    // r is unsigned, but the loop ends at 0 before it could wrap.
    for (uint32_t r = t->recordCount(); r >= 1; --r) recnos.push_back(r);
    // rec and values are reused through the whole walk of a table, while fresh is built anew at
    // each step to compare them with.
    Record rec = t->record(1);
    // Seeded with a long text, so that leftovers of an earlier value would show from the first
    // read on.
    std::vector<Value> values(static_cast<size_t>(n), Value("a text longer than most fields hold"));
    for (size_t step = 0; step < recnos.size(); ++step) {
      const uint32_t r = recnos[step];
      t->read(r, rec);
      // Every third step loads the memos ahead, the others leave them to field(). With four
      // records, steps 1, 4 and 7 hit records 2, 4 and 1, so records with and without loaded memos
      // follow each other in the same rec.
      if (step % 3 == 1) rec.loadMemos();
      const Record fresh = t->record(r);
      ASSERT_EQ(rec.recno(), r);
      ASSERT_EQ(rec.bytes(), fresh.bytes()) << e.path() << " record " << r;
      for (int i = 0; i < n; ++i) {
        Value& v = values[static_cast<size_t>(i)];
        // Stays empty when the fresh read throws; the message caught then is what the refilled
        // read has to repeat.
        std::optional<Value> want;
        std::string error;
        try {
          want = fresh.field(i);
        } catch (const XbaseError& err) {
          error = err.what();
        }
        if (!want) {
          ++memoFailures;
          // The refilled read must fail with the same message and reset v to null, so that the
          // previous record's value cannot be taken for this one's.
          try {
            rec.field(i, v);
            ADD_FAILURE() << e.path() << " record " << r << " field " << i << " read despite " << error;
          } catch (const XbaseError& err) {
            EXPECT_EQ(std::string(err.what()), error);
            EXPECT_TRUE(v.isNull());
          }
          continue;
        }
        rec.field(i, v);
        ASSERT_EQ(v.kind(), want->kind()) << e.path() << " record " << r << " field " << i;
        // NaN does not equal itself, so a NaN is matched with isnan on both sides. If want alone
        // is NaN, the EXPECT_EQ fails as it should.
        if (v.isNum() && std::isnan(v.num())) EXPECT_TRUE(std::isnan(want->num()));
        else EXPECT_EQ(v, *want) << e.path() << " record " << r << " field " << i;
      }
    }
  }
  EXPECT_GT(walked, 30);
  EXPECT_GT(memoFailures, 0);  // the damaged fixtures are among them
}

// Two numberings meet here: records count from 1, so 0 is refused like a number past the end,
// while fields count from 0, so index 1 is the second field.
TEST(TableRead, RecordNumbersOutOfRangeAndUnknownFields) {
  auto t = Table::open(fixture("dbf/foxprodb/types.dbf"), true);
  EXPECT_THROW(t->record(0), XbaseError);
  EXPECT_THROW(t->record(3), XbaseError);
  EXPECT_THROW(t->get(1, "NOPE"), XbaseError);
  EXPECT_EQ(t->fieldIndex("contact_t2"), 1);
  EXPECT_THROW(t->set(1, 1, Value("x")), XbaseError);  // read-only
}

// The result is the path as spelled on disk, not as asked for, because the caller has to open that
// very file.
TEST(FileCase, FindsCompanionFilesInAnyLetterCase) {
  ScratchDir dir;
  vx::xbase::test::writeFile(dir / "calls.FPT", "x");
  vx::xbase::test::writeFile(dir / "Exact.fpt", "x");
  EXPECT_EQ(findFileNoCase(dir.path(), "calls.fpt"), dir / "calls.FPT");
  EXPECT_EQ(findFileNoCase(dir.path(), "CALLS.FPT"), dir / "calls.FPT");
  EXPECT_EQ(findFileNoCase(dir.path(), "Exact.fpt"), dir / "Exact.fpt");
  EXPECT_FALSE(findFileNoCase(dir.path(), "calls.cdx"));
  // A directory that does not exist gives no result rather than an exception.
  EXPECT_FALSE(findFileNoCase(dir / "missing", "calls.fpt"));
  fs::create_directory(dir / "sub.fpt");
  EXPECT_FALSE(findFileNoCase(dir.path(), "SUB.FPT"));  // directories are not files
}

// The two copies differ in letter case in both stem and extension, so the memo file cannot be
// found by swapping the extension alone.
TEST(FileCase, TableFindsItsMemoFileInAnyCase) {
  ScratchDir dir;
  vx::xbase::test::copyFixture("dbf/foxprodb/calls.dbf", dir.path(), "Calls.DBF");
  vx::xbase::test::copyFixture("dbf/foxprodb/calls.FPT", dir.path(), "cALLS.fPt");
  auto t = Table::open(dir / "Calls.DBF", true);
  ASSERT_TRUE(t->memoPath()) << t->memoProblem();
  EXPECT_EQ(t->memoPath()->filename(), "cALLS.fPt");
  // Reading a text through the memo proves that the file found is also the one in use.
  EXPECT_EQ(t->get(16, "NOTES"), Value("Margaret's shipment went to Steven, oops."));
  // The table itself is found without regard to case as well.
  auto again = Table::open(dir / "calls.dbf", true);
  // The first table is still open at this point; both are opened read-only.
  EXPECT_EQ(again->recordCount(), 16u);
}

}  // namespace
