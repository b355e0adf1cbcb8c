/*
 * Searches, checks, changes and bulk-loads one tree of fixed-length keys, whose interior entries
 * carry the last key and record number of each child. Searches descend from the root by binary
 * search, then move along the leaves' sibling links. A change records its path from root to leaf,
 * builds the leaf's new content and carries it upward, splitting, merging or sharing nodes until a
 * parent needs no change. A bulk load plans the leaf sizes, then takes pages, then encodes them,
 * because sibling links name pages not yet written. Nothing here calls the pager's commit(); that
 * is left to the caller.
 */
#include "xbase/cdx_tree.h"

#include <cstring>
#include <stdexcept>

#include "xbase/check.h"
#include "xbase/error.h"
#include "xbase/threads.h"

namespace vx::xbase::cdx {

namespace {

// Deeper than any real tree: even two 240-byte keys per interior node give 2^40 keys.
constexpr size_t kMaxDepth = 40;

}  // namespace

// The one order used throughout the tree: key bytes as memcmp sees them, a shorter key before a
// longer one it begins, then the record number. Equal keys of different records are thus distinct
// entries: ("AB", 7) sorts before ("AB", 9).
int compareEntry(std::string_view a, uint32_t ra, std::string_view b, uint32_t rb) {
  size_t n = std::min(a.size(), b.size());
  // An empty view may hold a null pointer, which memcmp must not be given even for zero bytes.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (ra != rb) return ra < rb ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

NodeRef Tree::child(const CachedNode& parent, size_t i, size_t depth) {
  // Callers count depth from 1 for a child of the root, so depth 40 still passes and 41 throws.
  // Without the limit, a child pointer leading back up would keep a descent going for ever.
  if (depth > kMaxDepth) {
    pager_.damage(
        ref_, parent.off,
        "the tree is deeper than " + std::to_string(kMaxDepth) + " levels (its child pointers loop)");
  }
  return pager_.node(ref_, parent.childs[i]);
}

// Finds the first entry for which pred holds. In key order pred must be false up to some entry and
// true from there on, or the binary search lands anywhere. An interior entry is its child's last
// one, so the first entry that satisfies pred names the child to enter: with entries 10, 20, 30
// and a search for 15 or more, that is index 1.
template <class Pred>
std::optional<Cursor> Tree::findFirst(Pred pred) {
  auto n = pager_.node(ref_, ref_.root);
  size_t depth = 0;
  auto firstTrue = [&](const CachedNode& node) {
    size_t lo = 0, hi = node.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (pred(node.key(mid), node.recs[mid])) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  while (!n->leaf()) {
    size_t i = firstTrue(*n);
    // If even the last entry of the node fails, the keys below it fail too, and there is no match.
    // An interior node without entries ends here as well.
    if (i == n->size()) return std::nullopt;
    n = child(*n, i, ++depth);
  }
  Cursor c{n, firstTrue(*n)};
  // A leaf can end below its entry in the parent, so the descent may find no match in it. The next
  // non-empty leaf's first entry is then the answer without asking pred again: it lies beyond the
  // parent entry for which pred already held.
  if (c.idx == n->size() && !skipToNonEmpty(c, true)) return std::nullopt;
  return c;
}

// Moves the cursor onto an entry of a neighbouring leaf, passing over empty ones. Forward it stays
// put if the index is already valid; backward it leaves the current leaf in any case. On false the
// cursor stands in the last leaf reached, at no usable entry.
bool Tree::skipToNonEmpty(Cursor& c, bool forward) {
  uint32_t steps = 0;
  const uint32_t limit = pager_.pageCount();
  while (forward ? c.idx >= c.leaf->size() : true) {
    uint32_t next = forward ? c.leaf->right : c.leaf->left;
    if (next == kNone) return false;
    // A chain of leaves cannot be longer than the file has pages, so more steps than that prove a
    // loop.
    if (++steps > limit) pager_.damage(ref_, c.leaf->off, "the sibling links form a cycle");
    auto n = pager_.node(ref_, next);
    if (!n->leaf()) pager_.damage(ref_, c.leaf->off, "a sibling link leads to an interior node");
    c.leaf = n;
    if (forward) {
      c.idx = 0;
    } else if (!n->empty()) {
      c.idx = n->size() - 1;
      return true;
    }
  }
  return true;
}

std::optional<Cursor> Tree::lowerBound(std::string_view key, uint32_t rec) {
  return findFirst([&](std::string_view k, uint32_t r) { return compareEntry(k, r, key, rec) >= 0; });
}

// Differs from lowerBound() only on an exact match: with entries (A,3), (A,7), (B,1),
// lowerBound(A,7) gives (A,7) and upperBound(A,7) gives (B,1).
std::optional<Cursor> Tree::upperBound(std::string_view key, uint32_t rec) {
  return findFirst([&](std::string_view k, uint32_t r) { return compareEntry(k, r, key, rec) > 0; });
}

std::optional<Cursor> Tree::prefixLowerBound(std::string_view value) {
  // A value longer than the key is cut to the key length, and the comparison covers just these m
  // bytes. Keys sorted by all their bytes are also sorted by their first m, so the predicate suits
  // findFirst().
  size_t m = std::min(value.size(), static_cast<size_t>(ref_.keylen));
  if (m == 0) return first();
  return findFirst([&](std::string_view k, uint32_t) { return std::memcmp(k.data(), value.data(), m) >= 0; });
}

std::optional<Cursor> Tree::prefixUpperBound(std::string_view value) {
  size_t m = std::min(value.size(), static_cast<size_t>(ref_.keylen));
  // Each key begins with the empty prefix, so none lies beyond it; for the same reason
  // prefixLowerBound() answers with the first entry.
  if (m == 0) return std::nullopt;
  return findFirst([&](std::string_view k, uint32_t) { return std::memcmp(k.data(), value.data(), m) > 0; });
}

std::optional<Cursor> Tree::first() {
  return findFirst([](std::string_view, uint32_t) { return true; });
}

std::optional<Cursor> Tree::last() {
  auto n = pager_.node(ref_, ref_.root);
  size_t depth = 0;
  while (!n->leaf()) {
    if (n->empty()) return std::nullopt;
    n = child(*n, n->size() - 1, ++depth);
  }
  Cursor c{n, 0};
  if (!n->empty()) {
    c.idx = n->size() - 1;
    return c;
  }
  // The rightmost leaf may be empty, as an empty tree's root is. The last entry is then looked for
  // to the left.
  if (!skipToNonEmpty(c, false)) return std::nullopt;
  return c;
}

bool Tree::step(Cursor& c) {
  ++c.idx;
  if (c.idx < c.leaf->size()) return true;
  return skipToNonEmpty(c, true);
}

bool Tree::stepBack(Cursor& c) {
  // An index equal to the leaf's size is accepted, so a cursor that step() has just moved off the
  // end returns to the last entry: in a leaf of 5 entries, from index 5 to 4.
  if (c.idx > 0 && c.idx <= c.leaf->size()) {
    --c.idx;
    return true;
  }
  return skipToNonEmpty(c, false);
}

// Goes down the left edge once and then along the leaf chain, checking the order across leaf
// borders too. Damage is found on the way, so fn may already have received many entries when the
// exception comes.
void Tree::forEach(const std::function<void(std::string_view, uint32_t)>& fn) {
  auto n = pager_.node(ref_, ref_.root);
  size_t depth = 0;
  while (!n->leaf()) {
    if (n->empty()) pager_.damage(ref_, n->off, "interior node without keys");
    n = child(*n, 0, ++depth);
  }
  const uint32_t limit = pager_.pageCount();
  uint32_t steps = 0;
  std::string lastKey;
  uint32_t lastRec = 0;
  bool have = false;
  while (true) {
    for (size_t i = 0; i < n->size(); ++i) {
      if (have && compareEntry(n->key(i), n->recs[i], lastKey, lastRec) <= 0) {
        pager_.damage(ref_, n->off, "keys out of order at entry " + std::to_string(i));
      }
      // Copied, because the node that holds the key is let go when the next leaf is read.
      lastKey.assign(n->key(i));
      lastRec = n->recs[i];
      have = true;
      fn(n->key(i), n->recs[i]);
    }
    if (n->right == kNone) break;
    if (++steps > limit) pager_.damage(ref_, n->off, "the sibling links form a cycle");
    uint32_t next = n->right;
    // Not kept in the cache, so that a scan of the whole tree does not push out the nodes that
    // searches use.
    n = pager_.node(ref_, next, false);
    if (!n->leaf()) pager_.damage(ref_, next, "a leaf's right link leads to an interior node");
  }
}

// Decodes only the nodes down the left edge. For each further leaf it reads the twelve header
// bytes and adds the stored key count: leaves of 30, 28 and 12 keys give 30 from the decoded node,
// then 58, then 70. The keys of those leaves are not looked at.
uint64_t Tree::countKeys() {
  auto n = pager_.node(ref_, ref_.root);
  size_t depth = 0;
  while (!n->leaf()) {
    if (n->empty()) pager_.damage(ref_, n->off, "interior node without keys");
    n = child(*n, 0, ++depth);
  }
  uint64_t count = n->size();
  uint32_t next = n->right;
  const uint32_t limit = pager_.pageCount();
  uint32_t steps = 0;
  uint8_t head[kNodeHeaderSize];
  while (next != kNone) {
    if (++steps > limit) pager_.damage(ref_, next, "the sibling links form a cycle");
    // The header is read straight from the file, without the offset check that Pager::node()
    // makes, so it is made here.
    if (!pager_.isNodeOffset(next)) pager_.damage(ref_, next, "a sibling link points outside the file");
    pager_.read(next, head, sizeof head);
    if ((getLe16(head + kNodeAttrAt) & kAttrLeaf) == 0)
      pager_.damage(ref_, next, "a leaf's right link leads to an interior node");
    count += getLe16(head + kNodeCountAt);
    next = getLe32(head + kNodeRightAt);
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// Checking

uint64_t Tree::walk(std::vector<uint32_t>* pages, std::optional<uint32_t> records) {
  // Depth first, holding one node a level: a tag of millions of leaves is checked in a few
  // kilobytes. Each level's nodes are still met from left to right, so what is checked along
  // a level (links, key order, bounds of neighbouring parent entries) is checked as a walk
  // level by level would.
  struct Level {
    // The last entry met on this level, carried from node to node so that the order is also
    // checked where one node ends and the next begins.
    std::string lastKey;
    uint32_t lastRec = 0;
    bool haveLast = false;
    // With prevOff starting as kNone, the first node of a level passes the left-link test only if
    // its own left link is kNone.
    uint32_t prevOff = kNone, prevRight = kNone;
    // -1 until the level's first node is met, then 1 for leaves or 0 for interior nodes; each
    // later node must agree.
    int leaf = -1;
    size_t met = 0;
    bool prevHasBound = false;  // the parent's entry of the node met before
    std::string prevBound;
    uint32_t prevBoundRec = 0;
    std::vector<uint32_t> pages;
  };
  std::vector<Level> levels;
  // One bit for each page of the file. A page met a second time means a loop or two parents
  // sharing a child, and stopping there bounds the walk by the size of the file.
  std::vector<bool> seen(static_cast<size_t>(pager_.pageCount()) + 1, false);
  uint64_t keys = 0;
  // Checks one node against its parent's entry (the bound) and against the node met before it on
  // the same level. It must be called from left to right within a level, because it leaves in
  // Level what the next call compares with.
  auto visit = [&](uint32_t off, size_t depth, bool hasBound, std::string_view bound, uint32_t boundRec) {
    if (depth > kMaxDepth) {
      pager_.damage(ref_, ref_.root, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (levels.size() <= depth) levels.resize(depth + 1);
    // Taken after the resize, which can move the levels in memory.
    Level& lv = levels[depth];
    if (!pager_.isNodeOffset(off)) {
      pager_.damage(ref_, off, "the pointer lies outside the file or off a page boundary");
    }
    size_t pi = off / kPageSize;
    if (seen[pi]) pager_.damage(ref_, off, "the node is reached twice (the tree loops or shares pages)");
    seen[pi] = true;
    NodeRef n = pager_.node(ref_, off, false);
    const CachedNode& nd = *n;
    if (pages) lv.pages.push_back(off);
    if (lv.leaf < 0) {
      lv.leaf = nd.leaf();
    } else if (lv.leaf != static_cast<int>(nd.leaf())) {
      pager_.damage(ref_, off, "leaves and interior nodes are mixed on one level");
    }
    // An empty leaf root is an empty tag; an empty interior node stops every walk.
    if (depth > 0 && nd.empty()) pager_.damage(ref_, off, "a node below the root holds no keys");
    if (!nd.leaf() && nd.empty()) pager_.damage(ref_, off, "an interior node without keys");
    // The stored count comes from the page and the computed one from its keys; a difference means
    // that the two were not written together.
    if (nd.leaf() && nd.storedFree != nd.computedFree) {
      pager_.damage(ref_, off,
                    "the free-space count " + std::to_string(nd.storedFree) + " does not match the keys (" +
                        std::to_string(nd.computedFree) + ")");
    }
    // Leaves must name their left neighbour exactly. An interior node may instead have no left
    // link at all, since descents do not use the links of interior levels.
    bool leftOk = nd.left == lv.prevOff || (!nd.leaf() && nd.left == kNone);
    if (!leftOk) {
      pager_.damage(ref_, off,
                    "the left link is " + hexOff(nd.left) + ", the node before it is " + hexOff(lv.prevOff));
    }
    // The mirror of the left-link check, made once the next node is known and reported against the
    // node that holds the link. Again kNone is accepted between interior nodes but not between
    // leaves.
    if (lv.met > 0 && lv.prevRight != off && (nd.leaf() || lv.prevRight != kNone)) {
      pager_.damage(ref_, lv.prevOff,
                    "the right link is " + hexOff(lv.prevRight) + ", the next node is " + hexOff(off));
    }
    for (size_t k = 0; k < nd.size(); ++k) {
      if (lv.haveLast && compareEntry(nd.key(k), nd.recs[k], lv.lastKey, lv.lastRec) <= 0) {
        pager_.damage(ref_, off, "keys out of order at entry " + std::to_string(k));
      }
      lv.lastKey.assign(nd.key(k));
      lv.lastRec = nd.recs[k];
      lv.haveLast = true;
    }
    // The last key may be smaller than the parent's entry but not larger, or a search would enter
    // the wrong child. Under an entry of 50, a node ending at 48 passes and one ending at 51
    // fails.
    if (hasBound && !nd.empty() && compareEntry(nd.key(nd.size() - 1), nd.recs.back(), bound, boundRec) > 0) {
      pager_.damage(ref_, off, "the node holds keys beyond its entry in the parent");
    }
    // The lower limit: after a node with entry 50, the next one must begin above 50. The earlier
    // entry is remembered for the level, so the test also works across two parents.
    if (lv.met > 0 && lv.prevHasBound && !nd.empty() &&
        compareEntry(nd.key(0), nd.recs[0], lv.prevBound, lv.prevBoundRec) <= 0) {
      pager_.damage(ref_, off, "the node holds keys at or below the parent's previous entry");
    }
    if (nd.leaf()) {
      keys += nd.size();
      if (records) {
        for (size_t k = 0; k < nd.size(); ++k) {
          // Record numbers start at 1. For a table of 100 records, 1 and 100 pass, 0 and 101 are
          // damage.
          if (nd.recs[k] == 0 || nd.recs[k] > *records) {
            pager_.damage(ref_, off,
                          "entry " + std::to_string(k) + " names record " + std::to_string(nd.recs[k]) +
                              ", which the table (" + std::to_string(*records) + " records) does not have");
          }
        }
      }
    }
    lv.prevOff = off;
    lv.prevRight = nd.right;
    lv.prevHasBound = hasBound;
    // The view points into the parent, which may be off the stack before the next node of this
    // level is visited, hence the copy.
    lv.prevBound.assign(bound);
    lv.prevBoundRec = boundRec;
    ++lv.met;
    return n;
  };

  struct Frame {
    NodeRef node;
    size_t next = 0;  // the child to visit next
  };
  // A stack in place of recursion, holding only the interior nodes from the root down to the
  // present one. Its size is therefore the depth of the child to visit next: 1 below the root.
  std::vector<Frame> path;
  NodeRef root = visit(ref_.root, 0, false, {}, 0);
  if (!root->leaf()) path.push_back(Frame{std::move(root), 0});
  while (!path.empty()) {
    const size_t depth = path.size();
    Frame& f = path.back();
    if (f.next == f.node->size()) {
      path.pop_back();
      continue;
    }
    // The counter moves on before the child is pushed, because push_back can move the frames and
    // leave f dangling.
    const size_t k = f.next++;
    const CachedNode& parent = *f.node;
    NodeRef child = visit(parent.childs[k], depth, true, parent.key(k), parent.recs[k]);
    if (!child->leaf()) path.push_back(Frame{std::move(child), 0});
  }
  // During the walk a right link is compared only when a following node arrives, so the last
  // leaf's link is still to be checked here.
  for (const Level& lv : levels) {
    if (lv.leaf == 1 && lv.prevRight != kNone)
      pager_.damage(ref_, lv.prevOff, "the last leaf has a right link");
  }
  if (pages) {
    // Level by level, root first, as the pages were always listed.
    for (const Level& lv : levels) pages->insert(pages->end(), lv.pages.begin(), lv.pages.end());
  }
  return keys;
}

uint64_t Tree::validate(std::optional<uint32_t> records) { return walk(nullptr, records); }

// Makes the same checks as validate(), so a damaged tree throws instead of giving a list that is
// incomplete or names a page twice.
std::vector<uint32_t> Tree::pages() {
  std::vector<uint32_t> out;
  walk(&out, std::nullopt);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Changing

namespace {

// What a parent stores for one child: the child's last key and record, and its page. The key is a
// copy of its own, as the node it came from is moved away when written.
struct ParentEntry {
  std::string key;
  uint32_t rec;
  uint32_t off;
};

// The pointers lead into n.keys and hold only as long as that string is neither changed nor moved.
std::vector<const char*> keyPtrs(const Node& n, size_t a, size_t b) {
  std::vector<const char*> v(b - a);
  for (size_t i = a; i < b; ++i) v[i - a] = n.keys.data() + i * static_cast<size_t>(n.keylen);
  return v;
}

// This pair of overloads lets concat() take a decoded or a cached node on either side.
const Node& asNode(const Node& n) { return n; }
Node asNode(const CachedNode& c) { return toNode(c); }

// Every entry of a must sort before those of b, as nothing is sorted here. Offset, links and
// attributes come from a; PieceWriter sets them anew before the result is written.
template <class A, class B>
Node concat(const A& a, const B& b) {
  Node m = asNode(a);
  m.keys += b.keys;
  m.recs.insert(m.recs.end(), b.recs.begin(), b.recs.end());
  m.childs.insert(m.childs.end(), b.childs.begin(), b.childs.end());
  return m;
}

bool fitsOne(const Node& n) {
  if (n.leaf()) return leafBytes(n) <= static_cast<size_t>(kLeafArea);
  return n.size() <= static_cast<size_t>(interiorCapacity(n.keylen));
}

// Returns the end index of each piece, the last being n. For 25 entries and a capacity of 10,
// filling left gives 10, 20, 25, and the even split gives 8, 16, 25.
std::vector<size_t> interiorCuts(size_t n, size_t cap, bool fillLeft) {
  std::vector<size_t> out;
  if (n == 0) return out;
  if (n <= cap || fillLeft) {
    for (size_t a = 0; a < n;) {
      a = std::min(n, a + cap);
      out.push_back(a);
    }
    return out;
  }
  size_t pieces = (n + cap - 1) / cap;
  for (size_t j = 1; j <= pieces; ++j) out.push_back(n * j / pieces);
  return out;
}

}  // namespace

// No entries give no cuts, which tells PieceWriter to drop the node. A leaf's limit depends on how
// its keys pack and not on their number, so LeafSizer finds its cuts, while an interior node is
// cut by count.
std::vector<size_t> Tree::cutsFor(const Node& n, bool fillLeft) const {
  if (n.empty()) return {};
  if (!n.leaf()) return interiorCuts(n.size(), static_cast<size_t>(interiorCapacity(n.keylen)), fillLeft);
  if (fitsOne(n)) return {n.size()};
  auto ptrs = keyPtrs(n, 0, n.size());
  LeafSizer s(n.keylen, n.fill, n.size(), ptrs.data(), n.recs.data());
  return s.cuts(fillLeft);
}

// Below half of the usable area a node is a candidate for merging. An interior entry takes its key
// plus eight bytes, for the record number and the child's offset.
bool Tree::underfull(const Node& n) const {
  if (n.leaf()) return leafBytes(n) < static_cast<size_t>(kLeafArea) / 2;
  return n.size() * static_cast<size_t>(n.keylen + 8) < static_cast<size_t>(kInteriorArea) / 2;
}

void Tree::patchLink(uint32_t off, bool rightLink, uint32_t value) {
  // The offset comes from a link stored on disk. Checking it first keeps a damaged link from
  // sending the four-byte write into the file header or past the end.
  if (!pager_.isNodeOffset(off)) pager_.damage(ref_, off, "a sibling link points outside the file");
  pager_.patchLink(ref_, off, rightLink, value);
}

namespace {

// Writes `content` cut at `cuts` over the pages of `olds` (consecutive nodes of one level),
// taking new pages when there are more pieces and freeing the rest, and keeps the sibling
// chain of the level intact. Returns the parent entries of the pieces.
struct PieceWriter {
  // Pager and tree reference are borrowed, so a writer is for use within the call that made it.
  Pager& pager;
  const TreeRef& ref;
  std::function<void(uint32_t, bool, uint32_t)> patch;

  std::vector<ParentEntry> run(const std::vector<NodeRef>& olds, Node&& content,
                               const std::vector<size_t>& cuts, uint16_t rootBit) {
    // No pieces: the nodes vanish. One piece: it takes the first old page. More pieces: the old
    // pages are used in order, then new ones.
    const size_t k = cuts.size();
    // Consecutive nodes of one level, cut into non-empty pieces that take every entry.
    VX_ASSERT(!olds.empty());
    VX_ASSERT(k == 0 ? content.empty() : cuts.back() == content.size());
    VX_ASSERT(std::adjacent_find(cuts.begin(), cuts.end(), std::greater_equal<size_t>()) == cuts.end());
    VX_ASSERT(k == 0 || cuts.front() > 0);
    // The links out of the whole group, taken before any page is rewritten; the first and last
    // piece inherit them.
    const uint32_t outerLeft = olds.front()->left;
    const uint32_t outerRight = olds.back()->right;
    std::vector<ParentEntry> out;
    out.reserve(k);
    if (k == 1) {
      // The usual case, one node rewritten in place: the content becomes the node.
      Node& piece = content;
      piece.off = olds.front()->off;
      piece.attr = static_cast<uint16_t>((piece.leaf() ? kAttrLeaf : 0) | rootBit);
      piece.left = outerLeft;
      piece.right = outerRight;
      piece.keylen = ref.keylen;
      piece.fill = ref.fill;
      // The parent entry is built before the piece is moved into writeNode().
      out.push_back(ParentEntry{std::string(piece.key(piece.size() - 1)), piece.recs.back(), piece.off});
      pager.writeNode(std::move(piece));
      for (size_t j = 1; j < olds.size(); ++j) pager.release(olds[j]->off);
      // The right neighbour still points back to the last old page, which has been given up. If
      // the nodes at 1024 and 1536 merge into 1024, the one at 2048 must change its left link from
      // 1536 to 1024. The left neighbour needs nothing, as the first page stays.
      if (olds.size() > 1 && outerRight != kNone) patch(outerRight, false, out[0].off);
      return out;
    }
    std::vector<uint32_t> pages(k);
    // All pages are settled before the first piece is built, because each piece names the next
    // one's page in its right link.
    for (size_t j = 0; j < k; ++j) pages[j] = j < olds.size() ? olds[j]->off : pager.alloc();
    std::vector<Node> pieces(k);
    const size_t kl = static_cast<size_t>(ref.keylen);
    size_t start = 0;
    for (size_t j = 0; j < k; ++j) {
      Node& piece = pieces[j];
      piece.off = pages[j];
      piece.attr = static_cast<uint16_t>((content.leaf() ? kAttrLeaf : 0) | rootBit);
      piece.left = j == 0 ? outerLeft : pages[j - 1];
      piece.right = j + 1 == k ? outerRight : pages[j + 1];
      piece.keylen = ref.keylen;
      piece.fill = ref.fill;
      size_t end = cuts[j];
      // Keys have a fixed length and lie end to end, so entry i starts at byte i * kl.
      piece.keys.assign(content.keys, start * kl, (end - start) * kl);
      piece.recs.assign(content.recs.begin() + static_cast<ptrdiff_t>(start),
                        content.recs.begin() + static_cast<ptrdiff_t>(end));
      if (!content.leaf()) {
        piece.childs.assign(content.childs.begin() + static_cast<ptrdiff_t>(start),
                            content.childs.begin() + static_cast<ptrdiff_t>(end));
      }
      out.push_back(ParentEntry{std::string(piece.key(piece.size() - 1)), piece.recs.back(), piece.off});
      start = end;
    }
    // New pages first, the node's own page last: until it is rewritten the tree on disk is
    // the old one, with the new pages merely unused.
    for (size_t j = k; j-- > 0;) pager.writeNode(std::move(pieces[j]));
    for (size_t j = k; j < olds.size(); ++j) pager.release(olds[j]->off);
    // Nothing is left of these nodes, so their outer neighbours are linked to each other.
    if (k == 0) {
      if (outerLeft != kNone) patch(outerLeft, true, outerRight);
      if (outerRight != kNone) patch(outerRight, false, outerLeft);
    } else if (pages.back() != olds.back()->off && outerRight != kNone) {
      // After a split the right neighbour must point back to the new last piece: when 1024 splits
      // into 1024 and 4096, its left link becomes 4096.
      patch(outerRight, false, pages.back());
    }
    return out;
  }
};

// The parent with its entries lo..hi replaced by those of the rewritten nodes.
Node parentWith(const CachedNode& parent, size_t lo, size_t hi, const std::vector<ParentEntry>& entries) {
  // The range includes hi. One entry replaced by two turns a parent of 5 into one of 6; two
  // replaced by one make it 4; an empty list just removes them. The result may be too large or
  // empty: the caller treats it as the content of the next level up and cuts it there.
  VX_ASSERT(!parent.leaf() && lo <= hi && hi < parent.size());
  Node p = toNode(parent);
  const size_t kl = static_cast<size_t>(parent.keylen);
  std::string keys;
  std::vector<uint32_t> recs, childs;
  for (const auto& e : entries) {
    keys += e.key;
    recs.push_back(e.rec);
    childs.push_back(e.off);
  }
  p.keys.replace(lo * kl, (hi - lo + 1) * kl, keys);
  p.recs.erase(p.recs.begin() + static_cast<ptrdiff_t>(lo), p.recs.begin() + static_cast<ptrdiff_t>(hi + 1));
  p.recs.insert(p.recs.begin() + static_cast<ptrdiff_t>(lo), recs.begin(), recs.end());
  p.childs.erase(p.childs.begin() + static_cast<ptrdiff_t>(lo),
                 p.childs.begin() + static_cast<ptrdiff_t>(hi + 1));
  p.childs.insert(p.childs.begin() + static_cast<ptrdiff_t>(lo), childs.begin(), childs.end());
  return p;
}

}  // namespace

namespace {

// Writes the interior levels above `entries`, the pieces of a split root, and returns the new
// root; more than one new level only with very long keys.
uint32_t writeLevelsAbove(Pager& pager, const TreeRef& ref, std::vector<ParentEntry> entries) {
  // Each round must leave fewer entries than it was given, which needs more than one entry and a
  // capacity of at least two; the loop ends when one node holds them all.
  VX_ASSERT(entries.size() > 1);
  const size_t cap = static_cast<size_t>(interiorCapacity(ref.keylen));
  while (true) {
    size_t n = entries.size();
    size_t pieces = (n + cap - 1) / cap;
    std::vector<uint32_t> offs(pieces);
    for (auto& o : offs) o = pager.alloc();
    std::vector<ParentEntry> up;
    for (size_t j = 0; j < pieces; ++j) {
      // Spreads the entries evenly. Five entries at a capacity of 2 make three nodes, of 1, 2 and
      // 2; the next round makes two nodes of those three, and the last makes the root.
      size_t a = n * j / pieces, b = n * (j + 1) / pieces;
      Node r;
      r.off = offs[j];
      r.attr = pieces == 1 ? kAttrRoot : 0;
      r.left = j ? offs[j - 1] : kNone;
      r.right = j + 1 < pieces ? offs[j + 1] : kNone;
      r.keylen = ref.keylen;
      r.fill = ref.fill;
      for (size_t i = a; i < b; ++i) {
        r.keys += entries[i].key;
        r.recs.push_back(entries[i].rec);
        r.childs.push_back(entries[i].off);
      }
      pager.writeNode(r);
      // The last entry of each node stands for it one level higher, as everywhere in the tree.
      up.push_back(ParentEntry{entries[b - 1].key, entries[b - 1].rec, r.off});
    }
    if (pieces == 1) return offs[0];
    entries = std::move(up);
  }
}

PieceWriter writerFor(Tree& tree, Pager& pager, const TreeRef& ref,
                      void (Tree::*patch)(uint32_t, bool, uint32_t)) {
  return PieceWriter{pager, ref,
                     [&tree, patch](uint32_t off, bool right, uint32_t v) { (tree.*patch)(off, right, v); }};
}

}  // namespace

// Works from the leaf up. At each level cur is the full new content of the node on the path, and
// what comes back is the new content of its parent. A path of three nodes goes through levels 2
// and 1 and then the root, unless a parent is unaffected.
void Tree::rewrite(std::vector<Step>& path, Node cur, bool fillLeft, bool mayMerge) {
  for (size_t level = path.size() - 1; level > 0; --level) {
    auto parent = rewriteLevel(path, level, std::move(cur), fillLeft, mayMerge);
    if (!parent) return;  // the parent's entry still describes the node
    cur = std::move(*parent);
  }
  rewriteRoot(*path[0].node, std::move(cur), fillLeft);
}

// May add one neighbour under the same parent to cur, extending olds and lo..hi to match. It
// returns true only when entries are shared between two overfull pages' worth of space; after a
// merge it returns false, since the result fits one page and needs no even split.
bool Tree::joinSibling(const Step& up, size_t level, Node& cur, bool mayMerge, std::vector<NodeRef>& olds,
                       size_t& lo, size_t& hi) {
  const CachedNode& parent = *up.node;
  VX_ASSERT(up.idx < parent.size() && olds.size() == 1 && lo == up.idx && hi == up.idx);
  if (mayMerge && underfull(cur)) {
    // The right neighbour is preferred, and the left one serves only the parent's last child. A
    // neighbour under another parent is not considered, since its entry could not be changed here.
    bool sibRight = up.idx + 1 < parent.size();
    if (sibRight || up.idx > 0) {
      size_t si = sibRight ? up.idx + 1 : up.idx - 1;
      auto sib = child(parent, si, level);
      if (sib->leaf() == cur.leaf()) {
        Node merged = sibRight ? concat(cur, *sib) : concat(*sib, cur);
        // Merged only if one page holds it all; otherwise the node is written underfull, which the
        // tree allows.
        if (fitsOne(merged)) {
          cur = std::move(merged);
          if (sibRight) {
            olds.push_back(sib);
            hi = si;
          } else {
            olds.insert(olds.begin(), sib);
            lo = si;
          }
        }
      }
    }
  } else if (!cur.leaf() && !fitsOne(cur)) {
    // An interior node that overflows shares its entries with a neighbour that has room
    // before it splits. With long keys an interior node holds two or three entries, and a
    // split then leaves a node of one entry; without sharing, such nodes pile up on the path
    // of repeated inserts and the tree grows a level every few of them.
    const size_t cap = static_cast<size_t>(interiorCapacity(cur.keylen));
    NodeRef best;
    size_t bestIdx = 0;
    for (size_t si : {up.idx + 1, up.idx - 1}) {
      if (si >= parent.size() || si == up.idx) continue;  // up.idx - 1 wraps when idx is 0
      auto sib = child(parent, si, level);
      // Both together must fit two pages. At a capacity of 10, a node of 11 can share with a
      // neighbour of 9, giving 10 and 10, but not with one of 10.
      if (sib->leaf() || sib->size() + cur.size() > 2 * cap) continue;
      // The emptier neighbour wins; on a tie the right one stays, as it was tried first.
      if (!best || sib->size() < best->size()) {
        best = sib;
        bestIdx = si;
      }
    }
    if (best) {
      if (bestIdx > up.idx) {
        cur = concat(cur, *best);
        olds.push_back(best);
        hi = bestIdx;
      } else {
        cur = concat(*best, cur);
        olds.insert(olds.begin(), best);
        lo = bestIdx;
      }
      return true;
    }
  }
  return false;
}

// Writes one level's new content and returns its parent's, or nothing when the parent can stay as
// it is. The children are thus written before the parent that will name them.
std::optional<Node> Tree::rewriteLevel(std::vector<Step>& path, size_t level, Node cur, bool fillLeft,
                                       bool mayMerge) {
  VX_ASSERT(level > 0 && level < path.size());
  const NodeRef orig = path[level].node;
  VX_ASSERT(path[level - 1].node->childs[path[level - 1].idx] == orig->off);
  std::vector<NodeRef> olds;
  olds.reserve(2);
  olds.push_back(orig);
  const Step& up = path[level - 1];
  const CachedNode& parent = *up.node;
  size_t lo = up.idx, hi = up.idx;
  // Shared with a neighbour: two even halves over the two pages.
  const bool shared = joinSibling(up, level, cur, mayMerge, olds, lo, hi);
  VX_ASSERT(hi - lo + 1 == olds.size());
  auto cuts = cutsFor(cur, fillLeft && !shared);
  auto writer = writerFor(*this, pager_, ref_, &Tree::patchLink);
  auto entries = writer.run(olds, std::move(cur), cuts, 0);
  // The node kept its page and its last entry, so the parent's entry is still exact. Adding a key
  // in the middle of a leaf that does not split ends here, with no parent rewritten; a new last
  // key or a split goes on upward.
  if (olds.size() == 1 && entries.size() == 1 && entries[0].off == orig->off &&
      parent.childs[lo] == orig->off && parent.recs[lo] == entries[0].rec &&
      parent.key(lo) == entries[0].key) {
    return std::nullopt;
  }
  return parentWith(parent, lo, hi, entries);
}

// Makes the single child the root, and goes further down as long as that child is itself an
// interior node with one child. The pages passed over are released, and the tree loses that many
// levels.
void Tree::collapseRoot(uint32_t oldRoot, uint32_t top) {
  pager_.release(oldRoot);
  for (size_t depth = 0;; ++depth) {
    auto c = pager_.node(ref_, top);
    if (c->leaf() || c->size() != 1 || depth > kMaxDepth) break;
    uint32_t below = c->childs[0];
    pager_.release(top);
    top = below;
  }
  Page page;
  // Only the attributes and links of the new root change, so the page is altered as bytes and its
  // keys are not encoded again. Writing it drops the cached copy, which lacks the root bit.
  pager_.readPage(top, page);
  putLe16(page.data() + kNodeAttrAt, static_cast<uint16_t>(getLe16(page.data() + kNodeAttrAt) | kAttrRoot));
  putLe32(page.data() + kNodeLeftAt, kNone);
  putLe32(page.data() + kNodeRightAt, kNone);
  pager_.writePage(top, page);
  // Comes after the page write, so that the header names a node already marked as root.
  pager_.setRoot(ref_, top);
}

// An empty root, or one that still fits, is rewritten on its own page, and the header's pointer
// stays valid. Only a collapse or a split changes the root's offset.
void Tree::rewriteRoot(const CachedNode& orig, Node cur, bool fillLeft) {
  cur.off = orig.off;
  cur.left = cur.right = kNone;
  if (cur.empty()) {
    cur.attr = kAttrRoot | kAttrLeaf;  // an empty tree is one empty root leaf
    cur.keys.clear();
    cur.recs.clear();
    cur.childs.clear();
    pager_.writeNode(cur);
    return;
  }
  auto cuts = cutsFor(cur, fillLeft);
  if (cuts.size() == 1) {
    if (!cur.leaf() && cur.size() == 1) {
      // A root with one child gives way to the child.
      collapseRoot(cur.off, cur.childs[0]);
      return;
    }
    cur.attr = static_cast<uint16_t>((cur.leaf() ? kAttrLeaf : 0) | kAttrRoot);
    pager_.writeNode(cur);
    return;
  }
  // The pieces of a split root go to new pages, so that the old root stays whole on disk
  // until the header names the new one.
  Node movedTo;
  movedTo.off = pager_.alloc();
  // run() expects an old node whose page it may take. A node on a fresh page plays that part, so
  // the first piece lands there and not on the old root.
  std::vector<NodeRef> olds{NodeRef::make(movedTo)};
  auto writer = writerFor(*this, pager_, ref_, &Tree::patchLink);
  auto entries = writer.run(olds, std::move(cur), cuts, 0);
  // Releasing it before the upper levels are allocated does no harm: a released page joins the
  // free list only at commit, so alloc() cannot hand it out in this call.
  pager_.release(orig.off);
  pager_.setRoot(ref_, writeLevelsAbove(pager_, ref_, std::move(entries)));
}

namespace {

// A leaf's entries with one added at i or taken out, built in one go (no copy then shift).
Node headerOf(const CachedNode& leaf) {
  Node n;
  n.off = leaf.off;
  n.attr = leaf.attr;
  n.left = leaf.left;
  n.right = leaf.right;
  n.keylen = leaf.keylen;
  n.fill = leaf.fill;
  return n;
}

// Index i may equal the leaf's size, which appends. The key must be exactly keylen bytes, as
// insert() asserts, or all keys after it would be read at shifted places.
Node withEntry(const CachedNode& leaf, size_t i, std::string_view key, uint32_t rec) {
  Node n = headerOf(leaf);
  const size_t kl = static_cast<size_t>(leaf.keylen);
  n.keys.reserve(leaf.keys.size() + kl);
  n.keys.append(leaf.keys, 0, i * kl);
  n.keys.append(key);
  n.keys.append(leaf.keys, i * kl, std::string::npos);
  n.recs.reserve(leaf.recs.size() + 1);
  n.recs.insert(n.recs.end(), leaf.recs.begin(), leaf.recs.begin() + static_cast<ptrdiff_t>(i));
  n.recs.push_back(rec);
  n.recs.insert(n.recs.end(), leaf.recs.begin() + static_cast<ptrdiff_t>(i), leaf.recs.end());
  return n;
}

// Needs i below the leaf's size; erase() has found the entry by then. On an empty leaf the reserve
// sizes would wrap around.
Node withoutEntry(const CachedNode& leaf, size_t i) {
  Node n = headerOf(leaf);
  const size_t kl = static_cast<size_t>(leaf.keylen);
  n.keys.reserve(leaf.keys.size() - kl);
  n.keys.append(leaf.keys, 0, i * kl);
  n.keys.append(leaf.keys, (i + 1) * kl, std::string::npos);
  n.recs.reserve(leaf.recs.size() - 1);
  n.recs.insert(n.recs.end(), leaf.recs.begin(), leaf.recs.begin() + static_cast<ptrdiff_t>(i));
  n.recs.insert(n.recs.end(), leaf.recs.begin() + static_cast<ptrdiff_t>(i + 1), leaf.recs.end());
  return n;
}

}  // namespace

namespace {

// The first entry of the node at or after (key, rec); the record numbers are read only where
// the keys are equal.
size_t lowerIndex(const CachedNode& n, std::string_view key, uint32_t rec) {
  size_t lo = 0, hi = n.size();
  const size_t kl = static_cast<size_t>(n.keylen);
  // A search key of another length needs compareEntry()'s length rule. With equal lengths the loop
  // below compares the bytes directly, which is the usual case.
  if (key.size() != kl) {
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (compareEntry(n.key(mid), n.recs[mid], key, rec) >= 0) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }
  const char* base = n.keys.data();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = std::memcmp(base + mid * kl, key.data(), kl);
    // Compared and not subtracted: record numbers are unsigned, and a difference such as 3 - 7
    // would wrap to a large positive value.
    if (c == 0) c = n.recs[mid] < rec ? -1 : n.recs[mid] > rec ? 1 : 0;
    if (c >= 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

// Each step keeps a node with an index: in interior nodes the child taken, in the leaf the place
// where the entry is or would go. Rewriting later follows these steps back up.
std::vector<Tree::Step> Tree::pathTo(std::string_view key, uint32_t rec) {
  std::vector<Step> path;
  path.reserve(24);
  auto n = pager_.node(ref_, ref_.root);
  while (!n->leaf()) {
    if (n->empty()) pager_.damage(ref_, n->off, "interior node without keys");
    size_t lo = lowerIndex(*n, key, rec);
    // A key beyond all entries goes to the last child: for 35 under entries 10, 20, 30 that is
    // index 2. The insert then makes the parents' last entries larger on the way up.
    if (lo == n->size()) lo = n->size() - 1;
    path.push_back(Step{n, lo});
    n = child(*n, lo, path.size());
  }
  path.push_back(Step{n, lowerIndex(*n, key, rec)});
  return path;
}

// Returns false, with nothing written, if this key with this record is already there. The same key
// with another record is a new entry.
bool Tree::insert(std::string_view key, uint32_t rec) {
  VX_ASSERT(key.size() == static_cast<size_t>(ref_.keylen));
  auto path = pathTo(key, rec);
  const CachedNode& leaf = *path.back().node;
  size_t i = path.back().idx;
  if (i < leaf.size() && compareEntry(leaf.key(i), leaf.recs[i], key, rec) == 0) return false;
  Node content = withEntry(leaf, i, key, rec);
  // A key past the end of the whole tree (ascending appends): fill the left piece completely,
  // as a bulk load would, instead of leaving half-empty leaves behind.
  bool atEnd = i == leaf.size() && leaf.right == kNone;
  // The fill-left choice holds for all levels the change reaches, so interior nodes are also left
  // full by ascending keys. An insert does not look for merges.
  rewrite(path, std::move(content), atEnd, false);
  return true;
}

// Removes only the exact pair of key and record and returns false, with nothing written, when it
// is absent. A leaf that ends up underfull may be merged on the way up.
bool Tree::erase(std::string_view key, uint32_t rec) {
  VX_ASSERT(key.size() == static_cast<size_t>(ref_.keylen));
  auto path = pathTo(key, rec);
  const CachedNode& leaf = *path.back().node;
  size_t i = path.back().idx;
  if (i >= leaf.size() || compareEntry(leaf.key(i), leaf.recs[i], key, rec) != 0) return false;
  Node content = withoutEntry(leaf, i);
  rewrite(path, std::move(content), false, true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bulk load

namespace {

// Sorted keys held in memory, given in place.
class ArraySource : public KeySource {
 public:
  // Keeps the pointers only, so both arrays must outlive the source.
  ArraySource(size_t n, const char* const* keys, const uint32_t* recs) : n_(n), keys_(keys), recs_(recs) {}
  void rewind() override { at_ = 0; }
  bool next(const char*& key, uint32_t& rec) override {
    if (at_ == n_) return false;
    key = keys_[at_];
    rec = recs_[at_++];
    return true;
  }
  // The pointers given out stay good after further calls to next(), so the loader can collect them
  // and need not copy the keys.
  bool keysStay() const override { return true; }

 private:
  size_t n_, at_ = 0;
  const char* const* keys_;
  const uint32_t* recs_;
};

}  // namespace

uint32_t Tree::build(Pager& pager, const TreeRef& ref, size_t n, const char* const* keys,
                     const uint32_t* recs) {
  ArraySource source(n, keys, recs);
  return build(pager, ref, source);
}

// The source must be in tree order and must give the same entries each time, as it is read twice.
// The result is the new root's offset; making it the tree's root is left to the caller.
uint32_t Tree::build(Pager& pager, const TreeRef& ref, KeySource& source, uint64_t* count) {
  BuildPlan plan = planBuild(ref, source);
  if (count) *count = plan.keys;
  placeBuild(pager, plan);
  writeBuild(pager, ref, source, plan);
  return plan.root();
}

BuildPlan Tree::planBuild(const TreeRef& ref, KeySource& source) {
  const char* key = nullptr;
  uint32_t rec = 0;
  // The first reading decides where the leaves end (the keys of each, two bytes a leaf):
  // every page's offset, and so every sibling link, is known before the first is written.
  BuildPlan plan;
  LeafPacker packer(ref.keylen, ref.fill, source.keysStay());
  size_t inLeaf = 0;
  source.rewind();
  while (source.next(key, rec)) {
    // add() answers true when this key opens a new leaf, so the count so far is stored first and
    // the key is then counted in the new one. Leaves that fill after 30 and 28 of 70 keys give
    // sizes 30, 28, 12.
    if (packer.add(key, rec)) {
      plan.sizes.push_back(static_cast<uint16_t>(inLeaf));
      inLeaf = 0;
    }
    ++inLeaf;
    ++plan.keys;
  }
  plan.sizes.push_back(static_cast<uint16_t>(inLeaf));  // the last one, or the empty root of an empty tag
  finishPlan(ref, plan);
  return plan;
}

// Gives the plan for keys that are all in memory. The cost of each key is computed in parts; the
// filling itself goes in one pass, since where a leaf starts depends on where the one before it
// ended.
BuildPlan Tree::planHeld(const TreeRef& ref, size_t n, const char* const* keys, const uint32_t* recs,
                         unsigned threads) {
  std::vector<uint16_t> trail(n), inner(n);
  // A part gets at least 16384 keys, so small loads are not divided: 50000 keys with 8 threads
  // make 3 parts, and fewer than 32768 make one.
  const size_t parts = std::max<size_t>(1, std::min<size_t>(threads, n / 16384));
  sideBySide(parts, [&](size_t p) {
    // The parts cover separate index ranges, so no two of them write the same element of trail or
    // inner.
    keyCosts(ref.keylen, ref.fill, keys, n * p / parts, n * (p + 1) / parts, trail.data(), inner.data());
  });
  // The greedy filling of LeafPacker::add over the costs.
  BuildPlan plan;
  plan.keys = n;
  const size_t kl = static_cast<size_t>(ref.keylen);
  size_t count = 0, sum = 0, R = 0;
  uint32_t maxRec = 0;
  for (size_t i = 0; i < n; ++i) {
    if (count > 0) {
      const uint32_t m = std::max(maxRec, recs[i]);
      // The leaf's highest record number sets a width that applies to all its entries. A larger
      // one can therefore make the whole leaf grow, and the total is worked out for count + 1
      // entries, not just for the new one.
      const size_t r = m == maxRec ? R : static_cast<size_t>(leafWidths(ref.keylen, m).R);
      const size_t s = sum + inner[i];
      if (r * (count + 1) + s <= static_cast<size_t>(kLeafArea)) {
        maxRec = m;
        R = r;
        sum = s;
        ++count;
        continue;
      }
      plan.sizes.push_back(static_cast<uint16_t>(count));
    }
    count = 1;
    maxRec = recs[i];
    R = static_cast<size_t>(leafWidths(ref.keylen, maxRec).R);
    // The first key of a leaf has no key before it to build on, so it is charged its length less
    // trail[i] in place of inner[i]: with 10-byte keys and a trail of 4, that is 6.
    sum = kl - trail[i];
  }
  // Also reached with no keys at all, giving one leaf of size 0, the empty root.
  plan.sizes.push_back(static_cast<uint16_t>(count));
  finishPlan(ref, plan);
  return plan;
}

void Tree::finishPlan(const TreeRef& ref, BuildPlan& plan) {
  // Running totals of the sizes: leaves of 30, 28 and 12 keys start at keys 0, 30 and 58.
  plan.firsts.resize(plan.sizes.size());
  size_t first = 0;
  for (size_t i = 0; i < plan.sizes.size(); ++i) {
    plan.firsts[i] = first;
    first += plan.sizes[i];
  }
  const size_t cap = static_cast<size_t>(interiorCapacity(ref.keylen));
  // Level 0 is the leaves, and each further count is the one below divided by the node capacity,
  // rounded up. At a capacity of 20, 70 leaves give 70, 4, 1; the last level is the root.
  plan.counts.assign(1, plan.sizes.size());
  while (plan.counts.back() > 1) plan.counts.push_back((plan.counts.back() + cap - 1) / cap);
}

void Tree::placeBuild(Pager& pager, BuildPlan& plan) {
  // The root first, then each level below it, so a small tag reads header, root, leaves.
  plan.offs.assign(plan.counts.size(), {});
  for (size_t l = plan.counts.size(); l-- > 0;) {
    plan.offs[l].resize(plan.counts[l]);
    // Pages may come from the free list and need not be neighbours, so links are later taken from
    // offs and not worked out from a first offset.
    for (auto& o : plan.offs[l]) o = pager.alloc();
  }
}

void Tree::writeBuild(Pager& pager, const TreeRef& ref, KeySource& source, const BuildPlan& plan) {
  const size_t kl = static_cast<size_t>(ref.keylen);
  const char* key = nullptr;
  uint32_t rec = 0;
  const std::vector<uint16_t>& sizes = plan.sizes;
  const std::vector<size_t>& counts = plan.counts;
  const std::vector<std::vector<uint32_t>>& offs = plan.offs;
  const size_t leaves = sizes.size();
  const uint64_t n = plan.keys;
  const size_t cap = static_cast<size_t>(interiorCapacity(ref.keylen));
  const size_t top = counts.size() - 1;

  // The second reading writes the leaves as they fill, and each interior node as soon as its
  // last child is written: only one node a level is held at a time.
  struct Level {
    std::string keys;
    std::vector<uint32_t> recs, childs;
    size_t node = 0;   // the node being filled
    size_t taken = 0;  // children of the level's nodes so far
  };
  std::vector<Level> up(top + 1);
  std::vector<const char*> ptrs;
  Page page;
  auto pointers = [&](const std::string& bytes, size_t m) {
    ptrs.resize(m);
    for (size_t i = 0; i < m; ++i) ptrs[i] = bytes.data() + i * kl;
  };
  // The last entry of a finished node goes to its parent, which may finish too.
  auto pushUp = [&](const char* last, uint32_t lastRec, uint32_t child) {
    // One key and record serve all levels: a node finished by this child ends with this very
    // entry, so only the child's offset changes from level to level.
    const std::string carry(last, kl);
    for (size_t l = 1; l <= top; ++l) {
      Level& lv = up[l];
      lv.keys += carry;
      lv.recs.push_back(lastRec);
      lv.childs.push_back(child);
      const size_t j = lv.node;
      // taken runs on over the whole level, so the limit is a running one too: for 35 children at
      // a capacity of 20, node 0 ends at 20 and node 1 at 35.
      const size_t end = std::min(counts[l - 1], (j + 1) * cap);
      if (++lv.taken < end) return;
      const size_t m = lv.recs.size();
      pointers(lv.keys, m);
      uint16_t attr = static_cast<uint16_t>(l == top ? kAttrRoot : 0);
      encodeInterior(page, attr, j ? offs[l][j - 1] : kNone, j + 1 < counts[l] ? offs[l][j + 1] : kNone,
                     ref.keylen, m, ptrs.data(), lv.recs.data(), lv.childs.data());
      pager.writePage(offs[l][j], page);
      lv.keys.clear();
      lv.recs.clear();
      lv.childs.clear();
      ++lv.node;
      // The finished node is now the child to be entered one level higher.
      child = offs[l][j];
    }
  };
  // The leaf being filled: its keys' bytes (copied when the source moves them) and records.
  const bool stay = source.keysStay();
  std::string leafKeys;
  std::vector<const char*> leafPtrs;
  std::vector<uint32_t> leafRecs;
  size_t leaf = 0;
  auto writeLeaf = [&] {
    const size_t m = leafRecs.size();
    // The links already written rely on the plan, so a leaf with another number of keys than
    // planned stops the load.
    if (leaf >= leaves || m != sizes[leaf])
      throw std::logic_error("the keys of a bulk load changed between its two readings");
    // The pointers are made only when the leaf is complete, because leafKeys can move in memory
    // while it grows.
    if (!stay) pointers(leafKeys, m);
    const char* const* ks = stay ? leafPtrs.data() : ptrs.data();
    uint16_t attr = static_cast<uint16_t>(kAttrLeaf | (leaves == 1 ? kAttrRoot : 0));
    encodeLeaf(page, attr, leaf ? offs[0][leaf - 1] : kNone, leaf + 1 < leaves ? offs[0][leaf + 1] : kNone,
               ref.keylen, ref.fill, m, ks, leafRecs.data());
    pager.writePage(offs[0][leaf], page);
    if (top > 0) pushUp(ks[m - 1], leafRecs[m - 1], offs[0][leaf]);
    ++leaf;
    leafKeys.clear();
    leafPtrs.clear();
    leafRecs.clear();
  };
  uint64_t again = 0;
  source.rewind();
  while (source.next(key, rec)) {
    // A full leaf is written when the next key arrives, so the last leaf is still held when the
    // source ends, and the call after the loop writes it. With no keys that call writes the empty
    // root.
    if (leaf < leaves && leafRecs.size() == sizes[leaf]) writeLeaf();
    if (stay) leafPtrs.push_back(key);
    else leafKeys.append(key, kl);
    leafRecs.push_back(rec);
    ++again;
  }
  writeLeaf();
  if (leaf != leaves || again != n)
    throw std::logic_error("the keys of a bulk load changed between its two readings");
}

// Encodes the nodes first to end - 1 of one level into out and writes nothing to the file. It
// reads only the plan and the held arrays, so ranges can be done in any order, even an interior
// level before its leaves.
void Tree::encodeHeld(const TreeRef& ref, const char* const* keys, const uint32_t* recs,
                      const BuildPlan& plan, size_t level, size_t first, size_t end,
                      std::vector<std::pair<uint32_t, Page>>& out) {
  const std::vector<uint32_t>& offs = plan.offs[level];
  const size_t leaves = plan.sizes.size();
  const size_t nodes = plan.counts[level];
  if (level == 0) {
    for (size_t leaf = first; leaf < end; ++leaf) {
      const size_t at = plan.firsts[leaf];
      uint16_t attr = static_cast<uint16_t>(kAttrLeaf | (leaves == 1 ? kAttrRoot : 0));
      out.emplace_back(offs[leaf], Page{});
      encodeLeaf(out.back().second, attr, leaf ? offs[leaf - 1] : kNone,
                 leaf + 1 < leaves ? offs[leaf + 1] : kNone, ref.keylen, ref.fill, plan.sizes[leaf],
                 keys + at, recs + at);
    }
    return;
  }
  // Node j of level l holds the nodes j * cap .. of the level below, and so the leaves from
  // j * cap^l on: each child is named by the last key of its last leaf.
  const size_t cap = static_cast<size_t>(interiorCapacity(ref.keylen));
  size_t span = 1;  // leaves under a full node of the level below
  // For level 1 the span stays 1, for level 2 it is cap, for level 3 cap squared. Capping it at
  // the number of leaves keeps the product from growing without bound.
  for (size_t l = 1; l < level; ++l) span = std::min(span * cap, leaves);
  const size_t below = plan.counts[level - 1];
  const bool top = level + 1 == plan.counts.size();
  std::vector<const char*> ks;
  std::vector<uint32_t> rs, cs;
  for (size_t j = first; j < end; ++j) {
    const size_t a = j * cap, b = std::min(below, (j + 1) * cap);
    ks.clear();
    rs.clear();
    cs.clear();
    for (size_t c = a; c < b; ++c) {
      // The last child of a level may be only partly filled: with 70 leaves and a span of 20,
      // child 3 would end at leaf 79 and is cut to 69. Its last key is then found through firsts
      // and sizes, without reading any encoded page.
      const size_t lastLeaf = std::min(leaves, (c + 1) * span) - 1;
      const size_t lastKey = plan.firsts[lastLeaf] + plan.sizes[lastLeaf] - 1;
      ks.push_back(keys[lastKey]);
      rs.push_back(recs[lastKey]);
      cs.push_back(plan.offs[level - 1][c]);
    }
    uint16_t attr = static_cast<uint16_t>(top ? kAttrRoot : 0);
    out.emplace_back(offs[j], Page{});
    encodeInterior(out.back().second, attr, j ? offs[j - 1] : kNone, j + 1 < nodes ? offs[j + 1] : kNone,
                   ref.keylen, b - a, ks.data(), rs.data(), cs.data());
  }
}

}  // namespace vx::xbase::cdx
