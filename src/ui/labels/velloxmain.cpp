/*
 * Connects the form's pages to the open work areas and decides which table each page and key acts
 * on. open() restores the saved state and enters the first page. After that a tab change runs
 * onPageChanged(), which leaves the old page before entering the new one, and a key press goes
 * from eventFilter() through the key table to runKeyAction(). Moving, copying and closing first
 * call storeFocusedBox(), and a box that refuses its text stops them. closed_, page_, formKeys_
 * and changingPage_ carry the state between these handlers. closeForm() saves the locks, the
 * template and the print selection and ends the modal loop.
 */
#include "ui/labels/velloxmain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "data/file_system.h"
#include "ui/kit/cus_resizer.h"
#include "ui/kit/qt_text.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/pgtemplabel.h"
#include "ui/labels/saved_settings.h"
#include "ui/labels/vxfampick.h"
#include "ui/labels/vxtaxapick.h"
#include "ui_pglabels.h"
#include "ui_velloxmain.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::labels {

namespace {

// The page widgets of Pageframe1 by tab position.
const char* const kPageNames[] = {"pgLabelsBrow", "pgLabels",   "pgTempLabel", "pgTaxa",
                                  "pgGenera",     "pgFamilies", "pgCountries", "Print"};

}  // namespace

VelloxMain::VelloxMain(data::RunContext& ctx, xbase::WorkAreas& areas, data::Services& services,
                       QWidget* parent)
    : ModalScreen(parent),
      ctx_(ctx),
      areas_(areas),
      services_(services),
      ui_(std::make_unique<Ui::velloxmain>()) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("velloxmain"));
  // The page objects take over widgets that setupUi() has made, so they come after it and before
  // the wiring below, which uses their boxes and buttons.
  pgLabels_ = new PgLabels(ui_->pgLabels, *this);
  pgTempLabel_ = new PgTempLabel(ui_->pgTempLabel, *this);
  pgLabelsBrow_ = new PgLabelsBrow(ui_->pgLabelsBrow, *this);
  // Every page's "Close" button closes the form.
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->objectName() == QLatin1String("Quit") || b->objectName().startsWith("Quit_"))
      connect(b, &QPushButton::clicked, this, [this] { closeForm(); });
  // The family pick list writes into the table of the page it is opened from.
  pgLabels_->familyPickList = [this] { FamilyPick::pick(areas_, "labels", this); };
  pgTempLabel_->familyPickList = [this] { FamilyPick::pick(areas_, "templabels", this); };
  pgLabelsBrow_->familyPickList = [this] { FamilyPick::pick(areas_, "labels", this); };
  // The taxon pick list likewise, and names the box the page focuses afterwards.
  pgLabels_->taxonPickList = [this](const std::string& field) {
    return TaxaPick::pick(areas_, services_, "labels", field, this);
  };
  pgTempLabel_->taxonPickList = [this](const std::string& field) {
    return TaxaPick::pick(areas_, services_, "templabels", field, this);
  };
  // A slot is the tab's number less one. Tabs given no object here or through setPage() stay null,
  // which is why callers of formPage() test the result.
  pages_[page::Labels - 1] = pgLabels_;
  pages_[page::TempLabel - 1] = pgTempLabel_;
  pages_[page::LabelsBrow - 1] = pgLabelsBrow_;
  auto& u = pgLabels_->ui();
  // The button shares the key's path, so it gets the same storing of the focused box, error
  // message and refresh.
  connect(u.OrderLabel, &QPushButton::clicked, this, [this] { runKeyAction(KeyAction::StepOrder); });
  connect(u.btnTop, &QPushButton::clicked, this, [this] { moveLabels(LabelsMove::First); });
  connect(u.btnBottom, &QPushButton::clicked, this, [this] { moveLabels(LabelsMove::Last); });
  connect(u.btnPrev, &QPushButton::clicked, this, [this] { moveLabels(LabelsMove::Previous); });
  connect(u.btnNext, &QPushButton::clicked, this, [this] { moveLabels(LabelsMove::Next); });
  // The focus goes to the family code box whether the question was answered Yes or No.
  connect(u.btnAddLabel, &QPushButton::clicked, this, [this] {
    addBlankLabel();
    pgLabels_->focusFamcode();
  });
  // This signal arrives when the tab has already changed, too late to hold the page back; refusing
  // is therefore the work of the event filter.
  connect(ui_->Pageframe1, &QTabWidget::currentChanged, this, &VelloxMain::onPageChanged);
  // A click on another tab leaves the focused box first; a refused box keeps the page.
  ui_->Pageframe1->tabBar()->installEventFilter(this);
}

