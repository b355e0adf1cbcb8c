/*
 * Converts index-tree nodes between page bytes, the changeable Node and the read-only CachedNode
 * block, and works out how many sorted keys go into one leaf. decodeNode fills a Node from a page,
 * NodeRef::make packs a Node into a counted block, toNode gives back a changeable copy, and
 * encodeNode writes a Node to a page. LeafSizer, LeafPacker, leafBytes and the leaf encoder all
 * price a key through leafWidths, trailingFill and commonPrefix. A change to the pricing has to
 * reach all of them, or a leaf judged to fit makes the encoder throw.
 */
#include "xbase/cdx_node.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vx::xbase::cdx {

// Sizes the block first, then copies the arrays in behind the object. The 4-byte numbers come
// before the keys because they need alignment, which the end of a CachedNode gives them; the key
// bytes need none and go last.
NodeRef NodeRef::make(const Node& node) {
  const size_t n = node.size();
  const size_t childs = node.leaf() ? 0 : node.childs.size();
  const size_t bytes = sizeof(CachedNode) + 4 * (n + childs) + node.keys.size();
  void* mem = ::operator new(bytes);
  CachedNode* c = new (mem) CachedNode();
  uint32_t* nums = reinterpret_cast<uint32_t*>(static_cast<char*>(mem) + sizeof(CachedNode));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(nums, node.recs.data(), 4 * n);
  if (childs) std::memcpy(nums + n, node.childs.data(), 4 * childs);
  char* keys = reinterpret_cast<char*>(nums + n + childs);
  if (!node.keys.empty()) std::memcpy(keys, node.keys.data(), node.keys.size());
  c->off = node.off;
  c->attr = node.attr;
  c->left = node.left;
  c->right = node.right;
  c->keylen = node.keylen;
  c->fill = node.fill;
  c->storedFree = node.storedFree;
  c->computedFree = node.computedFree;
  c->keys = std::string_view(keys, node.keys.size());
  c->recs = U32Run(nums, n);
  c->childs = U32Run(nums + n, childs);
  c->bytes_ = bytes;
  // The new block starts with one reference, and r takes it over by setting p_ directly. Going
  // through a counting copy here would leave the count one too high and the block would never be
  // freed.
  c->refs_ = 1;
  NodeRef r;
  r.p_ = c;
  return r;
}

// The block came from plain ::operator new with an object built inside it, so it is destroyed and
// released in two steps; a delete expression would not match. The count is an ordinary integer, so
// references to one node must not be copied or dropped on several threads at once. Calling this on
// an empty reference does nothing.
void NodeRef::reset() {
  if (p_ && --p_->refs_ == 0) {
    p_->~CachedNode();
    ::operator delete(p_);
  }
  p_ = nullptr;
}

// Copies the arrays out of the block, so the result stays valid after the last NodeRef to it is
// gone.
Node toNode(const CachedNode& c) {
  Node n;
  n.off = c.off;
  n.attr = c.attr;
  n.left = c.left;
  n.right = c.right;
  n.keylen = c.keylen;
  n.fill = c.fill;
  n.keys.assign(c.keys);
  n.recs.assign(c.recs.begin(), c.recs.end());
  n.childs.assign(c.childs.begin(), c.childs.end());
  n.storedFree = c.storedFree;
  n.computedFree = c.computedFree;
  return n;
}

