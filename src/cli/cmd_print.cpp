// vxtool print: the print run of the Print page's buttons.
//
// By default the criteria of the "set" buttons, built from the criteria options (see
// criteria_options.h); --current N prints record N alone with empty criteria, as the
// "current" buttons do (a --proof code still leads to the proof-code question). --draft (the
// default) prints each label once, --full as many times as its `sheets`. --order TAG (or
// none) sets the label file's order first: the labels follow it. The layout records are those
// of VXPrint.mem, or --layout.
//
// The count question is answered on the terminal, or OK by --yes; the proof-code question on
// the terminal, or by --mark-done / --no-mark-done. Without a terminal the questions take
// their safe answers (Cancel, No). The run's messages are printed as the program shows them;
// the last line is the path of the file written. With --json the messages go to standard
// error and standard output holds the JSON object alone.
//
// --pdf FILE then lays out the labels of the RichText_File.rtf just written, two columns to a
// page as a word processor would, and writes them as PDF (--paper letter|a4 for another paper
// than the file's own, US Letter); the PDF's path is the last line. It needs a vxtool built
// with the Qt parts (see label_pdf.h), and a "richtext_file" configuration.
//
// --annotation prints determination labels of the same selection instead (print_annotation.h).
//
// Exit status 0 when RichText_File.rtf (and the PDF asked for) was written; 1 when nothing
// was (no report definition, the count question cancelled, the file could not be written, a
// report type that cannot be previewed yet, the PDF could not be written).
//
// JSON (--json): {"type":"RICHTEXT_FILE","report":"richtext_file","labels":3,"confirmed":true,
//                 "file":"/.../RichText_File.rtf"|null,"marked":0}, and with --pdf also
//                 "pdf":"/.../labels.pdf"|null,"pages":2
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/commands.h"
#include "cli/criteria_options.h"
#include "cli/json.h"
#include "cli/label_pdf.h"
#include "cli/print_annotation.h"
#include "cli/print_setup.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "print/print_run.h"
#include "xbase/cp1252.h"

namespace vx::cli {
namespace {

using data::Button;

// The two questions of the run answered from the command line; every other box goes on to
// the terminal.
class PrintAnswers : public data::MessageBoxes {
 public:
  PrintAnswers(data::MessageBoxes& terminal, std::ostream& err, std::optional<Button> count,
               std::optional<Button> mark)
      : terminal_(terminal), err_(err), count_(count), mark_(mark) {}

  Button ask(const std::string& text, const std::string& title, data::Icon icon, data::Buttons buttons,
             std::optional<Button> defaultButton) override {
    std::optional<Button> given;
    if (buttons == data::Buttons::OKCancel && text.rfind("The next routine will print ", 0) == 0)
      given = count_;
    if (buttons == data::Buttons::YesNo && text == print::kMarkDoneQuestion) given = mark_;
    if (!given) return terminal_.ask(text, title, icon, buttons, defaultButton);
    err_ << xbase::cp1252::toUtf8(text) << " " << data::nameOf(*given) << "\n" << std::flush;
    return *given;
  }

