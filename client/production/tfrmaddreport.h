#pragma once

#include <QVariant>

#include "client/frameworks/recordcore.h"
#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "report/document.h"

class QAction;
class QToolBar;

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// 生产数据上报（日报）: the production reported for one working day, a row per product,
// produce order and process with the quantity and hours; each row written at once.
class TfrmAddReport : public TfrmBase {
    Q_OBJECT
public:
    TfrmAddReport(QWidget* owner, const QString& actionName, int moduleId);

    data::RecordSet QReport;       // the chosen day's rows
    LookupList QProducts;
    data::RecordSet QOrdersAll;    // every produce order, for the numbers shown
    data::RecordSet QOrders;       // running orders with a process making the row's product
    data::RecordSet QProcessesAll; // every process, for the names shown
    data::RecordSet QProcesses;    // the processes of the row's produce order
    bool CanInsert = false, CanEdit = false, CanDelete = false, CanPrint = false;
    QToolBar* ToolBar = nullptr;
    QAction *acNew, *acModify, *acDelete, *acFirst, *acPrior, *acNext, *acLast, *acSave, *acCancel, *acPrint,
        *acExit;
    ui::DateEdit* dtpDate = nullptr;
    ui::DataGrid* grid = nullptr;

    void setDay(const QDate& day);  // reads that day's rows
    void acNewExecute();
    void acModifyExecute();
    bool acSaveExecute();
    void acCancelExecute();
    void acDeleteExecute();
    report::Document renderReport();
    void acPrintExecute();  // straight to the printer

private:
    void updateActions();
    void syncLists();

    RecordCore* core_ = nullptr;
    QVariant listedProduct_, listedOrder_;
    bool listed_ = false;
};

}  // namespace tessor::client
