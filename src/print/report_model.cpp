/*
 * Turns a report definition table into a ReportDefinition and writes one back as such a table.
 * Reading goes over the records once, filling the page settings and the bands and holding the
 * drawable objects aside; a second pass then puts each object into a band by its vertical
 * position. Writing runs the same arithmetic backwards, so both directions must agree on the band
 * separator, the type numbers and the font style bits. A table without a usable report record ends
 * in a ReportError, while an unreadable record or field adds a notice and reading goes on.
 */
#include "print/report_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "print/rtf.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace vx::print::report {

namespace fs = std::filesystem;
using xbase::Value;

// The return after the switch serves a value cast from a number that matches no enumerator, so a
// notice can still be worded.
const char* nameOf(BandKind kind) {
  switch (kind) {
    case BandKind::Title: return "title";
    case BandKind::PageHeader: return "page header";
    case BandKind::ColumnHeader: return "column header";
    case BandKind::GroupHeader: return "group header";
    case BandKind::Detail: return "detail";
    case BandKind::GroupFooter: return "group footer";
    case BandKind::ColumnFooter: return "column footer";
    case BandKind::PageFooter: return "page footer";
    case BandKind::Summary: return "summary";
    case BandKind::DetailHeader: return "detail header";
    case BandKind::DetailFooter: return "detail footer";
  }
  return "band";
}

const char* nameOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Label: return "label";
    case ObjectKind::Field: return "field";
    case ObjectKind::Line: return "line";
    case ObjectKind::Rectangle: return "rectangle";
    case ObjectKind::Picture: return "picture";
  }
  return "object";
}

// Names the object for notices by kind and record number, then by its text: a picture shows its
// name if it has one, others their expression. Lines and rectangles show the number alone. A text
// of 45 bytes appears as its first 40 followed by "...".
std::string ReportObject::describe() const {
  std::string what = std::string(nameOf(kind)) + " " + std::to_string(record);
  const std::string& shown = kind == ObjectKind::Picture && !name.empty() ? name : expr;
  if (!shown.empty() && kind != ObjectKind::Line && kind != ObjectKind::Rectangle) {
    std::string cut = shown.size() > 40 ? shown.substr(0, 40) + "..." : shown;
    what += " (" + cut + ")";
  }
  return what;
}

// Sizes are in inches until the final factor. Size 9 is 210 by 297 mm, size 5 is 8.5 by 14 inches,
// and any other number counts as 8.5 by 11. Landscape swaps the sides, so size 5 becomes 14 inches
// wide. height() repeats the same table, and a new size has to be added to both.
double Paper::width() const {
  const double w = size == 9 ? 8.2677 : 8.5, h = size == 9 ? 11.6929 : size == 5 ? 14.0 : 11.0;
  return (landscape ? h : w) * kFruPerInch;
}

double Paper::height() const {
  const double w = size == 9 ? 8.2677 : 8.5, h = size == 9 ? 11.6929 : size == 5 ? 14.0 : 11.0;
  return (landscape ? w : h) * kFruPerInch;
}

// Gives the first band of that kind in stored order, or null if there is none. The pointer leads
// into the bands vector, so adding or removing bands can invalidate it.
const Band* ReportDefinition::band(BandKind kind) const {
  for (const Band& b : bands)
    if (b.kind == kind) return &b;
  return nullptr;
}

namespace {

// No page is larger than this (a 100-inch roll); a length past it is damage, not a layout.
constexpr double kMostFru = 100 * kFruPerInch;

// One record's fields by name, each read on its own so that one damaged memo costs that value
// only.
class Row {
 public:
  // Keeps references to the table and the problem list, so both must outlive the row.
  Row(const xbase::Table& t, uint32_t recno, std::vector<std::string>& problems)
      : t_(t), recno_(recno), problems_(problems) {}

  // A missing field, an unreadable one and one of another type all come back as an empty string;
  // the caller cannot tell them apart here.
  std::string text(const char* name) const {
    std::optional<Value> v = get(name);
    return v && v->isChar() ? v->str() : std::string();
  }
  // The fallback also replaces NaN and infinities, so callers can clamp and compare the result
  // without checking for them.
  double number(const char* name, double otherwise = 0) const {
    std::optional<Value> v = get(name);
    if (!v || !v->isNum() || !std::isfinite(v->num())) return otherwise;
    return v->num();
  }
  bool logical(const char* name) const {
    std::optional<Value> v = get(name);
    return v && v->isLogical() && v->logical();
  }

