/*
 * Registers each master-data window class with the shell's window registry under a name string
 * spelled exactly like the class, then installs the pickers. Windows are later looked up by that
 * string, as the planning window does for its capacity analysis. A lookup for a name that was
 * never registered finds no factory.
 */
#include "client/masterdata/registration.h"

#include "client/masterdata/bom/tfrmbasebom.h"
#include "client/masterdata/bom/tfrmbasecustomerbom.h"
#include "client/masterdata/bom/tfrmbasecustomerproduct.h"
#include "client/masterdata/catalogues/employeequeries.h"
#include "client/masterdata/catalogues/employees.h"
#include "client/masterdata/catalogues/simplecatalogues.h"
#include "client/masterdata/catalogues/tfrmbasedepartment.h"
#include "client/masterdata/partners/partnerqueries.h"
#include "client/masterdata/partners/tfrmbasearea.h"
#include "client/masterdata/partners/tfrmbasepartner.h"
#include "client/masterdata/pickers/tfrmfilters.h"
#include "client/masterdata/products/tfrmbaseproduct.h"
#include "client/masterdata/products/tfrmbaseproducttype.h"
#include "client/masterdata/products/tfrmqueryproduct.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

// Must run before any of these windows is opened by name, because a lookup that comes earlier
// finds nothing.
void registerMasterdataWindows() {
    registerWindowClass<TfrmBaseProduct>("TfrmBaseProduct");
    registerWindowClass<TfrmBaseProductType>("TfrmBaseProductType");
    // The product search window is registered with the other product catalogues.
    registerWindowClass<TfrmQueryProduct>("TfrmQueryProduct");

    registerWindowClass<TfrmBaseBOM>("TfrmBaseBOM");
    registerWindowClass<TfrmBaseCustomerBOM>("TfrmBaseCustomerBOM");
    registerWindowClass<TfrmBaseCustomerProduct>("TfrmBaseCustomerProduct");

    registerWindowClass<TfrmBaseCustomer>("TfrmBaseCustomer");
    registerWindowClass<TfrmBaseProvider>("TfrmBaseProvider");
    registerWindowClass<TfrmBaseArea>("TfrmBaseArea");
    registerWindowClass<TfrmQueryCustomer>("TfrmQueryCustomer");
    registerWindowClass<TfrmQueryProvider>("TfrmQueryProvider");

    registerWindowClass<TfrmBaseUnits>("TfrmBaseUnits");
    registerWindowClass<TfrmBaseEType>("TfrmBaseEType");
    registerWindowClass<TfrmBasePType>("TfrmBasePType");
    registerWindowClass<TfrmBaseTranMode>("TfrmBaseTranMode");
    registerWindowClass<TfrmBaseMoney>("TfrmBaseMoney");
    registerWindowClass<TfrmBaseFee>("TfrmBaseFee");
    registerWindowClass<TfrmBaseStorage>("TfrmBaseStorage");
    registerWindowClass<TfrmBaseSheetType>("TfrmBaseSheetType");
    registerWindowClass<TfrmBaseDepartment>("TfrmBaseDepartment");
    registerWindowClass<TfrmBasesell>("TfrmBasesell");
    registerWindowClass<TfrmBaseEmployee>("TfrmBaseEmployee");
    registerWindowClass<TfrmBasePurchaser>("TfrmBasePurchaser");
    registerWindowClass<TfrmBaseStorageManager>("TfrmBaseStorageManager");
    registerWindowClass<TfrmBaseCashier>("TfrmBaseCashier");
    registerWindowClass<TfrmQuerySeller>("TfrmQuerySeller");
    registerWindowClass<TfrmQueryPurchaser>("TfrmQueryPurchaser");

    // Runs only after every window class above has been registered.
    installPickers();
}

}  // namespace tessor::client
