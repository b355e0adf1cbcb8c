// The main form velloxmain: the one window in which the active label file is worked on. It
// holds Pageframe1 with its eight pages, sets on each change of page which table is current
// and whether the form sees keys first, runs the form-level key table (form_keys.h), restores
// the saved settings when it opens and writes them when it closes (saved_settings.h).
//
// It is shown inside the program's main window without a title bar and runs until "Close"
// (Alt+C) or Ctrl+W closes it.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>

#include "data/run_context.h"
#include "data/services.h"
#include "print/criteria.h"
#include "ui/kit/modal_screen.h"
#include "ui/labels/form_keys.h"
#include "ui/labels/form_page.h"
#include "ui/labels/lookups.h"
#include "xbase/workarea.h"

class QTabWidget;

namespace Ui {
class velloxmain;
}

namespace vx::kit {
class cusResizer;
}

namespace vx::labels {

class PgLabels;
class PgTempLabel;
class PgLabelsBrow;

inline constexpr const char* kMainFormTitlePrefix =
    "Vellox for Windows v.3.9a (29 Jan 2020) - Main Form  [ Active File: ";

class VelloxMain : public kit::ModalScreen {
  Q_OBJECT
 public:
  // The tables must be open (OpenVXBFiles) before the form is made.
  VelloxMain(data::RunContext& ctx, xbase::WorkAreas& areas, data::Services& services,
             QWidget* parent = nullptr);
  ~VelloxMain() override;

  // Opening steps 1 to 9: run context, resizer, title, field locks, template, print selection,
  // the label table current, size, first page. `area`: the client area to size for (the host's
  // when empty).
  void open(QSize area = QSize());
  // open(), then waits until the form is closed.
  int run();
  // The closing steps, then the form ends. False when the focused box refuses to be left.
  bool closeForm();
  bool isClosed() const { return closed_; }

  int currentPage() const;  // 1 to 8
  void showPage(int page);
  bool formKeysOn() const { return formKeys_; }
  QTabWidget* pageFrame() const;
  PgLabels& labelsPage() { return *pgLabels_; }
  PgTempLabel& tempLabelPage() { return *pgTempLabel_; }
  PgLabelsBrow& browsePage() { return *pgLabelsBrow_; }
  Ui::velloxmain& ui() { return *ui_; }

  data::RunContext& context() { return ctx_; }
  xbase::WorkAreas& areas() { return areas_; }
  data::Services& services() { return services_; }
  xbase::WorkArea& labels() { return areas_.get("labels"); }
  // The table the record keys act on: labels on pages 1 and 2, templabels on page 3.
  xbase::WorkArea* pageTable();
  // The page object of a tab (1 to 8), or null while the tab is a placeholder.
  FormPage* formPage(int page) const;
  void setPage(int page, FormPage* p);
  // The entry control the focused widget of the shown page is bound to, or null.
  const EntryControl* focusedControl() const;

  // The record navigator of pages 1 and 2: the page is refreshed after each move.
  enum class LabelsMove { First, Previous, Next, Last };
  void moveLabels(LabelsMove m);
  // "Add Label": asks "Add a blank entry?" and on Yes appends a blank label; the page is
  // refreshed either way.
  void addBlankLabel();
  // Pages 1 and 2 can be chosen again (the label file has records).
  void enableLabelPages();
  // The form-level keys switch (page 1 turns it on while a box under the grid has the focus).
  void setFormKeys(bool on) { formKeys_ = on; }
  std::string& cSrchText() { return cSrchText_; }
  // The web look-ups' addresses, read from the program-data directory when the form opens.
  const LookupSettings& lookupSettings() const { return lookups_; }

  // The print-criteria variables (created when the form opens, released when it closes).
  bool prtCritDraft = true;
  print::CriteriaValues prtCrit;

  // The form-level key action for a key event, as the key table says for the shown page.
  static FormKey formKeyOf(int key, Qt::KeyboardModifiers mods);
  // Runs a key action; returns whether the key was taken.
  bool runKeyAction(KeyAction a);
  // The main form's region check, offered to its pages.
  bool countyregioncheck(const std::string& country, const std::string& state, const std::string& county);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void onPageChanged(int index);
  void enterPage(int page);
  void leavePage(int page);
  void positionReferenceTables(xbase::WorkArea& shown);
  void refreshPage();
  bool storeFocusedBox();
  void copyIntoFocused(const std::optional<xbase::Value>& v);
  std::string sep() const;

  data::RunContext& ctx_;
  xbase::WorkAreas& areas_;
  data::Services& services_;
  std::unique_ptr<Ui::velloxmain> ui_;
  PgLabels* pgLabels_ = nullptr;
  PgTempLabel* pgTempLabel_ = nullptr;
  PgLabelsBrow* pgLabelsBrow_ = nullptr;
  FormPage* pages_[8] = {};
  kit::cusResizer* resizer_ = nullptr;
  std::string cSrchText_;
  LookupSettings lookups_ = LookupSettings::defaults();
  int page_ = 0;
  bool formKeys_ = false;
  bool changingPage_ = false;
  bool closed_ = false;
};

}  // namespace vx::labels
