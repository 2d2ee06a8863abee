#pragma once

#include "client/frameworks/tfrminfobase.h"

class QAction;

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

class TfrmFactoryDateAdd;

// The factory calendar: one row per working day. Setting a day fills its year, month,
// accounting year and month and the default times; a day already there is refused.
// "批量编辑" edits whole periods and years through the batch dialog.
class TfrmBaseFactoryDate : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseFactoryDate(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    ui::DataGrid* grid = nullptr;
    ui::DateEdit* dtDay = nullptr;
    QAction* acBatchAdd = nullptr;  // "批增", its button "批量编辑"
    TfrmFactoryDateAdd* frmFactoryDateAdd = nullptr;

    // Shows the batch dialog; after OK the list is read again.
    void acBatchAddExecute();

protected:
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
};

}  // namespace tessor::client
