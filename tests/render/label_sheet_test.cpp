// The label sheet: labels found by their \keepn chains, placed whole in two columns from page
// to page, a label taller than a column broken at a line; painted only inside its columns;
// and written as PDF.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/rtf_layout.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace vx::render {
namespace {

// A two-column file as the print run writes it; label i has lines[i] one-line paragraphs.
std::string twoColumnFile(const std::vector<int>& lines) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
      "\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n"
      "\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 ";
  for (size_t i = 0; i < lines.size(); ++i) {
    for (int k = 0; k < lines[i]; ++k)
      s += "{\\pard\\keep\\keepn\\fi0\\li0\\sa20 Label " + std::to_string(i + 1) + " line " +
           std::to_string(k + 1) + "\\par }\r\n";
    s += "{\\pard\\sa80 \\par }\r\n";
  }
  return s + "}";
}

constexpr qreal kTop = 720, kBottom = 15840 - 720;

// Every piece lies in its column and below the one before; the labels come in order, each whole
// in one column unless it is taller than a column; a label that moved on did not fit where it
// would have gone.
void checkSheet(const LabelSheet& sheet, size_t labels) {
  ASSERT_EQ(sheet.labelCount(), labels);
  const auto& ps = sheet.placements();
  ASSERT_FALSE(ps.empty());
  const qreal colH = kBottom - kTop;
  std::map<std::pair<int, int>, qreal> bottom;  // (page, column) -> lowest y used
  for (size_t i = 0; i < ps.size(); ++i) {
    const Placement& p = ps[i];
    SCOPED_TRACE("piece " + std::to_string(i) + " of label " + std::to_string(p.label));
    if (i > 0) {
      EXPECT_GE(p.label, ps[i - 1].label);
      EXPECT_LE(p.label, ps[i - 1].label + 1);
      EXPECT_GE(std::make_pair(p.page, p.column), std::make_pair(ps[i - 1].page, ps[i - 1].column));
    }
    EXPECT_NEAR(p.at.x(), p.column == 0 ? 720 : 720 + 5220 + 360, 0.5);
    const auto key = std::make_pair(p.page, p.column);
    const qreal top = bottom.count(key) ? bottom[key] : kTop;
    EXPECT_NEAR(p.at.y(), top, 0.5);
    bottom[key] = p.at.y() + (p.toY - p.fromY);
    // Within the column, but for the space after a label's last paragraph (80 twips).
    EXPECT_LE(p.at.y() + (p.toY - p.fromY), kBottom + 80 + 0.5);
    const bool whole = p.fromY == 0 && (i + 1 == ps.size() || ps[i + 1].label != p.label);
    if (!whole) {
      EXPECT_GT(p.toY - p.fromY, 0);
    }
    if (!whole && p.fromY == 0) {
      // Only a label taller than a column is broken.
      RtfLayout l(sheet.document(), sheet.labelParagraphs(p.label).first,
                  sheet.labelParagraphs(p.label).second);
      l.layout(sheet.columnWidth());
      EXPECT_GT(l.height() - 80, colH);
    }
  }
}

TEST(LabelSheet, LabelsGoWholeIntoTwoColumns) {
  // Labels of 3 to 17 lines: many do not fit the rest of a column.
  std::vector<int> lines;
  for (int i = 0; i < 120; ++i) lines.push_back(3 + (i * 7) % 15);
  LabelSheet sheet(rtf::parse(twoColumnFile(lines)));
  checkSheet(sheet, lines.size());
  EXPECT_EQ(sheet.placements().size(), lines.size());  // none broken
  EXPECT_GT(sheet.pageCount(), 2);
  EXPECT_EQ(sheet.pageSize(), QSizeF(12240, 15840));
  EXPECT_NEAR(sheet.columnWidth(), 5220, 0.5);
  // A label that begins a new column did not fit under the one before.
  const auto& ps = sheet.placements();
  for (size_t i = 1; i < ps.size(); ++i) {
    if (ps[i].column == ps[i - 1].column && ps[i].page == ps[i - 1].page) continue;
    const qreal used = ps[i - 1].at.y() + ps[i - 1].toY;
    EXPECT_GT(used + ps[i].toY - 80, kBottom) << "label " << i << " would have fitted";
  }
  // labelsOn agrees with the placements, and every label is on exactly one column.
  size_t total = 0;
  for (int p = 0; p < sheet.pageCount(); ++p)
    for (int c = 0; c < 2; ++c) total += sheet.labelsOn(p, c).size();
  EXPECT_EQ(total, lines.size());
}

