/*
 * Answers whether a point lies in or near a country's box, from a map that load() fills out of the
 * installed table. add() and find() build their key through the same function, so a name stored in
 * one letter case is found in another. A table that is missing or fails while being read gives an
 * empty map with the reason in problem_, and a country without a box accepts any point.
 */
#include "interchange/country_boxes.h"

#include <cmath>
#include <exception>
#include <numbers>

#include "interchange/text.h"
#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace vx::interchange {

namespace {

constexpr double kKmPerDegree = 111.32;  // along a meridian, and along the equator

std::string keyOf(std::string_view country) { return xbase::cp1252::upper(text::trim(country)); }

}  // namespace

bool CountryBox::contains(double lat, double lon, double marginKm) const {
  if (!hasBox) return true;
  const double dLat = marginKm / kKmPerDegree;
  if (lat < minLat - dLat || lat > maxLat + dLat) return false;
  // A degree of longitude shrinks towards the poles; near them any longitude is close.
  const double c =
      std::cos(std::min(89.0, std::max(std::fabs(minLat), std::fabs(maxLat))) * std::numbers::pi / 180.0);
  // The edge farthest from the equator sets the margin, since a degree is shortest there: at
  // latitude 60 the cosine is 0.5, so 10 km become about 0.18 degrees instead of 0.09.
  const double dLon = std::min(180.0, marginKm / (kKmPerDegree * std::max(c, 0.01)));
  // Distances east of the box's western edge, in [0, 360).
  auto eastOf = [](double from, double x) {
    double d = std::fmod(x - from, 360.0);
    return d < 0 ? d + 360.0 : d;
  };
  const double west = minLon - dLon;
  // For a box from 177 to -178 the width is 5: fmod gives -355 and 360 is added. With dLon at 0.1
  // the box starts at 176.9 and is 5.2 wide; longitude -179 lies 4.1 east of that start and is
  // inside.
  const double width = (wraps ? eastOf(minLon, maxLon) : maxLon - minLon) + 2 * dLon;
  return width >= 360.0 || eastOf(west, lon) <= width;
}

// A second entry under the same key replaces the first.
void CountryBoxes::add(std::string_view country, CountryBox box) { byName_[keyOf(country)] = std::move(box); }

const CountryBox* CountryBoxes::find(std::string_view country) const {
  if (text::isBlank(country)) return nullptr;
  auto it = byName_.find(keyOf(country));
  return it == byName_.end() ? nullptr : &it->second;
}

CountryBoxes CountryBoxes::load(const std::filesystem::path& pdataDir) {
  CountryBoxes out;
  const std::optional<std::filesystem::path> file = xbase::findFileNoCase(pdataDir, kCountryBoxTable);
  if (!file) {
    out.problem_ = std::string(kCountryBoxTable) + " is not in " + xbase::pathToUtf8(pdataDir);
    return out;
  }
  try {
    auto t = xbase::Table::open(*file, true);
    const int country = t->requireField("country"), iso2 = t->requireField("iso2"),
              hasBox = t->requireField("hasbox"), minLat = t->requireField("minlat"),
              maxLat = t->requireField("maxlat"), minLon = t->requireField("minlon"),
              maxLon = t->requireField("maxlon"), wraps = t->requireField("wraps");
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      if (t->isDeleted(r)) continue;
      xbase::Record rec = t->record(r);
      auto num = [&](int f) {
        xbase::Value v = rec.field(f);
        return v.isNull() ? 0.0 : v.num();
      };
      auto yes = [&](int f) {
        xbase::Value v = rec.field(f);
        return !v.isNull() && v.logical();
      };
      CountryBox b;
      b.iso2 = text::trim(rec.field(iso2).str());
      b.hasBox = yes(hasBox);
      b.minLat = num(minLat);
      b.maxLat = num(maxLat);
      b.minLon = num(minLon);
      b.maxLon = num(maxLon);
      b.wraps = yes(wraps);
      out.add(rec.field(country).str(), std::move(b));
    }
  } catch (const std::exception& e) {
    // Rows added before the failure are dropped too, so the caller gets the complete set or an
    // empty one.
    out.byName_.clear();
    out.problem_ = e.what();
  }
  return out;
}

}  // namespace vx::interchange
