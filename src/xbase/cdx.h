// Compound index files (.cdx) in the compact format of FoxPro and Visual FoxPro.
//
// A CdxFile is the bag of tags of one table. Keys are byte strings of the tag's key length,
// compared byte by byte (FoxPro's machine collation); equal keys follow record-number order.
// Every mutating call writes the pages it changed before it returns.
//
// Stored sequence of tags: the order in which they were created, which is the order of their
// tag-header offsets in the file (the directory itself is sorted by name).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/value.h"

namespace vx::xbase {

struct TagDef {
  std::string name;         // up to 10 characters, stored upper-case
  std::string keyExpr;      // as typed, e.g. "UPPER(coll_last+coll_first)"
  std::string forExpr;      // empty: no FOR clause
  bool unique = false;
  bool candidate = false;
  bool descending = false;
  int keyLength = 0;
  char keyType = 'C';       // 'C' character, 'N' numeric/date (8-byte sortable double), 'I' integer, 'L' logical
};

struct TagInfo : TagDef {
  uint32_t headerOffset = 0;
  uint8_t signature = 1;    // 1 machine collation; 2 other collation; 5 VFP 9 binary tag
  std::string collation;    // "" for MACHINE, else e.g. "GENERAL"
  bool supported() const { return signature != 5; }
  bool machineCollation() const { return collation.empty(); }
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// Sortable key bytes of non-character expressions.
std::string encodeNumericKey(double v);   // 8 bytes
std::string encodeDateKey(Date d);        // 8 bytes (Julian day as numeric)
std::string encodeIntegerKey(int32_t v);  // 4 bytes
std::string encodeLogicalKey(bool v);     // 1 byte 'T'/'F'

class CdxFile {
 public:
  // Throws XbaseError (naming the file and the problem) when the header or the tag directory
  // cannot be read. Damage inside a tag's tree is found by validate() or while walking it.
  static std::unique_ptr<CdxFile> open(const std::filesystem::path& file, bool readOnly = false);
  static std::unique_ptr<CdxFile> create(const std::filesystem::path& file);
  ~CdxFile();

  const std::filesystem::path& path() const;
  const std::vector<TagInfo>& tags() const;            // stored sequence
  int tagIndex(std::string_view name) const;            // case-insensitive, -1 when none

  // Builds (or rebuilds in place, keeping its place in the sequence) a tag from its keys in
  // any order: they are sorted by (key, recno) and bulk-loaded into full leaves.
  void buildTag(const TagDef& def, std::vector<IndexEntry> entries);
  void dropTag(std::string_view name);

  void insert(int tag, std::string_view key, uint32_t recno);
  bool erase(int tag, std::string_view key, uint32_t recno);
  // Some record other than `exceptRecno` holds exactly this key.
  bool containsKey(int tag, std::string_view key, uint32_t exceptRecno = 0) const;

  // Walking in ascending stored order (a descending tag is walked backwards by the caller).
  std::vector<IndexEntry> readAll(int tag) const;
  std::optional<IndexEntry> first(int tag) const;
  std::optional<IndexEntry> last(int tag) const;
  std::optional<IndexEntry> next(int tag, std::string_view key, uint32_t recno) const;
  std::optional<IndexEntry> prev(int tag, std::string_view key, uint32_t recno) const;
  // Nearest seek: the first entry whose key, compared over value.size() bytes, is >= value.
  std::optional<IndexEntry> seek(int tag, std::string_view value) const;
  uint32_t keyCount(int tag) const;

  // Walks every node of the tag and throws XbaseError on any damage (pointers outside the
  // file, cycles in sibling links, impossible counts, keys out of order).
  void validate(int tag) const;

 private:
  CdxFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::xbase
