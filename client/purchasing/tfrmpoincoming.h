#pragma once

#include "client/stock/goodsbill.h"

namespace tessor::client {

// The four bills that bring bought goods in and send them back.
enum class PurchaseBill {
    POIncoming,        // 采购入仓单 (bill type 5) against an open purchase order
    POBack,            // 采购退货单 (bill type 6) against an open purchase order
    ProviderIncoming,  // 供应商直接入仓单 (bill type 5) from a provider, without an order
    ProviderBack,      // 供应商直接退货单 (bill type 6) to a provider, without an order
};

// One class serves the four bill forms and their query windows (TfrmPOIncomingOrder,
// TfrmPOBack, TfrmProviderIncoming, TfrmProviderBack and their TfrmQuery… variants).
// What a confirmed bill does to stock, the order and the provider's account is the
// database's; the bill shows no balance.
class TfrmPOIncomingOrder : public TfrmGoodsBillBase {
    Q_OBJECT
public:
    TfrmPOIncomingOrder(QWidget* owner, const QString& actionName, int moduleId, PurchaseBill kind,
                        BillVariant variant = BillVariant::Entry);

    LookupList QProviders;

    PurchaseBill kind() const { return kind_; }
    bool receipt() const { return kind_ == PurchaseBill::POIncoming || kind_ == PurchaseBill::ProviderIncoming; }
    static GoodsBillDecl goodsDeclOf(PurchaseBill kind);
    static SearchDecl searchDecl(PurchaseBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;

private:
    void declareHeader();

    PurchaseBill kind_;
};

}  // namespace tessor::client
