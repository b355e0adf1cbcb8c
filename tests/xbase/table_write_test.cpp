// Creating tables, appending and changing records: the bytes written, what reads back, and
// the order of listener calls and writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "table_util.h"
#include "xbase/number_format.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

std::vector<FieldSpec> sampleFields() {
  return {{"name", 'C', 10, 0}, {"amount", 'N', 8, 2}, {"ok", 'L', 1, 0},  {"born", 'D', 8, 0},
          {"notes", 'M', 4, 0}, {"count", 'I', 4, 0},  {"pic", 'G', 4, 0}, {"rate", 'F', 6, 1}};
}

// Starts at the highest byte, the last one stored, and shifts down: D6 FF FF FF gives 0xFFFFFFD6.
// The cast to uint8_t keeps a negative char from spreading its sign over the upper bits.
uint32_t le32At(const std::string& s, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[off + static_cast<size_t>(i)]);
  return v;
}
// The memo file stores its numbers high byte first, unlike the table: 00 00 00 0E gives 14.
uint32_t be32At(const std::string& s, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[off + static_cast<size_t>(i)]);
  return v;
}

TEST(TableCreate, WritesAVisualFoxProHeaderOthersRead) {
  ScratchDir dir;
  auto t = Table::create(dir / "new.dbf", sampleFields());
  ASSERT_TRUE(t->memoPath());
  EXPECT_EQ(t->memoPath()->filename(), "new.fpt");
  // Closes the table, so that the bytes read below are those of the finished files.
  t.reset();

  std::string b = readFile(dir / "new.dbf");
  const size_t n = 8;
  // 32 bytes of header, 32 for each field, the 0x0D terminator, the 263-byte backlink and the end
  // mark: 553 for eight fields.
  ASSERT_EQ(b.size(), 32 + 32 * n + 1 + 263 + 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x30);
  EXPECT_EQ(le32At(b, 4), 0u);  // no records
  // The header length leaves out the end mark: 552, stored low byte first as 28 02.
  EXPECT_EQ(static_cast<uint8_t>(b[8]) | (static_cast<uint8_t>(b[9]) << 8), 32 + 32 * n + 1 + 263);
  // The leading 1 is the deletion mark, which counts as part of the record: 46 in all.
  EXPECT_EQ(static_cast<uint8_t>(b[10]) | (static_cast<uint8_t>(b[11]) << 8),
            1 + 10 + 8 + 1 + 8 + 4 + 4 + 4 + 6);
  EXPECT_EQ(static_cast<uint8_t>(b[28]), 0x02);                        // memo, no index yet
  EXPECT_EQ(static_cast<uint8_t>(b[29]), 0x03);                        // Windows-1252
  EXPECT_GE(static_cast<uint8_t>(b[2]), 1);                            // a real month
  EXPECT_EQ(b.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));  // upper case, NUL padded
  EXPECT_EQ(b[32 + 11], 'C');
  // Displacements count from the deletion mark at 0, so the first field is at 1 and the second at
  // 1 + 10 = 11.
  EXPECT_EQ(le32At(b, 32 + 12), 1u);  // displacement
  EXPECT_EQ(le32At(b, 64 + 12), 11u);
  EXPECT_EQ(b[32 + 32 * n], '\x0D');
  EXPECT_EQ(b.substr(33 + 32 * n, 263), std::string(263, '\0'));  // free table backlink
  EXPECT_EQ(b.back(), '\x1A');

  std::string m = readFile(dir / "new.fpt");
  ASSERT_EQ(m.size(), 512u);
  // The memo header takes 512 bytes, which is 8 blocks of 64, so the first text goes to block 8.
  EXPECT_EQ(be32At(m, 0), 8u);  // first free block
  EXPECT_EQ(static_cast<uint8_t>(m[6]) << 8 | static_cast<uint8_t>(m[7]), 64);
}

