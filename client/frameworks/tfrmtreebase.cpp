#include "client/frameworks/tfrmtreebase.h"

namespace tessor::client {

TfrmTreeBase::TfrmTreeBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("DBTree类型窗体的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
}

}  // namespace tessor::client
