/*
 * Examines the label records that meet the print criteria and collects findings about them without
 * changing a record. CheckLabels reads the reference lists and country boxes once, then walks the
 * labels in the active order, passing each match to CheckRecord for the tests that need no other
 * record and to CollectorRuns, which can answer only after the walk. The findings across records
 * are then merged into those of the single records by place in the walk. Label height is estimated
 * from the composed RTF, and a cheaper guess from the amount of text decides which labels are
 * composed at all.
 */
#include "interchange/batch_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "data/label_layout.h"
#include "interchange/dwc_values.h"
#include "interchange/export.h"
#include "interchange/text.h"
#include "print/field_map.h"
#include "print/table_label.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::interchange {

namespace {

// Joins the parts of compound keys. Without a separator, "AB" + "C" and "A" + "BC" would be the
// same key.
constexpr char kSep = '\x1f';

// The form in which values are compared. Reference values and record values must both go through
// it, or lookups that should match will miss.
std::string key(std::string_view s) { return xbase::cp1252::upper(text::trim(s)); }

// A negative field index or a field that is not character data gives an empty key, the same as a
// blank field.
std::string fieldKey(const xbase::Record& rec, int field) {
  if (field < 0) return {};
  xbase::Value v = rec.field(field);
  return v.isChar() ? key(v.str()) : std::string();
}

// Takes the record number from the record itself and trims the value. An empty `field` marks a
// finding about the label as a whole.
void add(std::vector<CheckFinding>& out, const print::RecordFields& r, const char* field, std::string problem,
         std::string_view value, Severity s) {
  out.push_back({r.recno(), field, std::move(problem), text::trim(value), s});
}

std::string degreesText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// --- The label's height, from its RTF ---------------------------------------------------------

struct ParaState {
  int fs = 20;  // half-points: the two-column file's \fs20
  // Space before and after, left and right indent, in twips; \pard sets them back to 0.
  int sb = 0, sa = 0, li = 0, ri = 0;
};

}  // namespace

const char* nameOf(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return "";
}

// Goes through the RTF once, counting characters and following the few control words that change
// height or width. A line's length is settled when the line ends, with the font size and indents
// in force at that point, so a paragraph of mixed sizes is measured by its last one.
int EstimateLabelHeightTwips(std::string_view rtf) {
  std::vector<int> fsStack;
  ParaState st;
  double height = 0;
  double lines = 0;  // finished lines of the paragraph so far
  double chars = 0;  // characters of its current line
  bool any = false;
  // At \fs20 a character is 100 twips wide and the column 5220, so 53 characters (5300 twips) take
  // two lines. An empty line still counts as one, and the floor of 720 twips keeps the divisor
  // positive when the indents are larger than the column.
  auto lineOf = [&]() {
    const double width = std::max(720, kColumnWidthTwips - st.li - st.ri);
    const double charWidth = st.fs * 5.0;  // half the font size, in twips
    lines += std::max(1.0, std::ceil(chars * charWidth / width));
    chars = 0;
  };
  auto endParagraph = [&]() {
    lineOf();
    // One line at \fs20 adds 20 * 11.5 = 230 twips, that is 11.5 points for a 10-point font.
    height += lines * st.fs * 11.5 + st.sb + st.sa;  // 1.15 times the font size
    lines = 0;
    any = false;
  };
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      fsStack.push_back(st.fs);
    } else if (c == '}') {
      // Only the font size is restored by a closing brace; one without an opening brace leaves the
      // size as it is.
      if (!fsStack.empty()) st.fs = fsStack.back(), fsStack.pop_back();
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\'') {
        // An escaped byte such as \'e9 is one character on paper. The index stops on the second
        // hex digit and the loop steps past it.
        i += 3;
        chars += 1;
        any = true;
        continue;
      }
      // A backslash before a non-letter is a two-character symbol. Taking both here keeps \{ and
      // \} from being read as group braces.
      if (!std::isalpha(static_cast<unsigned char>(n))) {
        ++i;
        chars += 1;
        any = true;
        continue;
      }
      // A control word is letters, an optional signed number and at most one space, which belongs
      // to the word and is not text. In "\fs20 Quercus" the word is "fs", the number 20, and `i`
      // ends on the space, so the loop goes on with "Q".
      size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string_view word = rtf.substr(i + 1, j - i - 1);
      int num = 0;
      bool hasNum = false, neg = false;
      if (j < rtf.size() && rtf[j] == '-') neg = true, ++j;
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j])))
        num = num * 10 + (rtf[j++] - '0'), hasNum = true;
      if (neg) num = -num;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      i = j - 1;
      if (word == "par") endParagraph();
      else if (word == "pard") st.sb = st.sa = st.li = st.ri = 0;
      else if (word == "line") {
        // Ends the line but not the paragraph: the count stays in `lines`, and the space before
        // and after is added once, at \par.
        lineOf();
      } else if (word == "tab") chars += 4, any = true;
      else if (hasNum && word == "fs") st.fs = std::max(2, num);
      else if (hasNum && word == "sb") st.sb = num;
      else if (hasNum && word == "sa") st.sa = num;
      else if (hasNum && word == "li") st.li = num;
      else if (hasNum && word == "ri") st.ri = num;
    } else if (c != '\r' && c != '\n') {
      // Carriage returns and line feeds in RTF source only break up the file, so they are not
      // counted as text.
      chars += 1;
      any = true;
    }
  }
  // Text after the last \par still needs its height; an RTF that ends with \par gets no extra
  // empty paragraph.
  if (any) endParagraph();
  return static_cast<int>(std::lround(height));
}

