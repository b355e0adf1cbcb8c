// The family pick list FamilyPick opened from the entry page, the Add Label page and the
// browse grid, with real key and mouse events inside the modal window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "gui_util.h"
#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/field_value.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/pgtemplabel.h"
#include "ui/labels/velloxmain.h"
#include "ui/labels/vxfampick.h"
#include "ui_pglabels.h"
#include "ui_pgtemplabel.h"

using vx::labels::FamilyPick;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

// Drives the family pick list from end to end through three ways in: F4 in the entry page's code
// field, a double-click on a caption, and F4 in the browse grid. Each test fills the fixture's
// tables, opens the main form, arms a callback with whenListOpens() and then sends the event that
// opens the list. That event does not return until the modal list closes, so the callback must be
// armed first. The checks after it read the stored label record and the shared families area,
// whose order and position show how the list searched.
class FamilyPickTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // Declared after the fixture so that it is destroyed first, the order cleanup() also keeps.
  std::unique_ptr<VelloxMain> form;
  // Set once the callback has found the list. Without checking it, a list that never opened would
  // skip every check inside the callback unnoticed.
  bool sawList = false;

  VelloxMain& openForm(int page) { return vx::testing::openMainForm(form, *t, page); }
  Ui::pgLabels& pg() { return form->labelsPage().ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  vx::xbase::WorkArea& families() { return t->area("families"); }
  QString order() { return QString::fromStdString(families().order()).toLower(); }
  // Reads the current families record, wherever the list has moved it. Trailing blanks are cut so
  // that values compare with plain literals.
  std::string field(const char* name) {
    std::string v = vx::labels::textOf(families().get(name));
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
  }
  std::string currentFamily() { return field("family"); }

  // A failed check inside the callback leaves only the callback. The helper then closes the list,
  // and the test resumes after the event that opened it.
  void whenListOpens(std::function<void(FamilyPick&)> inside) {
    vx::testing::whenModalOpens<FamilyPick>(this, &sawList, std::move(inside));
  }

 private slots:
  void init() {
    t = std::make_unique<LabelFixture>();
    sawList = false;
  }
  void cleanup() {
    // The form works on the fixture's tables, so it goes first.
    form.reset();
    t.reset();
  }

  void typedLettersOpenTheListAtTheFamilyName() {
    t->add({{"famcode", "153"}, {"genus", "Aster"}, {"species", "laevis"}, {"coll_last", "Gray"}});
    t->reopen();
    openForm(2);
    pg().FAMCODE->setFocus();
    // The typed letters must replace the stored 153, not add to it.
    pg().FAMCODE->selectAll();
    QTest::keyClicks(pg().FAMCODE, "AST");
    std::string opened, movedTo;
    whenListOpens([&](FamilyPick& list) {
      QCOMPARE(list.windowTitle(), QStringLiteral("Family (pick list)"));
      QCOMPARE(list.findChild<QLabel*>("lblHelp")->text(),
               QStringLiteral("<F4>Return nothing. <ShiftF4>Return with FamCode."));
      QCOMPARE(order(), QStringLiteral("famname"));
      opened = currentFamily();
      QCOMPARE(focused(), static_cast<QWidget*>(list.grid()));
      QTest::keyClick(list.grid(), Qt::Key_Down);
      movedTo = currentFamily();
      QTest::keyClick(focused(), Qt::Key_F4, Qt::ShiftModifier);
    });
    QTest::keyClick(pg().FAMCODE, Qt::Key_F4);
    QVERIFY(sawList);
    // "AST" and a blank sorts before "ASTE...": the first family after it.
    QCOMPARE(opened, std::string("Asteliaceae"));
    // One Down moves to the next name in famname order, and Shift+F4 returns that family's code,
    // 403.
    QCOMPARE(movedTo, std::string("Asteraceae"));
    QVERIFY2(t->ui.messages.empty(),
             t->ui.messages.empty()
                 ? ""
                 : t->ui.messages[0].text.c_str());  // F4 lets the letters through unchecked
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("403"));
    // Only the family code may change; the record's other fields keep their values.
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Aster"));
    QCOMPARE(t->text("labels", 1, "species"), std::string("laevis"));
    QCOMPARE(t->text("labels", 1, "coll_last"), std::string("Gray"));
    QCOMPARE(pg().FAMCODE->text(), QStringLiteral("403"));
    QCOMPARE(pg().LblFamily->text().contains("Asteraceae"), true);
    // Focus may come back only after further events, hence the retrying compare.
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    QCOMPARE(t->labels().alias(), std::string("labels"));
    QCOMPARE(form->pageTable(), &t->labels());
  }

  void anEmptyCodeOpensAtTheFirstCodeAndReturnNothingKeepsTheRecord() {
    openForm(3);
    Ui::pgTempLabel& tp = form->tempLabelPage().ui();
    vx::xbase::WorkArea& temp = t->area("templabels");
    // Remembered before the list opens, so that the check afterwards reads the same record.
    const uint32_t shown = temp.recno();
    std::string opened;
    whenListOpens([&](FamilyPick& list) {
      QCOMPARE(order(), QStringLiteral("famcode"));
      opened = field("famcode");
      QCOMPARE(list.grid()->currentIndex().row(), 0);
      QTest::keyClick(list.grid(), Qt::Key_Down);
      QTest::keyClick(list.grid(), Qt::Key_Escape);  // no way out of its own
      QVERIFY(list.isVisible());
      QTest::keyClick(focused(), Qt::Key_F4);
    });
    // The caption's double-click opens it too.
    QTest::mouseDClick(tp.lblFAMCODE, Qt::LeftButton);
    QVERIFY(sawList);
    QCOMPARE(opened, std::string("001"));
    QCOMPARE(t->text("templabels", shown, "famcode"), std::string(""));
    // The families table stays where the list left it.
    QCOMPARE(order(), QStringLiteral("famcode"));
    // Down moved from 001 to 002; returning nothing does not move it back.
    QCOMPARE(field("famcode"), std::string("002"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(tp.FAMCODE));
  }

  void aNumericCodeNotInTheListOpensAtTheNextCodeFromTheBrowseGrid() {
    t->add({{"famcode", "417"}, {"genus", "Hypnum"}});
    t->add({{"famcode", "153"}, {"genus", "Quercus"}});
    t->reopen();
    openForm(1);
    vx::kit::WorkAreaView* g = form->browsePage().grid();
    vx::kit::WorkAreaModel* m = form->browsePage().model();
    // The row is looked up by record number, as grid order need not be record order.
    const int row = m->rowOfRecno(1);
    g->setCurrentIndex(m->index(row, m->columnOf("famcode")));
    g->setFocus();
    std::string opened;
    whenListOpens([&](FamilyPick& list) {
      QCOMPARE(order(), QStringLiteral("famcode"));
      opened = field("famcode");
      QTest::mouseClick(list.findChild<QPushButton*>("btnReturnFamcode"), Qt::LeftButton);
    });
    QTest::keyClick(g, Qt::Key_F4);
    QVERIFY(sawList);
    // Codes compare as text: "417" sorts before "B001" because digits precede letters, and no
    // listed code lies between.
    QCOMPARE(opened, std::string("B001"));
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("B001"));
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Hypnum"));
    // The second label shows that only the current row's record was written.
    QCOMPARE(t->text("labels", 2, "famcode"), std::string("153"));
  }
};

QTEST_MAIN(FamilyPickTest)
#include "family_pick_test.moc"
