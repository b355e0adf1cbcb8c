/*
 * Finds and names a screen's controls for accessibility. One type test decides what counts as a
 * control, and both the search for unnamed controls and the naming from labels use it. The naming
 * stores its result as the widget's accessible name, which the search looks at first, so running
 * it beforehand can shorten the list the search returns.
 */
#include "ui/kit/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

namespace vx::kit {

namespace {

bool isControl(QWidget* w) {
  if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
      qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
      qobject_cast<QAbstractItemView*>(w))
    return true;
  // A caption that is a link is a control too (the look-ups).
  if (auto* l = qobject_cast<QLabel*>(w))
    return l->openExternalLinks() || l->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
  return false;
}

// Widgets that belong to another control (a combo box's line edit, a view's scroll bars and
// viewport, a spin box's editor) are named through their owner.
bool insideControl(QWidget* w, QWidget* root) {
  // The walk stops at `root` without testing it, so a root that is itself a control hides none of
  // its children.
  for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
    if (isControl(p)) return true;
  return false;
}

}  // namespace

QString captionAsName(const QString& caption) {
  QString t = caption;
  // A doubled ampersand is a literal one, so it is parked as \x01 while the single marks go: "Save
  // && &Close" becomes "Save & Close".
  t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  t.remove(QLatin1Char('&'));
  t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return t.simplified();
}

QString accessibleNameOf(QWidget* w) {
  if (!w->accessibleName().isEmpty()) return w->accessibleName();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name).trimmed() : QString();
}

QList<QWidget*> unnamedControls(QWidget* root) {
  QList<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!isControl(w) || insideControl(w, root) || qobject_cast<QTabBar*>(w)) continue;
    if (accessibleNameOf(w).isEmpty()) out << w;
  }
  return out;
}

void nameFromCaptions(QWidget* root) {
  QHash<QString, QLabel*> captions;
  // Keys are lower case without the prefix: "lblGenus" is kept as "genus". Of two labels with the
  // same key, the later one found wins.
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->objectName().startsWith(QLatin1String("lbl"), Qt::CaseInsensitive))
      captions.insert(l->objectName().mid(3).toLower(), l);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!isControl(w) || !w->accessibleName().isEmpty()) continue;
    if (QLabel* l = captions.value(w->objectName().toLower()))
      if (!l->text().isEmpty()) w->setAccessibleName(captionAsName(l->text()));
  }
}

}  // namespace vx::kit