 private:
  // A field the table does not have is passed over silently, while a read that throws is recorded
  // as a problem. Reading the same damaged field twice would record it twice, which is why values
  // used more than once are kept in locals by the caller.
  std::optional<Value> get(const char* name) const {
    const int f = t_.fieldIndex(name);
    if (f < 0) return std::nullopt;
    try {
      return t_.get(recno_, f);
    } catch (const std::exception& e) {
      problems_.push_back("record " + std::to_string(recno_) + ": " + name + " cannot be read (" + e.what() +
                          ")");
      return std::nullopt;
    }
  }
  const xbase::Table& t_;
  uint32_t recno_;
  std::vector<std::string>& problems_;
};

// A label's EXPR is a quoted literal, or several joined by "+" in older files; CR or CR LF in it
// start a new line.
std::string labelText(std::string_view expr) {
  // Blanks go first, then line ends left after the last literal; line breaks inside the quotes are
  // not touched here.
  std::string s = trim(expr);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  std::string out;
  size_t i = 0;
  bool any = false;
  while (i < s.size()) {
    const char q = s[i];
    if (q == '"' || q == '\'' || q == '[') {
      // The literal ends at the matching delimiter, so the other kind of quote may stand inside
      // it: "it's" keeps its apostrophe. The parts are joined without anything between them, so
      // "Page" + ' no' gives Page no.
      const char close = q == '[' ? ']' : q;
      const size_t end = s.find(close, i + 1);
      // An unclosed literal ends the scan; parts already gathered are kept.
      if (end == std::string::npos) break;
      out += s.substr(i + 1, end - i - 1);
      any = true;
      i = end + 1;
    } else {
      ++i;  // blanks and the "+" between parts
    }
  }
  // Without a complete literal the expression itself becomes the label's text. The flag is tested
  // rather than an empty result, so that a label of "" stays empty instead of showing its quotes.
  if (!any) out = s;
  // The pair must be replaced before the single CR, or each CR LF would turn into two line breaks.
  return replaceAll(replaceAll(out, "\r\n", "\n"), "\r", "\n");
}

// Face and size fall back on the given font when blank or outside 1 to 400. The style does not: it
// is taken from the record, and a missing FONTSTYLE means plain text even if the fallback font is
// bold.
Font fontOf(const Row& r, const Font& otherwise) {
  Font f = otherwise;
  const std::string face = trim(r.text("FONTFACE"));
  if (!face.empty()) f.face = face;
  const double size = r.number("FONTSIZE");
  if (size >= 1 && size <= 400) f.size = size;
  // Clamping before the cast keeps the bits meaningful. A style of 3 is bold and italic, 132 is
  // underline and strikeout; styleOf builds the same number.
  const int style = static_cast<int>(std::clamp(r.number("FONTSTYLE"), 0.0, 255.0));
  f.bold = style & 1;
  f.italic = style & 2;
  f.underline = style & 4;
  f.strikeout = style & 128;
  return f;
}

// Each part is judged by itself: a missing value or one outside 0 to 255 becomes -1, and the other
// two keep theirs.
Colour colourOf(const Row& r, const char* red, const char* green, const char* blue) {
  auto part = [&](const char* n) {
    const double v = r.number(n, -1);
    return v < 0 || v > 255 ? -1 : static_cast<int>(v);
  };
  return Colour{part(red), part(green), part(blue)};
}

// The printer settings text of the report record: "NAME=value" lines.
std::map<std::string, std::string> settingsOf(const std::string& text) {
  // Splitting at either CR or LF makes an empty line out of each CR LF pair, which is dropped for
  // having no "=". Names are put in upper case for the lookup, only the first "=" divides, and a
  // repeated name keeps its last value.
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(i, end - i);
    const size_t eq = line.find('=');
    if (eq != std::string::npos)
      out[xbase::cp1252::upper(trim(line.substr(0, eq)))] = trim(line.substr(eq + 1));
    i = end + 1;
  }
  return out;
}

// Negative values pass, because a position may lie slightly outside; callers test the sign
// themselves where a size is meant.
bool usable(double v) { return std::isfinite(v) && v >= -kMostFru && v <= kMostFru; }

}  // namespace

