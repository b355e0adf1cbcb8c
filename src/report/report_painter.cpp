/*
 * Measures report objects with Qt's text layout and paints a laid-out page in logical units.
 * QtMeasure answers the layout in report units; paintPage later draws the resulting items, scaled
 * once to the device. Both build plain text with the same helpers, so it wraps on paper as it did
 * when its height was taken. RTF content goes to a DocumentRenderer, and the one here reduces it
 * to bare text.
 */
#include "report/report_painter.h"

#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_text.h"

namespace vx::report {

using print::report::Item;
using print::report::ReportObject;

// A 10 point font becomes 10 * 1200 / 72 = 166.7, set as 167 pixels, on any device. QFont refuses
// a pixel size of 0 or less, hence the floor of 1.
QFont qtFont(const print::report::Font& font) {
  QFont f(kit::fromCore(font.face));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * kLogicalDpi / 72.0))));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeout);
  return f;
}

namespace {

// Lays out `text` in `width` (logical units); returns the height.
double layText(QTextLayout& layout, double width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

// QTextLayout takes a forced line break from U+2028, not from '\n'.
QString shown(const std::string& text) {
  return kit::fromCore(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// The text of an RTF document without its control words and groups of destinations, for the
// plain renderer.
QString plainOf(const std::string& rtf) {
  std::string out;
  // skipDepth is the brace depth of the outermost group being dropped, or -1. Text in it is left
  // out, but braces are still counted so that its own "}" is found.
  int skipDepth = -1, depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      if (i + 2 < rtf.size() && rtf[i + 1] == '\\' &&
          (rtf.compare(i + 2, 8, "fonttbl") == 0 || rtf[i + 2] == '*') && skipDepth < 0)
        skipDepth = depth;
      continue;
    }
    if (c == '}') {
      if (depth == skipDepth) skipDepth = -1;
      --depth;
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    if (c == '\\') {
      if (i + 1 >= rtf.size()) break;
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (skipDepth < 0) out += n;
        ++i;
        continue;
      }
      if (n == '~') {
        if (skipDepth < 0) out += ' ';
        ++i;
        continue;
      }
      // \'e9 stands for the byte 0xE9. The index stops on the second hex digit and the loop steps
      // past it.
      if (n == '\'' && i + 3 < rtf.size()) {
        if (skipDepth < 0) out += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
        i += 3;
        continue;
      }
      // A control word is its letters, an optional number and one blank that belongs to it: after
      // "\fs20 A" the next character read is the A.
      size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      if (skipDepth < 0 && (word == "par" || word == "line")) out += '\n';
      if (skipDepth < 0 && word == "tab") out += ' ';
      i = j - 1;
      continue;
    }
    if (skipDepth < 0) out += c;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  // With trailing breaks and blanks cut off, a last \par adds no empty line to the height.
  return shown(out);
}

class PlainDocuments : public DocumentRenderer {
 public:
  double height(const std::string& rtf, double width) const override {
    QTextLayout layout(plainOf(rtf), font());
    return layText(layout, width);
  }
  void paint(QPainter& painter, const std::string& rtf, const QRectF& rect) const override {
    QTextLayout layout(plainOf(rtf), font());
    layText(layout, rect.width());
    layout.draw(&painter, rect.topLeft());
  }

 private:
  static QFont font() { return qtFont(print::report::Font{}); }
};

QColor colourOf(const print::report::Colour& c, const QColor& otherwise) {
  return c.isDefault() ? otherwise : QColor(c.red, c.green, c.blue);
}

// Pattern 0 draws no line at all. A size of 0 or less means half a point, 8.3 units; a size of 1
// gives 16.7.
QPen penOf(const ReportObject& o) {
  if (o.penPattern == 0) return Qt::NoPen;
  QPen pen(colourOf(o.pen, Qt::black));
  pen.setWidthF(o.penSize <= 0 ? kLogicalDpi / 144.0 : o.penSize * kLogicalDpi / 72.0);
  return pen;
}

}  // namespace

std::unique_ptr<DocumentRenderer> defaultDocumentRenderer() { return std::make_unique<PlainDocuments>(); }

double QtMeasure::textHeight(const std::string& text, const print::report::Font& font, double width) const {
  QTextLayout layout(shown(text), qtFont(font));
  return toFru(layText(layout, toLogical(width)));
}

double QtMeasure::documentHeight(const std::string& rtf, double width) const {
  return toFru(documents_.height(rtf, toLogical(width)));
}

// Item positions count from the margins, so the origin moves there after scaling, while the margin
// is still in logical units. An index past the last page paints nothing.
void paintPage(QPainter& painter, const print::report::Layout& layout, size_t index, double dpi,
               const DocumentRenderer& documents) {
  if (index >= layout.pages.size()) return;
  painter.save();
  painter.scale(dpi / kLogicalDpi, dpi / kLogicalDpi);
  painter.translate(toLogical(layout.margin), toLogical(layout.margin));
  for (const Item& it : layout.pages[index].items) {
    const ReportObject& o = *it.object;
    const QRectF r(toLogical(it.x), toLogical(it.y), toLogical(it.width), toLogical(it.height));
    painter.save();
    // Keeps long content out of neighbouring objects; the 2 extra units (1/600 inch) leave room
    // for strokes along the edge.
    painter.setClipRect(r.adjusted(-2, -2, 2, 2));
    if (!o.transparent && it.kind != Item::Kind::Line) painter.fillRect(r, colourOf(o.fill, Qt::white));
    switch (it.kind) {
      case Item::Kind::Text: {
        QTextLayout tl(shown(it.content), qtFont(o.font));
        layText(tl, r.width());
        for (int i = 0; i < tl.lineCount(); ++i) {
          QTextLine line = tl.lineAt(i);
          // In a width of 1000 a line of 700 leaves 300: right alignment shifts it by 300,
          // centring by 150. A negative rest is raised to 0 below, so an overlong line starts at
          // the left edge.
          const double free = r.width() - line.naturalTextWidth();
          double dx = 0;
          if (o.align == print::report::Align::Right) dx = free;
          if (o.align == print::report::Align::Centre) dx = free / 2;
          painter.setPen(colourOf(o.pen, Qt::black));
          // Drawing adds the line's own y, set in layText, so each line gets the same top.
          line.draw(&painter, QPointF(r.left() + std::max(0.0, dx), r.top()));
        }
        break;
      }
      case Item::Kind::Line: {
        painter.setPen(penOf(o));
        // The longer side gives the direction, and the line runs through the middle of the other
        // side.
        if (r.width() >= r.height())
          painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
      }
      case Item::Kind::Rectangle: {
        painter.setPen(penOf(o));
        painter.setBrush(o.fillPattern == 0 ? Qt::NoBrush : QBrush(colourOf(o.fill, Qt::white)));
        // A curvature of 10 gives 500 report units, a radius of 60 logical units; 0 gives square
        // corners.
        const double radius = toLogical(o.curvature * 100.0 / 2);
        if (radius > 0) painter.drawRoundedRect(r, radius, radius);
        else painter.drawRect(r);
        break;
      }
      case Item::Kind::Picture: {
        QImage img;
        if (!it.content.empty() && img.load(kit::fromNativePath(it.content))) painter.drawImage(r, img);
        break;
      }
      case Item::Kind::Document: documents.paint(painter, it.content, r); break;
    }
    painter.restore();
  }
  painter.restore();
}

}  // namespace vx::report
