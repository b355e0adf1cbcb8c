// The RTF layout, checked through the laid-out lines: where each paragraph's lines begin and
// end, their spacing, borders, tab stops and styles, for the worked example of the label
// composer and for the other label blocks; escapes shown as text; damaged input.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <string>
#include <vector>

#include "print/label.h"
#include "print/print_fixture.h"
#include "print/print_run.h"
#include "render/rtf_layout.h"

namespace vx::render {
namespace {

const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n";

// A label document as the "RTF" report type stores one: header, paragraphs, " }".
std::string labelDocument(const std::vector<std::string>& paragraphs) {
  std::string s = kHeader;
  for (const auto& p : paragraphs) s += p + "\r\n";
  return s + " }";
}

// The column of the two-column file (US Letter, half-inch margins, 360 between the columns),
// plus the right indent every label paragraph carries in a label document.
constexpr qreal kColumn = 5220;
constexpr qreal kWidth = kColumn + 3480;
constexpr qreal kTol = 1.0;

std::vector<LineBox> linesOf(const RtfLayout& l, size_t paragraph) {
  std::vector<LineBox> out;
  for (const LineBox& b : l.lines())
    if (b.paragraph == static_cast<int>(paragraph)) out.push_back(b);
  return out;
}

qreal textHeight(const RtfLayout& l, size_t paragraph) {
  qreal h = 0;
  for (const LineBox& b : linesOf(l, paragraph)) h += b.rect.height();
  return h;
}

// Sum of the paragraphs' own heights, which must add up to the layout's.
void expectStacked(const RtfLayout& l) {
  qreal y = 0;
  for (size_t i = 0; i < l.paragraphCount(); ++i) {
    EXPECT_NEAR(l.paragraphTop(i), y, kTol) << "paragraph " << i;
    y += l.paragraphHeight(i);
  }
  EXPECT_NEAR(l.height(), y, kTol);
}

// The worked example as the "RTF" report type stores it: the program's header, the label's
// paragraphs as the composer writes them, " }".
std::string workedExampleDocument() {
  return print::RTFHeader() + print::LabelRTF(print::testing::workedExample().context()) + " }";
}

TEST(RtfLayout, WorkedExampleLines) {
  RtfLayout l = RtfLayout::fromRtf(workedExampleDocument());
  l.layout(kWidth);
  ASSERT_EQ(l.paragraphCount(), 12u);
  expectStacked(l);
  const qreal textRight = kWidth - 3480;

  // Each paragraph: its lines' texts, where its lines begin (x of the first and of the others)
  // or, for the centred and tabbed ones, where they end or centre.
  enum Check { LeftX, Centred, RightEdge };
  struct Want {
    std::vector<std::string> lines;  // empty: only the count > 1 is checked
    Check check;
    qreal x, xNext;
  };
  const std::vector<Want> want = {
      {{"HERBARIUM OF THE EXAMPLE COLLEGE"}, Centred, textRight / 2, 0},
      {{"PLANTS OF OHIO"}, Centred, textRight / 2, 0},
      {{"Fagaceae"}, LeftX, 0, 0},
      {{"Quercus alba Aa"}, LeftX, 0, 0},  // \fi-288\li288: the first line at 0
      {{"Keyed with the regional flora.\u2028", "det. C. D. Jones, 2019"}, LeftX, 288, 288},
      {{}, LeftX, 0, 0},  // wraps; every line at the margin
      {{"Lat. 40.12 N  Long. 83.05 W   Datum: WGS84"}, LeftX, 0, 0},
      {{"A. B. Smith # 1234\t12 May 2019"}, RightEdge, 5045, 0},  // the date at the right tab
      {{"with E. F. Brown"}, LeftX, 288, 288},
      {{"Common in the area."}, LeftX, 0, 0},
      {{"Common name: white oak"}, LeftX, 0, 0},
      {{"Additional material: photographs."}, LeftX, 0, 0},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("paragraph " + std::to_string(i + 1));
    const std::vector<LineBox> lines = linesOf(l, i);
    ASSERT_FALSE(lines.empty());
    if (want[i].lines.empty()) {
      EXPECT_GT(lines.size(), 1u);
    } else {
      ASSERT_EQ(lines.size(), want[i].lines.size());
      for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].text.toStdString(), QString::fromUtf8(want[i].lines[k]).toStdString());
    }
    for (size_t k = 0; k < lines.size(); ++k) {
      const QRectF& r = lines[k].rect;
      EXPECT_LE(r.right(), textRight + kTol);
      switch (want[i].check) {
        case LeftX: EXPECT_NEAR(r.left(), k == 0 ? want[i].x : want[i].xNext, kTol); break;
        case Centred: EXPECT_NEAR(r.center().x(), want[i].x, kTol); break;
        case RightEdge: EXPECT_NEAR(r.right(), want[i].x, 20); break;  // within the glyphs' side bearing
      }
    }
  }

