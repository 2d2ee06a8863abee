#pragma once

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"

class QRadioButton;

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// Purchase orders (bill type 4), the twin of the sell order. One class serves the five
// windows: the order window (Entry) and, by variant, 采购订单审核 (Review), 采购订单作废
// (Cancel), 采购订单结单 (Finish) and 采购订单查询 (Query).
class TfrmPurchaseOrder : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmPurchaseOrder(QWidget* owner, const QString& actionName, int moduleId,
                      BillVariant variant = BillVariant::Entry);

    LookupList QProvider, QBuyer;
    ui::LookupCombo* providerCombo;

    static BillDecl billDecl();
    static SearchDecl searchDecl();
    // The printed order ("采 购 订 单") of the current order.
    std::unique_ptr<report::Report> orderReport();

protected:
    void openLists() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;
};

// 采购计划: the materials of the confirmed purchase requests, one row each (vPurchasePlanning);
// the ticked rows, with the quantities proposed or typed, become lines of a new order.
// The other source, "请购单", is one confirmed request at a time, all its lines copied.
class TfrmPurchasePlan : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmPurchasePlan(TfrmBillBase* target);
    static ImportDecl importDecl();
    static ImportDecl requestDecl();

    QRadioButton* rbSummary = nullptr;   // 请购汇总表 (the default)
    QRadioButton* rbRequests = nullptr;  // 请购单
    TfrmImportBase* requests = nullptr;  // the 请购单 panel

    bool importExecute() override;
    void reopen() override;

protected:
    void updateActions() override;
};

}  // namespace tessor::client
