// A work area: one open table with its structural compound index and a cursor over it.
//
// The cursor has a current record, a controlling order (a tag of the structural index, or
// none: record-number order) and moves top, bottom, skip, go and the nearest seek. Every
// record change made through the table reaches the index inside the same call (the work area
// listens to its table), so after each completed operation the .cdx holds exactly the keys a
// fresh build would hold.
//
// Tags of other programs whose keys this program cannot compute (an expression it does not
// know, a collation other than MACHINE, a Visual FoxPro 9 binary tag) are listed and walked as
// stored; the first change to a record rebuilds them as MACHINE tags when their expressions
// compile and drops them otherwise, and takeNotices() says so. An edit is never refused
// because of such a tag. Messages and notices are UTF-8.
//
// Cursor positions: recno() is 0 when the table is empty; eof() is true past the last record
// (after a skip off the end or a seek that found nothing after the value), bof() before the
// first. As in FoxPro, past the end recno() is recordCount() + 1.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/table.h"

namespace vx::xbase {

// The structural index of a table: same base name, ".cdx" (".dcx" for a database container),
// found in any letter case. indexPathFor() is where a new one goes (the letter case of the
// table's extension).
std::optional<std::filesystem::path> findStructuralIndex(const std::filesystem::path& dbf);
std::filesystem::path indexPathFor(const std::filesystem::path& dbf);

// An index order as the program defines it.
struct OrderDef {
  std::string name;
  std::string keyExpr;
  std::string forExpr;  // empty: every record
  bool candidate = false;
  bool unique = false;
  bool descending = false;
};

// An order in one expression: orderDef("country", "UPPER(country)", "", true).
inline OrderDef orderDef(std::string name, std::string keyExpr, std::string forExpr = {},
                         bool candidate = false, bool unique = false, bool descending = false) {
  OrderDef o;
  o.name = std::move(name);
  o.keyExpr = std::move(keyExpr);
  o.forExpr = std::move(forExpr);
  o.candidate = candidate;
  o.unique = unique;
  o.descending = descending;
  return o;
}

class WorkArea {
 public:
  // Opens the table and its structural index (same base name, ".cdx", any letter case).
  // When the .cdx is missing and `ordersIfMissing` is not empty, those orders are built in that
  // sequence. A .cdx that cannot be trusted (damaged, or not matching the table) is rebuilt
  // from the tag definitions it holds, or from `ordersIfMissing` when even those cannot be
  // read; `notice`, when given, then receives a sentence saying so. Throws XbaseError when the
  // table itself cannot be opened.
  // `readOnly`: the table is opened for reading (shared with other readers, refused while a
  // writer has it) and nothing is written beside it: an index that must be rebuilt is built
  // in a temporary directory for this opening only, and the table keeps its flags.
  static std::unique_ptr<WorkArea> open(const std::filesystem::path& dbf, std::string alias,
                                        const std::vector<OrderDef>& ordersIfMissing = {},
                                        std::string* notice = nullptr, bool readOnly = false);
  // Opens the table read-only for a walk in record order (a text export): its structural index
  // is neither opened, nor checked, nor rebuilt, so the area has no orders. The table itself
  // is opened as open() opens it.
  static std::unique_ptr<WorkArea> openForRecordOrder(const std::filesystem::path& dbf, std::string alias);
  // Opens the table and rebuilds every order of its structural index from it (open(), then
  // reindex() when there is an index), without first walking the trees about to be replaced
  // for damage. An index its last writer left open, or one that cannot be read at all, is
  // handled (and `notice` filled) as open() does.
  static std::unique_ptr<WorkArea> openReindexed(const std::filesystem::path& dbf, std::string alias,
                                                 std::string* notice = nullptr);
  // Creates a new table (replacing one of that name) with the given orders (none: no .cdx).
  static std::unique_ptr<WorkArea> create(const std::filesystem::path& dbf, std::string alias,
                                          const std::vector<FieldSpec>& fields,
                                          const std::vector<OrderDef>& orders = {});
  ~WorkArea();

  const std::string& alias() const { return alias_; }
  Table& table() { return *table_; }
  const Table& table() const { return *table_; }
  uint32_t recordCount() const { return table_->recordCount(); }

  // --- Orders (tags of the structural index, in their stored sequence). ---
  std::vector<TagInfo> orders() const;
  bool hasOrder(std::string_view name) const;
  // Builds a new order, or rebuilds an existing one of that name in its place.
  void buildOrder(const OrderDef& def);
  // Rebuilds every order from the table.
  void reindex();
  // Compares every order with a fresh build; returns one line per difference (empty: all equal).
  std::vector<std::string> check() const;
  // The key that `order` gives record `recno` (padded to the key length).
  std::string keyOf(std::string_view order, uint32_t recno) const;
  CdxFile* index() { return cdx_.get(); }
  // Sentences about what the index did on its own since the last call (a tag of another
  // program rebuilt or dropped because a record changed); empty when nothing happened.
  std::vector<std::string> takeNotices();

  // --- Cursor. ---
  void setOrder(std::string_view name);                // "" for record-number order; XbaseError if unknown
  const std::string& order() const { return order_; }  // "" when none, else the tag name as stored
  uint32_t recno() const { return recno_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  void goTop();
  void goBottom();
  void go(uint32_t recno);  // XbaseError when out of range
  void skip(int n = 1);
  // Nearest seek in the controlling order: lands on the first key that begins with `value`
  // (compared over value's own length), else on the first key after it, else past the end.
  // Returns true when a key begins with the value. XbaseError when no order is set.
  bool seek(std::string_view value);

  // Shorthands on the current record.
  Record current() const { return table_->record(recno_); }
  Value get(std::string_view field) const { return table_->get(recno_, field); }
  void set(std::string_view field, const Value& v) { table_->set(recno_, field, v); }
  uint32_t appendBlank();  // appends and makes the new record current

 private:
  WorkArea() = default;
  // What opening does with the structural index: checks it (open), rebuilds it without the
  // check (openReindexed), or leaves it closed (openForRecordOrder).
  enum class IndexUse { Check, Rebuild, None };
  static std::unique_ptr<WorkArea> openWith(const std::filesystem::path& dbf, std::string alias,
                                            const std::vector<OrderDef>& ordersIfMissing, std::string* notice,
                                            bool readOnly, IndexUse use);
  friend class WorkAreas;
  struct Index;
  std::string alias_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<CdxFile> cdx_;
  std::unique_ptr<Index> index_;
  std::string order_;
  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true;
};

// The program's open tables by alias (its work areas). Opening under an alias that is still in
// use closes the earlier table first, so a failed opening never blocks a later one.
class WorkAreas {
 public:
  WorkArea& add(std::unique_ptr<WorkArea> area);  // replaces any area of the same alias
  // Closes any area of that alias, then opens the table (WorkArea::open) under it. Prefer this
  // to add() when the same file may be open under the alias already.
  WorkArea& open(const std::filesystem::path& dbf, std::string alias,
                 const std::vector<OrderDef>& ordersIfMissing = {}, std::string* notice = nullptr);
  WorkArea* find(std::string_view alias);
  WorkArea& get(std::string_view alias);  // XbaseError when not open
  bool isOpen(std::string_view alias) const;
  void close(std::string_view alias);
  void closeAll();
  std::vector<std::string> aliases() const;  // in opening order

 private:
  std::vector<std::unique_ptr<WorkArea>> areas_;
};

}  // namespace vx::xbase
