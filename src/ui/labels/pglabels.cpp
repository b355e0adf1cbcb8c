/*
 * Runs the label entry page: the shared EntryPageBase handles the field boxes, and this class adds
 * the record number, order caption, deletion mark and quick search. The search text belongs to the
 * form. leaveBox stores it there and boxLeft searches with it, so leaveBox has to run first.
 */
#include "ui/labels/pglabels.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/kit/qt_text.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"

namespace vx::labels {

using kit::fromCore;
using kit::toCore;

PgLabels::PgLabels(QWidget* page, VelloxMain& form)
    : EntryPageBase(page, form, "labels", EditSite::EntryPage, labelEntryControls()),
      ui_(std::make_unique<Ui::pgLabels>()) {
  ui_->setupUi(page);
  page->setObjectName(QStringLiteral("pgLabels"));
  ui_->lblHelp->setText(QString::fromUtf8(kLabelsHelpLine));
  ui_->FAMCODE->setStatusTip(QString::fromUtf8(kFamcodeHint));
  ui_->FAMCODE->setToolTip(QString::fromUtf8(kFamcodeHint));
  ui_->lblDeleted->setVisible(false);
  bind();
  addOwnBox(QStringLiteral("QuickSearch"), ui_->QuickSearch);
}

// Defined here because destroying the unique_ptr needs the complete Ui::pgLabels type.
PgLabels::~PgLabels() = default;

bool PgLabels::isQuickSearch(const QWidget* w) const { return w == ui_->QuickSearch; }

void PgLabels::refreshPageControls() {
  xbase::WorkArea& wa = form_.labels();
  const bool on = onRecord();
  ui_->nRecordNo->setText(on ? QString::number(wa.recno()) : QString());
  ui_->OrderLabel->setText(fromCore(orderCaption(wa)));
  ui_->lblDeleted->setVisible(on && wa.table().isDeleted(wa.recno()));
  // Set only when different, since setText moves the cursor and clears the undo history.
  if (ui_->QuickSearch->text() != fromCore(form_.cSrchText()))
    ui_->QuickSearch->setText(fromCore(form_.cSrchText()));
}

bool PgLabels::leaveBox(QWidget* box, bool byF4, std::string* message) {
  if (!isQuickSearch(box)) return EntryPageBase::leaveBox(box, byF4, message);
  std::optional<std::string> text = toCore(ui_->QuickSearch->text());
  // A character that cannot be stored refuses the leave, and the form's search text stays as it
  // was.
  if (!text) {
    *message = kit::unstorableCharMessage(ui_->QuickSearch->text());
    return false;
  }
  form_.cSrchText() = *text;
  return true;
}

bool PgLabels::locksOnBoxRightClick(const std::string& controlName) const { return controlName == "Elevstr"; }

void PgLabels::boxLeft(QWidget* box) {
  if (!isQuickSearch(box) || alltrim(form_.cSrchText()).empty()) return;
  quickSearch(form_.labels(), form_.cSrchText());
  // The search has already moved the record; the repaint and focus change wait for the event loop,
  // so the focus change in progress finishes first. Passing this as context cancels the call if
  // the page is destroyed.
  QTimer::singleShot(0, this, [this] {
    // Not when the box was left for another page: that page has the focus now.
    if (form_.currentPage() != page::Labels) return;
    refresh();
    focusFamcode();
  });
}

}  // namespace vx::labels
