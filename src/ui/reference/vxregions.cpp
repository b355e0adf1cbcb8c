/*
 * Shows the regions table in a dialog that is nothing but a grid. The constructor turns the
 * table's fields into columns, gives the model to the grid and starts on the table's current
 * record; after that a row change in the grid moves the table. An event filter on the whole
 * application catches the closing key. Both ways of closing finish the open cell edit first, and
 * the destructor detaches the grid before the model goes.
 */
#include "ui/reference/vxregions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include "ui/kit/qt_text.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui_vxregions.h"

namespace vx::reference {

namespace {
constexpr int kMaxColumnChars = 25;
}

RegionsBrowse::RegionsBrowse(xbase::WorkArea& regions, data::MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::vxregions>()), regions_(regions), messages_(messages) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("vxregions"));
  setWindowTitle(QString::fromUtf8(kRegionsTitle));
  setAccessibleName(windowTitle());
  std::vector<kit::GridColumn> cols;
  for (const xbase::FieldDef& f : regions_.table().fields()) {
    if (f.name.empty() || f.name[0] == '_') continue;  // _NullFlags
    kit::GridColumn c;
    c.field = f.name;
    c.header = kit::fromCore(f.name);
    cols.push_back(std::move(c));
  }
  model_ = std::make_unique<kit::WorkAreaModel>(regions_, cols, true);
  kit::WorkAreaView* g = grid();
  g->setAccessibleName(QStringLiteral("Regions"));
  g->setWorkAreaModel(model_.get());
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  g->verticalHeader()->setFixedWidth(16);
  g->onRefused = [this](const std::string& message) { messages_.tell(message, "", data::Icon::Error); };
  // Each column as wide as its field, up to 25 characters (and never narrower than its name).
  const QFontMetrics fm = g->fontMetrics();
  // Column 0 is not a field, so field i sits in column i + 1 below.
  g->setColumnWidth(0, 22);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int fi = regions_.table().fieldIndex(cols[i].field);
    // A field of 40 counts as 25 characters, a field of 2 with a six-letter name as 6. If M is 10
    // pixels wide, 25 characters give 187 pixels.
    const int chars =
        std::min(kMaxColumnChars, std::max<int>(regions_.table().fields()[static_cast<size_t>(fi)].length,
                                                static_cast<int>(cols[i].field.size())));
    g->setColumnWidth(static_cast<int>(i) + 1, fm.horizontalAdvance(QLatin1Char('M')) * chars * 7 / 10 + 12);
  }
  g->setGeometry(rect());
  // The window sees Ctrl+W wherever the focus is in it, an open cell editor included.
  qApp->installEventFilter(this);
  // The rows start at the table's current record.
  connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            const uint32_t recno = current.isValid() ? model_->recnoOfRow(current.row()) : 0;
            if (recno != 0 && (regions_.eof() || regions_.recno() != recno)) {
              // The old record number has to be read before go() changes it; 0 tells the model
              // that there was none.
              const uint32_t was = regions_.eof() ? 0 : regions_.recno();
              regions_.go(recno);
              model_->currentRecordMoved(was, recno);
            }
          });
  const int row = model_->currentRow();
  // A negative row means the table has no current record, and the first row is taken. The
  // connection above already exists, so that row's record then becomes current.
  const QModelIndex at = model_->index(row < 0 ? 0 : row, 1);
  g->setCurrentIndex(at);
  g->scrollTo(at);
  g->setFocus(Qt::OtherFocusReason);
}

RegionsBrowse::~RegionsBrowse() {
  qApp->removeEventFilter(this);
  // The grid is a child widget, deleted by the base class after model_ is gone, so it must let go
  // of the model and of the handlers that hold this object.
  if (kit::WorkAreaView* g = grid()) {
    g->onRefused = nullptr;
    if (g->selectionModel()) QObject::disconnect(g->selectionModel(), nullptr, this, nullptr);
    g->setModel(nullptr);
  }
}

int RegionsBrowse::fittingWidth() const {
  kit::WorkAreaView* g = grid();
  int w = g->verticalHeader()->width() + g->verticalScrollBar()->sizeHint().width() + 2 * g->frameWidth();
  for (int c = 0; c < model_->columnCount(); ++c) w += g->columnWidth(c);
  return w;
}

kit::WorkAreaView* RegionsBrowse::grid() const { return ui_->RegionsGrid; }

bool RegionsBrowse::close_() {
  // What is being typed in a cell is stored first; a refused text keeps the window open.
  if (!grid()->finishEditing()) return false;
  accept();
  return true;
}

void RegionsBrowse::closeEvent(QCloseEvent* e) {
  if (!grid()->finishEditing()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void RegionsBrowse::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  grid()->setGeometry(rect());
}

bool RegionsBrowse::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !isVisible()) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || (w != this && !isAncestorOf(w))) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  // The keypad flag is masked out, then Ctrl must be the only modifier: Ctrl+Shift+W passes
  // through. The key is consumed even when a refused edit keeps the window open.
  if (k->key() == Qt::Key_W && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    close_();
    return true;
  }
  if (k->key() == Qt::Key_Escape && w == this) return true;  // only Ctrl+W closes it
  return false;
}

}  // namespace vx::reference
