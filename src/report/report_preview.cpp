/*
 * Lays out a report, shows it in Qt's print preview and paints it to a printer or a PDF.
 * previewAndPrint makes one Layout, and the preview, the print button and "Save as PDF" all paint
 * that same Layout through paintPage, so nothing is laid out again. documents_ both measures and
 * paints RTF content, and must stay the same renderer from layout to painting. last_ is reset at
 * each start and filled in as the run goes on.
 */
#include "report/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QToolBar>
#include <algorithm>

#include "report/rtf_documents.h"
#include "ui/kit/qt_text.h"

namespace vx::report {

namespace pr = print::report;

QtReportEngine::QtReportEngine(QWidget* parent) : parent_(parent), documents_(rtfDocumentRenderer()) {}
QtReportEngine::~QtReportEngine() = default;

// documents_ is never left null here, because measuring and painting dereference it without a
// check.
void QtReportEngine::setDocumentRenderer(std::unique_ptr<DocumentRenderer> renderer) {
  documents_ = renderer ? std::move(renderer) : rtfDocumentRenderer();
}

// Qt describes paper upright and turns it by the orientation. A layout 11 inches wide and 8.5 high
// is looked up as 8.5 x 11, recognised as Letter and set to landscape; a size Qt does not know
// stays custom. Margins are 0 and full page is on because paintPage adds the layout's margin
// itself.
void setUpPrinter(QPrinter& printer, const pr::Layout& layout) {
  const QSizeF size(layout.pageWidth / pr::kFruPerInch, layout.pageHeight / pr::kFruPerInch);
  const bool landscape = size.width() > size.height();
  const QPageSize page(landscape ? size.transposed() : size, QPageSize::Inch);
  printer.setPageLayout(QPageLayout(QPageSize(page.id() == QPageSize::Custom ? page : QPageSize(page.id())),
                                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
  printer.setFullPage(true);
}

void QtReportEngine::paintAll(QPrinter& printer, const pr::Layout& layout) const {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    // Beginning the painter already opens the first page, so a new one is asked for only between
    // pages.
    if (i > 0) printer.newPage();
    paintPage(painter, layout, i, printer.resolution(), *documents_);
  }
  painter.end();
}

bool QtReportEngine::writePdf(const pr::Layout& layout, const QString& title, const QString& file) const {
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(file);
  pdf.setDocName(title);
  pdf.setCreator(QStringLiteral("Vellox for Windows"));
  setUpPrinter(pdf, layout);
  QPainter painter;
  // Beginning fails when the file cannot be opened for writing.
  if (!painter.begin(&pdf)) return false;
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    if (i > 0) pdf.newPage();
    paintPage(painter, layout, i, pdf.resolution(), *documents_);
  }
  return painter.end();
}

void QtReportEngine::previewAndPrint(const pr::ReportDefinition& def, pr::ReportData& data,
                                     const std::string& printDir) {
  last_ = Outcome{};
  QtMeasure measure(*documents_);
  pr::LayoutOptions options;
  options.pictureDir = printDir;
  // A long report shows how far it has got and can be stopped; stopped, nothing is previewed
  // and the run goes on as after a print.
  QProgressDialog progress(
      QStringLiteral("Preparing the report ") + kit::fromCore(def.name) + QStringLiteral("..."),
      QStringLiteral("Cancel"), 0, static_cast<int>(std::min<uint32_t>(data.expected(), 1u << 30)), parent_);
  progress.setWindowTitle(QStringLiteral("Print"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  // Otherwise the dialog would reset itself on reaching its maximum, which can happen before the
  // layout ends when more rows come than expected.
  progress.setAutoReset(false);
  options.progress = [&progress](uint32_t rows) {
    // Rows beyond the expected count hold the bar at its end. For a modal dialog setValue also
    // processes events, so a click on Cancel is seen by the check below.
    progress.setValue(static_cast<int>(std::min<uint32_t>(rows, static_cast<uint32_t>(progress.maximum()))));
    return !progress.wasCanceled();
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const pr::Layout layout = pr::layOut(def, data, measure, options);
  QApplication::restoreOverrideCursor();
  progress.close();
  // A stopped run reports its rows but keeps pages at 0.
  if (layout.stopped) {
    last_.rows = static_cast<int>(layout.rows);
    return;
  }
  last_.pages = static_cast<int>(layout.pages.size());
  last_.rows = static_cast<int>(layout.rows);
  for (const std::string& n : layout.notices) last_.notices << kit::fromCore(n);
  const QString title = kit::fromCore(def.name);

  QPrinter screen(QPrinter::HighResolution);
  setUpPrinter(screen, layout);
  QPrintPreviewDialog dialog(&screen, parent_);
  dialog.setObjectName(QStringLiteral("reportPreview"));
  dialog.setWindowTitle(QStringLiteral("Preview: ") + title);
  // The preview may ask for painting again when its settings change. The captured layout is
  // declared before the dialog and so outlives it.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [this, &layout](QPrinter* p) { paintAll(*p, layout); });

  if (!last_.notices.isEmpty()) {
    auto* notice = new QLabel(
        QStringLiteral("Some objects of this report are shown empty:\n") + last_.notices.join('\n'), &dialog);
    notice->setObjectName(QStringLiteral("lblReportNotices"));
    notice->setAccessibleName(QStringLiteral("Report notices"));
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; padding: 4px; }"));
    if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout())) box->insertWidget(1, notice);
  }

  // The preview's own print button prints through our printer dialog, on the same layout.
  auto print = [&] {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, layout);
    printer.setDocName(title);
    bool go = false;
    if (choosePrinter) {
      go = choosePrinter(printer);
    } else {
      QPrintDialog ask(&printer, &dialog);
      go = ask.exec() == QDialog::Accepted;
    }
    if (!go) return;
    paintAll(printer, layout);
    // Counted only once the printer was accepted; the preview then closes, whereas saving a PDF
    // leaves it open.
    ++last_.printed;
    dialog.accept();
  };
  auto savePdf = [&] {
    QString file = choosePdfFile ? choosePdfFile()
                                 : QFileDialog::getSaveFileName(
                                       &dialog, QStringLiteral("Save as PDF"),
                                       QString(title).replace(".frx", ".pdf", Qt::CaseInsensitive),
                                       QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty()) return;
    // A name typed as "labels" is saved as "labels.pdf".
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    if (writePdf(layout, title, file)) last_.pdf = file;
  };
  for (QAction* a : dialog.findChildren<QAction*>()) {
    if (QString(a->text()).remove('&') != QStringLiteral("Print")) continue;
    // The dialog's own handler is removed first, or one click would start its printing as well as
    // ours.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    a->setObjectName(QStringLiteral("actPrintReport"));
    // The copied lambda refers to locals of this function, which is sound because the dialog is
    // run and destroyed before they go.
    QObject::connect(a, &QAction::triggered, &dialog, print);
  }
  auto* save = new QAction(QStringLiteral("Save as PDF"), &dialog);
  save->setObjectName(QStringLiteral("actSavePdf"));
  QObject::connect(save, &QAction::triggered, &dialog, savePdf);
  if (auto* bar = dialog.findChild<QToolBar*>()) bar->addAction(save);

  if (drivePreview) {
    dialog.show();
    // Lets the shown dialog handle its pending events before the script works on it. A preview the
    // script leaves open is rejected afterwards.
    QApplication::processEvents();
    drivePreview(dialog);
    if (dialog.isVisible()) dialog.reject();
  } else {
    dialog.exec();
  }
}

}  // namespace vx::report
