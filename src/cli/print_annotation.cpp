/*
 * Checks the options of the determination-label mode and runs it. The kind and paper are settled
 * first, then the labels are printed to a file, and the same composed labels and grid go to the
 * PDF writer if a PDF was asked for. The outcome is reported as JSON or as plain paths, and
 * printedFiles() turns it into the exit status.
 */
#include "cli/print_annotation.h"

#include "cli/json.h"
#include "cli/label_pdf.h"

namespace vx::cli {

void checkAnnotationOptions(const Args& args) {
  if (!args.flag("annotation")) {
    if (args.value("kind") || args.flag("conf")) throw UsageError("--kind and --conf go with --annotation");
    return;
  }
  for (const char* o : {"full", "mark-done", "no-mark-done"})
    if (args.flag(o))
      throw UsageError(std::string("--annotation prints one determination label per record and marks "
                                   "nothing; --") +
                       o + " does not go with it");
  // Called for its UsageError alone: the kind is worked out again when printing.
  annotationKindOf(args);
}

print::AnnotationKind annotationKindOf(const Args& args) {
  print::AnnotationKind kind = print::AnnotationKind::Det;
  if (auto k = args.value("kind")) {
    std::string v;
    for (char c : *k) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "conf") kind = print::AnnotationKind::Conf;
    else if (v != "det") throw UsageError("--kind: \"" + *k + "\" is neither det nor conf");
    // "--kind det --conf" is refused here, while "--kind conf --conf" merely says the same thing
    // twice. Without --kind, the default Det gives way to --conf below.
    if (args.flag("conf") && kind != print::AnnotationKind::Conf)
      throw UsageError("--conf and --kind det exclude each other");
  }
  if (args.flag("conf")) kind = print::AnnotationKind::Conf;
  return kind;
}

int printAnnotationLabels(const Args& args, Context& ctx, xbase::WorkAreas& areas, const std::string& rtfDir,
                          const print::Criteria& criteria, data::Services& services,
                          const std::optional<std::string>& pdf, const std::string& paper) {
  const print::AnnotationKind kind = annotationKindOf(args);
  const print::AnnotationGrid grid =
      paper == "a4" ? print::AnnotationGrid::a4() : print::AnnotationGrid::letter();
  const print::AnnotationRunResult r = print::printAnnotations(areas, rtfDir, kind, criteria, services, grid);

  std::optional<LabelPdfOutcome> pdfDone;
  // With no file written, for instance after a cancel, no PDF is attempted and pdfDone stays
  // empty.
  if (pdf && r.file) {
    pdfDone = gridPdfWriter()(GridPdfRequest{r.composed, grid, *pdf, "Determination labels"});
    if (!pdfDone->ok) ctx.err << "vxtool print: " << pdfDone->error << "\n";
  }
  // True when no PDF was requested, so that the exit status then depends on the file alone.
  const bool pdfOk = !pdf || (pdfDone && pdfDone->ok);
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject();
    json.member("kind", std::string(print::annotationWord(kind)));
    json.member("labels", static_cast<int64_t>(r.labels));
    json.member("confirmed", r.confirmed);
    json.key("file");
    if (r.file) json.string(*r.file);
    else json.null();
    // The members "pdf" and "pages" appear only when a PDF was requested; they must be written
    // before the object ends.
    if (pdf) pdfMembers(json, *pdf, pdfDone);
    json.endObject();
    ctx.out << "\n";
  }
  return printedFiles(ctx, args.flag("json"), r.file, r.ok, r.confirmed, pdf, pdfOk);
}

}  // namespace vx::cli
