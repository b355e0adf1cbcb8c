// Everything one label is composed from: the current label record, the current records of the
// five layout tables, and the two look-ups into the reference tables.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "print/record_fields.h"

namespace vx::print {

// How a country writes its divisions on a label ("*" stands for the name).
struct CountryFormats {
  std::string statefmt;
  std::string countyfmt;
};

// Look-ups by the upper-cased value of the label field (`famcode`, `country`) as the label
// record holds it, padded. A table-backed look-up seeks it in the order `famcode` of
// `families` or `country` of `countries`; the key fields have the widths of the label fields,
// so a hit is an equal key. The family look-up returns the family record's `family` field.
using FamilyLookup = std::function<std::optional<std::string>(std::string_view famcodeKey)>;
using CountryLookup = std::function<std::optional<CountryFormats>(std::string_view countryKey)>;

struct LabelContext {
  const RecordFields& labels;
  const RecordFields& prtconfig;
  const RecordFields& headings;
  const RecordFields& titles;
  const RecordFields& footingspr;
  const RecordFields& footingsin;
  FamilyLookup family;    // empty: no family is ever found
  CountryLookup country;  // empty: no country is ever found
};

}  // namespace vx::print
