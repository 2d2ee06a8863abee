#include "client/frameworks/tfrmdailogbase.h"

#include <QLayout>

namespace tessor::client {

TfrmDailogBase::TfrmDailogBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("所有对话框的基类"));
    setModal(true);
}

void TfrmDailogBase::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace tessor::client
