/*
 * Writes sorted batches of keys to a scratch file as runs and reads them back as one ordered
 * stream. add() appends a run and notes where it starts; a Merge gives each run a buffer and keeps
 * the run numbers in a binary heap, so next() hands out the top entry and advances only that run.
 * A Merge takes the run offsets when it is built or rewound, so runs added later are not in its
 * stream, and it refers to its KeyRuns, which must outlive it.
 */
#include "xbase/key_runs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

#include "xbase/cdx.h"
#include "xbase/check.h"
#include "xbase/coding.h"
#include "xbase/error.h"

namespace vx::xbase {

namespace {

constexpr size_t kWriteChunk = size_t{1} << 20;
// The merge reads each run through a buffer of its own; together they stay below this.
constexpr size_t kMergeBuffers = size_t{16} << 20;
constexpr size_t kRunBuffer = size_t{256} << 10;

std::atomic<size_t> buildMemory{KeySpill::kDefaultLimit};

}  // namespace

size_t indexBuildMemory() { return buildMemory.load(); }
void setIndexBuildMemory(size_t bytes) { buildMemory.store(bytes); }

KeyRuns::KeyRuns(std::filesystem::path file, size_t width)
    : path_(std::move(file)), width_(width), file_(path_, File::Mode::Create) {}

KeyRuns::~KeyRuns() {
  // Closed first, since Windows may refuse to delete an open file; the error code keeps the
  // destructor from throwing.
  file_.close();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void KeyRuns::add(const FixedKeys& keys) {
  VX_ASSERT(keys.width == width_ && keys.sorted);
  const size_t entry = width_ + 4;
  std::string chunk;
  // A chunk is written once it reaches kWriteChunk, so it exceeds that by less than one entry,
  // which the reserve allows for.
  chunk.reserve(std::min(kWriteChunk + entry, keys.size() * entry));
  starts_.push_back(size_);
  for (uint32_t i : keys.order) {
    chunk.append(keys.key(i), width_);
    const uint32_t r = keys.recs[i];
    const char rec[4] = {static_cast<char>(r & 0xFF), static_cast<char>((r >> 8) & 0xFF),
                         static_cast<char>((r >> 16) & 0xFF), static_cast<char>(r >> 24)};
    chunk.append(rec, 4);
    if (chunk.size() >= kWriteChunk) {
      file_.writeAt(size_, chunk);
      size_ += chunk.size();
      chunk.clear();
    }
  }
  file_.writeAt(size_, chunk);
  size_ += chunk.size();
  entries_ += keys.size();
}

KeyRuns::Merge::Merge(const KeyRuns& runs) : runs_(runs), entry_(runs.width_ + 4) {
  // Up to 64 runs get the full 256 KiB each; 100 runs get 167772 bytes, which is 11983 entries of
  // 14 bytes. At least one entry is always buffered, however many runs there are.
  const size_t each = std::min(kRunBuffer, kMergeBuffers / std::max<size_t>(1, runs.runs()));
  bufEntries_ = std::max<size_t>(1, each / entry_);
  rewind();
}

// Reads whole entries only, so `at` meets the end of the buffer exactly and no key is split
// between two reads.
bool KeyRuns::Merge::fill(Run& r) {
  if (r.pos == r.end) return false;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(r.end - r.pos, uint64_t{bufEntries_} * entry_));
  r.buf.resize(n);
  if (runs_.file_.readAt(r.pos, r.buf.data(), n) != n)
    throw XbaseError(runs_.file_.name(), "the sorted keys of the build cannot be read back");
  r.pos += n;
  r.at = 0;
  return true;
}

bool KeyRuns::Merge::less(size_t a, size_t b) const {
  const char* x = run_[a].buf.data() + run_[a].at;
  const char* y = run_[b].buf.data() + run_[b].at;
  const int c = std::memcmp(x, y, runs_.width_);
  if (c != 0) return c < 0;
  // Record numbers are compared as numbers: by their stored bytes, 256 (00 01 00 00) would come
  // before 1 (01 00 00 00).
  return getLe32(x + runs_.width_) < getLe32(y + runs_.width_);
}

void KeyRuns::Merge::siftDown(size_t i) {
  const size_t n = heap_.size();
  for (;;) {
    size_t least = i;
    const size_t l = 2 * i + 1, r = l + 1;
    if (l < n && less(heap_[l], heap_[least])) least = l;
    if (r < n && less(heap_[r], heap_[least])) least = r;
    if (least == i) return;
    std::swap(heap_[i], heap_[least]);
    i = least;
  }
}

void KeyRuns::Merge::rewind() {
  run_.clear();
  heap_.clear();
  started_ = false;
  const size_t n = runs_.runs();
  run_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    run_[i].pos = runs_.starts_[i];
    run_[i].end = i + 1 < n ? runs_.starts_[i + 1] : runs_.size_;
    // A run of no keys has nothing to fill and stays out of the heap.
    if (fill(run_[i])) heap_.push_back(i);
  }
  for (size_t i = heap_.size() / 2; i-- > 0;) siftDown(i);
}

bool KeyRuns::Merge::next(const char*& key, uint32_t& rec) {
  // The step past the last entry waits until this call because the caller's key points into the
  // buffer, which a refill would overwrite.
  if (started_ && !heap_.empty()) {
    // The entry given last is left behind now.
    Run& top = run_[heap_.front()];
    top.at += entry_;
    if (top.at == top.buf.size() && !fill(top)) {
      // A run read to its end gives its place to the last one in the heap, which then sinks to
      // where it belongs.
      heap_.front() = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) siftDown(0);
  }
  started_ = true;
  if (heap_.empty()) return false;
  const Run& top = run_[heap_.front()];
  key = top.buf.data() + top.at;
  rec = getLe32(key + runs_.width_);
  return true;
}

}  // namespace vx::xbase
