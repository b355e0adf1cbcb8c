// Keys of index tags: the key and FOR expressions of a tag compiled against one table, the
// bytes a record gives them, and the comparison of a stored tag with a fresh build.
//
// Key bytes, as FoxPro makes them under the machine collation:
//   - a character result is padded with blanks to the key length, or cut at it;
//   - a number is the 8-byte sortable double (encodeNumericKey), a date its Julian day the
//     same way, a logical 'T' or 'F', and a bare integer field the 4-byte form;
//   - a tag's key length and type come from its expression evaluated on a record of blanks,
//     which is what FoxPro does when it creates a tag.
// Key computation never throws once the expressions have compiled: a value of the wrong kind
// (an IIF() giving a number in a character tag, say) gives the tag's blank key, so the
// maintained index and a fresh build always agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "xbase/key_runs.h"
#include "xbase/table.h"

namespace vx::xbase {

// A record of blanks (empty texts, zero, false, the empty date).
class BlankRecord : public FieldSource {
 public:
  explicit BlankRecord(const std::vector<FieldDef>& fields) : fields_(&fields) {}
  Value field(int index) const override;
  uint32_t recno() const override { return 0; }
  bool deleted() const override { return false; }

 private:
  const std::vector<FieldDef>* fields_;
};

// A record with every text full (no trailing blanks), numbers 1, true, a date: beside a blank
// record it tells an expression of fixed length from one that trims.
class FilledRecord : public FieldSource {
 public:
  explicit FilledRecord(const std::vector<FieldDef>& fields) : fields_(&fields) {}
  Value field(int index) const override;
  uint32_t recno() const override { return 1; }
  bool deleted() const override { return false; }

 private:
  const std::vector<FieldDef>* fields_;
};

// Longest key a compact index holds.
constexpr int kMaxKeyLength = 240;

class TagKeys {
 public:
  // Compiles the key and FOR expressions of `def` (ExprError when one does not compile) and
  // evaluates the key on a blank record to learn the length and type the expression gives.
  // The keys made are of def's stored length and type; sameShape() tells whether those agree
  // with what the expression gives.
  static TagKeys compile(const TagDef& def, const std::vector<FieldDef>& fields, std::string_view alias);

  // The definition of a new tag over these fields: key length and type from the blank record
  // (from a full record when the expression trims). ExprError when an expression does not
  // compile, or gives an empty key or one longer than kMaxKeyLength.
  static TagDef shape(TagDef def, const std::vector<FieldDef>& fields, std::string_view alias);

  const TagDef& def() const { return def_; }
  bool hasFor() const { return forExpr_.has_value(); }
  // The stored length and type agree with what the expression gives on a blank record.
  // A character expression whose length depends on the record (TRIM(), ALLTRIM()) fits any
  // stored length: its keys are padded or cut to it, as FoxPro does.
  bool sameShape() const {
    return shapeType_ == def_.keyType && (shapeLength_ == def_.keyLength || varyingLength_);
  }
  bool varyingLength() const { return varyingLength_; }
  char shapeType() const { return shapeType_; }
  // What the key expression gives (on a blank record): a text, number, date or logical.
  Value::Kind valueKind() const { return valueKind_; }
  int shapeLength() const { return shapeLength_; }

  // The FOR condition (true when there is none); false when it does not give a logical.
  bool includes(const FieldSource& record) const;
  // The record's key, whatever the FOR condition says.
  std::string key(const FieldSource& record) const;
  // The key when the FOR condition admits the record.
  std::optional<std::string> entryKey(const FieldSource& record) const {
    if (!includes(record)) return std::nullopt;
    return key(record);
  }
  // True when the key and the FOR condition are sure to give the same on both records, known
  // without evaluating them: every field the expressions can read (every field whose name
  // their texts hold) has the same stored bytes in both, and so has the deletion mark when
  // they may ask DELETED(). False when unsure: a memo or variable-length field, whose bytes
  // do not hold its whole value. The function library reads nothing but the record.
  bool sameOn(const Record& a, const Record& b) const;
  // The expressions read nothing but the record's own bytes (no memo, no variable-length
  // field): keys can then be computed on several threads at once.
  bool readsOnlyRecord() const { return bytesTellAll_; }
  // Turns a looked-for value into key bytes of this tag's kind: texts are used as they are
  // (cut at the key length, never padded: the seek compares over the value's own length);
  // numbers, dates and logicals are encoded as full keys.
  std::string seekBytes(const Value& v) const;

  TagKeys(TagKeys&&) noexcept = default;
  TagKeys& operator=(TagKeys&&) noexcept = default;

 private:
  TagKeys(TagDef def, Expr key, std::optional<Expr> forExpr)
      : def_(std::move(def)), key_(std::move(key)), forExpr_(std::move(forExpr)) {}
  std::string encode(const Value& v) const;
  void findReads(const std::vector<FieldDef>& fields);

  TagDef def_;
  Expr key_;
  std::optional<Expr> forExpr_;
  char shapeType_ = 'C';
  int shapeLength_ = 0;
  bool varyingLength_ = false;
  Value::Kind valueKind_ = Value::Kind::Null;
  std::vector<int> reads_;  // fields the expressions may read
  bool readsDeleted_ = true;
  bool bytesTellAll_ = false;  // the stored bytes of those fields are their whole values
};

// The entries a fresh build of the tag holds: records admitted by FOR, sorted by
// (key, record number); for a unique tag only the first record of each key.
std::vector<IndexEntry> freshEntries(const Table& table, const TagKeys& keys);

// The same for several tags in one pass over the table (each record is read once), at the
// cost of holding every tag's entries at the same time.
std::vector<std::vector<IndexEntry>> freshEntries(const Table& table,
                                                  const std::vector<const TagKeys*>& keys);

// The same as fixed-width keys (each at its tag's key length, their order found) for a build:
// each record is read once, and with several cores the tags' keys are computed and sorted
// side by side. Repeated keys of a unique tag are left to the build. With `spill` enabled,
// keys past its memory limit go to sorted runs on disk (FixedKeys::runs): then every tag's
// keys are in runs, for buildTagFixed() alone to read.
std::vector<FixedKeys> freshKeys(const Table& table, const std::vector<const TagKeys*>& keys,
                                 const KeySpill& spill = {});

// Sorts entries by (key, recno) and, for a unique tag, keeps the first of each key.
void sortEntries(std::vector<IndexEntry>& entries, bool unique);

// What comparing one stored tag with a fresh build found. `note` and `differences` are UTF-8
// (keys shown by showKey()).
struct TagCheck {
  std::string tag;
  bool checked = false;  // false: the tag could not be compared (see `note`)
  std::string note;      // why it was not compared
  std::vector<std::string> differences;
};

// Compares every tag of `cdx` with a fresh build from `table`. Tags whose keys this program
// cannot compute (an expression it does not know, a collation other than MACHINE, a VFP 9
// binary tag) are listed as not checked. At most `maxLines` differences are listed per tag;
// a last line then says how many more there were.
std::vector<TagCheck> checkTags(const Table& table, const CdxFile& cdx, std::string_view alias,
                                size_t maxLines = 20);

// The key as a reader would like to see it: text without its trailing blanks, other keys as
// hex bytes. UTF-8.
std::string showKey(std::string_view key, char keyType);

}  // namespace vx::xbase
