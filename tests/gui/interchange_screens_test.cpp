// The export and import screens opened from the Print page, with real widgets and real mouse
// clicks; the file dialogs and message boxes are answered by the fixture's scripted services.
// Each screen is modal: what the user does on it is played from a timer while the Print
// page's button waits for it, and the screen is closed afterwards should a check have failed.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "interchange/export.h"
#include "interchange/file_choice.h"
#include "print/criteria.h"
#include "screens_util.h"
#include "ui/kit/accessible_names.h"
#include "ui/kit/workarea_model.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/pgprint.h"
#include "ui/printsetup/vxcheck.h"
#include "ui/printsetup/vxexport.h"
#include "ui/printsetup/vximport.h"
#include "ui_pgprint.h"
#include "ui_vxcheck.h"
#include "ui_vxexport.h"
#include "ui_vximport.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using vx::data::Button;
using vx::labels::VelloxMain;
using vx::printsetup::VxExport;
using vx::printsetup::VxImport;
using vx::testing::LabelFixture;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// One label file's tree with the main form on its Print page.
struct OpenForm {
  explicit OpenForm(const std::string& name) : t(name) {}
  void open() {
    form = std::make_unique<VelloxMain>(t.ctx, t.areas, t.ui.services());
    page = vx::printsetup::installPrintPage(*form);
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    form->showPage(vx::labels::page::Print);
    QCoreApplication::processEvents();
  }
  ~OpenForm() {
    if (form && !form->isClosed()) form->closeForm();
  }
  Ui::pgprint& pg() { return page->ui(); }
  bool labelPagesEnabled() const {
    return form->pageFrame()->isTabEnabled(vx::labels::page::LabelsBrow - 1) &&
           form->pageFrame()->isTabEnabled(vx::labels::page::Labels - 1);
  }
  std::string labelFile() const { return t.ctx.BaseDataDir + t.ctx.MnVelloxFile + ".vxw"; }

  // Presses `opener` and plays `user` on the screen it opens; returns once the screen has
  // closed. False when no screen of that kind opened.
  template <class Screen>
  bool play(QPushButton* opener, const std::function<void(Screen&)>& user) {
    bool opened = false;
    QTimer::singleShot(0, form.get(), [&] {
      Screen* s = form->findChild<Screen*>();
      if (!s || !s->isVisible()) return;
      opened = true;
      user(*s);
      if (s->isVisible()) s->reject();  // a failed check must not leave the screen open
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    return opened;
  }
  bool exportScreen(const std::function<void(VxExport&)>& user) {
    return play<VxExport>(pg().Command1, user);
  }
  bool importScreen(const std::function<void(VxImport&)>& user) {
    return play<VxImport>(pg().Command4, user);
  }

  LabelFixture t;
  std::unique_ptr<VelloxMain> form;
  vx::printsetup::PgPrint* page = nullptr;
};

// A click where the button takes it: an option button only on its mark and caption.
void click(QAbstractButton* b) {
  const QPoint at = qobject_cast<QRadioButton*>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
}

void threeLabels(LabelFixture& t) {
  t.add({{"famcode", "153"},
         {"genus", "Quercus"},
         {"species", "alba"},
         {"collno", "101"},
         {"sheets", 2},
         {"cultcode", true},
         {"locality", "Zanesville"},
         {"country", "United States"},
         {"state", "Ohio"},
         {"county", "Muskingum"},
         {"coll_last", "Smith"}});
  t.add({{"genus", "Acer"}, {"species", "rubrum"}, {"collno", "17"}, {"sheets", 1}, {"locality", "Athens"}});
  t.add({{"genus", "Betula"}, {"collno", "5"}, {"sheets", 3}, {"locality", "Marietta, Zanesville road"}});
  t.reopen();
}

}  // namespace

class InterchangeScreensTest : public QObject {
  Q_OBJECT

