#include "client/shell/windows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "client/shell/catalogue.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {
QHash<QString, QPointer<QWidget>>& instances() {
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
        if (it.value().isNull() || it.value().data() == window)
            it = instances().erase(it);
        else
            ++it;
    }
}

QWidget* openPageFunction(QWidget* page, int moduleId, const QString& actionName) {
    const PageFunctionDef* f = functionDef(moduleId, actionName);
    const QString className = f && f->windowClass ? QString::fromUtf8(f->windowClass) : QString();
    const WindowFactory* factory = className.isEmpty() ? nullptr : windowClassFactory(className);
    if (!factory) factory = windowFactory(actionName);
    if (!factory) return nullptr;
    const QString key = className.isEmpty() ? actionName : className;
    return openWindow(key, [&] { return (*factory)(page, moduleId, actionName); });
}

int openRegisteredDialog(const QString& className, QWidget* owner) {
    const DialogFactory* factory = dialogClassFactory(className);
    if (!factory) return -1;
    return openDialog(className, [&] { return (*factory)(owner); });
}

}  // namespace tessor::client
