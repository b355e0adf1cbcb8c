// The DBF table: opening, record access and write-through changes. Restructuring and the
// purge are in table_restructure.cpp.
//
// Order of writes (see table.h): memo blocks, then the memo header's next-free pointer, then
// the record bytes (with the end-of-file mark for an append), then the header's record count.
// A killed process therefore leaves at worst orphaned memo blocks or a record past the
// count, both invisible to every reader, never a pointer to unwritten blocks or a counted
// record that was not written.
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "xbase/coding.h"
#include "xbase/dbf_header.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/memo.h"
#include "xbase/number_format.h"
#include "xbase/strings.h"
#include "xbase/table_internal.h"
#include "xbase/table_testing.h"
#include "xbase/workarea.h"

namespace vx::xbase {

namespace testing {
void (*rewriteStepHook)(const char* step) = nullptr;
}  // namespace testing

namespace fs = std::filesystem;

namespace table_detail {

void rewriteStep(const char* s) {
  if (testing::rewriteStepHook) testing::rewriteStepHook(s);
}

// Visual FoxPro names the memo file of its own table kinds after the table's extension.
std::string memoExtensionFor(const std::string& tableExt) {
  const std::string e = lowerAscii(tableExt);
  static const std::pair<const char*, const char*> pairs[] = {
      {".dbc", ".dct"}, {".frx", ".frt"}, {".lbx", ".lbt"}, {".scx", ".sct"},
      {".vcx", ".vct"}, {".mnx", ".mnt"}, {".pjx", ".pjt"}};
  for (const auto& [t, m] : pairs)
    if (e == t) return m;
  return ".fpt";
}

// The memo file name for a table: its base name and memo extension, in capitals when the
// table's extension is in capitals (CALLS.DBF, CALLS.FPT).
std::string defaultMemoName(const fs::path& table, bool dbase) {
  const std::string ext = pathToUtf8(table.extension());
  std::string m = dbase ? ".dbt" : memoExtensionFor(ext);
  if (!ext.empty() && !hasLowerAscii(ext)) m = upperAscii(m);
  return pathToUtf8(table.stem()) + m;
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
  fs::path q = p;
  q += suffix;
  return q;
}

// A memo pointer: 4 bytes binary (VFP) or 10 ASCII digits with leading blanks (FoxPro 2.x,
// dBASE). Blank or zero: no memo.
bool decodePointer(std::string_view raw, uint32_t& out) {
  if (raw.size() == 4) {
    out = getLe32(raw.data());
    return true;
  }
  size_t i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\0')) ++i;
  size_t j = raw.size();
  while (j > i && (raw[j - 1] == ' ' || raw[j - 1] == '\0')) --j;
  uint64_t v = 0;
  for (size_t k = i; k < j; ++k) {
    if (raw[k] < '0' || raw[k] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(raw[k] - '0');
    if (v > 0xFFFFFFFFu) return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

void encodePointer(uint32_t block, char* dst, int len) {
  if (len == 4) {
    putLe32(dst, block);
    return;
  }
  std::string s = block == 0 ? std::string() : std::to_string(block);
  std::memset(dst, ' ', static_cast<size_t>(len));
  if (static_cast<int>(s.size()) <= len)
    std::memcpy(dst + len - static_cast<int>(s.size()), s.data(), s.size());
}

uint32_t memoBlockType(const FieldDef& f) {
  switch (f.type) {
    case 'G': return MemoFile::kObjectType;
    case 'P': return 0;
    default: return MemoFile::kTextType;
  }
}

// Bytes of a field in a blank record: blanks for the text types, zeros for binary ones.
void fillBlank(const FieldDef& f, char* dst) {
  bool zeros = false;
  switch (f.type) {
    case 'I':
    case 'Y':
    case 'T':
    case 'Q':
    case '0': zeros = true; break;
    case 'B': zeros = f.length == 8; break;
    case 'M':
    case 'G':
    case 'W':
    case 'P': zeros = f.length == 4; break;
    default: break;
  }
  std::memset(dst, zeros ? 0 : ' ', static_cast<size_t>(f.length));
}

const char* kindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Char: return "a text";
    case Value::Kind::Num: return "a number";
    case Value::Kind::Logical: return "a logical value";
    case Value::Kind::Date: return "a date";
    case Value::Kind::Null: return "a null value";
  }
  return "a value";
}

// Field definition for a new field, checked. `vfp`: memo pointers of 4 bytes, else 10.
FieldDef makeFieldDef(const FieldSpec& wanted, bool vfp, const std::string& file) {
  FieldDef f;
  f.name = upperAscii(wanted.name);
  auto bad = [&](const std::string& why) -> XbaseError {
    return XbaseError(file, "field " + (f.name.empty() ? std::string("(no name)") : f.name) + ": " + why);
  };
  if (f.name.empty() || f.name.size() > 10) throw bad("a field name has 1 to 10 characters");
  for (size_t i = 0; i < f.name.size(); ++i) {
    char c = f.name[i];
    bool letter = (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!(letter || (digit && i > 0)))
      throw bad("a field name is made of letters, digits and '_' and starts with a letter");
  }
  f.type = upperAscii(wanted.type);
  f.length = wanted.length;
  f.decimals = wanted.decimals;
  switch (f.type) {
    case 'C':
      if (f.length < 1 || f.length > 254) throw bad("a character field is 1 to 254 wide");
      f.decimals = 0;
      break;
    case 'N':
    case 'F':
      if (f.length < 1 || f.length > 20) throw bad("a numeric field is 1 to 20 wide");
      if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2) || f.decimals > 18)
        throw bad("decimals do not fit the width");
      break;
    case 'L':
      f.length = 1;
      f.decimals = 0;
      break;
    case 'D':
      f.length = 8;
      f.decimals = 0;
      break;
    case 'I':
      f.length = 4;
      f.decimals = 0;
      break;
    case 'T':
      f.length = 8;
      f.decimals = 0;
      break;
    case 'Y':
      f.length = 8;
      f.decimals = 4;
      break;
    case 'B':
      f.length = 8;
      if (f.decimals < 0 || f.decimals > 18) throw bad("decimals out of range");
      break;
    case 'M':
    case 'G':
      f.length = vfp ? 4 : 10;
      f.decimals = 0;
      break;
    default: throw bad(std::string("fields of type '") + f.type + "' cannot be created");
  }
  if (!vfp && (f.type == 'I' || f.type == 'T' || f.type == 'Y' || f.type == 'B'))
    throw bad(std::string("a FoxPro 2.x table cannot hold a field of type ") + f.type);
  // VFP marks its binary types as such (no code-page translation).
  if (vfp && (f.type == 'I' || f.type == 'T' || f.type == 'Y' || f.type == 'B')) f.flags = 0x04;
  return f;
}

// Who a memo belongs to, for the memo file's in-place rewrites: record and field.
uint64_t memoOwner(uint32_t recno, int field) {
  return (uint64_t(recno) << 16) | static_cast<uint16_t>(field);
}

}  // namespace table_detail

