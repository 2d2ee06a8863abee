/*
 * Pairs the window names the page functions ask for with the classes that build them. The purchase
 * order class is registered in five variants and the purchase request class in two. The one
 * receipt and return class is registered eight times, once for each pairing of its four bill kinds
 * with Entry and Query. The two quote windows are registered last.
 */
#include "client/purchasing/registration.h"

#include "client/frameworks/billwindows.h"
#include "client/purchasing/tfrmpoincoming.h"
#include "client/purchasing/tfrmpurchaseorder.h"
#include "client/purchasing/tfrmpurchaserequest.h"
#include "client/purchasing/tfrmquote.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerPurchasingWindows() {
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Entry>("TfrmPurchaseOrder");
    // Review, Cancel and Finish reuse the order form. Its constructor picks the caption from the
    // variant, and the Finish variant also drops the price columns and hides the sum footer.
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Review>("TfrmPurchaseOrderSubmit");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Cancel>("TfrmPurchaseOrderCounteract");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Finish>("TfrmPurchaseOrderFinish");
    registerBillWindow<TfrmPurchaseOrder, BillVariant::Query>("TfrmQueryPurchaseOrder");
    registerBillWindow<TfrmPurchaseRequest, BillVariant::Entry>("TfrmPurchaseRequest");
    registerBillWindow<TfrmPurchaseRequest, BillVariant::Query>("TfrmQueryPurchaseRequest");
    // TfrmPOIncomingOrder takes the bill kind as an extra template argument ahead of the variant,
    // matching the kind and variant its constructor takes. That is how one class yields eight
    // windows.
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::POIncoming, BillVariant::Entry>("TfrmPOIncomingOrder");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::POIncoming, BillVariant::Query>("TfrmQueryPOIncomingOrder");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::POBack, BillVariant::Entry>("TfrmPOBack");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::POBack, BillVariant::Query>("TfrmQueryPOBack");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::ProviderIncoming, BillVariant::Entry>("TfrmProviderIncoming");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::ProviderIncoming, BillVariant::Query>(
        "TfrmQueryProviderIncoming");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::ProviderBack, BillVariant::Entry>("TfrmProviderBack");
    registerBillWindow<TfrmPOIncomingOrder, PurchaseBill::ProviderBack, BillVariant::Query>("TfrmQueryProviderBack");
    // The quote windows have no bill variant, so they go through the plain class registration.
    registerWindowClass<TfrmProductQuote>("TfrmProductQuote");
    registerWindowClass<TfrmProviderQuote>("TfrmProviderQuote");
}

}  // namespace tessor::client
