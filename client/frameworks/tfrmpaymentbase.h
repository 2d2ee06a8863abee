#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

// The framework of the money bills (receipts, payments, charges): a bill with a header
// only, confirmed once, never reversed, finished or imported into. What it declares is
// kept whatever the concrete window passes; everything else is the bill framework's.
class TfrmPaymentBase : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmPaymentBase(QWidget* owner, const QString& actionName, int moduleId, const BillDecl& decl,
                    BillVariant variant = BillVariant::Entry);

    // The money-bill form of a declaration: no lines, confirm only.
    static BillDecl paymentDecl(BillDecl decl);
};

}  // namespace tessor::client
