#pragma once

#include "client/frameworks/tfrmbillbase.h"

class QLineEdit;

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

class TfrmSelTakeMateriel;

// The conversion bill (生产转换单, bill type 19): at one process of a running produce
// order, the materiel consumed out of an issuing storage (QDetail), other costs (QCosts)
// and the products obtained into a receiving storage (QObtained), which the save values
// at one unit cost: the total cost over the quantity obtained. The query window
// (TfrmQueryCostConvert) is the same class opened as BillVariant::Query.
class TfrmCostConvert : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmCostConvert(QWidget* owner, const QString& actionName, int moduleId,
                    BillVariant variant = BillVariant::Entry);

    data::RecordSet QProduceOrders;  // running orders (every order in the query window)
    data::RecordSet QProcesses;      // the processes of the bill's produce order
    data::RecordSet QParts;          // the bill-of-materials parts of the header's product
    data::RecordSet QKeepers;        // storage keepers
    data::RecordSet QFees;           // the fees other costs are named by
    LookupList QStorages, QDepartments;
    data::RecordSet* QCosts = nullptr;
    data::RecordSet* QObtained = nullptr;
    ui::LookupCombo* produceCombo = nullptr;
    ui::LookupCombo* processCombo = nullptr;
    QLineEdit* edtTotalCost = nullptr;  // 总成本
    // 选择生产领料单: made by the first 引入, kept until the window closes.
    TfrmSelTakeMateriel* selTakeMateriel = nullptr;

    static BillDecl billDecl();
    // Materiel at the lines' prices plus the other costs.
    double totalCost() const;
    // 引入: the materiel issued to and returned from the bill's process, as ticked.
    void acImportExecute() override;

protected:
    void openLists() override;
    void QMasterBeforePost() override;
    void dsMasterStateChange() override;

private:
    void syncLists();
    void produceChanged(data::RecordSet& rs);
    void processChanged(data::RecordSet& rs);
    void productChosen(data::RecordSet& rs, bool proposeAlways);
    void checkQty(data::RecordSet& rs, const QVariant& qty);
    void showTotalCost();

    QVariant listedOrder_;    // the produce order QProcesses holds
    QVariant listedProduct_;  // the product QParts holds
};

}  // namespace tessor::client
