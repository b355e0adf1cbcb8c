// The PDF writer of vxtool's print --pdf and pdf: the RTF file read, its label sheet laid out
// and written through Qt, in a QGuiApplication on the offscreen platform that exists only
// while the PDF is written (vxtool's other commands never start Qt).
#include <fstream>
#include <iterator>

#include "cli/label_pdf.h"
#include "render/rtf_layout.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

LabelPdfOutcome writePdf(const LabelPdfRequest& request) {
  LabelPdfOutcome out;
  std::ifstream in(xbase::pathFromUtf8(request.rtfPath), std::ios::binary);
  if (!in) {
    out.error = "cannot read " + request.rtfPath;
    return out;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    out.error = "cannot read " + request.rtfPath;
    return out;
  }
  rtf::Document doc = rtf::parse(bytes);
  render::PdfOptions options;
  options.title = request.title;
  if (!request.paper.empty()) {
    rtf::PageSetup page = doc.page;
    if (request.paper == "a4") {
      page.paperWidth = 11906;   // 210 mm
      page.paperHeight = 16838;  // 297 mm
    } else {
      page.paperWidth = 12240;
      page.paperHeight = 15840;
    }
    options.page = page;
  }
  render::GuiSession session;
  const render::PdfResult r = render::writeLabelSheetPdf(doc, request.pdfPath, options);
  out.ok = r.ok;
  out.error = r.error;
  out.labels = r.labels;
  out.pages = r.pages;
  return out;
}

[[maybe_unused]] const bool registered = [] {
  setLabelPdfWriter(writePdf);
  return true;
}();

}  // namespace
}  // namespace vx::cli
