// The countries' ISO 3166-1 codes and bounding boxes, from the installed table vxcountrybox.dbf
// (built from Natural Earth's 1:50m countries, see pdata/PROVENANCE.md): the Darwin Core export
// takes countryCode from it, the check before printing tests coordinates against the boxes.
//
// A box is the extent of all the country's land in degrees (WGS84). Five countries (Fiji,
// Kiribati, New Zealand, Russia, the United States) reach across the antimeridian: their box
// has minLon > maxLon and runs east from minLon across 180° to maxLon. Countries are found by
// the name a label record gives them (the names of the countries table), letter case and
// trailing blanks ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vx::interchange {

struct CountryBox {
  std::string iso2;
  bool hasBox = false;
  double minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
  bool wraps = false;  // across the antimeridian

  // Whether the point lies in the box widened by `marginKm` on every side.
  bool contains(double lat, double lon, double marginKm) const;
};

inline constexpr const char* kCountryBoxTable = "vxcountrybox.dbf";
// The margin of the coordinate test: Natural Earth's 1:50m coast cuts off small islands and
// headlands by a few kilometres.
inline constexpr double kCountryBoxMarginKm = 10.0;

class CountryBoxes {
 public:
  CountryBoxes() = default;
  // The table in the program-data directory `pdataDir`; an empty set when it is missing or
  // cannot be read (the checks that need it are then left out, `problem()` says why).
  static CountryBoxes load(const std::filesystem::path& pdataDir);

  void add(std::string_view country, CountryBox box);
  const CountryBox* find(std::string_view country) const;
  bool empty() const { return byName_.empty(); }
  const std::string& problem() const { return problem_; }

 private:
  std::unordered_map<std::string, CountryBox> byName_;
  std::string problem_;
};

}  // namespace vx::interchange
