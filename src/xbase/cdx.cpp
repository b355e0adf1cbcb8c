/*
 * Reads, searches, edits and builds compound index files, in which a directory tree maps tag names
 * to tag headers and each header points to the root of that tag's key tree. Opening loads the
 * directory into two parallel lists, and the lookups then work on the trees through the pager.
 * Edits and builds run inside Impl::change(), which commits the pages or, on failure, drops the
 * cached ones. Bulk builds sort fixed-width keys by key and record number before the tree is laid
 * out. Keys are compared as bytes, so the encoders produce bytes that sort like their values.
 */
#include "xbase/cdx.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "xbase/cdx_node.h"
#include "xbase/cdx_page.h"
#include "xbase/cdx_tree.h"
#include "xbase/check.h"
#include "xbase/key_runs.h"
#include "xbase/strings.h"
#include "xbase/threads.h"

namespace vx::xbase {

using namespace cdx;

// ---------------------------------------------------------------------------------------------
// Key encodings

std::string encodeNumericKey(double v) {
  if (v == 0) v = 0.0;  // -0 sorts with +0
  uint64_t bits = std::bit_cast<uint64_t>(v);
  // Positive numbers get the top bit set so that they sort above negative ones; negative numbers
  // are inverted so that a larger magnitude sorts earlier. 1.0 is 3FF0... and becomes BFF0...,
  // while -1.0 is BFF0... and becomes 400F..., which comes first.
  if (bits & 0x8000000000000000ull) {
    bits = ~bits;
  } else {
    bits |= 0x8000000000000000ull;
  }
  std::string out(8, '\0');
  putBe64(out.data(), bits);
  return out;
}

// A date is keyed as the eight-byte number of its day, so it sorts and pads like a numeric key.
std::string encodeDateKey(Date d) { return encodeNumericKey(static_cast<double>(d.jdn)); }

std::string encodeIntegerKey(int32_t v) {
  // Flipping the sign bit puts signed values in unsigned order: -1 becomes 7FFFFFFF, 0 becomes
  // 80000000 and 1 becomes 80000001.
  uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
  std::string out(4, '\0');
  putBe32(out.data(), u);
  return out;
}

// False sorts before true because F comes before T.
std::string encodeLogicalKey(bool v) { return v ? "T" : "F"; }

// ---------------------------------------------------------------------------------------------

namespace {

// A header takes two pages, which is why headers are allocated and released in pairs of pages
// below.
constexpr uint32_t kHeaderSize = 1024;
constexpr uint8_t kOptUnique = 0x01, kOptCandidate = 0x04, kOptFor = 0x08, kOptCompact = 0x20,
                  kOptCompound = 0x40, kOptBag = 0x80;

bool containsAny(const std::string& hay, std::initializer_list<const char*> needles) {
  for (const char* n : needles) {
    if (hay.find(n) != std::string::npos) return true;
  }
  return false;
}

// The key type is not stored in the file. Character keys are padded with blanks, all others
// with NULs, and the two paddings decode differently, so a reader has to guess: from the
// collation, the key length (only 1, 4 and 8 can be other than character), the expression's
// functions and, last, the look of the keys in the first leaf.
char guessKeyType(const TagInfo& info, Pager& pager) {
  if (!info.collation.empty()) return 'C';
  const int kl = info.keyLength;
  if (kl != 1 && kl != 4 && kl != 8) return 'C';
  std::string expr;
  for (char c : info.keyExpr) expr += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (containsAny(expr,
                  {"\"",    "'",          "[",      "upper(",     "lower(",  "str(",     "dtos(",  "dtoc(",
                   "ttoc(", "padr(",      "padl(",  "padc(",      "substr(", "left(",    "right(", "trim(",
                   "chr(",  "transform(", "space(", "replicate(", "proper(", "strtran(", "stuff(", "sys("})) {
    return 'C';
  }
  // This hint counts only for keys of length 1, and only when the first leaf cannot be read or
  // holds no keys.
  bool logicalExpr = containsAny(
      expr, {"deleted(", "empty(", "isnull(", "=", "<", ">", ".and.", ".or.", ".not.", "!", ".t.", ".f."});
  if (info.signature == 5) return kl == 1 ? 'L' : 'C';

  // Decode the first leaf with two different paddings: the bytes that agree were stored.
  Node na, nb;
  // Follows the root pointer at the start of the header, then the first child of each node, down
  // to the leftmost leaf. The limit of 40 levels ends the descent when damaged pointers form a
  // circle.
  try {
    Page page;
    uint8_t hdr[4];
    pager.read(info.headerOffset, hdr, 4);
    uint32_t cur = getLe32(hdr);
    for (int depth = 0; depth < 40; ++depth) {
      if (!pager.isNodeOffset(cur)) return logicalExpr && kl == 1 ? 'L' : 'C';
      pager.readPage(cur, page);
      NodeProblem problem;
      if (!decodeNode(page, cur, kl, 0x01, na, problem)) return logicalExpr && kl == 1 ? 'L' : 'C';
      if (na.leaf()) break;
      if (na.empty()) return 'C';
      cur = na.childs[0];
    }
    if (!na.leaf()) return 'C';
    NodeProblem problem;
    // The same page is decoded again with another fill byte. A stored "AB" in a four-byte key
    // gives AB 01 01 the first time and AB 02 02 the second, so only A and B agree and count as
    // stored.
    decodeNode(page, cur, kl, 0x02, nb, problem);
  } catch (const XbaseError&) {
    // A page that cannot be read does not stop the file from opening; the type falls back to what
    // the expression suggests.
    return logicalExpr && kl == 1 ? 'L' : 'C';
  }
  if (na.empty()) return logicalExpr && kl == 1 ? 'L' : 'C';

  bool control = false, fullyPadded = false, allTF = true, anyFirst = false, firstBinaryLike = true;
  for (size_t i = 0; i < na.size(); ++i) {
    auto ka = na.key(i), kb = nb.key(i);
    bool any = false;
    for (size_t j = 0; j < ka.size(); ++j) {
      if (ka[j] != kb[j]) continue;
      any = true;
      // A stored byte below the blank points to a binary key rather than text.
      if (static_cast<uint8_t>(ka[j]) < 0x20) control = true;
    }
    // A key without a single stored byte is padding throughout, which is how a blank text looks.
    if (!any) fullyPadded = true;
    if (ka[0] == kb[0]) {
      anyFirst = true;
      uint8_t f = static_cast<uint8_t>(ka[0]);
      // These are the first bytes that the encoders give to everyday values. As integers, 5 starts
      // with 80 and -5 with 7F. As doubles, 1 starts with BF, 100 with C0, -1 with 40, -100 with
      // 3F and 0 with 80.
      bool like = kl == 4 ? (f == 0x7F || f == 0x80)
                          : (f == 0x80 || (f >= 0x3C && f <= 0x40) || (f >= 0xBF && f <= 0xC3));
      if (!like) firstBinaryLike = false;
    }
    if (kl == 1 && !(ka[0] == kb[0] && (ka[0] == 'T' || ka[0] == 'F'))) allTF = false;
  }
  if (kl == 1) return allTF ? 'L' : 'C';
  // The order of these tests matters: a control byte outweighs a blank key, and the look of the
  // first bytes decides only when neither was found.
  if (control) return kl == 4 ? 'I' : 'N';
  if (fullyPadded) return 'C';
  if (anyFirst && firstBinaryLike) return kl == 4 ? 'I' : 'N';
  return 'C';
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct CdxFile::Impl {
  std::filesystem::path path;
  std::unique_ptr<Pager> pager;
  TreeRef dir;
  struct Tag {
    TreeRef tree;
    std::string dirKey;  // the directory's key bytes for this tag
    // Number of keys in the tree, empty until something has walked or built it. Inserts and erases
    // keep a known count in step, and a failed change empties it again.
    std::optional<uint64_t> count;
    bool statsStale = false;  // header bytes 16..35 hold another writer's statistics
  };
  // infos[i] and tags[i] describe the same tag, in the order of the header offsets. Whatever adds,
  // removes or reorders entries must do it to both lists.
  std::vector<TagInfo> infos;
  std::vector<Tag> tags;

  const std::string& name() const { return pager->fileName(); }

  [[noreturn]] void fail(const std::string& problem) const { throw XbaseError(name(), problem); }

  Tag& tagAt(int i) {
    // A tag number outside the list throws std::out_of_range, not the XbaseError that carries the
    // file's name.
    if (i < 0 || static_cast<size_t>(i) >= tags.size()) {
      throw std::out_of_range("cdx: no tag number " + std::to_string(i));
    }
    return tags[static_cast<size_t>(i)];
  }
  const TagInfo& infoAt(int i) {
    tagAt(i);
    return infos[static_cast<size_t>(i)];
  }
  Tag& readable(int i) {
    Tag& t = tagAt(i);
    const TagInfo& info = infos[static_cast<size_t>(i)];
    if (!info.supported()) {
      fail("tag " + info.name + ": a Visual FoxPro 9 binary index tag, whose keys cannot be read");
    }
    return t;
  }
  Tag& writable(int i) {
    if (pager->readOnly()) fail("the index is open read-only");
    return readable(i);
  }
  void requireWritable() {
    if (pager->readOnly()) fail("the index is open read-only");
  }

  std::string norm(const Tag& t, std::string_view key) const {
    // Brings a key to the exact length of the tag. With length 5 and blank fill, "AB" gets three
    // blanks and "ABCDEFG" is cut to "ABCDE". Without this, an exact comparison with a stored key
    // would fail.
    std::string k(key.substr(0, static_cast<size_t>(t.tree.keylen)));
    k.resize(static_cast<size_t>(t.tree.keylen), static_cast<char>(t.tree.fill));
    return k;
  }

  // Runs a change; on failure the pages it meant to free stay unused (the tree on disk may
  // still name them) and the decoded copies are dropped, so nothing stale is trusted later.
  template <class F>
  auto change(Tag* t, F&& f) {
    try {
      // Statistics left by another writer would no longer be true after an edit, so the 20 bytes
      // are zeroed once, before the first change to the tag. Builds and drops pass no tag and skip
      // this.
      if (t && t->statsStale) {
        uint8_t zero[20] = {};
        pager->write(t->tree.headerOff + 16, zero, sizeof zero);
        t->statsStale = false;
      }
      auto r = f();
      pager->commit();
      return r;
    } catch (...) {
      pager->discardPending();
      pager->dropCache();
      if (t) t->count.reset();
      // A second failure here is swallowed so that the caller gets the first exception, which
      // tells what went wrong.
      try {
        pager->commit();
      } catch (...) {
      }
      throw;
    }
  }

  void readTags();
  void writeTagHeader(uint32_t off, const TagDef& def, uint32_t root);
  // The definition as a tag is written (name in capitals); fails on one no tag can have.
  TagDef checkedDef(const TagDef& def) const;
  // A new tag whose tree is at ref: nameTag() writes its header and names it in the
  // directory (giving the directory's key), listTag() adds it to infos and tags.
  std::string nameTag(const TagDef& def, const TreeRef& ref);
  void listTag(const TagDef& def, const TreeRef& ref, std::string dirKey, uint64_t count);
};

// Checks the file header, collects the directory's entries, then reads and checks each tag header.
// One impossible value fails the whole opening, with the tag named in the message.
void CdxFile::Impl::readTags() {
  const Page& h = pager->header();
  uint16_t dirKeylen = getLe16(h.data() + 12);
  uint8_t options = h[14];
  // Both bits have to be set; other option bits may be set as well.
  if ((options & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound)) {
    fail("not a compound index (options byte " + std::to_string(options) + ")");
  }
  if (dirKeylen != 10) fail("the tag directory has key length " + std::to_string(dirKeylen) + ", not 10");
  dir = TreeRef{"tag directory", 0, getLe32(h.data()), 10, ' '};
  if (!pager->isNodeOffset(dir.root)) {
    fail("the tag directory pointer " + std::to_string(dir.root) + " lies outside the file");
  }
  std::vector<std::pair<std::string, uint32_t>> entries;
  Tree(*pager, dir).forEach([&](std::string_view key, uint32_t off) { entries.emplace_back(key, off); });

  std::vector<uint32_t> offsets;
  for (size_t e = 0; e < entries.size(); ++e) {
    const auto& [key, off] = entries[e];
    std::string tname = trimTagName(key);
    if (!isTagName(tname)) fail("tag directory entry " + std::to_string(e + 1) + " has no valid name");
    const std::string where = "tag " + tname;
    // The sum is made in 64 bits, since an offset close to 4 GB would wrap around in 32 bits and
    // pass the size test.
    if (off % kPageSize != 0 || off < kHeaderSize || uint64_t{off} + kHeaderSize > pager->size()) {
      fail(where + ": its header offset " + std::to_string(off) + " lies outside the file");
    }
    // With two names on one header, dropping or rebuilding one tag would free pages that the other
    // still uses.
    if (std::find(offsets.begin(), offsets.end(), off) != offsets.end()) {
      fail(where + ": its header offset " + std::to_string(off) + " is shared with another tag");
    }
    offsets.push_back(off);
    uint8_t b[kHeaderSize];
    pager->read(off, b, kHeaderSize);
    TagInfo info;
    info.name = tname;
    info.headerOffset = off;
    uint32_t root = getLe32(b);
    int keylen = getLe16(b + 12);
    uint8_t opt = b[14];
    info.signature = b[15];
    if (keylen < 1 || keylen > kMaxKeyLen)
      fail(where + ": key length " + std::to_string(keylen) + " is impossible");
    if (!pager->isNodeOffset(root)) {
      fail(where + ": its root pointer " + std::to_string(root) +
           " lies outside the file or off a page boundary");
    }
    info.keyLength = keylen;
    info.unique = opt & kOptUnique;
    info.candidate = opt & kOptCandidate;
    info.descending = getLe16(b + 502) != 0;
    std::string coll(reinterpret_cast<const char*>(b + 494), 8);
    coll = coll.substr(0, coll.find('\0'));
    coll = trimTagName(coll);
    // MACHINE means plain byte order, the same as no collation. Left in place, it would make
    // guessKeyType() call every such tag character.
    if (upperAscii(coll) == "MACHINE") coll.clear();
    info.collation = coll;
    auto expr = [&](uint16_t at, uint16_t len, const char* what) {
      // Positions count from byte 512, where the expression texts begin. The stored length
      // includes the closing NUL, which is cut off here, so an expression of length 1 comes back
      // empty.
      if (len == 0) return std::string();
      if (size_t{at} + len > 512)
        fail(where + ": the " + std::string(what) + " expression lies outside the header");
      std::string s(reinterpret_cast<const char*>(b + 512 + at), len);
      return s.substr(0, s.find('\0'));
    };
    info.keyExpr = expr(getLe16(b + 508), getLe16(b + 510), "key");
    info.forExpr = expr(getLe16(b + 504), getLe16(b + 506), "FOR");
    // The guess reads the collation, key length, expression and header offset set above, so it
    // comes after them. Its result picks the fill byte with which the tree is decoded from here
    // on.
    info.keyType = guessKeyType(info, *pager);

    Tag t;
    t.tree = TreeRef{where, off, root, keylen, keyFill(info.keyType)};
    t.dirKey = key;
    t.statsStale = std::any_of(b + 16, b + 36, [](uint8_t c) { return c != 0; });
    infos.push_back(std::move(info));
    tags.push_back(std::move(t));
  }
  // Stored sequence = creation order = order of the tag headers in the file.
  std::vector<size_t> order(infos.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return infos[x].headerOffset < infos[y].headerOffset; });
  // Both lists are rebuilt from the same permutation, which keeps them parallel.
  std::vector<TagInfo> si;
  std::vector<Tag> st;
  for (size_t i : order) {
    si.push_back(std::move(infos[i]));
    st.push_back(std::move(tags[i]));
  }
  infos = std::move(si);
  tags = std::move(st);
}

void CdxFile::Impl::writeTagHeader(uint32_t off, const TagDef& def, uint32_t root) {
  // Starting from zeros leaves the statistics bytes and the collation empty.
  uint8_t b[kHeaderSize] = {};
  putLe32(b, root);
  putLe16(b + 12, static_cast<uint16_t>(def.keyLength));
  uint8_t opt = kOptCompact | kOptCompound;
  if (def.unique) opt |= kOptUnique;
  if (def.candidate) opt |= kOptCandidate;
  if (!def.forExpr.empty()) opt |= kOptFor;
  b[14] = opt;
  b[15] = 1;
  putLe16(b + 502, def.descending ? 1 : 0);
  // The key text comes first, then the FOR text, each with a NUL counted in its length. The key
  // "NAME" has length 5, so the FOR text starts at position 5; an empty FOR has length 1.
  // checkedDef() has made sure that both fit, otherwise the copies below would run past the
  // buffer.
  uint16_t keyLen = static_cast<uint16_t>(def.keyExpr.size() + 1);
  uint16_t forLen = static_cast<uint16_t>(def.forExpr.size() + 1);
  putLe16(b + 504, keyLen);
  putLe16(b + 506, forLen);
  putLe16(b + 508, 0);
  putLe16(b + 510, keyLen);
  std::memcpy(b + 512, def.keyExpr.data(), def.keyExpr.size());
  std::memcpy(b + 512 + keyLen, def.forExpr.data(), def.forExpr.size());
  pager->write(off, b, kHeaderSize);
}

// ---------------------------------------------------------------------------------------------

CdxFile::CdxFile() : impl_(std::make_unique<Impl>()) {}
CdxFile::~CdxFile() = default;

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& file, bool readOnly) {
  std::unique_ptr<CdxFile> f(new CdxFile());
  Impl& m = *f->impl_;
  m.path = file;
  m.pager = std::make_unique<Pager>(file, readOnly ? PageFile::Mode::ReadOnly : PageFile::Mode::ReadWrite);
  // The least a file can hold is its header and one page for the directory's root.
  if (m.pager->size() < kHeaderSize + kPageSize) {
    m.fail("the file is too short for a compound index (" + std::to_string(m.pager->size()) + " bytes)");
  }
  // readTags() takes the file header from the pager, so it has to be loaded first.
  m.pager->loadHeader();
  m.readTags();
  return f;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& file) {
  std::unique_ptr<CdxFile> f(new CdxFile());
  Impl& m = *f->impl_;
  m.path = file;
  m.pager = std::make_unique<Pager>(file, PageFile::Mode::Create);
  uint8_t h[kHeaderSize] = {};
  putLe32(h, kHeaderSize);  // the directory's root leaf follows the header
  putLe16(h + 12, 10);
  h[14] = kOptBag | kOptCompound | kOptCompact;
  h[15] = 1;
  // Both expressions are empty and consist of their NUL alone, the key's at position 0 and the
  // FOR's at position 1.
  putLe16(h + 504, 1);
  putLe16(h + 506, 1);
  putLe16(h + 508, 0);
  putLe16(h + 510, 1);
  m.pager->write(0, h, kHeaderSize);
  // The directory starts as one empty leaf that is also the root and has no neighbours.
  Page leaf;
  encodeLeaf(leaf, kAttrRoot | kAttrLeaf, kNone, kNone, 10, ' ', 0, nullptr, nullptr);
  m.pager->writePage(kHeaderSize, leaf);
  m.pager->commit();
  // The new file is read back through the same checks as an opened one, so the object ends up in
  // the same state either way.
  m.pager->loadHeader();
  m.readTags();
  return f;
}

const std::filesystem::path& CdxFile::path() const { return impl_->path; }
const std::vector<TagInfo>& CdxFile::tags() const { return impl_->infos; }

// Compares trimmed names without regard to case and gives -1 when no tag matches. The number is
// valid only until a tag is dropped, as the tags behind it then move down by one.
int CdxFile::tagIndex(std::string_view name) const {
  std::string want = upperAscii(trimTagName(name));
  for (size_t i = 0; i < impl_->infos.size(); ++i) {
    if (upperAscii(impl_->infos[i].name) == want) return static_cast<int>(i);
  }
  return -1;
}

// Replaces the type guessed at opening when the caller knows better. The fill byte has to follow
// the type, because it completes shortened keys read from the tree as well as keys that are looked
// up. Nothing is written to the file.
void CdxFile::setKeyType(int tag, char keyType) {
  Impl& m = *impl_;
  Impl::Tag& t = m.tagAt(tag);
  m.infos[static_cast<size_t>(tag)].keyType = keyType;
  t.tree.fill = keyFill(keyType);
}

// Appends one slot of exactly `width` bytes: the resize lays down the fill, then the key is copied
// over its start, cut if longer. With width 4 and blank fill, "AB" is held with two blanks after
// it.
void FixedKeys::add(std::string_view k, uint32_t recno, uint8_t fill) {
  const size_t at = bytes.size();
  bytes.resize(at + width, static_cast<char>(fill));
  std::memcpy(bytes.data() + at, k.data(), std::min(k.size(), width));
  recs.push_back(recno);
  // A new key makes an earlier sort order incomplete, so it is thrown away and the next sort()
  // starts afresh.
  if (sorted) {
    order.clear();
    sorted = false;
  }
}

namespace {

// A key's place in the sort: its first sixteen bytes (big-endian, so integers compare as the
// bytes do), its record number and where its bytes are.
struct SortItem {
  uint64_t head, next;
  uint32_t rec;
  uint32_t idx;
};

// Sorts items by (key, recno) on up to `threads` threads: runs sorted side by side, then
// merged pairwise.
void sortItems(std::vector<SortItem>& items, const FixedKeys& keys, unsigned threads) {
  const size_t w = keys.width;
  // Compares the first sixteen bytes as two integers and looks at the rest only when keys are
  // wider than that. The record number comes last, so equal keys stand in record order; the
  // filters for unique tags rely on this to keep the lowest record.
  auto less = [&](const SortItem& a, const SortItem& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    if (w > 16) {
      int c = std::memcmp(keys.key(a.idx) + 16, keys.key(b.idx) + 16, w - 16);
      if (c != 0) return c < 0;
    }
    return a.rec < b.rec;
  };
  constexpr size_t kMinRun = 32768;  // below this a thread costs more than it saves
  // 100000 items on 8 threads give 3 runs, cut at 33333 and 66666. Fewer than 65536 items give a
  // single run, sorted on the calling thread.
  const size_t runs = std::max<size_t>(1, std::min<size_t>(threads, items.size() / kMinRun));
  if (runs == 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<size_t> cut(runs + 1);
  for (size_t r = 0; r <= runs; ++r) cut[r] = items.size() * r / runs;
  {
    std::vector<std::thread> workers;
    for (size_t r = 0; r < runs; ++r)
      workers.emplace_back([&, r] { std::sort(items.begin() + cut[r], items.begin() + cut[r + 1], less); });
    for (auto& t : workers) t.join();
  }
  std::vector<SortItem> other(items.size());
  // `width` counts how many of the first runs a sorted piece spans, and it doubles with each pass.
  // Of three runs, the first pass merges 0 with 1 and merely copies 2, and the second pass joins
  // them. The copy is needed because the swap makes the other buffer the current one.
  for (size_t width = 1; width < runs; width *= 2) {
    std::vector<std::thread> workers;
    for (size_t r = 0; r < runs; r += 2 * width) {
      const size_t a = cut[r], m = cut[std::min(r + width, runs)], b = cut[std::min(r + 2 * width, runs)];
      workers.emplace_back([&, a, m, b] {
        std::merge(items.begin() + a, items.begin() + m, items.begin() + m, items.begin() + b,
                   other.begin() + a, less);
      });
    }
    for (auto& t : workers) t.join();
    items.swap(other);
  }
}

}  // namespace

void FixedKeys::sort(unsigned threads) {
  if (sorted) return;
  const size_t n = size();
  VX_ASSERT(bytes.size() == n * width);
  std::vector<SortItem> items(n);
  for (size_t i = 0; i < n; ++i) {
    const auto* k = reinterpret_cast<const uint8_t*>(key(i));
    uint64_t head = 0, next = 0;
    // The first byte becomes the highest one, and places beyond the key's width are zero: the
    // two-byte key "AB" gives 4142000000000000. Keys share one width, so the zeros cannot change
    // their order.
    for (size_t j = 0; j < 8; ++j) head = (head << 8) | (j < width ? k[j] : 0);
    for (size_t j = 8; j < 16; ++j) next = (next << 8) | (j < width ? k[j] : 0);
    items[i] = SortItem{head, next, recs[i], static_cast<uint32_t>(i)};
  }
  sortItems(items, *this, threads);
  order.resize(n);
  // The key bytes stay where they were added; only this list of slot numbers is in sorted order.
  for (size_t i = 0; i < n; ++i) order[i] = items[i].idx;
  sorted = true;
}

namespace {

// A build's keys merged from their sorted runs.
class MergeSource : public KeySource {
 public:
  explicit MergeSource(const KeyRuns& runs) : merge_(runs) {}
  void rewind() override { merge_.rewind(); }
  bool next(const char*& key, uint32_t& rec) override { return merge_.next(key, rec); }

