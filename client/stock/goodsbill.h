#pragma once

#include <QPair>

#include "client/frameworks/billform.h"
#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

// What a bill that takes a partner's goods into or out of a storage declares: the
// deliveries and returns of customers and the receipts and returns of providers.
struct GoodsBillDecl {
    BillDecl bill;
    QString storageField;  // the storage the goods leave or enter
    QString partnerField;  // the customer or provider, named alike in the bill and its order
    // Goods that leave are checked against stock on hand (a warning) and want the storage
    // before the first line (`noStorage`).
    bool goodsLeave = false;
    QString noStorage;

    // Made against an open order of the partner; an empty orderField: a direct bill.
    QString orderField;
    QString linkField;  // the line's link to the order line, kept by the database (direct bills too)
    QString openOrdersSql, allOrdersSql;  // fID, fNO, the partner; the query window names closed orders too
    // The order's products, by the parameter named as orderField: fID (product), fCode,
    // fName, fColor, fSpec, fQty, fUnitPrice and what the defaults below read.
    QString orderProductsSql;
    QString productCodeCaption = QStringLiteral("编码");  // in the product drop-down
    QList<QPair<QString, QString>> orderDefaults;  // line field <- order product column, on choosing a product
    QString notOnOrder;   // the refusal of a product the order lacks
    QString orderLocked;  // the refusal of another order under lines
    QString orderMissing;  // the refusal of an order not open; empty: the drop-down offers open ones only
};

// The printed form of a goods bill: the order (on bills made against one), the partner,
// the confirmation date, the storage and the lines with their ordered quantity.
struct GoodsForm {
    QString title;
    QString orderLabel, orderField;  // empty on direct bills
    QString partnerCodeLabel;        // direct bills: the code on its own, the name after it
    QString partnerNameLabel, partnerCodeField, partnerNameField;
    QString dateLabel, storageLabel, storageField;
    QString orderQtyField;           // empty: no ordered quantity
    QString qtyCaption;
    QString personLabel, personField;
};

// The bill framework for goods bills: the order drop-down and the order's product list
// (following the browsed bill's order), choosing an order (its partner copied, refused
// under lines), choosing a product (on the order, defaults from its line), the stock
// warning of goods that leave, the storage keepers. Windows declare header, lines,
// import and report.
class TfrmGoodsBillBase : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmGoodsBillBase(QWidget* owner, const QString& actionName, int moduleId, GoodsBillDecl decl,
                      BillVariant variant);

    LookupList QStorages, QKeepers;
    data::RecordSet QOrders;         // order-based: the open orders (every order in the query window)
    data::RecordSet QOrderProducts;  // order-based: the products of the bill's order

    bool orderBased() const { return !decl_.orderField.isEmpty(); }
    const GoodsBillDecl& goodsDecl() const { return decl_; }

protected:
    void openLists() override;

    // The order field with its drop-down over QOrders, the number headed `caption`.
    FieldDecl orderDecl(const QString& editLabel, const QString& caption);
    // The keeper drop-down, which may be cleared.
    ui::LookupSpec keeperLookup();
    // The storage drop-down, its columns headed as given.
    ui::LookupSpec storageLookup(const QString& nameCaption, const QString& codeCaption);
    std::unique_ptr<report::Report> goodsFormReport(const GoodsForm& f);
    // Declares the lines after the product key and the link to the order line, then
    // hangs the order, product and stock rules on header and lines (the header first).
    void declareGoodsLines(QList<FieldDecl> fields);

private:
    void orderChosen(data::RecordSet& rs);
    void productChosen(data::RecordSet& rs);
    // The order's product list follows the current bill's order.
    void syncOrderProducts();

    GoodsBillDecl decl_;
    QVariant listedOrder_;
    bool syncing_ = false;
};

}  // namespace tessor::client
