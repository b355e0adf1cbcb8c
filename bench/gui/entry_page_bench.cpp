// A label file of 100,000 records: how long the main form takes to open on the entry page,
// and how long one PgDn takes there (a real key event, the page refreshed with its colour
// marks and captions), in entry order and in an index order.
//
// The file is written once, without an index, and the first opening builds its five orders,
// as it does for a file copied from elsewhere; the timed openings find the index in place.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>

#include "data/open_tables.h"
#include "screens_util.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "xbase/table.h"

namespace {

constexpr uint32_t kRecords = 100000;

vx::testing::LabelFixture& fixture() {
  static std::unique_ptr<vx::testing::LabelFixture> t = [] {
    auto f = std::make_unique<vx::testing::LabelFixture>("big");
    f->areas.closeAll();
    const std::filesystem::path vxw = f->base / "data" / "big.vxw";
    std::filesystem::remove(f->base / "data" / "big.cdx");
    {
      std::unique_ptr<vx::xbase::Table> t = vx::xbase::Table::open(vxw);
      const char* genera[] = {"Quercus", "Acer", "Betula", "Carya", "Abelia", "Fraxinus"};
      const char* families[] = {"153", "240", "150", "156", "409", "365"};
      const int genus = t->requireField("genus"), fam = t->requireField("famcode"),
                coll = t->requireField("coll_last"), no = t->requireField("collno"),
                country = t->requireField("country"), state = t->requireField("state"),
                county = t->requireField("county"), note = t->requireField("note");
      for (uint32_t i = 0; i < kRecords; ++i) {
        t->append({{fam, vx::xbase::Value(families[i % 6])},
                   {genus, vx::xbase::Value(genera[i % 6])},
                   {coll, vx::xbase::Value("Collector" + std::to_string(i % 997))},
                   {no, vx::xbase::Value(std::to_string(i % 5000))},
                   {country, vx::xbase::Value("United States")},
                   {state, vx::xbase::Value("Ohio")},
                   {county, vx::xbase::Value(i % 3 ? "Franklin" : "Nowhere")},
                   {note, vx::xbase::Value(i % 10 ? std::string() : "Note " + std::to_string(i))}});
      }
    }
    f->reopen();  // builds the index
    return f;
  }();
  return *t;
}

void BM_OpenOnEntryPage(benchmark::State& state) {
  vx::testing::LabelFixture& t = fixture();
  for (auto _ : state) {
    t.reopen();
    vx::labels::VelloxMain form(t.ctx, t.areas, t.ui.services());
    form.open(QSize(1000, 800));
    form.show();
    QCoreApplication::processEvents();
    if (form.currentPage() != 2 || t.labels().recordCount() != kRecords)
      state.SkipWithError("did not open on the entry page");
    form.closeForm();
  }
}
BENCHMARK(BM_OpenOnEntryPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void pgDn(benchmark::State& state, int orderSteps) {
  vx::testing::LabelFixture& t = fixture();
  t.reopen();
  vx::labels::VelloxMain form(t.ctx, t.areas, t.ui.services());
  form.open(QSize(1000, 800));
  form.show();
  QCoreApplication::processEvents();
  QWidget* box = form.labelsPage().ui().GENUS;
  box->setFocus();
  for (int i = 0; i < orderSteps; ++i) QTest::keyClick(box, Qt::Key_F8);
  for (auto _ : state) {
    QTest::keyClick(box, Qt::Key_PageDown);
    QCoreApplication::processEvents();
  }
  state.SetLabel(form.labelsPage().ui().OrderLabel->text().toStdString());
  form.closeForm();
}

void BM_PgDnAsEntered(benchmark::State& state) { pgDn(state, 0); }
void BM_PgDnCollectorOrder(benchmark::State& state) { pgDn(state, 2); }
BENCHMARK(BM_PgDnAsEntered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDnCollectorOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
