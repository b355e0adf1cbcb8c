#include "xbase/index_salvage.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "xbase/cdx_page.h"
#include "xbase/file_io.h"

namespace vx::xbase {

namespace {

using cdx::getBE32;
using cdx::getU16;
using cdx::getU32;
using cdx::kPageSize;

struct Bytes {
  std::string data;
  bool has(uint64_t off, uint64_t n) const { return off + n <= data.size(); }
  const uint8_t* at(uint64_t off) const { return reinterpret_cast<const uint8_t*>(data.data() + off); }
  bool isNode(uint32_t off) const { return off % kPageSize == 0 && off >= 2 * kPageSize && has(off, kPageSize); }
};

// The (name, header offset) entries of the directory's leaves, left to right. Stops at the
// first thing that does not look right, keeping what it had.
void readDirectory(const Bytes& f, std::vector<std::pair<std::string, uint32_t>>& out) {
  const int keylen = 10;
  uint32_t node = getU32(f.at(0));
  const size_t maxSteps = f.data.size() / kPageSize + 1;
  // Down to the leftmost leaf.
  for (size_t depth = 0;; ++depth) {
    if (depth > maxSteps || !f.isNode(node)) return;
    uint16_t attr = getU16(f.at(node));
    if (attr & 2) break;
    uint16_t n = getU16(f.at(node + 2));
    if (n == 0 || 12 + keylen + 8 > 512) return;
    node = getBE32(f.at(node + 12 + keylen + 4));
  }
  std::set<uint32_t> seen;
  while (node != cdx::kNone && seen.size() < maxSteps) {
    if (!f.isNode(node) || !seen.insert(node).second) return;
    const uint8_t* p = f.at(node);
    if (!(getU16(p) & 2)) return;
    uint16_t n = getU16(p + 2);
    uint32_t recmask = getU32(p + 14);
    uint8_t dupmask = p[18], trailmask = p[19], rn = p[20], dc = p[21], R = p[23];
    if (R == 0 || R > 8 || rn + dc + p[22] != 8 * R || n * R > 488) return;
    size_t pos = 512;
    std::string prev;
    for (uint16_t i = 0; i < n; ++i) {
      uint64_t e = 0;
      for (int b = R - 1; b >= 0; --b) e = (e << 8) | p[24 + i * R + b];
      uint32_t rec = static_cast<uint32_t>(e & recmask);
      size_t dup = i == 0 ? 0 : static_cast<size_t>((e >> rn) & dupmask);
      size_t trail = static_cast<size_t>((e >> (rn + dc)) & trailmask);
      if (dup + trail > static_cast<size_t>(keylen) || dup > prev.size()) return;
      size_t fresh = static_cast<size_t>(keylen) - dup - trail;
      if (pos < 24 + static_cast<size_t>(n) * R + fresh) return;
      pos -= fresh;
      std::string key = prev.substr(0, dup) + std::string(reinterpret_cast<const char*>(p + pos), fresh) +
                        std::string(trail, ' ');
      prev = key;
      out.emplace_back(key, rec);
    }
    node = getU32(p + 8);
  }
}

std::string trimName(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

}  // namespace

std::vector<TagInfo> salvageTagDefs(const std::filesystem::path& path) {
  std::vector<TagInfo> out;
  try {
    File file(path, File::Mode::Read);
    Bytes f;
    f.data.resize(static_cast<size_t>(file.size()));
    f.data.resize(file.readAt(0, f.data.data(), f.data.size()));
    if (!f.has(0, 2 * kPageSize)) return out;
    std::vector<std::pair<std::string, uint32_t>> dir;
    readDirectory(f, dir);
    std::set<uint32_t> offsets;
    for (const auto& [rawName, off] : dir) {
      std::string name = trimName(rawName);
      if (name.empty() || off % kPageSize != 0 || off < 2 * kPageSize || !f.has(off, 2 * kPageSize)) continue;
      if (!offsets.insert(off).second) continue;
      const uint8_t* b = f.at(off);
      TagInfo info;
      info.name = name;
      info.headerOffset = off;
      info.keyLength = getU16(b + 12);
      uint8_t opt = b[14];
      info.signature = b[15];
      info.unique = opt & 0x01;
      info.candidate = opt & 0x04;
      info.descending = getU16(b + 502) != 0;
      std::string coll(reinterpret_cast<const char*>(b + 494), 8);
      coll = trimName(coll.substr(0, coll.find('\0')));
      if (coll == "MACHINE") coll.clear();
      info.collation = coll;
      auto expr = [&](uint16_t at, uint16_t len) -> std::optional<std::string> {
        if (len == 0) return std::string();
        if (size_t{at} + len > 512) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(b + 512 + at), len);
        return s.substr(0, s.find('\0'));
      };
      auto key = expr(getU16(b + 508), getU16(b + 510));
      auto forExpr = expr(getU16(b + 504), getU16(b + 506));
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
