// The index side of the work area (WorkArea::Index): the tag states, the table listener that
// keeps the structural index in step with the table, and rebuilding. Private to workarea.cpp.
//
// Which tags are maintained. A tag is "live" when we can compute its keys exactly as a fresh
// build would: its expressions compile against the table, its collation is MACHINE, it is not
// a Visual FoxPro 9 binary tag, and its stored key length and type are those the expression
// gives. Live tags follow every change. Any other tag (written by another program with a
// function we do not know, a GENERAL collation, a binary tag) is listed and can be walked in
// its stored order, but the first change to a record converts it: a tag whose expressions
// compile is rebuilt in its place as a MACHINE tag, one that does not is dropped from the
// file. Either way the file keeps holding only what a fresh build would hold, an edit is never
// refused because of a tag we did not write, and takeNotices() says what was done.
//
// Trust on opening. The .cdx is rebuilt from the table (into a new file that replaces the old
// one atomically), and `notice` says why, when: the file cannot be read at all (then from the
// caller's orders), the open mark of index_mark.h shows the last writer did not close it, a
// tag fails validate() (damage inside its tree, or an entry naming a record the table does not
// have), a tag without FOR holds another number of keys than the table has records (at most
// that many for a unique tag), a tag's stored key length or type is not what its expression
// gives (a field was widened), or an expression no longer compiles while the caller names an
// order of that name.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/index_mark.h"
#include "xbase/index_salvage.h"
#include "xbase/staged_keys.h"
#include "xbase/strings.h"
#include "xbase/tag_keys.h"
#include "xbase/threads.h"
#include "xbase/workarea.h"

namespace vx::xbase {

namespace fs = std::filesystem;

inline std::string fileName(const fs::path& p) { return pathToUtf8(p.filename()); }

// A new index takes the letter case of the table's extension: TYPES.DBF gets TYPES.CDX. A
// database container (.dbc) keeps its structural index in a .dcx.
inline fs::path cdxPathFor(const fs::path& dbf) {
  std::string ext = pathToUtf8(dbf.extension());
  const bool upper = ext.size() > 1 && !hasLowerAscii(ext);
  std::string want = equalsNoCase(ext, ".dbc") ? ".dcx" : ".cdx";
  if (upper) want = upperAscii(want);
  fs::path p = dbf;
  p.replace_extension(want);
  return p;
}

inline std::optional<fs::path> findCdx(const fs::path& dbf) {
  fs::path dir = dbf.parent_path();
  if (dir.empty()) dir = ".";
  return findFileNoCase(dir, fileName(cdxPathFor(dbf)));
}

inline TagDef toTagDef(const OrderDef& o) {
  TagDef d;
  d.name = o.name;
  d.keyExpr = o.keyExpr;
  d.forExpr = o.forExpr;
  d.candidate = o.candidate;
  d.unique = o.unique;
  d.descending = o.descending;
  return d;
}

// The index side of the work area: tag states, the table listener, rebuilding.

struct WorkArea::Index : TableListener {
  explicit Index(WorkArea& w) : wa(w) {}

  struct Tag {
    std::string name;
    std::optional<TagKeys> keys;  // when the expressions compile
    bool live = false;
    std::string why;  // why it is not live
  };

  // A tag of a file about to be written from scratch.
  struct Planned {
    TagDef def;
    std::optional<std::vector<IndexEntry>> carried;  // entries copied as they are
    std::function<FixedKeys()> keysFrom = nullptr;   // else the keys, when not from the table
  };

  WorkArea& wa;
  fs::path cdxPath;       // of the open index
  std::vector<Tag> tags;  // parallel to cdx->tags()
  std::vector<std::string> notices;
  bool changePending = false;  // check() passed, applied() has not run yet
  // A reading work area writes nothing beside its table: an index it must rebuild is built in a
  // directory of its own under the system's temporary directory, used for this opening and
  // removed with it.
  bool readOnly = false;
  // False when every tag is rebuilt right after the opening: the trees about to be replaced
  // are not walked for damage (an index left open is still checked: its tags cannot be carried).
  bool checkTrees = true;
  fs::path scratchDir;
  std::optional<IndexEntry> cursorEntry;  // where the cursor stands in a tag that is not live