CheckReferences CheckReferences::fromTables(xbase::WorkAreas& areas) {
  CheckReferences refs;
  // Calls `take` with the keys of the named fields for each record not deleted, and returns
  // whether the list could be read. `values` is reused from record to record, so `take` must copy
  // what it keeps.
  auto each = [&](const char* alias, std::initializer_list<const char*> fields,
                  const std::function<void(const std::vector<std::string>&)>& take) {
    xbase::WorkArea* wa = areas.find(alias);
    if (!wa) return false;
    const xbase::Table& t = wa->table();
    std::vector<int> idx;
    for (const char* f : fields) idx.push_back(t.fieldIndex(f));
    // One missing field leaves the whole list out; otherwise its column would read as blank and
    // records would be judged against blanks.
    if (std::find(idx.begin(), idx.end(), -1) != idx.end()) return false;
    std::vector<std::string> values(idx.size());
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
      if (t.isDeleted(r)) continue;
      xbase::Record rec = t.record(r);
      for (size_t k = 0; k < idx.size(); ++k) values[k] = fieldKey(rec, idx[k]);
      take(values);
    }
    return true;
  };
  // For a genus listed twice, emplace keeps the family of the first record.
  refs.haveGenera = each("genera", {"genus", "famapg"}, [&](const auto& v) {
    if (!v[0].empty()) refs.generaFamily.emplace(v[0], v[1]);
  });
  refs.haveTaxa =
      each("taxa", {"genus", "species"}, [&](const auto& v) { refs.taxa.insert(v[0] + kSep + v[1]); });
  refs.haveFamilies = each("families", {"famcode"}, [&](const auto& v) { refs.families.insert(v[0]); });
  // A pass of its own, so that a table without ALTFAMCODE still supplies the family codes above.
  each("families", {"famcode", "altfamcode"}, [&](const auto& v) {
    if (!v[1].empty()) refs.familyAlt.emplace(v[0], v[1]);
  });
  refs.haveCountries = each("countries", {"country"}, [&](const auto& v) { refs.countries.insert(v[0]); });
  // No flag is needed here: with the table absent the sets stay empty and CheckRecord tests no
  // state or county. One row with a state is enough for its country's states to be checked, and
  // one with a county for that state's counties.
  each("regions", {"country", "statename", "countyname"}, [&](const auto& v) {
    if (v[1].empty()) return;
    refs.regionCountries.insert(v[0]);
    const std::string state = v[0] + kSep + v[1];
    refs.regionStates.insert(state);
    if (!v[2].empty()) {
      refs.statesWithCounties.insert(state);
      refs.regionCounties.insert(state + kSep + v[2]);
    }
  });
  return refs;
}