// Position of the highest set bit, counted from one: 0 gives 0, 10 gives 4, 255 gives 8.
int bitLength(uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// With keylen 10 and highest record 1000, dup and trail take 4 bits each and the record number
// needs 10. R = 2 leaves 8 bits, too few; R = 3 leaves 16, so RN becomes 16 and not 10.
LeafWidths leafWidths(int keylen, uint32_t maxRecno) {
  LeafWidths w;
  w.DC = w.TC = bitLength(static_cast<uint64_t>(keylen));
  // At least one bit even when the highest record number is 0; otherwise R could stop where no
  // bits at all are left for it.
  int need = std::max(bitLength(maxRecno), 1);
  w.R = 1;
  while (8 * w.R - w.DC - w.TC < need) ++w.R;
  // Record numbers are 32-bit, so spare bits beyond that stay unused: keylen 1 with a 32-bit
  // record number gives R = 5 and 38 bits left, cut to 32.
  w.RN = std::min(8 * w.R - w.DC - w.TC, 32);
  return w;
}

namespace {

// Stops at keylen, so a key made up entirely of fill bytes gives keylen and needs no stored bytes.
size_t trailingFill(const char* key, int keylen, uint8_t fill) {
  size_t t = 0;
  while (t < static_cast<size_t>(keylen) &&
         static_cast<uint8_t>(key[keylen - 1 - static_cast<int>(t)]) == fill) {
    ++t;
  }
  return t;
}

// A differing block of eight only ends the fast loop; the byte loop then finds the exact place in
// it and also handles the last keylen % 8 bytes. The copies through memcpy allow keys at any
// alignment.
size_t commonPrefix(const char* a, const char* b, int keylen) {
  const size_t n = static_cast<size_t>(keylen);
  size_t i = 0;
  // Eight bytes at a time: neighbouring keys of long orders share long prefixes.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Shifting a 32-bit one by 32 is undefined, hence the separate case for the full mask.
uint32_t lowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

}  // namespace

// Each count and width read from the page is checked before it is used as a size or an index.
// After a false return, out may be partly filled and must not be used.
bool decodeNode(const Page& page, uint32_t off, int keylen, uint8_t fill, Node& out, NodeProblem& problem) {
  const uint8_t* p = page.data();
  out.off = off;
  out.attr = getLe16(p + kNodeAttrAt);
  out.left = getLe32(p + kNodeLeftAt);
  out.right = getLe32(p + kNodeRightAt);
  out.keylen = keylen;
  out.fill = fill;
  out.keys.clear();
  out.recs.clear();
  out.childs.clear();
  out.storedFree = 0;
  out.computedFree = 0;
  size_t n = getLe16(p + kNodeCountAt);
  const size_t kl = static_cast<size_t>(keylen);

  if (!out.leaf()) {
    // The count is a 16-bit number from the page; checking it first keeps the entry loop inside
    // the page.
    if (n > static_cast<size_t>(interiorCapacity(keylen))) {
      problem.what = "interior node claims " + std::to_string(n) + " keys, more than the " +
                     std::to_string(interiorCapacity(keylen)) + " it can hold";
      return false;
    }
    out.keys.resize(n * kl);
    out.recs.resize(n);
    out.childs.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = p + kNodeHeaderSize + i * (kl + 8);
      std::memcpy(out.keys.data() + i * kl, e, kl);
      out.recs[i] = getBe32(e + kl);
      out.childs[i] = getBe32(e + kl + 4);
    }
    return true;
  }

  out.storedFree = getLe16(p + 12);
  // An empty leaf has the whole area free, and its width fields are not looked at.
  out.computedFree = static_cast<uint16_t>(kLeafArea);
  if (n == 0) return true;
  uint32_t recMask = getLe32(p + 14);
  uint32_t dupMask = p[18];
  uint32_t trailMask = p[19];
  int RN = p[20], DC = p[21], TC = p[22], R = p[23];
  // An entry is gathered in a 64-bit number, so R may not go above 8, and the three fields must
  // fit into its R bytes.
  if (R < 1 || R > 8 || RN + DC + TC > 8 * R) {
    problem.what = "leaf bit widths are impossible (R " + std::to_string(R) + ", RN " + std::to_string(RN) +
                   ", DC " + std::to_string(DC) + ", TC " + std::to_string(TC) + ")";
    return false;
  }
  if (n * static_cast<size_t>(R) > static_cast<size_t>(kLeafArea)) {
    problem.what = "leaf claims " + std::to_string(n) + " keys, more than it can hold";
    return false;
  }
  // Sized once before the loop, because each key is rebuilt partly from the one before it in this
  // same buffer.
  out.keys.resize(n * kl);
  out.recs.resize(n);
  const size_t entriesEnd = 24 + n * static_cast<size_t>(R);
  size_t pos = kPageSize;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = p + 24 + i * static_cast<size_t>(R);
    uint64_t E = 0;
    // Entries are stored low byte first, so the bytes are gathered from the last to the first.
    for (int b = R - 1; b >= 0; --b) E = (E << 8) | e[b];
    uint32_t rec = static_cast<uint32_t>(E) & recMask;
    // RN may be as large as 64 when R is 8, and shifting a 64-bit value by 64 is undefined.
    size_t dup = RN >= 64 ? 0 : static_cast<size_t>((E >> RN) & dupMask);
    size_t trail = RN + DC >= 64 ? 0 : static_cast<size_t>((E >> (RN + DC)) & trailMask);
    // The first key has no predecessor; a nonzero count here would copy from before the start of
    // the buffer.
    if (i == 0) dup = 0;
    if (dup + trail > kl) {
      problem.what = "entry " + std::to_string(i) + ": dup " + std::to_string(dup) + " and trail " +
                     std::to_string(trail) + " do not fit the key length " + std::to_string(kl);
      return false;
    }
    size_t fresh = kl - dup - trail;
    // Written as a sum because pos - fresh is unsigned and would wrap round instead of going below
    // entriesEnd.
    if (pos < entriesEnd + fresh) {
      problem.what = "entry " + std::to_string(i) + ": its key bytes run into the packed entries";
      return false;
    }
    pos -= fresh;
    char* k = out.keys.data() + i * kl;
    // Leading bytes come from the previous key as already restored, so entries can only be decoded
    // in order.
    if (dup) std::memcpy(k, k - kl, dup);
    std::memcpy(k + dup, p + pos, fresh);
    std::memset(k + dup + fresh, fill, trail);
    out.recs[i] = rec;
  }
  out.computedFree = static_cast<uint16_t>(pos - entriesEnd);
  return true;
}

