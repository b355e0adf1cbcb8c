#include "print/label_code.h"

#include <algorithm>
#include <cmath>

#include "barcode/barcode.h"
#include "print/print_run.h"
#include "print/rtf.h"

namespace vx::print {

namespace {

constexpr double kTwipsPerMm = 1440.0 / 25.4;

int roundTwips(double t) { return static_cast<int>(std::lround(t)); }

}  // namespace

std::string CodeText(const RecordFields& label) {
  if (label.has("catalogno")) {
    const std::string catalogue = trim(label.text("catalogno"));
    if (!catalogue.empty()) return catalogue;
  }
  const std::string name = trim(trim(label.text("coll_first")) + " " + trim(label.text("coll_last")));
  const std::string number = trim(label.text("collno"));
  return trim(name + " " + number);
}

CodePlace codePlace(const RecordFields& prtconfig) {
  if (!prtconfig.has("codekind")) return CodePlace::None;
  const std::string kind = rtrim(prtconfig.text("codekind"));
  if (kind != "C" && kind != "Q") return CodePlace::None;
  return rtrim(prtconfig.text("codepos")) == "R" ? CodePlace::Right : CodePlace::Below;
}

std::string CodeParagraph(const LabelContext& ctx) {
  const RecordFields& cfg = ctx.prtconfig;
  const CodePlace place = codePlace(cfg);
  if (place == CodePlace::None) return {};
  const std::string text = CodeText(ctx.labels);
  if (text.empty()) return {};
  const barcode::Kind kind = rtrim(cfg.text("codekind")) == "Q" ? barcode::Kind::QR : barcode::Kind::Code128;

  double moduleMm = cfg.number("codemodule") / 100.0;
  if (moduleMm < 0.1) moduleMm = 0.33;
  double heightMm = cfg.number("codeheight");
  if (heightMm < 3) heightMm = 10;

  const std::string start = place == CodePlace::Right
                                ? std::string("{\\pard\\keep\\keepn\\pvpara\\phcol\\posxr\\posy0\\absw")
                                : std::string("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\qc ");
  const barcode::Symbol symbol = barcode::encode(kind, text);
  if (!symbol.ok()) {
    // Nothing is lost: the text the code would carry is printed instead.
    if (place == CodePlace::Right)
      return start + std::to_string(kCodeMaxTwips / 3) + "\\dfrmtxtx120\\qr\\fs16 " + escapeRTF(text) +
             "\\par }\r\n";
    return start + "\\fs16 " + escapeRTF(text) + "\\par }\r\n";
  }

  // The picture at the configured module size, or narrower when it would not fit the column.
  const int quiet = barcode::quietZone(kind);
  const int modulesWide = symbol.width + 2 * quiet;
  // Beside the text a code takes at most half the column.
  const double widest = place == CodePlace::Right ? kCodeMaxTwips / 2.0 : kCodeMaxTwips;
  double moduleTwips = moduleMm * kTwipsPerMm;
  moduleTwips = std::min(moduleTwips, widest / modulesWide);
  // About 600 pixels to the inch (2.4 twips a pixel), so the picture stays sharp when a word
  // processor prints it at its size.
  const int pixelsPerModule = std::clamp(static_cast<int>(std::lround(moduleTwips / 2.4)), 1, 16);
  // A Code 128 picture's rows are all alike: it needs no more of them than its pixels are
  // wide, however high the bars print (its pixels need not be square).
  const double heightTwips = heightMm * kTwipsPerMm;
  const int barRows =
      kind == barcode::Kind::Code128
          ? std::max(1, static_cast<int>(std::lround(heightTwips / moduleTwips / pixelsPerModule)))
          : 1;
  const std::string png = barcode::pngOf(symbol, pixelsPerModule, barRows);
  const barcode::PixelSize px = barcode::pngSize(symbol, pixelsPerModule, barRows);
  if (png.empty()) return start + "\\fs16 " + escapeRTF(text) + "\\par }\r\n";
  const int wide = roundTwips(px.width * moduleTwips / pixelsPerModule);
  const int high = kind == barcode::Kind::Code128 ? roundTwips(heightTwips)
                                                  : roundTwips(px.height * moduleTwips / pixelsPerModule);
  const std::string picture = PictPNG(png, px.width, px.height, wide, high);
  if (place == CodePlace::Right)
    return start + std::to_string(wide) + "\\dfrmtxtx120 " + picture + "\\par }\r\n";
  return start + picture + "\\par }\r\n";
}

SheetMarks sheetMarksOf(const RecordFields& prtconfig) {
  SheetMarks m;
  m.cutMarks = prtconfig.has("cutmarks") && prtconfig.logical("cutmarks");
  m.columnRule = prtconfig.has("colrule") && prtconfig.logical("colrule");
  return m;
}

std::string twoColumnLine(const SheetMarks& marks) {
  std::string line = kTwoColumnLine;
  if (marks.columnRule) line.insert(line.size() - 1, "\\linebetcol");
  return line;
}

std::string labelSeparator(const SheetMarks& marks) {
  if (!marks.cutMarks) return kLabelSeparator;
  return "{\\pard\\sa80\\tqr\\tx" + std::to_string(kCodeMaxTwips) + "\\fs16 \\emdash\\tab\\emdash\\par }";
}

}  // namespace vx::print
