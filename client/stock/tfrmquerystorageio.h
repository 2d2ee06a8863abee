#pragma once

#include <QDate>

#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "report/document.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessor::report {
class Report;
class DataSource;
}  // namespace tessor::report

namespace tessor::ui {
class DataGrid;
class DateEdit;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

// "产品库存台帐": the movements of one product in one storage over a range of days, with
// the opening balance before the first day and the totals of each month.
class TfrmQueryStorageIO : public TfrmBase {
    Q_OBJECT
public:
    TfrmQueryStorageIO(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    LookupList QStorage;
    data::RecordSet QProduct;  // the product picked
    data::RecordSet QResult;   // the ledger as shown and printed (in memory)

    ui::DateEdit* dtpFrom;  // today - 30 at creation
    ui::DateEdit* dtpTo;    // today
    ui::LookupCombo* cbStorage;
    QLineEdit* edCode;
    QToolButton* btProduct;  // picks the product
    QLineEdit* edName;
    QLineEdit* edSpec;
    QLineEdit* edColor;
    QLineEdit* edUnit;
    QPushButton* btQuery;  // "统计[&Q]"
    QPushButton* btPrint;  // "打印[&P]"
    QPushButton* btExport;  // "导出[&X]"
    QPushButton* btExit;   // "退出[&E]"
    ui::DataGrid* grid;

    // The product picker's answer: a positive ID of a product shows the product and
    // hides the last result; anything else keeps the product chosen before.
    void productPicked(int id);
    // A storage chosen in the list (as closing the drop-down on it does).
    void chooseStorage(const QVariant& storageId);
    // "统计[&Q]"; true when the ledger is shown.
    bool btQueryClick();
    // "打印[&P]": the ledger shown, in the preview.
    void btPrintClick();
    report::Document renderReport();
    bool resultShown() const { return shown_; }
    int productId() const { return productId_; }

private:
    void pickProduct();
    void hideResult();
    void buildLedger();
    void buildReport(report::Report& r, const report::DataSource& rows);

    int productId_ = 0;
    QVariant storage_;
    bool shown_ = false;
};

}  // namespace tessor::client
