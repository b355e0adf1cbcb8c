// The checks of the entry screens, apart from the widgets: the family-code check, the family
// name label, the genus filling the family code, the colour marks, the country normalisation
// and the division captions, the region check countyregioncheck and the degree sign.
//
// The look-ups compare upper-cased values and ignore trailing blanks. All but the division
// captions read the reference tables through their indexes without moving them: the Taxa,
// Genera and Families pages open where the user last left them, not where a check looked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/strings.h"
#include "xbase/workarea.h"

namespace vx::labels {

// --- Looking up keys without moving the table ---

// The record of the first key of `order` that equals `value` (upper-case it first where the
// order's key is upper-cased), trailing blanks of both ignored; nothing when there is none, or
// when the table has no such order.
std::optional<uint32_t> findEqualKey(xbase::WorkArea& wa, std::string_view order, std::string_view value);
// The record of the first key of `order` that begins with `prefix` (compared over its length).
std::optional<uint32_t> findKeyPrefix(xbase::WorkArea& wa, std::string_view order, std::string_view prefix);

// `text` blank-padded (or cut) to the width of `field` in `wa`'s table; the text itself when
// the table has no such field.
std::string padToField(const xbase::WorkArea& wa, std::string_view field, std::string_view text);

// Trimmed of blanks, as RTRIM and ALLTRIM do.
using xbase::alltrim;
using xbase::rtrim;

// --- Family code ---

// The seven lines shown when a family code is refused.
extern const char* const kInvalidFamilyCodeMessage;

// A family code may leave its box when it is blank, when its upper-cased form is a family code
// of `families` (its famcode order), or when the box is left because F4 was pressed (the
// letters then open the family pick list at that name).
bool familyCodeAccepted(xbase::WorkArea& families, std::string_view text, bool leftByF4);

// What the family name label shows for a family code: "[" + the family's name, trimmed, + "]",
// or nothing when the code is not in `families`.
std::string familyNameLabel(xbase::WorkArea& families, std::string_view famcode);

// The family code a genus gives (the genus's famapg), or nothing when the genus is blank or not
// in `genera` (its genus order).
std::optional<std::string> famcodeOfGenus(xbase::WorkArea& genera, std::string_view genus);

// --- Colour marks ---

enum class Mark { White, Lavender, Rose, Red };
// Background colours that carry meaning.
struct Rgb {
  int r, g, b;
};
Rgb colourOf(Mark m);

Mark genusMark(xbase::WorkArea& genera, std::string_view genus);
Mark speciesMark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species);
Mark infra1Mark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species,
                std::string_view infra1);
Mark infra2Mark(xbase::WorkArea& taxa, std::string_view genus, std::string_view species,
                std::string_view infra1, std::string_view infra2);

// The reproductive-status codes, as one text in which a value must occur.
inline constexpr const char* kReproStatCodes = "   |FLW|FRT|FF |FLB|FRI|FFI|FBF|FBI|CON|STM|STF|VEG|FER";
// Red when the three-character value (blank-padded) does not occur in kReproStatCodes.
Mark reprostatMark(std::string_view value);

// countyregioncheck: whether a country, state and county go together. Yes without a regions
// table; no for "UNITED STATES" with a blank state or county; yes for any other blank state or
// county; otherwise yes only when `regions` has an entry with this country, state and county.
bool countyregioncheck(xbase::WorkArea* regions, std::string_view country, std::string_view state,
                       std::string_view county);
// Lavender while countyregioncheck answers no.
Mark countyMark(xbase::WorkArea* regions, std::string_view country, std::string_view state,
                std::string_view county);

// --- Place ---

// "United States" for the trimmed texts US, U.S., USA, U.S.A. (in capitals) and, in any
// letter case, UNITED STATES and UNITED STATES OF AMERICA; nothing for anything else.
std::optional<std::string> normalisedCountry(std::string_view country);

struct DivisionCaptions {
  std::string state = "State/Prov.";
  std::string county = "County/Municipio";
};
// The captions of the state and county boxes for a country. Looking the country up leaves
// `countries` on its entry, or on the nearest following one: the Countries page opens there.
DivisionCaptions divisionCaptions(xbase::WorkArea* countries, std::string_view country);

// Every lower-case "o" of a coordinate replaced by the degree sign (byte 176).
std::string withDegreeSigns(std::string text);

}  // namespace vx::labels
