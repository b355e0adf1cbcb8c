// The web look-up links and the field locks of the entry page and the Add Label page, with
// real widgets and real mouse and key events; what the URL opener was handed and every
// message box come from the fixture's scripted services.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <fstream>
#include <memory>

#include "gui_util.h"
#include "screens_util.h"
#include "ui/labels/lookups.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pgtemplabel.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "ui_pgtemplabel.h"

using vx::labels::Lookup;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;
using vx::xbase::Value;

class LookupsLocksTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  std::unique_ptr<VelloxMain> form;

  VelloxMain& openForm(int page = 2) { return vx::testing::openMainForm(form, *t, page); }
  Ui::pgLabels& pg() { return form->labelsPage().ui(); }
  Ui::pgTempLabel& tp() { return form->tempLabelPage().ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  std::string settingsFile() { return t->ctx.BasePDataDir + vx::labels::kLookupSettingsFile; }
  void rightClick(QWidget* w) { QTest::mouseClick(w, Qt::RightButton); }
  std::string lastUrl() { return t->ui.openedUrls.empty() ? "" : t->ui.openedUrls.back(); }

 private slots:
  void init() { t = std::make_unique<LabelFixture>(); }
  void cleanup() {
    form.reset();
    t.reset();
  }

  void linksOpenTheShownRecordOnEachPage() {
    t->add({{"genus", "Quercus"},
            {"species", "alba"},
            {"latcoord",
             "40\xB0"
             "07'"},
            {"latns", "N"},
            {"longcoord",
             "83\xB0"
             "01'"},
            {"longew", "W"}});
    t->reopen();
    VelloxMain& f = openForm();
    // The first opening wrote the defaults for the user to edit.
    QVERIFY(QFile::exists(QString::fromStdString(settingsFile())));
    QCOMPARE(pg().lblSearch->text(), QStringLiteral("Search->"));
    QCOMPARE(pg().TPLHyperlink->text(), QStringLiteral("ThePlantList"));
    QTest::mouseClick(pg().IPNIHyperlink, Qt::LeftButton);
    QCOMPARE(lastUrl(), std::string("https://www.ipni.org/?q=genus%3AQuercus&species=alba"));
    QTest::mouseClick(pg().GoogleMapHyperlink, Qt::LeftButton);
    QCOMPARE(lastUrl(), std::string("https://www.google.com/maps/place/40%C2%B007%27N,83%C2%B001%27W"));
    // What is typed but not stored yet is not what the link reads.
    pg().SPECIES->setFocus();
    pg().SPECIES->selectAll();
    QTest::keyClicks(pg().SPECIES, "rubra");
    QTest::mouseClick(pg().GoogleHyperlink, Qt::LeftButton);
    QCOMPARE(lastUrl(), std::string("https://www.google.com/search?q=Quercus+alba"));
    QCOMPARE(focused(), pg().SPECIES);  // a link takes no focus
    // The Add Label page reads its own record.
    QTest::keyClick(focused(), Qt::Key_Tab);
    f.showPage(3);
    QCoreApplication::processEvents();
    t->area("templabels").table().set(t->area("templabels").recno(), "genus", Value("Acer"));
    QTest::mouseClick(tp().TROPICOShyperlink, Qt::LeftButton);
    QCOMPARE(lastUrl(), std::string("https://www.tropicos.org/NameSearch.aspx?name=Acer"));
    QCOMPARE(t->ui.openedUrls.size(), size_t(4));
    QVERIFY(t->ui.messages.empty());
  }

  void anotherSchemeIsRefusedAndAMalformedFileToldAtOpening() {
    t->add({{"genus", "Quercus"}});
    t->reopen();
    std::ofstream(settingsFile(), std::ios::binary)
        << "Google=javascript:alert(1)\nFLAtlas=file:///etc/passwd\n";
    openForm();
    QVERIFY(t->ui.messages.empty());
    QTest::mouseClick(pg().GoogleHyperlink, Qt::LeftButton);
    QTest::mouseClick(pg().FLAtlasHyperlink, Qt::LeftButton);
    QVERIFY(t->ui.openedUrls.empty());
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QVERIFY(t->ui.messages[0].text.find("Google=javascript:") != std::string::npos);
    QVERIFY(t->ui.messages[1].text.find("FLAtlas=file:") != std::string::npos);
    form.reset();

    std::ofstream(settingsFile(), std::ios::binary) << "Google=https://search.test\nGoogle\n";
    t->ui.messages.clear();
    openForm();
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QVERIFY(t->ui.messages[0].text.find(settingsFile()) != std::string::npos);
    QVERIFY(t->ui.messages[0].text.find("line 2") != std::string::npos);
    QTest::mouseClick(pg().GoogleHyperlink, Qt::LeftButton);
    QCOMPARE(lastUrl(), std::string("https://www.google.com/search?q=Quercus"));
  }

  void rightClicksLockAndUnlockTheBoxesTheirCaptionsName() {
    t->add({{"famcode", "153"},
            {"genus", "Quercus"},
            {"country", "Mexico"},
            {"elevstr", "1200 m"},
            {"note", "First note"}});
    t->add({{"genus", "Acer"}, {"note", "Second note"}});
    t->reopen();
    VelloxMain& f = openForm();
    // The plain cases: one caption, one box; a second click gives the box back.
    const struct {
      QLabel* caption;
      QWidget* box;
    } plain[] = {{pg().lblCOUNTRY, pg().COUNTRY}, {pg().lblNOTE, pg().NOTE},
                 {pg().lblElevstr, pg().Elevstr}, {pg().lbltxtpermit, pg().txtpermit},
                 {pg().lblSTATE, pg().STATE},     {pg().lblCOUNTY, pg().COUNTY}};
    for (const auto& c : plain) {
      rightClick(c.caption);
      QVERIFY2(!c.box->isEnabled(), qPrintable(c.box->objectName()));
      rightClick(c.caption);
      QVERIFY2(c.box->isEnabled(), qPrintable(c.box->objectName()));
    }
    // A check box is its own caption, and a locked one still hears its right-click.
    rightClick(pg().chkDNA);
    QVERIFY(!pg().chkDNA->isEnabled());
    rightClick(pg().chkDNA);
    QVERIFY(pg().chkDNA->isEnabled());
    // The UTM pair goes by the zone box: out of step, both follow it.
    f.labelsPage().setLocked("utmns", true);
    rightClick(pg().lblutmzone);
    QVERIFY(!pg().utmzone->isEnabled());
    QVERIFY(!pg().utmns->isEnabled());
    rightClick(pg().lblutmzone);
    QVERIFY(pg().utmzone->isEnabled());
    QVERIFY(pg().utmns->isEnabled());
    // The elevation box locks itself by a right-click, and only its caption unlocks it.
    rightClick(pg().Elevstr);
    QVERIFY(!pg().Elevstr->isEnabled());
    rightClick(pg().Elevstr);
    QVERIFY(!pg().Elevstr->isEnabled());
    rightClick(pg().lblElevstr);
    QVERIFY(pg().Elevstr->isEnabled());
    // The family code answers and stays.
    QVERIFY(t->ui.messages.empty());
    rightClick(pg().lblFAMCODE);
    rightClick(pg().lblFAMCODE);
    QVERIFY(pg().FAMCODE->isEnabled());
    QCOMPARE(t->ui.messages.size(), size_t(2));
    QCOMPARE(t->ui.messages[0].text, std::string("The family code field can not be disabled."));
    QCOMPARE(t->ui.messages[0].title, std::string("No No"));
    QCOMPARE(t->ui.messages[0].icon, vx::data::Icon::Error);
    QCOMPARE(t->ui.messages[0].buttons, vx::data::Buttons::OK);

    // A locked box: passed over by Tab and Enter, deaf to clicks, showing each record's value.
    rightClick(pg().lblNOTE);
    rightClick(pg().lblCOUNTRY);
    pg().chkLiving->setFocus();
    QTest::keyClick(pg().chkLiving, Qt::Key_Tab);
    QCOMPARE(focused(), pg().project);
    pg().common->setFocus();
    QTest::keyClick(pg().common, Qt::Key_Return);
    QCOMPARE(focused(), pg().STATE);
    QTest::mouseClick(pg().NOTE->viewport(), Qt::LeftButton);
    QCOMPARE(focused(), pg().STATE);
    QCOMPARE(pg().NOTE->toPlainText(), QStringLiteral("Second note"));
    QTest::keyClick(focused(), Qt::Key_PageUp);
    QCOMPARE(pg().NOTE->toPlainText(), QStringLiteral("First note"));
    QCOMPARE(pg().COUNTRY->text(), QStringLiteral("Mexico"));
    QVERIFY(!pg().NOTE->isEnabled());  // the lock is the page's, not the record's
    // The Add Label page has locks of its own.
    QVERIFY(form->tempLabelPage().lockedNames().isEmpty());
    QCOMPARE(f.labelsPage().lockedNames(), (QStringList{"COUNTRY", "NOTE"}));
  }

  void theAddLabelPagesOwnToggles() {
    VelloxMain& f = openForm(3);
    // The county caption locks on a left click as well; the elevation box does not lock itself.
    QTest::mouseClick(tp().lblCOUNTY, Qt::LeftButton);
    QVERIFY(!tp().COUNTY->isEnabled());
    QTest::mouseClick(tp().lblCOUNTY, Qt::LeftButton);
    QVERIFY(tp().COUNTY->isEnabled());
    QTest::mouseClick(tp().lblSTATE, Qt::LeftButton);
    QVERIFY(tp().STATE->isEnabled());
    rightClick(tp().Elevstr);
    QVERIFY(tp().Elevstr->isEnabled());
    rightClick(tp().lbltxtpermit);
    QVERIFY(!tp().txtpermit->isEnabled());
    rightClick(tp().lblFAMCODE);
    QVERIFY(tp().FAMCODE->isEnabled());
    QCOMPARE(t->ui.messages.size(), size_t(1));
    QCOMPARE(f.tempLabelPage().lockedNames(), QStringList{"txtpermit"});
    QVERIFY(f.labelsPage().lockedNames().isEmpty());
  }

  void aLockSurvivesClosingAndOpeningTheForm() {
    t->add({{"genus", "Quercus"}});
    t->reopen();
    openForm();
    rightClick(pg().lblNOTE);
    QTest::keyClick(focused(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(form->isClosed());
    form.reset();
    t->reopen();
    openForm();
    QVERIFY(!pg().NOTE->isEnabled());
    QVERIFY(pg().COUNTRY->isEnabled());
    QVERIFY(tp().NOTE->isEnabled());
  }
};

QTEST_MAIN(LookupsLocksTest)
#include "lookups_locks_test.moc"
