/*
 * Parses CSV in one forward scan over the bytes. readCsvFile loads a file and hands its text to
 * parseCsv, which first gathers records of whatever width, then takes the first as the header and
 * holds the others to its field count. Errors are thrown as CsvError, so a caller gets a complete
 * table or none.
 */
#include "mkpdata/csv.h"

#include <fstream>
#include <sstream>

namespace vx::mkpdata {

namespace {

[[noreturn]] void fail(const std::string& name, int line, const std::string& problem) {
  throw CsvError(name + ":" + std::to_string(line) + ": " + problem);
}

}  // namespace

CsvTable parseCsv(std::string_view text, const std::string& name) {
  // A byte order mark left in place would become part of the first header name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<CsvRow> records;
  size_t i = 0;
  int line = 1;
  const size_t n = text.size();
  while (i < n) {
    CsvRow row;
    row.line = line;
    for (;;) {  // one field per pass
      std::string field;
      if (i < n && text[i] == '"') {
        // The line counter advances inside a quoted field, so an unclosed quote is reported where
        // it opened, not at the end of the text.
        const int openedAt = line;
        ++i;
        for (;;) {
          if (i >= n) fail(name, openedAt, "quoted field is not closed");
          const char c = text[i++];
          if (c == '"') {
            // A doubled quote stands for one: "a""b" in quotes yields a"b.
            if (i < n && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          fail(name, line, "text after the closing quote of a field");
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') fail(name, line, "quote inside an unquoted field");
          field += text[i++];
        }
      }
      row.fields.push_back(std::move(field));
      // A comma promises another field even at the end of the text, so "a," gives two fields, the
      // second empty.
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      // End of the record: LF, CR LF, or the end of the text.
      if (i < n && text[i] == '\r') {
        ++i;
        if (i >= n || text[i] != '\n') fail(name, line, "carriage return without line feed");
      }
      if (i < n && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    records.push_back(std::move(row));
  }

  // Blank lines after the last row are an editor's habit, not rows.
  while (records.size() > 1 && records.back().fields.size() == 1 && records.back().fields[0].empty())
    records.pop_back();
  // Only empty text arrives here without records, because the trimming above keeps the first one.
  if (records.empty()) fail(name, 1, "no header line");
  CsvTable t;
  t.header = std::move(records.front().fields);
  for (size_t r = 1; r < records.size(); ++r) {
    // A blank line between rows counts as one empty field, so it fails here unless the header has
    // a single column.
    if (records[r].fields.size() != t.header.size())
      fail(name, records[r].line,
           std::to_string(records[r].fields.size()) + " fields where the header has " +
               std::to_string(t.header.size()));
    t.rows.push_back(std::move(records[r]));
  }
  return t;
}

CsvTable readCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CsvError(path + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return parseCsv(s.str(), path);
}

}  // namespace vx::mkpdata
