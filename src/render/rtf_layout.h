// RTF laid out and painted with Qt's text layout, without a word processor: one label (a
// work-table label document, or a label's paragraphs) for a report band, and the label sheet of
// RichText_File.rtf (two columns to a page) for a preview and for PDF.
//
// Units: everything here is in twips (1/1440 inch), RTF's own unit. Text is laid out at 1440
// dots per inch, where one pixel is one twip and a font of N half-points is N * 10 pixels, so
// the line breaks do not depend on the screen or printer it is painted on. To paint, give a
// painter whose user unit is one twip: on a QPdfWriter at resolution 1440 that is the default;
// elsewhere scale it first, e.g. painter.scale(twipScale(*painter.device()), ...).
//
// Fonts: the document's font names (Arial in this program's files). A family the system lacks
// is replaced by its metric twin from the Liberation fonts (Arial and Helvetica by Liberation
// Sans, Times New Roman by Liberation Serif, Courier New by Liberation Mono), else by the
// font table's family (swiss, roman, modern), so lines break as they do on Windows.
//
// A QGuiApplication must exist (see GuiSession) before any of these is made.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/rtf_document.h"

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;
class QPdfWriter;
class QGuiApplication;

namespace vx::render {

// Device pixels per twip of a paint device (its logical resolution / 1440).
qreal twipScale(const QPaintDevice& device);

// The font that draws a character format of a document (see Fonts above).
QFont fontFor(const rtf::Document& doc, const rtf::CharFormat& format);

// A QGuiApplication for a program that has none (vxtool, the benchmarks): made on the
// offscreen platform unless QT_QPA_PLATFORM names another, and destroyed with the session.
// Does nothing when an application exists already.
class GuiSession {
 public:
  GuiSession();
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

 private:
  std::unique_ptr<QGuiApplication> app_;
};

// One laid-out line, twips, relative to the layout's top left corner.
struct LineBox {
  int paragraph = 0;   // index among the layout's paragraphs
  QRectF rect;         // the line's box (x from the text's start, width of its text)
  qreal baseline = 0;  // y of the baseline
  QString text;        // the line's characters (a line break is U+2028, a tab '\t')
};

// Paragraphs of a document laid out at a width.
class RtfLayout {
 public:
  // Paragraphs [first, end) of `doc` (all of them by default). The layout keeps its own copy.
  explicit RtfLayout(const rtf::Document& doc, size_t first = 0, size_t end = SIZE_MAX);
  // Parses RTF bytes (a whole document or a fragment, see rtf::parse) and takes all of it.
  static RtfLayout fromRtf(std::string_view bytes);
  ~RtfLayout();
  RtfLayout(RtfLayout&&) noexcept;
  RtfLayout& operator=(RtfLayout&&) noexcept;

  // Breaks the lines for a width (twips; the column or band width, from which each paragraph's
  // indents are taken). Until it is called the height is 0.
  void layout(qreal width);

  qreal width() const;
  qreal height() const;  // the space before the first paragraph to the
                         // space after the last, included
  size_t paragraphCount() const;
  const rtf::Paragraph& paragraph(size_t i) const;
  qreal paragraphTop(size_t i) const;         // where its space before begins
  qreal paragraphHeight(size_t i) const;      // from there to the end of its space after
  const std::vector<LineBox>& lines() const;  // in order, every paragraph's lines
  // The character format at a position of a paragraph's text (its runs joined), for tests
  // and tools that check what was laid out.
  rtf::CharFormat formatAt(size_t paragraph, size_t position) const;
  // The Qt text of a paragraph as laid out (line breaks U+2028, no-break spaces U+00A0).
  QString paragraphText(size_t i) const;

