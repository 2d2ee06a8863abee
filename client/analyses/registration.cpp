/*
 * Registers seven window class names, each with a factory that builds a TfrmAnalysis for one
 * Analysis value. The factory passes the owner, action name and module ID through unchanged, so
 * one class serves every report in the table.
 */
#include "client/analyses/registration.h"

#include "client/analyses/tfrmanalysis.h"
#include "client/shell/windowregistry.h"

#include <utility>

namespace tessor::client {

void registerAnalysesWindows() {
    const std::pair<const char*, Analysis> windows[] = {
        {"TfrmDetailCustomerSell", Analysis::CustomerSellDetail},
        {"TfrmSellProductSumByOneCust", Analysis::ProductSumByOneCustomer},
        {"TfrmSellProductSumByCust", Analysis::ProductSum},
        {"TfrmSellCustSumByOneProd", Analysis::CustomerSumByOneProduct},
        {"TfrmSellCustSumByProd", Analysis::CustomerSum},
        {"TfrmDetailProvidePurchase", Analysis::ProviderSupplyDetail},
        {"TfrmPurchaseSumByProv", Analysis::ProviderSum},
    };
    for (const auto& [name, analysis] : windows)
        registerWindowClass(QString::fromLatin1(name),
                            [analysis](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                                return new TfrmAnalysis(owner, actionName, moduleId, analysis);
                            });
}

}  // namespace tessor::client
