// Determination labels laid out in their grid: a long name wraps inside its cell and the slip
// still fits, every label stays inside its own cell (a label too tall for one is cut off at its
// foot, never spilling into the next), page after page; and the PDF.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "print/annotation.h"
#include "print/print_fixture.h"
#include "render/label_grid.h"
#include "support/test_support.h"

namespace vx::render {
namespace {

namespace fs = std::filesystem;
using print::AnnotationGrid;
using print::AnnotationKind;

GridPage pageOf(const AnnotationGrid& g) { return gridPageOf(g); }

print::testing::Composition longName() {
  print::testing::Composition c;
  c.heading = print::FieldMap().setRecno(2);
  c.heading.set("header", "HERBARIUM OF THE EXAMPLE COLLEGE").set("fontstyle", "B");
  c.label.set("genus", "Symphyotrichum").set("species", "novae-angliae").set("authority", "(L.) G. L. Nesom");
  c.label.set("rank1", "var.").set("infra1", "novae-angliae").set("infra1auth", "(L.) G. L. Nesom");
  c.label.set("rank2", "f.").set("infra2", "roseum").set("infra2auth", "(Desf.) Britton, Sterns & Poggenb.");
  c.label.set("det", "Guy L. Nesom and Theodore M. Barkley").set("detdate", "12 September 2019");
  return c;
}

TEST(AnnotationLayout, ALongNameWrapsInsideTheCellAndTheSlipFits) {
  const AnnotationGrid g;
  const print::testing::Composition c = longName();
  RtfLayout l = RtfLayout::fromRtf(print::AnnotationRTF(c.context(), AnnotationKind::Det, g));
  l.layout(g.textWidth());
  ASSERT_EQ(l.paragraphCount(), 4u);  // the date on a line of its own
  int nameLines = 0;
  for (const LineBox& line : l.lines()) {
    EXPECT_LE(line.rect.right(), g.textWidth() + 1) << line.text.toStdString();
    if (line.paragraph == 1) ++nameLines;
  }
  EXPECT_GE(nameLines, 3);
  // The determiner's line whole, and the date whole, at the right edge below it.
  ASSERT_EQ(l.lines().size(), static_cast<size_t>(nameLines) + 3);
  const LineBox& who = l.lines()[l.lines().size() - 2];
  const LineBox& date = l.lines().back();
  EXPECT_EQ(who.text, QStringLiteral("Det. Guy L. Nesom and Theodore M. Barkley"));
  EXPECT_EQ(date.text, QStringLiteral("12 September 2019"));
  EXPECT_GT(date.rect.right(), g.textWidth() - 60);
  // Heading, a name of three lines, the determiner and the date fit the cell.
  EXPECT_LE(l.height(), g.cellHeight - g.paddingTop);
}

// Ink on a painted page, at 72 dots per inch: which cells hold any, and none outside a cell.
std::vector<int> inkedCells(const std::vector<std::string>& labels, const GridPage& grid, int page) {
  const qreal scale = 0.05;
  QImage img(static_cast<int>(grid.paperWidth * scale), static_cast<int>(grid.paperHeight * scale),
             QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.scale(scale, scale);
    paintGridPage(p, labels, grid, page);
  }
  std::vector<int> cells(static_cast<size_t>(grid.perPage()), 0);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (QColor(img.pixel(x, y)) == QColor(Qt::white)) continue;
      const qreal tx = (x + 0.5) / scale - grid.marginLeft, ty = (y + 0.5) / scale - grid.marginTop;
      // Cut lines lie on the cells' edges: a pixel's worth either side belongs to the grid.
      const qreal slack = 1 / scale;
      EXPECT_TRUE(tx >= -slack && ty >= -slack && tx <= grid.columns * grid.cellWidth + slack &&
                  ty <= grid.rows * grid.cellHeight + slack)
          << "ink outside the grid at " << tx << "," << ty;
      // Ink away from the edges is a label's text: it counts for its cell.
      const qreal cx = std::fmod(tx, grid.cellWidth), cy = std::fmod(ty, grid.cellHeight);
      if (tx < 0 || ty < 0 || cx < 2 * slack || cy < 2 * slack || grid.cellWidth - cx < 2 * slack ||
          grid.cellHeight - cy < 2 * slack)
        continue;
      const int col = static_cast<int>(tx / grid.cellWidth), row = static_cast<int>(ty / grid.cellHeight);
      if (col < grid.columns && row < grid.rows) ++cells[static_cast<size_t>(row * grid.columns + col)];
    }
  return cells;
}

TEST(AnnotationLayout, EveryLabelInItsOwnCellPageAfterPage) {
  const GridPage grid = pageOf(AnnotationGrid::letter());
  std::vector<std::string> labels;
  for (int i = 0; i < 18; ++i)
    labels.push_back("{\\pard\\keep\\fs20 Label " + std::to_string(i + 1) + "\\par }\r\n");
  // The second label is far too tall for its cell: it is cut off there, the third is whole.
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "{\\pard\\keep\\keepn\\fs20 Line " + std::to_string(i) + "\\par }\r\n";
  labels[1] = tall;
  EXPECT_EQ(grid.pageCount(labels.size()), 2);
  EXPECT_EQ(grid.pageCount(0), 1);

  std::vector<int> first = inkedCells(labels, grid, 0);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_GT(first[i], 0) << "cell " << i;
  // The cut label's ink ends above its cell's foot: the cell below (index 3) holds only "Label 4".
  std::vector<int> second = inkedCells(labels, grid, 1);
  EXPECT_GT(second[0], 0);
  EXPECT_GT(second[1], 0);
  for (size_t i = 2; i < second.size(); ++i) EXPECT_EQ(second[i], 0) << "cell " << i;
  EXPECT_LT(first[3], first[1]);

  // Across, then down.
  EXPECT_EQ(grid.cell(1).topLeft(), QPointF(grid.marginLeft + grid.cellWidth, grid.marginTop));
  EXPECT_EQ(grid.cell(2).topLeft(), QPointF(grid.marginLeft, grid.marginTop + grid.cellHeight));
  EXPECT_EQ(grid.cell(16).topLeft(), QPointF(grid.marginLeft, grid.marginTop));
  EXPECT_EQ(grid.pageOf(16), 1);
}

TEST(AnnotationPdf, WritesEveryPage) {
  vxtest::TempDir tmp;
  const fs::path pdf = tmp.path() / "det.pdf";
  const print::testing::Composition c = longName();
  const std::vector<std::string> labels(20, print::AnnotationRTF(c.context(), AnnotationKind::Conf));
  PdfOptions options;
  options.title = "Determination labels";
  const PdfResult r = writeLabelGridPdf(labels, pageOf(AnnotationGrid::a4()), pdf.string(), options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.labels, 20u);
  std::ifstream in(pdf, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str().rfind("%PDF-", 0), 0u);
  EXPECT_NE(ss.str().find("/FontFile2"), std::string::npos) << "fonts embedded";
  // Nowhere to write: an error naming the file, nothing left behind.
  const PdfResult bad = writeLabelGridPdf(labels, pageOf(AnnotationGrid::a4()),
                                          (tmp.path() / "no" / "x.pdf").string(), options);
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("x.pdf"), std::string::npos);
}

}  // namespace
}  // namespace vx::render
