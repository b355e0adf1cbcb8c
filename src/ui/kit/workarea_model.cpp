#include "ui/kit/workarea_model.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_text.h"

namespace vx::kit {

namespace {

// Rows read beyond the one asked for, in the direction of the walk: a screen is painted row
// after row, and each step from the root of the index is cheap but not free.
constexpr int kPrefetch = 64;

std::string rtrimmed(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

bool upperEq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool isNumericType(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'B' || t == 'Y'; }
bool isTextType(char t) { return t == 'C' || t == 'M' || t == 'V'; }

}  // namespace

WorkAreaModel::WorkAreaModel(xbase::WorkArea& wa, std::vector<GridColumn> columns, bool deletionMarks,
                             QObject* parent)
    : QAbstractTableModel(parent), wa_(wa), columns_(std::move(columns)), marks_(deletionMarks) {
  for (const GridColumn& c : columns_) fieldIndex_.push_back(c.text ? -1 : wa_.table().fieldIndex(c.field));
}

WorkAreaModel::~WorkAreaModel() = default;

// --- Rows -------------------------------------------------------------------------------

void WorkAreaModel::lookAtOrder() const {
  if (looked_ && order_ == wa_.order() && count_ == wa_.recordCount()) return;
  looked_ = true;
  order_ = wa_.order();
  count_ = wa_.recordCount();
  segs_.clear();
  lastRecord_.reset();
  tag_ = -1;
  descending_ = false;
  rows_ = static_cast<int>(count_);
  xbase::CdxFile* cdx = wa_.index();
  if (order_.empty() || !cdx) return;
  const int t = cdx->tagIndex(order_);
  if (t < 0) return;
  const xbase::TagInfo& info = cdx->tags()[static_cast<size_t>(t)];
  tag_ = t;
  descending_ = info.descending;
  // A filtered order holds only the records its condition lets in.
  if (!info.forExpr.empty()) rows_ = static_cast<int>(cdx->keyCount(t));
}

bool WorkAreaModel::before(const xbase::IndexEntry& a, const xbase::IndexEntry& b) const {
  // Keys compare byte by byte (std::string compares as unsigned bytes); equal keys follow
  // record-number order. A descending order is the stored order walked backwards.
  const int c = a.key.compare(b.key);
  const bool asc = c < 0 || (c == 0 && a.recno < b.recno);
  const bool same = c == 0 && a.recno == b.recno;
  if (same) return false;
  return descending_ ? !asc : asc;
}

std::optional<xbase::IndexEntry> WorkAreaModel::stepForward(const xbase::IndexEntry& e) const {
  xbase::CdxFile* cdx = wa_.index();
  return descending_ ? cdx->prev(tag_, e.key, e.recno) : cdx->next(tag_, e.key, e.recno);
}

std::optional<xbase::IndexEntry> WorkAreaModel::stepBackward(const xbase::IndexEntry& e) const {
  xbase::CdxFile* cdx = wa_.index();
  return descending_ ? cdx->next(tag_, e.key, e.recno) : cdx->prev(tag_, e.key, e.recno);
}

void WorkAreaModel::ensureEnds() const {
  lookAtOrder();
  if (!indexed() || rows_ == 0 || !segs_.empty()) return;
  xbase::CdxFile* cdx = wa_.index();
  std::optional<xbase::IndexEntry> top = descending_ ? cdx->last(tag_) : cdx->first(tag_);
  std::optional<xbase::IndexEntry> end = descending_ ? cdx->first(tag_) : cdx->last(tag_);
  if (!top || !end) {
    rows_ = 0;  // an empty index over a table with records: nothing to show
    return;
  }
  Segment s;
  s.first = 0;
  s.recnos.push_back(top->recno);
  s.head = s.tail = *top;
  segs_.push_back(s);
  if (rows_ > 1) {
    Segment e;
    e.first = rows_ - 1;
    e.recnos.push_back(end->recno);
    e.head = e.tail = *end;
    segs_.push_back(e);
  }
}

void WorkAreaModel::mergeAt(size_t i) const {
  // Segment i has grown up to segment i + 1: one segment.
  if (i + 1 >= segs_.size() || segs_[i].last() + 1 < segs_[i + 1].first) return;
  Segment& a = segs_[i];
  Segment& b = segs_[i + 1];
  const int overlap = a.last() + 1 - b.first;
  a.recnos.insert(a.recnos.end(), b.recnos.begin() + overlap, b.recnos.end());
  a.tail = b.tail;
  segs_.erase(segs_.begin() + static_cast<long>(i) + 1);
}

bool WorkAreaModel::extendForward(size_t i) const {
  Segment& s = segs_[i];
  if (s.last() + 1 >= rows_) return false;
  if (i + 1 < segs_.size() && segs_[i + 1].first == s.last() + 1) {
    mergeAt(i);
    return true;
  }
  std::optional<xbase::IndexEntry> e = stepForward(s.tail);
  if (!e) {
    rows_ = s.last() + 1;  // the index holds fewer entries than it should: show what it has
    return false;
  }
  s.recnos.push_back(e->recno);
  s.tail = *e;
  mergeAt(i);
  return true;
}

bool WorkAreaModel::extendBackward(size_t i) const {
  Segment& s = segs_[i];
  if (s.first == 0) return false;
  if (i > 0 && segs_[i - 1].last() + 1 == s.first) {
    mergeAt(i - 1);
    return true;
  }
  std::optional<xbase::IndexEntry> e = stepBackward(s.head);
  if (!e) return false;
  s.recnos.push_front(e->recno);
  s.head = *e;
  --s.first;
  if (i > 0) mergeAt(i - 1);
  return true;
}

uint32_t WorkAreaModel::recnoOfRow(int row) const {
  lookAtOrder();
  if (row < 0 || row >= rows_) return 0;
  if (!indexed()) return static_cast<uint32_t>(row) + 1;
  try {
    ensureEnds();
    // The segment holding the row, or the gap between two segments that holds it (the first
    // and the last row are always read, so every gap has a segment on either side).
    size_t i = 0;
    while (i < segs_.size() && segs_[i].last() < row) ++i;
    if (i < segs_.size() && segs_[i].first <= row)
      return segs_[i].recnos[static_cast<size_t>(row - segs_[i].first)];
    if (i == 0 || i >= segs_.size()) return 0;
    const size_t below = i - 1;
    if (row - segs_[below].last() <= segs_[i].first - row) {
      const int target = std::min(row + kPrefetch, segs_[i].first - 1);
      while (segs_[below].last() < target)
        if (!extendForward(below)) break;
    } else {
      const int target = std::max(row - kPrefetch, segs_[below].last() + 1);
      size_t j = i;
      while (j < segs_.size() && segs_[j].first > target) {
        const size_t before = segs_.size();
        if (!extendBackward(j)) break;
        if (segs_.size() < before) j = below;  // merged into the segment above
      }
    }
    for (const Segment& s : segs_)
      if (s.first <= row && row <= s.last()) return s.recnos[static_cast<size_t>(row - s.first)];
  } catch (const std::exception&) {
    // A damaged index: the row stays empty rather than the paint failing.
  }
  return 0;
}

int WorkAreaModel::rowOfRecno(uint32_t recno) const {
  lookAtOrder();
  if (recno == 0 || recno > count_) return -1;
  if (!indexed()) return static_cast<int>(recno) - 1;
  try {
    ensureEnds();
    for (const Segment& s : segs_)
      for (size_t k = 0; k < s.recnos.size(); ++k)
        if (s.recnos[k] == recno) return s.first + static_cast<int>(k);
    const xbase::IndexEntry target{wa_.keyOf(order_, recno), recno};
    // The gap the entry sorts into, closed from both sides at once until one side meets it.
    for (int side = 0;; side ^= 1) {
      size_t i = 0;
      while (i < segs_.size() && before(segs_[i].tail, target)) ++i;
      if (i < segs_.size() && !before(target, segs_[i].head)) {
        const Segment& s = segs_[i];
        for (size_t k = 0; k < s.recnos.size(); ++k)
          if (s.recnos[k] == recno) return s.first + static_cast<int>(k);
        return -1;  // within read rows but not there: the order leaves it out
      }
      if (i == 0 || i >= segs_.size()) return -1;
      if (side == 0) {
        if (!extendForward(i - 1)) return -1;
      } else {
        if (!extendBackward(i)) return -1;
      }
    }
  } catch (const std::exception&) {
    return -1;
  }
}

int WorkAreaModel::currentRow() const {
  if (wa_.recordCount() == 0 || wa_.eof() || wa_.bof()) return -1;
  return rowOfRecno(wa_.recno());
}

void WorkAreaModel::currentRecordMoved(uint32_t from, uint32_t to) {
  for (uint32_t r : {from, to}) {
    const int row = rowOfRecno(r);
    if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
  }
}

// --- Cells ------------------------------------------------------------------------------

int WorkAreaModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  lookAtOrder();
  return rows_;
}

int WorkAreaModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + (marks_ ? 1 : 0);
}

