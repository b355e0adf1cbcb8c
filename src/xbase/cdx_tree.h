// The B+ trees of a .cdx file (the tag directory and every tag), over the Pager (cdx_pager.h)
// that owns the file, a bounded cache of decoded nodes and the free-page list.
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
#include "xbase/cdx_pager.h"

namespace vx::xbase::cdx {

// A position on an entry of a leaf.
struct Cursor {
  NodeRef leaf;
  size_t idx = 0;
  std::string_view key() const { return leaf->key(idx); }
  uint32_t rec() const { return leaf->recs[idx]; }
  IndexEntry entry() const { return IndexEntry{std::string(key()), rec()}; }
};

// Sorted keys for a bulk load, given one at a time. A load reads them twice (first to count
// its leaves, then to write them), so rewind() must give the same keys again.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void rewind() = 0;
  // The next key (keylen bytes, valid until the next call) and its record; false past the last.
  virtual bool next(const char*& key, uint32_t& rec) = 0;
  // The keys given stay valid for the whole reading (held in memory): then none is copied.
  virtual bool keysStay() const { return false; }
};

// A bulk load in three steps: a plan of where the leaves end (the keys read once), a page for
// every node (placeBuild), and the nodes encoded (the keys read again). Tree::build does the
// three in a row; for keys held in memory a caller may plan (planHeld) and place several trees
// first and then encode them side by side (encodeHeld), with the same bytes.
struct BuildPlan {
  std::vector<uint16_t> sizes;  // keys in each leaf
  std::vector<size_t> firsts;   // the number of each leaf's first key
  uint64_t keys = 0;
  std::vector<size_t> counts;               // nodes a level, leaves first
  std::vector<std::vector<uint32_t>> offs;  // their pages, once placed
  uint32_t root() const { return offs.back()[0]; }
};

class Tree {
 public:
  Tree(Pager& pager, TreeRef& ref) : pager_(pager), ref_(ref) {}

  // Keys given to these are exactly keylen bytes.
  std::optional<Cursor> lowerBound(std::string_view key, uint32_t rec);  // first >= (key, rec)
  std::optional<Cursor> upperBound(std::string_view key, uint32_t rec);  // first >  (key, rec)
  // First entry whose key, over value.size() (<= keylen) bytes, is >= value.
  std::optional<Cursor> prefixLowerBound(std::string_view value);
  // First entry whose key, over value.size() bytes, is > value.
  std::optional<Cursor> prefixUpperBound(std::string_view value);
  std::optional<Cursor> first();
  std::optional<Cursor> last();
  bool step(Cursor& c);      // to the next entry; false past the last
  bool stepBack(Cursor& c);  // to the previous entry; false before the first

  bool insert(std::string_view key, uint32_t rec);  // false when (key, rec) is there already
  bool erase(std::string_view key, uint32_t rec);   // false when it is not there

  void forEach(const std::function<void(std::string_view, uint32_t)>& fn);
  uint64_t countKeys();  // from the leaf headers, without decoding
  // Full structural check; returns the number of keys. XbaseError on any damage; with
  // `records`, a leaf entry naming record 0 or a record beyond it is damage too.
  uint64_t validate(std::optional<uint32_t> records = std::nullopt);
  // Every page of the tree, after the same checks as validate().
  std::vector<uint32_t> pages();

  // Writes a fresh tree of n sorted keys into newly allocated pages (leaves filled completely,
  // then the interior levels) and returns its root. Nothing refers to it yet.
  static uint32_t build(Pager& pager, const TreeRef& ref, size_t n, const char* const* keys,
                        const uint32_t* recs);
  // The same from a source of any size: one leaf and one node a level are held at a time,
  // and two bytes a leaf.
  // `count` receives the number of keys.
  static uint32_t build(Pager& pager, const TreeRef& ref, KeySource& keys, uint64_t* count = nullptr);
  // The plan of build() for n keys held in memory, what each key costs found on up to
  // `threads` threads.
  static BuildPlan planHeld(const TreeRef& ref, size_t n, const char* const* keys, const uint32_t* recs,
                            unsigned threads);
  static void placeBuild(Pager& pager, BuildPlan& plan);  // the root first, then each level below
  // What writeBuild() gives for keys held in memory (those planBuild() read, in order), a
  // part at a time: the nodes [first, end) of one level (0: the leaves), each found from the
  // leaf sizes alone, so that parts can be encoded on several threads at once. The pages are
  // appended to `out` with their offsets.
  static void encodeHeld(const TreeRef& ref, const char* const* keys, const uint32_t* recs,
                         const BuildPlan& plan, size_t level, size_t first, size_t end,
                         std::vector<std::pair<uint32_t, Page>>& out);

 private:
  struct Step {
    NodeRef node;
    size_t idx = 0;
  };
  static BuildPlan planBuild(const TreeRef& ref, KeySource& keys);
  static void finishPlan(const TreeRef& ref, BuildPlan& plan);  // leaf firsts, level counts
  static void writeBuild(Pager& pager, const TreeRef& ref, KeySource& keys, const BuildPlan& plan);
  template <class Pred>
  std::optional<Cursor> findFirst(Pred pred);
  NodeRef child(const CachedNode& parent, size_t i, size_t depth);
  std::vector<Step> pathTo(std::string_view key, uint32_t rec);
  // Writes `content` in place of the leaf at the end of `path`, level by level up to the root
  // (rewriteLevel, then rewriteRoot) until a parent's entry still describes its child.
  void rewrite(std::vector<Step>& path, Node content, bool fillLeft, bool mayMerge);
  // One level: the node's new content, joined first with a sibling where that keeps the tree
  // compact, written in pieces; the parent's new content, or nothing when it need not change.
  std::optional<Node> rewriteLevel(std::vector<Step>& path, size_t level, Node cur, bool fillLeft,
                                   bool mayMerge);
  // Merges an underfull node with a sibling, or lets an overflowing interior node share with
  // one that has room (then true: the two are cut in even halves).
  bool joinSibling(const Step& up, size_t level, Node& cur, bool mayMerge, std::vector<NodeRef>& olds,
                   size_t& lo, size_t& hi);
  // The root's new content: written in place, given way to its only child, or split under a
  // new root.
  void rewriteRoot(const CachedNode& orig, Node cur, bool fillLeft);
  void collapseRoot(uint32_t oldRoot, uint32_t child);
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
