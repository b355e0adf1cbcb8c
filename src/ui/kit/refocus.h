// A box that refuses the text it is being left with keeps the focus: the pages of the main form
// all do it the same way.
#pragma once

#include <string>

#include "data/services.h"

class QObject;
class QWidget;

namespace vx::kit {

// Once the focus change under way is over, tells `message` (stop icon) and puts the focus back
// on `box`. `suppressLeave` is true while the focus returns, so that the page's own check on
// leaving a box does not run for that move. Nothing happens after `context` is gone.
void refuseAndRefocus(QObject* context, QWidget* box, data::MessageBoxes& messages,
                      const std::string& message, bool& suppressLeave);

}  // namespace vx::kit
