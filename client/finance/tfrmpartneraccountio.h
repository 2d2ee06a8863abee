#pragma once

#include <QDate>

#include "client/finance/partnerkind.h"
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
}  // namespace tessor::ui

namespace tessor::client {

// The statement of one partner's account over a range of whole days: the balance
// before the first day, the movements in ledger order (a day shown on its first row
// only) and the totals of each month ("本月累计").
class TfrmPartnerAccountIO : public TfrmBase {
    Q_OBJECT
public:
    data::RecordSet QPartners;  // code, name and balances of the partners, read once
    data::RecordSet QResult;    // the statement rows (in memory)

    ui::DateEdit* dtpFrom;  // today - 30 at creation
    ui::DateEdit* dtpTo;    // today
    QLineEdit* edCode;
    QToolButton* btPartner;  // the partner picker
    QLineEdit* edName;
    QLineEdit* edPaySum;
    QLineEdit* edRemain;
    QPushButton* btQuery;  // "统计[&Q]"
    QPushButton* btPrint;  // "打印[&P]"
    QPushButton* btExport;  // "导出[&X]"
    QPushButton* btExit;   // "退出[&E]"
    ui::DataGrid* grid;

    PartnerKind kind() const { return kind_; }
    int partnerId() const { return partnerId_; }
    // The picker's answer: a positive ID becomes the chosen partner (its boxes filled,
    // the grid emptied until the next run); anything else keeps the partner chosen before.
    void partnerPicked(int id);
    // "统计[&Q]"; true when the statement was built.
    bool btQueryClick();
    // "打印[&P]": the statement shown, in the preview.
    void btPrintClick();
    report::Document renderReport();
    bool resultShown() const { return shown_; }

protected:
    TfrmPartnerAccountIO(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind,
                         const QString& caption);

private:
    void buildStatement();
    void buildReport(report::Report& r, const report::DataSource& rows);
    void showPartner(const QVariant& code, const QVariant& name, const QVariant& paySum, const QVariant& remain);

    PartnerKind kind_;
    int partnerId_ = 0;
    bool shown_ = false;
};

// "客户往来明细帐"
class TfrmCustomerAccountIO : public TfrmPartnerAccountIO {
    Q_OBJECT
public:
    TfrmCustomerAccountIO(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// "供应商往来帐"
class TfrmProviderAccountIO : public TfrmPartnerAccountIO {
    Q_OBJECT
public:
    TfrmProviderAccountIO(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
