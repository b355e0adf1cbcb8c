#include "interchange/import.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

#include "interchange/text.h"
#include "interchange/values.h"
#include "xbase/cp1252.h"
#include "xbase/dbf_header.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace vx::interchange {

namespace fsys = std::filesystem;
using xbase::Value;

namespace {

using Values = std::vector<std::pair<int, Value>>;

bool isSystemField(const xbase::FieldDef& f) { return f.type == '0' || (f.flags & 0x01) != 0; }

std::string recordsText(uint32_t n) { return std::to_string(n) + (n == 1 ? " record was" : " records were"); }

// A refusal before anything was appended.
void tellRefused(data::Services& services, const std::string& path, const std::string& why) {
  services.messages.tell("The file " + data::PathText(path) + " cannot be imported: " + why +
                             "\nNothing was appended to the open label file.",
                         kImportCaption, data::Icon::Error);
}

// The import appends all its records or none (Table::stageAppend): a stop leaves the label
// file as it was.
void tellStopped(data::Services& services, const std::string& where, const std::string& why) {
  services.messages.tell(
      "The import stopped at " + where + ": " + why + "\nNothing was appended to the open label file.",
      kImportCaption, data::Icon::Error);
}

// Stages with `stage`, then publishes; on a failure cuts the staged records away and fails
// with why it stopped; `appended` is what the label file received.
data::Outcome appendAll(xbase::Table& table, const std::function<void()>& stage, uint32_t& appended) {
  appended = 0;
  try {
    stage();
    appended = table.publishAppends();
  } catch (const std::exception& e) {
    try {
      table.abandonAppends();
    } catch (const std::exception&) {
      // The next opening cuts away what is left past the count.
    }
    return data::Outcome::failed(e.what());
  }
  return data::Outcome::done();
}

// After a publication whose index update failed: the records are in, the index is not.
void tellIndexProblem(data::Services& services, xbase::Table& table, ImportResult& r) {
  if (table.indexProblem().empty()) return;
  r.ok = false;
  r.message = "the index could not follow (" + table.indexProblem() +
              "); it is rebuilt when the label file is next opened";
  services.messages.tell(recordsText(r.appended) + " appended to the open label file, but " + r.message + ".",
                         kImportCaption, data::Icon::Warning);
}

// Reading the text format: the header's columns, then one set of values per data line.
class TextReader {
 public:
  TextReader(std::istream& in, const xbase::Table& labels, bool utf8)
      : in_(in), labels_(labels), utf8Chosen_(utf8) {}

  // Reads the byte order mark and the header. Returns why the file cannot be read, if it cannot.
  std::optional<std::string> start(ImportResult& r) {
    in_.clear();
    in_.seekg(0);
    line_ = 0;
    utf8_ = utf8Chosen_;
    std::streambuf* sb = in_.rdbuf();
    const int c0 = sb->sgetc();
    if (c0 == 0xEF) {
      char bom[3] = {0, 0, 0};
      sb->sgetn(bom, 3);
      if (static_cast<unsigned char>(bom[1]) != 0xBB || static_cast<unsigned char>(bom[2]) != 0xBF) {
        in_.clear();
        in_.seekg(0);
      } else {
        utf8_ = true;
      }
    } else if (c0 == 0xFF || c0 == 0xFE) {
      char bom[2] = {0, 0};
      sb->sgetn(bom, 2);
      const unsigned char b1 = static_cast<unsigned char>(bom[1]);
      if ((c0 == 0xFF && b1 == 0xFE) || (c0 == 0xFE && b1 == 0xFF))
        return "it is Unicode (UTF-16) text. Save it as tab-delimited text in the Windows (ANSI) "
               "encoding and import that file.";
      in_.clear();
      in_.seekg(0);
    }
    std::string header;
    if (!headerLine(header))
      return "its first line, which should name the fields, is longer than " +
             std::to_string(kHeaderLimit / 1024) + " KB: that is no header line of field names.";
    if (auto why = clean(header, r)) return why;
    columns_.clear();
    r.columnsMatched = 0;
    r.ignoredColumns.clear();
    for (std::string_view raw : SplitTabbed(header)) {
      const std::string name = HeaderName(raw);
      int field = name.empty() ? -1 : labels_.fieldIndex(ImportFieldName(name));
      if (field >= 0 && isSystemField(labels_.fields()[static_cast<size_t>(field)])) field = -1;
      columns_.push_back(field);
      if (field >= 0) ++r.columnsMatched;
      else if (!name.empty()) r.ignoredColumns.push_back(name);
    }
    return {};
  }

