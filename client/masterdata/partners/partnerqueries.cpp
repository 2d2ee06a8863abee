/*
 * Read-only lists of customers and providers, each with a grid, a printed report and a partner
 * search. TfrmQueryPartner owns a TfrmLookupProCus dialog. Its find action first runs the base
 * find; if the search then returns true, QQuery is re-opened on QuerySQL followed by the search's
 * conditions, in code order. The two subclasses only set QuerySQL, the first query, the grid
 * columns and the report layout, and call FormCreate last. QuerySQL must stay a bare SELECT with
 * no WHERE or ORDER BY, because the conditions add " Where ..." and " order by fCode" after it.
 */
#include "client/masterdata/partners/partnerqueries.h"

#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/tfrmsearch.h"
#include "widgets/dataguard.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using report::Align;

TfrmQueryPartner::TfrmQueryPartner(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoQueryBase(owner, actionName, moduleId), search(new TfrmLookupProCus(this)) {}

void TfrmQueryPartner::acFindExecute() {
    TfrmBaseInfoQueryBase::acFindExecute();
    // A false run, for example a cancelled search, leaves the current rows as they are.
    if (search->run()) applySearch(search->conditions());
}

void TfrmQueryPartner::applySearch(const SearchConditions& conditions) {
    // The wait cursor is shown for the whole scope, which covers the query.
    ui::WaitCursor wait;
    ui::guarded(this, [&] { conditions.openOn(QQuery, QuerySQL, QStringLiteral(" order by fCode")); });
    // Called after the re-open so that the actions match the new row set.
    updateActions();
}

TfrmQueryCustomer::TfrmQueryCustomer(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryPartner(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("客户资料查询"));
    // This SELECT decides which columns the grid and the report can show; unlike the provider
    // list, it includes fEmail.
    QuerySQL = QStringLiteral("select fCode,fName,fAreaCode,fAddress,fPostCode,fTel,fFax,fRelation,fMobilePhone,"
                              "fPosition,fEmail from tCustomer");
    // The first open has no conditions and uses the same order as every later search.
    QQuery.setSql(QuerySQL + QStringLiteral(" order by fCode"));
    // Each entry gives a field, its column caption and a width; every field must be one that
    // QuerySQL selects.
    addGrid({{QStringLiteral("fCode"), QStringLiteral("编号"), 80},
             {QStringLiteral("fName"), QStringLiteral("名称"), 140},
             {QStringLiteral("fAreaCode"), QStringLiteral("地区代码"), 70},
             {QStringLiteral("fAddress"), QStringLiteral("地址"), 200},
             {QStringLiteral("fPostCode"), QStringLiteral("邮编"), 60},
             {QStringLiteral("fTel"), QStringLiteral("电话"), 100},
             {QStringLiteral("fFax"), QStringLiteral("传真"), 100},
             {QStringLiteral("fRelation"), QStringLiteral("联系人"), 70},
             {QStringLiteral("fMobilePhone"), QStringLiteral("移动电话"), 100},
             {QStringLiteral("fPosition"), QStringLiteral("职位"), 70},
             {QStringLiteral("fEmail"), QStringLiteral("Email"), 150}});
    setReportTitle(QStringLiteral("客户基础资料"));
    // The printed list uses a subset of the grid's fields, with its own captions and widths.
    setReportColumns({{QStringLiteral("fCode"), QStringLiteral("编    号"), 20},
                      {QStringLiteral("fName"), QStringLiteral("名           称"), 38},
                      {QStringLiteral("fAddress"), QStringLiteral("地                址"), 50},
                      {QStringLiteral("fPostCode"), QStringLiteral("邮   编"), 15},
                      {QStringLiteral("fTel"), QStringLiteral("电     话"), 26},
                      {QStringLiteral("fRelation"), QStringLiteral("联系人"), 16},
                      {QStringLiteral("fEmail"), QStringLiteral("Email"), 32}});
    resize(900, 480);
    // Runs last, once the query, grid and report are set.
    FormCreate();
}

TfrmQueryProvider::TfrmQueryProvider(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryPartner(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("供应商查询"));
    // fEmail is not selected here, so neither the grid nor the report names it.
    QuerySQL = QStringLiteral("select fCode,fName,fAreaCode,fAddress,fPostCode,fTel,fFax,fRelation,fMobilePhone,"
                              "fPosition from tProvider");
    QQuery.setSql(QuerySQL + QStringLiteral(" order by fCode"));
    addGrid({{QStringLiteral("fCode"), QStringLiteral("供应商编号"), 80},
             {QStringLiteral("fName"), QStringLiteral("供应尚名称"), 140},
             {QStringLiteral("fAreaCode"), QStringLiteral("地区代码"), 70},
             {QStringLiteral("fAddress"), QStringLiteral("地址"), 200},
             {QStringLiteral("fPostCode"), QStringLiteral("邮政编码"), 60},
             {QStringLiteral("fTel"), QStringLiteral("电话"), 100},
             {QStringLiteral("fFax"), QStringLiteral("传真"), 100},
             {QStringLiteral("fRelation"), QStringLiteral("联系人"), 70},
             {QStringLiteral("fMobilePhone"), QStringLiteral("手机"), 100},
             {QStringLiteral("fPosition"), QStringLiteral("职位"), 70}});
    setReportTitle(QStringLiteral("供应商资料"));
    // The report takes fPosition and fMobilePhone, where the customer report has fPostCode and
    // fEmail.
    setReportColumns({{QStringLiteral("fCode"), QStringLiteral("供应商编码"), 22},
                      {QStringLiteral("fName"), QStringLiteral("供应商名称"), 38},
                      {QStringLiteral("fAddress"), QStringLiteral("供应商地址"), 50},
                      {QStringLiteral("fTel"), QStringLiteral("电    话"), 26},
                      {QStringLiteral("fRelation"), QStringLiteral("联系人"), 16},
                      {QStringLiteral("fPosition"), QStringLiteral("职  务"), 16},
                      {QStringLiteral("fMobilePhone"), QStringLiteral("联系人手机"), 26}});
    resize(900, 480);
    FormCreate();
}

}  // namespace tessor::client
