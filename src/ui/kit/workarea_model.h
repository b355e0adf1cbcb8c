// The table model of every grid: a QAbstractTableModel over one work area, whose rows are the
// records in the work area's current order (records marked deleted included) and whose
// columns are fields the caller names.
//
// Rows. A file may hold a hundred thousand records, and a screen shows thirty: the model never
// walks the whole index to paint a screen. It keeps segments of consecutive rows whose record
// numbers it has read from the order's index, starting with the first and the last row, and
// reaches a row by stepping through the index from the nearest segment (forward from the one
// above, backward from the one below), keeping what it stepped over. In record-number order a
// row is its record number less one and nothing is cached. The cache holds only while rows
// stay where they were: the caller says when the order changed, a record was appended or a
// record was rewritten (sync(), recordChanged()), and the model throws the cache away when the
// rows may have moved.
//
// Edits. A committed cell is written through the work area (the index follows it) after two
// checks: the text must be storable in Windows-1252, and the caller's checkEdit hook may refuse
// it with a message (the editor then stays open, see workarea_view.h). The edited row's record
// becomes the current record first, so that the caller's afterEdit hook works on the current
// record as the field rules expect; the fields the hook rewrote are repainted with the row.
//
// A write the table refuses (a candidate order that already holds the key, a disk that fails,
// a file that changed under the program) stores nothing: the caller's writeFailed hook is told,
// and the cell shows the stored value again. The view tells it in a message box unless the
// caller says otherwise.
//
// The model knows nothing of label files: the pick lists, the reference pages and the regions
// window use it as the browse page does.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace vx::kit {

struct GridColumn {
  std::string field;  // field name of the work area's table
  QString header;
  int inputLimit = 0;  // characters a cell's editor takes; 0: the field's width
  // The cell's background for a record; nothing: the view's own.
  std::function<std::optional<QColor>(uint32_t recno)> background;
  // A column worked out from the record rather than stored in a field (`field` is then left
  // empty): read-only, it shows what this gives for the row's record.
  std::function<QString(uint32_t recno)> text;
};

class WorkAreaModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `deletionMarks`: a first column that shows and toggles each record's deletion mark.
  WorkAreaModel(xbase::WorkArea& wa, std::vector<GridColumn> columns, bool deletionMarks,
                QObject* parent = nullptr);
  ~WorkAreaModel() override;

  xbase::WorkArea& workArea() const { return wa_; }

  // --- The caller's hooks on a committed cell. ---
  // Before the text is stored: a message refusing it, or nothing. `leftByF4`: the cell is left
  // by F4 (to open a pick list).
  std::function<std::optional<std::string>(uint32_t recno, const GridColumn& column, const std::string& text,
                                           bool leftByF4)>
      checkEdit;
  // After the text is stored, with the row's record current: follow-on changes; returns the
  // fields they rewrote.
  std::function<std::vector<std::string>(uint32_t recno, const GridColumn& column, bool leftByF4)> afterEdit;
  // A change of a cell or of a deletion mark that the table refused (the exception it threw);
  // `column` is null for a deletion mark. Nothing was stored.
  std::function<void(const GridColumn* column, const std::exception& error)> writeFailed;

  // Read-only: no cell can be edited and no deletion mark set (the rows are still shown and
  // can be moved through).
  void setReadOnly(bool on);
  bool isReadOnly() const { return readOnly_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Qt::CheckStateRole on the mark column sets or clears the deletion mark; Qt::EditRole on a
  // field column commits the text (commit()).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // --- Columns. ---
  int markColumn() const { return marks_ ? 0 : -1; }
  // The model column of a field (any letter case), or -1.
  int columnOf(std::string_view field) const;
  // The field column at a model column; null for the mark column.
  const GridColumn* columnAt(int column) const;
  // The characters a cell's editor takes: the column's limit when narrower than the field.
  int inputLimitOf(int column) const;
  // Whether the column's field holds numbers (its editor takes digits).
  bool isNumeric(int column) const;

  // --- Rows and records. ---
  // 0 when the row has no record (out of range, or an index shorter than the table).
  uint32_t recnoOfRow(int row) const;
  // -1 when the record is not in the rows (out of range, or left out by the order's filter).
  int rowOfRecno(uint32_t recno) const;
  // The row of the work area's current record (-1 past the end or on an empty table).
  int currentRow() const;
  // The record pointer moved from one record to another: its marker is repainted.
  void currentRecordMoved(uint32_t from, uint32_t to);

  // --- Edits. ---
  // Why `text` may not be stored in the cell (a character Windows-1252 cannot hold, or the
  // caller's check), or nothing.
  std::optional<std::string> refusalOf(const QModelIndex& index, const QString& text,
                                       bool leftByF4 = false) const;
  // Checks and stores the text; false when it is refused (nothing is stored).
  bool commit(const QModelIndex& index, const QString& text, bool leftByF4 = false);
  // Toggles the deletion mark of a row's record.
  void toggleDeleted(int row);

  // --- Keeping up with changes made elsewhere. ---
  // The order or the record count changed since the model last looked: the rows start anew.
  void sync();
  // Record `recno` was rewritten: repainted, and the rows start anew when its key no longer
  // sorts between its neighbours'.
  void recordChanged(uint32_t recno);
  // The rows start anew (after a purge, an import, a change of many records).
  void resetRows();

 private:
  struct Segment {
    int first = 0;
    std::deque<uint32_t> recnos;
    xbase::IndexEntry head, tail;  // the index entries of the first and last row
    int last() const { return first + static_cast<int>(recnos.size()) - 1; }
  };
  void lookAtOrder() const;
  bool indexed() const { return tag_ >= 0; }
  bool before(const xbase::IndexEntry& a, const xbase::IndexEntry& b) const;
  std::optional<xbase::IndexEntry> stepForward(const xbase::IndexEntry& e) const;
  std::optional<xbase::IndexEntry> stepBackward(const xbase::IndexEntry& e) const;
  void ensureEnds() const;
  void mergeAt(size_t i) const;
  bool extendForward(size_t i) const;   // one row after segment i; false at the end
  bool extendBackward(size_t i) const;  // one row before segment i
  std::optional<xbase::Record> recordOf(uint32_t recno) const;
  QString cellText(const xbase::Record& r, int fieldIndex) const;
  int fieldIndexOf(int column) const;
  void repaintRow(int row);
  void invalidateRows();

  xbase::WorkArea& wa_;
  std::vector<GridColumn> columns_;
  std::vector<int> fieldIndex_;  // per field column, -1 when the table has no such field
  bool marks_;
  bool readOnly_ = false;

  // What the rows were read from.
  mutable std::string order_;
  mutable int tag_ = -1;
  mutable bool descending_ = false;
  mutable int rows_ = 0;
  mutable uint32_t count_ = 0;
  mutable bool looked_ = false;
  // Rows read from the index: sorted by first row, neither overlapping nor adjacent.
  mutable std::vector<Segment> segs_;
  // The record of the row painted last: a row's cells are painted one after another.
  mutable std::optional<xbase::Record> lastRecord_;
};

}  // namespace vx::kit