  bool atEnd() const { return in_.rdbuf()->sgetc() == std::char_traits<char>::eof(); }
  uint64_t lineNumber() const { return line_; }

  // The next line, as 1252 text with control characters made blanks. Returns why it cannot be
  // read, if it cannot.
  std::optional<std::string> next(std::string& line, ImportResult& r) {
    line = FLineRead(in_, &line_);
    return clean(line, r);
  }

 private:
  // A header line names at most a few hundred fields; one of many megabytes is some other
  // file, and splitting it into names would cost seconds and gigabytes for nothing.
  static constexpr size_t kHeaderLimit = 64 * 1024;

  // The first line as FLineRead reads it, unless it is longer than kHeaderLimit: false then,
  // with the rest of it left unread.
  bool headerLine(std::string& line) {
    using Traits = std::char_traits<char>;
    line.clear();
    std::streambuf* sb = in_.rdbuf();
    Traits::int_type c = sb->sbumpc();
    while (c == '\r' || c == '\n') {
      if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
      ++line_;
      c = sb->sbumpc();
    }
    while (c != Traits::eof() && c != '\r' && c != '\n') {
      if (line.size() == kHeaderLimit) return false;
      line.push_back(Traits::to_char_type(c));
      c = sb->sbumpc();
    }
    if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
    ++line_;
    return true;
  }

  std::optional<std::string> clean(std::string& line, ImportResult& r) {
    if (line.find('\0') != std::string::npos)
      return "it is not a text file (line " + std::to_string(line_) +
             " holds a NUL byte). Save the sheet as tab-delimited text and import that file.";
    if (utf8_) {
      std::string bad;
      std::optional<std::string> t = xbase::cp1252::fromUtf8(line, &bad);
      if (!t)
        return "line " + std::to_string(line_) + " holds " +
               (bad.empty() ? std::string("bytes that are not UTF-8") : "the character " + bad) +
               ", which Windows-1252 text cannot hold.";
      line = std::move(*t);
    }
    for (char& c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 32 && c != '\t') {
        c = ' ';
        ++r.controlCharacters;
      }
    }
    return {};
  }

 public:
  // The values of a data line; false for a line of nothing but blanks and TABs. `fitting`: only
  // the values that may not fit their fields (the numbers of fixed width), for the check.
  bool values(std::string_view line, Values& out, bool fitting = false) const {
    out.clear();
    if (line.find_first_not_of(" \t") == std::string_view::npos) return false;
    std::vector<std::string_view> raw = SplitTabbed(line);
    const size_t n = std::min(raw.size(), columns_.size());
    for (size_t i = 0; i < n; ++i) {
      const int field = columns_[i];
      if (field < 0) continue;
      if (fitting) {
        const char type = labels_.fields()[static_cast<size_t>(field)].type;
        if (type != 'N' && type != 'F') continue;
      }
      std::string v = ImportValueText(raw[i]);
      if (v.empty()) continue;
      Value val = valueFromText(labels_.fields()[static_cast<size_t>(field)], v);
      if (val.isNull()) continue;
      // A field named by two columns takes the later value that is not empty.
      auto same = std::find_if(out.begin(), out.end(), [&](const auto& fv) { return fv.first == field; });
      if (same != out.end()) same->second = std::move(val);
      else out.emplace_back(field, std::move(val));
    }
    return true;
  }

  // Why the values cannot be stored, naming line and field, if they cannot.
  std::optional<std::string> problem(const Values& vals) const {
    for (const auto& [field, v] : vals)
      if (auto p = fitProblem(labels_.fields()[static_cast<size_t>(field)], v))
        return "line " + std::to_string(line_) + ": " + *p;
    return {};
  }

