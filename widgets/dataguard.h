#pragma once

#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace tessor::ui {

// Runs `f` at the edge of the user interface: a DataError is shown with its message in
// the standard error box, another DbError as `dbFailure` followed by its error text
// (or its message when `dbFailure` is empty), an Abort silently. True when f completed.
bool guarded(QWidget* parent, const std::function<void()>& f, const QString& dbFailure = {});

// While `editor` (or a widget inside it) has the focus, a mouse press elsewhere or a
// shortcut first calls `commit`; when it returns false the press or shortcut is
// dropped. So a toolbar button that takes no focus never saves past a typed value.
// The registration ends when `editor` or `owner` (the object `commit` belongs to) goes.
void registerCommit(QWidget* editor, QObject* owner, std::function<bool()> commit);

}  // namespace tessor::ui
