#include "client/delivery/registration.h"

#include "client/delivery/tfrmbillsellout.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {
// The bill forms and their query windows are one class opened as another bill and variant.
template <SalesBill K, BillVariant V>
void registerSales(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmBillSellOut(owner, actionName, moduleId, K, V);
                        });
}
}  // namespace

void registerDeliveryWindows() {
    registerSales<SalesBill::SellOut, BillVariant::Entry>("TfrmBillSellOut");
    registerSales<SalesBill::SellOut, BillVariant::Query>("TfrmQueryBillSellOut");
    registerSales<SalesBill::SellBack, BillVariant::Entry>("TfrmBillSellBack");
    registerSales<SalesBill::SellBack, BillVariant::Query>("TfrmQueryBillSellBack");
    registerSales<SalesBill::CustomerOut, BillVariant::Entry>("TfrmCustomerOut");
    registerSales<SalesBill::CustomerOut, BillVariant::Query>("TfrmQueryCustomerOut");
    registerSales<SalesBill::CustomerBack, BillVariant::Entry>("TfrmCustomerBack");
    registerSales<SalesBill::CustomerBack, BillVariant::Query>("TfrmQueryCustomerBack");
}

}  // namespace tessor::client
