// cusResizer: scales a screen's controls with the screen. Screens are laid out in their .ui
// files at their designed size, with fixed positions and no layouts; a screen creates one
// resizer when it starts (after its .ui is set up, so the designed geometry is what the
// designer holds), and calls AdjustControls() from its resize event and once at the end of
// its start-up.
//
// What is recorded for each control, once: its designed width, height, top, left and font
// size; for a grid also its row height, header height and column widths; for a multi-column
// list its column widths. Controls are visited recursively: a page frame (QTabWidget) leads
// to its pages, a page or container (a plain QWidget, QFrame or QGroupBox, option groups
// included) to the controls in it. A grid's cells and the inner parts of compound widgets
// (the viewport of an edit box, the line of a spin box) are not visited. Pages have no
// geometry of their own here: the page frame places them.
//
// The arithmetic is in resizer_math.h.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

class QWidget;

namespace vx::kit {

class cusResizer : public QObject {
  Q_OBJECT
 public:
  // Records the screen's designed size (its present size) and every control, and sets the
  // screen's minimum size to half its designed size.
  explicit cusResizer(QWidget* screen);

  // Scales every control from its designed geometry by the screen's present size. Redrawing
  // is suspended for the pass, so the screen repaints once.
  void AdjustControls();

  int nOriginalWidth() const { return nOriginalWidth_; }
  int nOriginalHeight() const { return nOriginalHeight_; }

 private:
  struct Original {
    int nOriginalWidth = 0, nOriginalHeight = 0, nOriginalTop = 0, nOriginalLeft = 0;
    bool hasGeometry = true;             // pages are placed by their page frame
    int nOriginalFontSize = 0;           // points; 0: the control has no font size of its own
    int nOriginalRowHeight = -1;         // grids
    int nOriginalHeaderHeight = -1;      // grids
    QVector<int> nOriginalColumnWidths;  // grids, multi-column lists
    QString columnWidthList;             // combo and list boxes: "100,50,30"
    int columnCount = 0;
  };

  void SaveOriginalDimensions(QWidget* control, bool isPage = false);
  void ResizeControls(QWidget* control, double wr, double hr);
  // The children a control leads to when recording or resizing (see the header comment).
  static QList<QWidget*> childControls(QWidget* control);
  QList<QWidget*> screenControls() const;

  QPointer<QWidget> screen_;
  int nOriginalWidth_ = 0;
  int nOriginalHeight_ = 0;
  QHash<QWidget*, Original> originals_;
};

}  // namespace vx::kit
