// The main menu and the label-file dialogs with real widgets: the five choices and the
// "Active File" button, and the file dialog's open, New and Cancel paths through Qt's own
// dialog and the vxwnewfile and vxnofile screens.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/velloxwin.h"
#include "data/label_file.h"
#include "data/open_choice.h"
#include "data/open_tables.h"
#include "data/scripted_services.h"
#include "ui/kit/notes_editor.h"
#include "ui/kit/qt_services.h"
#include "ui_velloxwin.h"

using vx::app::VelloxWin;

namespace {

// Runs `step` on each modal window that opens, in turn, while `body` runs; a step that finds
// no window of the expected kind fails the test rather than hanging it.
class ModalScript : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalScript(QList<Step> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(20);
  }
  bool done() const { return steps_.isEmpty(); }

 private:
  void poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == last_ || steps_.isEmpty() || !w->isVisible()) return;
    last_ = w;
    Step s = steps_.takeFirst();
    s(w);
    // A failed step must not leave its window waiting for an answer.
    if (QTest::currentTestFailed())
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  }
  QList<Step> steps_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

}  // namespace

class MenuTest : public QObject {
  Q_OBJECT

  // Shows the menu and returns the choice made by `act` (keys or clicks on the shown menu).
  int choose(const std::function<void(VelloxWin&)>& act, int Choice = 1, std::string file = "herb") {
    vx::data::ScriptedServices ui;
    VelloxWin menu(ui);
    int result = -1;
    QTimer::singleShot(0, &menu, [&] {
      QVERIFY(QTest::qWaitForWindowExposed(&menu));
      menu.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&menu));
      act(menu);
    });
    QTimer::singleShot(5000, &menu, [&] { menu.done(-2); });  // never hangs
    result = menu.MainMenu(Choice, "/data/", file);
    return result;
  }

 private slots:
  void initTestCase() { vx::kit::ModalScreen::setHost(nullptr); }

  void enterReturnsTheSelectedChoice() {
    // Enter anywhere on the screen: on the first option as the menu opens.
    QCOMPARE(choose([](VelloxWin& m) { QTest::keyClick(m.ui().Option1, Qt::Key_Return); }), 1);
    // The arrow keys move through the option group.
    QCOMPARE(choose([](VelloxWin& m) {
               QTest::keyClick(m.ui().Option1, Qt::Key_Down);
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
             }),
             3);
    // Access keys select; Enter on any control returns the selection.
    for (int i = 1; i <= 5; ++i) {
      const Qt::Key keys[] = {Qt::Key_V, Qt::Key_U, Qt::Key_D, Qt::Key_C, Qt::Key_Q};
      QCOMPARE(choose([&](VelloxWin& m) {
                 QTest::keyClick(m.windowHandle(), keys[i - 1], Qt::AltModifier);
                 // A mnemonic clicks its button a moment later, as a click would look.
                 QTRY_COMPARE(m.selectedOption(), i);
                 QTest::keyClick(m.ui().lblTips, Qt::Key_Return);
               }),
               i);
    }
  }

  void doubleClickAndTheActiveFileButton() {
    QCOMPARE(choose([](VelloxWin& m) { QTest::mouseDClick(m.ui().Option4, Qt::LeftButton); }), 4);
    QCOMPARE(choose([](VelloxWin& m) { QTest::mouseClick(m.ui().btnActiveFile, Qt::LeftButton); }), 8);
    QCOMPARE(choose([](VelloxWin& m) { QTest::mouseDClick(m.ui().lblActiveFile, Qt::LeftButton); }), 8);
  }

  void firstOptionSelectedEachTimeAndTheActiveFileShown() {
    vx::data::ScriptedServices ui;
    VelloxWin menu(ui);
    menu.start(1, "/data/", "Herb");
    QVERIFY(menu.ui().Option1->isChecked());
    QCOMPARE(menu.ui().lblActiveFile->text(), QStringLiteral("/data/herb.vxw"));
    menu.ui().Option3->setChecked(true);
    menu.start(1, "/data/", "");
    QVERIFY(menu.ui().Option1->isChecked());
    QCOMPARE(menu.ui().lblActiveFile->text(), QStringLiteral(" * NONE SELECTED * "));
    QCOMPARE(menu.ui().Option1->text(), QStringLiteral("&Vellox Data Files (add, edit, print)"));
    QCOMPARE(menu.ui().Option5->text(), QStringLiteral("&Quit"));
    // The link goes to the URL opener.
    QTest::qWait(1);
    emit menu.ui().lblLink->linkActivated("https://vellox.example.org/");
    QCOMPARE(ui.openedUrls.size(), size_t(1));
  }

  void notesEditorWritesWindowsTextOnSave() {
    QTemporaryDir dir;
    const QString path = dir.filePath("VXWinNotes.TXT");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("first line\r\ncaf\xE9\r\n");
    }
    vx::data::ScriptedServices ui;
    vx::kit::NotesEditor editor(path, ui);
    QCOMPARE(editor.editor()->toPlainText(), QString::fromUtf8("first line\ncafé\n"));
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.editor()->setFocus();
    editor.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.editor(), "more");
    QTest::keyClick(editor.windowHandle(), Qt::Key_S, Qt::ControlModifier);  // Ctrl+S saves
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first line\r\ncaf\xE9\r\nmore"));
    // Closing after a change asks; No leaves the file as saved.
    QTest::keyClicks(editor.editor(), "!");
    ui.answer(vx::data::Button::No);
    editor.close();
    QCOMPARE(ui.messages.size(), size_t(1));
    QCOMPARE(ui.messages[0].icon, vx::data::Icon::Question);
  }

  void fileDialogOpenNewAndCancel() {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString() + "/";
    vx::data::CreateVXWFile(dir.path().toStdString(), "Existing.vxw").reset();
    vx::kit::QtServices qt;
    vx::xbase::WorkAreas areas;
    vx::data::LabelFileHooks hooks = vx::data::labelFileHooks(areas);

    // Open: the name typed into the dialog's name box, Enter.
    std::string BaseDataDir = data, MnVelloxFile;
    {
      ModalScript script({[&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(),
                 QStringLiteral("Select a Vellox (Windows) file OR select NEW to create a file."));
        QCOMPARE(dlg->labelText(QFileDialog::FileName), QStringLiteral("Vellox (Windows) File"));
        QVERIFY(dlg->findChild<QPushButton*>("btnNew"));
        auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        QTest::keyClicks(name, "Existing.vxw");
        QTest::keyClick(name, Qt::Key_Return);
      }});
      QCOMPARE(vx::data::OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, qt.services()).message,
               std::string());
      QVERIFY(script.done());
      QCOMPARE(MnVelloxFile, std::string("existing"));
      QCOMPARE(BaseDataDir, data);
      QVERIFY(areas.isOpen("labels"));
    }

    // New: the New button, then the name typed on vxwnewfile.
    {
      ModalScript script({[&](QWidget* w) {
                            QVERIFY(qobject_cast<QFileDialog*>(w));
                            QTest::mouseClick(w->findChild<QPushButton*>("btnNew"), Qt::LeftButton);
                          },
                          [&](QWidget* w) {
                            QCOMPARE(w->windowTitle(),
                                     QStringLiteral("Create New Vellox for Windows Data File"));
                            auto* dirLabel = w->findChild<QLabel*>("lblDataDir");
                            QCOMPARE(dirLabel->text(), QString::fromStdString(data));
                            auto* name = w->findChild<QLineEdit*>("txtFileName");
                            QCOMPARE(name->maxLength(), 50);
                            QVERIFY(name->text().isEmpty());
                            QTest::keyClicks(name, "Herbarium2020.VXW");
                            QTest::mouseClick(w->findChild<QPushButton*>("btnCreate"), Qt::LeftButton);
                          }});
      QCOMPARE(vx::data::OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, qt.services()).message,
               std::string());
      QVERIFY(script.done());
      QCOMPARE(MnVelloxFile, std::string("Herbarium2020"));
      QVERIFY(QFile::exists(dir.filePath("Herbarium2020.vxw")));
      QCOMPARE(areas.get("labels").recordCount(), 0u);
    }

    // Cancel: the dialog closed with Escape, then the "file needed" screen and its OK.
    {
      ModalScript script({[&](QWidget* w) {
                            QVERIFY(qobject_cast<QFileDialog*>(w));
                            QTest::keyClick(w, Qt::Key_Escape);
                          },
                          [&](QWidget* w) {
                            auto* text = w->findChild<QLabel*>("lblMessage");
                            QVERIFY(text);
                            QCOMPARE(text->text(),
                                     QStringLiteral("You must select or create a Vellox file to work with."));
                            QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
                            QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
                          }});
      QCOMPARE(vx::data::OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, qt.services()).message,
               std::string(vx::data::kVelloxFileFailed));
      QVERIFY(script.done());
      QCOMPARE(MnVelloxFile, std::string("Herbarium2020"));
    }

    // New, then Cancel on vxwnewfile: nothing is created, vxnofile is shown.
    {
      ModalScript script(
          {[&](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnNew"), Qt::LeftButton); },
           [&](QWidget* w) {
             QTest::keyClicks(w->findChild<QLineEdit*>("txtFileName"), "Never");
             QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
           },
           [&](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton); }});
      QCOMPARE(vx::data::OpenVXWfile(BaseDataDir, MnVelloxFile, true, hooks, qt.services()).message,
               std::string(vx::data::kVelloxFileFailed));
      QVERIFY(script.done());
      QVERIFY(!QFile::exists(dir.filePath("Never.vxw")));
    }
    areas.closeAll();
  }
};

QTEST_MAIN(MenuTest)
#include "menu_test.moc"
