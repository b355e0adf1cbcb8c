/*
 * Scales a screen's controls with its window. The constructor walks the control tree and records
 * geometry, font sizes and column widths by control pointer; AdjustControls later walks the tree
 * again and sets sizes from those records and the current ratios. Because scaling starts from the
 * recorded originals, rounding does not build up over repeated resizes. The screen must therefore
 * have its design size and its controls when the resizer is made; controls added later are left
 * alone.
 */
#include "ui/kit/cus_resizer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include "ui/kit/resizer_math.h"

namespace vx::kit {

namespace {

// Compares the exact class for QWidget and QFrame, since a cast would also accept the controls
// derived from them; a subclass of either counts as a leaf, while group boxes match with their
// subclasses.
bool isContainer(const QWidget* w) {
  const QMetaObject* mo = w->metaObject();
  return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
         qobject_cast<const QGroupBox*>(w) != nullptr;
}

// Qt's own inner widgets (a tab widget's stack, a scroll area's viewport) carry names that
// begin with "qt_"; they are parts of their control, not controls.
bool isInnerPart(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

QString joinWidths(const QVector<int>& widths) {
  QStringList parts;
  for (int w : widths) parts << QString::number(w);
  return parts.join(',');
}

}  // namespace

cusResizer::cusResizer(QWidget* screen) : QObject(screen), screen_(screen) {
  nOriginalWidth_ = screen->width();
  nOriginalHeight_ = screen->height();
  screen->setMinimumSize(minimumExtent(nOriginalWidth_), minimumExtent(nOriginalHeight_));
  for (QWidget* c : screenControls()) SaveOriginalDimensions(c);
}

QList<QWidget*> cusResizer::screenControls() const {
  // The screen itself is a form of its own class: its controls are its direct children.
  QList<QWidget*> out;
  if (!screen_) return out;
  for (QObject* o : screen_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && !isInnerPart(w)) out << w;
  }
  return out;
}

QList<QWidget*> cusResizer::childControls(QWidget* control) {
  QList<QWidget*> out;
  if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
    // Pages are asked of the tab widget because they are children of its inner stack, not direct
    // children.
    for (int i = 0; i < tabs->count(); ++i) out << tabs->widget(i);
    return out;
  }
  if (!isContainer(control)) return out;
  for (QObject* o : control->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && !isInnerPart(w)) out << w;
  }
  return out;
}

void cusResizer::SaveOriginalDimensions(QWidget* control, bool isPage) {
  Original o;
  // A page's place is set by its tab widget, so only its font and contents are scaled.
  o.hasGeometry = !isPage;
  o.nOriginalWidth = control->width();
  o.nOriginalHeight = control->height();
  o.nOriginalTop = control->y();
  o.nOriginalLeft = control->x();
  // pointSize() is -1 for a font set in pixels; 0 marks it so its size is left alone.
  o.nOriginalFontSize = control->font().pointSize() > 0 ? control->font().pointSize() : 0;
  if (auto* grid = qobject_cast<QTableView*>(control)) {
    o.nOriginalRowHeight = grid->verticalHeader()->defaultSectionSize();
    o.nOriginalHeaderHeight = grid->horizontalHeader()->height();
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
      o.nOriginalColumnWidths << grid->columnWidth(c);
  } else if (auto* tree = qobject_cast<QTreeView*>(control)) {
    o.columnCount = tree->header()->count();
    for (int c = 0; c < o.columnCount; ++c) o.nOriginalColumnWidths << tree->columnWidth(c);
    o.columnWidthList = joinWidths(o.nOriginalColumnWidths);
  } else if (qobject_cast<QComboBox*>(control) || qobject_cast<QListView*>(control)) {
    o.columnCount = 1;
    o.columnWidthList = QString::number(control->width());
  }
  originals_.insert(control, o);

  auto* tabs = qobject_cast<QTabWidget*>(control);
  for (QWidget* c : childControls(control)) SaveOriginalDimensions(c, tabs != nullptr);
}

void cusResizer::AdjustControls() {
  if (!screen_) return;
  std::optional<ResizeRatios> r =
      resizeRatios(nOriginalWidth_, nOriginalHeight_, screen_->width(), screen_->height());
  if (!r) return;
  // Holds back painting so the many moves show as one repaint.
  screen_->setUpdatesEnabled(false);
  for (QWidget* c : screenControls()) ResizeControls(c, r->wr, r->hr);
  screen_->setUpdatesEnabled(true);
}

void cusResizer::ResizeControls(QWidget* control, double wr, double hr) {
  auto it = originals_.constFind(control);
  if (it == originals_.constEnd()) return;  // created after the screen started: not ours
  const Original& o = *it;
  if (o.hasGeometry)
    control->setGeometry(scaleExtent(o.nOriginalLeft, wr), scaleExtent(o.nOriginalTop, hr),
                         scaleExtent(o.nOriginalWidth, wr), scaleExtent(o.nOriginalHeight, hr));
  if (o.nOriginalFontSize > 0) {
    QFont f = control->font();
    // Fonts follow the width ratio alone, so a change in height only leaves them as they are.
    const int size = scaleFontSize(o.nOriginalFontSize, wr);
    if (f.pointSize() != size) {
      f.setPointSize(size);
      control->setFont(f);
    }
  }

  if (auto* grid = qobject_cast<QTableView*>(control)) {
    grid->verticalHeader()->setDefaultSectionSize(scaleExtent(o.nOriginalRowHeight, hr));
    grid->horizontalHeader()->setFixedHeight(scaleExtent(o.nOriginalHeaderHeight, hr));
    for (int c = 0; c < o.nOriginalColumnWidths.size(); ++c)
      grid->setColumnWidth(c, scaleExtent(o.nOriginalColumnWidths[c], wr));
    return;
  }
  if (auto* tree = qobject_cast<QTreeView*>(control)) {
    // For a tree that is not a tab page, setGeometry has run by now, so control->width() is the
    // scaled width, not the recorded one.
    const std::string widths =
        scaleColumnWidths(o.columnWidthList.toStdString(), o.columnCount, wr, control->width());
    // Fewer than two columns are left as they are; with more, the loop stops at the shorter of the
    // list and the header, as columns may have gone since the recording.
    if (o.columnCount >= 2) {
      const QStringList parts = QString::fromStdString(widths).split(',');
      for (int c = 0; c < parts.size() && c < tree->header()->count(); ++c)
        tree->setColumnWidth(c, parts[c].toInt());
    }
    return;
  }
  for (QWidget* c : childControls(control)) ResizeControls(c, wr, hr);
}

}  // namespace vx::kit