 private:
  KeyRuns::Merge merge_;
};

// Sorted keys with a repeated (key, recno) pair held once and, for a unique tag, only the
// first record of each key.
class DistinctSource : public KeySource {
 public:
  // If the source leaves its keys in place, a pointer to the last one is enough. Otherwise the
  // last key is copied, because reading the next one may overwrite it.
  DistinctSource(KeySource& in, size_t width, bool unique)
      : in_(in), width_(width), unique_(unique), stay_(in.keysStay()), copy_(stay_ ? 0 : width, '\0') {}
  void rewind() override {
    in_.rewind();
    // Without this, a second pass over a unique tag with one key would take that key for a repeat
    // and deliver nothing.
    last_ = nullptr;
  }
  bool next(const char*& key, uint32_t& rec) override {
    while (in_.next(key, rec)) {
      // Repeats are neighbours because the input is sorted. From A/3, A/3, A/7 a plain tag gets
      // A/3 and A/7, a unique tag only A/3.
      if (last_ && std::memcmp(last_, key, width_) == 0 && (unique_ || lastRec_ == rec)) continue;
      if (stay_) {
        last_ = key;
      } else {
        std::memcpy(copy_.data(), key, width_);
        last_ = copy_.data();
      }
      lastRec_ = rec;
      return true;
    }
    return false;
  }
  bool keysStay() const override { return stay_; }

