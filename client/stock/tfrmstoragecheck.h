#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

// The stocktake bill (盘点单, bill type 9) and its query window (TfrmStorageCheck,
// TfrmQueryStorageCheck). Its lines carry the book quantity, the counted quantity and
// the difference; they are typed (the book quantity then is the current stock) or
// imported from the freeze rows of the bill's storage (the frozen book quantity).
// Confirming it settles the stock once; it is neither un-confirmed nor counteracted.
class TfrmStorageCheck : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmStorageCheck(QWidget* owner, const QString& actionName, int moduleId,
                     BillVariant variant = BillVariant::Entry);

    LookupList QStorages;
    data::RecordSet QKeepers;  // storage keepers

    static BillDecl billDecl();
    // 引入: replaces the lines by the freeze rows of the bill's storage.
    void acImportExecute() override;  // 引入 reads the freeze rows itself, with no import window

protected:
    void openLists() override;
    void dsMasterStateChange() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    void productChosen(data::RecordSet& rs);
};

}  // namespace tessor::client