using namespace table_detail;

// ---------------------------------------------------------------------------------------------
// Record

Record::Record(const Table& table, std::string bytes, uint32_t recno)
    : table_(&table), bytes_(std::move(bytes)), recno_(recno) {}

bool Record::deleted() const { return !bytes_.empty() && bytes_[0] == '*'; }

std::string_view Record::raw(int index) const {
  const auto& fields = table_->fields_;
  if (index < 0 || index >= static_cast<int>(fields.size())) return {};
  const FieldDef& f = fields[static_cast<size_t>(index)];
  size_t off = static_cast<size_t>(f.offset);
  if (off >= bytes_.size()) return {};
  size_t len = std::min(static_cast<size_t>(f.length), bytes_.size() - off);
  return std::string_view(bytes_).substr(off, len);
}

static bool flagBit(std::string_view flags, int bit) {
  if (bit < 0 || static_cast<size_t>(bit / 8) >= flags.size()) return false;
  return (static_cast<uint8_t>(flags[static_cast<size_t>(bit / 8)]) >> (bit % 8)) & 1;
}

bool Record::isNull(int index) const {
  const auto& impl = *table_->impl_;
  if (index < 0 || index >= static_cast<int>(impl.nullBit.size()) || impl.nullFlagsField < 0) return false;
  return flagBit(raw(impl.nullFlagsField), impl.nullBit[static_cast<size_t>(index)]);
}

std::optional<uint32_t> Record::memoBlock(int index) const {
  uint32_t b = 0;
  if (!decodePointer(raw(index), b)) return std::nullopt;
  return b;
}

std::string Record::memoText(int index) const {
  std::string text;
  memoText(index, text);
  return text;
}

void Record::memoText(int index, std::string& out) const {
  for (const auto& [f, text] : pendingMemos_)
    if (f == index) {
      out = text;
      return;
    }
  for (const auto& [f, error] : memoErrors_)
    if (f == index) throw error;
  const Table& t = *table_;
  const FieldDef& f = t.fields_[static_cast<size_t>(index)];
  auto ctx = [&] { return "record " + std::to_string(recno_) + ", field " + f.name + ": "; };
  std::string_view r = raw(index);
  uint32_t block = 0;
  if (!decodePointer(r, block))
    throw XbaseError(pathToUtf8(t.path_.filename()),
                     ctx() + "memo pointer '" + std::string(r) + "' is not a block number");
  if (block == 0) {
    out.clear();
    return;
  }
  const auto& impl = *t.impl_;
  if (!impl.memo) throw XbaseError(impl.memoName, ctx() + impl.memoProblemOnly);
  try {
    impl.memo->readInto(block, out);
  } catch (const XbaseError& e) {
    throw XbaseError(e.file(), ctx() + e.problem());
  }
}

void Record::loadMemos() {
  const auto& fields = table_->fields_;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!isMemoField(fields[i])) continue;
    const int index = static_cast<int>(i);
    bool pending = false;
    for (const auto& p : pendingMemos_) pending = pending || p.first == index;
    if (pending) continue;
    try {
      pendingMemos_.emplace_back(index, memoText(index));
    } catch (const XbaseError& e) {
      // Thrown again by the read that asks for this text, if one does.
      memoErrors_.emplace_back(index, e);
    }
  }
}

