/*
 * Enforces one live instance per class key. A hash maps each key to a QPointer on its window, and
 * openWindow and openDialog consult it before creating anything. openPageFunction,
 * openPageMenuItem and openRegisteredDialog find a factory in the registry and pass it in as the
 * creator. closeOwnedWindows closes an owner's visible windows deepest first, so each can ask its
 * questions before the owner goes.
 */
#include "client/shell/windows.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "client/shell/catalogue.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {
QHash<QString, QPointer<QWidget>>& instances() {
    // A QPointer becomes null when its window is destroyed, so a freed window reads as "no live
    // instance" even before forgetInstance runs.
    static QHash<QString, QPointer<QWidget>> h;
    return h;
}
}  // namespace

QWidget* liveInstance(const QString& classKey) {
    const auto it = instances().constFind(classKey);
    return it == instances().cend() ? nullptr : it.value().data();
}

QWidget* openWindow(const QString& classKey, const std::function<QWidget*()>& create) {
    QWidget* w = liveInstance(classKey);
    if (!w) {
        w = create();
        // A creator that returns null leaves no entry behind, so the next call tries to create the
        // window again.
        if (!w) return nullptr;
        instances().insert(classKey, w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

int openDialog(const QString& classKey, const std::function<QDialog*()>& create) {
    auto* d = qobject_cast<QDialog*>(liveInstance(classKey));
    if (!d) {
        d = create();
        if (!d) return -1;
        instances().insert(classKey, d);
    }
    return d->exec();
}

void forgetInstance(QWidget* window) {
    for (auto it = instances().begin(); it != instances().end();) {
        // Stale entries whose window has already been freed are purged in the same pass.
        if (it.value().isNull() || it.value().data() == window)
            it = instances().erase(it);
        else
            ++it;
    }
}

bool closeOwnedWindows(QWidget* owner) {
    struct Owned {
        QPointer<QWidget> window;
        int depth;  // windows between it and `owner`
    };
    QList<Owned> owned;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == owner || !w->isVisible()) continue;
        int depth = 0;
        QWidget* p = w->parentWidget();
        // depth counts the windows between w and owner. A widget chain that never reaches owner
        // ends with p null and is skipped.
        for (; p && p != owner; p = p->parentWidget())
            if (p->isWindow()) ++depth;
        if (p == owner) owned.append({w, depth});
    }
    // Deeper windows close first. For example, a dialog owned by a bill (depth 1) closes before
    // the bill (depth 0). The stable sort keeps the top-level order among windows of equal depth.
    std::stable_sort(owned.begin(), owned.end(), [](const Owned& a, const Owned& b) { return a.depth > b.depth; });
    for (const Owned& o : owned)
        if (o.window && o.window->isVisible() && !o.window->close()) return false;
    return true;
}

QWidget* openPageFunction(QWidget* page, int moduleId, const QString& actionName) {
    const PageFunctionDef* f = functionDef(moduleId, actionName);
    const QString className = f && f->windowClass ? QString::fromUtf8(f->windowClass) : QString();
    const WindowFactory* factory = className.isEmpty() ? nullptr : windowClassFactory(className);
    // The catalogue's class name is tried first, and the action-name table is the fallback. The
    // instance key then follows whichever name is non-empty, so functions sharing a class share
    // one window.
    if (!factory) factory = windowFactory(actionName);
    if (!factory) return nullptr;
    const QString key = className.isEmpty() ? actionName : className;
    return openWindow(key, [&] { return (*factory)(page, moduleId, actionName); });
}

QWidget* openPageMenuItem(QWidget* page, int moduleId, const QString& className, const QString& caption) {
    const WindowFactory* factory = windowClassFactory(className);
    if (!factory) return nullptr;
    // The item's caption is passed in the action-name slot of the factory.
    return openWindow(className, [&] { return (*factory)(page, moduleId, caption); });
}

int openRegisteredDialog(const QString& className, QWidget* owner) {
    const DialogFactory* factory = dialogClassFactory(className);
    if (!factory) return -1;
    return openDialog(className, [&] { return (*factory)(owner); });
}

}  // namespace tessor::client
