// Print selection criteria: an ordered list of conditions on label records, all of which a
// record must meet, together with the criteria text that shows them to the user.
//
// A record is always tested against the conditions themselves. The criteria text is for
// showing and passing on only; it is never parsed, so a double quote typed into a value is an
// ordinary character of that value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/record_fields.h"

namespace vx::print {

// What a condition takes from the record.
struct Subject {
  enum class Kind {
    Field,          // labels.<field>
    RecNo,          // RECNO("labels"): the record's number, whatever the index order
    CollNoRangeKey  // UPPER(STR(VAL(labels.collno),12)): the collector-number range key
  };
  Kind kind = Kind::Field;
  std::string field;  // for Kind::Field

  static Subject fieldOf(std::string_view name) { return {Kind::Field, std::string(name)}; }
  static Subject recNo() { return {Kind::RecNo, {}}; }
  static Subject collNoRangeKey() { return {Kind::CollNoRangeKey, {}}; }
  // The field expression as the criteria text writes it.
  std::string expression() const;
};

enum class Comparison { Equal, AtLeast, AtMost, Contains };  // "==" ">=" "<=" "$"

struct Condition {
  Subject subject;
  Comparison comparison = Comparison::Equal;
  std::variant<std::string, double> value;  // upper-cased already when case is ignored
  bool ignoreCase = false;

  bool matches(const RecordFields& record) const;
  std::string text() const;
};

struct Criteria {
  std::vector<Condition> conditions;
  std::string text;

  // No condition at all: the print run prints the current record only.
  bool empty() const { return conditions.empty(); }
  bool matches(const RecordFields& record) const;
};

// Appends a condition unless the value is blank (text) or 0 (number). `joiner` goes between
// the text forms; the conditions themselves are always all required, which is the only joiner
// the Print page uses (".AND.").
Criteria BldPrtCriteria(Criteria criteria, const Subject& subject,
                        const std::variant<std::string, double>& value, Comparison comparison,
                        std::string_view joiner = ".AND.", bool caseSensitive = true);

// The values of the Print page's criteria boxes.
struct CriteriaValues {
  std::string proofed = " ";               // prtCritProofed, 1 character
  std::string set = std::string(10, ' ');  // prtCritSet, 10 characters
  double recNoLow = 1;                     // prtCritRecNoLow
  double recNoHigh = 0;                    // prtCritRecNoHigh: the label file's record count
  std::string collNoLow;                   // prtCritCollNoLow
  std::string collNoHigh;                  // prtCritCollNoHigh
  std::string coll_first;                  // prtCritColl_first, up to 25 characters
  std::string coll_last;                   // prtCritColl_last, up to 150 characters
  std::string locality;                    // prtCritLocality, up to 100 characters
};

// The criteria for the given values. Text values are held as their entry boxes hold them,
// padded with blanks to the box's length (and cut at it), so callers may pass them unpadded.
Criteria PrtCriteria(const CriteriaValues& values);

// The collector-number range key: the number the text begins with, rounded, right-aligned in
// 12 characters ("A12" gives the key of 0, "12a" that of 12).
std::string collNoRangeKey(std::string_view collno);

}  // namespace vx::print
