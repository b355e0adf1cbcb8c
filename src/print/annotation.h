// Determination (annotation) labels: the small slip a curator glues to a sheet when a specimen
// is named or its name confirmed. One per selected label record, in a grid of cells on the page.
//
// A slip holds three paragraphs:
//   the herbarium's name: the current heading's text (none when heading record 1, "none", is
//     current), 8 points, centred, in the heading's own style;
//   the scientific name, exactly as the specimen label composes it (epithet style and wrap
//     style of the configuration), bold with a hanging indent;
//   "Det." or "Conf.", the determiner (`det`) and, at a right-aligned tab at the cell's inner
//     edge, the date (`detdate`). Without a determiner the word stands alone, with room to
//     write one in.
//
// The grid: cells 3.75 x 1.25 inches (5400 x 1800 twips), two across and eight down, sixteen
// to a page, on US Letter or A4 alike with at least half an inch of paper round them. The text
// width (5400 less the padding) is the specimen label's own (its date tab stands at 5045), so a
// name breaks its lines where it does on the specimen label; 1.25 inches hold the heading, a
// name of three lines and the determiner line at 10 points. Cells share thin borders: cut lines
// that a guillotine follows. A cell is a fixed height: what does not fit is cut off at its foot,
// in the word processor and in the PDF alike.
//
// The RTF file is a table of rows of exact height, each row kept on one page; the word
// processor breaks the page after every eighth row. The PDF (src/render) places the same
// paragraphs in the same cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/outcome.h"
#include "data/services.h"
#include "print/context.h"
#include "print/criteria.h"

namespace vx::xbase {
class WorkAreas;
}

namespace vx::print {

enum class AnnotationKind { Det, Conf };
// "Det." or "Conf.".
const char* annotationWord(AnnotationKind kind);

// The page of determination labels, in twips.
struct AnnotationGrid {
  int columns = 2;
  int rows = 8;
  int cellWidth = 5400;
  int cellHeight = 1800;
  int padding = 108;  // left and right inside a cell
  int paddingTop = 72;
  int paperWidth = 12240;  // US Letter
  int paperHeight = 15840;

  static AnnotationGrid letter() { return AnnotationGrid{}; }
  static AnnotationGrid a4() {
    AnnotationGrid g;
    g.paperWidth = 11906;
    g.paperHeight = 16838;
    return g;
  }
  int perPage() const { return columns * rows; }
  int textWidth() const { return cellWidth - 2 * padding; }
  // The grid centred on the paper.
  int marginLeft() const { return (paperWidth - columns * cellWidth) / 2; }
  int marginTop() const { return (paperHeight - rows * cellHeight) / 2; }
  // Where cell `index` (0-based, across then down, page after page) lies on its page.
  int pageOf(size_t index) const { return static_cast<int>(index / static_cast<size_t>(perPage())); }
  int columnOf(size_t index) const { return static_cast<int>(index % static_cast<size_t>(columns)); }
  int rowOf(size_t index) const {
    return static_cast<int>((index % static_cast<size_t>(perPage())) / static_cast<size_t>(columns));
  }
};

// The determination label of the context's label record: its paragraphs as RTF groups
// "{\pard ... \par }", each followed by CR LF; all but the last carry \keepn, so the label is
// one chain as a specimen label is.
std::string AnnotationRTF(const LabelContext& ctx, AnnotationKind kind, const AnnotationGrid& grid = {});

// The whole RTF file of determination labels (paragraphs as AnnotationRTF gives them), in the
// grid: the header, one table row per `grid.columns` labels, the closing brace.
std::string AnnotationFile(const std::vector<std::string>& labels, const AnnotationGrid& grid = {});

// The file's name, in the RTF directory beside RichText_File.rtf.
inline constexpr const char* kAnnotationFileName = "DetLabels_File.rtf";

struct AnnotationRunResult : data::Outcome {
  uint64_t labels = 0;              // the count the question showed
  bool confirmed = false;           // OK at the count question
  std::optional<std::string> file;  // the file, when written
  bool writeFailed = false;
  std::vector<std::string> composed;  // each label's paragraphs, in order
};

// Composes the determination labels of the records that meet `criteria`, walking `labels` in
// its current order (empty criteria: the current record alone), one label per record whatever
// its `sheets`; asks the print run's count question, and on OK writes the file into `rtfDir`
// (ending with its separator, or empty: the current directory) and says where, as the print
// run does, or says that it could not be written. The label file is only read, and its current
// record is where it was. Uses the layout records current now and the configuration's name
// style. A table or memo that cannot be read stops the run: the user is told, and the result
// says why.
AnnotationRunResult printAnnotations(xbase::WorkAreas& areas, const std::string& rtfDir, AnnotationKind kind,
                                     const Criteria& criteria, data::Services& services,
                                     const AnnotationGrid& grid = {});

}  // namespace vx::print
