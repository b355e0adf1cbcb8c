// One open DBF table with its memo file (FPT, or DBT read-only) and, later, its structural
// compound index. The table is opened for the program's exclusive use.
//
// Write-through: every change reaches the file before the call returns; nothing is buffered
// across calls. Order of writes, so that a process killed at any moment leaves a table that
// opens with every completed change intact:
//   - append: record bytes and the end-of-file mark first, then the header's record count;
//   - memo: the memo blocks and the memo header's next-free pointer first, then the record's
//     pointer to them;
//   - restructure and purge: a complete new table (and, for the purge, memo file) beside the
//     old one, then renames over it, in an order that open() can always finish (see
//     purgeDeleted); a killed process leaves the old table or the new, never a mix.
// Nothing is fsync'ed: a killed process is covered, a power failure is not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/field.h"
#include "xbase/file_lock.h"
#include "xbase/value.h"

namespace vx::xbase {

class Table;
class MemoFile;

// A copy of one record's bytes, readable field by field. Memo texts are read from the table's
// memo file on demand, so a Record must not outlive its Table.
//
// What field() gives for each type:
//   C        the text as stored, padding included;
//   N, F     the number (blank, asterisks or junk: 0);
//   L        true for T t Y y, false for anything else (blank and '?' included);
//   D        the Date (empty date for blanks);
//   I        the int32 as a number; B the double; Y the currency amount (stored value / 10000);
//   T        the Julian day number plus the fraction of the day (0 for an empty value); the
//            exact 8 bytes are in raw();
//   M, G, W, P (and dBASE's 10-byte B)  the memo text, whole and exactly as stored; empty for
//            a blank or zero pointer. A memo that cannot be read (memo file missing, pointer
//            past its end, damaged block) throws XbaseError naming the memo file, the record
//            and the field; memoError() asks the same question without throwing;
//   V, Q     the bytes of the value (the slot cut to the length VFP keeps in its last byte when
//            the _NullFlags bit says so);
//   0        (_NullFlags) the raw bytes.
// A value VFP marks .NULL. still reads as its slot's content (as other readers do); isNull()
// tells the flag.
class Record : public FieldSource {
 public:
  Record(const Table& table, std::string bytes, uint32_t recno);

  Value field(int index) const override;
  // The same into `out`, reusing the room of the text it holds (see Value::setText): for walks
  // that read every field of every record into the same values. When it throws, `out` is
  // left empty (Null).
  void field(int index, Value& out) const;
  void appendText(int index, std::string& out) const override;  // C fields without a copy
  uint32_t recno() const override { return recno_; }
  bool deleted() const override;

  std::string_view raw(int index) const;  // the field's bytes as stored
  const std::string& bytes() const { return bytes_; }
  const Table& table() const { return *table_; }

  // The field's _NullFlags bit (VFP nullable fields); false for every other field.
  bool isNull(int index) const;
  // Why the memo of this field cannot be read, or nullopt when it can (or is no memo).
  std::optional<std::string> memoError(int index) const;
  // The block number the memo field points at (0: no memo); nullopt when the pointer bytes
  // are no number.
  std::optional<uint32_t> memoBlock(int index) const;
  // Reads the texts of every memo field now (throwing as field() would), so that the record
  // reads nothing from its table's files any more: a copy may then be read on another thread
  // while this one goes on using the table.
  void loadMemos();

 private:
  friend class Table;
  std::string memoText(int index) const;
  void memoText(int index, std::string& out) const;

