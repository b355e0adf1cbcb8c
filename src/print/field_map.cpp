/*
 * Holds one record's values in memory under field names folded to lower case, so a name matches in
 * any ASCII letter case. The constructor seeds a value for each field of the layout and notes the
 * width of character fields, which the string setter then obeys. The readers share one lookup and
 * answer an unknown name with an empty text, zero or false.
 */
#include "print/field_map.h"

#include "print/rtf.h"

namespace vx::print {

std::string FieldMap::key(std::string_view field) {
  std::string k(field);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

FieldMap::FieldMap(const std::vector<xbase::FieldSpec>& layout, uint32_t recno) : recno_(recno) {
  for (const auto& f : layout) {
    std::string k = key(f.name);
    switch (f.type) {
      case 'C':
        widths_[k] = f.length;
        values_[k] = std::string(static_cast<size_t>(f.length), ' ');
        break;
      case 'M': values_[k] = std::string(); break;
      case 'L': values_[k] = false; break;
      default: values_[k] = 0.0; break;
    }
  }
}

FieldMap& FieldMap::set(std::string_view field, std::string_view value) {
  std::string k = key(field);
  std::string v(value);
  // With a width of 5, "ab" becomes "ab" plus three blanks and "abcdefg" becomes "abcde"; a field
  // without a layout width keeps the text as given.
  if (auto w = widths_.find(k); w != widths_.end()) v.resize(static_cast<size_t>(w->second), ' ');
  values_[k] = std::move(v);
  return *this;
}

FieldMap& FieldMap::set(std::string_view field, double value) {
  values_[key(field)] = value;
  return *this;
}

FieldMap& FieldMap::set(std::string_view field, bool value) {
  values_[key(field)] = value;
  return *this;
}

const FieldMap::Stored* FieldMap::find(std::string_view field) const {
  auto it = values_.find(key(field));
  return it == values_.end() ? nullptr : &it->second;
}

std::string FieldMap::text(std::string_view field) const {
  const Stored* s = find(field);
  if (!s) return {};
  if (auto t = std::get_if<std::string>(s)) return *t;
  if (auto d = std::get_if<double>(s)) return numText(*d);
  return std::get<bool>(*s) ? "T" : "F";
}

// A text is not parsed: a field holding "12" reads as 0 here.
double FieldMap::number(std::string_view field) const {
  const Stored* s = find(field);
  if (!s) return 0;
  if (auto d = std::get_if<double>(s)) return *d;
  return 0;
}

bool FieldMap::logical(std::string_view field) const {
  const Stored* s = find(field);
  if (!s) return false;
  if (auto b = std::get_if<bool>(s)) return *b;
  return false;
}

}  // namespace vx::print
