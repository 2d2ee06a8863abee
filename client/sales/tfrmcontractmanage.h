#pragma once

#include "client/frameworks/tfrmbillbase.h"

class QTabWidget;

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// Sales contracts (bill type 7): terms, a product table and a size-ratio sheet. The
// contract window (Entry) makes, confirms and voids them; its Query variant is
// 合同查询 for confirmed and voided contracts.
class TfrmContractManage : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmContractManage(QWidget* owner, const QString& actionName, int moduleId,
                       BillVariant variant = BillVariant::Entry);

    LookupList QCustomer;
    ui::LookupCombo* customerCombo;
    QTabWidget* pages;

    static BillDecl billDecl();
    static SearchDecl searchDecl();
    // The three printed documents of the current contract: the contract, attachment 1
    // (the products with the total in Chinese capitals) and attachment 2 (size ratios).
    std::unique_ptr<report::Report> contractReport();
    std::unique_ptr<report::Report> attachment1();
    std::unique_ptr<report::Report> attachment2();

    void pickCustomer();

protected:
    void openLists() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
};

}  // namespace tessor::client
