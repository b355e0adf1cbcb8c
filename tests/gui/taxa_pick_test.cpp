// The taxon pick list TaxaPick opened from the entry page and the Add Label page, with real
// key and mouse events inside the modal window.
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "gui_util.h"
#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pgtemplabel.h"
#include "ui/labels/velloxmain.h"
#include "ui/labels/vxtaxapick.h"
#include "ui_pglabels.h"
#include "ui_pgtemplabel.h"
#include "xbase/cp1252.h"

using vx::labels::TaxaPick;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

// Each test fills the fixture's label or taxa tables, opens the main form on a page, queues a
// callback for the pick list and then opens the list with F4 or a double-click on a caption. The
// list runs modally, so the callback does its checks and closes the list while the opening key or
// click is still being handled; the lines after it check what reached the tables, the boxes and
// the focus. The list and the tests share the taxa work area, so its current record and order tell
// where the list stands. Results travel out of the callback in captured locals.
class TaxaPickTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // Declared after the fixture it is opened on, so it is destroyed first, the same order cleanup
  // keeps.
  std::unique_ptr<VelloxMain> form;
  // Its address goes to the helper that waits for the list. A callback that did not run would fail
  // none of its own checks, so the tests verify this flag after the opening key or click.
  bool sawList = false;

  // In these tests page 2 is the entry page and page 3 the Add Label page. The form must be open
  // before pg() is used, since pg() goes through the form pointer.
  VelloxMain& openForm(int page) { return vx::testing::openMainForm(form, *t, page); }
  Ui::pgLabels& pg() { return form->labelsPage().ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  vx::xbase::WorkArea& taxa() { return t->area("taxa"); }
  // Lower case, so that the checks do not depend on how the order's name was spelled when it was
  // set.
  std::string order() { return vx::xbase::cp1252::lower(taxa().order()); }
  // Reads the current taxa record, so inside the list the answer changes as the grid moves from
  // row to row. Trailing blanks are cut, which lets the checks compare with plain words.
  std::string taxon(const char* field) { return vx::labels::rtrim(vx::labels::textOf(taxa().get(field))); }
  // Appends a taxon (the installed list has no notes) and returns its record number.
  uint32_t addTaxon(std::initializer_list<std::pair<const char*, std::string>> values) {
    // The values are set by the new record's number; fields not named in the list stay blank.
    const uint32_t r = taxa().appendBlank();
    for (const auto& [f, v] : values) taxa().table().set(r, f, vx::xbase::Value(v));
    return r;
  }
  // The column is looked up by field name, so the tests do not depend on the order of the grid's
  // columns.
  QModelIndex cell(TaxaPick& list, int row, const char* field) {
    return list.model()->index(row, list.model()->columnOf(field));
  }
  void clickCell(TaxaPick& list, const QModelIndex& at) {
    vx::kit::WorkAreaView* g = list.grid();
    // A cell scrolled out of view has its rectangle outside the viewport, and a click at its
    // centre would miss; scrolling comes first.
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
  }

  // Call this before the key or click that opens the list, because that call does not return until
  // the list has closed. The callback must therefore end by leaving the list, and may capture the
  // test's locals by reference. A failed check inside returns from the callback alone, not from
  // the test.
  void whenListOpens(std::function<void(TaxaPick&)> inside) {
    vx::testing::whenModalOpens<TaxaPick>(this, &sawList, std::move(inside));
  }

 private slots:
  void init() {
    // A new fixture for each test, so label records count from 1 again, which the checks by record
    // number rely on.
    t = std::make_unique<LabelFixture>();
    sawList = false;
  }
  void cleanup() {
    // The form works on the fixture's tables, so it has to go before them.
    form.reset();
    t.reset();
  }

  // The record has a family code, so the list opens in famcode order, on glauca glauca; one step
  // down is glauca kuyuensis, which Shift+F4 returns. Wrong, Old, f. and alba are planted in the
  // record to show that the old name parts are replaced, not merged.
  void f4InSpeciesOpensAtTheTaxonAndShiftF4ReturnsIt() {
    t->add({{"famcode", "153"},
            {"genus", "Quercus"},
            {"species", "glauca"},
            {"authority", "Wrong"},
            {"infra1auth", "Old"},
            {"rank2", "f."},
            {"infra2", "alba"},
            {"det", "J. Doe"},
            {"coll_last", "Gray"},
            {"common", "oak"}});
    t->reopen();
    openForm(2);
    pg().SPECIES->setFocus();
    std::string opened, picked;
    whenListOpens([&](TaxaPick& list) {
      QCOMPARE(list.windowTitle(), QStringLiteral("Taxa (pick list)"));
      QCOMPARE(list.findChild<QLabel*>("Label2")->text(),
               QStringLiteral("Tags: |DN| determination note; |CN| common names (separate with "
                              "semi-colon).  All other notes should precede these tags."));
      QCOMPARE(list.FocusField(), std::string("Species"));
      QCOMPARE(order(), std::string("famcode"));
      opened = taxon("species") + " " + taxon("infra1");
      QCOMPARE(focused(), static_cast<QWidget*>(list.grid()));
      QTest::keyClick(list.grid(), Qt::Key_Down);
      picked = taxon("species") + " " + taxon("infra1");
      QTest::keyClick(focused(), Qt::Key_F4, Qt::ShiftModifier);
    });
    QTest::keyClick(pg().SPECIES, Qt::Key_F4);
    QVERIFY(sawList);
    QCOMPARE(opened, std::string("glauca glauca"));
    QCOMPARE(picked, std::string("glauca kuyuensis"));
    // Name parts the picked taxon lacks are blanked: rank2 goes from f. to empty and infra2 from
    // alba to empty. The determiner, collector and common name are not part of the name and keep
    // their values.
    const std::pair<const char*, const char*> want[] = {
        {"famcode", "153"}, {"genus", "Quercus"},    {"species", "glauca"},       {"authority", "Thunb."},
        {"rank1", "var."},  {"infra1", "kuyuensis"}, {"infra1auth", "J.C. Liao"}, {"rank2", ""},
        {"infra2", ""},     {"det", "J. Doe"},       {"coll_last", "Gray"},       {"common", "oak"},
        {"note", ""}};
    // The field name is put before both values, so a failed comparison shows which field differs.
    for (const auto& [f, v] : want)
      QCOMPARE(QString::fromStdString(f + (": " + t->text("labels", 1, f))),
               QString::fromStdString(f + (": " + std::string(v))));
    QCOMPARE(pg().Infra1->text(), QStringLiteral("kuyuensis"));
    // The focus may arrive only after more events are handled, so the check retries. A returned
    // taxon leads on to the DET box, while returning nothing leads back to the box the list was
    // opened from.
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().DET));
    QCOMPARE(form->pageTable(), &t->labels());
  }

  void shiftF6IntoARecordWithAndWithoutANote() {
    // An epithet the installed list does not hold: the list opens on this taxon.
    const uint32_t dn = addTaxon({{"famcode", "153"},
                                  {"genus", "Quercus"},
                                  {"species", "rubrissima"},
                                  {"authority", "L."},
                                  {"note",
                                   "Planted. |DN| Det. by J. Smith 1999 |CN| red oak; "
                                   "northern red oak"}});
    t->add({{"genus", "Quercus"}, {"species", "rubrissima"}, {"note", "In a hedge."}, {"common", "oak"}});
    t->add({{"genus", "Quercus"}, {"species", "rubrissima"}});
    t->reopen();
    openForm(2);
    // Record 1 already has a note and a common name, record 2 has neither, so the two passes cover
    // joining to existing text and filling an empty field.
    for (uint32_t r : {1u, 2u}) {
      t->labels().go(r);
      form->labelsPage().refresh();
      // Cleared in each pass; otherwise the first opening would satisfy the check for the second.
      sawList = false;
      uint32_t at = 0;
      whenListOpens([&](TaxaPick& list) {
        // No family code: the species order, on the taxon.
        QCOMPARE(order(), std::string("species"));
        at = taxa().recno();
        QCOMPARE(list.noteBox()->toPlainText().startsWith("Planted."), true);
        QTest::keyClick(focused(), Qt::Key_F6, Qt::ShiftModifier);
      });
      // From the caption, by a double-click.
      QTest::mouseDClick(pg().lblGENUS, Qt::LeftButton);
      QVERIFY(sawList);
      QCOMPARE(at, dn);
      QCOMPARE(t->text("labels", r, "famcode"), std::string("153"));
      QCOMPARE(t->text("labels", r, "authority"), std::string("L."));
      QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().DET));
    }
    // Of the taxon's note, "Planted." stands before the tags and is not copied. The |DN| part
    // keeps its tag and goes on a new line after "In a hedge.".
    QCOMPARE(vx::labels::textOf(t->labels().table().get(1, "note")),
             std::string("In a hedge.\r\n|DN| Det. by J. Smith 1999"));
    // The |CN| names lose their tag and follow the existing name after a semicolon: "oak" becomes
    // "oak; red oak; northern red oak".
    QCOMPARE(t->text("labels", 1, "common"), std::string("oak; red oak; northern red oak"));
    // With nothing there before, no line break or semicolon is put in front.
    QCOMPARE(t->text("labels", 2, "note"), std::string("|DN| Det. by J. Smith 1999"));
    QCOMPARE(t->text("labels", 2, "common"), std::string("red oak; northern red oak"));
    QCOMPARE(pg().common->text(), QStringLiteral("red oak; northern red oak"));
  }

  void f4StoresWhatWasTypedAndReturnNothingKeepsTheRecordButNotTheTaxaEdits() {
    // The genus Quercus gives the family code 153 when its box is left, but not by F4: nothing
    // but the typed box changes before the list closes.
    t->add({{"famcode", ""}, {"coll_last", "Gray"}});
    t->reopen();
    openForm(2);
    pg().GENUS->setFocus();
    QTest::keyClicks(pg().GENUS, "Quercus");
    // Genus and family code are read while the list is still open and joined by a bar; "Quercus|"
    // means the genus is stored and the code still blank.
    std::string whileOpen;
    uint32_t edited = 0;
    whenListOpens([&](TaxaPick& list) {
      QCOMPARE(list.FocusField(), std::string("Genus"));
      whileOpen = t->text("labels", 1, "genus") + "|" + t->text("labels", 1, "famcode");
      QCOMPARE(order(), std::string("species"));
      // An edit of the taxon, left open in its cell, is stored on the way out.
      const int row = list.grid()->currentIndex().row();
      // The record number is kept because the row means nothing once the list has closed.
      edited = list.model()->recnoOfRow(row);
      clickCell(list, cell(list, row, "namestat"));
      // The first key goes to the grid and opens the cell's editor with that letter in it; the
      // editor then has the focus, so the next key is sent there and the text reads XY.
      QTest::keyClicks(list.grid(), "X");
      QTest::keyClicks(focused(), "Y");
      QVERIFY(list.grid()->openEditor());
      QCOMPARE(qobject_cast<QLineEdit*>(list.grid()->openEditor())->text(), QStringLiteral("XY"));
      QTest::keyClick(focused(), Qt::Key_F4);
    });
    QTest::keyClick(pg().GENUS, Qt::Key_F4);
    QVERIFY(sawList);
    QCOMPARE(whileOpen, std::string("Quercus|"));
    QCOMPARE(
        QString::fromStdString(vx::labels::rtrim(vx::labels::textOf(taxa().table().get(edited, "namestat")))),
        QStringLiteral("XY"));
    // The list stood on a taxon when it closed, yet only the typed genus is in the record; family
    // code and species are still blank.
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Quercus"));
    QCOMPARE(t->text("labels", 1, "famcode"), std::string(""));
    QCOMPARE(t->text("labels", 1, "species"), std::string(""));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().GENUS));
    QVERIFY(t->ui.messages.empty());
  }

  void theGridAndTheNoteBoxRefuseWhatTheTaxaRowCannotHold() {
    const uint32_t a =
        addTaxon({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aaa"}, {"note", "first note"}});
    // The epithets aaa and aab sort next to each other, so one step down from the first taxon
    // lands on the second.
    const uint32_t b = addTaxon({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aab"}});
    t->add({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aaa"}, {"det", "J. Doe"}});
    t->reopen();
    Ui::pgTempLabel* tp = nullptr;
    openForm(3);
    tp = &form->tempLabelPage().ui();
    vx::xbase::WorkArea& temp = t->area("templabels");
    // These go into the current template record, whose number is kept below for the check after
    // the list closes. The page is refreshed because the values bypassed its boxes.
    for (auto [f, v] : {std::pair{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aaa"}})
      temp.set(f, vx::xbase::Value(std::string(v)));
    const uint32_t shown = temp.recno();
    form->tempLabelPage().refresh();
    whenListOpens([&](TaxaPick& list) {
      QCOMPARE(taxa().recno(), a);
      QCOMPARE(list.noteBox()->toPlainText(), QStringLiteral("first note"));
      const int row = list.grid()->currentIndex().row();
      // A family code not in the list: told, the cell stays open, and no way out goes.
      clickCell(list, cell(list, row, "famcode"));
      QTest::keyClicks(list.grid(), "Z");
      QTest::keyClicks(focused(), "ZZ");
      QTest::keyClick(focused(), Qt::Key_F4, Qt::ShiftModifier);
      QTRY_COMPARE(t->ui.messages.size(), size_t(1));
      QCOMPARE(t->ui.messages[0].text, std::string(vx::labels::kInvalidFamilyCodeMessage));
      QVERIFY(list.isVisible());
      QVERIFY(list.grid()->openEditor());
      // The cell's editor takes no more than the field's four characters.
      QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(focused(), "15399");
      QCOMPARE(qobject_cast<QLineEdit*>(list.grid()->openEditor())->text(), QStringLiteral("1539"));
      // Escape drops the edit, so the taxon keeps family code 153, as checked after the list
      // closes.
      QTest::keyClick(focused(), Qt::Key_Escape);
      QVERIFY(!list.grid()->openEditor());
      // The note box: a character Windows-1252 has no byte for is refused, with the
      // character named; Enter is a line break.
      QTest::mouseClick(list.noteBox()->viewport(), Qt::LeftButton);
      // The click lands in the middle of the box, so the cursor is moved to the end before the new
      // line is typed.
      QTest::keyClick(list.noteBox(), Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(list.noteBox(), Qt::Key_Return);
      {
        // ā, as a keyboard with that letter sends it
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC4\x81"));
        // A key event built by hand can carry the letter as text, with no key code. The bytes C4
        // 81 are UTF-8 for U+0101, the code the message must name.
        QCoreApplication::sendEvent(list.noteBox(), &press);
      }
      QTest::keyClick(focused(), Qt::Key_F4, Qt::ShiftModifier);
      QCOMPARE(t->ui.messages.size(), size_t(2));
      QVERIFY(QString::fromStdString(t->ui.messages[1].text).contains("U+0101"));
      QVERIFY(list.isVisible());
      QCOMPARE(focused(), static_cast<QWidget*>(list.noteBox()));
      // One Backspace removes the refused letter and leaves the line break before it, which is why
      // the stored note ends as two lines.
      QTest::keyClick(list.noteBox(), Qt::Key_Backspace);
      QTest::keyClicks(list.noteBox(), "second line");
      // Moving to the next row stores the note into the row it belongs to and shows the next.
      QTest::keyClick(list.noteBox(), Qt::Key_Tab, Qt::ShiftModifier);
      QTRY_COMPARE(focused(), static_cast<QWidget*>(list.grid()));
      QTest::keyClick(list.grid(), Qt::Key_Down);
      QCOMPARE(taxa().recno(), b);
      QTRY_COMPARE(list.noteBox()->toPlainText(), QString());
      // The deletion mark column: a click marks the row, the next clears it.
      clickCell(list, list.model()->index(list.grid()->currentIndex().row(), 0));
      QVERIFY(taxa().table().isDeleted(b));
      QTest::mouseClick(list.findChild<QPushButton*>("btnReturnNothing"), Qt::LeftButton);
    });
    QTest::keyClick(tp->GENUS, Qt::Key_F4);
    QVERIFY(sawList);
    QCOMPARE(vx::labels::textOf(taxa().table().get(a, "note")), std::string("first note\r\nsecond line"));
    QCOMPARE(vx::labels::rtrim(vx::labels::textOf(taxa().table().get(a, "famcode"))), std::string("153"));
    // Return Nothing stores the edits of the taxa row but leaves the template record alone.
    QCOMPARE(t->text("templabels", shown, "det"), std::string(""));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(tp->GENUS));
  }

  void aNameEditedInTheListMovesItsRowAndIsWhatReturns() {
    const uint32_t a = addTaxon({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aaa"}});
    t->add({{"famcode", "153"}, {"genus", "Quercus"}, {"species", "aaa"}});
    t->reopen();
    openForm(2);
    // Both start at -1, so the later check that the row moved down also fails if the callback
    // never set them.
    int before = -1, after = -1;
    whenListOpens([&](TaxaPick& list) {
      QCOMPARE(taxa().recno(), a);
      before = list.grid()->currentIndex().row();
      // "zzz" sorts after every other Quercus: the row moves down, and the grid goes with it.
      clickCell(list, cell(list, before, "species"));
      QTest::keyClicks(list.grid(), "z");
      QTest::keyClicks(focused(), "zz");
      QTest::keyClick(focused(), Qt::Key_Return);
      // The row is found again by its record number, because its position changes once the new
      // name is stored.
      QTRY_COMPARE(list.model()->recnoOfRow(list.grid()->currentIndex().row()), a);
      after = list.grid()->currentIndex().row();
      QCOMPARE(taxa().recno(), a);
      QTest::keyClick(focused(), Qt::Key_F4, Qt::ShiftModifier);
    });
    pg().SPECIES->setFocus();
    QTest::keyClick(pg().SPECIES, Qt::Key_F4);
    QVERIFY(sawList);
    QVERIFY(after > before);
    // The label gets the name as edited in the list, not the aaa it was opened with.
    QCOMPARE(t->text("labels", 1, "species"), std::string("zzz"));
    // The taxa table keeps the order and the row the list left.
    QCOMPARE(order(), std::string("famcode"));
    QCOMPARE(taxa().recno(), a);
  }

  void aTaxonReturnedIntoTheAddLabelPage() {
    openForm(3);
    Ui::pgTempLabel& tp = form->tempLabelPage().ui();
    vx::xbase::WorkArea& temp = t->area("templabels");
    // Kept before the list opens, so that the checks afterwards read the same template record.
    const uint32_t shown = temp.recno();
    std::string first;
    whenListOpens([&](TaxaPick& list) {
      QCOMPARE(list.ReplaceToAlias(), std::string("templabels"));
      QCOMPARE(list.FocusField(), std::string("Infra2Auth"));
      // An empty name: the first row of the species order.
      QCOMPARE(order(), std::string("species"));
      QCOMPARE(list.grid()->currentIndex().row(), 0);
      first = taxon("genus") + " " + taxon("species");
      QTest::mouseClick(list.findChild<QPushButton*>("btnReturnTaxon"), Qt::LeftButton);
    });
    QTest::mouseDClick(tp.lblinfra2auth, Qt::LeftButton);
    QVERIFY(sawList);
    QCOMPARE(first, std::string("Abelia chinensis"));
    QCOMPARE(t->text("templabels", shown, "genus") + " " + t->text("templabels", shown, "species"), first);
    QCOMPARE(tp.GENUS->text(), QStringLiteral("Abelia"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(tp.DET));
    // The taxon went into the template record; no label record was added.
    QCOMPARE(t->labels().recordCount(), 0u);
  }
};

// Supplies main with a QApplication, which widgets and focus need, and runs each private slot as a
// test, with init before it and cleanup after it.
QTEST_MAIN(TaxaPickTest)
#include "taxa_pick_test.moc"
