// vxtool compose --record N: the label of record N as the print run composes it, LabelRTF(""),
// written to standard output as its bytes (Windows-1252 RTF paragraphs, CR LF line ends), with
// the current layout records of the Print page (VXPrint.mem, --layout).
#include <string>

#include "cli/commands.h"
#include "cli/print_setup.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "print/table_label.h"
#include "xbase/cp1252.h"

namespace vx::cli {
namespace {

int runCompose(const Args& args, Context& ctx) {
  const std::optional<std::string> record = args.value("record");
  if (!record) throw UsageError("--record N is required");
  data::RunContext rc = runContextFrom(args);
  TerminalServices term;
  xbase::WorkAreas areas;
  if (data::Outcome opened = openForPrinting(areas, rc, term.services(), args); !opened.ok) {
    ctx.err << "vxtool compose: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  xbase::WorkArea& labels = areas.get("labels");
  bool digits = !record->empty() && record->size() <= 10;
  for (char c : *record) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoull(*record) < 1 || std::stoull(*record) > labels.recordCount())
    throw UsageError("--record: the label file has records 1 to " + std::to_string(labels.recordCount()) +
                     "; \"" + *record + "\" is none of them");
  labels.go(static_cast<uint32_t>(std::stoull(*record)));
  const print::TableLabelSource source(areas);
  const std::string rtf = source.compose();
  ctx.out.write(rtf.data(), static_cast<std::streamsize>(rtf.size()));
  ctx.out.flush();
  return kOk;
}

const Registrar reg({
    .name = "compose",
    .args = "",
    .summary = "Write the RTF paragraphs of one label",
    .help = "Composes record N of the label file as the print run does (LabelRTF with an empty text) and "
            "writes the paragraphs to standard output as Windows-1252 bytes.",
    .options = withRunContextOptions({{"record", "N", "the record number"}, layoutOption()}),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runCompose,
});

}  // namespace
}  // namespace vx::cli
