// One node of a compact index tree, decoded: the keys (each exactly keylen bytes, trailing
// fill restored), their record numbers and, in an interior node, the child pointers.
//
// Leaf (exterior) nodes store their keys compressed: each entry packs the record number, the
// count of leading bytes shared with the previous key (dup) and the count of trailing fill
// bytes cut off (trail) into R bytes; the remaining key bytes are stored from the end of the
// page backwards. The bit widths are chosen per node. Interior nodes hold, per child, the last
// key of the child's subtree, its record number and the child's offset (both big-endian).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/cdx_page.h"

namespace vx::xbase::cdx {

inline constexpr int kLeafArea = 488;      // bytes for packed entries and key bytes
inline constexpr int kInteriorArea = 500;  // bytes for interior entries

struct Node {
  uint32_t off = 0;
  uint16_t attr = 0;  // kAttrRoot, kAttrLeaf
  uint32_t left = kNone;
  uint32_t right = kNone;
  int keylen = 0;
  uint8_t fill = ' ';
  std::string keys;  // size() * keylen bytes
  std::vector<uint32_t> recs;
  std::vector<uint32_t> childs;  // interior nodes only
  uint16_t storedFree = 0;       // leaf: the free-byte count the page claims
  uint16_t computedFree = 0;     // leaf: the free bytes its entries actually leave

  bool leaf() const { return (attr & kAttrLeaf) != 0; }
  bool root() const { return (attr & kAttrRoot) != 0; }
  size_t size() const { return recs.size(); }
  bool empty() const { return recs.empty(); }
  std::string_view key(size_t i) const {
    return std::string_view(keys).substr(i * static_cast<size_t>(keylen), static_cast<size_t>(keylen));
  }
  size_t memoryBytes() const { return sizeof(Node) + keys.capacity() + 8 * recs.capacity(); }
};

// Record numbers or child offsets inside a cached node.
class U32Run {
 public:
  U32Run() = default;
  U32Run(const uint32_t* p, size_t n) : p_(p), n_(n) {}
  uint32_t operator[](size_t i) const { return p_[i]; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  uint32_t back() const { return p_[n_ - 1]; }
  const uint32_t* begin() const { return p_; }
  const uint32_t* end() const { return p_ + n_; }

 private:
  const uint32_t* p_ = nullptr;
  size_t n_ = 0;
};

// A node as the cache keeps it: read-only, and in one block of memory (these fields, then the
// record numbers, the child offsets and the keys), so that a search of a node far from the
// processor waits for one block, not for three. Reached through NodeRef, which counts the
// references (a cursor may hold a node the cache has let go).
class CachedNode {
 public:
  uint32_t off = 0;
  uint16_t attr = 0;
  uint32_t left = kNone;
  uint32_t right = kNone;
  int keylen = 0;
  uint8_t fill = ' ';
  uint16_t storedFree = 0;
  uint16_t computedFree = 0;
  std::string_view keys;  // size() * keylen bytes
  U32Run recs;
  U32Run childs;  // interior nodes only

  bool leaf() const { return (attr & kAttrLeaf) != 0; }
  bool root() const { return (attr & kAttrRoot) != 0; }
  size_t size() const { return recs.size(); }
  bool empty() const { return recs.empty(); }
  std::string_view key(size_t i) const {
    return keys.substr(i * static_cast<size_t>(keylen), static_cast<size_t>(keylen));
  }
  size_t memoryBytes() const { return bytes_; }

