/*
 * Turns parsed CSV input into xbase tables, a memory-variable file and report definitions. The
 * table writers first map CSV columns to field indexes, then share one row loop that converts cell
 * text by field type and appends records. The report writers take no CSV: they build a definition
 * in memory, write it, then reopen the result to count its records. Input that breaks a rule
 * raises SourceError, and the CSV writers put the source name in front, with the line where there
 * is one. Each writer returns the file name, a record or variable count and the number of
 * transliterated cells.
 */
#include "mkpdata/build.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "data/label_layout.h"
#include "mkpdata/translit.h"
#include "print/print_selection.h"
#include "print/report_model.h"
#include "xbase/field.h"
#include "xbase/memvars.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace vx::mkpdata {

namespace {

using xbase::FieldSpec;
using xbase::Value;

// Only A to Z change; other bytes pass through whatever the locale, so header and logical-value
// comparisons ignore case for ASCII letters alone.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Strips spaces only. A tab or line break stays in the text and makes the number, logical and date
// parsers reject it.
std::string trimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Memo texts keep their line breaks as CR LF, whatever the source file used.
std::string crlf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += "\r\n";
      // Skips the LF of an existing CR LF so that it counts as one break; a lone CR still becomes
      // a full CR LF.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

// A number as the field shows it: digits with an optional sign and at most the field's
// decimals, in at most its width. Anything else would be stored as asterisks or rounded.
std::optional<double> parseNumber(const std::string& text, const FieldSpec& f) {
  const std::string t = trimBlanks(text);
  // A blank cell is no error: the field is left blank, which differs from storing 0.
  if (t.empty()) return std::nullopt;
  size_t i = t[0] == '-' ? 1 : 0;
  // Also the width of the sign: 1 after a minus, otherwise 0. A plus sign isn't consumed, so it
  // fails the digit check below.
  const size_t intStart = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t intDigits = i - intStart;
  size_t decimals = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++decimals;
  }
  // At least one digit must stand before the point, so "0.5" passes and ".5" doesn't. Exponents
  // and trailing text fail because the scan stops before the end.
  if (i != t.size() || intDigits == 0) throw SourceError("not a number");
  if (static_cast<int>(decimals) > f.decimals)
    throw SourceError("more decimals than the field's " + std::to_string(f.decimals));
  // Width counts the decimals the field will show, not those typed. In a field of length 6 with 2
  // decimals, "-12.5" needs 1 + 2 + 3 = 6 and fits, while "-123.5" needs 7 and is refused.
  const size_t shown = intStart + intDigits + (f.decimals > 0 ? 1 + f.decimals : 0);
  if (static_cast<int>(shown) > f.length)
    throw SourceError("does not fit N(" + std::to_string(f.length) + ")");
  double v = 0;
  // from_chars ignores the locale, so the point is the decimal separator on any machine.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) throw SourceError("not a number");
  return v;
}

std::optional<bool> parseLogical(const std::string& text) {
  const std::string t = lowerAscii(trimBlanks(text));
  if (t.empty()) return std::nullopt;
  if (t == "t" || t == "y" || t == ".t.") return true;
  if (t == "f" || t == "n" || t == ".f.") return false;
  throw SourceError("not a logical value (T or F)");
}

std::optional<xbase::Date> parseDate(const std::string& text) {
  const std::string t = trimBlanks(text);
  if (t.empty()) return std::nullopt;
  int y = 0, m = 0, d = 0;
  // The length and dash tests come first, which keeps the fixed offsets below inside the text.
  // Comparing each end pointer makes every part use its full width, so "2024-1-005" is refused.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' ||
      std::from_chars(t.data(), t.data() + 4, y).ptr != t.data() + 4 ||
      std::from_chars(t.data() + 5, t.data() + 7, m).ptr != t.data() + 7 ||
      std::from_chars(t.data() + 8, t.data() + 10, d).ptr != t.data() + 10 || m < 1 || m > 12 || d < 1 ||
      d > 31)
    throw SourceError("not a date (YYYY-MM-DD)");
  return xbase::Date::fromYmd(y, m, d);
}