 private:
  std::istream& in_;
  const xbase::Table& labels_;
  std::vector<int> columns_;
  uint64_t line_ = 0;
  bool utf8Chosen_ = false;  // UTF-8 with or without the byte order mark
  bool utf8_ = false;
};

}  // namespace

std::string FLineRead(std::istream& file, uint64_t* lineNumber) {
  using Traits = std::char_traits<char>;
  std::string line;
  std::streambuf* sb = file.rdbuf();
  if (!sb) return line;
  uint64_t ended = lineNumber ? *lineNumber : 0;
  Traits::int_type c = sb->sbumpc();
  while (c == '\r' || c == '\n') {
    if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
    ++ended;
    c = sb->sbumpc();
  }
  while (c != Traits::eof() && c != '\r' && c != '\n') {
    line.push_back(Traits::to_char_type(c));
    c = sb->sbumpc();
  }
  // The LF of a CR LF goes with its CR, so that the pair counts as one line end.
  if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
  if (lineNumber) *lineNumber = ended + 1;
  return line;
}

std::vector<std::string_view> SplitTabbed(std::string_view line) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  for (;;) {
    const size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) {
      // After the last TAB, an empty piece is no piece.
      if (pos < line.size() || out.empty()) out.push_back(line.substr(pos));
      break;
    }
    out.push_back(line.substr(pos, tab - pos));
    pos = tab + 1;
  }
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

std::string HeaderName(std::string_view raw) { return text::removeChars(text::trimView(raw), "\""); }

std::string ImportFieldName(const std::string& header) {
  // A sheet made from a Darwin Core Archive, or for one, names the catalogue number by its
  // term.
  if (xbase::cp1252::upper(header) == "CATALOGNUMBER") return "catalogno";
  return header;
}

std::string ImportValueText(std::string_view raw) {
  std::string_view v = text::trimView(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
    return text::replaceAll(v.substr(1, v.size() - 2), "\"\"", "\"");
  return std::string(v);
}

std::string ImportStatusText(uint32_t count) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10u", static_cast<unsigned>(count));
  return std::string(buf) + " records imported. " + std::string(10, ' ');
}

ImportResult vximport(const std::string& pathIn, const std::string& /*name*/, xbase::WorkAreas& areas,
                      data::Services& services, TextEncoding encoding) {
  ImportResult r;
  const std::string path = text::trim(pathIn);
  r.file = path;
  std::error_code ec;
  if (!fsys::is_regular_file(xbase::pathFromUtf8(path), ec)) {
    r.message = kImportNotFound;
    services.messages.tell(kImportNotFound, "", data::Icon::Error);
    return r;
  }
  std::ifstream file(xbase::pathFromUtf8(path), std::ios::binary);
  if (!file) {
    r.message = kImportCannotOpen;
    services.messages.tell(kImportCannotOpen, "", data::Icon::Error);
    return r;
  }
  xbase::WorkArea& labels = areas.get("labels");
  TextReader reader(file, labels.table(), encoding == TextEncoding::Utf8);
  std::string line;
  Values vals;

  // First the whole file is read and checked; nothing is appended before it has passed.
  auto refuse = [&](const std::string& why) {
    r.message = why;
    tellRefused(services, path, why);
    return r;
  };
  if (auto why = reader.start(r)) return refuse(*why);
  while (!reader.atEnd()) {
    if (auto why = reader.next(line, r)) return refuse(*why);
    if (!reader.values(line, vals, /*fitting=*/true)) continue;
    if (auto why = reader.problem(vals)) return refuse(*why);
  }
  if (file.bad()) return refuse("the file cannot be read to its end");

  // Then the records are appended.
  ImportResult counts;  // the second reading counts again from the start
  reader.start(counts);
  xbase::Table& table = labels.table();
  const data::Outcome appended = appendAll(
      table,
      [&] {
        while (!reader.atEnd()) {
          if (auto why = reader.next(line, counts)) throw std::runtime_error(*why);
          if (!reader.values(line, vals)) {
            // The empty line that trailing line ends leave at the end of the file is no line.
            if (!line.empty()) ++r.skipped;
            continue;
          }
          ++r.read;
          table.stageAppend(vals);
          services.status.showStatus(ImportStatusText(table.stagedCount()));
        }
      },
      r.appended);
  static_cast<data::Outcome&>(r) = appended;
  if (!r.ok) tellStopped(services, "line " + std::to_string(reader.lineNumber()), r.message);
  else tellIndexProblem(services, table, r);
  if (r.appended != 0) labels.go(table.recordCount());
  r.controlCharacters = counts.controlCharacters;
  return r;
}

