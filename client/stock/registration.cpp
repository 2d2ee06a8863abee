#include "client/stock/registration.h"

#include "client/shell/windowregistry.h"
#include "client/stock/tfrmbilltransfer.h"
#include "client/stock/tfrmproductsin.h"
#include "client/stock/tfrmquerystorage.h"
#include "client/stock/tfrmquerystorageio.h"
#include "client/stock/tfrmstoragecheck.h"
#include "client/stock/tfrmstoragefrost.h"
#include "client/stock/tfrmstoragegather.h"
#include "client/stock/tfrmtakemateriel.h"

namespace tessor::client {

namespace {
// The bill forms and their query windows are one class opened as another bill and variant.
template <MaterielBill K, BillVariant V>
void registerMateriel(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmTakeMateriel(owner, actionName, moduleId, K, V);
                        });
}
template <StockMoveBill K, BillVariant V>
void registerMove(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmBillTransfer(owner, actionName, moduleId, K, V);
                        });
}
template <ProductBill K, BillVariant V>
void registerProducts(const char* className) {
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmProductsIn(owner, actionName, moduleId, K, V);
                        });
}
}  // namespace

void registerStockWindows() {
    registerMateriel<MaterielBill::Issue, BillVariant::Entry>("TfrmTakeMateriel");
    registerMateriel<MaterielBill::Issue, BillVariant::Query>("TfrmQueryTakeMateriel");
    registerMateriel<MaterielBill::Supply, BillVariant::Entry>("TfrmSupplyTakeMateriel");
    registerMateriel<MaterielBill::Supply, BillVariant::Query>("TfrmQuerySupplyTakeMateriel");
    registerMateriel<MaterielBill::Return, BillVariant::Entry>("TfrmReturnMateriel");
    registerMateriel<MaterielBill::Return, BillVariant::Query>("TfrmQueryReturnMateriel");
    registerMove<StockMoveBill::Transfer, BillVariant::Entry>("TfrmBillTransfer");
    registerMove<StockMoveBill::Transfer, BillVariant::Query>("TfrmQueryBillTransfer");
    registerMove<StockMoveBill::Transition, BillVariant::Entry>("TfrmBillTransition");
    registerMove<StockMoveBill::Transition, BillVariant::Query>("TfrmQueryBillTransition");
    registerProducts<ProductBill::In, BillVariant::Entry>("TfrmProductsIn");
    registerProducts<ProductBill::In, BillVariant::Query>("TfrmQueryProductsIn");
    registerProducts<ProductBill::Out, BillVariant::Entry>("TfrmProductsOut");
    registerProducts<ProductBill::Out, BillVariant::Query>("TfrmQueryProductsOut");
    registerProducts<ProductBill::Income, BillVariant::Entry>("TfrmProductsIncome");
    registerProducts<ProductBill::Income, BillVariant::Query>("TfrmQueryProductsIncome");
    registerWindowClass<TfrmQueryStorageTotal>("TfrmQueryStorageTotal");
    registerWindowClass<TfrmQueryStore>("TfrmQueryStore");
    registerWindowClass<TfrmQueryStorageIO>("TfrmQueryStorageIO");
    registerWindowClass<TfrmStorageFrost>("TfrmStorageFrost");
    registerWindowClass<TfrmStorageGather>("TfrmStorageGather");
    registerWindowClass<TfrmStorageAccFact>("TfrmStorageAccFact");
    registerWindowClass<TfrmStorageCheck>("TfrmStorageCheck");
    registerWindowClass(QStringLiteral("TfrmQueryStorageCheck"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmStorageCheck(owner, actionName, moduleId, BillVariant::Query);
                        });
}

}  // namespace tessor::client
