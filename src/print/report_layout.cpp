/*
 * Turns a report definition and its rows into pages of positioned items. Each band's expressions
 * are compiled once; then, for each printing, the band is built in its own coordinates, stretched
 * to its contents, and copied onto the page at the running height. Pages and columns are opened
 * and closed as the detail rows fill them, and the summary follows the last row. An object that
 * cannot be used as designed does not stop the report: it leaves a notice in the result. All bands
 * share the running height and the column limits held by the engine.
 */
#include "print/report_layout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "print/rtf.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/file_io.h"

namespace vx::print::report {

namespace fs = std::filesystem;
using xbase::Value;

// The text a field shows for a value. Character text loses its trailing blanks and bold markers,
// and its line breaks become "\n"; an empty date keeps its slashes between blanks, and a null
// shows nothing.
std::string displayText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Char: {
      std::string s = rtrim(v.str());
      s.erase(std::remove(s.begin(), s.end(), kBoldMarker), s.end());
      // Pairs are replaced before single returns: "a\r\nb" becomes one break, where the other
      // order would make two.
      return replaceAll(replaceAll(s, "\r\n", "\n"), "\r", "\n");
    }
    case Value::Kind::Num: return numText(v.num());
    case Value::Kind::Date: {
      if (v.date().empty()) return "  /  /    ";
      int y = 0, m = 0, d = 0;
      v.date().toYmd(y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
      return buf;
    }
    case Value::Kind::Logical: return v.logical() ? ".T." : ".F.";
    case Value::Kind::Null: break;
  }
  return "";
}

namespace {

// The progress callback is asked after rows 100, 200 and so on.
constexpr uint32_t kProgressRows = 100;

// An object made ready for the rows: its expressions compiled, or why they could not be.
struct Prepared {
  const ReportObject* object = nullptr;
  std::optional<xbase::Expr> value;  // fields (and bound pictures)
  std::optional<xbase::Expr> printWhen;
  bool document = false;  // shows the work table's label document
  bool broken = false;    // left empty on every row
  std::string picture;    // a picture's file, found
};

struct PreparedBand {
  const Band* band = nullptr;
  std::vector<Prepared> objects;
};

// Good for one run: run() moves the finished layout out, and the bands and notices gathered on the
// way are not reset.
class Engine {
 public:
  Engine(const ReportDefinition& def, ReportData& data, const Measure& measure, const LayoutOptions& options)
      : def_(def), data_(data), measure_(measure), options_(options) {}

  Layout run() {
    out_.pageWidth = def_.paper.width();
    out_.pageHeight = def_.paper.height();
    out_.margin = options_.margin;
    for (const std::string& n : def_.notices) out_.notices.push_back(n);
    areaW_ = std::max(0.0, out_.pageWidth - 2 * options_.margin);
    areaH_ = std::max(0.0, out_.pageHeight - 2 * options_.margin);
    // A column count below 1 is taken as 1. Without a set width the columns share what the left
    // margin and the gaps leave: 200 wide with a margin of 10 and two columns 10 apart gives (200
    // - 10 - 10) / 2 = 90.
    const int cols = std::max(1, def_.columns);
    colW_ = def_.columnWidth > 0
                ? def_.columnWidth
                : std::max(0.0, (areaW_ - def_.leftMargin - (cols - 1) * def_.columnSpacing) / cols);

    for (const Band& b : def_.bands) {
      if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) {
        notice(std::string("the ") + nameOf(b.kind) + " band " + std::to_string(b.record) +
               " is not printed: this program prints no groups");
        continue;
      }
      // The first band of a kind is the one used; later ones of the same kind are passed over.
      if (bands_.count(b.kind)) continue;
      bands_[b.kind] = prepare(b);
    }

    // The data moves to its first row before the first page is started, because the title and the
    // headers evaluate their expressions against the current row.
    bool any = data_.first();
    startPage(true);
    while (any) {
      if (out_.pages.size() > options_.maxPages) {
        notice("the report stops after " + std::to_string(options_.maxPages) + " pages");
        break;
      }
      placeDetail();
      ++out_.rows;
      // A callback that returns false ends the rows only: the summary and the footers are still
      // placed, so the stopped layout has a finished last page.
      if (options_.progress && out_.rows % kProgressRows == 0 && !options_.progress(out_.rows)) {
        out_.stopped = true;
        break;
      }
      any = data_.next();
    }
    if (const PreparedBand* s = find(BandKind::Summary)) {
      const Placed p = instance(*s, 0);
      // The second condition keeps a summary taller than the column where it is if nothing stands
      // above it; a new page would offer no more room.
      if (y_ + p.height > colBottom_ && y_ > colTop_) {
        endPage();
        startPage(false);
      }
      put(p, pageX(0), y_);
      y_ += p.height;
    }
    endPage();
    return std::move(out_);
  }

