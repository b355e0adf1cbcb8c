/*
 * Holds the rules for each label field and editing site: how much a box accepts, when its text is
 * refused, what is rewritten in the record afterwards and which colour mark is shown. A field name
 * is first turned into a LabelField, and the rules choose by that value together with the
 * EditSite. A refusal is decided from the typed text, while the follow-up changes and the marks
 * read the record, so a box has to be stored between those steps. A null families, genera or taxa
 * table switches off the rules that need it instead of failing.
 */
#include "ui/labels/field_rules.h"

#include "data/file_system.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"

namespace vx::labels {

namespace {

// A field that yields no value reads as empty text, so callers cannot tell it from a blank one.
std::string fieldText(const xbase::WorkArea& wa, uint32_t recno, const char* field) {
  std::optional<xbase::Value> v = valueIn(wa, recno, field);
  return v ? textOf(*v) : std::string();
}

bool onRecord(const xbase::WorkArea& wa) {
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

}  // namespace

LabelField labelFieldOf(std::string_view fieldName) {
  struct Entry {
    const char* name;
    LabelField field;
  };
  static const Entry table[] = {
      {"famcode", LabelField::Famcode},     {"genus", LabelField::Genus},
      {"species", LabelField::Species},     {"infra1", LabelField::Infra1},
      {"infra2", LabelField::Infra2},       {"country", LabelField::Country},
      {"state", LabelField::State},         {"county", LabelField::County},
      {"latcoord", LabelField::Latcoord},   {"longcoord", LabelField::Longcoord},
      {"reprostat", LabelField::Reprostat}, {"utmns", LabelField::Utmns},
      {"authority", LabelField::Authority}, {"set", LabelField::Set},
      {"sheets", LabelField::Sheets},       {"proofed", LabelField::Proofed},
  };
  // The names in the table must stay in lower case, because only the incoming name is folded:
  // "Genus" matches "genus", but a capitalised entry would never be found.
  const std::string folded = data::AsciiLower(std::string(fieldName));
  for (const Entry& e : table)
    if (folded == e.name) return e.field;
  return LabelField::Other;
}

// The aliases are looked up at the moment of the call; the result does not follow tables opened or
// closed later.
RefTables RefTables::of(xbase::WorkAreas& areas) {
  RefTables r;
  r.families = areas.find("families");
  r.genera = areas.find("genera");
  r.taxa = areas.find("taxa");
  r.countries = areas.find("countries");
  r.regions = areas.find("regions");
  return r;
}

// A length of 0 means that the site sets no limit of its own, and the field's width then decides
// in inputLimit.
InputRule inputRule(LabelField f, EditSite site) {
  const bool grid = site == EditSite::BrowseGrid;
  const bool temp = site == EditSite::TemplatePage;
  switch (f) {
    case LabelField::Authority:
      // The authority's field is wider than the box the page has room for.
      return {site == EditSite::EntryPage || temp ? 150 : 0, false};
    case LabelField::State:
    case LabelField::County: return {grid ? 25 : 0, false};
    case LabelField::Utmns: return {1, true};
    case LabelField::Reprostat:
      // Only the entry page turns the code to capitals; elsewhere it is stored as typed.
      return {3, site == EditSite::EntryPage};
    case LabelField::Latcoord: return {temp ? 14 : 0, false};
    case LabelField::Set: return {temp ? 10 : 0, false};
    case LabelField::Sheets: return {grid ? 1 : 2, false};
    case LabelField::Proofed: return {grid ? 1 : 0, false};
    default: return {};
  }
}

int inputLimit(const xbase::Table& table, std::string_view field, EditSite site) {
  const int i = table.fieldIndex(field);
  if (i < 0) return 0;
  int limit = table.fields()[static_cast<size_t>(i)].length;
  const int rule = inputRule(labelFieldOf(field), site).maxLength;
  // The smaller limit wins: an authority field 200 wide is cut to 150 on the entry page, while one
  // 100 wide stays at 100. A field length of 0 counts as no limit, so the rule then stands alone.
  if (rule > 0 && (limit == 0 || rule < limit)) limit = rule;
  return limit;
}

std::optional<std::string> refusal(LabelField f, EditSite site, const RefTables& refs, std::string_view text,
                                   bool leftByF4) {
  (void)site;  // the family-code check guards the code on every site alike
  // Without the families table no code can be checked, so every text is accepted.
  if (f != LabelField::Famcode || !refs.families) return std::nullopt;
  if (familyCodeAccepted(*refs.families, text, leftByF4)) return std::nullopt;
  return std::string(kInvalidFamilyCodeMessage);
}

std::optional<std::string> normalisedCountryOn(EditSite site, std::string_view country) {
  if (site != EditSite::BrowseGrid) return normalisedCountry(country);
  // The grid knows three spellings only, in capitals as shown.
  const std::string t = alltrim(country);
  // Outer blanks are trimmed but case counts: " USA " is rewritten, "usa" is not.
  if (t == "US" || t == "USA" || t == "UNITED STATES") return "United States";
  return std::nullopt;
}

// Works on the current record's stored values and returns the names of the fields it rewrote; a
// store that fails is not listed.
std::vector<std::string> applyAfterLeaving(LabelField f, EditSite site, const RefTables& refs,
                                           xbase::WorkArea& wa, bool leftByF4) {
  std::vector<std::string> changed;
  if (!onRecord(wa)) return changed;
  const uint32_t r = wa.recno();
  switch (f) {
    case LabelField::Genus: {
      // The boxes under the grid have no genus; every other site fills the code from it.
      if (leftByF4 || !refs.genera || site == EditSite::BrowseBox) break;
      // A genus that gives no code leaves the present famcode untouched.
      if (std::optional<std::string> code = famcodeOfGenus(*refs.genera, fieldText(wa, r, "genus")))
        if (storeValue(wa, "famcode", xbase::Value(*code))) changed.push_back("famcode");
      break;
    }
    case LabelField::Country:
      if (std::optional<std::string> n = normalisedCountryOn(site, fieldText(wa, r, "country")))
        if (rtrim(fieldText(wa, r, "country")) != *n && storeValue(wa, "country", xbase::Value(*n)))
          changed.push_back("country");
      break;
    case LabelField::Latcoord:
    case LabelField::Longcoord: {
      const char* field = f == LabelField::Latcoord ? "latcoord" : "longcoord";
      const std::string t = fieldText(wa, r, field);
      // Only a lower-case "o" triggers the rewrite; coordinates without one are not written at
      // all.
      if (t.find('o') != std::string::npos && storeValue(wa, field, xbase::Value(withDegreeSigns(t))))
        changed.push_back(field);
      break;
    }
    default: break;
  }
  return changed;
}

// Country and state have no mark themselves but are inputs to the county's, just as a new genus
// can change the species and infra marks.
bool affectsMarks(LabelField f) {
  switch (f) {
    case LabelField::Genus:
    case LabelField::Species:
    case LabelField::Infra1:
    case LabelField::Infra2:
    case LabelField::Country:
    case LabelField::State:
    case LabelField::County:
    case LabelField::Reprostat: return true;
    default: return false;
  }
}

bool affectsDivisionCaptions(LabelField f) { return f == LabelField::Country; }

// The record number is passed in, so a row other than the current one can be marked.
Mark markOf(LabelField f, EditSite site, const RefTables& refs, const xbase::WorkArea& wa, uint32_t recno) {
  // The boxes under the grid carry no mark.
  if (site == EditSite::BrowseBox) return Mark::White;
  auto text = [&](const char* field) { return fieldText(wa, recno, field); };
  switch (f) {
    case LabelField::Genus: return refs.genera ? genusMark(*refs.genera, text("genus")) : Mark::White;
    case LabelField::Species:
      return refs.taxa ? speciesMark(*refs.taxa, text("genus"), text("species")) : Mark::White;
    case LabelField::Infra1:
      if (site != EditSite::EntryPage || !refs.taxa) return Mark::White;
      return infra1Mark(*refs.taxa, text("genus"), text("species"), text("infra1"));
    case LabelField::Infra2:
      if (site != EditSite::EntryPage || !refs.taxa) return Mark::White;
      return infra2Mark(*refs.taxa, text("genus"), text("species"), text("infra1"), text("infra2"));
    // Unlike the genus and taxon cases, a null regions table is handed on to countyMark, which
    // decides the result.
    case LabelField::County: return countyMark(refs.regions, text("country"), text("state"), text("county"));
    case LabelField::Reprostat:
      return site == EditSite::EntryPage ? reprostatMark(text("reprostat")) : Mark::White;
    default: return Mark::White;
  }
}

}  // namespace vx::labels
