// The Print page with real widgets and real mouse and key events: the print buttons and their
// warning, the criteria panel, the file order, the heading, title and footing panels and the
// print configuration's report button.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "print/annotation.h"
#include "print/print_run.h"
#include "screens_util.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/pgprint.h"
#include "ui_pgprint.h"

namespace fs = std::filesystem;
using vx::data::Button;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

namespace {

// The scripted boxes, noting whether the pressed print button was enabled at each question:
// it must stay disabled for the whole run.
class WatchedBoxes : public vx::data::MessageBoxes {
 public:
  // The reference is kept, not copied, so the wrapped boxes must outlive this object; cleanup()
  // drops this object before the fixture that owns them.
  explicit WatchedBoxes(vx::data::MessageBoxes& inner) : inner_(inner) {}
  Button ask(const std::string& text, const std::string& title, vx::data::Icon icon,
             vx::data::Buttons buttons, std::optional<Button> defaultButton) override {
    // The state is noted before the call goes on, so it is the one in force when the box appears.
    // With no button watched, nothing is recorded.
    if (watched) enabledWhenAsked.push_back(watched->isEnabled());
    return inner_.ask(text, title, icon, buttons, defaultButton);
  }
  // A QPointer turns null when its button is destroyed, so the test in ask() also holds once the
  // form is gone.
  QPointer<QPushButton> watched;
  // One entry for each box shown while a button is watched. Tests compare the whole vector, which
  // checks the number of boxes as well as the state at each.
  std::vector<bool> enabledWhenAsked;

 private:
  vx::data::MessageBoxes& inner_;
};

// Reads in binary so the bytes compare exactly as written. A file that cannot be opened gives an
// empty string, which then counts zero labels rather than raising an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts occurrences that do not overlap: the search resumes after the whole match, so "aa" is
// found once in "aaa". `what` must not be empty, or the search would never move on.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + what.size())) ++n;
  return n;
}

// Drops the "&" that marks a shortcut letter in a Qt caption, so "&Delete" compares equal to
// "Delete" wherever the mark stands.
QString plain(const QString& caption) { return QString(caption).remove(QLatin1Char('&')); }

}  // namespace

