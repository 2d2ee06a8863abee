/*
 * Registers eight window names for the sales delivery and return bills. Each of the four sales
 * bill kinds gets an entry name and a query name, and all eight build a TfrmBillSellOut with that
 * kind and variant.
 */
#include "client/delivery/registration.h"

#include "client/delivery/tfrmbillsellout.h"
#include "client/frameworks/billwindows.h"

namespace tessor::client {

void registerDeliveryWindows() {
    registerBillWindow<TfrmBillSellOut, SalesBill::SellOut, BillVariant::Entry>("TfrmBillSellOut");
    registerBillWindow<TfrmBillSellOut, SalesBill::SellOut, BillVariant::Query>("TfrmQueryBillSellOut");
    registerBillWindow<TfrmBillSellOut, SalesBill::SellBack, BillVariant::Entry>("TfrmBillSellBack");
    registerBillWindow<TfrmBillSellOut, SalesBill::SellBack, BillVariant::Query>("TfrmQueryBillSellBack");
    registerBillWindow<TfrmBillSellOut, SalesBill::CustomerOut, BillVariant::Entry>("TfrmCustomerOut");
    registerBillWindow<TfrmBillSellOut, SalesBill::CustomerOut, BillVariant::Query>("TfrmQueryCustomerOut");
    registerBillWindow<TfrmBillSellOut, SalesBill::CustomerBack, BillVariant::Entry>("TfrmCustomerBack");
    registerBillWindow<TfrmBillSellOut, SalesBill::CustomerBack, BillVariant::Query>("TfrmQueryCustomerBack");
}

}  // namespace tessor::client
