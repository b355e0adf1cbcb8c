// Page-level access to a .cdx file: the constants of its byte layout (the integers in it are
// read and written with coding.h), and the file itself.
//
// PageFile keeps no cache of its own. It does hold back what is written until the next point
// of order (writeOut(), flush(), a read of those bytes, or a megabyte held), and then hands it
// to the operating system sorted by offset, neighbouring pages in one write: one change to a
// tree of long keys writes several pages, the new ones side by side at the end of the file, and
// a bulk load writes a million keys in large writes. Bytes written before a point of order reach
// the file before any written after it; CdxFile calls flush() before every mutating call returns.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/coding.h"

namespace vx::xbase::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;  // "no node" in sibling links
inline constexpr int kMaxKeyLen = 240;

using Page = std::array<uint8_t, kPageSize>;

// The file header's first page: the tag directory's root, then the head of the free-page list.
inline constexpr size_t kHeaderRootAt = 0;
inline constexpr size_t kHeaderFreeListAt = 4;

// Every node page begins with the same twelve bytes: its attributes, its key count and its
// left and right sibling links (kNone at either end of a level). A leaf's free-byte count
// follows at 12; an interior node's entries begin there.
inline constexpr size_t kNodeAttrAt = 0;
inline constexpr size_t kNodeCountAt = 2;
inline constexpr size_t kNodeLeftAt = 4;
inline constexpr size_t kNodeRightAt = 8;
inline constexpr size_t kNodeHeaderSize = 12;
// The attribute bits.
inline constexpr uint16_t kAttrRoot = 1;
inline constexpr uint16_t kAttrLeaf = 2;
// Where a node's sibling link is: the right one, or the left.
inline constexpr size_t linkAt(bool rightLink) { return rightLink ? kNodeRightAt : kNodeLeftAt; }

// A tag's name as the tag directory stores it: blank- (or NUL-) padded to ten bytes.
inline std::string trimTagName(std::string_view raw) {
  size_t n = raw.size();
  while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
  size_t i = 0;
  while (i < n && raw[i] == ' ') ++i;
  return std::string(raw.substr(i, n - i));
}
// One to ten letters, digits and underscores: what an order name can select. Anything else in
// a directory entry is damage, not a tag.
inline bool isTagName(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

class PageFile {
 public:
  enum class Mode { ReadOnly, ReadWrite, Create };  // Create makes a new file or empties one

  // Throws XbaseError naming the file when it cannot be opened.
  PageFile(const std::filesystem::path& path, Mode mode);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  const std::string& name() const { return name_; }  // file name, for messages
  bool readOnly() const { return readOnly_; }
  uint64_t size() const { return size_; }  // including bytes not yet flushed

  // Exactly n bytes at off, or XbaseError (reading past the end is an error).
  void read(uint64_t off, uint8_t* buf, size_t n);
  void write(uint64_t off, const uint8_t* buf, size_t n);
  // A point of order: everything written so far goes to the operating system now.
  void writeOut();
  void flush();  // writeOut(), then the stream's own flush

 private:
  struct Extent {
    uint64_t off;
    size_t len;
    size_t at;  // where its bytes are in held_
  };
  bool heldOverlaps(uint64_t off, size_t n) const;
  void writeRaw(uint64_t off, const uint8_t* buf, size_t n);
  void seekTo(uint64_t off, bool forWrite);
  [[noreturn]] void fail(const std::string& problem) const;

  std::FILE* f_ = nullptr;
  std::string name_;
  bool readOnly_ = false;
  uint64_t size_ = 0;
  static constexpr uint64_t kUnknownPos = ~uint64_t{0};
  uint64_t pos_ = kUnknownPos;  // where the stream stands, to spare needless seeks
  bool lastWrite_ = false;
  std::vector<Extent> extents_;  // in the order they were written
  std::vector<uint8_t> held_;
  std::vector<uint8_t> run_;  // a run of neighbouring extents being put together
  std::vector<uint32_t> order_;
  // Reads that go on where an earlier one ended are served from a window read ahead. A walk
  // over a tree in key order (the check on opening) goes forward through the leaves and,
  // between them, forward through each level of nodes above: each of those sequences is a
  // stream with a window of its own. Any write empties them all.
  struct Stream {
    std::vector<uint8_t> window;
    uint64_t windowOff = 0;
    uint64_t nextRead = kUnknownPos;
    uint64_t lastUse = 0;
  };
  static constexpr size_t kStreams = 8;
  Stream streams_[kStreams];
  uint64_t reads_ = 0;
  void dropWindows();
};

}  // namespace vx::xbase::cdx
