#pragma once

#include <QSet>
#include <QVariant>

#include <functional>

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

// The four windows of produce orders: the order window itself, 启动生产, 完成生产 and
// 生产单查询. One class serves them all, told apart by the kind they are opened as.
enum class ProduceWindow {
    Order,   // TfrmProduceOrder: make, edit, confirm, void and generate from sell orders
    Begin,   // TfrmProduceOrderBegin: start and complete confirmed orders
    Finish,  // TfrmProduceOrderFinish: complete started orders
    Query,   // TfrmQueryProduceOrder: confirmed orders, confirm back or void
};

// A lookup combo whose list is brought up to date as it drops down.
class ListCombo : public ui::LookupCombo {
    Q_OBJECT
public:
    using ui::LookupCombo::LookupCombo;
    std::function<void()> beforePopup;
    void showPopup() override;
};

// Produce orders (bill type 14): a header only, voided, started and completed; made
// by hand or one per line of a sell order.
class TfrmProduceOrder : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmProduceOrder(QWidget* owner, const QString& actionName, int moduleId,
                     ProduceWindow kind = ProduceWindow::Order);

    data::RecordSet QSellOrders;  // the sell orders in progress
    data::RecordSet QSOProducts;  // the products of the bill's sell order, with their line quantities
    ListCombo* sellOrderCombo;
    ListCombo* productCombo;

    ProduceWindow kind() const { return kind_; }
    static BillDecl billDecl();
    static SearchDecl searchDecl();
    // The product combo's list for the current bill: all products without a sell order,
    // else that order's products (read again when the bill's order changed).
    void syncProductList();
    // Both combos' lists for the current bill (skipped while orders are generated).
    void syncLists();

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    void dsMasterStateChange() override;
    TfrmImportBase* createImport() override;

private:
    void syncSellOrders();
    ui::LookupSpec productSpec(data::RecordSet* list);
    void productChanged(data::RecordSet& rs);

    ProduceWindow kind_;
    QVariant listedOrder_;  // the sell order QSOProducts holds, null: none read
    QVariant missedOrder_;  // a sell order last looked for in vain in QSellOrders
};

// Generates produce orders from the lines of an open sell order, one per line.
class TfrmImportProduceOrder : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmImportProduceOrder(TfrmBillBase* target);
    // `self` asks about the lines whose product has a live produce order of the sell order.
    static ImportDecl importDecl(TfrmImportProduceOrder* self = nullptr);
    bool importExecute() override;

private:
    ImportStep checkLine(const ImportSource& src);

    QSet<int> live_;    // products of the sell order with a live produce order
    bool liveRead_ = false;
    QVariant pending_;  // the product of the order made last, saved when the next one is made
};

}  // namespace tessor::client
