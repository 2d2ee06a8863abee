/*
 * Shows stock lists of products with their unit price, quantity and amount, through a shared base
 * and two windows. The base builds the grid with its sum footer, turns the inherited find action
 * into a filter over the rows read, re-reads the query while keeping that filter, and prints the
 * list with its amount total. TfrmQueryStorageTotal pages through the quantity over all storages
 * and links QDetail to QQuery as its master, so the lower grid splits the current product by
 * storage. TfrmQueryStore reads one storage's stock, chosen in a combo that sets the query
 * parameter and re-reads. Each constructor sets its SQL and paging before FormCreate().
 */
#include "client/stock/tfrmquerystorage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/sumfooter.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;
using report::Align;

TfrmStockListBase::TfrmStockListBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoQueryBase(owner, actionName, moduleId) {
    // The inherited find action keeps its slot, but acFindExecute below runs the stock filter
    // dialog, so the labels name that instead.
    acFind->setText(QStringLiteral("过滤"));
    acFind->setToolTip(QStringLiteral("过滤"));
    acFind->setStatusTip(QStringLiteral("过滤"));
}

// qtyField is kept in qtyField_ so that buildReport prints the same quantity column the grid
// shows. A null layout puts the grid in body().
void TfrmStockListBase::addStockGrid(const QString& qtyField, const QString& qtyCaption, QLayout* layout) {
    qtyField_ = qtyField;
    QQuery.field(QStringLiteral("fPrePrice")).format(QStringLiteral("0.00"));
    QQuery.field(qtyField).format(QStringLiteral("0.00"));
    QQuery.field(QStringLiteral("rSumPrice")).format(QStringLiteral("0.00"));
    // The grid and footer share a holder with no margins or spacing, so the footer sits flush
    // under the grid wherever the holder is placed.
    auto* holder = new QWidget(this);
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    grid = addGrid({{QStringLiteral("fCode"), QStringLiteral("产品代码"), 100},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 150},
                    {QStringLiteral("fSpec"), QStringLiteral("规格"), 110},
                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                    {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 45},
                    {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 80},
                    {qtyField, qtyCaption, 90},
                    {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 110}},
                   v);
    grid->setObjectName(QStringLiteral("grid"));
    footer = new ui::SumFooter(grid, holder);
    footer->setObjectName(QStringLiteral("footer"));
    // the sums alone: on a list read a page at a time each figure costs a pass over the stock
    footer->setCaption(QStringLiteral("合计："));
    // Only the quantity and the amount are summed, with the same two-decimal format as their grid
    // columns.
    footer->addSum(qtyField, QStringLiteral("0.00"));
    footer->addSum(QStringLiteral("rSumPrice"), QStringLiteral("0.00"));
    v->addWidget(footer);
    (layout ? layout : body())->addWidget(holder);
}

TfrmStorageFilter* TfrmStockListBase::filterDialog() {
    // The dialog is kept between uses so it keeps its last entries. filter_ is a QPointer, so if
    // the dialog is destroyed the pointer reads null and a new dialog is made here.
    if (!filter_) filter_ = new TfrmStorageFilter(this);
    return filter_;
}

void TfrmStockListBase::acFindExecute() {
    // The base handler runs first. prepare() readies the dialog before it is shown, and a
    // cancelled dialog leaves the current filter as it was.
    TfrmBaseInfoQueryBase::acFindExecute();
    TfrmStorageFilter* d = filterDialog();
    d->prepare();
    if (d->exec() != QDialog::Accepted) return;
    applyFilter();
}

void TfrmStockListBase::applyFilter() {
    // The condition is read from the dialog each time, so code that fills the dialog directly and
    // calls applyFilter gets the same result as the user accepting it.
    condition_ = filterDialog()->filter();
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // The filter is switched off before the function is replaced and switched back on only for
        // a non-empty condition, so an empty condition leaves the list unfiltered. The lambda
        // holds its own copy of the condition and is unaffected by later changes to condition_.
        QQuery.setFiltered(false);
        const StockFilter c = condition_;
        QQuery.setFilterFunction([c](const data::RowView& row) { return c.matches(row); });
        QQuery.setFiltered(!c.isEmpty());
    });
}

