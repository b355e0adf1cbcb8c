/*
 * Turns the records of a DOS label table into lists of field number and value for the current
 * label table, and runs the conversion from the file dialogs to the closing of the tables.
 * DosConverter looks up the field numbers of both tables once and then converts record by record.
 * ConvertDosRecords goes through the DOS file twice, first to find a record that would fail, then
 * to stage the converted records and publish them together. VelloxToWin opens the label file
 * before it asks for the DOS file, and every way out of it closes the work areas.
 */
#include "interchange/dos_convert.h"

#include <algorithm>

#include <exception>
#include <filesystem>
#include <system_error>

#include "data/open_choice.h"
#include "data/open_tables.h"
#include "interchange/dos_fields.h"
#include "interchange/text.h"
#include "interchange/values.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::interchange {

namespace fsys = std::filesystem;
using xbase::Value;

namespace {

// DOS fields that go, trimmed, to the label field of the same name.
constexpr const char* kTrimmedFields[] = {
    "famcode", "genus",    "species", "authority", "spmodif", "gnmodif",  "det",      "country", "state",
    "county",  "locality", "habitat", "pltdesc",   "collno",  "collwith", "datecoll", "note"};
// Label fields every converted record sets to false.
constexpr const char* kClearedFlags[] = {"fieldalc", "photos", "dna", "spirit", "wood", "living"};

std::string textOf(const xbase::Record& rec, int index) {
  return textOfValue(rec.field(index), rec.table().fields()[static_cast<size_t>(index)].decimals);
}

std::string recordsText(uint32_t n) { return std::to_string(n) + (n == 1 ? " record was" : " records were"); }

}  // namespace

// Keeps a reference to `labels`, which must outlive the converter. The field numbers hold just for
// tables of these two layouts.
DosConverter::DosConverter(const xbase::Table& vxbold, const xbase::Table& labels) : labels_(labels) {
  for (const char* name : kTrimmedFields) {
    const int from = vxbold.fieldIndex(name), to = labels.fieldIndex(name);
    if (from >= 0 && to >= 0) trimmed_.push_back({from, to});
  }
  // A name missing from either table leaves -1 in its half of the pair. convert() tests the DOS
  // half before it reads, and put() drops a value whose label half is negative.
  auto both = [&](const char* name, int(&pair)[2]) {
    pair[0] = vxbold.fieldIndex(name);
    pair[1] = labels.fieldIndex(name);
  };
  both("reprostat", reprostat_);
  both("sheets", sheets_);
  both("cultcode", cultcode_);
  both("proofed", proofed_);
  infrainfo_ = vxbold.fieldIndex("infrainfo");
  locacoord_ = vxbold.fieldIndex("locacoord");
  collector_ = vxbold.fieldIndex("collector");
  // The elevation text is read by position, which only a character field has.
  const int e = vxbold.fieldIndex("elevstr");
  if (e >= 0 && vxbold.fields()[static_cast<size_t>(e)].type == 'C') elevstr_ = e;
  rank1_ = labels.fieldIndex("rank1");
  infra1_ = labels.fieldIndex("infra1");
  infra1auth_ = labels.fieldIndex("infra1auth");
  infra2auth_ = labels.fieldIndex("infra2auth");
  latcoord_ = labels.fieldIndex("latcoord");
  latns_ = labels.fieldIndex("latns");
  longcoord_ = labels.fieldIndex("longcoord");
  longew_ = labels.fieldIndex("longew");
  str_ = labels.fieldIndex("str");
  elev_ = labels.fieldIndex("elevstr");
  coll_first_ = labels.fieldIndex("coll_first");
  coll_last_ = labels.fieldIndex("coll_last");
  for (const char* name : kClearedFlags)
    if (int i = labels.fieldIndex(name); i >= 0) cleared_.push_back(i);
}

