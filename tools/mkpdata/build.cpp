#include "mkpdata/build.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "data/label_layout.h"
#include "mkpdata/translit.h"
#include "print/print_selection.h"
#include "xbase/field.h"
#include "xbase/memvars.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace vx::mkpdata {

namespace {

using xbase::FieldSpec;
using xbase::Value;

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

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
  if (t.empty()) return std::nullopt;
  size_t i = t[0] == '-' ? 1 : 0;
  const size_t intStart = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t intDigits = i - intStart;
  size_t decimals = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++decimals;
  }
  if (i != t.size() || intDigits == 0) throw SourceError("not a number");
  if (static_cast<int>(decimals) > f.decimals)
    throw SourceError("more decimals than the field's " + std::to_string(f.decimals));
  const size_t shown = intStart + intDigits + (f.decimals > 0 ? 1 + f.decimals : 0);
  if (static_cast<int>(shown) > f.length)
    throw SourceError("does not fit N(" + std::to_string(f.length) + ")");
  double v = 0;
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
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' ||
      std::from_chars(t.data(), t.data() + 4, y).ptr != t.data() + 4 ||
      std::from_chars(t.data() + 5, t.data() + 7, m).ptr != t.data() + 7 ||
      std::from_chars(t.data() + 8, t.data() + 10, d).ptr != t.data() + 10 || m < 1 || m > 12 ||
      d < 1 || d > 31)
    throw SourceError("not a date (YYYY-MM-DD)");
  return xbase::Date::fromYmd(y, m, d);
}

// The value to store for one CSV cell, or nothing to leave the field blank.
std::optional<Value> cellValue(const FieldSpec& f, const std::string& text, int& transliterated) {
  switch (f.type) {
    case 'C':
    case 'M': {
      if (text.empty()) return std::nullopt;
      if (f.type == 'C' && text.find_first_of("\r\n") != std::string::npos)
        throw SourceError("line break in a character field");
      Text1252 t = toCp1252(f.type == 'M' ? crlf(text) : text);
      if (f.type == 'C') {
        // Trailing blanks are the padding anyway; anything longer would be cut.
        const size_t used = t.bytes.find_last_not_of(' ') + 1;
        if (static_cast<int>(used) > f.length)
          throw SourceError("longer than C(" + std::to_string(f.length) + ")");
      }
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
    default:
      throw SourceError(std::string("field type ") + f.type + " cannot be written from text");
  }
}

// Appends one record per CSV row; `columns[k]` is the field index of CSV column k.
Written fill(xbase::Table& table, const std::vector<FieldSpec>& specs, const std::vector<int>& columns,
             const CsvTable& csv, const std::string& sourceName, std::string file) {
  Written w{std::move(file), 0, 0};
  for (const CsvRow& row : csv.rows) {
    std::vector<std::pair<int, Value>> values;
    for (size_t k = 0; k < columns.size(); ++k) {
      try {
        if (auto v = cellValue(specs[columns[k]], row.fields[k], w.transliterated))
          values.emplace_back(columns[k], std::move(*v));
      } catch (const std::runtime_error& e) {
        throw SourceError(sourceName + ":" + std::to_string(row.line) + ": field " +
                          csv.header[k] + ": " + e.what());
      }
    }
    const uint32_t recno = table.appendBlank();
    if (!values.empty()) table.setMany(recno, values);
    ++w.records;
  }
  return w;
}

}  // namespace

Written writeTable(const TableLayout& layout, const CsvTable& csv, const std::string& sourceName,
                   const std::filesystem::path& dir) {
  std::vector<int> columns;
  bool same = csv.header.size() == layout.fields.size();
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
    if (seen[index]) throw SourceError(sourceName + ":1: " + name + " appears twice");
    seen[index] = true;
    columns.push_back(index);
  }
  auto table = xbase::Table::create(vxw, specs);
  return fill(*table, specs, columns, csv, sourceName, vxw.filename().string());
}

namespace {

// The 75 fields of a Visual FoxPro report table.
std::vector<FieldSpec> frxFields() {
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

void appendObject(xbase::Table& t, const Props& props) {
  // Numeric and logical fields hold 0 and false unless given, as the report designer writes.
  const Value zero(0), no(false);
  std::vector<const Value*> chosen(t.fields().size(), nullptr);
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (t.fields()[i].type == 'N') chosen[i] = &zero;
    if (t.fields()[i].type == 'L') chosen[i] = &no;
  }
  for (const auto& [name, v] : props) chosen[t.requireField(name)] = &v;
  std::vector<std::pair<int, Value>> values;
  for (size_t i = 0; i < chosen.size(); ++i)
    if (chosen[i]) values.emplace_back(static_cast<int>(i), *chosen[i]);
  t.setMany(t.appendBlank(), values);
}

}  // namespace