// Each key's cost after its predecessor goes into a running sum, so the cost of a stretch of keys
// is one subtraction. Key 0 adds nothing here; the methods add the first key of a leaf separately.
LeafSizer::LeafSizer(int keylen, uint8_t fill, size_t n, const char* const* keyPtrs, const uint32_t* recs)
    : keylen_(keylen), n_(n), recs_(recs), trail_(n), innerSum_(n + 1, 0) {
  for (size_t i = 0; i < n; ++i) {
    size_t t = trailingFill(keyPtrs[i], keylen, fill);
    trail_[i] = static_cast<uint16_t>(t);
    uint32_t inner = 0;
    if (i > 0) {
      size_t lcp = commonPrefix(keyPtrs[i - 1], keyPtrs[i], keylen);
      // Shared bytes may reach into the trailing fill, which trail already counts. For a repeated
      // "AB" padded to 6 bytes, the common prefix is 6 and t is 4; dup is cut to 2 and the key
      // costs 0 bytes.
      size_t dup = std::min(lcp, static_cast<size_t>(keylen) - t);
      inner = static_cast<uint32_t>(static_cast<size_t>(keylen) - dup - t);
    }
    innerSum_[i + 1] = innerSum_[i] + inner;
  }
}

// With a above 0 this reads keys[a - 1] too, so that pointer must be valid. Results go to trail[i]
// and inner[i] by position in the run, not counted from a.
void keyCosts(int keylen, uint8_t fill, const char* const* keys, size_t a, size_t b, uint16_t* trail,
              uint16_t* inner) {
  const size_t kl = static_cast<size_t>(keylen);
  for (size_t i = a; i < b; ++i) {
    const size_t t = trailingFill(keys[i], keylen, fill);
    trail[i] = static_cast<uint16_t>(t);
    inner[i] = 0;
    if (i > 0)
      inner[i] = static_cast<uint16_t>(kl - std::min(commonPrefix(keys[i - 1], keys[i], keylen), kl - t) - t);
  }
}

