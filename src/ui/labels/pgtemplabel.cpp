/*
 * Runs the entry page on the templabels table, whose current record is either the default template
 * or a label being prepared for the main file. templateShown() decides which, and
 * refreshPageControls dresses the page to match. The actions that work on the record or a template
 * file begin with storeFocused(), so that the box being typed in counts, and stop there if its
 * text is refused; otherwise they end in done(), which shows the result and returns to the family
 * code. templateOn_ only matters when a record is emptied: it is passed to clearTemplabelsRecord.
 */
#include "ui/labels/pgtemplabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "data/file_system.h"
#include "ui/kit/qt_text.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/saved_settings.h"
#include "ui/labels/template_record.h"
#include "ui/labels/velloxmain.h"
#include "ui_pgtemplabel.h"
#include "xbase/file_io.h"

namespace vx::labels {

namespace {

// The save and the load dialog share this type and prompt, so both offer the same files.
constexpr const char* kTemplateTypes = "vxwtemplate";
constexpr const char* kTemplatePrompt = "Vellox (Windows) Template File";
constexpr const char* kSaveTemplateTitle =
    "Select a Vellox (Windows) template file OR enter a new file name to save template.";
constexpr const char* kLoadTemplateTitle = "Select a Vellox (Windows) template file to load.";

}  // namespace

PgTempLabel::PgTempLabel(QWidget* page, VelloxMain& form)
    : EntryPageBase(page, form, "templabels", EditSite::TemplatePage, templateEntryControls()),
      ui_(std::make_unique<Ui::pgTempLabel>()) {
  ui_->setupUi(page);
  page->setObjectName(QStringLiteral("pgTempLabel"));
  ui_->FAMCODE->setStatusTip(QString::fromUtf8(kFamcodeHint));
  ui_->FAMCODE->setToolTip(QString::fromUtf8(kFamcodeHint));
  // The base class is constructed before ui_ exists, so the boxes can only be bound here, once
  // setupUi has created them.
  bind();
  connect(ui_->btnClearThisEntry, &QPushButton::clicked, this, &PgTempLabel::clearThisEntry);
  connect(ui_->btnCopyFromMain, &QPushButton::clicked, this, &PgTempLabel::copyFromMain);
  connect(ui_->btnAddThis, &QPushButton::clicked, this, &PgTempLabel::addThisEntry);
  connect(ui_->btnTemplate, &QPushButton::clicked, this, &PgTempLabel::toggleTemplate);
  connect(ui_->BtnSaveTemplate, &QPushButton::clicked, this, &PgTempLabel::saveTemplate);
  connect(ui_->btnLoadTemplate, &QPushButton::clicked, this, &PgTempLabel::loadTemplate);
}

// Defaulted here, where the complete Ui::pgTempLabel is known, as unique_ptr needs it to delete
// the object.
PgTempLabel::~PgTempLabel() = default;

// onRecord() is asked first, so that the record number is read only from a valid record.
bool PgTempLabel::templateShown() const { return onRecord() && table()->recno() == kTemplateRecord; }

// Of this page's boxes, only the county box locks on a left click.
bool PgTempLabel::locksOnLeftClick(const std::string& controlName) const {
  return controlName == kCountyControl;
}

void PgTempLabel::refreshPageControls() {
  const bool tmpl = templateShown();
  // Page numbers count from 1 and tab indexes from 0, hence the - 1 below.
  if (QTabWidget* tabs = form_.pageFrame())
    tabs->setTabText(page::TempLabel - 1,
                     tmpl ? QStringLiteral("Template Label") : QStringLiteral("Add Label"));
  // For an add record the caption is followed by the label count plus one: with 120 labels in the
  // file the page shows 121.
  ui_->lblRecordCaption->setText(tmpl ? QStringLiteral("DEFAULT ") : QStringLiteral("Record #"));
  // The number the new label will get: records marked deleted count.
  ui_->nRecordNo->setText(tmpl ? QStringLiteral("TEMPLATE")
                               : QString::number(form_.labels().recordCount() + 1));
  ui_->nRecordNo->setAccessibleName(ui_->lblRecordCaption->text().trimmed());
  const int* rgb = tmpl ? kTemplateColour : kAddRecordColour;
  QPalette p = page()->palette();
  const QColor c(rgb[0], rgb[1], rgb[2]);
  // The palette is set only when the colour changes, which spares the page and its children a
  // needless restyling on each refresh.
  if (p.color(QPalette::Window) != c) {
    p.setColor(QPalette::Window, c);
    page()->setPalette(p);
  }
  // Without this a plain widget does not paint its own Window colour.
  page()->setAutoFillBackground(true);
  // The template itself can't be added as a label, and saving or loading a template makes sense
  // only while it is shown. The button handlers check the same condition again.
  ui_->btnAddThis->setEnabled(!tmpl);
  ui_->BtnSaveTemplate->setVisible(tmpl);
  ui_->BtnSaveTemplate->setEnabled(tmpl);
  ui_->btnLoadTemplate->setVisible(tmpl);
  ui_->btnLoadTemplate->setEnabled(tmpl);
}

// True only for Yes. Questions whose Yes overwrites or blanks data pass noIsDefault, so that a
// hasty Enter does no harm.
bool PgTempLabel::ask(const std::string& question, bool noIsDefault) {
  return form_.services().messages.ask(
             question, "", data::Icon::Question, data::Buttons::YesNo,
             noIsDefault ? std::optional<data::Button>(data::Button::No) : std::nullopt) == data::Button::Yes;
}

void PgTempLabel::done() {
  refresh();
  focusFamcode();
}

void PgTempLabel::clearThisEntry() {
  // A refused text ends the action without done(), which would take the focus away from the box to
  // be corrected.
  if (!storeFocused()) return;
  if (onRecord() && ask("Do you want to blank out the current entry and start over?", /*noIsDefault=*/true)) {
    try {
      clearTemplabelsRecord(*table(), table()->recno(), templateOn_);
    } catch (const std::exception& e) {
      form_.services().messages.tell(std::string("The entry could not be cleared: ") + e.what(), "",
                                     data::Icon::Error);
    }
  }
  done();
}

void PgTempLabel::copyFromMain() {
  if (!storeFocused()) return;
  xbase::WorkArea& labels = form_.labels();
  // With no label record there is nothing to copy: no question, nothing changes (as Ctrl+M).
  const bool onLabel = labels.recordCount() > 0 && !labels.eof() && !labels.bof();
  if (onRecord() && onLabel &&
      ask("Do you want to copy the entire main labels file entry into this add file? You will "
          "overwrite all data in this add record!",
          /*noIsDefault=*/true)) {
    try {
      // Copies only the fields in labelRecordFields(), from the label record that is current now.
      copyFields(labels, labels.recno(), *table(), labelRecordFields());
    } catch (const std::exception& e) {
      form_.services().messages.tell(std::string("The entry could not be copied: ") + e.what(), "",
                                     data::Icon::Error);
    }
  }
  done();
}

void PgTempLabel::addThisEntry() {
  if (!storeFocused()) return;
  // The template is never appended to the labels file, whatever way this is reached.
  if (!onRecord() || templateShown()) return done();
  if (!ask("Add this entry to the main labels file?", /*noIsDefault=*/false)) return done();
  xbase::WorkArea& labels = form_.labels();
  xbase::WorkArea& temp = *table();
  // The number is kept, so that the record emptied at the end is the one that was appended.
  const uint32_t add = temp.recno();
  // Must be read before the append, after which the count is no longer 0.
  const bool first = labels.recordCount() == 0;
  try {
    appendLabelFrom(temp, add, labels);
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The entry could not be added: ") + e.what(), "",
                                   data::Icon::Error);
    // Leaves before the clearing below, so that the entry is still there for another try.
    return done();
  }
  // The pages of the label file open only once it has a record: after the append, so that a
  // failed append leaves them closed on the empty file.
  if (first) form_.enableLabelPages();
  // The upper record number of the print range takes in the new label: after a 121st label it is
  // 121.
  form_.prtCrit.recNoHigh = labels.recordCount();
  // A separate try block, because the label is already in the main file by now: a failure here is
  // only a warning and must not read as if the adding had failed.
  try {
    clearTemplabelsRecord(temp, add, templateOn_);
  } catch (const std::exception& e) {
    form_.services().messages.tell(
        std::string("The entry was added, but the add record could not be emptied: ") + e.what(), "",
        data::Icon::Warning);
  }
  done();
}

