// A report definition as the report engine uses it: bands with their objects, columns and
// paper, read from a FoxPro report table (".frx" with its ".frt" memo) by our table engine,
// and written back by it (the definitions shipped in print/ are made that way).
//
// The report table holds one record per object; record 1 (OBJTYPE 1) is the report itself:
// VPOS the number of columns, HPOS the left margin, WIDTH the column width (-1 or 0: the page
// width shared out), HEIGHT the spacing between columns, EXPR the printer settings
// ("ORIENTATION=0", "PAPERSIZE=9", one a line). Bands (OBJTYPE 9, OBJCODE the band kind) come in
// layout order with their height; every other object's VPOS counts from the top of the whole
// layout, in which the designer puts a separator of 2083.333 after each band, so an object
// belongs to the band whose stretch of the layout holds its VPOS. Every length is in 1/10,000
// inch (FRU). Only the WINDOWS platform's records are read: a FoxPro 2.x file may hold a DOS set
// in character cells beside it.
//
// Nothing in a definition is trusted: a record that cannot be read, an object outside every
// band, a length that is not a number or not a size any page could have, is left out with a
// notice naming the definition and the record, and the rest of the report is still shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx::print::report {

// A report definition that cannot be used at all, or an object of it that cannot be shown; the
// text names the definition and, where there is one, the object.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One inch in report units.
inline constexpr double kFruPerInch = 10000.0;
// What the designer leaves between two bands in the layout.
inline constexpr double kBandSeparator = kFruPerInch * 15 / 72;  // 2083.333...

enum class BandKind {
  Title = 0,
  PageHeader = 1,
  ColumnHeader = 2,
  GroupHeader = 3,
  Detail = 4,
  GroupFooter = 5,
  ColumnFooter = 6,
  PageFooter = 7,
  Summary = 8,
  DetailHeader = 9,
  DetailFooter = 10
};
const char* nameOf(BandKind kind);  // "title", "page header", ...

enum class ObjectKind { Label, Field, Line, Rectangle, Picture };
const char* nameOf(ObjectKind kind);  // "label", "field", ...

struct Font {
  std::string face = "Arial";
  double size = 10;  // points
  bool bold = false, italic = false, underline = false, strikeout = false;
};

struct Colour {
  int red = -1, green = -1, blue = -1;  // -1: the default (black pen, white fill)
  bool isDefault() const { return red < 0 || green < 0 || blue < 0; }
};

enum class Align { Left = 0, Right = 1, Centre = 2 };

struct ReportObject {
  ObjectKind kind = ObjectKind::Label;
  uint32_t record = 0;    // its record in the report table, for messages
  std::string name;       // NAME: a picture's file or a bound control's source
  std::string expr;       // a label's text (unquoted), a field's expression, a picture's file
  std::string printWhen;  // SUPEXPR: shown only when this is true (empty: always)
  double top = 0;         // from the top of its band
  double left = 0, height = 0, width = 0;
  Font font;
  Align align = Align::Left;
  bool stretch = false;     // "stretch with overflow": grows downwards to hold its text
  bool floats = false;      // moves down with the stretch of the objects above it
  bool transparent = true;  // MODE 1; 0 paints its fill behind it
  Colour pen, fill;
  int penSize = 0;      // points; 0 is a hairline
  int penPattern = 8;   // 0 none, 8 solid
  int fillPattern = 0;  // 0 none, 1 solid
  int curvature = 0;    // a rectangle's rounded corners (OFFSET)
  // What the object names, in the messages: "field 7 (FmtSciName())".
  std::string describe() const;

  // An object of `kind` with its text or expression, placed in its band (1/10,000 inch).
  static ReportObject at(ObjectKind kind, std::string expr, double top, double left, double width,
                         double height, Font font = {}) {
    ReportObject o;
    o.kind = kind;
    o.expr = std::move(expr);
    o.top = top;
    o.left = left;
    o.width = width;
    o.height = height;
    o.font = std::move(font);
    return o;
  }
};

struct Band {
  BandKind kind = BandKind::Detail;
  uint32_t record = 0;
  double height = 0;
  std::string expr;  // a group band's expression
  std::vector<ReportObject> objects;
};

// Windows paper numbers (DMPAPER_*): 1 Letter, 5 Legal, 9 A4; others read as Letter.
struct Paper {
  int size = 1;
  bool landscape = false;
  double width() const;  // FRU, in its orientation
  double height() const;
};

struct ReportDefinition {
  std::string name;  // the file name, for messages
  Paper paper;
  int columns = 1;
  double leftMargin = 0;
  double columnWidth = 0;  // 0: the page width shared out
  double columnSpacing = 0;
  Font font;                         // the report's own font (record 1)
  std::vector<Band> bands;           // in layout order
  std::vector<std::string> notices;  // what was left out, and why

  const Band* band(BandKind kind) const;  // the first band of that kind, or nothing
};

// Reads a report table. Throws ReportError when the file is not a table
// at all or holds no report record; everything smaller is a notice.
ReportDefinition readReportDefinition(const std::filesystem::path& frx);

// Writes `def` as a report table: the report record, the bands in their order with their
// objects placed as the designer places them, and the memo renamed to ".frt". Replaces the file.
void writeReportDefinition(const std::filesystem::path& frx, const ReportDefinition& def);

}  // namespace vx::print::report
