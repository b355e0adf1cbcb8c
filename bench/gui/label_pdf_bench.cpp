// The label sheet as PDF next to the print run that writes its RTF file: 10,000 labels.
//
//   BM_PrintRun       the "RICHTEXT_FILE" print run of a 10,000-record label file: walk with the
//                     criteria, compose, work table, RichText_File.rtf (what a user waits for
//                     before a word processor opens the file)
//   BM_ReadRtf        that file read into the document model
//   BM_LabelSheet     the model laid out into two columns (every label measured once)
//   BM_LabelSheetPdf  the whole of `vxtool print --pdf` after the run: read, lay out, paint,
//                     PDF with the fonts embedded, written beside and renamed into place
// Counters: labels/s; for the PDF also pages and the file's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "print/criteria.h"
#include "print/print_run.h"
#include "print_install.h"
#include "quiet_services.h"
#include "render/rtf_layout.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

constexpr uint32_t kLabels = 10000;

vxbench::Installation& installation() {
  static vxbench::Installation inst(kLabels);
  return inst;
}

std::string gRtfFile;  // RichText_File.rtf of the last print run

const std::string& rtfFile() {
  if (gRtfFile.empty()) {
    vxbench::Installation& inst = installation();
    vxbench::QuietServices quiet;
    print::CriteriaValues values;
    values.recNoHigh = kLabels;
    const print::PrintRunResult r = print::vxwinprint(inst.areas, (inst.root / "print").string() + "/",
                                                      (inst.root / "printrtf").string() + "/", true,
                                                      print::PrtCriteria(values), " ", quiet.services());
    if (r.file) gRtfFile = *r.file;
  }
  return gRtfFile;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void labelsPerSecond(benchmark::State& state, int64_t labels) {
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(labels), benchmark::Counter::kIsRate);
}

void BM_PrintRun(benchmark::State& state) {
  vxbench::Installation& inst = installation();
  inst.areas.get("labels").setOrder("collno");
  print::CriteriaValues values;
  values.recNoHigh = kLabels;
  const print::Criteria criteria = print::PrtCriteria(values);
  vxbench::QuietServices quiet;
  int64_t labels = 0;
  for (auto _ : state) {
    const print::PrintRunResult r =
        print::vxwinprint(inst.areas, (inst.root / "print").string() + "/",
                          (inst.root / "printrtf").string() + "/", true, criteria, " ", quiet.services());
    if (!r.file) {
      state.SkipWithError("RichText_File.rtf was not written");
      return;
    }
    gRtfFile = *r.file;
    labels += static_cast<int64_t>(r.labels);
  }
  labelsPerSecond(state, labels);
}
BENCHMARK(BM_PrintRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRtf(benchmark::State& state) {
  const std::string bytes = readAll(rtfFile());
  int64_t labels = 0;
  for (auto _ : state) {
    const rtf::Document d = rtf::parse(bytes);
    benchmark::DoNotOptimize(d.paragraphs.data());
    labels += kLabels;
  }
  labelsPerSecond(state, labels);
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelSheet(benchmark::State& state) {
  const rtf::Document doc = rtf::parse(readAll(rtfFile()));
  int64_t labels = 0;
  int pages = 0;
  for (auto _ : state) {
    const render::LabelSheet sheet(doc);
    pages = sheet.pageCount();
    labels += static_cast<int64_t>(sheet.labelCount());
  }
  labelsPerSecond(state, labels);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LabelSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelSheetPdf(benchmark::State& state) {
  const std::string rtf = rtfFile();
  const std::string pdf = (installation().root / "printrtf" / "labels.pdf").string();
  int64_t labels = 0;
  render::PdfResult r;
  for (auto _ : state) {
    r = render::writeLabelSheetPdf(rtf::parse(readAll(rtf)), pdf);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    labels += static_cast<int64_t>(r.labels);
  }
  labelsPerSecond(state, labels);
  state.counters["pages"] = r.pages;
  state.counters["file MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
}
BENCHMARK(BM_LabelSheetPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  render::GuiSession gui;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
