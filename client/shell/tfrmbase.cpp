/*
 * Provides the base dialog for the shell's windows. It deletes itself when closed, centres itself
 * on its first show, and calls forgetInstance once a close is accepted. One application-wide event
 * filter lets Enter move focus to the next control in forms whose keyPreview is on. TfrmMDIBase
 * skips the centring and lets Escape pass on.
 */
#include "client/shell/tfrmbase.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "client/shell/windows.h"
#include "widgets/enterfocus.h"

namespace tessor::client {

namespace {

// Key preview: Enter reaches the nearest TfrmBase before the focused control.
class EnterPreview : public QObject {
public:
    // The filter is installed on the whole application, so it sees each key event at every object
    // the event passes. It acts only where the object is the focused widget. Shift+Enter passes
    // through because only the keypad modifier is allowed. Returning true consumes the key, so the
    // control never sees it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* focused = qobject_cast<QWidget*>(watched);
        if (!focused || focused != QApplication::focusWidget()) return false;
        TfrmBase* form = nullptr;
        for (QWidget* w = focused; w && !form; w = w->parentWidget()) form = qobject_cast<TfrmBase*>(w);
        if (!form || !form->keyPreview() || !form->enterMovesFocus(focused)) return false;
        form->focusNextControl();
        return true;
    }
};

void installPreview() {
    // The function-local static creates and installs the filter once, however many windows open.
    static EnterPreview* preview = [] {
        auto* p = new EnterPreview;
        qApp->installEventFilter(p);
        return p;
    }();
    Q_UNUSED(preview);
}

}  // namespace

TfrmBase::TfrmBase(QWidget* owner, const QString& actionName, int moduleId)
    : QDialog(owner), moduleId_(moduleId), actionName_(actionName) {
    setAttribute(Qt::WA_DeleteOnClose);
    installPreview();
}

TfrmBase::~TfrmBase() {
    // The window's own members are gone by now but its controls live on until QWidget frees
    // them, and a focused editor finishes its editing as it goes: nothing may call back.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

// Example: the line edit inside a QSpinBox is judged as the spin box and moves focus. Controls
// inside an item view, controls marked with kKeepEnter, and a combo box whose popup is open keep
// their Enter. Only text and spin controls move focus.
bool TfrmBase::enterMovesFocus(QWidget* focused) const {
    QWidget* w = focused;
    // the line edit inside a combo box or spin box stands for its owner
    if (w->parentWidget() &&
        (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        w = w->parentWidget();
    if (w->property(kKeepEnter).toBool()) return false;
    for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return !(combo->view() && combo->view()->isVisible());
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

void TfrmBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // centred_ limits the centring to the first show, so a window shown again keeps the place it
    // was moved to. Embedded, non-top-level instances are never centred.
    if (!centred_ && isWindow()) {
        centred_ = true;
        centreOnScreen(this);
    }
}

void TfrmBase::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (event->isAccepted()) forgetInstance(this);
}

TfrmMDIBase::TfrmMDIBase(QWidget* owner, int moduleId) : TfrmBase(owner, QString(), moduleId) {}

// QWidget's handler is called directly, which skips both TfrmBase's centring and QDialog's own
// show handling.
void TfrmMDIBase::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

void TfrmMDIBase::keyPressEvent(QKeyEvent* event) {
    // Escape is ignored rather than passed to QDialog, where it would reject the form, so the key
    // goes on to the parent.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tessor::client