// Appends the findings of one record in a fixed order: names, places, dates, label. CheckLabels
// relies on them standing next to each other in `out`.
void CheckRecord(const print::RecordFields& r, const CheckReferences& refs, const CountryBoxes& boxes,
                 long today, const print::RecordFields* prtconfig,
                 const std::function<std::string(const print::RecordFields&)>& compose,
                 std::vector<CheckFinding>& out) {
  // Names.
  const std::string genus = key(r.text("genus")), species = key(r.text("species"));
  const std::string famcode = key(r.text("famcode"));
  // The end iterator stands for "no family to compare", whether the genus is blank, unlisted or
  // the list was not read.
  auto genusEntry = refs.generaFamily.end();
  if (!genus.empty() && refs.haveGenera) {
    genusEntry = refs.generaFamily.find(genus);
    if (genusEntry == refs.generaFamily.end())
      add(out, r, "genus", "genus not in the genera list", r.text("genus"), Severity::Warning);
  }
  if (!genus.empty() && !species.empty() && refs.haveTaxa && !refs.taxa.count(genus + kSep + species))
    add(out, r, "species", "genus and species not in the taxa list",
        text::trim(r.text("genus")) + " " + text::trim(r.text("species")), Severity::Warning);
  // Without a family list a nonblank code passes as known, so it can still be compared with the
  // genera list.
  bool knownCode = !famcode.empty();
  if (refs.haveFamilies) {
    knownCode = knownCode && refs.families.count(famcode);
    if (famcode.empty()) add(out, r, "famcode", "family code empty", "", Severity::Warning);
    else if (!knownCode)
      add(out, r, "famcode", "family code not in the family list", r.text("famcode"), Severity::Error);
  }
  // The alternative is looked up from the record's code only: a record with 403* matches a genus
  // listed under 403 when 403* has 403 as its alternative.
  auto sameFamily = [&](const std::string& genusFamily) {
    if (genusFamily == famcode) return true;
    auto alt = refs.familyAlt.find(famcode);
    return alt != refs.familyAlt.end() && alt->second == genusFamily;
  };
  // An unknown code is told once, above, not again as the wrong family.
  if (genusEntry != refs.generaFamily.end() && !genusEntry->second.empty() && knownCode &&
      !sameFamily(genusEntry->second))
    add(out, r, "famcode",
        "the genera list puts " + text::trim(r.text("genus")) + " in family " + genusEntry->second,
        r.text("famcode"), Severity::Warning);

  // Places.
  const std::string country = key(r.text("country")), state = key(r.text("state")),
                    county = key(r.text("county"));
  if (!country.empty() && refs.haveCountries && !refs.countries.count(country))
    add(out, r, "country", "country not in the countries table", r.text("country"), Severity::Warning);
  // Each level is tested only when the one above it is listed, so an unknown state gives one
  // finding and its county none.
  if (!state.empty() && refs.regionCountries.count(country)) {
    const std::string st = country + kSep + state;
    if (!refs.regionStates.count(st))
      add(out, r, "state", "state not in the regions table for this country", r.text("state"),
          Severity::Warning);
    else if (!county.empty() && refs.statesWithCounties.count(st) &&
             !refs.regionCounties.count(st + kSep + county))
      add(out, r, "county", "county not in the regions table for this state", r.text("county"),
          Severity::Warning);
  }
  const Coordinate lat = ParseCoordinate(r.text("latcoord"), r.text("latns"), true);
  const Coordinate lon = ParseCoordinate(r.text("longcoord"), r.text("longew"), false);
  const std::string latText = text::trim(r.text("latcoord")) + " " + text::trim(r.text("latns"));
  const std::string lonText = text::trim(r.text("longcoord")) + " " + text::trim(r.text("longew"));
  // Both coordinates go through the same tests; the flag picks the wording and the hemisphere
  // field that a missing letter is reported on.
  for (auto [c, field, text, latitude] :
       {std::tuple{lat, "latcoord", latText, true}, std::tuple{lon, "longcoord", lonText, false}}) {
    const char* what = latitude ? "latitude" : "longitude";
    if (c.status == CoordStatus::Unreadable)
      add(out, r, field, std::string(what) + " does not parse", text, Severity::Error);
    else if (c.status == CoordStatus::OutOfRange)
      add(out, r, field, std::string(what) + (latitude ? " lies outside ±90" : " lies outside ±180"), text,
          Severity::Error);
    else if (c.status == CoordStatus::NoHemisphere)
      add(out, r, latitude ? "latns" : "longew", std::string(what) + " has no hemisphere", text,
          Severity::Note);
  }
  // Without its letter a coordinate could lie on either side of the equator or the zero meridian,
  // so the box is tried only when both letters were given.
  if (lat.status == CoordStatus::Parsed && lon.status == CoordStatus::Parsed && lat.hemisphereLetter &&
      lon.hemisphereLetter) {
    const CountryBox* box = boxes.find(r.text("country"));
    if (box && !box->contains(lat.degrees, lon.degrees, kCountryBoxMarginKm))
      add(out, r, "latcoord",
          "coordinates lie outside " + text::trim(r.text("country")) + " (" + degreesText(lat.degrees) +
              ", " + degreesText(lon.degrees) + ")",
          latText + ", " + lonText, Severity::Warning);
  }

  // Dates.
  const std::string datecoll = r.text("datecoll");
  std::optional<PartialDate> collected;
  if (!text::isBlank(datecoll)) {
    collected = ParseDate(datecoll);
    if (!collected) add(out, r, "datecoll", "collection date does not parse", datecoll, Severity::Warning);
    else if (collected->firstDay() > today)
      add(out, r, "datecoll", "collection date lies in the future", datecoll, Severity::Error);
  }
  // A determination is reported only when its last possible day comes before the first possible
  // day of collection; dates that overlap pass. A determination date that does not parse is passed
  // over.
  if (collected) {
    const std::optional<PartialDate> det = ParseDate(r.text("detdate"));
    if (det && det->lastDay() < collected->firstDay())
      add(out, r, "detdate", "determination dated before the collection (" + text::trim(datecoll) + ")",
          r.text("detdate"), Severity::Warning);
  }

  // The label.
  if (prtconfig) {
    if (!text::isBlank(r.text("common")) && !prtconfig->logical("prtcommon"))
      add(out, r, "common", "common names will not print: the print configuration leaves them out",
          r.text("common"), Severity::Note);
    // Each name is a logical field in the label record and a text field in the print
    // configuration, which holds the words to print for it.
    for (const char* flag : {"fieldalc", "photos", "dna", "spirit", "wood", "living"})
      if (r.logical(flag) && text::isBlank(prtconfig->text(flag)))
        add(out, r, flag, "will not print: the print configuration has no text for it", "T", Severity::Note);
  }
  if (compose) {
    const int h = EstimateLabelHeightTwips(compose(r));
    // An empty string from `compose` measures 0 and gives no finding. The limit is 14400 twips, or
    // 10.0 inches at 1440 twips to the inch.
    if (h > kColumnHeightTwips) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "the label is taller than a column (about %.1f of %.1f in.): it would be split",
                    h / 1440.0, kColumnHeightTwips / 1440.0);
      add(out, r, "", buf, "", Severity::Warning);
    }
  }
}