const GridColumn* WorkAreaModel::columnAt(int column) const {
  const int i = column - (marks_ ? 1 : 0);
  return i >= 0 && i < static_cast<int>(columns_.size()) ? &columns_[static_cast<size_t>(i)] : nullptr;
}

int WorkAreaModel::fieldIndexOf(int column) const {
  const int i = column - (marks_ ? 1 : 0);
  return i >= 0 && i < static_cast<int>(fieldIndex_.size()) ? fieldIndex_[static_cast<size_t>(i)] : -1;
}

int WorkAreaModel::columnOf(std::string_view field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (upperEq(columns_[i].field, field)) return static_cast<int>(i) + (marks_ ? 1 : 0);
  return -1;
}

int WorkAreaModel::inputLimitOf(int column) const {
  const GridColumn* c = columnAt(column);
  const int fi = fieldIndexOf(column);
  if (!c || fi < 0) return 0;
  const xbase::FieldDef& f = wa_.table().fields()[static_cast<size_t>(fi)];
  int limit = f.type == 'M' ? 0 : f.length;
  if (c->inputLimit > 0 && (limit == 0 || c->inputLimit < limit)) limit = c->inputLimit;
  return limit;
}

bool WorkAreaModel::isNumeric(int column) const {
  const int fi = fieldIndexOf(column);
  return fi >= 0 && isNumericType(wa_.table().fields()[static_cast<size_t>(fi)].type);
}

