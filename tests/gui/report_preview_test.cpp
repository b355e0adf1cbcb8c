// The "VXW" and "RTF" reports from the Print page's buttons to paper: the installed
// definitions previewed in Qt's print preview (paged through and zoomed by the script), saved
// as PDF from it and printed through a scripted printer dialog into a PDF file, offscreen.
// With VX_REPORT_PDF_DIR set, the PDFs are kept there to be looked at.
#include <QAction>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "print/print_run.h"
#include "report/report_preview.h"
#include "screens_util.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/pgprint.h"
#include "ui_pgprint.h"

namespace fs = std::filesystem;
using vx::data::Button;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of a PDF, by poppler's reader (./vx installs it).
QString pdfText(const fs::path& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const fs::path& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
  if (!p.waitForFinished(30000)) return -1;
  const QString info = QString::fromUtf8(p.readAllStandardOutput());
  for (const QString& line : info.split('\n'))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

}  // namespace

class ReportPreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  std::unique_ptr<VelloxMain> form;
  vx::printsetup::PgPrint* page = nullptr;
  fs::path out;

  void openOnPrint(const char* report) {
    fs::copy(fs::path(VX_BINARY_DIR) / "stage" / "print", t->base / "print", fs::copy_options::recursive);
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, t->ui.services());
    page = vx::printsetup::installPrintPage(*form);
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    form->showPage(8);
    QCoreApplication::processEvents();
    t->area("prtconfig").set("report", vx::xbase::Value(report));
  }
  Ui::pgprint& pg() { return page->ui(); }
  vx::report::QtReportEngine& engine() { return page->reportEngine(); }
  fs::path keep(const fs::path& pdf, const char* name) {
    if (const char* dir = std::getenv("VX_REPORT_PDF_DIR"); dir && *dir) {
      fs::create_directories(dir);
      fs::copy_file(pdf, fs::path(dir) / name, fs::copy_options::overwrite_existing);
    }
    return pdf;
  }
  // Labels enough for both columns of a page: Quercus first (with the proof code), then Acer
  // and Quercus by turns.
  void labelsForColumns() {
    for (int i = 0; i < 16; ++i) {
      if (i % 2 == 0)
        t->add({{"famcode", "153"},
                {"genus", "Quercus"},
                {"species", "alba"},
                {"locality", "Along the river, " + std::to_string(i + 1) + " km N of town."},
                {"coll_last", "Smith"},
                {"collno", std::to_string(1234 + i)},
                {"datecoll", "12 May 2019"},
                {"proofed", i == 0 ? "p" : ""}});
      else
        t->add({{"famcode", "240Q"},
                {"genus", "Acer"},
                {"species", "rubrum"},
                {"locality", "Wet woods."},
                {"coll_last", "Jones"},
                {"collno", std::to_string(70 + i)}});
    }
    t->reopen();
  }
  // The preview's printer dialog, answered with a PDF file as the printer.
  void printInto(const fs::path& pdf) {
    engine().choosePrinter = [pdf](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    };
  }

 private slots:
  void init() {
    t = std::make_unique<LabelFixture>();
    out = t->base / "out";
    fs::create_directories(out);
  }
  void cleanup() {
    form.reset();
    page = nullptr;
    t.reset();
  }

  // The plain list over the label file: every record one line, with its family's name, over
  // two pages; zoomed, paged through, saved as PDF and printed from the preview.
  void listReportPreviewedSavedAndPrinted() {
    for (int i = 1; i <= 70; ++i)
      t->add({{"famcode", i % 2 ? "153" : "240Q"},
              {"genus", i % 2 ? "Quercus" : "Acer"},
              {"species", "alba"},
              {"locality", "Along the river, " + std::to_string(i) + " km N of town"},
              {"coll_first", "A. B."},
              {"coll_last", "Smith"},
              {"collno", std::to_string(1000 + i)},
              {"proofed", i == 3 ? "p" : ""}});
    t->reopen();
    openOnPrint("labellist");

    int pages = 0, zoomedFrom = 0;
    double zoomBefore = 0, zoomAfter = 0;
    engine().choosePdfFile = [&] { return QString::fromStdString((out / "saved").string()); };
    printInto(out / "printed.pdf");
    engine().drivePreview = [&](QPrintPreviewDialog& d) {
      auto* preview = d.findChild<QPrintPreviewWidget*>();
      QVERIFY(preview);
      pages = preview->pageCount();
      zoomedFrom = preview->currentPage();
      preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
      zoomBefore = preview->zoomFactor();
      preview->zoomIn();
      zoomAfter = preview->zoomFactor();
      preview->setCurrentPage(2);
      QCOMPARE(preview->currentPage(), 2);
      QVERIFY(!d.findChild<QLabel*>(QStringLiteral("lblReportNotices")));
      if (const char* dir = std::getenv("VX_REPORT_PDF_DIR"); dir && *dir) {
        d.resize(900, 700);
        QCoreApplication::processEvents();
        d.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/preview.png"));
      }
      d.findChild<QAction*>(QStringLiteral("actSavePdf"))->trigger();
      d.findChild<QAction*>(QStringLiteral("actPrintReport"))->trigger();
      QVERIFY(!d.isVisible());  // printing closes the preview
    };
    // The set's warning and the count; no proof code, so no done question.
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QCOMPARE(t->ui.messages[1].text, std::string("The next routine will print 70 labels."));
    QCOMPARE(pages, 2);
    QCOMPARE(zoomedFrom, 1);
    QVERIFY(zoomAfter > zoomBefore);
    QCOMPARE(engine().last().rows, 70);
    QCOMPARE(engine().last().printed, 1);

    const fs::path saved = keep(out / "saved.pdf", "labellist.pdf");
    QCOMPARE(engine().last().pdf, QString::fromStdString(saved.string()));
    for (const fs::path& pdf : {saved, out / "printed.pdf"}) {
      QVERIFY2(readFile(pdf).rfind("%PDF", 0) == 0, pdf.string().c_str());
      QCOMPARE(pdfPages(pdf), 2);
    }
    const QString text = pdfText(saved);
    QVERIFY2(text.contains(QStringLiteral("Collector and number")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("Fagaceae")) && text.contains(QStringLiteral("Aceraceae")));
    QVERIFY(text.contains(QStringLiteral("Quercus alba")));
    QVERIFY(text.contains(QStringLiteral("A. B. Smith 1070")));
    QVERIFY(text.indexOf(QStringLiteral("1001")) < text.indexOf(QStringLiteral("1002")));
    QVERIFY(pg().btnPrintReport->isEnabled());
  }

  // Each composed label in two columns through the RTF renderer, on A4 and on Letter; closing
  // the preview without printing goes on as after a print.
  void rtfLabelReportsPreviewedAndPrinted() {
    struct Case {
      const char* report;
      double widthInches;
    };
    for (const Case& c : {Case{"labels_a4", 8.27}, Case{"labels_letter", 8.5}}) {
      if (form) {
        cleanup();
        init();
      }
      labelsForColumns();
      openOnPrint(c.report);
      const fs::path pdf = out / (std::string(c.report) + ".pdf");
      printInto(pdf);
      int pages = 0;
      engine().drivePreview = [&](QPrintPreviewDialog& d) {
        pages = d.findChild<QPrintPreviewWidget*>()->pageCount();
        d.findChild<QAction*>(QStringLiteral("actPrintReport"))->trigger();
      };
      t->ui.answer(Button::OK).answer(Button::OK);
      QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
      QVERIFY(t->ui.scriptUsedUp());
      QCOMPARE(pages, engine().last().pages);
      QCOMPARE(engine().last().rows, 16);
      QVERIFY2(engine().last().notices.isEmpty(), qPrintable(engine().last().notices.join('\n')));
      keep(pdf, (std::string(c.report) + ".pdf").c_str());
      const QString text = pdfText(pdf);
      QVERIFY2(text.contains(QStringLiteral("Quercus alba")) && text.contains(QStringLiteral("Acer rubrum")),
               qPrintable(text));
      QVERIFY(text.contains(QStringLiteral("Smith # 1234")));
      QVERIFY(!text.contains(QStringLiteral("\\pard")));  // rendered, not shown as code
      QProcess info;
      info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
      info.waitForFinished(30000);
      const QString sizes = QString::fromUtf8(info.readAllStandardOutput());
      const QString expect = QString::number(c.widthInches * 72, 'f', 0);
      QVERIFY2(sizes.contains(QStringLiteral("Page size:      ") + expect) ||
                   sizes.contains(QStringLiteral("Page size:       ") + expect),
               qPrintable(sizes));
    }

    // Closed without printing: the run goes on to the done question (the proof code selects
    // record 1 only).
    engine().drivePreview = [](QPrintPreviewDialog& d) { d.reject(); };
    t->ui.answer(Button::OK).answer(Button::OK).answer(Button::Yes);
    form->activateWindow();  // the closed preview had it
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    pg().txtProofed->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();  // the select-all on entry
    QTest::keyClicks(pg().txtProofed, "p");
    QTest::keyClick(pg().txtProofed, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(engine().last().printed, 0);
    QCOMPARE(engine().last().rows, 1);
    QCOMPARE(t->ui.messages.back().text, std::string(vx::print::kMarkDoneQuestion));
    QCOMPARE(t->text("labels", 1, "proofed"), std::string("D"));
  }

  // A definition whose field calls a function that does not exist: the preview still opens,
  // the object is empty, and a notice above the pages names the definition and the object.
  void aBrokenObjectIsNamedInThePreview() {
    t->add({{"genus", "Quercus"}});
    t->reopen();
    openOnPrint("broken");
    vx::print::report::ReportDefinition def;
    def.bands = {{vx::print::report::BandKind::Detail, 0, 2000, "", {}}};
    vx::print::report::ReportObject o;
    o.kind = vx::print::report::ObjectKind::Field;
    o.expr = "NoSuchFunction(genus)";
    o.width = 20000;
    o.height = 1500;
    def.bands[0].objects.push_back(o);
    vx::print::report::writeReportDefinition(t->base / "print" / "broken.frx", def);
    QString notice;
    engine().drivePreview = [&](QPrintPreviewDialog& d) {
      if (auto* l = d.findChild<QLabel*>(QStringLiteral("lblReportNotices"))) notice = l->text();
      if (const char* dir = std::getenv("VX_REPORT_PDF_DIR"); dir && *dir) {
        d.resize(900, 500);
        QCoreApplication::processEvents();
        d.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/preview_notice.png"));
      }
    };
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QVERIFY2(notice.contains(QStringLiteral("broken.frx: field 3 (NoSuchFunction(genus))")),
             qPrintable(notice));
    QVERIFY(notice.contains(QStringLiteral("unknown function NoSuchFunction()")));
  }
};

QTEST_MAIN(ReportPreviewTest)
#include "report_preview_test.moc"
