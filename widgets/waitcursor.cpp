#include "widgets/waitcursor.h"

#include <QApplication>

namespace tessor::ui {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace tessor::ui