void TfrmStockListBase::reread() {
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // The first call opens the query and later calls requery it. Setting an active filter
        // again afterwards reapplies it to the freshly read rows.
        if (QQuery.isActive())
            QQuery.requery();
        else
            QQuery.open();
        // a paged list shows its first page; the filter must see every row
        if (QQuery.isFiltered()) QQuery.setFiltered(true);
    });
}

// The quantity column uses qtyField_, so addStockGrid must have run before a report is built.
// rSumPrice gives the printed total, and %1 in dateText takes the date.
void TfrmStockListBase::buildReport(report::Report& r, const report::DataSource& rows) {
    ListReport list;
    list.title = reportTitle();
    list.subtitle = reportStorageLine();
    list.columns = {{QStringLiteral("fCode"), QStringLiteral("产品编号"), 24},
                    {QStringLiteral("fName"), QStringLiteral("产  品  名  称"), 42},
                    {QStringLiteral("fSpec"), QStringLiteral("规格"), 30},
                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 14},
                    {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 12, Align::Center},
                    {qtyField_, QStringLiteral("库存数量"), 22, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 18, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 26, Align::Right, QStringLiteral("0.00")}};
    list.sumField = QStringLiteral("rSumPrice");
    list.dateText = QStringLiteral("日期：%1");
    buildListReport(r, rows, list);
}

// ----------------------------------------------------------------------------------------

TfrmQueryStorageTotal::TfrmQueryStorageTotal(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmStockListBase(owner, actionName, moduleId),
      QStorage(Lookup::Storages, &TdmClient::instance()->account()),
      QDetail(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("总库存清单"));
    QQuery.setObjectName(QStringLiteral("QQuery"));
    QDetail.setObjectName(QStringLiteral("QDetail"));
    // the amount is summed by the database over the rows not read yet
    QuerySQL = QStringLiteral(
        "select a.fProductID,b.fCode,b.fTypeCode,b.fName,b.fSpec,b.fColor,b.fUnitsName,"
        "       b.fPrePrice,a.fQty,a.fQty*b.fPrePrice as rSumPrice "
        "from vstoragetotal a,tProduct b "
        "where a.fProductID=b.fID");
    // QuerySQL keeps the bare statement alongside the one set on QQuery. In the paging key,
    // fProductID follows fCode so rows with equal codes still keep one order across pages.
    QQuery.setSql(QuerySQL);
    // a book of many products: read a page at a time, in code order
    QQuery.setPaging(RecordSet::kPageRows, QStringLiteral("fCode;fProductID"));

    // :fProductID matches QQuery's fProductID column, and QQuery becomes QDetail's master below,
    // so QDetail holds the current product's rows in each storage.
    QDetail.setSql(QStringLiteral(
        "select a.fID,a.fStorageID,a.fCurQty,b.fPrePrice,a.fCurQty*b.fPrePrice as rSumPrice "
        "from tstoragetotal a,tProduct b "
        "where a.fProductID =:fProductID "
        "  and a.fProductID = b.fID "
        "order by a.fStorageID"));
    // sStorageName is not a column of the SQL; it is looked up by matching fStorageID against fID
    // in QStorage and showing its fName.
    QDetail.lookupField(QStringLiteral("sStorageName"), QStringLiteral("fStorageID"), &QStorage, QStringLiteral("fID"),
                        QStringLiteral("fName"))
        .label(QStringLiteral("仓库名称"));
    QDetail.field(QStringLiteral("fPrePrice")).format(QStringLiteral("0.00"));
    QDetail.field(QStringLiteral("fCurQty")).format(QStringLiteral("0.00"));
    QDetail.field(QStringLiteral("rSumPrice")).format(QStringLiteral("0.00"));

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* upper = new QWidget(split);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    addStockGrid(QStringLiteral("fQty"), QStringLiteral("库存数量"), upperLayout);
    detailGrid = new ui::DataGrid(&QDetail, split);
    detailGrid->setObjectName(QStringLiteral("detailGrid"));
    detailGrid->setColumns({{QStringLiteral("sStorageName"), QStringLiteral("仓库名称"), 160},
                            {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 90},
                            {QStringLiteral("fCurQty"), QStringLiteral("现存数量"), 100},
                            {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 110}});
    detailGrid->setReadOnly(true);
    detailGrid->setRowSelect(true);
    split->addWidget(upper);
    split->addWidget(detailGrid);
    // The product list gets three parts of the height and the per-storage split one part.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    body()->addWidget(split);
    resize(860, 560);

    // QStorage is refreshed and QDetail is linked to its master only after FormCreate().
    FormCreate();
    ui::guarded(this, [this] {
        QStorage.refresh();
        QDetail.setMaster(&QQuery);
        QDetail.attach();
    });
    LookupList::refreshOnActivate(this, {&QStorage});
}

