// The read window of File: whatever mix of reads and writes, a read gives the bytes the file
// holds, and every write is in the file when writeAt() returns. Then the same through a
// table: records and memo texts changed in place read back changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "table_util.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

using namespace vx::xbase;
using namespace vx::xbase::test;

namespace {

// Reads of every shape (single bytes, record-sized, larger than any window, across the end),
// walks forward, and writes inside, across and past the window and the end of the file,
// against a copy of the bytes kept in memory.
TEST(FileWindow, ReadsSeeEveryWriteAndWritesReachTheFileAtOnce) {
  ScratchDir dir;
  const auto path = dir / "f.bin";
  std::mt19937 rng(20240611);
  std::string model(150000, '\0');
  for (char& c : model) c = static_cast<char>(rng());
  writeFile(path, model);

  File f(path, File::Mode::ReadWrite);
  auto pick = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  auto length = [&]() -> size_t {
    switch (pick(0, 3)) {
      case 0: return pick(1, 16);
      case 1: return pick(17, 1500);
      case 2: return pick(1501, 20000);
      default: return pick(60000, 140000);
    }
  };
  auto checkRead = [&](uint64_t pos, size_t n, int step) {
    std::string got(n, '\x55');
    const size_t r = f.readAt(pos, got.data(), n);
    const size_t expect = pos >= model.size() ? 0 : std::min(n, model.size() - static_cast<size_t>(pos));
    ASSERT_EQ(r, expect) << "step " << step << " read " << n << " at " << pos;
    ASSERT_EQ(got.substr(0, r), model.substr(std::min<size_t>(pos, model.size()), r))
        << "step " << step << " read " << n << " at " << pos;
  };

  for (int step = 0; step < 3000; ++step) {
    const size_t op = pick(0, 9);
    if (op <= 3) {  // a scattered read
      checkRead(pick(0, model.size() + 100), length(), step);
    } else if (op <= 5) {  // a walk forward, record by record
      uint64_t pos = pick(0, model.size());
      const size_t rec = pick(1, 700);
      for (int k = 0; k < 200 && pos < model.size() + rec; ++k, pos += rec) checkRead(pos, rec, step);
    } else {  // a write, sometimes growing the file
      const uint64_t pos = pick(0, model.size() + (op == 9 ? 3000 : 0));
      std::string bytes(length() % 5000 + 1, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      f.writeAt(pos, bytes);
      if (pos > model.size()) model.resize(static_cast<size_t>(pos), '\0');
      if (pos + bytes.size() > model.size()) model.resize(static_cast<size_t>(pos) + bytes.size());
      model.replace(static_cast<size_t>(pos), bytes.size(), bytes);
      ASSERT_EQ(f.size(), model.size());
      if (step % 50 == 0) {
        ASSERT_EQ(readFile(path), model) << "step " << step;
      }
    }
    if (model.size() > 400000) break;
  }
  ASSERT_EQ(readFile(path), model);
  checkRead(0, model.size() + 10, -1);
  EXPECT_THROW(f.readExact(model.size() - 3, 4, "cannot read the end"), XbaseError);
}

// A table walked in full (its record and memo windows filled), then changed in place: the
// record bytes, a memo text rewritten in its own blocks, one moved to the end, a deletion
// mark. Every read afterwards, through the same table, shows the change.
TEST(FileWindow, ChangesInPlaceReadBackThroughTheSameTable) {
  ScratchDir dir;
  auto t = Table::create(dir / "w.dbf", {{"name", 'C', 20, 0}, {"txt", 'M', 4, 0}, {"more", 'M', 4, 0}});
  for (uint32_t r = 1; r <= 300; ++r)
    t->append({{0, Value("name " + std::to_string(r))},
               {1, Value(std::string(100, static_cast<char>('a' + r % 26)))},
               {2, Value("more " + std::to_string(r))}});
  auto walk = [&] {
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      Record rec = t->record(r);
      (void)rec.field(0);
      (void)rec.field(1);
      (void)rec.field(2);
    }
  };
  walk();
  for (uint32_t r = 1; r <= 300; r += 7) {
    const uint32_t block = *t->record(r).memoBlock(1);
    t->setMany(r, {{0, Value("changed " + std::to_string(r))}, {1, Value("in place " + std::to_string(r))}});
    EXPECT_EQ(*t->record(r).memoBlock(1), block);
    t->set(r, 2, Value(std::string(500, 'z')));  // no longer fits: to the end of the file
    if (r % 2) t->setDeleted(r, true);
  }
  walk();
  // Read back through the same table, then (once it is closed: the table is for one user at a
  // time) through a fresh opening.
  std::unique_ptr<Table> reopened;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      t.reset();
      reopened = Table::open(dir / "w.dbf", true);
    }
    const Table* table = pass == 0 ? t.get() : reopened.get();
    for (uint32_t r = 1; r <= 300; ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      Record rec = table->record(r);
      const bool changed = (r - 1) % 7 == 0;
      std::string name = (changed ? "changed " : "name ") + std::to_string(r);
      name.resize(20, ' ');
      EXPECT_EQ(rec.field(0), Value(name));
      EXPECT_EQ(rec.field(1), Value(changed ? "in place " + std::to_string(r)
                                            : std::string(100, static_cast<char>('a' + r % 26))));
      EXPECT_EQ(rec.field(2), Value(changed ? std::string(500, 'z') : "more " + std::to_string(r)));
      EXPECT_EQ(rec.deleted(), changed && r % 2 == 1);
      EXPECT_EQ(table->isDeleted(r), changed && r % 2 == 1);
    }
  }
}

}  // namespace
