/*
 * Ties the boxes of the layout panels to a table, a field and an entry rule, and converts between
 * box text, numbers, file names and captions. A numeric field makes a round trip here:
 * textOfNumber gives the text to show, and numberOfText reads back what was typed. The table of
 * boxes is built once and then only read. The other functions keep no state, so they can be called
 * in any order, and nothing here touches a widget or a record.
 */
#include "ui/printsetup/print_controls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx::printsetup {

// A field name alone does not identify a row: "fontsize" occurs under headings, titles, footingspr
// and footingsin, so lookups need the alias as well. The entry rule also differs between panels
// for the same field name; "spaceafter" takes up to 3 characters of any kind in headings but only
// digits in titles. Rows without a length leave it at 0, which is no limit to apply, as their
// entry rule does not use it.
const std::vector<LayoutControl>& layoutControls() {
  using E = Entry;
  // Built on the first call and never changed afterwards, so references and pointers to its rows
  // stay good until the program ends. Adding rows at run time could move them and break such
  // pointers.
  static const std::vector<LayoutControl> controls = {
      // Headings.
      {"edtHeader", "headings", "header", E::Memo},
      {"txtHeadFontsize", "headings", "fontsize", E::Digits, 2},
      {"txtHeadFontstyle", "headings", "fontstyle", E::OneChar},
      {"txtHeadSpaceafter", "headings", "spaceafter", E::UpTo, 3},
      {"txtHeadAlign", "headings", "align", E::OneChar},
      {"txtHeadSeplinewn", "headings", "seplinewn", E::Digits, 2},
      {"txtHeadSeplinesp", "headings", "seplinesp", E::Digits, 2},
      {"txtHeadShading", "headings", "shading", E::Digits, 4},
      // Titles.
      {"edtTitle", "titles", "title", E::Memo},
      {"edtAltTitle", "titles", "alttitle", E::Memo},
      {"txtTitleFontsize", "titles", "fontsize", E::Digits, 2},
      {"txtTitleFontstyle", "titles", "fontstyle", E::OneChar},
      {"txtTitleAlign", "titles", "align", E::OneChar},
      {"txtTitleSpacebefor", "titles", "spacebefor", E::Digits, 3},
      {"txtTitleSpaceafter", "titles", "spaceafter", E::Digits, 3},
      // Project footings.
      {"edtFootPrFooter", "footingspr", "footer", E::Memo},
      {"txtFootPrFontsize", "footingspr", "fontsize", E::Digits, 2},
      {"txtFootPrFontstyle", "footingspr", "fontstyle", E::OneChar},
      {"txtFootPrAlign", "footingspr", "align", E::OneChar},
      {"txtFootPrSpacebefor", "footingspr", "spacebefor", E::Digits, 3},
      {"txtFootPrSpaceafter", "footingspr", "spaceafter", E::Digits, 3},
      {"txtFootPrSeplinewn", "footingspr", "seplinewn", E::UpTo, 2},
      {"txtFootPrSeplinesp", "footingspr", "seplinesp", E::UpTo, 2},
      // Institution footings: no space after on this panel.
      {"edtFootInFooter", "footingsin", "footer", E::Memo},
      {"txtFootInFontsize", "footingsin", "fontsize", E::UpTo, 2},
      {"txtFootInFontstyle", "footingsin", "fontstyle", E::OneChar},
      {"txtFootInAlign", "footingsin", "align", E::OneChar},
      {"txtFootInSpacebefor", "footingsin", "spacebefor", E::UpTo, 3},
      {"txtFootInSeplinewn", "footingsin", "seplinewn", E::UpTo, 2},
      {"txtFootInSeplinesp", "footingsin", "seplinesp", E::UpTo, 2},
      // Print configuration, group by group.
      {"COLLPREFIX", "prtconfig", "collprefix", E::UpTo, 10},
      {"WITHPREFIX", "prtconfig", "withprefix", E::UpTo, 10},
      {"CNUMPREFIX", "prtconfig", "cnumprefix", E::UpTo, 10},
      {"CNUMNONE", "prtconfig", "cnumnone", E::UpTo, 20},
      {"COLLRSTYLE", "prtconfig", "collrstyle", E::OneChar},
      {"DETPREFIX", "prtconfig", "detprefix", E::UpTo, 10},
      {"GEOUNCPFX", "prtconfig", "geouncpfx", E::UpTo, 20},
      {"FAMPREFIX", "prtconfig", "famprefix", E::UpTo, 2},
      {"FAMSUFFIX", "prtconfig", "famsuffix", E::UpTo, 2},
      {"FAMALIGN", "prtconfig", "famalign", E::OneChar},
      {"FAMPOS", "prtconfig", "fampos", E::OneChar},
      {"FFONTSIZE", "prtconfig", "ffontsize", E::Digits, 2},
      {"TAXFONTSTY", "prtconfig", "taxfontsty", E::OneChar},
      {"EPIFONTSTY", "prtconfig", "epifontsty", E::OneChar},
      {"SCIWRAP", "prtconfig", "sciwrap", E::OneChar},
      {"FIELDALC", "prtconfig", "fieldalc", E::UpTo, 50},
      {"PHOTOS", "prtconfig", "photos", E::UpTo, 50},
      {"DNA", "prtconfig", "dna", E::UpTo, 50},
      {"SPIRIT", "prtconfig", "spirit", E::UpTo, 50},
      {"WOOD", "prtconfig", "wood", E::UpTo, 50},
      {"LIVING", "prtconfig", "living", E::UpTo, 50},
      {"ADDMATER", "prtconfig", "addmater", E::UpTo, 50},
      {"ADDSEPARAT", "prtconfig", "addseparat", E::UpTo, 2},
      {"ANCESTPOS", "prtconfig", "ancestpos", E::OneChar},
      {"COMPREFIX", "prtconfig", "comprefix", E::UpTo, 20},
      {"COM2PREFIX", "prtconfig", "com2prefix", E::UpTo, 20},
      {"PRTCOMMON", "prtconfig", "prtcommon", E::Check},
      {"NFONTSIZE", "prtconfig", "nfontsize", E::Digits, 2},
      {"NSPBEFORE", "prtconfig", "nspbefore", E::UpTo, 3},
      {"CODEKIND", "prtconfig", "codekind", E::OneChar},
      {"CODEPOS", "prtconfig", "codepos", E::OneChar},
      {"CODEMODULE", "prtconfig", "codemodule", E::Digits, 3},
      {"CODEHEIGHT", "prtconfig", "codeheight", E::Digits, 2},
      {"CUTMARKS", "prtconfig", "cutmarks", E::Check},
      {"COLRULE", "prtconfig", "colrule", E::Check},
      {"PROJFSIZE", "prtconfig", "projfsize", E::Digits, 2},
      {"PROJSTYLE", "prtconfig", "projstyle", E::OneChar},
      {"PROJALIGN", "prtconfig", "projalign", E::OneChar},
      {"PROJPOS", "prtconfig", "projpos", E::OneChar},
      {"PROJSPBEF", "prtconfig", "projspbef", E::Digits, 3},
      {"PROJSPAFT", "prtconfig", "projspaft", E::Digits, 3},
      {"PROJSEPLAW", "prtconfig", "projseplaw", E::Digits, 2},
      {"PROJSEPLBW", "prtconfig", "projseplbw", E::Digits, 2},
  };
  return controls;
}