 private:
  KeySource& in_;
  size_t width_;
  bool unique_;
  bool stay_;
  std::string copy_;
  const char* last_ = nullptr;
  uint32_t lastRec_ = 0;
};

}  // namespace

void CdxFile::buildTag(const TagDef& def, std::vector<IndexEntry> entries) {
  FixedKeys fixed;
  // An impossible length is refused by the build below; the copy is never made that wide.
  fixed.width = static_cast<size_t>(std::clamp(def.keyLength, 0, static_cast<int>(kMaxKeyLen)));
  fixed.bytes.reserve(entries.size() * fixed.width);
  fixed.recs.reserve(entries.size());
  const uint8_t fill = keyFill(def.keyType);
  for (const IndexEntry& e : entries) fixed.add(e.key, e.recno, fill);
  // The swap gives the memory back at once, so the entries and their fixed-width copy are not both
  // held during the build.
  std::vector<IndexEntry>().swap(entries);
  buildTagFixed(def, std::move(fixed));
}

namespace {

// Keys held in memory, sorted, given to a bulk load in place: a repeated (key, recno) pair
// once and, for a unique tag, only the first record of each key.
struct HeldKeys {
  // These pointers lead into the bytes of the FixedKeys passed in, which must outlive this object
  // and must not grow.
  std::vector<const char*> keys;
  std::vector<uint32_t> recs;