  Table& table() { return *wa.table_; }
  CdxFile* cdx() { return wa.cdx_.get(); }

  void sync() {
    tags.clear();
    if (!cdx()) return;
    for (size_t i = 0; i < cdx()->tags().size(); ++i) {
      const TagInfo& info = cdx()->tags()[i];
      Tag t;
      t.name = info.name;
      try {
        t.keys.emplace(TagKeys::compile(info, table().fields(), wa.alias_));
        // The file does not record a key's type; the index guessed it from the bytes. The
        // expression knows: a numeric key of another program must be compressed as one.
        if (t.keys->shapeLength() == info.keyLength && t.keys->shapeType() != info.keyType &&
            t.keys->shapeType() != '?' && info.supported() && info.machineCollation()) {
          cdx()->setKeyType(static_cast<int>(i), t.keys->shapeType());
          t.keys.emplace(TagKeys::compile(cdx()->tags()[i], table().fields(), wa.alias_));
        }
      } catch (const std::exception& e) {
        t.keys.reset();
        t.why = std::string("its expression cannot be evaluated (") + e.what() + ")";
      }
      if (!info.supported()) t.why = "it is a Visual FoxPro 9 binary tag";
      else if (!info.machineCollation()) t.why = "it uses the collation " + info.collation;
      else if (t.keys && !t.keys->sameShape()) t.why = "its stored key length does not match its expression";
      t.live = t.keys && t.why.empty();
      tags.push_back(std::move(t));
    }
  }

  void setFlag(bool on) {
    if (readOnly) return;
    bool has = (table().info().tableFlags & 0x01) != 0;
    if (has != on) table().setStructuralIndexFlag(on);
  }

  void closeIndex() {
    if (readOnly) {
      wa.cdx_.reset();
      if (!scratchDir.empty()) {
        std::error_code ec;
        fs::remove_all(scratchDir, ec);
        scratchDir.clear();
      }
      return;
    }
    if (!wa.cdx_) return;
    wa.cdx_.reset();
    if (!changePending) setOpenMark(cdxPath, false);
  }

  void remark() {
    if (wa.cdx_ && !readOnly) setOpenMark(cdxPath, true);
  }

  void openIndex(const fs::path& path) {
    if (!readOnly) setOpenMark(path, true);
    wa.cdx_ = CdxFile::open(path, readOnly);
    cdxPath = path;
    sync();
  }

  // What a file written from scratch holds for each tag of the open one. Tags whose keys we
  // compute are built from the table (a foreign collation becomes MACHINE); `replacements`
  // gives definitions for tags whose expressions do not compile; other tags are carried over
  // entry for entry when `carry` allows it and they can be read, else dropped.
  std::vector<Planned> plan(bool carry, const std::vector<OrderDef>& replacements,
                            std::vector<std::string>& dropped) {
    std::vector<Planned> out;
    if (!cdx()) return out;
    const auto& infos = cdx()->tags();
    for (size_t i = 0; i < infos.size(); ++i) {
      const TagInfo& info = infos[i];
      TagDef def = info;
      try {
        out.push_back({TagKeys::shape(def, table().fields(), wa.alias_), std::nullopt});
        continue;
      } catch (const std::exception&) {
      }
      auto rep = std::find_if(replacements.begin(), replacements.end(),
                              [&](const OrderDef& o) { return equalsNoCase(o.name, info.name); });
      if (rep != replacements.end()) {
        try {
          out.push_back({TagKeys::shape(toTagDef(*rep), table().fields(), wa.alias_), std::nullopt});
          continue;
        } catch (const std::exception&) {
        }
      }
      if (carry && info.supported() && info.machineCollation()) {
        try {
          cdx()->validate(static_cast<int>(i), table().recordCount());
          out.push_back({def, cdx()->readAll(static_cast<int>(i))});
          continue;
        } catch (const std::exception&) {
        }
      }
      dropped.push_back(info.name);
    }
    return out;
  }