std::optional<xbase::Record> WorkAreaModel::recordOf(uint32_t recno) const {
  if (recno == 0 || recno > wa_.recordCount()) return std::nullopt;
  if (!lastRecord_ || lastRecord_->recno() != recno) lastRecord_.emplace(wa_.table().record(recno));
  return lastRecord_;
}

QString WorkAreaModel::cellText(const xbase::Record& r, int fi) const {
  const xbase::FieldDef& f = wa_.table().fields()[static_cast<size_t>(fi)];
  try {
    const xbase::Value v = r.field(fi);
    if (v.isChar()) {
      // A memo shows its text with plain line feeds; a character field without its padding.
      QString t = fromCore(f.type == 'M' ? v.str() : rtrimmed(v.str()));
      if (f.type == 'M') t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      return t;
    }
    if (v.isNum()) {
      if (f.type == 'N' || f.type == 'F') {
        // A blank number shows blank, as the stored bytes do.
        const std::string_view raw = r.raw(fi);
        if (raw.find_first_not_of(' ') == std::string_view::npos) return {};
        return QString::number(v.num(), 'f', f.decimals);
      }
      return QString::number(v.num(), 'g', 15);
    }
    if (v.isLogical()) return v.logical() ? QStringLiteral("T") : QStringLiteral("F");
    if (v.isDate()) {
      if (v.date().empty()) return {};
      int y, m, d;
      v.date().toYmd(y, m, d);
      return QStringLiteral("%1/%2/%3")
          .arg(m, 2, 10, QChar('0'))
          .arg(d, 2, 10, QChar('0'))
          .arg(y, 4, 10, QChar('0'));
    }
  } catch (const std::exception&) {
    // A memo that cannot be read shows nothing; the entry page says why.
  }
  return {};
}

QVariant WorkAreaModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const uint32_t recno = recnoOfRow(index.row());
  if (recno == 0) return {};
  if (marks_ && index.column() == 0) {
    if (role == Qt::CheckStateRole) return wa_.table().isDeleted(recno) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  const GridColumn* c = columnAt(index.column());
  const int fi = fieldIndexOf(index.column());
  if (c && c->text && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) return c->text(recno);
  if (!c || fi < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {  // the whole value, when the column is too narrow for it
      std::optional<xbase::Record> r = recordOf(recno);
      return r ? cellText(*r, fi) : QString();
    }
    case Qt::BackgroundRole:
      if (c->background)
        if (std::optional<QColor> colour = c->background(recno)) return *colour;
      return {};
    case Qt::TextAlignmentRole:
      if (isNumeric(index.column())) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default: return {};
  }
}

