#include "ui/labels/vxtaxapick.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "data/services.h"
#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/refocus.h"
#include "ui/kit/workarea_model.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/field_value.h"
#include "ui/labels/pick_lists.h"
#include "ui_vxtaxapick.h"

namespace vx::labels {

namespace {

bool onRow(const xbase::WorkArea& wa) {
  return wa.recordCount() > 0 && !wa.eof() && !wa.bof() && wa.recno() > 0;
}

}  // namespace

TaxaPick::TaxaPick(xbase::WorkAreas& areas, data::Services& services, std::string ReplaceToAlias,
                   std::string FocusField, QWidget* parent)
    : PickWindow(parent),
      ui_(std::make_unique<Ui::vxtaxapick>()),
      areas_(areas),
      services_(services),
      alias_(std::move(ReplaceToAlias)),
      focusField_(std::move(FocusField)) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("TaxaPick"));
  std::vector<kit::GridColumn> cols;
  for (const TaxaColumn& c : taxaPickColumns())
    cols.push_back({c.field, QString::fromUtf8(c.header), 0, {}, {}});
  model_ = std::make_unique<kit::WorkAreaModel>(areas_.get("taxa"), std::move(cols), true);
  // The taxa rows take what their fields take: the table's widths (the editors' limits), the
  // characters of Windows-1252 (the model's own check) and a family code of the list.
  model_->checkEdit = [this](uint32_t, const kit::GridColumn& c, const std::string& text, bool leftByF4) {
    return taxaEditRefusal(areas_.find("families"), c.field, text, leftByF4);
  };
  model_->afterEdit = [this](uint32_t, const kit::GridColumn&, bool) {
    // A changed name may have moved the row in the order: the grid goes after it once the
    // editor has closed.
    QTimer::singleShot(0, this, [this] {
      if (grid()->openEditor()) return;
      const int column = grid()->currentIndex().isValid() ? grid()->currentIndex().column() : 0;
      showCurrentRow(grid(), model_.get(), column);
      showNote();
    });
    return std::vector<std::string>{};
  };
  kit::WorkAreaView* g = ui_->TaxaGrid;
  setUpGrid(g, model_.get());
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Columns as wide as their headers or their usual contents, not their field widths: the
  // whole name fits on a screen 1024 wide, and a cell shows the rest while it is edited.
  const QFontMetrics fm = g->fontMetrics();
  const std::vector<std::pair<const char*, const char*>> samples = {
      {"genus", "Pseudotsuga"}, {"species", "myrsinifolia"}, {"authority", "(Hayata) Masam."},
      {"rank1", "subsp."},      {"rank2", "subsp."},         {"namestat", "Stat"}};
  int total = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    int w = 18;  // the deletion mark
    if (const kit::GridColumn* col = model_->columnAt(c)) {
      w = fm.horizontalAdvance(col->header) + 14;
      for (const auto& [field, sample] : samples)
        if (col->field == field) w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(sample)) + 14);
    }
    g->setColumnWidth(c, w);
    total += w;
  }
  // The window as wide as the columns, within the screen.
  const int wanted = total + g->verticalScrollBar()->sizeHint().width() + 2 * g->frameWidth() +
                     layout()->contentsMargins().left() + layout()->contentsMargins().right() + 4;
  const QScreen* scr = parent ? parent->screen() : screen();
  const int room = scr ? scr->availableGeometry().width() - 16 : wanted;
  resize(std::min(std::max(width(), wanted), room), height());
  g->onRefused = [this](const std::string& message) {
    services_.messages.tell(message, "", data::Icon::Error);
  };
  // Every move to another row or column: the note box shows the current taxon's note.
  connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { showNote(); });
  connect(ui_->btnReturnNothing, &QPushButton::clicked, this, &TaxaPick::returnNothing);
  connect(ui_->btnReturnTaxon, &QPushButton::clicked, this, &TaxaPick::returnWithTaxon);
  connect(ui_->btnReturnTaxonDnCn, &QPushButton::clicked, this, &TaxaPick::returnWithTaxonDnCn);
}

TaxaPick::~TaxaPick() { ui_->TaxaGrid->setModel(nullptr); }

std::string TaxaPick::pick(xbase::WorkAreas& areas, data::Services& services,
                           const std::string& ReplaceToAlias, const std::string& FocusField,
                           QWidget* parent) {
  if (!areas.find("taxa") || !areas.find(ReplaceToAlias)) return FocusField;
  TaxaPick w(areas, services, ReplaceToAlias, FocusField, parent);
  w.exec();
  // The focus goes back to the caller's window, where the page puts it on the box named.
  if (parent) parent->window()->activateWindow();
  return w.FocusField();
}

kit::WorkAreaView* TaxaPick::grid() const { return ui_->TaxaGrid; }