  // Spacing: the title's 60 twips after, the determination's 80, the place's 60; none after
  // the scientific name.
  struct Spacing {
    size_t paragraph;
    qreal after;
  };
  for (const Spacing& s : std::vector<Spacing>{{1, 60}, {3, 0}, {4, 80}, {5, 60}, {6, 60}, {7, 0}})
    EXPECT_NEAR(l.paragraphHeight(s.paragraph) - textHeight(l, s.paragraph), s.after, kTol) << s.paragraph;

  // Sizes: the 12-point title's line is 1.2 times the 10-point heading's.
  EXPECT_NEAR(linesOf(l, 1)[0].rect.height() / linesOf(l, 0)[0].rect.height(), 1.2, 0.02);

  // Styles at positions of the laid-out text.
  struct Style {
    size_t paragraph;
    std::string at;  // the text whose first character is checked
    bool bold, underline;
  };
  for (const Style& s : std::vector<Style>{{0, "HERBARIUM", true, false},
                                           {3, "Quercus", true, true},
                                           {3, " alba", true, false},
                                           {3, "alba", true, true},
                                           {3, "Aa", true, false},
                                           {5, "FRANKLIN", true, false},
                                           {5, "Along", false, false},
                                           {7, "A. B.", false, false}}) {
    const int pos = l.paragraphText(s.paragraph).indexOf(QString::fromStdString(s.at));
    ASSERT_GE(pos, 0) << s.at;
    const rtf::CharFormat f = l.formatAt(s.paragraph, static_cast<size_t>(pos));
    EXPECT_EQ(f.bold, s.bold) << s.at;
    EXPECT_EQ(f.underline, s.underline) << s.at;
  }
}

// The label blocks the worked example does not show: annotation (hanging indent), heading with
// shading and a line below, the long collector form (date at a tab past \ri5040), a project
// paragraph with lines above and below, footings with a line above, right-aligned.
TEST(RtfLayout, LabelBlocks) {
  const std::string longText =
      "Annotation that is long enough to wrap over at least two lines of the label column, so that "
      "the hanging indent shows on the second line.";
  RtfLayout l = RtfLayout::fromRtf(labelDocument({
      "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa80\\fs20 " + longText + "\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrb\\brdrs\\brdrw15\\brsp40\\fs20\\qc\\chshdng1000 \\b HEAD\\b0 "
      "\\chshdng0\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ A. B. Smith and many more collectors # 1234\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri5040\\tqr\\tx5045\\tab 12 May 2019\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\sa60\\brdrt\\brdrs\\brdrw10\\brdrb\\brdrs\\brdrw20\\qc\\fs20 "
      "Project\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrt\\brdrs\\brdrw30\\brsp20\\fs16\\qr\\sb120\\sa40 Footing\\par }",
  }));
  l.layout(kWidth);
  ASSERT_EQ(l.paragraphCount(), 6u);
  expectStacked(l);

  const std::vector<LineBox> annotation = linesOf(l, 0);
  ASSERT_GE(annotation.size(), 2u);
  EXPECT_NEAR(annotation[0].rect.left(), 0, kTol);
  for (size_t k = 1; k < annotation.size(); ++k) EXPECT_NEAR(annotation[k].rect.left(), 288, kTol);

  // Extra height: borders (width + distance), spaces before and after.
  struct Extra {
    size_t paragraph;
    qreal extra;
  };
  for (const Extra& e : std::vector<Extra>{
           {0, 80}, {1, 15 + 40}, {2, 0}, {3, 0}, {4, 60 + 10 + 20 + 60}, {5, 120 + 30 + 20 + 40}})
    EXPECT_NEAR(l.paragraphHeight(e.paragraph) - textHeight(l, e.paragraph), e.extra, kTol) << e.paragraph;

  // The date line keeps one line although \ri5040 leaves 180 twips: it ends at the tab.
  const std::vector<LineBox> date = linesOf(l, 3);
  ASSERT_EQ(date.size(), 1u);
  EXPECT_NEAR(date[0].rect.right(), 5045, 20);
  // The footing is right-aligned, 8 points.
  const std::vector<LineBox> footing = linesOf(l, 5);
  ASSERT_EQ(footing.size(), 1u);
  EXPECT_NEAR(footing[0].rect.right(), kColumn, 20);
  EXPECT_EQ(l.formatAt(5, 0).halfPoints, 16);
  EXPECT_EQ(l.formatAt(1, 0).shading, 1000);

  // Painted: the shading is grey behind the heading, the line below it black across the text
  // width, and nothing at all right of the text width.
  QImage img(static_cast<int>(kWidth / 10), static_cast<int>(l.height() / 10) + 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.scale(0.1, 0.1);
    l.paint(p, QPointF(0, 0));
  }
  auto pixel = [&](qreal x, qreal y) {
    return QColor(img.pixel(static_cast<int>(x / 10), static_cast<int>(y / 10)));
  };
  const LineBox head = linesOf(l, 1)[0];
  const QColor shade = pixel(head.rect.left() + 5, head.rect.top() + 20);
  EXPECT_LT(shade.lightness(), 250);
  EXPECT_GT(shade.lightness(), 150);
  const qreal lineY = head.rect.bottom() + 40 + 7.5;
  EXPECT_LT(pixel(100, lineY).lightness(), 128);
  EXPECT_LT(pixel(kColumn - 100, lineY).lightness(), 128);
  for (int y = 0; y < img.height(); ++y)
    for (int x = static_cast<int>(kColumn / 10) + 2; x < img.width(); ++x)
      ASSERT_EQ(QColor(img.pixel(x, y)), QColor(Qt::white)) << "painted at " << x * 10 << "," << y * 10;
}