// The value to store for one CSV cell, or nothing to leave the field blank.
std::optional<Value> cellValue(const FieldSpec& f, const std::string& text, int& transliterated) {
  switch (f.type) {
    case 'C':
    case 'M': {
      // Tests the untrimmed text: a cell of blanks goes on as a value, unlike in the number,
      // logical and date cases.
      if (text.empty()) return std::nullopt;
      if (f.type == 'C' && text.find_first_of("\r\n") != std::string::npos)
        throw SourceError("line break in a character field");
      // Converted before measuring, because the field length counts stored bytes, not the bytes of
      // the CSV text.
      Text1252 t = toCp1252(f.type == 'M' ? crlf(text) : text);
      if (f.type == 'C') {
        // Trailing blanks are the padding anyway; anything longer would be cut.
        const size_t used = t.bytes.find_last_not_of(' ') + 1;
        // When the text is all blanks, find_last_not_of gives npos and the + 1 above wraps to 0,
        // so such a cell always fits.
        if (static_cast<int>(used) > f.length)
          throw SourceError("longer than C(" + std::to_string(f.length) + ")");
      }
      // Counts cells, not characters: a cell with several replaced characters adds one.
      if (t.transliterated) ++transliterated;
      return Value(std::move(t.bytes));
    }
    case 'N':
    case 'F':
      if (auto v = parseNumber(text, f)) return Value(*v);
      return std::nullopt;
    case 'L':
      if (auto v = parseLogical(text)) return Value(*v);
      return std::nullopt;
    case 'D':
      if (auto v = parseDate(text)) return Value(*v);
      return std::nullopt;
    default: throw SourceError(std::string("field type ") + f.type + " cannot be written from text");
  }
}

// Appends one record per CSV row; `columns[k]` is the field index of CSV column k.
Written fill(xbase::Table& table, const std::vector<FieldSpec>& specs, const std::vector<int>& columns,
             const CsvTable& csv, const std::string& sourceName, std::string file) {
  Written w{std::move(file), 0, 0};
  // Each row must have at least as many fields as there are columns; the indexing below doesn't
  // check.
  for (const CsvRow& row : csv.rows) {
    std::vector<std::pair<int, Value>> values;
    for (size_t k = 0; k < columns.size(); ++k) {
      try {
        if (auto v = cellValue(specs[columns[k]], row.fields[k], w.transliterated))
          values.emplace_back(columns[k], std::move(*v));
      } catch (const std::runtime_error& e) {
        // The cell parsers know neither file nor line, so their message is wrapped here with
        // source, row line and CSV header name.
        throw SourceError(sourceName + ":" + std::to_string(row.line) + ": field " + csv.header[k] + ": " +
                          e.what());
      }
    }
    // Appended only after the whole row has converted, so a bad cell adds no record for its own
    // row. Rows before it are already in the table.
    const uint32_t recno = table.appendBlank();
    // A row with no values still keeps its blank record, so record numbers follow the CSV rows.
    if (!values.empty()) table.setMany(recno, values);
    ++w.records;
  }
  return w;
}

}  // namespace

// Requires the complete field list in layout order, ignoring ASCII case. The header is checked
// before the table is created, so a wrong one stops the run without touching the target file.
Written writeTable(const TableLayout& layout, const CsvTable& csv, const std::string& sourceName,
                   const std::filesystem::path& dir) {
  std::vector<int> columns;
  bool same = csv.header.size() == layout.fields.size();
  // The loop ends at the first mismatch and may leave the mapping short, but that case throws
  // below before it is used. Equal sizes are established first, which keeps csv.header[k] in
  // range.
  for (size_t k = 0; same && k < layout.fields.size(); ++k) {
    same = lowerAscii(csv.header[k]) == lowerAscii(layout.fields[k].name);
    columns.push_back(static_cast<int>(k));
  }
  if (!same) {
    std::string expected;
    for (const auto& f : layout.fields) expected += (expected.empty() ? "" : ",") + f.name;
    throw SourceError(sourceName + ":1: the header must be the fields of " + layout.file +
                      " in order: " + expected);
  }
  auto table = xbase::Table::create(dir / layout.file, layout.fields);
  return fill(*table, layout.fields, columns, csv, sourceName, layout.file);
}

