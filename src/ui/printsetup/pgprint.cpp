/*
 * Drives the print page: panels that edit the heading, title, footing and configuration tables,
 * boxes that collect print criteria, and buttons that print, export, import and check labels.
 * Typed text reaches its table or the form's criteria through leaveBox, called when a box loses
 * the focus and by storeFocused. Moving, adding, deleting, printing, checking, importing and
 * exporting call storeFocused first and stop when a text is refused, because what follows reads
 * the stored values or redraws the boxes from them. In the other direction, refreshPanel and
 * refreshCriteria fill the boxes from the current records and from the form's criteria.
 */
#include "ui/printsetup/pgprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "interchange/batch_check.h"
#include "print/annotation.h"
#include "print/criteria.h"
#include "print/print_run.h"
#include "print/report_def.h"
#include "ui/kit/box_text.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/refocus.h"
#include "ui/kit/workarea_model.h"
#include "ui/labels/field_value.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/pglabelsbrow.h"
#include "ui/labels/velloxmain.h"
#include "ui/printsetup/print_controls.h"
#include "ui/printsetup/vxcheck.h"
#include "ui/printsetup/vxexport.h"
#include "ui/printsetup/vximport.h"
#include "ui_pgprint.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/strings.h"
#include "xbase/workarea.h"

namespace vx::printsetup {

using kit::boxText;

namespace {

using kit::fromCore;
using kit::toCore;

// The active panel is grey, the others light blue-grey: the panel whose table the navigator,
// add and delete buttons act on stands out.
const QColor kActive(128, 128, 128);
const QColor kInactive(128, 128, 192);

// Changes a copy of the frame's own palette, so only the Window colour is replaced and the other
// colours stay as they were.
void paint(QFrame* f, const QColor& c) {
  QPalette pal = f->palette();
  pal.setColor(QPalette::Window, c);
  f->setPalette(pal);
}

using xbase::rtrim;

// Memo texts are stored with CR LF; the editors hold LF.
QString memoForEditor(const std::string& stored) {
  std::string s;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\r') {
      s += '\n';
      // A CR LF pair counts as one line break, so the LF after a CR is skipped: "a\r\nb" becomes
      // "a\nb", and so does "a\rb" with its lone CR.
      if (i + 1 < stored.size() && stored[i + 1] == '\n') ++i;
    } else {
      s += stored[i];
    }
  }
  return fromCore(s);
}

// Expects line ends that are bare LFs, as memoForEditor makes them: "a\nb" becomes "a\r\nb". A
// text that already holds CR LF would come out with two CRs before the LF.
std::string memoForStore(const std::string& typed) {
  std::string s;
  for (char c : typed) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

// A print button stays disabled until its run has ended, whatever happens in between, so that
// a second press cannot start a second run over the first.
class DisabledWhileRunning {
 public:
  explicit DisabledWhileRunning(QPushButton* b) : b_(b) { b->setEnabled(false); }
  // The pointer is a QPointer, which turns null when the button is destroyed during the run, so
  // the destructor then has nothing to enable.
  ~DisabledWhileRunning() {
    if (b_) b_->setEnabled(true);
  }
  // A copy would enable the button as soon as the first of the two objects ended, while the run
  // was still going on.
  DisabledWhileRunning(const DisabledWhileRunning&) = delete;
  DisabledWhileRunning& operator=(const DisabledWhileRunning&) = delete;

 private:
  QPointer<QPushButton> b_;
};

// The criteria boxes whose whole content is selected when the box is entered.
bool selectsOnEntry(const QString& name) {
  return name == QLatin1String("txtCollNoLow") || name == QLatin1String("txtCollNoHigh") ||
         name == QLatin1String("txtRecNoLow") || name == QLatin1String("txtRecNoHigh") ||
         name == QLatin1String("txtProofed");
}

}  // namespace