  HeldKeys(FixedKeys& fixed, bool unique, unsigned threads) {
    const size_t kl = fixed.width;
    if (!fixed.sorted) fixed.sort(threads);
    const size_t n = fixed.size();
    keys.reserve(n);
    recs.reserve(n);
    for (uint32_t i : fixed.order) {
      const char* k = fixed.key(i);
      if (!keys.empty() && std::memcmp(keys.back(), k, kl) == 0) {
        if (unique || recs.back() == fixed.recs[i]) continue;  // unique: the first record only
      }
      keys.push_back(k);
      recs.push_back(fixed.recs[i]);
    }
    // The record numbers and the order are no longer needed and their memory is freed. The key
    // bytes have to stay, since `keys` points into them.
    std::vector<uint32_t>().swap(fixed.recs);
    std::vector<uint32_t>().swap(fixed.order);
  }
};

}  // namespace

// Works on a copy and gives it back with the name trimmed and in capitals. The callers run it
// before they write anything, so a refused definition leaves the file as it was.
TagDef CdxFile::Impl::checkedDef(const TagDef& defIn) const {
  TagDef def = defIn;
  def.name = upperAscii(trimTagName(def.name));
  bool nameOk = !def.name.empty() && def.name.size() <= 10 && !(def.name[0] >= '0' && def.name[0] <= '9');
  for (char c : def.name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) nameOk = false;
  }
  if (!nameOk) fail("\"" + defIn.name + "\" cannot name a tag (1 to 10 letters, digits or _)");
  if (def.keyLength < 1 || def.keyLength > kMaxKeyLen) {
    fail("tag " + def.name + ": key length " + std::to_string(def.keyLength) + " is outside 1.." +
         std::to_string(kMaxKeyLen));
  }
  // The two extra bytes are the closing NULs, so the texts together may have 510 characters.
  if (def.keyExpr.size() + def.forExpr.size() + 2 > 512) {
    fail("tag " + def.name + ": the key and FOR expressions are longer than a tag header holds");
  }
  // Reading a header stops at the first NUL, so such an expression would come back shortened.
  if (def.keyExpr.find('\0') != std::string::npos || def.forExpr.find('\0') != std::string::npos) {
    fail("tag " + def.name + ": an expression holds a NUL byte");
  }
  return def;
}

std::string CdxFile::Impl::nameTag(const TagDef& def, const TreeRef& ref) {
  // The tree's pages go out before the header that points to them. An interruption between the
  // steps then leaves unused pages, not a header that leads nowhere.
  pager->writeOut();
  writeTagHeader(ref.headerOff, def, ref.root);
  pager->writeOut();  // the header is whole before the directory names it
  std::string dirKey = def.name;
  dirKey.resize(10, ' ');
  Tree(*pager, dir).insert(dirKey, ref.headerOff);
  return dirKey;
}

void CdxFile::Impl::listTag(const TagDef& def, const TreeRef& ref, std::string dirKey, uint64_t count) {
  TagInfo info;
  // Copies the part that both types share; the fields that only TagInfo has keep their defaults
  // apart from the offset. Appending keeps the lists in header order, because new headers are
  // allocated at the end of the file.
  static_cast<TagDef&>(info) = def;
  info.headerOffset = ref.headerOff;
  infos.push_back(info);
  Tag t;
  t.tree = ref;
  t.dirKey = std::move(dirKey);
  t.count = static_cast<size_t>(count);
  tags.push_back(std::move(t));
}

// Builds a new tag or rebuilds the one of that name. `fixed` is a parameter of its own because its
// bytes must stay alive until the tree is written.
void CdxFile::buildTagFixed(const TagDef& defIn, FixedKeys fixed) {
  Impl& m = *impl_;
  m.requireWritable();
  const TagDef def = m.checkedDef(defIn);
  const size_t kl = static_cast<size_t>(def.keyLength);
  const uint8_t fill = keyFill(def.keyType);
  VX_ASSERT(fixed.width == kl);
  // Keys held in memory are given to the load in place, those spilled to runs merged as it
  // reads them.
  std::optional<HeldKeys> held;
  std::optional<MergeSource> merged;
  std::optional<DistinctSource> distinct;
  if (fixed.spilled()) {
    VX_ASSERT(fixed.runs->width() == kl);
    merged.emplace(*fixed.runs);
    distinct.emplace(*merged, kl, def.unique);
  } else {
    // hardware_concurrency() may answer 0 when the number is unknown, hence the minimum of 1.
    held.emplace(fixed, def.unique, std::max(1u, std::thread::hardware_concurrency()));
  }
  uint64_t count = 0;
  // The merged source is counted while the tree is built, as its repeats are only found on the
  // way. Held keys are already distinct, so their number is known beforehand.
  auto load = [&](const TreeRef& ref) {
    if (distinct) return Tree::build(*m.pager, ref, *distinct, &count);
    count = held->keys.size();
    return Tree::build(*m.pager, ref, held->keys.size(), held->keys.data(), held->recs.data());
  };
  int existing = tagIndex(def.name);
  Impl::Tag* oldTag = existing >= 0 ? &m.tags[static_cast<size_t>(existing)] : nullptr;
  m.change(static_cast<Impl::Tag*>(nullptr), [&] {
    TreeRef ref{"tag " + def.name, 0, 0, def.keyLength, fill};
    if (oldTag) {
      // Rebuilt in place: the header keeps its offset (and so its place in the sequence); the
      // new tree is complete before the header points to it, and only then are the old pages freed.
      std::vector<uint32_t> old;
      try {
        // The old pages are listed while the old root is still known, and they are released only
        // after the header has been rewritten.
        old = Tree(*m.pager, oldTag->tree).pages();
      } catch (const XbaseError&) {
        old.clear();  // a damaged tree's pages are left unused rather than guessed at
      }
      ref.headerOff = oldTag->tree.headerOff;
      ref.root = load(ref);
      m.pager->writeOut();
      m.writeTagHeader(ref.headerOff, def, ref.root);
      for (uint32_t p : old) m.pager->release(p);
      TagInfo& info = m.infos[static_cast<size_t>(existing)];
      // A fresh TagInfo drops what belonged to the old header, such as a collation, which the
      // rewritten header no longer has. The name is kept from the old entry.
      TagInfo fresh;
      static_cast<TagDef&>(fresh) = def;
      fresh.name = info.name;
      fresh.headerOffset = ref.headerOff;
      info = fresh;
      oldTag->tree = ref;
      oldTag->count = static_cast<size_t>(count);
      oldTag->statsStale = false;
    } else {
      // A new tag's header goes past everything, so the sequence of header offsets stays the
      // sequence of creation.
      ref.headerOff = m.pager->allocAtEnd(2);
      ref.root = load(ref);
      m.listTag(def, ref, m.nameTag(def, ref), count);
    }
    return 0;
  });
}

// Builds several new tags side by side in memory and on the processor, while space is still handed
// out in sequence. When a condition for that is not met, it falls back to buildTagFixed(), tag by
// tag.
void CdxFile::buildNewTags(const std::vector<TagDef>& defsIn, std::vector<FixedKeys> fixed) {
  Impl& m = *impl_;
  VX_ASSERT(defsIn.size() == fixed.size());
  m.requireWritable();
  const size_t n = defsIn.size();
  std::vector<TagDef> defs;
  bool together = n > 1;
  for (size_t i = 0; i < n; ++i) {
    defs.push_back(m.checkedDef(defsIn[i]));
    VX_ASSERT(fixed[i].width == static_cast<size_t>(defs[i].keyLength));
    // Keys spilled to runs are merged with a buffer a tag: one tag at a time keeps that bounded.
    if (fixed[i].spilled() || tagIndex(defs[i].name) >= 0) together = false;
    // With a repeated name, the later definition has to rebuild the tag made by the earlier one,
    // which works only one after another.
    for (size_t j = 0; j < i; ++j)
      if (defs[j].name == defs[i].name) together = false;
  }
  if (!kEngineThreads) together = false;
  if (!together) {
    for (size_t i = 0; i < n; ++i) buildTagFixed(defs[i], std::move(fixed[i]));
    return;
  }
  // The trees go where building the tags one after another puts them: each tag's leaves are
  // counted first (side by side), then the tags are placed in their sequence (header, then
  // tree) and registered, and then the trees are encoded side by side, each page written once.
  struct Job {
    std::optional<HeldKeys> held;
    TreeRef ref;
    BuildPlan plan;
  };
  std::vector<Job> jobs(n);
  const unsigned cores = engineCores();
  // The cores are shared out among the tags: 16 cores and 3 tags give 5 sorting threads each, and
  // more tags than cores still give 1.
  const unsigned sortThreads = std::max<unsigned>(1, cores / static_cast<unsigned>(n));
  // Each call touches only its own job and its own keys, and the pager is not used yet, so no lock
  // is needed.
  sideBySide(n, [&](size_t i) {
    Job& j = jobs[i];
    j.held.emplace(fixed[i], defs[i].unique, sortThreads);
    j.ref = TreeRef{"tag " + defs[i].name, 0, 0, defs[i].keyLength, keyFill(defs[i].keyType)};
    j.plan =
        Tree::planHeld(j.ref, j.held->keys.size(), j.held->keys.data(), j.held->recs.data(), sortThreads);
  });
  m.change(static_cast<Impl::Tag*>(nullptr), [&] {
    std::vector<std::string> dirKeys;
    for (size_t i = 0; i < n; ++i) {
      // Allocation stays on one thread, which makes the page offsets repeatable. The plan already
      // fixes the root, so the header and the directory entry can be written before a node is
      // encoded.
      Job& j = jobs[i];
      j.ref.headerOff = m.pager->allocAtEnd(2);
      Tree::placeBuild(*m.pager, j.plan);
      j.ref.root = j.plan.root();
      dirKeys.push_back(m.nameTag(defs[i], j.ref));
    }
    // Then the nodes are encoded in parts of a thousand, on every core, each part put out
    // whole, one at a time.
    struct Part {
      size_t tag, level, first, end;
    };
    std::vector<Part> parts;
    constexpr size_t kPartNodes = 1024;
    // A level of 2500 nodes is cut into 0 to 1024, 1024 to 2048 and 2048 to 2500, the end not
    // included.
    for (size_t i = 0; i < n; ++i) {
      const std::vector<size_t>& counts = jobs[i].plan.counts;
      for (size_t l = 0; l < counts.size(); ++l)
        for (size_t a = 0; a < counts[l]; a += kPartNodes)
          parts.push_back({i, l, a, std::min(counts[l], a + kPartNodes)});
    }
    std::mutex writing;
    std::atomic<size_t> nextPart{0};
    sideBySide(std::min<size_t>(cores, parts.size()), [&](size_t) {
      std::vector<std::pair<uint32_t, Page>> pages;
      // The atomic counter gives each part to exactly one thread, and a thread that finishes early
      // simply takes the next.
      for (size_t p; (p = nextPart.fetch_add(1)) < parts.size();) {
        const Part& part = parts[p];
        const Job& j = jobs[part.tag];
        pages.clear();
        Tree::encodeHeld(j.ref, j.held->keys.data(), j.held->recs.data(), j.plan, part.level, part.first,
                         part.end, pages);
        // Encoding runs without the lock; only the writes through the shared pager take turns.
        std::lock_guard<std::mutex> hold(writing);
        for (const auto& [off, page] : pages) m.pager->writePage(off, page);
      }
    });
    // The tags are listed once all pages are written, so a failure before this point leaves both
    // lists as they were.
    for (size_t i = 0; i < n; ++i) m.listTag(defs[i], jobs[i].ref, std::move(dirKeys[i]), jobs[i].plan.keys);
    return 0;
  });
}

// Joins the stored entries of a tag with `added` in one walk over the tree and returns them
// sorted, ready for a rebuild that then skips its own sort. The tree is not changed. Pairs present
// on both sides appear twice here; the build removes them.
FixedKeys CdxFile::mergedKeys(int tag, FixedKeys added) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  const size_t w = static_cast<size_t>(t.tree.keylen);
  if (added.width != w)
    m.fail("tag " + m.infos[static_cast<size_t>(tag)].name + ": keys of " + std::to_string(added.width) +
           " bytes cannot join keys of " + std::to_string(w));
  if (!added.sorted) added.sort(std::max(1u, std::thread::hardware_concurrency()));
  FixedKeys out;
  out.width = w;
  const size_t stored = t.count ? static_cast<size_t>(*t.count) : 0;
  out.bytes.reserve((stored + added.size()) * w);
  out.recs.reserve(stored + added.size());
  size_t next = 0;  // into added.order
  auto take = [&](const char* key, uint32_t rec) {
    out.bytes.append(key, w);
    out.recs.push_back(rec);
  };
  auto takeAddedBefore = [&](std::string_view key, uint32_t rec) {
    while (next < added.order.size()) {
      const uint32_t i = added.order[next];
      // Stops at the first added entry that is not below the stored one, so of two equal pairs the
      // stored one goes first. With B/2 stored and A/9, B/2, C/1 added, only A/9 is taken here.
      if (compareEntry(std::string_view(added.key(i), w), added.recs[i], key, rec) >= 0) break;
      take(added.key(i), added.recs[i]);
      ++next;
    }
  };
  uint64_t walked = 0;
  Tree(*m.pager, t.tree).forEach([&](std::string_view k, uint32_t r) {
    takeAddedBefore(k, r);
    take(k.data(), r);
    ++walked;
  });
  t.count = walked;
  // What remains sorts at or after the last stored entry. If the tree was empty, this is
  // everything that was added.
  for (; next < added.order.size(); ++next) take(added.key(added.order[next]), added.recs[added.order[next]]);
  // The entries were appended in sorted order, so each slot is its own place in that order.
  out.order.resize(out.recs.size());
  for (size_t i = 0; i < out.order.size(); ++i) out.order[i] = static_cast<uint32_t>(i);
  out.sorted = true;
  return out;
}

