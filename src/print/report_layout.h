// The band layout of a report definition over its rows: which band goes where on which page,
// each object's place and contents, with "stretch with overflow", columns and paper. The
// result is a list of pages of placed items in report units (FRU) that a painter draws; how
// text and RTF documents measure is asked of the caller (Measure), so this file knows no
// toolkit and its results can be tested without one.
//
// Pages: the title on the first page, then on every page the page header at the top and the
// page footer at the bottom; inside, the columns side by side, each with its column header and
// footer, filled from top to bottom with one detail band per row; the summary after the last
// row. A detail band that does not fit below the last one goes to the next column or page; a
// band taller than a whole column is cut at the column's end (with a notice). Objects are placed
// from the left margin (and their column's left edge in the column bands).
//
// Every expression is compiled before the first row is read. One that does not compile, fails
// on a row, names a missing picture file or lies outside the page gives a notice naming the
// definition and the object, and the object is left empty: the rest of the report still prints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "print/report_data.h"
#include "print/report_model.h"

namespace vx::print::report {

class Measure {
 public:
  virtual ~Measure() = default;
  // The height of `text` (Windows-1252, "\n" between lines) set in `font` within `width`.
  virtual double textHeight(const std::string& text, const Font& font, double width) const = 0;
  // The height of an RTF document laid out within `width`.
  virtual double documentHeight(const std::string& rtf, double width) const = 0;
};

struct Item {
  enum class Kind { Text, Line, Rectangle, Picture, Document };
  Kind kind = Kind::Text;
  const ReportObject* object = nullptr;        // its font, pen, fill and alignment
  double x = 0, y = 0, width = 0, height = 0;  // on the page, from the printable area's corner
  std::string content;                         // text, a picture's full path, an RTF document
};

struct Page {
  std::vector<Item> items;
};

struct LayoutOptions {
  // The printable area's distance from the paper's edges.
  double margin = 0.25 * kFruPerInch;
  // Where picture files named without a directory are looked for.
  std::string pictureDir;
  // A report that would need more pages stops there, with a notice.
  uint32_t maxPages = 20000;
  // Called every so many rows with the rows laid out so far; false stops the layout there
  // (Layout::stopped).
  std::function<bool(uint32_t rows)> progress;
};

struct Layout {
  double pageWidth = 0, pageHeight = 0;  // the paper, in its orientation
  double margin = 0;
  std::vector<Page> pages;
  std::vector<std::string> notices;  // what could not be shown, each naming the object
  uint32_t rows = 0;                 // detail rows printed
  bool stopped = false;              // the progress callback asked to stop
};

// Lays out `def` over every row of `data`. `def` must outlive the result (items point at its
// objects).
Layout layOut(const ReportDefinition& def, ReportData& data, const Measure& measure,
              const LayoutOptions& options = {});

// The text a value shows in a field: character values without their trailing blanks and the
// bold marker of label text, numbers as FoxPro shows them, dates as MM/DD/YYYY, logical values
// as .T. or .F.
std::string displayText(const xbase::Value& v);

}  // namespace vx::print::report
