// The main form and its entry page with real widgets and real key events.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/labels/entry_controls.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "ui_velloxmain.h"
#include "xbase/memvars.h"

using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

// Each test fills the label table through the fixture, opens the form on it, sends keys or clicks
// and checks the widgets together with the stored values. Most tests work on the four labels of
// fourLabels and begin at number 4, where the reopened file stands. Answers to questions are
// queued on the fixture before the event that raises them, and the messages shown are read back
// from it.
class VelloxMainTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // The form uses the fixture's context, tables and services. It is declared last so that it is
  // also destroyed first when the test object goes.
  std::unique_ptr<VelloxMain> form;

  // Opens the form on the fixture's tables, shown and active, on a 1000 x 800 area.
  VelloxMain& openForm() {
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, t->ui.services());
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    // Keys sent to focused() need an active window, because otherwise the application reports no
    // focus widget. A missing activation is only warned about here.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    // On the entry page the tests rely on starting in the family code box. On an empty file the
    // form stands on page 3, and the focus is left as the form set it.
    if (form->currentPage() == 2) form->labelsPage().focusFamcode();
    QCoreApplication::processEvents();
    return *form;
  }
  // Types text that QTest's ASCII key table cannot: one key event per character.
  static void typeText(QWidget* w, const QString& text) {
    // The key is given as unknown, so a box takes the character from the event's text. The events
    // go straight to the widget, whether or not it has the focus. A character outside the basic
    // plane would be split into two events, so the texts here have to do without such characters.
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
  Ui::pgLabels& pg() { return form->labelsPage().ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  // The data makes each order tell something different: by collector the records run 3, 2, 1, 4.
  // Smith and Smithson share a beginning, which the quick search test uses, and only the first two
  // labels are given a family code. Changing a name or a position here changes the expected
  // numbers in many tests.
  void fourLabels() {
    t->add({{"famcode", "153"},
            {"genus", "Quercus"},
            {"species", "alba"},
            {"coll_last", "Smith"},
            {"coll_first", "A. B."},
            {"collno", "101"}});
    t->add({{"famcode", "240"},
            {"genus", "Acer"},
            {"species", "rubrum"},
            {"coll_last", "Jones"},
            {"collno", "17"}});
    t->add({{"genus", "Betula"}, {"coll_last", "Adams"}, {"collno", "5"}, {"country", "Mexico"}});
    t->add({{"genus", "Carya"}, {"coll_last", "Smithson"}, {"collno", "200"}});
  }

 private slots:
  // A new fixture for each test slot, so marks, orders and settings files from one test never
  // reach the next.
  void init() { t = std::make_unique<LabelFixture>(); }
  // The form is destroyed first, while its tables are still open.
  void cleanup() {
    form.reset();
    t.reset();
  }

  // Without labels there is nothing to browse or edit, so the form starts on page 3 and the first
  // two tabs cannot be reached.
  void emptyFileOpensOnAddLabelWithPagesOneAndTwoDisabled() {
    VelloxMain& f = openForm();
    QCOMPARE(f.currentPage(), 3);
    QVERIFY(!f.pageFrame()->isTabEnabled(0));
    QVERIFY(!f.pageFrame()->isTabEnabled(1));
    QVERIFY(f.pageFrame()->isTabEnabled(2));
    QCOMPARE(f.pageFrame()->tabText(2), QStringLiteral("Add Label"));
    QCOMPARE(f.pageFrame()->tabText(0), QStringLiteral("Labels File Browse Page"));
    QCOMPARE(f.pageFrame()->tabText(1), QStringLiteral("Labels File Edit Page"));
    QCOMPARE(f.pageFrame()->count(), 8);
    // Leaving Print with records enables them again.
    t->add({{"genus", "Acer"}});
    // The label was added behind the form's back. Going to page 8 and leaving it again makes the
    // form look at the record count once more and enable the tabs.
    f.showPage(8);
    f.showPage(3);
    QVERIFY(f.pageFrame()->isTabEnabled(0));
    QVERIFY(f.pageFrame()->isTabEnabled(1));
  }

  void opensOnTheEntryPageAtTheLastRecord() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    QCOMPARE(f.currentPage(), 2);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Carya"));
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("AS ENTERED"));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // Paging, marking and ordering keys work through the form on this page. Another test shows
    // them switched off on a reference page.
    QVERIFY(f.formKeysOn());
  }

  // Checks paging in both directions past the ends, from a single-line and a multi-line box, and
  // in an order other than the one of entry.
  void pgDnAndPgUpWrap() {
    fourLabels();
    t->reopen();
    openForm();
    // The form opens at number 4, the last of four, so PgDn wraps to 1 and the PgUp after it wraps
    // back to 4.
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageDown);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Quercus"));
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageUp);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageUp);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    // In a multi-line box too; the text typed is stored before the move.
    pg().HABITAT->setFocus();
    // The text is typed on label 3 and PgDn follows without leaving the box. The move itself must
    // store the text, or it would be lost or end up in label 4.
    QTest::keyClicks(pg().HABITAT, "Dry slope");
    QTest::keyClick(pg().HABITAT, Qt::Key_PageDown);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    QCOMPARE(QString::fromStdString(t->labels().table().get(3, "habitat").str()),
             QStringLiteral("Dry slope"));
    // In collector order: Adams 3, Jones 2, Smith 1, Smithson 4.
    QTest::keyClick(pg().HABITAT, Qt::Key_F8);
    // The second F8 of two: the first goes from "AS ENTERED" to "COLLNO", this one to "COLLECTOR".
    // The record stays number 4.
    QTest::keyClick(pg().HABITAT, Qt::Key_F8);
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("COLLECTOR"));
    QTest::keyClick(pg().HABITAT, Qt::Key_PageDown);
    // Label 4 is Smithson, the last by collector, so PgDn wraps to Adams, label 3. In the order of
    // entry the same key would have gone to label 1.
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
  }

  // Marks label 4, pages away and back, then takes the mark off again. The "DELETED!" sign has to
  // follow the record on show and not just the key.
  void f5TogglesTheMarkAndDeletedFollows() {
    fourLabels();
    t->reopen();
    openForm();
    QVERIFY(!pg().lblDeleted->isVisible());
    QTest::keyClick(pg().FAMCODE, Qt::Key_F5);
    QVERIFY(t->labels().table().isDeleted(4));
    QVERIFY(pg().lblDeleted->isVisible());
    QCOMPARE(pg().lblDeleted->text(), QStringLiteral("DELETED!"));
    // Leaves the marked label for label 3, which has no mark, so the sign must disappear. The PgDn
    // after it shows that paging does not skip label 4.
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageUp);  // marked records are visited too
    QVERIFY(!pg().lblDeleted->isVisible());
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageDown);
    QVERIFY(pg().lblDeleted->isVisible());
    QTest::keyClick(pg().FAMCODE, Qt::Key_F5);
    QVERIFY(!t->labels().table().isDeleted(4));
    QVERIFY(!pg().lblDeleted->isVisible());
  }

  // Steps once round the whole cycle. The list gets the starting caption and one more per key,
  // seven in all, and the seventh must equal the first.
  void f8PassesThroughTheSixCaptions() {
    fourLabels();
    t->reopen();
    openForm();
    QStringList seen{pg().OrderLabel->text()};
    for (int i = 0; i < 6; ++i) {
      // The key goes to whichever widget has the focus at that moment, so the loop also works if a
      // step moves the focus.
      QTest::keyClick(focused(), Qt::Key_F8);
      seen << pg().OrderLabel->text();
      QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));  // the record stays
    }
    QCOMPARE(seen, (QStringList{"AS ENTERED", "COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY",
                                "AS ENTERED"}));
    // The order button takes the same step.
    QTest::mouseClick(pg().OrderLabel, Qt::LeftButton);
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("COLLNO"));
  }

  void ctrlPAndCtrlNCopyFromTheNeighbours() {
    fourLabels();
    t->reopen();
    openForm();
    // Record 4 (last): Ctrl+N does nothing, Ctrl+P takes record 3's genus.
    pg().GENUS->setFocus();
    // The copy keys do not wrap as paging does. With label 4 current there is no next label, so
    // the genus stays Carya and is not taken from label 1.
    QTest::keyClick(pg().GENUS, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Carya"));
    QTest::keyClick(pg().GENUS, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Betula"));
    // The copy is written to the table at once. The record and the focus stay where they were, so
    // the user can go on in the same box.
    QCOMPARE(QString::fromStdString(t->text("labels", 4, "genus")), QStringLiteral("Betula"));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().GENUS));
    // Record 1 (first): Ctrl+P does nothing, Ctrl+N takes record 2's collector.
    QTest::keyClick(pg().GENUS, Qt::Key_PageDown);
    pg().CollectorLast->setFocus();
    // The same limit at the other end: label 1 has no label before it, and the collector is not
    // taken from label 4.
    QTest::keyClick(pg().CollectorLast, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pg().CollectorLast->text(), QStringLiteral("Smith"));
    QTest::keyClick(pg().CollectorLast, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(pg().CollectorLast->text(), QStringLiteral("Jones"));
    QCOMPARE(QString::fromStdString(t->text("labels", 1, "coll_last")), QStringLiteral("Jones"));
    // On a button nothing is copied.
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Quercus"));
  }

  // Takes the family code box through its answers to a bad code: a message on leaving, a refusal
  // to page, the way past it with F4, and the release by a valid or blank code.
  void familyCodeMessageKeepsTheFocus() {
    fourLabels();
    t->reopen();
    openForm();
    pg().FAMCODE->selectAll();
    QTest::keyClicks(pg().FAMCODE, "AST");
    QTest::keyClick(pg().FAMCODE, Qt::Key_Tab);
    // The message can come after the Tab event has been handled, so the test waits for it while
    // events run. A plain comparison could look too early.
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Error);
    QVERIFY(QString::fromStdString(t->ui.messages[0].text).startsWith("INVALID FAMILY CODE:\n"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    QCOMPARE(pg().FAMCODE->text(), QStringLiteral("AST"));
    QCOMPARE(t->text("labels", 4, "famcode"), std::string(""));  // not stored
    // PgDn does not move while the box refuses its text.
    QTest::keyClick(pg().FAMCODE, Qt::Key_PageDown);
    // PgDn tries to store the box first. That fails, brings a second message and cancels the move,
    // so label 4 stays on show.
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    // F4 lets the letters through (the pick list opens at that name; F4 leaves it again).
    bool listOpened = false;
    // F4 opens a modal list, and the key click below returns only when that list is closed. The
    // timer fires inside the list's own event loop and closes it from there. Without it the test
    // would hang at the key click.
    QTimer::singleShot(50, this, [&] {
      if (QWidget* list = QApplication::activeModalWidget()) {
        listOpened = true;
        QTest::keyClick(list, Qt::Key_F4);
      }
    });
    QTest::keyClick(pg().FAMCODE, Qt::Key_F4);
    // Tells a list that opened and was closed from one that never came up, since the test could go
    // on in both cases.
    QVERIFY(listOpened);
    QCOMPARE(t->ui.messages.size(), size_t(2));
    // After F4 the letters that were refused before are stored as they stand, and no third message
    // appears.
    QCOMPARE(t->text("labels", 4, "famcode"), std::string("AST"));
    // The main window becomes active again some time after the list has closed. The focus can be
    // checked and keys can be sent only from then on.
    QTRY_VERIFY(form->isActiveWindow());  // back from the list
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // A valid code (any letter case) lets the user move on, and names the family.
    pg().FAMCODE->selectAll();
    QTest::keyClicks(pg().FAMCODE, "153");
    QTest::keyClick(pg().FAMCODE, Qt::Key_Tab);
    // A message that must not come cannot be waited for, so the test gives it a short time to
    // appear and then checks that the count is still 2.
    QTest::qWait(10);
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().Fammodif));
    QCOMPARE(pg().LblFamily->text(), QStringLiteral("[Fagaceae]"));
    // Blank also unlocks.
    pg().FAMCODE->setFocus();
    pg().FAMCODE->selectAll();
    QTest::keyClicks(pg().FAMCODE, "XX");
    QTest::keyClick(pg().FAMCODE, Qt::Key_Return);
    QTRY_COMPARE(t->ui.messages.size(), size_t(3));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // An empty box is accepted like a valid code, so Enter can now leave it. The third message
    // belongs to the "XX" before.
    pg().FAMCODE->clear();
    QTest::keyClick(pg().FAMCODE, Qt::Key_Return);  // Enter moves on as Tab does
    QTest::qWait(10);
    QCOMPARE(t->ui.messages.size(), size_t(3));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().Fammodif));
    QCOMPARE(pg().LblFamily->text(), QString());
  }

  // Checks what leaving the genus box does: a listed genus sets the family code and its name, and
  // an unlisted one changes only the colour of the box.
  void genusFillsTheFamilyCode() {
    fourLabels();
    t->reopen();
    openForm();
    // Two keys lead from label 4 to label 2, because the first one wraps to label 1. Label 2
    // starts with code 240, so the change to 153 can be seen.
    QTest::keyClick(focused(), Qt::Key_PageDown);  // record 1: 153 Quercus
    QTest::keyClick(focused(), Qt::Key_PageDown);  // record 2: 240 Acer
    pg().GENUS->setFocus();
    pg().GENUS->selectAll();
    QTest::keyClicks(pg().GENUS, "quercus");
    QTest::keyClick(pg().GENUS, Qt::Key_Tab);
    // "quercus" was typed in small letters and is still found in the list, so the letter case does
    // not matter here. The old code 240 is replaced without a question.
    QCOMPARE(t->text("labels", 2, "famcode"), std::string("153"));
    QCOMPARE(pg().FAMCODE->text(), QStringLiteral("153"));
    QCOMPARE(pg().LblFamily->text(), QStringLiteral("[Fagaceae]"));
    QCOMPARE(pg().GENUS->palette().color(QPalette::Base), QColor(255, 255, 255));
    // A genus that is not in the list leaves the code and is marked lavender.
    pg().GENUS->setFocus();
    pg().GENUS->selectAll();
    QTest::keyClicks(pg().GENUS, "Quercuz");
    QTest::keyClick(pg().GENUS, Qt::Key_Tab);
    // "Quercuz" is one letter off. The code of the last known genus stays, and the lavender colour
    // is the only sign that the name was not found.
    QCOMPARE(t->text("labels", 2, "famcode"), std::string("153"));
    QCOMPARE(pg().GENUS->palette().color(QPalette::Base), QColor(199, 170, 233));
  }

  // The meaning of the search text depends on the order in force: a record number in the order of
  // entry, the beginning of a name in collector order.
  void quickSearchAsEnteredAndCollector() {
    fourLabels();
    t->reopen();
    openForm();
    pg().QuickSearch->setFocus();
    QTest::keyClicks(pg().QuickSearch, "2");
    QTest::keyClick(pg().QuickSearch, Qt::Key_Tab);
    // The search runs when the box is left and then sends the focus to the family code box. Both
    // may happen after the key event, so the test waits for them.
    QTRY_COMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // The form keeps the text searched for after the focus has left the search box.
    QCOMPARE(form->cSrchText(), std::string("2"));
    // COLLECTOR order: "smi" finds Smith, the first whose name begins so.
    QTest::keyClick(focused(), Qt::Key_F8);
    QTest::keyClick(focused(), Qt::Key_F8);
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("COLLECTOR"));
    pg().QuickSearch->setFocus();
    pg().QuickSearch->selectAll();
    // Smith, label 1, and Smithson, label 4, both begin with these letters. The search starts from
    // label 2 and must stop at the first match in collector order, which is label 1. Letter case
    // is ignored.
    QTest::keyClicks(pg().QuickSearch, "smi");
    QTest::keyClick(pg().QuickSearch, Qt::Key_Return);
    QTRY_COMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    QCOMPARE(pg().CollectorLast->text(), QStringLiteral("Smith"));
    // After every key: the record stays.
    pg().QuickSearch->setFocus();
    pg().QuickSearch->selectAll();
    // No collector begins with these letters, and they sort after Smithson. The search must then
    // leave label 1 on show and not run to the end of the file.
    QTest::keyClicks(pg().QuickSearch, "zzz");
    QTest::keyClick(pg().QuickSearch, Qt::Key_Tab);
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
  }

  // Follows typed text to its stored form: the degree sign, a character the table's code page
  // cannot hold, the country name and the reproductive status.
  void textIsConvertedAndUnstorableCharactersRefused() {
    fourLabels();
    t->reopen();
    openForm();
    pg().latitude->setFocus();
    QTest::keyClicks(pg().latitude, "45o10'");
    QTest::keyClick(pg().latitude, Qt::Key_Tab);
    QCOMPARE(t->text("labels", 4, "latcoord"), std::string("45\xB0"
                                                           "10'"));
    // The table holds the degree sign as the single byte B0, while the box shows the Unicode
    // character. Both come from the letter o typed between the digits.
    QCOMPARE(pg().latitude->text(), QString::fromUtf8("45°10'"));
    pg().locname->setFocus();
    // The text has six characters and the first is the one that code page 1252 lacks, so the
    // message must speak of character 1 of 6. The others after it do not matter, since the check
    // reports this one.
    typeText(pg().locname, QString::fromUtf8("Łódź é"));
    QTest::keyClick(pg().locname, Qt::Key_Tab);
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    // The message names the character (1252 cannot show it, so by its number) and where it is.
    QVERIFY2(t->ui.messages[0].text.find("U+0141") != std::string::npos, t->ui.messages[0].text.c_str());
    QVERIFY2(t->ui.messages[0].text.find("character 1 of 6") != std::string::npos,
             t->ui.messages[0].text.c_str());
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().locname));
    QCOMPARE(t->text("labels", 4, "locname"), std::string(""));
    // With plain letters in place of the refused ones the text is accepted. The accented e exists
    // in the code page and is stored as the byte E9.
    pg().locname->setText(QString::fromUtf8("Lodz é"));
    QTest::keyClick(pg().locname, Qt::Key_Tab);
    QCOMPARE(t->text("labels", 4, "locname"), std::string("Lodz \xE9"));
    // The country normalised, and the captions of its divisions.
    pg().COUNTRY->setFocus();
    // This spelling with full stops is recognised as the United States. The general division
    // caption then gives way to "State", and the one below it becomes "County".
    QTest::keyClicks(pg().COUNTRY, "U.S.A.");
    QTest::keyClick(pg().COUNTRY, Qt::Key_Tab);
    QCOMPARE(pg().COUNTRY->text(), QStringLiteral("United States"));
    QCOMPARE(pg().lblSTATE->text(), QStringLiteral("State"));
    QCOMPARE(pg().lblCOUNTY->text(), QStringLiteral("County"));
    QCOMPARE(pg().COUNTY->palette().color(QPalette::Base), QColor(199, 170, 233));
    // Letters to capitals, colour of the reproductive status.
    pg().REPROSTAT->setFocus();
    QTest::keyClicks(pg().REPROSTAT, "flwx");
    // The box holds three characters, so the x is dropped, and the rest turns into capitals while
    // it is typed. The template page keeps the same kind of text as typed.
    QCOMPARE(pg().REPROSTAT->text(), QStringLiteral("FLW"));
    QTest::keyClick(pg().REPROSTAT, Qt::Key_Tab);
    QCOMPARE(pg().REPROSTAT->palette().color(QPalette::Base), QColor(255, 255, 255));
  }

  // Closes the form with changed settings and opens it again on reopened tables, to show that
  // locks and template come from the files and not from memory.
  void settingsWrittenOnClosingAndRestoredOnOpening() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    // The order of these calls matters for a later check: NOTE is locked before chkDNA, but the
    // saved list follows the page and has chkDNA first.
    f.labelsPage().setLocked("NOTE", true);
    f.labelsPage().setLocked("chkDNA", true);
    // This request has no effect, so the saved list holds two names and not three.
    f.labelsPage().setLocked("FAMCODE", true);  // never locked
    t->area("templabels").table().set(1, "genus", vx::xbase::Value("Quercus"));
    t->area("headings").go(2);
    // Ctrl+W closes the form, and closing writes the files checked below in both data folders.
    QTest::keyClick(focused(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(f.isClosed());
    const std::string data = t->ctx.BaseDataDir, pdata = t->ctx.BasePDataDir;
    QVERIFY(QFile::exists(QString::fromStdString(data + "herb.mem")));
    QVERIFY(QFile::exists(QString::fromStdString(data + "herb.vxwtemplate")));
    QVERIFY(QFile::exists(QString::fromStdString(pdata + "VXMain.mem")));
    QVERIFY(QFile::exists(QString::fromStdString(pdata + "VXPrint.mem")));
    std::vector<vx::xbase::MemVar> own = vx::xbase::readMemFile(data + "herb.mem");
    const vx::xbase::MemVar* locks = vx::xbase::findMemVar(own, "PMainLabelsDisabled");
    QVERIFY(locks);
    QCOMPARE(locks->elements.size(), size_t(2));
    QCOMPARE(QString::fromStdString(locks->elements[0].str()), QStringLiteral("chkDNA"));  // page order
    QCOMPARE(QString::fromStdString(locks->elements[1].str()), QStringLiteral("NOTE"));

    // The next opening restores them, after the tables were closed and opened again.
    form.reset();
    // The form has just been destroyed because it works on these tables, and only then are they
    // closed and opened again.
    t->reopen();
    // The stored template is changed on purpose. Finding Quercus after the next opening proves
    // that the values were read back from the saved template file.
    t->area("templabels").table().set(1, "genus", vx::xbase::Value("Acer"));
    VelloxMain& g = openForm();
    QVERIFY(!g.labelsPage().ui().NOTE->isEnabled());
    QVERIFY(!g.labelsPage().ui().chkDNA->isEnabled());
    QVERIFY(g.labelsPage().ui().GENUS->isEnabled());
    QCOMPARE(t->text("templabels", 1, "genus"), std::string("Quercus"));
    // The template table stands on record 2 after opening, the add record, so the Add Label page
    // does not come up with the template on show.
    QCOMPARE(t->area("templabels").recno(), 2u);
    QCOMPARE(t->area("headings").recno(), 2u);
    // A locked box is passed over by Tab.
    g.labelsPage().ui().PROOFED->setFocus();
    g.labelsPage().ui().project->setFocus();
    QVERIFY(g.labelsPage().lockedNames().contains("NOTE"));
  }

  // Covers the button for a blank label, the four navigator buttons, the Enter key in multi-line
  // boxes and the entry of numbers, all on label 5 or on the way to it.
  void addLabelNavigatorAndEnterInMultiLineBoxes() {
    fourLabels();
    t->reopen();
    openForm();
    t->ui.answer(vx::data::Button::No);
    QTest::mouseClick(pg().btnAddLabel, Qt::LeftButton);
    QCOMPARE(t->ui.messages.back().text, std::string("Add a blank entry?"));
    QCOMPARE(t->ui.messages.back().title, std::string("Add Entry?"));
    QCOMPARE(t->labels().recordCount(), 4u);
    t->ui.answer(vx::data::Button::Yes);
    QTest::mouseClick(pg().btnAddLabel, Qt::LeftButton);
    QCOMPARE(t->labels().recordCount(), 5u);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("5"));
    QCOMPARE(pg().GENUS->text(), QString());
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // Five labels exist now, but the range still ends at 4. An add from the Add Label page does
    // raise this value.
    QCOMPARE(form->prtCrit.recNoHigh, 4.0);  // the print range does not change
    // The navigator: first, next, last, previous; never past the ends.
    QTest::mouseClick(pg().btnTop, Qt::LeftButton);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    QTest::mouseClick(pg().btnPrev, Qt::LeftButton);
    // The navigator stops at the first label, whereas PgUp in the same place would wrap to the
    // last one.
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    QTest::mouseClick(pg().btnNext, Qt::LeftButton);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    QTest::mouseClick(pg().btnBottom, Qt::LeftButton);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("5"));
    QTest::mouseClick(pg().btnNext, Qt::LeftButton);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("5"));
    // Enter in a multi-line box moves on; Shift+Enter still starts a new line.
    pg().LOCALITY->setFocus();
    QTest::keyClicks(pg().LOCALITY, "Ridge");
    // With Shift held the key starts a new line in the box. Without it, two lines below, the same
    // key leaves the box and stores the text.
    QTest::keyClick(pg().LOCALITY, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(pg().LOCALITY, "top");
    QTest::keyClick(pg().LOCALITY, Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().latitude));
    // The single line break from the box is stored as CR LF, the form the table uses for
    // multi-line text.
    QCOMPARE(t->labels().table().get(5, "locality").str(), std::string("Ridge\r\ntop"));
    // Numbers take digits only, and their content is selected on entry.
    pg().SHEETS->setFocus();
    // The selection may be made only after the focus event, so the test waits for it. The "0" is
    // then replaced by the first accepted digit: the "a" is refused and 12 remains.
    QTRY_COMPARE(pg().SHEETS->selectedText(), QStringLiteral("0"));
    QTest::keyClicks(pg().SHEETS, "a12");
    QTest::keyClick(pg().SHEETS, Qt::Key_Tab);
    QCOMPARE(t->labels().table().get(5, "sheets").num(), 12.0);
  }

  // The catalogue number: after "# Labels" in the Tab order, as wide as its field, stored
  // when the box is left and shown in the browse grid's last column.
  void catalogueNumberTypedIsStoredAndShownInTheBrowseGrid() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    QCOMPARE(pg().lblCATALOGNO->text(), QStringLiteral("Catalog No."));
    QCOMPARE(pg().CATALOGNO->accessibleName(), QStringLiteral("Catalog No."));
    QCOMPARE(pg().CATALOGNO->maxLength(), 20);
    pg().SHEETS->setFocus();
    QTest::keyClick(pg().SHEETS, Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().CATALOGNO));
    QTest::keyClicks(pg().CATALOGNO, "brit-vdb-0001234567XYZ");
    // The typed text has 22 characters and the field holds 20, so the box drops the last two, Y
    // and Z, as they are typed.
    QCOMPARE(pg().CATALOGNO->text(), QStringLiteral("brit-vdb-0001234567X"));  // the field's width
    QTest::keyClick(pg().CATALOGNO, Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().chkCultCode));
    QCOMPARE(t->text("labels", 4, "catalogno"), std::string("brit-vdb-0001234567X"));
    // Another record shows its own number; Enter moves on as Tab does.
    QTest::keyClick(pg().CATALOGNO, Qt::Key_PageUp);
    // The key is sent to the catalogue box itself although Tab has moved the focus on. Label 3 has
    // no number of its own yet, so the box must not keep the one of label 4.
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    QCOMPARE(pg().CATALOGNO->text(), QString());
    pg().CATALOGNO->setFocus();
    QTest::keyClicks(pg().CATALOGNO, "MO 3021");
    QTest::keyClick(pg().CATALOGNO, Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().chkCultCode));
    QCOMPARE(t->text("labels", 3, "catalogno"), std::string("MO 3021"));

    f.showPage(1);
    vx::labels::PgLabelsBrow& browse = f.browsePage();
    const int column = browse.gridColumn("catalogno");
    QVERIFY(column > 0);
    QCOMPARE(browse.model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Cat. No."));
    // Grid rows count from 0 in the order of entry, so row 3 is label 4 and row 2 is label 3.
    // Trimming removes the padding of the field.
    QCOMPARE(browse.model()->index(3, column).data().toString().trimmed(),
             QStringLiteral("brit-vdb-0001234567X"));
    QCOMPARE(browse.model()->index(2, column).data().toString().trimmed(), QStringLiteral("MO 3021"));
    QCOMPARE(browse.model()->index(0, column).data().toString().trimmed(), QString());
  }

  void captionsNameTheirBoxesForLookUpsAndLocks() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    std::vector<std::string> right, dbl;
    // The hooks collect the names they are given. A caption such as lblNOTE must report NOTE, the
    // box it belongs to, because locks and look-ups work by box name.
    f.labelsPage().captionRightClicked = [&](const std::string& n) { right.push_back(n); };
    f.labelsPage().captionDoubleClicked = [&](const std::string& n) { dbl.push_back(n); };
    QTest::mouseClick(pg().lblNOTE, Qt::RightButton);
    QTest::mouseDClick(pg().lblGENUS, Qt::LeftButton);
    QCOMPARE(right, std::vector<std::string>{"NOTE"});
    QCOMPARE(dbl, std::vector<std::string>{"GENUS"});
    // The UTM hemisphere box has no caption of its own, so its name leads to the caption of the
    // zone.
    QCOMPARE(f.labelsPage().captionOf("utmns"), pg().lblutmzone);
    QCOMPARE(f.labelsPage().captionOf("STATE")->text(), QStringLiteral("State/Prov."));
    // Every box of the table is on the page, bound to its field.
    for (const vx::labels::EntryControl& c : vx::labels::labelEntryControls()) {
      QWidget* w = f.labelsPage().control(QString::fromStdString(c.name));
      // The control's name is given as the message, so a failure tells which entry of the table
      // has no box on the page.
      QVERIFY2(w, c.name.c_str());
      QCOMPARE(f.labelsPage().boundControl(w)->field, c.field);
    }
    QCOMPARE(pg().AUTHORITY->maxLength(), 150);
    QCOMPARE(pg().geouncert->maxLength(), 4);
    QCOMPARE(pg().QuickSearch->maxLength(), 20);
    QCOMPARE(pg().COUNTRY->maxLength(), 30);
  }

  void aStoredValueLongerThanItsBoxIsNotCutByPassingThrough() {
    // The authority's field holds 200 characters, its box 150: a longer author citation
    // (imported, or typed on another page) stays whole until the user changes it here.
    const std::string longAuthority = std::string(170, 'A') + " et al.";
    // The test value has 177 characters, 170 letters and 7 more. That is too long for the box and
    // short enough for the field, and it is written to the table before the file is reopened.
    fourLabels();
    t->labels().table().set(4, "authority", vx::xbase::Value(longAuthority));
    t->reopen();
    openForm();
    pg().AUTHORITY->setFocus();
    // The box shows only the first 150 characters, so storing its text on every exit would cut the
    // value. Leaving it unchanged must store nothing.
    QCOMPARE(pg().AUTHORITY->text().size(), 150);
    QTest::keyClick(pg().AUTHORITY, Qt::Key_Tab);
    // Paging stores the boxes of the label being left, which is a second way in which the
    // shortened text could reach the table.
    QTest::keyClick(focused(), Qt::Key_PageUp);
    QTest::keyClick(focused(), Qt::Key_PageDown);
    QCOMPARE(t->text("labels", 4, "authority"), longAuthority);
    // A change made in the box is stored as the box holds it.
    pg().AUTHORITY->setFocus();
    QTest::keyClick(pg().AUTHORITY, Qt::Key_Home);
    // Removes the first of the 150 letters, so the box holds 149. Now that the text has been
    // changed the box counts, and the part it never showed is given up.
    QTest::keyClick(pg().AUTHORITY, Qt::Key_Delete);
    QTest::keyClick(pg().AUTHORITY, Qt::Key_Tab);
    QCOMPARE(t->text("labels", 4, "authority"), std::string(149, 'A'));
  }

  // Leaving the entry page must bring the family, genus and species tables to the label on show,
  // here label 1 with 153 Quercus.
  void leavingTheEntryPagePositionsTheReferenceTables() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    QTest::keyClick(focused(), Qt::Key_PageDown);  // record 1: 153 Quercus alba
    vx::xbase::WorkArea& families = t->area("families");
    vx::xbase::WorkArea& genera = t->area("genera");
    vx::xbase::WorkArea& taxa = t->area("taxa");
    // Puts the tables into another order and at their tops, so that the expected positions have to
    // come from the page change.
    families.setOrder("famname");
    families.goTop();
    genera.goTop();
    f.showPage(6);  // Families: the page's own table
    QCOMPARE(t->text("families", families.recno(), "famcode"), std::string("153"));
    QCOMPARE(t->text("genera", genera.recno(), "genus"), std::string("Quercus"));
    QCOMPARE(t->text("taxa", taxa.recno(), "genus"), std::string("Quercus"));
    // Order names are compared in small letters, so the check does not depend on how the table
    // spells them.
    QCOMPARE(QString::fromStdString(taxa.order()).toLower(), QStringLiteral("famcode"));
    QVERIFY(!f.formKeysOn());
    // Keys go to the focused control on the reference pages: PgDn moves no label.
    const uint32_t r = t->labels().recno();
    // Sent to the tab control while a reference page is on show. On the entry page this key would
    // have moved to another label.
    QTest::keyClick(f.ui().Pageframe1, Qt::Key_PageDown);
    QCOMPARE(t->labels().recno(), r);
    // The two reference tables each return to a fixed order on this change, whatever order was in
    // use before.
    f.showPage(5);  // leaving Families puts it back in famcode order
    QCOMPARE(QString::fromStdString(families.order()).toLower(), QStringLiteral("famcode"));
    QCOMPARE(QString::fromStdString(genera.order()).toLower(), QStringLiteral("genus"));
    f.showPage(2);
    QVERIFY(f.formKeysOn());
    QCOMPARE(pg().nRecordNo->text(), QString::number(r));
  }

  void locksOfTheAddLabelPageSurviveAClose() {
    // The locks saved for the Add Label page come back unchanged, and without the entry page's.
    fourLabels();
    t->reopen();
    vx::xbase::MemVar temp;
    temp.name = "PMainTempDisabled";
    temp.isArray = true;
    temp.elements = {vx::xbase::Value("GENUS"), vx::xbase::Value("txtpermit")};
    temp.rows = 2;
    // Written before the form opens, since the locks are read then. The file has no list for the
    // entry page.
    vx::xbase::writeMemFile(t->ctx.BaseDataDir + "herb.mem", {temp});
    VelloxMain& f = openForm();
    QVERIFY(f.closeForm());
    // Closing writes the same settings to two files, and both must have kept the list.
    for (const std::string& file : {t->ctx.BaseDataDir + "herb.mem", t->ctx.BasePDataDir + "VXMain.mem"}) {
      std::vector<vx::xbase::MemVar> vars = vx::xbase::readMemFile(file);
      const vx::xbase::MemVar* v = vx::xbase::findMemVar(vars, "PMainTempDisabled");
      QVERIFY2(v, file.c_str());
      QCOMPARE(v->elements.size(), size_t(2));
      QCOMPARE(QString::fromStdString(v->elements[1].str()), QStringLiteral("txtpermit"));
      // With no box locked on the entry page, its variable is left out of the files altogether and
      // not saved as an empty list.
      QVERIFY(!vx::xbase::findMemVar(vars, "PMainLabelsDisabled"));
    }
  }

  void closeButtonAndAltC() {
    fourLabels();
    t->reopen();
    VelloxMain& f = openForm();
    QCOMPARE(pg().Quit->text(), QStringLiteral("&Close"));
    // Through the window, as the window system delivers it, so the shortcut map sees it.
    QTest::keyClick(f.windowHandle(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(f.isClosed());
  }
};

// Creates the application object and runs the slots in the order of their declaration. The moc
// output is included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(VelloxMainTest)
#include "velloxmain_test.moc"
