// The PDF of a label sheet for vxtool (print --pdf, pdf). vxtool is a core program; the PDF
// writer needs Qt's text layout and PDF writer, so it is linked into vxtool only where the Qt
// parts are built (src/cli/pdf/), and registers itself here. A vxtool built without it (the
// core-only and cross builds) says so instead of writing a PDF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/annotation.h"

namespace vx::cli {

struct LabelPdfRequest {
  std::string rtfPath;  // the RTF file whose labels are laid out (RichText_File.rtf)
  std::string pdfPath;  // the PDF written
  std::string title;    // UTF-8, the document's title
  std::string paper;    // "" (the RTF file's own, US Letter when it names none), "letter", "a4"
};

struct LabelPdfOutcome {
  bool ok = false;
  std::string error;  // UTF-8, when not ok
  size_t labels = 0;
  int pages = 0;
};

using LabelPdfWriter = std::function<LabelPdfOutcome(const LabelPdfRequest&)>;

// The writer this vxtool was built with, or an empty function.
const LabelPdfWriter& labelPdfWriter();
void setLabelPdfWriter(LabelPdfWriter writer);

// Determination labels (print --annotation --pdf): each label's paragraphs in a cell of the
// grid, as in the RTF file beside it.
struct GridPdfRequest {
  std::vector<std::string> labels;  // the RTF paragraphs of each label
  print::AnnotationGrid grid;
  std::string pdfPath;
  std::string title;  // UTF-8
};
using GridPdfWriter = std::function<LabelPdfOutcome(const GridPdfRequest&)>;
const GridPdfWriter& gridPdfWriter();
void setGridPdfWriter(GridPdfWriter writer);

// What a vxtool without the writer says.
inline constexpr const char* kNoPdfWriter =
    "this vxtool was built without PDF output (it needs the Qt build)";

class JsonWriter;
struct Context;

// How a print run's command ends, after the run's own JSON members: the PDF's members ("pdf",
// its path or null when it failed, and "pages"), then either the closing of the object or the
// paths written, a line each; the exit status is a failure when no file was written (a cancel
// says so) or the PDF failed.
void pdfMembers(JsonWriter& json, const std::string& pdf, const std::optional<LabelPdfOutcome>& done);
int printedFiles(Context& ctx, bool json, const std::optional<std::string>& file, bool ok, bool confirmed,
                 const std::optional<std::string>& pdf, bool pdfOk);

// Checks a --paper value ("", "letter", "a4", any case); throws UsageError for others.
std::string paperOption(const std::string& value);

}  // namespace vx::cli
