#include "xbase/tag_keys.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/strings.h"
#include "xbase/threads.h"

namespace vx::xbase {

Value BlankRecord::field(int index) const {
  const FieldDef& f = (*fields_).at(static_cast<size_t>(index));
  switch (f.type) {
    case 'C': return Value(std::string(static_cast<size_t>(f.length), ' '));
    case 'M':
    case 'G':
    case 'V':
    case 'Q':
    case 'W': return Value(std::string());
    case 'L': return Value(false);
    case 'D': return Value(Date{});
    default: return Value(0.0);  // N F I B Y T
  }
}

Value FilledRecord::field(int index) const {
  const FieldDef& f = (*fields_).at(static_cast<size_t>(index));
  switch (f.type) {
    case 'C': return Value(std::string(static_cast<size_t>(f.length), 'X'));
    case 'M':
    case 'G':
    case 'V':
    case 'Q':
    case 'W': return Value(std::string("X"));
    case 'L': return Value(true);
    case 'D': return Value(Date::fromYmd(2000, 1, 1));
    default: return Value(1.0);
  }
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// FoxPro keeps the 4-byte integer form for a tag on an integer field itself; any expression
// around it (intfield + 1, STR(intfield)) gives an ordinary numeric or character key.
bool isBareIntegerField(std::string_view expr, const std::vector<FieldDef>& fields, std::string_view alias) {
  std::string_view e = trimmed(expr);
  if (size_t arrow = e.find("->"); arrow != std::string_view::npos) {
    if (!alias.empty() && !equalsNoCase(trimmed(e.substr(0, arrow)), alias)) return false;
    e = trimmed(e.substr(arrow + 2));
  } else if (size_t dot = e.find('.'); dot != std::string_view::npos) {
    if (!alias.empty() && !equalsNoCase(trimmed(e.substr(0, dot)), alias)) return false;
    e = trimmed(e.substr(dot + 1));
  }
  int i = findField(fields, e);
  return i >= 0 && fields[static_cast<size_t>(i)].type == 'I';
}

// Type and length of a key from the expression's value on a blank record; '?' when the value
// cannot be a key.
std::pair<char, int> shapeOf(const Value& v, bool bareInteger) {
  switch (v.kind()) {
    case Value::Kind::Char: return {'C', static_cast<int>(v.str().size())};
    case Value::Kind::Num: return bareInteger ? std::pair<char, int>{'I', 4} : std::pair<char, int>{'N', 8};
    case Value::Kind::Date: return {'N', 8};
    case Value::Kind::Logical: return {'L', 1};
    default: return {'?', 0};
  }
}

int32_t toInt32(double d) {
  if (!(d == d)) return 0;
  d = std::round(d);
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

}  // namespace

TagKeys TagKeys::compile(const TagDef& def, const std::vector<FieldDef>& fields, std::string_view alias) {
  Expr key = Expr::compile(def.keyExpr, fields, alias);
  std::optional<Expr> forExpr;
  if (!trimmed(def.forExpr).empty()) forExpr.emplace(Expr::compile(def.forExpr, fields, alias));
  TagKeys k(def, std::move(key), std::move(forExpr));
  k.findReads(fields);
  try {
    Value blank = k.key_.eval(BlankRecord(fields));
    k.valueKind_ = blank.kind();
    auto [type, length] = shapeOf(blank, isBareIntegerField(def.keyExpr, fields, alias));
    k.shapeType_ = type;
    k.shapeLength_ = length;
    if (type == 'C') {
      try {
        Value full = k.key_.eval(FilledRecord(fields));
        if (full.isChar() && static_cast<int>(full.str().size()) != length) {
          k.varyingLength_ = true;
          k.shapeLength_ = std::max(length, static_cast<int>(full.str().size()));
        }
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
    k.shapeType_ = '?';
    k.shapeLength_ = 0;
  }
  return k;
}

TagDef TagKeys::shape(TagDef def, const std::vector<FieldDef>& fields, std::string_view alias) {
  TagKeys k = compile(def, fields, alias);
  if (k.shapeType_ == '?')
    throw ExprError("the key expression " + def.keyExpr + " gives no value an index can hold");
  if (k.shapeLength_ == 0)
    throw ExprError("the key expression " + def.keyExpr + " gives an empty key on a blank record");
  if (k.shapeLength_ > kMaxKeyLength && !k.varyingLength_)
    throw ExprError("the key expression " + def.keyExpr + " gives keys of " + std::to_string(k.shapeLength_) +
                    " bytes; an index holds at most " + std::to_string(kMaxKeyLength));
  def.keyType = k.shapeType_;
  def.keyLength = std::min(k.shapeLength_, kMaxKeyLength);
  return def;
}

void TagKeys::findReads(const std::vector<FieldDef>& fields) {
  // A field is read only through its name, written out in full (the parser matches names
  // exactly, ignoring case): any field whose name appears anywhere in the texts may be read.
  const std::string text = upperAscii(def_.keyExpr) + "\n" + upperAscii(def_.forExpr);
  reads_.clear();
  bytesTellAll_ = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    const std::string name = upperAscii(f.name);
    if (name.empty() || text.find(name) == std::string::npos) continue;
    reads_.push_back(static_cast<int>(i));
    switch (f.type) {
      case 'C':
      case 'N':
      case 'F':
      case 'L':
      case 'D':
      case 'I':
      case 'Y':
      case 'T': break;
      case 'B':
        if (f.length != 10) break;  // a dBASE binary memo otherwise
        [[fallthrough]];
      default:  // memos, variable-length and raw kinds
        bytesTellAll_ = false;
    }
  }
  // DELETED() down to its four-letter abbreviation.
  readsDeleted_ = text.find("DELE") != std::string::npos;
}

bool TagKeys::sameOn(const Record& a, const Record& b) const {
  if (!bytesTellAll_) return false;
  if (readsDeleted_ && a.deleted() != b.deleted()) return false;
  for (int f : reads_) {
    if (a.raw(f) != b.raw(f)) return false;
  }
  return true;
}

bool TagKeys::includes(const FieldSource& record) const {
  if (!forExpr_) return true;
  try {
    Value v = forExpr_->eval(record);
    return v.isLogical() && v.logical();
  } catch (const std::exception&) {
    return false;
  }
}

std::string TagKeys::encode(const Value& v) const {
  const size_t len = static_cast<size_t>(def_.keyLength);
  switch (def_.keyType) {
    case 'C': {
      std::string out = v.isChar() ? v.str() : std::string();
      out.resize(len, ' ');
      return out;
    }
    case 'I': return encodeIntegerKey(v.isNum() ? toInt32(v.num()) : 0);
    case 'L': return encodeLogicalKey(v.isLogical() && v.logical());
    default: {  // 'N': numbers, dates, date-times
      std::string out = v.isDate() ? encodeDateKey(v.date()) : encodeNumericKey(v.isNum() ? v.num() : 0.0);
      out.resize(len, '\0');
      return out;
    }
  }
}

std::string TagKeys::key(const FieldSource& record) const {
  Value v;
  try {
    v = key_.eval(record);
  } catch (const std::exception&) {
    v = Value();
  }
  return encode(v);
}

std::string TagKeys::seekBytes(const Value& v) const {
  if (def_.keyType == 'C' && v.isChar()) {
    std::string s = v.str();
    if (s.size() > static_cast<size_t>(def_.keyLength)) s.resize(static_cast<size_t>(def_.keyLength));
    return s;
  }
  return encode(v);
}

void sortEntries(std::vector<IndexEntry>& entries, bool unique) {
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  if (unique) {
    auto end = std::unique(entries.begin(), entries.end(),
                           [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; });
    entries.erase(end, entries.end());
  }
}

std::vector<IndexEntry> freshEntries(const Table& table, const TagKeys& keys) {
  std::vector<IndexEntry> out;
  const uint32_t n = table.recordCount();
  out.reserve(keys.hasFor() ? 0 : n);
  for (uint32_t r = 1; r <= n; ++r) {
    Record rec = table.record(r);
    if (!keys.includes(rec)) continue;
    out.push_back(IndexEntry{keys.key(rec), r});
  }
  sortEntries(out, keys.def().unique);
  return out;
}

std::vector<std::vector<IndexEntry>> freshEntries(const Table& table,
                                                  const std::vector<const TagKeys*>& keys) {
  std::vector<std::vector<IndexEntry>> out(keys.size());
  const uint32_t n = table.recordCount();
  for (size_t k = 0; k < keys.size(); ++k)
    if (!keys[k]->hasFor()) out[k].reserve(n);
  for (uint32_t r = 1; r <= n; ++r) {
    Record rec = table.record(r);
    for (size_t k = 0; k < keys.size(); ++k)
      if (keys[k]->includes(rec)) out[k].push_back(IndexEntry{keys[k]->key(rec), r});
  }
  for (size_t k = 0; k < keys.size(); ++k) sortEntries(out[k], keys[k]->def().unique);
  return out;
}

namespace {

// Sorts every tag's keys: with `threaded`, the tags side by side, each on its share of the cores.
void sortTags(std::vector<FixedKeys>& out, unsigned cores, bool threaded) {
  if (!threaded) {
    for (FixedKeys& k : out) k.sort(cores);
    return;
  }
  std::mutex lock;
  std::exception_ptr failure;
  std::vector<std::thread> sorting;
  // The cores shared out by the bytes each tag sorts.
  double total = 0;
  for (const FixedKeys& k : out) total += static_cast<double>(k.bytes.size()) + 1;
  for (size_t k = 0; k < out.size(); ++k) {
    const double share = (static_cast<double>(out[k].bytes.size()) + 1) / total;
    const unsigned sortThreads = std::max(1u, static_cast<unsigned>(cores * share + 0.5));
    sorting.emplace_back([&, k, sortThreads] {
      try {
        out[k].sort(sortThreads);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  for (auto& t : sorting) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::vector<FixedKeys> freshKeys(const Table& table, const std::vector<const TagKeys*>& keys,
                                 const KeySpill& spill) {
  const size_t tags = keys.size();
  const uint32_t n = table.recordCount();
  const unsigned cores = engineCores();
  std::vector<FixedKeys> out(tags);
  std::vector<uint8_t> fill(tags);
  bool threaded = cores > 1 && tags > 0;
  size_t perRecord = 0;  // memory a record's keys take while they are held and sorted
  for (size_t k = 0; k < tags; ++k) {
    const TagDef& def = keys[k]->def();
    out[k].width = static_cast<size_t>(std::clamp(def.keyLength, 0, kMaxKeyLength));
    fill[k] = keyFill(def.keyType);
    perRecord += out[k].width + KeySpill::kPerKey;
    // A memo is read through the table's file, which one thread at a time may use.
    if (!keys[k]->readsOnlyRecord()) threaded = false;
  }
  // Records whose keys are held before they are sorted and spilled as a run.
  const uint32_t runRecords =
      spill.enabled() ? static_cast<uint32_t>(std::clamp<size_t>(
                            spill.memoryLimit / std::max<size_t>(1, perRecord), 1, std::max<uint32_t>(n, 1)))
                      : std::max<uint32_t>(n, 1);
  for (size_t k = 0; k < tags; ++k) {
    if (keys[k]->hasFor()) continue;
    out[k].bytes.reserve(size_t{std::min(n, runRecords)} * out[k].width);
    out[k].recs.reserve(std::min(n, runRecords));
  }
  std::vector<std::shared_ptr<KeyRuns>> runs(tags);
  auto runFile = [&](size_t k) {
    std::filesystem::path file = spill.stem;
    file += ".keys" + std::to_string(k + 1);
    return file;
  };
  if (spill.enabled()) {
    // Left by a build that was killed; the names are the build's own.
    std::error_code ec;
    for (size_t k = 0; k < tags; ++k) std::filesystem::remove(runFile(k), ec);
  }
  bool spilled = false;
  uint32_t held = 0;    // records whose keys are held
  uint32_t joined = 0;  // records whose keys are held or spilled
  auto spillRuns = [&] {
    sortTags(out, cores, threaded);
    for (size_t k = 0; k < tags; ++k) {
      FixedKeys& fk = out[k];
      if (!runs[k]) runs[k] = std::make_shared<KeyRuns>(runFile(k), fk.width);
      if (fk.size() > 0) runs[k]->add(fk);
      fk.bytes.clear();
      fk.recs.clear();
      fk.order.clear();
      fk.sorted = false;
    }
    spilled = true;
    held = 0;
  };
  // After each record or batch joined: a run is spilled when the keys held reach the limit.
  auto heldMore = [&](uint32_t records) {
    held += records;
    joined += records;
    if (held >= runRecords && joined < n) spillRuns();
  };
  // The keys end sorted, in memory or (once anything was spilled) all in runs.
  auto finish = [&] {
    if (spilled) {
      spillRuns();
      for (size_t k = 0; k < tags; ++k) {
        out[k] = FixedKeys{};
        out[k].width = runs[k]->width();
        out[k].runs = std::move(runs[k]);
      }
    } else {
      sortTags(out, cores, threaded);
    }
  };
  auto addKey = [&](size_t k, const Record& rec) {
    const TagKeys& tk = *keys[k];
    if (tk.includes(rec)) out[k].add(tk.key(rec), rec.recno(), fill[k]);
  };

  if (!threaded) {
    for (uint32_t r = 1; r <= n; ++r) {
      Record rec = table.record(r);
      for (size_t k = 0; k < tags; ++k) addKey(k, rec);
      heldMore(1);
    }
    finish();
    return out;
  }

  // This thread reads the records in batches (each record once) and hands out one task a tag
  // and batch to a pool of workers; the batches' keys are joined onto each tag in record order
  // as they complete. At most kInFlight batches are held at a time. Then the tags are sorted
  // side by side. When nothing will be spilled, a tag without FOR has one key a record, at a
  // place known beforehand: the workers put its keys there themselves.
  std::vector<uint8_t> placed(tags, 0);
  {
    // The tags' room made side by side: most of the time goes to the pages it touches first.
    std::vector<std::thread> making;
    for (size_t k = 0; k < tags && runRecords >= n; ++k) {
      if (keys[k]->hasFor()) continue;
      placed[k] = 1;
      making.emplace_back([&out, k, n] {
        out[k].bytes.resize(size_t{n} * out[k].width);
        out[k].recs.resize(n);
        for (uint32_t r = 0; r < n; ++r) out[k].recs[r] = r + 1;
      });
    }
    for (auto& t : making) t.join();
  }
  const uint32_t kBatch = std::min<uint32_t>(1024, runRecords);
  struct Batch {
    std::vector<Record> records;
    std::vector<FixedKeys> keys;
    uint32_t count = 0;  // records (they go back to `spare` before the keys are joined)
    size_t left = 0;     // tasks not yet done (under the lock)
  };
  // Enough batches that every worker finds a task while the next batch is read.
  const size_t inFlight = 2 + (cores + tags - 1) / tags;
  std::mutex lock;
  // Records of batches done with, read into again (no allocation a record once they fill).
  std::vector<std::vector<Record>> spare;
  std::condition_variable taskReady;            // for the workers
  std::condition_variable batchDone;            // for this thread: a batch's last task is done
  std::deque<std::unique_ptr<Batch>> pending;   // oldest first
  std::deque<std::pair<Batch*, size_t>> tasks;  // (batch, tag)
  bool done = false;
  std::exception_ptr failure;

  auto work = [&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      taskReady.wait(hold, [&] { return !tasks.empty() || done; });
      if (tasks.empty()) return;
      auto [batch, k] = tasks.front();
      tasks.pop_front();
      const bool skip = failure != nullptr;  // after an error the rest is not worth doing
      hold.unlock();
      try {
        if (!skip && placed[k]) {
          const TagKeys& tk = *keys[k];
          const size_t w = out[k].width;
          for (const Record& rec : batch->records) {
            const std::string key = tk.key(rec);
            char* at = out[k].bytes.data() + size_t{rec.recno() - 1} * w;
            const size_t m = std::min(key.size(), w);
            std::memcpy(at, key.data(), m);
            std::memset(at + m, fill[k], w - m);
          }
        } else if (!skip) {
          FixedKeys& piece = batch->keys[k];
          const TagKeys& tk = *keys[k];
          for (const Record& rec : batch->records)
            if (tk.includes(rec)) piece.add(tk.key(rec), rec.recno(), fill[k]);
        }
      } catch (...) {
        std::lock_guard<std::mutex> failed(lock);
        if (!failure) failure = std::current_exception();
      }
      hold.lock();
      // The last task of a batch hands its records back for the next batch to be read into.
      if (--batch->left == 0) {
        spare.push_back(std::move(batch->records));
        batchDone.notify_one();
      }
    }
  };
  // Joins the completed batches at the front onto the tags (spilling runs as they fill).
  // Called holding `hold`.
  auto joinDone = [&](std::unique_lock<std::mutex>& hold) {
    while (!pending.empty() && pending.front()->left == 0) {
      std::unique_ptr<Batch> batch = std::move(pending.front());
      pending.pop_front();
      const bool failed = failure != nullptr;
      hold.unlock();
      if (!failed) {
        for (size_t k = 0; k < tags; ++k) {
          if (placed[k]) continue;
          const FixedKeys& piece = batch->keys[k];
          out[k].bytes += piece.bytes;
          out[k].recs.insert(out[k].recs.end(), piece.recs.begin(), piece.recs.end());
        }
        heldMore(batch->count);
      }
      batch.reset();
      hold.lock();
    }
  };

  std::vector<std::thread> workers;
  auto stopWorkers = [&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      done = true;
    }
    taskReady.notify_all();
    for (auto& t : workers) t.join();
  };
  try {
    for (unsigned w = 0; w + 1 < cores; ++w) workers.emplace_back(work);
    for (uint32_t first = 1; first <= n; first += kBatch) {
      auto batch = std::make_unique<Batch>();
      {
        std::lock_guard<std::mutex> hold(lock);
        if (!spare.empty()) {
          batch->records = std::move(spare.back());
          spare.pop_back();
        }
      }
      const uint32_t count = std::min(kBatch, n - first + 1);
      batch->records.resize(count, Record(table, std::string(), 0));
      for (uint32_t i = 0; i < count; ++i) table.read(first + i, batch->records[i]);
      batch->keys.resize(tags);
      for (size_t k = 0; k < tags; ++k) batch->keys[k].width = out[k].width;
      batch->count = count;
      batch->left = tags;
      std::unique_lock<std::mutex> hold(lock);
      joinDone(hold);
      batchDone.wait(hold, [&] { return pending.size() < inFlight || pending.front()->left == 0; });
      joinDone(hold);
      for (size_t k = 0; k < tags; ++k) tasks.emplace_back(batch.get(), k);
      pending.push_back(std::move(batch));
      hold.unlock();
      for (size_t k = 0; k < tags; ++k) taskReady.notify_one();
    }
    std::unique_lock<std::mutex> hold(lock);
    while (!pending.empty()) {
      batchDone.wait(hold, [&] { return pending.front()->left == 0; });
      joinDone(hold);
    }
  } catch (...) {
    stopWorkers();
    throw;
  }
  stopWorkers();
  if (failure) std::rethrow_exception(failure);
  finish();
  return out;
}

std::string showKey(std::string_view key, char keyType) {
  if (keyType == 'C') {
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    return cp1252::toUtf8(key);
  }
  std::string out;
  char buf[4];
  for (unsigned char c : key) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

namespace {

std::string entryText(const IndexEntry& e, char keyType) {
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about "literal" + string.
  std::string s = "\"";
  s += showKey(e.key, keyType);
  s += "\" record ";
  s += std::to_string(e.recno);
  return s;
}

}  // namespace

std::vector<TagCheck> checkTags(const Table& table, const CdxFile& cdx, std::string_view alias,
                                size_t maxLines) {
  std::vector<TagCheck> out;
  const auto& tags = cdx.tags();
  for (size_t t = 0; t < tags.size(); ++t) {
    const TagInfo& info = tags[t];
    TagCheck c;
    c.tag = info.name;
    if (!info.supported()) {
      c.note = "a Visual FoxPro 9 binary tag; its keys cannot be read";
      out.push_back(std::move(c));
      continue;
    }
    if (!info.machineCollation()) {
      c.note = "collation " + info.collation + "; its keys cannot be recomputed";
      out.push_back(std::move(c));
      continue;
    }
    std::optional<TagKeys> keys;
    try {
      keys.emplace(TagKeys::compile(info, table.fields(), alias));
    } catch (const std::exception& e) {
      c.note = std::string("its expression cannot be evaluated: ") + e.what();
      out.push_back(std::move(c));
      continue;
    }
    c.checked = true;
    size_t more = 0;
    auto add = [&](std::string line) {
      if (c.differences.size() < maxLines) c.differences.push_back(std::move(line));
      else ++more;
    };
    if (!keys->sameShape()) {
      add("keys of " + std::to_string(info.keyLength) + " bytes (" + std::string(1, info.keyType) +
          "), the expression gives " + std::to_string(keys->shapeLength()) + " bytes (" +
          std::string(1, keys->shapeType()) + ")");
    }
    std::vector<IndexEntry> stored;
    try {
      cdx.validate(static_cast<int>(t));
      stored = cdx.readAll(static_cast<int>(t));
    } catch (const std::exception& e) {
      add(std::string("damaged: ") + e.what());
      out.push_back(std::move(c));
      continue;
    }
    std::vector<IndexEntry> fresh = freshEntries(table, *keys);
    // Merge walk over two (key, recno) sequences; the stored one may be out of order when
    // damaged, which shows as a run of missing/extra lines.
    auto less = [](const IndexEntry& a, const IndexEntry& b) {
      int k = a.key.compare(b.key);
      return k != 0 ? k < 0 : a.recno < b.recno;
    };
    size_t i = 0, j = 0;
    while (i < stored.size() || j < fresh.size()) {
      if (j == fresh.size() || (i < stored.size() && less(stored[i], fresh[j]))) {
        add("extra key " + entryText(stored[i], info.keyType));
        ++i;
      } else if (i == stored.size() || less(fresh[j], stored[i])) {
        add("missing key " + entryText(fresh[j], info.keyType));
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    if (stored.size() != fresh.size() && c.differences.size() < maxLines)
      add(std::to_string(stored.size()) + " keys, a fresh build has " + std::to_string(fresh.size()));
    if (more) c.differences.push_back("... and " + std::to_string(more) + " more differences");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace vx::xbase
