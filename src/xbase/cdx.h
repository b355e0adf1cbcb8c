// Compound index files (.cdx) in the compact format of FoxPro and Visual FoxPro.
//
// A CdxFile is the bag of tags of one table. Keys are byte strings of the tag's key length,
// compared byte by byte (FoxPro's machine collation); equal keys follow record-number order.
// Every mutating call writes the pages it changed before it returns, so after each completed
// call the file is a valid CDX that FoxPro and other readers can open.
//
// Stored sequence of tags: the order in which they were created, which is the order of their
// tag-header offsets in the file (the directory itself is sorted by name). A new tag's header
// is always placed past everything else in the file; a rebuilt tag keeps its header.
//
// Keys given to insert/erase/containsKey/next/prev are padded with the tag's fill byte (blank
// for character tags, NUL for the others) or cut to the key length. Results always carry keys
// of exactly the key length.
//
// Errors: XbaseError (naming the file, the tag and the node offset) for anything the file
// holds that cannot be right; std::out_of_range for a tag number that does not exist. Every
// walk is bounded by the file's page count, so damage never loops. A mutating call that fails
// part-way leaves pages it meant to free unused and may leave that tag inconsistent: rebuild
// it (buildTag) or the whole file (create + buildTag of every tag in the stored sequence).
//
// Cost: each look-up (first/last/next/prev/seek/containsKey) descends from the root, O(log n),
// through a cache of decoded nodes (bounded, about 48 MB); insert/erase rewrite one leaf plus
// the nodes above it that change. buildTag sorts in memory (about keyLength + 44 bytes a key,
// on several threads), or buildTagFixed merges runs sorted beforehand, and both write full
// leaves in large sequential writes, holding one leaf and one node a level. readAll and
// validate stream the leaves.
#pragma once

#include <cstddef>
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
  std::string name;         // up to 10 characters (letters, digits, _), stored upper-case
  std::string keyExpr;      // as typed, e.g. "UPPER(coll_last+coll_first)"
  std::string forExpr;      // empty: no FOR clause
  bool unique = false;      // only the first record of each key value is held
  bool candidate = false;   // every key distinct: the caller refuses duplicates (containsKey)
  bool descending = false;  // a flag only: the tree is ascending, walked backwards by the caller
  int keyLength = 0;        // 1..240
  // 'C' character (padded with blanks); 'N' numeric or date (8-byte sortable double), 'I'
  // integer (4 bytes), 'L' logical (1 byte): padded with NULs. The file does not store the
  // type, yet leaves the trailing padding out of its compressed keys: a reader must know
  // which byte to put back.
  char keyType = 'C';
};

// A tag as the file holds it. keyType is guessed when the file is opened (collation, key
// length, the expression's functions, the look of the keys in the first leaf); the caller that
// knows the expression's type should set it with setKeyType() before changing the tag.
struct TagInfo : TagDef {
  uint32_t headerOffset = 0;
  uint8_t signature = 1;  // 1 machine collation; 2 other collation; 5 VFP 9 binary tag
  std::string collation;  // "" for MACHINE, else e.g. "GENERAL"
  bool supported() const { return signature != 5; }
  bool machineCollation() const { return collation.empty(); }
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

class KeyRuns;

// Keys of one tag at a fixed width (the key length, padded with the tag's fill byte), held
// back to back in the order added, with the record number of each: a build's keys without a
// string a key. sort() finds their (key, recno) order without moving them. A build too large
// for memory holds them in sorted runs on disk instead (`runs`; key_runs.h): then nothing is
// held here and only buildTagFixed() reads them.
struct FixedKeys {
  size_t width = 0;
  std::string bytes;  // width bytes a key
  std::vector<uint32_t> recs;
  std::vector<uint32_t> order;  // after sort(): the keys' numbers in (key, recno) order
  bool sorted = false;
  std::shared_ptr<KeyRuns> runs;
  bool spilled() const { return runs != nullptr; }

  size_t size() const { return recs.size(); }
  const char* key(size_t i) const { return bytes.data() + i * width; }
  // Appends a key, cut or padded with `fill` to the width.
  void add(std::string_view key, uint32_t recno, uint8_t fill);
  // Fills `order`, a large set on up to `threads` threads.
  void sort(unsigned threads = 1);
};

// The byte a key is padded with to its tag's key length: a blank for character keys, NUL for
// the others.
inline uint8_t keyFill(char keyType) { return keyType == 'C' ? ' ' : 0; }

// Sortable key bytes of non-character expressions.
std::string encodeNumericKey(double v);   // 8 bytes
std::string encodeDateKey(Date d);        // 8 bytes (Julian day as numeric)
std::string encodeIntegerKey(int32_t v);  // 4 bytes
std::string encodeLogicalKey(bool v);     // 1 byte 'T'/'F'

class CdxFile {
 public:
  // Throws XbaseError (naming the file and the problem) when the header, the tag directory or
  // a tag header cannot be read. Damage inside a tag's tree is found by validate() or while
  // walking it. A free-page list that leaves the file or loops is dropped, not trusted.
  static std::unique_ptr<CdxFile> open(const std::filesystem::path& file, bool readOnly = false);
  // A new, empty index (file header and an empty tag directory); replaces an existing file.
  static std::unique_ptr<CdxFile> create(const std::filesystem::path& file);
  ~CdxFile();

