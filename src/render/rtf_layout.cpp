// RtfLayout: each paragraph is one QTextLayout, its lines placed by hand so that RTF's indents,
// tab stops, borders and spacing come out as a word processor draws them.
//
// Pictures (a label's barcode or QR code) stand on a line of their own above their paragraph's
// text, aligned as the paragraph is, and are drawn as rectangles over their dark pixels, so that
// bars and squares stay sharp in a PDF at any zoom. A frame (\absw, here always at the column's
// right edge) is laid out where it stands at its own width and takes no height in the flow: the
// lines that follow keep clear of it until its bottom, and the layout is at least as tall.
#include "render/rtf_layout.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "xbase/cp1252.h"

namespace vx::render {

qreal twipScale(const QPaintDevice& device) { return device.logicalDpiX() / 1440.0; }

namespace {

// The family the system draws for a font of the document.
QString resolveFamily(const std::string& name, const std::string& family) {
  static std::mutex m;
  static std::map<std::pair<std::string, std::string>, QString> cache;
  std::lock_guard<std::mutex> lock(m);
  auto key = std::make_pair(name, family);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const QStringList families = QFontDatabase::families();
  auto has = [&](const QString& f) { return families.contains(f, Qt::CaseInsensitive); };
  const QString wanted = QString::fromUtf8(xbase::cp1252::toUtf8(name));
  QString chosen;
  if (!wanted.isEmpty() && has(wanted)) {
    chosen = wanted;
  } else {
    // Metric twins first, so that lines break where they break on Windows.
    const QString lower = wanted.toLower();
    QString twin;
    if (lower == "arial" || lower == "helvetica" || lower.startsWith("arial ")) twin = "Liberation Sans";
    else if (lower.startsWith("times")) twin = "Liberation Serif";
    else if (lower.startsWith("courier")) twin = "Liberation Mono";
    else if (family == "roman") twin = "Liberation Serif";
    else if (family == "modern") twin = "Liberation Mono";
    else twin = "Liberation Sans";
    chosen = has(twin) ? twin : (wanted.isEmpty() ? QString("Sans Serif") : wanted);
  }
  cache.emplace(key, chosen);
  return chosen;
}

}  // namespace

QFont fontFor(const rtf::Document& doc, const rtf::CharFormat& format) {
  const rtf::Font* f = doc.font(format.font);
  QFont font(resolveFamily(f ? f->name : std::string("Arial"), f ? f->family : std::string("swiss")));
  font.setPixelSize(std::clamp(format.halfPoints, 2, 2000) * 10);  // 1440 dpi: a pixel is a twip
  font.setBold(format.bold);
  font.setItalic(format.italic);
  font.setUnderline(format.underline);
  // Word kerns no pairs unless told (\kerning); LibreOffice does, and so breaks a few lines
  // a word later than Word and we do.
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

GuiSession::GuiSession() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "vellox";
  static char* argv[] = {name, nullptr};
  app_ = std::make_unique<QGuiApplication>(argc, argv);
}

GuiSession::~GuiSession() = default;

namespace {

QString toQt(const std::string& cp1252) {
  QString s = QString::fromUtf8(xbase::cp1252::toUtf8(cp1252));
  // One character for one byte: positions in the runs and in the laid-out text agree.
  if (s.size() != static_cast<qsizetype>(cp1252.size())) {
    s.clear();
    for (char c : cp1252) s += QString::fromUtf8(xbase::cp1252::toUtf8(std::string(1, c))).left(1);
  }
  for (QChar& ch : s) {
    if (ch == QChar('\n')) ch = QChar::LineSeparator;
    else if (ch.unicode() < 0x20 && ch != QChar('\t')) ch = QChar(' ');
  }
  return s;
}

// The dark pixels of a picture as rectangles in its pixel grid: the runs of each row, rows with
// the same runs taken together. A barcode's picture is a few dozen of them, drawn as vectors
// so that the bars stay sharp at any resolution.
std::vector<QRect> darkRects(const std::string& png) {
  std::vector<QRect> out;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
    return out;
  image = image.convertToFormat(QImage::Format_Grayscale8);
  const int w = image.width(), h = image.height();
  if (static_cast<qint64>(w) * h > 64'000'000) return out;  // no barcode is that large
  std::vector<std::pair<int, int>> previous, runs;
  std::vector<QRect> open;  // the rectangles of the previous row's runs, growing down
  for (int y = 0; y <= h; ++y) {
    runs.clear();
    if (y < h) {
      const uchar* row = image.constScanLine(y);
      for (int x = 0; x < w;) {
        if (row[x] >= 128) {
          ++x;
          continue;
        }
        int e = x;
        while (e < w && row[e] < 128) ++e;
        runs.emplace_back(x, e);
        x = e;
      }
    }
    if (y > 0 && runs == previous) {
      for (QRect& r : open) r.setBottom(y);
      continue;
    }
    out.insert(out.end(), open.begin(), open.end());
    open.clear();
    for (const auto& [a, b] : runs) open.push_back(QRect(a, y, b - a, 1));
    previous = runs;
  }
  return out;
}

QColor shadingColor(int shading) {
  const int g = 255 - static_cast<int>(255.0 * std::clamp(shading, 0, 10000) / 10000.0 + 0.5);
  return QColor(g, g, g);
}

}  // namespace

struct RtfLayout::Impl {
  struct Para {
    rtf::Paragraph source;
    QString text;
    std::unique_ptr<QTextLayout> layout;
    qreal top = 0, height = 0;
    qreal topBorderY = -1, bottomBorderY = -1;  // the lines' centres; -1: none
    qreal left = 0, right = 0;                  // the indents' edges, for the borders
    // The pictures: where each is drawn (twips, from the layout's corner) and its dark parts.
    struct Pic {
      QRectF box;
      qreal scaleX = 1, scaleY = 1;  // twips a pixel
      // Decoded when first painted: a sheet lays every label out once more than it paints it.
      mutable std::optional<std::vector<QRect>> dark;
    };
    std::vector<Pic> pics;
    bool frame = false;  // a frame: beside the paragraphs after it, taking no height of its own
  };
  rtf::Document doc;  // fonts and page; the paragraphs live in `paras`
  std::vector<Para> paras;
  std::vector<LineBox> lines;
  qreal width = 0, height = 0;