VelloxMain::~VelloxMain() {
  qApp->removeEventFilter(this);
  // The browse grid paints from the form's tables: it goes while the form is still whole.
  pages_[page::LabelsBrow - 1] = nullptr;
  // Left to Qt's parent ownership, the page would be deleted by the base class destructor, after
  // ui_ and the other members are gone. Its slot is cleared first, so an event raised by the
  // deletion finds null there.
  delete pgLabelsBrow_;
  pgLabelsBrow_ = nullptr;
}

std::string VelloxMain::sep() const { return std::string(1, data::PathStyle::native().separator); }

QTabWidget* VelloxMain::pageFrame() const { return ui_->Pageframe1; }

// Pages count from 1 and Qt's tabs from 0. With no tab current Qt gives -1, so the result is 0,
// for which formPage() returns null.
int VelloxMain::currentPage() const { return ui_->Pageframe1->currentIndex() + 1; }

void VelloxMain::showPage(int page) { ui_->Pageframe1->setCurrentIndex(page - 1); }

// `page` must be 1 to 8, as it indexes the array directly. The form keeps the pointer without
// owning it through this array.
void VelloxMain::setPage(int page, FormPage* p) { pages_[page - 1] = p; }

FormPage* VelloxMain::formPage(int page) const { return page >= 1 && page <= 8 ? pages_[page - 1] : nullptr; }

// The focused box is stored before the move, while its record is still the current one; if it
// refuses, the record stays where it is.
void VelloxMain::moveLabels(LabelsMove m) {
  if (!storeFocusedBox()) return;
  xbase::WorkArea& wa = labels();
  if (wa.recordCount() == 0) return;
  switch (m) {
    case LabelsMove::First: wa.goTop(); break;
    case LabelsMove::Last: wa.goBottom(); break;
    case LabelsMove::Previous:
      // Stepping past an end is undone at once, so a label stays current. With 5 labels in record
      // order and the 5th current, skip(1) sets eof() and goBottom() returns to the 5th.
      wa.skip(-1);
      if (wa.bof()) wa.goTop();
      break;
    case LabelsMove::Next:
      wa.skip(1);
      if (wa.eof()) wa.goBottom();
      break;
  }
  refreshPage();
}

// A refused box stops this before the question is asked. A failed append is told to the user, and
// the refresh then shows whatever record is current.
void VelloxMain::addBlankLabel() {
  if (!storeFocusedBox()) return;
  if (services_.messages.ask("Add a blank entry?", "Add Entry?", data::Icon::Question,
                             data::Buttons::YesNo) == data::Button::Yes) {
    try {
      labels().appendBlank();
    } catch (const std::exception& e) {
      services_.messages.tell(std::string("The entry could not be added: ") + e.what(), "",
                              data::Icon::Error);
    }
  }
  refreshPage();
}

// Undoes the disabling that open() does for an empty label file; the caller checks that there are
// records.
void VelloxMain::enableLabelPages() {
  ui_->Pageframe1->setTabEnabled(page::LabelsBrow - 1, true);
  ui_->Pageframe1->setTabEnabled(page::Labels - 1, true);
}

