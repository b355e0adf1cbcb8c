/*
 * Lays RTF labels out in equal cells and writes them as PDF. The page count comes first, then
 * writePdfFile supplies the writer, and each page is painted in twips by paintGridPage. That
 * function finds its labels from the page number alone, so pages can be painted in any order. A
 * label's layout lives only while its cell is painted.
 */
#include "render/label_grid.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace vx::render {

int GridPage::pageCount(size_t labels) const {
  // A grid without rows or columns counts as one cell a page, so the division cannot be by zero.
  const size_t per = static_cast<size_t>(std::max(1, perPage()));
  // Rounds up: 17 labels at 16 a page give (17 + 15) / 16 = 2.
  return labels == 0 ? 1 : static_cast<int>((labels + per - 1) / per);
}

int GridPage::pageOf(size_t index) const {
  return static_cast<int>(index / static_cast<size_t>(std::max(1, perPage())));
}

QRectF GridPage::cell(size_t index) const {
  const size_t per = static_cast<size_t>(std::max(1, perPage()));
  const size_t cols = static_cast<size_t>(std::max(1, columns));
  // With 2 columns and 8 rows, index 19 is cell 3 of its page: column 1, row 1.
  const size_t onPage = index % per;
  return QRectF(marginLeft + static_cast<qreal>(onPage % cols) * cellWidth,
                marginTop + static_cast<qreal>(onPage / cols) * cellHeight, cellWidth, cellHeight);
}

void paintGridPage(QPainter& painter, const std::vector<std::string>& labels, const GridPage& grid,
                   int page) {
  if (page < 0) return;
  const size_t per = static_cast<size_t>(std::max(1, grid.perPage()));
  const size_t first = static_cast<size_t>(page) * per;
  const size_t end = std::min(labels.size(), first + per);
  for (size_t i = first; i < end; ++i) {
    const QRectF cell = grid.cell(i);
    RtfLayout layout = RtfLayout::fromRtf(labels[i]);
    layout.layout(std::max<qreal>(1, cell.width() - 2 * grid.padding));
    painter.save();
    painter.setClipRect(cell);
    // Only the lines that fit whole: a line cut through its middle reads worse than none.
    qreal fit = cell.height() - grid.paddingTop;
    qreal upTo = 0;
    for (const LineBox& line : layout.lines())
      if (line.rect.bottom() <= fit) upTo = std::max(upTo, line.rect.bottom());
    // When everything fits, the full height also takes in borders below the last line. A label of
    // pictures alone has no lines, so the clip does the cutting.
    if (layout.lines().empty() || layout.height() <= fit) upTo = std::max<qreal>(layout.height(), 1);
    layout.paintSlice(painter, cell.topLeft() + QPointF(grid.padding, grid.paddingTop), 0, upTo);
    painter.restore();
    // Drawn after the clip is lifted, since half the pen's width falls outside the cell.
    if (grid.cutLine > 0) {
      painter.save();
      QPen pen(Qt::black);
      pen.setWidthF(grid.cutLine);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(cell);
      painter.restore();
    }
  }
}

PdfResult writeLabelGridPdf(const std::vector<std::string>& labels, const GridPage& grid,
                            const std::string& path, const PdfOptions& options) {
  PdfResult result;
  result.pages = grid.pageCount(labels.size());
  result.labels = labels.size();
  writePdfFile(path, options, result, [&](QPdfWriter& writer, bool& stopped) {
    // Twips to points: 12240 by 15840 becomes 612 by 792.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(grid.paperWidth / 20.0, grid.paperHeight / 20.0),
                                               QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const qreal scale = twipScale(writer);
    for (int p = 0; p < result.pages; ++p) {
      if (p > 0) writer.newPage();
      painter.save();
      painter.scale(scale, scale);
      paintGridPage(painter, labels, grid, p);
      painter.restore();
      if (options.progress && !options.progress(p + 1, result.pages)) {
        stopped = true;
        break;
      }
    }
    // The painter ends while the writer still exists; false makes writePdfFile discard the output.
    return painter.end() && !stopped;
  });
  return result;
}

}  // namespace vx::render
