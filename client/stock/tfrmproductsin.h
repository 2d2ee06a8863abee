#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// The three bills that move goods into or out of a storage without a trading partner.
enum class ProductBill {
    In,      // 物料入仓 (bill type 22): received into a storage for a receiving department
    Out,     // 物料出仓 (bill type 23): issued from a storage by an issuing department
    Income,  // 生产入仓单 (bill type 18): the products of a running produce order, delivered
             // by production from an issuing storage into a receiving storage
};

// One class serves the three bill forms and their query windows (TfrmProductsIn,
// TfrmProductsOut, TfrmProductsIncome and their TfrmQuery… variants).
class TfrmProductsIn : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmProductsIn(QWidget* owner, const QString& actionName, int moduleId, ProductBill kind,
                   BillVariant variant = BillVariant::Entry);

    LookupList QStorages, QDepartments;
    data::RecordSet QKeepers;        // storage keepers
    data::RecordSet QProduceOrders;  // product income: the orders offered (running ones in the bill form)
    data::RecordSet QProcesses;      // product income: the processes of the bill's produce order
    data::RecordSet QParts;          // product income: the components of the order's product
    ui::LookupCombo* produceCombo = nullptr;

    ProductBill kind() const { return kind_; }
    static BillDecl billDecl(ProductBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    void QMasterBeforePost() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    void declareHeader();
    // The process and component lists of the current bill, read again only when its
    // produce order or product changed since they were read.
    void syncLists();
    void produceChanged(data::RecordSet& rs);
    void productChosen(data::RecordSet& rs);

    ProductBill kind_;
    QVariant listedOrder_;    // the produce order QProcesses holds
    QVariant listedProduct_;  // the product QParts holds
    bool syncing_ = false;
};

}  // namespace tessor::client