void CdxFile::dropTag(std::string_view name) {
  Impl& m = *impl_;
  m.requireWritable();
  int i = tagIndex(name);
  if (i < 0) m.fail("there is no tag " + std::string(name));
  Impl::Tag& t = m.tags[static_cast<size_t>(i)];
  m.change(static_cast<Impl::Tag*>(nullptr), [&] {
    std::vector<uint32_t> old;
    // Trees with unsupported keys cannot be walked, so their pages stay unused in the file. The
    // tag itself can still be dropped.
    if (m.infos[static_cast<size_t>(i)].supported()) {
      try {
        old = Tree(*m.pager, t.tree).pages();
      } catch (const XbaseError&) {
        old.clear();
      }
    }
    // The directory entry goes first and pages are released afterwards, so no name leads to a page
    // that is free for reuse.
    if (!Tree(*m.pager, m.dir).erase(t.dirKey, t.tree.headerOff)) {
      m.fail("tag " + m.infos[static_cast<size_t>(i)].name + " is missing from the tag directory");
    }
    for (uint32_t p : old) m.pager->release(p);
    m.pager->release(t.tree.headerOff);
    m.pager->release(t.tree.headerOff + kPageSize);
    // The lists change last, after everything that can fail. The erase ends the life of `t` and
    // lowers the number of each later tag by one.
    m.infos.erase(m.infos.begin() + i);
    m.tags.erase(m.tags.begin() + i);
    return 0;
  });
}