ImportResult ImportLabelFile(const std::string& path, xbase::WorkAreas& areas, data::Services& services) {
  ImportResult r;
  r.file = path;
  xbase::WorkArea& labels = areas.get("labels");
  const xbase::Table& target = labels.table();
  std::unique_ptr<xbase::Table> source;
  try {
    source = xbase::Table::open(xbase::pathFromUtf8(path), /*readOnly=*/true);
  } catch (const std::exception& e) {
    r.message = e.what();
    tellRefused(services, path, r.message);
    return r;
  }

  struct Pair {
    int from, to;
  };
  std::vector<Pair> pairs;
  for (size_t t = 0; t < target.fields().size(); ++t) {
    const xbase::FieldDef& f = target.fields()[t];
    if (isSystemField(f)) continue;
    const int s = source->fieldIndex(f.name);
    if (s < 0 || isSystemField(source->fields()[static_cast<size_t>(s)])) continue;
    pairs.push_back({s, static_cast<int>(t)});
  }
  r.columnsMatched = static_cast<uint32_t>(pairs.size());
  for (const xbase::FieldDef& f : source->fields())
    if (!isSystemField(f) && target.fieldIndex(f.name) < 0) r.ignoredColumns.push_back(f.name);

  // What can make a record fail: a memo that cannot be read, a number too wide for its
  // field. Texts, logicals and dates always convert.
  std::vector<Pair> failing;
  for (const Pair& p : pairs) {
    const char to = target.fields()[static_cast<size_t>(p.to)].type;
    if (xbase::isMemoField(source->fields()[static_cast<size_t>(p.from)]) || to == 'N' || to == 'F')
      failing.push_back(p);
  }
  auto convert = [&](const xbase::Record& rec, const std::vector<Pair>& which, Values& out) {
    out.clear();
    for (const Pair& p : which) {
      const xbase::FieldDef& to = target.fields()[static_cast<size_t>(p.to)];
      Value v = rec.field(p.from);
      // A text going into a text field stays as it is: no copy of it is made.
      if (!(v.isChar() && (to.type == 'C' || to.type == 'M'))) v = convertValue(to, v);
      if (v.isNull()) continue;
      if (auto why = fitProblem(to, v))
        throw std::runtime_error("record " + std::to_string(rec.recno()) + ": " + *why);
      out.emplace_back(p.to, std::move(v));
    }
  };

  // Every record is checked before the first is appended; the check converts only the fields
  // that can fail, the append all of them.
  const uint32_t count = source->recordCount();
  Values vals;
  try {
    for (uint32_t recno = 1; recno <= count; ++recno) convert(source->record(recno), failing, vals);
  } catch (const std::exception& e) {
    r.message = e.what();
    tellRefused(services, path, r.message);
    return r;
  }

  uint32_t at = 0;
  xbase::Table& table = labels.table();
  const data::Outcome appended = appendAll(
      table,
      [&] {
        for (at = 1; at <= count; ++at) {
          xbase::Record rec = source->record(at);
          ++r.read;
          convert(rec, pairs, vals);
          table.stageAppend(vals, rec.deleted());
        }
      },
      r.appended);
  static_cast<data::Outcome&>(r) = appended;
  if (!r.ok) tellStopped(services, "record " + std::to_string(at), r.message);
  else tellIndexProblem(services, table, r);
  if (r.appended != 0) labels.go(table.recordCount());
  return r;
}

ImportResult Import(ImportFormat format, const std::string& path, const std::string& MnVelloxFile,
                    xbase::WorkAreas& areas, data::Services& services, TextEncoding encoding) {
  if (format == ImportFormat::LabelFile) return ImportLabelFile(path, areas, services);
  return vximport(path, MnVelloxFile, areas, services, encoding);
}

}  // namespace vx::interchange