  const Table* table_;
  std::string bytes_;
  uint32_t recno_;
  // Memo texts of a change not yet written (seen by TableListener::check()), or read ahead
  // by loadMemos(), which keeps here why a text could not be read.
  std::vector<std::pair<int, std::string>> pendingMemos_;
  std::vector<std::pair<int, XbaseError>> memoErrors_;
};

// Told of every record change so that the table's indexes follow it. check() runs before
// anything is written and may throw (KeyViolation) to refuse the change; applied() runs after
// the record is on disk. `before` is null for an append.
class TableListener {
 public:
  virtual ~TableListener() = default;
  virtual void check(const Record* before, const Record& after) = 0;
  virtual void applied(const Record* before, const Record& after) = 0;
  // The table was rewritten (restructure, purge): everything must be recomputed.
  virtual void rebuilt() = 0;
  // A bulk append (see Table::stageAppend) checks each record with check() before writing it
  // and then withdraws the check (withdrawn() sees the record as it will be written): the
  // record reaches the table only when the whole batch is published. publishing() runs just
  // before the publication and may throw to stop it (the batch is then abandoned, nothing
  // published); published() then follows every record of the batch, first to last.
  virtual void withdrawn(const Record& /*after*/) {}
  virtual void abandoned() {}
  virtual void publishing(uint32_t /*first*/, uint32_t /*last*/) {}
  virtual void published(const Table& table, uint32_t first, uint32_t last);
};

struct TableInfo {
  uint8_t version = 0;     // 0x30 0x31 0x32 0x03 0x83 0xF5 ...
  uint8_t tableFlags = 0;  // 0x01 structural CDX, 0x02 memo, 0x04 DBC
  uint8_t codePage = 0;    // 0x03 = Windows-1252
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  int lastUpdateYear = 0, lastUpdateMonth = 0, lastUpdateDay = 0;
};

class Table {
 public:
  // Opens an existing table. Throws XbaseError naming the file and the problem when the header
  // or the field descriptors cannot be trusted. A missing memo file is not fatal: the memo
  // fields then read as errors (memoError) and the rest of the table is usable.
  // Before reading, finishes a purge that was interrupted after its point of no return (see
  // purgeDeleted) and removes the temporary files of one that was not.
  // Exclusive use: a table opened for writing is locked for writing, one opened read-only for
  // reading (see file_lock.h); InUseError when another program (or another opening in this
  // one) holds a conflicting lock. The lock lasts as long as the Table and follows it through
  // every rewrite.
  static std::unique_ptr<Table> open(const std::filesystem::path& dbf, bool readOnly = false);