// Throws ReportError if the table cannot be opened, lacks one of the three basic fields or holds
// no report record. Notices gathered before such a throw are lost with the definition.
ReportDefinition readReportDefinition(const fs::path& frx) {
  ReportDefinition def;
  def.name = xbase::pathToUtf8(frx.filename());
  std::unique_ptr<xbase::Table> t;
  try {
    t = xbase::Table::open(frx, /*readOnly=*/true);
  } catch (const std::exception& e) {
    throw ReportError("The report definition " + def.name + " cannot be read: " + e.what());
  }
  if (t->fieldIndex("OBJTYPE") < 0 || t->fieldIndex("VPOS") < 0 || t->fieldIndex("EXPR") < 0)
    throw ReportError("The report definition " + def.name +
                      " is no report table: it has no OBJTYPE, VPOS or EXPR field.");

  std::vector<std::string> problems;
  auto notice = [&](const std::string& text) { def.notices.push_back(def.name + ": " + text); };
  bool haveHeader = false;
  // An object waits here with its position in the whole layout, since its band's record may come
  // later in the table and a ReportObject holds only the distance from its band's top.
  struct Pending {
    ReportObject object;
    double vpos;
  };
  std::vector<Pending> objects;
  for (uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
    bool deleted = false;
    try {
      deleted = t->isDeleted(recno);
    } catch (const std::exception& e) {
      notice("record " + std::to_string(recno) + " cannot be read (" + e.what() + ") and is left out");
      continue;
    }
    if (deleted) continue;
    Row r(*t, recno, problems);
    const std::string platform = xbase::cp1252::upper(trim(r.text("PLATFORM")));
    // A blank platform is accepted as Windows; records marked for another platform are skipped.
    if (!platform.empty() && platform != "WINDOWS") continue;
    const int type = static_cast<int>(r.number("OBJTYPE", -1));
    const int code = static_cast<int>(r.number("OBJCODE", -1));
    const double vpos = r.number("VPOS"), hpos = r.number("HPOS");
    const double height = r.number("HEIGHT"), width = r.number("WIDTH");
    // In the report record the position fields carry page settings: VPOS the number of columns,
    // HPOS the left margin, WIDTH the column width and HEIGHT the gap between columns. The first
    // such record counts and later ones are ignored.
    if (type == 1) {
      if (haveHeader) continue;
      haveHeader = true;
      def.columns = vpos >= 1 && vpos <= 50 ? static_cast<int>(vpos) : 1;
      def.leftMargin = usable(hpos) && hpos > 0 ? hpos : 0;
      def.columnWidth = usable(width) && width > 0 ? width : 0;
      def.columnSpacing = usable(height) && height > 0 ? height : 0;
      // Objects read after this point fall back on this font, so the record's place in the table
      // matters. The writer puts it first.
      def.font = fontOf(r, def.font);
      const auto settings = settingsOf(r.text("EXPR"));
      if (auto it = settings.find("PAPERSIZE"); it != settings.end()) {
        const int n = std::atoi(it->second.c_str());
        // Text that is no number gives 0 from atoi and so ends up as size 1, as does any size
        // other than 5 and 9.
        def.paper.size = n == 9 || n == 5 ? n : 1;
      }
      if (auto it = settings.find("ORIENTATION"); it != settings.end())
        def.paper.landscape = it->second == "1";
      continue;
    }
    if (type == 9) {
      // This check must stay ahead of the cast to BandKind. It also catches a missing OBJCODE,
      // which reads as -1.
      if (code < 0 || code > 10) {
        notice("band " + std::to_string(recno) + " is of no kind known (" + std::to_string(code) +
               ") and is left out");
        continue;
      }
      Band b;
      b.kind = static_cast<BandKind>(code);
      b.record = recno;
      // A damaged height becomes 0, but the band is kept and still takes up its separator when
      // objects are placed. Bands are stored in record order, which is taken as their order from
      // top to bottom.
      b.height = usable(height) && height > 0 ? height : 0;
      b.expr = trim(r.text("EXPR"));
      def.bands.push_back(std::move(b));
      continue;
    }
    ReportObject o;
    switch (type) {
      case 5: o.kind = ObjectKind::Label; break;
      case 6: o.kind = ObjectKind::Line; break;
      case 7: o.kind = ObjectKind::Rectangle; break;
      case 8: o.kind = ObjectKind::Field; break;
      case 17: o.kind = ObjectKind::Picture; break;
      default: continue;  // comments, variables, the data environment, fonts: nothing to draw
    }
    o.record = recno;
    // Positions may be negative, sizes may not. Zero sizes pass, and a missing field counts as 0.
    if (!usable(vpos) || !usable(hpos) || !usable(height) || !usable(width) || height < 0 || width < 0) {
      notice(std::string(nameOf(o.kind)) + " " + std::to_string(recno) +
             " has no position or size a page could hold and is left out");
      continue;
    }
    o.left = hpos;
    o.height = height;
    o.width = width;
    o.name = trim(r.text("NAME"));
    o.expr = r.text("EXPR");
    o.expr = o.kind == ObjectKind::Label ? labelText(o.expr) : trim(o.expr);
    if (o.kind == ObjectKind::Picture && o.expr.empty()) o.expr = o.name;
    o.printWhen = trim(r.text("SUPEXPR"));
    o.font = fontOf(r, def.font);
    // OFFSET has two meanings: the corner curvature of a rectangle, and for other kinds the
    // alignment, where 1 is right, 2 is centre and the rest is left.
    const int offset = static_cast<int>(std::clamp(r.number("OFFSET"), 0.0, 1000.0));
    if (o.kind == ObjectKind::Rectangle) o.curvature = offset;
    else o.align = offset == 1 ? Align::Right : offset == 2 ? Align::Centre : Align::Left;
    o.stretch = r.logical("STRETCH");
    o.floats = r.logical("FLOAT");
    o.transparent = r.number("MODE") != 0;
    o.pen = colourOf(r, "PENRED", "PENGREEN", "PENBLUE");
    o.fill = colourOf(r, "FILLRED", "FILLGREEN", "FILLBLUE");
    o.penSize = static_cast<int>(std::clamp(r.number("PENSIZE"), 0.0, 72.0));
    // A missing or unreadable PENPAT counts as 8, unlike FILLPAT, which falls back on 0.
    o.penPattern = static_cast<int>(std::clamp(r.number("PENPAT", 8), 0.0, 8.0));
    o.fillPattern = static_cast<int>(std::clamp(r.number("FILLPAT"), 0.0, 8.0));
    objects.push_back({std::move(o), vpos});
  }
  // Field problems are turned into notices once all records are read, so they follow the notices
  // about whole records and bands.
  for (const std::string& p : problems) notice(p);
  if (!haveHeader)
    throw ReportError("The report definition " + def.name +
                      " has no report record (object type 1): it is damaged.");
  if (def.bands.empty()) notice("it has no bands, so nothing of it can be printed");

  // Objects into the band whose stretch of the layout holds their top. The designer stores
  // heights and positions rounded, so an object a few units above a band's first line (inside
  // the separator bar above it, where no object can be) is at that band's top.
  constexpr double kSlack = 5;
  // Walks down the bands with start as the top of the current one, each band being followed by a
  // separator bar. With bands 1000 and 2000 high and a bar of S, an object at 1000 + S + 300 lands
  // in the second band with a top of 300.
  for (Pending& p : objects) {
    double start = 0;
    Band* into = nullptr;
    for (Band& b : def.bands) {
      // Each band's range ends where the next one begins, so the ranges neither overlap nor leave
      // a gap. An object in the bar below a band belongs to that band, except in the bar's last 5
      // units. Only the object's top decides; it may reach past the band's end.
      if (p.vpos >= start - kSlack && p.vpos < start + b.height + kBandSeparator - kSlack) {
        into = &b;
        break;
      }
      start += b.height + kBandSeparator;
    }
    if (!into) {
      notice(p.object.describe() + " lies in no band and is left out");
      continue;
    }
    // The slack can put an object up to 5 units above its band, which would give a negative top;
    // it is set to 0 instead.
    p.object.top = std::max(0.0, p.vpos - start);
    into->objects.push_back(std::move(p.object));
  }
  return def;
}

