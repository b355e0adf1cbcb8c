// The scientific name and the family paragraph of a label.
#pragma once

#include <string>
#include <string_view>

#include "print/context.h"
#include "print/record_fields.h"

namespace vx::print {

// The name as intermediate text (style markers, "\~" for non-breaking spaces), not yet RTF.
// `style` is the epithet style: "U" underline, "I" italic, "N" none; anything else counts as
// "U". FmtSciName starts the infraspecific part on a new line; FmtSciName2 runs the name on
// with its words bound by non-breaking spaces.
std::string FmtSciName(const RecordFields& labels, std::string_view style = "U");
std::string FmtSciName2(const RecordFields& labels, std::string_view style = "U");
// The name as the specimen label prints it: FmtSciName2 for the configuration's wrap style
// (`sciwrap`) "2", else FmtSciName, in its epithet style (`epifontsty` "U", "I" or "N", else "U").
std::string LabelSciName(const RecordFields& labels, const RecordFields& prtconfig);

// The finished family paragraph (RTF, ending in CR LF), or "" when the record has no family
// code or no family has that code.
std::string FmtFamily(const LabelContext& ctx, double spaceAfter = 0);

}  // namespace vx::print
