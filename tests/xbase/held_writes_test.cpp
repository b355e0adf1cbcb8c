// Writes held back for a batch of appends (File::holdWritesFrom): reads always see them, the
// file gets them in the order they were made, a write elsewhere goes through at once, and a
// bulk append through them leaves the same bytes as appends one by one. Then records whose
// memo texts are read ahead (Record::loadMemos), for reading on another thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "table_util.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

std::string randomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(HeldWrites, ReadsSeeThemAndTheFileGetsThemInOrder) {
  ScratchDir dir;
  const auto path = dir / "f.bin";
  std::mt19937 rng(7);
  std::string model = randomBytes(rng, 5000);
  writeFile(path, model);
  File f(path, File::Mode::ReadWrite);
  f.holdWritesFrom(4999);

  auto write = [&](uint64_t pos, const std::string& bytes) {
    f.writeAt(pos, bytes);
    if (pos + bytes.size() > model.size()) model.resize(pos + bytes.size());
    model.replace(pos, bytes.size(), bytes);
  };
  // Records that each overwrite the end mark the one before left.
  for (int i = 0; i < 40; ++i) write(4999 + 300 * static_cast<uint64_t>(i), randomBytes(rng, 301));
  EXPECT_EQ(f.size(), model.size());
  EXPECT_EQ(readFile(path).size(), 5000u);  // held
  std::string got(model.size(), '\0');
  ASSERT_EQ(f.readAt(0, got.data(), got.size()), model.size());
  EXPECT_EQ(got, model);

  // A write before the held range goes through at once, after the held bytes.
  write(4999 + 12000, randomBytes(rng, 50));
  write(10, randomBytes(rng, 20));
  EXPECT_EQ(readFile(path), model);

  // Bytes held past a cut are dropped with it; the file is never longer than the cut.
  write(model.size(), randomBytes(rng, 700));
  f.truncate(model.size() - 700);
  model.resize(model.size() - 700);
  EXPECT_EQ(f.size(), model.size());
  EXPECT_EQ(readFile(path), model);

  // A long batch goes out in pieces; writeThrough hands over the rest.
  for (int i = 0; i < 3000; ++i) write(model.size(), randomBytes(rng, 400));
  EXPECT_GT(readFile(path).size(), 5000u + 512 * 1024);
  f.writeThrough();
  EXPECT_EQ(readFile(path), model);
  // Written through again.
  write(model.size(), "tail");
  EXPECT_EQ(readFile(path), model);
}

// The same records and memo texts appended one by one and as one bulk append: the table and
// memo files are the same bytes (texts of every length, more of them than the files hold back
// at a time). An abandoned bulk append leaves both files as they were.
TEST(HeldWrites, BulkAppendWritesTheBytesOfAppendsInTurn) {
  ScratchDir dir;
  const std::vector<FieldSpec> fields = {{"name", 'C', 30, 0}, {"n", 'N', 6, 0}, {"txt", 'M', 4, 0}};
  std::mt19937 rng(11);
  std::vector<std::vector<std::pair<int, Value>>> rows;
  for (int i = 0; i < 500; ++i) {
    const size_t len = i % 10 == 0 ? 0 : std::uniform_int_distribution<size_t>(1, 4000)(rng);
    std::vector<std::pair<int, Value>> row;
    row.emplace_back(0, "row " + std::to_string(i));
    row.emplace_back(1, static_cast<double>(i));
    row.emplace_back(2, std::string(len, static_cast<char>('a' + i % 26)));
    rows.push_back(std::move(row));
  }
  {
    auto inTurn = Table::create(dir / "turn.dbf", fields);
    for (const auto& r : rows) inTurn->append(r);
    auto bulk = Table::create(dir / "bulk.dbf", fields);
    for (const auto& r : rows) bulk->stageAppend(r);
    EXPECT_EQ(bulk->publishAppends(), rows.size());
  }
  EXPECT_TRUE(readFile(dir / "turn.dbf") == readFile(dir / "bulk.dbf"));
  EXPECT_TRUE(readFile(dir / "turn.fpt") == readFile(dir / "bulk.fpt"));

  const std::string dbfBefore = readFile(dir / "bulk.dbf"), fptBefore = readFile(dir / "bulk.fpt");
  {
    auto bulk = Table::open(dir / "bulk.dbf");
    for (const auto& r : rows) bulk->stageAppend(r);
    bulk->abandonAppends();
    EXPECT_EQ(bulk->recordCount(), rows.size());
  }
  EXPECT_TRUE(readFile(dir / "bulk.dbf") == dbfBefore);
  EXPECT_TRUE(readFile(dir / "bulk.fpt") == fptBefore);
}

TEST(LoadedMemos, ACopyReadsOnAnotherThreadAndKeepsWhyATextCannotBeRead) {
  ScratchDir dir;
  auto t = Table::create(dir / "m.dbf", {{"name", 'C', 10, 0}, {"a", 'M', 4, 0}, {"b", 'M', 4, 0}});
  t->append({{0, Value("one")}, {1, Value("first text")}, {2, Value(std::string(3000, 'b'))}});
  t->append({{0, Value("two")}, {1, Value("kept")}, {2, Value("gone")}});
  Record first = t->record(1);
  first.loadMemos();
  Record copy = first;
  std::vector<Value> seen(3);
  std::thread([&] {
    for (int i = 0; i < 3; ++i) seen[static_cast<size_t>(i)] = copy.field(i);
  }).join();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], first.field(i)) << i;
  EXPECT_EQ(seen[1], Value("first text"));

  // Record 2's second memo block no longer starts a memo: the text that can be read is read,
  // the other throws when asked for, as it would have unread.
  const uint64_t at = uint64_t(*t->record(2).memoBlock(2)) * t->memoBlockSize();
  std::string expected;
  t.reset();
  patchFile(dir / "m.fpt", at, be32(9));
  t = Table::open(dir / "m.dbf", true);
  try {
    (void)t->record(2).field(2);
  } catch (const XbaseError& e) {
    expected = e.what();
  }
  ASSERT_FALSE(expected.empty());
  Record second = t->record(2);
  EXPECT_NO_THROW(second.loadMemos());
  EXPECT_EQ(second.field(1), Value("kept"));
  try {
    (void)second.field(2);
    ADD_FAILURE() << "the damaged memo read";
  } catch (const XbaseError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
}

}  // namespace
