#pragma once

#include <QObject>
#include <QVariant>

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/production/tfrmproduceorder.h"

namespace tessor::client {

// What the flow cards and the quality records share: the product combo (double-click
// picks a product), the produce-order combo listing only the orders in production whose
// plan makes the bill's product (read again on drop-down once the product changed) and the
// bill's own order, and
// choosing an order carries its sell order and that order's customer into the bill.
class ProduceChoice : public QObject {
    Q_OBJECT
public:
    explicit ProduceChoice(TfrmBillBase* bill);

    data::RecordSet QProduceOrders;  // the orders that can take the bill's product
    data::RecordSet QOrderNOs;       // every produce order, for its number
    data::RecordSet QSellOrders;     // sell orders, for their numbers
    LookupList QCustomers;
    ListCombo* productCombo;
    ListCombo* produceCombo;

    // The header fields of the choice; each is placed by the bill (FieldDecl::at).
    FieldDecl product() const;
    FieldDecl productText(const char* name, const char* label, const char* column) const;
    FieldDecl produce() const;
    FieldDecl sellOrder() const;
    FieldDecl customer() const;
    FieldDecl produceNO() const;  // the order's number, shown only (printed)

    void open();  // the lists; from the bill's openLists()
    // The produce-order list for the current bill's product (read when the product changed).
    void syncOrders();

private:
    void orderChosen(data::RecordSet& rs);
    void showCurrent();

    TfrmBillBase* bill_;
    QVariant listedProduct_;  // the product QProduceOrders was read for
    QVariant listedOrder_;    // and the bill's order, listed whatever its state so that it shows
    bool listed_ = false;
};

// The filter dialog of the flow cards and the quality records ("质量检验单查询").
SearchDecl qualityCheckSearch();

}  // namespace tessor::client
