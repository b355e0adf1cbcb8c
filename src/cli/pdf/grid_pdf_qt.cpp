// The PDF writer of vxtool's print --annotation --pdf: the labels placed in the cells of their
// grid through Qt, in a QGuiApplication that exists only while the PDF is written.
#include "cli/label_pdf.h"
#include "render/label_grid.h"

namespace vx::cli {
namespace {

LabelPdfOutcome writeGridPdf(const GridPdfRequest& request) {
  const render::GridPage page = render::gridPageOf(request.grid);
  render::PdfOptions options;
  options.title = request.title;
  render::GuiSession session;
  const render::PdfResult r = render::writeLabelGridPdf(request.labels, page, request.pdfPath, options);
  LabelPdfOutcome out;
  out.ok = r.ok;
  out.error = r.error;
  out.labels = r.labels;
  out.pages = r.pages;
  return out;
}

[[maybe_unused]] const bool registered = [] {
  setGridPdfWriter(writeGridPdf);
  return true;
}();

}  // namespace
}  // namespace vx::cli
