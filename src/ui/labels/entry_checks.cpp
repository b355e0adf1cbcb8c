/*
 * Checks typed label values against the reference tables and turns the answers into yes or no, a
 * colour mark, a caption or a code. Most checks build an upper-cased key, padded to field widths
 * where the key joins several fields, and give it to findEqualKey or findKeyPrefix. Those two ask
 * the index itself, so the work area stays on its record. divisionCaptions works differently: it
 * sets the order and seeks with the table. Nothing is remembered between calls.
 */
#include "ui/labels/entry_checks.h"

#include "ui/labels/field_value.h"
#include "xbase/cp1252.h"

namespace vx::labels {

namespace cp = xbase::cp1252;

const char* const kInvalidFamilyCodeMessage =
    "INVALID FAMILY CODE:\n"
    "The family code you entered is not in the family list.\n"
    "Blank out the family code field to unlock and move on, or,\n"
    "enter a valid family code.\n"
    "You may have accidentally deleted the family code.\n"
    "Once unlocked, go to the family list to fix it.\n"
    "TIP: enter the first few letters of a family name and press F4 for a list.";

namespace {

// Gives -1 for a table without an index as well, so callers need a single test: once the tag is
// not negative, wa.index() is known not to be null.
int tagOf(xbase::WorkArea& wa, std::string_view order) {
  xbase::CdxFile* cdx = wa.index();
  return cdx ? cdx->tagIndex(order) : -1;
}

}  // namespace

std::optional<uint32_t> findEqualKey(xbase::WorkArea& wa, std::string_view order, std::string_view value) {
  const int tag = tagOf(wa, order);
  if (tag < 0) return std::nullopt;
  const std::string v = rtrim(value);
  std::optional<xbase::IndexEntry> e = wa.index()->seek(tag, v);
  // The entry a seek returns is not taken as a match by itself. Its key is compared again without
  // trailing blanks: "ROSA   " equals "ROSA", while "ROSACEAE" does not.
  if (!e || rtrim(e->key) != v) return std::nullopt;
  return e->recno;
}

std::optional<uint32_t> findKeyPrefix(xbase::WorkArea& wa, std::string_view order, std::string_view prefix) {
  const int tag = tagOf(wa, order);
  if (tag < 0) return std::nullopt;
  std::optional<xbase::IndexEntry> e = wa.index()->seek(tag, prefix);
  if (!e) return std::nullopt;
  // A key shorter than the prefix only by its trailing blanks still begins with it.
  std::string key = e->key;
  // For the six-character prefix "ROSA  ", a key given back as "ROSA" grows to six characters and
  // matches. Without the padding, the compare would see two texts of different length.
  if (key.size() < prefix.size()) key.resize(prefix.size(), ' ');
  if (key.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return e->recno;
}

// A key of several fields is joined by fixed widths, so each part before the last must fill its
// field, or the next part would start in the wrong column. In a field 10 wide, "Rosa" gets six
// blanks and a 12-character text loses two.
std::string padToField(const xbase::WorkArea& wa, std::string_view field, std::string_view text) {
  const int i = wa.table().fieldIndex(field);
  std::string out(text);
  if (i < 0) return out;
  out.resize(static_cast<size_t>(wa.table().fields()[static_cast<size_t>(i)].length), ' ');
  return out;
}

bool familyCodeAccepted(xbase::WorkArea& families, std::string_view text, bool leftByF4) {
  if (leftByF4 || alltrim(text).empty()) return true;
  return findEqualKey(families, "famcode", cp::upper(text)).has_value();
}

std::string familyNameLabel(xbase::WorkArea& families, std::string_view famcode) {
  // A blank code must stop here: trimmed to nothing, it would equal a blank key of the order and
  // give the name of that entry.
  if (alltrim(famcode).empty()) return {};
  std::optional<uint32_t> r = findEqualKey(families, "famcode", cp::upper(famcode));
  if (!r) return {};
  return "[" + alltrim(textOf(families.table().get(*r, "family"))) + "]";
}

std::optional<std::string> famcodeOfGenus(xbase::WorkArea& genera, std::string_view genus) {
  if (alltrim(genus).empty()) return std::nullopt;
  std::optional<uint32_t> r = findEqualKey(genera, "genus", cp::upper(genus));
  if (!r) return std::nullopt;
  return textOf(genera.table().get(*r, "famapg"));
}

Rgb colourOf(Mark m) {
  switch (m) {
    case Mark::White: return {255, 255, 255};
    case Mark::Lavender: return {199, 170, 233};
    case Mark::Rose: return {249, 51, 81};
    case Mark::Red: return {255, 0, 0};
  }
  // Reached by a value outside the four enumerators, which then shows as white.
  return {255, 255, 255};
}

Mark genusMark(xbase::WorkArea& genera, std::string_view genus) {
  if (alltrim(genus).empty()) return Mark::White;
  return findEqualKey(genera, "genus", cp::upper(genus)) ? Mark::White : Mark::Lavender;
}

// Looks for a prefix because the same order is also searched with the infraspecific names added,
// so one species can have several longer keys. With fields 10 wide, "Rosa" and "canina" make a
// 20-character prefix. The blanks after the species also keep "canin" from matching "CANINA".
Mark speciesMark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species) {
  if (alltrim(species).empty()) return Mark::White;
  const std::string prefix =
      cp::upper(padToField(taxa, "genus", rtrim(genus)) + padToField(taxa, "species", rtrim(species)));
  return findKeyPrefix(taxa, "species", prefix) ? Mark::White : Mark::Lavender;
}

// The prefix carries genus and species too, so a name known only under another species is marked
// Rose.
Mark infra1Mark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species,
                std::string_view infra1) {
  if (alltrim(infra1).empty()) return Mark::White;
  const std::string prefix =
      cp::upper(padToField(taxa, "genus", rtrim(genus)) + padToField(taxa, "species", rtrim(species)) +
                padToField(taxa, "infra1", rtrim(infra1)));
  return findKeyPrefix(taxa, "species", prefix) ? Mark::White : Mark::Rose;
}