TEST(TableCreate, NoMemoFileWithoutMemoFieldsAndBadSpecsRefused) {
  ScratchDir dir;
  auto t = Table::create(dir / "plain.dbf", {{"a", 'C', 5, 0}});
  EXPECT_FALSE(t->memoPath());
  EXPECT_EQ(t->info().tableFlags, 0);
  EXPECT_FALSE(fs::exists(dir / "plain.fpt"));
  // Each entry breaks one rule: no fields, an empty name, 11 characters where the name slot holds
  // 10 and a NUL, a leading digit, a blank inside. Then come widths of 0 and 255 for C and 21 for
  // N, 4 decimals in a width of 5 (0.1234 needs 6), an unknown type, and two names that differ
  // just in case, which would be equal once stored in upper case.
  const std::vector<std::vector<FieldSpec>> bad = {
      {},
      {{"", 'C', 5, 0}},
      {{"toolongname", 'C', 5, 0}},
      {{"1abc", 'C', 5, 0}},
      {{"a b", 'C', 5, 0}},
      {{"a", 'C', 0, 0}},
      {{"a", 'C', 255, 0}},
      {{"a", 'N', 21, 0}},
      {{"a", 'N', 5, 4}},
      {{"a", 'X', 5, 0}},
      {{"a", 'C', 5, 0}, {"A", 'N', 3, 0}},
  };
  for (const auto& specs : bad) EXPECT_THROW(Table::create(dir / "bad.dbf", specs), XbaseError);
}

// Writes in an inner scope, so that the table is closed and the checks see what a second open
// reads from disk.
TEST(TableWrite, ValuesRoundTripAndAreStoredAsFoxProStoresThem) {
  ScratchDir dir;
  {
    auto t = Table::create(dir / "rt.dbf", sampleFields());
    // Pairs of field index and value. Field 6 is left out on purpose and must read back as an
    // empty text.
    uint32_t r = t->append({{0, Value("Alpha")},
                            {1, Value(3.14159)},
                            {2, Value(true)},
                            {3, Value(Date::fromYmd(2024, 1, 31))},
                            {4, Value("two\r\nlines")},
                            {5, Value(-42)},
                            {7, Value(2.25)}});
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(t->appendBlank(), 2u);
    // Longer than the field: the text is cut to ten characters, not refused.
    t->set(2, "name", Value("a value longer than ten"));
    t->set(2, "amount", Value(-0.005));
    EXPECT_EQ(t->recordCount(), 2u);
  }
  auto t = Table::open(dir / "rt.dbf");
  Record r1 = t->record(1), r2 = t->record(2);
  EXPECT_EQ(r1.field(0), Value("Alpha     "));
  // Numbers are stored as text, right-aligned in the field's width, here 8 with 2 decimals.
  EXPECT_EQ(r1.raw(1), "    3.14");
  EXPECT_EQ(r1.raw(2), "T");
  EXPECT_EQ(r1.raw(3), "20240131");
  EXPECT_EQ(r1.field(3), Value(Date::fromYmd(2024, 1, 31)));
  EXPECT_EQ(r1.field(4), Value("two\r\nlines"));
  // -42 in two's complement is 0xFFFFFFD6, stored low byte first.
  EXPECT_EQ(r1.raw(5), std::string("\xD6\xFF\xFF\xFF", 4));
  EXPECT_EQ(r1.field(5), Value(-42.0));
  EXPECT_EQ(r1.raw(7), "   2.3");  // F like N, half away from zero
  EXPECT_EQ(r1.field(6), Value(""));
  // The blank record: blanks, zero pointers and integers; then the changed fields.
  EXPECT_EQ(r2.field(0), Value("a value lo"));
  EXPECT_EQ(r2.raw(1), "   -0.01");
  EXPECT_EQ(r2.raw(2), " ");
  // A logical field left blank reads as false, not as null.
  EXPECT_EQ(r2.field(2), Value(false));
  EXPECT_EQ(r2.raw(3), "        ");
  EXPECT_EQ(r2.raw(4), std::string(4, '\0'));
  EXPECT_EQ(r2.raw(5), std::string(4, '\0'));
  EXPECT_EQ(r2.raw(7), "      ");
  EXPECT_FALSE(r2.deleted());
  // The file ends with the end-of-file mark right after the last record.
  std::string b = readFile(dir / "rt.dbf");
  // 552 + 2 * 46 + 1 = 645 bytes: the mark moves along with the appended records instead of piling
  // up between them.
  EXPECT_EQ(b.size(), t->info().headerLength + 2u * t->info().recordLength + 1);
  EXPECT_EQ(b.back(), '\x1A');
}