std::optional<std::string> Record::memoError(int index) const {
  if (index < 0 || index >= static_cast<int>(table_->fields_.size())) return std::nullopt;
  if (!isMemoField(table_->fields_[static_cast<size_t>(index)])) return std::nullopt;
  try {
    (void)memoText(index);
  } catch (const XbaseError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

Value Record::field(int index) const {
  Value v;
  field(index, v);
  return v;
}

void Record::field(int index, Value& out) const {
  const Table& t = *table_;
  if (index < 0 || index >= static_cast<int>(t.fields_.size())) {
    out = Value();
    throw XbaseError(pathToUtf8(t.path_.filename()), "no field number " + std::to_string(index + 1));
  }
  const FieldDef& f = t.fields_[static_cast<size_t>(index)];
  // raw(), without its checks again: walks read every field of every record.
  const size_t off = static_cast<size_t>(f.offset), len = static_cast<size_t>(f.length);
  if (off + len > bytes_.size()) {
    out = Value();
    throw XbaseError(pathToUtf8(t.path_.filename()), "record " + std::to_string(recno_) + " is short");
  }
  const std::string_view r(bytes_.data() + off, len);
  if (isMemoField(f)) {
    try {
      memoText(index, out.text());
    } catch (...) {
      out = Value();
      throw;
    }
    return;
  }
  switch (f.type) {
    case 'C': out.setText(r); return;
    case 'N':
    case 'F': out = Value(parseNumber(r)); return;
    case 'L': out = Value(r[0] == 'T' || r[0] == 't' || r[0] == 'Y' || r[0] == 'y'); return;
    case 'D': out = Value(Date::fromDtos(r)); return;
    case 'I': out = Value(static_cast<double>(static_cast<int32_t>(getLe32(r.data())))); return;
    case 'B': out = Value(std::bit_cast<double>(getLe64(r.data()))); return;
    case 'Y': out = Value(static_cast<double>(static_cast<int64_t>(getLe64(r.data()))) / 10000.0); return;
    case 'T': {
      int32_t jdn = static_cast<int32_t>(getLe32(r.data()));
      int32_t ms = static_cast<int32_t>(getLe32(r.data() + 4));
      if (jdn == 0 && ms == 0) out = Value(0.0);
      else out = Value(static_cast<double>(jdn) + static_cast<double>(ms) / 86400000.0);
      return;
    }
    case 'V':
    case 'Q': {
      const auto& impl = *t.impl_;
      size_t used = r.size();
      if (impl.nullFlagsField >= 0 &&
          flagBit(raw(impl.nullFlagsField), impl.varBit[static_cast<size_t>(index)]))
        used = std::min<size_t>(static_cast<uint8_t>(r.back()), r.size() - 1);
      out.setText(r.substr(0, used));
      return;
    }
    default: out.setText(r); return;
  }
}

void Record::appendText(int index, std::string& out) const {
  const auto& fields = table_->fields_;
  if (index >= 0 && index < static_cast<int>(fields.size())) {
    const FieldDef& f = fields[static_cast<size_t>(index)];
    if (f.type == 'C' && static_cast<int>(raw(index).size()) == f.length) {
      out.append(raw(index));
      return;
    }
    if (isMemoField(f)) {
      if (out.empty()) out = memoText(index);
      else out += memoText(index);
      return;
    }
  }
  FieldSource::appendText(index, out);
}

// ---------------------------------------------------------------------------------------------
// Opening

namespace {

// Completes or discards what an interrupted purge left beside the table (see table.h).
// The caller holds the table exclusively (`lock`) when anything is to be finished. The new
// table is locked before it is renamed in, so that the lock keeps meaning the table.
void finishInterruptedRewrite(const fs::path& table, bool readOnly, FileLock& lock) {
  std::error_code ec;
  const fs::path tnew = withSuffix(table, ".vxnew");
  const fs::path dir = table.parent_path();
  const std::string stem = pathToUtf8(table.stem());
  auto memoNew = [&]() -> std::optional<fs::path> {
    for (std::string ext : {memoExtensionFor(pathToUtf8(table.extension())), std::string(".dbt")})
      if (auto p = findFileNoCase(dir, stem + ext + ".vxnew")) return p;
    return std::nullopt;
  };
  if (fs::exists(tnew, ec)) {
    auto failed = [&](const std::error_code& e) {
      return XbaseError(pathToUtf8(table.filename()),
                        "an interrupted purge could not be completed (" + e.message() + ")");
    };
    // When the table itself is missing, `lock` is on the new file already.
    FileLock next;
    if (fs::exists(table, ec)) next = FileLock::acquire(tnew, FileLock::Kind::Exclusive);
    if (auto m = memoNew()) {
      fs::path target = *m;
      target.replace_extension();
      fs::rename(*m, target, ec);
      if (ec) throw failed(ec);
    }
#ifdef _WIN32
    // Windows renames over no file that is open, our own lock's handle included.
    if (next.held()) lock.release();
#endif
    fs::rename(tnew, table, ec);
    if (ec) throw failed(ec);
    if (next.held()) lock = std::move(next);
  } else if (!readOnly) {
    if (auto m = memoNew()) fs::remove(*m, ec);
  }
  if (!readOnly) {
    fs::remove(withSuffix(table, ".vxtmp"), ec);
    removeStaleReplacements(table);
  }
}

}  // namespace

Table::~Table() {
  if (impl_ && impl_->staging) {
    try {
      abandonAppends();
    } catch (...) {
      // The next opening cuts the records past the count away.
    }
  }
}

void TableListener::published(const Table& table, uint32_t first, uint32_t last) {
  for (uint32_t r = first; r <= last && r >= first; ++r) applied(nullptr, table.record(r));
}

std::unique_ptr<Table> Table::open(const fs::path& dbf, bool readOnly) {
  fs::path p = dbf;
  std::error_code ec;
  if (!fs::exists(p, ec)) {
    if (auto found = findFileNoCase(p.parent_path(), pathToUtf8(p.filename()))) p = *found;
    else if (!fs::exists(withSuffix(p, ".vxnew"), ec))
      throw XbaseError(pathToUtf8(p.filename()), "file not found");
  }
  // The lock comes first: what an interrupted rewrite left beside the table is ours to finish
  // or remove only while nobody else uses it. A reader that finds a rewrite to finish takes the
  // table exclusively for that moment.
  const bool present = fs::exists(p, ec);
  const bool unfinished = fs::exists(withSuffix(p, ".vxnew"), ec);
  using Kind = FileLock::Kind;
  FileLock lock = FileLock::acquire(present ? p : withSuffix(p, ".vxnew"),
                                    readOnly && !unfinished ? Kind::Shared : Kind::Exclusive);
  finishInterruptedRewrite(p, readOnly, lock);
  if (readOnly && lock.kind() == Kind::Exclusive) {
    lock.release();
    lock = FileLock::acquire(p, Kind::Shared);
  }
  return openHeld(p, readOnly, std::move(lock));
}

std::unique_ptr<Table> Table::openHeld(const fs::path& p, bool readOnly, FileLock lock) {
  std::unique_ptr<Table> t(new Table());
  t->path_ = p;
  t->readOnly_ = readOnly;
  t->impl_ = std::make_unique<Impl>();
  t->impl_->lock = std::move(lock);
  t->load();
  return t;
}

namespace {

// Whole records after the counted ones are what a killed append leaves, and also what a
// record count damaged to a smaller number shows. The structural index tells them apart: an
// append adds its keys only after the header counts the record, so an index that lists a
// record past the count has seen it counted. Returns the damage, or "" when the index does
// not list any (or there is no index to ask).
std::string countedOnceByIndex(const fs::path& dbf, uint32_t count, uint32_t beyond) {
  auto cdx = findStructuralIndex(dbf);
  if (!cdx) return "";
  const std::string what = std::to_string(beyond) +
                           (beyond == 1 ? " whole record follows" : " whole records follow") + " the " +
                           std::to_string(count) + " records the header counts";
  uint32_t highest = 0;
  try {
    auto index = CdxFile::open(*cdx, /*readOnly=*/true);
    for (size_t t = 0; t < index->tags().size(); ++t) {
      if (!index->tags()[t].supported()) continue;
      for (const IndexEntry& e : index->readAll(static_cast<int>(t))) highest = std::max(highest, e.recno);
    }
  } catch (const XbaseError&) {
    // Without a readable index nobody can say that the records were never counted: cutting
    // them away might throw away records the user entered.
    return what + ", and its index " + pathToUtf8(cdx->filename()) +
           " cannot be read to tell whether they were ever counted";
  }
  if (highest <= count) return "";
  return what + ", and its index " + pathToUtf8(cdx->filename()) + " lists record " +
         std::to_string(highest) + ": the record count is too small";
}

}  // namespace

void Table::load() {
  Impl& impl = *impl_;
  impl.memo.reset();
  impl.dbf = File(path_, readOnly_ ? File::Mode::Read : File::Mode::ReadWrite);
  DbfHeader h = readDbfHeader(impl.dbf);
  damage_ = std::move(h.damage);
  beyondCount_ = h.beyondCount;
  if (beyondCount_ != 0) {
    damage_ = countedOnceByIndex(path_, h.count, beyondCount_);
    if (!damage_.empty()) beyondCount_ = 0;
  }
  if (!damage_.empty() && !readOnly_) {
    impl.dbf.close();
    throw TableDamaged(pathToUtf8(path_.filename()), damage_);
  }
  info_ = h.info;
  fields_ = std::move(h.fields);
  count_ = h.count;
  impl.descriptors = std::move(h.descriptors);
  impl.tail = std::move(h.tail);
  impl.blankRecord.assign(info_.recordLength, ' ');
  for (const auto& f : fields_) fillBlank(f, &impl.blankRecord[static_cast<size_t>(f.offset)]);

  // _NullFlags bits: per VFP field, first its varlength bit (V, Q), then its null bit.
  impl.nullFlagsField = -1;
  impl.nullBit.assign(fields_.size(), -1);
  impl.varBit.assign(fields_.size(), -1);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].type == '0') impl.nullFlagsField = static_cast<int>(i);
  if (impl.nullFlagsField >= 0 && isVfpVersion(info_.version)) {
    int bit = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (static_cast<int>(i) == impl.nullFlagsField) continue;
      if (fields_[i].type == 'V' || fields_[i].type == 'Q') impl.varBit[i] = bit++;
      if (fields_[i].flags & 0x02) impl.nullBit[i] = bit++;
    }
  } else {
    impl.nullFlagsField = -1;
  }

  // The memo file: same base name, .fpt (.dbt for dBASE; VFP's own tables pair .dbc with
  // .dct, .frx with .frt, .lbx with .lbt ...), any letter case.
  impl.memoName.clear();
  impl.memoProblemText.clear();
  impl.memoProblemOnly.clear();
  const bool dbase = info_.version == 0x83 || info_.version == 0x8B;
  const fs::path dir = path_.parent_path();
  const std::string stem = pathToUtf8(path_.stem());
  const std::string memoExt = dbase ? ".dbt" : memoExtensionFor(pathToUtf8(path_.extension()));
  std::string wanted = defaultMemoName(path_, dbase);
  impl.memoExpected = dir / pathFromUtf8(wanted);
  impl.memoName = wanted;
  bool hasMemo =
      std::any_of(fields_.begin(), fields_.end(), [](const FieldDef& f) { return isMemoField(f); });
  if (!hasMemo) return;
  std::optional<fs::path> found;
  MemoKind kind = MemoKind::Fpt;
  const std::array<std::string, 2> exts =
      dbase ? std::array<std::string, 2>{".dbt", ".fpt"} : std::array<std::string, 2>{memoExt, ".dbt"};
  for (const std::string& e : exts) {
    found = findFileNoCase(dir, stem + e);
    if (found) {
      kind = e != ".dbt" ? MemoKind::Fpt : info_.version == 0x8B ? MemoKind::DbtIV : MemoKind::DbtIII;
      break;
    }
  }
  if (!found) {
    // Something else under the memo file's name (a directory "labels.fpt"): a missing memo
    // file would be made anew by the first memo written, which cannot happen here, and "not
    // found" would send the user looking for a file that is in plain sight.
    std::error_code ec;
    const fs::path there = dir / pathFromUtf8(wanted);
    if (fs::exists(fs::symlink_status(there, ec)) && !fs::is_regular_file(there, ec)) {
      impl.dbf.close();
      throw XbaseError(wanted, "not a file but a directory or other entry, so the memo fields of " +
                                   pathToUtf8(path_.filename()) + " cannot be read");
    }
    impl.memoProblemOnly = "memo file not found";
    impl.memoProblemText = wanted + ": memo file not found";
    return;
  }
  impl.memoExpected = *found;
  impl.memoName = pathToUtf8(found->filename());
  try {
    impl.memo = MemoFile::open(*found, kind, !readOnly_);
  } catch (const XbaseError& e) {
    impl.memoProblemOnly = e.problem();
    impl.memoProblemText = e.what();
  }
}

