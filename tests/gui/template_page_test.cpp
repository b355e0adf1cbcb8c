// The Add Label page (tab 3) with real widgets, real key and mouse events; questions and file
// dialogs answered through the fixture's scripted services.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <fstream>
#include <memory>

#include "screens_util.h"
#include "ui/kit/accessible_names.h"
#include "ui/labels/entry_controls.h"
#include "ui/labels/pglabels.h"
#include "ui/labels/pgtemplabel.h"
#include "ui/labels/template_record.h"
#include "ui/labels/velloxmain.h"
#include "ui_pglabels.h"
#include "ui_pgtemplabel.h"
#include "xbase/memvars.h"

using vx::data::Button;
using vx::labels::PgTempLabel;
using vx::labels::VelloxMain;
using vx::testing::LabelFixture;
using vx::xbase::Value;

namespace {

// Every field of a record, as comparable text ("C:..", "N:..", "L:..").
QStringList recordOf(const vx::xbase::Table& t, uint32_t recno) {
  // The list follows the table's own field order, so two records compare equal only when their
  // tables hold the fields in the same order. Each entry starts with the field name, so a failed
  // comparison of two lists shows which field differs. A date adds only "D" whatever day it holds,
  // so differing dates do not count as a difference.
  QStringList out;
  for (size_t i = 0; i < t.fields().size(); ++i) {
    const Value v = t.get(recno, static_cast<int>(i));
    QString s = QString::fromStdString(t.fields()[i].name) + "=";
    // Latin-1 maps every byte to one character, so a stored degree byte B0 survives and can be
    // compared. Trimming takes away blanks at both ends, so the padding of a fixed-width field
    // never makes two values differ.
    if (v.isChar()) s += "C:" + QString::fromLatin1(v.str().c_str()).trimmed();
    else if (v.isNum()) s += "N:" + QString::number(v.num());
    else if (v.isLogical()) s += v.logical() ? "L:T" : "L:F";
    else if (v.isDate()) s += "D";
    out << s;
  }
  return out;
}

// The 57 label fields of a record, by name (the two tables need not hold them in one order).
QStringList labelFieldsOf(const vx::xbase::Table& t, uint32_t recno) {
  // The outer loop runs over the label field names, so the result has the same order for either
  // table and two results can be compared directly. The "=" in the prefix keeps a name from
  // matching a longer field name that begins with it. A name the table lacks adds nothing, which
  // makes the list shorter than its counterpart from a table that has it.
  const QStringList all = recordOf(t, recno);
  QStringList out;
  for (const std::string& name : vx::labels::labelRecordFields())
    for (const QString& f : all)
      if (f.startsWith(QString::fromStdString(name) + "=")) out << f;
  return out;
}

// A template with a value in every kind of field, memos and flags included.
const std::initializer_list<std::pair<const char*, Value>> kTemplateValues = {
    {"famcode", "153"},
    {"fammodif", "aff."},
    {"genus", "Quercus"},
    {"species", "alba"},
    {"authority", "L."},
    {"det", "C. D. Jones"},
    {"country", "United States"},
    {"state", "Ohio"},
    {"county", "Franklin"},
    {"locname", "Olentangy"},
    {"utmns", "N"},
    {"latcoord",
     "40\xB0"
     "07'"},
    {"geouncert", 25.0},
    {"sheets", 3.0},
    {"reprostat", "flw"},
    {"locality", "Along the river,\r\n2 km N of town."},
    {"habitat", "Floodplain"},
    {"note", "Survey voucher"},
    {"project", "Flora of Ohio"},
    {"permit", "Permit 42"},
    {"dna", true},
    {"living", true},
    {"coll_last", "Smith"},
    {"set", "OHIO2019"},
    {"proofed", "T"},
};

}  // namespace

