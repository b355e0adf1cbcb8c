// The labels browse page with real widgets, real key and mouse events: the grid's deletion
// marks, colour marks, cell checks and cell keys, the boxes under the grid with the form-level
// keys, and the page's captions and names.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "ui_pglabelsbrow.h"

using vx::labels::VelloxMain;
using vx::testing::LabelFixture;

namespace {
const QColor kWhite(255, 255, 255);
const QColor kLavender(199, 170, 233);
}  // namespace

class BrowsePageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  std::unique_ptr<VelloxMain> form;

  // Opens the form on the fixture's tables and shows the browse page.
  VelloxMain& openBrowse() {
    t->reopen();
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, t->ui.services());
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    form->showPage(1);
    QCoreApplication::processEvents();
    return *form;
  }
  vx::labels::PgLabelsBrow& page() { return form->browsePage(); }
  Ui::pgLabelsBrow& pg() { return page().ui(); }
  vx::kit::WorkAreaView* grid() { return page().grid(); }
  vx::kit::WorkAreaModel* model() { return page().model(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  QModelIndex cell(int row, const char* field) { return model()->index(row, page().gridColumn(field)); }
  QString cellText(int row, const char* field) { return cell(row, field).data().toString(); }
  QColor cellColour(int row, const char* field) {
    return cell(row, field).data(Qt::BackgroundRole).value<QColor>();
  }
  // Clicks a cell as the user does: on the view's viewport, inside the cell.
  void click(const QModelIndex& at, Qt::MouseButton b = Qt::LeftButton) {
    grid()->scrollTo(at);
    QTest::mouseClick(grid()->viewport(), b, Qt::NoModifier, grid()->visualRect(at).center());
  }
  // Makes a cell current and types into it: the first key opens the editor, the rest go to it.
  void typeInCell(const QModelIndex& at, const QString& text) {
    click(at);
    QCOMPARE(grid()->currentIndex(), at);
    QTest::keyClicks(grid(), text.left(1));
    QVERIFY(grid()->openEditor());
    QTest::keyClicks(focused(), text.mid(1));
  }
  // Types text that QTest's ASCII key table cannot: one key event per character.
  static void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
  QLineEdit* editor() { return qobject_cast<QLineEdit*>(grid()->openEditor()); }

 private slots:
  void init() { t = std::make_unique<LabelFixture>(); }
  void cleanup() {
    form.reset();
    t.reset();
  }

  void enteringShowsTheGridOnTheLastRecordWithItsCaptions() {
    t->add({{"famcode", "153"}, {"genus", "Quercus"}, {"coll_last", "Smith"}});
    t->add({{"famcode", "240"}, {"genus", "Acer"}, {"coll_last", "Jones"}});
    t->add({{"genus", "Betula"}, {"coll_last", "Adams"}, {"locality", "Near the road"}});
    VelloxMain& f = openBrowse();
    QCOMPARE(f.currentPage(), 1);
    QVERIFY(!f.formKeysOn());
    QCOMPARE(focused(), static_cast<QWidget*>(grid()));
    QCOMPARE(grid()->currentIndex().row(), 2);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("AS ENTERED"));
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("Near the road"));
    QCOMPARE(model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QCOMPARE(model()->headerData(1, Qt::Vertical).toString(), QString());
    // The headers, in order, after the deletion-mark column.
    const QStringList headers = {"Fam.",       "GnM",   "Genus",  "SpM",         "Species",    "Authority",
                                 "Country",    "State", "County", "Coll. First", "Coll. Last", "Coll. #",
                                 "Date Coll.", "# L",   "Prf",    "Cat. No."};
    QCOMPARE(model()->columnCount(), headers.size() + 1);
    for (int i = 0; i < headers.size(); ++i)
      QCOMPARE(model()->headerData(i + 1, Qt::Horizontal).toString(), headers[i]);
    QCOMPARE(pg().lblHelp->text(),
             QStringLiteral("PgDn:next | PgUp:prev. |  clicking column left of fam. marks for deletion | "));
    // The order button cycles, the grid shows the new order and stays on the record.
    QTest::mouseClick(pg().OrderLabel, Qt::LeftButton);
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("COLLNO"));
    QTest::mouseClick(pg().OrderLabel, Qt::LeftButton);
    QCOMPARE(pg().OrderLabel->text(), QStringLiteral("COLLECTOR"));  // Adams, Jones, Smith
    QTRY_COMPARE(grid()->currentIndex().row(), 0);
    QCOMPARE(cellText(0, "coll_last"), QStringLiteral("Adams"));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    // Moving in the grid makes the row's record current.
    click(cell(2, "genus"));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    QCOMPARE(t->labels().recno(), 1u);
    QCOMPARE(model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    // The navigator moves and the highlight follows.
    QTest::mouseClick(pg().btnTop, Qt::LeftButton);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    QCOMPARE(grid()->currentIndex().row(), 0);
  }

  void deletionMarkCellShowsAndTogglesTheMark() {
    t->add({{"genus", "Quercus"}});
    const uint32_t gone = t->add({{"genus", "Acer"}});
    t->add({{"genus", "Betula"}});
    t->labels().table().setDeleted(gone, true);
    VelloxMain& f = openBrowse();
    QCOMPARE(model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The entry page says DELETED! for it...
    click(cell(1, "genus"));
    f.showPage(2);
    QVERIFY(f.labelsPage().ui().lblDeleted->isVisible());
    // ...until a click on its mark cell removes the mark.
    f.showPage(1);
    click(model()->index(1, 0));
    QVERIFY(!t->labels().table().isDeleted(gone));
    QCOMPARE(model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    f.showPage(2);
    QCOMPARE(f.labelsPage().ui().nRecordNo->text(), QStringLiteral("2"));
    QVERIFY(!f.labelsPage().ui().lblDeleted->isVisible());
    // Another click marks it again, anywhere in the cell.
    f.showPage(1);
    const QRect r = grid()->visualRect(model()->index(1, 0));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, r.topLeft() + QPoint(2, 2));
    QVERIFY(t->labels().table().isDeleted(gone));
    QVERIFY(!t->labels().table().isDeleted(1));
    f.showPage(2);
    QVERIFY(f.labelsPage().ui().lblDeleted->isVisible());
  }

  void colourMarksFollowEachRowsOwnRecord() {
    struct Row {
      const char* genus;
      const char* species;
      const char* country;
      const char* state;
      const char* county;
      QColor genusMark, speciesMark, countyMark;
    };
    const Row rows[] = {
        {"Quercus", "acutissima", "United States", "Ohio", "Franklin", kWhite, kWhite, kWhite},
        {"Quercus", "", "United States", "Ohio", "", kWhite, kWhite, kLavender},
        {"Quercus", "nonexistens", "Mexico", "", "", kWhite, kLavender, kWhite},
        {"", "alba", "Mexico", "Sonora", "", kWhite, kLavender, kWhite},
        {"Xyzzya", "alba", "Mexico", "Nowhere", "Noplace", kLavender, kLavender, kLavender},
        {"quercus", "ACUTISSIMA", "united states", "", "", kWhite, kWhite, kLavender},
    };
    for (const Row& r : rows)
      t->add({{"genus", r.genus},
              {"species", r.species},
              {"country", r.country},
              {"state", r.state},
              {"county", r.county}});
    openBrowse();
    vx::xbase::WorkArea& genera = t->area("genera");
    vx::xbase::WorkArea& taxa = t->area("taxa");
    vx::xbase::WorkArea& regions = t->area("regions");
    const uint32_t g = genera.recno(), x = taxa.recno(), rg = regions.recno();
    grid()->viewport()->grab();  // painted: every row asked for its marks
    for (int i = 0; i < int(std::size(rows)); ++i) {
      QCOMPARE(cellColour(i, "genus"), rows[i].genusMark);
      QCOMPARE(cellColour(i, "species"), rows[i].speciesMark);
      QCOMPARE(cellColour(i, "county"), rows[i].countyMark);
    }
    QCOMPARE(genera.recno(), g);
    QCOMPARE(taxa.recno(), x);
    QCOMPARE(regions.recno(), rg);
    // A county typed into the empty one of the second row takes its lavender away.
    typeInCell(cell(1, "county"), "Franklin");
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(cellColour(1, "county"), kWhite);
  }

  void countryCellNormalisesOnlyTheGridsSpellings_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("USA") << "USA"
                         << "United States";
    QTest::newRow("US") << "US"
                        << "United States";
    QTest::newRow("UNITED STATES") << "UNITED STATES"
                                   << "United States";
    QTest::newRow("Usa stays") << "Usa"
                               << "Usa";
    QTest::newRow("U.S.A. stays") << "U.S.A."
                                  << "U.S.A.";
    QTest::newRow("territory stays") << "US Virgin Islands"
                                     << "US Virgin Islands";
  }
  void countryCellNormalisesOnlyTheGridsSpellings() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    t->add({{"country", "Mexico"}});
    openBrowse();
    typeInCell(cell(0, "country"), typed);
    QTest::keyClick(focused(), Qt::Key_Return);
    QVERIFY(!grid()->openEditor());
    QCOMPARE(QString::fromStdString(t->text("labels", 1, "country")), stored);
    QCOMPARE(cellText(0, "country"), stored);
  }

  void genusInGeneraFillsTheFamCellOfItsRow() {
    t->add({{"famcode", "240"}, {"genus", "Acer"}});
    t->add({{"famcode", "240"}, {"genus", "Acer"}});
    openBrowse();
    typeInCell(cell(0, "genus"), "Quercus");
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("153"));
    QCOMPARE(cellText(0, "famcode"), QStringLiteral("153"));
    QCOMPARE(cellText(1, "famcode"), QStringLiteral("240"));  // the other row keeps its code
    // A genus that is not in the list leaves the code, and is marked.
    typeInCell(cell(1, "genus"), "Xyzzya");
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(t->text("labels", 2, "famcode"), std::string("240"));
    QCOMPARE(cellColour(1, "genus"), kLavender);
  }

  void ctrlPAndCtrlNCopyFromTheNeighbouringRows() {
    t->add({{"genus", "Quercus"}, {"famcode", "153"}, {"state", "Ohio"}});
    t->add({{"genus", "Acer"}, {"famcode", "240"}});
    t->add({{"genus", "Betula"}, {"state", "Iowa"}});
    openBrowse();
    // First row: nothing before it.
    click(cell(0, "genus"));
    QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Quercus"));
    QCOMPARE(grid()->currentIndex().row(), 0);
    // Second row: the first row's genus; the row stays current.
    click(cell(1, "genus"));
    QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(t->text("labels", 2, "genus"), std::string("Quercus"));
    QCOMPARE(cellText(1, "genus"), QStringLiteral("Quercus"));
    QCOMPARE(grid()->currentIndex().row(), 1);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    // Ctrl+N while typing in a cell: the next row's value replaces what was typed.
    typeInCell(cell(1, "state"), "Ut");
    QTest::keyClick(focused(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!grid()->openEditor());
    QCOMPARE(t->text("labels", 2, "state"), std::string("Iowa"));
    // Last row: nothing after it.
    click(cell(2, "state"));
    QTest::keyClick(grid(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(t->text("labels", 3, "state"), std::string("Iowa"));
    // The Fam. column has no copy of its own.
    click(cell(1, "famcode"));
    QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(t->text("labels", 2, "famcode"), std::string("240"));
    QVERIFY(!grid()->openEditor());
  }

  void pgDnInTheLocalityBoxMovesTheHighlightAndKeepsTheFocus() {
    t->add({{"genus", "Quercus"}, {"locality", "First place"}});
    t->add({{"genus", "Acer"}, {"locality", "Second place"}});
    t->add({{"genus", "Betula"}, {"locality", "Third place"}});
    VelloxMain& f = openBrowse();
    click(cell(0, "genus"));
    QVERIFY(!f.formKeysOn());
    pg().LOCALITY->setFocus();
    QVERIFY(f.formKeysOn());
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("First place"));
    pg().LOCALITY->moveCursor(QTextCursor::End);
    QTest::keyClicks(pg().LOCALITY, " (edited)");
    QTest::keyClick(pg().LOCALITY, Qt::Key_PageDown);
    QCOMPARE(t->text("labels", 1, "locality"), std::string("First place (edited)"));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    QCOMPARE(grid()->currentIndex().row(), 1);
    QCOMPARE(model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().LOCALITY));
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("Second place"));
    // Wrapping from the last row to the first.
    QTest::keyClick(pg().LOCALITY, Qt::Key_PageDown);
    QTest::keyClick(pg().LOCALITY, Qt::Key_PageDown);
    QCOMPARE(grid()->currentIndex().row(), 0);
    QTest::keyClick(pg().LOCALITY, Qt::Key_PageUp);
    QCOMPARE(grid()->currentIndex().row(), 2);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().LOCALITY));
    // Enter moves on, as Tab does, and the keys go off in the grid again.
    QTest::keyClick(pg().LOCALITY, Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().HABITAT));
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("Third place"));
    grid()->setFocus();
    QVERIFY(!f.formKeysOn());
  }

  void boxesUnderTheGridStoreTheirFields() {
    t->add({{"genus", "Quercus"}, {"reprostat", "FLW"}});
    openBrowse();
    // The degree sign on Lat.; Repro. as typed, three characters at most, never marked.
    pg().latitude->setFocus();
    QTest::keyClicks(pg().latitude, "45o10'");
    pg().REPROSTAT->setFocus();
    QCOMPARE(t->text("labels", 1, "latcoord"), std::string("45\xB0"
                                                           "10'"));
    QCOMPARE(pg().latitude->text(), QString::fromUtf8("45°10'"));
    pg().REPROSTAT->selectAll();
    QTest::keyClicks(pg().REPROSTAT, "xyzw");
    QCOMPARE(pg().REPROSTAT->text(), QStringLiteral("xyz"));
    pg().txtDet->setFocus();
    QCOMPARE(t->text("labels", 1, "reprostat"), std::string("xyz"));
    QCOMPARE(pg().REPROSTAT->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // Cult.?
    QTest::mouseClick(pg().CULTCODE1, Qt::LeftButton);
    QVERIFY(t->labels().table().get(1, "cultcode").logical());
    // A character the file cannot hold is refused and the box keeps the focus.
    pg().txtDet->setFocus();
    typeText(pg().txtDet, QString::fromUtf8("Łukasz"));
    grid()->setFocus();
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().txtDet));
    QCOMPARE(t->text("labels", 1, "det"), std::string(""));
  }

  void aLongStateIsShownWholeAndAtMost25CanBeTyped() {
    const std::string thirty = "Provincia de Buenos Aires Sur.";
    QCOMPARE(thirty.size(), size_t(30));
    t->add({{"state", thirty}});
    openBrowse();
    QCOMPARE(cellText(0, "state"), QString::fromStdString(thirty));
    // Passing through the cell's editor keeps the whole value.
    click(cell(0, "state"));
    QTest::keyClick(grid(), Qt::Key_F2);
    QVERIFY(editor());
    QCOMPARE(editor()->maxLength(), 25);
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(t->text("labels", 1, "state"), thirty);
    // Typing: 25 characters at most, in State and County alike.
    for (const char* field : {"state", "county"}) {
      typeInCell(cell(0, field), "abcdefghijklmnopqrstuvwxyz0123");
      QCOMPARE(editor()->text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
      QTest::keyClick(editor(), Qt::Key_Return);
      QCOMPARE(t->text("labels", 1, field), std::string("abcdefghijklmnopqrstuvwxy"));
    }
    // Other cells take their field's width; # L and Prf one character.
    typeInCell(cell(0, "proofed"), "TX");
    QCOMPARE(editor()->text(), QStringLiteral("T"));
    QTest::keyClick(editor(), Qt::Key_Escape);
  }

  void anInvalidFamilyCodeKeepsTheEditorOpen() {
    t->add({{"famcode", "153"}, {"genus", "Quercus"}});
    t->add({{"famcode", "240"}, {"genus", "Acer"}});
    int picks = 0;
    openBrowse();
    page().familyPickList = [&] { ++picks; };
    typeInCell(cell(0, "famcode"), "AST");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Error);
    QVERIFY(QString::fromStdString(t->ui.messages[0].text).startsWith("INVALID FAMILY CODE:\n"));
    QVERIFY(editor());
    QCOMPARE(editor()->text(), QStringLiteral("AST"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(editor()));
    QCOMPARE(grid()->currentIndex(), cell(0, "famcode"));
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("153"));  // not stored
    // A click on another row does not leave the cell either.
    click(cell(1, "genus"));
    QTRY_COMPARE(t->ui.messages.size(), size_t(2));
    QVERIFY(editor());
    QCOMPARE(grid()->currentIndex().row(), 0);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    // F4 lets the letters through to the family pick list.
    QTRY_COMPARE(focused(), static_cast<QWidget*>(editor()));
    QTest::keyClick(editor(), Qt::Key_F4);
    QCOMPARE(picks, 1);
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QVERIFY(!grid()->openEditor());
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("AST"));
    // A valid code, or a blank one, leaves.
    typeInCell(cell(0, "famcode"), "240");
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::qWait(10);
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QVERIFY(!grid()->openEditor());
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("240"));
  }

  void quickSearchRightClickAndNames() {
    t->add({{"genus", "Quercus"}, {"coll_last", "Smith"}});
    t->add({{"genus", "Acer"}, {"coll_last", "Jones"}});
    t->add({{"genus", "Betula"}, {"coll_last", "Adams"}});
    VelloxMain& f = openBrowse();
    // Quick search in entry order: a record number; the focus goes back to the grid.
    pg().QuickSearch->setFocus();
    QTest::keyClicks(pg().QuickSearch, "2");
    QTest::keyClick(pg().QuickSearch, Qt::Key_Return);
    QTRY_COMPARE(focused(), static_cast<QWidget*>(grid()));
    QCOMPARE(f.cSrchText(), std::string("2"));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    QCOMPARE(grid()->currentIndex().row(), 1);
    // The shared text shows on the entry page too.
    f.showPage(2);
    QCOMPARE(f.labelsPage().ui().QuickSearch->text(), QStringLiteral("2"));
    f.showPage(1);
    // A right-click on the page itself, not on a control.
    QTest::mouseClick(page().page(), Qt::RightButton, Qt::NoModifier, QPoint(995, 765));
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(t->ui.messages[0].text, std::string("Shortcut keys:\nPgUp: PgDn"));
    QCOMPARE(t->ui.messages[0].title, std::string("Shortcut Keys"));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Information);
    QCOMPARE(t->ui.messages[0].buttons, vx::data::Buttons::OK);
    QTest::mouseClick(pg().lblHelp, Qt::RightButton);  // on a caption: nothing
    QCOMPARE(t->ui.messages.size(), size_t(1));
    // "Add Label" answered Yes appends a record, shown and highlighted.
    t->ui.answer(vx::data::Button::Yes);
    QTest::mouseClick(pg().btnAddLabel, Qt::LeftButton);
    QCOMPARE(t->labels().recordCount(), 4u);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("4"));
    QTRY_COMPARE(grid()->currentIndex().row(), 3);
    QCOMPARE(model()->rowCount(), 4);
    // Every control carries its caption as its name.
    QCOMPARE(grid()->accessibleName(), QStringLiteral("Labels"));
    QCOMPARE(pg().infra1auth->accessibleName(), QStringLiteral("Authority of infraspecific 1"));
    QCOMPARE(pg().infra2auth->accessibleName(), QStringLiteral("Authority of infraspecific 2"));
    QCOMPARE(pg().LOCALITY->accessibleName(), QStringLiteral("Locality"));
    QCOMPARE(pg().CULTCODE1->accessibleName(), QStringLiteral("Cult.?"));
    QCOMPARE(pg().QuickSearch->accessibleName(), QStringLiteral("Quick Search"));
    QCOMPARE(pg().btnAddLabel->accessibleName(), QStringLiteral("Add Label"));
    QCOMPARE(pg().Quit_pgLabelsBrow->accessibleName(), QStringLiteral("Close"));
    QStringList unnamed;
    for (QWidget* w : page().page()->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w);
      if (control && w->parentWidget() != grid()->viewport() && w->accessibleName().isEmpty())
        unnamed << w->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    // "Close" closes the form.
    QTest::mouseClick(pg().Quit_pgLabelsBrow, Qt::LeftButton);
    QVERIFY(f.isClosed());
  }
};

QTEST_MAIN(BrowsePageTest)
#include "browse_page_test.moc"
