// The desktop program's report engine: a report definition laid out over its rows, shown in
// Qt's print preview (zoom, page through, print, "Save as PDF"), printed after the printer
// dialog. Closing the preview without printing is the user's choice, not an error.
//
// What could not be shown (an expression that does not compile, a missing picture, an object
// off the page) is listed in a notice under the pages, naming the definition and each object.
//
// Tests replace the three modal steps (the preview's own loop, the printer dialog and the PDF
// file dialog) by scripts of their own, and so drive the very same preview offscreen.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "print/print_run.h"
#include "report/report_painter.h"

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace vx::report {

class QtReportEngine : public print::ReportEngine {
 public:
  explicit QtReportEngine(QWidget* parent = nullptr);
  ~QtReportEngine() override;

  void previewAndPrint(const print::report::ReportDefinition& def, print::report::ReportData& data,
                       const std::string& printDir) override;

  // What measures and paints the label documents of the "RTF" type: the RTF renderer unless
  // another is set (empty: the RTF renderer again).
  void setDocumentRenderer(std::unique_ptr<DocumentRenderer> renderer);

  // Instead of the preview's modal loop: called with the preview set up and shown; it must
  // close it (or leave it to be closed) before returning.
  std::function<void(QPrintPreviewDialog&)> drivePreview;
  // Instead of the printer dialog: sets the printer up, true to print.
  std::function<bool(QPrinter&)> choosePrinter;
  // Instead of the save dialog of "Save as PDF": the file, empty for Cancel.
  std::function<QString()> choosePdfFile;

  // What the last preview did.
  struct Outcome {
    int pages = 0;
    int rows = 0;
    int printed = 0;  // times printed through the printer dialog
    QString pdf;      // the last PDF saved
    QStringList notices;
  };
  const Outcome& last() const { return last_; }

  // Writes the laid-out report to a PDF file (title and creator set); false when it cannot be.
  bool writePdf(const print::report::Layout& layout, const QString& title, const QString& file) const;

 private:
  void paintAll(QPrinter& printer, const print::report::Layout& layout) const;

  QWidget* parent_;
  std::unique_ptr<DocumentRenderer> documents_;
  Outcome last_;
};

// Sets a printer to the definition's paper and orientation, full page (the layout keeps its own
// margins).
void setUpPrinter(QPrinter& printer, const print::report::Layout& layout);

}  // namespace vx::report