Mark infra2Mark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species,
                std::string_view infra1, std::string_view infra2) {
  if (alltrim(infra2).empty()) return Mark::White;
  const std::string prefix =
      cp::upper(padToField(taxa, "genus", rtrim(genus)) + padToField(taxa, "species", rtrim(species)) +
                padToField(taxa, "infra1", rtrim(infra1)) + padToField(taxa, "infra2", rtrim(infra2)));
  return findKeyPrefix(taxa, "species", prefix) ? Mark::White : Mark::Rose;
}

// Only the first three characters count. "FF" becomes "FF " and is found, "FL" becomes "FL " and
// is Red, and an empty value matches the three blanks at the head of the list.
Mark reprostatMark(std::string_view value) {
  std::string v(value.substr(0, 3));
  v.resize(3, ' ');
  return std::string_view(kReproStatCodes).find(v) != std::string_view::npos ? Mark::White : Mark::Red;
}

bool countyregioncheck(xbase::WorkArea* regions, std::string_view country, std::string_view state,
                       std::string_view county) {
  if (!regions) return true;
  const bool blank = alltrim(state).empty() || alltrim(county).empty();
  // Must come before the next test, which accepts blanks. United States with a state but no county
  // answers no; Peru with the same gap answers yes.
  if (cp::upper(alltrim(country)) == "UNITED STATES" && blank) return false;
  if (blank) return true;
  // The county is the last part of the key and needs no padding, as findEqualKey ignores trailing
  // blanks.
  const std::string key = cp::upper(padToField(*regions, "country", rtrim(country)) +
                                    padToField(*regions, "statename", rtrim(state)) + rtrim(county));
  return findEqualKey(*regions, "country", key).has_value();
}

Mark countyMark(xbase::WorkArea* regions, std::string_view country, std::string_view state,
                std::string_view county) {
  return countyregioncheck(regions, country, state, county) ? Mark::White : Mark::Lavender;
}

std::optional<std::string> normalisedCountry(std::string_view country) {
  const std::string t = alltrim(country);
  // The abbreviations are compared before upper-casing, so "us" stays as typed. A text that
  // already reads "United States" gets a result too, so a result does not mean that the text
  // differs.
  if (t == "US" || t == "U.S." || t == "USA" || t == "U.S.A.") return "United States";
  const std::string u = cp::upper(t);
  if (u == "UNITED STATES" || u == "UNITED STATES OF AMERICA") return "United States";
  return std::nullopt;
}

DivisionCaptions divisionCaptions(xbase::WorkArea* countries, std::string_view country) {
  DivisionCaptions c;
  if (!countries || alltrim(country).empty() || !countries->hasOrder("country")) return c;
  countries->setOrder("country");
  const std::string v = cp::upper(rtrim(country));
  countries->seek(v);
  // The seek may stop on a following entry, so the key found is compared with the one sought. The
  // end of the table is tested first, before the record's key is asked for.
  if (countries->eof() || rtrim(countries->keyOf("country", countries->recno())) != v) return c;
  const std::string statediv = textOf(countries->get("statediv"));
  const std::string countydiv = textOf(countries->get("countydiv"));
  // An asterisk stands for the general caption and a blank field for "[not defined]"; other text
  // is the caption itself, such as "Departamento". The county follows the same rule.
  c.state = alltrim(statediv) == "*"    ? "State/Prov."
            : alltrim(statediv).empty() ? "[not defined]"
                                        : rtrim(statediv);
  c.county = alltrim(countydiv) == "*"    ? "County/Municipio"
             : alltrim(countydiv).empty() ? "[not defined]"
                                          : rtrim(countydiv);
  return c;
}

// Works on its own copy, one byte for one byte, so the length stays the same: "4o30" becomes 4,
// the degree sign, 30. A capital "O" is left alone.
std::string withDegreeSigns(std::string text) {
  for (char& ch : text)
    if (ch == 'o') ch = static_cast<char>(176);
  return text;
}

}  // namespace vx::labels
