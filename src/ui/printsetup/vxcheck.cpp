/*
 * Shows the findings of a label check in a table and asks for the record behind the chosen line.
 * showResult keeps a copy of the result and fills one row per finding, in the same order, so that
 * a row number is also an index into the copy. Double-click, Enter and the button all meet in
 * goToSelected, which emits the record number and leaves the window open.
 */
#include "ui/printsetup/vxcheck.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include "ui/kit/qt_text.h"
#include "ui_vxcheck.h"

namespace vx::printsetup {

namespace {

// The order is shared by the header labels and the cell texts, so a new column has to be added in
// all three places. cColumns stays last because it serves as the count.
enum Column { cRecord, cField, cProblem, cValue, cKind, cColumns };

QColor colourOf(interchange::Severity s) {
  switch (s) {
    case interchange::Severity::Error: return QColor(255, 205, 205);
    case interchange::Severity::Warning: return QColor(255, 240, 200);
    // An invalid colour means no background of its own; showResult tests for it.
    case interchange::Severity::Note: return QColor();
  }
  return QColor();
}

}  // namespace

VxCheck::VxCheck(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::vxcheck>()) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromLatin1(kCheckCaption));
  QTableWidget* g = ui_->grdFindings;
  g->setColumnCount(cColumns);
  g->setHorizontalHeaderLabels({"Record #", "Field", "What is wrong", "Value", "Kind"});
  g->verticalHeader()->setVisible(false);
  g->horizontalHeader()->setStretchLastSection(false);
  g->horizontalHeader()->setSectionResizeMode(cProblem, QHeaderView::Stretch);
  g->installEventFilter(this);
  connect(g, &QTableWidget::cellDoubleClicked, this, [this](int, int) { goToSelected(); });
  connect(ui_->btnGoTo, &QPushButton::clicked, this, [this] { goToSelected(); });
  connect(ui_->btnClose, &QPushButton::clicked, this, [this] { close(); });
}

// Defined here, where Ui::vxcheck is a complete type, as the unique_ptr needs that to delete it.
VxCheck::~VxCheck() = default;

void VxCheck::showResult(const interchange::CheckResult& result) {
  result_ = result;
  int counts[3] = {0, 0, 0};
  // The severity serves as the index, so the summary relies on Error, Warning and Note being 0, 1
  // and 2.
  for (const auto& f : result_.findings) ++counts[static_cast<int>(f.severity)];
  QString summary = QString("%1 records checked: %2 errors, %3 warnings, %4 notes.")
                        .arg(result_.examined)
                        .arg(counts[0])
                        .arg(counts[1])
                        .arg(counts[2]);
  if (result_.findings.empty()) summary += " Nothing to mend.";
  if (!result_.note.empty()) summary += " " + kit::fromCore(result_.note) + ".";
  ui_->lblSummary->setText(summary);

  QTableWidget* g = ui_->grdFindings;
  // Going through zero rows drops the old cells and the old current row before a refill.
  g->setRowCount(0);
  g->setRowCount(static_cast<int>(result_.findings.size()));
  for (int row = 0; row < g->rowCount(); ++row) {
    const interchange::CheckFinding& f = result_.findings[static_cast<size_t>(row)];
    const QString cells[cColumns] = {QString::number(f.recno), kit::fromCore(f.field),
                                     kit::fromCore(f.problem), kit::fromCore(f.value),
                                     QString::fromLatin1(interchange::nameOf(f.severity))};
    const QColor bg = colourOf(f.severity);
    for (int c = 0; c < cColumns; ++c) {
      // The table takes ownership of the item at setItem.
      auto* item = new QTableWidgetItem(cells[c]);
      if (bg.isValid()) item->setBackground(bg);
      if (c == cRecord) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      g->setItem(row, c, item);
    }
  }
  g->resizeColumnsToContents();
  g->horizontalHeader()->setSectionResizeMode(cProblem, QHeaderView::Stretch);
  ui_->btnGoTo->setEnabled(g->rowCount() > 0);
  if (g->rowCount() > 0) g->selectRow(0);
  QDialog::show();
  // The window may already be open behind another one when it is filled again.
  raise();
  activateWindow();
  g->setFocus(Qt::OtherFocusReason);
}

uint32_t VxCheck::selectedRecord() const {
  const int row = ui_->grdFindings->currentRow();
  // Rows must stay in the order of the findings; sorting the table would make this return the
  // wrong record.
  if (row < 0 || static_cast<size_t>(row) >= result_.findings.size()) return 0;
  return result_.findings[static_cast<size_t>(row)].recno;
}

void VxCheck::goToSelected() {
  // Record 0 stands for no selection, so nothing is emitted then.
  if (const uint32_t r = selectedRecord()) emit goToRecord(r);
}

bool VxCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->grdFindings && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      goToSelected();
      // Enter ends here; passed on, it could reach QDialog, which presses the default button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vx::printsetup
