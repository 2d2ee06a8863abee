#pragma once

#include "client/finance/partnerkind.h"
#include "client/frameworks/recordcore.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QAction;
class QToolBar;

namespace tessor::ui {
class DataGrid;
class SumFooter;
}  // namespace tessor::ui

namespace tessor::client {

// The opening balances of the partners, typed in place row by row before the account
// book takes effect: each posted row is written to the partner table at once (the
// database moves the balance row with it). Once the book is in effect the two opening
// columns are read-only.
class TfrmInitAccount : public TfrmBase {
    Q_OBJECT
public:
    data::RecordSet QAccount;  // fID, fCode, fName, fOriginSum, fRemain; rCalcSum

    QToolBar* ToolBar;
    QAction *acFirst, *acPrior, *acNext, *acLast, *acSave, *acCancel, *acPrint, *acExit;
    ui::DataGrid* grid;
    ui::SumFooter* footer;

    PartnerKind kind() const { return kind_; }
    bool openingReadOnly() const { return readOnly_; }
    // Posts the row being edited; a refusal shows its text and leaves the row editing.
    bool acSaveExecute();
    // Drops the edit of the current row, without asking.
    void acCancelExecute();

protected:
    TfrmInitAccount(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind, const QString& caption);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

private:
    void updateActions();

    RecordCore* core_;
    PartnerKind kind_;
    bool readOnly_;
};

// "客户期初余额设置"
class TfrmInitAccountC : public TfrmInitAccount {
    Q_OBJECT
public:
    TfrmInitAccountC(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// "供应商期初余额设置"
class TfrmInitAccountP : public TfrmInitAccount {
    Q_OBJECT
public:
    TfrmInitAccountP(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
