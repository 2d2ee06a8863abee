/*
 * Declares the tree-coded area catalogue window, whose tree behaviour and code editor are public
 * members set by its constructor.
 */
#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;

namespace tessor::client {

class TreeCodeBehaviour;

// "地区基础资料": the tree-coded catalogue of areas.
class TfrmBaseArea : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseArea(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    TreeCodeBehaviour* treeCode;
    QLineEdit* edCode;

protected:
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
