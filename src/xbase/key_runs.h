// Index builds past the memory set for their keys: each tag's keys are sorted in runs of what
// fits, the runs spilled to a file beside the index being written, and merged back in (key,
// recno) order while the tag's leaves are written.
//
// A run file holds the runs one after another; a run is a sequence of entries of `width` key
// bytes and the record number (4 bytes, little-endian), in (key, recno) order. The file is the
// build's own scratch: it is removed when its KeyRuns goes, whether the build ended, failed or
// was abandoned, and an old one left by a killed process is removed by the next build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/file_io.h"

namespace vx::xbase {

struct FixedKeys;

// Where and past what size an index build spills its keys.
struct KeySpill {
  // Run files are this path with ".keys1", ".keys2", ... (one a tag) added; empty: the keys
  // are held in memory whatever their size.
  std::filesystem::path stem;
  // Bytes the keys held in memory may take (their bytes, record numbers and the sort's working
  // space, all tags together) before they are spilled.
  size_t memoryLimit = kDefaultLimit;

  static constexpr size_t kDefaultLimit = size_t{160} << 20;
  // What one key costs in memory during a build beside its own bytes: its record number, its
  // place in the order and the sort's items.
  static constexpr size_t kPerKey = 4 + 4 + 2 * 24;
  bool enabled() const { return !stem.empty(); }
};

// The memory limit the work area's index builds give their keys (KeySpill::memoryLimit);
// the same for every table the process opens.
size_t indexBuildMemory();
void setIndexBuildMemory(size_t bytes);

// The runs of one tag.
class KeyRuns {
 public:
  // Creates (or empties) the file. XbaseError naming it when it cannot be made.
  KeyRuns(std::filesystem::path file, size_t width);
  ~KeyRuns();  // closes and removes the file
  KeyRuns(const KeyRuns&) = delete;
  KeyRuns& operator=(const KeyRuns&) = delete;

  // Appends the keys, sorted (keys.sort() done), as one run.
  void add(const FixedKeys& keys);
  size_t width() const { return width_; }
  size_t runs() const { return starts_.size(); }
  uint64_t entries() const { return entries_; }
  const std::filesystem::path& file() const { return path_; }

  // The entries of every run merged in (key, recno) order, read through a bounded buffer.
  class Merge {
   public:
    explicit Merge(const KeyRuns& runs);
    void rewind();  // from the first entry again
    // The next entry (the key valid until the next call); false past the last.
    bool next(const char*& key, uint32_t& rec);

   private:
    struct Run {
      uint64_t pos, end;  // file offsets of its unread entries
      std::string buf;
      size_t at = 0;  // the current entry in buf
    };
    bool fill(Run& r);
    bool less(size_t a, size_t b) const;
    void siftDown(size_t i);

    const KeyRuns& runs_;
    size_t entry_;
    size_t bufEntries_;
    std::vector<Run> run_;
    std::vector<size_t> heap_;  // runs with entries left, the least entry on top
    bool started_ = false;
  };

 private:
  std::filesystem::path path_;
  size_t width_;
  File file_;
  uint64_t size_ = 0;
  uint64_t entries_ = 0;
  std::vector<uint64_t> starts_;  // each run's first byte; the file's end closes the last
};

}  // namespace vx::xbase
