// Restructuring (adding, widening and renaming fields) and the purge: every record is copied
// by the new layout into a new file beside the table, which is then swapped in (see table.h
// for the order of that swap and what an interrupted one leaves).
#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "xbase/coding.h"
#include "xbase/file_io.h"
#include "xbase/table.h"
#include "xbase/table_internal.h"

namespace vx::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

// One restructuring or purge, in its three steps: plan() lays out the new records and
// header, copy() writes the new table (and, for a purge, the new memo file) beside the old one,
// swapIn() renames them into place. Until swapIn() nothing the table's readers see has changed
// but the end of the live memo file, where the texts of a new memo field go.
struct Table::Rewrite {
  Table& t;
  Impl& impl;
  const std::vector<FieldPlan>& plans;
  const bool purge;
  const std::string name;
  const std::vector<FieldDef> oldFields;
  const TableInfo oldInfo;

  // The plan.
  std::vector<FieldDef> newFields;
  std::vector<Descriptor> newDescs;
  int recLen = 1;
  bool memoInit = false;   // a new memo field with a text to write in every record
  bool purgeMemo = false;  // a purge that writes a new memo file of the kept texts
  std::string header;
  fs::path ttmp, tnew, memoFinal, mnew;

  // What copy() leaves for swapIn(): the new table, locked before anyone can find it under
  // the table's name.
  FileLock next;

  // One plan per field, each copying its field as it is: what every change starts from.
  static std::vector<FieldPlan> keepEach(const Table& table) {
    std::vector<FieldPlan> out;
    for (size_t i = 0; i < table.fields_.size(); ++i) {
      FieldPlan p;
      p.def = table.fields_[i];
      p.desc = table.impl_->descriptors[i];
      p.src = static_cast<int>(i);
      out.push_back(p);
    }
    return out;
  }

  Rewrite(Table& table, const std::vector<FieldPlan>& p, bool purging)
      : t(table),
        impl(*table.impl_),
        plans(p),
        purge(purging),
        name(pathToUtf8(table.path_.filename())),
        oldFields(table.fields_),
        oldInfo(table.info_) {}

  void plan(uint8_t version, uint8_t flags) {
    for (const auto& p : plans) {
      FieldDef f = p.def;
      f.offset = recLen;
      recLen += f.length;
      newFields.push_back(f);
      newDescs.push_back(p.desc);
    }
    if (recLen > 65500) throw XbaseError(name, "records would be longer than 65500 bytes");
    const bool newHasMemo =
        std::any_of(newFields.begin(), newFields.end(), [](const FieldDef& f) { return isMemoField(f); });
    memoInit = std::any_of(plans.begin(), plans.end(),
                           [](const FieldPlan& p) { return p.memoInit && !p.memoText.empty(); });

    // Records kept.
    uint32_t newCount = 0;
    if (purge) {
      for (uint32_t r = 1; r <= t.count_; ++r)
        if (!t.isDeleted(r)) ++newCount;
    } else {
      newCount = t.count_;
    }

    purgeMemo = purge && newHasMemo;
    if (purgeMemo && impl.memo && impl.memo->kind() != MemoKind::Fpt)
      throw XbaseError(impl.memoName, "DBT memo files cannot be written, so this table cannot be purged");
    // Texts of a new memo field go to the end of the live memo file (created when missing:
    // the old table has no memo fields then, or it would have one).
    if (memoInit && !impl.memo) {
      if (std::any_of(oldFields.begin(), oldFields.end(), [](const FieldDef& f) { return isMemoField(f); }))
        throw XbaseError(impl.memoName, impl.memoProblemOnly);
      impl.memo = MemoFile::createFpt(impl.memoExpected, 64);
      impl.memoName = pathToUtf8(impl.memoExpected.filename());
    }
    if (memoInit && !impl.memo->writable())
      throw XbaseError(impl.memoName, "DBT memo files cannot be written");

    TableInfo info = oldInfo;
    info.version = version;
    info.tableFlags = flags;
    std::string tail = impl.tail;
    if (isVfpVersion(version) && tail.size() != 263) tail.resize(263, '\0');
    header = buildDbfHeader(info, newCount, newFields, newDescs, tail);

    ttmp = withSuffix(t.path_, ".vxtmp");
    tnew = withSuffix(t.path_, ".vxnew");
    memoFinal = impl.memo ? impl.memo->path() : impl.memoExpected;
    mnew = withSuffix(memoFinal, ".vxnew");
  }

