// What the label formatters read: the fields of one record, by name.
//
// Label composition reads the current label record and the current records of the layout
// tables. It asks only for a field's text, number or yes/no value, so a formatter can be fed a
// record of an open table (RecordView, below) or one built in memory (FieldMap) alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::xbase {
class Record;
class Table;
struct FieldSpec;
}  // namespace vx::xbase

namespace vx::print {

class RecordFields {
 public:
  virtual ~RecordFields() = default;
  // Character fields as stored (padded with blanks to their width), memo fields as their text.
  // A field the record does not have reads as "", 0 and false: the formatters treat a missing
  // field like a blank one.
  virtual std::string text(std::string_view field) const = 0;
  virtual double number(std::string_view field) const = 0;
  virtual bool logical(std::string_view field) const = 0;
  // The record's number in its table, counted from 1 (record 1 of a layout table means "none").
  virtual uint32_t recno() const = 0;
  // Whether the record has the field at all: a field that a later version added (which an
  // older file lacks) is asked for through this first. Records in memory have every field.
  virtual bool has(std::string_view) const { return true; }
};

// Field numbers of one table by the names the formatters ask for: a label asks for a hundred
// fields by name, and a run composes thousands of labels from the records of one table.
// Kept by whoever reads many records of one table (TableLabelSource) and handed to each
// RecordView, which binds it to its record's table: when the table is another one or its
// fields have changed since (a restructure), everything known is forgotten. While a view
// lives its table's fields cannot change (the record's bytes would no longer fit them), so
// the names need no further check.
class FieldNumbers {
 public:
  void bind(const xbase::Table& table);
  // The field's index in the bound table, or -1.
  int find(std::string_view field);

 private:
  struct Slot {
    std::string name;
    int index = -1;
    bool used = false;
  };
  Slot& slotFor(std::string_view field);
  void grow();

  const xbase::Table* table_ = nullptr;
  std::vector<std::string> names_;  // the table's field names when bound
  std::vector<Slot> slots_;         // open addressing; a power of two in size
  size_t used_ = 0;
};

// A record of an open table. Field names are resolved through the table on each read, or
// through `numbers` when given (bound to the record's table here; it must outlive the view). The Record must outlive the view,
// and the Table the Record. A memo that cannot be read throws the engine's XbaseError (naming
// the memo file, record and field): a label is never printed with a text silently missing.
//
// `layout`, when given, is the layout the record's table is made in (data::labelFields() for a
// label file; it must outlive the view). A field of the layout that the table lacks (an older
// file, a restructure since) reads blank as above; a name that is neither the table's nor the
// layout's is a misspelt name in the caller, which debug and sanitizer builds stop at
// (VX_ASSERT). Without a layout every missing name reads blank.
class RecordView : public RecordFields {
 public:
  explicit RecordView(const xbase::Record& record, FieldNumbers* numbers = nullptr,
                      const std::vector<xbase::FieldSpec>* layout = nullptr);

  std::string text(std::string_view field) const override;
  double number(std::string_view field) const override;
  bool logical(std::string_view field) const override;
  uint32_t recno() const override;
  bool has(std::string_view field) const override;

 private:
  int indexOf(std::string_view field) const;

  const xbase::Record& record_;
  FieldNumbers* numbers_;
  const std::vector<xbase::FieldSpec>* layout_;
};

}  // namespace vx::print
