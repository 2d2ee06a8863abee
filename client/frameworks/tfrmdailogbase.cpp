/*
 * Gives modal dialogs their Enter handling, size and placement. The first time the dialog becomes
 * visible, each default push button belonging to the dialog's own window is passed to
 * setEnterButton. After that, enterMovesFocus lets Enter in the last single-line input reach that
 * button instead of moving focus. Each show locks the dialog to its layout's size and centres it
 * on the owner's window.
 */
#include "client/frameworks/tfrmdailogbase.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/enterfocus.h"

namespace tessor::client {

TfrmDailogBase::TfrmDailogBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("所有对话框的基类"));
    setModal(true);
}

void TfrmDailogBase::setVisible(bool visible) {
    // before the dialog makes its first auto-default button the default on showing
    if (visible && !shown_) {
        // shown_ makes the button scan run only on the first show; hiding and showing again keeps
        // the Enter button already chosen.
        shown_ = true;
        const auto buttons = findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->isDefault() && b->window() == this) setEnterButton(b);
    }
    TfrmBase::setVisible(visible);
}

bool TfrmDailogBase::enterMovesFocus(QWidget* focused) const {
    if (!TfrmBase::enterMovesFocus(focused)) return false;
    QWidget* w = focused;
    // The focused widget may be the line edit inside an editable combo box or a spin box; stepping
    // up to that control lets isLastInput compare the widget the form actually lays out.
    if (w->parentWidget() &&
        (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        w = w->parentWidget();
    const bool oneLine = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
    // the Enter reaches the dialog, which presses its default button, the OK button
    return !(oneLine && enterButton(const_cast<TfrmDailogBase*>(this)) && isLastInput(w));
}

void TfrmDailogBase::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // SetFixedSize holds the dialog at its layout's size hint on every show, so it cannot be
    // resized by hand.
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        // The dialog is centred on the owner's top-level window, not on the owner widget itself.
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace tessor::client