// Null means that the page has no table for the record keys, or that the table is not open;
// runKeyAction() then takes the key and changes nothing.
xbase::WorkArea* VelloxMain::pageTable() {
  const int p = currentPage();
  if (p == page::LabelsBrow || p == page::Labels) return areas_.find("labels");
  if (p == page::TempLabel) return areas_.find("templabels");
  return nullptr;
}

// The order matters: the directories set first are used for the settings, the locks and the print
// selection, and the saved data is in place before enterPage() shows it.
void VelloxMain::open(QSize area) {
  // 1. The run context and the print-criteria variables.
  ctx_.BasePrtDir = ctx_.BaseDir + "print" + sep();
  // BaseDir is joined without a separator, so it must already end in one: with "/vx/" this gives
  // "/vx/pdata/".
  ctx_.BasePDataDir = ctx_.BaseDir + "pdata" + sep();
  prtCritDraft = true;
  prtCrit = print::CriteriaValues{};
  prtCrit.recNoLow = 1;
  // The range starts as the whole file: 120 labels give 1 to 120, an empty file 1 to 0.
  prtCrit.recNoHigh = labels().recordCount();
  pgLabels_->applyInputLimits();
  pgTempLabel_->applyInputLimits();
  // 2. The resizer records the designed layout.
  if (!resizer_) resizer_ = new kit::cusResizer(this);
  // 3. The title.
  const QString title = QString::fromUtf8(kMainFormTitlePrefix) +
                        kit::fromNativePath(ctx_.BaseDataDir + ctx_.MnVelloxFile + ".vxw") + " ]";
  if (QWidget* h = host()) h->window()->setWindowTitle(title);
  setWindowTitle(title);
  // The look-up addresses: a settings file of the program, not of the label file.
  {
    // When findFile() has no result, the constant's own spelling is used, so the reader is given a
    // path even for a file that is absent.
    const std::string file =
        ctx_.BasePDataDir +
        data::RealFileSystem().findFile(ctx_.BasePDataDir, kLookupSettingsFile).value_or(kLookupSettingsFile);
    LookupSettingsRead read = readLookupSettings(file);
    // The settings are taken even when there is a message; the message does not stop the form from
    // opening.
    lookups_ = read.settings;
    if (!read.message.empty()) services_.messages.tell(read.message, "", data::Icon::Warning);
  }
  // 4. Field locks.
  FieldLocks locks = readFieldLocks(ctx_.BaseDataDir, ctx_.MnVelloxFile, ctx_.BasePDataDir);
  for (const std::string& name : locks.temp) pgTempLabel_->setLocked(QString::fromStdString(name), true);
  for (const std::string& name : locks.labels) pgLabels_->setLocked(QString::fromStdString(name), true);
  // 5. The template record.
  if (xbase::WorkArea* temp = areas_.find("templabels")) {
    const std::string file = perFileSettingsPath(ctx_.BaseDataDir, ctx_.MnVelloxFile, ".vxwtemplate");
    std::error_code ec;
    // With the error code argument, a path that cannot be examined counts as no file instead of
    // throwing. Having no saved template is normal and is not reported.
    if (std::filesystem::is_regular_file(xbase::pathFromUtf8(file), ec) && temp->recordCount() >= 1) {
      // Record 1 is made current for the load, and the add record afterwards, also when the load
      // failed, so page 3 starts on record 2.
      temp->go(1);
      try {
        loadTemplateRecord(*temp, xbase::pathFromUtf8(file));
      } catch (const std::exception& e) {
        services_.messages.tell(std::string("The template could not be restored: ") + e.what(), "",
                                data::Icon::Warning);
      }
    }
    if (temp->recordCount() >= 2) temp->go(2);
  }
  // 6. The print selection.
  const std::string printMem =
      ctx_.BasePDataDir + data::RealFileSystem().findFile(ctx_.BasePDataDir, kPrintMem).value_or(kPrintMem);
  restorePrintSelection(areas_, xbase::pathFromUtf8(printMem));
  // 7. The label table is the current table (pages 1 and 2 act on it).
  // 8. Size, and the controls scaled from the start.
  placeIn(area.isValid() ? area : clientArea());
  // Called directly because Qt holds back the resize event of a hidden widget until just before it
  // is shown.
  resizer_->AdjustControls();
  // 9. The first page.
  qApp->installEventFilter(this);
  QTabWidget* tabs = ui_->Pageframe1;
  // Disabling tabs and choosing one can each emit currentChanged. The flag mutes onPageChanged()
  // meanwhile, so the first page is entered once, by the call below, even when the index did not
  // change.
  changingPage_ = true;
  if (labels().recordCount() == 0) {
    tabs->setTabEnabled(0, false);
    tabs->setTabEnabled(1, false);
    tabs->setCurrentIndex(page::TempLabel - 1);
  } else {
    tabs->setCurrentIndex(page::Labels - 1);
  }
  changingPage_ = false;
  // Zero stands for no page entered yet, so nothing is left before the first one.
  page_ = 0;
  enterPage(currentPage());
}

