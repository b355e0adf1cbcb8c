// The B+ trees of a .cdx file (the tag directory and every tag), over a Pager that owns the
// file, a bounded cache of decoded nodes and the free-page list.
//
// Invariants kept by every change (and checked by Tree::validate):
//   - keys ascend strictly by (key, recno) from the leftmost leaf to the rightmost;
//   - every interior entry holds the last (key, recno) of its child's subtree;
//   - all leaves are on one level, and the nodes of each level are chained by left/right links;
//   - no node other than the root is empty, and the root of a tree with keys is never an
//     interior node with a single child.
// Every walk is bounded by the number of pages in the file, so damaged links end in an
// XbaseError, never in a loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/cdx_node.h"
#include "xbase/cdx_page.h"

namespace vx::xbase::cdx {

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
  void writeNode(Node node);              // encodes, writes, keeps the decoded node
  // Sets the left or right sibling link of the node at `off`.
  void patchLink(const TreeRef& t, uint32_t off, bool rightLink, uint32_t value);
  [[noreturn]] void damage(const TreeRef& t, uint32_t off, const std::string& what) const;

  // The file header's first page (root of the directory at 0, free list at 4), kept in memory.
  Page& header() { return header_; }
  void headerChanged() { headerDirty_ = true; }
  void loadHeader();                       // reads it, checks the free list (drops a broken one)

  uint32_t alloc();                        // a free page, else a new one at the end
  uint32_t allocAtEnd(uint32_t pages);     // contiguous pages past everything (tag headers)
  void release(uint32_t off);              // onto the free list when the call commits
  void discardPending();                   // after a failed call: leave those pages unused
  uint32_t freeHead() const { return getU32(header_.data() + 4); }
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
    NodeRef node;   // empty: the slot is free
    size_t bytes = 0;
    bool used = false;
  };
  std::vector<uint32_t> slotOf_;   // page number -> slot + 1, 0 when not cached
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t hand_ = 0;
  size_t cached_ = 0;
  size_t cacheBytes_ = 0;
  size_t cacheLimit_ = size_t{48} << 20;
};

// A position on an entry of a leaf.
struct Cursor {
  NodeRef leaf;
  size_t idx = 0;
  std::string_view key() const { return leaf->key(idx); }
  uint32_t rec() const { return leaf->recs[idx]; }
  IndexEntry entry() const { return IndexEntry{std::string(key()), rec()}; }
};

class Tree {
 public:
  Tree(Pager& pager, TreeRef& ref) : pager_(pager), ref_(ref) {}

  // Keys given to these are exactly keylen bytes.
  std::optional<Cursor> lowerBound(std::string_view key, uint32_t rec);   // first >= (key, rec)
  std::optional<Cursor> upperBound(std::string_view key, uint32_t rec);   // first >  (key, rec)
  // First entry whose key, over value.size() (<= keylen) bytes, is >= value.
  std::optional<Cursor> prefixLowerBound(std::string_view value);
  // First entry whose key, over value.size() bytes, is > value.
  std::optional<Cursor> prefixUpperBound(std::string_view value);
  std::optional<Cursor> first();
  std::optional<Cursor> last();
  bool step(Cursor& c);       // to the next entry; false past the last
  bool stepBack(Cursor& c);   // to the previous entry; false before the first

  bool insert(std::string_view key, uint32_t rec);   // false when (key, rec) is there already
  bool erase(std::string_view key, uint32_t rec);    // false when it is not there

  void forEach(const std::function<void(std::string_view, uint32_t)>& fn);
  uint64_t countKeys();   // from the leaf headers, without decoding
  // Full structural check; returns the number of keys. XbaseError on any damage; with
  // `records`, a leaf entry naming record 0 or a record beyond it is damage too.
  uint64_t validate(std::optional<uint32_t> records = std::nullopt);
  // Every page of the tree, after the same checks as validate().
  std::vector<uint32_t> pages();

  // Writes a fresh tree of n sorted keys into newly allocated pages (leaves filled completely,
  // then the interior levels) and returns its root. Nothing refers to it yet.
  static uint32_t build(Pager& pager, const TreeRef& ref, size_t n, const char* const* keys,
                        const uint32_t* recs);

 private:
  struct Step {
    NodeRef node;
    size_t idx = 0;
  };
  template <class Pred>
  std::optional<Cursor> findFirst(Pred pred);
  NodeRef child(const CachedNode& parent, size_t i, size_t depth);
  std::vector<Step> pathTo(std::string_view key, uint32_t rec);
  void rewrite(std::vector<Step>& path, Node content, bool fillLeft, bool mayMerge);
  std::vector<size_t> cutsFor(const Node& n, bool fillLeft) const;
  bool underfull(const Node& n) const;
  void patchLink(uint32_t off, bool rightLink, uint32_t value);
  uint64_t walk(std::vector<uint32_t>* pages, std::optional<uint32_t> records);
  bool skipToNonEmpty(Cursor& c, bool forward);

  Pager& pager_;
  TreeRef& ref_;
};

int compareEntry(std::string_view a, uint32_t ra, std::string_view b, uint32_t rb);

}  // namespace vx::xbase::cdx