PgPrint::PgPrint(QWidget* tab, labels::VelloxMain& form)
    : QObject(tab), form_(form), ui_(std::make_unique<Ui::pgprint>()) {
  page_ = new QWidget(tab);
  ui_->setupUi(page_);
  page_->setGeometry(0, 0, page_->width(), page_->height());
  // The form's own Close button of this tab stays on top of the page.
  if (QWidget* quit = tab->findChild<QWidget*>(QStringLiteral("Quit_Print"))) quit->raise();

  Ui::pgprint& u = *ui_;
  // The order of the panels matters: leaveBox takes panel 0 to be the criteria, and chooseReport
  // redraws panel 5 as the configuration. Panel 0 has no delete button, and refresh() goes by that
  // null to leave it out of the panels that show a table record.
  panels_[0] = {u.fraCriteria, "labels", nullptr, u.txtCollNoLow};
  panels_[1] = {u.fraHeadings, "headings", u.btnDeleteHeading, u.edtHeader};
  panels_[2] = {u.fraTitles, "titles", u.btnDeleteTitle, u.edtTitle};
  panels_[3] = {u.fraFootingsPr, "footingspr", u.btnDeleteFootPr, u.edtFootPrFooter};
  panels_[4] = {u.fraFootingsIn, "footingsin", u.btnDeleteFootIn, u.edtFootInFooter};
  panels_[5] = {u.fraPrtConfig, "prtconfig", u.btnDeleteConfig, u.btnReport};
  for (Panel& p : panels_) {
    paint(p.frame, kInactive);
    // A click on the panel itself activates it, as entering one of its boxes does.
    p.frame->setFocusPolicy(Qt::ClickFocus);
  }
  // The panels must be filled in before this, since wirePanel uses the delete button and its
  // handlers keep pointers into panels_ for the life of the page. Panel 0 has no record buttons
  // and is not wired.
  wirePanel(panels_[1], QStringLiteral("Head"), u.btnAddHeading, "Add heading?");
  wirePanel(panels_[2], QStringLiteral("Title"), u.btnAddTitle, "Add title?");
  wirePanel(panels_[3], QStringLiteral("FootPr"), u.btnAddFootPr, "Add project footing?");
  wirePanel(panels_[4], QStringLiteral("FootIn"), u.btnAddFootIn, "Add inst. footing?");
  wirePanel(panels_[5], QStringLiteral("Config"), u.btnAddConfig, "Add print configuration?");

  // The layout boxes: entry rules, and storing when left.
  for (const LayoutControl& c : layoutControls()) {
    QWidget* w = page_->findChild<QWidget*>(QString::fromLatin1(c.name));
    if (!w) continue;
    // The map keeps the address of the entry, not a copy, so the list behind layoutControls() must
    // outlive this page. leaveBox, refreshPanel and the event filter find a box's alias, field and
    // entry rule through it.
    bound_.insert(w, &c);
    w->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // The lower bound of 0 lets the user empty the box: with a length of 3 the pattern is
      // [0-9]{0,3}, which takes "", "7" and "120" but not "1200".
      if (c.entry == Entry::Digits)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(c.length)), e));
      int limit = c.entry == Entry::OneChar ? 1 : c.length;
      // A character field narrower than its rule ("no coll.#" takes up to 20 characters, the
      // field holds 10) would cut what the box showed: the box takes no more than is stored.
      if (xbase::WorkArea* wa = table(c.alias)) {
        // Only character fields narrow the limit: a rule of 20 over a field of 10 gives min(20,
        // 10) = 10. A field of another type keeps the length of its rule.
        const int i = wa->table().fieldIndex(c.field);
        if (i >= 0 && wa->table().fields()[i].type == 'C')
          limit = std::min(limit, int(wa->table().fields()[i].length));
        else if (i < 0) e->setEnabled(false);  // a field the table lacks cannot be edited
      }
      e->setMaxLength(limit);
    }
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      const LayoutControl* bound = &c;
      // A check box is stored at the click, not when it is left, which is why storeLayout passes
      // over it. A value the record already holds is not written again.
      connect(chk, &QCheckBox::toggled, this, [this, bound, chk](bool on) {
        xbase::WorkArea* wa = table(bound->alias);
        if (!wa || wa->recordCount() == 0 || wa->eof()) return;
        std::optional<xbase::Value> old = labels::valueIn(*wa, wa->recno(), bound->field);
        if (old && old->isLogical() && old->logical() == on) return;
        try {
          labels::storeValue(*wa, bound->field, xbase::Value(on));
        } catch (const std::exception& e) {
          form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                         data::Icon::Error);
          // The tick goes back to what it was before the click. With its signals on, setChecked
          // would run this handler again and try another store right after the failed one.
          chk->blockSignals(true);
          chk->setChecked(!on);
          chk->blockSignals(false);
        }
      });
    }
  }

  // The criteria boxes, with the lengths of the label fields they are compared with.
  u.txtColl_first->setMaxLength(25);
  u.txtColl_last->setMaxLength(150);
  u.txtProofed->setMaxLength(1);
  u.txtLocality->setMaxLength(100);
  u.txtSet->setMaxLength(10);
  // The validator only keeps out anything but digits; whether the number exists in the label table
  // is decided when the box is left, in storeCriteria, because the record count can change while
  // the page is open.
  for (QLineEdit* e : {u.txtRecNoLow, u.txtRecNoHigh}) {
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), e));
  }
  for (QLineEdit* e : {u.txtCollNoLow, u.txtCollNoHigh, u.txtColl_first, u.txtColl_last, u.txtRecNoLow,
                       u.txtRecNoHigh, u.txtProofed, u.txtLocality, u.txtSet})
    e->installEventFilter(this);

  connect(u.btnFileOrder, &QPushButton::clicked, this, [this] {
    if (!storeFocused()) return;
    xbase::WorkArea& lab = form_.labels();
    try {
      labels::stepOrder(lab);
    } catch (const std::exception& e) {
      form_.services().messages.tell(std::string("The order could not be changed: ") + e.what(), "",
                                     data::Icon::Error);
    }
    // The caption is read back from the label area instead of being worked out from the click, so
    // after a failed step it still names the order the area really has.
    ui_->btnFileOrder->setText(fromCore(labels::orderCaption(lab)));
  });
  connect(u.btnReport, &QPushButton::clicked, this, [this] { chooseReport(); });
  // The two flags of the four print buttons are `set`, which asks the warning question and applies
  // the criteria boxes, and `draft`, which is handed on to the run. The buttons cover the four
  // combinations, so a change in print() has to hold for all of them.
  connect(u.btnPrintReport, &QPushButton::clicked, this, [this] { print(ui_->btnPrintReport, true, true); });
  connect(u.Command2, &QPushButton::clicked, this, [this] { print(ui_->Command2, true, false); });
  connect(u.btnPrintCurrentOnly, &QPushButton::clicked, this,
          [this] { print(ui_->btnPrintCurrentOnly, false, true); });
  connect(u.Command3, &QPushButton::clicked, this, [this] { print(ui_->Command3, false, false); });
  connect(u.Command1, &QPushButton::clicked, this, [this] { openExport(); });
  connect(u.Command4, &QPushButton::clicked, this, [this] { openImport(); });
  connect(u.btnCheck, &QPushButton::clicked, this, [this] { openCheck(); });
  // "Det. Labels" offers its two kinds in a menu: the word before the determiner's name.
  auto* detMenu = new QMenu(u.btnDetLabels);
  detMenu->setAccessibleName(QStringLiteral("Det. Labels"));
  connect(detMenu->addAction(QStringLiteral("Det.")), &QAction::triggered, this,
          [this] { printDetLabels(false); });
  connect(detMenu->addAction(QStringLiteral("Conf.")), &QAction::triggered, this,
          [this] { printDetLabels(true); });
  u.btnDetLabels->setMenu(detMenu);

  // The signal comes for focus changes in the whole program. panelOf gives null for a widget
  // outside the panels, and for no widget at all, so the last active panel keeps its colour while
  // the focus is in a dialog or on another page.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (const Panel* p = panelOf(now)) activate(p);
  });
}

