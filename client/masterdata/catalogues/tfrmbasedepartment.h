#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;

namespace tessor::client {

class TreeCodeBehaviour;

// Departments: a tree-coded catalogue (a child's code extends its parent's).
class TfrmBaseDepartment : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseDepartment(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    TreeCodeBehaviour* treeCode;
    QLineEdit* edCode;

protected:
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
