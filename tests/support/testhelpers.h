#pragma once

#include <QPointer>
#include <QString>

#include "database/connection.h"

namespace tessor::test {

// A window a test opens: deleted when the test ends, unless it has closed and deleted itself.
template <class W>
struct Window {
    QPointer<W> w;
    explicit Window(W* window) : w(window) {}
    ~Window() { delete w.data(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    W* operator->() const { return w.data(); }
    W* get() const { return w.data(); }
};

// The message of the database error `f` raises ("?" for one without a text); empty when
// it raises none.
template <class F>
QString errorOf(F&& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    return {};
}

}  // namespace tessor::test
