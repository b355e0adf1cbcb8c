#include "print/annotation.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/file_system.h"
#include "print/print_run.h"
#include "print/rtf.h"
#include "print/sciname.h"
#include "print/table_label.h"
#include "xbase/file_io.h"
#include "xbase/workarea.h"

namespace vx::print {

namespace {

const std::string kCRLF = "\r\n";
// The most characters of determiner and date that share a line.
constexpr size_t kOneLine = 50;

struct Paragraph {
  std::string controls;  // after "\pard", before the space
  std::string content;   // RTF
};

// The heading as the slip shows it: line breaks inside stay, blank lines at its end go.
std::string headingText(std::string_view header) {
  std::string s = trim(header);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t'))
    s.pop_back();
  return s;
}

std::vector<Paragraph> paragraphsOf(const LabelContext& ctx, AnnotationKind kind,
                                    const AnnotationGrid& grid) {
  std::vector<Paragraph> ps;
  const RecordFields& h = ctx.headings;
  if (h.recno() != 1) {
    const std::string header = headingText(h.text("header"));
    if (!header.empty()) {
      const std::string st = FontStyle(h.text("fontstyle"));
      ps.push_back({"\\qc\\sa60\\fs16", FmtToRTF(st + header + st)});
    }
  }
  ps.push_back(
      {"\\fi-288\\li288\\sa60\\fs20\\b", FmtToRTF(LabelSciName(ctx.labels, ctx.prtconfig)) + "\\b0"});
  // The determiner and the date are written as stored, as on the specimen label; and as its
  // collector line does, a line of more than 50 characters puts the date on a line of its own,
  // at the right, rather than let it break in two.
  std::string who = annotationWord(kind);
  const std::string det = trim(ctx.labels.text("det")), date = trim(ctx.labels.text("detdate"));
  if (!isBlank(det)) who += " " + det;
  if (who.size() + date.size() > kOneLine && !isBlank(date)) {
    ps.push_back({"\\fi0\\li0\\fs20", escapeRTF(who)});
    ps.push_back({"\\fi0\\li0\\qr\\fs20", escapeRTF(date)});
  } else {
    ps.push_back({"\\fi0\\li0\\tqr\\tx" + std::to_string(grid.textWidth()) + "\\fs20",
                  escapeRTF(who) + (isBlank(date) ? "" : "\\tab " + escapeRTF(date))});
  }
  return ps;
}

std::string border(const char* side) { return std::string("\\clbrdr") + side + "\\brdrs\\brdrw5"; }

// One label's paragraphs as the content of a table cell: no groups, each paragraph starting
// from plain text in the cell, the last one ending the cell. Keep-with-next goes: in a table
// it would chain the rows together.
std::string cellContent(std::string_view label) {
  std::string out;
  size_t pos = 0;
  std::vector<std::string> paragraphs;
  while (pos < label.size()) {
    size_t end = label.find(kCRLF, pos);
    if (end == std::string_view::npos) end = label.size();
    std::string p(label.substr(pos, end - pos));
    pos = end + kCRLF.size();
    const std::string open = "{\\pard", close = "\\par }";
    if (p.size() < open.size() + close.size() || p.compare(0, open.size(), open) != 0 ||
        p.compare(p.size() - close.size(), close.size(), close) != 0)
      continue;
    p = p.substr(open.size(), p.size() - open.size() - close.size());
    p = replaceAll(p, "\\keepn", "");
    p = replaceAll(p, "\\keep", "");
    paragraphs.push_back(std::move(p));
  }
  if (paragraphs.empty()) return "\\pard\\plain\\intbl\\cell ";
  for (size_t i = 0; i < paragraphs.size(); ++i)
    out += "\\pard\\plain\\intbl" + paragraphs[i] + (i + 1 < paragraphs.size() ? "\\par " : "\\cell ");
  return out;
}

}  // namespace

const char* annotationWord(AnnotationKind kind) { return kind == AnnotationKind::Conf ? "Conf." : "Det."; }

std::string AnnotationRTF(const LabelContext& ctx, AnnotationKind kind, const AnnotationGrid& grid) {
  const std::vector<Paragraph> ps = paragraphsOf(ctx, kind, grid);
  std::string out;
  for (size_t i = 0; i < ps.size(); ++i)
    out += std::string("{\\pard\\keep") + (i + 1 < ps.size() ? "\\keepn" : "") + ps[i].controls + " " +
           ps[i].content + "\\par }" + kCRLF;
  return out;
}

std::string AnnotationFile(const std::vector<std::string>& labels, const AnnotationGrid& grid) {
  const int left = grid.marginLeft(), top = grid.marginTop();
  const int right = grid.paperWidth - left - grid.columns * grid.cellWidth;
  // A little room at the foot, so that a word processor that measures a row a hair taller
  // still puts every row of a page on it.
  const int bottom = std::max(360, top - 240);
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033" + kCRLF +
                    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}" + kCRLF + "\\viewkind4\\uc1\\paperw" +
                    std::to_string(grid.paperWidth) + "\\paperh" + std::to_string(grid.paperHeight) +
                    "\\margl" + std::to_string(left) + "\\margr" + std::to_string(right) + "\\margt" +
                    std::to_string(top) + "\\margb" + std::to_string(bottom) + kCRLF;
  const size_t columns = static_cast<size_t>(grid.columns);
  for (size_t first = 0; first < labels.size(); first += columns) {
    const size_t inRow = std::min(columns, labels.size() - first);
    out += "\\trowd\\trkeep\\trgaph" + std::to_string(grid.padding) + "\\trleft0\\trrh-" +
           std::to_string(grid.cellHeight) + "\\trpaddl" + std::to_string(grid.padding) + "\\trpaddr" +
           std::to_string(grid.padding) + "\\trpaddt" + std::to_string(grid.paddingTop) +
           "\\trpaddb0\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
    for (size_t c = 0; c < columns; ++c) {
      // A cell without a label has no cut lines of its own.
      if (c < inRow) out += border("t") + border("l") + border("b") + border("r");
      out += "\\clvertalt\\cellx" + std::to_string((c + 1) * static_cast<size_t>(grid.cellWidth));
    }
    out += kCRLF;
    for (size_t c = 0; c < columns; ++c)
      out +=
          (c < inRow ? cellContent(labels[first + c]) : std::string("\\pard\\plain\\intbl\\cell ")) + kCRLF;
    out += "\\row" + kCRLF;
  }
  out += "\\pard\\plain\\fs2 \\par }";
  return out;
}