// Unlike writeTable, accepts a subset of the fields in any order; fields without a column stay
// blank in every record.
Written writeSampleLabels(const CsvTable& csv, const std::string& sourceName,
                          const std::filesystem::path& vxw) {
  const std::vector<FieldSpec>& specs = data::labelFields();
  std::vector<int> columns;
  std::vector<bool> seen(specs.size(), false);
  for (const std::string& name : csv.header) {
    int index = -1;
    for (size_t i = 0; i < specs.size(); ++i)
      if (lowerAscii(specs[i].name) == lowerAscii(name)) index = static_cast<int>(i);
    if (index < 0) throw SourceError(sourceName + ":1: " + name + " is not a label field");
    // Tracked by field index, so two spellings that differ only in case count as the same column.
    // Otherwise one record would get two values for a field.
    if (seen[index]) throw SourceError(sourceName + ":1: " + name + " appears twice");
    seen[index] = true;
    columns.push_back(index);
  }
  auto table = xbase::Table::create(vxw, specs);
  return fill(*table, specs, columns, csv, sourceName, vxw.filename().string());
}

namespace {

namespace rp = print::report;

rp::ReportObject textObject(rp::ObjectKind kind, std::string expr, double top, double left, double width,
                            double height, rp::Font font) {
  return rp::ReportObject::at(kind, std::move(expr), top, left, width, height, std::move(font));
}

rp::Font arial(double size, bool bold = false) {
  rp::Font f;
  f.face = "Arial";
  f.size = size;
  f.bold = bold;
  return f;
}

// Counts the records by reopening the finished report as a table, so it must run after
// writeReportDefinition. Report text isn't transliterated here, hence the 0.
Written written(const std::filesystem::path& frx) {
  auto t = xbase::Table::open(frx, /*readOnly=*/true);
  return Written{frx.filename().string(), t->recordCount(), 0};
}

}  // namespace

Written writeRichTextReport(const std::filesystem::path& frx) {
  rp::ReportDefinition def;
  def.font = arial(10);
  def.bands = {{rp::BandKind::PageHeader, 0, 0, "", {}},
               {rp::BandKind::Detail, 0, 2500, "", {}},
               {rp::BandKind::PageFooter, 0, 0, "", {}}};
  def.bands[1].objects.push_back(textObject(rp::ObjectKind::Label,
                                            "Labels of this configuration are written to RichText_File.rtf.",
                                            0, 0, 60000, 1667, arial(10)));
  rp::writeReportDefinition(frx, def);
  return written(frx);
}

Written writeLabelReport(const std::filesystem::path& frx, int paperSize) {
  // Two columns as in RichText_File.rtf: half an inch from every edge (a quarter of it is the
  // printable margin the engine keeps), a quarter of an inch between the columns, each label
  // followed by 80 twips of space.
  rp::ReportDefinition def;
  def.font = arial(10);
  def.paper.size = paperSize;
  def.columns = 2;
  def.leftMargin = 2500;
  def.columnSpacing = 2500;
  const double area = def.paper.width() - 2 * 2500;
  // Takes off the remaining left and right quarter inches and the column gap, then halves the
  // rest. For paper 85000 wide, area is 80000 and each column (80000 - 7500) / 2 = 36250. Rounding
  // down keeps both columns within the area.
  def.columnWidth = std::floor((area - def.leftMargin - 2500 - def.columnSpacing) / 2);
  // A twip is 1/1440 inch. At 10000 units to the inch, as the quarter inch of 2500 implies, the
  // gap is about 555.6 and the detail band rounds up to 1556.
  const double gap = 80.0 / 1440 * rp::kFruPerInch;
  def.bands = {{rp::BandKind::PageHeader, 0, 0, "", {}},
               {rp::BandKind::Detail, 0, std::ceil(1000 + gap), "", {}},
               {rp::BandKind::PageFooter, 0, 0, "", {}}};
  rp::ReportObject label;
  label.kind = rp::ObjectKind::Picture;
  label.name = "vxwinprint.label";
  label.expr = "vxwinprint.label";
  label.width = def.columnWidth;
  // Shorter than the detail band by the gap, which leaves the space below each label.
  label.height = 1000;
  label.stretch = true;
  def.bands[1].objects.push_back(label);
  rp::writeReportDefinition(frx, def);
  return written(frx);
}