bool CdxFile::insert(int tag, std::string_view key, uint32_t recno) {
  Impl& m = *impl_;
  Impl::Tag& t = m.writable(tag);
  const bool unique = m.infos[static_cast<size_t>(tag)].unique;
  std::string k = m.norm(t, key);
  return m.change(&t, [&] {
    Tree tree(*m.pager, t.tree);
    if (unique) {
      // Looking from record 0 finds the first entry with this key, whatever its record number.
      auto c = tree.lowerBound(k, 0);
      if (c && c->key() == k) {
        // A unique tag keeps the lowest record for a key. If record 7 holds it, inserting 9
        // changes nothing and returns false, while inserting 3 replaces 7. The number of keys
        // stays the same, so the count is left alone.
        if (c->rec() <= recno) return false;  // an earlier record holds the key
        uint32_t later = c->rec();
        tree.erase(k, later);
        tree.insert(k, recno);
        return true;
      }
    }
    bool added = tree.insert(k, recno);
    // A count that is still unknown stays unknown, and a pair that was not added is not counted.
    if (added && t.count) ++*t.count;
    return added;
  });
}

bool CdxFile::erase(int tag, std::string_view key, uint32_t recno) {
  Impl& m = *impl_;
  Impl::Tag& t = m.writable(tag);
  std::string k = m.norm(t, key);
  return m.change(&t, [&] {
    bool gone = Tree(*m.pager, t.tree).erase(k, recno);
    if (gone && t.count) --*t.count;
    return gone;
  });
}