// Finds the longest numeric beginning by hand and gives only that piece to strtod. For " -3.5cm",
// i stops at 1, j runs to 5 and the result is -3.5; "12a" gives 12 and "abc" gives 0.
double numberOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t j = i;
  if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
  bool digit = false, point = false;
  // A second decimal point ends the number, so "1.2.3" is read as 1.2.
  for (; j < text.size(); ++j) {
    if (text[j] >= '0' && text[j] <= '9') digit = true;
    else if (text[j] == '.' && !point) point = true;
    else break;
  }
  // A sign or a point without a digit, such as "-" or ".", counts as no number.
  if (!digit) return 0;
  // The cut matters: strtod given the whole text would also accept exponents, so "1e5" would
  // become 100000 instead of 1. The copy into a string supplies the terminating zero that a
  // string_view does not promise.
  return std::strtod(std::string(text.substr(i, j - i)).c_str(), nullptr);
}

std::string textOfNumber(double n) {
  char buf[64];
  // Whole numbers below 1e15 are written out in full, so 1000000 shows as "1000000" and not as
  // "1e+06", which numberOfText would read back as 1.
  if (n == std::floor(n) && std::fabs(n) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", n);
  else std::snprintf(buf, sizeof buf, "%g", n);
  return buf;
}

std::optional<std::string> reportNameOf(std::string_view path) {
  // Both separators are looked for, whichever comes last, so paths in either style work; a path
  // without one is taken as the name itself.
  const size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Only A to Z are changed, independent of the locale; other bytes, accented letters among them,
  // stay as they are. Lower-casing before the comparison is what lets ".FRX" match.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The length test must come first: for a name shorter than 4 characters the subtraction would
  // wrap around and compare would throw. It also turns down a bare ".frx", which would leave an
  // empty name. "C:\Rep\Label.FRX" passes and gives "label".
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".frx") != 0) return std::nullopt;
  return name.substr(0, name.size() - 4);
}

std::string printWarningText() {
  return "Printing many labels (50 or 100+) can be slow on some computers. You can cancel now and reset the number "
         "of labels to print via the record number or collection number ranges.\r"
         "While labels are formating you will only see an hour glass. A print preview will appear once the labels "
         "are formatting and you may cancel at that time also.";
}

std::string recordRangeCaption(uint32_t records) {
  // Only the lower bound depends on the count being zero: 0 gives "Record # (0 - 0)", 250 gives
  // "Record # (1 - 250)".
  return "Record # (" + std::string(records == 0 ? "0 - " : "1 - ") + std::to_string(records) + ")";
}

}  // namespace vx::printsetup