namespace {

// The 75 fields of a Visual FoxPro report table.
std::vector<xbase::FieldSpec> frxFields() {
  return {
      {"PLATFORM", 'C', 8},   {"UNIQUEID", 'C', 10},  {"TIMESTAMP", 'N', 10}, {"OBJTYPE", 'N', 2},
      {"OBJCODE", 'N', 3},    {"NAME", 'M', 4},       {"EXPR", 'M', 4},       {"VPOS", 'N', 9, 3},
      {"HPOS", 'N', 9, 3},    {"HEIGHT", 'N', 9, 3},  {"WIDTH", 'N', 9, 3},   {"STYLE", 'M', 4},
      {"PICTURE", 'M', 4},    {"ORDER", 'M', 4},      {"UNIQUE", 'L', 1},     {"COMMENT", 'M', 4},
      {"ENVIRON", 'L', 1},    {"BOXCHAR", 'C', 1},    {"FILLCHAR", 'C', 1},   {"TAG", 'M', 4},
      {"TAG2", 'M', 4},       {"PENRED", 'N', 5},     {"PENGREEN", 'N', 5},   {"PENBLUE", 'N', 5},
      {"FILLRED", 'N', 5},    {"FILLGREEN", 'N', 5},  {"FILLBLUE", 'N', 5},   {"PENSIZE", 'N', 5},
      {"PENPAT", 'N', 5},     {"FILLPAT", 'N', 5},    {"FONTFACE", 'M', 4},   {"FONTSTYLE", 'N', 3},
      {"FONTSIZE", 'N', 3},   {"MODE", 'N', 3},       {"RULER", 'N', 1},      {"RULERLINES", 'N', 1},
      {"GRID", 'L', 1},       {"GRIDV", 'N', 2},      {"GRIDH", 'N', 2},      {"FLOAT", 'L', 1},
      {"STRETCH", 'L', 1},    {"STRETCHTOP", 'L', 1}, {"TOP", 'L', 1},        {"BOTTOM", 'L', 1},
      {"SUPTYPE", 'N', 1},    {"SUPREST", 'N', 1},    {"NOREPEAT", 'L', 1},   {"RESETRPT", 'N', 2},
      {"PAGEBREAK", 'L', 1},  {"COLBREAK", 'L', 1},   {"RESETPAGE", 'L', 1},  {"GENERAL", 'N', 3},
      {"SPACING", 'N', 3},    {"DOUBLE", 'L', 1},     {"SWAPHEADER", 'L', 1}, {"SWAPFOOTER", 'L', 1},
      {"EJECTBEFOR", 'L', 1}, {"EJECTAFTER", 'L', 1}, {"PLAIN", 'L', 1},      {"SUMMARY", 'L', 1},
      {"ADDALIAS", 'L', 1},   {"OFFSET", 'N', 3},     {"TOPMARGIN", 'N', 3},  {"BOTMARGIN", 'N', 3},
      {"TOTALTYPE", 'N', 2},  {"RESETTOTAL", 'N', 2}, {"RESOID", 'N', 3},     {"CURPOS", 'L', 1},
      {"SUPALWAYS", 'L', 1},  {"SUPOVFLOW", 'L', 1},  {"SUPRPCOL", 'N', 1},   {"SUPGROUP", 'N', 2},
      {"SUPVALCHNG", 'L', 1}, {"SUPEXPR", 'M', 4},    {"USER", 'M', 4},
  };
}

using Props = std::vector<std::pair<std::string, Value>>;

// Adds one record with the given values. Other numeric and logical fields get the defaults, and
// fields of other types that are not named stay as appendBlank left them.
void appendObject(xbase::Table& t, const Props& props) {
  // Numeric and logical fields hold 0 and false unless given, as the report designer writes.
  const Value zero(0), no(false);
  // Holds pointers to the defaults or into props, none of which may go away before the values are
  // copied below.
  std::vector<const Value*> chosen(t.fields().size(), nullptr);
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (t.fields()[i].type == 'N') chosen[i] = &zero;
    if (t.fields()[i].type == 'L') chosen[i] = &no;
  }
  // Runs after the defaults so that given values replace them; if a name occurs twice, the later
  // one wins.
  for (const auto& [name, v] : props) chosen[static_cast<size_t>(t.requireField(name))] = &v;
  std::vector<std::pair<int, Value>> values;
  for (size_t i = 0; i < chosen.size(); ++i)
    if (chosen[i]) values.emplace_back(static_cast<int>(i), *chosen[i]);
  t.setMany(t.appendBlank(), values);
}

