/*
 * Registers every stock window class under the name its page function opens it by. Bill windows
 * are registered once per bill kind and variant, so one class serves several names, each pair an
 * entry form and its query window. Plain query and analysis windows are registered by class alone.
 */
#include "client/stock/registration.h"

#include "client/frameworks/billwindows.h"
#include "client/stock/tfrmbilltransfer.h"
#include "client/stock/tfrmproductsin.h"
#include "client/stock/tfrmquerystorage.h"
#include "client/stock/tfrmquerystorageio.h"
#include "client/stock/tfrmstoragecheck.h"
#include "client/stock/tfrmstoragefrost.h"
#include "client/stock/tfrmstoragegather.h"
#include "client/stock/tfrmtakemateriel.h"

namespace tessor::client {

// Each line binds one name to a class, plus the kind and variant it is built with.
void registerStockWindows() {
    // TfrmTakeMateriel serves three material bills: issue, supply and return.
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Issue, BillVariant::Entry>("TfrmTakeMateriel");
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Issue, BillVariant::Query>("TfrmQueryTakeMateriel");
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Supply, BillVariant::Entry>("TfrmSupplyTakeMateriel");
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Supply, BillVariant::Query>("TfrmQuerySupplyTakeMateriel");
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Return, BillVariant::Entry>("TfrmReturnMateriel");
    registerBillWindow<TfrmTakeMateriel, MaterielBill::Return, BillVariant::Query>("TfrmQueryReturnMateriel");
    // TfrmBillTransfer serves both storage transfers and form transitions.
    registerBillWindow<TfrmBillTransfer, StockMoveBill::Transfer, BillVariant::Entry>("TfrmBillTransfer");
    registerBillWindow<TfrmBillTransfer, StockMoveBill::Transfer, BillVariant::Query>("TfrmQueryBillTransfer");
    registerBillWindow<TfrmBillTransfer, StockMoveBill::Transition, BillVariant::Entry>("TfrmBillTransition");
    registerBillWindow<TfrmBillTransfer, StockMoveBill::Transition, BillVariant::Query>("TfrmQueryBillTransition");
    // TfrmProductsIn serves material in, material out and production income.
    registerBillWindow<TfrmProductsIn, ProductBill::In, BillVariant::Entry>("TfrmProductsIn");
    registerBillWindow<TfrmProductsIn, ProductBill::In, BillVariant::Query>("TfrmQueryProductsIn");
    registerBillWindow<TfrmProductsIn, ProductBill::Out, BillVariant::Entry>("TfrmProductsOut");
    registerBillWindow<TfrmProductsIn, ProductBill::Out, BillVariant::Query>("TfrmQueryProductsOut");
    registerBillWindow<TfrmProductsIn, ProductBill::Income, BillVariant::Entry>("TfrmProductsIncome");
    registerBillWindow<TfrmProductsIn, ProductBill::Income, BillVariant::Query>("TfrmQueryProductsIncome");
    // These windows take no bill kind or variant.
    registerWindowClass<TfrmQueryStorageTotal>("TfrmQueryStorageTotal");
    registerWindowClass<TfrmQueryStore>("TfrmQueryStore");
    registerWindowClass<TfrmQueryStorageIO>("TfrmQueryStorageIO");
    registerWindowClass<TfrmStorageFrost>("TfrmStorageFrost");
    registerWindowClass<TfrmStorageGather>("TfrmStorageGather");
    registerWindowClass<TfrmStorageAccFact>("TfrmStorageAccFact");
    // The storage check has one bill kind, so only the variant is given.
    registerBillWindow<TfrmStorageCheck, BillVariant::Entry>("TfrmStorageCheck");
    registerBillWindow<TfrmStorageCheck, BillVariant::Query>("TfrmQueryStorageCheck");
}

}  // namespace tessor::client
