// The reference pages of the main form (Taxa, Genera, Families, Countries) and the regions
// window, on the installed tables, with real key and mouse events.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "screens_util.h"
#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui/labels/vxfampick.h"
#include "ui/reference/pgcountries.h"
#include "ui/reference/pgfamilies.h"
#include "ui/reference/pgtaxa.h"
#include "ui/reference/reference_pages.h"
#include "ui/reference/vxregions.h"
#include "ui_pgcountries.h"
#include "ui_pgfamilies.h"
#include "ui_pggenera.h"
#include "ui_pgtaxa.h"
#include "xbase/cp1252.h"

using vx::labels::VelloxMain;
using vx::reference::ReferencePage;
using vx::testing::LabelFixture;
namespace page = vx::labels::page;
namespace fs = std::filesystem;

namespace {

// Core text shown as a QString, so that a failed comparison prints both values.
QString q(const std::string& s) { return vx::kit::fromCore(s); }

// The file is read in binary mode, so two results can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Each test slot runs between init and cleanup, so it gets its own fixture and tables and may
// change records freely. A test calls openForm with the page it wants, then drives the widgets
// through the helpers below and reads the results from the work areas and from the fixture's
// record of messages and opened addresses.
class ReferencePagesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // Built from the fixture's context, areas and services, so it has to be destroyed before t.
  // Members go in reverse order of declaration, which gives that, and cleanup keeps the same order
  // by hand.
  std::unique_ptr<VelloxMain> form;
  vx::reference::ReferencePages pages;

