#pragma once

#include "client/frameworks/tfrmbaseinfoquerybase.h"

namespace tessor::ui {
class DataGrid;
class DataTree;
}  // namespace tessor::ui

namespace tessor::client {

// The employees of the department focused in a department tree, sub-departments
// included ("员工资料查询(分部门)").
class TfrmQueryPurchaser : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    TfrmQueryPurchaser(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QDept;
    data::RecordSet QEType;
    ui::DataTree* tree;
    ui::DataGrid* grid;

protected:
    void beforePrint() override;

private:
    void showDepartment();
};

// The employees of the employee type chosen in a list ("员工资料查询(分类别)").
class TfrmQuerySeller : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    TfrmQuerySeller(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QDept;
    data::RecordSet QEType;
    ui::DataGrid* types;
    ui::DataGrid* grid;

protected:
    void beforePrint() override;
};

}  // namespace tessor::client
