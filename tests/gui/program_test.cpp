// The whole main-menu loop with its real work: the menu, the tables opened for the main form,
// the purge after its question, the notes editor, Quit.
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "app/program_loop.h"
#include "app/velloxwin.h"
#include "screens_util.h"
#include "ui/labels/velloxmain.h"
#include "ui_velloxwin.h"

// The menu, telling the test each time it is about to show.
class ShownMenu : public vx::data::MainMenuScreen {
 public:
  ShownMenu(vx::app::VelloxWin& menu, std::function<void()> onShow)
      : menu_(menu), onShow_(std::move(onShow)) {}
  int MainMenu(int Choice, const std::string& dir, const std::string& file) override {
    onShow_();
    return menu_.MainMenu(Choice, dir, file);
  }

 private:
  vx::app::VelloxWin& menu_;
  std::function<void()> onShow_;
};

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void menuChoicesRunToTheirEndAndTheMenuComesBack() {
    vx::testing::LabelFixture t;
    t.add({{"genus", "Quercus"}});
    t.add({{"genus", "Acer"}});
    t.labels().table().setDeleted(1, true);
    t.areas.closeAll();

    vx::app::VelloxWin menu(t.ui);
    QPointer<vx::labels::VelloxMain> form;
    // What the user does each time the menu shows, in turn.
    QList<std::function<void()>> atMenu = {
        [&] { QTest::keyClick(menu.ui().Option1, Qt::Key_Return); },  // work on the file
        [&] {
          menu.ui().Option3->setChecked(true);  // purge
          QTest::keyClick(menu.ui().Option3, Qt::Key_Return);
        },
        [&] {
          menu.ui().Option2->setChecked(true);  // notes
          QTest::keyClick(menu.ui().Option2, Qt::Key_Return);
        },
        [&] {
          menu.ui().Option5->setChecked(true);  // quit
          QTest::keyClick(menu.ui().Option5, Qt::Key_Return);
        },
    };
    int formsSeen = 0;
    bool menuActedOn = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      if (menu.isVisible() && !menuActedOn && !atMenu.isEmpty()) {
        menuActedOn = true;
        atMenu.takeFirst()();
      }
      if (form && form->isVisible() && !form->isClosed()) {
        ++formsSeen;
        QCOMPARE(form->currentPage(), 2);
        QCOMPARE(t.areas.get("labels").recordCount(), 2u);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), Qt::Key_W,
                        Qt::ControlModifier);
      }
    });
    poll.start(20);
    QTimer::singleShot(60000, &menu, [&] { menu.quit(); });  // never hangs

    ShownMenu shown(menu, [&] { menuActedOn = false; });
    t.ui.answer(vx::data::Button::Yes)   // "Purge records marked for deletion?"
        .answer(vx::data::Button::Yes);  // "Purge 1 records marked for deletion in herb?"
    const int last = vx::app::RunProgramLoop({t.ctx, t.areas, t.ui.services(), shown, [&](QWidget* f) {
                                                form = qobject_cast<vx::labels::VelloxMain*>(f);
                                              }});
    QCOMPARE(last, vx::data::choice::Quit);
    QCOMPARE(formsSeen, 1);
    QVERIFY(t.ui.scriptUsedUp());
    QCOMPARE(t.ui.messages.size(), size_t(2));
    QCOMPARE(t.ui.messages[0].title, std::string("Purge records?"));
    QCOMPARE(t.ui.messages[1].text, std::string("Purge 1 records marked for deletion in herb?"));
    QCOMPARE(t.ui.editedFiles.size(), size_t(1));
    QCOMPARE(t.ui.editedFiles[0], t.ctx.BaseDataDir + "VXWinNotes.TXT");
    QVERIFY(t.areas.aliases().empty());  // every table closed
    // The purge removed the marked record; the settings were written on closing the form.
    t.reopen();
    QCOMPARE(t.labels().recordCount(), 1u);
    QVERIFY(QFile::exists(QString::fromStdString(t.ctx.BaseDataDir + "herb.vxwtemplate")));
  }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