  // Opens the form the way the tests need it: the reference pages are installed before open(), and
  // the wanted page is shown once the window is up. The pending events are then run, so that work
  // queued by the page change is done before the test acts.
  VelloxMain& openForm(int pageNo) {
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, t->ui.services());
    pages = vx::reference::installReferencePages(*form);
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    // Keyboard focus needs an active window, but a slow activation only warns here. The focus
    // checks in the tests decide whether it mattered.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    form->showPage(pageNo);
    QCoreApplication::processEvents();
    return *form;
  }
  QWidget* focused() { return QApplication::focusWidget(); }
  vx::xbase::WorkArea& area(const char* alias) { return t->area(alias); }
  // Reads the current record of the table, so the answer depends on the last move made there.
  // Trailing blanks are cut, which lets callers compare with plain text.
  std::string field(const char* alias, const char* name) {
    return vx::labels::rtrim(vx::labels::textOf(area(alias).get(name)));
  }
  // The row is the one shown in the grid, not a record number, and the column is found by field
  // name, so tests don't depend on the column layout.
  static QModelIndex cell(ReferencePage& p, int row, const char* f) {
    return p.model()->index(row, p.model()->columnOf(f));
  }
  void click(ReferencePage& p, const QModelIndex& at) {
    // The cell must be in view first: a click is aimed at the centre of its visible rectangle,
    // which for a row scrolled out would lie outside the viewport.
    p.grid()->scrollTo(at);
    QTest::mouseClick(p.grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      p.grid()->visualRect(at).center());
  }
  // Makes a cell current and types into it: the first key opens the editor.
  void typeInCell(ReferencePage& p, const QModelIndex& at, const QString& text) {
    click(p, at);
    QCOMPARE(p.grid()->currentIndex(), at);
    // The text is split because the first character goes to the grid and opens the editor, and the
    // rest goes to the editor, which then has the focus. With "9Z9" the grid gets "9" and the
    // editor "Z9".
    QTest::keyClicks(p.grid(), text.left(1));
    QVERIFY(p.grid()->openEditor());
    QTest::keyClicks(focused(), text.mid(1));
  }
  // Gives null when the cell cannot be edited or its editor is not a line edit. The tests also
  // call it between keys to get hold of the editor that is already open.
  QLineEdit* editor(ReferencePage& p) { return qobject_cast<QLineEdit*>(p.grid()->openEditor()); }
  // Clicks the order switch until it shows `caption`.
  void orderTo(QPushButton* order, const QString& caption) {
    // Five clicks at most: a caption that the switch never shows ends in a failed comparison and
    // not in an endless loop.
    for (int i = 0; i < 5 && order->text() != caption; ++i) QTest::mouseClick(order, Qt::LeftButton);
    QCOMPARE(order->text(), caption);
  }
  // Types the text into a search box and leaves it with Tab.
  void searchFor(QLineEdit* box, const QString& text) {
    // Another window, such as the regions window, may have been active before. A box in an
    // inactive window would not receive the focus that the next steps wait for.
    if (!box->window()->isActiveWindow()) {
      box->window()->activateWindow();
      if (!QTest::qWaitForWindowActive(box->window())) qWarning("form window not active");
    }
    box->setFocus();
    QTRY_COMPARE(focused(), static_cast<QWidget*>(box));
    // Old text is selected so that the first character replaces it. The search text is shared
    // between pages, so a box may not be empty on arrival.
    box->selectAll();
    // One key event per character: QTest's key table is ASCII only.
    for (QChar ch : text) {
      // The key code is left unknown because a line edit inserts the text carried by the event.
      // This is how a letter such as þ can be typed.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &press);
      QApplication::sendEvent(box, &release);
    }
    // Leaving the box is part of the search: the tests look at the found record and at the focus
    // only after this Tab.
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }

 private slots:
  void init() {
    t = std::make_unique<LabelFixture>();
    // Drops the page pointers of the previous test, whose form is already gone, so a test that
    // forgets openForm cannot use them.
    pages = {};
  }
  void cleanup() {
    // The form goes first, while the areas and services it was given still exist.
    form.reset();
    t.reset();
  }

  // --- Taxa ---

  void taxaPageShowsItsControlsAndFollowsTheRow() {
    openForm(page::Taxa);
    Ui::pgtaxa& u = pages.taxa->ui();
    QTRY_COMPARE(focused(), static_cast<QWidget*>(u.TaxaGrid));
    QCOMPARE(u.Command1->text(), QStringLiteral("Allow Add - No"));
    QCOMPARE(u.Label2->text().toStdString(), std::string(vx::reference::kTaxaNoteHint));
    QCOMPARE(pages.taxa->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("FamC."));
    QCOMPARE(pages.taxa->model()->headerData(15, Qt::Horizontal).toString(), QStringLiteral("Edtr."));
    // Column 0 holds the deletion mark, so the field columns checked above start at 1.
    QCOMPARE(pages.taxa->model()->markColumn(), 0);
    QCOMPARE(u.OrderLabel->text(), QStringLiteral("FAMCODE"));
    // A click on a row makes its taxon current: record number and note follow.
    click(*pages.taxa, cell(*pages.taxa, 2, "genus"));
    // The record number is asked from the model because the grid is in FAMCODE order, where row 2
    // can be any record of the table.
    const uint32_t recno = pages.taxa->model()->recnoOfRow(2);
    QCOMPARE(area("taxa").recno(), recno);
    QCOMPARE(u.nRecordNo->text(), QString::number(recno));
    // The note box stores what is typed when it is left; Enter makes a new line.
    u.NOTE->setFocus();
    // Selecting everything makes the typed text replace whatever note the installed record has, so
    // the expected value is the same for any taxon.
    u.NOTE->selectAll();
    QTest::keyClicks(u.NOTE, "Shrub");
    QTest::keyClick(u.NOTE, Qt::Key_Return);
    QTest::keyClicks(u.NOTE, "|CN|sawtooth oak");
    QTest::keyClick(u.NOTE, Qt::Key_Tab);
    // The note is read by record number, straight from the table. The Enter typed into the box
    // must be stored as carriage return and line feed, not as the single line feed Qt uses.
    QCOMPARE(q(vx::labels::textOf(t->area("taxa").table().get(recno, "note"))),
             QString("Shrub\r\n|CN|sawtooth oak"));
    // The navigator moves and gives the focus back to the grid.
    QTest::mouseClick(u.btnNext, Qt::LeftButton);
    // Next moves one row in the grid's order, from row 2 to row 3, which need not be the next
    // record number.
    QCOMPARE(u.nRecordNo->text(), QString::number(pages.taxa->model()->recnoOfRow(3)));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(u.TaxaGrid));
    // The stored note has to pass through memoForDisplay before it can be compared with the text
    // of the box.
    QCOMPARE(u.NOTE->toPlainText(), vx::kit::memoForDisplay(vx::labels::textOf(area("taxa").get("note"))));
    // The look-ups read the current taxon.
    click(*pages.taxa, cell(*pages.taxa, 2, "genus"));
    QTest::mouseClick(u.GoogleHyperlink, Qt::LeftButton);
    QCOMPARE(t->ui.openedUrls.size(), size_t(1));
    // The expected query joins genus and species of the current record with a plus sign. The click
    // just before returned to row 2, since Next had moved on.
    const std::string name = field("taxa", "genus") + "+" + field("taxa", "species");
    QVERIFY2(t->ui.openedUrls[0].find("/search?q=" + name) != std::string::npos, t->ui.openedUrls[0].c_str());
  }

  void taxaSearch_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");  // "prefix", "stays" or "end"
    QTest::newRow("first letters of a genus, any case") << "SPECIES"
                                                        << "qUerC"
                                                        << "prefix";
    // In FAMCODE order the index key begins with the family code, so the same box that takes a
    // genus in SPECIES order takes a code here.
    QTest::newRow("a family code") << "FAMCODE"
                                   << "153"
                                   << "prefix";
    QTest::newRow("AS ENTERED looks nothing up") << "AS ENTERED"
                                                 << "Quercus"
                                                 << "stays";
    QTest::newRow("after every key") << "SPECIES" << QString::fromUtf8("\xC3\xBE\xC3\xBE") << "end";
  }
  void taxaSearch() {
    QFETCH(QString, order);
    QFETCH(QString, text);
    QFETCH(QString, expect);
    openForm(page::Taxa);
    Ui::pgtaxa& u = pages.taxa->ui();
    orderTo(u.OrderLabel, order);
    // Two steps away from the starting row, so that a search which wrongly jumps to the top can be
    // told from one that leaves the record alone.
    QTest::mouseClick(u.btnNext, Qt::LeftButton);
    QTest::mouseClick(u.btnNext, Qt::LeftButton);
    const uint32_t before = area("taxa").recno();
    searchFor(u.Text1, text);
    QTRY_COMPARE(focused(), static_cast<QWidget*>(u.TaxaGrid));
    vx::xbase::WorkArea& taxa = area("taxa");
    if (expect == "stays") {
      QCOMPARE(taxa.recno(), before);
      QCOMPARE(u.nRecordNo->text(), QString::number(before));
    } else if (expect == "end") {
      QVERIFY2(taxa.eof(), taxa.eof() ? "" : taxa.keyOf(taxa.order(), taxa.recno()).c_str());
      // With no record found the grid must have no current cell. End of file is checked again
      // afterwards, because the wait runs events and a grid refresh could have moved the record
      // pointer.
      QTRY_VERIFY(!u.TaxaGrid->currentIndex().isValid());
      QVERIFY(taxa.eof());
      QCOMPARE(u.nRecordNo->text(), QString());
    } else {
      // The index keys are in upper case, so the typed text is raised before comparing: "qUerC"
      // becomes "QUERC", and the key found has to begin with it.
      const std::string upper = vx::xbase::cp1252::upper(text.toStdString());
      const std::string key = taxa.keyOf(taxa.order(), taxa.recno());
      QVERIFY2(key.rfind(upper, 0) == 0, key.c_str());
      // The first such key: the row above sorts before the text.
      const int row = pages.taxa->model()->currentRow();
      QCOMPARE(u.TaxaGrid->currentIndex().row(), row);
      // A row above is needed for the next check. Its key, cut to the length of the search text,
      // must be smaller than that text, which proves that no earlier row matches.
      QVERIFY(row > 0);
      const std::string above = taxa.keyOf(taxa.order(), pages.taxa->model()->recnoOfRow(row - 1));
      QVERIFY(above.substr(0, upper.size()) < upper);
    }
    // The text is the form's one search text: the Families page shows it too.
    QCOMPARE(vx::kit::fromCore(form->cSrchText()), text);
    form->showPage(page::Families);
    QCOMPARE(pages.families->ui().Text1->text(), text);
  }

  void familyCodeCellIsCheckedAndF4PicksForThatTaxonOnly() {
    // A label record with a family code of its own, 153. It is there to show at the end that
    // picking a family for a taxon leaves the labels alone.
    t->add({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "alba"}});
    t->reopen();
    openForm(page::Taxa);
    ReferencePage& p = *pages.taxa;
    const QModelIndex at = cell(p, 1, "famcode");
    const uint32_t recno = p.model()->recnoOfRow(1);
    // Kept to prove that the refused code never reaches the table, not even while the editor still
    // shows it.
    const std::string was = vx::labels::rtrim(vx::labels::textOf(area("taxa").table().get(recno, "famcode")));
    typeInCell(p, at, "9Z9");
    QTest::keyClick(editor(p), Qt::Key_Tab);
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QVERIFY(QString::fromStdString(t->ui.messages[0].text).startsWith("INVALID FAMILY CODE:"));
    // After the message the focus returns to the same cell, which stays open with the wrong code
    // for correction.
    QTRY_COMPARE(focused(), static_cast<QWidget*>(editor(p)));
    QCOMPARE(vx::labels::rtrim(vx::labels::textOf(area("taxa").table().get(recno, "famcode"))), was);
    // F4 with letters of a family name: the pick list opens there, Shift+F4 picks.
    QTest::keyClick(editor(p), Qt::Key_Backspace);
    QTest::keyClick(editor(p), Qt::Key_Backspace);
    QTest::keyClick(editor(p), Qt::Key_Backspace);
    // The three Backspaces have emptied the cell of "9Z9", so F4 finds only these letters to
    // search by.
    QTest::keyClicks(editor(p), "AST");
    bool sawList = false;
    // The timer has to be set before F4 is pressed: the pick list is modal, and the key press does
    // not return until the list closes. If no list is open when it fires, sawList stays false and
    // the test fails below.
    QTimer::singleShot(50, this, [&] {
      auto* list = qobject_cast<vx::labels::FamilyPick*>(QApplication::activeModalWidget());
      if (!list) return;
      sawList = true;
      QCOMPARE(q(list->ReplaceToAlias()), QString("taxa"));
      if (!QTest::qWaitForWindowActive(list)) qWarning("pick list not active");
      QTest::keyClick(list->grid(), Qt::Key_Down);  // Asteliaceae -> Asteraceae
      QTest::keyClick(list->grid(), Qt::Key_F4, Qt::ShiftModifier);
    });
    QTest::keyClick(editor(p), Qt::Key_F4);
    QVERIFY(sawList);
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(q(vx::labels::rtrim(vx::labels::textOf(area("taxa").table().get(recno, "famcode")))),
             QString("403"));
    // The row is looked up again by record number, because in FAMCODE order a new code can move
    // the taxon to another place in the grid.
    QCOMPARE(cell(p, p.model()->rowOfRecno(recno), "famcode").data().toString(), QStringLiteral("403"));
    QCOMPARE(q(t->text("labels", 1, "famcode")), QString("153"));  // no label record changed
  }

  void allowAddSwitchesWhetherDownAppends() {
    openForm(page::Countries);
    ReferencePage& p = *pages.countries;
    Ui::pgcountries& u = pages.countries->ui();
    vx::xbase::WorkArea& wa = area("countries");
    const uint32_t count = wa.recordCount();
    // Down only has a chance to append on the last row, so the test goes to the bottom before each
    // attempt.
    QTest::mouseClick(u.btnBottom, Qt::LeftButton);
    const int last = p.model()->rowCount() - 1;
    QCOMPARE(u.CountryGrid->currentIndex().row(), last);
    QTest::keyClick(u.CountryGrid, Qt::Key_Down);
    QCOMPARE(wa.recordCount(), count);
    QCOMPARE(u.CountryGrid->currentIndex().row(), last);
    QTest::mouseClick(u.Command1, Qt::LeftButton);
    QCOMPARE(u.Command1->text(), QStringLiteral("Allow Add - Yes"));
    QTest::mouseClick(u.btnBottom, Qt::LeftButton);
    QTest::keyClick(u.CountryGrid, Qt::Key_Down);
    QCOMPARE(wa.recordCount(), count + 1);
    // A new record is added at the end of the table, so its number is the old count plus one,
    // wherever the order shows it.
    QCOMPARE(wa.recno(), count + 1);
    // The new name is empty and sorts by that, so the expected row comes from the model and is not
    // assumed to be the last.
    QCOMPARE(u.CountryGrid->currentIndex().row(), p.model()->rowOfRecno(count + 1));
    QCOMPARE(u.nRecordNo->text(), QString::number(count + 1));
    // A second empty name would break the order's one-name rule: refused and said why.
    QTest::mouseClick(u.btnBottom, Qt::LeftButton);
    QTest::keyClick(u.CountryGrid, Qt::Key_Down);
    QCOMPARE(wa.recordCount(), count + 1);
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].text, std::string(vx::reference::kDuplicateEmptyCountryMessage));
  }

  // --- Families and Genera ---

  void familiesAreReadOnlyUntilUnlocked() {
    openForm(page::Families);
    ReferencePage& p = *pages.families;
    Ui::pgfamilies& u = pages.families->ui();
    QCOMPARE(u.Command2->text(), QStringLiteral("Read Only"));
    QCOMPARE(u.Label4->text(),
             QStringLiteral("NOTE: this file is locked by default.  Click \"Read Only\" "
                            "to edit existing entries.  Click \"Allow Add - No\" to add new entries."));
    const QModelIndex at = cell(p, 0, "family");
    const uint32_t recno = p.model()->recnoOfRow(0);
    click(p, at);
    // While the page is locked, typing must not open an editor, and the click in column 0 below
    // must not set the deletion mark.
    QTest::keyClicks(u.FamilyGrid, "X");
    QVERIFY(!p.grid()->openEditor());
    QTest::mouseClick(u.FamilyGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      u.FamilyGrid->visualRect(p.model()->index(0, 0)).center());
    QVERIFY(!area("families").table().isDeleted(recno));
    QTest::mouseClick(u.Command2, Qt::LeftButton);
    QCOMPARE(u.Command2->text(), QStringLiteral("Allow Edits"));
    typeInCell(p, at, "Zed");
    QTest::keyClick(editor(p), Qt::Key_Return);
    QCOMPARE(q(vx::labels::rtrim(vx::labels::textOf(area("families").table().get(recno, "family")))),
             QString("Zed"));
    QTest::mouseClick(u.Command2, Qt::LeftButton);
    QCOMPARE(u.Command2->text(), QStringLiteral("Read Only"));
    // Locking again must take effect on a cell that was editable a moment ago, so the same index
    // is asked once more.
    QVERIFY(!(p.model()->flags(at) & Qt::ItemIsEditable));
  }

  void familiesSearchOnlyInCodeAndNameOrders() {
    openForm(page::Families);
    Ui::pgfamilies& u = pages.families->ui();
    vx::xbase::WorkArea& fam = area("families");
    orderTo(u.OrderLabel, "FAMNAME");
    searchFor(u.Text1, "rosa");
    QCOMPARE(q(field("families", "family")), QString("Rosaceae"));
    orderTo(u.OrderLabel, "FAMSTDNO");
    // In FAMSTDNO order a search does nothing to the table. The record must stay where the earlier
    // search left it, though the focus still goes back to the grid.
    const uint32_t before = fam.recno();
    searchFor(u.Text1, "P01");
    QTRY_COMPARE(focused(), static_cast<QWidget*>(u.FamilyGrid));
    QCOMPARE(fam.recno(), before);
    // Leaving the page puts the families table back in code order.
    form->showPage(page::Taxa);
    // The page was left in FAMSTDNO order, so finding the code order here shows that leaving the
    // page changed it.
    QCOMPARE(q(fam.order()).toLower(), QString("famcode"));
  }

  void generaShowTheFamilyNameAndOpenInGenusOrder() {
    vx::xbase::WorkArea& gen = area("genera");
    // An empty code, an unknown one and a known one typed in lower case name no family.
    const uint32_t empty = gen.appendBlank();
    gen.set("genus", vx::xbase::Value("Aaaempty"));
    const uint32_t unknown = gen.appendBlank();
    gen.set("genus", vx::xbase::Value("Aaaunknown"));
    gen.set("famapg", vx::xbase::Value("999"));
    const uint32_t lower = gen.appendBlank();
    gen.set("genus", vx::xbase::Value("Aaalower"));
    gen.set("famapg", vx::xbase::Value("p01"));
    // Set to another order on purpose, so that GENUS after opening can only come from the page
    // itself.
    gen.setOrder("famapg");
    openForm(page::Genera);
    ReferencePage& p = *pages.genera;
    Ui::pggenera& u = pages.genera->ui();
    QCOMPARE(u.OrderLabel->text(), QStringLiteral("GENUS"));
    QCOMPARE(q(gen.order()).toLower(), QString("genus"));
    // The family name is looked up from the code, so the column is taken by number. The header
    // check guards against a changed layout.
    const int nameColumn = 3;
    QCOMPARE(p.model()->headerData(nameColumn, Qt::Horizontal).toString(), QStringLiteral("Family Name"));
    for (uint32_t r : {empty, unknown, lower})
      QCOMPARE(p.model()->index(p.model()->rowOfRecno(r), nameColumn).data().toString(),
               QStringLiteral("? ? ?"));
    QVERIFY(!(p.model()->flags(p.model()->index(0, nameColumn)) & Qt::ItemIsEditable));
    // Correcting the code shows the family at once.
    const QModelIndex code = cell(p, p.model()->rowOfRecno(lower), "famapg");
    // Only the case changes, from "p01" to "P01", and the family appears: the look-up of the code
    // distinguishes capitals.
    typeInCell(p, code, "P01");
    QTest::keyClick(editor(p), Qt::Key_Return);
    const QString family = p.model()->index(p.model()->rowOfRecno(lower), nameColumn).data().toString();
    QVERIFY(family != QStringLiteral("? ? ?"));
    QVERIFY(!family.isEmpty());
    // The search works in whichever order is set; leaving in FAMAPG order, coming back in GENUS.
    orderTo(u.OrderLabel, "FAMAPG");
    // The key is the code padded to four characters, followed by the genus. "153" and one blank
    // fill the code, so "quer" is matched against the genus and leads to Quercus.
    searchFor(u.txtGeneraSrch, "153 quer");  // the code fills its 4 characters
    QCOMPARE(q(field("genera", "genus")), QString("Quercus"));
    form->showPage(page::Taxa);
    form->showPage(page::Genera);
    QCOMPARE(u.OrderLabel->text(), QStringLiteral("GENUS"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(u.GeneraGrid));
  }

  // --- Countries and regions ---

  void aDuplicateCountryNameIsRefusedWithNothingChangedOnDisk() {
    openForm(page::Countries);
    ReferencePage& p = *pages.countries;
    vx::xbase::WorkArea& wa = area("countries");
    const fs::path dbf = wa.table().path();
    const fs::path cdx = vx::xbase::indexPathFor(dbf);
    // Taken after the form is open, so that anything written while opening does not count as a
    // change made by the refused edit.
    const std::string dbfBefore = fileBytes(dbf), cdxBefore = fileBytes(cdx);
    const QModelIndex at = cell(p, 0, "country");
    const QString shown = at.data().toString();
    // Typed in lower case to show that the one-name rule ignores case: it collides with the
    // installed country name all the same.
    typeInCell(p, at, "united states");
    QTest::keyClick(editor(p), Qt::Key_Return);
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].text, std::string(vx::reference::kDuplicateCountryMessage));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Error);
    // Unlike a wrong family code, a duplicate name closes the editor, and the cell goes back to
    // the name it showed before.
    QVERIFY(!p.grid()->openEditor());
    QCOMPARE(at.data().toString(), shown);
    QCOMPARE(fileBytes(dbf), dbfBefore);
    QCOMPARE(fileBytes(cdx), cdxBefore);
    QVERIFY(wa.check().empty());
  }

  void countriesSearchOnlyInCountryOrder() {
    openForm(page::Countries);
    Ui::pgcountries& u = pages.countries->ui();
    searchFor(u.Text1, "can");
    QCOMPARE(q(field("countries", "country")), QString("Canada"));
    // AS ENTERED has no name key to search, so the text is accepted but the current record must
    // not move.
    orderTo(u.OrderLabel, "AS ENTERED");
    const uint32_t before = area("countries").recno();
    searchFor(u.Text1, "united");
    QCOMPARE(area("countries").recno(), before);
  }

  void theRegionsWindowEditsACellAndClosesWithCtrlW() {
    openForm(page::Countries);
    Ui::pgcountries& u = pages.countries->ui();
    vx::xbase::WorkArea& regions = area("regions");
    bool shown = false;
    uint32_t edited = 0;
    // Must be set before the button is clicked, because it runs while that click is still being
    // handled. The variables it fills are checked after the click returns.
    pages.countries->regionsShown = [&](QWidget* w) {
      auto* win = qobject_cast<vx::reference::RegionsBrowse*>(w);
      QVERIFY(win);
      shown = true;
      QCOMPARE(win->windowTitle(), QStringLiteral("Regions File Browse. Press CTRL-W to CLOSE"));
      if (!QTest::qWaitForWindowActive(win)) qWarning("regions window not active");
      vx::kit::WorkAreaView* g = win->grid();
      const int col = win->model()->columnOf("countyname");
      // Stops here if the field is not among the columns, before an invalid index is clicked.
      QVERIFY(col > 0);
      const QModelIndex at = win->model()->index(2, col);
      g->scrollTo(at);
      QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(at).center());
      // The record number is noted before the edit, so the result can be read from the right
      // record even if the new name changes the order of the rows.
      edited = win->model()->recnoOfRow(2);
      QTest::keyClicks(g, "N");
      QWidget* ed = g->openEditor();
      if (!ed) {
        // The window is closed before the failure is reported, because a failed check leaves this
        // function at once and would leave the window open.
        win->close();
        QFAIL("no editor");
      }
      QTest::keyClicks(ed, "ewtown");
      // Sent to the open editor and not to the window: the shortcut has to work from inside a cell
      // and must also store what was typed there.
      QTest::keyClick(ed, Qt::Key_W, Qt::ControlModifier);
      if (win->isVisible()) {
        win->close();
        QFAIL("Ctrl+W left the window open");
      }
    };
    QTest::mouseClick(u.btnRegions, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(edited > 0);
    QVERIFY(!t->ui.messages.size());
    QCOMPARE(q(vx::labels::rtrim(vx::labels::textOf(regions.table().get(edited, "countyname")))),
             QString("Newtown"));
    QVERIFY(regions.check().empty());
    // The page works on the countries table again.
    searchFor(u.Text1, "canada");
    QCOMPARE(q(field("countries", "country")), QString("Canada"));
    // Record number and table must agree again, which shows that browsing the regions did not
    // leave the page attached to the other table.
    QCOMPARE(u.nRecordNo->text(), QString::number(area("countries").recno()));
  }

  // --- Editing in place ---

  void aWriteTheDiskRefusesIsToldAndTheCellKeepsTheStoredValue() {
    openForm(page::Taxa);
    ReferencePage& p = *pages.taxa;
    const QModelIndex at = cell(p, 0, "authority");
    // The text shown before the edit, which must come back once the write is refused.
    const QString stored = at.data().toString();
    // The file changes under the program (another program, a failing disk): the table no
    // longer has the size its header gives, and every write is refused.
    {
      // Three bytes are added behind the back of the open table, so its length no longer fits the
      // header while the program still has it in use.
      std::ofstream out(area("taxa").table().path(), std::ios::binary | std::ios::app);
      out << "xyz";
    }
    typeInCell(p, at, "L.");
    QTest::keyClick(editor(p), Qt::Key_Return);
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    // Only the fixed beginning is compared, since the rest of the message tells the particular
    // cause.
    QVERIFY2(t->ui.messages[0].text.rfind(vx::kit::kWriteFailedPrefix, 0) == 0,
             t->ui.messages[0].text.c_str());
    QCOMPARE(at.data().toString(), stored);
    // The editor closes after the failed write, so the cell shows the stored value and not text
    // that was never saved.
    QVERIFY(!p.grid()->openEditor());
  }
};

// Makes a QApplication and runs the private slots. The class is declared in a source file, so the
// generated moc code has to be included after it.
QTEST_MAIN(ReferencePagesTest)
#include "reference_pages_test.moc"
