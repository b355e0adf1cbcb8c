// Report definitions over a 10,000-record label file, as the "VXW" list prints it:
//
//   BM_ListLayout  the installed list report ("labellist") laid out over every record: the
//                  walk, the families link, the expressions (a formatting function among them)
//                  and the text measured with Qt (what the user waits for before the preview)
//   BM_ListPdf     the same written as PDF ("Save as PDF" of the preview)
// Counters: rows/s, and pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <filesystem>

#include "print/report_data.h"
#include "print/report_layout.h"
#include "print/report_model.h"
#include "print_install.h"
#include "report/report_preview.h"
#include "report/rtf_documents.h"

namespace fs = std::filesystem;
using namespace vx;
namespace rp = vx::print::report;

namespace {

constexpr uint32_t kRecords = 10000;

vxbench::Installation& installation() {
  static vxbench::Installation inst(kRecords);
  return inst;
}

const rp::ReportDefinition& listReport() {
  static const rp::ReportDefinition def =
      rp::readReportDefinition(fs::path(VX_BINARY_DIR) / "stage" / "print" / "labellist.frx");
  return def;
}

rp::Layout layOutList() {
  std::unique_ptr<rp::ReportData> data = rp::labelFileData(installation().areas, print::Criteria{});
  const std::unique_ptr<report::DocumentRenderer> docs = report::rtfDocumentRenderer();
  report::QtMeasure measure(*docs);
  return rp::layOut(listReport(), *data, measure);
}

void BM_ListLayout(benchmark::State& state) {
  size_t pages = 0;
  for (auto _ : state) {
    const rp::Layout l = layOutList();
    pages = l.pages.size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ListLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListPdf(benchmark::State& state) {
  const fs::path pdf = installation().root / "list.pdf";
  report::QtReportEngine engine;
  for (auto _ : state) {
    const rp::Layout l = layOutList();
    if (!engine.writePdf(l, QStringLiteral("labellist.frx"), QString::fromStdString(pdf.string())))
      state.SkipWithError("the PDF could not be written");
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
}
BENCHMARK(BM_ListPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
