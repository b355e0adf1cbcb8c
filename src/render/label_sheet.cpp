// LabelSheet: labels found by their \keepn chains, measured one at a time at the column width,
// and placed column after column. Only the placements are kept; a page is laid out again when
// it is painted, so a sheet of ten thousand labels holds no ten thousand text layouts.
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "render/rtf_layout.h"

namespace vx::render {

struct LabelSheet::Impl {
  rtf::Document doc;
  rtf::PageSetup page;
  qreal columnWidth = 0, columnHeight = 0;
  std::vector<std::pair<size_t, size_t>> labels;
  std::vector<Placement> placements;
  std::vector<size_t> pageStart;  // index of a page's first placement
  int pages = 1;

  qreal columnX(int column) const { return page.marginLeft + column * (columnWidth + page.columnSpace); }

  void build() {
    // The page: a damaged or odd setup still gives a usable column.
    page.columns = std::clamp(page.columns, 1, 10);
    columnWidth = (static_cast<qreal>(page.paperWidth) - page.marginLeft - page.marginRight -
                   (page.columns - 1) * static_cast<qreal>(page.columnSpace)) /
                  page.columns;
    if (columnWidth < 1440) columnWidth = 1440;
    columnHeight = static_cast<qreal>(page.paperHeight) - page.marginTop - page.marginBottom;
    if (columnHeight < 1440) columnHeight = 1440;

    // A chain without end (a damaged file that never drops \keepn) is cut into labels of a
    // bounded size: each is laid out whole, and it would be broken across columns anyway.
    constexpr size_t kMaxLabelParagraphs = 1000;
    constexpr size_t kMaxLabelBytes = 1u << 20;
    const auto& ps = doc.paragraphs;
    for (size_t i = 0; i < ps.size();) {
      size_t j = i;
      size_t bytes = ps[i].text().size();
      while (j + 1 < ps.size() && ps[j].format.keepWithNext && j + 1 - i < kMaxLabelParagraphs &&
             bytes < kMaxLabelBytes)
        bytes += ps[++j].text().size();
      labels.emplace_back(i, j + 1);
      i = j + 1;
    }

    int pg = 0, col = 0;
    qreal y = 0;
    auto nextColumn = [&] {
      if (++col >= page.columns) {
        col = 0;
        ++pg;
      }
      y = 0;
    };
    for (size_t li = 0; li < labels.size(); ++li) {
      RtfLayout l(doc, labels[li].first, labels[li].second);
      l.layout(columnWidth);
      const qreal h = l.height();
      // The space after the last paragraph may hang into the bottom margin.
      const qreal lastAfter = ps[labels[li].second - 1].format.spaceAfter;
      const qreal fit = std::max<qreal>(0, h - lastAfter);
      if (fit <= columnHeight) {
        if (y > 0 && y + fit > columnHeight) nextColumn();
        placements.push_back(Placement{li, pg, col, QPointF(columnX(col), page.marginTop + y), 0, h});
        y += h;
        continue;
      }
      // Taller than a column: broken at lines, each piece filling what is left of a column.
      const std::vector<LineBox>& lines = l.lines();
      qreal from = 0;
      size_t next = 0;  // first line not yet placed
      while (next < lines.size()) {
        size_t k = next;
        while (k < lines.size() && lines[k].rect.bottom() - from <= columnHeight - y) ++k;
        if (k == next) {
          if (y > 0) {  // not even one line fits here: the next column
            nextColumn();
            continue;
          }
          k = next + 1;  // a line taller than a column: alone, cut at the column's foot
        }
        const qreal to = k < lines.size() ? lines[k - 1].rect.bottom() : h;
        placements.push_back(Placement{li, pg, col, QPointF(columnX(col), page.marginTop + y), from, to});
        y += to - from;
        from = to;
        next = k;
        if (next < lines.size()) nextColumn();
      }
    }
    pages = placements.empty() ? 1 : placements.back().page + 1;
    pageStart.assign(static_cast<size_t>(pages) + 1, placements.size());
    for (size_t i = placements.size(); i-- > 0;) pageStart[static_cast<size_t>(placements[i].page)] = i;
    for (size_t p = static_cast<size_t>(pages); p-- > 0;)
      pageStart[p] = std::min(pageStart[p], pageStart[p + 1]);
  }
};

LabelSheet::LabelSheet(rtf::Document doc) : LabelSheet(std::move(doc), Options{}) {}

LabelSheet::LabelSheet(rtf::Document doc, const Options& options) : d_(std::make_unique<Impl>()) {
  d_->page = options.page ? *options.page : doc.page;
  d_->doc = std::move(doc);
  d_->build();
}

LabelSheet::~LabelSheet() = default;
LabelSheet::LabelSheet(LabelSheet&&) noexcept = default;
LabelSheet& LabelSheet::operator=(LabelSheet&&) noexcept = default;

const rtf::Document& LabelSheet::document() const { return d_->doc; }
const rtf::PageSetup& LabelSheet::page() const { return d_->page; }
QSizeF LabelSheet::pageSize() const { return QSizeF(d_->page.paperWidth, d_->page.paperHeight); }
qreal LabelSheet::columnWidth() const { return d_->columnWidth; }
int LabelSheet::pageCount() const { return d_->pages; }
size_t LabelSheet::labelCount() const { return d_->labels.size(); }
std::pair<size_t, size_t> LabelSheet::labelParagraphs(size_t label) const { return d_->labels.at(label); }
const std::vector<Placement>& LabelSheet::placements() const { return d_->placements; }

std::vector<size_t> LabelSheet::labelsOn(int page, int column) const {
  std::vector<size_t> out;
  size_t last = SIZE_MAX;
  for (const Placement& p : d_->placements)
    if (p.label != last) {
      last = p.label;
      if (p.page == page && p.column == column) out.push_back(p.label);
    }
  return out;
}

void LabelSheet::paintPage(QPainter& painter, int page) const {
  if (page < 0 || page >= d_->pages) return;
  const size_t begin = d_->pageStart[static_cast<size_t>(page)],
               end = d_->pageStart[static_cast<size_t>(page) + 1];
  std::optional<RtfLayout> layout;
  size_t laidOut = SIZE_MAX;
  for (size_t i = begin; i < end; ++i) {
    const Placement& p = d_->placements[i];
    if (p.label != laidOut) {
      layout.emplace(d_->doc, d_->labels[p.label].first, d_->labels[p.label].second);
      layout->layout(d_->columnWidth);
      laidOut = p.label;
    }
    layout->paintSlice(painter, p.at, p.fromY, p.toY);
  }
  // The rule between the columns (\linebetcol): half a point, down the whole column.
  if (d_->page.lineBetween && d_->page.columns > 1) {
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(10);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (int c = 1; c < d_->page.columns; ++c) {
      const qreal x = d_->columnX(c) - d_->page.columnSpace / 2.0;
      painter.drawLine(QPointF(x, d_->page.marginTop), QPointF(x, d_->page.marginTop + d_->columnHeight));
    }
    painter.restore();
  }
}

}  // namespace vx::render
