/*
 * Maps the message-box enumerations to the buttons they show and to fixed English names, by
 * switches over the enumerators. A value outside them, which a cast can produce, falls through to
 * the return after the switch. The names are string literals, so callers never free them.
 */
#include "data/services.h"

namespace vx::data {

std::vector<Button> buttonsOf(Buttons set) {
  switch (set) {
    case Buttons::OK: return {Button::OK};
    case Buttons::OKCancel: return {Button::OK, Button::Cancel};
    case Buttons::AbortRetryIgnore: return {Button::Abort, Button::Retry, Button::Ignore};
    case Buttons::YesNoCancel: return {Button::Yes, Button::No, Button::Cancel};
    case Buttons::YesNo: return {Button::Yes, Button::No};
    case Buttons::RetryCancel: return {Button::Retry, Button::Cancel};
  }
  // Even a value that is no enumerator gives a box one button, so the list is never empty.
  return {Button::OK};
}

const char* nameOf(Button b) {
  switch (b) {
    case Button::OK: return "OK";
    case Button::Cancel: return "Cancel";
    case Button::Abort: return "Abort";
    case Button::Retry: return "Retry";
    case Button::Ignore: return "Ignore";
    case Button::Yes: return "Yes";
    case Button::No: return "No";
  }
  // A visible placeholder and not null, so the result can go straight into a string.
  return "?";
}

const char* nameOf(Buttons set) {
  switch (set) {
    case Buttons::OK: return "OK";
    case Buttons::OKCancel: return "OKCancel";
    case Buttons::AbortRetryIgnore: return "AbortRetryIgnore";
    case Buttons::YesNoCancel: return "YesNoCancel";
    case Buttons::YesNo: return "YesNo";
    case Buttons::RetryCancel: return "RetryCancel";
  }
  return "?";
}

const char* nameOf(Icon icon) {
  switch (icon) {
    case Icon::None: return "None";
    case Icon::Question: return "Question";
    case Icon::Information: return "Information";
    case Icon::Warning: return "Warning";
    case Icon::Error: return "Error";
  }
  return "?";
}

}  // namespace vx::data
