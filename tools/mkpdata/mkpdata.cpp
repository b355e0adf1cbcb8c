// mkpdata: writes the installed tables, the sample label file and the report definitions
// from their text sources, at build time, with the program's own table engine.
//
//   mkpdata SOURCE STAGE
//
// SOURCE is the pdata/ directory of the source tree; STAGE receives pdata/ (the reference and
// print-layout tables and the saved print settings VXPrint.mem, which the main form reads from
// the program-data directory), data/ (sample.vxw) and print/ (richtext_file.frx, the label
// reports labels_a4.frx and labels_letter.frx, the list labellist.frx). Index files are not
// written: the program builds the orders when it finds a table without its .cdx, and it creates
// templabels.dbf itself from the layout of the label file it opens.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "mkpdata/build.h"
#include "mkpdata/csv.h"
#include "mkpdata/layouts.h"

namespace fs = std::filesystem;
using namespace vx::mkpdata;

namespace {

void report(const Written& w) {
  std::printf("mkpdata: %-18s %6u records, %d names transliterated to Windows-1252\n", w.file.c_str(),
              static_cast<unsigned>(w.records), w.transliterated);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkpdata SOURCE_PDATA_DIR STAGE_DIR\n");
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path stage = argv[2];
  try {
    for (const char* sub : {"pdata", "data", "print"}) fs::create_directories(stage / sub);

    // Record counts by alias, for the print settings to name only records that exist.
    const std::map<std::string, std::string> aliases = {{"vxprtconfig.dbf", "prtconfig"},
                                                        {"vxheadings.dbf", "headings"},
                                                        {"vxtitles.dbf", "titles"},
                                                        {"VXFootingsPr.dbf", "footingspr"},
                                                        {"VXFootingsIn.dbf", "footingsin"}};
    std::map<std::string, uint32_t> counts;
    for (const TableLayout& layout : installedTables()) {
      const fs::path csv = source / layout.source;
      const Written w = writeTable(layout, readCsvFile(csv.string()), csv.string(), stage / "pdata");
      if (auto a = aliases.find(layout.file); a != aliases.end()) counts[a->second] = w.records;
      report(w);
    }
    // A first print of the sample carries a heading, a title and both footings, as a
    // herbarium's labels do, rather than the bare "none" records.
    const fs::path selection = source / "sample" / "print_selection.csv";
    report(writePrintSelection(readCsvFile(selection.string()), selection.string(), counts,
                               stage / "pdata" / "VXPrint.mem"));
    const fs::path sample = source / "sample" / "sample_labels.csv";
    report(writeSampleLabels(readCsvFile(sample.string()), sample.string(), stage / "data" / "sample.vxw"));
    report(writeRichTextReport(stage / "print" / "richtext_file.frx"));
    report(writeLabelReport(stage / "print" / "labels_a4.frx", 9));
    report(writeLabelReport(stage / "print" / "labels_letter.frx", 1));
    report(writeListReport(stage / "print" / "labellist.frx"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkpdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