 private:
  data::MessageBoxes& terminal_;
  std::ostream& err_;
  std::optional<Button> count_, mark_;
};

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

uint32_t recordNumber(const std::string& s, uint32_t count, const char* option) {
  bool digits = !s.empty() && s.size() <= 10;
  for (char c : s) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoull(s) < 1 || std::stoull(s) > count)
    throw UsageError(std::string("--") + option + ": the label file has records 1 to " +
                     std::to_string(count) + "; \"" + s + "\" is none of them");
  return static_cast<uint32_t>(std::stoull(s));
}

int runPrint(const Args& args, Context& ctx) {
  if (args.flag("draft") && args.flag("full")) throw UsageError("--draft and --full exclude each other");
  const bool annotation = args.flag("annotation");
  checkAnnotationOptions(args);
  if (args.flag("mark-done") && args.flag("no-mark-done"))
    throw UsageError("--mark-done and --no-mark-done exclude each other");
  if (args.value("current")) {
    for (const Option& o : criteriaOptions())
      if (o.name != "proof" && args.value(o.name))
        throw UsageError("--current prints one record without criteria; --" + o.name +
                         " does not go with it");
  }

  const std::optional<std::string> pdf = args.value("pdf");
  std::string paper;
  if (auto p = args.value("paper")) {
    if (!pdf && !annotation) throw UsageError("--paper goes with --pdf or --annotation");
    paper = paperOption(*p);
  }
  if (pdf && !(annotation ? static_cast<bool>(gridPdfWriter()) : static_cast<bool>(labelPdfWriter()))) {
    ctx.err << "vxtool print: --pdf: " << kNoPdfWriter << "\n";
    return kFailure;
  }

  data::RunContext rc = runContextFrom(args);
  // With --json standard output carries the JSON alone: the run's messages go to standard
  // error.
  std::unique_ptr<TerminalServices> owned;
  if (args.flag("json"))
    owned = std::make_unique<TerminalServices>(std::cin, std::cerr, std::cerr, stderrIsTerminal());
  else owned = std::make_unique<TerminalServices>();
  TerminalServices& term = *owned;
  xbase::WorkAreas areas;
  // Determination labels mark nothing: the label file is only read.
  const data::Outcome opened = annotation ? openForReadingLabels(areas, rc, term.services(), args)
                                          : openForPrinting(areas, rc, term.services(), args);
  if (!opened.ok) {
    ctx.err << "vxtool print: " << xbase::cp1252::toUtf8(opened.message) << "\n";
    return kFailure;
  }
  xbase::WorkArea& labels = areas.get("labels");
  if (auto order = args.value("order")) {
    if (*order == "none") {
      labels.setOrder("");
    } else {
      if (!labels.hasOrder(*order)) throw UsageError("--order: the label file has no order " + *order);
      labels.setOrder(*order);
    }
  }

  const print::CriteriaValues values = criteriaValuesFrom(args, labels.recordCount());
  print::Criteria criteria;
  if (auto current = args.value("current"))
    labels.go(recordNumber(*current, labels.recordCount(), "current"));
  else criteria = print::PrtCriteria(values);

  std::optional<Button> count, mark;
  if (args.flag("yes")) count = Button::OK;
  if (args.flag("mark-done")) mark = Button::Yes;
  if (args.flag("no-mark-done")) mark = Button::No;
  PrintAnswers answers(term, ctx.err, count, mark);
  data::Services& t = term.services();
  data::Services services{answers, t.files, t.status, t.progress, t.editor, t.urls, t.screens};

  if (annotation)
    return printAnnotationLabels(args, ctx, areas, rc.BasePrintRTFDir, criteria, services, pdf, paper);

  const print::PrintRunResult r = print::vxwinprint(areas, rc.BasePrtDir, rc.BasePrintRTFDir,
                                                    !args.flag("full"), criteria, values.proofed, services);
  // The labels of the file just written, as PDF.
  std::optional<LabelPdfOutcome> pdfDone;
  if (pdf && r.file) {
    if (r.type != print::ReportType::RichTextFile) {
      pdfDone = LabelPdfOutcome{false, "--pdf prints the labels of RichText_File.rtf", 0, 0};
    } else {
      pdfDone = labelPdfWriter()(LabelPdfRequest{*r.file, *pdf, "Labels of " + rc.MnVelloxFile, paper});
    }
    if (!pdfDone->ok) ctx.err << "vxtool print: " << pdfDone->error << "\n";
  }
  const bool pdfOk = !pdf || (pdfDone && pdfDone->ok);
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject();
    json.member("type", r.started ? std::string(print::nameOf(r.type)) : std::string());
    json.member("report", xbase::cp1252::toUtf8(r.report));
    json.member("labels", static_cast<int64_t>(r.labels));
    json.member("confirmed", r.confirmed);
    json.key("file");
    if (r.file) json.string(*r.file);
    else json.null();
    json.member("marked", static_cast<int64_t>(r.marked));
    if (pdf) pdfMembers(json, *pdf, pdfDone);
    json.endObject();
    ctx.out << "\n";
  }
  return printedFiles(ctx, args.flag("json"), r.file, r.ok, r.confirmed, pdf, pdfOk);
}

const Registrar reg({
    .name = "print",
    .args = "",
    .summary = "Print labels: the print run of the Print page",
    .help =
        "Selects label records by the criteria options (or --current N), composes their labels and writes "
        "the two-column file RichText_File.rtf into the RTF directory, as the print buttons do; then "
        "offers to mark the printed proof code as done (\"D\"). With --pdf the labels of that file are also "
        "laid out two columns to a page and written as PDF. With --annotation it writes determination labels of the "
        "same records instead (\"Det.\" or \"Conf.\", the name, the determiner and date, the herbarium), "
        "sixteen to a page, into DetLabels_File.rtf beside it (and with --pdf as PDF).",
    .options = withRunContextOptions(withCriteriaOptions(
        {{"current", "N", "print record N alone (no criteria)"},
         {"draft", "", "one label per record (the default)"},
         {"full", "", "as many labels per record as its sheets"},
         {"order", "TAG", "set the label file's order first (none: record order)"},
         {"yes", "", "answer OK to the count question"},
         {"mark-done", "", "answer Yes to the proof-code question"},
         {"no-mark-done", "", "answer No to the proof-code question"},
         layoutOption(),
         {"pdf", "FILE", "also write the labels as PDF, two columns to a page"},
         {"paper", "SIZE",
          "with --pdf: letter or a4 (default: the RTF file's, US Letter); with --annotation the paper of "
          "both files"},
         {"annotation", "", "determination labels of the selection instead, into DetLabels_File.rtf"},
         {"kind", "KIND", "with --annotation: det (\"Det.\", the default) or conf (\"Conf.\")"},
         {"conf", "", "with --annotation: the same as --kind conf"},
         {"json", "", "print JSON"}})),
    .minArgs = 0,
    .maxArgs = 0,
    .run = runPrint,
});

}  // namespace
}  // namespace vx::cli
