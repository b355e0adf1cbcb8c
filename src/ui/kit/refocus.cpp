/*
 * Puts the refusal off to a zero-delay timer, whose callback tells the message and then refocuses
 * the box if it still exists.
 */
#include "ui/kit/refocus.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vx::kit {

void refuseAndRefocus(QObject* context, QWidget* box, data::MessageBoxes& messages,
                      const std::string& message, bool& suppressLeave) {
  QPointer<QWidget> target(box);
  bool* suppress = &suppressLeave;
  // messages and suppressLeave are held by reference, so both must live as long as context.
  QTimer::singleShot(0, context, [target, &messages, message, suppress] {
    messages.tell(message, "", data::Icon::Error);
    if (!target) return;
    *suppress = true;
    target->setFocus(Qt::OtherFocusReason);
    *suppress = false;
  });
}

}  // namespace vx::kit