  // Writes the new files; on any failure removes them and throws.
  void copy() {
    try {
      copyRecords();
    } catch (...) {
      std::error_code e;
      fs::remove(ttmp, e);
      fs::remove(mnew, e);
      throw;
    }
  }

  void copyRecords() {
    File out(ttmp, File::Mode::Create);
    next = FileLock::acquire(ttmp, FileLock::Kind::Exclusive);
    SeqWriter w{out, 0, {}};
    w.add(header);

    std::optional<File> memoOut;
    std::optional<SeqWriter> mw;
    uint32_t memoBs = impl.memo ? impl.memo->blockSize() : 64;
    uint64_t memoNext = 0;
    if (purgeMemo) {
      memoOut.emplace(mnew, File::Mode::Create);
      mw.emplace(SeqWriter{*memoOut, 0, {}});
      uint64_t headerBlocks = (MemoFile::kHeaderSize + memoBs - 1) / memoBs;
      std::string h = MemoFile::fptHeader(memoBs, static_cast<uint32_t>(headerBlocks));
      h.resize(static_cast<size_t>(headerBlocks * memoBs), '\0');
      mw->add(h);
      memoNext = headerBlocks;
    }
    uint64_t liveNext = memoInit ? impl.memo->nextFree() : 0;

    const uint32_t count = t.count_;
    const size_t oldLen = oldInfo.recordLength;
    const uint32_t chunk = static_cast<uint32_t>(std::max<size_t>(1, (1u << 20) / oldLen));
    std::string buf;
    std::string rec(static_cast<size_t>(recLen), ' ');
    for (uint32_t first = 1; first <= count; first += chunk) {
      uint32_t n = std::min<uint32_t>(chunk, count - first + 1);
      buf = impl.dbf.readExact(
          impl.recordPos(oldInfo, first), size_t(n) * oldLen,
          "cannot read records " + std::to_string(first) + " to " + std::to_string(first + n - 1));
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t recno = first + k;
        const char* old = buf.data() + size_t(k) * oldLen;
        if (purge && old[0] == '*') continue;
        rec[0] = old[0] == '*' ? '*' : ' ';
        for (size_t i = 0; i < plans.size(); ++i) {
          const FieldPlan& p = plans[i];
          const FieldDef& nf = newFields[i];
          char* d = &rec[static_cast<size_t>(nf.offset)];
          if (p.src >= 0) {
            const FieldDef& of = oldFields[static_cast<size_t>(p.src)];
            if (purgeMemo && isMemoField(of)) {
              uint32_t block = 0;
              std::string_view raw(old + of.offset, static_cast<size_t>(of.length));
              std::string ctx = "record " + std::to_string(recno) + ", field " + of.name + ": ";
              if (!decodePointer(raw, block))
                throw XbaseError(name, ctx + "memo pointer '" + std::string(raw) + "' is not a block number");
              uint32_t nb = 0;
              if (block != 0) {
                if (!impl.memo) throw XbaseError(impl.memoName, ctx + impl.memoProblemOnly);
                MemoBlock m;
                try {
                  m = impl.memo->read(block);
                } catch (const XbaseError& e) {
                  throw XbaseError(e.file(), ctx + e.problem());
                }
                nb = static_cast<uint32_t>(memoNext);
                std::string enc = MemoFile::encodeFptBlock(m.type, m.data, memoBs);
                memoNext += enc.size() / memoBs;
                if (memoNext > 0xFFFFFFFFu) throw XbaseError(impl.memoName, "memo file is full");
                mw->add(enc);
              }
              encodePointer(nb, d, nf.length);
            } else {
              size_t n2 = std::min(static_cast<size_t>(of.length), static_cast<size_t>(nf.length));
              size_t pad = static_cast<size_t>(nf.length) - n2;
              // Numbers are stored right-aligned: the blanks of a widening go before them.
              if (nf.type == 'N' || nf.type == 'F') {
                std::memset(d, ' ', pad);
                std::memcpy(d + pad, old + of.offset, n2);
              } else {
                std::memcpy(d, old + of.offset, n2);
                std::memset(d + n2, ' ', pad);
              }
            }
          } else if (p.memoInit) {
            uint32_t nb = 0;
            if (!p.memoText.empty()) {
              nb = static_cast<uint32_t>(liveNext);
              impl.memo->writeBlocks(nb, memoBlockType(nf), p.memoText);
              liveNext += impl.memo->blocksFor(p.memoText.size());
            }
            encodePointer(nb, d, nf.length);
          } else {
            std::memcpy(d, p.fill.data(), static_cast<size_t>(nf.length));
          }
        }
        w.add(rec);
      }
    }
    w.add("\x1A");
    w.flush();
    out.close();
    if (purgeMemo) {
      mw->flush();
      char nfp[4];
      putBe32(nfp, static_cast<uint32_t>(memoNext));
      memoOut->writeAt(0, std::string_view(nfp, 4));
      memoOut->close();
    }
    if (memoInit) impl.memo->setNextFree(static_cast<uint32_t>(liveNext));
  }

  void swapIn() {
    // Handles are closed first: Windows does not rename over an open file, and on Windows
    // that means the old file's lock too (the new file is locked already).
    impl.dbf.close();
    if (impl.memo) impl.memo->close();
    impl.memo.reset();
#ifdef _WIN32
    impl.lock.release();
#endif
    auto renameOrThrow = [&](const fs::path& from, const fs::path& to) {
      std::error_code ec;
      fs::rename(from, to, ec);
      if (ec) {
        std::string why = ec.message();
#ifdef _WIN32
        try {
          impl.lock = FileLock::acquire(t.path_, FileLock::Kind::Exclusive);
        } catch (...) {
        }
#endif
        try {
          t.load();
        } catch (...) {
        }
        throw XbaseError(name, "cannot replace the table (" + why + ")");
      }
    };
    if (purgeMemo) {
      renameOrThrow(ttmp, tnew);
      rewriteStep("committed");
      renameOrThrow(mnew, memoFinal);
      rewriteStep("memo-swapped");
      renameOrThrow(tnew, t.path_);
    } else {
      renameOrThrow(ttmp, t.path_);
    }
    rewriteStep("swapped");
    impl.lock = std::move(next);
    t.load();
    impl.stamped = true;
    if (t.listener_) t.listener_->rebuilt();
  }
};