AnnotationRunResult printAnnotations(xbase::WorkAreas& areas, const std::string& rtfDir, AnnotationKind kind,
                                     const Criteria& criteria, data::Services& services,
                                     const AnnotationGrid& grid) {
  AnnotationRunResult r;
  xbase::WorkArea* labelsArea = nullptr;
  bool had = false;
  uint32_t before = 0;
  auto restore = [&] {
    if (!labelsArea || criteria.empty()) return;
    if (had) labelsArea->go(before);
    else labelsArea->goBottom(), labelsArea->skip();
  };
  try {
    xbase::WorkArea& labels = areas.get("labels");
    labelsArea = &labels;
    had = onRecord(labels);
    before = labels.recno();
    const TableLabelSource source(areas);
    forEachSelected(labels, source, criteria, services, [&](const RecordFields& label) {
      r.composed.push_back(AnnotationRTF(source.context(label), kind, grid));
    });
    restore();
    services.status.clearStatus();
  } catch (const std::exception& e) {
    // A memo that cannot be read: nothing is written, and the label file stays where it was.
    r.ok = false;
    r.message = e.what();
    r.composed.clear();
    services.status.clearStatus();
    try {
      restore();
    } catch (const std::exception&) {
    }
    services.messages.tell(std::string(kNotPrintedText) + r.message, "", data::Icon::Error);
    return r;
  }
  r.ok = true;
  r.labels = r.composed.size();
  r.confirmed = services.messages.ask(countQuestion(r.labels), "", data::Icon::Question,
                                      data::Buttons::OKCancel) == data::Button::OK;
  if (!r.confirmed) return r;

  const std::string target = rtfFilePath(rtfDir, kAnnotationFileName);
  const std::string shown = data::PathText(target);
  try {
    // Written beside its name and renamed over it: a file a word processor holds stays whole.
    xbase::ReplacingFile file(xbase::pathFromUtf8(target));
    file.stream() << AnnotationFile(r.composed, grid);
    file.commit();
  } catch (const std::exception&) {
    r.writeFailed = true;
    r.ok = false;
    r.message = writeErrorMessage(shown);
    services.messages.tell(r.message);
    return r;
  }
  r.file = target;
  services.messages.tell(storedMessage(shown));
  return r;
}

}  // namespace vx::print
