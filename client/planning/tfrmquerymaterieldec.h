#pragma once

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "client/lookups/lookups.h"
#include "dataset/recordset.h"

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// "物料需求查询": the live produce orders with their material and planning progress, the
// material list of the selected one, and its confirmation (审核) or unconfirmation (弃审).
class TfrmQueryMaterielDec : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmQueryMaterielDec(QWidget* owner, const QString& actionName, int moduleId);

    void acSubmitExecute();  // "审核" / "弃审" of the selected order's list

    data::RecordSet& orders() { return orders_; }
    data::RecordSet& materials() { return materials_; }
    ui::DataGrid* orderGrid() const { return orderGrid_; }
    QAction* action(const QString& name) const { return core_->action(name); }

    // The text shown for a progress flag's value; empty for any other value.
    static QString materialProgress(const QVariant& flag);
    static QString planningProgress(const QVariant& flag);

private:
    void updateActions();

    RecordCore* core_ = nullptr;
    LookupList products_{Lookup::Products};
    data::RecordSet orders_;
    data::RecordSet materials_;
    ui::DataGrid* orderGrid_;
    ui::DataGrid* materialGrid_;
};

}  // namespace tessor::client
