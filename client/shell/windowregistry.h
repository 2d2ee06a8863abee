#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace tessor::client {

// How a page function finds the window it opens. A window registers its class once,
// by class name; the page catalogue says which class each function opens, so one
// class serves every function and page that opens it, and an action name used on two
// pages for different windows (baCustomer, stSubmit, …) finds the right one. The
// factory creates the window with the page as owner and the function's module ID and
// action name; the opening rule (one instance per class) lives in the show helpers.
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

struct WindowRegistrar {
    WindowRegistrar(const char* actionName, WindowFactory factory) {
        registerWindow(QString::fromLatin1(actionName), std::move(factory));
    }
    struct ByClass {};
    WindowRegistrar(ByClass, const char* className, WindowFactory factory) {
        registerWindowClass(QString::fromLatin1(className), std::move(factory));
    }
    struct Dialog {};
    WindowRegistrar(Dialog, const char* className, DialogFactory factory) {
        registerDialogClass(QString::fromLatin1(className), std::move(factory));
    }
};

}  // namespace tessor::client

#define TESSOR_CONCAT_INNER(a, b) a##b
#define TESSOR_CONCAT(a, b) TESSOR_CONCAT_INNER(a, b)
// TESSOR_REGISTER_WINDOW("coProductType", [](QWidget* owner, int module, const QString& action) { … });
#define TESSOR_REGISTER_WINDOW(action, ...) \
    static const ::tessor::client::WindowRegistrar TESSOR_CONCAT(tessorWindowRegistrar_, __LINE__)(action, __VA_ARGS__)
// TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseCustomer): the class has the constructor
// (QWidget* owner, const QString& actionName, int moduleId), as TfrmBase has.
#define TESSOR_REGISTER_WINDOW_CLASS(Class)                                                                 \
    static const ::tessor::client::WindowRegistrar TESSOR_CONCAT(tessorWindowRegistrar_, __LINE__)(         \
        ::tessor::client::WindowRegistrar::ByClass{}, #Class,                                               \
        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {                           \
            return new Class(owner, actionName, moduleId);                                                  \
        })
// TESSOR_REGISTER_DIALOG_CLASS(TfrmChangePWD): the class has the constructor (QWidget* owner).
#define TESSOR_REGISTER_DIALOG_CLASS(Class)                                                                 \
    static const ::tessor::client::WindowRegistrar TESSOR_CONCAT(tessorWindowRegistrar_, __LINE__)(         \
        ::tessor::client::WindowRegistrar::Dialog{}, #Class,                                                \
        [](QWidget* owner) -> QDialog* { return new Class(owner); })
