#pragma once

#include "client/frameworks/tfrmlookupbase.h"

namespace tessor::client {

// The search dialogs of the stock bills, one dialog declared nine times by data.
enum class StockLookup {
    Transfer,            // TfrmLookupTransfer "移仓单查询"
    Transition,          // TfrmLookupTransition "转换单查询"
    TakeMateriel,        // TfrmLookupTakeMateriel "领料单查询"
    SupplyTakeMateriel,  // TfrmLookupSupplyTakeMateriel "补料单查询"
    ReturnMateriel,      // TfrmLookupReturnMateriel "回料单查询"
    ProductsIn,          // TfrmLookupProductsIn "物料入仓单查询"
    ProductsOut,         // TfrmLookupProductsOut "物料出仓单查询"
    ProductsIncome,      // TfrmLookupProductsIncome "产品入库单查询"
    StorageCheck,        // TfrmLookupStorageCheck "盘点单查询"
};

const SearchDecl& stockLookupDecl(StockLookup which);

class TfrmLookupStockBill : public TfrmLookupBase {
    Q_OBJECT
public:
    TfrmLookupStockBill(QWidget* owner, StockLookup which) : TfrmLookupBase(owner, stockLookupDecl(which)) {}
};

}  // namespace tessor::client
