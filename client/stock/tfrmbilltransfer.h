#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

// The two bills that move goods between two storages.
enum class StockMoveBill {
    Transfer,    // 移仓单 (bill type 8): one list, out of one storage into another
    Transition,  // 形态转换单 (bill type 13): the upper list goes out, the lower list comes in
};

// One class serves the transfer and transition forms and their query windows
// (TfrmBillTransfer, TfrmBillTransition, TfrmQueryBillTransfer, TfrmQueryBillTransition).
class TfrmBillTransfer : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmBillTransfer(QWidget* owner, const QString& actionName, int moduleId, StockMoveBill kind,
                     BillVariant variant = BillVariant::Entry);

    LookupList QStorages;
    data::RecordSet QKeepers;  // storage keepers
    // The transition's upper list (what is converted); the lower one is QDetail.
    data::RecordSet* QDetailS = nullptr;

    StockMoveBill kind() const { return kind_; }
    static BillDecl billDecl(StockMoveBill kind);

protected:
    void openLists() override;
    void QMasterBeforePost() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    void productRules(data::RecordSet& lines);
    void checkQty(data::RecordSet& rs, const QVariant& qty);

    StockMoveBill kind_;
};

}  // namespace tessor::client
