/*
 * An RAII guard that shows the wait cursor while it lives and restores it at most once.
 */
#include "widgets/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tessor::ui {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { restore(); }

// active_ keeps a second restore from popping another guard's cursor.
void WaitCursor::restore() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
}

}  // namespace tessor::ui
