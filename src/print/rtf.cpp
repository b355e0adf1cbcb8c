#include "print/rtf.h"

#include <cmath>
#include <cstdint>

namespace vx::print {

namespace {

const std::string_view kCRLF = "\r\n";
const std::string_view kSoftBreak = "\x8d\n";

// Replaces each occurrence of `marker` in turn by `on`, `off`, `on`, ... counted through the
// whole text, so an odd count leaves the style switched on.
std::string toggle(std::string_view s, char marker, std::string_view on, std::string_view off) {
  std::string out;
  out.reserve(s.size() + 16);
  bool next_on = true;
  for (char c : s) {
    if (c == marker) {
      out += next_on ? on : off;
      next_on = !next_on;
    } else {
      out += c;
    }
  }
  return out;
}

// The tag as the note holds it: "AN" becomes "|AN|".
std::string wrapTag(std::string_view tag) {
  if (!tag.empty() && tag.front() == '|') return std::string(tag);
  std::string t = "|";
  t += tag;
  t += '|';
  return t;
}

bool sameCode(std::string_view code, std::string_view want) { return rtrim(code) == want; }

}  // namespace

bool isBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

std::string escapeRTF(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

std::string numText(double n) {
  if (!std::isfinite(n)) return "0";
  return std::to_string(std::llround(n));
}

std::string FmtToRTF(std::string_view text) {
  std::string s = trim(replaceAll(text, "\\", "\\\\"));
  s = trim(replaceAll(s, "{", "\\{"));
  s = trim(replaceAll(s, "}", "\\}"));
  // A non-breaking space is "\~", doubled to "\\~" above; park it so that its tilde is not
  // taken for an italic marker.
  s = replaceAll(s, "\\\\~", "\\\\%");
  s = toggle(s, kBoldMarker, "\\b ", "\\b0 ");
  s = toggle(s, kUnderlineMarker, "\\ul ", "\\ul0 ");
  s = toggle(s, kItalicMarker, "\\i ", "\\i0 ");
  s = replaceAll(s, kCRLF, "\\line ");
  s = replaceAll(s, "\\\\%", "\\~");
  // Two typed backslashes are a forced line break; doubled above they are four.
  s = replaceAll(s, "\\\\\\\\", "\\line ");
  return s;
}

std::string StringConCat(std::string_view text, std::string_view before, std::string_view after) {
  if (isBlank(text)) return {};
  std::string out(before);
  out += trim(text);
  out += after;
  return out;
}

std::string FontSize(double points, std::string_view defaultSize) {
  std::string out = "\\fs";
  if (points > 0) out += numText(points * 2);
  else out += defaultSize;
  return out;
}

std::string FontStyle(std::string_view code) {
  if (sameCode(code, "B")) return std::string(1, kBoldMarker);
  if (sameCode(code, "I")) return std::string(1, kItalicMarker);
  if (sameCode(code, "U")) return std::string(1, kUnderlineMarker);
  return {};
}

std::string RTFAlign(std::string_view code) {
  if (sameCode(code, "L")) return "\\ql";
  if (sameCode(code, "R")) return "\\qr";
  if (sameCode(code, "C")) return "\\qc";
  return {};
}

std::string SpaceBefore(double twips) { return twips > 0 ? "\\sb" + numText(twips) : std::string(); }

std::string SpaceAfter(double twips) { return twips > 0 ? "\\sa" + numText(twips) : std::string(); }

std::string SpacetoNoBreak(std::string_view text) {
  std::string s = replaceAll(trim(text), " ", "\\~");
  // Let a line break before "&" and "and" and after ")" and ",".
  s = replaceAll(s, "\\~&\\~", " &\\~");
  s = replaceAll(s, ")\\~", ") ");
  s = replaceAll(s, "\\~and\\~", " and\\~");
  s = replaceAll(s, ",\\~", ", ");
  return s;
}

std::string NoCRLF(std::string_view text) {
  std::string s(text);
  for (;;) {
    std::string t = replaceAll(s, " \r\n", kCRLF);
    t = replaceAll(t, "\r\n ", kCRLF);
    t = replaceAll(t, " \x8d\n", kSoftBreak);
    t = replaceAll(t, "\x8d\n ", kSoftBreak);
    if (t == s) break;
    s = std::move(t);
  }
  s = replaceAll(s, kSoftBreak, " ");
  s = replaceAll(s, kCRLF, " ");
  return trim(s);
}

std::string PuncNoDup(std::string_view text, std::string_view punctuation) {
  if (text.empty() || punctuation.empty()) return {};
  if (punctuation.front() == text.back()) return std::string(punctuation.substr(1));
  return std::string(punctuation);
}

std::string ExtractFld(std::string_view tag, std::string_view text, int occurrence) {
  const std::string t = wrapTag(tag);
  if (occurrence < 1) return {};
  size_t pos = std::string_view::npos;
  for (size_t from = 0; occurrence > 0; --occurrence) {
    pos = text.find(t, from);
    if (pos == std::string_view::npos) return {};
    from = pos + 1;
  }
  // Tags are four characters; the value follows them.
  const size_t start = pos + 4;
  if (start >= text.size()) return {};
  size_t end = text.find('|', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view value = text.substr(start, end - start);
  if (value.empty()) return {};
  return NoCRLF(trim(value));
}

std::string RmvAFld(std::string_view tag, std::string_view text, std::string_view replacement) {
  const std::string t = wrapTag(tag);
  std::string s(text);
  // After a removal the text that follows starts with "|" or is gone, so no new tag can form
  // across the join: scanning on from the replacement finds exactly what a rescan from the start
  // would, and a replacement that holds the tag cannot loop forever.
  size_t from = 0;
  for (;;) {
    size_t pos = s.find(t, from);
    if (pos == std::string::npos) break;
    size_t end = s.find('|', pos + t.size());
    if (end == std::string::npos) end = s.size();
    s.replace(pos, end - pos, replacement);
    from = pos + replacement.size();
  }
  return s;
}

std::string FreeNote(std::string_view note) {
  std::string s = trim(note);
  for (std::string_view tag : {"|DN|", "|DC|", "|AN|", "|LH|", "|TI|"}) s = RmvAFld(tag, s);
  return trim(s);
}

std::string PictPNG(std::string_view png, int pixelsWide, int pixelsHigh, int twipsWide, int twipsHigh) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "{\\pict\\pngblip\\picw" + std::to_string(pixelsWide) + "\\pich" +
                  std::to_string(pixelsHigh) + "\\picwgoal" + std::to_string(twipsWide) + "\\pichgoal" +
                  std::to_string(twipsHigh);
  s.reserve(s.size() + png.size() * 2 + png.size() / 32 + 4);
  for (size_t i = 0; i < png.size(); ++i) {
    if (i % 64 == 0) s += "\r\n";
    const auto b = static_cast<unsigned char>(png[i]);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s + "}";
}

}  // namespace vx::print