Written writeRichTextReport(const std::filesystem::path& frx) {
  auto t = xbase::Table::create(frx, frxFields());
  const Value win("WINDOWS");
  // Layout units are 1/10000 inch; the designer puts a 2083.333 separator after every band, so
  // the detail band starts at 2083.333 and its text object just below that.
  appendObject(*t, {{"PLATFORM", win}, {"OBJTYPE", 1}, {"OBJCODE", 53}, {"VPOS", 1.0},
                    {"WIDTH", -1.0}, {"FONTFACE", "Arial"}, {"FONTSIZE", 10}, {"RULER", 1},
                    {"GRID", true}, {"GRIDV", 12}, {"GRIDH", 12}, {"DOUBLE", true},
                    {"ADDALIAS", true}, {"RESOID", 1},
                    {"EXPR", "ORIENTATION=0\r\nPAPERSIZE=1\r\nCOLOR=2\r\n"}});
  appendObject(*t, {{"PLATFORM", win}, {"OBJTYPE", 9}, {"OBJCODE", 1}, {"HEIGHT", 0.0}});
  appendObject(*t, {{"PLATFORM", win}, {"OBJTYPE", 9}, {"OBJCODE", 4}, {"HEIGHT", 2500.0}});
  appendObject(*t, {{"PLATFORM", win}, {"OBJTYPE", 9}, {"OBJCODE", 7}, {"HEIGHT", 0.0}});
  appendObject(*t, {{"PLATFORM", win},
                    {"OBJTYPE", 5},
                    {"VPOS", 2500.0},
                    {"HPOS", 0.0},
                    {"HEIGHT", 1667.0},
                    {"WIDTH", 60000.0},
                    {"EXPR", "\"Labels of this configuration are written to RichText_File.rtf.\""},
                    {"FONTFACE", "Arial"},
                    {"FONTSIZE", 10},
                    {"MODE", 1},
                    {"PENRED", -1},
                    {"PENGREEN", -1},
                    {"PENBLUE", -1},
                    {"FILLRED", -1},
                    {"FILLGREEN", -1},
                    {"FILLBLUE", -1},
                    {"TOP", true},
                    {"SUPALWAYS", true},
                    {"SUPOVFLOW", true}});
  appendObject(*t, {{"PLATFORM", win}, {"OBJTYPE", 23}, {"VPOS", 16.0}, {"HPOS", 8.0},
                    {"HEIGHT", 12.0}, {"WIDTH", 10.0}, {"FONTFACE", "Arial"}, {"FONTSIZE", 10}});
  appendObject(*t, {{"PLATFORM", win},
                    {"OBJTYPE", 25},
                    {"NAME", "dataenvironment"},
                    {"EXPR", "Top = 0\r\nLeft = 0\r\nWidth = 0\r\nHeight = 0\r\n"
                             "DataSource = .NULL.\r\nName = \"Dataenvironment\"\r\n"}});
  Written w{frx.filename().string(), t->recordCount(), 0};
  // A report's memo file is its .frt, where the report engines look for it; the table engine
  // names every memo file .fpt.
  const std::optional<std::filesystem::path> memo = t->memoPath();
  t.reset();
  if (memo && memo->extension() != ".frt") {
    std::filesystem::path frt = frx;
    frt.replace_extension(".frt");
    std::filesystem::rename(*memo, frt);
  }
  return w;
}

}  // namespace vx::mkpdata

namespace vx::mkpdata {

Written writePrintSelection(const CsvTable& csv, const std::string& sourceName,
                            const std::map<std::string, uint32_t>& recordCounts,
                            const std::filesystem::path& mem) {
  if (csv.header != std::vector<std::string>{"table", "record"})
    throw SourceError(sourceName + ":1: the columns must be table,record");
  const auto& vars = print::layoutVariables();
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
    if (ec != std::errc() || end != text.data() + text.size() || n == 0)
      throw SourceError(where + "record " + text + " is not a record number");
    const auto count = recordCounts.find(row.fields[0]);
    if (count == recordCounts.end() || n > count->second)
      throw SourceError(where + row.fields[0] + " has no record " + text);
    chosen[i] = n;
  }
  std::vector<xbase::MemVar> out;
  for (size_t i = 0; i < vars.size(); ++i) {
    if (!chosen[i]) throw SourceError(sourceName + ": " + vars[i].alias + " is missing");
    xbase::MemVar v;
    v.name = vars[i].variable;
    v.value = Value(static_cast<double>(*chosen[i]));
    out.push_back(std::move(v));
  }
  xbase::writeMemFile(mem, out);
  return Written{mem.filename().string(), static_cast<uint32_t>(out.size()), 0};
}

}  // namespace vx::mkpdata