// Changes only the flag and the button's caption. The record on the page stays as it is until it
// is next emptied.
void PgTempLabel::toggleTemplate() {
  templateOn_ = !templateOn_;
  const QString caption = templateOn_ ? QStringLiteral("Template ON") : QStringLiteral("Template OFF");
  ui_->btnTemplate->setText(caption);
  ui_->btnTemplate->setAccessibleName(caption);
  focusFamcode();
}

void PgTempLabel::saveTemplate() {
  if (!storeFocused()) return;
  if (!templateShown()) return done();
  data::FileDialogRequest r;
  r.types = {kTemplateTypes};
  r.prompt = kTemplatePrompt;
  r.title = kSaveTemplateTitle;
  r.startDirectory = form_.context().BaseDataDir;
  r.allowNewName = true;
  std::optional<std::string> chosen = form_.services().files.openFile(r);
  // A cancelled dialog or an empty name saves nothing.
  if (!chosen || chosen->empty()) return done();
  // templateFileName may alter the chosen name, so the check for an existing file and the saving
  // both use its result.
  const std::string file = templateFileName(*chosen);
  // With an error code, exists() returns false on a failure instead of throwing; the saving then
  // goes ahead without the question and reports its own errors.
  std::error_code ec;
  if (std::filesystem::exists(xbase::pathFromUtf8(file), ec) &&
      !ask("The file " + data::PathText(file) + " already exists. Do you want to replace it?",
           /*noIsDefault=*/true))
    return done();
  try {
    saveTemplateRecord(*table(), xbase::pathFromUtf8(file));
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The template could not be saved: ") + e.what(), "",
                                   data::Icon::Error);
  }
  done();
}

