#include "client/sales/registration.h"

#include "client/sales/tfrmcontractmanage.h"
#include "client/sales/tfrmsellorder.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {
// The state and query windows are the entry window opened in another variant.
template <class T, BillVariant V>
void registerVariant(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new T(owner, actionName, moduleId, V);
                        });
}
}  // namespace

void registerSalesWindows() {
    registerVariant<TfrmSellOrder, BillVariant::Entry>("TfrmSellOrder");
    registerVariant<TfrmSellOrder, BillVariant::Review>("TfrmSellOrderSubmit");
    registerVariant<TfrmSellOrder, BillVariant::Cancel>("TfrmSellOrderCancel");
    registerVariant<TfrmSellOrder, BillVariant::Finish>("TfrmSellOrderFinish");
    registerVariant<TfrmSellOrder, BillVariant::Query>("TfrmQuerySellOrder");
    registerVariant<TfrmContractManage, BillVariant::Entry>("TfrmContractManage");
    registerVariant<TfrmContractManage, BillVariant::Query>("TfrmQueryContractManage");
}

}  // namespace tessor::client