PgPrint::~PgPrint() = default;

// Page numbers count from 1 and the widgets of the page frame from 0, hence the - 1. The tab is
// the parent of the new page object and deletes it, so the caller must not.
PgPrint* installPrintPage(labels::VelloxMain& form) {
  auto* page = new PgPrint(form.pageFrame()->widget(labels::page::Print - 1), form);
  form.setPage(labels::page::Print, page);
  return page;
}

// Gives null when the area is not found; the callers test for that and leave the table alone.
xbase::WorkArea* PgPrint::table(const char* alias) const { return form_.areas().find(alias); }

// The navigator buttons are found by name, put together from the move and the prefix: "Top" and
// "Head" give btnTopHead. A button the form does not have is passed over silently, so renaming one
// in the .ui file disconnects it without an error.
void PgPrint::wirePanel(Panel& p, const QString& prefix, QPushButton* addButton, const char* question) {
  const Panel* panel = &p;
  auto nav = [&](const char* which, Move m) {
    if (auto* b = page_->findChild<QPushButton*>(QStringLiteral("btn%1%2").arg(QLatin1String(which), prefix)))
      connect(b, &QPushButton::clicked, this, [this, panel, m] {
        activate(panel);
        move(*panel, m);
      });
  };
  nav("Top", Move::First);
  nav("Prev", Move::Previous);
  nav("Next", Move::Next);
  nav("Bottom", Move::Last);
  connect(addButton, &QPushButton::clicked, this, [this, panel, question] {
    activate(panel);
    add(*panel, question);
  });
  connect(p.del, &QPushButton::clicked, this, [this, panel] {
    activate(panel);
    toggleDeleted(*panel);
  });
}

