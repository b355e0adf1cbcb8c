// What a print configuration may add to the labels besides their text: a barcode or QR code on
// each label, and on the sheet of the two-column file a rule between the columns and cut marks
// between the labels.
//
// The configuration's fields (all absent from files of earlier versions, whose labels stay as
// they were):
//   codekind   C(1)  "C" Code 128, "Q" QR code, anything else no code
//   codepos    C(1)  "R" at the label's right, beside its first lines; anything else below the
//                    institution footing, centred
//   codemodule N(3)  the module (narrowest bar, or one square of a QR code) in hundredths of a
//                    millimetre; below 10 counts as 33 (0.33 mm)
//   codeheight N(2)  the height of a Code 128 barcode's bars in millimetres; below 3 counts as 10
//   cutmarks   L     short marks at both edges of a column between two labels
//   colrule    L     a thin rule between the two columns
//
// The code carries the label's catalogue number (`catalogno`); when that is blank or the file
// has no such field, the collector's name and number ("A. B. Smith 1234"); with neither, the
// label has no code.
#pragma once

#include <string>

#include "print/context.h"

namespace vx::print {

// The text a label's code carries (Windows-1252), empty for none.
std::string CodeText(const RecordFields& label);

// Where the configured code goes; None when the configuration asks for no code.
enum class CodePlace { None, Below, Right };
CodePlace codePlace(const RecordFields& prtconfig);

// The code of a label as an RTF paragraph ending in CR LF, empty when the configuration asks
// for none or the label has nothing to carry. A text the kind cannot carry (too long, a
// character Code 128 lacks) prints as text in its place, so the label still shows it.
// Below: "{\pard\keep\keepn\fi0\li0\ri3480\sb60\qc " + picture + "\par }".
// Right: a frame at the column's right edge, text flowing beside it:
// "{\pard\keep\keepn\pvpara\phcol\posxr\posy0\absw" + width + "\dfrmtxtx120 " +
// picture + "\par }".
std::string CodeParagraph(const LabelContext& ctx);

// The widest a code is printed, in twips: a column of the two-column file (Letter paper,
// half-inch margins, a quarter inch between the columns), or half of it at the label's right. A
// wider code is drawn with narrower modules to fit.
inline constexpr int kCodeMaxTwips = 5220;

// The sheet's marks of a configuration.
struct SheetMarks {
  bool cutMarks = false;
  bool columnRule = false;
};
SheetMarks sheetMarksOf(const RecordFields& prtconfig);

// The two-column file's section line with the column rule (\linebetcol) when asked for.
std::string twoColumnLine(const SheetMarks& marks);
// The paragraph between two labels, with the cut marks when asked for: short dashes at both
// edges of the column (a right tab at the column's width).
std::string labelSeparator(const SheetMarks& marks);

}  // namespace vx::print
