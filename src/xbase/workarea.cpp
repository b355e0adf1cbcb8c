// The work area: a table, its structural index kept in step with it, and a cursor. What keeps
// the index in step (WorkArea::Index) and the rules of trust on opening are in workarea_index.h.
#include "xbase/workarea.h"

#include "xbase/workarea_index.h"

namespace vx::xbase {

std::optional<fs::path> findStructuralIndex(const fs::path& dbf) { return findCdx(dbf); }
fs::path indexPathFor(const fs::path& dbf) { return cdxPathFor(dbf); }

namespace {

// Compares bytes over the length of v: "SMITH" begins with "SM" but not with "SMITHS". An empty v
// begins every key.
bool beginsWith(std::string_view key, std::string_view v) {
  return key.size() >= v.size() && key.compare(0, v.size(), v) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::unique_ptr<WorkArea> WorkArea::open(const fs::path& dbf, std::string alias,
                                         const std::vector<OrderDef>& ordersIfMissing, std::string* notice,
                                         bool readOnly) {
  return openWith(dbf, std::move(alias), ordersIfMissing, notice, readOnly, IndexUse::Check);
}

std::unique_ptr<WorkArea> WorkArea::openReindexed(const fs::path& dbf, std::string alias,
                                                  std::string* notice) {
  return openWith(dbf, std::move(alias), {}, notice, /*readOnly=*/false, IndexUse::Rebuild);
}

std::unique_ptr<WorkArea> WorkArea::openForRecordOrder(const fs::path& dbf, std::string alias) {
  return openWith(dbf, std::move(alias), {}, nullptr, /*readOnly=*/true, IndexUse::None);
}

// The steps depend on each other: the index compiles tag expressions against the open table and
// the alias, so both are set before attach(), and goTop() comes last because it needs the final
// record count and orders.
std::unique_ptr<WorkArea> WorkArea::openWith(const fs::path& dbf, std::string alias,
                                             const std::vector<OrderDef>& ordersIfMissing,
                                             std::string* notice, bool readOnly, IndexUse use) {
  std::unique_ptr<WorkArea> wa(new WorkArea());
  wa->alias_ = std::move(alias);
  wa->table_ = Table::open(dbf, readOnly);
  wa->index_ = std::make_unique<Index>(*wa);
  wa->index_->readOnly = readOnly;
  wa->index_->checkTrees = use == IndexUse::Check;
  // Without attach() cdx_ stays null, and that null is what makes every order-related method here
  // behave as for a table with no index.
  if (use != IndexUse::None) wa->index_->attach(ordersIfMissing);
  wa->table_->setListener(wa->index_.get());
  if (notice) {
    notice->clear();
    for (const std::string& s : wa->index_->notices) *notice += (notice->empty() ? "" : " ") + s;
  }
  // Cleared even when the caller passed no notice, so takeNotices() later reports only what
  // happened after this point, including tags dropped by the reindex() below.
  wa->index_->notices.clear();
  if (use == IndexUse::Rebuild && wa->cdx_) wa->reindex();
  wa->goTop();
  return wa;
}

std::unique_ptr<WorkArea> WorkArea::create(const fs::path& dbf, std::string alias,
                                           const std::vector<FieldSpec>& fields,
                                           const std::vector<OrderDef>& orders) {
  std::unique_ptr<WorkArea> wa(new WorkArea());
  wa->alias_ = std::move(alias);
  // The table first: it refuses a table another program has open, whose index is not ours to
  // remove. An index left from an earlier table of this name would be taken for this one's.
  wa->table_ = Table::create(dbf, fields);
  if (auto old = findCdx(dbf)) {
    std::error_code ec;
    fs::remove(*old, ec);
  }
  wa->index_ = std::make_unique<Index>(*wa);
  if (!orders.empty()) {
    std::vector<Index::Planned> planned;
    // std::nullopt means no entries are carried over, so writeFresh() computes each tag's keys
    // from the new table.
    for (const OrderDef& o : orders)
      planned.push_back({TagKeys::shape(toTagDef(o), wa->table_->fields(), wa->alias_), std::nullopt});
    wa->index_->writeFresh(std::move(planned), cdxPathFor(dbf));
  } else {
    // A table made without orders must not claim a structural index in its header flags.
    wa->index_->setFlag(false);
  }
  wa->table_->setListener(wa->index_.get());
  wa->goTop();
  return wa;
}

// The listener is detached first because the table holds a plain pointer to index_, which is
// destroyed before table_. closeIndex() can throw, and an exception must not leave a destructor.
WorkArea::~WorkArea() {
  if (table_) table_->setListener(nullptr);
  if (index_) {
    try {
      index_->closeIndex();
    } catch (const std::exception&) {
      // The mark stays; the next opening rebuilds the index. Nothing else to do here.
    }
  }
}

std::vector<TagInfo> WorkArea::orders() const {
  if (!cdx_) return {};
  return cdx_->tags();
}

bool WorkArea::hasOrder(std::string_view name) const { return cdx_ && cdx_->tagIndex(name) >= 0; }

void WorkArea::buildOrder(const OrderDef& def) { index_->buildOrder(def); }

// Carrying is allowed because a reindex does not renumber records, so stored entries of tags whose
// keys cannot be computed still name the right ones. If the controlling order has to be dropped,
// the cursor falls back to record-number order.
void WorkArea::reindex() { index_->rebuildAll(/*carry=*/true); }

// An area without an index also gives an empty list, so empty does not prove that any order
// exists.
std::vector<std::string> WorkArea::check() const {
  std::vector<std::string> out;
  if (!cdx_) return out;
  for (const TagCheck& c : checkTags(*table_, *cdx_, alias_))
    for (const std::string& d : c.differences) out.push_back(c.tag + ": " + d);
  return out;
}

std::string WorkArea::keyOf(std::string_view order, uint32_t recno) const {
  int ti = cdx_ ? cdx_->tagIndex(order) : -1;
  if (ti < 0) throw XbaseError(fileName(table_->path()), "there is no order " + std::string(order));
  // tags runs parallel to cdx_->tags(), so one position serves both. A tag that is not live can
  // still have keys here, as long as its expressions compile.
  const Index::Tag& t = index_->tags[static_cast<size_t>(ti)];
  if (!t.keys)
    throw XbaseError(fileName(table_->path()),
                     "the keys of order " + t.name + " cannot be computed: " + t.why);
  return t.keys->key(table_->record(recno));
}

std::vector<std::string> WorkArea::takeNotices() {
  std::vector<std::string> out;
  out.swap(index_->notices);
  return out;
}

// --- Cursor. ---

void WorkArea::setOrder(std::string_view name) {
  if (name.empty()) {
    order_.clear();
    return;
  }
  int ti = cdx_ ? cdx_->tagIndex(name) : -1;
  if (ti < 0) throw XbaseError(fileName(table_->path()), "there is no order " + std::string(name));
  order_ = cdx_->tags()[static_cast<size_t>(ti)].name;
  // The remembered entry belongs to the previous order, and its key would be a wrong starting
  // point in this one.
  index_->cursorEntry.reset();
}

void WorkArea::goTop() {
  const uint32_t n = table_->recordCount();
  int ti = index_->orderIndex();
  if (ti < 0) {
    if (n == 0) {
      index_->setEof(true);
    } else {
      recno_ = 1;
      eof_ = bof_ = false;
    }
    return;
  }
  auto e = index_->walkFirst(ti);
  // The top of a descending order is the last stored entry, which walkFirst() takes care of. A tag
  // can be empty while the table is not, for example when its FOR selects nothing; then both eof
  // and bof are set.
  if (e) index_->land(ti, e, false);
  else index_->setEof(true);
}

void WorkArea::goBottom() {
  const uint32_t n = table_->recordCount();
  int ti = index_->orderIndex();
  if (ti < 0) {
    if (n == 0) {
      index_->setEof(true);
    } else {
      recno_ = n;
      eof_ = bof_ = false;
    }
    return;
  }
  auto e = index_->walkLast(ti);
  if (e) index_->land(ti, e, false);
  else index_->setEof(true);
}

void WorkArea::go(uint32_t recno) {
  // With an empty table every number is refused, 1 included. Whether the controlling order holds
  // the record is not checked.
  if (recno < 1 || recno > table_->recordCount())
    throw XbaseError(fileName(table_->path()), "record " + std::to_string(recno) +
                                                   " is out of range (the table has " +
                                                   std::to_string(table_->recordCount()) + " records)");
  recno_ = recno;
  eof_ = bof_ = false;
  index_->cursorEntry.reset();
}

void WorkArea::skip(int n) {
  if (n == 0) return;
  const uint32_t count = table_->recordCount();
  if (count == 0) {
    index_->setEof(true);
    return;
  }
  const bool forward = n > 0;
  if (forward && eof_) return;
  if (!forward && bof_) return;
  int ti = index_->orderIndex();
  if (ti < 0) {
    // Off either end, recno_ alone does not give the position: before the first record it already
    // reads 1. So bof counts as 0 and eof as count + 1. With 10 records, skip(1) from bof gives 1
    // and skip(-1) from eof gives 10. The 64-bit sum keeps a large n from overflowing.
    int64_t from = bof_ ? 0 : eof_ ? static_cast<int64_t>(count) + 1 : recno_;
    int64_t to = from + n;
    if (to > static_cast<int64_t>(count)) {
      index_->setEof(false);
    } else if (to < 1) {
      index_->setBof();
    } else {
      recno_ = static_cast<uint32_t>(to);
      eof_ = bof_ = false;
    }
    return;
  }
  std::optional<IndexEntry> e;
  int steps = forward ? n : -n;
  if (bof_) {
    e = index_->walkFirst(ti);
    // Coming in from outside the walk uses up one step: skip(3) from bof takes the first entry,
    // then moves two more.
    --steps;
  } else if (eof_) {
    e = index_->walkLast(ti);
    --steps;
  } else {
    // For a live tag this is computed from the record as it stands, so a key just edited is
    // stepped from its new place. For another tag it throws when the record is not in the order.
    e = index_->currentEntry(ti);
  }
  while (e && steps-- > 0) e = index_->step(ti, *e, forward);
  // An empty e means the walk ran off an end: backwards gives bof, forwards gives eof.
  index_->land(ti, e, !forward);
}

bool WorkArea::seek(std::string_view value) {
  int ti = index_->orderIndex();
  if (ti < 0) throw XbaseError(fileName(table_->path()), "a seek needs an order; none is set");
  const Index::Tag& t = index_->tags[static_cast<size_t>(ti)];
  if (!t.live)
    throw XbaseError(fileName(table_->path()), "the order " + t.name + " cannot be searched: " + t.why);
  const TagInfo& info = cdx_->tags()[static_cast<size_t>(ti)];
  // Stored keys are never longer than keyLength, so a longer value could not match. With 10-byte
  // keys, a 12-byte value is searched by its first 10 bytes.
  std::string v(value.substr(0, static_cast<size_t>(info.keyLength)));
  std::optional<IndexEntry> e;
  if (!info.descending) {
    e = cdx_->seek(ti, v);
  } else {
    // Walking backwards, the first key that begins with the value is the last such key in
    // the stored order, and the next key "after" the value is the last one below it.
    e = cdx_->seekLast(ti, v);
  }
  if (!e) {
    index_->setEof(false);
    return false;
  }
  // The cursor moves even without a match: seeking "SM" where the next key is "SO" lands on that
  // record and returns false.
  index_->land(ti, e, false);
  return beginsWith(e->key, v);
}

uint32_t WorkArea::appendBlank() {
  // The table brings the index up to date inside this call. If it throws, the cursor has not
  // moved.
  uint32_t r = table_->appendBlank();
  recno_ = r;
  eof_ = bof_ = false;
  index_->cursorEntry.reset();
  return r;
}

// ---------------------------------------------------------------------------------------------

WorkArea& WorkAreas::add(std::unique_ptr<WorkArea> area) {
  if (!area) throw XbaseError("", "no work area to add");
  // Closing first keeps aliases unique, ignoring case, which find() relies on to return the one
  // area.
  close(area->alias());
  // The area closed may have had the same index open; its clean close cleared the mark that
  // the new one relies on.
  area->index_->remark();
  areas_.push_back(std::move(area));
  // The reference is to the area itself, not to the vector's slot, so adding others leaves it
  // valid until this one is closed.
  return *areas_.back();
}

WorkArea& WorkAreas::open(const fs::path& dbf, std::string alias,
                          const std::vector<OrderDef>& ordersIfMissing, std::string* notice) {
  // Closed before the new opening, since the old area may hold the same file. If the opening then
  // throws, the alias is left unused.
  close(alias);
  return add(WorkArea::open(dbf, std::move(alias), ordersIfMissing, notice));
}

WorkArea* WorkAreas::find(std::string_view alias) {
  for (auto& a : areas_)
    if (equalsNoCase(a->alias(), alias)) return a.get();
  return nullptr;
}

WorkArea& WorkAreas::get(std::string_view alias) {
  if (WorkArea* a = find(alias)) return *a;
  throw XbaseError("", "no table is open under the alias " + std::string(alias));
}

bool WorkAreas::isOpen(std::string_view alias) const {
  return std::any_of(areas_.begin(), areas_.end(),
                     [&](const auto& a) { return equalsNoCase(a->alias(), alias); });
}

// Erasing destroys the area and closes its index, so references from get() or find() end here. The
// rest keep their sequence, which aliases() reports. An unknown alias does nothing.
void WorkAreas::close(std::string_view alias) {
  areas_.erase(std::remove_if(areas_.begin(), areas_.end(),
                              [&](const auto& a) { return equalsNoCase(a->alias(), alias); }),
               areas_.end());
}

void WorkAreas::closeAll() {
  // Latest first, as they were opened the other way round.
  while (!areas_.empty()) areas_.pop_back();
}

std::vector<std::string> WorkAreas::aliases() const {
  std::vector<std::string> out;
  for (const auto& a : areas_) out.push_back(a->alias());
  return out;
}

}  // namespace vx::xbase