const std::string& Table::indexProblem() const { return impl_->indexProblem; }
uint32_t Table::stagedCount() const { return impl_->staged; }

std::optional<fs::path> Table::memoPath() const {
  if (!impl_->memo) return std::nullopt;
  return impl_->memo->path();
}

uint32_t Table::memoBlockSize() const { return impl_->memo ? impl_->memo->blockSize() : 0; }

const std::string& Table::memoProblem() const { return impl_->memoProblemText; }

int Table::requireField(std::string_view name) const {
  int i = fieldIndex(name);
  if (i < 0) throw XbaseError(pathToUtf8(path_.filename()), "no field named " + std::string(name));
  return i;
}

void Table::requireWritable() const {
  if (readOnly_) throw XbaseError(pathToUtf8(path_.filename()), "table is open read-only");
  if (!damage_.empty()) throw TableDamaged(pathToUtf8(path_.filename()), damage_);
}

std::string Table::unfinishedAppendNotice() const {
  if (beyondCount_ == 0) return "";
  const std::string n = std::to_string(beyondCount_);
  return pathToUtf8(path_.filename()) + ": " + (beyondCount_ == 1 ? "1 record" : n + " records") +
         " after the " + std::to_string(count_) + " its header counts " +
         (beyondCount_ == 1 ? "was" : "were") + " left there by an append that did not finish; " +
         (beyondCount_ == 1 ? "it is" : "they are") + " cut away before the table is next changed.";
}

std::vector<std::string> Table::takeNotices() {
  std::vector<std::string> out;
  out.swap(notices_);
  return out;
}

void Table::cutLeftovers() {
  Impl& impl = *impl_;
  const std::string name = pathToUtf8(path_.filename());
  const uint64_t need = uint64_t(info_.headerLength) + uint64_t(count_) * info_.recordLength;
  std::error_code ec;
  if (beyondCount_ != 0) {
    // Writing after the counted records as if the leftovers were not there would leave them
    // half overwritten; cut them away first, then the file is what its header says.
    const uint32_t cut = beyondCount_;
    impl.dbf.close();
    fs::resize_file(path_, need, ec);
    const std::string why = ec ? ec.message() : std::string();
    impl.dbf = File(path_, File::Mode::ReadWrite);
    if (!why.empty())
      throw XbaseError(name, "cannot cut away the records an unfinished append left (" + why + ")");
    impl.dbf.writeAt(need, "\x1A");
    beyondCount_ = 0;
    notices_.push_back(name + ": " + (cut == 1 ? std::string("1 record") : std::to_string(cut) + " records") +
                       " after the " + std::to_string(count_) +
                       " its header counts, left by an append that did not finish, " +
                       (cut == 1 ? "was" : "were") + " cut away.");
  }
}

