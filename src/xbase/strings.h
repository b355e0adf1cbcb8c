// The text rules of the xBase language, on Windows-1252 bytes, for the expression engine and
// every module that applies them to stored text:
//   - RTRIM, LTRIM and ALLTRIM take blanks (spaces) only: a TAB, a line end or a NUL is data;
//   - STRTRAN replaces every occurrence from the left, never inside a replacement just made,
//     and an empty search text leaves the text as it is;
//   - UPPER and LOWER are the 1252 letter case of cp1252.h. The ASCII case below is for names
//     (fields, tags, file extensions), which FoxPro folds in A-Z alone, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace vx::xbase {

inline std::string_view rtrimView(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}
inline std::string_view ltrimView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}
inline std::string_view alltrimView(std::string_view s) { return ltrimView(rtrimView(s)); }

inline std::string rtrim(std::string_view s) { return std::string(rtrimView(s)); }
inline std::string ltrim(std::string_view s) { return std::string(ltrimView(s)); }
inline std::string alltrim(std::string_view s) { return std::string(alltrimView(s)); }

// Empty or blanks only.
inline bool isBlankText(std::string_view s) { return rtrimView(s).empty(); }

inline std::string strtran(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (size_t hit = s.find(from); hit != std::string_view::npos; hit = s.find(from, pos)) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}
inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}
inline bool hasLowerAscii(std::string_view s) {
  for (char c : s)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

}  // namespace vx::xbase