  // Writes a new index beside the old one, from the table, and swaps it in.
  void writeFresh(std::vector<Planned> planned, fs::path path) {
    if (readOnly) {
      if (scratchDir.empty()) {
        static unsigned serial = 0;
        fs::path dir = fs::temp_directory_path() /
                       ("vx-index-" + std::to_string(processId()) + "-" + std::to_string(++serial));
        fs::create_directories(dir);
        scratchDir = dir;
      }
      path = scratchDir / path.filename();
    }
    // The old file keeps its open mark until the new one replaces it: a crash during the
    // rebuild must not leave a stale index that looks cleanly closed.
    wa.cdx_.reset();
    std::error_code ec;
    if (planned.empty()) {
      fs::remove(path, ec);
      tags.clear();
      setFlag(false);
      return;
    }
    const fs::path tmp = rebuildPath(path);
    writeTags(planned, tmp);
    try {
      fs::rename(tmp, path);
    } catch (...) {
      fs::remove(tmp, ec);
      throw;
    }
    openIndex(path);
    setFlag(true);
  }

  static fs::path rebuildPath(fs::path path) { return path += ".rebuild"; }

  // Writes a new index file of the planned tags, in their order; on a failure removes what it
  // wrote and throws.
  void writeTags(std::vector<Planned>& planned, const fs::path& tmp) {
    std::error_code ec;
    fs::remove(tmp, ec);
    try {
      // One pass over the table for every tag built from it.
      std::vector<TagKeys> compiled;
      std::vector<const TagKeys*> toBuild;
      compiled.reserve(planned.size());
      for (Planned& p : planned)
        if (!p.carried && !p.keysFrom)
          compiled.push_back(TagKeys::compile(p.def, table().fields(), wa.alias_));
      for (const TagKeys& k : compiled) toBuild.push_back(&k);
      std::vector<FixedKeys> built;
      if (!toBuild.empty()) built = freshKeys(table(), toBuild, KeySpill{tmp, indexBuildMemory()});
      auto fresh = CdxFile::create(tmp);
      if (built.size() == planned.size()) {
        // Every tag from the table: their trees are written side by side.
        std::vector<TagDef> defs;
        for (const Planned& p : planned) defs.push_back(p.def);
        fresh->buildNewTags(defs, std::move(built));
      } else {
        size_t next = 0;
        for (Planned& p : planned) {
          if (p.carried) fresh->buildTag(p.def, std::move(*p.carried));
          else if (p.keysFrom) fresh->buildTagFixed(p.def, p.keysFrom());
          else fresh->buildTagFixed(p.def, std::move(built[next++]));
        }
      }
      fresh.reset();
    } catch (...) {
      fs::remove(tmp, ec);
      throw;
    }
  }

  std::string droppedSentence(const std::vector<std::string>& dropped) {
    if (dropped.empty()) return {};
    std::string s = dropped.size() == 1 ? " The tag " : " The tags ";
    for (size_t i = 0; i < dropped.size(); ++i) s += (i ? ", " : "") + dropped[i];
    s += dropped.size() == 1 ? " could not be rebuilt and was left out."
                             : " could not be rebuilt and were left out.";
    return s;
  }

  // --- Opening. ---

