// The field side of values.h: how a record's fields are shown. Kept apart from the memory
// variables so that commands without tables need nothing of the table engine.
#include "cli/values.h"

namespace vx::cli {

using xbase::Value;

namespace {

int64_t le64(std::string_view s) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(s[i]);
  return static_cast<int64_t>(bits);
}

int32_t le32(std::string_view s, size_t at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(s[at + i]);
  return static_cast<int32_t>(bits);
}

bool allBytes(std::string_view s, char c1, char c2) {
  for (char c : s)
    if (c != c1 && c != c2) return false;
  return true;
}

}  // namespace

bool isVisualFoxPro(const xbase::Table& table) {
  uint8_t v = table.info().version;
  return v == 0x30 || v == 0x31 || v == 0x32;
}

bool isSystemField(const xbase::Table& table, const xbase::FieldDef& field) {
  return field.type == '0' || (isVisualFoxPro(table) && (field.flags & 0x01));
}

Shown showField(const xbase::Record& record, int index) {
  const xbase::Table& table = record.table();
  const xbase::FieldDef& f = table.fields().at(static_cast<size_t>(index));
  const std::string_view raw = record.raw(index);
  const bool vfp = isVisualFoxPro(table);

  // The values are the engine's, which is what the cross-reader tests check; the stored
  // bytes only decide what is empty, and give currency and date-time exactly.
  if (record.isNull(index)) return Shown::of(Shown::Kind::Null);
  const Value v = record.field(index);
  switch (f.type) {
    case 'N':
    case 'F':
      // The engine reads blanks and overflow asterisks as 0, as FoxPro does; a dump says
      // there is no number.
      if (raw.find_first_of("0123456789") == std::string_view::npos) return {};
      break;
    case 'L':
      if (raw.empty() || raw[0] == ' ' || raw[0] == '?') return {};
      break;
    case 'D':
      if (v.isDate() && v.date().empty()) return {};
      break;
    case 'Y':
      if (raw.size() == 8) return Shown::of(Shown::Kind::Decimal, currencyText(le64(raw)));
      break;
    case 'T':
      if (raw.size() == 8) {
        int32_t day = le32(raw, 0);
        if (allBytes(raw, '\0', ' ') || day <= 0) return {};
        return Shown::of(Shown::Kind::DateTime, isoDateTime(day, le32(raw, 4)));
      }
      break;
    case 'G':
    case 'W':
    case 'P':
    case 'Q':
      if (v.isChar()) return Shown::of(Shown::Kind::Bytes, v.str());
      break;
    case 'B':
      // dBASE's B is a binary memo; Visual FoxPro's a double.
      if (!vfp && v.isChar()) return Shown::of(Shown::Kind::Bytes, v.str());
      break;
    default: break;
  }
  if (v.isNull()) return {};
  return showValue(v);
}

}  // namespace vx::cli
