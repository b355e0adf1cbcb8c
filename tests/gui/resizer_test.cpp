// cusResizer on real widgets: a screen with a page frame, a container and a grid, stretched,
// shrunk and restored.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "ui/kit/cus_resizer.h"

class ResizerTest : public QObject {
  Q_OBJECT

  struct Screen {
    QWidget form;
    QLineEdit* box;
    QLineEdit* onPage;
    QRadioButton* option;
    QTableView* grid;
    QTabWidget* tabs;
    Screen() {
      form.resize(800, 600);
      QFont f = form.font();
      f.setPointSize(9);
      form.setFont(f);
      box = new QLineEdit(&form);
      box->setGeometry(100, 50, 80, 20);
      tabs = new QTabWidget(&form);
      tabs->setGeometry(0, 100, 800, 500);
      auto* page = new QWidget;
      tabs->addTab(page, "Page");
      onPage = new QLineEdit(page);
      onPage->setGeometry(10, 20, 200, 22);
      auto* group = new QGroupBox(page);
      group->setGeometry(300, 20, 200, 100);
      option = new QRadioButton("Option", group);
      option->setGeometry(10, 10, 100, 20);
      grid = new QTableView(page);
      grid->setGeometry(10, 150, 400, 200);
      auto* model = new QStandardItemModel(3, 2, grid);
      grid->setModel(model);
      grid->setColumnWidth(0, 100);
      grid->setColumnWidth(1, 60);
      grid->verticalHeader()->setDefaultSectionSize(20);
    }
  };

 private slots:
  void scalesFromTheDesignAndStopsBelowThreeQuarters() {
    Screen s;
    vx::kit::cusResizer r(&s.form);
    QCOMPARE(s.form.minimumSize(), QSize(400, 300));
    // The designed size keeps every control where it was designed.
    r.AdjustControls();
    QCOMPARE(s.box->geometry(), QRect(100, 50, 80, 20));
    // 1.5 wide, 1.2 high.
    s.form.resize(1200, 720);
    r.AdjustControls();
    QCOMPARE(s.box->geometry(), QRect(150, 60, 120, 24));
    QCOMPARE(s.box->font().pointSize(), 13);
    QCOMPARE(s.onPage->geometry(), QRect(15, 24, 300, 26));  // a control on a page
    QCOMPARE(s.option->geometry(), QRect(15, 12, 150, 24));  // a button in an option group
    QCOMPARE(s.grid->columnWidth(0), 150);
    QCOMPARE(s.grid->columnWidth(1), 90);
    QCOMPARE(s.grid->verticalHeader()->defaultSectionSize(), 24);
    QCOMPARE(s.tabs->geometry(), QRect(0, 120, 1200, 600));
    // 0.8 wide: font 9 becomes 7.
    s.form.resize(640, 600);
    r.AdjustControls();
    QCOMPARE(s.box->font().pointSize(), 7);
    QCOMPARE(s.box->geometry(), QRect(80, 50, 64, 20));
    // 0.7 wide: the controls stay as they were last set.
    s.form.resize(560, 600);
    r.AdjustControls();
    QCOMPARE(s.box->geometry(), QRect(80, 50, 64, 20));
    // Back at the designed size, exactly the design.
    s.form.resize(800, 600);
    r.AdjustControls();
    QCOMPARE(s.box->geometry(), QRect(100, 50, 80, 20));
    QCOMPARE(s.box->font().pointSize(), 9);
    QCOMPARE(s.grid->columnWidth(0), 100);
  }
};

QTEST_MAIN(ResizerTest)
#include "resizer_test.moc"