 private slots:
  // What each screen shows when it opens, and that Export / Import wait for an accepted file:
  // a choice that is cancelled, or a change of format, takes the acceptance back.
  void theActionWaitsForAnAcceptedFile() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    const std::string target = f.t.ctx.BaseDir + "export/new.txt";
    const std::string source = f.t.ctx.BaseDataDir + "in.txt";
    writeFile(source, "GENUS\r\nTilia\r\n");

    QVERIFY(f.exportScreen([&](VxExport& s) {
      QCOMPARE(s.windowTitle(), QStringLiteral("Export Vellox for Windows File Utility"));
      QVERIFY(s.windowFlags() & Qt::WindowStaysOnTopHint);
      QVERIFY(!(s.windowFlags() & Qt::WindowCloseButtonHint));
      QVERIFY(s.isModal());
      QVERIFY(s.ui().optVxw->isChecked());
      QVERIFY(fs::is_directory(f.t.ctx.BaseDir + "export"));  // made when the screen opens
      QVERIFY(!s.ui().btnExport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->text(), QStringLiteral("Choose File!"));
      // The window's close box is not obeyed.
      s.close();
      QVERIFY(s.isVisible());

      click(s.ui().optText);
      f.t.ui.pickFile(target);
      click(s.ui().btnChooseFile);
      QVERIFY(f.t.ui.messages.empty());
      QVERIFY(s.ui().btnExport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->toolTip(), q(target));
      QCOMPARE(s.ui().btnChooseFile->accessibleName(), q(target));
      // The dialog of the text formats, in the export directory.
      QCOMPARE(f.t.ui.dialogs.back().title, std::string(vx::interchange::kTxtDialogTitle));
      QCOMPARE(f.t.ui.dialogs.back().startDirectory, f.t.ctx.BaseDir + "export/");
      QCOMPARE(f.t.ui.dialogs.back().types, std::vector<std::string>{"txt"});

      click(s.ui().optSummary);
      QVERIFY(!s.ui().btnExport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->text(), QStringLiteral("Choose File!"));

      f.t.ui.pickFile(target);
      click(s.ui().btnChooseFile);
      QVERIFY(s.ui().btnExport->isEnabled());
      f.t.ui.cancelDialog();
      click(s.ui().btnChooseFile);
      QVERIFY(!s.ui().btnExport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->text(), QStringLiteral("Choose File!"));
      click(s.ui().btnCancel);
      QVERIFY(!s.isVisible());
    }));

    QVERIFY(f.importScreen([&](VxImport& s) {
      QCOMPARE(s.windowTitle(), QStringLiteral("Import Vellox for Windows File Utility"));
      QVERIFY(s.windowFlags() & Qt::WindowStaysOnTopHint);
      QVERIFY(s.ui().optVxw->isChecked());
      QVERIFY(!s.ui().btnImport->isEnabled());
      click(s.ui().optText);
      f.t.ui.pickFile(source);
      click(s.ui().btnChooseFile);
      QVERIFY(s.ui().btnImport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->toolTip(), q(source));
      QCOMPARE(f.t.ui.dialogs.back().startDirectory, f.t.ctx.BaseDataDir);
      click(s.ui().optVxw);
      QVERIFY(!s.ui().btnImport->isEnabled());
      f.t.ui.cancelDialog();
      click(s.ui().btnChooseFile);
      QVERIFY(!s.ui().btnImport->isEnabled());
      click(s.ui().btnCancel);
    }));
    QVERIFY(f.t.ui.scriptUsedUp());
    QVERIFY(!fs::exists(target));
    QCOMPARE(f.t.labels().recordCount(), 3u);
  }

