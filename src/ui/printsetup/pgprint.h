// The Print page (page 8) of the main form: the criteria panel, the heading, title and footing
// panels, the print configuration panel and the print, export and import buttons.
//
// Each panel makes its table current when it gets the focus, and shows that it is the active
// one by its background. Boxes are bound to the criteria values of the form or to the current
// record of their table; what is typed is stored when the box is left.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "report/report_preview.h"
#include "ui/labels/form_page.h"

class QFrame;
class QPushButton;
class QWidget;

namespace Ui {
class pgprint;
}

namespace vx::xbase {
class WorkArea;
}

namespace vx::labels {
class VelloxMain;
}

namespace vx::printsetup {

struct LayoutControl;
class VxCheck;

class PgPrint : public QObject, public labels::FormPage {
  Q_OBJECT
 public:
  // Builds the page inside the form's Print tab.
  PgPrint(QWidget* tab, labels::VelloxMain& form);
  ~PgPrint() override;

  void refresh() override;
  bool storeFocused() override;
  const labels::EntryControl* boundControl(const QWidget*) const override { return nullptr; }
  void entered() override;

  Ui::pgprint& ui() { return *ui_; }
  // The alias of the table the active panel made current ("labels" for the criteria panel).
  const std::string& currentTable() const { return current_; }
  // What previews and prints the "RTF" and "VXW" reports of the print buttons (tests script it).
  report::QtReportEngine& reportEngine();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Panel {
    QFrame* frame;
    const char* alias;
    QPushButton* del;      // null for the criteria panel
    QWidget* firstEditor;  // where the focus goes after Add
  };
  enum class Move { First, Previous, Next, Last };

  void wirePanel(Panel& p, const QString& prefix, QPushButton* add, const char* question);
  void activate(const Panel* p);
  const Panel* panelOf(const QWidget* w) const;
  void move(const Panel& p, Move m);
  void add(const Panel& p, const char* question);
  void toggleDeleted(const Panel& p);
  void refreshPanel(const Panel& p);
  void refreshCriteria();
  void chooseReport();
  void print(QPushButton* button, bool set, bool draft);
  // Determination labels of the records that meet the criteria (btnDetLabels and its menu).
  void printDetLabels(bool confirmation);
  // The export and import screens, opened from Command1 and Command4.
  void openExport();
  void openImport();
  // The check of the records that meet the criteria, in its window (btnCheck).
  void openCheck();

  // Stores the box; false (with `message` set) when it refuses its text.
  bool leaveBox(QWidget* box, std::string* message);
  bool storeCriteria(QWidget* box, std::string* message);
  bool storeLayout(const LayoutControl& c, QWidget* box, std::string* message);
  void refocus(QWidget* box, const std::string& message);
  xbase::WorkArea* table(const char* alias) const;

  labels::VelloxMain& form_;
  QWidget* page_;
  std::unique_ptr<report::QtReportEngine> reports_;
  std::unique_ptr<Ui::pgprint> ui_;
  Panel panels_[6];
  const Panel* active_ = nullptr;
  std::string current_ = "labels";
  QHash<const QWidget*, const LayoutControl*> bound_;
  bool suppressLeave_ = false;
  std::unique_ptr<VxCheck> check_;
};

// Puts the Print page into the form (before it opens) and registers it as page 8.
PgPrint* installPrintPage(labels::VelloxMain& form);

}  // namespace vx::printsetup
