// Painting one screenful of the labels grid (QTableView over WorkAreaModel, the browse page's
// columns and colour marks) on a label file of 100,000 records in collector-number order: at
// the top, in the middle and at the end of the file.
//
// "Cold" scrolls to the position with the row cache thrown away, as after a change of order
// or a jump of the scroll bar into rows never shown: it includes stepping through the index
// from the nearest rows read. "Warm" paints the same screen again (a repaint after an edit).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <filesystem>
#include <memory>

#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_rules.h"
#include "xbase/table.h"

namespace {

constexpr uint32_t kRecords = 100000;

// The label file is filled once, on the first call, and shared by all the benchmarks. The areas
// are closed and the index deleted before the table is opened directly, and reopen() comes only
// after the block has let the table go.
vx::testing::LabelFixture& fixture() {
  static std::unique_ptr<vx::testing::LabelFixture> t = [] {
    auto f = std::make_unique<vx::testing::LabelFixture>("big");
    f->areas.closeAll();
    const std::filesystem::path vxw = f->base / "data" / "big.vxw";
    std::filesystem::remove(f->base / "data" / "big.cdx");
    {
      std::unique_ptr<vx::xbase::Table> t = vx::xbase::Table::open(vxw);
      const char* genera[] = {"Quercus", "Acer", "Betula", "Carya", "Abelia", "Xyzzya"};
      const char* species[] = {"acutissima", "rubrum", "nigra", "ovata", "chinensis", "alba"};
      const char* families[] = {"153", "240", "158", "156", "409", ""};
      const int genus = t->requireField("genus"), sp = t->requireField("species"),
                fam = t->requireField("famcode"), coll = t->requireField("coll_last"),
                no = t->requireField("collno"), country = t->requireField("country"),
                state = t->requireField("state"), county = t->requireField("county");
      // Genus and family code change together with every record, but the species only after six,
      // so each genus meets each species within 36 records. 7919 has no factor in common with
      // 100,000, so every collector number from 0 to 99,999 occurs exactly once, in scattered
      // order: number 1 is at i = 17,679 and number 2 at i = 35,358. The largest product, about
      // 792 million, still fits in 32 bits.
      for (uint32_t i = 0; i < kRecords; ++i)
        t->append({{fam, vx::xbase::Value(families[i % 6])},
                   {genus, vx::xbase::Value(genera[i % 6])},
                   {sp, vx::xbase::Value(species[(i / 6) % 6])},
                   {coll, vx::xbase::Value("Collector" + std::to_string(i % 997))},
                   {no, vx::xbase::Value(std::to_string((i * 7919) % kRecords))},
                   {country, vx::xbase::Value("United States")},
                   {state, vx::xbase::Value("Ohio")},
                   {county, vx::xbase::Value(i % 3 ? "Franklin" : "")}});
    }
    f->reopen();  // builds the five orders
    // The order is set after reopen(), which builds it. Neighbouring rows of the grid then lie far
    // apart in the file.
    f->labels().setOrder("collno");
    return f;
  }();
  return *t;
}

// The view uses the model through a plain pointer. Members are destroyed in reverse order, so with
// the model declared first the view goes before it.
struct Grid {
  std::unique_ptr<vx::kit::WorkAreaModel> model;
  std::unique_ptr<vx::kit::WorkAreaView> view;
};

Grid makeGrid(vx::testing::LabelFixture& t) {
  using vx::labels::LabelField;
  const char* fields[] = {"famcode",   "gnmodif", "genus",    "spmodif", "species",
                          "authority", "country", "state",    "county",  "coll_first",
                          "coll_last", "collno",  "datecoll", "sheets",  "proofed"};
  std::vector<vx::kit::GridColumn> cols;
  for (const char* f : fields) {
    vx::kit::GridColumn c;
    c.field = f;
    c.header = f;
    const LabelField lf = vx::labels::labelFieldOf(f);
    // Only these three columns get a colour function. It captures lf by value, because the
    // variable ends with each turn of the loop, and t by reference, because the fixture outlives
    // the grid.
    if (lf == LabelField::Genus || lf == LabelField::Species || lf == LabelField::County)
      c.background = [&t, lf](uint32_t recno) -> std::optional<QColor> {
        const vx::labels::Rgb rgb = vx::labels::colourOf(vx::labels::markOf(
            lf, vx::labels::EditSite::BrowseGrid, vx::labels::RefTables::of(t.areas), t.labels(), recno));
        return QColor(rgb.r, rgb.g, rgb.b);
      };
    cols.push_back(c);
  }
  Grid g;
  g.model = std::make_unique<vx::kit::WorkAreaModel>(t.labels(), cols, true);
  g.view = std::make_unique<vx::kit::WorkAreaView>();
  g.view->setWorkAreaModel(g.model.get());
  g.view->resize(980, 600);  // the grid's size on a 1280x1024 screen, about 30 rows
  g.view->show();
  // The events raised by showing the view are handled here, so that they do not fall into the
  // first timed pass.
  QCoreApplication::processEvents();
  return g;
}

void paintAt(benchmark::State& state, double where, bool cold) {
  vx::testing::LabelFixture& t = fixture();
  Grid g = makeGrid(t);
  // The share of the file becomes a row number: 0.0 gives row 0 and 0.5 gives row 50,000. 1.0
  // would give 100,000, one past the end, so it is held to 99,999.
  const int row = std::min(int(where * kRecords), int(kRecords) - 1);
  const QModelIndex at = g.model->index(row, 3);
  g.view->scrollTo(at, QAbstractItemView::PositionAtCenter);
  // This first paint is not timed. It reads the rows on screen, which the warm case needs before
  // its first pass.
  g.view->viewport()->grab();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      // Throwing the rows away is not timed, but scrolling back and painting are, because that is
      // where the rows are read again.
      g.model->resetRows();
      state.ResumeTiming();
      g.view->scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    // grab() paints at once into a pixmap, so the loop need not wait for a paint event.
    QPixmap p = g.view->viewport()->grab();
    benchmark::DoNotOptimize(p);
  }
  // An empty row would paint quickly and give a misleading time, so the row aimed at must have a
  // record.
  if (g.model->recnoOfRow(row) == 0) state.SkipWithError("row has no record");
  // The label gives the number of rows on screen: if the top row is 100 and the bottom one 129, it
  // says 30.
  state.SetLabel(std::to_string(g.view->rowAt(g.view->viewport()->height() - 1) - g.view->rowAt(0) + 1) +
                 " rows");
}

void BM_PaintTopCold(benchmark::State& s) { paintAt(s, 0.0, true); }
void BM_PaintMiddleCold(benchmark::State& s) { paintAt(s, 0.5, true); }
void BM_PaintEndCold(benchmark::State& s) { paintAt(s, 1.0, true); }
void BM_PaintTopWarm(benchmark::State& s) { paintAt(s, 0.0, false); }
void BM_PaintMiddleWarm(benchmark::State& s) { paintAt(s, 0.5, false); }
void BM_PaintEndWarm(benchmark::State& s) { paintAt(s, 1.0, false); }
BENCHMARK(BM_PaintTopCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMiddleCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEndCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTopWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMiddleWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEndWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Without a platform chosen by the caller the benchmark runs without a display. QApplication
  // reads the variable when it is constructed, so it must be set before that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets need the application object, so it is created before any benchmark runs. Each grid is
  // local to paintAt and is gone before app is destroyed.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
