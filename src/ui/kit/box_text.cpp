/*
 * Reads and writes line edits and plain text edits through one pair of calls, picking the kind by
 * cast; other widgets read as empty and ignore writes.
 */
#include "ui/kit/box_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/kit/qt_text.h"

namespace vx::kit {

QString memoForDisplay(const std::string& coreText) {
  QString t = fromCore(coreText);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

QString boxText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return {};
}

void setBoxText(QWidget* w, const QString& t) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Setting equal text again would clear the undo history.
    if (e->text() != t) e->setText(t);
    e->setCursorPosition(0);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    if (m->toPlainText() != t) m->setPlainText(t);
  }
}

}  // namespace vx::kit
