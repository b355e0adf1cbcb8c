// The label entry page pgLabels (tab "Labels File Edit Page"): one record of the label file,
// every field in its own box, stored when the box is left. The page's layout is pglabels.ui;
// this class binds its boxes to the fields (entry_controls.h), runs the checks of
// entry_checks.h when a box is left, and shows the colours, captions and record controls.
//
// Leaving a box. A box is left when it loses the focus to another control of the form (not
// when a message box or another window takes it for a while), and before any form-level key
// or button acts. Its text is then converted to Windows-1252, checked and stored; a character
// that 1252 has no byte for, or an invalid family code, refuses the text: the message says
// why, and the focus goes back to the box with the text as typed.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "ui/labels/entry_controls.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/form_page.h"

class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class pgLabels;
}

namespace vx::labels {

class VelloxMain;

class PgLabels : public QObject, public FormPage {
  Q_OBJECT
 public:
  // Lays the page out on `page` (the Pageframe1 page of that name).
  PgLabels(QWidget* page, VelloxMain& form);
  ~PgLabels() override;

  QWidget* page() const { return page_; }
  Ui::pgLabels& ui() { return *ui_; }
  // The box of that control name (any letter case), or null.
  QWidget* control(const QString& name) const;
  // The entry control a widget is bound to, or null (QuickSearch, buttons, captions).
  const EntryControl* boundControl(const QWidget* w) const override;
  bool isQuickSearch(const QWidget* w) const;

  // Re-reads every box from the current record and shows the record number, the order
  // caption, the deleted indicator, the colours and the captions.
  void refresh() override;
  // Refreshes, and focuses the family-code box unless a box of the page has the focus.
  void entered() override;

  // Stores what is typed in the focused box of the page, if any. False when the box refuses
  // its text (the user has been told, the focus stays there).
  bool storeFocused() override;
  // Leaves a box: checks and stores it. `byF4`: left because F4 was pressed. Returns false and
  // sets `message` when the text is refused.
  bool leaveBox(QWidget* box, bool byF4, std::string* message);

  void focusFamcode();
  // Sets each box's input limit: its own, or the width of its field in the open label file.
  void applyInputLimits();
  // Locks (disables) or unlocks a box; the family-code and quick-search boxes are never locked.
  void setLocked(const QString& name, bool locked);
  // The names of the disabled text boxes, edit boxes and check boxes in the page's order.
  QStringList lockedNames() const;

  // Pick lists, when they exist: F4 and the caption double-clicks call them. The taxon list
  // returns the name of the control to focus.
  std::function<void()> familyPickList;
  std::function<std::string(const std::string& fieldName)> taxonPickList;
  // Captions: a double-click opens a pick list, a right-click locks or unlocks the box (the
  // look-ups and locks of the entry screens). Called with the control name the caption labels.
  std::function<void(const std::string& controlName)> captionDoubleClicked;
  std::function<void(const std::string& controlName)> captionRightClicked;
  // The caption of a control ("lbl" + its name; the UTM zone's caption also labels utmns).
  QLabel* captionOf(const QString& controlName) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bind();
  QString displayText(const EntryControl& c) const;
  void showMarks();
  void showFamilyName();
  void showDivisionCaptions();
  void refocus(QWidget* box, const std::string& message);
  void afterLeaving(const EntryControl& c, bool byF4);
  bool storeText(const EntryControl& c, QWidget* box, std::string* message);
  void setBackground(QWidget* w, int r, int g, int b);

  QWidget* page_;
  VelloxMain& form_;
  std::unique_ptr<Ui::pgLabels> ui_;
  QHash<QString, QWidget*> byName_;                 // lower-cased control name -> box
  QHash<const QWidget*, const EntryControl*> bound_;
  QHash<const QWidget*, QString> captions_;          // caption -> control name
  QPointer<QLabel> stateCaption_, countyCaption_;
  bool suppressLeave_ = false;
  EditSite site_ = EditSite::EntryPage;
};

}  // namespace vx::labels
