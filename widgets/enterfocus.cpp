#include "widgets/enterfocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QAbstractItemView>
#include <QSet>

namespace tessor {

namespace {

class EnterFilter : public QObject {
public:
    QSet<QWidget*> windows;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w != QApplication::focusWidget()) return false;
        // the line edit inside a spin box or combo box has the focus
        QWidget* owner = w;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            owner = w->parentWidget();
        if (!windows.contains(owner->window()) || owner->property(kKeepEnter).toBool()) return false;
        auto* combo = qobject_cast<QComboBox*>(owner);
        if (!combo && !qobject_cast<QLineEdit*>(owner) && !qobject_cast<QAbstractSpinBox*>(owner)) return false;
        if (combo && combo->view() && combo->view()->isVisible()) return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(owner, &tab);
        return true;
    }
};

EnterFilter* filter() {
    static EnterFilter* f = [] {
        auto* e = new EnterFilter;
        qApp->installEventFilter(e);
        return e;
    }();
    return f;
}

}  // namespace

void installEnterMovesFocus(QWidget* window) {
    EnterFilter* f = filter();
    f->windows.insert(window);
    QObject::connect(window, &QObject::destroyed, f, [f, window] { f->windows.remove(window); });
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace tessor
