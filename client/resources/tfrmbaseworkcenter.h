#pragma once

#include "client/frameworks/tfrminfobase.h"
#include "dataset/recordset.h"

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class SubList;

// "工作中心维护": the work centers, typed in place in their list, and beside them the
// resources of the selected work center and the capacities of the selected resource,
// each list with buttons of its own.
class TfrmBaseWorkCenter : public TfrmBaseInfoBase {
    Q_OBJECT

public:
    TfrmBaseWorkCenter(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    SubList* resources() const { return tools_; }
    SubList* capacities() const { return caps_; }
    ui::DataGrid* list() const { return list_; }
    data::RecordSet& conditions() { return conditions_; }
    // What a double click on the condition combo opens: the condition window, modal;
    // the condition list is read again when it closes.
    void editConditions();

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void checkResource(data::RecordSet& rs);
    void checkCapacity(data::RecordSet& rs);
    void updatePanels();

    ui::DataGrid* list_ = nullptr;
    SubList* tools_ = nullptr;
    SubList* caps_ = nullptr;
    data::RecordSet conditions_;
};

// "工作中心能力条件": the capability conditions the capacities are kept for.
class TfrmBaseCapCondition : public TfrmBaseInfoBase {
    Q_OBJECT

public:
    TfrmBaseCapCondition(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