void CollectorRuns::add(const print::RecordFields& r) {
  const std::string number = key(r.text("collno"));
  if (number.empty()) return;
  const std::string collector = key(r.text("coll_first")) + kSep + key(r.text("coll_last"));
  // emplace keeps the first record seen, so with the same number on records 5, 9 and 12, both 9
  // and 12 are reported against 5.
  auto [it, fresh] = firstOf_.emplace(collector + kSep + number, r.recno());
  if (!fresh)
    duplicates_.push_back(
        {r.recno(), "collno", "same collector and number as record " + std::to_string(it->second),
         text::trim(r.text("coll_last")) + " " + text::trim(r.text("collno")), Severity::Error});
  // Nine digits always fit a 32-bit long, so std::stol cannot overflow. A number such as "12a" is
  // left out of the runs but has already been tested for duplicates above.
  if (number.size() <= 9 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    runs_[collector].push_back({std::stol(number), r.recno()});
}

// Can be called once all records are added. Duplicates come first, then the gaps; runs_ is
// unordered, so the order of the collectors is not fixed and CheckLabels sorts the result.
void CollectorRuns::findings(std::vector<CheckFinding>& out) const {
  out.insert(out.end(), duplicates_.begin(), duplicates_.end());
  for (const auto& [collector, numbers] : runs_) {
    std::vector<Number> sorted = numbers;
    std::sort(sorted.begin(), sorted.end(),
              [](const Number& a, const Number& b) { return a.value < b.value; });
    const std::string name = collector.substr(collector.find(kSep) + 1);
    for (size_t i = 1; i < sorted.size(); ++i) {
      const long from = sorted[i - 1].value, to = sorted[i].value;
      // A difference of 0 is a repeated number and 1 an unbroken run. From 12 to 15 the finding
      // reads "numbers 13 to 14 ..." and is placed on the record that has 15.
      if (to - from <= 1) continue;
      const std::string missing =
          to - from == 2 ? "number " + std::to_string(from + 1)
                         : "numbers " + std::to_string(from + 1) + " to " + std::to_string(to - 1);
      out.push_back({sorted[i].recno, "collno",
                     missing + (to - from == 2 ? " of this collector is" : " of this collector are") +
                         " not in the batch",
                     std::to_string(from) + " .. " + std::to_string(to), Severity::Note});
    }
  }
}

CheckResult CheckLabels(xbase::WorkAreas& areas, const print::Criteria& criteria, const std::string& pdataDir,
                        long today) {
  CheckResult result;
  xbase::WorkArea& labels = areas.get("labels");
  // Must remain a named local declared before the walk: its lifetime spans the moves through
  // `labels`, and its destructor also runs when an exception leaves the function.
  const KeptPosition kept(labels);
  const CheckReferences refs = CheckReferences::fromTables(areas);
  const CountryBoxes boxes = CountryBoxes::load(xbase::pathFromUtf8(pdataDir));
  if (boxes.empty())
    result.note = "no country boxes (" + boxes.problem() + "): coordinates not tested against them";
  print::TableLabelSource source(areas);
  // Without this table CheckRecord skips the tests of what the configuration leaves out; the
  // height test does not depend on it.
  const print::RecordFields* config = areas.find("prtconfig") ? &source.prtconfig() : nullptr;
  // Composing a label costs more than all the other checks together, and nearly every label
  // is far shorter than a column. A quick estimate from the amount of text (each field a line
  // of its own, at ten points) plus what every label of this layout carries (heading, title,
  // footings) comes close to the composed height; only labels whose estimate passes 60 % of a
  // column are composed and measured. A label that cannot be composed (a memo that cannot be
  // read) is a finding of its own; the check goes on.
  std::vector<int> charFields, memoFields;
  const auto& fields = labels.table().fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type == 'C') charFields.push_back(static_cast<int>(i));
    if (fields[i].type == 'M') memoFields.push_back(static_cast<int>(i));
  }
  // Composed once, from a map of the label fields and not from a record, as the base to which the
  // text of each record is added.
  const int fixedHeight = EstimateLabelHeightTwips(source.compose(print::FieldMap(data::labelFields())));
  auto mayBeTall = [&](const xbase::Record& rec) {
    // The same measures as EstimateLabelHeightTwips at ten points: 230 twips a line and 5220 / 100
    // = 52.2 characters to it. A field of 200 characters adds 230 * (1 + 3.83), about 1111 twips;
    // a blank field adds nothing.
    constexpr double kLine = 230, kCharsPerLine = kColumnWidthTwips / 100.0;
    double rough = fixedHeight;
    auto addText = [&](size_t n) {
      if (n) rough += kLine * (1 + static_cast<double>(n) / kCharsPerLine);
    };
    for (int f : charFields) addText(text::trimView(rec.raw(f)).size());
    for (int f : memoFields) {
      const std::optional<uint32_t> block = rec.memoBlock(f);
      if (!block || *block == 0 || rec.memoError(f)) continue;
      addText(text::trimView(rec.field(f).str()).size());
    }
    // The threshold is 8640 twips, or 6 inches.
    return rough > 0.6 * kColumnHeightTwips;
  };
  bool composeThis = false;
  std::vector<CheckFinding> found;
  auto compose = [&](const print::RecordFields& r) {
    // The empty string measures 0, so CheckRecord reports no height for a label that was not
    // composed.
    if (!composeThis) return std::string();
    try {
      return source.compose(r);
    } catch (const std::exception& e) {
      // `found` is also the vector CheckRecord is filling at this moment. The push may move its
      // elements, so CheckRecord must not hold a reference or iterator into it across the call.
      found.push_back(
          {r.recno(), "", std::string("the label cannot be composed: ") + e.what(), "", Severity::Error});
      return std::string();
    }
  };
  // Indexed by record number; these start at 1, so slot 0 goes unused.
  std::vector<uint32_t> position(labels.recordCount() + 1, 0);  // record -> its place in the walk
  CollectorRuns runs;
  print::FieldNumbers numbers;
  for (labels.goTop(); !labels.eof(); labels.skip()) {
    xbase::Record rec = labels.current();
    print::RecordView view(rec, &numbers, &data::labelFields());
    if (!criteria.matches(view)) continue;
    // Takes the count before it is raised: the first match gets place 0. Records that do not match
    // also keep 0, but no finding refers to them.
    position[rec.recno()] = result.examined++;
    // Must be set before CheckRecord, since `compose` reads it by reference.
    composeThis = mayBeTall(rec);
    CheckRecord(view, refs, boxes, today, config, compose, found);
    // Only records that met the criteria are added, so a gap means missing from this batch, not
    // from the label file.
    runs.add(view);
  }
  // The findings across records join those of each record, after them, in the walk's order.
  std::vector<CheckFinding> across;
  runs.findings(across);
  // Stable, so that a record's duplicate finding stays ahead of its gap finding.
  std::stable_sort(across.begin(), across.end(), [&](const CheckFinding& a, const CheckFinding& b) {
    return position[a.recno] < position[b.recno];
  });
  std::vector<CheckFinding> merged;
  merged.reserve(found.size() + across.size());
  // Both lists are in walk order. With own findings at places 0, 0, 2 and others at 0, 1, the
  // result is own 0, own 0, other 0, other 1, own 2.
  size_t k = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    const uint32_t at = position[found[i].recno];
    while (k < across.size() && position[across[k].recno] < at) merged.push_back(std::move(across[k++]));
    // The move empties the strings at most; `recno` is a plain integer and can still be compared
    // below.
    merged.push_back(std::move(found[i]));
    // The record's own findings are together; what runs found about it follows them.
    const bool last = i + 1 == found.size() || found[i + 1].recno != found[i].recno;
    while (last && k < across.size() && position[across[k].recno] == at)
      merged.push_back(std::move(across[k++]));
  }
  while (k < across.size()) merged.push_back(std::move(across[k++]));
  found = std::move(merged);
  result.findings = std::move(found);
  return result;
}

long TodayDayNumber() { return Today().firstDay(); }

}  // namespace vx::interchange
