// Writing the installed files from their text sources with our own table engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "mkpdata/csv.h"
#include "mkpdata/layouts.h"

namespace vx::mkpdata {

class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Written {
  std::string file;
  uint32_t records = 0;
  int transliterated = 0;  // names that needed the nearest 1252 spelling
};

// One reference or layout table; the CSV header must list the layout's fields in its order.
// `sourceName` names the CSV in messages. Throws SourceError naming file, line and field for a
// value that does not fit (too long, not a number, a line break in a character field...).
Written writeTable(const TableLayout& layout, const CsvTable& csv, const std::string& sourceName,
                   const std::filesystem::path& dir);

// The sample label file in the current label layout; the CSV has a column per label field it
// fills (any of the 57, each once).
Written writeSampleLabels(const CsvTable& csv, const std::string& sourceName,
                          const std::filesystem::path& vxw);

// The report definition "richtext_file" (.frx with its .frt): only its existence selects the
// two-column RTF file, so it is a minimal report, a header and bands with a note in the detail.
Written writeRichTextReport(const std::filesystem::path& frx);

// The "RTF" label report: each composed label in the detail band, two columns to the page, on
// A4 (paper 9) or Letter (paper 1).
Written writeLabelReport(const std::filesystem::path& frx, int paperSize);

// The plain list of the label file ("VXW" type): family, name, locality, collector and number,
// one line a label.
Written writeListReport(const std::filesystem::path& frx);

// The saved print settings "VXPrint.mem": which record of each print-layout table is current
// when the main form first opens. The CSV has the columns `table` (the alias, `prtconfig`,
// `headings`, `titles`, `footingspr`, `footingsin`) and `record`; every alias appears once.
// `recordCounts` holds the number of records of each written table by alias, so that a source
// naming a record the table lacks is refused instead of silently leaving "none" current.
Written writePrintSelection(const CsvTable& csv, const std::string& sourceName,
                            const std::map<std::string, uint32_t>& recordCounts,
                            const std::filesystem::path& mem);

}  // namespace vx::mkpdata
