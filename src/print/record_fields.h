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
};

// A record of an open table. Field names are resolved through the table on each read; the
// Record must outlive the view, and the Table the Record. A memo that cannot be read throws
// the engine's XbaseError (naming the memo file, record and field): a label is never printed
// with a text silently missing.
class RecordView : public RecordFields {
 public:
  explicit RecordView(const xbase::Record& record);

  std::string text(std::string_view field) const override;
  double number(std::string_view field) const override;
  bool logical(std::string_view field) const override;
  uint32_t recno() const override;

 private:
  const xbase::Record& record_;
};

}  // namespace vx::print
