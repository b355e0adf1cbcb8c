// vxtool import INPUT [--format vxw|txt]: the import screen's work. Appends the records of
// another label file (fields matched by name) or of a tab-delimited text file with a header
// line of field names to the label file. The format defaults from INPUT's extension (".vxw" a
// label file, anything else text); --encoding utf-8 reads text as UTF-8 even without a byte
// order mark. The screen's refusals hold: not the open label file, not a file that does not
// exist.
//
// Exit status 0 when every record was appended; 1 when the file was refused or the import
// stopped (the message says how many records were appended before).
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/interchange_cli.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_tables.h"
#include "interchange/file_choice.h"
#include "interchange/import.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

namespace fs = std::filesystem;
using interchange::ImportFormat;

ImportFormat formatOf(const Args& args, const std::string& input) {
  if (auto f = args.value("format")) {
    if (*f == "vxw") return ImportFormat::LabelFile;
    if (*f == "txt") return ImportFormat::Text;
    throw UsageError("--format takes vxw or txt");
  }
  return data::AsciiLower(xbase::pathToUtf8(xbase::pathFromUtf8(input).extension())) == ".vxw"
             ? ImportFormat::LabelFile
             : ImportFormat::Text;
}

int runImport(const Args& args, Context& ctx) {
  const ImportFormat format = formatOf(args, args[0]);
  if (args.value("encoding") && format != ImportFormat::Text)
    throw UsageError("--encoding is for tab-delimited text (txt)");
  const interchange::TextEncoding encoding = encodingFrom(args);
  data::RunContext rc = runContextFrom(args);
  const bool json = args.flag("json");
  std::unique_ptr<TerminalServices> term = commandTerminal(json);
  TellingMessages messages(*term);
  data::Services& t = term->services();
  data::Services services{messages, t.files, t.status, t.progress, t.editor, t.urls, t.screens};

  xbase::WorkAreas areas;
  if (data::Outcome opened = data::OpenVXBFiles(areas, rc, services); !opened.ok) {
    ctx.err << "vxtool import: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  std::optional<std::string> path =
      interchange::AcceptImportFile(xbase::pathToUtf8(fs::absolute(xbase::pathFromUtf8(args[0]))),
                                    rc.BaseDataDir, rc.MnVelloxFile, services);
  if (!path) {
    ctx.err << "vxtool import: nothing imported\n";
    return kFailure;
  }
  const interchange::ImportResult r =
      interchange::Import(format, *path, rc.MnVelloxFile, areas, services, encoding);
  t.status.clearStatus();
  if (!json) {
    if (r.columnsMatched == 0 && r.read != 0)
      ctx.warn("no column of the header names a field of the label file: the records are blank");
    else if (!r.ignoredColumns.empty()) {
      // A few names say what went wrong; thousands of them bury it.
      constexpr size_t kShown = 5;
      std::string names;
      for (size_t i = 0; i < r.ignoredColumns.size() && i < kShown; ++i)
        names += (names.empty() ? "" : ", ") + r.ignoredColumns[i];
      if (r.ignoredColumns.size() > kShown)
        names += " and " + std::to_string(r.ignoredColumns.size() - kShown) + " more";
      ctx.err << "columns ignored (no such field): " << xbase::cp1252::toUtf8(names) << "\n";
    }
    if (r.controlCharacters != 0)
      ctx.warn(std::to_string(r.controlCharacters) + " control characters stored as blanks");
  }
  InterchangeReport report;
  report.ok = r.ok;
  report.read = r.read;
  report.written = r.appended;
  report.skipped = r.skipped;
  report.skippedWhat = "lines of blanks and TABs";
  report.file = xbase::pathToUtf8(areas.get("labels").table().path());
  report.error = r.message;
  printReport(ctx, json, report);
  if (!r.ok && !messages.told) ctx.err << "vxtool import: " << xbase::cp1252::toUtf8(r.message) << "\n";
  return r.ok ? kOk : kFailure;
}

const Registrar reg({
    .name = "import",
    .args = "INPUT",
    .summary = "Import records from a label file or tab-delimited text",
    .help = "Appends the records of INPUT to the label file: from a label file (vxw) every record, "
            "fields matched by name and cut to this file's widths; from tab-delimited text (txt) "
            "one record per line, the first line naming the fields (other columns are ignored). "
            "Nothing is appended when the file cannot be read to its end.",
    .options = withRunContextOptions({{"format", "FORMAT", "vxw or txt (default from INPUT's extension)"},
                                      {"encoding", "ENC",
                                       "txt: windows-1252 (default; a file with the UTF-8 byte order mark is "
                                       "read as UTF-8 all the same) or utf-8"},
                                      {"json", "", "print JSON"}}),
    .minArgs = 1,
    .maxArgs = 1,
    .run = runImport,
});

}  // namespace
}  // namespace vx::cli
