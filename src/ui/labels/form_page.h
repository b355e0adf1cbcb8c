// What the main form asks of each of its pages, so that the form-level keys, the page switches
// and the closing work the same on every page: refresh from the page's table, store the box
// being typed in, name the field a widget is bound to, and take the focus on entering.
#pragma once

class QWidget;

namespace vx::labels {

struct EntryControl;

class FormPage {
 public:
  virtual ~FormPage() = default;
  // Re-reads every control from the page's table.
  virtual void refresh() = 0;
  // Stores what is typed in the focused control of the page. False when the control refuses
  // its text (the user has been told and the focus stays there).
  virtual bool storeFocused() = 0;
  // The entry control a widget of the page is bound to, or null (buttons, grids, captions).
  virtual const EntryControl* boundControl(const QWidget* w) const = 0;
  // The page has been entered (after the form made its table current): refresh and focus as
  // the page wants.
  virtual void entered() = 0;
};

}  // namespace vx::labels