QVariant WorkAreaModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Vertical) {
    // The record-pointer column: a marker on the row of the current record.
    if (role != Qt::DisplayRole) return {};
    const bool current =
        wa_.recordCount() > 0 && !wa_.eof() && !wa_.bof() && recnoOfRow(section) == wa_.recno();
    return current ? QStringLiteral("\u25B6") : QString();
  }
  if (role != Qt::DisplayRole) return {};
  if (const GridColumn* c = columnAt(section)) return c->header;
  return QString();
}

Qt::ItemFlags WorkAreaModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (marks_ && index.column() == 0)
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (readOnly_ ? Qt::NoItemFlags : Qt::ItemIsUserCheckable);
  const int fi = fieldIndexOf(index.column());
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (fi >= 0 && !readOnly_ && !wa_.table().readOnly()) {
    const char t = wa_.table().fields()[static_cast<size_t>(fi)].type;
    if (isTextType(t) || isNumericType(t) || t == 'L') f |= Qt::ItemIsEditable;
  }
  return f;
}

bool WorkAreaModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  if (marks_ && index.column() == 0) {
    if (role != Qt::CheckStateRole) return false;
    const uint32_t recno = recnoOfRow(index.row());
    if (recno == 0 || readOnly_) return false;
    const bool on = value.toInt() == Qt::Checked;
    try {
      if (wa_.table().isDeleted(recno) != on) wa_.table().setDeleted(recno, on);
    } catch (const std::exception& e) {
      lastRecord_.reset();
      if (writeFailed) writeFailed(nullptr, e);
      emit dataChanged(index, index, {Qt::CheckStateRole});
      return false;
    }
    lastRecord_.reset();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }
  if (role != Qt::EditRole) return false;
  return commit(index, value.toString());
}

void WorkAreaModel::toggleDeleted(int row) {
  const uint32_t recno = recnoOfRow(row);
  if (recno == 0 || !marks_) return;
  setData(this->index(row, 0), wa_.table().isDeleted(recno) ? Qt::Unchecked : Qt::Checked,
          Qt::CheckStateRole);
}

// --- Edits ------------------------------------------------------------------------------

std::optional<std::string> WorkAreaModel::refusalOf(const QModelIndex& index, const QString& text,
                                                    bool leftByF4) const {
  const GridColumn* c = columnAt(index.column());
  const uint32_t recno = recnoOfRow(index.row());
  if (!c || recno == 0) return std::nullopt;
  std::optional<std::string> core = toCore(text);
  if (!core) return unstorableCharMessage(text);
  if (checkEdit) return checkEdit(recno, *c, *core, leftByF4);
  return std::nullopt;
}

