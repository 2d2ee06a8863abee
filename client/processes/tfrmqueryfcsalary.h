#pragma once

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "dataset/recordset.h"

namespace tessor::ui {
class DataGrid;
class DataTree;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// "生产员工工作量": hours and quantities of the production records in a period, per
// employee and cell, for the employees of the department chosen in a tree (its
// sub-departments included; "全部" for everyone).
class TfrmQueryFCSalary : public TfrmQueryBase {
    Q_OBJECT
public:
    TfrmQueryFCSalary(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QDept;   // "全部" (fID 0), then the departments
    data::RecordSet QQuery;  // fWorkerID, fCellID, fCode, fName, fCellName, sumTime, sumQty
    ui::DataTree* tree;
    ui::DateEdit* edBegin;
    ui::DateEdit* edEnd;
    ui::DataGrid* grid;

    QAction* action(const QString& name) const { return core_->action(name); }
    // Reads the workload again for the dates and department shown.
    void reload();

private:
    RecordCore* core_;
};

}  // namespace tessor::client