// Attaching comes first because open() asks the host for the window title and the client area.
int VelloxMain::run() {
  attachToHost();
  open();
  return exec();
}

// Resize events can arrive before open() has made the resizer; they pass without scaling.
void VelloxMain::resizeEvent(QResizeEvent* e) {
  ModalScreen::resizeEvent(e);
  if (resizer_) resizer_->AdjustControls();
}

void VelloxMain::onPageChanged(int index) {
  if (changingPage_) return;
  const int to = index + 1;
  // The page being left is known from page_, as the tab widget already reports the new one.
  if (page_ != 0 && page_ != to) leavePage(page_);
  enterPage(to);
}

// Leaving a record page lines the reference tables up with the record last shown there, so the
// reference pages can open on its family, genus and taxon. An empty table or one past its end has
// no such record and moves nothing.
void VelloxMain::leavePage(int p) {
  switch (p) {
    case page::LabelsBrow:
    case page::Labels: {
      xbase::WorkArea& wa = labels();
      if (wa.recordCount() > 0 && !wa.eof()) positionReferenceTables(wa);
      break;
    }
    case page::TempLabel:
      if (xbase::WorkArea* t = areas_.find("templabels"))
        if (t->recordCount() > 0 && !t->eof()) positionReferenceTables(*t);
      break;
    case page::Families:
      // The families table goes back to famcode order, whatever order it was left in; a table
      // without that order is left alone.
      if (xbase::WorkArea* f = areas_.find("families"))
        if (f->hasOrder("famcode")) f->setOrder("famcode");
      break;
    case page::Print:
      if (labels().recordCount() > 0) enableLabelPages();
      break;
    default: break;
  }
}

// page_ is set before anything else because this method can change the page itself. Form keys
// start off, and the cases that want them switch them on.
void VelloxMain::enterPage(int p) {
  page_ = p;
  formKeys_ = false;
  switch (p) {
    case page::LabelsBrow:
    case page::Labels: {
      xbase::WorkArea& wa = labels();
      if (wa.recordCount() == 0) {
        // The change of tab comes back through onPageChanged(), which enters page 3 inside this
        // call; hence the immediate return, so that page 3's settings are not overwritten.
        showPage(page::TempLabel);
        return;
      }
      // Page 2 gets the form keys at once; page 1 goes without them until setFormKeys() turns them
      // on.
      formKeys_ = p == page::Labels;
      leaveEof(wa);
      if (FormPage* pg = formPage(p)) pg->entered();
      break;
    }
    case page::TempLabel:
      // Both fixed records must exist before the page shows: an empty table gets two blank ones,
      // and a table with just the template gets one.
      if (xbase::WorkArea* t = areas_.find("templabels")) {
        while (t->recordCount() < 2) t->appendBlank();
        // A valid position is kept, so a user who left while viewing the template returns to it.
        if (t->eof() || t->recno() == 0) t->go(2);
      }
      formKeys_ = true;
      if (FormPage* pg = formPage(p)) pg->entered();
      break;
    case page::Print:
      // The form's keys stay off here (formKeys_ is false); the page makes the label file
      // current and updates its captions.
      if (FormPage* pg = formPage(p)) pg->entered();
      break;
    case page::Genera:
      if (xbase::WorkArea* g = areas_.find("genera"))
        if (g->hasOrder("genus")) g->setOrder("genus");
      if (FormPage* pg = formPage(p)) pg->entered();
      break;
    default:
      // The reference pages (4, 6, 7): the page makes its table current and takes the focus.
      if (FormPage* pg = formPage(p)) pg->entered();
      break;
  }
}

