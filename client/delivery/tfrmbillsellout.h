#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

// The four bills that take goods to customers and back.
enum class SalesBill {
    SellOut,       // 销售出仓单 (bill type 2) against an open sell order
    SellBack,      // 销售退货单 (bill type 3) against an open sell order
    CustomerOut,   // 客户直接出仓单 (bill type 2) for a customer, without an order
    CustomerBack,  // 客户直接退货单 (bill type 3) for a customer, without an order
};

// One class serves the four bill forms and their query windows (TfrmBillSellOut,
// TfrmBillSellBack, TfrmCustomerOut, TfrmCustomerBack and their TfrmQuery… variants).
// The bill shows the customer's receivable and usable balance as they stood when the
// customer was set; what a confirmed bill does to stock, the order and the account is
// the database's.
class TfrmBillSellOut : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmBillSellOut(QWidget* owner, const QString& actionName, int moduleId, SalesBill kind,
                    BillVariant variant = BillVariant::Entry);

    LookupList QCustomers, QStorages;
    data::RecordSet QKeepers;         // storage keepers
    data::RecordSet QOrders;          // order-based: the open orders (every order in the query window)
    data::RecordSet QOrderProducts;   // order-based: the products of the bill's order

    SalesBill kind() const { return kind_; }
    bool orderBased() const { return kind_ == SalesBill::SellOut || kind_ == SalesBill::SellBack; }
    bool delivery() const { return kind_ == SalesBill::SellOut || kind_ == SalesBill::CustomerOut; }
    static BillDecl billDecl(SalesBill kind);
    static SearchDecl searchDecl(SalesBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;

private:
    void declareHeader();
    void orderChosen(data::RecordSet& rs);
    void customerChosen(data::RecordSet& rs);
    void productChosen(data::RecordSet& rs);
    // The order's product list follows the current bill's order.
    void syncOrderProducts();

    SalesBill kind_;
    QVariant listedOrder_;
    bool syncing_ = false;
};

}  // namespace tessor::client
