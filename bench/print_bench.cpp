// Label composition and the print run.
//
//   BM_LabelRTF_InMemory   LabelRTF over generated records held in memory, with a full layout
//                          (heading, title, both footings, family, project): the composer alone.
//   BM_LabelRTF_Table      the same labels read from a 100,000-record label file through the
//                          table seam (record reads, memo texts, family and country seeks).
//   BM_PrintRun            a whole "RICHTEXT_FILE" print run of that file: walk with the
//                          criteria, work table, RichText_File.rtf.
//   BM_RawWrite            writing as many bytes as the run's RichText_File.rtf to a file in one
//                          stream: what the disk and the library give at best.
// Counters: labels/s, and bytes/s of RTF produced (for the run: the size of the file written).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "data/services.h"
#include "print/criteria.h"
#include "print/field_map.h"
#include "print/label.h"
#include "print/print_run.h"
#include "print/table_label.h"
#include "print_install.h"
#include "quiet_services.h"
#include "xbase/keys.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

constexpr uint32_t kRecords = 100000;

using vxbench::configRow;
using vxbench::Installation;
using vxbench::kFamcodes;
using vxbench::kFamilies;
using vxbench::labelRow;

Installation& installation() {
  static Installation inst(kRecords);
  return inst;
}

using vxbench::QuietServices;

void BM_LabelRTF_InMemory(benchmark::State& state) {
  // 1,000 distinct records, composed in turn.
  std::vector<print::FieldMap> labels;
  for (uint32_t i = 0; i < 1000; ++i) {
    print::FieldMap m(data::labelFields(), i + 1);
    for (const auto& [name, v] : labelRow(i)) {
      if (v.isChar()) m.set(name, v.str());
      else if (v.isNum()) m.set(name, v.num());
      else if (v.isLogical()) m.set(name, v.logical());
    }
    labels.push_back(std::move(m));
  }
  print::FieldMap config;
  for (const auto& [name, v] : configRow()) {
    if (v.isChar()) config.set(name, v.str());
    else if (v.isNum()) config.set(name, v.num());
    else config.set(name, v.logical());
  }
  print::FieldMap heading, title, footingpr, footingin;
  heading.setRecno(2)
      .set("header", "HERBARIUM OF THE EXAMPLE COLLEGE")
      .set("fontsize", 10)
      .set("fontstyle", "B")
      .set("align", "C");
  title.setRecno(2).set("title", "PLANTS OF *").set("fontsize", 12).set("fontstyle", "B").set("align", "C");
  footingpr.setRecno(2).set("footer", "Flora of the Example County project").set("fontsize", 8);
  footingin.setRecno(2).set("footer", "Herbarium of the Example College").set("fontsize", 8);
  const print::FamilyLookup family = [](std::string_view code) -> std::optional<std::string> {
    for (int k = 0; k < 8; ++k)
      if (code.substr(0, 4) == kFamcodes[k]) return std::string(kFamilies[k]);
    return std::nullopt;
  };
  const print::CountryLookup country = [](std::string_view name) -> std::optional<print::CountryFormats> {
    if (name.substr(0, 6) == "MEXICO") return print::CountryFormats{"Edo. *", "Mpio. *"};
    return std::nullopt;
  };

  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      print::LabelContext ctx{
          labels[i % labels.size()], config, heading, title, footingpr, footingin, family, country};
      const std::string rtf = print::LabelRTF(ctx);
      bytes += static_cast<int64_t>(rtf.size());
      benchmark::DoNotOptimize(rtf.data());
    }
    count += kRecords;
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LabelRTF_InMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelRTF_Table(benchmark::State& state) {
  Installation& inst = installation();
  xbase::WorkArea& labels = inst.areas.get("labels");
  labels.setOrder("");
  const print::TableLabelSource source(inst.areas);
  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    for (labels.goTop(); !labels.eof(); labels.skip()) {
      const std::string rtf = source.compose();
      bytes += static_cast<int64_t>(rtf.size());
      ++count;
      benchmark::DoNotOptimize(rtf.data());
    }
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LabelRTF_Table)->Unit(benchmark::kMillisecond)->Iterations(2);

int64_t gRunFileSize = 0;

void BM_PrintRun(benchmark::State& state) {
  Installation& inst = installation();
  xbase::WorkArea& labels = inst.areas.get("labels");
  labels.setOrder("collno");
  print::CriteriaValues values;
  values.recNoHigh = kRecords;
  const print::Criteria criteria = print::PrtCriteria(values);
  QuietServices quiet;
  const std::string printDir = (inst.root / "print").string() + "/";
  const std::string rtfDir = (inst.root / "printrtf").string() + "/";
  int64_t bytes = 0, count = 0;
  for (auto _ : state) {
    const print::PrintRunResult r =
        print::vxwinprint(inst.areas, printDir, rtfDir, /*draft=*/true, criteria, " ", quiet.services());
    if (!r.file) {
      state.SkipWithError("RichText_File.rtf was not written");
      return;
    }
    gRunFileSize = static_cast<int64_t>(fs::file_size(*r.file));
    bytes += gRunFileSize;
    count += static_cast<int64_t>(r.labels);
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(gRunFileSize) / 1e6;
  state.SetBytesProcessed(bytes);
}
// Real time: the labels are composed on several threads.
BENCHMARK(BM_PrintRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RawWrite(benchmark::State& state) {
  Installation& inst = installation();
  // As many bytes as the print run's file, in label-sized pieces.
  const int64_t size = gRunFileSize > 0 ? gRunFileSize : int64_t{200} * 1000 * 1000;
  const std::string piece(1500, 'x');
  const fs::path file = inst.root / "printrtf" / "raw.bin";
  int64_t bytes = 0;
  for (auto _ : state) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(piece.size()))
      out.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(piece.size(), size - done)));
    out.close();
    bytes += size;
  }
  state.counters["file MB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