// Tells whether a record other than exceptRecno has this key, so that a record being checked does
// not collide with its own entry. It walks the equal keys from the first one and stops at the
// first different key or at the end of the tree.
bool CdxFile::containsKey(int tag, std::string_view key, uint32_t exceptRecno) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  std::string k = m.norm(t, key);
  Tree tree(*m.pager, t.tree);
  auto c = tree.lowerBound(k, 0);
  while (c && c->key() == k) {
    if (c->rec() != exceptRecno) return true;
    if (!tree.step(*c)) break;
  }
  return false;
}

std::vector<IndexEntry> CdxFile::readAll(int tag) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  std::vector<IndexEntry> out;
  if (t.count) out.reserve(static_cast<size_t>(*t.count));
  Tree(*m.pager, t.tree).forEach([&](std::string_view k, uint32_t r) {
    out.push_back(IndexEntry{std::string(k), r});
  });
  // The full walk has given the exact number, which saves keyCount() a walk of its own.
  t.count = out.size();
  return out;
}

namespace {
std::optional<IndexEntry> entryOf(const std::optional<Cursor>& c) {
  if (!c) return std::nullopt;
  return c->entry();
}
}  // namespace

std::optional<IndexEntry> CdxFile::first(int tag) const {
  Impl& m = *impl_;
  return entryOf(Tree(*m.pager, m.readable(tag).tree).first());
}

