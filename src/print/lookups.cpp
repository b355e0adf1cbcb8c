#include "print/lookups.h"

#include <optional>
#include <string>

#include "xbase/workarea.h"

namespace vx::print {

namespace {

// The record the nearest seek finds in `order`, or nothing. The controlling order is put back
// afterwards: a look-up on behalf of a label must not change how a page lists the table.
std::optional<xbase::Record> seekIn(xbase::WorkArea& area, std::string_view order, std::string_view key) {
  if (!area.hasOrder(order)) return std::nullopt;
  const std::string previous = area.order();
  area.setOrder(order);
  const bool found = area.seek(key);
  std::optional<xbase::Record> record;
  if (found) record.emplace(area.current());
  if (previous != area.order()) area.setOrder(previous);
  return record;
}

std::string textOf(const xbase::Record& r, std::string_view field) {
  int i = r.table().fieldIndex(field);
  if (i < 0) return {};
  xbase::Value v = r.field(i);
  return v.isChar() ? v.str() : std::string();
}

}  // namespace

FamilyLookup familyLookup(xbase::WorkArea& families) {
  return [&families](std::string_view key) -> std::optional<std::string> {
    std::optional<xbase::Record> r = seekIn(families, "famcode", key);
    if (!r) return std::nullopt;
    return textOf(*r, "family");
  };
}

CountryLookup countryLookup(xbase::WorkArea& countries) {
  return [&countries](std::string_view key) -> std::optional<CountryFormats> {
    std::optional<xbase::Record> r = seekIn(countries, "country", key);
    if (!r) return std::nullopt;
    return CountryFormats{textOf(*r, "statefmt"), textOf(*r, "countyfmt")};
  };
}

}  // namespace vx::print
