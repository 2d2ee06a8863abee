/*
 * Builds a QAction owned by a widget, optionally named, with a hint, a shortcut and a toolbar
 * button.
 */
#include "widgets/toolaction.h"

#include <QAction>
#include <QToolBar>

namespace tessor::ui {

QAction* makeAction(QWidget* owner, const QString& text, const QString& hint, const QKeySequence& key, QToolBar* bar,
                    const QString& name) {
    auto* a = new QAction(text, owner);
    if (!name.isEmpty()) a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The shortcut fires whenever the owner's window is active, not only when the owner has
        // focus.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (bar) bar->addAction(a);
    return a;
}

}  // namespace tessor::ui
