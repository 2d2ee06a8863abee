#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QWidget;

namespace tessor::client {

// The opening rule: one live instance per window class, shared by every page and
// function that opens it, forgotten when the window closes or is freed. Keys are class
// names, so no window needs an instance variable of its own.

// The live instance of a class, or null.
QWidget* liveInstance(const QString& classKey);
// Creates the window with `create` unless an instance lives, then shows it (modeless)
// and brings it forward. Returns the instance (null when `create` gave none).
QWidget* openWindow(const QString& classKey, const std::function<QWidget*()>& create);
// The same for a modal dialog: shows it modally and returns its result.
int openDialog(const QString& classKey, const std::function<QDialog*()>& create);
// Drops `window` from the instances (TfrmBase does so when it closes).
void forgetInstance(QWidget* window);
// Closes every shown window that `owner` owns, directly or through another window,
// so each one asks its own questions (an unsaved bill asks whether to save) before
// it goes: freeing the owner would free them unasked. Windows owned through another
// close before it. Returns false, leaving the rest open, as soon as one refuses.
// Closing a module page, logging out and quitting all go through here.
bool closeOwnedWindows(QWidget* owner);

// openWindow for a class T constructed as (owner, actionName, moduleId), as TfrmBase is.
template <class T>
T* showWindow(QWidget* owner, int moduleId, const QString& actionName) {
    return static_cast<T*>(openWindow(QString::fromLatin1(T::staticMetaObject.className()).section(u':', -1),
                                      [&]() -> QWidget* { return new T(owner, actionName, moduleId); }));
}
// openDialog for a class T constructed with its owner alone.
template <class T>
int showDialog(QWidget* owner) {
    return openDialog(QString::fromLatin1(T::staticMetaObject.className()).section(u':', -1),
                      [&]() -> QDialog* { return new T(owner); });
}

// What a page function does: opens the window that the catalogue names for
// (moduleId, actionName) through its registered factory, with the page as owner.
// Returns null, doing nothing, when no window is registered for it.
QWidget* openPageFunction(QWidget* page, int moduleId, const QString& actionName);
// What an item of a page menu that is no page function does: opens the registered
// window class `className` with the page as owner and the item's caption as its action
// name (which names no right). Null, doing nothing, when the class is not registered.
QWidget* openPageMenuItem(QWidget* page, int moduleId, const QString& className, const QString& caption);
// A main-window dialog by class name (registered with registerDialogClass);
// -1 when none is registered.
int openRegisteredDialog(const QString& className, QWidget* owner);

}  // namespace tessor::client
