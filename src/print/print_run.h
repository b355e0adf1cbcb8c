// The print run `vxwinprint`: the selected label records composed as RTF and written into the
// two-column file "RichText_File.rtf", or composed into the work table for a report definition,
// or the label file handed to a report definition; afterwards the printed proof code may be
// marked "D" (done).
//
// Files of a run:
//   BasePrtDir + "vxwinprint.dbf" (and its memo file), the work table: one record per label
//     copy, in the order composed; emptied at the start of every "RICHTEXT_FILE" and "RTF" run
//     and left with the last run's labels;
//   BasePrtDir + "tempRTF.rtf": the RTF document of the last label copy of an "RTF" run;
//     deleted at the start of every run;
//   BasePrintRTFDir + "RichText_File.rtf": the two-column file, replaced whole. It is written
//     beside its final name and renamed over it, so a file that cannot be written (a word
//     processor holds it, the disk is full) leaves the earlier file as it was.
//
// "RTF" and "VXW" definitions are previewed and printed by a ReportEngine (the desktop
// program's is src/report/); a caller without one (vxtool) gets a message that such a report
// cannot be previewed there, and the run goes on with the proof-code question.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/outcome.h"
#include "data/services.h"
#include "print/criteria.h"

namespace vx::xbase {
class WorkArea;
class WorkAreas;
}  // namespace vx::xbase

namespace vx::print {

namespace report {
struct ReportDefinition;
class ReportData;
}  // namespace report

// Previews a report definition over its rows, then prints it after the printer dialog. The
// user may page through, zoom, print, save a PDF or close the preview: all of it ends the same
// way for the run, which goes on as after a print.
class ReportEngine {
 public:
  virtual ~ReportEngine() = default;
  // `printDir` is where the definition lies (its pictures are found there).
  virtual void previewAndPrint(const report::ReportDefinition& def, report::ReportData& data,
                               const std::string& printDir) = 0;
};

enum class ReportType { RichTextFile, RTF, VXW };
// "RICHTEXT_FILE", "RTF", "VXW".
const char* nameOf(ReportType type);

// The RTF document header: three lines, each ending in CR LF.
std::string RTFHeader();
// The same header, as the report definitions call it.
inline std::string StartRTF() { return RTFHeader(); }

// The line after the header in the two-column file: margins, two columns (no CR LF).
inline constexpr const char* kTwoColumnLine = "\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 ";
// The paragraph between two labels: it lacks \keepn, so a column or page breaks only there.
inline constexpr const char* kLabelSeparator = "{\\pard\\sa80 \\par }";

// The messages of a run, exactly as shown.
inline constexpr const char* kNoReportText = "You must specify a report format file to print!";
inline constexpr const char* kNoReportTitle = "No No";
inline constexpr const char* kMarkDoneQuestion =
    "Ok to change mark of records marked to print to 'D' for done?";
std::string progressText(uint32_t count, uint32_t total);  // "Examining and formatting : ..."
std::string countQuestion(uint64_t labels);                // "The next routine will print N labels."
std::string storedMessage(const std::string& path);        // "The labels are stored in ..."
std::string writeErrorMessage(const std::string& path);    // "The there was an error writing to ..."

// What the runs that write a file share: whether the label file stands on a record; the full
// path of the file `name` in the RTF folder (the run context's folders are full paths already,
// a relative one, the current directory, is made full for the messages); and the walk over the
// selection: in the label file's current order, showing the progress, each record that meets
// the criteria (`select` names it), or without criteria the current record, if there is one.
class TableLabelSource;
class RecordFields;
bool onRecord(const xbase::WorkArea& a);
std::string rtfFilePath(const std::string& rtfDir, const std::string& name);
void forEachSelected(xbase::WorkArea& labels, const TableLabelSource& source, const Criteria& criteria,
                     data::Services& services, const std::function<void(const RecordFields&)>& select);
// What a run of a report type without an engine says instead of the preview.
std::string notAvailableMessage(ReportType type, const std::string& reportName);

// The report type of the configured report `name` (trimmed) whose definition is `frx`: a name
// that begins with "richtext_file" (any case) is RICHTEXT_FILE whatever the file holds; else
// the definition is read. XbaseError when it cannot be.
ReportType reportTypeOf(const std::string& name, const std::string& frx);

// What a run did, for callers that report it (vxtool) and for tests. The run itself tells the
// user everything through the services. `ok`: nothing went wrong (a run cancelled at the count
// question is ok, with `confirmed` false); else `message` is what the user was told: no report
// definition, a file that could not be written, a definition the engine cannot read, or an
// error of the engine that stopped the run.
inline constexpr const char* kNotPrintedText = "The labels could not be printed: ";
struct PrintRunResult : data::Outcome {
  bool started = false;  // false: no report definition of that name
  ReportType type = ReportType::RichTextFile;
  std::string report;               // the trimmed report name
  uint64_t labels = 0;              // the count the question showed
  bool confirmed = false;           // OK at the count question
  std::optional<std::string> file;  // the two-column file, when it was written
  bool writeFailed = false;         // it could not be written
  bool markAsked = false;           // the proof-code question was asked
  uint32_t marked = 0;              // records whose proof code became "D"
  bool previewed = false;           // a report definition went to the engine
};

// The print run over the open tables of `areas` (`labels`, the layout tables, `families`,
// `countries`), with the layout records that are current now. `printDir` is BasePrtDir and
// `rtfDir` BasePrintRTFDir, each ending with its separator (or empty: the current directory).
// Empty `criteria` print the current label record only (`sheets` copies unless `draft`).
// `proofCode` is prtCritProofed. Walks `labels` in its current order and leaves it on its
// first record after a run with criteria. A table or a report definition that cannot be read,
// or a work table that cannot be written, stops the run: the user is told, and the result
// says why.
// `engine` previews and prints "RTF" and "VXW" definitions; without one they are not shown. A
// definition the engine cannot read is named in a message and ends the run there (nothing was
// printed, so the proof-code question is not asked).
PrintRunResult vxwinprint(xbase::WorkAreas& areas, const std::string& printDir, const std::string& rtfDir,
                          bool draft, const Criteria& criteria, const std::string& proofCode,
                          data::Services& services, ReportEngine* engine = nullptr);

// How many threads compose the labels of a run, the calling thread among them: 0 (the
// default) as many as the machine has, up to eight; 1 the calling thread alone. The labels
// are the same either way. On Windows they are always composed on the calling thread.
void setComposeThreads(unsigned threads);

// The "D" marking: every record of `labels` whose `proofed` equals `proofCode` exactly (letter
// case and all; the code taken as the C(1) field holds it) gets "D". Returns how many
// changed. The current record stays.
uint32_t markProofedDone(xbase::WorkAreas& areas, const std::string& proofCode);

}  // namespace vx::print