// Seeks the family, taxon and genus of the record `shown` stands on. A field the record lacks
// counts as empty text.
void VelloxMain::positionReferenceTables(xbase::WorkArea& shown) {
  auto field = [&](const char* f) {
    std::optional<xbase::Value> v = valueIn(shown, shown.recno(), f);
    return v ? textOf(*v) : std::string();
  };
  const std::string famcode = field("famcode");
  // Without a family code there is nothing to look up, and the reference tables keep their rows.
  if (alltrim(famcode).empty()) return;
  // A table that is not open, or that lacks the order, is skipped so the others are still
  // positioned. The order is set before the seek because the value is a key of that order.
  auto position = [](xbase::WorkArea* wa, const char* order, const std::string& value) {
    if (!wa || !wa->hasOrder(order)) return;
    wa->setOrder(order);
    wa->seek(value);
  };
  position(areas_.find("families"), "famcode", xbase::cp1252::upper(famcode));
  // The key joins the five fields in this sequence without trimming them, and upper-cases the
  // whole, so family code and genus lead the search.
  position(
      areas_.find("taxa"), "famcode",
      xbase::cp1252::upper(famcode + field("genus") + field("species") + field("infra1") + field("infra2")));
  position(areas_.find("genera"), "genus", xbase::cp1252::upper(field("genus")));
}

void VelloxMain::refreshPage() {
  if (FormPage* pg = formPage(currentPage())) pg->refresh();
}

// False means that the box refuses its text and the caller must stop. A page without an object has
// no box to refuse, so it gives true.
bool VelloxMain::storeFocusedBox() {
  if (FormPage* pg = formPage(currentPage())) return pg->storeFocused();
  return true;
}

const EntryControl* VelloxMain::focusedControl() const {
  QWidget* f = QApplication::focusWidget();
  FormPage* pg = formPage(currentPage());
  // The application's focus may be in another window, such as a dialog; isAncestorOf() rejects
  // that, as it accepts descendants within the same window.
  if (!f || !pg || !isAncestorOf(f)) return nullptr;
  return pg->boundControl(f);
}

FormKey VelloxMain::formKeyOf(int key, Qt::KeyboardModifiers mods) {
  // Qt marks keys of the numeric pad with a modifier of their own; dropping it makes that pad's
  // PgUp equal to the plain one.
  mods &= ~Qt::KeypadModifier;
  const bool plain = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_PageUp: return plain ? FormKey::PgUp : FormKey::Other;
    case Qt::Key_PageDown: return plain ? FormKey::PgDn : FormKey::Other;
    case Qt::Key_F5: return plain ? FormKey::F5 : FormKey::Other;
    // F8 counts with any modifiers. The others need an exact match: Ctrl+S is CtrlS, but
    // Ctrl+Shift+S is Other.
    case Qt::Key_F8: return FormKey::F8;
    case Qt::Key_P: return ctrl ? FormKey::CtrlP : FormKey::Other;
    case Qt::Key_N: return ctrl ? FormKey::CtrlN : FormKey::Other;
    case Qt::Key_M: return ctrl ? FormKey::CtrlM : FormKey::Other;
    case Qt::Key_S: return ctrl ? FormKey::CtrlS : FormKey::Other;
    case Qt::Key_L: return ctrl ? FormKey::CtrlL : FormKey::Other;
    case Qt::Key_W: return ctrl ? FormKey::CtrlW : FormKey::Other;
    default: return FormKey::Other;
  }
}

