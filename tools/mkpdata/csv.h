// RFC 4180 CSV, as the table sources under pdata/ are written: one header line, fields
// separated by commas, a field that holds a comma, a quote or a line break enclosed in double
// quotes with its quotes doubled. Lines end in LF or CR LF. The reader is strict: a quote
// inside an unquoted field, text after a closing quote, an unterminated quote or a row with
// the wrong number of fields is an error naming the file and line, because a silently
// misread row would end up in an installed table.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::mkpdata {

class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CsvRow {
  int line = 0;                     // line of the file on which the row starts (1-based)
  std::vector<std::string> fields;  // as written, quotes removed; line breaks kept as in the file
};

struct CsvTable {
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
};

// `name` is used in messages only ("pdata/titles.csv:4: ...").
CsvTable parseCsv(std::string_view text, const std::string& name);
CsvTable readCsvFile(const std::string& path);

}  // namespace vx::mkpdata
