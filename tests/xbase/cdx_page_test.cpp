// The page file holds writes back and hands them out sorted by offset, neighbours and overlaps
// in one write: after any mix of writes, reads and points of order the file holds exactly what
// was written last at every byte, and a read sees held-back bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cdx_test_util.h"
#include "xbase/cdx_page.h"

using namespace vx::xbase;
using namespace vx::xbase::cdx;
using namespace cdxtest;

TEST(CdxPageFile, HeldWritesLandAsWrittenLast) {
  ScratchDir dir;
  const auto path = dir / "p.cdx";
  std::mt19937 rng(5);
  std::vector<uint8_t> model;
  {
    PageFile f(path, PageFile::Mode::Create);
    for (int op = 0; op < 4000; ++op) {
      const int what = static_cast<int>(rng() % 20);
      if (what == 0) {
        f.writeOut();
      } else if (what == 1) {
        f.flush();
      } else if (what <= 4 && !model.empty()) {
        // A read anywhere, held-back bytes included.
        uint64_t off = rng() % model.size();
        size_t n = 1 + rng() % std::min<size_t>(1500, model.size() - off);
        std::vector<uint8_t> got(n);
        f.read(off, got.data(), n);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + static_cast<long>(off)))
            << "op " << op;
      } else {
        // Whole pages, runs of them, or a few bytes inside one; often over bytes still held.
        uint64_t page = rng() % 40;
        uint64_t off = page * kPageSize;
        size_t n = kPageSize;
        switch (rng() % 4) {
          case 0: n = kPageSize * (1 + rng() % 3); break;
          case 1:
            off += rng() % 500;
            n = 1 + rng() % 12;
            break;
          default: break;
        }
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        f.write(off, bytes.data(), n);
        if (model.size() < off + n) model.resize(off + n, 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(off));
        ASSERT_EQ(f.size(), model.size());
      }
    }
    f.flush();
    EXPECT_EQ(readBytes(path), std::string(model.begin(), model.end()));
    // A last batch left held goes out when the file is closed.
    uint8_t tail[3] = {1, 2, 3};
    f.write(7, tail, 3);
    f.write(kPageSize * 50, tail, 3);
    std::copy(tail, tail + 3, model.begin() + 7);
    model.resize(kPageSize * 50 + 3, 0);
    std::copy(tail, tail + 3, model.begin() + kPageSize * 50);
  }
  EXPECT_EQ(readBytes(path), std::string(model.begin(), model.end()));
}

// A walk over a tree reads forward through several sequences of pages at once (the leaves and
// each level above them), each served from a window of its own. Interleaved with writes over
// pages the windows hold, and with more sequences than there are windows, every read still
// gives what the file holds.
TEST(CdxPageFile, InterleavedForwardReadsSeeEveryWrite) {
  ScratchDir dir;
  const auto path = dir / "w.cdx";
  std::mt19937 rng(11);
  const size_t pages = 2048;
  std::vector<uint8_t> model(pages * kPageSize);
  for (auto& b : model) b = static_cast<uint8_t>(rng());
  {
    PageFile f(path, PageFile::Mode::Create);
    f.write(0, model.data(), model.size());
    f.flush();
  }
  for (size_t sequences : {1, 3, 8, 13}) {
    SCOPED_TRACE("sequences " + std::to_string(sequences));
    PageFile f(path, PageFile::Mode::ReadWrite);
    std::vector<uint64_t> at(sequences);
    for (size_t s = 0; s < sequences; ++s) at[s] = s * (pages / sequences) * kPageSize;
    for (int op = 0; op < 6000; ++op) {
      if (rng() % 50 == 0) {
        // A write over a page some sequence is about to read, or has just read.
        const size_t s = rng() % sequences;
        uint64_t off = at[s] + (rng() % 3) * kPageSize;
        if (off >= kPageSize && rng() % 2) off -= kPageSize;
        if (off + kPageSize > model.size()) continue;
        std::vector<uint8_t> bytes(kPageSize);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        f.write(off, bytes.data(), bytes.size());
        std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(off));
        continue;
      }
      const size_t s = static_cast<size_t>(op) % sequences;
      if (at[s] + kPageSize > model.size()) continue;
      std::vector<uint8_t> got(kPageSize);
      f.read(at[s], got.data(), got.size());
      ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + static_cast<long>(at[s])))
          << "op " << op << " at " << at[s];
      at[s] += kPageSize;
    }
    f.flush();
    EXPECT_EQ(readBytes(path), std::string(model.begin(), model.end()));
  }
}
