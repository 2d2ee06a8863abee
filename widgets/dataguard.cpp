/*
 * Runs actions at the interface boundary and turns the known data exceptions into error boxes
 * through guarded. registerCommit stores a commit callback per widget in one CommitFilter, created
 * on first use and installed on the application. Every mouse press, double-click and shortcut
 * passes through the filter. It finds the registered widget holding the focus and runs its
 * callback first, dropping the event when the callback returns false.
 */
#include "widgets/dataguard.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "dataset/errors.h"
#include "widgets/msgbox.h"

namespace tessor::ui {

// Exceptions of any other type are not caught here and pass to the caller.
bool guarded(QWidget* parent, const std::function<void()>& f, const QString& dbFailure) {
    try {
        f();
        return true;
    } catch (const data::DataError& e) {
        msg::error(parent, e.message());
    } catch (const DbError& e) {
        msg::error(parent, dbFailure.isEmpty() ? e.message() : dbFailure + e.text());
    } catch (const data::Abort&) {
    }
    return false;
}

namespace {

class CommitFilter : public QObject {
public:
    QHash<QWidget*, std::function<bool()>> commits;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        // a Shortcut event goes to the action or shortcut it triggers, before it runs
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::Shortcut) return false;
        // busy_ stops events that arrive during the callback, such as those from a message box it
        // opens, from calling it again.
        if (commits.isEmpty() || busy_) return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return false;
        QWidget* editor = nullptr;
        // The nearest registered widget at or above the focused widget is the one whose callback
        // runs.
        for (QWidget* w = focus; w && !editor; w = w->parentWidget())
            if (commits.contains(w)) editor = w;
        if (!editor) return false;
        if (t != QEvent::Shortcut) {
            auto* target = qobject_cast<QWidget*>(watched);
            // a press inside the editor or on one of its pop-ups is the editor's own business
            if (!target || target == editor || editor->isAncestorOf(target)) return false;
            // Presses inside pop-up windows, such as a combo's list, are left alone.
            if (target->window()->windowType() == Qt::Popup) return false;
        }
        busy_ = true;
        const bool ok = commits.value(editor)();
        busy_ = false;
        if (ok) return false;
        // Accepting the event and returning true drops the press or shortcut.
        event->accept();
        return true;
    }

private:
    bool busy_ = false;
};

CommitFilter* commitFilter() {
    // Built and installed on the application once, on first use.
    static CommitFilter* f = [] {
        auto* c = new CommitFilter;
        qApp->installEventFilter(c);
        return c;
    }();
    return f;
}

}  // namespace

void registerCommit(QWidget* editor, QObject* owner, std::function<bool()> commit) {
    CommitFilter* f = commitFilter();
    f->commits.insert(editor, std::move(commit));
    // Both connections use the filter as their context, and either one removes the entry when its
    // object is destroyed.
    QObject::connect(editor, &QObject::destroyed, f, [f, editor] { f->commits.remove(editor); });
    if (owner != editor)
        QObject::connect(owner, &QObject::destroyed, f, [f, editor] { f->commits.remove(editor); });
}

}  // namespace tessor::ui
