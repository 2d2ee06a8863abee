#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tessor::client {

// How a page function finds the window it opens. Each window's .cpp registers its
// factory under the action name of its page function (Part of the page catalogue),
// so the shell needs no list of windows. The factory creates the window with the page
// as owner and the function's module ID and action name; the opening rule (one
// instance per class) lives in the show helpers, not here.
using WindowFactory = std::function<QWidget*(QWidget* owner, int moduleId, const QString& actionName)>;

void registerWindow(const QString& actionName, WindowFactory factory);
// Null when no window is registered: the function then does nothing.
const WindowFactory* windowFactory(const QString& actionName);

struct WindowRegistrar {
    WindowRegistrar(const char* actionName, WindowFactory factory) {
        registerWindow(QString::fromLatin1(actionName), std::move(factory));
    }
};

}  // namespace tessor::client

#define TESSOR_CONCAT_INNER(a, b) a##b
#define TESSOR_CONCAT(a, b) TESSOR_CONCAT_INNER(a, b)
// TESSOR_REGISTER_WINDOW("coProductType", [](QWidget* owner, int module, const QString& action) { … });
#define TESSOR_REGISTER_WINDOW(action, ...) \
    static const ::tessor::client::WindowRegistrar TESSOR_CONCAT(tessorWindowRegistrar_, __LINE__)(action, __VA_ARGS__)
