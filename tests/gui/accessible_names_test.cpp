// Every control of every screen has a name on the accessibility bus: a screen reader, or a tool
// that drives the program through the bus, can tell "Genus" from "Species".
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "app/velloxwin.h"
#include "screens_util.h"
#include "ui/kit/accessible_names.h"
#include "ui/kit/modal_screen.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/pgprint.h"

using vx::testing::LabelFixture;

// Each test builds a screen on fixture data and asks the accessibility helpers which controls have
// no name, or which name a given control has. Screens are searched from a root widget down, so a
// control added later is covered without a change here.
class AccessibleNamesTest : public QObject {
  Q_OBJECT

  static QString describe(const QList<QWidget*>& ws) {
    // Lists object name and class of each widget, so that a failure says which controls need a
    // name.
    QStringList names;
    for (QWidget* w : ws)
      names << QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
    return names.join(QStringLiteral(", "));
  }

 private slots:
  // Qt Test calls this once before the first test, so the host is set before a form exists.
  void initTestCase() { vx::kit::ModalScreen::setHost(nullptr); }

  void everyPageOfTheMainFormNamesItsControls() {
    LabelFixture t;
    t.add({{"genus", "Quercus"}});
    vx::labels::VelloxMain form(t.ctx, t.areas, t.ui.services());
    // The print page is installed separately, before the form opens, so that the loop below covers
    // its controls too.
    vx::printsetup::installPrintPage(form);
    form.open(QSize(1000, 800));
    form.show();
    QTabWidget* tabs = form.pageFrame();
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* page = tabs->widget(i);
      const QList<QWidget*> unnamed = vx::kit::unnamedControls(page);
      // A failed check leaves the test function, so the pages after the first failing one are not
      // reported.
      QVERIFY2(unnamed.isEmpty(), qPrintable(page->objectName() + ": " + describe(unnamed)));
    }
    form.closeForm();
  }

  void boxesThatShareACaptionSayWhich() {
    LabelFixture t;
    t.add({{"genus", "Quercus"}});
    vx::labels::VelloxMain form(t.ctx, t.areas, t.ui.services());
    form.open(QSize(1000, 800));
    QWidget* page = form.pageFrame()->widget(1);
    auto nameOf = [&](const char* object) {
      QWidget* w = page->findChild<QWidget*>(QString::fromLatin1(object));
      return w ? vx::kit::accessibleNameOf(w) : QStringLiteral("<none>");
    };
    QCOMPARE(nameOf("GENUS"), QStringLiteral("Genus"));
    QCOMPARE(nameOf("gnmodif"), QStringLiteral("Genus modifier"));
    QCOMPARE(nameOf("SPECIES"), QStringLiteral("Species"));
    QCOMPARE(nameOf("spmodif"), QStringLiteral("Species modifier"));
    QCOMPARE(nameOf("AUTHORITY"), QStringLiteral("Authority"));
    QCOMPARE(nameOf("infra1auth"), QStringLiteral("Authority of infraspecific 1"));
    QCOMPARE(nameOf("infra2auth"), QStringLiteral("Authority of infraspecific 2"));
    QCOMPARE(nameOf("QuickSearch"), QStringLiteral("Quick Search"));
    // All names of the page's boxes differ.
    QSet<QString> seen;
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
      const QString n = vx::kit::accessibleNameOf(e);
      // Two boxes without a name fail here as well, since the second empty string is already in
      // the set.
      QVERIFY2(!seen.contains(n), qPrintable(n));
      seen.insert(n);
    }
    form.closeForm();
  }

  void theMainMenuNamesItsControls() {
    vx::data::ScriptedServices ui;
    vx::app::VelloxWin menu(ui);
    menu.start(1, "/tmp/", "herb");
    // The menu itself is the root of the search, as it has no pages to go through.
    const QList<QWidget*> unnamed = vx::kit::unnamedControls(&menu);
    QVERIFY2(unnamed.isEmpty(), qPrintable(describe(unnamed)));
  }
};

// Supplies main() with an application object and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
