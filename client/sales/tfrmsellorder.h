#pragma once

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"

class QLineEdit;
class QPlainTextEdit;

namespace tessor::ui {
class DateEdit;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

// Sell orders (bill type 1). One class serves the five windows: the order window
// itself (Entry) and, by variant, 销售订单审核 (Review), 销售订单作废 (Cancel),
// 销售订单结单 (Finish) and 销售订单查询 (Query).
class TfrmSellOrder : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmSellOrder(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant = BillVariant::Entry);

    LookupList QCustomer, QSeller;
    ui::LookupCombo* customerCombo;
    ui::LookupCombo* sellerCombo;
    QLineEdit* contractEdit;
    QLineEdit* balanceEdit;
    QLineEdit* earnestEdit;
    ui::DateEdit* shipDateEdit;
    QPlainTextEdit* remarksEdit;

    static BillDecl billDecl();
    static SearchDecl searchDecl();
    // The printed order ("销 售 订 单") of the current order.
    std::unique_ptr<report::Report> orderReport();

    void pickCustomer();  // the customer combo's double-click

protected:
    void openLists() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;
};

// Confirmed contracts not yet made into orders, imported into a new order.
class TfrmImportSellOrder : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmImportSellOrder(TfrmBillBase* target);
    static ImportDecl importDecl();
};

}  // namespace tessor::client