std::optional<IndexEntry> CdxFile::last(int tag) const {
  Impl& m = *impl_;
  return entryOf(Tree(*m.pager, m.readable(tag).tree).last());
}

std::optional<IndexEntry> CdxFile::next(int tag, std::string_view key, uint32_t recno) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  // The search goes by key and record number, not by a kept position, so stepping works even if
  // that entry has been erased in the meantime.
  return entryOf(Tree(*m.pager, t.tree).upperBound(m.norm(t, key), recno));
}

std::optional<IndexEntry> CdxFile::prev(int tag, std::string_view key, uint32_t recno) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  Tree tree(*m.pager, t.tree);
  // Finds the first entry that is not below the given one; its predecessor is the answer. If there
  // is none, the whole tree lies below and the last entry is the answer. At the very first entry
  // there is nothing before it.
  auto c = tree.lowerBound(m.norm(t, key), recno);
  if (!c) return entryOf(tree.last());
  if (!tree.stepBack(*c)) return std::nullopt;
  return c->entry();
}

std::optional<IndexEntry> CdxFile::seek(int tag, std::string_view value) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  // The value is passed without padding. Filled up to the key length, "AB" would look for AB
  // followed by blanks and miss the start of "ABC". Whether the key found really begins with the
  // value is not tested here.
  return entryOf(Tree(*m.pager, t.tree).prefixLowerBound(value));
}

std::optional<IndexEntry> CdxFile::seekLast(int tag, std::string_view value) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  Tree tree(*m.pager, t.tree);
  // As in prev(), the position just past the wanted entries is found first and then one step is
  // taken back. If nothing lies past them, the last entry of the tree is taken.
  auto c = tree.prefixUpperBound(value);
  if (!c) return entryOf(tree.last());
  if (!tree.stepBack(*c)) return std::nullopt;
  return c->entry();
}

uint32_t CdxFile::keyCount(int tag) const {
  Impl& m = *impl_;
  Impl::Tag& t = m.readable(tag);
  // The first call may walk the tree; later ones answer from the stored count.
  if (!t.count) t.count = Tree(*m.pager, t.tree).countKeys();
  return static_cast<uint32_t>(*t.count);
}

void CdxFile::validate(int tag, std::optional<uint32_t> records) const {
  Impl& m = *impl_;
  m.tagAt(tag);
  // An unsupported tag is passed over without an error, so a normal return does not mean that its
  // tree was checked.
  if (!m.infos[static_cast<size_t>(tag)].supported()) return;
  Impl::Tag& t = m.tags[static_cast<size_t>(tag)];
  t.count = Tree(*m.pager, t.tree).validate(records);
}

// Checks each tag and returns one place per tag, holding a message if the check failed. An error
// in one tag does not keep the others from being checked.
std::vector<std::optional<std::string>> CdxFile::validateAll(std::optional<uint32_t> records) const {
  Impl& m = *impl_;
  const size_t n = m.tags.size();
  std::vector<std::optional<std::string>> out(n);
  std::vector<std::optional<uint64_t>> counts(n);
  auto check = [&](Pager& pager, size_t i) {
    if (!m.infos[i].supported()) return;
    try {
      // Each tag writes only to its own places in `counts` and `out`, so the threads need no lock.
      counts[i] = Tree(pager, m.tags[i].tree).validate(records);
    } catch (const std::exception& e) {
      out[i] = e.what();
    }
  };
  // A small file is walked sooner than threads start.
  const size_t threads = m.pager->size() < (size_t{4} << 20) ? 1 : std::min<size_t>(n, engineCores());
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) check(*m.pager, i);
  } else {
    // Every byte written so far is in the file before other handles read it.
    m.pager->writeOut();
    std::atomic<size_t> next{0};
    sideBySide(threads, [&](size_t) {
      // Each thread reads through a pager of its own, so they do not share one page cache.
      Pager own(m.path, PageFile::Mode::ReadOnly);
      for (size_t i; (i = next++) < n;) check(own, i);
    });
  }
  // The counts are taken over after the threads have ended. A tag that failed or was skipped keeps
  // the count it had.
  for (size_t i = 0; i < n; ++i)
    if (counts[i]) m.tags[i].count = counts[i];
  return out;
}

void CdxFile::setCacheLimit(size_t bytes) { impl_->pager->setCacheLimit(bytes); }

}  // namespace vx::xbase
