#pragma once

#include "client/stock/goodsbill.h"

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
class TfrmBillSellOut : public TfrmGoodsBillBase {
    Q_OBJECT
public:
    TfrmBillSellOut(QWidget* owner, const QString& actionName, int moduleId, SalesBill kind,
                    BillVariant variant = BillVariant::Entry);

    LookupList QCustomers;

    SalesBill kind() const { return kind_; }
    bool delivery() const { return kind_ == SalesBill::SellOut || kind_ == SalesBill::CustomerOut; }
    static GoodsBillDecl goodsDeclOf(SalesBill kind);
    static SearchDecl searchDecl(SalesBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;

private:
    void declareHeader();
    void customerChosen(data::RecordSet& rs);

    SalesBill kind_;
};

}  // namespace tessor::client
