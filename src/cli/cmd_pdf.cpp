// vxtool pdf RTF PDF: the labels of an RTF file of this program (RichText_File.rtf, or any
// document of label paragraphs) laid out in the file's columns and written as PDF, as
// `print --pdf` does after a print run. Exit status 1 when the PDF could not be written (or
// this vxtool has no PDF writer, see label_pdf.h).
//
// JSON (--json): {"pdf":"/.../labels.pdf","labels":12,"pages":2}
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/label_pdf.h"

namespace vx::cli {
namespace {

int runPdf(const Args& args, Context& ctx) {
  std::string paper;
  if (auto p = args.value("paper")) paper = paperOption(*p);
  if (!labelPdfWriter()) {
    ctx.err << "vxtool pdf: " << kNoPdfWriter << "\n";
    return kFailure;
  }
  std::string title = args.value("title").value_or("Labels");
  const LabelPdfOutcome r = labelPdfWriter()(LabelPdfRequest{args[0], args[1], title, paper});
  if (!r.ok) {
    ctx.err << "vxtool pdf: " << r.error << "\n";
    return kFailure;
  }
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject();
    json.member("pdf", args[1]);
    json.member("labels", static_cast<int64_t>(r.labels));
    json.member("pages", static_cast<int64_t>(r.pages));
    json.endObject();
    ctx.out << "\n";
  } else {
    ctx.out << args[1] << "\n";
  }
  return kOk;
}

const Registrar reg({
    .name = "pdf",
    .args = "RTF PDF",
    .summary = "Write the labels of an RTF file as PDF",
    .help = "Lays out the labels of RTF (RichText_File.rtf) in its columns, a label never split unless it is "
            "taller than a column, and writes them to PDF with the fonts embedded.",
    .options = {{"paper", "SIZE", "letter or a4 (default: the RTF file's, US Letter)"},
                {"title", "TEXT", "the PDF's title (default: Labels)"},
                {"json", "", "print JSON"}},
    .minArgs = 2,
    .maxArgs = 2,
    .run = runPdf,
});

}  // namespace
}  // namespace vx::cli
