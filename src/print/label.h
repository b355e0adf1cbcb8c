// Composition of one specimen label as RTF paragraphs.
#pragma once

#include <string>
#include <string_view>

#include "print/context.h"

namespace vx::print {

// Appends the label's paragraphs (up to 23 blocks, each an RTF group "{\pard ... \par }"
// followed by CR LF, except the annotation) to `text` and returns the whole. Which blocks
// appear and how they look is decided by the current layout records of `ctx`; in the heading,
// title and footing tables record 1 means "none".
std::string LabelRTF(const LabelContext& ctx, std::string_view text = {});

}  // namespace vx::print
