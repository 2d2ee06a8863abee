#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QToolBar;
class QWidget;

namespace tessor::ui {

// An action of `owner` whose hint is its tool tip and status tip, with a shortcut that
// works anywhere in the owner's window (none when `key` is empty), added to `bar` when
// one is given, and found by `name` (QObject::findChild) when one is given.
QAction* makeAction(QWidget* owner, const QString& text, const QString& hint, const QKeySequence& key = {},
                    QToolBar* bar = nullptr, const QString& name = {});

}  // namespace tessor::ui