size_t LeafSizer::bytes(size_t a, size_t b) const {
  uint32_t maxRec = 0;
  for (size_t i = a; i < b; ++i) maxRec = std::max(maxRec, recs_[i]);
  size_t R = static_cast<size_t>(leafWidths(keylen_, maxRec).R);
  // The first key of a leaf is stored whole except for its trailing fill, so its cost after its
  // predecessor is left out by starting the difference at a + 1.
  return R * (b - a) + (static_cast<size_t>(keylen_) - trail_[a]) + (innerSum_[b] - innerSum_[a + 1]);
}

// Requires a < n, and takes key a without a check, so callers that loop on the result always move
// forward.
size_t LeafSizer::greedyEnd(size_t a) const {
  uint32_t maxRec = recs_[a];
  size_t sum = static_cast<size_t>(keylen_) - trail_[a];
  size_t b = a + 1;
  while (b < n_) {
    uint32_t m = std::max(maxRec, recs_[b]);
    size_t s = sum + (innerSum_[b + 1] - innerSum_[b]);
    size_t R = static_cast<size_t>(leafWidths(keylen_, m).R);
    // A higher record number can widen R for all entries, not just the new one, so the whole leaf
    // is priced again. With keylen 10, going from record 255 to 256 raises R from 2 to 3.
    if (R * (b + 1 - a) + s > static_cast<size_t>(kLeafArea)) break;
    maxRec = m;
    sum = s;
    ++b;
  }
  return b;
}

bool LeafPacker::add(const char* key, uint32_t rec) {
  const size_t kl = static_cast<size_t>(keylen_);
  const size_t t = trailingFill(key, keylen_, fill_);
  bool closed = false;
  if (count_ > 0) {
    // As LeafSizer counts them: the bytes a key needs after its predecessor in the whole run,
    // whichever leaf that predecessor went to.
    const size_t dup = std::min(commonPrefix(prevKey_, key, keylen_), kl - t);
    const uint32_t m = std::max(maxRec_, rec);
    const size_t s = sum_ + (kl - dup - t);
    const size_t R = static_cast<size_t>(leafWidths(keylen_, m).R);
    if (R * (count_ + 1) + s <= static_cast<size_t>(kLeafArea)) {
      maxRec_ = m;
      sum_ = s;
      ++count_;
    } else {
      closed = true;
      // Falls through to the block below, which starts the next leaf with this same key.
      count_ = 0;
    }
  }
  if (count_ == 0) {
    count_ = 1;
    maxRec_ = rec;
    // As first key of its leaf it is stored without a shared prefix, whatever it has in common
    // with the key before.
    sum_ = kl - t;
  }
  if (stay_) {
    prevKey_ = key;
  } else {
    // Copied only after the comparison above, since prevKey_ may point into this very buffer.
    std::memcpy(prev_.data(), key, kl);
    prevKey_ = prev_.data();
  }
  return closed;
}

