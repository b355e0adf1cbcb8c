// The grid model over a work area, on a small table of its own (no label file): rows in the
// current order, the deletion marks, edits accepted and refused, and the row of a record at
// the top, in the middle and at the end of a 10,000-record file.
#include <QtTest>
#include <filesystem>
#include <memory>

#include "ui/kit/workarea_model.h"
#include "xbase/workarea.h"

using vx::kit::GridColumn;
using vx::kit::WorkAreaModel;
using vx::xbase::FieldSpec;
using vx::xbase::Value;
using vx::xbase::WorkArea;

namespace {

// name C(10), town C(12), note M, qty N(3); orders NAME on UPPER(name), TOWN on town, and a
// descending one.
std::unique_ptr<WorkArea> makeTable(const std::filesystem::path& dir) {
  std::vector<FieldSpec> fields(4);
  fields[0].name = "name";
  fields[0].type = 'C';
  fields[0].length = 10;
  fields[1].name = "town";
  fields[1].type = 'C';
  fields[1].length = 12;
  fields[2].name = "note";
  fields[2].type = 'M';
  fields[2].length = 4;
  fields[3].name = "qty";
  fields[3].type = 'N';
  fields[3].length = 3;
  return WorkArea::create(dir / "people.dbf", "people", fields,
                          {vx::xbase::orderDef("name", "UPPER(name)"), vx::xbase::orderDef("town", "town"),
                           vx::xbase::orderDef("townd", "town", "", false, false, true)});
}

// The record numbers of the rows, top to bottom.
std::vector<uint32_t> rows(const WorkAreaModel& m) {
  std::vector<uint32_t> out;
  for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.recnoOfRow(r));
  return out;
}

}  // namespace

class WorkAreaModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<WorkArea> wa;

  std::unique_ptr<WorkAreaModel> model(bool marks = true) {
    std::vector<GridColumn> cols(4);
    cols[0].field = "name";
    cols[0].header = "Name";
    cols[1].field = "town";
    cols[1].header = "Town";
    cols[1].inputLimit = 5;
    cols[2].field = "note";
    cols[2].header = "Note";
    cols[3].field = "qty";
    cols[3].header = "Qty";
    return std::make_unique<WorkAreaModel>(*wa, cols, marks);
  }
  void add(const char* name, const char* town) { wa->table().append({{0, Value(name)}, {1, Value(town)}}); }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    wa = makeTable(dir->path().toStdString());
  }
  void cleanup() {
    wa.reset();
    dir.reset();
  }

  void rowsFollowTheCurrentOrder() {
    add("carol", "Zurich");  // 1
    add("Alice", "Bern");    // 2
    add("bob", "Bern");      // 3
    add("dave", "Aarau");    // 4
    auto m = model();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(rows(*m), (std::vector<uint32_t>{1, 2, 3, 4}));
    wa->setOrder("name");
    m->sync();
    QCOMPARE(rows(*m), (std::vector<uint32_t>{2, 3, 1, 4}));
    wa->setOrder("town");  // equal keys in record-number order
    m->sync();
    QCOMPARE(rows(*m), (std::vector<uint32_t>{4, 2, 3, 1}));
    wa->setOrder("townd");
    m->sync();
    QCOMPARE(rows(*m), (std::vector<uint32_t>{1, 3, 2, 4}));
    for (uint32_t r = 1; r <= 4; ++r) QCOMPARE(m->recnoOfRow(m->rowOfRecno(r)), r);
    // An appended record takes its place in the order.
    wa->setOrder("name");
    m->sync();
    QCOMPARE(m->recnoOfRow(0), 2u);  // cached
    add("Aaron", "Chur");
    QSignalSpy reset(m.get(), &QAbstractItemModel::modelReset);
    m->sync();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rows(*m), (std::vector<uint32_t>{5, 2, 3, 1, 4}));
    QCOMPARE(m->index(0, m->columnOf("name")).data().toString(), QStringLiteral("Aaron"));
  }

  void deletionMarksShowAndToggle() {
    add("a", "x");
    add("b", "y");
    wa->table().setDeleted(2, true);
    auto m = model();
    QCOMPARE(m->markColumn(), 0);
    QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(m->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    m->toggleDeleted(0);
    m->toggleDeleted(1);
    QVERIFY(wa->table().isDeleted(1));
    QVERIFY(!wa->table().isDeleted(2));
    QVERIFY(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(wa->table().isDeleted(2));
    // Without the column, the first column is a field.
    auto plain = model(false);
    QCOMPARE(plain->markColumn(), -1);
    QCOMPARE(plain->columnOf("name"), 0);
    QCOMPARE(plain->index(0, 0).data().toString(), QStringLiteral("a"));
  }

  void editsAreCheckedStoredAndFollowedUp() {
    add("carol", "Zurich");
    add("alice", "Bern");
    wa->setOrder("name");
    wa->goTop();  // record 2
    auto m = model();
    const int name = m->columnOf("name"), town = m->columnOf("town"), note = m->columnOf("note");
    int checks = 0;
    m->checkEdit = [&](uint32_t, const GridColumn& c, const std::string& text,
                       bool byF4) -> std::optional<std::string> {
      ++checks;
      if (c.field == "town" && text == "Nowhere" && !byF4) return std::string("No such town.");
      return std::nullopt;
    };
    std::vector<std::string> followed;
    m->afterEdit = [&](uint32_t recno, const GridColumn& c, bool) {
      followed.push_back(c.field);
      // A follow-on change made on the current record, which is the edited one.
      if (c.field == "name") wa->table().set(wa->recno(), "town", Value("Basel"));
      return std::vector<std::string>{"town"};
      (void)recno;
    };
    // Refused by the caller: nothing stored, nothing followed.
    QCOMPARE(*m->refusalOf(m->index(1, town), "Nowhere"), std::string("No such town."));
    QVERIFY(!m->setData(m->index(1, town), "Nowhere"));
    QCOMPARE(QString::fromStdString(wa->table().get(1, "town").str()).trimmed(), QStringLiteral("Zurich"));
    QVERIFY(followed.empty());
    QVERIFY(!m->refusalOf(m->index(1, town), "Nowhere", true));  // F4 lets it through
    // A character Windows-1252 has no byte for is refused with its message.
    QVERIFY(m->refusalOf(m->index(0, name), QStringLiteral("al\u0141ce")).has_value());
    QVERIFY(!m->setData(m->index(0, name), QStringLiteral("al\u0141ce")));
    // Accepted: the row's record becomes current, the follow-on runs, the row is repainted,
    // and the row moves in the order (ann < carol < zoe): the cache starts anew.
    QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(m->setData(m->index(1, name), QStringLiteral("zoe")));  // record 1 was carol
    QCOMPARE(wa->recno(), 1u);
    QCOMPARE(followed, std::vector<std::string>{"name"});
    QCOMPARE(QString::fromStdString(wa->table().get(1, "town").str()).trimmed(), QStringLiteral("Basel"));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(rows(*m), (std::vector<uint32_t>{2, 1}));
    QVERIFY(m->setData(m->index(0, name), QStringLiteral("zz")));  // alice -> zz: moves below zoe
    QCOMPARE(rows(*m), (std::vector<uint32_t>{1, 2}));
    QCOMPARE(m->rowOfRecno(2), 1);
    // A memo cell keeps its line ends as CR LF.
    QVERIFY(m->setData(m->index(0, note), QStringLiteral("one\ntwo")));
    QCOMPARE(wa->table().get(1, "note").str(), std::string("one\r\ntwo"));
    QCOMPARE(m->index(0, note).data().toString(), QStringLiteral("one\ntwo"));
    // The input limit; a longer stored value is shown whole and kept whole when it comes
    // back from an editor that could hold only the limit.
    QCOMPARE(m->inputLimitOf(town), 5);
    QCOMPARE(m->inputLimitOf(name), 10);
    wa->table().set(2, "town", Value("Grindelwald"));
    m->recordChanged(2);
    QCOMPARE(m->index(1, town).data().toString(), QStringLiteral("Grindelwald"));
    QVERIFY(m->setData(m->index(1, town), QStringLiteral("Grind")));
    QCOMPARE(QString::fromStdString(wa->table().get(2, "town").str()).trimmed(),
             QStringLiteral("Grindelwald"));
    QVERIFY(m->setData(m->index(1, town), QStringLiteral("Thun")));
    QCOMPARE(QString::fromStdString(wa->table().get(2, "town").str()).trimmed(), QStringLiteral("Thun"));
    // A number column.
    QVERIFY(m->isNumeric(m->columnOf("qty")));
    QVERIFY(m->setData(m->index(1, m->columnOf("qty")), QStringLiteral("12")));
    QCOMPARE(wa->table().get(2, "qty").num(), 12.0);
    QCOMPARE(m->index(1, m->columnOf("qty")).data().toString(), QStringLiteral("12"));
    QVERIFY(checks > 0);
  }

  void rowOfRecnoInATenThousandRecordFile_data() {
    QTest::addColumn<QString>("order");
    QTest::newRow("as entered") << QString();
    QTest::newRow("name") << QStringLiteral("name");
    QTest::newRow("town, descending") << QStringLiteral("townd");
  }
  void rowOfRecnoInATenThousandRecordFile() {
    QFETCH(QString, order);
    constexpr int n = 10000;
    // Names in a shuffled order (7919 is prime to 10000), towns with many equal keys.
    for (int i = 0; i < n; ++i) {
      const int k = (i * 7919) % n;
      wa->table().append(
          {{0, Value("n" + std::to_string(100000 + k))}, {1, Value("t" + std::to_string(k % 37))}});
    }
    wa->setOrder(order.toStdString());
    // The order as the work area walks it: the truth the model must agree with.
    std::vector<uint32_t> walk;
    for (wa->goTop(); !wa->eof(); wa->skip(1)) walk.push_back(wa->recno());
    QCOMPARE(int(walk.size()), n);
    auto m = model();
    QCOMPARE(m->rowCount(), n);
    for (int row : {0, 1, n / 2, n / 2 + 1, n - 2, n - 1})  // fresh cache for each position
    {
      m->resetRows();
      QCOMPARE(m->rowOfRecno(walk[size_t(row)]), row);
      QCOMPARE(m->recnoOfRow(row), walk[size_t(row)]);
    }
    // Rows reached by jumping about, then every record's row found again.
    m->resetRows();
    for (int row : {n / 2, 17, n - 3, n / 3, 2 * n / 3, n / 2 - 40})
      QCOMPARE(m->recnoOfRow(row), walk[size_t(row)]);
    for (int row = 0; row < n; row += 97) QCOMPARE(m->rowOfRecno(walk[size_t(row)]), row);
    QCOMPARE(m->rowOfRecno(0), -1);
    QCOMPARE(m->rowOfRecno(n + 1), -1);
    QCOMPARE(m->recnoOfRow(n), 0u);
    // The current record's row, and the record pointer's marker on it.
    wa->go(walk[size_t(n / 2)]);
    QCOMPARE(m->currentRow(), n / 2);
    QCOMPARE(m->headerData(n / 2, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QCOMPARE(m->headerData(n / 2 + 1, Qt::Vertical).toString(), QString());
    // A record in the middle edited so that it moves to the top of the name order: the rows
    // show the new order.
    if (order == QLatin1String("name")) {
      QVERIFY(m->setData(m->index(n / 2, m->columnOf("name")), QStringLiteral("a")));
      QCOMPARE(m->recnoOfRow(0), walk[size_t(n / 2)]);
      QCOMPARE(m->recnoOfRow(n / 2), walk[size_t(n / 2 - 1)]);
      QCOMPARE(m->rowOfRecno(walk[size_t(n / 2)]), 0);
    }
  }
};

QTEST_MAIN(WorkAreaModelTest)
#include "workarea_model_test.moc"
