#pragma once

#include "client/frameworks/tfrmbaseinfoquerybase.h"

namespace tessor::client {

struct SearchConditions;
class TfrmLookupProCus;

// The partner lists with the partner search and a printed list.
class TfrmQueryPartner : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    TfrmQueryPartner(QWidget* owner, const QString& actionName, int moduleId);

    TfrmLookupProCus* search;
    void acFindExecute() override;
    // The rows the search selects: QuerySQL followed by its conditions.
    void applySearch(const SearchConditions& conditions);
};

// "客户资料查询", report "客户基础资料".
class TfrmQueryCustomer : public TfrmQueryPartner {
    Q_OBJECT
public:
    TfrmQueryCustomer(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// "供应商查询", report "供应商资料".
class TfrmQueryProvider : public TfrmQueryPartner {
    Q_OBJECT
public:
    TfrmQueryProvider(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
