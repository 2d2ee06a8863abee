#pragma once

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "client/lookups/lookups.h"
#include "dataset/recordset.h"

namespace tessor::ui {
class DataGrid;
class DataTree;
}  // namespace tessor::ui

namespace tessor::client {

// "生产计划查询": the produce orders that have a plan, the plan of the chosen one as a
// tree grid of sections, processes and cells, and confirming (审核) or confirming back.
class TfrmQueryMps : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmQueryMps(QWidget* owner, const QString& actionName, int moduleId);

    // fMpsState as the list shows it: "未审核", "已审核", "已启动生产"; empty otherwise.
    static QString stateText(const QVariant& state);

    void acConfirmExecute();  // "审核" / "弃审"

    data::RecordSet& plans() { return plans_; }
    data::RecordSet& planRows() { return rows_; }
    ui::DataTree* tree() const { return tree_; }
    QAction* action(const QString& name) const { return core_->action(name); }

private:
    void moved();
    void updateActions();

    RecordCore* core_ = nullptr;
    bool canConfirm_ = false;
    LookupList products_{Lookup::Products};
    LookupList departments_{Lookup::DepartmentNames};
    data::RecordSet centers_;
    data::RecordSet plans_;  // vProduceMPS
    data::RecordSet rows_;   // pGetdxtvMps of the current plan
    ui::DataGrid* grid_;
    ui::DataTree* tree_;
};

}  // namespace tessor::client
