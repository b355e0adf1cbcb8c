// Accessible names: what a screen reader says for a control, and what a tool that drives the
// program through the desktop's accessibility bus finds it by. Every box, grid, check box,
// button and link of a screen has one: its caption, or for boxes that share a caption a name
// that says which ("Genus modifier").
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace vx::kit {

// The caption text as a name: accelerator marks and line breaks removed, blanks collapsed.
QString captionAsName(const QString& caption);

// The name the accessibility bus gives the widget (its accessible name, else what Qt derives
// from a buddy label or the widget's own text).
QString accessibleNameOf(QWidget* w);

// Controls under `root` that a user can reach or read (focusable widgets, buttons, check boxes,
// links) and that have no accessible name.
QList<QWidget*> unnamedControls(QWidget* root);

// Names every unnamed control under `root` whose caption is a label called "lbl" + the
// control's object name (in any letter case).
void nameFromCaptions(QWidget* root);

}  // namespace vx::kit
