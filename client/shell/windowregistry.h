#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace tessor::client {

// How a page function finds the window it opens. A window class is registered once, by
// class name; the page catalogue says which class each function opens, so one class
// serves every function and page that opens it, and an action name used on two pages
// for different windows (baCustomer, stSubmit, …) finds the right one. The factory
// creates the window with the page as owner and the function's module ID and action
// name; the opening rule (one instance per class) lives in the show helpers.
//
// Each client library registers its classes in its register…Windows()
// (client/<folder>/registration.h), called by main() and by the tests: until then a
// page function opens nothing, and a program links only the windows it registers.
using WindowFactory = std::function<QWidget*(QWidget* owner, int moduleId, const QString& actionName)>;
// Dialogs of the main window's commands, created with the main window as owner.
using DialogFactory = std::function<QDialog*(QWidget* owner)>;

// By action name, for a function the catalogue names no class for.
void registerWindow(const QString& actionName, WindowFactory factory);
// Null when no window is registered: the function then does nothing.
const WindowFactory* windowFactory(const QString& actionName);

// By class name (as the page catalogue names it, e.g. "TfrmBaseCustomer").
void registerWindowClass(const QString& className, WindowFactory factory);
const WindowFactory* windowClassFactory(const QString& className);
void unregisterWindowClass(const QString& className);

// Main-window dialogs by class name: "TfrmChangePWD", "TfrmSendMessage",
// "TfrmImportAccountData", "TfrmBaseEmergy".
void registerDialogClass(const QString& className, DialogFactory factory);
const DialogFactory* dialogClassFactory(const QString& className);
void unregisterDialogClass(const QString& className);

// registerWindowClass<TfrmBaseCustomer>("TfrmBaseCustomer"): the class has the
// constructor (QWidget* owner, const QString& actionName, int moduleId), as TfrmBase has.
template <class T>
void registerWindowClass(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new T(owner, actionName, moduleId);
                        });
}
// registerDialogClass<TfrmChangePWD>("TfrmChangePWD"): the class has the constructor (QWidget* owner).
template <class T>
void registerDialogClass(const char* className) {
    registerDialogClass(QString::fromLatin1(className), [](QWidget* owner) -> QDialog* { return new T(owner); });
}

// The registered class names, sorted.
QStringList registeredWindowClasses();
QStringList registeredDialogClasses();

}  // namespace tessor::client