Written writeListReport(const std::filesystem::path& frx) {
  // One line a label: family, name, locality, collector and number, under captions repeated
  // on every page.
  rp::ReportDefinition def;
  def.font = arial(8);
  def.paper.size = 1;
  struct Column {
    const char* caption;
    const char* expr;
    double width;
  };
  // Widths are column pitches and add up to 79000. In the last expression the outer ALLTRIM drops
  // the blank left by an empty first or last name, and the number brings its own blank only if
  // present: "A", "B", "12" gives "A B 12".
  const Column columns[] = {
      {"Family", "families.family", 13000},
      {"Name", "FmtSciName(\"N\")", 23000},
      {"Locality", "NoCRLF(ALLTRIM(locality))", 25000},
      {"Collector and number",
       "ALLTRIM(ALLTRIM(coll_first)+\" \"+ALLTRIM(coll_last))+IIF(EMPTY(collno),\"\",\" \"+ALLTRIM(collno))",
       18000},
  };
  // The header stacks without overlap: title to 2200, captions from 2600 to 3900, rule from 4000
  // to 4100. Moving one of them means checking the others and the band height.
  rp::Band header{rp::BandKind::PageHeader, 0, 4200, "", {}};
  header.objects.push_back(
      textObject(rp::ObjectKind::Label, "Label list", 0, 0, 40000, 2200, arial(12, true)));
  rp::Band detail{rp::BandKind::Detail, 0, 1600, "", {}};
  // Running left edge shared by caption and field, so both line up: 0, 13000, 36000, 61000. The
  // 300 taken off each width keeps neighbouring texts apart.
  double left = 0;
  for (const Column& c : columns) {
    header.objects.push_back(
        textObject(rp::ObjectKind::Label, c.caption, 2600, left, c.width - 300, 1300, arial(8, true)));
    detail.objects.push_back(
        textObject(rp::ObjectKind::Field, c.expr, 200, left, c.width - 300, 1300, arial(8)));
    left += c.width;
  }
  rp::ReportObject rule;
  rule.kind = rp::ObjectKind::Line;
  rule.top = 4000;
  // After the loop this is the sum of all column widths, so the rule spans the whole list.
  rule.width = left;
  rule.height = 100;
  header.objects.push_back(rule);
  def.bands = {header, detail, {rp::BandKind::PageFooter, 0, 0, "", {}}};
  rp::writeReportDefinition(frx, def);
  return written(frx);
}

}  // namespace vx::mkpdata

namespace vx::mkpdata {

// Needs exactly one row for every layout variable, in any order. The file is written only after
// all rows have passed, so bad input never replaces an existing one.
Written writePrintSelection(const CsvTable& csv, const std::string& sourceName,
                            const std::map<std::string, uint32_t>& recordCounts,
                            const std::filesystem::path& mem) {
  if (csv.header != std::vector<std::string>{"table", "record"})
    throw SourceError(sourceName + ":1: the columns must be table,record");
  const auto& vars = print::layoutVariables();
  // Parallel to vars: an empty entry means no row has named that table yet, which serves both the
  // duplicate test and the final completeness test.
  std::vector<std::optional<uint32_t>> chosen(vars.size());
  for (const CsvRow& row : csv.rows) {
    const std::string where = sourceName + ":" + std::to_string(row.line) + ": ";
    size_t i = 0;
    while (i < vars.size() && row.fields[0] != vars[i].alias) ++i;
    if (i == vars.size()) throw SourceError(where + row.fields[0] + " is not a print-layout table");
    if (chosen[i]) throw SourceError(where + row.fields[0] + " appears twice");
    uint32_t n = 0;
    const std::string& text = row.fields[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Refuses empty text, signs, trailing characters and values beyond 32 bits. Zero is refused
    // too, since record numbers start at 1.
    if (ec != std::errc() || end != text.data() + text.size() || n == 0)
      throw SourceError(where + "record " + text + " is not a record number");
    const auto count = recordCounts.find(row.fields[0]);
    // The count is itself a valid record number: with 5 records, 5 passes and 6 doesn't. A table
    // absent from recordCounts is treated as having no such record.
    if (count == recordCounts.end() || n > count->second)
      throw SourceError(where + row.fields[0] + " has no record " + text);
    chosen[i] = n;
  }
  std::vector<xbase::MemVar> out;
  // Output follows the order of the layout variables, not of the CSV rows.
  for (size_t i = 0; i < vars.size(); ++i) {
    if (!chosen[i]) throw SourceError(sourceName + ": " + vars[i].alias + " is missing");
    xbase::MemVar v;
    v.name = vars[i].variable;
    // A double holds any 32-bit record number exactly.
    v.value = Value(static_cast<double>(*chosen[i]));
    out.push_back(std::move(v));
  }
  xbase::writeMemFile(mem, out);
  return Written{mem.filename().string(), static_cast<uint32_t>(out.size()), 0};
}

}  // namespace vx::mkpdata
