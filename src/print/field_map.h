// A record held in memory: for composing a label that is not (yet) in a table, and for tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/record_fields.h"
#include "xbase/field.h"

namespace vx::print {

class FieldMap : public RecordFields {
 public:
  FieldMap() = default;
  // With a layout, character values are padded with blanks to their field's width and cut at
  // it, as a table stores them; fields of the layout that were never set read blank.
  explicit FieldMap(const std::vector<xbase::FieldSpec>& layout, uint32_t recno = 1);

  FieldMap& set(std::string_view field, std::string_view value);
  FieldMap& set(std::string_view field, const char* value) { return set(field, std::string_view(value)); }
  FieldMap& set(std::string_view field, double value);
  FieldMap& set(std::string_view field, int value) { return set(field, static_cast<double>(value)); }
  FieldMap& set(std::string_view field, bool value);
  FieldMap& setRecno(uint32_t recno) {
    recno_ = recno;
    return *this;
  }

  std::string text(std::string_view field) const override;
  double number(std::string_view field) const override;
  bool logical(std::string_view field) const override;
  uint32_t recno() const override { return recno_; }

 private:
  using Stored = std::variant<std::string, double, bool>;
  static std::string key(std::string_view field);
  const Stored* find(std::string_view field) const;

  std::map<std::string, int, std::less<>> widths_;  // character fields of the layout
  std::map<std::string, Stored, std::less<>> values_;
  uint32_t recno_ = 1;
};

}  // namespace vx::print