// Climbs from the widget through its parents until it meets a panel's frame, so a box nested in
// further containers still belongs to its panel. A null widget gives null.
const PgPrint::Panel* PgPrint::panelOf(const QWidget* w) const {
  for (; w; w = w->parentWidget())
    for (const Panel& p : panels_)
      if (p.frame == w) return &p;
  return nullptr;
}

// Needs a panel, not null. On the first call no panel is active yet, so there is none to paint
// back; entering another box of the same panel changes nothing.
void PgPrint::activate(const Panel* p) {
  if (p == active_) return;
  if (active_) paint(active_->frame, kInactive);
  active_ = p;
  paint(p->frame, kActive);
  current_ = p->alias;
}

// The typed text is stored before the record pointer moves, because it belongs to the record being
// left and the refresh at the end overwrites the boxes. A refused text therefore cancels the move.
void PgPrint::move(const Panel& p, Move m) {
  if (!storeFocused()) return;
  xbase::WorkArea* wa = table(p.alias);
  if (!wa || wa->recordCount() == 0) return;
  switch (m) {
    case Move::First: wa->goTop(); break;
    case Move::Last: wa->goBottom(); break;
    case Move::Previous:
      // A step past either end is taken back to the nearest record: Previous on the first record
      // sets bof and returns to the top, and Next on the last one sets eof and returns to the
      // bottom. Left at eof, the panel would show empty, disabled boxes.
      wa->skip(-1);
      if (wa->bof()) wa->goTop();
      break;
    case Move::Next:
      wa->skip(1);
      if (wa->eof()) wa->goBottom();
      break;
  }
  refreshPanel(p);
}

void PgPrint::add(const Panel& p, const char* question) {
  if (!storeFocused()) return;
  xbase::WorkArea* wa = table(p.alias);
  if (!wa) return;
  if (form_.services().messages.ask(question, question, data::Icon::Question, data::Buttons::YesNo) ==
      data::Button::Yes) {
    // A failed append is told to the user and the panel is still redrawn, so it shows whatever
    // record the area is on afterwards.
    try {
      wa->appendBlank();
    } catch (const std::exception& e) {
      form_.services().messages.tell(std::string("The record could not be added: ") + e.what(), "",
                                     data::Icon::Error);
    }
    refreshPanel(p);
  }
  // With either answer the user goes on in the panel's editor, when it can take the focus.
  if (p.firstEditor->isEnabled()) p.firstEditor->setFocus(Qt::OtherFocusReason);
}

// The same button sets the deletion mark and takes it off again; refreshPanel reads the mark back
// and changes the caption between "Delete" and "Deleted".
void PgPrint::toggleDeleted(const Panel& p) {
  if (!storeFocused()) return;
  xbase::WorkArea* wa = table(p.alias);
  // Record 1 is "none" (or, in prtconfig, the configuration every table starts with): it stays.
  if (!wa || wa->recordCount() == 0 || wa->eof() || wa->recno() == 1) return;
  try {
    labels::toggleDeleted(*wa);
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                   data::Icon::Error);
  }
  refreshPanel(p);
}