// Must match the type switch in readReportDefinition, which skips an object whose number it does
// not list, such as the 0 returned here for an unknown kind.
int objTypeOf(ObjectKind k) {
  switch (k) {
    case ObjectKind::Label: return 5;
    case ObjectKind::Line: return 6;
    case ObjectKind::Rectangle: return 7;
    case ObjectKind::Field: return 8;
    case ObjectKind::Picture: return 17;
  }
  return 0;
}

// The inverse of the bit tests in fontOf: bold and underline give 5.
int styleOf(const Font& f) {
  return (f.bold ? 1 : 0) + (f.italic ? 2 : 0) + (f.underline ? 4 : 0) + (f.strikeout ? 128 : 0);
}

}  // namespace

// Writes the report record, then the bands, then the objects. The definition's notices are not
// stored.
void writeReportDefinition(const fs::path& frx, const ReportDefinition& def) {
  auto t = xbase::Table::create(frx, frxFields());
  const Value win("WINDOWS");
  const std::string settings = "ORIENTATION=" + std::string(def.paper.landscape ? "1" : "0") +
                               "\r\nPAPERSIZE=" + std::to_string(def.paper.size) + "\r\nCOLOR=2\r\n";
  // The position fields carry the page settings in the same places where the reader looks for
  // them. A column width that is not set is written as -1, which the reader turns back into 0.
  appendObject(*t, {{"PLATFORM", win},
                    {"OBJTYPE", 1},
                    {"OBJCODE", 53},
                    {"VPOS", Value(double(def.columns))},
                    {"HPOS", def.leftMargin},
                    {"WIDTH", def.columnWidth > 0 ? def.columnWidth : -1.0},
                    {"HEIGHT", def.columnSpacing},
                    {"FONTFACE", def.font.face},
                    {"FONTSIZE", def.font.size},
                    {"FONTSTYLE", styleOf(def.font)},
                    {"RULER", 1},
                    {"GRID", true},
                    {"GRIDV", 12},
                    {"GRIDH", 12},
                    {"DOUBLE", true},
                    {"ADDALIAS", true},
                    {"RESOID", 1},
                    {"EXPR", settings}});
  for (const Band& b : def.bands)
    appendObject(*t, {{"PLATFORM", win},
                      {"OBJTYPE", 9},
                      {"OBJCODE", static_cast<int>(b.kind)},
                      {"HEIGHT", b.height},
                      {"EXPR", b.expr}});
  // Rebuilds each band's top with the same step as the reader, so that start plus the object's top
  // is its position in the whole layout. Changing the step on one side alone would move objects
  // into other bands.
  double start = 0;
  for (const Band& b : def.bands) {
    for (const ReportObject& o : b.objects) {
      std::string expr = o.expr;
      // Line breaks are stored as CR, which labelText turns back into "\n" on reading.
      if (o.kind == ObjectKind::Label) expr = "\"" + replaceAll(o.expr, "\n", "\r") + "\"";
      // OFFSET again holds curvature or alignment. The alignment is written as the enumerator's
      // number, so Align must keep right at 1 and centre at 2 for the reader. TOP is the opposite
      // of FLOAT.
      Props p{{"PLATFORM", win},
              {"OBJTYPE", objTypeOf(o.kind)},
              {"OBJCODE", o.kind == ObjectKind::Rectangle ? 4 : 0},
              {"VPOS", start + o.top},
              {"HPOS", o.left},
              {"HEIGHT", o.height},
              {"WIDTH", o.width},
              {"EXPR", expr},
              {"NAME", o.name},
              {"SUPEXPR", o.printWhen},
              {"FONTFACE", o.font.face},
              {"FONTSIZE", o.font.size},
              {"FONTSTYLE", styleOf(o.font)},
              {"MODE", o.transparent ? 1 : 0},
              {"PENRED", o.pen.red},
              {"PENGREEN", o.pen.green},
              {"PENBLUE", o.pen.blue},
              {"FILLRED", o.fill.red},
              {"FILLGREEN", o.fill.green},
              {"FILLBLUE", o.fill.blue},
              {"PENSIZE", o.penSize},
              {"PENPAT", o.penPattern},
              {"FILLPAT", o.fillPattern},
              {"OFFSET", o.kind == ObjectKind::Rectangle ? o.curvature : static_cast<int>(o.align)},
              {"STRETCH", o.stretch},
              {"FLOAT", o.floats},
              {"TOP", !o.floats},
              {"FILLCHAR", std::string(o.kind == ObjectKind::Field ? "C" : " ")}};
      appendObject(*t, p);
    }
    start += b.height + kBandSeparator;
  }
  // The reader passes over this record, since type 25 is not among the kinds it draws.
  appendObject(*t, {{"PLATFORM", win},
                    {"OBJTYPE", 25},
                    {"NAME", "dataenvironment"},
                    {"EXPR",
                     "Top = 0\r\nLeft = 0\r\nWidth = 0\r\nHeight = 0\r\n"
                     "DataSource = .NULL.\r\nName = \"Dataenvironment\"\r\n"}});
  // A report's memo file is its .frt, where the report engines look for it.
  const std::optional<fs::path> memo = t->memoPath();
  // The path is copied out first because the table is gone after this. Letting go of the table
  // comes before the rename, as Windows may refuse to rename a file that is still open.
  t.reset();
  if (memo && memo->extension() != ".frt") {
    fs::path frt = frx;
    frt.replace_extension(".frt");
    fs::rename(*memo, frt);
  }
}

}  // namespace vx::print::report
