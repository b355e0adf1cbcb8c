// TaxaPick (vxtaxapick.ui), "Taxa (pick list)": a modal list of the taxa table from which the
// user fills the whole scientific name of the record being edited, opened from the nine name
// boxes and captions of the entry page and the Add Label page. It opens on the caller's record
// (pick_lists.h says where) and is also a place to correct the taxa table: its thirteen
// columns and the note box write straight into the taxa rows, with the taxa table's widths and
// the family-code check. It has no close box; its ways out are "Return nothing" (F4), "Return
// with full taxon" (Shift+F4, exporttaxon) and "Return with taxon, det. note, common name"
// (Shift+F6, exporttaxondncn), whose keys work wherever the focus is in the window. What is
// being typed in a cell or the note box is stored before any of them acts; a text the taxa
// row refuses keeps the window open with the message.
#pragma once

#include <memory>
#include <string>

#include "ui/labels/pick_window.h"
#include "xbase/workarea.h"

class QPlainTextEdit;

namespace Ui {
class vxtaxapick;
}

namespace vx::data {
struct Services;
}

namespace vx::labels {

class TaxaPick : public PickWindow {
  Q_OBJECT
 public:
  TaxaPick(xbase::WorkAreas& areas, data::Services& services, std::string ReplaceToAlias,
           std::string FocusField, QWidget* parent = nullptr);
  ~TaxaPick() override;

  // Opens the list modally over `parent`, waits until it is closed and returns the name of
  // the caller's control to focus: "DET" after a taxon was returned, else `FocusField`.
  static std::string pick(xbase::WorkAreas& areas, data::Services& services,
                          const std::string& ReplaceToAlias, const std::string& FocusField, QWidget* parent);

  const std::string& ReplaceToAlias() const { return alias_; }
  const std::string& FocusField() const { return focusField_; }
  kit::WorkAreaView* grid() const;
  kit::WorkAreaModel* model() const { return model_.get(); }
  QPlainTextEdit* noteBox() const;

  // The three ways out; each first stores what is being typed, and stays when it is refused.
  void returnNothing();
  void returnWithTaxon();
  void returnWithTaxonDnCn();

 protected:
  void position() override;
  bool mayReposition() const override;
  bool isWindowKey(int key, Qt::KeyboardModifiers mods) const override;
  void windowKey(int key, Qt::KeyboardModifiers mods) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Stores the open cell and the note box; false when one refuses its text.
  bool storePending();
  // Stores the note box into the taxon it shows; false, with the reason, when it cannot.
  bool storeNote(std::string* why);
  void showNote();
  void leaveWith(bool (*exporter)(const xbase::WorkArea&, xbase::WorkArea&));

  std::unique_ptr<Ui::vxtaxapick> ui_;
  xbase::WorkAreas& areas_;
  data::Services& services_;
  std::string alias_;
  std::string focusField_;
  std::unique_ptr<kit::WorkAreaModel> model_;
  uint32_t noteRecno_ = 0;   // the taxon whose note the box shows; 0: none
  bool refocusing_ = false;  // the focus goes back to a box that refused: no leaving
};

}  // namespace vx::labels