void Table::prepareWrite() {
  requireWritable();
  cutLeftovers();
  const std::string name = pathToUtf8(path_.filename());
  const uint64_t need = uint64_t(info_.headerLength) + uint64_t(count_) * info_.recordLength;
  std::error_code ec;
  // The file must still be what was checked at opening: a table grown or cut behind our back
  // is not written by a header that no longer describes it.
  const uint64_t size = fs::file_size(path_, ec);
  if (!ec && size != need && size != need + 1)
    throw TableDamaged(name, "the file is " + std::to_string(size) + " bytes, but its header describes " +
                                 std::to_string(need) + " (header " + std::to_string(info_.headerLength) +
                                 " + " + std::to_string(count_) + " records of " +
                                 std::to_string(info_.recordLength) + " bytes)");
}

// ---------------------------------------------------------------------------------------------
// Reading

Record Table::record(uint32_t recno) const {
  Record rec(*this, std::string(), recno);
  read(recno, rec);
  return rec;
}

void Table::read(uint32_t recno, Record& into) const {
  if (recno < 1 || recno > count_)
    throw XbaseError(pathToUtf8(path_.filename()), "no record " + std::to_string(recno) + " (the table has " +
                                                       std::to_string(count_) + ")");
  into.table_ = this;
  into.recno_ = recno;
  into.pendingMemos_.clear();
  into.memoErrors_.clear();
  // The message is made only when needed: walks read every record.
  into.bytes_.resize(info_.recordLength);
  if (impl_->dbf.readAt(impl_->recordPos(info_, recno), into.bytes_.data(), into.bytes_.size()) !=
      into.bytes_.size())
    throw XbaseError(impl_->dbf.name(), "cannot read record " + std::to_string(recno));
}

bool Table::isDeleted(uint32_t recno) const {
  if (recno < 1 || recno > count_)
    throw XbaseError(pathToUtf8(path_.filename()), "no record " + std::to_string(recno));
  char flag = 0;
  if (impl_->dbf.readAt(impl_->recordPos(info_, recno), &flag, 1) != 1)
    throw XbaseError(impl_->dbf.name(), "cannot read record " + std::to_string(recno));
  return flag == '*';
}

std::string Table::readMemo(uint32_t block) const {
  if (block == 0) return {};
  if (!impl_->memo) throw XbaseError(impl_->memoName, impl_->memoProblemOnly);
  return impl_->memo->read(block).data;
}

// ---------------------------------------------------------------------------------------------
// Changes

// Encodes `values` into `rec`; memo texts are collected in `memos` (one per field, last wins).
void table_detail::encodeValues(const std::string& file, const std::vector<FieldDef>& fields,
                                int nullFlagsField, const std::vector<int>& nullBit,
                                const std::vector<std::pair<int, Value>>& values, std::string& rec,
                                std::vector<MemoChange>& memos) {
  for (const auto& [index, v] : values) {
    if (index < 0 || index >= static_cast<int>(fields.size()))
      throw XbaseError(file, "no field number " + std::to_string(index + 1));
    const FieldDef& f = fields[static_cast<size_t>(index)];
    auto mismatch = [&](const char* want) -> XbaseError {
      return XbaseError(file, "field " + f.name + " (" + std::string(1, f.type) + "): cannot store " +
                                  kindName(v) + ", " + want + " needed");
    };
    char* d = &rec[static_cast<size_t>(f.offset)];
    const size_t len = static_cast<size_t>(f.length);

    if (isMemoField(f)) {
      if (!v.isNull() && !v.isChar()) throw mismatch("a text");
      auto it =
          std::find_if(memos.begin(), memos.end(), [&](const MemoChange& m) { return m.field == index; });
      if (it == memos.end()) {
        MemoChange m;
        m.field = index;
        it = memos.insert(memos.end(), m);
      }
      it->text = v.isNull() ? std::string() : v.str();
    } else if (v.isNull()) {
      fillBlank(f, d);
    } else {
      switch (f.type) {
        case 'C': {
          if (!v.isChar()) throw mismatch("a text");
          const std::string& s = v.str();
          size_t n = std::min(len, s.size());
          std::memcpy(d, s.data(), n);
          std::memset(d + n, ' ', len - n);
          break;
        }
        case 'N':
        case 'F': {
          if (!v.isNum()) throw mismatch("a number");
          std::string s = formatFixed(v.num(), f.length, f.decimals);
          std::memcpy(d, s.data(), len);
          break;
        }
        case 'L':
          if (!v.isLogical()) throw mismatch("a logical value");
          *d = v.logical() ? 'T' : 'F';
          break;
        case 'D': {
          if (!v.isDate()) throw mismatch("a date");
          std::string s = v.date().dtos();
          std::memcpy(d, s.data(), 8);
          break;
        }
        case 'I': {
          if (!v.isNum()) throw mismatch("a number");
          double x = std::round(v.num());
          if (!(x >= -2147483648.0 && x <= 2147483647.0))
            throw XbaseError(file, "field " + f.name + ": " + formatFixed(v.num(), 20, 0) +
                                       " does not fit an integer field");
          putLe32(d, static_cast<uint32_t>(static_cast<int32_t>(x)));
          break;
        }
        case 'B':
          if (!v.isNum()) throw mismatch("a number");
          putLe64(d, std::bit_cast<uint64_t>(v.num()));
          break;
        case 'Y': {
          if (!v.isNum()) throw mismatch("a number");
          double x = std::round(v.num() * 10000.0);
          if (!(std::fabs(x) < 9.2e18))
            throw XbaseError(file, "field " + f.name + ": the amount does not fit a currency field");
          putLe64(d, static_cast<uint64_t>(static_cast<int64_t>(x)));
          break;
        }
        case 'T': {
          if (!v.isNum()) throw mismatch("a number (day and fraction)");
          double days = v.num();
          if (!(days >= 0 && days < 2147483647.0))
            throw XbaseError(file, "field " + f.name + ": not a date and time");
          double whole = std::floor(days);
          int64_t ms = std::llround((days - whole) * 86400000.0);
          if (ms >= 86400000) {
            whole += 1;
            ms -= 86400000;
          }
          putLe32(d, static_cast<uint32_t>(static_cast<int32_t>(whole)));
          putLe32(d + 4, static_cast<uint32_t>(ms));
          break;
        }
        default:
          throw XbaseError(
              file, "field " + f.name + ": fields of type " + std::string(1, f.type) + " cannot be written");
      }
    }
    // A value given to a nullable field clears its .NULL. mark; a Null sets it.
    if (nullFlagsField >= 0 && nullBit[static_cast<size_t>(index)] >= 0) {
      int bit = nullBit[static_cast<size_t>(index)];
      const FieldDef& nf = fields[static_cast<size_t>(nullFlagsField)];
      if (bit / 8 < nf.length) {
        char& b = rec[static_cast<size_t>(nf.offset + bit / 8)];
        uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        b = static_cast<char>(v.isNull() ? (static_cast<uint8_t>(b) | mask)
                                         : (static_cast<uint8_t>(b) & ~mask));
      }
    }
  }
}

