// vxtool export OUTPUT [--format vxw|txt|summary|dwca]: the export screen's work. The records
// of the label file that meet the criteria options (those of vxtool print; by default the Print
// page's initial criteria, every record) go to OUTPUT as a label file, as tab-delimited text of
// every field, as the six-column summary, or as a Darwin Core Archive. The format defaults from
// OUTPUT's extension (".vxw" a label file, ".txt" the full text, ".zip" the archive). The text
// formats take --encoding (windows-1252, the default, or utf-8 with a byte order mark); the
// archive takes --id-prefix, --title and --institution (see interchange/dwca.h). The screen's
// refusals hold: not the open label file, and an existing file only after Yes (asked on the
// terminal, or given by --yes).
//
// Exit status 0 when the file was written; 1 when it was refused or could not be written.
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/criteria_options.h"
#include "cli/interchange_cli.h"
#include "cli/print_setup.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_tables.h"
#include "interchange/dwca.h"
#include "interchange/export.h"
#include "interchange/file_choice.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

namespace fs = std::filesystem;
using interchange::ExportFormat;

ExportFormat formatOf(const Args& args, const std::string& output) {
  if (auto f = args.value("format")) {
    if (*f == "vxw") return ExportFormat::LabelFile;
    if (*f == "txt") return ExportFormat::FullText;
    if (*f == "summary") return ExportFormat::Summary;
    if (*f == "dwca") return ExportFormat::DarwinCore;
    throw UsageError("--format takes vxw, txt, summary or dwca");
  }
  const std::string ext = data::AsciiLower(xbase::pathToUtf8(xbase::pathFromUtf8(output).extension()));
  if (ext == ".vxw") return ExportFormat::LabelFile;
  if (ext == ".txt") return ExportFormat::FullText;
  if (ext == ".zip") return ExportFormat::DarwinCore;
  throw UsageError("give --format vxw, txt, summary or dwca (the file name does not say which)");
}

// The options that belong to other formats are refused rather than silently ignored.
void checkFormatOptions(const Args& args, ExportFormat format) {
  const bool text = format == ExportFormat::FullText || format == ExportFormat::Summary;
  if (args.value("encoding") && !text) throw UsageError("--encoding is for the text formats (txt, summary)");
  for (const char* o : {"id-prefix", "title", "institution", "layout"})
    if (args.value(o) && format != ExportFormat::DarwinCore)
      throw UsageError("--" + std::string(o) + " is for the Darwin Core Archive (dwca)");
}

int runExport(const Args& args, Context& ctx) {
  const ExportFormat format = formatOf(args, args[0]);
  checkFormatOptions(args, format);
  const interchange::TextEncoding encoding = encodingFrom(args);
  data::RunContext rc = runContextFrom(args);
  const bool json = args.flag("json");
  std::unique_ptr<TerminalServices> term = commandTerminal(json);
  if (args.flag("yes")) term->answerAll(data::Button::Yes);
  TellingMessages messages(*term);
  data::Services& t = term->services();
  data::Services services{messages, t.files, t.status, t.progress, t.editor, t.urls, t.screens};

  xbase::WorkAreas areas;
  // The archive's title and institution come from the current heading and footing. The other
  // formats walk the label file in record order: its index is not needed (a copy builds its
  // own orders).
  const data::Outcome opened = format == ExportFormat::DarwinCore
                                   ? openForReadingLabels(areas, rc, services, args)
                                   : data::OpenVXBFilesForReading(areas, rc, services, data::RealFileSystem(),
                                                                  /*labelsInRecordOrder=*/true);
  if (!opened.ok) {
    ctx.err << "vxtool export: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  xbase::WorkArea& labels = areas.get("labels");
  const print::Criteria criteria = print::PrtCriteria(criteriaValuesFrom(args, labels.recordCount()));
  if (!json) ctx.err << "criteria: " << xbase::cp1252::toUtf8(criteria.text) << "\n";

  std::optional<std::string> path =
      interchange::AcceptExportFile(xbase::pathToUtf8(fs::absolute(xbase::pathFromUtf8(args[0]))), format,
                                    rc.BaseDataDir, rc.MnVelloxFile, services);
  if (!path) {
    ctx.err << "vxtool export: nothing exported\n";
    return kFailure;
  }
  interchange::ExportResult r;
  uint32_t unstableIds = 0;
  if (format == ExportFormat::DarwinCore) {
    interchange::DwcaOptions o;
    o.idPrefix = args.value("id-prefix").value_or("");
    o.title = args.value("title").value_or("");
    o.institution = args.value("institution").value_or("");
    o.pdataDir = rc.BasePDataDir;
    const interchange::DwcaResult d = interchange::ExportDwca(*path, criteria, o, areas, services);
    r = d;
    unstableIds = d.unstableIds;
  } else {
    r = interchange::Export(format, *path, criteria, areas, services, encoding);
  }
  t.status.clearStatus();
  if (r.ok && unstableIds && !json)
    ctx.warn(std::to_string(unstableIds) +
             " records have no collector number of their own (none, or one an earlier record has): their "
             "occurrenceID ends in the record number, which a purge changes");
  InterchangeReport report;
  report.ok = r.ok;
  report.read = r.read;
  report.written = r.written;
  report.skipped = r.skipped;
  report.skippedWhat = "not meeting the criteria";
  report.file = r.ok ? r.file : std::string();
  report.error = r.message;
  // A failed export has one message, the error; a count of records "written" to a file that
  // is not there would contradict it.
  if (r.ok || json) printReport(ctx, json, report);
  if (!r.ok && !messages.told) ctx.err << "vxtool export: " << xbase::cp1252::toUtf8(r.message) << "\n";
  return r.ok ? kOk : kFailure;
}

const Registrar reg({
    .name = "export",
    .args = "OUTPUT",
    .summary =
        "Export the records that meet the criteria to a label file, tab-delimited text or a Darwin Core Archive",
    .help = "Writes the label file's records that meet the criteria (default: every record), in "
            "the label file's order, to OUTPUT: a label file with its memo and index files "
            "(vxw), tab-delimited text with a column per field (txt), the six-column summary "
            "(summary), or a Darwin Core Archive for GBIF and the collection databases (dwca: "
            "meta.xml, occurrence.txt and eml.xml in a zip). Records marked deleted are exported too.",
    .options = withRunContextOptions(withCriteriaOptions(
        {{"format", "FORMAT", "vxw, txt, summary or dwca (default from OUTPUT's extension)"},
         {"encoding", "ENC", "text formats: windows-1252 (default) or utf-8 (with a byte order mark)"},
         {"id-prefix", "TEXT", "dwca: what each occurrenceID begins with (default urn:vellox:FILE:)"},
         {"title", "TEXT", "dwca: the dataset's title (default the current heading)"},
         {"institution", "TEXT", "dwca: the institution (default the current institution footing)"},
         layoutOption(),
         {"yes", "", "replace an existing OUTPUT without asking"},
         {"json", "", "print JSON"}})),
    .minArgs = 1,
    .maxArgs = 1,
    .run = runExport,
});

}  // namespace
}  // namespace vx::cli
