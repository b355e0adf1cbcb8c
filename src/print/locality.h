// The place paragraph, the coordinates block and the additional-material sentence of a label,
// as intermediate text (style markers of rtf.h), not yet RTF.
#pragma once

#include <string>
#include <string_view>

#include "print/context.h"
#include "print/record_fields.h"
#include "print/rtf.h"

namespace vx::print {

inline const std::string kBold(1, kBoldMarker);

// Divisions (bold with `marker`), locality, elevation, origin, habitat, plant description.
std::string FmtLocHabPD(const LabelContext& ctx, std::string_view marker = kBold);
// Divisions, locality and elevation only.
std::string FmtLoc(const LabelContext& ctx, std::string_view marker = kBold);
// Divisions, locality, elevation, habitat and plant description (never the origin).
std::string FmtPDHabLoc(const LabelContext& ctx, std::string_view marker = kBold);
// Habitat and origin, then the plant description on a line of its own. The marker is unused.
std::string FmtHabOriginPD(const RecordFields& labels, std::string_view marker = kBold);

// UTM, latitude/longitude and survey lines, joined by CR LF.
std::string FmtLocCoord(const RecordFields& labels);
// The field-preservation sentence and the list of additional material.
std::string FmtAddMaterial(const RecordFields& labels, const RecordFields& prtconfig);

// Whether the record's country counts as the United States (a prefix test, any letter case).
bool isUnitedStates(const RecordFields& labels);

}  // namespace vx::print
