#include "client/purchasing/registration.h"

#include "client/frameworks/billwindows.h"
#include "client/purchasing/tfrmpurchaseorder.h"

namespace tessor::client {

void registerPurchasingWindows() {
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Entry>("TfrmPurchaseOrder");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Review>("TfrmPurchaseOrderSubmit");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Cancel>("TfrmPurchaseOrderCounteract");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Finish>("TfrmPurchaseOrderFinish");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Query>("TfrmQueryPurchaseOrder");
}

}  // namespace tessor::client