// Returns the end index of each piece, and nothing at all for an empty run.
std::vector<size_t> LeafSizer::cuts(bool fillLeft) const {
  std::vector<size_t> out;
  if (n_ == 0) return out;
  if (fitsOne()) {
    out.push_back(n_);
    return out;
  }
  if (!fillLeft) {
    // pre[i] is the highest record number among the first i keys, suf[i] the highest from i on, so
    // both halves of each cut get their widths without another scan.
    std::vector<uint32_t> pre(n_ + 1, 0), suf(n_ + 1, 0);
    for (size_t i = 0; i < n_; ++i) pre[i + 1] = std::max(pre[i], recs_[i]);
    for (size_t i = n_; i-- > 0;) suf[i] = std::max(suf[i + 1], recs_[i]);
    size_t best = 0, bestScore = ~size_t{0};
    const size_t kl = static_cast<size_t>(keylen_);
    for (size_t i = 1; i < n_; ++i) {
      size_t L = static_cast<size_t>(leafWidths(keylen_, pre[i]).R) * i + (kl - trail_[0]) +
                 (innerSum_[i] - innerSum_[1]);
      size_t Rt = static_cast<size_t>(leafWidths(keylen_, suf[i]).R) * (n_ - i) + (kl - trail_[i]) +
                  (innerSum_[n_] - innerSum_[i + 1]);
      if (L > static_cast<size_t>(kLeafArea) || Rt > static_cast<size_t>(kLeafArea)) continue;
      // The better cut is the one whose fuller half is smaller: 340 and 350 bytes beat 300 and
      // 400. On a tie the leftmost cut stays.
      size_t score = std::max(L, Rt);
      if (score < bestScore) {
        bestScore = score;
        best = i;
      }
    }
    // Zero means that no single cut makes both halves fit; the greedy filling below then makes as
    // many pieces as it needs.
    if (best) {
      out.push_back(best);
      out.push_back(n_);
      return out;
    }
  }
  for (size_t a = 0; a < n_;) {
    a = greedyEnd(a);
    out.push_back(a);
  }
  return out;
}

namespace {

// keyAt(i) gives the i-th key (keylen bytes).
template <class KeyAt>
void encodeLeafWith(Page& page, uint16_t attr, uint32_t left, uint32_t right, int keylen, uint8_t fill,
                    size_t n, KeyAt keyAt, const uint32_t* recs) {
  // Clearing first leaves zeros in the gap between entries and key bytes. The page is already
  // changed when an overflow throws below, so the caller must not use it then.
  page.fill(0);
  uint8_t* p = page.data();
  uint32_t maxRec = 0;
  for (size_t i = 0; i < n; ++i) maxRec = std::max(maxRec, recs[i]);
  LeafWidths w = leafWidths(keylen, maxRec);
  putLe16(p + kNodeAttrAt, attr);
  putLe16(p + kNodeCountAt, static_cast<uint16_t>(n));
  putLe32(p + kNodeLeftAt, left);
  putLe32(p + kNodeRightAt, right);
  putLe32(p + 14, lowMask(w.RN));
  p[18] = static_cast<uint8_t>(lowMask(w.DC));
  p[19] = static_cast<uint8_t>(lowMask(w.TC));
  p[20] = static_cast<uint8_t>(w.RN);
  p[21] = static_cast<uint8_t>(w.DC);
  p[22] = static_cast<uint8_t>(w.TC);
  p[23] = static_cast<uint8_t>(w.R);
  const size_t kl = static_cast<size_t>(keylen);
  const size_t entriesEnd = 24 + n * static_cast<size_t>(w.R);
  if (entriesEnd > kPageSize) throw std::logic_error("cdx leaf overflow");
  size_t pos = kPageSize;
  const char* prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const char* key = keyAt(i);
    size_t t = trailingFill(key, keylen, fill);
    size_t dup = 0;
    if (i > 0) dup = std::min(commonPrefix(prev, key, keylen), kl - t);
    size_t fresh = kl - dup - t;
    if (pos < entriesEnd + fresh) throw std::logic_error("cdx leaf overflow");
    pos -= fresh;
    std::memcpy(p + pos, key + dup, fresh);
    // Record number lowest, then dup, then trail. With RN 16 and DC 4, record 5, dup 3 and trail 2
    // give 0x230005, stored as 05 00 23.
    uint64_t E = static_cast<uint64_t>(recs[i]) | (static_cast<uint64_t>(dup) << w.RN) |
                 (static_cast<uint64_t>(t) << (w.RN + w.DC));
    uint8_t* e = p + 24 + i * static_cast<size_t>(w.R);
    for (int b = 0; b < w.R; ++b) e[b] = static_cast<uint8_t>(E >> (8 * b));
    prev = key;
  }
  // The free count is the gap between the last entry and the lowest key byte, which decodeNode
  // works out again as computedFree.
  putLe16(p + kNodeHeaderSize, static_cast<uint16_t>(pos - entriesEnd));
}

}  // namespace

