#pragma once

#include "client/frameworks/tfrmpaymentbase.h"

namespace tessor::client {

// The money bills of a partner.
enum class MoneyBill {
    Receipt,         // 收款单 (bill type 16) from a customer
    Payment,         // 付款单 (bill type 15) to a provider
    CustomerCharge,  // 客户费用单 (bill type 21)
    ProviderCharge,  // 供应商费用单 (bill type 20)
};

// One class serves the four money-bill forms and their query windows (TfrmPaymentCustomer,
// TfrmPaymentProvider, TfrmChargeCustomer, TfrmChargeProvider and their TfrmQuery…
// variants). The bill shows the partner's outstanding amount and usable deposit as they
// stood when the partner was chosen; what a confirmed bill does to the account is the
// database's.
class TfrmPaymentCustomer : public TfrmPaymentBase {
    Q_OBJECT
public:
    TfrmPaymentCustomer(QWidget* owner, const QString& actionName, int moduleId, MoneyBill kind,
                        BillVariant variant = BillVariant::Entry);

    LookupList QPartners, QCashiers;

    MoneyBill kind() const { return kind_; }
    bool customer() const { return kind_ == MoneyBill::Receipt || kind_ == MoneyBill::CustomerCharge; }
    bool payment() const { return kind_ == MoneyBill::Receipt || kind_ == MoneyBill::Payment; }
    QString partnerField() const;
    static SearchDecl searchDecl(MoneyBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    void QMasterBeforePost() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    void declareHeader();
    void partnerChosen(data::RecordSet& rs);
    void typeChosen();

    MoneyBill kind_;
};

}  // namespace tessor::client