  // Paints the layout with its top left corner at `topLeft` (painter units: twips).
  void paint(QPainter& painter, QPointF topLeft) const;
  // Paints only the lines whose boxes lie within [fromY, toY) of the layout, shifted so that
  // fromY lands on `topLeft`: a piece of a label broken across columns.
  void paintSlice(QPainter& painter, QPointF topLeft, qreal fromY, qreal toY) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Where a piece of a label went on the sheet.
struct Placement {
  size_t label = 0;  // index of the label (see LabelSheet)
  int page = 0;      // 0-based
  int column = 0;    // 0-based
  QPointF at;        // the piece's top left on the page, twips
  qreal fromY = 0;   // the slice of the label's layout shown there
  qreal toY = 0;
};

// The label sheet: a document's paragraphs grouped into labels, and the labels laid out in the
// document's columns (two in RichText_File.rtf) from page to page. A label is a run of
// paragraphs chained by \keepn, ended by the first paragraph without it (the separator
// paragraph between two labels ends the one before it). A label goes whole into a column;
// when the rest of the column is too short it begins the next column or page; only a label
// taller than a whole column is broken, at a line. (A chain of more than 1,000 paragraphs or
// 1 MB of text, which only a damaged file holds, is taken as several labels.)
class LabelSheet {
 public:
  struct Options {
    std::optional<rtf::PageSetup> page;  // another paper or margins than the document's
  };
  explicit LabelSheet(rtf::Document doc);
  LabelSheet(rtf::Document doc, const Options& options);
  ~LabelSheet();
  LabelSheet(LabelSheet&&) noexcept;
  LabelSheet& operator=(LabelSheet&&) noexcept;

  const rtf::Document& document() const;
  const rtf::PageSetup& page() const;  // the one laid out with
  QSizeF pageSize() const;             // twips
  qreal columnWidth() const;
  int pageCount() const;  // at least 1
  size_t labelCount() const;
  // The paragraphs [first, end) of a label.
  std::pair<size_t, size_t> labelParagraphs(size_t label) const;
  const std::vector<Placement>& placements() const;  // in order of the labels
  // The labels (their first pieces) that begin on a page and column.
  std::vector<size_t> labelsOn(int page, int column) const;

  // Paints one page with its top left corner at the painter's origin (units: twips).
  void paintPage(QPainter& painter, int page) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Paints every page of a label sheet on a paged device, one sheet page to a device page: a
// QPdfWriter, or the QPrinter of a print preview or a printer dialog. The device's page is set
// to the sheet's paper with no margins (a printer that needs margins keeps its own, and the
// labels stay where they are on the paper); the painter is scaled from twips to the device's
// resolution. `progress` is called after each page with (pages done, pages); false stops.
// Returns false when stopped or when painting could not begin.
bool paintLabelSheet(const LabelSheet& sheet, QPagedPaintDevice& device,
                     const std::function<bool(int, int)>& progress = {});

struct PdfOptions {
  std::string title;  // UTF-8
  std::string creator = "Vellox for Windows";
  std::optional<rtf::PageSetup> page;  // as in LabelSheet::Options
  // Called after each page with (pages done, pages); false stops the writing (nothing kept).
  std::function<bool(int, int)> progress;
};

struct PdfResult {
  bool ok = false;
  std::string error;  // UTF-8, when not ok
  int pages = 0;
  size_t labels = 0;
};

// Writes the label sheet of a document as PDF, fonts embedded. The file is written beside its
// name and moved into place when whole: a failed or stopped writing leaves any earlier file.
PdfResult writeLabelSheetPdf(const rtf::Document& doc, const std::string& path,
                             const PdfOptions& options = {});

// What both PDF outputs share: a QPdfWriter at 1440 dots per inch (a device pixel is a twip)
// with the options' title and creator, over a file written beside `path` and moved into place
// when `paint` has painted every page (it returns false when it could not, and sets `stopped`
// when the progress callback stopped it). Sets `result.ok` or `result.error`.
void writePdfFile(const std::string& path, const PdfOptions& options, PdfResult& result,
                  const std::function<bool(QPdfWriter& writer, bool& stopped)>& paint);

}  // namespace vx::render