  void drawParagraph(QPainter& p, const Para& para, QPointF origin, qreal fromY, qreal toY) const {
    constexpr qreal eps = 0.5;
    auto inside = [&](qreal top, qreal bottom) { return top >= fromY - eps && bottom <= toY + eps; };
    p.save();
    p.setPen(Qt::black);
    for (int i = 0; i < para.layout->lineCount(); ++i) {
      const QTextLine line = para.layout->lineAt(i);
      const QRectF r = line.rect();
      if (!inside(r.top(), r.bottom())) continue;
      // Character shading behind the text of its runs.
      size_t pos = 0;
      for (const rtf::Run& run : para.source.runs) {
        const size_t end = pos + run.text.size();
        if (run.format.shading > 0) {
          const int a = std::max<int>(static_cast<int>(pos), line.textStart());
          const int b = std::min<int>(static_cast<int>(end), line.textStart() + line.textLength());
          if (a < b) {
            const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
            p.fillRect(
                QRectF(origin.x() + std::min(x1, x2), origin.y() + r.top(), std::abs(x2 - x1), r.height()),
                shadingColor(run.format.shading));
          }
        }
        pos = end;
      }
      line.draw(&p, origin);
    }
    auto border = [&](qreal y, int w) {
      if (y < 0 || !inside(y - w / 2.0, y + w / 2.0)) return;
      QPen pen(Qt::black);
      pen.setWidthF(std::max(1, w));
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      p.drawLine(QPointF(origin.x() + para.left, origin.y() + y),
                 QPointF(origin.x() + para.right, origin.y() + y));
    };
    border(para.topBorderY, para.source.format.top.width);
    border(para.bottomBorderY, para.source.format.bottom.width);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (size_t i = 0; i < para.pics.size(); ++i) {
      const Para::Pic& pic = para.pics[i];
      if (!inside(pic.box.top(), pic.box.bottom())) continue;
      if (!pic.dark) pic.dark = darkRects(para.source.pictures[i].png);
      for (const QRect& r : *pic.dark)
        p.drawRect(QRectF(origin.x() + pic.box.x() + r.x() * pic.scaleX,
                          origin.y() + pic.box.y() + r.y() * pic.scaleY, r.width() * pic.scaleX,
                          r.height() * pic.scaleY));
    }
    p.restore();
  }
};

RtfLayout::RtfLayout(const rtf::Document& doc, size_t first, size_t end) : d_(std::make_unique<Impl>()) {
  d_->doc.wholeDocument = doc.wholeDocument;
  d_->doc.codePage = doc.codePage;
  d_->doc.defaultFont = doc.defaultFont;
  d_->doc.fonts = doc.fonts;
  d_->doc.page = doc.page;
  end = std::min(end, doc.paragraphs.size());
  for (size_t i = first; i < end; ++i) {
    Impl::Para p;
    p.source = doc.paragraphs[i];
    for (const rtf::Picture& pic : p.source.pictures) {
      Impl::Para::Pic drawn;
      drawn.box.setSize(QSizeF(pic.twipsWide, pic.twipsHigh));
      if (pic.pixelsWide > 0 && pic.pixelsHigh > 0) {
        drawn.scaleX = static_cast<qreal>(pic.twipsWide) / pic.pixelsWide;
        drawn.scaleY = static_cast<qreal>(pic.twipsHigh) / pic.pixelsHigh;
      } else {
        drawn.dark.emplace();  // no size in pixels: nothing to draw it at
      }
      p.pics.push_back(std::move(drawn));
    }
    p.frame = p.source.format.frameWidth > 0;
    d_->paras.push_back(std::move(p));
  }
}

RtfLayout RtfLayout::fromRtf(std::string_view bytes) { return RtfLayout(rtf::parse(bytes)); }

RtfLayout::~RtfLayout() = default;
RtfLayout::RtfLayout(RtfLayout&&) noexcept = default;
RtfLayout& RtfLayout::operator=(RtfLayout&&) noexcept = default;

void RtfLayout::layout(qreal width) {
  Impl& d = *d_;
  d.width = width;
  d.lines.clear();
  qreal y = 0;
  // A frame beside the text: the lines above its bottom are narrowed by `reserved` on its side.
  qreal frameBottom = -1, reserved = 0;
  bool frameLeft = false;
  qreal bottomMost = 0;  // the lowest frame's bottom
  for (size_t pi = 0; pi < d.paras.size(); ++pi) {
    Impl::Para& para = d.paras[pi];
    const rtf::ParagraphFormat& f = para.source.format;
    // A frame is laid out at its own width, where the paragraph stands, and the text after it
    // flows beside it.
    const qreal frameX = para.frame && f.frameRight ? std::max<qreal>(0, width - f.frameWidth) : 0;
    const qreal fullWidth = para.frame ? std::min<qreal>(f.frameWidth, width) : width;
    const qreal startY = y;
    para.text = QString();
    for (const rtf::Run& r : para.source.runs) para.text += toQt(r.text);
    if (!para.layout) para.layout = std::make_unique<QTextLayout>();
    QTextLayout& tl = *para.layout;
    tl.clearLayout();
    tl.setText(para.text);
    tl.setFont(fontFor(d.doc, para.source.runs.empty() ? para.source.mark : para.source.runs.front().format));
    QList<QTextLayout::FormatRange> ranges;
    int pos = 0;
    for (const rtf::Run& r : para.source.runs) {
      QTextLayout::FormatRange range;
      range.start = pos;
      range.length = static_cast<int>(r.text.size());
      range.format.setFont(fontFor(d.doc, r.format));
      ranges.push_back(range);
      pos += range.length;
    }
    tl.setFormats(ranges);
    QTextOption opt;
    switch (f.align) {
      case rtf::Align::Left: opt.setAlignment(Qt::AlignLeft); break;
      case rtf::Align::Right: opt.setAlignment(Qt::AlignRight); break;
      case rtf::Align::Center: opt.setAlignment(Qt::AlignHCenter); break;
      case rtf::Align::Justify: opt.setAlignment(Qt::AlignJustify); break;
    }
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTabStopDistance(720);  // RTF's default tab stops, every half inch
    QList<QTextOption::Tab> tabs;
    qreal lastTab = 0;
    for (const rtf::TabStop& t : f.tabs) {
      QTextOption::TabType type = QTextOption::LeftTab;
      if (t.kind == rtf::TabKind::Right) type = QTextOption::RightTab;
      else if (t.kind == rtf::TabKind::Center) type = QTextOption::CenterTab;
      else if (t.kind == rtf::TabKind::Decimal) type = QTextOption::DelimiterTab;
      // RTF measures a tab stop from the column's edge, Qt from where the line begins: from
      // the left indent here (a first line indented otherwise is off by its \fi, which
      // this program never writes with tab stops).
      const qreal at = t.position - f.leftIndent;
      if (at <= 0) continue;
      tabs.push_back(QTextOption::Tab(at, type, t.kind == rtf::TabKind::Decimal ? QChar('.') : QChar()));
      lastTab = std::max<qreal>(lastTab, t.position);
    }
    std::sort(tabs.begin(), tabs.end(),
              [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    opt.setTabs(tabs);
    tl.setTextOption(opt);

    para.top = y;
    y += f.spaceBefore;
    para.topBorderY = para.bottomBorderY = -1;
    para.left = frameX + f.leftIndent;
    para.right = std::max<qreal>(para.left, frameX + fullWidth - f.rightIndent);
    if (f.top.width > 0) {
      para.topBorderY = y + f.top.width / 2.0;
      y += f.top.width + f.top.space;
    }
    // Pictures stand on a line of their own above the paragraph's text, side by side, aligned
    // as the paragraph is.
    if (!para.pics.empty()) {
      qreal total = 0, tallest = 0;
      for (const Impl::Para::Pic& pic : para.pics) {
        total += pic.box.width();
        tallest = std::max(tallest, pic.box.height());
      }
      qreal x = para.left + f.firstIndent;
      if (f.align == rtf::Align::Right) x = para.right - total;
      else if (f.align == rtf::Align::Center) x = (para.left + para.right - total) / 2;
      x = std::max<qreal>(x, para.frame ? frameX : 0);
      for (Impl::Para::Pic& pic : para.pics) {
        pic.box.moveTopLeft(QPointF(x, y + tallest - pic.box.height()));
        x += pic.box.width();
      }
      y += tallest;
    }
    const bool pictureOnly = !para.pics.empty() && para.text.isEmpty();
    tl.beginLayout();
    bool firstLine = true;
    // Guards against a damaged paragraph of thousands of lines one character wide.
    constexpr qreal kMinWidth = 144;
    for (; !pictureOnly;) {
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      qreal x = frameX + f.leftIndent + (firstLine ? f.firstIndent : 0);
      qreal w = frameX + fullWidth - x - f.rightIndent;
      // A tab stop beyond the right indent still holds (the long collector form puts its date
      // at a right tab past \ri): the line reaches as far as the last tab stop, within the width.
      if (lastTab > x + w) w = std::min(lastTab, width) - x;
      // Beside a frame the line keeps clear of it, tab stops and all.
      if (!para.frame && y < frameBottom) {
        w = std::min(w, width - reserved - (frameLeft ? 0 : x));
        if (frameLeft) x += reserved;
      }
      w = std::max(w, kMinWidth);
      line.setLeadingIncluded(true);  // single spacing as word processors measure it
      line.setLineWidth(w);
      line.setPosition(QPointF(x, y));
      y += line.height();
      firstLine = false;
    }
    tl.endLayout();
    if (f.bottom.width > 0) {
      y += f.bottom.space;
      para.bottomBorderY = y + f.bottom.width / 2.0;
      y += f.bottom.width;
    }
    y += f.spaceAfter;
    para.height = y - para.top;
    if (para.frame) {
      frameBottom = y;
      reserved = std::min<qreal>(f.frameWidth, width) + f.frameGap;
      frameLeft = !f.frameRight;
      bottomMost = std::max(bottomMost, y);
      y = startY;
    }
    for (int i = 0; i < tl.lineCount(); ++i) {
      const QTextLine line = tl.lineAt(i);
      LineBox box;
      box.paragraph = static_cast<int>(pi);
      const QRectF nat = line.naturalTextRect();
      box.rect = QRectF(nat.x(), line.y(), nat.width(), line.height());
      box.baseline = line.y() + line.ascent();
      box.text = para.text.mid(line.textStart(), line.textLength());
      d.lines.push_back(std::move(box));
    }
  }
  d.height = std::max(y, bottomMost);
}

qreal RtfLayout::width() const { return d_->width; }
qreal RtfLayout::height() const { return d_->height; }
size_t RtfLayout::paragraphCount() const { return d_->paras.size(); }
const rtf::Paragraph& RtfLayout::paragraph(size_t i) const { return d_->paras.at(i).source; }
qreal RtfLayout::paragraphTop(size_t i) const { return d_->paras.at(i).top; }
qreal RtfLayout::paragraphHeight(size_t i) const { return d_->paras.at(i).height; }
const std::vector<LineBox>& RtfLayout::lines() const { return d_->lines; }
QString RtfLayout::paragraphText(size_t i) const { return d_->paras.at(i).text; }

rtf::CharFormat RtfLayout::formatAt(size_t paragraph, size_t position) const {
  const rtf::Paragraph& p = d_->paras.at(paragraph).source;
  size_t pos = 0;
  for (const rtf::Run& r : p.runs) {
    if (position < pos + r.text.size()) return r.format;
    pos += r.text.size();
  }
  return p.mark;
}

void RtfLayout::paint(QPainter& painter, QPointF topLeft) const {
  paintSlice(painter, topLeft, 0, std::max<qreal>(d_->height, 1));
}

void RtfLayout::paintSlice(QPainter& painter, QPointF topLeft, qreal fromY, qreal toY) const {
  const QPointF origin = topLeft - QPointF(0, fromY);
  for (const Impl::Para& para : d_->paras) {
    if (!para.layout || para.top + para.height < fromY || para.top > toY) continue;
    d_->drawParagraph(painter, para, origin, fromY, toY);
  }
}

}  // namespace vx::render