TEST(TableWrite, NumbersAreRoundedHalfAwayFromZeroOrStarred) {
  struct Case {
    double v;
    int w, d;
    const char* out;
  };
  // 2.675 is slightly less than that in binary, so plain rounding of the double would give 2.67;
  // the decimal value as written decides. 2.5 and 1234.5 tell half away from zero from half to
  // even, which would give 2 and 1234. A result that rounds to zero loses its minus sign, as
  // -0.001 does.
  const Case cases[] = {
      {2.675, 5, 2, " 2.68"},
      {-2.675, 6, 2, " -2.68"},
      {2.5, 3, 0, "  3"},
      {-2.5, 3, 0, " -3"},
      {0.5, 1, 0, "1"},
      {99.995, 6, 2, "100.00"},
      {99.995, 5, 2, "*****"},
      {123456, 5, 0, "*****"},
      {-0.001, 5, 2, " 0.00"},
      {0, 4, 0, "   0"},
      {1e300, 10, 2, "**********"},
      {NAN, 3, 0, "***"},
      {1234.5, 6, 0, "  1235"},
      {0.1 + 0.2, 4, 2, "0.30"},
      {-1234567.891, 12, 3, "-1234567.891"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.v, c.w, c.d), c.out) << c.v << " " << c.w << "," << c.d;
  EXPECT_EQ(parseNumber("   -12.50"), -12.5);
  EXPECT_EQ(parseNumber("  +7"), 7);
  // Stars and blanks both read as 0, so a number that overflowed its field cannot be recovered
  // from the table.
  EXPECT_EQ(parseNumber("*****"), 0);
  EXPECT_EQ(parseNumber("      "), 0);
  // Reading stops at the first character that does not belong to the number.
  EXPECT_EQ(parseNumber("12abc"), 12);
}

// setMany is all or nothing: the values are checked before the first byte is written.
TEST(TableWrite, WrongKindsAreRefusedAndNothingIsWritten) {
  ScratchDir dir;
  auto t = Table::create(dir / "k.dbf", sampleFields());
  t->append({{0, Value("keep")}});
  const std::string before = readFile(dir / "k.dbf");
  // 3e10 is above 2147483647, the largest 32-bit integer. The positions -1 and 8 lie just outside
  // the valid 0 to 7.
  const std::vector<std::pair<int, Value>> bad = {{0, Value(1.0)},        {1, Value("1")},  {2, Value(1.0)},
                                                  {3, Value("20240101")}, {4, Value(true)}, {5, Value(3e10)},
                                                  {5, Value("x")},        {-1, Value("x")}, {8, Value("x")}};
  for (const auto& [f, v] : bad) {
    // The good value in the same step is not written either.
    EXPECT_THROW(t->setMany(1, {{0, Value("changed")}, {f, v}}), XbaseError) << f;
  }
  // Record 2 does not exist: set changes records and does not append them.
  EXPECT_THROW(t->set(2, 0, Value("x")), XbaseError);
  // Compares the whole file, so a touched header or record count would show as well.
  EXPECT_EQ(readFile(dir / "k.dbf"), before);
  EXPECT_EQ(t->get(1, 0), Value("keep      "));
}

// The record is filled first, so that leftovers would show. Null then gives the same bytes as a
// blank record: spaces for C, N, L and D, zero bytes for the memo pointer and the integer.
TEST(TableWrite, NullWritesTheBlank) {
  ScratchDir dir;
  auto t = Table::create(dir / "n.dbf", sampleFields());
  t->append({{0, Value("x")},
             {1, Value(5)},
             {2, Value(true)},
             {3, Value(Date::fromYmd(2000, 1, 1))},
             {4, Value("memo")},
             {5, Value(9)}});
  t->setMany(1, {{0, Value()}, {1, Value()}, {2, Value()}, {3, Value()}, {4, Value()}, {5, Value()}});
  Record r = t->record(1);
  EXPECT_EQ(r.raw(0), std::string(10, ' '));
  EXPECT_EQ(r.raw(1), std::string(8, ' '));
  EXPECT_EQ(r.raw(2), " ");
  EXPECT_EQ(r.raw(3), std::string(8, ' '));
  EXPECT_EQ(r.raw(4), std::string(4, '\0'));
  EXPECT_EQ(r.raw(5), std::string(4, '\0'));
}

// Records what the listener saw, and can refuse.
struct Recorder : TableListener {
  std::vector<std::string> calls;
  bool refuse = false;
  const Table* table = nullptr;
  std::string fileAtCheck;
  // Called before anything is written; throwing from here cancels the change. before is null for
  // an appended record, while after already carries the number the record will get.
  void check(const Record* before, const Record& after) override {
    calls.push_back(std::string("check ") + (before ? std::to_string(before->recno()) : "new") + " " +
                    std::to_string(after.recno()) + (after.deleted() ? "*" : ""));
    // The change's memo texts are visible before they are written.
    calls.back() += " " + after.field(4).str();
    if (refuse) throw KeyViolation("t.dbf", "TAG", "duplicate key");
  }
  // Called once the change has gone through. It logs the first field of both states, so a change
  // that leaves that field alone shows the same text twice.
  void applied(const Record* before, const Record& after) override {
    calls.push_back(std::string("applied ") + (before ? before->field(0).str() : "new") + "->" +
                    after.field(0).str());
  }
  void rebuilt() override { calls.push_back("rebuilt"); }
};

