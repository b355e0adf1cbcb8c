// The label documents of the "RTF" type measured and painted by the RTF renderer
// (render/rtf_layout.h), as the work table's rich-text field shows them.
#pragma once

#include <memory>

#include "report/report_painter.h"

namespace vx::report {

std::unique_ptr<DocumentRenderer> rtfDocumentRenderer();

}  // namespace vx::report
