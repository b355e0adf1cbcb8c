// The label sheet as PDF: QPdfWriter at 1440 dots per inch, so that the painter's unit is the
// layout's twip; Qt embeds the subset of every font it draws with. QSaveFile writes beside the
// target and renames it into place only when the whole document is written.
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "render/rtf_layout.h"

namespace vx::render {

bool paintLabelSheet(const LabelSheet& sheet, QPagedPaintDevice& device,
                     const std::function<bool(int, int)>& progress) {
  const QSizeF size = sheet.pageSize();
  device.setPageLayout(QPageLayout(QPageSize(QSizeF(size.width() / 20.0, size.height() / 20.0),
                                             QPageSize::Point, QString(), QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The painter's origin is the corner of the printable area; the sheet's is the paper's.
  const qreal scale = twipScale(device);
  const QRectF paint = device.pageLayout().paintRectPoints();
  for (int i = 0; i < sheet.pageCount(); ++i) {
    if (i > 0) device.newPage();
    painter.save();
    painter.scale(scale, scale);
    painter.translate(-paint.left() * 20.0, -paint.top() * 20.0);
    sheet.paintPage(painter, i);
    painter.restore();
    if (progress && !progress(i + 1, sheet.pageCount())) {
      painter.end();
      return false;
    }
  }
  return painter.end();
}

PdfResult writeLabelSheetPdf(const rtf::Document& doc, const std::string& path, const PdfOptions& options) {
  PdfResult result;
  LabelSheet::Options sheetOptions;
  sheetOptions.page = options.page;
  const LabelSheet sheet(doc, sheetOptions);
  result.pages = sheet.pageCount();
  result.labels = sheet.labelCount();

  writePdfFile(path, options, result, [&](QPdfWriter& writer, bool& stopped) {
    return paintLabelSheet(sheet, writer, [&](int done, int pages) {
      stopped = options.progress && !options.progress(done, pages);
      return !stopped;
    });
  });
  return result;
}

void writePdfFile(const std::string& path, const PdfOptions& options, PdfResult& result,
                  const std::function<bool(QPdfWriter& writer, bool& stopped)>& paint) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    result.error = "cannot write " + path + ": " + file.errorString().toStdString();
    return;
  }
  bool stopped = false;
  bool painted = false;
  {
    QPdfWriter writer(&file);
    writer.setResolution(1440);  // a device pixel is a twip
    writer.setTitle(QString::fromStdString(options.title));
    writer.setCreator(QString::fromStdString(options.creator));
    painted = paint(writer, stopped);
  }
  if (!painted) {
    file.cancelWriting();
    result.error =
        stopped ? "stopped: nothing was written" : "cannot write " + path + ": the PDF could not be made";
    return;
  }
  if (!file.commit()) {
    result.error = "cannot write " + path + ": " + file.errorString().toStdString();
    return;
  }
  result.ok = true;
}

}  // namespace vx::render
