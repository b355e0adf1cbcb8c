// The check of a batch before printing: what is wrong with the label records that meet the
// print criteria, as a list the curator can act on, one finding per line: record number,
// field, what is wrong, the value. Nothing is changed and nothing is refused: printing goes on
// whatever the check says.
//
// What is looked at, for each record:
//   names     genus not in the genera list; genus and species not in the taxa list; family
//             code blank or not in the family list; the genus's family in the genera list
//             not the record's family code (nor the code's alternative: Compositae 403* for
//             Asteraceae 403 is the same family);
//   numbers   the same collector (first and last name) and number on two records; gaps in
//             a collector's run of plain numbers (notes, not errors);
//   places    country not in the countries table; a state or county not in the regions
//             table where the regions table has that country's states (or that state's
//             counties); coordinates that do not parse, lie beyond ±90/±180, or, read with
//             their hemisphere letters, lie more than 10 km outside the country's box
//             (country_boxes.h); coordinates without a hemisphere;
//   dates     a collection date that does not parse or lies in the future; a determination
//             dated before the collection;
//   labels    a label taller than a column of the two-column file (it would be split), and
//             fields the label will not print because the print configuration leaves them
//             out (common names with "print common names" off; a material flag whose
//             configured text is blank).
// Reference lists are compared in capitals, trailing blanks ignored, as the entry page does.
// Text is Windows-1252, as the record holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interchange/country_boxes.h"
#include "print/criteria.h"
#include "print/record_fields.h"
#include "xbase/workarea.h"

namespace vx::interchange {

enum class Severity { Error, Warning, Note };
const char* nameOf(Severity s);  // "error", "warning", "note"

struct CheckFinding {
  uint32_t recno = 0;
  std::string field;    // the label field, lower case ("genus", "latcoord")
  std::string problem;  // what is wrong, a sentence without a full stop
  std::string value;    // the value it is about, trimmed
  Severity severity = Severity::Warning;
};

// The reference lists the checks compare with, read once from the open tables.
struct CheckReferences {
  std::unordered_map<std::string, std::string> generaFamily;  // GENUS -> FAMAPG
  std::unordered_set<std::string> taxa;                       // GENUS + '\x1f' + SPECIES
  std::unordered_set<std::string> families;                   // FAMCODE
  std::unordered_map<std::string, std::string> familyAlt;     // FAMCODE -> ALTFAMCODE (403* -> 403)
  std::unordered_set<std::string> countries;                  // COUNTRY
  std::unordered_set<std::string> regionCountries;            // countries with states listed
  std::unordered_set<std::string> regionStates;               // COUNTRY + '\x1f' + STATE
  std::unordered_set<std::string> statesWithCounties;         // the same, where counties are listed
  std::unordered_set<std::string> regionCounties;             // COUNTRY '\x1f' STATE '\x1f' COUNTY
  bool haveGenera = false, haveTaxa = false, haveFamilies = false, haveCountries = false;

  // From `genera`, `taxa`, `families`, `countries` and `regions` where they are open; a list
  // whose table is not open is not checked against.
  static CheckReferences fromTables(xbase::WorkAreas& areas);
};

// The page the labels are set on: Letter, the two-column file's half-inch margins and its
// quarter-inch gap between the columns, in twips.
inline constexpr int kColumnWidthTwips = (12240 - 2 * 720 - 360) / 2;
inline constexpr int kColumnHeightTwips = 15840 - 2 * 720;

// The height a label's RTF takes in a column, estimated from its paragraphs: their font sizes,
// the space before and after them and an average Arial character width of half the font
// size. A word processor's answer may differ by a line or two.
int EstimateLabelHeightTwips(std::string_view rtf);

// The checks of one record that need no other record. `today` is a day number (DayNumber).
// `compose`, when given, composes the record's label for the height test; `prtconfig` is the
// current print configuration record (null: the layout checks are left out).
void CheckRecord(const print::RecordFields& label, const CheckReferences& refs, const CountryBoxes& boxes,
                 long today, const print::RecordFields* prtconfig,
                 const std::function<std::string(const print::RecordFields&)>& compose,
                 std::vector<CheckFinding>& out);

// The checks across records: the same collector and number twice, gaps in a collector's runs.
class CollectorRuns {
 public:
  void add(const print::RecordFields& label);
  void findings(std::vector<CheckFinding>& out) const;

 private:
  struct Number {
    long value;
    uint32_t recno;
  };
  std::unordered_map<std::string, std::vector<Number>> runs_;  // by COLLECTOR
  std::unordered_map<std::string, uint32_t> firstOf_;          // COLLECTOR + NUMBER
  std::vector<CheckFinding> duplicates_;
};

struct CheckResult {
  uint32_t examined = 0;               // records that met the criteria
  std::vector<CheckFinding> findings;  // in the order of the records in the active order
  std::string note;                    // a check that could not be made, or ""
};

// The whole check over the records of `labels` that meet `criteria`, in the active order,
// with the current print configuration and layout records. `pdataDir` holds vxcountrybox.dbf.
// The label file is left on the record it was on.
CheckResult CheckLabels(xbase::WorkAreas& areas, const print::Criteria& criteria, const std::string& pdataDir,
                        long today);

// Today's day number, for CheckLabels.
long TodayDayNumber();

}  // namespace vx::interchange
