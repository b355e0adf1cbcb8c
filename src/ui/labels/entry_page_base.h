// What the two pages with one box per label field share: the entry page pgLabels (bound to the
// current record of `labels`) and the Add Label page pgTempLabel (bound to the shown record of
// `templabels`). The base binds the boxes of an entry-control table (entry_controls.h) to the
// fields of its work area, re-reads them on refresh, stores a box when it is left, runs the
// field rules of its editing site (field_rules.h), shows the colour marks, the family name and
// the division captions, and turns caption clicks and F4 into the pages' hooks. What each page
// adds (record number, order button, quick search, the Add Label page's buttons and colours)
// lives in the page.
//
// Leaving a box. A box is left when it loses the focus to another control of the form (not
// when a message box or another window takes it for a while), and before any form-level key
// or button acts. Its text is then converted to Windows-1252, checked and stored; a character
// that 1252 has no byte for, or an invalid family code, refuses the text: the message says
// why, and the focus goes back to the box with the text as typed.
//
// The page's .ui names its widgets after the controls: the box by the control name, its
// caption "lbl" + that name, the family name label "LblFamily".
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "ui/labels/entry_controls.h"
#include "ui/labels/field_rules.h"
#include "ui/labels/form_page.h"
#include "ui/labels/lookups.h"

class QLabel;
class QWidget;

namespace vx::xbase {
class WorkArea;
}

namespace vx::labels {

class VelloxMain;

class EntryPageBase : public QObject, public FormPage {
  Q_OBJECT
 public:
  ~EntryPageBase() override;

  QWidget* page() const { return page_; }
  // The box of that control name (any letter case), or null.
  QWidget* control(const QString& name) const;
  // The entry control a widget is bound to, or null (buttons, captions, the quick search).
  const EntryControl* boundControl(const QWidget* w) const override;
  // The page's table (`labels` or `templabels`), or null when it is not open.
  xbase::WorkArea* table() const;
  // The table is on a record the boxes can show.
  bool onRecord() const;

  // Re-reads every box from the shown record and re-evaluates the colours and captions; the
  // page's own controls first (refreshPageControls).
  void refresh() override;
  // Refreshes, and focuses the family-code box unless a control of the page has the focus.
  void entered() override;
  // Stores what is typed in the focused box of the page, if any. False when the box refuses
  // its text (the user has been told, the focus stays there).
  bool storeFocused() override;
  // Leaves a box: checks and stores it. `byF4`: left because F4 was pressed. Returns false and
  // sets `message` when the text is refused.
  virtual bool leaveBox(QWidget* box, bool byF4, std::string* message);

  void focusFamcode();
  // Sets each box's input limit: its own, or its field's on this page's site and table.
  void applyInputLimits();
  // Locks (disables) or unlocks a box of the control table; the family-code box is never
  // locked, and a name the page has no box for is passed over.
  void setLocked(const QString& name, bool locked);
  // The lock click on a caption (or on a check box, which is its own caption): toggles the
  // box's lock; the UTM zone and hemisphere go together; the family-code box answers with a
  // message and stays as it is.
  void toggleLock(const std::string& controlName);
  // The double-click on a caption: the family pick list from "Fam.C.", the taxon pick list
  // from a name caption; then the page shows the record and focuses the box the list names.
  void openPickListFor(const std::string& controlName);
  // The names of the disabled boxes (text, edit and check boxes) in the page's order.
  QStringList lockedNames() const;

  // Pick lists, when they exist: F4 and the caption double-clicks call them. The taxon list
  // returns the name of the control to focus.
  std::function<void()> familyPickList;
  std::function<std::string(const std::string& fieldName)> taxonPickList;
  // Captions: a double-click opens a pick list; the lock click (a right-click, and on pages
  // that say so a left click too, see locksOnLeftClick) locks or unlocks the box. Called with
  // the control name the caption labels.
  std::function<void(const std::string& controlName)> captionDoubleClicked;
  std::function<void(const std::string& controlName)> captionRightClicked;
  // The caption of a control ("lbl" + its name; the UTM zone's caption also labels utmns).
  QLabel* captionOf(const QString& controlName) const;

  // A left click on a look-up link: the address from the values stored in the shown record,
  // handed to the URL opener; a base address that is not a web address is refused with a
  // message and nothing opens.
  void openLookup(Lookup l);
  QLabel* lookupLink(Lookup l) const;

 protected:
  EntryPageBase(QWidget* page, VelloxMain& form, const char* alias, EditSite site,
                const std::vector<EntryControl>& controls);
  // Binds the boxes of the control table; the page calls it once its .ui is set up.
  void bind();
  // A box of the page's own that is left and stored like an entry box (the quick search).
  void addOwnBox(const QString& name, QWidget* box);
  bool isOwnBox(const QWidget* w) const { return ownBoxes_.contains(w); }
  // The page's own controls, before the boxes are re-read.
  virtual void refreshPageControls() {}
  // After a box was left and stored by losing the focus.
  virtual void boxLeft(QWidget*) {}
  // Whether a left click on this control's caption toggles its lock as a right-click does.
  virtual bool locksOnLeftClick(const std::string&) const { return false; }
  // Whether a right-click on this box itself locks it (the entry page's elevation box).
  virtual bool locksOnBoxRightClick(const std::string&) const { return false; }
  bool eventFilter(QObject* watched, QEvent* event) override;

  VelloxMain& form_;
  const EditSite site_;

 private:
  QString displayText(const EntryControl& c) const;
  void showMarks();
  void showFamilyName();
  void showDivisionCaptions();
  void refocus(QWidget* box, const std::string& message);
  void runPickList(const std::function<void()>& open);
  void afterLeaving(const EntryControl& c, bool byF4);
  bool storeText(const EntryControl& c, QWidget* box, std::string* message);

  QWidget* page_;
  const char* alias_;
  const std::vector<EntryControl>& controls_;
  QHash<QString, QWidget*> byName_;  // lower-cased control name -> box
  QHash<const QWidget*, const EntryControl*> bound_;
  QSet<const QWidget*> ownBoxes_;
  QHash<const QWidget*, QString> captions_;  // caption -> control name
  QHash<const QWidget*, Lookup> links_;
  QPointer<QLabel> stateCaption_, countyCaption_, familyName_;
  QPointer<QWidget> famcode_;
  bool suppressLeave_ = false;
};

// Paints a box's background (its Base colour), when it is not that colour already.
void setBaseColour(QWidget* w, int r, int g, int b);

}  // namespace vx::labels
