/*
 * Loads a whole .cdx into memory, follows the directory from the root pointer at byte 0 to its
 * leftmost leaf and then along the right links, and builds a TagInfo from each tag header the
 * entries lead to. Offsets are checked against the bytes really read before they are followed. A
 * bad node ends the walk and a bad header drops only its tag, so the tags found elsewhere are
 * still returned.
 */
#include "xbase/index_salvage.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "xbase/cdx_node.h"
#include "xbase/cdx_page.h"
#include "xbase/coding.h"
#include "xbase/file_io.h"

namespace vx::xbase {

namespace {

using cdx::isTagName;
using cdx::kPageSize;
using cdx::trimTagName;

struct Bytes {
  std::string data;
  // Offsets come from 32-bit fields, so this 64-bit sum cannot wrap.
  bool has(uint64_t off, uint64_t n) const { return off + n <= data.size(); }
  const uint8_t* at(uint64_t off) const { return reinterpret_cast<const uint8_t*>(data.data() + off); }
  bool isNode(uint32_t off) const {
    return off % kPageSize == 0 && off >= 2 * kPageSize && has(off, kPageSize);
  }
};

// The (name, header offset) entries of the directory's leaves, left to right. Stops at the
// first thing that does not look right, keeping what it had.
void readDirectory(const Bytes& f, std::vector<std::pair<std::string, uint32_t>>& out) {
  const int keylen = 10;
  // A damaged child pointer may lead back to a node above it; no real path is deeper than the file
  // has pages, so this count ends such a loop.
  const size_t maxSteps = f.data.size() / kPageSize + 1;
  cdx::Node node;
  cdx::NodeProblem problem;
  auto decode = [&](uint32_t off) {
    if (!f.isNode(off)) return false;
    cdx::Page page;
    std::copy_n(f.at(off), kPageSize, page.begin());
    return cdx::decodeNode(page, off, keylen, ' ', node, problem);
  };
  // Down to the leftmost leaf.
  uint32_t off = getLe32(f.at(0));
  for (size_t depth = 0;; ++depth) {
    if (depth > maxSteps || !decode(off)) return;
    if (node.leaf()) break;
    if (node.size() == 0) return;
    off = node.childs[0];
  }
  // Leaves already visited: a right link back to one of them ends the walk.
  std::set<uint32_t> seen{off};
  for (;;) {
    for (size_t i = 0; i < node.size(); ++i) out.emplace_back(std::string(node.key(i)), node.recs[i]);
    off = node.right;
    if (off == cdx::kNone || seen.size() >= maxSteps || !seen.insert(off).second) return;
    if (!decode(off) || !node.leaf()) return;
  }
}

}  // namespace

std::vector<TagInfo> salvageTagDefs(const std::filesystem::path& path) {
  std::vector<TagInfo> out;
  try {
    File file(path, File::Mode::Read);
    Bytes f;
    f.data.resize(static_cast<size_t>(file.size()));
    // Cut to what was really read, so that has() never vouches for bytes that did not arrive.
    f.data.resize(file.readAt(0, f.data.data(), f.data.size()));
    if (!f.has(0, 2 * kPageSize)) return out;
    std::vector<std::pair<std::string, uint32_t>> dir;
    readDirectory(f, dir);
    std::set<uint32_t> offsets;
    for (const auto& [rawName, off] : dir) {
      std::string name = trimTagName(rawName);
      if (!isTagName(name) || off % kPageSize != 0 || off < 2 * kPageSize || !f.has(off, 2 * kPageSize))
        continue;
      // Two names for one header would give the same definition twice; the leftmost entry keeps
      // it.
      if (!offsets.insert(off).second) continue;
      const uint8_t* b = f.at(off);
      TagInfo info;
      info.name = name;
      info.headerOffset = off;
      info.keyLength = getLe16(b + 12);
      uint8_t opt = b[14];
      info.signature = b[15];
      info.unique = opt & 0x01;
      info.candidate = opt & 0x04;
      info.descending = getLe16(b + 502) != 0;
      std::string coll(reinterpret_cast<const char*>(b + 494), 8);
      coll = trimTagName(coll.substr(0, coll.find('\0')));
      if (coll == "MACHINE") coll.clear();
      info.collation = coll;
      // Texts lie in the 512 bytes after the first 512 of the header. Position 10 with length 6
      // reads header bytes 522 to 527, cut at the first NUL; position 500 with length 20 runs past
      // the end and drops the tag. Length 0 is an empty text, allowed for the FOR expression but
      // not for the key.
      auto expr = [&](uint16_t at, uint16_t len) -> std::optional<std::string> {
        if (len == 0) return std::string();
        if (size_t{at} + len > 512) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(b + 512 + at), len);
        return s.substr(0, s.find('\0'));
      };
      auto key = expr(getLe16(b + 508), getLe16(b + 510));
      auto forExpr = expr(getLe16(b + 504), getLe16(b + 506));
      if (!key || !forExpr || key->empty()) continue;
      info.keyExpr = *key;
      info.forExpr = *forExpr;
      out.push_back(std::move(info));
    }
  } catch (const std::exception&) {
    // What was read so far stands.
  }
  std::sort(out.begin(), out.end(),
            [](const TagInfo& a, const TagInfo& b) { return a.headerOffset < b.headerOffset; });
  return out;
}

}  // namespace vx::xbase
