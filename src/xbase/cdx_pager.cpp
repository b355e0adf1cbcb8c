#include "xbase/cdx_pager.h"

#include <cstring>

#include "xbase/check.h"
#include "xbase/error.h"

namespace vx::xbase::cdx {

Pager::Pager(const std::filesystem::path& path, PageFile::Mode mode) : file_(path, mode) {}

void Pager::damage(const TreeRef& t, uint32_t off, const std::string& what) const {
  throw XbaseError(fileName(), t.name + ": node at offset " + hexOff(off) + ": " + what);
}

void Pager::cacheDrop(uint32_t off) {
  const size_t pi = off / kPageSize;
  if (pi >= slotOf_.size() || slotOf_[pi] == 0) return;
  const uint32_t s = slotOf_[pi] - 1;
  slotOf_[pi] = 0;
  Slot& slot = slots_[s];
  cacheBytes_ -= slot.bytes;
  slot.node.reset();
  slot.bytes = 0;
  slot.used = false;
  freeSlots_.push_back(s);
  --cached_;
}

void Pager::cachePut(NodeRef n) {
  const size_t pi = n->off / kPageSize;
  if (pi >= slotOf_.size()) slotOf_.resize(std::max(pi + 1, slotOf_.size() * 2), 0);
  uint32_t s;
  if (slotOf_[pi] != 0) {
    s = slotOf_[pi] - 1;
    cacheBytes_ -= slots_[s].bytes;
  } else {
    if (freeSlots_.empty()) {
      s = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      s = freeSlots_.back();
      freeSlots_.pop_back();
    }
    slotOf_[pi] = s + 1;
    ++cached_;
  }
  Slot& slot = slots_[s];
  slot.bytes = n->memoryBytes();
  slot.used = true;
  slot.node = std::move(n);
  cacheBytes_ += slot.bytes;
  if (cacheBytes_ > cacheLimit_) cacheEvict();
}

void Pager::cacheEvict() {
  // Two sweeps at most: the first clears the marks, the second finds unmarked slots. The node
  // just put stays: it is marked, and at least one node is always kept.
  for (size_t visited = 0; cacheBytes_ > cacheLimit_ && cached_ > 1 && visited < 2 * slots_.size() + 1;
       ++visited) {
    if (hand_ >= slots_.size()) hand_ = 0;
    Slot& slot = slots_[hand_++];
    if (!slot.node) continue;
    if (slot.used) {
      slot.used = false;
      continue;
    }
    cacheDrop(slot.node->off);
  }
}

void Pager::dropCache() {
  slotOf_.clear();
  slots_.clear();
  freeSlots_.clear();
  hand_ = 0;
  cached_ = 0;
  cacheBytes_ = 0;
}

NodeRef Pager::cached(const TreeRef& t, uint32_t off) const {
  const size_t pi = off / kPageSize;
  if (pi >= slotOf_.size() || slotOf_[pi] == 0) return {};
  const Slot& slot = slots_[slotOf_[pi] - 1];
  const CachedNode& n = *slot.node;
  if (n.off != off || n.keylen != t.keylen || n.fill != t.fill) return {};
  return slot.node;
}

NodeRef Pager::node(const TreeRef& t, uint32_t off, bool keep) {
  const size_t pi = off / kPageSize;
  if (pi < slotOf_.size() && slotOf_[pi] != 0) {
    Slot& slot = slots_[slotOf_[pi] - 1];
    const CachedNode& n = *slot.node;
    if (n.off == off && n.keylen == t.keylen && n.fill == t.fill) {
      slot.used = true;
      return slot.node;
    }
  }
  if (!isNodeOffset(off)) {
    damage(t, off,
           "the pointer lies outside the file or off a page boundary (file size " + std::to_string(size()) +
               ")");
  }
  Page page;
  readPage(off, page);
  Node decoded;
  NodeProblem problem;
  if (!decodeNode(page, off, t.keylen, t.fill, decoded, problem)) damage(t, off, problem.what);
  NodeRef n = NodeRef::make(decoded);
  if (keep) cachePut(n);
  return n;
}

void Pager::writePage(uint32_t off, const Page& page) {
  // Whole pages, and never over the file header (that goes through write()).
  VX_ASSERT(off % kPageSize == 0 && off >= 2 * kPageSize);
  cacheDrop(off);
  file_.write(off, page.data(), kPageSize);
}

void Pager::write(uint64_t off, const uint8_t* buf, size_t n) {
  for (uint64_t p = off / kPageSize * kPageSize; p < off + n; p += kPageSize) {
    cacheDrop(static_cast<uint32_t>(p));
  }
  file_.write(off, buf, n);
}

void Pager::writeNode(Node node) {
  VX_ASSERT(node.keys.size() == node.size() * static_cast<size_t>(node.keylen));
  VX_ASSERT(node.leaf() ? node.childs.empty() : node.childs.size() == node.size());
  Page page;
  encodeNode(page, node);
  writePage(node.off, page);
  // Kept as a decode of the page would give it.
  if (node.leaf()) {
    std::vector<uint32_t>().swap(node.childs);
    node.storedFree = node.computedFree = getLe16(page.data() + kNodeHeaderSize);
  } else {
    node.storedFree = node.computedFree = 0;
  }
  cachePut(NodeRef::make(node));
}

void Pager::patchLink(const TreeRef& t, uint32_t off, bool rightLink, uint32_t value) {
  if (NodeRef n = cached(t, off)) {
    // The whole page from the cached node: it may go out in one write with its neighbours.
    Node copy = toNode(*n);
    (rightLink ? copy.right : copy.left) = value;
    writeNode(std::move(copy));
    return;
  }
  // Else only the four bytes of the link: nothing to read first.
  uint8_t b[4];
  putLe32(b, value);
  write(off + linkAt(rightLink), b, 4);
}

void Pager::loadHeader() {
  readPage(0, header_);
  // The free list: a chain through the first four bytes of each free page, ending in 0.
  // A chain that leaves the file or loops is not trusted; it is dropped (those pages are then
  // merely unused) rather than risking handing out a page that is in use.
  uint32_t head = freeHead();
  freeCount_ = 0;
  if (head == 0 || head == kNone) return;
  std::vector<bool> seen(pageCount() + 1, false);
  uint32_t p = head;
  bool ok = true;
  while (p != 0 && p != kNone) {
    if (!isNodeOffset(p) || seen[p / kPageSize]) {
      ok = false;
      break;
    }
    seen[p / kPageSize] = true;
    ++freeCount_;
    uint8_t b[4];
    read(p, b, 4);
    p = getLe32(b);
  }
  if (!ok) {
    putLe32(header_.data() + kHeaderFreeListAt, 0);
    headerDirty_ = true;
    freeListDropped_ = true;
    freeCount_ = 0;
  }
}

uint32_t Pager::alloc() {
  uint32_t head = freeHead();
  if (head != 0 && head != kNone && isNodeOffset(head) && freeCount_ > 0) {
    uint8_t b[4];
    read(head, b, 4);
    uint32_t next = getLe32(b);
    if (next != 0 && next != kNone && !isNodeOffset(next)) next = 0;
    --freeCount_;
    putLe32(header_.data() + kHeaderFreeListAt, freeCount_ == 0 || next == kNone ? 0 : next);
    // On disk ahead of the page's new content (the header sorts first among the bytes held
    // back): a process killed later in this call must not leave the page both in a tree and on
    // the free list.
    file_.write(0, header_.data(), kPageSize);
    cacheDrop(head);
    return head;
  }
  return allocAtEnd(1);
}

uint32_t Pager::allocAtEnd(uint32_t pages) {
  uint64_t end = (size() + kPageSize - 1) / kPageSize * kPageSize;
  if (end + uint64_t{pages} * kPageSize > 0xFFFFFE00ull) {
    throw XbaseError(fileName(), "the index file would grow beyond 4 GB");
  }
  reservedEnd_ = end + uint64_t{pages} * kPageSize;
  return static_cast<uint32_t>(end);
}

void Pager::release(uint32_t off) {
  // Freed when the call commits: until then the page may still be named by nodes on disk.
  cacheDrop(off);
  pendingFree_.push_back(off);
}

void Pager::discardPending() { pendingFree_.clear(); }

void Pager::setRoot(TreeRef& t, uint32_t root) {
  t.root = root;
  if (t.headerOff == 0) {
    putLe32(header_.data() + kHeaderRootAt, root);
    headerDirty_ = true;
  } else {
    // The tree it names reaches the file first.
    file_.writeOut();
    uint8_t b[4];
    putLe32(b, root);
    write(t.headerOff, b, 4);
  }
}

void Pager::commit() {
  if (readOnly()) return;
  if (pendingFree_.empty() && !headerDirty_) {
    file_.flush();
    return;
  }
  // In three steps: the nodes that no longer name the freed pages (and any new root the header
  // names), then the freed pages chained to each other, then the header naming the chain.
  file_.writeOut();
  for (uint32_t off : pendingFree_) {
    Page page{};
    uint32_t head = freeHead();
    putLe32(page.data(), head == kNone ? 0 : head);
    writePage(off, page);
    putLe32(header_.data() + kHeaderFreeListAt, off);
    headerDirty_ = true;
    ++freeCount_;
  }
  pendingFree_.clear();
  file_.writeOut();
  if (headerDirty_) {
    file_.write(0, header_.data(), kPageSize);
    headerDirty_ = false;
  }
  file_.flush();
}

}  // namespace vx::xbase::cdx
