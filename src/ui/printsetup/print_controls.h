// The boxes of the Print page's layout panels and what each one edits: the table, the field and
// the entry rule. One table, so that the page binds, refreshes and stores every box alike and a
// test can go through them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::printsetup {

// How a box takes what is typed.
enum class Entry {
  Digits,   // digits only, up to `length` of them
  OneChar,  // any single character
  UpTo,     // any text, up to `length` characters
  Memo,     // a multi-line editor on a memo field
  Check,    // a check box on a logical field
};

struct LayoutControl {
  const char* name;   // object name in pgprint.ui
  const char* alias;  // headings, titles, footingspr, footingsin, prtconfig
  const char* field;
  Entry entry;
  int length = 0;  // for Digits and UpTo
};

// Every bound control of the five layout panels, panel by panel, in tab order.
const std::vector<LayoutControl>& layoutControls();

// The number a numeric field gets from the text of its box: the number the text begins with
// (blanks skipped, an optional sign, digits, a decimal point), 0 when it begins with none, as
// VAL() reads it. Boxes that only limit the length ("up to 3 characters") on numeric fields
// can hold anything, and "12a" must not become an error.
double numberOfText(std::string_view text);

// The text a numeric field shows: whole numbers without a decimal part.
std::string textOfNumber(double n);

// The report button's choice: the name the configuration stores for a chosen report
// definition file (its name without the directory, lower-cased, ".frx" removed). Nothing when
// the file does not end in ".frx" (in any letter case): no other file is a report definition.
std::optional<std::string> reportNameOf(std::string_view path);

// The warning of the two "set" print buttons, exactly as shown (a CR, no LF, between its two
// sentences' groups).
std::string printWarningText();
inline constexpr const char* kPrintWarningTitle = "Print Warning";

// "Record # (1 - N)", or "Record # (0 - 0)" for an empty file.
std::string recordRangeCaption(uint32_t records);

}  // namespace vx::printsetup
