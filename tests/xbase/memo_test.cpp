// The memo files on their own: FPT layout as FoxPro writes it, DBT reading.
#include <gtest/gtest.h>

#include <filesystem>

#include "table_util.h"
#include "xbase/error.h"
#include "xbase/memo.h"

namespace fs = std::filesystem;
using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

// The numbers follow from 64-byte blocks and a 512-byte file header: the header fills blocks 0 to
// 7, so the first free block is 8. Each memo also spends 8 bytes on its own header, so 56 bytes of
// text just fit one block and 57 need two.
TEST(Fpt, NewFileHeaderAndBlocksAreFoxProsLayout) {
  ScratchDir dir;
  auto m = MemoFile::createFpt(dir / "m.fpt", 64);
  EXPECT_EQ(m->blockSize(), 64u);
  EXPECT_EQ(m->nextFree(), 8u);
  EXPECT_EQ(m->blocksFor(0), 1u);
  EXPECT_EQ(m->blocksFor(56), 1u);
  EXPECT_EQ(m->blocksFor(57), 2u);
  m->writeBlocks(8, MemoFile::kTextType, "hello");
  m->writeBlocks(9, MemoFile::kObjectType, std::string(70, 'o'));
  // The object takes 8 + 70 = 78 bytes, blocks 9 and 10, so the next free block is 11. The caller
  // sets this pointer itself after its writes.
  m->setNextFree(11);
  m.reset();

  std::string b = readFile(dir / "m.fpt");
  ASSERT_EQ(b.size(), 11u * 64);
  // Both header numbers are big-endian: next free block 11 (0x0B) at offset 0, block size 64
  // (0x40) in the four bytes up to offset 7.
  EXPECT_EQ(b.substr(0, 8), std::string("\0\0\0\x0B\0\0\0\x40", 8));
  EXPECT_EQ(b.substr(8, 504), std::string(504, '\0'));
  EXPECT_EQ(b.substr(512, 13), std::string("\0\0\0\x01\0\0\0\x05hello", 13));
  // Block 9 starts at 9 * 64 = 576; type 2 comes first, then the length 0x46 = 70.
  EXPECT_EQ(b.substr(576, 8), std::string("\0\0\0\x02\0\0\0\x46", 8));

  auto r = MemoFile::open(dir / "m.fpt", MemoKind::Fpt, false);
  EXPECT_EQ(r->read(8).data, "hello");
  EXPECT_EQ(r->read(8).type, 1u);
  EXPECT_EQ(r->read(9).type, 2u);
  EXPECT_EQ(r->read(9).data, std::string(70, 'o'));
  EXPECT_EQ(r->blocksInUse(9), 2u);
  EXPECT_EQ(r->blocksInUse(10), 0u);  // the middle of a text is no memo
  EXPECT_THROW(r->writeBlocks(11, 1, "x"), XbaseError);
  EXPECT_THROW(MemoFile::createFpt(dir / "bad.fpt", 0), XbaseError);
}

TEST(Fpt, NextFreeIsPastEveryByteEvenWithAShortLastBlock) {
  // FoxPro does not pad the last block: dbase_f5.fpt is 36179 bytes, next free 566.
  auto m = MemoFile::open(fixture("dbf/dbase_f5.fpt"), MemoKind::Fpt, false);
  EXPECT_EQ(m->nextFree(), 566u);
  std::string h = readFile(fixture("dbf/dbase_f5.fpt")).substr(0, 4);
  EXPECT_EQ(h, std::string("\0\0\x02\x36", 4));
  // Block size 1: the header fills blocks 0 to 511.
  auto one = MemoFile::open(fixture("DBFFile/vfp9_memo_bs1.fpt"), MemoKind::Fpt, false);
  EXPECT_EQ(one->blockSize(), 1u);
  EXPECT_GE(one->nextFree(), 512u);
  EXPECT_THROW(one->read(100), XbaseError);  // inside the header
}

TEST(Fpt, ADamagedNextFreePointerIsNotFollowedIntoLiveTexts) {
  ScratchDir dir;
  fs::path p = copyFixture("dbf/foxprodb/calls.FPT", dir.path());
  const uint64_t size = fs::file_size(p);
  patchFile(p, 0, be32(9));  // claims that only one block is in use
  auto m = MemoFile::open(p, MemoKind::Fpt, true);
  // Rounding the file size up to whole 64-byte blocks gives the first block past all data. Going
  // by the patched 9, an appended memo would overwrite texts already there.
  EXPECT_EQ(m->nextFree(), (size + 63) / 64);
}

TEST(Dbt, DbaseThreeTextsEndAtTheFirstEndMark) {
  ScratchDir dir;
  std::string f(512, '\0');
  f += "first text\x1A\x1A";
  f.resize(1024, '\0');
  f += std::string(600, 'y') + "\x1A";  // runs over one block
  // The 600 letters and their mark start at 1024 and end at 1625, inside block 3, so the next text
  // goes to block 4, at 2048.
  f.resize(2048, '\0');
  f += "no end mark";
  writeFile(dir / "t.dbt", f);
  auto m = MemoFile::open(dir / "t.dbt", MemoKind::DbtIII, false);
  EXPECT_EQ(m->read(1).data, "first text");
  EXPECT_EQ(m->read(2).data, std::string(600, 'y'));
  EXPECT_EQ(m->read(4).data, "no end mark");
  // The file ends at 2048 + 11 = 2059, while block 5 would start at 2560.
  EXPECT_THROW(m->read(5), XbaseError);
  EXPECT_THROW(m->read(0), XbaseError);
  EXPECT_FALSE(m->writable());
}

TEST(Dbt, DbaseFourBlockHeadersGiveTheLength) {
  auto m = MemoFile::open(fixture("dbf/dbase_8b.dbt"), MemoKind::DbtIV, false);
  EXPECT_EQ(m->blockSize(), 512u);
  EXPECT_EQ(m->read(1).data, "First memo\r\n");
  EXPECT_EQ(m->read(2).data, "Second memo");
}

}  // namespace
