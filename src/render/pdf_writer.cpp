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

PdfResult writeLabelSheetPdf(const rtf::Document& doc, const std::string& path, const PdfOptions& options) {
  PdfResult result;
  LabelSheet::Options sheetOptions;
  sheetOptions.page = options.page;
  const LabelSheet sheet(doc, sheetOptions);
  result.pages = sheet.pageCount();
  result.labels = sheet.labelCount();

  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    result.error = "cannot write " + path + ": " + file.errorString().toStdString();
    return result;
  }
  {
    QPdfWriter writer(&file);
    writer.setResolution(1440);
    writer.setTitle(QString::fromStdString(options.title));
    writer.setCreator(QString::fromStdString(options.creator));
    const QSizeF size = sheet.pageSize();
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(size.width() / 20.0, size.height() / 20.0), QPageSize::Point,
                                               QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
      file.cancelWriting();
      result.error = "cannot write " + path + ": the PDF could not be started";
      return result;
    }
    for (int i = 0; i < sheet.pageCount(); ++i) {
      if (i > 0) writer.newPage();
      sheet.paintPage(painter, i);
      if (options.progress && !options.progress(i + 1, sheet.pageCount())) {
        painter.end();
        file.cancelWriting();
        result.error = "stopped: nothing was written";
        return result;
      }
    }
    painter.end();
  }
  if (!file.commit()) {
    result.error = "cannot write " + path + ": " + file.errorString().toStdString();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace vx::render