// Each change gives a check and then an applied, in that order. The second check still shows
// "first" although set changed just the name: after is the whole record, not the changed fields
// alone.
TEST(TableWrite, ListenerSeesEveryChangeAndCanRefuseIt) {
  ScratchDir dir;
  auto t = Table::create(dir / "l.dbf", sampleFields());
  Recorder rec;
  t->setListener(&rec);
  t->append({{0, Value("a")}, {4, Value("first")}});
  t->set(1, 0, Value("b"));
  // A new deletion mark is a change like any other and passes through the listener; the star in
  // the log marks it.
  t->setDeleted(1, true);
  t->setDeleted(1, true);  // no change, no calls
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"check new 1 first", "applied new->a         ",
                                                 "check 1 1 first", "applied a         ->b         ",
                                                 "check 1 1* first", "applied b         ->b         "}));

  // A refused change writes nothing: not the record, not its memo, not the count.
  const std::string dbf = readFile(dir / "l.dbf"), fpt = readFile(dir / "l.fpt");
  // From here on check throws, and the changes below must leave both files byte for byte as they
  // were.
  rec.refuse = true;
  EXPECT_THROW(t->append({{0, Value("c")}, {4, Value("a long text that needs new memo blocks")}}),
               KeyViolation);
  EXPECT_THROW(t->setMany(1, {{0, Value("d")}, {4, Value("another new text")}}), KeyViolation);
  // Removing the mark can be refused too, as the record would count again.
  EXPECT_THROW(t->setDeleted(1, false), KeyViolation);
  EXPECT_EQ(readFile(dir / "l.dbf"), dbf);
  EXPECT_EQ(readFile(dir / "l.fpt"), fpt);
  EXPECT_EQ(t->recordCount(), 1u);
  EXPECT_TRUE(t->isDeleted(1));
}

// The mark is the first byte of the record, so for record 1 it sits right at headerLength.
TEST(TableWrite, DeletionMarksAndStructuralIndexFlag) {
  ScratchDir dir;
  auto t = Table::create(dir / "d.dbf", {{"a", 'C', 3, 0}});
  t->appendBlank();
  t->setDeleted(1, true);
  EXPECT_EQ(readFile(dir / "d.dbf")[t->info().headerLength], '*');
  t->setDeleted(1, false);
  EXPECT_EQ(readFile(dir / "d.dbf")[t->info().headerLength], ' ');
  t->setStructuralIndexFlag(true);
  // Header byte 28 holds the table flags, with 0x01 for the structural index. This table has no
  // memo field, so the byte is exactly 1 and then 0.
  EXPECT_EQ(static_cast<uint8_t>(readFile(dir / "d.dbf")[28]), 0x01);
  t->setStructuralIndexFlag(false);
  EXPECT_EQ(static_cast<uint8_t>(readFile(dir / "d.dbf")[28]), 0x00);
}

