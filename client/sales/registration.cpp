/*
 * Registers the sales bill windows under their window names, each paired with the variant that
 * sets its mode: sell orders as entry, review, cancel, finish or query windows, and contracts as
 * entry or query windows.
 */
#include "client/sales/registration.h"

#include "client/frameworks/billwindows.h"
#include "client/sales/tfrmcontractmanage.h"
#include "client/sales/tfrmsellorder.h"

namespace tessor::client {

void registerSalesWindows() {
    registerBillWindow<TfrmSellOrder, BillVariant::Entry>("TfrmSellOrder");
    registerBillWindow<TfrmSellOrder, BillVariant::Review>("TfrmSellOrderSubmit");
    registerBillWindow<TfrmSellOrder, BillVariant::Cancel>("TfrmSellOrderCancel");
    registerBillWindow<TfrmSellOrder, BillVariant::Finish>("TfrmSellOrderFinish");
    registerBillWindow<TfrmSellOrder, BillVariant::Query>("TfrmQuerySellOrder");
    registerBillWindow<TfrmContractManage, BillVariant::Entry>("TfrmContractManage");
    registerBillWindow<TfrmContractManage, BillVariant::Query>("TfrmQueryContractManage");
}

}  // namespace tessor::client