// Tab stops count from the column's edge, whatever the left indent; a right tab ends its text
// there, a left tab begins it there.
TEST(RtfLayout, TabStopsFromTheColumnEdge) {
  struct Case {
    std::string controls;
    bool right;  // check the line's right edge (else where the text after the tab begins)
    qreal at;
  };
  for (const Case& c : std::vector<Case>{{"\\li0\\tqr\\tx5045", true, 5045},
                                         {"\\li1000\\tqr\\tx3000", true, 3000},
                                         {"\\li288\\fi0\\tqr\\tx5045", true, 5045},
                                         {"\\li1000\\tx3000", false, 3000},
                                         {"\\li0\\tx2000", false, 2000}}) {
    RtfLayout l = RtfLayout::fromRtf("{\\pard" + c.controls + " a\\tab b\\par }");
    l.layout(kColumn);
    ASSERT_EQ(l.lines().size(), 1u) << c.controls;
    const QRectF r = l.lines()[0].rect;
    if (c.right) {
      EXPECT_NEAR(r.right(), c.at, 20) << c.controls;
    } else {
      // "b" is the last character: the line ends one glyph after the stop.
      EXPECT_GT(r.right(), c.at) << c.controls;
      EXPECT_LT(r.right(), c.at + 150) << c.controls;
    }
  }
}

TEST(RtfLayout, EscapesShowAsText) {
  RtfLayout l = RtfLayout::fromRtf(labelDocument({
      "{\\pard\\fi0\\li0 a\\\\b \\{c\\} caf\\'e9 \\'b0 x\\~y\\par }",
  }));
  l.layout(kWidth);
  ASSERT_EQ(l.paragraphCount(), 1u);
  EXPECT_EQ(l.paragraphText(0), QString::fromUtf8("a\\b {c} café ° x\u00A0y"));
  ASSERT_EQ(l.lines().size(), 1u);
  EXPECT_EQ(l.lines()[0].text, QString::fromUtf8("a\\b {c} café ° x\u00A0y"));
}

// A no-break space holds two words together where a plain space lets the line break.
TEST(RtfLayout, NoBreakSpaceKeepsWordsTogether) {
  RtfLayout plain = RtfLayout::fromRtf("{\\pard Aaaaaa Bbbbbb Cccccc\\par }");
  RtfLayout bound = RtfLayout::fromRtf("{\\pard Aaaaaa Bbbbbb\\~Cccccc\\par }");
  // Room for about two words.
  plain.layout(1500);
  bound.layout(1500);
  ASSERT_GE(plain.lines().size(), 2u);
  EXPECT_EQ(plain.lines().back().text, "Cccccc");
  EXPECT_EQ(bound.lines().back().text, QString::fromUtf8("Bbbbbb\u00A0Cccccc"));
}

// Damaged or hostile input lays out and paints without a fault, in bounded lines.
TEST(RtfLayout, DamagedInput) {
  std::vector<std::string> inputs = {
      "",
      "{\\rtf1",
      "}}}}{{{{\\par",
      "{\\rtf1{\\pard\\li-99999999\\ri99999999\\fi-5000 text that has no room at all\\par}}",
      "{\\rtf1{\\pard\\fs99999 huge\\par}{\\pard\\fs0 zero\\par}}",
      "{\\rtf1{\\pard\\brdrt\\brdrw99999\\brsp99999\\sb99999\\sa99999 x\\par}}",
      "{\\rtf1{\\pard\\tqr\\tx999999\\tab\\tab\\tab x\\par}}",
      std::string(5000, '{') + "deep" + std::string(10, '}'),
  };
  std::mt19937 rng(7);
  const std::string alphabet = "{}\\ab0123456789-'~*\r\n parlinetabfslirifitx";
  for (int i = 0; i < 30; ++i) {
    std::string s = "{\\rtf1";
    for (int k = 0; k < 400; ++k) s += alphabet[rng() % alphabet.size()];
    inputs.push_back(s);
  }
  QImage img(200, 200, QImage::Format_RGB32);
  for (const std::string& in : inputs) {
    RtfLayout l = RtfLayout::fromRtf(in);
    for (qreal w : {0.0, -100.0, 50.0, 8700.0}) {
      l.layout(w);
      EXPECT_GE(l.height(), 0);
      EXPECT_LT(l.lines().size(), in.size() + 10);
      QPainter p(&img);
      p.scale(0.01, 0.01);
      l.paint(p, QPointF(0, 0));
    }
  }
}

}  // namespace
}  // namespace vx::render