 private:
  friend class NodeRef;
  CachedNode() = default;
  size_t bytes_ = 0;
  uint32_t refs_ = 0;
};

class NodeRef {
 public:
  NodeRef() = default;
  // A cached copy of `node` (its childs only when it is an interior node).
  static NodeRef make(const Node& node);
  NodeRef(const NodeRef& o) : p_(o.p_) {
    if (p_) ++p_->refs_;
  }
  NodeRef(NodeRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  NodeRef& operator=(NodeRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~NodeRef() { reset(); }
  void reset();
  const CachedNode* operator->() const { return p_; }
  const CachedNode& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  CachedNode* p_ = nullptr;
};

// A changeable copy of a cached node.
Node toNode(const CachedNode& c);

// Bit widths of one leaf node: bytes per entry and bits for record number, dup and trail.
struct LeafWidths {
  int R = 0, RN = 0, DC = 0, TC = 0;
};

int bitLength(uint64_t v);
// As Visual FoxPro chooses them: dup and trail get bitLength(keylen) bits each, the record
// number the rest of the smallest whole number of bytes that holds the node's highest recno.
LeafWidths leafWidths(int keylen, uint32_t maxRecno);

// Interior entries that fit one node.
inline int interiorCapacity(int keylen) { return kInteriorArea / (keylen + 8); }

// What went wrong in a page; the caller adds the file, the tree and the offset.
struct NodeProblem {
  std::string what;
};

// Decodes a page. Returns false and fills `problem` when the page cannot be a node of this
// tree (counts, widths or compressed entries that do not fit). Never reads outside the page.
bool decodeNode(const Page& page, uint32_t off, int keylen, uint8_t fill, Node& out, NodeProblem& problem);

// Bytes a leaf holding keys[a..b) would use (entries plus key bytes), for packing decisions.
// The helper is built once per run of sorted keys.
class LeafSizer {
 public:
  // keyAt(i) must give the i-th key (keylen bytes) of the run; recs its record numbers.
  LeafSizer(int keylen, uint8_t fill, size_t n, const char* const* keyPtrs, const uint32_t* recs);
  size_t bytes(size_t a, size_t b) const;  // [a, b), b > a
  // Largest b such that [a, b) fits one leaf (at least a + 1).
  size_t greedyEnd(size_t a) const;
  // Splits [0, n) into pieces that each fit one leaf: two balanced halves when that works,
  // else greedily filled pieces. `fillLeft` fills pieces from the left completely (for keys
  // arriving in ascending order).
  std::vector<size_t> cuts(bool fillLeft) const;  // piece boundaries, last == n
  bool fitsOne() const { return n_ == 0 || bytes(0, n_) <= kLeafArea; }

 private:
  int keylen_;
  size_t n_;
  const uint32_t* recs_;
  std::vector<uint16_t> trail_;     // trailing fill bytes of each key
  std::vector<uint32_t> innerSum_;  // prefix sums of the key bytes an entry needs after its predecessor
};

// For the keys [a, b) of a sorted run: the fill bytes each ends with, and the key bytes each
// needs after its predecessor in the run (nothing for the run's first), as LeafSizer and
// LeafPacker count them.
void keyCosts(int keylen, uint8_t fill, const char* const* keys, size_t a, size_t b, uint16_t* trail,
              uint16_t* inner);

// The same greedy filling as LeafSizer::greedyEnd for sorted keys that arrive one at a time
// (a bulk load from a stream): each leaf takes keys until the next one would not fit.
class LeafPacker {
 public:
  // `keysStay`: each key given stays where it is until the next one has been given, so the
  // packer need not copy it.
  LeafPacker(int keylen, uint8_t fill, bool keysStay)
      : keylen_(keylen),
        fill_(fill),
        stay_(keysStay),
        prev_(keysStay ? 0 : static_cast<size_t>(keylen), '\0') {}
  // Takes the next key (keylen bytes). True when it cannot join the leaf being filled: that
  // leaf is complete without it and a new one begins with it. The first key begins a leaf
  // without closing one (false).
  bool add(const char* key, uint32_t rec);

 private:
  int keylen_;
  uint8_t fill_;
  bool stay_;
  std::string prev_;
  const char* prevKey_ = nullptr;
  size_t count_ = 0;  // keys in the leaf being filled
  uint32_t maxRec_ = 0;
  size_t sum_ = 0;  // their key bytes
};

// Encodes a leaf from n sorted keys (pointers to keylen bytes each) and record numbers.
// The keys must fit (LeafSizer); throws std::logic_error otherwise.
void encodeLeaf(Page& page, uint16_t attr, uint32_t left, uint32_t right, int keylen, uint8_t fill, size_t n,
                const char* const* keys, const uint32_t* recs);
void encodeLeaf(Page& page, const Node& node);
void encodeInterior(Page& page, uint16_t attr, uint32_t left, uint32_t right, int keylen, size_t n,
                    const char* const* keys, const uint32_t* recs, const uint32_t* childs);
void encodeInterior(Page& page, const Node& node);
void encodeNode(Page& page, const Node& node);

// Leaf bytes in use for a node's keys (0 for an empty node).
size_t leafBytes(const Node& node);

}  // namespace vx::xbase::cdx
