// The RTF text primitives of label composition and the note tags.
//
// Label text is built in two stages. The formatters first write an intermediate plain text in
// which three single characters stand for styles (byte 127 bold, "^" underline, "~" italic,
// each toggling on and off in turn), "\~" stands for a non-breaking space and a typed pair of
// backslashes for a line break; FmtToRTF then turns that text into RTF character content.
// Everything here is a pure function of Windows-1252 text: no table is read, nothing fails.
//
// "Blank" means empty or only spaces, tabs, CR and LF; "trim" removes spaces only, never tabs or
// line breaks. The two differ on purpose: a memo that ends in CR LF is not blank, and its line
// break survives trimming.
#pragma once

#include <string>
#include <string_view>

#include "xbase/strings.h"

namespace vx::print {

// The style marker characters of intermediate text.
inline constexpr char kBoldMarker = '\x7f';
inline constexpr char kUnderlineMarker = '^';
inline constexpr char kItalicMarker = '~';
// The non-breaking space of intermediate text (and of RTF).
inline constexpr std::string_view kNoBreak = "\\~";

bool isBlank(std::string_view s);
// The xBase rules of xbase/strings.h.
inline std::string trim(std::string_view s) { return xbase::alltrim(s); }  // leading and trailing spaces
using xbase::ltrim;
using xbase::rtrim;
// Every occurrence of `from`, scanning left to right without overlap (as STRTRAN does).
inline std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  return xbase::strtran(s, from, to);
}
// A record's own value written into RTF as plain characters: backslash and braces escaped,
// nothing else touched (no style markers, no line breaks interpreted).
std::string escapeRTF(std::string_view s);

std::string FmtToRTF(std::string_view text);
std::string StringConCat(std::string_view text, std::string_view before, std::string_view after);
std::string FontSize(double points, std::string_view defaultSize);
std::string FontStyle(std::string_view code);
std::string RTFAlign(std::string_view code);
std::string SpaceBefore(double twips);
std::string SpaceAfter(double twips);
std::string SpacetoNoBreak(std::string_view text);
std::string NoCRLF(std::string_view text);
std::string PuncNoDup(std::string_view text, std::string_view punctuation);

// Note tags: "|AN|" and the like at the end of a note; a tag given as "AN" is wrapped in bars.
// The value runs to the next "|" or to the end of the text.
std::string ExtractFld(std::string_view tag, std::string_view text, int occurrence = 1);
std::string RmvAFld(std::string_view tag, std::string_view text, std::string_view replacement = "");
// The note as it prints in the notes paragraph: the trimmed note without its |DN|, |DC|, |AN|,
// |LH| and |TI| values, trimmed again. Other tags stay and print as typed.
std::string FreeNote(std::string_view note);

// A PNG picture as an RTF group: "{\pict\pngblip\picwN\pichN\picwgoalN\pichgoalN" and the
// bytes in hexadecimal, 128 digits to a line (CR LF between lines), then "}". The size in
// pixels is the image's; the goal size, in twips, is how large it prints.
std::string PictPNG(std::string_view png, int pixelsWide, int pixelsHigh, int twipsWide, int twipsHigh);

// A whole number as the label's control words write it (rounded half away from zero).
std::string numText(double n);

}  // namespace vx::print