// Shows the current record of the panel's table in the boxes bound to its alias. With no table, no
// records or the area at eof, the boxes are emptied, the memos and the delete button are disabled,
// and nothing is written.
void PgPrint::refreshPanel(const Panel& p) {
  xbase::WorkArea* wa = table(p.alias);
  const bool onRecord = wa && wa->recordCount() > 0 && !wa->eof();
  const bool recordOne = onRecord && wa->recno() == 1;
  // In prtconfig record 1 is a real configuration, so its memos may be edited; in the other tables
  // record 1 stands for "none" and its memos are locked.
  const bool layoutNone = std::string(p.alias) != "prtconfig";
  for (auto it = bound_.begin(); it != bound_.end(); ++it) {
    const LayoutControl& c = *it.value();
    if (std::string(c.alias) != p.alias) continue;
    QWidget* w = const_cast<QWidget*>(it.key());
    std::optional<xbase::Value> v = onRecord ? labels::valueIn(*wa, wa->recno(), c.field) : std::nullopt;
    if (auto* chk = qobject_cast<QCheckBox*>(w)) {
      // The tick is only brought in line with the record here. Blocked signals keep the toggled
      // handler from taking it for a click by the user.
      chk->blockSignals(true);
      chk->setChecked(v && v->isLogical() && v->logical());
      chk->blockSignals(false);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->setPlainText(v ? memoForEditor(labels::textOf(*v)) : QString());
      // The text of record 1 ("none") is not edited: it must stay empty to mean nothing.
      m->setEnabled(onRecord && !(layoutNone && recordOne));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      QString text;
      if (v && v->isNum()) text = fromCore(textOfNumber(v->num()));
      else if (v) text = fromCore(rtrim(labels::textOf(*v)));
      e->setText(text);
      e->setModified(false);
    }
  }
  if (p.del) {
    const bool deleted = onRecord && wa->table().isDeleted(wa->recno());
    p.del->setText(deleted ? QStringLiteral("Deleted") : QStringLiteral("&Delete"));
    // Follows the rule in toggleDeleted, which refuses record 1 as well; change the two together.
    p.del->setEnabled(onRecord && !recordOne);
  }
  if (std::string(p.alias) == "prtconfig") {
    std::optional<xbase::Value> r = onRecord ? labels::valueIn(*wa, wa->recno(), "report") : std::nullopt;
    std::string name = r ? labels::textOf(*r) : std::string();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    ui_->btnReport->setText(fromCore(rtrim(name)));
  }
}

void PgPrint::refreshCriteria() {
  Ui::pgprint& u = *ui_;
  const print::CriteriaValues& v = form_.prtCrit;
  u.txtCollNoLow->setText(fromCore(v.collNoLow));
  u.txtCollNoHigh->setText(fromCore(v.collNoHigh));
  u.txtColl_first->setText(fromCore(rtrim(v.coll_first)));
  u.txtColl_last->setText(fromCore(rtrim(v.coll_last)));
  u.txtRecNoLow->setText(fromCore(textOfNumber(v.recNoLow)));
  u.txtRecNoHigh->setText(fromCore(textOfNumber(v.recNoHigh)));
  // storeCriteria keeps an emptied box as a single space, and the trimming shows it empty again.
  u.txtProofed->setText(fromCore(rtrim(v.proofed)));
  u.txtLocality->setText(fromCore(rtrim(v.locality)));
  u.txtSet->setText(fromCore(rtrim(v.set)));
  u.lblRecordNo->setText(fromCore(recordRangeCaption(form_.labels().recordCount())));
  u.btnFileOrder->setText(fromCore(labels::orderCaption(form_.labels())));
}

void PgPrint::refresh() {
  refreshCriteria();
  for (const Panel& p : panels_)
    if (p.del) refreshPanel(p);
}

void PgPrint::entered() {
  // The label file is the current table while the page is entered; the panels change that.
  current_ = "labels";
  refresh();
  // The focus is left where it is when it is already inside the page; otherwise it goes to the
  // first criteria box.
  QWidget* f = QApplication::focusWidget();
  if (!f || !page_->isAncestorOf(f)) ui_->txtCollNoLow->setFocus(Qt::OtherFocusReason);
}