  void attach(const std::vector<OrderDef>& ordersIfMissing) {
    const fs::path dbf = table().path();
    std::optional<fs::path> found = findCdx(dbf);
    if (!found) {
      if (!ordersIfMissing.empty()) {
        std::vector<Planned> planned;
        for (const OrderDef& o : ordersIfMissing)
          planned.push_back({TagKeys::shape(toTagDef(o), table().fields(), wa.alias_), std::nullopt});
        writeFresh(std::move(planned), cdxPathFor(dbf));
      } else if (table().info().tableFlags & 0x01) {
        setFlag(false);
        notices.push_back(fileName(dbf) +
                          ": its structural index file is missing; the table is "
                          "opened without one.");
      }
      return;
    }
    const fs::path path = *found;
    const bool leftOpen = hasOpenMark(path);
    try {
      openIndex(path);
    } catch (const std::exception& e) {
      wa.cdx_.reset();
      // The definitions usually survive what made the file unreadable; the caller's orders
      // stand in for those that did not.
      std::vector<Planned> planned;
      std::vector<std::string> dropped;
      for (const TagInfo& info : salvageTagDefs(path)) {
        auto rep = std::find_if(ordersIfMissing.begin(), ordersIfMissing.end(),
                                [&](const OrderDef& o) { return equalsNoCase(o.name, info.name); });
        try {
          planned.push_back({TagKeys::shape(info, table().fields(), wa.alias_), std::nullopt});
          continue;
        } catch (const std::exception&) {
        }
        try {
          if (rep != ordersIfMissing.end()) {
            planned.push_back({TagKeys::shape(toTagDef(*rep), table().fields(), wa.alias_), std::nullopt});
            continue;
          }
        } catch (const std::exception&) {
        }
        dropped.push_back(info.name);
      }
      for (const OrderDef& o : ordersIfMissing) {
        bool have = std::any_of(planned.begin(), planned.end(),
                                [&](const Planned& p) { return equalsNoCase(p.def.name, o.name); });
        if (!have)
          planned.push_back({TagKeys::shape(toTagDef(o), table().fields(), wa.alias_), std::nullopt});
      }
      if (planned.empty()) {
        notices.push_back(fileName(path) + " cannot be read (" + e.what() +
                          "); the table is opened without its index.");
        return;
      }
      writeFresh(std::move(planned), path);
      notices.push_back(fileName(path) + " could not be read (" + e.what() +
                        ") and was rebuilt from the table." + droppedSentence(dropped));
      return;
    }
    if (!checkTrees && !leftOpen) return;
    std::vector<std::string> problems;
    if (leftOpen) problems.push_back("the program that last changed it did not close it");
    const uint32_t records = table().recordCount();
    const auto& infos = cdx()->tags();
    const std::vector<std::optional<std::string>> damage = cdx()->validateAll(records);
    for (size_t i = 0; i < infos.size(); ++i) {
      const TagInfo& info = infos[i];
      const Tag& t = tags[i];
      if (!info.supported()) continue;
      if (damage[i]) {
        problems.push_back("tag " + info.name + " is damaged (" + *damage[i] + ")");
        continue;
      }
      if (!t.keys) {
        bool ours = std::any_of(ordersIfMissing.begin(), ordersIfMissing.end(),
                                [&](const OrderDef& o) { return equalsNoCase(o.name, info.name); });
        if (ours) problems.push_back("the expression of tag " + info.name + " does not fit the table");
        continue;
      }
      if (info.machineCollation() && !t.keys->sameShape()) {
        problems.push_back("tag " + info.name + " holds keys of " + std::to_string(info.keyLength) +
                           " bytes where its expression gives " + std::to_string(t.keys->shapeLength()));
        continue;
      }
      if (!t.keys->hasFor()) {
        uint32_t n = cdx()->keyCount(static_cast<int>(i));
        if (info.unique ? n > records : n != records)
          problems.push_back("tag " + info.name + " holds " + std::to_string(n) + " keys for " +
                             std::to_string(records) + " records");
      }
    }
    if (problems.empty()) {
      setFlag(true);
      return;
    }
    std::vector<std::string> dropped;
    std::vector<Planned> planned = plan(/*carry=*/!leftOpen, ordersIfMissing, dropped);
    writeFresh(std::move(planned), path);
    std::string s = fileName(path) + " was rebuilt from " + fileName(dbf) + " because ";
    for (size_t i = 0; i < problems.size(); ++i) s += (i ? "; " : "") + problems[i];
    s += "." + droppedSentence(dropped);
    notices.push_back(s);
  }

  // --- Keeping tags up to date. ---