// A text takes 8 bytes of block header plus its own length, rounded up to whole blocks of 64, and
// the memo pointer is the number of its first block.
TEST(MemoWrite, RewrittenTextReusesItsBlocksWhenItFitsElseGoesToTheEnd) {
  ScratchDir dir;
  auto t = Table::create(dir / "m.dbf", {{"id", 'N', 3, 0}, {"txt", 'M', 4, 0}});
  const std::string hundred(100, 'a');  // 8 + 100 bytes: 2 blocks of 64
  t->append({{1, Value(hundred)}});
  t->append({{1, Value("next record")}});
  // Loads the record anew at each call, so the pointer comes from the table and not from an
  // earlier copy.
  auto block = [&](uint32_t r) { return *t->record(r).memoBlock(1); };
  EXPECT_EQ(block(1), 8u);
  EXPECT_EQ(block(2), 10u);
  const auto size0 = fs::file_size(dir / "m.fpt");
  // The 512-byte header is blocks 0 to 7, the first text 8 and 9, the second 10 (8 + 11 bytes),
  // which makes 11 blocks.
  EXPECT_EQ(size0, 11u * 64);

  t->set(1, 1, Value(std::string(120, 'b')));  // 128 bytes: still 2 blocks, in place
  EXPECT_EQ(block(1), 8u);
  EXPECT_EQ(fs::file_size(dir / "m.fpt"), size0);
  t->set(1, 1, Value("short"));  // in place; the old text's bytes are cleared
  EXPECT_EQ(block(1), 8u);
  EXPECT_EQ(readFile(dir / "m.fpt").find("bbb"), std::string::npos);
  t->set(1, 1, Value(std::string(121, 'c')));  // 129 bytes: 3 blocks, no longer fits
  EXPECT_EQ(block(1), 11u);
  // The new text takes blocks 11 to 13. The old blocks 8 and 9 stay in the file, which therefore
  // grows by three.
  EXPECT_EQ(fs::file_size(dir / "m.fpt"), 14u * 64);
  EXPECT_EQ(be32At(readFile(dir / "m.fpt"), 0), 14u);  // next free
  t->set(1, 1, Value(""));                             // empty text: no pointer
  EXPECT_EQ(block(1), 0u);
  EXPECT_EQ(t->get(1, 1), Value(""));
  EXPECT_EQ(t->get(2, 1), Value("next record"));
  // The pointer was cleared, so the place of the old text at block 11 is no longer known to the
  // record.
  t->set(1, 1, Value("back"));  // nothing to reuse: at the end
  EXPECT_EQ(block(1), 14u);
}

// In this format the pointer is a decimal number, right-aligned in ten characters, rather than
// four binary bytes.
TEST(MemoWrite, FoxProTwoTablesGetTenDigitPointersAndKeepTheirFormat) {
  ScratchDir dir;
  copyFixture("dbf/dbase_f5.dbf", dir.path());
  copyFixture("dbf/dbase_f5.fpt", dir.path());
  const std::string text = "Un text nou\r\namb dues l\xEDnies";
  {
    auto t = Table::open(dir / "dbase_f5.dbf");
    // Record 1 had an empty OBSE, so there is no old block to reuse and the text goes to the end.
    t->set(1, "OBSE", Value(text));
    uint32_t r = t->append({{t->requireField("NOM"), Value("nou")}, {t->requireField("OBSE"), Value("x")}});
    EXPECT_EQ(r, 976u);
  }
  auto t = Table::open(dir / "dbase_f5.dbf");
  EXPECT_EQ(t->info().version, 0xF5);
  Record r1 = t->record(1);
  std::string_view ptr = r1.raw(t->requireField("OBSE"));
  EXPECT_EQ(ptr, "       566");  // the first block past FoxPro's short last block
  EXPECT_EQ(r1.field(t->requireField("OBSE")), Value(text));
  // The first text is 28 bytes, 36 with its header, and fills one block of 64, so the next memo
  // follows at 567.
  EXPECT_EQ(t->record(976).raw(t->requireField("OBSE")), "       567");
  // Fields not given to append are left blank.
  EXPECT_EQ(t->record(976).raw(t->requireField("DATN")), "        ");
  // Untouched memos still read.
  EXPECT_EQ(t->get(2, "OBSE").str().substr(0, 12), "El meu pare.");
}

// With blocks of one byte a pointer is simply a byte position in the memo file.
TEST(MemoWrite, BlockSizeOfTheFileIsKept) {
  ScratchDir dir;
  copyFixture("DBFFile/vfp9_memo_bs1.dbf", dir.path());
  copyFixture("DBFFile/vfp9_memo_bs1.fpt", dir.path());
  auto t = Table::open(dir / "vfp9_memo_bs1.dbf");
  ASSERT_EQ(t->memoBlockSize(), 1u);
  // Kept from before the write, to show that the shorter text went to the same place.
  uint32_t old = *t->record(3).memoBlock(1);
  t->set(3, "NOTES", Value("shorter"));
  EXPECT_EQ(*t->record(3).memoBlock(1), old);
  // Taken before the long text is written, since the write itself makes the file grow.
  auto size = fs::file_size(dir / "vfp9_memo_bs1.fpt");
  t->set(3, "NOTES", Value(std::string(300, 'z')));
  EXPECT_EQ(*t->record(3).memoBlock(1), size);  // one byte per block: the file's end
  EXPECT_EQ(t->get(3, "NOTES"), Value(std::string(300, 'z')));
  EXPECT_EQ(t->get(1, "NOTES"), Value("Some notes here\r\n"));
}