// Returns false only with `message` filled in, and then the criterion keeps its former value. A
// widget that is not a line edit has nothing to store and passes.
bool PgPrint::storeCriteria(QWidget* box, std::string* message) {
  Ui::pgprint& u = *ui_;
  auto* e = qobject_cast<QLineEdit*>(box);
  if (!e) return true;
  std::optional<std::string> text = toCore(e->text());
  if (!text) {
    *message = kit::unstorableCharMessage(e->text());
    return false;
  }
  print::CriteriaValues& v = form_.prtCrit;
  if (e == u.txtRecNoLow || e == u.txtRecNoHigh) {
    const uint32_t n = form_.labels().recordCount();
    // An empty box counts as 0. With 250 records, 0 to 250 are accepted and 251 is refused. The
    // low and high numbers are not compared with each other here.
    const double value = text->empty() ? 0 : numberOfText(*text);
    if (value < 0 || value > n) {
      *message = "The record number must be a whole number from 0 to " + std::to_string(n) + ".";
      return false;
    }
    (e == u.txtRecNoLow ? v.recNoLow : v.recNoHigh) = value;
    return true;
  }
  if (e == u.txtCollNoLow) v.collNoLow = *text;
  else if (e == u.txtCollNoHigh) v.collNoHigh = *text;
  else if (e == u.txtColl_first) v.coll_first = *text;
  else if (e == u.txtColl_last) v.coll_last = *text;
  else if (e == u.txtProofed) v.proofed = text->empty() ? std::string(" ") : *text;
  else if (e == u.txtLocality) v.locality = *text;
  else if (e == u.txtSet) v.set = *text;
  return true;
}

// Returns false only for characters that cannot be stored. With no record to write to, or an
// unchanged value, it returns true without writing. A failed write leaves as an exception, which
// leaveBox catches.
bool PgPrint::storeLayout(const LayoutControl& c, QWidget* box, std::string* message) {
  if (c.entry == Entry::Check) return true;  // stored when clicked
  const QString shown = boxText(box);
  std::optional<std::string> text = toCore(shown);
  if (!text) {
    *message = kit::unstorableCharMessage(shown);
    return false;
  }
  xbase::WorkArea* wa = table(c.alias);
  if (!wa || wa->recordCount() == 0 || wa->eof()) return true;
  std::optional<xbase::Value> old = labels::valueIn(*wa, wa->recno(), c.field);
  if (!old) return true;
  xbase::Value v;
  if (old->isNum()) {
    const double n = numberOfText(*text);
    // Numbers are compared by value, not by their text, so "007" over a stored 7 writes nothing.
    if (old->num() == n) return true;
    v = xbase::Value(n);
  } else if (c.entry == Entry::Memo) {
    // A memo read with lone CRs or LFs keeps them while the user does not change it.
    if (memoForEditor(labels::textOf(*old)) == shown) return true;
    v = xbase::Value(memoForStore(*text));
  } else {
    // Trailing blanks do not count as a change: a stored "Smith" padded to the width of its field
    // equals a typed "Smith". Without the trimming, merely passing through a box could rewrite the
    // record.
    if (rtrim(labels::textOf(*old)) == rtrim(*text)) return true;
    v = xbase::Value(*text);
  }
  labels::storeValue(*wa, c.field, v);
  return true;
}

// The boxes bound to a table field are looked up first, then those of the criteria panel; any
// other widget, such as a button, has nothing to store. Only a refused text gives false, so a
// failed write does not hold the user in the box.
bool PgPrint::leaveBox(QWidget* box, std::string* message) {
  try {
    if (const LayoutControl* c = bound_.value(box, nullptr)) return storeLayout(*c, box, message);
    if (panelOf(box) == &panels_[0]) return storeCriteria(box, message);
  } catch (const std::exception& e) {
    // The disk refused the change: say so, and let the user go on.
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                   data::Icon::Error);
  }
  return true;
}

bool PgPrint::storeFocused() {
  // Asks the page for its focus widget rather than the application, so the box is still found
  // while another window is active.
  QWidget* f = page_->focusWidget();
  if (!f || !page_->isAncestorOf(f)) return true;
  std::string message;
  if (leaveBox(f, &message)) return true;
  form_.services().messages.tell(message, "", data::Icon::Error);
  f->setFocus();
  return false;
}

