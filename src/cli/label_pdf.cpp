/*
 * Holds the two replaceable PDF writers, one for label sheets and one for grids, and the shared
 * ending of the print commands. Writers are stored by the setters and fetched by callers through
 * the getters.
 */
#include "cli/label_pdf.h"

#include "cli/commands.h"
#include "cli/json.h"

namespace vx::cli {

namespace {
// A function-local static is built on first use, so a setter called from another file's static
// initialiser finds it ready whatever the initialisation order.
LabelPdfWriter& slot() {
  static LabelPdfWriter writer;
  return writer;
}
GridPdfWriter& gridSlot() {
  static GridPdfWriter writer;
  return writer;
}
}  // namespace

const LabelPdfWriter& labelPdfWriter() { return slot(); }
void setLabelPdfWriter(LabelPdfWriter writer) { slot() = std::move(writer); }
const GridPdfWriter& gridPdfWriter() { return gridSlot(); }
void setGridPdfWriter(GridPdfWriter writer) { gridSlot() = std::move(writer); }

// Leaves the object open for the caller to end. An absent outcome counts like a failed one: null
// and 0 pages.
void pdfMembers(JsonWriter& json, const std::string& pdf, const std::optional<LabelPdfOutcome>& done) {
  const bool ok = done && done->ok;
  json.key("pdf");
  if (ok) json.string(pdf);
  else json.null();
  json.member("pages", static_cast<int64_t>(ok ? done->pages : 0));
}

int printedFiles(Context& ctx, bool json, const std::optional<std::string>& file, bool ok, bool confirmed,
                 const std::optional<std::string>& pdf, bool pdfOk) {
  if (!json && file) {
    ctx.out << *file << "\n";
    if (pdf && pdfOk) ctx.out << *pdf << "\n";
  }
  // A written file with a failed PDF is still a failure, although the file's path has been
  // printed.
  if (file) return pdfOk ? kOk : kFailure;
  if (ok && !confirmed) ctx.warn("cancelled: nothing was printed");
  return kFailure;
}

std::string paperOption(const std::string& value) {
  std::string v;
  for (char c : value) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (v == "letter" || v == "a4") return v;
  throw UsageError("--paper: \"" + value + "\" is neither letter nor a4");
}

}  // namespace vx::cli