std::vector<std::pair<int, Value>> DosConverter::convert(const xbase::Record& dos) const {
  std::vector<std::pair<int, Value>> out;
  // Each value in the form its label field takes (a DOS file may hold a number where the
  // label file has text, or the other way round).
  auto put = [&](int to, const Value& v) {
    if (to < 0) return;
    Value c = convertValue(labels_.fields()[static_cast<size_t>(to)], v);
    // A value that converts to null is left out of the list rather than stored as null, just as
    // putText leaves out an empty text.
    if (!c.isNull()) out.emplace_back(to, std::move(c));
  };
  auto putText = [&](int to, const std::string& s) {
    if (!s.empty()) put(to, Value(s));
  };

  for (const Copy& c : trimmed_) putText(c.to, text::trim(textOf(dos, c.from)));
  if (reprostat_[0] >= 0)
    putText(reprostat_[1], xbase::cp1252::upper(text::trim(textOf(dos, reprostat_[0]))));

  if (infrainfo_ >= 0) {
    const std::string t = textOf(dos, infrainfo_);
    if (!text::isBlank(t)) {
      InfraParts p = SplitInfraInfo(t);
      putText(rank1_, p.rank1);
      putText(infra1_, p.infra1);
      putText(infra1auth_, p.infra1auth);
      putText(infra2auth_, p.infra2auth);
    }
  }
  if (locacoord_ >= 0) {
    // `str` can be filled together with a coordinate: "45N 120" splits after the N, gives latitude
    // 45 and N, finds no letter for the longitude, and so keeps the whole text in `str` as well.
    CoordParts p = DistributeLocaCoord(textOf(dos, locacoord_));
    putText(latcoord_, p.latcoord);
    putText(latns_, p.latns);
    putText(longcoord_, p.longcoord);
    putText(longew_, p.longew);
    putText(str_, p.str);
  }
  // The text goes in untrimmed because ElevConv reads by position: cutting leading blanks would
  // move the unit letter away from position 11. An elevation without a unit comes back empty and
  // is not stored.
  if (elevstr_ >= 0) putText(elev_, text::trim(ElevConv(textOf(dos, elevstr_), true)));
  if (collector_ >= 0) {
    CollectorParts p = SplitCollector(textOf(dos, collector_));
    putText(coll_first_, p.coll_first);
    putText(coll_last_, p.coll_last);
  }

  if (sheets_[0] >= 0) put(sheets_[1], dos.field(sheets_[0]));
  if (cultcode_[0] >= 0) put(cultcode_[1], dos.field(cultcode_[0]));
  if (proofed_[0] >= 0) {
    Value p = dos.field(proofed_[0]);
    const std::string_view t = p.isChar() ? text::trimView(p.str()) : std::string_view();
    // The DOS field may be logical or text. As text it counts as proofed when its first character
    // after trimming is a capital T or Y; a lower-case "y", a blank or a value of another type
    // gives " ".
    const bool yes = p.isLogical() ? p.logical() : (!t.empty() && (t[0] == 'T' || t[0] == 'Y'));
    put(proofed_[1], Value(std::string(yes ? "T" : " ")));
  }
  for (int i : cleared_) put(i, Value(false));
  return out;
}

// Expects the list convert() made, whose numbers are label fields, and returns the first misfit it
// meets.
std::optional<std::string> DosConverter::problem(const std::vector<std::pair<int, Value>>& values) const {
  for (const auto& [to, v] : values)
    if (auto p = fitProblem(labels_.fields()[static_cast<size_t>(to)], v)) return p;
  return std::nullopt;
}

// Does not call problem(), so a caller that needs to know whether the values fit asks for that
// first.
uint32_t AddALabel(const DosConverter& converter, const xbase::Record& dos, xbase::Table& labels) {
  return labels.append(converter.convert(dos));
}

ConversionResult ConvertDosRecords(const xbase::Table& vxbold, xbase::WorkArea& labels) {
  ConversionResult r;
  r.dosFile = xbase::pathToUtf8(vxbold.path());
  r.labelFile = xbase::pathToUtf8(labels.table().path());
  const uint32_t count = vxbold.recordCount();
  const DosConverter converter(vxbold, labels.table());

  // Everything is read and converted before the first append, so that a record that cannot
  // be read leaves the label file as it was.
  for (uint32_t recno = 1; recno <= count; ++recno) {
    try {
      xbase::Record rec = vxbold.record(recno);
      if (rec.deleted()) continue;
      // Checks the converted values, not the DOS ones, because the limits are those of the label
      // fields. The list is then discarded; this pass only looks for trouble.
      if (std::optional<std::string> p = converter.problem(converter.convert(rec))) {
        r.message = "record " + std::to_string(recno) + " of the DOS file: " + *p;
        return r;
      }
    } catch (const std::exception& e) {
      r.message = "record " + std::to_string(recno) + " of the DOS file: " + e.what();
      return r;
    }
  }

  // All or nothing: the records are staged past the label file's count and published with one
  // header update (Table::stageAppend); a failure (disk full) cuts them away again.
  xbase::Table& table = labels.table();
  uint32_t recno = 1;
  try {
    // Converts each record again instead of keeping the lists of the first pass, so that this
    // function holds one converted record at a time however long the DOS file is.
    for (; recno <= count; ++recno) {
      xbase::Record rec = vxbold.record(recno);
      // Counts deleted records too, which are then counted again in `skipped`.
      ++r.read;
      if (rec.deleted()) {
        ++r.skipped;
        continue;
      }
      table.stageAppend(converter.convert(rec));
    }
    r.appended = table.publishAppends();
    r.ok = true;
  } catch (const std::exception& e) {
    // When publishing fails, the loop has already moved recno past the end: with 5 records it is
    // 6, and the smaller of the two names record 5, the last one there is.
    r.message = "record " + std::to_string(std::min(recno, count)) + " of the DOS file: " + e.what();
    try {
      // Has a try of its own so that a second failure does not escape and replace the message of
      // the first.
      table.abandonAppends();
    } catch (const std::exception&) {
      // The next opening cuts away what is left past the count.
    }
    r.appended = 0;
  }
  if (r.appended != 0) labels.go(table.recordCount());
  if (r.ok && !table.indexProblem().empty()) {
    // The records are already published here, so `appended` keeps its count although the result is
    // not ok. VelloxToWin tells this case from a conversion that added nothing by that count.
    r.ok = false;
    r.message = "the index of the label file could not follow (" + table.indexProblem() +
                "); it is rebuilt when the file is next opened";
  }
  return r;
}