  // The names each screen refuses, with the box it shows; the choice is cleared each time.
  void refusals_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<int>("option");    // 0: label file, 1: text, 2: summary
    QTest::addColumn<QString>("pick");  // relative to the data directory; "@" the open file
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const QString openExport = vx::interchange::kExportOpenFileWarning;
    const QString openImport = vx::interchange::kImportOpenFileWarning;
    const QString warning = vx::interchange::kWarningTitle;
    QTest::newRow("export to the open file") << true << 0 << "herb.vxw" << openExport << warning;
    QTest::newRow("export to the open file, other case") << true << 0 << "HERB.VXW" << openExport << warning;
    QTest::newRow("export as text over the open file") << true << 1 << "Herb.vxw" << openExport << warning;
    QTest::newRow("export over the open file's memos") << true << 0 << "herb.fpt" << openExport << warning;
    QTest::newRow("import the open file") << false << 0 << "herb.vxw" << openImport << warning;
    QTest::newRow("import the open file, other case") << false << 1 << "HERB.vxw" << openImport << warning;
    QTest::newRow("import a missing label file")
        << false << 0 << "gone.vxw" << QString(vx::interchange::kImportMissing)
        << QString(vx::interchange::kImportMissingTitle);
    QTest::newRow("import a missing text")
        << false << 1 << "gone.txt" << QString(vx::interchange::kImportMissing)
        << QString(vx::interchange::kImportMissingTitle);
  }
  void refusals() {
    QFETCH(bool, exporting);
    QFETCH(int, option);
    QFETCH(QString, pick);
    QFETCH(QString, text);
    QFETCH(QString, title);
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    const std::string before = readFile(f.labelFile());
    auto chooseAndCheck = [&](QAbstractButton* opt, QPushButton* choose, QPushButton* action) {
      click(opt);
      f.t.ui.pickFile(f.t.ctx.BaseDataDir + pick.toStdString());
      click(choose);
      QCOMPARE(f.t.ui.messages.size(), size_t(1));
      QCOMPARE(q(f.t.ui.messages[0].text), text);
      QCOMPARE(q(f.t.ui.messages[0].title), title);
      QCOMPARE(f.t.ui.messages[0].icon, vx::data::Icon::Error);
      QCOMPARE(f.t.ui.messages[0].buttons, vx::data::Buttons::OK);
      QVERIFY(!action->isEnabled());
      QCOMPARE(choose->text(), QStringLiteral("Choose File!"));
      // Export / Import with nothing accepted does nothing.
      click(action);
    };
    const bool opened = exporting ? f.exportScreen([&](VxExport& s) {
      QAbstractButton* opts[] = {s.ui().optVxw, s.ui().optText, s.ui().optSummary};
      chooseAndCheck(opts[option], s.ui().btnChooseFile, s.ui().btnExport);
      QVERIFY(s.isVisible());
      QVERIFY(!s.result());
    })
                                  : f.importScreen([&](VxImport& s) {
                                      QAbstractButton* opts[] = {s.ui().optVxw, s.ui().optText};
                                      chooseAndCheck(opts[option], s.ui().btnChooseFile, s.ui().btnImport);
                                      QVERIFY(s.isVisible());
                                      QVERIFY(!s.result());
                                    });
    QVERIFY(opened);
    QVERIFY(f.t.ui.scriptUsedUp());
    QCOMPARE(f.t.labels().recordCount(), 3u);
    QVERIFY(readFile(f.labelFile()) == before);
  }

  // An existing file is replaced only after Yes; No is the default, and No keeps the file and
  // the choice cleared.
  void anExistingFileIsReplacedOnlyAfterYes() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    const fs::path target = fs::path(f.t.ctx.BaseDir) / "export" / "old.txt";
    fs::create_directories(target.parent_path());
    writeFile(target, "the user's own text");
    QVERIFY(f.exportScreen([&](VxExport& s) {
      click(s.ui().optText);
      f.t.ui.answer(Button::No).pickFile(target.string());
      click(s.ui().btnChooseFile);
      QCOMPARE(f.t.ui.messages.size(), size_t(1));
      const auto& m = f.t.ui.messages[0];
      QCOMPARE(m.text, vx::interchange::ExportExistsQuestion(target.string()));
      QCOMPARE(m.title, std::string("WARNING! FILE EXISTS!"));
      QCOMPARE(m.icon, vx::data::Icon::Error);
      QCOMPARE(m.buttons, vx::data::Buttons::YesNo);
      QVERIFY(m.defaultButton == Button::No);
      QVERIFY(!s.ui().btnExport->isEnabled());
      QCOMPARE(s.ui().btnChooseFile->text(), QStringLiteral("Choose File!"));
      click(s.ui().btnCancel);
    }));
    QCOMPARE(readFile(target), std::string("the user's own text"));

    QVERIFY(f.exportScreen([&](VxExport& s) {
      click(s.ui().optText);
      f.t.ui.answer(Button::Yes).pickFile(target.string());
      click(s.ui().btnChooseFile);
      QVERIFY(f.t.ui.messages.back().defaultButton == Button::No);
      QVERIFY(s.ui().btnExport->isEnabled());
      click(s.ui().btnExport);
      QVERIFY(!s.isVisible());
    }));
    QVERIFY(f.t.ui.scriptUsedUp());
    QCOMPARE(linesOf(readFile(target)).size(), size_t(4));  // the header and three records
  }

  // Each format through the screen, with the criteria typed on the Print page: only the
  // records they take, shown on the screen as the criteria text.
  void exportEachFormat_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("file");
    QTest::newRow("label file") << 0 << "sub.vxw";
    QTest::newRow("full text") << 1 << "full.txt";
    QTest::newRow("summary") << 2 << "summary.txt";
  }
  void exportEachFormat() {
    QFETCH(int, option);
    QFETCH(QString, file);
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    // Two of the three records are in Zanesville.
    f.pg().txtLocality->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(f.pg().txtLocality, QStringLiteral("Zanesville"));
    QTest::keyClick(f.pg().txtLocality, Qt::Key_Tab);
    QCoreApplication::processEvents();
    const std::string dir = option == 0 ? f.t.ctx.BaseDataDir : f.t.ctx.BaseDir + "export/";
    const fs::path target = fs::path(dir) / file.toStdString();
    const std::string before = readFile(f.labelFile());
    QVERIFY(f.exportScreen([&](VxExport& s) {
      const std::string shown = vx::print::PrtCriteria(f.form->prtCrit).text;
      QVERIFY(q(shown).contains(QStringLiteral("Zanesville"), Qt::CaseInsensitive));
      QCOMPARE(s.ui().edtCriteria->toPlainText(), q(shown));
      QAbstractButton* opts[] = {s.ui().optVxw, s.ui().optText, s.ui().optSummary};
      click(opts[option]);
      f.t.ui.pickFile(target.string());
      click(s.ui().btnChooseFile);
      click(s.ui().btnExport);
      QVERIFY(!s.isVisible());
      QVERIFY(s.result() && s.result()->ok);
      QCOMPARE(s.result()->written, 2u);
    }));
    QVERIFY(f.t.ui.scriptUsedUp());
    QVERIFY(!f.t.ui.statusShowing);
    QVERIFY(readFile(f.labelFile()) == before);  // the export changes no record
    QVERIFY(fs::exists(target));
    if (option == 0) {
      auto copy = vx::xbase::Table::open(target, /*readOnly=*/true);
      QCOMPARE(copy->recordCount(), 2u);
      QCOMPARE(copy->get(1, "genus").str().substr(0, 7), std::string("Quercus"));
      QCOMPARE(copy->get(2, "genus").str().substr(0, 6), std::string("Betula"));
      return;
    }
    const std::vector<std::string> lines = linesOf(readFile(target));
    QCOMPARE(lines.size(), size_t(3));
    if (option == 1) {
      QVERIFY(lines[0].rfind("FAMILY\tFAMCODE\tGNMODIF\tGENUS\t", 0) == 0);
      QVERIFY(lines[1].find("\tQuercus\t") != std::string::npos);
      QVERIFY(lines[2].find("\tBetula\t") != std::string::npos);
    } else {
      QCOMPARE(lines[0], std::string("Family\tTaxon\tCollector\tColl. #\tDate Coll.\tGeography"));
      QVERIFY(lines[1].find("Quercus alba\tSmith\t101\t\tUSA: Ohio: Muskingum County") != std::string::npos);
      QCOMPARE(lines[2].substr(0, 8), std::string("\tBetula\t"));
    }
  }

  // Exported from one label file and imported through the screen into an empty one: the
  // records arrive, the Print page counts them, and leaving the page the label pages can be
  // chosen, the browse grid showing the imported rows.
  void importIntoAnEmptyFile_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("file");
    QTest::newRow("label file") << 0 << "moved.vxw";
    QTest::newRow("text") << 1 << "moved.txt";
  }
  void importIntoAnEmptyFile() {
    QFETCH(int, option);
    QFETCH(QString, file);
    OpenForm from("herb");
    threeLabels(from.t);
    from.open();
    const fs::path moved = fs::path(from.t.ctx.BaseDataDir) / file.toStdString();
    QVERIFY(from.exportScreen([&](VxExport& s) {
      click(option == 0 ? s.ui().optVxw : s.ui().optText);
      from.t.ui.pickFile(moved.string());
      click(s.ui().btnChooseFile);
      click(s.ui().btnExport);
    }));
    QVERIFY(fs::exists(moved));

    OpenForm to("empty");
    to.open();
    QCOMPARE(to.form->currentPage(), vx::labels::page::Print);
    QVERIFY(!to.labelPagesEnabled());
    QVERIFY(to.importScreen([&](VxImport& s) {
      click(option == 0 ? s.ui().optVxw : s.ui().optText);
      to.t.ui.pickFile(moved.string());
      click(s.ui().btnChooseFile);
      QVERIFY(to.t.ui.messages.empty());
      click(s.ui().btnImport);
      QVERIFY(!s.isVisible());
      QVERIFY(s.result() && s.result()->ok);
    }));
    QVERIFY(to.t.ui.scriptUsedUp());
    QVERIFY(!to.t.ui.statusShowing);
    QCOMPARE(to.t.labels().recordCount(), 3u);
    const char* genera[] = {"Quercus", "Acer", "Betula"};
    for (uint32_t r = 1; r <= 3; ++r) QCOMPARE(to.t.text("labels", r, "genus"), std::string(genera[r - 1]));
    QCOMPARE(to.t.labels().table().get(1, "sheets").num(), 2.0);
    QCOMPARE(to.t.labels().table().get(1, "cultcode").logical(), true);
    QCOMPARE(to.pg().lblRecordNo->text(), QStringLiteral("Record # (1 - 3)"));

    // Leaving the Print page for the browse page.
    to.form->showPage(vx::labels::page::LabelsBrow);
    QCoreApplication::processEvents();
    QVERIFY(to.labelPagesEnabled());
    QCOMPARE(to.form->currentPage(), vx::labels::page::LabelsBrow);
    QCOMPARE(to.form->browsePage().model()->rowCount(), 3);
    to.form->showPage(vx::labels::page::Labels);
    QCOMPARE(to.form->currentPage(), vx::labels::page::Labels);
  }

  // Cancel after a file was accepted: nothing is written, nothing appended.
  void cancelChangesNothing() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    const std::string before = readFile(f.labelFile());
    const fs::path target = fs::path(f.t.ctx.BaseDataDir) / "never.vxw";
    const fs::path source = fs::path(f.t.ctx.BaseDataDir) / "in.txt";
    writeFile(source, "GENUS\r\nTilia\r\n");
    QVERIFY(f.exportScreen([&](VxExport& s) {
      f.t.ui.pickFile(target.string());
      click(s.ui().btnChooseFile);
      QVERIFY(s.ui().btnExport->isEnabled());
      click(s.ui().btnCancel);
      QVERIFY(!s.isVisible());
      QVERIFY(!s.result());
    }));
    QVERIFY(f.importScreen([&](VxImport& s) {
      click(s.ui().optText);
      f.t.ui.pickFile(source.string());
      click(s.ui().btnChooseFile);
      QVERIFY(s.ui().btnImport->isEnabled());
      // Escape is Cancel too.
      QTest::keyClick(&s, Qt::Key_Escape);
      QVERIFY(!s.isVisible());
      QVERIFY(!s.result());
    }));
    QVERIFY(f.t.ui.scriptUsedUp());
    QVERIFY(f.t.ui.messages.empty());
    QVERIFY(!fs::exists(target));
    QCOMPARE(f.t.labels().recordCount(), 3u);
    QVERIFY(readFile(f.labelFile()) == before);
    QCOMPARE(f.page->currentTable(), std::string("labels"));
  }

  // The export screen's Darwin Core Archive and UTF-8 text, and the import screen's UTF-8.
  void anArchiveAndUtf8TextFromTheScreens() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.t.add({{"genus", "Z\xE9lkova"}, {"coll_last", "M\xFCller"}});
    f.t.reopen();
    f.open();
    const std::string zip = f.t.ctx.BaseDir + "export/herb";  // typed without its extension
    const std::string txt = f.t.ctx.BaseDir + "export/utf8.txt";
    QVERIFY(f.exportScreen([&](VxExport& s) {
      QVERIFY(!s.ui().cboEncoding->isEnabled());  // a label file has no choice
      click(s.ui().optDwca);
      QVERIFY(!s.ui().cboEncoding->isEnabled());
      QCOMPARE(s.ui().cboEncoding->currentText(), QStringLiteral("UTF-8"));
      f.t.ui.pickFile(zip);
      click(s.ui().btnChooseFile);
      QCOMPARE(f.t.ui.dialogs.back().types, std::vector<std::string>{"zip"});
      QCOMPARE(f.t.ui.dialogs.back().title, std::string(vx::interchange::kZipDialogTitle));
      QCOMPARE(s.ui().btnChooseFile->toolTip(), q(zip + ".zip"));
      click(s.ui().btnExport);
      QVERIFY(!s.isVisible());
      QVERIFY(s.result() && s.result()->ok);
      QCOMPARE(s.result()->written, 4u);
    }));
    QCOMPARE(readFile(zip + ".zip").substr(0, 2), std::string("PK"));

    QVERIFY(f.exportScreen([&](VxExport& s) {
      click(s.ui().optText);
      QVERIFY(s.ui().cboEncoding->isEnabled());
      QCOMPARE(s.ui().cboEncoding->currentIndex(), 0);  // Windows-1252 unless chosen
      s.ui().cboEncoding->setFocus(Qt::TabFocusReason);
      QTest::keyClick(s.ui().cboEncoding, Qt::Key_Down);
      QCOMPARE(s.ui().cboEncoding->currentText(), QStringLiteral("UTF-8"));
      f.t.ui.pickFile(txt);
      click(s.ui().btnChooseFile);
      click(s.ui().btnExport);
      QVERIFY(s.result() && s.result()->ok);
    }));
    const std::string text = readFile(txt);
    QCOMPARE(text.substr(0, 3), std::string("\xEF\xBB\xBF"));
    QVERIFY(text.find("Z\xC3\xA9lkova") != std::string::npos);

    // The same text without its mark comes in right only when UTF-8 is chosen.
    const std::string source = f.t.ctx.BaseDataDir + "in.txt";
    writeFile(source, "GENUS\tCOLL_LAST\r\nZ\xC3\xA9lkova\tM\xC3\xBCller\r\n");
    QVERIFY(f.importScreen([&](VxImport& s) {
      QVERIFY(!s.ui().cboEncoding->isEnabled());
      click(s.ui().optText);
      QVERIFY(s.ui().cboEncoding->isEnabled());
      s.ui().cboEncoding->setCurrentIndex(1);
      f.t.ui.pickFile(source);
      click(s.ui().btnChooseFile);
      click(s.ui().btnImport);
      QVERIFY(s.result() && s.result()->ok);
    }));
    QCOMPARE(f.t.labels().recordCount(), 5u);
    QCOMPARE(f.t.labels().table().get(5, "genus").str().substr(0, 7), std::string("Z\xE9lkova"));
    QCOMPARE(f.t.labels().table().get(5, "coll_last").str().substr(0, 6), std::string("M\xFCller"));
  }

  // The Print page's Check: a window of findings beside the form; a double-click, or Enter,
  // goes to the record on the entry page, and the window stays for the next one.
  void theCheckWindowGoesToTheRecordOnTheEntryPage() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.t.add({{"famcode", "153"},
             {"genus", "Quercus"},
             {"collno", "101"},
             {"coll_last", "Smith"},
             {"datecoll", "3 Jan 2999"}});
    f.t.reopen();
    f.open();
    QCOMPARE(f.pg().btnCheck->text().remove('&'), QStringLiteral("Check"));
    // Beside the print buttons, and under none of the page's other buttons (the form's Close).
    auto onScreen = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    for (QPushButton* b : f.form->findChildren<QPushButton*>())
      if (b != f.pg().btnCheck && b->isVisible() && b->window() == f.form->window())
        QVERIFY2(!onScreen(b).intersects(onScreen(f.pg().btnCheck)), qPrintable(b->objectName()));
    QTest::mouseClick(f.pg().btnCheck, Qt::LeftButton);
    auto* w = f.form->window()->findChild<vx::printsetup::VxCheck*>();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Check Labels Before Printing"));
    QVERIFY(!w->isModal());
    QTableWidget* g = w->ui().grdFindings;
    QVERIFY(g->rowCount() > 0);
    QVERIFY(w->ui().lblSummary->text().startsWith("4 records checked: "));
    auto rowOf = [&](const QString& recno, const QString& problem) {
      for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0)->text() == recno && g->item(r, 2)->text().startsWith(problem)) return r;
      return -1;
    };
    const int twin = rowOf("4", "same collector and number as record 1");
    const int future = rowOf("4", "collection date lies in the future");
    const int noFamily = rowOf("2", "family code empty");
    QVERIFY(twin >= 0 && future >= 0 && noFamily >= 0);
    QCOMPARE(g->item(future, 3)->text(), QStringLiteral("3 Jan 2999"));
    QCOMPARE(g->item(future, 1)->text(), QStringLiteral("datecoll"));

    QSignalSpy asked(w, &vx::printsetup::VxCheck::goToRecord);
    // A double-click as the mouse makes it: the first click, then the second.
    const QPoint at = g->visualItemRect(g->item(noFamily, 2)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).value<uint32_t>(), 2u);
    QCOMPARE(f.form->currentPage(), vx::labels::page::Labels);
    QCOMPARE(f.t.labels().recno(), 2u);
    QVERIFY(w->isVisible());

    // From the keyboard: the list, a line, Enter.
    w->activateWindow();
    g->setFocus(Qt::OtherFocusReason);
    g->selectRow(twin);
    QTest::keyClick(g, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.t.labels().recno(), 4u);
    QCOMPARE(f.form->currentPage(), vx::labels::page::Labels);
    QVERIFY(f.t.ui.messages.empty());

    // Check again after a mend: the finding is gone, the same window shows the new list.
    f.t.labels().table().set(4, "datecoll", vx::xbase::Value("3 Jan 1999"));
    f.form->showPage(vx::labels::page::Print);
    QTest::mouseClick(f.pg().btnCheck, Qt::LeftButton);
    QCOMPARE(f.form->window()->findChildren<vx::printsetup::VxCheck*>().size(), 1);
    QCOMPARE(rowOf("4", "collection date lies in the future"), -1);
    QVERIFY(rowOf("4", "same collector and number as record 1") >= 0);
    w->close();
  }

  // Both screens name every control after its caption.
  void theScreensNameTheirControls() {
    OpenForm f("herb");
    threeLabels(f.t);
    f.open();
    auto check = [](QWidget& s) {
      QStringList unnamed;
      for (QWidget* w : vx::kit::unnamedControls(&s)) unnamed << w->objectName();
      QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    };
    QVERIFY(f.exportScreen([&](VxExport& s) { check(s); }));
    QVERIFY(f.importScreen([&](VxImport& s) { check(s); }));
    QTest::mouseClick(f.pg().btnCheck, Qt::LeftButton);
    auto* w = f.form->window()->findChild<vx::printsetup::VxCheck*>();
    QVERIFY(w);
    check(*w);
    w->close();
  }
};

QTEST_MAIN(InterchangeScreensTest)
#include "interchange_screens_test.moc"
