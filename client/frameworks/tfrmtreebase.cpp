#include "client/frameworks/tfrmtreebase.h"

#include <QCloseEvent>

#include "client/frameworks/recordcore.h"

namespace tessor::client {

TfrmTreeBase::TfrmTreeBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("DBTree类型窗体的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
}

QAction* TfrmTreeBase::action(const QString& name) const { return core_->action(name); }

void TfrmTreeBase::closeEvent(QCloseEvent* event) {
    if (core_ && !core_->allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
    if (core_) core_->closeEnded();
}

void TfrmTreeBase::reject() {
    if (core_ && !core_->allowClose()) return;
    TfrmBase::reject();
    if (core_) core_->closeEnded();
}

}  // namespace tessor::client