  const std::filesystem::path& path() const;
  const std::vector<TagInfo>& tags() const;   // stored sequence
  int tagIndex(std::string_view name) const;  // case-insensitive, -1 when none
  // Sets the key type of a tag as read from the file (see TagInfo); changes no byte on disk.
  void setKeyType(int tag, char keyType);

  // Builds (or rebuilds in place, keeping its place in the sequence) a tag from its keys in
  // any order: they are sorted by (key, recno) and bulk-loaded into full leaves, as Visual
  // FoxPro does. Repeated (key, recno) pairs are held once; a unique tag keeps the lowest
  // recno of each key. A rebuild writes the new tree before the header points to it and then
  // frees the old pages. The tag is written with machine collation and signature 1. Adding a
  // tag appends it to tags(); tag numbers of the others do not change.
  void buildTag(const TagDef& def, std::vector<IndexEntry> entries);
  // The same from keys at the tag's key length (width == def.keyLength), sorted or not, in
  // memory or spilled to sorted runs (merged while the leaves are written).
  void buildTagFixed(const TagDef& def, FixedKeys keys);
  // Adds tags as buildTagFixed() one after another would, to the same bytes, with their trees
  // encoded side by side where the keys are held in memory. For a file written from scratch:
  // the headers and the directory are written before the trees they name.
  void buildNewTags(const std::vector<TagDef>& defs, std::vector<FixedKeys> keys);
  // The tag's entries with `added` merged in (keys at the tag's key length, sorted or not),
  // in (key, recno) order: what buildTagFixed takes to build the tag from both, found in one
  // walk of the stored leaves instead of a sort of everything. Repeated (key, recno) pairs and
  // a unique tag's later records of a key are left in for the build to drop.
  FixedKeys mergedKeys(int tag, FixedKeys added) const;
  // Removes a tag; the tag numbers after it move down by one.
  void dropTag(std::string_view name);

  // Adds (key, recno); false when that pair is there already. A unique tag keeps only the
  // lowest record of a key: false when a lower one holds it, and a higher one is replaced.
  // Candidate tags are not checked here: ask containsKey() first.
  bool insert(int tag, std::string_view key, uint32_t recno);
  // Removes (key, recno); false when it was not there. For a unique tag the caller adds the
  // next record holding that key, if any (this layer cannot see the table).
  bool erase(int tag, std::string_view key, uint32_t recno);
  // Some record other than `exceptRecno` holds exactly this key.
  bool containsKey(int tag, std::string_view key, uint32_t exceptRecno = 0) const;

  // Walking in ascending stored order (a descending tag is walked backwards by the caller).
  // next/prev take any (key, recno), present or not, and give the entry after / before it.
  std::vector<IndexEntry> readAll(int tag) const;
  std::optional<IndexEntry> first(int tag) const;
  std::optional<IndexEntry> last(int tag) const;
  std::optional<IndexEntry> next(int tag, std::string_view key, uint32_t recno) const;
  std::optional<IndexEntry> prev(int tag, std::string_view key, uint32_t recno) const;
  // Nearest seek: the first entry whose key, compared over value.size() bytes, is >= value
  // (no padding: "AST " with its blank sorts before "ASTE"); nullopt past the end. A value
  // longer than the key length is cut to it; an empty value gives the first entry.
  std::optional<IndexEntry> seek(int tag, std::string_view value) const;
  // The same for a descending walk: the last entry (in stored order) whose key, compared over
  // value.size() bytes, is <= value, i.e. the first one a backwards walk meets among the keys
  // that begin with the value or else sort before it; nullopt when every key sorts after it.
  std::optional<IndexEntry> seekLast(int tag, std::string_view value) const;
  uint32_t keyCount(int tag) const;

  // Walks every node of the tag and throws XbaseError on any damage (pointers outside the
  // file or off a page boundary, pages reached twice, broken sibling links, impossible counts
  // or bit widths, compressed keys that do not fit, keys out of order, interior entries that
  // do not bound their children, free-space counts that do not match). With `records`, the
  // table's record count, an entry naming record 0 or a record beyond it is damage too.
  // Binary (signature 5) tags are not walked.
  void validate(int tag, std::optional<uint32_t> records = std::nullopt) const;
  // validate() of every tag, the tags side by side where the machine has the cores (each walk
  // reads the file through a handle of its own): for each tag, nothing when it is sound, else
  // the message of what validate() would have thrown.
  std::vector<std::optional<std::string>> validateAll(std::optional<uint32_t> records = std::nullopt) const;

  // Bound of the cache of decoded nodes, in bytes (about 48 MB unless set). A smaller cache
  // reads more often and changes nothing else; at least one node is kept.
  void setCacheLimit(size_t bytes);

 private:
  CdxFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::xbase