// ----------------------------------------------------------------------------------------

TfrmQueryStore::TfrmQueryStore(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmStockListBase(owner, actionName, moduleId), QStorage(Lookup::Storages, &TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("仓库产品库存查询"));
    QQuery.setObjectName(QStringLiteral("QQuery"));
    ui::guarded(this, [this] { QStorage.refresh(); });
    LookupList::refreshOnActivate(this, {&QStorage});

    QuerySQL = QStringLiteral(
        "select a.fID,a.fProductID,b.fCode,b.fTypeCode,b.fName,b.fSpec,b.fColor,b.fUnitsName,"
        "       b.fPrePrice,a.fCurQty,a.fCurQty*b.fPrePrice as rSumPrice "
        "from tStoragetotal a,tProduct b "
        "where a.fStorageID=:fID"
        "  and a.fProductID=b.fID");
    QQuery.setSql(QuerySQL);
    QQuery.setParam(QStringLiteral("fID"), 0);  // no storage yet: no rows
    // fID, the stock row's own id, follows fCode in the paging key so rows with equal codes keep a
    // fixed order across pages.
    QQuery.setPaging(RecordSet::kPageRows, QStringLiteral("fCode;fID"));

    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("请选择查询仓库："), this));
    cbStorage = new ui::LookupCombo(QStorage.lookupSpec(), this);
    cbStorage->setObjectName(QStringLiteral("cbStorage"));
    cbStorage->setMinimumWidth(200);
    choose->addWidget(cbStorage);
    choose->addStretch(1);
    body()->addLayout(choose);
    addStockGrid(QStringLiteral("fCurQty"), QStringLiteral("现存数量"));
    resize(860, 520);
    // A null key is ignored, so clearing the combo leaves the last storage's list shown.
    connect(cbStorage, &ui::LookupCombo::keyChosen, this, [this](const QVariant& key) {
        if (!key.isNull()) chooseStorage(key);
    });
    FormCreate();
}

void TfrmQueryStore::chooseStorage(const QVariant& storageId) {
    // The combo is set only when it differs. A call from its own keyChosen signal leaves it alone,
    // while a direct call makes the combo, and so the printed storage line, match the list.
    if (cbStorage->key() != storageId) cbStorage->setKey(storageId);
    QQuery.setParam(QStringLiteral("fID"), storageId);
    reread();
}

// The text is read at print time, so it names whichever storage the combo shows then.
QString TfrmQueryStore::reportStorageLine() const {
    // the storage as the list shows it, written just before printing
    return QStringLiteral("仓库：%1").arg(cbStorage->currentText());
}

}  // namespace tessor::client
