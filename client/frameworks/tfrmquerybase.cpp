/*
 * Gives every query window its caption and minimize/maximize buttons; everything else comes from
 * TfrmBase.
 */
#include "client/frameworks/tfrmquerybase.h"

namespace tessor::client {

TfrmQueryBase::TfrmQueryBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("所有查询窗体的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
}

}  // namespace tessor::client