  // Tags we do not maintain are converted before the first change (see the file comment).
  void convertForeign() {
    bool any = std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return !t.live; });
    if (!any) return;
    if (staged) batchSpoiled = true;
    std::vector<std::string> rebuilt, dropped;
    // By name: every conversion may move the others in the tag list.
    std::vector<std::string> names;
    for (const Tag& t : tags)
      if (!t.live) names.push_back(t.name);
    for (const std::string& name : names) {
      int i = cdx()->tagIndex(name);
      if (i < 0) continue;
      TagDef def = cdx()->tags()[static_cast<size_t>(i)];
      std::optional<TagDef> shaped;
      try {
        shaped = TagKeys::shape(def, table().fields(), wa.alias_);
      } catch (const std::exception&) {
      }
      if (shaped) {
        const TagKeys compiled = TagKeys::compile(*shaped, table().fields(), wa.alias_);
        cdx()->buildTagFixed(*shaped, std::move(freshKeys(table(), {&compiled}).front()));
        rebuilt.push_back(name);
      } else {
        cdx()->dropTag(name);
        dropped.push_back(name);
        if (equalsNoCase(wa.order_, name)) wa.order_.clear();
      }
    }
    sync();
    std::string s = fileName(cdxPath) + ":";
    if (!rebuilt.empty()) {
      s += rebuilt.size() == 1 ? " the tag " : " the tags ";
      for (size_t i = 0; i < rebuilt.size(); ++i) s += (i ? ", " : "") + rebuilt[i];
      s += " of another program " + std::string(rebuilt.size() == 1 ? "was" : "were") +
           " rebuilt with the machine collation so that it follows the change.";
    }
    if (!dropped.empty()) {
      s += dropped.size() == 1 ? " the tag " : " the tags ";
      for (size_t i = 0; i < dropped.size(); ++i) s += (i ? ", " : "") + dropped[i];
      s += " could not follow the change (its expression is not known here) and " +
           std::string(dropped.size() == 1 ? "was" : "were") + " removed.";
    }
    notices.push_back(s);
  }

  std::optional<uint32_t> firstHolder(int ti, const TagKeys& keys, const std::string& key, uint32_t except) {
    const uint32_t n = table().recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
      if (r == except) continue;
      Record rec = table().record(r);
      if (keys.includes(rec) && keys.key(rec) == key) return r;
    }
    (void)ti;
    return std::nullopt;
  }

  void check(const Record* before, const Record& after) override {
    if (!cdx()) return;
    checkedKeys.clear();
    if (changePending) {
      // The last change did not reach the index (it failed half-way): start from the table.
      rebuildAll(/*carry=*/false);
      changePending = false;
    }
    convertForeign();
    const auto& infos = cdx()->tags();
    for (size_t i = 0; i < tags.size(); ++i) {
      const TagInfo& info = infos[i];
      if (!info.candidate || !tags[i].live) continue;
      const TagKeys& k = *tags[i].keys;
      if (before && k.sameOn(*before, after)) continue;
      std::optional<std::string> neu = k.entryKey(after);
      if (!neu) continue;
      if (before && k.entryKey(*before) == neu) continue;
      const int ti = static_cast<int>(i);
      if (stagedKeys.count({ti, *neu}))
        throw KeyViolation(fileName(table().path()), info.name,
                           "Uniqueness of index " + info.name + " is violated: a record appended " +
                               "before it in the same run has the key \"" + showKey(*neu, info.keyType) +
                               "\".");
      checkedKeys.emplace_back(ti, *neu);
      if (!cdx()->containsKey(ti, *neu, after.recno())) continue;
      std::string holder;
      for (auto e = cdx()->seek(ti, *neu); e && e->key == *neu; e = cdx()->next(ti, e->key, e->recno)) {
        if (e->recno != after.recno()) {
          holder = "record " + std::to_string(e->recno);
          break;
        }
      }
      if (holder.empty()) holder = "another record";
      throw KeyViolation(fileName(table().path()), info.name,
                         "Uniqueness of index " + info.name + " is violated: " + holder +
                             " already has the key \"" + showKey(*neu, info.keyType) + "\".");
    }
    changePending = true;
  }

  // A bulk append: the records checked so far are not in the index yet, so the candidate keys
  // they take are remembered until their publication.
  std::set<std::pair<int, std::string>> stagedKeys;
  std::vector<std::pair<int, std::string>> checkedKeys;  // of the last check()

  void applied(const Record* before, const Record& after) override {
    if (!cdx()) return;
    const uint32_t recno = after.recno();
    for (size_t i = 0; i < tags.size(); ++i) {
      if (!tags[i].live) continue;
      const TagKeys& k = *tags[i].keys;
      const int ti = static_cast<int>(i);
      if (before && k.sameOn(*before, after)) continue;  // a change to fields it does not read
      std::optional<std::string> old = before ? k.entryKey(*before) : std::nullopt;
      std::optional<std::string> neu = k.entryKey(after);
      if (old == neu) continue;
      if (!k.def().unique) {
        if (old) cdx()->erase(ti, *old, recno);
        if (neu) cdx()->insert(ti, *neu, recno);
        continue;
      }
      // A unique tag holds the first record of each key: losing that record hands the key to
      // the next one that has it; a lower record taking the key takes it over.
      if (old && cdx()->erase(ti, *old, recno)) {
        if (auto next = firstHolder(ti, k, *old, recno)) cdx()->insert(ti, *old, *next);
      }
      if (neu) {
        auto e = cdx()->seek(ti, *neu);
        if (!e || e->key != *neu) {
          cdx()->insert(ti, *neu, recno);
        } else if (e->recno > recno) {
          cdx()->erase(ti, e->key, e->recno);
          cdx()->insert(ti, *neu, recno);
        }
      }
    }
    changePending = false;
  }

  // --- Bulk appends. ---
  //
  // A batch small beside the table goes into the trees key by key once it is published, as a
  // single append does. A larger one would rewrite most leaves many times over that way: its
  // keys are gathered while it is staged, and just before the publication a new index file is
  // written beside the open one, each tag built from its stored entries with the batch's keys
  // merged in (one walk of its leaves, full leaves written in order, as a build writes them).
  // The publication then renames it over the open index. So the index file is the very file a
  // rebuild gives, and a failure while it is written (disk full) stops the import before the
  // table changed, leaving every file as it was.

  // The batch is merged when it holds at least 1/kMergeShare as many records as the table had:
  // rewriting the whole index costs about as much as 1/kMergeShare of its keys inserted one by
  // one.
  static constexpr uint64_t kMergeShare = 32;

  std::unique_ptr<StagedKeys> staged;  // gathering the keys of the staged records
  std::vector<FixedKeys> batchKeys;    // parallel to tags: those keys, while they are merged
  fs::path prepared;                   // the merged index waiting for the publication
  bool batchSpoiled = false;           // the tags changed while the batch was staged

  // Gathers the keys of the live tags, from expressions of its own (a sync() during the batch
  // leaves them standing), on worker threads beside the staging where there are cores to
  // spare (engineCores()).
  std::unique_ptr<StagedKeys> newStaged() {
    std::vector<std::optional<TagKeys>> keys(tags.size());
    std::vector<size_t> widths(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
      const TagInfo& info = cdx()->tags()[i];
      widths[i] = static_cast<size_t>(std::clamp(info.keyLength, 0, kMaxKeyLength));
      if (tags[i].live) keys[i].emplace(TagKeys::compile(info, table().fields(), wa.alias_));
    }
    const unsigned cores = engineCores();
    const unsigned threads = cores > 1 ? std::min(cores - 1, 8u) : 0;
    return std::make_unique<StagedKeys>(std::move(keys), widths, threads);
  }

  void withdrawn(const Record& after) override {
    changePending = false;
    for (auto& k : checkedKeys) stagedKeys.insert(std::move(k));
    checkedKeys.clear();
    if (!cdx()) return;
    if (!staged || staged->tags() != tags.size()) {
      if (staged) batchSpoiled = true;
      staged = newStaged();
    }
    staged->add(after);
  }

  void publishing(uint32_t first, uint32_t last) override {
    dropPrepared();
    if (!cdx() || readOnly || batchSpoiled || !staged || staged->tags() != tags.size()) return;
    if (uint64_t{last - first + 1} * kMergeShare < first - 1) return;
    if (std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return !t.live; })) return;
    std::vector<Planned> planned;
    // The tags are written one after another, in their order; the merges of their stored
    // entries with the batch's keys run beside that, a few tags ahead of the one written,
    // each through an index of its own (the open one reads through a single page cache).
    // (keyTypes before merges: a merge still running when this ends, by an error, reads them.)
    std::vector<char> keyTypes;
    for (const TagInfo& info : cdx()->tags()) keyTypes.push_back(info.keyType);
    std::vector<std::future<FixedKeys>> merges(tags.size());
    size_t started = 0;
    auto startMerges = [&](size_t upTo) {
      for (; started < std::min(upTo, merges.size()); ++started) {
        merges[started] = std::async(std::launch::async, [this, &keyTypes, i = started] {
          std::unique_ptr<CdxFile> own = CdxFile::open(cdxPath, /*readOnly=*/true);
          // Key types the open index learnt from the expressions (sync()) are not in the file.
          for (size_t t = 0; t < own->tags().size() && t < keyTypes.size(); ++t)
            if (own->tags()[t].keyType != keyTypes[t]) own->setKeyType(static_cast<int>(t), keyTypes[t]);
          return own->mergedKeys(static_cast<int>(i), std::move(batchKeys[i]));
        });
      }
    };
    for (size_t i = 0; i < tags.size(); ++i) {
      Planned p;
      try {
        p.def = TagKeys::shape(cdx()->tags()[i], table().fields(), wa.alias_);
      } catch (const std::exception&) {
        return;  // key by key after all
      }
      p.keysFrom = [&merges, &startMerges, i] {
        startMerges(i + kMergesAhead + 1);
        return merges[i].get();
      };
      planned.push_back(std::move(p));
    }
    batchKeys = staged->take();
    staged.reset();
    const fs::path tmp = rebuildPath(cdxPath);
    writeTags(planned, tmp);
    prepared = tmp;
  }

  // Tags merged ahead of the one being written: each holds its merged keys until it is written.
  static constexpr size_t kMergesAhead = 1;

  void published(const Table& t, uint32_t first, uint32_t last) override {
    stagedKeys.clear();
    staged.reset();
    std::vector<FixedKeys>().swap(batchKeys);
    batchSpoiled = false;
    try {
      if (prepared.empty()) {
        TableListener::published(t, first, last);
        return;
      }
      const fs::path tmp = std::move(prepared);
      prepared.clear();
      // The open index keeps its open mark until the merged one has replaced it.
      wa.cdx_.reset();
      std::error_code ec;
      fs::rename(tmp, cdxPath, ec);
      if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
      }
      openIndex(cdxPath);
      if (ec) throw XbaseError(fileName(cdxPath), "cannot be replaced: " + ec.message());
    } catch (...) {
      // The index lacks the batch: it keeps its open mark, and the next change rebuilds it.
      changePending = true;
      throw;
    }
  }

  void abandoned() override {
    stagedKeys.clear();
    staged.reset();
    std::vector<FixedKeys>().swap(batchKeys);
    batchSpoiled = false;
    dropPrepared();
  }

  void dropPrepared() {
    if (prepared.empty()) return;
    std::error_code ec;
    fs::remove(prepared, ec);
    prepared.clear();
  }

  void rebuilt() override {
    if (cdx()) rebuildAll(/*carry=*/false);
    changePending = false;
    const uint32_t n = table().recordCount();
    if (wa.recno_ > n || n == 0) setEof(true);
  }

  // Rebuilds every tag from the table into a new file. `carry`: tags whose keys we cannot
  // compute keep their entries (the table's records were not renumbered).
  void rebuildAll(bool carry) {
    if (!cdx()) return;
    std::vector<std::string> dropped;
    std::vector<Planned> planned = plan(carry, {}, dropped);
    writeFresh(std::move(planned), cdxPath);
    if (!dropped.empty()) notices.push_back(fileName(cdxPath) + ":" + droppedSentence(dropped));
    if (!wa.order_.empty() && (!cdx() || cdx()->tagIndex(wa.order_) < 0)) wa.order_.clear();
  }

  void buildOrder(const OrderDef& o) {
    TagDef def = TagKeys::shape(toTagDef(o), table().fields(), wa.alias_);
    const TagKeys compiled = TagKeys::compile(def, table().fields(), wa.alias_);
    const fs::path path = cdx() ? cdxPath : cdxPathFor(table().path());
    FixedKeys entries =
        std::move(freshKeys(table(), {&compiled}, KeySpill{path, indexBuildMemory()}).front());
    if (!cdx()) {
      {
        auto fresh = CdxFile::create(path);
        fresh->buildTagFixed(def, std::move(entries));
      }
      openIndex(path);
      setFlag(true);
      return;
    }
    cdx()->buildTagFixed(def, std::move(entries));
    sync();
  }

  // --- Cursor helpers. ---

  void setEof(bool alsoBof) {
    const uint32_t n = wa.table_->recordCount();
    wa.recno_ = n == 0 ? 0 : n + 1;
    wa.eof_ = true;
    wa.bof_ = alsoBof || n == 0;
    cursorEntry.reset();
  }

  void setBof() {
    // Before the first record the record number is the first one's, as in FoxPro.
    const uint32_t n = wa.table_->recordCount();
    wa.bof_ = true;
    wa.eof_ = n == 0;
    if (n == 0) {
      wa.recno_ = 0;
      return;
    }
    int ti = orderIndex();
    if (ti < 0) {
      wa.recno_ = 1;
      return;
    }
    auto e = walkFirst(ti);
    if (e) {
      wa.recno_ = e->recno;
      cursorEntry = e;
    } else {
      wa.recno_ = n + 1;
      wa.eof_ = true;
    }
  }

  int orderIndex() {
    if (wa.order_.empty() || !cdx()) return -1;
    return cdx()->tagIndex(wa.order_);
  }

  bool descending(int ti) { return cdx()->tags()[static_cast<size_t>(ti)].descending; }

  void land(int ti, const std::optional<IndexEntry>& e, bool atStartSide) {
    (void)ti;
    if (e) {
      wa.recno_ = e->recno;
      wa.eof_ = wa.bof_ = false;
      cursorEntry = e;
    } else {
      cursorEntry.reset();
      if (atStartSide) setBof();
      else setEof(false);
    }
  }

  // The entry of the current record in tag ti, for stepping from it. For a live tag it is
  // computed from the record as it is now (its key may just have changed); for another tag it
  // is where the cursor last landed, or found by walking the tag.
  IndexEntry currentEntry(int ti) {
    const Tag& t = tags[static_cast<size_t>(ti)];
    if (t.live) return IndexEntry{t.keys->key(table().record(wa.recno_)), wa.recno_};
    if (cursorEntry && cursorEntry->recno == wa.recno_) return *cursorEntry;
    for (const IndexEntry& e : cdx()->readAll(ti))
      if (e.recno == wa.recno_) return e;
    throw XbaseError(fileName(cdxPath),
                     "record " + std::to_string(wa.recno_) + " is not in the order " + wa.order_);
  }

  // One step in walk order (forward = towards the end of the walk).
  std::optional<IndexEntry> step(int ti, const IndexEntry& from, bool forward) {
    bool up = forward != descending(ti);
    return up ? cdx()->next(ti, from.key, from.recno) : cdx()->prev(ti, from.key, from.recno);
  }

  std::optional<IndexEntry> walkFirst(int ti) { return descending(ti) ? cdx()->last(ti) : cdx()->first(ti); }
  std::optional<IndexEntry> walkLast(int ti) { return descending(ti) ? cdx()->first(ti) : cdx()->last(ti); }
};

}  // namespace vx::xbase
