#include "interchange/export.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "data/label_file.h"
#include "data/label_layout.h"
#include "interchange/text.h"
#include "interchange/values.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/file_lock.h"
#include "xbase/number_format.h"

namespace vx::interchange {

namespace fsys = std::filesystem;

namespace {

constexpr const char* kNameParts[] = {"gnmodif", "genus",      "spmodif", "species", "authority", "rank1",
                                      "infra1",  "infra1auth", "rank2",   "infra2",  "infra2auth"};

// A value that goes into one column: no TAB and no line end may stay in it.
void appendColumn(std::string& out, std::string_view s) {
  for (char c : s) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
}

// What appendStripped does with each byte: keeps it; writes one blank for a run of blanks and
// line ends; drops it (the style markers); or keeps a TAB (a blank when tabsAsBlanks).
enum StripClass : uint8_t { kKeep, kBlankRun, kDrop, kTab };
constexpr std::array<uint8_t, 256> kStripClass = [] {
  std::array<uint8_t, 256> a{};
  a[' '] = a['\r'] = a['\n'] = kBlankRun;
  a['~'] = a['^'] = a[0x7F] = kDrop;
  a['\t'] = kTab;
  return a;
}();

bool isLineEnd(char c) { return kStripClass[static_cast<uint8_t>(c)] == kBlankRun; }

// StripFormats of `s` appended to `out` in one pass, TABs as blanks when `tabsAsBlanks`. A line
// end, however written, becomes one blank, and blank runs collapse, so the steps of
// StripFormats come to: blanks and line ends trimmed at both ends and each run of them written
// as one blank, then the style markers dropped (after the collapsing: a marker between two
// blanks leaves both).
void appendStripped(std::string& out, std::string_view s, bool tabsAsBlanks) {
  size_t b = 0, e = s.size();
  // Character fields are mostly padding: it goes 32 blanks at a time, then eight.
  static constexpr char kBlanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (e - b >= 32 && std::memcmp(s.data() + e - 32, kBlanks, 32) == 0) e -= 32;
  while (e - b >= 8 && std::memcmp(s.data() + e - 8, kBlanks, 8) == 0) e -= 8;
  while (e > b && isLineEnd(s[e - 1])) --e;
  while (b < e && isLineEnd(s[b])) ++b;
  if (b == e) return;
  // Written through a pointer into room made beforehand: the text never grows.
  const size_t start = out.size();
  out.resize(start + (e - b));
  char* w = out.data() + start;
  const char tab = tabsAsBlanks ? ' ' : '\t';
  bool afterBlank = false;
  for (size_t i = b; i < e; ++i) {
    const char c = s[i];
    switch (kStripClass[static_cast<uint8_t>(c)]) {
      case kKeep:
        *w++ = c;
        afterBlank = false;
        break;
      case kBlankRun:
        if (!afterBlank) *w++ = ' ';
        afterBlank = true;
        break;
      case kDrop: afterBlank = false; break;
      default:
        *w++ = tab;
        afterBlank = false;
        break;
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

// A text column of the full format. The import takes a value in double quotes for a quoted
// one and drops the quotes; a value that itself begins and ends with a quote is therefore
// written quoted, its quotes doubled, so that it comes back as it was.
void appendTextColumn(std::string& out, std::string_view s) {
  const size_t start = out.size();
  appendStripped(out, s, true);
  const std::string_view t = text::trimView(std::string_view(out).substr(start));  // as the import reads it
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    const std::string quoted = '"' + text::replaceAll(t, "\"", "\"\"") + '"';
    out.resize(start);
    out += quoted;
  }
}

bool isSystemField(const xbase::FieldDef& f) { return f.type == '0' || (f.flags & 0x01) != 0; }

std::string fieldText(const xbase::Record& rec, int i) {
  if (i < 0) return {};
  xbase::Value v = rec.field(i);
  return v.isChar() ? v.str() : textOfValue(v);
}

std::string fieldText(const xbase::Record& rec, const char* name) {
  return fieldText(rec, rec.table().fieldIndex(name));
}

// Puts the table built at `built` (in a directory of its own beside the target, with its memo
// and index) in the place of `target` and its companions, in the order of the engine's purge
// (table.h): the old index goes first (an opening without one builds it, an old index beside a
// new table might be believed), the new memo and table get the names "<name>.vxnew" that
// Table::open knows, the table's rename to "<target>.vxnew" is the point of no return, then the
// memo, the table and the index are renamed into place. Killed before that point, the old table
// with its memo stays; after it, the next opening completes the new one.
// `held` is the caller's lock on the old table, let go where Windows needs it gone: it renames
// over no open file.
void swapInTable(const fsys::path& built, const fsys::path& target, xbase::FileLock& held) {
  const fsys::path dir = target.parent_path().empty() ? fsys::path(".") : target.parent_path();
  const fsys::path work = built.parent_path();
  const std::string stem = xbase::pathToUtf8(target.stem());
  const std::optional<fsys::path> newMemo =
      xbase::findFileNoCase(work, xbase::pathToUtf8(built.stem()) + ".fpt");
  const std::optional<fsys::path> newIndex =
      xbase::findFileNoCase(work, xbase::pathToUtf8(built.stem()) + ".cdx");
  const std::optional<fsys::path> oldMemo = xbase::findFileNoCase(dir, stem + ".fpt");
  const std::optional<fsys::path> oldIndex = xbase::findFileNoCase(dir, stem + ".cdx");
  auto suffixed = [](fsys::path p, const char* s) {
    p += s;
    return p;
  };

  // Nobody else finds the new table unlocked under the target's name.
  xbase::FileLock next = xbase::FileLock::acquire(built, xbase::FileLock::Kind::Exclusive);
  if (oldIndex) fsys::remove(*oldIndex);
  std::optional<fsys::path> memoFinal;
  if (newMemo) {
    memoFinal = dir / newMemo->filename();
    xbase::replaceFile(*newMemo, suffixed(*memoFinal, ".vxnew"));
  }
  xbase::replaceFile(built, suffixed(target, ".vxnew"));
  if (memoFinal) {
    xbase::replaceFile(suffixed(*memoFinal, ".vxnew"), *memoFinal);
    if (oldMemo && oldMemo->filename() != memoFinal->filename()) fsys::remove(*oldMemo);
  } else if (oldMemo) {
    fsys::remove(*oldMemo);  // a stale companion the new table does not have
  }
#ifdef _WIN32
  held.release();
#else
  (void)held;
#endif
  xbase::replaceFile(suffixed(target, ".vxnew"), target);
  if (newIndex) xbase::replaceFile(*newIndex, dir / newIndex->filename());
}

}  // namespace

std::string StripFormats(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendStripped(out, s, false);
  return out;
}

std::string SciName(const std::vector<std::string>& parts) {
  if (parts.size() < 11) return {};
  std::string out;
  for (size_t i = 0; i < 11; ++i) {
    std::string_view p = text::trimView(parts[i]);
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string SciName(const print::RecordFields& labels) {
  std::vector<std::string> parts;
  for (const char* name : kNameParts) parts.push_back(labels.text(name));
  return SciName(parts);
}

std::string Geography(std::string_view country, std::string_view state, std::string_view county) {
  const std::string c = text::trim(country);
  const bool usa = xbase::cp1252::upper(c) == "UNITED STATES";
  const std::string_view st = text::trimView(state), co = text::trimView(county);
  std::string out = usa ? "USA" : c;
  for (std::string_view part : {st, co}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ": ";
    out += part;
  }
  if (usa && !co.empty()) out += xbase::cp1252::upper(st) == "LOUISIANA" ? " Parish" : " County";
  return out;
}

FamilyNames::FamilyNames(xbase::WorkArea* families) : families_(families) {
  if (!families_) return;
  familyField_ = families_->table().fieldIndex("family");
  try {
    families_->setOrder("famcode");
  } catch (const xbase::XbaseError&) {
    families_ = nullptr;  // a family table without its order finds nothing
  }
  if (familyField_ < 0) families_ = nullptr;
}

std::string FamilyNames::operator()(std::string_view famcode) {
  if (!families_ || text::isBlank(famcode)) return {};
  std::string key = xbase::cp1252::upper(famcode);
  auto it = seen_.find(key);
  if (it != seen_.end()) return it->second;
  std::string name;
  if (families_->seek(key) && !families_->eof())
    name = text::trim(textOfValue(families_->table().get(families_->recno(), familyField_)));
  seen_.emplace(std::move(key), name);
  return name;
}

std::string FullHeader(const xbase::Table& labels) {
  std::string out = "FAMILY";
  for (const xbase::FieldDef& f : labels.fields()) {
    if (isSystemField(f)) continue;
    out += '\t';
    out += xbase::cp1252::upper(f.name);
  }
  out += "\r\n";
  return out;
}

std::string SummaryHeader() { return "Family\tTaxon\tCollector\tColl. #\tDate Coll.\tGeography\r\n"; }

FullTextLine::FullTextLine(const xbase::Table& labels) {
  const auto& fields = labels.fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const xbase::FieldDef& f = fields[i];
    if (isSystemField(f)) continue;
    columns_.push_back(
        {static_cast<int>(i), f.type, static_cast<size_t>(f.offset), static_cast<size_t>(f.length)});
    recordLength_ = std::max(recordLength_, columns_.back().offset + columns_.back().length);
  }
}

void FullTextLine::append(std::string& out, const xbase::Record& rec, std::string_view family) {
  appendColumn(out, family);
  const std::string& bytes = rec.bytes();
  const bool whole = bytes.size() >= recordLength_;
  for (const Column& c : columns_) {
    out += '\t';
    switch (c.type) {
      case 'C':
        appendTextColumn(out, whole ? std::string_view(bytes).substr(c.offset, c.length) : rec.raw(c.index));
        break;
      case 'M':
        rec.field(c.index, value_);
        if (value_.isChar()) appendTextColumn(out, value_.str());
        break;
      case 'L':
        rec.field(c.index, value_);
        out += value_.logical() ? 'T' : 'F';
        break;
      case 'N':
      case 'F':
      case 'I':
      case 'B':
      case 'Y':
        rec.field(c.index, value_);
        out += text::wholeNumber(value_.num(), false);
        break;
      case 'D':
        rec.field(c.index, value_);
        out += text::mdyDate(value_.date().jdn);
        break;
      default: break;
    }
  }
  out += "\r\n";
}

void BakRec(std::string& out, const xbase::Record& rec, std::string_view family) {
  FullTextLine(rec.table()).append(out, rec, family);
}

void WriteSummaryRec(std::string& out, const xbase::Record& rec, std::string_view family) {
  print::RecordView view(rec, nullptr, &data::labelFields());
  appendColumn(out, family);
  out += '\t';
  appendColumn(out, SciName(view));
  out += '\t';
  const std::string first = text::trim(fieldText(rec, "coll_first"));
  const std::string last = text::trim(fieldText(rec, "coll_last"));
  appendColumn(out, first.empty() ? last : first + " " + last);
  out += '\t';
  appendColumn(out, text::trim(fieldText(rec, "collno")));
  out += '\t';
  appendColumn(out, text::trim(fieldText(rec, "datecoll")));
  out += '\t';
  appendColumn(out, Geography(fieldText(rec, "country"), fieldText(rec, "state"), fieldText(rec, "county")));
  out += "\r\n";
}

KeptPosition::~KeptPosition() {
  try {
    if (!wasEof_ && wasAt_ >= 1 && wasAt_ <= area_.recordCount()) area_.go(wasAt_);
  } catch (const std::exception&) {
    // The record cannot be read any more; the walk's own error says why.
  }
}

namespace {

unsigned long exportPercent(uint32_t examined, uint32_t total) {
  return total == 0 ? 100 : static_cast<unsigned long>(static_cast<uint64_t>(examined) * 100 / total);
}

}  // namespace

std::string ExportStatusText(uint32_t examined, uint32_t total) {
  const unsigned long pct = exportPercent(examined, total);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10lu", pct);
  return std::string(buf) + " % records exported. " + std::string(10, ' ');
}

ExportResult vxexport_txt(const std::string& path, const print::Criteria& criteria, bool summary,
                          xbase::WorkAreas& areas, data::Services& services, TextEncoding encoding) {
  ExportResult r;
  r.file = path;
  xbase::WorkArea& labels = areas.get("labels");
  FamilyNames family(areas.find("families"));
  labels.goTop();

  // Written beside the target and renamed over it when complete: a kill leaves the old file.
  std::optional<xbase::ReplacingFile> replacing;
  try {
    replacing.emplace(xbase::pathFromUtf8(path));
  } catch (const std::exception&) {
    r.message = kExportCsvError;
    services.messages.tell(kExportCsvError, kExportCsvErrorTitle, data::Icon::Error);
    return r;
  }
  std::ostream& file = replacing->stream();
  const bool utf8 = encoding == TextEncoding::Utf8;
  // The buffer is converted as a whole: a line never holds half a character, and 1252 text
  // converts byte by byte anyway.
  auto flush = [&](std::string& text) {
    if (utf8) text = xbase::cp1252::toUtf8(text);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  if (utf8) file.write("\xEF\xBB\xBF", 3);
  std::string buf = summary ? SummaryHeader() : FullHeader(labels.table());
  const uint32_t total = labels.recordCount();
  const int famcode = labels.table().fieldIndex("famcode");
  const bool famcodeInPlace =
      famcode >= 0 && labels.table().fields()[static_cast<size_t>(famcode)].type == 'C';
  FullTextLine line(labels.table());
  // One record refilled record after record (Table::read): the walk allocates nothing for it.
  xbase::Record rec(labels.table(), std::string(), 0);
  unsigned long lastPercent = ~0ul;  // none shown yet
  try {
    while (!labels.eof()) {
      labels.table().read(labels.recno(), rec);
      ++r.read;
      if (criteria.matches(print::RecordView(rec, nullptr, &data::labelFields()))) {
        const std::string name = famcodeInPlace ? family(rec.raw(famcode)) : family(fieldText(rec, famcode));
        if (summary) WriteSummaryRec(buf, rec, name);
        else line.append(buf, rec, name);
        ++r.written;
      } else {
        ++r.skipped;
      }
      if (!summary) {
        // The text changes at most a hundred times; showing it again would only flicker.
        if (const unsigned long pct = exportPercent(r.read, total); pct != lastPercent) {
          services.status.showStatus(ExportStatusText(r.read, total));
          lastPercent = pct;
        }
      }
      if (buf.size() >= (1u << 20)) {
        flush(buf);
        if (!file) throw std::runtime_error("the file cannot be written");
      }
      labels.skip();
    }
    flush(buf);
    if (!file) throw std::runtime_error("the file cannot be written (disk full?); it is as it was");
    replacing->commit();
  } catch (const std::exception& e) {
    replacing.reset();
    // The old file stays as it was; the records counted so far went nowhere.
    r.written = 0;
    r.message = std::string(kExportCsvError) + "\n\n" + e.what() + "; nothing was exported.";
    services.messages.tell(r.message, kExportCsvErrorTitle, data::Icon::Error);
    return r;
  }
  r.ok = true;
  return r;
}

ExportResult ExportLabelFile(const std::string& path, const print::Criteria& criteria,
                             xbase::WorkAreas& areas, data::Services& services) {
  ExportResult r;
  r.file = path;
  xbase::WorkArea& labels = areas.get("labels");
  const KeptPosition kept(labels);
  const fsys::path target = xbase::pathFromUtf8(path);
  const fsys::path work = xbase::replacingName(target);
  try {
    std::vector<xbase::FieldSpec> layout;
    std::vector<int> from;  // source field of each copied field
    const auto& fields = labels.table().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
      const xbase::FieldDef& f = fields[i];
      if (isSystemField(f)) continue;
      layout.push_back({f.name, f.type, f.length, f.decimals});
      from.push_back(static_cast<int>(i));
    }
    // The new table is built whole in a directory beside the target and swapped in when
    // complete (swapInTable); the old one, held meanwhile, is not refused to its own user
    // half-written, nor replaced while another program has it open.
    xbase::FileLock held;
    std::error_code ec;
    if (fsys::exists(target, ec)) held = xbase::FileLock::acquire(target, xbase::FileLock::Kind::Exclusive);
    fsys::remove_all(work, ec);
    fsys::create_directory(work);
    {
      // The orders are built once all records are in: one sorted build instead of an
      // insertion per record and order.
      auto copy = xbase::WorkArea::create(work / target.filename(), "vxexport", layout);
      std::vector<std::pair<int, xbase::Value>> values;
      for (labels.goTop(); !labels.eof(); labels.skip()) {
        xbase::Record rec = labels.current();
        ++r.read;
        if (!criteria.matches(print::RecordView(rec, nullptr, &data::labelFields()))) {
          ++r.skipped;
          continue;
        }
        values.clear();
        for (size_t k = 0; k < from.size(); ++k) {
          xbase::Value v = rec.field(from[k]);
          if (!v.isNull()) values.emplace_back(static_cast<int>(k), std::move(v));
        }
        const uint32_t n = copy->table().append(values);
        if (rec.deleted()) copy->table().setDeleted(n, true);
        ++r.written;
      }
      for (const xbase::OrderDef& o : data::labelOrders()) copy->buildOrder(o);
    }
    swapInTable(work / target.filename(), target, held);
    fsys::remove_all(work, ec);
    r.ok = true;
  } catch (const std::exception& e) {
    std::error_code ec;
    fsys::remove_all(work, ec);
    // Nothing reached the target: the records copied so far went nowhere.
    r.written = 0;
    r.message = std::string(kExportVxwError) + "\n\n" + e.what();
    services.messages.tell(r.message, kExportVxwErrorTitle, data::Icon::Error);
  }
  return r;
}

ExportResult Export(ExportFormat format, const std::string& path, const print::Criteria& criteria,
                    xbase::WorkAreas& areas, data::Services& services, TextEncoding encoding) {
  switch (format) {
    case ExportFormat::LabelFile: return ExportLabelFile(path, criteria, areas, services);
    case ExportFormat::FullText: return vxexport_txt(path, criteria, false, areas, services, encoding);
    case ExportFormat::Summary: return vxexport_txt(path, criteria, true, areas, services, encoding);
    case ExportFormat::DarwinCore: {
      // ExportDwca (dwca.h) takes the archive's own options; nothing is written from here.
      ExportResult r;
      r.file = path;
      r.message = "a Darwin Core Archive is written by ExportDwca";
      return r;
    }
  }
  return {};
}

}  // namespace vx::interchange