data::Outcome OpenOldVXBfile(const std::string& BaseDataDir, data::Services& services,
                             std::unique_ptr<xbase::Table>& vxbold) {
  // Emptied first, so that after a failed outcome the caller holds no table from an earlier call.
  vxbold.reset();
  data::FileDialogRequest req;
  req.types = {"vxb"};
  req.prompt = kDosDialogPrompt;
  req.title = kDosDialogTitle;
  req.startDirectory = BaseDataDir;
  std::optional<std::string> chosen = services.files.openFile(req);
  if (!chosen || chosen->empty()) return data::Outcome::failed(kDosFileNotChosen);
  std::error_code ec;
  if (!fsys::is_regular_file(xbase::pathFromUtf8(*chosen), ec)) return data::Outcome::failed(kDosFileMissing);
  try {
    vxbold = xbase::Table::open(xbase::pathFromUtf8(*chosen), /*readOnly=*/true);
  } catch (const std::exception& e) {
    return data::Outcome::failed(e.what());
  }
  return data::Outcome::done();
}

ConversionResult VelloxToWin(data::RunContext& ctx, xbase::WorkAreas& areas, data::Services& services,
                             const data::FileSystem& fs) {
  ConversionResult r;
  // The common way out for a run that fails: an empty text means no box is shown, but the areas
  // are closed and r is returned with its message in either case. Texts that name a file must be
  // put together before the call.
  auto stop = [&](const std::string& told) {
    if (!told.empty()) services.messages.tell(told, kConvertTitle, data::Icon::Error);
    areas.closeAll();
    r.ok = false;
    return r;
  };

  ctx.MnVelloxFile.clear();
  if (data::Outcome opened = data::OpenVXBFiles(areas, ctx, services, fs); !opened.ok) {
    r.message = opened.message;
    // A cancelled choice has shown the "file needed" screen already.
    return stop(r.message == data::kVelloxFileFailed ? "" : r.message);
  }
  xbase::WorkArea& labels = areas.get("labels");
  r.labelFile = xbase::pathToUtf8(labels.table().path());

  std::unique_ptr<xbase::Table> vxbold;
  if (data::Outcome opened = OpenOldVXBfile(ctx.BaseDataDir, services, vxbold); !opened.ok) {
    // The two constants serve as codes as well as texts: the comparison below decides whether a
    // box appears, so OpenOldVXBfile must go on returning exactly these strings for the silent
    // cases.
    r.message = opened.message;
    // Cancelled, or a name of no file: the run ends without a word, as the old program's did.
    return stop(r.message == kDosFileNotChosen || r.message == kDosFileMissing ? "" : r.message);
  }
  r.dosFile = xbase::pathToUtf8(vxbold->path());
  std::error_code ec;
  // Asks the file system whether both paths lead to one file, so a different spelling of the path
  // is caught too. The check stands before the conversion, which would otherwise append to the
  // file it is reading.
  if (fsys::equivalent(vxbold->path(), labels.table().path(), ec)) {
    r.message = "The DOS file chosen is the label file that receives the records.";
    return stop(r.message);
  }

  // Replaces the whole result, including both file names, which ConvertDosRecords sets again from
  // the same tables.
  r = ConvertDosRecords(*vxbold, labels);
  const std::string labelText = data::PathText(r.labelFile);
  if (!r.ok) {
    if (r.appended == 0)
      return stop("The DOS file " + data::PathText(r.dosFile) + " cannot be converted: " + r.message +
                  "\nNothing was appended to " + labelText + ".");
    return stop("The conversion stopped at " + r.message + "\n" + recordsText(r.appended) + " appended to " +
                labelText + ".");
  }
  areas.closeAll();
  return r;
}

}  // namespace vx::interchange
