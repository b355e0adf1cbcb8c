// How the combined fields of a DOS label record (".vxb") are split into the separate fields of
// the current label record. Pure text functions: the conversion (dos_convert.h) applies them.
#pragma once

#include <string>
#include <string_view>

namespace vx::interchange {

// The DOS elevation text has fixed positions: 1-5 the elevation, 6-10 a second number (a
// range, or a "+" tolerance), 11 the unit letter, 12 a qualifier ("?" or "c"). Returns the
// readable elevation ("ca. 1,000 ft.", "500-1,000 m.", "?500 ±50 ft."), or "" when the unit
// position is blank. A text shorter than 12 characters counts as padded with blanks.
std::string ElevConv(std::string_view elevstr, bool separators);

// The coordinate text with a "$" between latitude and longitude, or "" when it cannot be split
// (no letter after a digit, a trailing hemisphere letter with nothing after it, more than one
// "." or degree sign in a part).
std::string SplitLatLong(std::string_view s);

// `infrainfo`: rank, epithet and authors in one text.
struct InfraParts {
  std::string rank1, infra1, infra1auth, infra2auth;
};
// Blank input gives four blanks. "^" and "~" (style markers) are removed first. A text without
// a blank and shorter than 23 characters is the epithet.
InfraParts SplitInfraInfo(std::string_view infrainfo);

// Where `locacoord` goes: latitude and longitude with their hemisphere letters, or, for a
// township and range or anything that cannot be read as coordinates, `str`. Works on the
// trimmed text: a padded "12N" must not split.
struct CoordParts {
  std::string latcoord, latns, longcoord, longew, str;
};
CoordParts DistributeLocaCoord(std::string_view locacoord);

// The whole collector name split at its last blank (the last but one when the name carries
// ", Jr." or ", III"). A name without such a blank goes whole to `coll_last`.
struct CollectorParts {
  std::string coll_first, coll_last;
};
CollectorParts SplitCollector(std::string_view collector);

}  // namespace vx::interchange
