// Pictures, frames and the column rule laid out and painted: a barcode's bars land where its
// modules are, a frame keeps the text beside it clear, the rule stands in the gutter.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "barcode/barcode.h"
#include "print/rtf.h"
#include "render/rtf_layout.h"
#include "rtf/rtf_document.h"

namespace vx::render {
namespace {

// Splits the 0 to 255 grey range in the middle, so slight smoothing does not change the answer for
// a black or white module.
bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

TEST(CodeLayout, BarsArePaintedWhereTheModulesAre) {
  if (!barcode::available()) GTEST_SKIP() << "this build has no libzint";
  for (barcode::Kind kind : {barcode::Kind::Code128, barcode::Kind::QR}) {
    SCOPED_TRACE(kind == barcode::Kind::QR ? "QR" : "Code 128");
    const barcode::Symbol s = barcode::encode(kind, "VX-000123");
    ASSERT_TRUE(s.ok());
    const int ppm = 2, rows = 30, moduleTwips = 20;
    const barcode::PixelSize px = barcode::pngSize(s, ppm, rows);
    // Dividing by ppm turns pixels back into modules, quiet zones included, so each module is
    // exactly 20 twips wide: 100 pixels would be 50 modules, or 1000 twips. The sampling below
    // relies on this.
    const int wide = px.width / ppm * moduleTwips, high = px.height / ppm * moduleTwips;
    const std::string rtf = "{\\pard\\keep\\keepn\\sb60\\ql " +
                            print::PictPNG(barcode::pngOf(s, ppm, rows), px.width, px.height, wide, high) +
                            "\\par }";
    RtfLayout l = RtfLayout::fromRtf(rtf);
    l.layout(6000);
    EXPECT_EQ(l.height(), 60 + high);  // the picture alone: no text line under it
    EXPECT_TRUE(l.lines().empty());

    QImage img(6000, 60 + high, QImage::Format_RGB32);  // a pixel a twip
    img.fill(Qt::white);
    {
      // The inner scope ends the painter before any pixel is read back.
      QPainter p(&img);
      l.paint(p, QPointF(0, 0));
    }
    const int q = barcode::quietZone(kind);
    int wrong = 0;
    // Code 128 has the same bars at every height, so one row sampled halfway up is enough. A QR
    // symbol is checked row by row.
    for (int my = 0; my < (kind == barcode::Kind::QR ? s.height : 1); ++my)
      for (int mx = 0; mx < s.width; ++mx) {
        // Aims at the middle of the module, away from its edges. With a quiet zone of 4, module 0
        // is sampled at 4 * 20 + 10 = 90. The 60 added to y is the `\sb60` space above the
        // picture.
        const int x = (mx + q) * moduleTwips + moduleTwips / 2;
        const int y = 60 + (kind == barcode::Kind::QR ? (my + q) * moduleTwips + moduleTwips / 2 : high / 2);
        // Mismatches are counted, so a shifted symbol gives one failure instead of hundreds.
        wrong += dark(img, x, y) != s.dark(mx, my);
      }
    EXPECT_EQ(wrong, 0);
    // The quiet zone stays white.
    for (int x = 0; x < q * moduleTwips - 1; ++x) EXPECT_FALSE(dark(img, x, 60 + high / 2));
  }
}

TEST(CodeLayout, TextBesideAFrameKeepsClearOfIt) {
  if (!barcode::available()) GTEST_SKIP() << "this build has no libzint";
  const barcode::Symbol s = barcode::encode(barcode::Kind::QR, "A. B. Smith 1234");
  const barcode::PixelSize px = barcode::pngSize(s, 1);
  // The frame sits at the right edge of the column, level with its paragraph, 1000 twips wide and
  // with 120 twips kept free towards the text.
  const std::string frame = "{\\pard\\keep\\keepn\\pvpara\\phcol\\posxr\\posy0\\absw1000\\dfrmtxtx120 " +
                            print::PictPNG(barcode::pngOf(s, 1), px.width, px.height, 1000, 1000) + "\\par }";
  // Enough words to fill the lines beside the frame and still run on below it.
  std::string words;
  for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
  RtfLayout l = RtfLayout::fromRtf("{\\pard\\keep\\keepn\\fs20 Heading\\par }" + frame + "{\\pard\\fs20 " +
                                   words + "\\par }");
  l.layout(5220);
  // An ASSERT, since the paragraph indexes 1 and 2 used below depend on it.
  ASSERT_EQ(l.paragraphCount(), 3u);
  const qreal frameTop = l.paragraphTop(1);
  EXPECT_EQ(frameTop, l.paragraphTop(2));  // the frame takes no height in the flow
  int beside = 0, below = 0;
  for (const LineBox& line : l.lines()) {
    if (line.paragraph != 2) continue;
    if (line.rect.top() < frameTop + 1000) {
      ++beside;
      // The limit is 5220 - 1000 - 120 = 4100, with one twip allowed for rounding.
      EXPECT_LE(line.rect.right(), 5220 - 1000 - 120 + 1);
    } else {
      ++below;
    }
  }
  // Without these two counts the test could pass with no line beside the frame or none below it.
  EXPECT_GE(beside, 3);
  EXPECT_GE(below, 1);
  qreal widest = 0;
  for (const LineBox& line : l.lines())
    if (line.paragraph == 2 && line.rect.top() >= frameTop + 1000)
      widest = std::max(widest, line.rect.right());
  EXPECT_GT(widest, 5220 - 1000);  // below the frame the lines have the whole width again

  // A short label is as tall as its frame.
  RtfLayout shortLabel = RtfLayout::fromRtf(frame + "{\\pard\\fs20 x\\par }");
  shortLabel.layout(5220);
  // One line of 10 point text is far lower than 1000 twips, so the height must come from the
  // frame, even though it takes no room in the flow.
  EXPECT_GE(shortLabel.height(), 1000);
}

TEST(CodeLayout, ColumnRuleInTheGutterOnlyWhenAsked) {
  const std::string labels = "{\\pard\\keep\\keepn\\fs20 A label\\par }\r\n{\\pard\\sa80 \\par }\r\n";
  for (bool rule : {false, true}) {
    SCOPED_TRACE(rule ? "rule" : "no rule");
    // The margins leave 12240 - 1440 = 10800 twips. Less the gap of 360, that makes two columns of
    // 5220.
    const std::string doc =
        std::string(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\margt720\\margb720\\margl720\\margr720"
            "\\cols2\\colsx360") +
        (rule ? "\\linebetcol " : " ") + labels + "}";
    LabelSheet sheet(rtf::parse(doc));
    // One pixel stands for 20 twips, so the page becomes about 612 by 792 pixels, while the
    // painter's scale lets the sheet go on drawing in twips.
    const qreal scale = 0.05;
    QImage img(static_cast<int>(12240 * scale), static_cast<int>(15840 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.scale(scale, scale);
      sheet.paintPage(p, 0);
    }
    const int gutter = static_cast<int>(6120 * scale);  // 720 + 5220 + 180
    int inked = 0;
    // Scans about 650 rows well inside the margins. The threshold of 250 also catches a thin rule
    // that smoothing has made pale.
    for (int y = static_cast<int>(2000 * scale); y < static_cast<int>(15000 * scale); ++y)
      inked += qGray(img.pixel(gutter, y)) < 250;
    // About 600 of those rows must be inked. The label is only a line or so high, so the rule has
    // to follow the column and not the text.
    if (rule) EXPECT_GT(inked, static_cast<int>(12000 * scale));
    else EXPECT_EQ(inked, 0);
  }
}

}  // namespace
}  // namespace vx::render