bool WorkAreaModel::commit(const QModelIndex& index, const QString& text, bool leftByF4) {
  const GridColumn* c = columnAt(index.column());
  const int fi = fieldIndexOf(index.column());
  const uint32_t recno = recnoOfRow(index.row());
  if (!c || fi < 0 || recno == 0 || readOnly_) return false;
  if (refusalOf(index, text, leftByF4)) return false;
  const std::string core = *toCore(text);
  const xbase::FieldDef& f = wa_.table().fields()[static_cast<size_t>(fi)];
  // The caller's rules work on the current record: the edited row's record becomes current.
  const uint32_t was = wa_.eof() || wa_.bof() ? 0 : wa_.recno();
  if (was != recno) {
    wa_.go(recno);
    currentRecordMoved(was, recno);
  }
  xbase::Value v;
  const QString shown = data(index, Qt::EditRole).toString();
  bool changed = text != shown;
  if (isTextType(f.type)) {
    QString typed = text;
    if (f.type != 'M')
      while (typed.endsWith(QLatin1Char(' '))) typed.chop(1);
    changed = typed != shown;
    // An editor takes no more than the column's limit, so a longer value merely passed through
    // comes back cut: that is no change, and the record keeps its whole value.
    const int limit = inputLimitOf(index.column());
    if (changed && limit > 0 && shown.size() > limit && typed == shown.left(limit).trimmed()) changed = false;
    if (f.type == 'M') {
      std::string crlf;
      for (char ch : core) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      v = xbase::Value(crlf);
    } else {
      v = xbase::Value(core);
    }
  } else if (isNumericType(f.type)) {
    bool ok = false;
    const double n = text.trimmed().isEmpty() ? 0.0 : text.trimmed().toDouble(&ok);
    if (!text.trimmed().isEmpty() && !ok) return false;
    v = xbase::Value(n);
  } else if (f.type == 'L') {
    const QString t = text.trimmed().toUpper();
    v = xbase::Value(t == QLatin1String("T") || t == QLatin1String("Y"));
  } else {
    return false;
  }
  if (changed) {
    try {
      wa_.table().set(recno, fi, v);
    } catch (const std::exception& e) {
      // Nothing was stored: the cell shows the stored value again.
      lastRecord_.reset();
      if (writeFailed) writeFailed(c, e);
      repaintRow(index.row());
      return false;
    }
  }
  lastRecord_.reset();
  if (afterEdit) afterEdit(recno, *c, leftByF4);
  // The whole row: the colour marks of other cells may follow from this one.
  repaintRow(index.row());
  recordChanged(recno);
  return true;
}

void WorkAreaModel::setReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void WorkAreaModel::repaintRow(int row) {
  if (row < 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// --- Changes made elsewhere -------------------------------------------------------------

void WorkAreaModel::sync() {
  if (looked_ && (order_ != wa_.order() || count_ != wa_.recordCount())) resetRows();
}

void WorkAreaModel::recordChanged(uint32_t recno) {
  lastRecord_.reset();
  if (!looked_) return;
  if (order_ != wa_.order() || count_ != wa_.recordCount()) {
    resetRows();
    return;
  }
  if (!indexed()) {
    repaintRow(static_cast<int>(recno) - 1);
    return;
  }
  // Where the record is cached, its key must still sort between its neighbours'.
  for (size_t i = 0; i < segs_.size(); ++i) {
    Segment& s = segs_[i];
    for (size_t k = 0; k < s.recnos.size(); ++k) {
      if (s.recnos[k] != recno) continue;
      bool stays = false;
      try {
        const xbase::IndexEntry now{wa_.keyOf(order_, recno), recno};
        const std::optional<xbase::IndexEntry> prev = stepBackward(now);
        const std::optional<xbase::IndexEntry> next = stepForward(now);
        const uint32_t wantPrev = k > 0 ? s.recnos[k - 1] : 0;
        const uint32_t wantNext = k + 1 < s.recnos.size() ? s.recnos[k + 1] : 0;
        const int row = s.first + static_cast<int>(k);
        stays =
            (k > 0 ? prev && prev->recno == wantPrev : (row == 0 ? !prev : true)) &&
            (k + 1 < s.recnos.size() ? next && next->recno == wantNext : (row == rows_ - 1 ? !next : true));
        // A record at a segment's end has no cached neighbour on that side: only a neighbour
        // check on both sides proves that it stayed, so such a record starts the rows anew.
        if (stays && ((k == 0 && row != 0) || (k + 1 == s.recnos.size() && row != rows_ - 1))) stays = false;
        if (stays) {
          if (k == 0) s.head = now;
          if (k + 1 == s.recnos.size()) s.tail = now;
        }
      } catch (const std::exception&) {
        stays = false;
      }
      if (!stays) {
        invalidateRows();
        return;
      }
      repaintRow(s.first + static_cast<int>(k));
      return;
    }
  }
  // Not cached: the segments' own ends are unchanged entries, unless this record's key moved
  // into one of the gaps, which shifts the rows after it. Start anew to be sure.
  invalidateRows();
}

void WorkAreaModel::invalidateRows() {
  // The same number of rows, some of them holding other records now: the cache goes, and the
  // view repaints what it shows (its current row and scroll position stay).
  segs_.clear();
  lastRecord_.reset();
  if (rows_ > 0) {
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
  }
}

void WorkAreaModel::resetRows() {
  beginResetModel();
  looked_ = false;
  segs_.clear();
  lastRecord_.reset();
  endResetModel();
}

}  // namespace vx::kit
