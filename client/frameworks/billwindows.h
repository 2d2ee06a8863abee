#pragma once

#include <QString>

#include "client/frameworks/tfrmbillbase.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

// Registers bill window class `className` as window T opened in variant V: the state and
// query windows of a bill are its entry window in another variant.
template <class T, BillVariant V>
void registerBillWindow(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new T(owner, actionName, moduleId, V);
                        });
}

// The same for a window class that serves several bills: opened as bill K in variant V.
template <class T, auto K, BillVariant V>
void registerBillWindow(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new T(owner, actionName, moduleId, K, V);
                        });
}

}  // namespace tessor::client
