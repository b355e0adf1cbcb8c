// The reference pages over the installed tables: the first opening of the installed tables
// (every index built, as on the first start after installing), and one screenful of the
// Genera page's grid (23,356 genera with the looked-up "Family Name" column) and of the
// regions window (16,418 regions) painted at the top, in the middle and at the end, cold (the
// row cache thrown away, as after a jump of the scroll bar) and warm; and a search on the
// Genera page (the look-up, the refresh and the repaint that follow leaving the search box).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <memory>

#include "data/ref_tables.h"
#include "screens_util.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/velloxmain.h"
#include "ui/reference/pgfamilies.h"
#include "ui/reference/reference_pages.h"
#include "ui/reference/vxregions.h"
#include "ui_pggenera.h"

namespace fs = std::filesystem;

namespace {

// --- First opening ---

void BM_FirstOpeningOfInstalledTables(benchmark::State& state) {
  const fs::path src = vx::testing::stagedPData();
  const fs::path dir =
      fs::temp_directory_path() /
      ("vx_first_open_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The installed files without any index: the opening builds them all.
    for (const auto& e : fs::directory_iterator(src))
      if (e.path().extension() != ".cdx" && e.path().extension() != ".CDX")
        fs::copy_file(e.path(), dir / e.path().filename());
    vx::xbase::WorkAreas areas;
    state.ResumeTiming();
    for (const vx::data::RefTableDef& def : vx::data::referenceTables()) {
      const vx::data::Outcome opened = vx::data::openReferenceTable(areas, dir, def);
      if (!opened.ok) state.SkipWithError(opened.message.c_str());
    }
    state.PauseTiming();
    // Each order was built: the taxa table carries its two.
    if (vx::xbase::WorkArea* taxa = areas.find("taxa")) {
      state.SetLabel(std::to_string(taxa->recordCount()) + " taxa");
      if (!taxa->index() || taxa->orders().size() != 2) state.SkipWithError("taxa orders missing");
    }
    areas.closeAll();
    state.ResumeTiming();
  }
  if (!fs::exists(dir / "vxtaxa.cdx")) state.SkipWithError("no index was built");
  fs::remove_all(dir);
}
BENCHMARK(BM_FirstOpeningOfInstalledTables)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- The Genera page and the regions window ---

struct Screens {
  std::unique_ptr<vx::testing::LabelFixture> t;
  std::unique_ptr<vx::labels::VelloxMain> form;
  vx::reference::ReferencePages pages;
  std::unique_ptr<vx::reference::RegionsBrowse> regions;
};

// The screens live until main() closes them, while the application object still stands.
std::unique_ptr<Screens> openScreens;

Screens& screens() {
  static std::unique_ptr<Screens>& s = openScreens = [] {
    auto s = std::make_unique<Screens>();
    s->t = std::make_unique<vx::testing::LabelFixture>();
    s->form = std::make_unique<vx::labels::VelloxMain>(s->t->ctx, s->t->areas, s->t->ui.services());
    s->pages = vx::reference::installReferencePages(*s->form);
    s->form->open(QSize(1280, 1024));  // the page's grid on a 1280x1024 screen
    s->form->show();
    s->form->showPage(vx::labels::page::Genera);
    s->regions = std::make_unique<vx::reference::RegionsBrowse>(s->t->area("regions"), s->t->ui);
    s->regions->resize(900, 640);
    s->regions->show();
    QCoreApplication::processEvents();
    return s;
  }();
  return *s;
}

void paint(benchmark::State& state, vx::kit::WorkAreaView* view, double where, bool cold) {
  vx::kit::WorkAreaModel* model = view->workAreaModel();
  const int rows = model->rowCount();
  const int row = std::min(int(where * rows), rows - 1);
  const QModelIndex at = model->index(row, 1);
  view->scrollTo(at, QAbstractItemView::PositionAtCenter);
  view->viewport()->grab();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      model->resetRows();
      state.ResumeTiming();
      view->scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    QPixmap p = view->viewport()->grab();
    benchmark::DoNotOptimize(p);
  }
  if (model->recnoOfRow(row) == 0) state.SkipWithError("row has no record");
  state.SetLabel(std::to_string(rows) + " rows, " +
                 std::to_string(view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1) + " shown");
}

vx::kit::WorkAreaView* generaGrid() { return screens().pages.genera->grid(); }
vx::kit::WorkAreaView* regionsGrid() { return screens().regions->grid(); }

void BM_GeneraTopCold(benchmark::State& s) { paint(s, generaGrid(), 0.0, true); }
void BM_GeneraMiddleCold(benchmark::State& s) { paint(s, generaGrid(), 0.5, true); }
void BM_GeneraEndCold(benchmark::State& s) { paint(s, generaGrid(), 1.0, true); }
void BM_GeneraMiddleWarm(benchmark::State& s) { paint(s, generaGrid(), 0.5, false); }
void BM_RegionsTopCold(benchmark::State& s) { paint(s, regionsGrid(), 0.0, true); }
void BM_RegionsMiddleCold(benchmark::State& s) { paint(s, regionsGrid(), 0.5, true); }
void BM_RegionsEndCold(benchmark::State& s) { paint(s, regionsGrid(), 1.0, true); }
void BM_RegionsMiddleWarm(benchmark::State& s) { paint(s, regionsGrid(), 0.5, false); }
BENCHMARK(BM_GeneraTopCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneraMiddleCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneraEndCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneraMiddleWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsTopCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsMiddleCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsEndCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsMiddleWarm)->Unit(benchmark::kMillisecond);

// A search on the Genera page for names spread over the table: look-up, refresh, repaint.
void BM_GeneraSearch(benchmark::State& state) {
  Screens& s = screens();
  vx::reference::PgGenera& page = *s.pages.genera;
  const char* texts[] = {"quer", "acer", "zyg", "b", "magnol", "pinus", "aa", "rhodo"};
  size_t i = 0;
  for (auto _ : state) {
    s.form->cSrchText() = texts[i++ % 8];
    page.search();
    QPixmap p = page.grid()->viewport()->grab();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_GeneraSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  openScreens.reset();
  return 0;
}
