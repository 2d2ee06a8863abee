#pragma once

#include "client/finance/partnerkind.h"
#include "client/frameworks/tfrmdetailbase.h"

namespace tessor::ui {
class SumFooter;
}

namespace tessor::client {

// The current balances of every partner, with the footer sums of the three money
// columns; the printed list totals the usable deposits. No period: the date line and
// 打开 of the report framework are hidden.
class TfrmAccountPartner : public TfrmDetailBase {
    Q_OBJECT
public:
    data::RecordSet QNames;  // fID, fCode, fName of the partners
    ui::SumFooter* footer;

    PartnerKind kind() const { return kind_; }

protected:
    TfrmAccountPartner(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind,
                       const QString& caption, const QString& title);
    void buildReport(report::Report& r, const report::DataSource& rows) override;

private:
    PartnerKind kind_;
};

// "客户帐户表"
class TfrmAccountCustomer : public TfrmAccountPartner {
    Q_OBJECT
public:
    TfrmAccountCustomer(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// "供应商帐户表"
class TfrmAccountProvider : public TfrmAccountPartner {
    Q_OBJECT
public:
    TfrmAccountProvider(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
