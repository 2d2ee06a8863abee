/*
 * Keeps three process-wide name-to-factory tables: window factories by action name, window
 * factories by class name, and dialog factories by class name. Each table is a function-local
 * static, so it exists from the first registration onwards. Lookups return a pointer into the
 * table, or null when the name is absent.
 */
#include "client/shell/windowregistry.h"

#include <QHash>

#include <algorithm>

namespace tessor::client {

namespace {
template <typename F>
QHash<QString, F>& table(int which) {
    // Each factory type gets its own pair of tables. Index 0 of the DialogFactory pair is
    // therefore separate from index 0 of the WindowFactory pair used by byAction.
    static QHash<QString, F> tables[2];
    return tables[which];
}
QHash<QString, WindowFactory>& byAction() { return table<WindowFactory>(0); }
QHash<QString, WindowFactory>& byClass() { return table<WindowFactory>(1); }
QHash<QString, DialogFactory>& dialogs() { return table<DialogFactory>(0); }

template <typename F>
const F* find(const QHash<QString, F>& h, const QString& key) {
    const auto it = h.constFind(key);
    // The pointer refers to the value stored in the hash, so it is meant for immediate use, as the
    // show helpers do.
    return it == h.cend() ? nullptr : &it.value();
}
}  // namespace

// Registering an existing name again replaces its factory.
void registerWindow(const QString& actionName, WindowFactory factory) { byAction().insert(actionName, std::move(factory)); }

const WindowFactory* windowFactory(const QString& actionName) { return find(byAction(), actionName); }

void registerWindowClass(const QString& className, WindowFactory factory) {
    byClass().insert(className, std::move(factory));
}

const WindowFactory* windowClassFactory(const QString& className) { return find(byClass(), className); }

void unregisterWindowClass(const QString& className) { byClass().remove(className); }

void registerDialogClass(const QString& className, DialogFactory factory) {
    dialogs().insert(className, std::move(factory));
}

const DialogFactory* dialogClassFactory(const QString& className) { return find(dialogs(), className); }

void unregisterDialogClass(const QString& className) { dialogs().remove(className); }

QStringList registeredWindowClasses() {
    QStringList names = byClass().keys();
    // Hash key order is unspecified; sorting gives callers a stable, alphabetical list.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList registeredDialogClasses() {
    QStringList names = dialogs().keys();
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tessor::client
