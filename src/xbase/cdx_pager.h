// The pager of a .cdx file: the page file itself, the file header with the free-page list, and
// a bounded cache of decoded nodes that every tree of the file reads through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/cdx_node.h"
#include "xbase/cdx_page.h"

namespace vx::xbase::cdx {

// A sibling link or pointer in messages: "none" for the end mark.
inline std::string hexOff(uint32_t off) {
  if (off == kNone) return "none";
  return std::to_string(off);
}

struct TreeRef {
  std::string name;        // in messages: "tag COLLNO", "tag directory"
  uint32_t headerOff = 0;  // where the root pointer lives (0: the file header)
  uint32_t root = 0;
  int keylen = 0;
  uint8_t fill = ' ';
};

class Pager {
 public:
  Pager(const std::filesystem::path& path, PageFile::Mode mode);

  const std::string& fileName() const { return file_.name(); }
  bool readOnly() const { return file_.readOnly(); }
  uint64_t size() const { return std::max<uint64_t>(file_.size(), reservedEnd_); }
  uint32_t pageCount() const { return static_cast<uint32_t>(size() / kPageSize); }
  // A pointer that can name a tree node: on a page boundary, past the file header, inside the file.
  bool isNodeOffset(uint32_t off) const {
    return off % kPageSize == 0 && off >= 2 * kPageSize && uint64_t{off} + kPageSize <= size();
  }

  void read(uint64_t off, uint8_t* buf, size_t n) { file_.read(off, buf, n); }
  void readPage(uint32_t off, Page& page) { file_.read(off, page.data(), kPageSize); }
  void writePage(uint32_t off, const Page& page);          // drops any decoded copy
  void write(uint64_t off, const uint8_t* buf, size_t n);  // header bytes; drops decoded copies
  // A point of order: what was written before reaches the file before anything written after.
  void writeOut() { file_.writeOut(); }

  // The decoded node at `off` of tree `t`; XbaseError naming the tree and the offset on damage.
  // `keep` false: a node read by a full walk, not worth keeping in the cache.
  NodeRef node(const TreeRef& t, uint32_t off, bool keep = true);
  // The decoded node at `off` when the cache holds it; nothing is read.
  NodeRef cached(const TreeRef& t, uint32_t off) const;
  void writeNode(Node node);  // encodes, writes, keeps the decoded node
  // Sets the left or right sibling link of the node at `off`.
  void patchLink(const TreeRef& t, uint32_t off, bool rightLink, uint32_t value);
  [[noreturn]] void damage(const TreeRef& t, uint32_t off, const std::string& what) const;

  // The file header's first page (root of the directory at 0, free list at 4), kept in memory.
  Page& header() { return header_; }
  void headerChanged() { headerDirty_ = true; }
  void loadHeader();  // reads it, checks the free list (drops a broken one)

  uint32_t alloc();                     // a free page, else a new one at the end
  uint32_t allocAtEnd(uint32_t pages);  // contiguous pages past everything (tag headers)
  void release(uint32_t off);           // onto the free list when the call commits
  void discardPending();                // after a failed call: leave those pages unused
  uint32_t freeHead() const { return getLe32(header_.data() + kHeaderFreeListAt); }
  size_t freeCount() const { return freeCount_; }
  bool freeListDropped() const { return freeListDropped_; }

  void setRoot(TreeRef& t, uint32_t root);
  // Puts the released pages on the free list, writes the header page when changed, flushes.
  void commit();
  void dropCache();
  void setCacheLimit(size_t bytes) {
    cacheLimit_ = bytes;
    cacheEvict();
  }

 private:
  void cachePut(NodeRef n);
  void cacheDrop(uint32_t off);
  void cacheEvict();

  PageFile file_;
  Page header_{};
  bool headerDirty_ = false;
  bool freeListDropped_ = false;
  size_t freeCount_ = 0;
  uint64_t reservedEnd_ = 0;
  std::vector<uint32_t> pendingFree_;

  // The cache: a slot per decoded node, found through a table indexed by page number (a
  // descent through a tree of long keys meets twenty nodes, and every one is a look-up), and
  // evicted by a clock hand that spares the nodes used since it last passed.
  struct Slot {
    NodeRef node;  // empty: the slot is free
    size_t bytes = 0;
    bool used = false;
  };
  std::vector<uint32_t> slotOf_;  // page number -> slot + 1, 0 when not cached
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t hand_ = 0;
  size_t cached_ = 0;
  size_t cacheBytes_ = 0;
  size_t cacheLimit_ = size_t{48} << 20;
};

}  // namespace vx::xbase::cdx
