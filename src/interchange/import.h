// The import screen vximport's work: records appended to the open label file from another label
// file (fields matched by name) or from tab-delimited text whose first line names the fields.
//
// The text format: Windows-1252; a line ends at a CR or an LF, and CR LF pairs and empty lines
// are passed over; the first line that is not empty names the columns (names trimmed, double
// quotes removed, matched to the label fields without regard to case; other columns are
// ignored); every further line is one record. Values are trimmed; a value in double quotes
// loses them, and doubled quotes inside become single. An empty value after the last TAB of a
// line is no value.
//
// Nothing is appended until the whole file has been read and every value checked: a file that
// is no text (NUL bytes, as in a file saved as "Unicode text"), a number too wide for its field
// or a record that cannot be read stops the import with a message and leaves the label file as
// it was. Control characters other than TAB are stored as blanks. A file that begins with the
// UTF-8 byte order mark (a spreadsheet's "Unicode" text) is read as UTF-8 and converted, and
// so is every file when UTF-8 is chosen (with or without the mark); a character that
// Windows-1252 cannot hold stops it too. The records are appended all or none
// (Table::stageAppend): should writing fail part-way (disk full), the label file is as it was
// and the message says that nothing was appended.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "data/outcome.h"
#include "data/services.h"
#include "interchange/file_choice.h"
#include "xbase/workarea.h"

namespace vx::interchange {

inline constexpr const char* kImportNotFound = "Tab delimited file could not be found!";
inline constexpr const char* kImportCannotOpen = "Tab delimited file could not be found.";

// The next line of the file without its line end, passing over any line ends that come first;
// at the end of the file what has been read, possibly "". `lineNumber`, when given, counts the
// lines of the file (CR LF, CR and LF each end one) and is left at the number of the line
// returned.
std::string FLineRead(std::istream& file, uint64_t* lineNumber = nullptr);

// A line cut at its TABs; an empty piece after the last TAB is no piece.
std::vector<std::string_view> SplitTabbed(std::string_view line);
// A header name as it is matched: trimmed, every double quote removed.
std::string HeaderName(std::string_view raw);
// The label field a header name imports into: the name itself, or the field a Darwin Core
// term stands for ("catalogNumber" is catalogno).
std::string ImportFieldName(const std::string& header);
// A value as it is stored: trimmed; a quoted value loses its outer quotes and its doubled
// quotes become single.
std::string ImportValueText(std::string_view raw);
// "         7 records imported.           ": the status after each record.
std::string ImportStatusText(uint32_t count);

// `ok`: the records were appended; else `message` says why not (also when they are in but
// their index could not follow).
struct ImportResult : data::Outcome {
  uint32_t read = 0;  // records read: data lines, or records of the label file
  uint32_t appended = 0;
  uint32_t skipped = 0;                     // lines of nothing but blanks and TABs
  uint32_t columnsMatched = 0;              // header names (or fields) that are label fields
  std::vector<std::string> ignoredColumns;  // header names that are not
  uint32_t controlCharacters = 0;           // control characters stored as blanks
  std::string file;
};

// vximport(file, name): appends the records of the text file to `labels`. `name` (the active
// file's base name) is not otherwise used. A file that does not exist or cannot be opened is
// told in a box ("... could not be found!" / "... could not be found.") and nothing happens.
ImportResult vximport(const std::string& path, const std::string& name, xbase::WorkAreas& areas,
                      data::Services& services, TextEncoding encoding = TextEncoding::Windows1252);

// Every record of the label file at `path` appended to `labels`: fields matched by name, a field
// the open file lacks dropped, a field the chosen file lacks left blank, texts cut to the open
// file's widths. Records marked deleted are appended with their mark, so that nothing the user
// has not purged is lost and nothing purged comes back.
ImportResult ImportLabelFile(const std::string& path, xbase::WorkAreas& areas, data::Services& services);

// The screen's Import button.
ImportResult Import(ImportFormat format, const std::string& path, const std::string& MnVelloxFile,
                    xbase::WorkAreas& areas, data::Services& services,
                    TextEncoding encoding = TextEncoding::Windows1252);

}  // namespace vx::interchange
