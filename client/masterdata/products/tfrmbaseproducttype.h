#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;

namespace tessor::client {

class TreeCodeBehaviour;

// "产品类型基础资料": the tree-coded catalogue of product types.
class TfrmBaseProductType : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseProductType(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    TreeCodeBehaviour* treeCode;
    QLineEdit* edCode;

protected:
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
