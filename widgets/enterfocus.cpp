/*
 * Makes Enter in a one-line input act like Tab, or press a marked OK button when only buttons
 * follow. One application-wide event filter, made and installed on first use, sees key presses and
 * acts only for windows in its set. Each window leaves the set when it is destroyed. enterButton()
 * and isLastInput() decide between pressing the button and moving on.
 */
#include "widgets/enterfocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QAbstractItemView>
#include <QSet>
#include <QToolButton>

namespace tessor {

namespace {

class EnterFilter : public QObject {
public:
    QSet<QWidget*> windows;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Any modifier other than the keypad flag, such as Shift or Ctrl, lets Enter through
        // untouched.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Only the event aimed at the focus widget is handled, not copies passed on to its
        // parents.
        if (!w || w != QApplication::focusWidget()) return false;
        // the line edit inside a spin box or combo box has the focus
        QWidget* owner = w;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            owner = w->parentWidget();
        if (!windows.contains(owner->window()) || owner->property(kKeepEnter).toBool()) return false;
        auto* combo = qobject_cast<QComboBox*>(owner);
        if (!combo && !qobject_cast<QLineEdit*>(owner) && !qobject_cast<QAbstractSpinBox*>(owner)) return false;
        // While a combo's list is open, Enter belongs to the list's choice.
        if (combo && combo->view() && combo->view()->isVisible()) return false;
        if (QPushButton* ok = enterButton(owner->window()); ok && isLastInput(owner)) {
            ok->click();
            return true;
        }
        // A Tab sent to the control moves the focus the way the user's Tab would, and returning
        // true keeps Enter from the control.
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
    // The window pointer is kept only to erase it from the set and is never dereferenced.
    QObject::connect(window, &QObject::destroyed, f, [f, window] { f->windows.remove(window); });
}

void setEnterButton(QPushButton* button) {
    button->setProperty(kEnterButton, true);
    button->setDefault(true);
}

QPushButton* enterButton(QWidget* window) {
    // findChildren also returns buttons of nested windows, so the window check keeps only this
    // window's own buttons.
    const auto buttons = window->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->property(kEnterButton).toBool() && b->window() == window && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

bool isLastInput(QWidget* control) {
    QWidget* window = control->window();
    // The walk stops when the focus chain wraps back to the control or reaches the window itself.
    for (QWidget* w = control->nextInFocusChain(); w && w != control && w != window; w = w->nextInFocusChain()) {
        // what Tab would skip, and the control's own parts (a combo box's line edit)
        if (w->window() != window || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(window) || w->focusProxy() || control->isAncestorOf(w))
            continue;
        // The first real tab stop that is neither a push nor a tool button means more input
        // follows.
        if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QToolButton*>(w)) return false;
    }
    return true;
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // The frame, title bar included, is centred in the available area of the screen.
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace tessor
