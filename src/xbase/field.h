// Field descriptors of a DBF table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace vx::xbase {

// One field as the table holds it. `name` is upper-case ASCII as stored (compare without case);
// `offset` is the position in the record, byte 0 being the deletion flag.
struct FieldDef {
  std::string name;
  char type = 'C';  // C N F L D M G I B T Y (read all), V Q W 0 (read as raw)
  int length = 0;
  int decimals = 0;
  uint8_t flags = 0;  // VFP field flags (system, nullable, binary, autoinc)
  int offset = 0;
};

// What a caller asks for when creating a table or adding a field.
struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;  // M, G: ignored (4-byte pointer); L: 1; D: 8; I: 4
  int decimals = 0;
};

// Where expressions read field values from: one record of one table.
class FieldSource {
 public:
  virtual ~FieldSource() = default;
  virtual Value field(int index) const = 0;
  // Appends the text of a character or memo field to `out`. Index builds call this for every
  // key, so a source holding the record's bytes should override it and skip the Value copy.
  virtual void appendText(int index, std::string& out) const {
    Value v = field(index);
    if (v.isChar()) out += v.str();
  }
  virtual uint32_t recno() const = 0;
  virtual bool deleted() const = 0;
};

// Case-insensitive index of `name` among `fields`, or -1.
int findField(const std::vector<FieldDef>& fields, std::string_view name);

}  // namespace vx::xbase