namespace {

// Chooses the blocks of each memo text: the blocks the old text had when the new one fits
// there, else new blocks from the end of the file. Writes the pointers into `rec`. Returns
// the new next-free block, or 0 when nothing was taken from the end.
uint32_t planMemos(const std::vector<FieldDef>& fields, MemoFile* memo, const std::string& memoName,
                   const std::string& memoProblem, const std::string* oldRec, uint32_t recno,
                   std::vector<MemoChange>& memos, std::string& rec) {
  if (memos.empty()) return 0;
  bool anyText = std::any_of(memos.begin(), memos.end(), [](const MemoChange& m) { return !m.text.empty(); });
  if (anyText) {
    if (!memo) throw XbaseError(memoName, memoProblem);
    if (!memo->writable())
      throw XbaseError(memoName, memo->kind() == MemoKind::Fpt ? "memo file is open read-only"
                                                               : "DBT memo files cannot be written");
  }
  const uint32_t start = memo ? memo->nextFree() : 0;
  uint64_t next = start;
  std::vector<uint32_t> reused;  // a change holds a few memos at most
  for (auto& m : memos) {
    const FieldDef& f = fields[static_cast<size_t>(m.field)];
    m.block = 0;
    m.runBlocks = 0;
    m.write = false;
    if (!m.text.empty()) {
      uint32_t need = memo->blocksFor(m.text.size());
      uint32_t old = 0;
      uint32_t used = 0;
      if (oldRec &&
          decodePointer(
              std::string_view(*oldRec).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)),
              old) &&
          old != 0 && std::find(reused.begin(), reused.end(), old) == reused.end())
        used = memo->blocksInUse(old);
      if (used >= need && used > 0 && memo->mayRewriteInPlace(old, used, memoOwner(recno, m.field))) {
        m.block = old;
        m.runBlocks = used;
        reused.push_back(old);
      } else {
        if (next + need > 0xFFFFFFFFu) throw XbaseError(memoName, "memo file is full");
        m.block = static_cast<uint32_t>(next);
        next += need;
      }
      m.write = true;
    }
    encodePointer(m.block, &rec[static_cast<size_t>(f.offset)], f.length);
  }
  return next == start ? 0 : static_cast<uint32_t>(next);
}

// `texts` are the memos' texts, one per entry of `memos` (pendingOf took them over).
void writeMemos(MemoFile* memo, const std::vector<FieldDef>& fields, const std::vector<MemoChange>& memos,
                const std::vector<std::pair<int, std::string>>& texts, uint32_t newNext, uint32_t recno) {
  // Texts rewritten in place each take one write; the new ones at the end, which follow each
  // other, go out together.
  uint32_t runStart = 0;
  uint64_t runEnd = 0;
  std::string run;
  for (size_t i = 0; i < memos.size(); ++i) {
    const MemoChange& m = memos[i];
    const std::string& text = texts[i].second;
    if (!m.write) continue;
    const uint32_t type = memoBlockType(fields[static_cast<size_t>(m.field)]);
    if (m.runBlocks) {
      const bool known = memo->appendedFor(m.block, memoOwner(recno, m.field));
      memo->writeBlocks(m.block, type, text, known ? m.runBlocks : 0);
      continue;
    }
    memo->noteAppended(m.block, memoOwner(recno, m.field));
    if (!run.empty() && m.block != runEnd) {
      memo->writeEncoded(runStart, run);
      run.clear();
    }
    if (run.empty()) runStart = m.block;
    MemoFile::appendFptBlock(run, type, text, memo->blockSize());
    runEnd = m.block + uint64_t(memo->blocksFor(text.size()));
  }
  if (!run.empty()) memo->writeEncoded(runStart, run);
  if (newNext) memo->setNextFree(newNext);
}

// The texts of `memos` for Record::pendingMemos_, taken out of `memos` (planned already).
std::vector<std::pair<int, std::string>> pendingOf(std::vector<MemoChange>& memos) {
  std::vector<std::pair<int, std::string>> p;
  p.reserve(memos.size());
  for (auto& m : memos) p.emplace_back(m.field, std::move(m.text));
  return p;
}

}  // namespace

uint32_t Table::append(const std::vector<std::pair<int, Value>>& values) {
  prepareWrite();
  Impl& impl = *impl_;
  const std::string name = pathToUtf8(path_.filename());
  if (count_ == std::numeric_limits<uint32_t>::max()) throw XbaseError(name, "table is full");

  std::string rec;
  rec.reserve(size_t(info_.recordLength) + 1);  // room for the end-of-file mark
  rec.assign(impl.blankRecord);

  // Autoincrement fields the caller leaves alone take their descriptor's next value.
  std::vector<std::pair<size_t, uint32_t>> autoinc;
  if (isVfpVersion(info_.version)) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].type != 'I' || !(fields_[i].flags & 0x08)) continue;
      bool given = std::any_of(values.begin(), values.end(),
                               [&](const auto& v) { return v.first == static_cast<int>(i); });
      if (given) continue;
      const Descriptor& d = impl.descriptors[i];
      uint32_t next = getLe32(reinterpret_cast<const char*>(d.data()) + 19);
      putLe32(&rec[static_cast<size_t>(fields_[i].offset)], next);
      autoinc.emplace_back(i, next + d[23]);
    }
  }

  std::vector<MemoChange> memos;
  encodeValues(name, fields_, impl.nullFlagsField, impl.nullBit, values, rec, memos);
  const uint32_t recno = count_ + 1;
  uint32_t newNext =
      planMemos(fields_, impl.memo.get(), impl.memoName, impl.memoProblemOnly, nullptr, recno, memos, rec);
  Record after(*this, rec, recno);
  after.pendingMemos_ = pendingOf(memos);
  if (listener_) listener_->check(nullptr, after);

  writeMemos(impl.memo.get(), fields_, memos, after.pendingMemos_, newNext, recno);
  rec += '\x1A';
  impl.dbf.writeAt(impl.recordPos(info_, recno), rec);
  for (const auto& [i, next] : autoinc) {
    char b[4];
    putLe32(b, next);
    impl.dbf.writeAt(32 + 32 * uint64_t(i) + 19, std::string_view(b, 4));
    std::memcpy(impl.descriptors[i].data() + 19, b, 4);
  }
  char h[7];
  auto date = todayDateBytes();
  h[0] = static_cast<char>(date[0]);
  h[1] = static_cast<char>(date[1]);
  h[2] = static_cast<char>(date[2]);
  putLe32(h + 3, recno);
  impl.dbf.writeAt(1, std::string_view(h, 7));
  impl.stamped = true;
  info_.lastUpdateYear = 2000 + date[0];
  info_.lastUpdateMonth = date[1];
  info_.lastUpdateDay = date[2];
  count_ = recno;
  if (listener_) listener_->applied(nullptr, after);
  return recno;
}

