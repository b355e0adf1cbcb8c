// The export screen vxexport's work: the records of the open label file that meet the print
// criteria, written as a label file (".vxw" with its memo file and a fresh index), as
// tab-delimited text with one column per field (vxexport-txt, full format) or as a
// tab-delimited summary of six columns.
//
// Text files are Windows-1252, lines end with CR LF, columns are separated by one TAB and
// nothing is quoted, so no value may hold a TAB or a line end: every TAB in a character or memo
// value is written as one blank (the memo rule, which character fields need just as much: a
// TAB in a genus would shift every later column of its line). Nothing is quoted, except a value
// that itself begins and ends with a double quote: the import would take those quotes for
// quoting and drop them, so such a value is written in quotes with its quotes doubled.
//
// Records marked deleted are exported like the others (and keep their mark in a label-file
// copy). An empty criteria exports every record. The export changes no record and not the
// active order; the text formats leave the label file past its last record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/outcome.h"
#include "data/services.h"
#include "interchange/file_choice.h"
#include "print/criteria.h"
#include "print/record_fields.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace vx::interchange {

inline constexpr const char* kExportCsvError =
    "Sorry, there has been an error creating the *.csv export file.";
inline constexpr const char* kExportCsvErrorTitle = "ERROR Creating *.csv export file.";
// The same for the label-file format, which has no message of its own.
inline constexpr const char* kExportVxwError =
    "Sorry, there has been an error creating the *.vxw export file.";
inline constexpr const char* kExportVxwErrorTitle = "ERROR Creating *.vxw export file.";

// CR LF and lone CR or LF become blanks, blanks at both ends go, runs of blanks become one,
// and the style markers "~", "^" and byte 127 are removed.
std::string StripFormats(std::string_view s);

// The eleven name parts (gnmodif, genus, spmodif, species, authority, rank1, infra1,
// infra1auth, rank2, infra2, infra2auth), each trimmed, the non-blank ones joined by one
// blank. Fewer than eleven parts give "".
std::string SciName(const std::vector<std::string>& parts);
std::string SciName(const print::RecordFields& labels);

// Country, state and county joined by ": ", "USA" for "UNITED STATES", with " County" (or
// " Parish" in Louisiana) after a county of the United States.
std::string Geography(std::string_view country, std::string_view state, std::string_view county);

// Family names by the record's family code, looked up in capitals in the order `famcode` of
// `families` (left in that order). Blank codes and codes the table lacks give "".
class FamilyNames {
 public:
  explicit FamilyNames(xbase::WorkArea* families);
  std::string operator()(std::string_view famcode);

 private:
  xbase::WorkArea* families_;
  int familyField_ = -1;
  std::unordered_map<std::string, std::string> seen_;
};

// The header lines, with their CR LF.
std::string FullHeader(const xbase::Table& labels);
std::string SummaryHeader();
// One line of the full format (BakRec) or of the summary (WriteSummaryRec) for `rec`,
// appended to `out` with its CR LF. Throws XbaseError when a memo cannot be read.
void BakRec(std::string& out, const xbase::Record& rec, std::string_view family);
// BakRec for a whole export: the columns of `labels` worked out once, and one value refilled
// for the fields that are not text (Record::field into a Value).
class FullTextLine {
 public:
  explicit FullTextLine(const xbase::Table& labels);
  void append(std::string& out, const xbase::Record& rec, std::string_view family);

 private:
  struct Column {
    int index;
    char type;
    size_t offset, length;
  };
  std::vector<Column> columns_;
  size_t recordLength_ = 0;  // the bytes the columns need
  xbase::Value value_;
};
void WriteSummaryRec(std::string& out, const xbase::Record& rec, std::string_view family);

// `ok`: the file was written; else `message` says why not.
struct ExportResult : data::Outcome {
  uint32_t read = 0;     // records examined
  uint32_t written = 0;  // records that met the criteria and were written
  uint32_t skipped = 0;  // records that did not meet them
  std::string file;
};

// vxexport-txt: writes the full format (summary false) or the summary of the records of
// `labels` that meet `criteria`, in the active order. The family names come from `families`
// when it is open. A file that cannot be created, or writing that fails, is told in a box;
// a partly written file is removed. In UTF-8 the file begins with the byte order mark, by
// which the import (and the spreadsheets) know it.
ExportResult vxexport_txt(const std::string& path, const print::Criteria& criteria, bool summary,
                          xbase::WorkAreas& areas, data::Services& services,
                          TextEncoding encoding = TextEncoding::Windows1252);

// The label-file format: a label file at `path` with the layout of the open label file, its
// memo file and an index with the five orders, holding copies of the records that meet
// `criteria`, in the active order. Replaces the file and its memo and index files.
ExportResult ExportLabelFile(const std::string& path, const print::Criteria& criteria,
                             xbase::WorkAreas& areas, data::Services& services);

// The screen's Export button: the format's export to the accepted file. `encoding` applies to
// the text formats (a label file is always Windows-1252, a Darwin Core Archive UTF-8, see
// dwca.h for the archive's own options).
ExportResult Export(ExportFormat format, const std::string& path, const print::Criteria& criteria,
                    xbase::WorkAreas& areas, data::Services& services,
                    TextEncoding encoding = TextEncoding::Windows1252);

// A walk over the label file that leaves it where the user had it: the record it was on is
// made current again when the walk ends (when the file was past its end, it stays where the
// walk left it).
class KeptPosition {
 public:
  explicit KeptPosition(xbase::WorkArea& area) : area_(area), wasAt_(area.recno()), wasEof_(area.eof()) {}
  ~KeptPosition();
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  xbase::WorkArea& area_;
  uint32_t wasAt_;
  bool wasEof_;
};

// The text of the full export's status after `examined` of `total` records.
std::string ExportStatusText(uint32_t examined, uint32_t total);

}  // namespace vx::interchange