TEST(LabelSheet, OnlyALabelTallerThanAColumnBreaks) {
  LabelSheet sheet(rtf::parse(twoColumnFile({4, 150, 4})));
  checkSheet(sheet, 3);
  const auto& ps = sheet.placements();
  std::vector<Placement> tall;
  for (const Placement& p : ps)
    if (p.label == 1) tall.push_back(p);
  ASSERT_GE(tall.size(), 2u);
  // It begins right under the first label; its pieces follow on without a gap or overlap, each
  // cut at the foot of a line.
  EXPECT_EQ(tall[0].page, 0);
  EXPECT_EQ(tall[0].column, 0);
  RtfLayout l(sheet.document(), sheet.labelParagraphs(1).first, sheet.labelParagraphs(1).second);
  l.layout(sheet.columnWidth());
  for (size_t i = 0; i < tall.size(); ++i) {
    if (i > 0) {
      EXPECT_DOUBLE_EQ(tall[i].fromY, tall[i - 1].toY);
    }
    if (i + 1 < tall.size()) {
      bool atLine = false;
      for (const LineBox& b : l.lines()) atLine = atLine || std::abs(b.rect.bottom() - tall[i].toY) < 0.01;
      EXPECT_TRUE(atLine) << "piece " << i << " cut inside a line";
    }
  }
  EXPECT_DOUBLE_EQ(tall.back().toY, l.height());
}

TEST(LabelSheet, OtherPaperAndDamagedPage) {
  std::vector<int> lines(60, 8);
  const rtf::Document doc = rtf::parse(twoColumnFile(lines));
  rtf::PageSetup a4 = doc.page;
  a4.paperWidth = 11906;
  a4.paperHeight = 16838;
  LabelSheet letter(doc), onA4(doc, LabelSheet::Options{a4});
  EXPECT_EQ(onA4.pageSize(), QSizeF(11906, 16838));
  EXPECT_NEAR(onA4.columnWidth(), (11906 - 1440 - 360) / 2.0, 0.5);
  EXPECT_EQ(onA4.labelCount(), letter.labelCount());

  // Margins wider than the paper, a column count of 0: still a sheet, with a usable column.
  rtf::PageSetup bad = doc.page;
  bad.marginLeft = bad.marginRight = 90000;
  bad.marginTop = 100000;
  bad.columns = 0;
  LabelSheet odd(doc, LabelSheet::Options{bad});
  EXPECT_GE(odd.columnWidth(), 1440);
  EXPECT_GE(odd.pageCount(), 1);
  // A file that never ends its \keepn chain: cut into labels of at most 1,000 paragraphs.
  std::string chain = "{\\rtf1 ";
  for (int i = 0; i < 2500; ++i) chain += "{\\pard\\keepn x\\par }";
  LabelSheet endless(rtf::parse(chain + "}"));
  ASSERT_EQ(endless.labelCount(), 3u);
  EXPECT_EQ(endless.labelParagraphs(1), std::make_pair(size_t{1000}, size_t{2000}));
  // An empty document is one empty page.
  LabelSheet empty(rtf::parse(""));
  EXPECT_EQ(empty.pageCount(), 1);
  EXPECT_EQ(empty.labelCount(), 0u);
}

// Painted pages show ink only inside the two columns: nothing in the margins or the gutter.
TEST(LabelSheet, PaintsInsideTheColumns) {
  std::vector<int> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(2 + i % 9);
  lines.push_back(120);
  LabelSheet sheet(rtf::parse(twoColumnFile(lines)));
  const qreal scale = 0.05;  // 72 dpi
  for (int page = 0; page < sheet.pageCount(); ++page) {
    QImage img(static_cast<int>(12240 * scale), static_cast<int>(15840 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.scale(scale, scale);
      sheet.paintPage(p, page);
    }
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        if (QColor(img.pixel(x, y)) == QColor(Qt::white)) continue;
        ++ink;
        const qreal tx = x / scale, ty = y / scale;
        const bool inColumn =
            (tx >= 720 - 40 && tx <= 720 + 5220 + 40) || (tx >= 6300 - 40 && tx <= 11520 + 40);
        ASSERT_TRUE(inColumn && ty >= 720 - 40 && ty <= kBottom + 80)
            << "page " << page << " ink at " << tx << "," << ty;
      }
    EXPECT_GT(ink, 0) << "page " << page;
  }
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LabelSheetPdf, WritesAndReplacesOnlyWhenWhole) {
  vxtest::TempDir tmp;
  const fs::path dir = tmp.path();
  const rtf::Document doc = rtf::parse(twoColumnFile(std::vector<int>(30, 6)));
  const fs::path pdf = dir / "labels.pdf";

  PdfOptions options;
  options.title = "Labels of sample";
  PdfResult r = writeLabelSheetPdf(doc, pdf.string(), options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.labels, 30u);
  const std::string bytes = readAll(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("/FontFile2"), std::string::npos) << "fonts embedded";

  // Stopped half-way: the earlier file stays as it was, and no temporary file is left.
  int calls = 0;
  options.progress = [&](int done, int) {
    ++calls;
    return done < 1;
  };
  r = writeLabelSheetPdf(rtf::parse(twoColumnFile(std::vector<int>(300, 6))), pdf.string(), options);
  EXPECT_FALSE(r.ok);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(readAll(pdf), bytes);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);

  // A directory that does not exist: an error naming the file.
  r = writeLabelSheetPdf(doc, (dir / "no" / "such" / "x.pdf").string(), PdfOptions{});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("x.pdf"), std::string::npos);
}

}  // namespace
}  // namespace vx::render