uint32_t Table::stageAppend(const std::vector<std::pair<int, Value>>& values, bool deleted) {
  requireWritable();
  Impl& impl = *impl_;
  const std::string name = pathToUtf8(path_.filename());
  if (!impl.staging) {
    // What an earlier batch killed before its publication left goes first (with its notice):
    // the new batch is staged right after the counted records.
    cutLeftovers();
    impl.dbfSizeBefore = impl.dbf.size();
    impl.memoSizeBefore = impl.memo ? impl.memo->fileSize() : 0;
    impl.memoNextStaged = 0;
    impl.descriptorsBefore = impl.descriptors;
    const uint64_t need = impl.recordPos(info_, count_ + 1);
    impl.bytesPastCount.clear();
    if (impl.dbfSizeBefore > need)
      impl.bytesPastCount = impl.dbf.readExact(
          need, static_cast<size_t>(std::min<uint64_t>(impl.dbfSizeBefore - need, info_.recordLength + 1)),
          "cannot read the end of the table");
    impl.staging = true;
    impl.staged = 0;
    // Nothing reads the staged bytes before the publication: they go out in large writes.
    impl.dbf.holdWritesFrom(impl.recordPos(info_, count_ + 1));
    if (impl.memo && impl.memo->writable()) impl.memo->holdWritesFrom(impl.memoSizeBefore);
  }
  if (uint64_t(count_) + impl.staged >= std::numeric_limits<uint32_t>::max())
    throw XbaseError(name, "table is full");

  std::string rec;
  rec.reserve(size_t(info_.recordLength) + 1);
  rec.assign(impl.blankRecord);
  // Autoincrement values are taken in memory; the descriptors are written with the count.
  if (isVfpVersion(info_.version)) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].type != 'I' || !(fields_[i].flags & 0x08)) continue;
      bool given = std::any_of(values.begin(), values.end(),
                               [&](const auto& v) { return v.first == static_cast<int>(i); });
      if (given) continue;
      Descriptor& d = impl.descriptors[i];
      uint32_t next = getLe32(reinterpret_cast<const char*>(d.data()) + 19);
      putLe32(&rec[static_cast<size_t>(fields_[i].offset)], next);
      putLe32(reinterpret_cast<char*>(d.data()) + 19, next + d[23]);
    }
  }
  std::vector<MemoChange> memos;
  encodeValues(name, fields_, impl.nullFlagsField, impl.nullBit, values, rec, memos);
  if (deleted) rec[0] = '*';
  const uint32_t recno = count_ + impl.staged + 1;
  uint32_t newNext =
      planMemos(fields_, impl.memo.get(), impl.memoName, impl.memoProblemOnly, nullptr, recno, memos, rec);
  Record after(*this, rec, recno);
  after.pendingMemos_ = pendingOf(memos);
  if (listener_) {
    listener_->check(nullptr, after);
    listener_->withdrawn(after);
  }
  // The memo header keeps its pointer until publication: blocks past it are passed over by
  // every writer (MemoFile::nextFree goes by the file's size).
  writeMemos(impl.memo.get(), fields_, memos, after.pendingMemos_, 0, recno);
  if (newNext) impl.memoNextStaged = newNext;
  rec += '\x1A';
  // Readers that go by the end-of-file mark instead of the count (dbfread, some old tools)
  // must not see the batch either: the first staged record starts with the mark in place of
  // its deletion flag until the publication.
  if (impl.staged == 0) {
    impl.firstFlag = rec[0];
    rec[0] = '\x1A';
  }
  impl.dbf.writeAt(impl.recordPos(info_, recno), rec);
  ++impl.staged;
  return recno;
}

uint32_t Table::publishAppends() {
  requireWritable();
  Impl& impl = *impl_;
  impl.indexProblem.clear();
  // The staged records and memos are in the files before the count that publishes them.
  impl.dbf.writeThrough();
  if (impl.memo && impl.memo->writable()) impl.memo->writeThrough();
  if (!impl.staging || impl.staged == 0) {
    impl.staging = false;
    return 0;
  }
  const uint32_t first = count_ + 1, last = count_ + impl.staged;
  // Nothing is written before the listener has had its say: should it refuse, the batch is
  // still whole to abandon.
  if (listener_) listener_->publishing(first, last);
  if (impl.memoNextStaged) impl.memo->setNextFree(impl.memoNextStaged);
  for (size_t i = 0; i < impl.descriptors.size() && i < impl.descriptorsBefore.size(); ++i)
    if (impl.descriptors[i] != impl.descriptorsBefore[i])
      impl.dbf.writeAt(32 + 32 * uint64_t(i) + 19,
                       std::string_view(reinterpret_cast<const char*>(impl.descriptors[i].data()) + 19, 4));
  impl.dbf.writeAt(impl.recordPos(info_, first), std::string_view(&impl.firstFlag, 1));
  // The publication: one write of the date and the count.
  char h[7];
  auto date = todayDateBytes();
  h[0] = static_cast<char>(date[0]);
  h[1] = static_cast<char>(date[1]);
  h[2] = static_cast<char>(date[2]);
  putLe32(h + 3, last);
  impl.dbf.writeAt(1, std::string_view(h, 7));
  impl.staging = false;
  impl.staged = 0;
  impl.stamped = true;
  info_.lastUpdateYear = 2000 + date[0];
  info_.lastUpdateMonth = date[1];
  info_.lastUpdateDay = date[2];
  count_ = last;
  if (listener_) {
    try {
      listener_->published(*this, first, last);
    } catch (const std::exception& e) {
      impl.indexProblem = e.what();
    }
  }
  return last - first + 1;
}

