// Text at the Qt boundary. The core holds Windows-1252 bytes; widgets hold QString. What a
// user types is converted back, and a character that 1252 has no byte for is refused rather
// than stored as something else.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace vx::kit {

// Core text (Windows-1252) for a widget.
QString fromCore(const std::string& text);
// A widget's text as core text; nothing when it holds a character that 1252 cannot hold, whose
// UTF-8 form then goes to `badChar`.
std::optional<std::string> toCore(const QString& text, QString* badChar = nullptr);
// The message (core text) that refuses `text` for its first character that 1252 cannot hold.
// The message cannot show that character itself, so it names it by its Unicode number, with
// its position when the text is longer than a few characters.
std::string unstorableCharMessage(const QString& text);

// The core's path strings (UTF-8) to and from QString.
QString fromNativePath(const std::string& path);
std::string toNativePath(const QString& path);

}  // namespace vx::kit