// Each test drives the page through key and mouse events and then checks both sides, the text in
// the widgets and the values in the "templabels" table. That table has two records here: record 1
// is the template and record 2 is the entry being prepared for the label file. Answers and file
// names are queued on the fixture before the click that needs them, and the questions asked are
// read back from its message list afterwards.
class TemplatePageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<LabelFixture> t;
  // Declared after the fixture because members are destroyed in reverse order: the form is built
  // on the fixture's context, work areas and services, so it has to go first.
  std::unique_ptr<VelloxMain> form;

  // Builds the form on the current state of the tables, so labels and settings files a test needs
  // at opening must be in place before this call. It leaves the form shown and active on page 3,
  // with pending events handled.
  VelloxMain& openForm() {
    form = std::make_unique<VelloxMain>(t->ctx, t->areas, t->ui.services());
    form->open(QSize(1000, 800));
    form->show();
    form->activateWindow();
    // The application has no focus widget while none of its windows is active, so focused() and
    // the focus checks depend on this wait. A timeout gives only a warning; the test goes on.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
    // With labels in the file the form opens on the entry page, page 2. Only an empty label file
    // brings it up on page 3 by itself.
    if (form->currentPage() != 3) form->showPage(3);
    QCoreApplication::processEvents();
    return *form;
  }
  PgTempLabel& page() { return form->tempLabelPage(); }
  Ui::pgTempLabel& pg() { return form->tempLabelPage().ui(); }
  QWidget* focused() { return QApplication::focusWidget(); }
  vx::xbase::Table& temp() { return t->area("templabels").table(); }
  // Writes to record 1 of the table directly and not through the boxes. Fields that are not listed
  // keep what they hold, so a second call adds to the first.
  void setTemplate(std::initializer_list<std::pair<const char*, Value>> values) {
    for (const auto& [field, value] : values) temp().set(1, field, value);
  }
  void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  // The record the page shows: 1 the template, 2 the add record.
  uint32_t shown() { return t->area("templabels").recno(); }
  // Reaches the template by a real PgUp from the add record and checks that the table followed. It
  // sends no key when the template is already on show, so a test may call it in either state.
  void showTemplate() {
    if (shown() != 1) QTest::keyClick(focused(), Qt::Key_PageUp);
    QCOMPARE(shown(), 1u);
  }
  // The text goes in at the cursor or over the selection, and the box keeps the focus afterwards.
  // A test that needs the value stored must still leave the box or press a button that stores it.
  void type(QWidget* box, const char* text) {
    box->setFocus();
    QCoreApplication::processEvents();  // a number box selects its content on entry
    QTest::keyClicks(box, text);
  }

 private slots:
  // Runs before every test slot, so each one starts on a fresh fixture and cannot see labels,
  // locks or scripted answers of another.
  void init() { t = std::make_unique<LabelFixture>(); }
  // Runs after every test slot, also after a failed one. The form is destroyed while the tables
  // and services it works on still exist.
  void cleanup() {
    form.reset();
    t.reset();
  }

  // Walks from the add record to the template and back, and compares everything on the page that
  // tells the user which of the two is on show.
  void bothStatesFollowTheShownRecord() {
    t->add({{"genus", "Acer"}});
    t->add({{"genus", "Betula"}});
    // One of two labels is marked, and the number of the next label must still read 3. A count
    // that left marked records out would give 2.
    t->labels().table().setDeleted(1, true);  // marked records count
    t->reopen();
    VelloxMain& f = openForm();
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // What the page should look like for one shown record: the tab text, the caption and value
    // beside it, the background, and which buttons can be used.
    struct State {
      uint32_t recno;
      const char* tab;
      const char* caption;
      const char* value;
      QColor background;
      bool addEnabled, templateButtons;
    };
    // The third row repeats the first, which proves that coming back from the template restores
    // the look completely. The blank at the end of "DEFAULT " is part of the expected caption.
    const State states[] = {
        {2, "Add Label", "Record #", "3", QColor(12, 186, 186), true, false},
        {1, "Template Label", "DEFAULT ", "TEMPLATE", QColor(128, 128, 192), false, true},
        {2, "Add Label", "Record #", "3", QColor(12, 186, 186), true, false},
    };
    for (const State& s : states) {
      // The first row is the state the page opens in, so no key is sent for it. Each later row
      // takes one PgDn: 2 wraps to 1, and 1 goes on to 2.
      if (shown() != s.recno) QTest::keyClick(focused(), Qt::Key_PageDown);
      QCOMPARE(shown(), s.recno);
      QCOMPARE(f.pageFrame()->tabText(2), QString(s.tab));
      QCOMPARE(pg().lblRecordCaption->text(), QString(s.caption));
      QCOMPARE(pg().nRecordNo->text(), QString(s.value));
      QCOMPARE(page().page()->palette().color(QPalette::Window), s.background);
      // A child widget paints its palette's window colour only with this switched on, so the
      // colour check alone would not show that the user sees it.
      QVERIFY(page().page()->autoFillBackground());
      QCOMPARE(pg().btnAddThis->isEnabled(), s.addEnabled);
      for (QPushButton* b : {pg().BtnSaveTemplate, pg().btnLoadTemplate}) {
        QCOMPARE(b->isVisible(), s.templateButtons);
        QCOMPARE(b->isEnabled(), s.templateButtons);
      }
    }
    // F5 and F8 do nothing here.
    QTest::keyClick(focused(), Qt::Key_F5);
    QTest::keyClick(focused(), Qt::Key_F8);
    QVERIFY(!t->labels().table().isDeleted(2));
    QCOMPARE(QString::fromStdString(t->labels().order()), QString());
  }

  // Follows the add record through three rounds: a declined add, an add with the template on, and
  // an add with it off. The rounds build on each other, since what one leaves in record 2 is what
  // the next one adds.
  void addThisEntryWithTemplateOnThenOff() {
    VelloxMain& f = openForm();  // an empty label file opens here
    // Tab indexes count from 0 while page numbers count from 1, so indexes 0 and 1 are the browse
    // page and the entry page.
    QVERIFY(!f.pageFrame()->isTabEnabled(0));
    QVERIFY(!f.pageFrame()->isTabEnabled(1));
    setTemplate(kTemplateValues);
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("1"));
    // Declined: nothing is added.
    t->ui.answer(Button::No);
    // The question is asked and answered inside the mouse click, so its answer must be queued
    // before the click.
    click(pg().btnAddThis);
    QCOMPARE(t->ui.messages.back().text, std::string("Add this entry to the main labels file?"));
    QCOMPARE(t->ui.messages.back().icon, vx::data::Icon::Question);
    QCOMPARE(t->ui.messages.back().buttons, vx::data::Buttons::YesNo);
    QCOMPARE(t->labels().recordCount(), 0u);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));

    // The fields that users have lost before: the family modifier, the uncertainty, the
    // permit and the UTM hemisphere, the last one still being typed when the button is hit.
    type(pg().FAMCODE, "240");
    // Leaving the box with a listed genus fills in its family code, as Quercus gives 153 in
    // another test. The code typed before it therefore has to agree with the genus, or the later
    // check for 240 would not hold.
    type(pg().GENUS, "Acer");
    type(pg().Fammodif, "cf.");
    // The number box has its content selected at this point, so "30" replaces the old number
    // instead of being added to it.
    type(pg().geouncert, "30");
    type(pg().txtpermit, "Permit 7");
    QTest::mouseClick(pg().chkWood, Qt::LeftButton);
    type(pg().CATALOGNO, "BRIT-VDB-0001234567");
    type(pg().utmns, "s");
    // The letter is turned into a capital as it is typed, before the box is left. No Tab follows,
    // so the add itself must pick up the text of this box.
    QCOMPARE(pg().utmns->text(), QStringLiteral("S"));
    t->ui.answer(Button::Yes);
    click(pg().btnAddThis);
    QCOMPARE(t->labels().recordCount(), 1u);
    QCOMPARE(t->text("labels", 1, "famcode"), std::string("240"));
    QCOMPARE(t->text("labels", 1, "genus"), std::string("Acer"));
    QCOMPARE(t->text("labels", 1, "fammodif"), std::string("cf."));
    QCOMPARE(t->labels().table().get(1, "geouncert").num(), 30.0);
    QCOMPARE(t->text("labels", 1, "permit"), std::string("Permit 7"));
    QCOMPARE(t->text("labels", 1, "utmns"), std::string("S"));
    QCOMPARE(t->text("labels", 1, "catalogno"), std::string("BRIT-VDB-0001234567"));
    QVERIFY(t->labels().table().get(1, "wood").logical());
    QVERIFY(!t->labels().table().isDeleted(1));
    // The add record is the template again, memos included; the record value moved on.
    QCOMPARE(recordOf(temp(), 2), recordOf(temp(), 1));
    // The boxes must show the refilled add record at once: the typed Acer is gone and the
    // template's Quercus is back.
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Quercus"));
    // The table holds the line break as CR LF, but a plain text box returns a single LF, so this
    // string differs from the stored one.
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("Along the river,\n2 km N of town."));
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("2"));
    // Adding from this page raises the upper end of the print range to the new label's number. The
    // entry page's own button for a blank label leaves the range alone.
    QCOMPARE(f.prtCrit.recNoHigh, 1.0);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // The first record opens the label file's pages, and they show the new label.
    QVERIFY(f.pageFrame()->isTabEnabled(0));
    QVERIFY(f.pageFrame()->isTabEnabled(1));
    QCOMPARE(t->labels().recno(), 1u);

    // Template OFF: the add record is left empty.
    click(pg().btnTemplate);
    // The click changes only the mode; record 2 keeps its content until the next add. The
    // accessible name has to follow the caption, or a screen reader would announce the old mode.
    QCOMPARE(pg().btnTemplate->text(), QStringLiteral("Template OFF"));
    QCOMPARE(pg().btnTemplate->accessibleName(), QStringLiteral("Template OFF"));
    t->ui.answer(Button::Yes);
    click(pg().btnAddThis);
    QCOMPARE(t->labels().recordCount(), 2u);
    // The mode decides what stays behind after an add and not what is added. Record 2 was refilled
    // from the template in the first round, so the second label is still the template's Quercus.
    QCOMPARE(t->text("labels", 2, "genus"), std::string("Quercus"));
    QCOMPARE(t->text("labels", 2, "locality"), std::string("Along the river,\r\n2 km N of town."));
    QCOMPARE(t->labels().recno(), 2u);
    // A cleared record shows in recordOf as names with bare values: text ends in "C:", a number in
    // "N:0", a flag in "L:F". The message names the field that kept something.
    for (const QString& field : recordOf(temp(), 2))
      QVERIFY2(field.endsWith("C:") || field.endsWith("N:0") || field.endsWith("L:F") || field.endsWith("=D"),
               qPrintable(field));
    QCOMPARE(pg().GENUS->text(), QString());
    QCOMPARE(pg().nRecordNo->text(), QStringLiteral("3"));
    QCOMPARE(f.prtCrit.recNoHigh, 2.0);
    click(pg().btnTemplate);
    QCOMPARE(pg().btnTemplate->text(), QStringLiteral("Template ON"));

    f.showPage(2);
    // The label added last is the current one, so the entry page must open on number 2 without any
    // search or paging.
    QCOMPARE(f.labelsPage().ui().nRecordNo->text(), QStringLiteral("2"));
    QCOMPARE(f.labelsPage().ui().GENUS->text(), QStringLiteral("Quercus"));
  }

  void clearTheTemplateAndTheAddRecord() {
    openForm();
    setTemplate(kTemplateValues);
    // The add record gets values unlike the template's, so a clear that hit the wrong record would
    // show up in the comparison with the list taken here.
    temp().set(2, "genus", Value("Acer"));
    temp().set(2, "note", Value("half typed"));
    const QStringList addBefore = recordOf(temp(), 2);
    showTemplate();
    // Declined, with No the default: nothing changes.
    t->ui.answer(Button::No);
    click(pg().btnClearThisEntry);
    QCOMPARE(t->ui.messages.back().text,
             std::string("Do you want to blank out the current entry and start over?"));
    // The default button is an optional value in the recorded message, so the expected one is
    // wrapped to the same type for the comparison.
    QCOMPARE(t->ui.messages.back().defaultButton, std::optional<Button>(Button::No));
    QCOMPARE(t->text("templabels", 1, "genus"), std::string("Quercus"));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // The template is emptied, the add record untouched.
    t->ui.answer(Button::Yes);
    click(pg().btnClearThisEntry);
    QCOMPARE(t->text("templabels", 1, "genus"), std::string(""));
    QCOMPARE(t->text("templabels", 1, "locality"), std::string(""));
    QVERIFY(!temp().get(1, "dna").logical());
    QCOMPARE(pg().GENUS->text(), QString());
    QCOMPARE(recordOf(temp(), 2), addBefore);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));

    // The add record with Template ON comes back as the template, never empty.
    setTemplate(kTemplateValues);
    // The template was filled again just before, because the first half of the test emptied it.
    // Moving to record 2 makes that record the target of the next clear.
    QTest::keyClick(focused(), Qt::Key_PageDown);
    QCOMPARE(shown(), 2u);
    t->ui.answer(Button::Yes);
    click(pg().btnClearThisEntry);
    // Record 2 held Acer and a half-typed note. With the template on, the clear replaces both by
    // the template's values, flags and memos included.
    QCOMPARE(recordOf(temp(), 2), recordOf(temp(), 1));
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Quercus"));
    QVERIFY(pg().chkDNA->isChecked());
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
  }

  // Copies the current label into the template and checks all label fields, not just those given
  // here. Both the declined and the confirmed answer are tried.
  void copyFromMainFillsTheShownRecord() {
    t->add({{"famcode", "240"},
            {"fammodif", "cf."},
            {"genus", "Acer"},
            {"geouncert", 12.0},
            {"permit", "Permit 9"},
            {"utmns", "S"},
            {"locality", "Ridge top"},
            {"dna", true}});
    // A second label keeps "current" and "last" apart. If the copy took the last label, the page
    // would show Betula instead of Acer.
    t->add({{"genus", "Betula"}});
    t->reopen();
    VelloxMain& f = openForm();
    f.showPage(2);
    // The reopened file stands on its last label, number 2, so one PgDn wraps to number 1.
    QTest::keyClick(focused(), Qt::Key_PageDown);  // the current label: record 1
    f.showPage(3);
    showTemplate();
    t->ui.answer(Button::No);
    click(pg().btnCopyFromMain);
    QCOMPARE(t->ui.messages.back().text,
             std::string("Do you want to copy the entire main labels file entry into this add file? "
                         "You will overwrite all data in this add record!"));
    QCOMPARE(t->ui.messages.back().defaultButton, std::optional<Button>(Button::No));
    QCOMPARE(t->text("templabels", 1, "genus"), std::string(""));
    t->ui.answer(Button::Yes);
    click(pg().btnCopyFromMain);
    // Only the shared label fields are compared, and through labelFieldsOf, because recordOf would
    // list each table in its own field order.
    QCOMPARE(labelFieldsOf(temp(), 1), labelFieldsOf(t->labels().table(), 1));
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Acer"));
    QCOMPARE(pg().Fammodif->text(), QStringLiteral("cf."));
    QCOMPARE(t->labels().recno(), 1u);  // the label file's current record stays
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
  }

  void saveThenLoadRestoresEveryField() {
    openForm();
    setTemplate(kTemplateValues);
    const QStringList saved = recordOf(temp(), 1);
    showTemplate();
    // The name is picked without an extension, and the file is then looked for with
    // ".vxwtemplate", so the save has to add it.
    const std::string typed = t->ctx.BaseDataDir + "oak survey";  // no extension typed
    const std::string file = typed + ".vxwtemplate";
    t->ui.pickFile(typed);
    click(pg().BtnSaveTemplate);
    QCOMPARE(t->ui.dialogs.size(), size_t(1));
    const vx::data::FileDialogRequest& save = t->ui.dialogs[0];
    QCOMPARE(save.types, std::vector<std::string>{"vxwtemplate"});
    QCOMPARE(save.prompt, std::string("Vellox (Windows) Template File"));
    QCOMPARE(save.title, std::string("Select a Vellox (Windows) template file OR enter a new file "
                                     "name to save template."));
    // Saving must accept a name that does not exist yet, while the load dialog further down must
    // not.
    QVERIFY(save.allowNewName);
    QVERIFY(QFile::exists(QString::fromStdString(file)));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));

    t->ui.answer(Button::Yes);
    click(pg().btnClearThisEntry);
    // Proves that the clear really changed the record. Without this, the comparison after the load
    // would pass even if the load did nothing.
    QVERIFY(recordOf(temp(), 1) != saved);
    t->ui.pickFile(file);
    click(pg().btnLoadTemplate);
    const vx::data::FileDialogRequest& load = t->ui.dialogs.back();
    QCOMPARE(load.title, std::string("Select a Vellox (Windows) template file to load."));
    QCOMPARE(load.types, std::vector<std::string>{"vxwtemplate"});
    QVERIFY(!load.allowNewName);
    QCOMPARE(recordOf(temp(), 1), saved);
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Quercus"));
    QCOMPARE(pg().txtpermit->toPlainText(), QStringLiteral("Permit 42"));
    QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    // A name that does not exist loads nothing, and says nothing.
    const size_t told = t->ui.messages.size();
    // The genus is changed first so that the record differs from the saved template. Finding Acer
    // afterwards shows that the record was neither loaded nor cleared.
    temp().set(1, "genus", Value("Acer"));
    t->ui.pickFile(t->ctx.BaseDataDir + "missing.vxwtemplate");
    click(pg().btnLoadTemplate);
    QCOMPARE(t->text("templabels", 1, "genus"), std::string("Acer"));
    QCOMPARE(t->ui.messages.size(), told);
  }

  // Tries three files that have the right extension but not the right content: plain text, a valid
  // memory file with another variable, and the right variable with values of the wrong kind.
  void aFileWithoutTemplateValuesIsRefusedWithNothingChanged() {
    openForm();
    setTemplate(kTemplateValues);
    showTemplate();
    const QStringList before = recordOf(temp(), 1);
    const std::string junk = t->ctx.BaseDataDir + "notes.vxwtemplate";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the page tries to read it.
    std::ofstream(junk) << "These are not template values.\n";
    const std::string otherMem = t->ctx.BaseDataDir + "locks.vxwtemplate";
    vx::xbase::MemVar locks;
    locks.name = "PMainTempDisabled";
    locks.isArray = true;
    locks.elements = {Value("GENUS")};
    locks.rows = 1;
    vx::xbase::writeMemFile(otherMem, {locks});
    // An array of the right name whose values no field can take.
    const std::string numbers = t->ctx.BaseDataDir + "numbers.vxwtemplate";
    // This file passes the checks for format and name, so only a look at the values can refuse it.
    // The row count matches the two elements.
    vx::xbase::MemVar tmp;
    tmp.name = "tmpTemplate";
    tmp.isArray = true;
    tmp.elements = {Value(1.0), Value(2.0)};
    tmp.rows = 2;
    vx::xbase::writeMemFile(numbers, {tmp});
    // Every file must give exactly one error message. The whole record is compared, which would
    // also catch a load that stopped after writing some fields.
    for (const std::string& file : {junk, otherMem, numbers}) {
      const size_t told = t->ui.messages.size();
      t->ui.pickFile(file);
      click(pg().btnLoadTemplate);
      QCOMPARE(t->ui.messages.size(), told + 1);
      QCOMPARE(t->ui.messages.back().icon, vx::data::Icon::Error);
      QVERIFY2(t->ui.messages.back().text.find("not a Vellox (Windows) template file") != std::string::npos,
               file.c_str());
      QCOMPARE(recordOf(temp(), 1), before);
      QCOMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    }
  }

  void declinedReplaceLeavesTheFile() {
    openForm();
    setTemplate({{"genus", "Quercus"}});
    showTemplate();
    const std::string file = t->ctx.BaseDataDir + "kept.vxwtemplate";
    t->ui.pickFile(file);
    click(pg().BtnSaveTemplate);
    // No answer was queued for the first save, and none is needed: the question comes only when
    // the file already exists.
    QCOMPARE(t->ui.messages.size(), size_t(0));  // a new file: no question
    QFile f(QString::fromStdString(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // The record now differs from the saved file, so a save that ignored the No would change the
    // bytes compared below.
    temp().set(1, "genus", Value("Betula"));
    // The script has the order in which the services are used: first the file dialog, then the
    // question about replacing the file.
    t->ui.pickFile(file).answer(Button::No);
    click(pg().BtnSaveTemplate);
    QCOMPARE(t->ui.messages.back().icon, vx::data::Icon::Question);
    QCOMPARE(t->ui.messages.back().defaultButton, std::optional<Button>(Button::No));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
    f.close();
    // Confirmed: replaced.
    t->ui.pickFile(file).answer(Button::Yes);
    click(pg().BtnSaveTemplate);
    // The list has to stay alive while the variable found in it is used, because findMemVar
    // returns a pointer into it.
    std::vector<vx::xbase::MemVar> vars = vx::xbase::readMemFile(file);
    const vx::xbase::MemVar* v = vx::xbase::findMemVar(vars, "tmpTemplate");
    QVERIFY(v);
    // The saved array has one element per field in table order, so the field's index in the table
    // is also the index of its saved value.
    const int genus = temp().fieldIndex("genus");
    QCOMPARE(QString::fromStdString(v->elements[static_cast<size_t>(genus)].str()).trimmed(),
             QStringLiteral("Betula"));
    // Confirms that every queued file name and answer was used, so no expected dialog or question
    // was left out.
    QVERIFY(t->ui.scriptUsedUp());
  }

  void copyKeys() {
    openForm();
    setTemplate({{"genus", "Quercus"}, {"species", "alba"}});
    temp().set(2, "genus", Value("Acer"));
    // The values were written straight to the table, so the page has to read its record again
    // before the boxes show them.
    page().refresh();
    // Ctrl+N on the add record takes the template's genus, on the template the add record's.
    pg().GENUS->setFocus();
    QTest::keyClick(pg().GENUS, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Quercus"));
    // The copied value is in the table at once, without the box being left.
    QCOMPARE(t->text("templabels", 2, "genus"), std::string("Quercus"));
    temp().set(2, "species", Value("rubrum"));
    // Changes to the template, so the same key now copies the other way: from record 2, where the
    // species is rubrum.
    QTest::keyClick(pg().GENUS, Qt::Key_PageUp);
    pg().SPECIES->setFocus();
    QTest::keyClick(pg().SPECIES, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(t->text("templabels", 1, "species"), std::string("rubrum"));
    QTest::keyClick(pg().SPECIES, Qt::Key_PageDown);

    // On an empty label file Ctrl+P, Ctrl+M, Ctrl+S and Ctrl+L change nothing, and the
    // copy from the label file asks nothing.
    type(pg().COUNTRY, "Mexico");
    QTest::keyClick(pg().COUNTRY, Qt::Key_Tab);
    pg().COUNTRY->setFocus();
    // Taken after Tab has stored "Mexico" and the focus is back in the box. Any difference later
    // can then come only from the copy keys or the button.
    const QStringList before = recordOf(temp(), 2);
    for (Qt::Key k : {Qt::Key_P, Qt::Key_M, Qt::Key_S, Qt::Key_L})
      QTest::keyClick(pg().COUNTRY, k, Qt::ControlModifier);
    click(pg().btnCopyFromMain);
    QCOMPARE(t->text("templabels", 2, "country"), std::string("Mexico"));
    QCOMPARE(recordOf(temp(), 2), before);
    QCOMPARE(t->ui.messages.size(), size_t(0));

    // With labels: Ctrl+P takes the last label's field, Ctrl+S its name block, Ctrl+L its
    // place block, Ctrl+M the current label's field.
    t->add({{"famcode", "240"},
            {"genus", "Betula"},
            {"species", "nigra"},
            {"country", "Canada"},
            {"locality", "Shore"},
            {"coll_last", "Adams"}});
    t->add({{"famcode", "153"},
            {"genus", "Carya"},
            {"species", "ovata"},
            {"country", "Peru"},
            {"locality", "Valley"},
            {"coll_last", "Brown"}});
    // Label 1 is made current while label 2 stays last, so the keys for "current" and "last" must
    // give different values: Adams and Brown.
    t->labels().go(1);
    pg().CollectorLast->setFocus();
    QTest::keyClick(pg().CollectorLast, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pg().CollectorLast->text(), QStringLiteral("Brown"));
    QTest::keyClick(pg().CollectorLast, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(pg().CollectorLast->text(), QStringLiteral("Adams"));
    QTest::keyClick(pg().CollectorLast, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(pg().GENUS->text(), QStringLiteral("Carya"));
    QCOMPARE(pg().FAMCODE->text(), QStringLiteral("153"));
    // The name block brought genus and family code but must leave the place alone, so the country
    // is still the one typed earlier. Only Ctrl+L below replaces it with Peru.
    QCOMPARE(pg().COUNTRY->text(), QStringLiteral("Mexico"));
    QTest::keyClick(pg().CollectorLast, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(pg().COUNTRY->text(), QStringLiteral("Peru"));
    QCOMPARE(pg().LOCALITY->toPlainText(), QStringLiteral("Valley"));
    // Reading the last label's fields must not move the label file: record 1 was current before
    // the keys and still is.
    QCOMPARE(t->labels().recno(), 1u);
  }

  void rulesOfTheTemplateSite() {
    openForm();
    // Any three characters for the reproductive status, as typed and never red.
    type(pg().REPROSTAT, "xyzw");
    // The fourth letter is dropped by the box's limit of three. The small letters stay, whereas
    // the entry page turns the same kind of input into capitals.
    QCOMPARE(pg().REPROSTAT->text(), QStringLiteral("xyz"));
    QTest::keyClick(pg().REPROSTAT, Qt::Key_Tab);
    QCOMPARE(t->text("templabels", 2, "reprostat"), std::string("xyz"));
    QCOMPARE(pg().REPROSTAT->palette().color(QPalette::Base), QColor(255, 255, 255));
    // No mark on the infraspecific names; the genus still marked and filling the code.
    type(pg().GENUS, "Quercus");
    type(pg().Infra1, "nonexistentia");
    QTest::keyClick(pg().Infra1, Qt::Key_Tab);
    QCOMPARE(t->text("templabels", 2, "famcode"), std::string("153"));
    QCOMPARE(pg().LblFamily->text(), QStringLiteral("[Fagaceae]"));
    QCOMPARE(pg().Infra1->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(pg().latitude->maxLength(), 14);
    QCOMPARE(pg().Set->maxLength(), 10);
    QCOMPARE(pg().AUTHORITY->maxLength(), 150);
    // The family-code check guards this page too.
    pg().FAMCODE->setFocus();
    // The old code is selected so that "AST" replaces it. Letters are not accepted as a family
    // code when the box is left.
    pg().FAMCODE->selectAll();
    QTest::keyClicks(pg().FAMCODE, "AST");
    QTest::keyClick(pg().FAMCODE, Qt::Key_Tab);
    // The message may come only after the key event has been handled, so the test waits for it
    // while events run. The same goes for the focus coming back.
    QTRY_COMPARE(t->ui.messages.size(), size_t(1));
    QVERIFY(QString::fromStdString(t->ui.messages[0].text).startsWith("INVALID FAMILY CODE:\n"));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pg().FAMCODE));
    QCOMPARE(t->text("templabels", 2, "famcode"), std::string("153"));
    // The box gives its focus back to itself while it holds a refused text. Emptying it lets the
    // later steps move on to other boxes.
    pg().FAMCODE->clear();
    // Country normalised, division captions, degree sign.
    type(pg().COUNTRY, "usa");
    QTest::keyClick(pg().COUNTRY, Qt::Key_Tab);
    // "usa" is not taken for the United States here, so the caption stays general. The full name
    // typed next is shortened and changes the caption to "State".
    QCOMPARE(pg().lblSTATE->text(), QStringLiteral("State/Prov."));
    pg().COUNTRY->setFocus();
    pg().COUNTRY->selectAll();
    QTest::keyClicks(pg().COUNTRY, "United States of America");
    QTest::keyClick(pg().COUNTRY, Qt::Key_Tab);
    QCOMPARE(pg().COUNTRY->text(), QStringLiteral("United States"));
    QCOMPARE(pg().lblSTATE->text(), QStringLiteral("State"));
    QCOMPARE(pg().STATE->accessibleName(), QStringLiteral("State"));
    type(pg().latitude, "45o10'");
    QTest::keyClick(pg().latitude, Qt::Key_Return);
    // The literal is split because a hex escape takes every hex digit that follows: "\xB010" would
    // be read as one number, not as the degree byte and then "10".
    QCOMPARE(t->text("templabels", 2, "latcoord"), std::string("45\xB0"
                                                               "10'"));
  }

  // Checks the page against the table of entry controls, then the accessible names, the Tab order
  // and the buttons.
  void captionsNamesAndTabOrder() {
    VelloxMain& f = openForm();
    for (const vx::labels::EntryControl& c : vx::labels::templateEntryControls()) {
      QWidget* w = page().control(QString::fromStdString(c.name));
      QVERIFY2(w, c.name.c_str());
      QCOMPARE(page().boundControl(w)->field, c.field);
      if (c.caption.empty()) continue;  // the division names, the UTM hemisphere
      // A check box carries its own caption. For any other box the text is in a separate label,
      // which is found through the box's object name.
      const QString caption = qobject_cast<QCheckBox*>(w) ? static_cast<QCheckBox*>(w)->text()
                                                          : page().captionOf(w->objectName())->text();
      QCOMPARE(caption, QString::fromStdString(c.caption));
    }
    QCOMPARE(pg().lblFammodif->text(), QStringLiteral("MODIFIER-> Fam."));
    QCOMPARE(pg().lbllocname->text(), QStringLiteral("Locality Name  (don't repeat in locality)"));
    // Named as on the entry page: by caption, and boxes that share one say which.
    QVERIFY(vx::kit::unnamedControls(page().page()).isEmpty());
    const std::pair<QWidget*, const char*> names[] = {
        {pg().GENUS, "Genus"},
        {pg().gnmodif, "Genus modifier"},
        {pg().spmodif, "Species modifier"},
        {pg().Fammodif, "Family modifier"},
        {pg().infra1auth, "Authority of infraspecific 1"},
        {pg().infra2auth, "Authority of infraspecific 2"},
        {pg().txtpermit, "Permit"},
        {pg().utmns, "UTM hemisphere (N or S)"},
    };
    // Boxes that share a caption need a name that tells them apart, as "Genus modifier" and
    // "Species modifier" do, since a screen reader reads one box at a time.
    for (const auto& [w, name] : names) QCOMPARE(vx::kit::accessibleNameOf(w), QString(name));
    // The two pages word this caption differently: a blank follows the arrow on this page and not
    // on the entry page.
    QCOMPARE(f.labelsPage().ui().lblFammodif->text(), QStringLiteral("MODIFIER->Fam."));
    // The catalogue number comes after "# Labels", before the flags.
    pg().SHEETS->setFocus();
    QTest::keyClick(pg().SHEETS, Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().CATALOGNO));
    QTest::keyClick(pg().CATALOGNO, Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().chkCultCode));
    QCOMPARE(pg().CATALOGNO->maxLength(), 20);
    const std::pair<QPushButton*, const char*> buttons[] = {{pg().btnClearThisEntry, "Clear this Entry"},
                                                            {pg().btnCopyFromMain, "Copy from Main"},
                                                            {pg().btnAddThis, "Add this entry"},
                                                            {pg().btnTemplate, "Template ON"},
                                                            {pg().BtnSaveTemplate, "Save Template"},
                                                            {pg().btnLoadTemplate, "Load Template"},
                                                            {pg().Quit, "&Close"}};
    for (const auto& [b, text] : buttons) {
      QCOMPARE(b->text(), QString(text));
      // The ampersand in "&Close" only marks the shortcut letter, so the accessible name leaves it
      // out.
      QCOMPARE(b->accessibleName(), QString(text).remove('&'));
      // Only Close is reached with Tab.
      QCOMPARE(bool(b->focusPolicy() & Qt::TabFocus), b == pg().Quit);
    }
    pg().Set->setFocus();
    QTest::keyClick(pg().Set, Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(pg().Quit));
    // Close closes the form.
    click(pg().Quit);
    QVERIFY(f.isClosed());
  }

  // Checks which clicks on captions call the page's hooks. The hooks receive the name of the box
  // and not the name of the caption's own widget.
  void captionClicksReachTheHooks() {
    openForm();
    std::vector<std::string> locks, dbl;
    page().captionRightClicked = [&](const std::string& n) { locks.push_back(n); };
    page().captionDoubleClicked = [&](const std::string& n) { dbl.push_back(n); };
    QTest::mouseClick(pg().lbltxtpermit, Qt::RightButton);
    QTest::mouseClick(pg().lblCOUNTY, Qt::LeftButton);   // the county caption: left click too
    QTest::mouseClick(pg().lblCOUNTRY, Qt::LeftButton);  // any other: no
    QTest::mouseDClick(pg().lblFAMCODE, Qt::LeftButton);
    // Three captions were clicked once but only two names arrive: the left click on the country
    // caption adds nothing. The double click on the family code is not reported here either.
    QCOMPARE(locks, (std::vector<std::string>{"txtpermit", "COUNTY"}));
    QCOMPARE(dbl, std::vector<std::string>{"FAMCODE"});
  }

  void locksAreTheirOwnAndSurviveAClose() {
    vx::xbase::MemVar temp, labels;
    temp.name = "PMainTempDisabled";
    temp.isArray = true;
    // The list mixes four cases: a plain name, a name in another letter case, a name with no box,
    // and a box that may not be locked. After closing, "genus" comes back as GENUS, while
    // "NoSuchBox" and FAMCODE are gone.
    temp.elements = {Value("txtpermit"), Value("genus"), Value("NoSuchBox"), Value("FAMCODE")};
    temp.rows = 4;
    labels.name = "PMainLabelsDisabled";
    labels.isArray = true;
    labels.elements = {Value("NOTE")};
    labels.rows = 1;
    // The form reads its locks when it opens, so the file has to exist before openForm. The two
    // arrays hold the locks of the two pages separately.
    vx::xbase::writeMemFile(t->ctx.BaseDataDir + "herb.mem", {temp, labels});
    VelloxMain& f = openForm();
    QVERIFY(!pg().GENUS->isEnabled());
    QVERIFY(!pg().txtpermit->isEnabled());
    QVERIFY(pg().FAMCODE->isEnabled());  // never locked
    QVERIFY(pg().NOTE->isEnabled());
    // The entry page (its tab disabled on this empty file) has its own locks.
    QWidget* entry = f.labelsPage().page();
    // isEnabled also looks at the parents, and the disabled tab would make every box on the entry
    // page count as disabled. isEnabledTo stops at the page, so it shows the lock of the box
    // itself.
    QVERIFY(f.labelsPage().ui().GENUS->isEnabledTo(entry));
    QVERIFY(!f.labelsPage().ui().NOTE->isEnabledTo(entry));
    page().setLocked("chkDNA", true);
    QVERIFY(f.closeForm());
    std::vector<vx::xbase::MemVar> vars = vx::xbase::readMemFile(t->ctx.BaseDataDir + "herb.mem");
    const vx::xbase::MemVar* v = vx::xbase::findMemVar(vars, "PMainTempDisabled");
    QVERIFY(v);
    QStringList names;
    for (const Value& e : v->elements) names << QString::fromStdString(e.str());
    // The order is that of the page and not that of locking: chkDNA was locked last but stands
    // before txtpermit.
    QCOMPARE(names, (QStringList{"GENUS", "chkDNA", "txtpermit"}));  // in the page's order
    const vx::xbase::MemVar* l = vx::xbase::findMemVar(vars, "PMainLabelsDisabled");
    QVERIFY(l);
    // Only NOTE: a disabled tab does not lock every box of its page.
    QCOMPARE(l->elements.size(), size_t(1));
  }
};

// Provides the main function with a QApplication and runs the test slots. The moc file is included
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TemplatePageTest)
#include "template_page_test.moc"
