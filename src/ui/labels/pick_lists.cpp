/*
 * Works out where the family and taxon pick lists open and what a pick writes into the caller's
 * record. The position functions build a look-up text from the target's current record, choose an
 * order and seek, which leaves the list's work area on the row found. The pick functions then read
 * whatever row is current in the list, and write only while both areas stand on a real record.
 * Taxon values are gathered first as pairs of field index and value, so that one setMany call
 * stores them together.
 */
#include "ui/labels/pick_lists.h"

#include "print/rtf.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "xbase/cp1252.h"

namespace vx::labels {

namespace {

// An empty table, a position past either end and record number 0 all count as no row, so a caller
// that passes this test has a record to read or write.
bool onRow(const xbase::WorkArea& wa) {
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

bool isLetter(char c) {
  // A letter of Windows-1252: it has a case of its own.
  return xbase::cp1252::toUpper(c) != xbase::cp1252::toLower(c);
}

// The text of a field of the current record padded to `width`, or nothing when the table has
// no such field.
std::string paddedText(const xbase::WorkArea& wa, std::string_view field, size_t width) {
  std::string v;
  if (wa.table().fieldIndex(field) >= 0) v = textOf(wa.get(field));
  // A text longer than the width is not cut, so a width of 0 returns the text as stored.
  if (v.size() < width) v.append(width - v.size(), ' ');
  return v;
}

size_t widthIn(const xbase::WorkArea& wa, std::string_view field) {
  const int i = wa.table().fieldIndex(field);
  return i < 0 ? 0 : static_cast<size_t>(wa.table().fields()[static_cast<size_t>(i)].length);
}

// The name fields of the current taxon, and the record's fields they go to.
std::vector<std::pair<int, xbase::Value>> taxonValues(const xbase::WorkArea& taxa,
                                                      const xbase::WorkArea& target) {
  std::vector<std::pair<int, xbase::Value>> values;
  for (const std::string& f : taxonNameFields()) {
    const int to = target.table().fieldIndex(f);
    if (to < 0) continue;
    const char type = target.table().fields()[static_cast<size_t>(to)].type;
    // A field the taxa table lacks gives its empty value: the record keeps nothing of a name
    // that is not the taxon's.
    xbase::Value v = taxa.table().fieldIndex(f) >= 0 ? taxa.get(f) : xbase::Value(std::string());
    // A value the field's type cannot take is left out, and the target keeps what it had there.
    if (!fits(type, v)) continue;
    values.emplace_back(to, std::move(v));
  }
  return values;
}

}  // namespace

void positionFamilyPick(xbase::WorkArea& families, const xbase::WorkArea& target) {
  std::string value;
  const int fi = target.table().fieldIndex("famcode");
  if (onRow(target) && fi >= 0) {
    value = textOf(target.get("famcode"));
    // The blanks that pad the code take part: "AST " is not "ASTER".
    const size_t width = static_cast<size_t>(target.table().fields()[fi].length);
    if (value.size() < width) value.append(width - value.size(), ' ');
    value = xbase::cp1252::upper(value);
  }
  // A stored "ast" is sought as "AST" plus padding among the family names, "12" among the codes.
  // An empty value, as when the target has no current record, also takes code order.
  const bool byName = !value.empty() && isLetter(value[0]);
  families.setOrder(byName ? "famname" : "famcode");
  if (families.recordCount() == 0) return;
  families.seek(value);
}

bool pickFamily(const xbase::WorkArea& families, xbase::WorkArea& target) {
  if (!onRow(families) || !onRow(target)) return false;
  target.set("famcode", families.get("famcode"));
  return true;
}

// Thirteen columns: the twelve copied name fields and namestat, which is shown but not given to
// the record.
const std::vector<TaxaColumn>& taxaPickColumns() {
  static const std::vector<TaxaColumn> c = {
      {"famcode", "FamC."}, {"gnmodif", "GM"},           {"genus", "Genus"},
      {"spmodif", "SM"},    {"species", "Species"},      {"authority", "Authority"},
      {"rank1", "Rank1"},   {"infra1", "Infra. Name 1"}, {"infra1auth", "Infra Auth 1"},
      {"rank2", "Rank2"},   {"infra2", "Infra. Name 2"}, {"infra2auth", "Infra Auth 2"},
      {"namestat", "Stat"}};
  return c;
}

const std::vector<std::string>& taxonNameFields() {
  static const std::vector<std::string> f = {"famcode",    "gnmodif",   "genus",  "spmodif",
                                             "species",    "authority", "rank1",  "infra1",
                                             "infra1auth", "rank2",     "infra2", "infra2auth"};
  return f;
}

void positionTaxaPick(xbase::WorkArea& taxa, const xbase::WorkArea& target) {
  std::string value;
  bool noFamily = true;
  if (onRow(target)) {
    for (const char* f : {"famcode", "genus", "species", "infra1", "infra2"}) {
      // The taxa's own widths: the key is built from them, and a label file of an earlier
      // version may hold a narrower field.
      size_t w = widthIn(taxa, f);
      // A field missing from the taxa table has width 0 there, so the target's own width stands
      // in.
      if (w == 0) w = widthIn(target, f);
      value += paddedText(target, f, w);
    }
    noFamily = alltrim(paddedText(target, "famcode", 0)).empty();
    // With widths of 4, 5 and 6 for the first three fields, no family, genus "Poa" and species
    // "annua" give four blanks, "POA  " and "ANNUA "; trimming leaves "POA  ANNUA". The key then
    // starts at the genus, while the blanks inside keep the parts aligned.
    value = alltrim(xbase::cp1252::upper(value));
  }
  taxa.setOrder(noFamily ? "species" : "famcode");
  if (taxa.recordCount() == 0) return;
  if (value.empty()) taxa.goTop();
  else taxa.seek(value);
}

bool exporttaxon(const xbase::WorkArea& taxa, xbase::WorkArea& target) {
  if (!onRow(taxa) || !onRow(target)) return false;
  std::vector<std::pair<int, xbase::Value>> values = taxonValues(taxa, target);
  if (!values.empty()) target.table().setMany(target.recno(), values);
  return true;
}

bool exporttaxondncn(const xbase::WorkArea& taxa, xbase::WorkArea& target) {
  if (!onRow(taxa) || !onRow(target)) return false;
  std::vector<std::pair<int, xbase::Value>> values = taxonValues(taxa, target);
  const std::string taxonNote =
      taxa.table().fieldIndex("note") >= 0 ? textOf(taxa.get("note")) : std::string();
  const int noteAt = target.table().fieldIndex("note");
  if (taxonNote.find("|DN|") != std::string::npos && noteAt >= 0) {
    const std::string tag = "|DN| " + alltrim(print::ExtractFld("|DN|", taxonNote));
    std::string note = textOf(target.get("note"));
    // The stored note is not trimmed: "Seen" with the value "x" becomes "Seen", a line break and
    // "|DN| x".
    if (!note.empty()) note += "\r\n";
    note += tag;
    values.emplace_back(noteAt, xbase::Value(note));
  }
  const int commonAt = target.table().fieldIndex("common");
  if (taxonNote.find("|CN|") != std::string::npos && commonAt >= 0) {
    const std::string names = alltrim(print::ExtractFld("|CN|", taxonNote));
    if (!names.empty()) {
      // Trimmed first, so that the field's padding does not end up before the separator: "Daisy"
      // and "Marguerite" give "Daisy; Marguerite".
      std::string common = alltrim(textOf(target.get("common")));
      if (!common.empty()) common += "; ";
      common += names;
      values.emplace_back(commonAt, xbase::Value(common));
    }
  }
  if (!values.empty()) target.table().setMany(target.recno(), values);
  return true;
}

// Only famcode is checked, in whatever letter case the field name comes. Without a families table
// there is nothing to check against, so the text is accepted.
std::optional<std::string> taxaEditRefusal(xbase::WorkArea* families, std::string_view field,
                                           std::string_view text, bool leftByF4) {
  if (!families || xbase::cp1252::lower(std::string(field)) != "famcode") return std::nullopt;
  if (familyCodeAccepted(*families, text, leftByF4)) return std::nullopt;
  return std::string(kInvalidFamilyCodeMessage);
}

}  // namespace vx::labels