// No value leaves the field as it was, which differs from a value that is empty: that one is
// stored. The target is the current record of the page's table.
void VelloxMain::copyIntoFocused(const std::optional<xbase::Value>& v) {
  if (!v) return;
  const EntryControl* c = focusedControl();
  xbase::WorkArea* wa = pageTable();
  if (!c || !wa) return;
  storeValue(*wa, c->field, *v);
}

bool VelloxMain::runKeyAction(KeyAction a) {
  if (a == KeyAction::PassOn) return false;
  if (a == KeyAction::Consume) return true;
  // The box is stored first so that the action works on the record as typed. On refusal the action
  // is dropped but the key still counts as taken.
  if (!storeFocusedBox()) return true;
  // Closing comes before the table is looked up, so it does not depend on the page having one.
  if (a == KeyAction::Close) {
    closeForm();
    return true;
  }
  xbase::WorkArea* wa = pageTable();
  if (!wa) return true;
  const EntryControl* focused = focusedControl();
  // The cases below read focused->field without a test, so copiesIntoField() must cover each
  // action that does.
  if (copiesIntoField(a) && !focused) return true;
  xbase::WorkArea& lab = labels();
  try {
    switch (a) {
      case KeyAction::PrevRecord: stepRecord(*wa, -1); break;
      case KeyAction::NextRecord: stepRecord(*wa, 1); break;
      case KeyAction::ToggleDeleted: toggleDeleted(*wa); break;
      // Steps the order of the label file, even when the page shows templabels.
      case KeyAction::StepOrder: stepOrder(lab); break;
      case KeyAction::CopyFromPrevious: copyIntoFocused(neighbourValue(*wa, focused->field, -1)); break;
      case KeyAction::CopyFromNext: copyIntoFocused(neighbourValue(*wa, focused->field, 1)); break;
      // On an empty label file there is no last or current label: Ctrl+P, Ctrl+M, Ctrl+S and
      // Ctrl+L then change nothing (rather than copy empty values over what is being
      // prepared), as "Copy from Main" asks nothing and copies nothing then.
      case KeyAction::CopyFromLastLabel:
        // The last label is the one with the highest record number, not the last in the current
        // order: of 120 labels, record 120.
        copyIntoFocused(valueIn(lab, lab.recordCount(), focused->field));
        break;
      case KeyAction::CopyFromTemplate: copyIntoFocused(valueIn(*wa, 1, focused->field)); break;
      case KeyAction::CopyFromAddRecord: copyIntoFocused(valueIn(*wa, 2, focused->field)); break;
      case KeyAction::CopyFromCurrentLabel:
        if (lab.recordCount() > 0 && !lab.eof() && !lab.bof())
          copyIntoFocused(valueIn(lab, lab.recno(), focused->field));
        break;
      case KeyAction::CopyNameBlock:
        // The source is again the highest-numbered label. A block goes to the page's current
        // record by field names, so no box needs the focus.
        if (lab.recordCount() > 0) copyFields(lab, lab.recordCount(), *wa, nameBlockFields());
        break;
      case KeyAction::CopyPlaceBlock:
        if (lab.recordCount() > 0) copyFields(lab, lab.recordCount(), *wa, placeBlockFields());
        break;
      default: break;
    }
  } catch (const std::exception& e) {
    // A failure ends here with a message; the refresh below then shows what the record really
    // holds.
    services_.messages.tell(std::string("The change could not be made: ") + e.what(), "", data::Icon::Error);
  }
  refreshPage();
  return true;
}

