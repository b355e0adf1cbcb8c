// Small labels in a fixed grid of cells, page after page, as PDF: the determination labels.
// Each label is RTF (a fragment of paragraphs, or a whole document) laid out at its cell's
// inner width and painted from the cell's top, cut off at the cell's foot; thin lines around
// each cell with a label are the cut lines. Units are twips, as in rtf_layout.h.
#pragma once

#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

#include "render/rtf_layout.h"

namespace vx::render {

struct GridPage {
  int columns = 2;
  int rows = 8;
  qreal cellWidth = 5400, cellHeight = 1800;
  qreal padding = 108, paddingTop = 72;  // inside a cell: left and right, top
  qreal paperWidth = 12240, paperHeight = 15840;
  qreal marginLeft = 0, marginTop = 0;  // where the grid's top left corner lies
  qreal cutLine = 5;                    // width of the lines round a cell; 0: none

  int perPage() const { return columns * rows; }
  int pageCount(size_t labels) const;  // at least 1
  // The cell of label `index` (across, then down, page after page) on its page.
  QRectF cell(size_t index) const;
  int pageOf(size_t index) const;
};

// The page of a grid description with the same members (print::AnnotationGrid), which the
// core keeps without knowing of this module.
template <class Grid>
GridPage gridPageOf(const Grid& g) {
  GridPage p;
  p.columns = g.columns;
  p.rows = g.rows;
  p.cellWidth = g.cellWidth;
  p.cellHeight = g.cellHeight;
  p.padding = g.padding;
  p.paddingTop = g.paddingTop;
  p.paperWidth = g.paperWidth;
  p.paperHeight = g.paperHeight;
  p.marginLeft = g.marginLeft();
  p.marginTop = g.marginTop();
  return p;
}

// Paints page `page` of the grid (the labels that fall on it) with the painter's origin at the
// paper's corner, units twips.
void paintGridPage(QPainter& painter, const std::vector<std::string>& labels, const GridPage& grid, int page);

// Writes the grid of labels as PDF, fonts embedded, beside its name first and moved into place
// when whole (as writeLabelSheetPdf). `options.page` is not used: the grid names its paper.
PdfResult writeLabelGridPdf(const std::vector<std::string>& labels, const GridPage& grid,
                            const std::string& path, const PdfOptions& options = {});

}  // namespace vx::render