 private:
  struct Placed {
    std::vector<Item> items;  // x and y from the band's corner
    double height = 0;
  };

  void notice(const std::string& text) { out_.notices.push_back(def_.name + ": " + text); }
  // Keeps the first notice of each object and drops later ones, whatever they say. Without this,
  // an expression that fails on every row would add a notice for each.
  void noticeOnce(const ReportObject& o, const std::string& text) {
    if (noticed_.insert(&o).second) notice(o.describe() + ": " + text);
  }

  const PreparedBand* find(BandKind k) const {
    auto it = bands_.find(k);
    return it == bands_.end() ? nullptr : &it->second;
  }

  PreparedBand prepare(const Band& b) {
    PreparedBand pb;
    pb.band = &b;
    for (const ReportObject& o : b.objects) {
      Prepared p;
      p.object = &o;
      // Turns a compile error into a notice and marks the object as broken, so that one bad
      // expression costs one object and not the report.
      auto compile = [&](const std::string& text) -> std::optional<xbase::Expr> {
        try {
          return xbase::Expr::compile(text, data_.fields(), data_.alias(), data_.host());
        } catch (const xbase::ExprError& e) {
          noticeOnce(o, std::string("the expression \"") + text + "\" cannot be used: " + e.what());
          p.broken = true;
          return std::nullopt;
        }
      };
      if (!o.printWhen.empty()) {
        p.printWhen = compile(o.printWhen);
        if (p.printWhen && p.printWhen->type() != Value::Kind::Logical) {
          noticeOnce(o, "its print-when expression \"" + o.printWhen +
                            "\" gives no yes or no; it is printed always");
          p.printWhen.reset();
        }
        // A print-when that does not compile must not empty the object, so the mark is cleared
        // before the value is compiled. From here on it speaks for the value alone.
        p.broken = false;
      }
      if (o.kind == ObjectKind::Field || o.kind == ObjectKind::Picture) {
        p.document = showsLabelDocument(o.expr) || showsLabelDocument(o.name);
        if (o.kind == ObjectKind::Field || p.document) {
          std::string text = o.expr;
          // The label field may be named in either place. A picture with an empty expression and
          // the name "vxwinprint.label" compiles its name instead.
          if (p.document && !showsLabelDocument(text)) text = o.name;
          if (text.empty()) {
            noticeOnce(o, "it has no expression");
            p.broken = true;
          } else {
            p.value = compile(text);
          }
        } else {
          p.picture = findPicture(o);
        }
      }
      // These checks only leave a notice; the object stays in the band, and put() does the
      // cutting. Widths have a tolerance of 1: in an area 200 wide, an object ending at 201 brings
      // no notice.
      if (o.left >= areaW_ || o.top >= b.height + kBandSeparator)
        noticeOnce(o, "it lies outside the page and is not printed");
      else if (o.left + o.width > areaW_ + 1)
        noticeOnce(o, "it lies partly outside the page and is cut at its edge");
      pb.objects.push_back(std::move(p));
    }
    return pb;
  }

  // A label document as a column shows it: in more than one column without the right indent
  // that composition gives every paragraph for a single page-wide label, as the two-column
  // file does.
  std::string documentOf(const Value& v) const {
    if (!v.isChar()) return {};
    return def_.columns > 1 ? replaceAll(v.str(), "\\ri3480", "") : v.str();
  }