void PgPrint::refocus(QWidget* box, const std::string& message) {
  // The helper is handed suppressLeave_, the flag that the event filter tests on FocusOut. While
  // it is true, a box losing the focus is not stored, so a message about one refusal cannot set
  // off the next.
  kit::refuseAndRefocus(this, box, form_.services().messages, message, suppressLeave_);
}

bool PgPrint::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  switch (event->type()) {
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      // Switching to another window or opening a popup menu is not leaving the box. Its text stays
      // as typed and is stored at the next real change of focus or by storeFocused.
      if (suppressLeave_ || fe->reason() == Qt::ActiveWindowFocusReason ||
          fe->reason() == Qt::PopupFocusReason)
        break;
      std::string message;
      if (!leaveBox(w, &message)) refocus(w, message);
      break;
    }
    case QEvent::FocusIn: {
      auto* e = qobject_cast<QLineEdit*>(w);
      // Small fields and the range boxes are retyped whole rather than edited.
      if (e && (bound_.contains(w) || selectsOnEntry(w->objectName())))
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
      break;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Enter on the numeric keypad carries the keypad modifier; with that removed it counts as
      // plain Enter. Memo editors are not line edits, so Enter still starts a new line in them.
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if (qobject_cast<QLineEdit*>(w) && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          mods == Qt::NoModifier) {
        // Enter moves on, as Tab does.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        // The Enter is used up here and goes no further. The Tab sent in its place moves the
        // focus, and the FocusOut that follows stores the box.
        return true;
      }
      break;
    }
    default: break;
  }
  return false;
}

void PgPrint::chooseReport() {
  xbase::WorkArea* wa = table("prtconfig");
  data::RunContext& ctx = form_.context();
  data::FileDialogRequest req;
  req.types = {"frx"};
  req.prompt = "Reports available for Vellox for Windows";
  req.title = "Select a report.";
  req.startDirectory = ctx.BasePrtDir;
  const std::optional<std::string> chosen = form_.services().files.openFile(req);
  // Whatever was chosen, the program works in the data directory afterwards.
  std::error_code ec;
  // Comes before the test for a cancelled dialog, so the directory is set in that case too. A
  // failure only lands in `ec` and is ignored.
  if (!ctx.BaseDataDir.empty()) std::filesystem::current_path(xbase::pathFromUtf8(ctx.BaseDataDir), ec);
  if (!chosen || !wa || wa->recordCount() == 0 || wa->eof()) return;
  const std::filesystem::path file = xbase::pathFromUtf8(*chosen);
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const std::optional<std::string> name = reportNameOf(*chosen);
  // A file that is not a report definition would leave a configuration that cannot print:
  // refuse it and keep what the record holds.
  auto refuse = [&] {
    form_.services().messages.tell("The file " + xbase::pathToUtf8(file.filename()) +
                                       " is not a report definition; the report stays as it was.",
                                   "Select a report.", data::Icon::Warning);
  };
  if (!name) return refuse();
  std::string type;
  try {
    // Called for every accepted name, richtext_file included, because it also proves the file can
    // be read as a report: an XbaseError leads to the refusal. The type is then "T" for
    // richtext_file, "R" when the report shows the work table's label, and "P" otherwise.
    const bool shows = print::showsWorkTableLabel(file);
    type = *name == "richtext_file" ? "T" : shows ? "R" : "P";
  } catch (const xbase::XbaseError&) {
    return refuse();
  }
  try {
    labels::storeValue(*wa, "report", xbase::Value(*name));
    labels::storeValue(*wa, "repo_type", xbase::Value(type));
  } catch (const std::exception& e) {
    form_.services().messages.tell(std::string("The change could not be stored: ") + e.what(), "",
                                   data::Icon::Error);
  }
  refreshPanel(panels_[5]);
}

report::QtReportEngine& PgPrint::reportEngine() {
  // The engine is made at the first print and kept for later ones, so a page that never prints
  // does not build it.
  if (!reports_) reports_ = std::make_unique<report::QtReportEngine>(page_);
  return *reports_;
}