// The counter lives in the table file: the first append takes 30, and after reopening the next
// takes 32.
TEST(TableWrite, AutoincrementFieldsTakeTheNextValue) {
  ScratchDir dir;
  copyFixture("foxbin2prg/fb2p_dbf.dbf", dir.path());  // ID: next 30, step 2 (FB2P_DBF.DB2)
  copyFixture("foxbin2prg/fb2p_dbf.fpt", dir.path());
  uint32_t r;
  {
    auto t = Table::open(dir / "fb2p_dbf.dbf");
    r = t->appendBlank();
    EXPECT_EQ(t->get(r, "ID"), Value(30.0));
  }
  auto t = Table::open(dir / "fb2p_dbf.dbf");
  EXPECT_EQ(t->get(r, "ID"), Value(30.0));
  EXPECT_EQ(t->get(t->appendBlank(), "ID"), Value(32.0));
  // A value given by the caller is taken as it is and the counter stays.
  EXPECT_EQ(t->get(t->append({{t->requireField("ID"), Value(100)}}), "ID"), Value(100.0));
  // Two past 32, not past the 100 given by hand.
  EXPECT_EQ(t->get(t->appendBlank(), "ID"), Value(34.0));
}

// The null mark is kept apart from the field's own bytes, which are blanked as well. get()
// therefore returns 30 spaces, and isNull() is what tells a null from an empty text.
TEST(TableWrite, NullableFieldsGetTheirNullMarkSetAndCleared) {
  ScratchDir dir;
  copyFixture("foxbin2prg/fb2p_free.dbf", dir.path());
  copyFixture("foxbin2prg/fb2p_free.fpt", dir.path());
  auto t = Table::open(dir / "fb2p_free.dbf");
  int c = t->requireField("CARACTER");
  t->set(2, c, Value());
  EXPECT_TRUE(t->record(2).isNull(c));
  EXPECT_EQ(t->get(2, c), Value(std::string(30, ' ')));
  EXPECT_EQ(t->get(2, "VAR_CHAR"), Value("var char 6.\xe1\xe9\xed\xf3\xfa\xdc\xd1"));  // other bits kept
  // Writing a value clears the mark again; without that the new text would still count as null.
  t->set(2, c, Value("again"));
  EXPECT_FALSE(t->record(2).isNull(c));
  EXPECT_THROW(t->set(2, "VAR_CHAR", Value("x")), XbaseError);  // V is read-only here
}

TEST(TableWrite, AppendOverwritesWhatACrashedAppendLeftPastTheCount) {
  ScratchDir dir;
  {
    auto t = Table::create(dir / "c.dbf", {{"a", 'C', 4, 0}});
    t->append({{0, Value("one")}});
  }
  // A record that was written but never counted, and no end mark.
  std::string b = readFile(dir / "c.dbf");
  b.pop_back();
  // One deletion byte and four characters, exactly one record of this table, while the count in
  // the header still says 1.
  b += " junk";
  writeFile(dir / "c.dbf", b);
  auto t = Table::open(dir / "c.dbf");
  // The count in the header decides, not the size of the file.
  EXPECT_EQ(t->recordCount(), 1u);
  t->append({{0, Value("two")}});
  // The new record takes the place right after the counted ones, over the junk, and the end mark
  // is written again behind it.
  EXPECT_EQ(t->get(2, 0), Value("two "));
  EXPECT_EQ(readFile(dir / "c.dbf").back(), '\x1A');
}

TEST(TableWrite, MemoWritesNeedAWritableFptFile) {
  ScratchDir dir;
  copyFixture("dbf/dbase_83.dbf", dir.path());
  copyFixture("dbf/dbase_83.dbt", dir.path());
  auto t = Table::open(dir / "dbase_83.dbf");
  // The table is open for writing, but a dBASE memo file (.dbt) is read and not written.
  EXPECT_THROW(t->set(1, "DESC", Value("new")), XbaseError);
  t->set(1, "CODE", Value("X1"));  // the rest of a dBASE table is writable
  EXPECT_EQ(t->get(1, "CODE").str().substr(0, 2), "X1");
  copyFixture("dbf/dbase_83_missing_memo.dbf", dir.path());
  auto m = Table::open(dir / "dbase_83_missing_memo.dbf");
  EXPECT_THROW(m->set(1, "DESC", Value("new")), XbaseError);
  // An empty text is stored as a cleared pointer, so no memo file is touched, and the field reads
  // as empty afterwards instead of failing.
  m->set(1, "DESC", Value(""));  // clearing needs no memo file
  EXPECT_EQ(m->get(1, "DESC"), Value(""));
}

}  // namespace