// Once open() has installed it on the application, this sees events of every widget, so it sorts
// out foreign ones first. Returning true keeps the event from its receiver.
bool VelloxMain::eventFilter(QObject* watched, QEvent* event) {
  if (closed_) return false;
  if (watched == ui_->Pageframe1->tabBar() && event->type() == QEvent::MouseButtonPress) {
    // Leaving the page leaves the focused box: a box that refuses its text keeps the page.
    if (!storeFocusedBox()) return true;
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  // Qt also sends a key to the native window object, which is not a QWidget; the cast drops that
  // delivery. Keys for widgets outside the form, such as those of a dialog, are dropped by the
  // next test.
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !isVisible() || (w != this && !isAncestorOf(w))) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                                      k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown)) {
    // Page switching from the keyboard: the focused box is left first.
    if (!storeFocusedBox()) return true;
    // The key goes on to the tab widget, which does the switching. This stands above the formKeys_
    // test because pages are switched with form keys off too.
    return false;
  }
  if (!formKeys_) return false;
  xbase::WorkArea* temp = areas_.find("templabels");
  // Record 1 on page 3 is the template itself, and the key table is told so because its answer may
  // differ there.
  const bool templateShown = currentPage() == page::TempLabel && temp && !temp->eof() && temp->recno() == 1;
  const KeyAction a = keyAction(currentPage(), formKeyOf(k->key(), k->modifiers()), templateShown);
  if (a == KeyAction::PassOn) return false;
  runKeyAction(a);
  return true;
}

// Each saving step has its own try block, so a failure is told and the later steps still run; the
// form closes in any case. Only a refused box keeps it open. A repeated call after closing returns
// true without saving again.
bool VelloxMain::closeForm() {
  if (closed_) return true;
  if (!storeFocusedBox()) return false;
  try {
    // 1-2. The locks.
    FieldLocks locks;
    // The locks are held by the page objects, not by a table, so they are gathered from there.
    for (const QString& n : pgTempLabel_->lockedNames()) locks.temp.push_back(n.toStdString());
    for (const QString& n : pgLabels_->lockedNames()) locks.labels.push_back(n.toStdString());
    writeFieldLocks(ctx_.BaseDataDir, ctx_.MnVelloxFile, ctx_.BasePDataDir, locks);
  } catch (const std::exception& e) {
    services_.messages.tell(std::string("The field locks could not be saved: ") + e.what(), "",
                            data::Icon::Warning);
  }
  try {
    // 3. The template.
    if (xbase::WorkArea* temp = areas_.find("templabels")) {
      if (temp->recordCount() >= 1) {
        // The save is made with the template record current; afterwards the add record is made
        // current, as open() does.
        temp->go(1);
        saveTemplateRecord(*temp, xbase::pathFromUtf8(perFileSettingsPath(ctx_.BaseDataDir, ctx_.MnVelloxFile,
                                                                          ".vxwtemplate")));
      }
      if (temp->recordCount() >= 2) temp->go(2);
    }
  } catch (const std::exception& e) {
    services_.messages.tell(std::string("The template could not be saved: ") + e.what(), "",
                            data::Icon::Warning);
  }
  try {
    // 4. The print selection.
    savePrintSelection(
        areas_, xbase::pathFromUtf8(
                    ctx_.BasePDataDir +
                    data::RealFileSystem().findFile(ctx_.BasePDataDir, kPrintMem).value_or(kPrintMem)));
  } catch (const std::exception& e) {
    services_.messages.tell(std::string("The print selection could not be saved: ") + e.what(), "",
                            data::Icon::Warning);
  }
  // 5. The print-criteria variables are released.
  prtCrit = print::CriteriaValues{};
  // Set before done(), so that events raised while the window ends pass through eventFilter()
  // untouched.
  closed_ = true;
  qApp->removeEventFilter(this);
  done(0);
  return true;
}

bool VelloxMain::countyregioncheck(const std::string& country, const std::string& state,
                                   const std::string& county) {
  // The namespace prefix is needed: the bare name would find this member. The regions table may be
  // null here and is passed on as it is.
  return labels::countyregioncheck(areas_.find("regions"), country, state, county);
}

}  // namespace vx::labels
