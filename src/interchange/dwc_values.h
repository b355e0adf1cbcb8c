// Reading the free-text place and date fields of a label record as numbers and calendar dates:
// what the Darwin Core export writes as decimalLatitude, eventDate and minimumElevationInMeters,
// and what the check before printing tests. Nothing here guesses: a text that can be read two
// ways, or only with a guess (an unsigned coordinate with no hemisphere, a two-digit year, an
// elevation without a unit), is not read.
//
// Coordinates (`latcoord`/`longcoord` with `latns`/`longew`) accepted:
//   decimal degrees          29.5   29.5°   -82.25
//   degrees, decimal minutes 29°30.5'   29 30.5
//   degrees, minutes, secs   29°30'15"   29°30'15.5''   29 30 15   29:30:15
// the degree sign (byte 176), "d", "º" or a blank between degrees and minutes; "'" or "’"
// after minutes; '"', "''" or "”" after seconds. A hemisphere letter may also stand before
// or after the number (N29.5, 29.5N; W, E, S and the DOS files' "O" for west), where it must
// agree with the hemisphere field when both are given. Minutes and seconds are below 60, and
// degrees are whole when minutes follow. A minus sign with an S or W letter says the same
// twice and is taken; with N or E it contradicts the letter and is refused.
//
// Dates (`datecoll`, `detdate`): 1998-05-12, 1998-05, 1998; 12 May 1998, 12 May, 1998,
// May 12, 1998, 12-May-1998, May 1998; 12 V 1998 (Roman month, the herbaria's custom);
// 5/12/1998 (month/day/year, as this program writes dates); 12.5.1998 (day.month.year).
// Month names and their three-letter abbreviations in English, letter case ignored, a full
// stop after an abbreviation allowed. Years have four digits. Ranges are not read.
//
// Elevations (`elevstr`): a number or a range (500-1000, 500 to 1000), thousands with ","
// (1,200), an optional "ca."/"c."/"about"/"approx.", and a unit: m, m., meters, metres, ft,
// ft., feet or "'" (feet). Without a unit nothing is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::interchange {

enum class CoordStatus {
  Blank,         // nothing entered
  Parsed,        // `degrees` holds the value, signed by its hemisphere
  NoHemisphere,  // a number, but neither a sign nor a hemisphere says which side
  Unreadable,    // not one of the accepted forms
  OutOfRange,    // read, but beyond 90 (latitude) or 180 (longitude)
};

struct Coordinate {
  CoordStatus status = CoordStatus::Blank;
  double degrees = 0;             // signed decimal degrees when Parsed or OutOfRange
  bool hemisphereLetter = false;  // the side came from a letter (field or text), not a sign
};

// `text` is the stored coordinate (Windows-1252), `hemisphere` the hemisphere field.
Coordinate ParseCoordinate(std::string_view text, std::string_view hemisphere, bool latitude);

struct PartialDate {
  int year = 0;
  int month = 0;  // 0: not known
  int day = 0;    // 0: not known
  bool valid() const { return year != 0; }
  // 1998-05-12, 1998-05 or 1998.
  std::string iso() const;
  // Day numbers of the first and the last day the date may mean, for comparisons.
  long firstDay() const;
  long lastDay() const;
};

// Nothing when the text is blank or not one of the accepted forms.
std::optional<PartialDate> ParseDate(std::string_view text);

// A day number from year, month and day (proleptic Gregorian), as PartialDate uses.
long DayNumber(int year, int month, int day);
// Today's date by the computer's clock and time zone.
PartialDate Today();

struct Elevation {
  double minMeters = 0;
  double maxMeters = 0;  // equal to minMeters for a single value
};

std::optional<Elevation> ParseElevation(std::string_view text);

// A number for a Darwin Core column: up to `decimals` places, no trailing zeros, "." always.
std::string DecimalText(double v, int decimals);

}  // namespace vx::interchange