void Table::rewrite(const std::vector<FieldPlan>& plans, bool purge, uint8_t version, uint8_t flags) {
  // Restructure and purge copy every record by the header's layout: never on a table whose
  // header does not describe the file.
  prepareWrite();
  Rewrite rw(*this, plans, purge);
  rw.plan(version, flags);
  rw.copy();
  rewriteStep("written");
  rw.swapIn();
}

namespace {
Descriptor blankDescriptor() { return Descriptor{}; }
}  // namespace

void Table::addField(const FieldSpec& wanted, const Value& initial) {
  requireWritable();
  const std::string name = pathToUtf8(path_.filename());
  const bool vfp = isVfpVersion(info_.version);
  FieldDef nf = makeFieldDef(wanted, vfp, name);
  if (fieldIndex(nf.name) >= 0) throw XbaseError(name, "field " + nf.name + " already exists");
  if (fields_.size() >= 254) throw XbaseError(name, "a table has at most 254 fields");
  const bool memo = isMemoField(nf);
  if (memo && (info_.version == 0x83 || info_.version == 0x8B))
    throw XbaseError(name, "cannot add a memo field: DBT memo files cannot be written");

  FieldPlan added;
  added.def = nf;
  added.desc = blankDescriptor();
  if (memo) {
    added.memoInit = true;
    if (!initial.isNull() && !initial.isChar())
      throw XbaseError(name, "field " + nf.name + ": the initial value of a memo field is a text");
    added.memoText = initial.isNull() ? std::string() : initial.str();
  } else {
    std::string scratch(static_cast<size_t>(1 + nf.length), ' ');
    FieldDef f = nf;
    f.offset = 1;
    fillBlank(f, &scratch[1]);
    std::vector<MemoChange> none;
    encodeValues(name, {f}, -1, {-1}, {{0, initial}}, scratch, none);
    added.fill = scratch.substr(1);
  }

  // The new field goes last, but before the null-flags field of a VFP table, which stays last.
  std::vector<FieldPlan> plans = Rewrite::keepEach(*this);
  const bool nullFlagsLast = !fields_.empty() && fields_.back().type == '0';
  plans.insert(nullFlagsLast ? plans.end() - 1 : plans.end(), added);

  uint8_t version = info_.version, flags = info_.tableFlags;
  if (memo) {
    if (vfp) flags |= 0x02;
    else if (version == 0x03 || version == 0xFB) version = 0xF5;
  }
  rewrite(plans, false, version, flags);
}

