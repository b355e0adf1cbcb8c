// The text of the boxes a screen binds to fields: one-line boxes (QLineEdit) and multi-line
// boxes (QPlainTextEdit) alike.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace vx::kit {

// Memo text as a multi-line box shows it: the stored CR LF line ends as plain line feeds.
QString memoForDisplay(const std::string& coreText);
// What the box holds; empty for a widget that is no box.
QString boxText(QWidget* w);
// Shows `t` in the box (a one-line box from its start), leaving it alone when it already
// shows it.
void setBoxText(QWidget* w, const QString& t);

}  // namespace vx::kit
