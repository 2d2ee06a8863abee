/*
 * A read-only product query: QQuery lists products and looks up each type name from QTypes through
 * fTypeID. A search or a header click stores new conditions or a new order, and both go through
 * reopen, which re-reads the types before the products so new type names resolve. The same columns
 * feed the printed report, with prices formatted to two decimals.
 */
#include "client/masterdata/products/tfrmqueryproduct.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "client/masterdata/pickers/tfrmsearch.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using report::Align;

TfrmQueryProduct::TfrmQueryProduct(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoQueryBase(owner, actionName, moduleId),
      QTypes(&TdmClient::instance()->account()),
      search(new TfrmLookupProduct(this)) {
    setWindowTitle(QStringLiteral("产品查询"));
    QTypes.setSql(QStringLiteral("select * from tProductType"));
    ui::guarded(this, [this] { QTypes.open(); });
    QuerySQL = QStringLiteral("select fID,fTypeCode,fCode,fName,fSpec,fColor,fLevel,fUnitsName,fRetailPrice,fPrePrice,"
                              "fTypeID from tProduct");
    // The first list uses the order held in order_ and no search conditions.
    QQuery.setSql(QuerySQL + QStringLiteral(" order by ") + order_);
    // sTypeName is not selected from tProduct; it is resolved per row from QTypes by fTypeID.
    QQuery.lookupField(QStringLiteral("sTypeName"), QStringLiteral("fTypeID"), &QTypes, QStringLiteral("fID"),
                       QStringLiteral("fName"))
        .label(QStringLiteral("类别名称"));
    QQuery.field(QStringLiteral("fRetailPrice")).format(QStringLiteral("0.00"));
    QQuery.field(QStringLiteral("fPrePrice")).format(QStringLiteral("0.00"));

    auto* box = new QLabel(QStringLiteral("查询结果"), this);
    body()->addWidget(box);
    grid = addGrid({{QStringLiteral("fTypeCode"), QStringLiteral("类别代码"), 70},
                    {QStringLiteral("sTypeName"), QStringLiteral("类别名称"), 90},
                    {QStringLiteral("fCode"), QStringLiteral("产品编码"), 100},
                    {QStringLiteral("fName"), QStringLiteral("产品名称"), 140},
                    {QStringLiteral("fSpec"), QStringLiteral("规格"), 100},
                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                    {QStringLiteral("fLevel"), QStringLiteral("等级"), 60},
                    {QStringLiteral("fUnitsName"), QStringLiteral("单位名称"), 60},
                    {QStringLiteral("fRetailPrice"), QStringLiteral("零售价"), 70},
                    {QStringLiteral("fPrePrice"), QStringLiteral("成本价"), 70}});
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QString field = grid->gridModel()->column(column).field;
        // sTypeName is not a table column, so its header sorts by fTypeID, which orders types by
        // id rather than by name; that header gives "fTypeID, fCode".
        sortBy(field == QLatin1String("sTypeName") ? QStringLiteral("fTypeID") : field);
    });

    setReportTitle(QStringLiteral("产品资料"));
    setReportColumns({{QStringLiteral("fTypeCode"), QStringLiteral("类别代码"), 16},
                      {QStringLiteral("sTypeName"), QStringLiteral("类别名称"), 20},
                      {QStringLiteral("fCode"), QStringLiteral("产品编码"), 24},
                      {QStringLiteral("fName"), QStringLiteral("产品名称"), 30},
                      {QStringLiteral("fSpec"), QStringLiteral("规格"), 24},
                      {QStringLiteral("fColor"), QStringLiteral("颜色"), 14},
                      {QStringLiteral("fLevel"), QStringLiteral("等级"), 14},
                      {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 12},
                      {QStringLiteral("fPrePrice"), QStringLiteral("成本价"), 17, Align::Right, QStringLiteral("0.00")},
                      {QStringLiteral("fRetailPrice"), QStringLiteral("零售价"), 17, Align::Right, QStringLiteral("0.00")}});
    resize(900, 480);
    FormCreate();
}

void TfrmQueryProduct::acFindExecute() {
    TfrmBaseInfoQueryBase::acFindExecute();
    if (search->run()) applySearch(search->conditions());
}

void TfrmQueryProduct::applySearch(const SearchConditions& conditions) {
    // The conditions are kept so that a later sort applies them again.
    conditions_ = conditions;
    reopen();
}

void TfrmQueryProduct::sortBy(const QString& field) {
    // the field names are the grid's own, never typed
    order_ = field + QStringLiteral(", fCode");
    reopen();
}

void TfrmQueryProduct::reopen() {
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // The types are re-read first so that types added elsewhere get their names in the
        // looked-up column.
        QTypes.requery();
        conditions_.openOn(QQuery, QuerySQL, QStringLiteral(" order by ") + order_);
    });
    updateActions();
}

}  // namespace tessor::client