void Table::widenField(std::string_view fieldName, int newLength) { widen(fieldName, newLength, false); }

void Table::widenNumericField(std::string_view fieldName, int newLength) {
  widen(fieldName, newLength, true);
}

void Table::widen(std::string_view fieldName, int newLength, bool numeric) {
  requireWritable();
  const std::string name = pathToUtf8(path_.filename());
  int idx = requireField(fieldName);
  const FieldDef& f = fields_[static_cast<size_t>(idx)];
  if (numeric ? f.type != 'N' && f.type != 'F' : f.type != 'C')
    throw XbaseError(name,
                     "field " + f.name + (numeric ? " is not a numeric field" : " is not a character field"));
  if (newLength < f.length)
    throw XbaseError(
        name, "field " + f.name + " is " + std::to_string(f.length) + " wide; fields are never narrowed");
  const int most = numeric ? 20 : 254;
  if (newLength > most)
    throw XbaseError(name, "field " + f.name + ": a " + (numeric ? "numeric" : "character") +
                               " field is at most " + std::to_string(most) + " wide");
  if (newLength == f.length) return;
  std::vector<FieldPlan> plans = Rewrite::keepEach(*this);
  plans[static_cast<size_t>(idx)].def.length = newLength;
  rewrite(plans, false, info_.version, info_.tableFlags);
}

void Table::renameField(std::string_view oldName, std::string_view newName) {
  requireWritable();
  const std::string name = pathToUtf8(path_.filename());
  int idx = requireField(oldName);
  FieldSpec probe{std::string(newName), 'C', 1, 0};
  std::string upper = makeFieldDef(probe, true, name).name;
  int other = fieldIndex(upper);
  if (other >= 0 && other != idx) throw XbaseError(name, "field " + upper + " already exists");
  if (fields_[static_cast<size_t>(idx)].name == upper) return;
  std::vector<FieldPlan> plans = Rewrite::keepEach(*this);
  plans[static_cast<size_t>(idx)].def.name = upper;
  rewrite(plans, false, info_.version, info_.tableFlags);
}

uint32_t Table::purgeDeleted() {
  requireWritable();
  uint32_t marked = 0;
  for (uint32_t r = 1; r <= count_; ++r)
    if (isDeleted(r)) ++marked;
  if (marked == 0) return 0;
  rewrite(Rewrite::keepEach(*this), true, info_.version, info_.tableFlags);
  return marked;
}

}  // namespace vx::xbase
