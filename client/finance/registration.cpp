/*
 * Registers each finance window class under the string name it is known by. There are six plain
 * windows: the opening balances, the current balances and the statements, each for customers and
 * for providers. There are also eight bill windows. All eight are the one class
 * TfrmPaymentCustomer, told apart only by the MoneyBill kind and by whether the window is the
 * entry form or its query window.
 */
#include "client/finance/registration.h"

#include "client/finance/tfrmaccountpartner.h"
#include "client/finance/tfrminitaccount.h"
#include "client/finance/tfrmpayment.h"
#include "client/finance/tfrmpartneraccountio.h"
#include "client/frameworks/billwindows.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerFinanceWindows() {
    registerWindowClass<TfrmInitAccountC>("TfrmInitAccountC");
    registerWindowClass<TfrmInitAccountP>("TfrmInitAccountP");
    registerWindowClass<TfrmAccountCustomer>("TfrmAccountCustomer");
    registerWindowClass<TfrmAccountProvider>("TfrmAccountProvider");
    registerWindowClass<TfrmCustomerAccountIO>("TfrmCustomerAccountIO");
    registerWindowClass<TfrmProviderAccountIO>("TfrmProviderAccountIO");
    // Receipts, payments and both charge bills share TfrmPaymentCustomer, and the template
    // arguments fix the kind and the variant. A provider payment window is therefore this same
    // class with MoneyBill::Payment. Each name string is paired with one pair of arguments, so
    // renaming a string does not change which bill the window makes.
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::Receipt, BillVariant::Entry>("TfrmPaymentCustomer");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::Receipt, BillVariant::Query>("TfrmQueryPaymentCustomer");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::Payment, BillVariant::Entry>("TfrmPaymentProvider");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::Payment, BillVariant::Query>("TfrmQueryPaymentProvider");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::CustomerCharge, BillVariant::Entry>("TfrmChargeCustomer");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::CustomerCharge, BillVariant::Query>("TfrmQueryChargeCustomer");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::ProviderCharge, BillVariant::Entry>("TfrmChargeProvider");
    registerBillWindow<TfrmPaymentCustomer, MoneyBill::ProviderCharge, BillVariant::Query>("TfrmQueryChargeProvider");
}

}  // namespace tessor::client