  std::string findPicture(const ReportObject& o) {
    std::string name = trim(o.expr);
    // The name is used as a literal, not evaluated: one pair of matching quotes is taken off, and
    // a relative path is looked for under the picture directory if one is set.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    if (name.empty()) {
      noticeOnce(o, "it names no picture file");
      return {};
    }
    std::error_code ec;
    fs::path p = xbase::pathFromUtf8(name);
    if (p.is_relative() && !options_.pictureDir.empty()) p = xbase::pathFromUtf8(options_.pictureDir) / p;
    if (!fs::is_regular_file(p, ec)) {
      noticeOnce(o, "the picture file " + name + " is missing");
      return {};
    }
    return xbase::pathToUtf8(p);
  }

  // The objects of a band for the current row, with the band's height after stretching.
  Placed instance(const PreparedBand& pb, double width) {
    Placed out;
    const Band& b = *pb.band;
    struct Grow {
      double bottom, extra;
    };
    std::vector<Grow> grows;
    double height = b.height;
    for (const Prepared& p : pb.objects) {
      const ReportObject& o = *p.object;
      if (p.printWhen) {
        try {
          if (!p.printWhen->test(data_.row())) continue;
        } catch (const std::exception& e) {
          // No `continue` here: an object whose condition cannot be evaluated is printed.
          noticeOnce(o, std::string("its print-when expression fails: ") + e.what());
        }
      }
      Item it;
      it.object = &o;
      it.x = o.left;
      it.y = o.top;
      // Cut to the column before the text is measured, so the height is worked out for the width
      // it really gets. In a column 90 wide, an object at 70 with a width of 40 keeps 20.
      it.width = width > 0 ? std::min(o.width, std::max(0.0, width - o.left)) : o.width;
      it.height = o.height;
      switch (o.kind) {
        case ObjectKind::Label:
          it.kind = Item::Kind::Text;
          it.content = o.expr;
          break;
        case ObjectKind::Line: it.kind = Item::Kind::Line; break;
        case ObjectKind::Rectangle: it.kind = Item::Kind::Rectangle; break;
        case ObjectKind::Picture:
          it.kind = p.document ? Item::Kind::Document : Item::Kind::Picture;
          it.content = p.picture;
          break;
        case ObjectKind::Field: it.kind = p.document ? Item::Kind::Document : Item::Kind::Text; break;
      }
      // A broken object keeps its place in the band with empty content.
      if (p.value && !p.broken) {
        try {
          const Value v = p.value->eval(data_.row());
          it.content = p.document ? documentOf(v) : displayText(v);
        } catch (const std::exception& e) {
          noticeOnce(o, std::string("its expression fails: ") + e.what());
          it.content.clear();
        }
      }
      if (o.stretch && (it.kind == Item::Kind::Text || it.kind == Item::Kind::Document) &&
          !it.content.empty()) {
        const double need = it.kind == Item::Kind::Text ? measure_.textHeight(it.content, o.font, it.width)
                                                        : measure_.documentHeight(it.content, it.width);
        if (need > it.height) {
          grows.push_back({o.top + o.height, need - it.height});
          // Keeps the space designed below the object. In a band of 100, an object at 10 with
          // height 20 that needs 50 gives 10 + 50 + 70 = 130, so the band grows by the same 30.
          height = std::max(height, o.top + need + std::max(0.0, b.height - (o.top + o.height)));
          it.height = need;
        }
      }
      out.items.push_back(std::move(it));
    }
    // Floating objects below a stretched one move down with it.
    for (size_t i = 0; i < out.items.size(); ++i) {
      const ReportObject& o = *out.items[i].object;
      if (!o.floats) continue;
      double shift = 0;
      // Compares the designed positions, with half a unit of tolerance, and takes the largest
      // growth above, not the sum: objects that grew by 30 and by 12 move this one down by 30.
      for (const Grow& g : grows)
        if (o.top >= g.bottom - 0.5) shift = std::max(shift, g.extra);
      out.items[i].y += shift;
      height = std::max(height, out.items[i].y + out.items[i].height);
    }
    out.height = height;
    return out;
  }

  double pageX(double colOffset) const { return def_.leftMargin + colOffset; }

  // Copies the band's items onto the current page, moved by (x, y), and trims them to the
  // printable area. The items are copied because the band is passed as const.
  void put(const Placed& p, double x, double y) {
    for (Item it : p.items) {
      it.x += x;
      it.y += y;
      // Cut at the printable area.
      if (it.x < 0) {
        // The part left of the edge comes off the width: x = -5 with a width of 30 becomes 0 and
        // 25.
        it.width += it.x;
        it.x = 0;
      }
      if (it.x >= areaW_ || it.y >= areaH_ || it.width < 0) {
        noticeOnce(*it.object, "it lies outside the page and is not printed");
        continue;
      }
      it.width = std::min(it.width, areaW_ - it.x);
      it.height = std::min(it.height, areaH_ - it.y);
      page_->items.push_back(std::move(it));
    }
  }

  // The designed height, before any stretching. It serves to reserve room for a footer whose
  // contents are not yet evaluated.
  double heightOf(BandKind k) const {
    const PreparedBand* b = find(k);
    return b ? b->band->height : 0;
  }

  void startPage(bool first) {
    out_.pages.emplace_back();
    // Taken again for each page, since adding a page may move the earlier ones in memory.
    page_ = &out_.pages.back();
    y_ = 0;
    if (first)
      if (const PreparedBand* t = find(BandKind::Title)) {
        const Placed p = instance(*t, 0);
        put(p, pageX(0), y_);
        y_ += p.height;
      }
    if (const PreparedBand* h = find(BandKind::PageHeader)) {
      const Placed p = instance(*h, 0);
      put(p, pageX(0), y_);
      y_ += p.height;
    }
    // The footer keeps its place at the bottom of the page, but never starts above the end of the
    // headers.
    footerTop_ = std::max(y_, areaH_ - heightOf(BandKind::PageFooter));
    column_ = 0;
    // Remembered so that each further column starts below the page header, not where the last
    // column ended.
    bodyTop_ = y_;
    startColumn();
  }

  // Expects column_, bodyTop_ and footerTop_ to be set already: the column's left edge comes from
  // the first, its vertical limits from the other two.
  void startColumn() {
    y_ = bodyTop_;
    if (const PreparedBand* h = find(BandKind::ColumnHeader)) {
      const Placed p = instance(*h, colW_);
      put(p, colX(), y_);
      y_ += p.height;
    }
    // Taken after the column header. A later y_ above this value means that something already
    // stands in the column.
    colTop_ = y_;
    colBottom_ = std::max(colTop_, footerTop_ - heightOf(BandKind::ColumnFooter));
  }

  // With a left margin of 10, columns 90 wide and 10 apart, column 0 starts at 10 and column 1 at
  // 110.
  double colX() const { return pageX(column_ * (colW_ + def_.columnSpacing)); }

  void endColumn() {
    if (const PreparedBand* f = find(BandKind::ColumnFooter)) put(instance(*f, colW_), colX(), colBottom_);
  }

  void endPage() {
    endColumn();
    if (const PreparedBand* f = find(BandKind::PageFooter)) put(instance(*f, 0), pageX(0), footerTop_);
  }

  // Places the current row. The band is built before the break is decided, as its height is known
  // only after stretching, and the same result is used in whichever column it lands, since all
  // columns are equally wide.
  void placeDetail() {
    const PreparedBand* d = find(BandKind::Detail);
    if (!d) return;
    Placed p = instance(*d, colW_);
    // Half a unit of overlap is tolerated. In a column ending at 700, a band of 60 at y_ 650 would
    // reach 710 and moves on, while one reaching 700.4 stays. A band at the top of a column is
    // placed even if too tall, because the next column is no better.
    if (y_ + p.height > colBottom_ + 0.5 && y_ > colTop_) {
      endColumn();
      if (column_ + 1 < std::max(1, def_.columns)) {
        ++column_;
        startColumn();
      } else {
        endPage();
        startPage(false);
      }
    }
    if (y_ + p.height > colBottom_ + 0.5)
      notice("the detail band of row " + std::to_string(data_.row().recno()) +
             " is taller than a column and is cut at the column's end");
    put(p, colX(), y_);
    y_ += p.height;
  }

  const ReportDefinition& def_;
  ReportData& data_;
  const Measure& measure_;
  const LayoutOptions& options_;
  Layout out_;
  std::map<BandKind, PreparedBand> bands_;
  // Keyed by address, so two objects with equal descriptions still get a notice each.
  std::set<const ReportObject*> noticed_;
  Page* page_ = nullptr;
  // Positions and limits are measured from the corner of the printable area, inside the margin,
  // not from the edge of the paper.
  double areaW_ = 0, areaH_ = 0, colW_ = 0;
  double y_ = 0, bodyTop_ = 0, colTop_ = 0, colBottom_ = 0, footerTop_ = 0;
  int column_ = 0;
};

}  // namespace

// Starts the data at its first row itself, so the caller need not position it; afterwards the data
// stands past its last row, or on the row where the run was stopped.
Layout layOut(const ReportDefinition& def, ReportData& data, const Measure& measure,
              const LayoutOptions& options) {
  return Engine(def, data, measure, options).run();
}

}  // namespace vx::print::report