void PgTempLabel::loadTemplate() {
  if (!storeFocused()) return;
  if (!templateShown()) return done();
  data::FileDialogRequest r;
  r.types = {kTemplateTypes};
  r.prompt = kTemplatePrompt;
  r.title = kLoadTemplateTitle;
  r.startDirectory = form_.context().BaseDataDir;
  std::optional<std::string> chosen = form_.services().files.openFile(r);
  // As in saveTemplate, an error counts as no such file. A folder does not pass as a regular file
  // either.
  std::error_code ec;
  // A name that does not exist is not loaded; nothing changes.
  if (!chosen || !std::filesystem::is_regular_file(xbase::pathFromUtf8(*chosen), ec)) return done();
  // There are three outcomes: values loaded, a file without template values (false, told below),
  // or an exception, which is told in the catch block and returns at once.
  bool loaded = false;
  try {
    // All or nothing: loadTemplateRecord writes the values in one change, or none.
    loaded = loadTemplateRecord(*table(), xbase::pathFromUtf8(*chosen));
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The template could not be loaded: ") + e.what(), "",
                                   data::Icon::Error);
    return done();
  }
  if (!loaded)
    form_.services().messages.tell(
        "The file " + data::PathText(*chosen) +
            " is not a Vellox (Windows) template file: it holds no template values. The "
            "template was not changed.",
        "", data::Icon::Error);
  done();
}

}  // namespace vx::labels