void encodeLeaf(Page& page, uint16_t attr, uint32_t left, uint32_t right, int keylen, uint8_t fill, size_t n,
                const char* const* keys, const uint32_t* recs) {
  encodeLeafWith(
      page, attr, left, right, keylen, fill, n, [keys](size_t i) { return keys[i]; }, recs);
}

void encodeLeaf(Page& page, const Node& node) {
  const char* base = node.keys.data();
  const size_t kl = static_cast<size_t>(node.keylen);
  encodeLeafWith(
      page, node.attr, node.left, node.right, node.keylen, node.fill, node.size(),
      [base, kl](size_t i) { return base + i * kl; }, node.recs.data());
}

// Entries are stored uncompressed at keylen + 8 bytes each, so the capacity depends on the key
// length alone: 27 entries for keylen 10. The check comes before the page is touched, so a throw
// leaves it as it was.
void encodeInterior(Page& page, uint16_t attr, uint32_t left, uint32_t right, int keylen, size_t n,
                    const char* const* keys, const uint32_t* recs, const uint32_t* childs) {
  if (n > static_cast<size_t>(interiorCapacity(keylen))) throw std::logic_error("cdx interior overflow");
  page.fill(0);
  uint8_t* p = page.data();
  putLe16(p + kNodeAttrAt, attr);
  putLe16(p + kNodeCountAt, static_cast<uint16_t>(n));
  putLe32(p + kNodeLeftAt, left);
  putLe32(p + kNodeRightAt, right);
  const size_t kl = static_cast<size_t>(keylen);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = p + kNodeHeaderSize + i * (kl + 8);
    std::memcpy(e, keys[i], kl);
    putBe32(e + kl, recs[i]);
    putBe32(e + kl + 4, childs[i]);
  }
}

// node.childs must hold an entry for each key, as it is read by the same index.
void encodeInterior(Page& page, const Node& node) {
  const size_t n = node.size();
  if (n > static_cast<size_t>(interiorCapacity(node.keylen))) throw std::logic_error("cdx interior overflow");
  page.fill(0);
  uint8_t* p = page.data();
  putLe16(p + kNodeAttrAt, node.attr);
  putLe16(p + kNodeCountAt, static_cast<uint16_t>(n));
  putLe32(p + kNodeLeftAt, node.left);
  putLe32(p + kNodeRightAt, node.right);
  const size_t kl = static_cast<size_t>(node.keylen);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = p + kNodeHeaderSize + i * (kl + 8);
    std::memcpy(e, node.keys.data() + i * kl, kl);
    putBe32(e + kl, node.recs[i]);
    putBe32(e + kl + 4, node.childs[i]);
  }
}

// The leaf bit that picks the encoder is also written to the page, where decodeNode picks the
// format by it.
void encodeNode(Page& page, const Node& node) {
  if (node.leaf()) {
    encodeLeaf(page, node);
  } else {
    encodeInterior(page, node);
  }
}

// With keylen 10 and record numbers up to 255, the keys AB, ABC and AD need 2, 1 and 1 key bytes;
// with R = 2 the three entries add 6, 10 in all.
size_t leafBytes(const Node& node) {
  const size_t n = node.size();
  if (n == 0) return 0;
  // As LeafSizer counts them, in one pass and without its tables.
  const size_t kl = static_cast<size_t>(node.keylen);
  const char* base = node.keys.data();
  uint32_t maxRec = 0;
  size_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const char* key = base + i * kl;
    size_t t = trailingFill(key, node.keylen, node.fill);
    // The first key has to be left out of the comparison, since key - kl would lie before the
    // buffer.
    size_t dup = i == 0 ? 0 : std::min(commonPrefix(key - kl, key, node.keylen), kl - t);
    sum += kl - dup - t;
    maxRec = std::max(maxRec, node.recs[i]);
  }
  return static_cast<size_t>(leafWidths(node.keylen, maxRec).R) * n + sum;
}

}  // namespace vx::xbase::cdx
