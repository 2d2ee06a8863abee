#include "client/purchasing/registration.h"

#include "client/frameworks/billwindows.h"
#include "client/purchasing/tfrmpurchaseorder.h"
#include "client/purchasing/tfrmpurchaserequest.h"

namespace tessor::client {

void registerPurchasingWindows() {
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Entry>("TfrmPurchaseOrder");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Review>("TfrmPurchaseOrderSubmit");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Cancel>("TfrmPurchaseOrderCounteract");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Finish>("TfrmPurchaseOrderFinish");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Query>("TfrmQueryPurchaseOrder");
    registerBillWindow<TfrmPurchaseRequest, BillVariant::Entry>("TfrmPurchaseRequest");
    registerBillWindow<TfrmPurchaseRequest, BillVariant::Query>("TfrmQueryPurchaseRequest");
}

}  // namespace tessor::client