QPlainTextEdit* TaxaPick::noteBox() const { return ui_->NOTE; }

void TaxaPick::position() {
  xbase::WorkArea* target = areas_.find(alias_);
  if (!target) return;
  positionTaxaPick(areas_.get("taxa"), *target);
  // The name columns, not the deletion mark, are where the user lands.
  showCurrentRow(grid(), model_.get(), std::max(model_->columnOf("genus"), 0));
  showNote();
}

bool TaxaPick::mayReposition() const {
  // Back from a message about what is being typed: the list stays where the user is.
  return !grid()->openEditor() && focusWidget() != ui_->NOTE &&
         noteRecno_ == (onRow(areas_.get("taxa")) ? areas_.get("taxa").recno() : 0);
}

void TaxaPick::showNote() {
  QPlainTextEdit* box = ui_->NOTE;
  const xbase::WorkArea& taxa = areas_.get("taxa");
  const uint32_t now = onRow(taxa) ? taxa.recno() : 0;
  if (noteRecno_ != 0 && now != noteRecno_) {
    // A note still being typed for the row the user left goes into that row first; one that
    // cannot be stored stays in the box, and the box keeps showing that row.
    // (Refused silently here: leaving the box has told why.)
    std::string why;
    if (!storeNote(&why)) return;
  }
  noteRecno_ = now;
  const bool hasNote = now != 0 && taxa.table().fieldIndex("note") >= 0;
  box->setEnabled(hasNote);
  kit::setBoxText(box, hasNote ? kit::memoForDisplay(textOf(taxa.table().get(now, "note"))) : QString());
}

bool TaxaPick::storeNote(std::string* why) {
  const xbase::WorkArea& taxa = areas_.get("taxa");
  if (noteRecno_ == 0 || noteRecno_ > taxa.recordCount() || taxa.table().fieldIndex("note") < 0) return true;
  const QString typed = ui_->NOTE->toPlainText();
  const std::string stored = textOf(taxa.table().get(noteRecno_, "note"));
  // A note read with lone CRs or LFs keeps them when the user did not change it.
  if (kit::memoForDisplay(stored) == typed) return true;
  std::optional<std::string> core = kit::toCore(typed);
  if (!core) {
    *why = kit::unstorableCharMessage(typed);
    return false;
  }
  std::string crlf;
  for (char ch : *core) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  try {
    areas_.get("taxa").table().set(noteRecno_, "note", xbase::Value(crlf));
  } catch (const std::exception& e) {
    *why = std::string("The note could not be stored: ") + e.what();
    return false;
  }
  return true;
}

bool TaxaPick::storePending() {
  if (grid()->openEditor() && !grid()->finishEditing(false)) return false;
  std::string why;
  if (storeNote(&why)) return true;
  services_.messages.tell(why, "", data::Icon::Error);
  ui_->NOTE->setFocus(Qt::OtherFocusReason);
  return false;
}

void TaxaPick::returnNothing() {
  if (!storePending()) return;
  done(QDialog::Rejected);
}

void TaxaPick::leaveWith(bool (*exporter)(const xbase::WorkArea&, xbase::WorkArea&)) {
  if (!storePending()) return;
  xbase::WorkArea* target = areas_.find(alias_);
  try {
    // No current taxon (past the last row, an empty table): nothing is returned, and the
    // caller's box keeps the focus.
    if (target && exporter(areas_.get("taxa"), *target)) focusField_ = "DET";
  } catch (const std::exception& e) {
    services_.messages.tell(std::string("The taxon could not be copied: ") + e.what(), "", data::Icon::Error);
    return;
  }
  done(QDialog::Accepted);
}

void TaxaPick::returnWithTaxon() { leaveWith(&exporttaxon); }

void TaxaPick::returnWithTaxonDnCn() { leaveWith(&exporttaxondncn); }

bool TaxaPick::isWindowKey(int key, Qt::KeyboardModifiers mods) const {
  return (key == Qt::Key_F4 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) ||
         (key == Qt::Key_F6 && mods == Qt::ShiftModifier);
}

void TaxaPick::windowKey(int key, Qt::KeyboardModifiers mods) {
  if (key == Qt::Key_F6) returnWithTaxonDnCn();
  else if (mods == Qt::ShiftModifier) returnWithTaxon();
  else returnNothing();
}

bool TaxaPick::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->NOTE && event->type() == QEvent::FocusOut && !refocusing_ && isVisible()) {
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    // A message box or a menu took the focus for a while: that is no leaving.
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
      std::string why;
      if (storeNote(&why)) QTimer::singleShot(0, this, [this] { showNote(); });
      else kit::refuseAndRefocus(this, ui_->NOTE, services_.messages, why, refocusing_);
    }
  }
  return PickWindow::eventFilter(watched, event);
}

}  // namespace vx::labels