void PgPrint::print(QPushButton* button, bool set, bool draft) {
  // Stands before the early returns, so the button is enabled again when a text is refused or the
  // warning is cancelled as well.
  const DisabledWhileRunning running(button);
  if (!storeFocused()) return;
  data::Services& services = form_.services();
  if (set && services.messages.ask(printWarningText(), kPrintWarningTitle, data::Icon::Error,
                                   data::Buttons::OKCancel, data::Button::Cancel) != data::Button::OK)
    return;
  // Without `set` the run gets a default Criteria, whatever the boxes hold, while the Proofed
  // value is passed to it in both cases.
  const print::Criteria criteria = set ? print::PrtCriteria(form_.prtCrit) : print::Criteria{};
  form_.prtCritDraft = draft;
  data::RunContext& ctx = form_.context();
  // The run tells the user of everything, of an error that stopped it too.
  print::vxwinprint(form_.areas(), ctx.BasePrtDir, ctx.BasePrintRTFDir, form_.prtCritDraft, criteria,
                    form_.prtCrit.proofed, services, &reportEngine());
  refresh();
}

// Both kinds use the criteria boxes and share one button, which stays disabled during the run;
// unlike print(), no warning question comes first.
void PgPrint::printDetLabels(bool confirmation) {
  const DisabledWhileRunning running(ui_->btnDetLabels);
  if (!storeFocused()) return;
  data::RunContext& ctx = form_.context();
  // The run tells the user of everything: the count, where the file went, what went wrong.
  print::printAnnotations(form_.areas(), ctx.BasePrintRTFDir,
                          confirmation ? print::AnnotationKind::Conf : print::AnnotationKind::Det,
                          print::PrtCriteria(form_.prtCrit), form_.services());
  refresh();
}

void PgPrint::openExport() {
  if (!storeFocused()) return;
  data::RunContext& ctx = form_.context();
  // The screen leaves the current table as it found it: it makes none current.
  VxExport screen(ctx.BaseDir, ctx.BaseDataDir, ctx.MnVelloxFile, print::PrtCriteria(form_.prtCrit),
                  form_.areas(), form_.services(), page_);
  screen.exec();
  refresh();
}

void PgPrint::openCheck() {
  if (!storeFocused()) return;
  data::RunContext& ctx = form_.context();
  data::Services& services = form_.services();
  services.status.showStatus("Checking the labels ...");
  interchange::CheckResult result;
  try {
    result = interchange::CheckLabels(form_.areas(), print::PrtCriteria(form_.prtCrit), ctx.BasePDataDir,
                                      interchange::TodayDayNumber());
  } catch (const std::exception& e) {
    // The status text is cleared on the failing path too, and before the message, so "Checking the
    // labels ..." does not stay behind. The result window of an earlier check is left as it is.
    services.status.clearStatus();
    services.messages.tell(std::string("The labels could not be checked: ") + e.what(), "",
                           data::Icon::Error);
    return;
  }
  services.status.clearStatus();
  // The window is made and connected once and then reused for later results; connecting at each
  // check would make one click jump several times.
  if (!check_) {
    check_ = std::make_unique<VxCheck>(page_->window());
    connect(check_.get(), &VxCheck::goToRecord, this, [this](uint32_t recno) {
      xbase::WorkArea& labels = form_.labels();
      if (recno < 1 || recno > labels.recordCount()) return;  // purged since the check
      // The area is moved before the page is shown, so the page comes up with the chosen record
      // already current.
      labels.go(recno);
      form_.showPage(2);
      form_.activateWindow();
    });
  }
  check_->showResult(result);
}

void PgPrint::openImport() {
  if (!storeFocused()) return;
  data::RunContext& ctx = form_.context();
  VxImport screen(ctx.BaseDir, ctx.BaseDataDir, ctx.MnVelloxFile, form_.areas(), form_.services(), page_);
  // All three conditions are needed: an accepted screen that appended no records leaves the browse
  // grid and the label pages as they were.
  const bool imported =
      screen.exec() == QDialog::Accepted && screen.result() && screen.result()->appended > 0;
  if (imported) {
    // The grid of the browse page counts its rows anew, and the imported records can be
    // reached on the label pages (leaving this page would enable them as well).
    form_.browsePage().model()->resetRows();
    if (form_.labels().recordCount() > 0) form_.enableLabelPages();
  }
  refresh();
}

}  // namespace vx::printsetup