// Each test follows one pattern: add records, open the form, queue the answers, then press. The
// answers have to be queued first, because a click returns only after the run it started has asked
// its questions. What was asked is then read back from t->ui.
class PrintPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // These members are declared in the order they depend on each other: boxes refer to the fixture,
  // services to the boxes, the form to the services. Reordering them would change the order of
  // destruction.
  std::unique_ptr<WatchedBoxes> boxes;
  std::unique_ptr<vx::data::Services> services;
  std::unique_ptr<VelloxMain> form;
  // Not owned here. It is set by openOnPrint() and cleared in cleanup() once the form is gone, so
  // pg() may be used only between the two.
  vx::printsetup::PgPrint* page = nullptr;

  // The form opened on the Print page, with the installed report definitions in the print
  // directory.
  VelloxMain& openOnPrint() {
    // Without an overwrite option the copy throws if a file is already there, so a test can call
    // openOnPrint() only once.
    fs::copy(fs::path(VX_BINARY_DIR) / "stage" / "print", t->base / "print", fs::copy_options::recursive);
    boxes = std::make_unique<WatchedBoxes>(t->ui);
    vx::data::Services& s = t->ui.services();
    // Only the message boxes are replaced. Everything else is the fixture's own, and the wrapper
    // passes each question on, so scripted answers, messages, dialogs and status texts are all
    // still found in t->ui.
    services = std::make_unique<vx::data::Services>(
        vx::data::Services{*boxes, s.files, s.status, s.progress, s.editor, s.urls, s.screens});
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, *services);
    page = vx::printsetup::installPrintPage(*form);
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    // Focus and typed keys depend on the window being active. A timeout only logs a warning and
    // the test goes on, so when a focus check fails, look for this line in the output first.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    // 8 is the index of the Print page. The events are processed afterwards so that whatever the
    // page change queued is done before the first check.
    form->showPage(8);
    QCoreApplication::processEvents();
    return *form;
  }
  Ui::pgprint& pg() { return page->ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  // Where the specimen labels go. Tests also use its absence as proof that a run stopped before
  // printing.
  fs::path rtfFile() { return fs::path(t->ctx.BasePrintRTFDir) / "RichText_File.rtf"; }
  // The values are chosen to tell the cases apart: 3 records but 2 + 1 + 3 = 6 sheets, and
  // localities whose alphabetical order (Athens, Marietta, Zanesville) differs from the order of
  // entry. Call it before openOnPrint().
  void threeLabels() {
    t->add({{"genus", "Quercus"}, {"collno", "101"}, {"sheets", 2}, {"locality", "Zanesville"}});
    t->add({{"genus", "Acer"}, {"collno", "17"}, {"sheets", 1}, {"locality", "Athens"}});
    t->add({{"genus", "Betula"}, {"collno", "5"}, {"sheets", 3}, {"locality", "Marietta"}});
    t->reopen();
  }
  // Enters text as a user does: focus arrives as if by Tab, which selects the old content so that
  // typing replaces it, and a closing Tab leaves the box so that the value is taken. Real key
  // events also pass through the box's entry pattern, which setText() would not show.
  void typeInto(QLineEdit* e, const QString& text) {
    e->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();  // the select-all on entry
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }

  // Picks `caption` in the menu that the next press opens: the menu runs its own loop, so the
  // keys are sent once it shows.
  void chooseInNextMenu(const QString& caption, int attempts = 100) {
    // Must be called before the press, which does not return while the menu is open. The first
    // look comes at once, later ones every 20 ms, so it gives up after about two seconds and then
    // sends nothing. The test object is the timer's context, so a pending look dies with it.
    QTimer::singleShot(attempts == 100 ? 0 : 20, [this, caption, attempts] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        if (attempts > 0) chooseInNextMenu(caption, attempts - 1);
        return;
      }
      // A menu may open with or without an active entry, so the active one is checked before each
      // Down. With none active, "Conf." takes two presses: Det., then Conf. The limit of four
      // stops the loop if the caption is not there.
      for (int i = 0; i < 4 && !(menu->activeAction() && menu->activeAction()->text() == caption); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
      // Return triggers the active entry and closes the menu, which lets the waiting press go on.
      QTest::keyClick(menu, Qt::Key_Return);
    });
  }

 private slots:
  // Qt Test runs init() before and cleanup() after each test, so records, files and scripted
  // answers do not carry over from one test to the next.
  void init() { t = std::make_unique<LabelFixture>(); }
  void cleanup() {
    // The order matters: the form uses the services, the services use the boxes, and all of them
    // use the fixture. Each has to go before what it refers to.
    form.reset();
    page = nullptr;
    services.reset();
    boxes.reset();
    t.reset();
  }

  void draftSetWithNothingEnteredPrintsEveryRecordOnce() {
    threeLabels();
    openOnPrint();
    QCOMPARE(pg().lblRecordNo->text(), QStringLiteral("Record # (1 - 3)"));
    boxes->watched = pg().btnPrintReport;
    // Two answers for three boxes: the warning and the label count wait for a choice, while the
    // last message takes no answer from the script.
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->ui.messages.size(), size_t(3));
    const auto& warning = t->ui.messages[0];
    QCOMPARE(warning.title, std::string("Print Warning"));
    QCOMPARE(warning.icon, vx::data::Icon::Error);
    QCOMPARE(warning.buttons, vx::data::Buttons::OKCancel);
    // Cancel is the default, so pressing Enter at the warning by habit does not start a run.
    QVERIFY(warning.defaultButton == Button::Cancel);
    QVERIFY(warning.text.find("ranges.\rWhile labels are formating") != std::string::npos);
    QCOMPARE(t->ui.messages[1].text, std::string("The next routine will print 3 labels."));
    // The walk showed its progress in the status window, and cleared it.
    QCOMPARE(t->ui.statusTexts.size(), size_t(3));
    QVERIFY(!t->ui.statusShowing);
    // Once each, though the records ask for 2, 1 and 3 sheets.
    const std::string rtf = readFile(rtfFile());
    // Each label brings one separator, so counting separators counts labels: 3 here, where
    // printing by sheets would give 6.
    QCOMPARE(count(rtf, vx::print::kLabelSeparator), size_t(3));
    QVERIFY(rtf.find("Quercus") < rtf.find("Acer") && rtf.find("Acer") < rtf.find("Betula"));
    // The button pressed also decides the kind of set: this one turns the draft flag on, and the
    // full set in the next test turns it off.
    QVERIFY(form->prtCritDraft);
    // Disabled at both questions of the run, enabled again after it.
    QCOMPARE(boxes->enabledWhenAsked, (std::vector<bool>{false, false, false}));
    QVERIFY(pg().btnPrintReport->isEnabled());
  }

  void fullSetPrintsSheetsCopiesAndCurrentButtonsPrintOneRecord() {
    threeLabels();
    openOnPrint();
    // One OK for the warning and one for the count. The count adds up the sheets of the three
    // records: 2 + 1 + 3 = 6.
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().Command2, Qt::LeftButton);
    QCOMPARE(t->ui.messages[1].text, std::string("The next routine will print 6 labels."));
    QVERIFY(!form->prtCritDraft);
    QVERIFY(pg().Command2->isEnabled());
    // The current buttons ask no warning: record 1 is current after a run with criteria.
    const size_t before = t->ui.messages.size();
    // Cancel at the count ends the run there, so no later message can become the last one and hide
    // the text being checked.
    t->ui.answer(Button::Cancel);
    QTest::mouseClick(pg().Command3, Qt::LeftButton);
    QCOMPARE(t->ui.messages.size(), before + 1);
    QCOMPARE(t->ui.messages.back().text, std::string("The next routine will print 2 labels."));
    t->ui.answer(Button::Cancel);
    QTest::mouseClick(pg().btnPrintCurrentOnly, Qt::LeftButton);
    // The same record gives 2 labels as a full set, following its sheets field, and 1 as a draft.
    QCOMPARE(t->ui.messages.back().text, std::string("The next routine will print 1 labels."));
    QVERIFY(pg().Command3->isEnabled() && pg().btnPrintCurrentOnly->isEnabled());
  }

  // A draft of the current record with a proof code given still offers the done mark, and Yes
  // marks every record of that code, printed or not (the question says as much).
  void draftCurrentWithAProofCodeOffersTheDoneMark() {
    // Both records carry code C but only the current one will be printed, so the second shows
    // whether the mark reaches beyond the printed label.
    t->add({{"genus", "Quercus"}, {"collno", "101"}, {"proofed", "C"}});
    t->add({{"genus", "Acer"}, {"collno", "17"}, {"proofed", "C"}});
    t->reopen();
    openOnPrint();
    typeInto(pg().txtProofed, "C");
    // No warning comes for the current record, so the first answer is for the count and the second
    // for the done mark.
    t->ui.answer(Button::OK).answer(Button::Yes);
    QTest::mouseClick(pg().btnPrintCurrentOnly, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->ui.messages.back().text, std::string(vx::print::kMarkDoneQuestion));
    QCOMPARE(count(readFile(rtfFile()), vx::print::kLabelSeparator), size_t(1));
    // Record 2 turns from C to D although the file holds a single label, which is what sets the
    // mark by code apart from a mark by printing.
    for (uint32_t r = 1; r <= 2; ++r) QCOMPARE(t->text("labels", r, "proofed"), std::string("D"));
  }

  // A heading appended and left blank is a heading like any other: the labels print with it
  // current, and its empty text puts no heading paragraph before them.
  void aBlankAppendedHeadingPrints() {
    threeLabels();
    openOnPrint();
    t->ui.answer(Button::Yes);
    QTest::mouseClick(pg().btnAddHeading, Qt::LeftButton);
    // The appended heading is the last record and is current at once. Its number is kept to show
    // later that the run did not move the table to another heading.
    const uint32_t blank = t->areas.get("headings").recno();
    QCOMPARE(blank, t->areas.get("headings").recordCount());
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->areas.get("headings").recno(), blank);
    const std::string rtf = readFile(rtfFile());
    QCOMPARE(count(rtf, vx::print::kLabelSeparator), size_t(3));
    // This is the text of heading 2. Its absence shows that no other heading was put in place of
    // the blank one.
    QVERIFY(rtf.find("HERBARIUM OF THE EXAMPLE COLLEGE") == std::string::npos);
  }

  // "Det. Labels" offers "Det." and "Conf." in its menu; the determination labels of the
  // records that meet the criteria go to their own file beside the specimen labels' file.
  void detLabelsPrintTheSelectionInTheChosenKind() {
    threeLabels();
    openOnPrint();
    QCOMPARE(plain(pg().btnDetLabels->text()), QStringLiteral("Det. Labels"));
    QCOMPARE(pg().btnDetLabels->accessibleName(), QStringLiteral("Det. Labels"));
    QVERIFY(pg().btnDetLabels->menu());
    QStringList kinds;
    for (QAction* a : pg().btnDetLabels->menu()->actions()) kinds << a->text();
    QCOMPARE(kinds, (QStringList{QStringLiteral("Det."), QStringLiteral("Conf.")}));
    // A lower bound of 2 leaves records 2 and 3, Acer and Betula, which gives the count of 2
    // labels below.
    typeInto(pg().txtRecNoLow, "2");
    const fs::path det = fs::path(t->ctx.BasePrintRTFDir) / vx::print::kAnnotationFileName;

    boxes->watched = pg().btnDetLabels;
    // Both the answer and the menu choice have to be waiting before the click, because the click
    // runs the menu and then the whole print run before it returns.
    t->ui.answer(Button::OK);
    chooseInNextMenu(QStringLiteral("Conf."));
    QTest::mouseClick(pg().btnDetLabels, Qt::LeftButton);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QCOMPARE(t->ui.messages[0].text, std::string("The next routine will print 2 labels."));
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    QVERIFY(t->ui.messages[1].text.rfind("The labels are stored in ", 0) == 0);
    QVERIFY(t->ui.messages[1].text.find("DetLabels_File.rtf") != std::string::npos);
    std::string rtf = readFile(det);
    QCOMPARE(count(rtf, "Conf."), size_t(2));
    QVERIFY(rtf.find("Acer") < rtf.find("Betula") && rtf.find("Quercus") == std::string::npos);
    // The specimen labels' file must not appear: this run writes only its own file.
    QVERIFY(!fs::exists(rtfFile()));
    // Disabled at the question and the message of the run, enabled again after it.
    QCOMPARE(boxes->enabledWhenAsked, (std::vector<bool>{false, false}));
    QVERIFY(pg().btnDetLabels->isEnabled());

    // From the keyboard: Space opens the menu, and Det. is the other choice. Cancel at the
    // count leaves the file as it was.
    t->ui.answer(Button::Cancel);
    pg().btnDetLabels->setFocus(Qt::TabFocusReason);
    chooseInNextMenu(QStringLiteral("Det."));
    QTest::keyClick(pg().btnDetLabels, Qt::Key_Space);
    QVERIFY(t->ui.scriptUsedUp());
    QCOMPARE(t->ui.messages.back().text, std::string("The next routine will print 2 labels."));
    // rtf still holds the "Conf." content from the first run, so equality shows that the cancelled
    // run did not touch the file.
    QCOMPARE(readFile(det), rtf);
    t->ui.answer(Button::OK);
    pg().btnDetLabels->setFocus(Qt::TabFocusReason);
    chooseInNextMenu(QStringLiteral("Det."));
    QTest::keyClick(pg().btnDetLabels, Qt::Key_Space);
    rtf = readFile(det);
    QCOMPARE(count(rtf, "Det."), size_t(2));
    // No "Conf." is left, so a new run replaces the file instead of adding to it.
    QCOMPARE(count(rtf, "Conf."), size_t(0));
  }

  void cancelAtTheWarningPrintsNothingAndEnablesTheButtonAgain() {
    threeLabels();
    openOnPrint();
    for (QPushButton* b : {pg().btnPrintReport, pg().Command2}) {
      boxes->watched = b;
      // Cleared for each button, so one entry means one question for this button alone.
      boxes->enabledWhenAsked.clear();
      t->ui.answer(Button::Cancel);
      QTest::mouseClick(b, Qt::LeftButton);
      QCOMPARE(boxes->enabledWhenAsked, (std::vector<bool>{false}));
      QVERIFY(b->isEnabled());
    }
    // One warning for each of the two buttons and nothing after it: Cancel stops before the count
    // is asked.
    QCOMPARE(t->ui.messages.size(), size_t(2));
    // No status text either, so the walk through the records had not begun.
    QVERIFY(t->ui.statusTexts.empty());
    QVERIFY(!fs::exists(rtfFile()));
  }

  void theCriteriaBoxesSelectWhatIsPrinted() {
    threeLabels();
    openOnPrint();
    typeInto(pg().txtRecNoLow, "2");
    // The criteria work together: the bound leaves Acer and Betula, and the locality then leaves
    // only Betula from Marietta. The blanks and small letters typed here show that neither outer
    // blanks nor case matter.
    typeInto(pg().txtLocality, "  mari ");
    QCOMPARE(form->prtCrit.recNoLow, 2.0);
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    QCOMPARE(t->ui.messages[1].text, std::string("The next routine will print 1 labels."));
    QVERIFY(readFile(rtfFile()).find("Betula") != std::string::npos);
  }

  void recordNumbersOutsideTheFileAreRefused() {
    threeLabels();
    openOnPrint();
    // The steps of typeInto() are spelled out here because the selection has to be checked between
    // entering the box and typing.
    pg().txtRecNoHigh->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // The whole content is selected on entry: typing replaces it.
    QCOMPARE(pg().txtRecNoHigh->selectedText(), QStringLiteral("3"));
    QTest::keyClicks(pg().txtRecNoHigh, "4");
    QTest::keyClick(pg().txtRecNoHigh, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // A second round lets anything started in the first one finish before the focus is checked.
    QCoreApplication::processEvents();
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Error);
    // The refused 4 is not stored: the criterion keeps its old value of 3, and the focus is back
    // in the box to be corrected.
    QCOMPARE(form->prtCrit.recNoHigh, 3.0);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().txtRecNoHigh));
    // Letters and signs cannot be typed at all; 0 and the record count are taken.
    QTest::keyClick(pg().txtRecNoHigh, Qt::Key_A, Qt::ControlModifier);
    // Of the three keys only the 0 gets through, and it is accepted as a bound although the label
    // shows the range from 1.
    QTest::keyClicks(pg().txtRecNoHigh, "-x0");
    QCOMPARE(pg().txtRecNoHigh->text(), QStringLiteral("0"));
    QTest::keyClick(pg().txtRecNoHigh, Qt::Key_Tab);
    QCOMPARE(form->prtCrit.recNoHigh, 0.0);
    typeInto(pg().txtRecNoLow, "3");
    QCOMPARE(form->prtCrit.recNoLow, 3.0);
    // Still the one error from the refused 4: neither 0 nor 3, the record count, raised another.
    QCOMPARE(t->ui.messages.size(), size_t(1));
  }

  void anEmptyFileShowsTheRangeFromZero() {
    openOnPrint();
    // With no records the lower end drops to 0 as well, instead of showing a range from 1 to 0.
    QCOMPARE(pg().lblRecordNo->text(), QStringLiteral("Record # (0 - 0)"));
  }

  void fileOrderCyclesTheStoredOrders() {
    threeLabels();
    openOnPrint();
    QCOMPARE(pg().btnFileOrder->text(), QStringLiteral("AS ENTERED"));
    QStringList seen;
    // Six presses go through the five stored orders and come back to the order of entry, which
    // proves the cycle closes.
    for (int i = 0; i < 6; ++i) {
      QTest::mouseClick(pg().btnFileOrder, Qt::LeftButton);
      seen << pg().btnFileOrder->text();
    }
    QCOMPARE(seen, (QStringList{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY", "AS ENTERED"}));
    // The run walks the file in that order: by locality Athens, Marietta, Zanesville.
    for (int i = 0; i < 5; ++i) QTest::mouseClick(pg().btnFileOrder, Qt::LeftButton);
    t->ui.answer(Button::OK).answer(Button::OK);
    QTest::mouseClick(pg().btnPrintReport, Qt::LeftButton);
    const std::string rtf = readFile(rtfFile());
    // By entry Quercus would come first; by locality it comes last.
    QVERIFY(rtf.find("Acer") < rtf.find("Betula") && rtf.find("Betula") < rtf.find("Quercus"));
  }

  void aPanelMakesItsTableCurrentAndStandsOutWhenFocused() {
    threeLabels();
    openOnPrint();
    // The highlight is read from the palette's window colour, so a panel coloured by other means
    // would not be seen here.
    auto colour = [](QFrame* f) { return f->palette().color(QPalette::Window); };
    const QColor grey(128, 128, 128), blueGrey(128, 128, 192);
    // A click into any field of a panel is enough: the focus makes the panel's table current and
    // turns its frame grey, and the other frames must go back to blue-grey.
    QTest::mouseClick(pg().txtHeadFontsize, Qt::LeftButton);
    QCOMPARE(page->currentTable(), std::string("headings"));
    QCOMPARE(colour(pg().fraHeadings), grey);
    for (QFrame* f :
         {pg().fraCriteria, pg().fraTitles, pg().fraFootingsPr, pg().fraFootingsIn, pg().fraPrtConfig})
      QCOMPARE(colour(f), blueGrey);
    QTest::mouseClick(pg().COLLPREFIX, Qt::LeftButton);
    QCOMPARE(page->currentTable(), std::string("prtconfig"));
    QCOMPARE(colour(pg().fraHeadings), blueGrey);
    QCOMPARE(colour(pg().fraPrtConfig), grey);
    // The criteria panel belongs to the labels table, so entering it makes that table current
    // again.
    QTest::mouseClick(pg().txtSet, Qt::LeftButton);
    QCOMPARE(page->currentTable(), std::string("labels"));
    QCOMPARE(colour(pg().fraCriteria), grey);
  }

  void recordOneOfHeadingsIsNoneAndCannotBeEditedOrDeleted() {
    openOnPrint();
    QTest::mouseClick(pg().btnTopHead, Qt::LeftButton);
    QCOMPARE(t->areas.get("headings").recno(), 1u);
    QVERIFY(!pg().edtHeader->isEnabled());
    QVERIFY(!pg().btnDeleteHeading->isEnabled());
    QVERIFY(pg().txtHeadFontsize->isEnabled());  // the small fields stay enabled
    // The same in the other three; the configuration's record 1 keeps its fields.
    QTest::mouseClick(pg().btnTopTitle, Qt::LeftButton);
    QVERIFY(!pg().edtTitle->isEnabled() && !pg().edtAltTitle->isEnabled() &&
            !pg().btnDeleteTitle->isEnabled());
    QTest::mouseClick(pg().btnTopFootPr, Qt::LeftButton);
    QVERIFY(!pg().edtFootPrFooter->isEnabled() && !pg().btnDeleteFootPr->isEnabled());
    // Record 1 of the configuration cannot be deleted either, but unlike the other tables it is a
    // real record with editable fields.
    QTest::mouseClick(pg().btnTopConfig, Qt::LeftButton);
    QVERIFY(!pg().btnDeleteConfig->isEnabled());
    QVERIFY(pg().btnReport->isEnabled() && pg().COLLPREFIX->isEnabled());
    // Record 2 is a heading like any other.
    QTest::mouseClick(pg().btnNextHead, Qt::LeftButton);
    QCOMPARE(t->areas.get("headings").recno(), 2u);
    QVERIFY(pg().edtHeader->isEnabled() && pg().btnDeleteHeading->isEnabled());
    QCOMPARE(pg().edtHeader->toPlainText(), QStringLiteral("HERBARIUM OF THE EXAMPLE COLLEGE"));
    // The first press goes from record 2 to 1; the second has nowhere to go and must leave the
    // first record current.
    QTest::mouseClick(pg().btnPrevHead, Qt::LeftButton);
    QTest::mouseClick(pg().btnPrevHead, Qt::LeftButton);  // stays on the first
    QCOMPARE(t->areas.get("headings").recno(), 1u);
  }

  void addHeadingAsksAndTheFocusGoesToTheEditor() {
    openOnPrint();
    // Moves to record 2 first, because on record 1 the editor is disabled and could not take the
    // focus checked below.
    QTest::mouseClick(pg().btnNextHead, Qt::LeftButton);
    const uint32_t records = t->areas.get("headings").recordCount();
    const uint32_t current = t->areas.get("headings").recno();
    t->ui.answer(Button::No);
    QTest::mouseClick(pg().btnAddHeading, Qt::LeftButton);
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].text, std::string("Add heading?"));
    QCOMPARE(t->ui.messages[0].title, std::string("Add heading?"));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Question);
    QCOMPARE(t->ui.messages[0].buttons, vx::data::Buttons::YesNo);
    QCOMPARE(t->areas.get("headings").recordCount(), records);
    QCOMPARE(t->areas.get("headings").recno(), current);
    // The focus goes to the editor after No as well, so the answer decides only whether a record
    // is added.
    QCOMPARE(focused(), static_cast<QWidget*>(pg().edtHeader));
    // Yes: a blank heading, current at once, its text typed into the editor is stored.
    t->ui.answer(Button::Yes);
    QTest::mouseClick(pg().btnAddHeading, Qt::LeftButton);
    QCOMPARE(t->areas.get("headings").recordCount(), records + 1);
    QCOMPARE(t->areas.get("headings").recno(), records + 1);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().edtHeader));
    QVERIFY(pg().edtHeader->toPlainText().isEmpty());
    QTest::keyClicks(pg().edtHeader, "MY HERBARIUM");
    // Leaving the editor stores its text, so the table is read only after this Tab.
    QTest::keyClick(pg().edtHeader, Qt::Key_Tab);
    QCOMPARE(t->text("headings", records + 1, "header"), std::string("MY HERBARIUM"));
    // On record 1 the editor cannot take the focus: it does not get it.
    QTest::mouseClick(pg().btnTopHead, Qt::LeftButton);
    t->ui.answer(Button::No);
    QTest::mouseClick(pg().btnAddHeading, Qt::LeftButton);
    QVERIFY(focused() != static_cast<QWidget*>(pg().edtHeader));
    QVERIFY(!pg().edtHeader->isEnabled());
  }

  void theOtherAddButtonsAskTheirOwnQuestions() {
    openOnPrint();
    struct Case {
      QPushButton* button;
      const char* question;
      QWidget* focus;
    } cases[] = {{pg().btnAddTitle, "Add title?", pg().edtTitle},
                 {pg().btnAddFootPr, "Add project footing?", pg().edtFootPrFooter},
                 {pg().btnAddFootIn, "Add inst. footing?", pg().edtFootInFooter},
                 {pg().btnAddConfig, "Add print configuration?", pg().btnReport}};
    for (const Case& c : cases) {
      // Yes each time: the new record is then current, and its editor is enabled, which it would
      // not be on record 1.
      t->ui.answer(Button::Yes);
      QTest::mouseClick(c.button, Qt::LeftButton);
      QCOMPARE(t->ui.messages.back().title, std::string(c.question));
      // For the configuration the focus goes to the report button, the other three go to a text
      // editor.
      QCOMPARE(focused(), c.focus);
    }
    // The new configuration is blank: its report button shows no name.
    QCOMPARE(pg().btnReport->text(), QString());
  }

  void deleteTogglesTheMarkAndTheCaption() {
    openOnPrint();
    // Record 1 cannot be deleted, so the test works on record 2.
    QTest::mouseClick(pg().btnNextHead, Qt::LeftButton);
    vx::xbase::WorkArea& h = t->areas.get("headings");
    const uint32_t r = h.recno();
    QCOMPARE(plain(pg().btnDeleteHeading->text()), QStringLiteral("Delete"));
    QTest::mouseClick(pg().btnDeleteHeading, Qt::LeftButton);
    QCOMPARE(pg().btnDeleteHeading->text(), QStringLiteral("Deleted"));
    // Deleting only sets a mark on the record. It stays in the table and stays current, which is
    // why a second press can take the mark off again.
    QVERIFY(h.table().isDeleted(r));
    QCOMPARE(h.recno(), r);  // still there and current
    QTest::mouseClick(pg().btnDeleteHeading, Qt::LeftButton);
    QCOMPARE(plain(pg().btnDeleteHeading->text()), QStringLiteral("Delete"));
    QVERIFY(!h.table().isDeleted(r));
    // The caption follows the record navigated to.
    QTest::mouseClick(pg().btnDeleteHeading, Qt::LeftButton);
    QTest::mouseClick(pg().btnNextHead, Qt::LeftButton);
    QCOMPARE(plain(pg().btnDeleteHeading->text()), QStringLiteral("Delete"));
    QTest::mouseClick(pg().btnPrevHead, Qt::LeftButton);
    QCOMPARE(pg().btnDeleteHeading->text(), QStringLiteral("Deleted"));
  }

  void smallFieldsKeepTheirEntryPatterns() {
    openOnPrint();
    QTest::mouseClick(pg().btnNextHead, Qt::LeftButton);
    struct Case {
      QLineEdit* box;
      const char* typed;
      const char* alias;
      const char* field;
      const char* shown;
    } cases[] = {
        {pg().txtHeadFontsize, "1x45", "headings", "fontsize", "14"},       // two digits
        {pg().txtHeadShading, "12345", "headings", "shading", "1234"},      // four digits
        {pg().txtHeadFontstyle, "ib", "headings", "fontstyle", "i"},        // one character
        {pg().txtHeadSpaceafter, "9a99", "headings", "spaceafter", "9a9"},  // up to 3 characters
        // Up to 20 characters, but the field holds 10: the box takes no more than is stored.
        {pg().CNUMNONE, "[no number given here]", "prtconfig", "cnumnone", "[no number"},
    };
    // Keys that do not fit are dropped one at a time and the rest still count: "1x45" keeps 1,
    // loses x, keeps 4 and has no room for 5, so the box shows 14.
    for (const Case& c : cases) {
      typeInto(c.box, QString::fromLatin1(c.typed));
      QCOMPARE(c.box->text(), QString::fromLatin1(c.shown));
    }
    vx::xbase::WorkArea& h = t->areas.get("headings");
    QCOMPARE(h.get("fontsize").num(), 14.0);
    QCOMPARE(h.get("shading").num(), 1234.0);
    QCOMPARE(h.get("spaceafter").num(), 9.0);  // the number the text begins with
    QCOMPARE(t->text("headings", h.recno(), "fontstyle"), std::string("i"));
    QCOMPARE(t->text("prtconfig", t->areas.get("prtconfig").recno(), "cnumnone"), std::string("[no number"));
    // A check box stores when clicked.
    const bool was = t->areas.get("prtconfig").get("prtcommon").logical();
    QTest::mouseClick(pg().PRTCOMMON, Qt::LeftButton);
    QCOMPARE(t->areas.get("prtconfig").get("prtcommon").logical(), !was);
  }

  void codeAndMarkBoxesStoreInTheConfiguration() {
    openOnPrint();
    struct Case {
      QLineEdit* box;
      const char* typed;
      const char* field;
      const char* shown;
    } cases[] = {
        {pg().CODEKIND, "QC", "codekind", "Q"},  // one character
        {pg().CODEPOS, "R", "codepos", "R"},
        {pg().CODEMODULE, "4a56", "codemodule", "456"},  // three digits
        {pg().CODEHEIGHT, "125", "codeheight", "12"},    // two digits
    };
    vx::xbase::WorkArea& cfg = t->areas.get("prtconfig");
    for (const Case& c : cases) {
      typeInto(c.box, QString::fromLatin1(c.typed));
      QCOMPARE(c.box->text(), QString::fromLatin1(c.shown));
      const vx::xbase::Value v = cfg.get(c.field);
      // The fields differ in type: a numeric one is compared as a number, so "456" must read back
      // as 456, and the others as text.
      if (v.isNum()) QCOMPARE(v.num(), QString::fromLatin1(c.shown).toDouble());
      else QCOMPARE(t->text("prtconfig", cfg.recno(), c.field), std::string(c.shown));
    }
    for (QCheckBox* box : {pg().CUTMARKS, pg().COLRULE}) {
      const char* field = box == pg().CUTMARKS ? "cutmarks" : "colrule";
      const bool was = cfg.get(field).logical();
      QTest::mouseClick(box, Qt::LeftButton);
      QCOMPARE(cfg.get(field).logical(), !was);
      // The accessible name has to equal the caption exactly, so a screen reader announces what is
      // on the screen.
      QCOMPARE(box->accessibleName(), box->text());
    }
  }

  void choosingTheRichTextReportStoresItsNameAndType() {
    openOnPrint();
    vx::xbase::WorkArea& cfg = t->areas.get("prtconfig");
    // These values are written straight to the table, past the widgets, so page->refresh() is
    // needed before the button shows them. Starting from another name and from type "P" makes both
    // later changes visible.
    cfg.set("report", vx::xbase::Value("old_report"));
    cfg.set("repo_type", vx::xbase::Value("P"));
    page->refresh();
    QCOMPARE(pg().btnReport->text(), QStringLiteral("old_report"));
    // From another directory, in capitals: only the lower-cased name is stored.
    const fs::path other = t->base / "elsewhere";
    fs::create_directories(other);
    // A report definition is a pair of files, so both are copied under the capital names.
    fs::copy_file(t->base / "print" / "richtext_file.frx", other / "RICHTEXT_FILE.FRX");
    fs::copy_file(t->base / "print" / "richtext_file.frt", other / "RICHTEXT_FILE.FRT");
    // The current directory is moved away on purpose, so that the last check shows the choice
    // brought it back to the data directory. It belongs to the whole process, not just to this
    // test.
    fs::current_path(other);
    t->ui.pickFile((other / "RICHTEXT_FILE.FRX").string());
    QTest::mouseClick(pg().btnReport, Qt::LeftButton);
    QCOMPARE(t->ui.dialogs.size(), size_t(1));
    const auto& d = t->ui.dialogs[0];
    QCOMPARE(d.title, std::string("Select a report."));
    QCOMPARE(d.prompt, std::string("Reports available for Vellox for Windows"));
    QCOMPARE(d.types, std::vector<std::string>{"frx"});
    QCOMPARE(d.startDirectory, t->ctx.BasePrtDir);
    QCOMPARE(t->text("prtconfig", cfg.recno(), "report"), std::string("richtext_file"));
    QCOMPARE(t->text("prtconfig", cfg.recno(), "repo_type"), std::string("T"));
    QCOMPARE(pg().btnReport->text(), QStringLiteral("richtext_file"));
    // Both paths are resolved before comparing, so links or a different spelling of the same
    // directory do not count as a difference.
    QCOMPARE(fs::weakly_canonical(fs::current_path()), fs::weakly_canonical(t->ctx.BaseDataDir));
  }

  void cancellingOrChoosingAFileThatIsNoReportChangesNothing() {
    openOnPrint();
    vx::xbase::WorkArea& cfg = t->areas.get("prtconfig");
    const std::string report = t->text("prtconfig", cfg.recno(), "report");
    const std::string type = t->text("prtconfig", cfg.recno(), "repo_type");
    // Moved away again, to show that a cancelled dialog also puts the data directory back.
    fs::current_path(t->base);
    t->ui.cancelDialog();
    QTest::mouseClick(pg().btnReport, Qt::LeftButton);
    QCOMPARE(t->ui.messages.size(), size_t(0));
    QCOMPARE(fs::weakly_canonical(fs::current_path()), fs::weakly_canonical(t->ctx.BaseDataDir));
    // A text file named like a definition, and a definition with another extension.
    std::ofstream(t->base / "print" / "notes.frx") << "not a table";
    fs::copy_file(t->base / "print" / "richtext_file.frx", t->base / "print" / "labels.dbf");
    for (const char* f : {"notes.frx", "labels.dbf"}) {
      t->ui.pickFile((t->base / "print" / f).string());
      QTest::mouseClick(pg().btnReport, Qt::LeftButton);
      QCOMPARE(t->ui.messages.back().title, std::string("Select a report."));
      // Name and type are checked after each refusal against the values read at the start, so a
      // half-stored choice would show.
      QCOMPARE(t->text("prtconfig", cfg.recno(), "report"), report);
      QCOMPARE(t->text("prtconfig", cfg.recno(), "repo_type"), type);
    }
    // One message for each refused file, and none from the cancelled dialog.
    QCOMPARE(t->ui.messages.size(), size_t(2));
  }

  void leavingThePageWithRecordsEnablesTheLabelPages() {
    openOnPrint();
    // No records were added, so the first label page is closed when the form opens.
    QVERIFY(!form->pageFrame()->isTabEnabled(0));
    t->add({{"genus", "Acer"}});
    // The record was added while the form was open; leaving the Print page is what makes the form
    // notice it and open the label pages.
    form->showPage(3);
    QVERIFY(form->pageFrame()->isTabEnabled(0) && form->pageFrame()->isTabEnabled(1));
    QVERIFY(!form->formKeysOn() || form->currentPage() != 8);
  }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The helpers above
// are not slots, so they are not run by themselves. The .moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(PrintPageTest)
#include "print_page_test.moc"
