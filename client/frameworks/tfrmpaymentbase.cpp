/*
 * Turns any bill declaration into its money-bill form, builds the bill framework from it, and
 * hides the actions that money bills do not use.
 */
#include "client/frameworks/tfrmpaymentbase.h"

namespace tessor::client {

// The declaration is taken by value, so the caller's copy stays unchanged. Clearing lineTable
// leaves a header-only bill.
BillDecl TfrmPaymentBase::paymentDecl(BillDecl decl) {
    decl.lineTable.clear();
    decl.confirm = ConfirmKind::Once;
    decl.cancelKind = CancelKind::None;
    decl.finishes = false;
    decl.starts = decl.completes = false;
    return decl;
}

TfrmPaymentBase::TfrmPaymentBase(QWidget* owner, const QString& actionName, int moduleId, const BillDecl& decl,
                                 BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, paymentDecl(decl), variant) {
    setWindowTitle(QStringLiteral("往来款单据的基类"));
    showActions({QStringLiteral("acCounteract"), QStringLiteral("acBegin"), QStringLiteral("acEnd"),
                 QStringLiteral("acFinish"), QStringLiteral("acImport")},
                false);
}

}  // namespace tessor::client