void Table::abandonAppends() {
  Impl& impl = *impl_;
  if (!impl.staging) return;
  impl.staging = false;
  impl.staged = 0;
  if (listener_) listener_->abandoned();
  impl.descriptors = impl.descriptorsBefore;
  impl.dbf.truncate(impl.dbfSizeBefore);
  impl.dbf.writeThrough();
  if (!impl.bytesPastCount.empty()) impl.dbf.writeAt(impl.recordPos(info_, count_ + 1), impl.bytesPastCount);
  if (impl.memo && impl.memo->writable()) {
    impl.memo->truncate(impl.memoSizeBefore);
    impl.memo->writeThrough();
  }
}

void Table::set(uint32_t recno, int field, const Value& v) { setMany(recno, {{field, v}}); }

void Table::setMany(uint32_t recno, const std::vector<std::pair<int, Value>>& values) {
  prepareWrite();
  Impl& impl = *impl_;
  const std::string name = pathToUtf8(path_.filename());
  Record before = record(recno);
  std::string rec = before.bytes();
  std::vector<MemoChange> memos;
  encodeValues(name, fields_, impl.nullFlagsField, impl.nullBit, values, rec, memos);
  uint32_t newNext = planMemos(fields_, impl.memo.get(), impl.memoName, impl.memoProblemOnly, &before.bytes(),
                               recno, memos, rec);
  Record after(*this, std::move(rec), recno);
  after.pendingMemos_ = pendingOf(memos);
  if (listener_) listener_->check(&before, after);

  writeMemos(impl.memo.get(), fields_, memos, after.pendingMemos_, newNext, recno);
  if (!impl.stamped) {
    auto date = todayDateBytes();
    impl.dbf.writeAt(1, std::string_view(reinterpret_cast<const char*>(date.data()), 3));
    impl.stamped = true;
  }
  impl.dbf.writeAt(impl.recordPos(info_, recno), after.bytes());
  if (listener_) listener_->applied(&before, after);
}

void Table::setDeleted(uint32_t recno, bool deleted) {
  requireWritable();
  Impl& impl = *impl_;
  Record before = record(recno);
  if (before.deleted() == deleted) return;
  prepareWrite();
  std::string rec = before.bytes();
  rec[0] = deleted ? '*' : ' ';
  Record after(*this, rec, recno);
  if (listener_) listener_->check(&before, after);
  if (!impl.stamped) {
    auto date = todayDateBytes();
    impl.dbf.writeAt(1, std::string_view(reinterpret_cast<const char*>(date.data()), 3));
    impl.stamped = true;
  }
  impl.dbf.writeAt(impl.recordPos(info_, recno), std::string_view(rec).substr(0, 1));
  if (listener_) listener_->applied(&before, after);
}

void Table::setStructuralIndexFlag(bool on) {
  requireWritable();
  uint8_t flags = on ? (info_.tableFlags | 0x01) : (info_.tableFlags & ~0x01);
  if (flags == info_.tableFlags) return;
  prepareWrite();
  char b = static_cast<char>(flags);
  impl_->dbf.writeAt(28, std::string_view(&b, 1));
  info_.tableFlags = flags;
}

// ---------------------------------------------------------------------------------------------
// Creating

std::unique_ptr<Table> Table::create(const fs::path& dbf, const std::vector<FieldSpec>& specs) {
  const std::string name = pathToUtf8(dbf.filename());
  if (specs.empty()) throw XbaseError(name, "a table needs at least one field");
  if (specs.size() > 254) throw XbaseError(name, "a table has at most 254 fields");
  std::vector<FieldDef> fields;
  int recLen = 1;
  bool memo = false;
  for (const auto& s : specs) {
    FieldDef f = makeFieldDef(s, true, name);
    if (findField(fields, f.name) >= 0) throw XbaseError(name, "field " + f.name + " is named twice");
    f.offset = recLen;
    recLen += f.length;
    memo = memo || isMemoField(f);
    fields.push_back(std::move(f));
  }
  if (recLen > 65500) throw XbaseError(name, "records would be longer than 65500 bytes");

  // A table of this name that another program has open is not replaced under it.
  std::error_code ec;
  FileLock held;
  if (fs::exists(dbf, ec)) held = FileLock::acquire(dbf, FileLock::Kind::Exclusive);
  // Leftovers of an interrupted purge of an earlier table of this name must not be taken
  // for this one's.
  const fs::path dir = dbf.parent_path();
  const std::string stem = pathToUtf8(dbf.stem());
  fs::remove(withSuffix(dbf, ".vxnew"), ec);
  fs::remove(withSuffix(dbf, ".vxtmp"), ec);
  const std::string memoExt = memoExtensionFor(pathToUtf8(dbf.extension()));
  for (std::string ext : {memoExt, std::string(".dbt")})
    if (auto p = findFileNoCase(dir, stem + ext + ".vxnew")) fs::remove(*p, ec);

  TableInfo info;
  info.version = 0x30;
  info.codePage = 0x03;
  info.tableFlags = memo ? 0x02 : 0x00;
  std::string header = buildDbfHeader(info, 0, fields, {}, std::string(263, '\0')) + '\x1A';

  // A table replaced with its memo is swapped in as the purge swaps (table.h): the new memo and
  // table are written under temporary names, and the table renamed to ".vxnew" is the point
  // from which the next opening completes the swap. A kill before it leaves the old table
  // with its own memo; never the old table with the new, empty memo.
  const fs::path memoPath =
      findFileNoCase(dir, stem + memoExt).value_or(dir / pathFromUtf8(defaultMemoName(dbf, false)));
  const fs::path memoNew = withSuffix(memoPath, ".vxnew");
  const fs::path tmp = withSuffix(dbf, ".vxtmp");
  const fs::path tnew = withSuffix(dbf, ".vxnew");
  auto failed = [&](const std::error_code& e) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    fs::remove(memoNew, ignored);
    return XbaseError(name, "cannot create the table (" + e.message() + ")");
  };
  if (memo) MemoFile::createFpt(memoNew, 64);
  FileLock next;
  {
    File out(tmp, File::Mode::Create);
    next = FileLock::acquire(tmp, FileLock::Kind::Exclusive);
    out.writeAt(0, header);
  }
#ifdef _WIN32
  held.release();  // Windows renames over no file that is open, our lock's handle included
#endif
  if (memo) {
    fs::rename(tmp, tnew, ec);
    if (ec) throw failed(ec);
    fs::rename(memoNew, memoPath, ec);
    if (ec) throw failed(ec);
    fs::rename(tnew, dbf, ec);
  } else {
    fs::rename(tmp, dbf, ec);
  }
  if (ec) throw failed(ec);
  held.release();
  return openHeld(dbf, false, std::move(next));
}

}  // namespace vx::xbase
