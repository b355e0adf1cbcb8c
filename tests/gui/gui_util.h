// What the GUI tests of the main form share: opening the form over a fixture's tables, and
// acting inside a modal window that the code under test opens and waits on.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "screens_util.h"
#include "ui/labels/velloxmain.h"

namespace vx::testing {

// Opens the main form on the fixture's tables, shown and active on a 1000 x 800 area, on
// `page`.
inline vx::labels::VelloxMain& openMainForm(std::unique_ptr<vx::labels::VelloxMain>& form, LabelFixture& t,
                                            int page) {
  form = std::make_unique<vx::labels::VelloxMain>(t.ctx, t.areas, t.ui.services());
  form->open(QSize(1000, 800));
  form->show();
  form->activateWindow();
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("form window not active");
  if (form->currentPage() != page) form->showPage(page);
  QCoreApplication::processEvents();
  return *form;
}

// Runs `inside` on the modal window of type W once it is up and active (the caller then
// opens it and waits in its exec()), and sets `*saw`. A window that never comes up fails the
// test instead of hanging it; one that a failed step left open is closed.
template <class W>
void whenModalOpens(QObject* context, bool* saw, std::function<void(W&)> inside, int tries = 50) {
  QTimer::singleShot(10, context, [context, saw, inside, tries] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if (!w) {
      if (tries > 0) whenModalOpens<W>(context, saw, inside, tries - 1);
      return;
    }
    *saw = true;
    // A pick list positions itself each time it becomes active: act once it is.
    if (!QTest::qWaitForWindowActive(w)) qWarning("modal window not active");
    QCoreApplication::processEvents();
    inside(*w);
    if (w->isVisible()) w->done(0);
  });
}

}  // namespace vx::testing