  // Creates a new, empty Visual FoxPro table (version 0x30, code page 1252, FPT memo file with
  // 64-byte blocks when a field needs one) and opens it. Replaces an existing file.
  static std::unique_ptr<Table> create(const std::filesystem::path& dbf,
                                       const std::vector<FieldSpec>& fields);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The memo file in use; nullopt when the table has no memo fields or its memo file cannot
  // be used (memoProblem() says why). The memo file is the table's name with .fpt (.dbt for
  // dBASE tables, 0x83 and 0x8B; VFP's .dct, .frt, .lbt ... for .dbc, .frx, .lbx ...), found
  // in any letter case.
  std::optional<std::filesystem::path> memoPath() const;
  uint32_t memoBlockSize() const;  // 0 when there is no memo file
  // Why the memo fields cannot be read (memo file missing or damaged header); empty when
  // they can or when there are none.
  const std::string& memoProblem() const;
  const TableInfo& info() const { return info_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  int fieldIndex(std::string_view name) const { return findField(fields_, name); }
  // Index of a field, or XbaseError naming the table when there is none.
  int requireField(std::string_view name) const;
  uint32_t recordCount() const { return count_; }
  bool readOnly() const { return readOnly_; }

  // --- Damage and leftovers (see readDbfHeader). ---
  // Why the table is damaged although its fields and counted records can still be read (bytes
  // after the last counted record that are not whole records, or whole records there that the
  // structural index already lists: the count was damaged); empty when it is sound. Only a
  // read-only table opens with damage: open() for writing throws TableDamaged, and so does
  // every write path (restructure, purge, append, set) when the file no longer has the size
  // its header gives.
  const std::string& damage() const { return damage_; }
  // Whole records after the last counted one that the index does not list: an append that
  // was killed before it could count them. They are not damage: the counted records are
  // intact. The first change cuts them away (the file is cut to the counted records and the
  // end-of-file mark) and takeNotices() then says so.
  uint32_t unfinishedAppend() const { return beyondCount_; }
  // The sentence that tells the user about unfinishedAppend() before anything is written;
  // empty when there is nothing to tell.
  std::string unfinishedAppendNotice() const;
  // Sentences about what the table did on its own (leftovers cut away) since the last call.
  std::vector<std::string> takeNotices();

  // --- Reading any record by number (1-based). ---
  Record record(uint32_t recno) const;
  // The same into `into` (of this table or another), reusing its room: for walks.
  void read(uint32_t recno, Record& into) const;
  Value get(uint32_t recno, int field) const { return record(recno).field(field); }
  Value get(uint32_t recno, std::string_view field) const { return get(recno, requireField(field)); }
  bool isDeleted(uint32_t recno) const;
  // Memo text by block pointer; throws XbaseError for a bad pointer or block.
  std::string readMemo(uint32_t block) const;

  // --- Changes, each written through at once. ---
  // Appends a blank record (blanks, empty memos, zero binary fields) and returns its number.
  // A VFP autoincrement field takes the next value of its descriptor.
  uint32_t appendBlank() { return append({}); }
  // Appends a record holding `values` (the other fields blank) in one step: one check() and
  // one applied(), and a crash leaves either no new record or the complete one.
  uint32_t append(const std::vector<std::pair<int, Value>>& values);
  // Character values are padded with blanks to the width and cut at it; N and F are written
  // right-aligned with the field's decimals, rounded half away from zero (asterisks when they
  // do not fit); L as T or F; D as YYYYMMDD; I as int32 (B, Y and T are written too); memo
  // values are texts (an empty text clears the pointer). A Null value writes the field's
  // blank (or sets .NULL. on a VFP nullable field). A value of the wrong kind throws
  // XbaseError and nothing is written. A memo text is written into the blocks it already
  // has when it fits there, else at the end of the memo file.
  // Several fields of one record change in one step (one index update).
  void set(uint32_t recno, int field, const Value& v);
  void set(uint32_t recno, std::string_view field, const Value& v) { set(recno, requireField(field), v); }
  void setMany(uint32_t recno, const std::vector<std::pair<int, Value>>& values);
  void setDeleted(uint32_t recno, bool deleted);

  // --- A bulk append (import, conversion): all its records or none. ---
  // stageAppend writes a record (and its memo texts) past the counted records without touching
  // the header; publishAppends then makes every staged record part of the table with one write
  // of the header's record count, and only after that tells the listener (the index). A process
  // killed before that write leaves the table as it was but for bytes past the count, which the
  // next opening announces and the first change cuts away (unfinishedAppend); one killed after
  // it leaves every record, with an index that the open mark of index_mark.h makes the next
  // opening rebuild.
  // stageAppend returns the number the record will have. A failure while staging (disk full)
  // leaves the staged records unpublished: abandonAppends cuts them away (the destructor and
  // the next change do too). Records and memos of a batch cannot be read before publication.
  uint32_t stageAppend(const std::vector<std::pair<int, Value>>& values, bool deleted = false);
  uint32_t stagedCount() const;
  // Returns the number of records published. Should the listener fail afterwards (the index
  // cannot be written), the records stay published and indexProblem() says why.
  uint32_t publishAppends();
  void abandonAppends();
  // Why the index could not follow the last publishAppends (empty: it did).
  const std::string& indexProblem() const;

  // --- Restructuring: each writes a new table beside the old one and renames it over. ---
  // The memo file is not copied: the records keep their pointers, and the texts of a new
  // memo field are added to the end of the memo file before the new table is swapped in
  // (the old table never points at them). A killed process leaves the old table or the new.
  // A FoxPro 2.x table stays FoxPro 2.x (0x03 becomes 0xF5 when it gets its first memo
  // field); a VFP table stays VFP; a new field goes before _NullFlags.
  void addField(const FieldSpec& spec, const Value& initial = {});
  // A character field made wider in place; values keep their text, padded with blanks.
  // Narrowing throws XbaseError; the same width does nothing.
  void widenField(std::string_view name, int newLength);
  // A numeric field (N or F) made wider in place, its decimals kept; values stay
  // right-aligned, the new blanks going before them. At most 20 wide.
  void widenNumericField(std::string_view name, int newLength);
  void renameField(std::string_view oldName, std::string_view newName);
  // Drops the records marked deleted, renumbers from 1 and keeps only the live memo texts.
  // Returns the number of records removed (nothing is rewritten when there are none).
  // A memo that cannot be read stops the purge before anything changed.
  // Table and memo file are written beside the old ones ("<file>.vxtmp", "<memo>.vxnew");
  // renaming the new table to "<file>.vxnew" is the point of no return; then the memo file
  // and the table are renamed over the old ones. open() completes the renames when a crash
  // came after the point of no return, and discards the new files when it came before.
  uint32_t purgeDeleted();

  // The table's structural index, when one is attached (see index.h).
  void setListener(TableListener* l) { listener_ = l; }
  TableListener* listener() const { return listener_; }
  // Sets or clears bit 0x01 (structural CDX) of the table flags.
  void setStructuralIndexFlag(bool on);

 private:
  Table() = default;
  friend class Record;
  static std::unique_ptr<Table> openHeld(const std::filesystem::path& dbf, bool readOnly, FileLock lock);
  void load();
  // Cuts away what an unfinished append left past the counted records (unfinishedAppend()).
  void cutLeftovers();
  void requireWritable() const;
  // requireWritable(), then cuts away an unfinished append and checks that the file still
  // has the size its header gives: called first by every change.
  void prepareWrite();
  struct FieldPlan;
  struct Rewrite;  // the steps of rewrite(): plan, copy, swap in
  void rewrite(const std::vector<FieldPlan>& plans, bool purge, uint8_t version, uint8_t flags);
  void widen(std::string_view name, int newLength, bool numeric);

  std::filesystem::path path_;
  TableInfo info_;
  std::vector<FieldDef> fields_;
  uint32_t count_ = 0;
  bool readOnly_ = false;
  std::string damage_;
  uint32_t beyondCount_ = 0;
  std::vector<std::string> notices_;
  TableListener* listener_ = nullptr;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::xbase
