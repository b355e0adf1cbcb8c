// Windows-1252 text: letter case as FoxPro applies it under code page 1252, and conversion
// to and from UTF-8 for the screens and JSON output. Text inside the core stays 1252 bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vx::xbase::cp1252 {

char toUpper(char c);
char toLower(char c);
bool isAlpha(char c);  // A-Z, a-z and the accented letters of 1252
bool isDigit(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// In place, for callers that build keys in a buffer they reuse.
void upperInPlace(char* p, size_t n);
void lowerInPlace(char* p, size_t n);

std::string toUtf8(std::string_view s);
// nullopt when the text holds a character that 1252 cannot represent (or invalid UTF-8);
// `badChar`, when given, receives the first such character as UTF-8.
std::optional<std::string> fromUtf8(std::string_view s, std::string* badChar = nullptr);

}  // namespace vx::xbase::cp1252
