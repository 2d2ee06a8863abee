/*
 * Implements the stocktake bill on top of TfrmBillBase: its bill type and tables, master fields,
 * line fields and print form. The Entry variant lists bills whose fSubmitFlag is 0. The Query
 * variant lists the others and hides confirming. A line gets its book quantity either when a
 * product is entered, from the storage's current total in productChosen, or by acImportExecute,
 * which replaces all lines with the storage's tStorageAccount rows. The Importing flag keeps
 * productChosen and the beforeInsert check out of the way during an import. On each line,
 * fAdjustQty is the counted quantity minus the book quantity, and rAdjustSum is that difference
 * times the price.
 */
#include "client/stock/tfrmstoragecheck.h"

#include <QAction>
#include <QSqlQuery>

#include "client/frameworks/billform.h"
#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/frameworks/values.h"
#include "database/proccall.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;

// This is static because the constructor passes it to TfrmBillBase before the object is built.
BillDecl TfrmStorageCheck::billDecl() {
    BillDecl d;
    d.billType = 9;
    d.masterTable = QStringLiteral("tCheck");
    d.lineTable = QStringLiteral("tCheckSub");
    // A stocktake bill has no cancelling kind and is confirmed once.
    d.cancelKind = CancelKind::None;
    d.confirm = ConfirmKind::Once;
    d.priceField.clear();  // the amount is the difference's value (rAdjustSum)
    return d;
}

TfrmStorageCheck::TfrmStorageCheck(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variant),
      QStorages(Lookup::Storages, &connection()),
      QKeepers(&connection()) {
    const bool query = variant == BillVariant::Query;
    setBillCaption(query ? QStringLiteral("盘点单查询") : QStringLiteral("盘点单"), QStringLiteral("盘 点 单"));
    // Submitted and unsubmitted bills are split by fSubmitFlag, so each variant lists only its own
    // bills.
    const QString sql = query ? QStringLiteral("Select * from tCheck where fSubmitFlag<>0")
                              : QStringLiteral("Select * from tCheck where fSubmitFlag=0");
    setMasterSql(sql, sql);
    setSearch(stockLookupDecl(StockLookup::StorageCheck));
    // the framework's line quantity is the counted one
    QDetail.setSql(QStringLiteral("select l.*, l.fFactQty as fQty from tCheckSub l where l.fID=:fID order by l.fSubID"));
    watchLookup(QStorages);
    QKeepers.setSql(QStringLiteral("select fID,fCode,fName from vStorageManager order by fCode"));

    ui::LookupSpec keepers;  // the bill keeps the keeper's name
    keepers.list = &QKeepers;
    // The list's key is fName, so fChecker stores the keeper's name, not an ID.
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                       {QStringLiteral("fCode"), QStringLiteral("编码"), 50}};
    keepers.allowClear = true;
    // sDepotName shows the fDepot storage's name from QStorages. The bill form prints this field.
    declare({FieldDecl(QStringLiteral("fDepot"), QStringLiteral("盘点仓库")).type(FieldType::Integer)
                 .lookup(QStringLiteral("盘点仓库："), QStorages.lookupSpec()).at(0, 0)
                 .required(QStringLiteral("请指定盘点仓库！"), true),
             FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号")).line(QStringLiteral("手工单据号："))
                 .at(0, 1),
             FieldDecl(QStringLiteral("fChecker"), QStringLiteral("盘点人")).lookup(QStringLiteral("盘 点 人："), keepers)
                 .at(1, 0),
             FieldDecl(QStringLiteral("fCheckDate"), QStringLiteral("盘点日期")).format(QStringLiteral("yyyy-mm-dd"))
                 .date(QStringLiteral("盘点日期：")).at(1, 1),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                 .memo(QStringLiteral("备　　注："), 44).keepEnter().at(2, 0, 2),
             FieldDecl(QStringLiteral("sDepotName"), QStringLiteral("盘点仓库"))
                 .shows(QStringLiteral("fDepot"), &QStorages, QStringLiteral("fName"))});
    // lines read for one storage's book quantities would settle another's
    QMaster.field(QStringLiteral("fDepot")).validate([this](RecordSet& rs, const QVariant& v) {
        // The storage can be changed only while the bill has no lines. Setting the same value
        // again passes.
        if (!QDetail.isEmpty() && v != rs.value(QStringLiteral("fDepot")))
            throw data::DataError(QStringLiteral("该盘点单已有明细，不能更换盘点仓库！"));
    });

    QDetail.calculatedField(QStringLiteral("rAdjustSum"), FieldType::Float)
        .label(QStringLiteral("盈亏金额"))
        .format(QStringLiteral("0.00"));
    // For example, a difference of -2 at a price of 15 gives -30.00. A null quantity or price
    // counts as 0.
    QDetail.onCalcFields.add([](data::CalcRow& row) {
        row.set(QStringLiteral("rAdjustSum"), row.value(QStringLiteral("fAdjustQty")).toDouble() *
                                                  row.value(QStringLiteral("fPrePrice")).toDouble());
    });
    const QString qty = QStringLiteral("0.00");
    declareLines({FieldDecl(QStringLiteral("sCode")).grid(90),
                  FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                  FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                  FieldDecl(QStringLiteral("sColor")).grid(60),
                  FieldDecl(QStringLiteral("sSpec")).grid(70),
                  FieldDecl(QStringLiteral("fPrePrice"), QStringLiteral("单价")).type(FieldType::Decimal)
                      .format(QStringLiteral("0.00")).grid(70),
                  FieldDecl(QStringLiteral("fAccountQty"), QStringLiteral("帐存数量")).type(FieldType::Decimal)
                      .format(qty).grid(75)
                      .onChange([](RecordSet& rs) {
                          // Both quantity fields recompute the difference, so it stays current
                          // whichever one is edited. For example, a book quantity of 10 and a
                          // counted quantity of 8 give -2.
                          rs.setValue(QStringLiteral("fAdjustQty"), rs.number(QStringLiteral("fFactQty")) -
                                                                        rs.number(QStringLiteral("fAccountQty")));
                      }),
                  FieldDecl(QStringLiteral("fFactQty"), QStringLiteral("实存数量")).type(FieldType::Decimal)
                      .minimum(0).format(qty).grid(75)
                      .onChange([](RecordSet& rs) {
                          rs.setValue(QStringLiteral("fAdjustQty"), rs.number(QStringLiteral("fFactQty")) -
                                                                        rs.number(QStringLiteral("fAccountQty")));
                      }),
                  FieldDecl(QStringLiteral("fAdjustQty"), QStringLiteral("盈亏数量")).type(FieldType::Decimal)
                      .format(qty).grid(75, {}, true),
                  FieldDecl(QStringLiteral("rAdjustSum")).grid(90, {}, true),
                  FieldDecl(QStringLiteral("fFrostDate")).hidden()});
    // The footer shows the total of the difference amounts over all lines.
    setFooterSums({{QStringLiteral("rAdjustSum"), QStringLiteral("0.00")}});

    // Every change of a line's product reads its price and book quantity again.
    knownProducts(QDetail).onChange([this](RecordSet& rs) { productChosen(rs); });
    // A line typed by hand needs the storage first, because the book quantity is read for that
    // storage. Import skips this check; acImportExecute checks the storage itself.
    QDetail.beforeInsert.add([this](RecordSet&) {
        if (!Importing && blank(QMaster.value(QStringLiteral("fDepot"))))
            throw data::DataError(QStringLiteral("请先指定盘点仓库！"));
    });

    // Only the entry window offers import.
    if (variant == BillVariant::Entry) acImport->setVisible(true);
    if (query) acConfirm->setVisible(false);  // browse and print only
    // start comes after every declaration above, which it relies on.
    start();
}

// These are the two lists the master fields look up.
void TfrmStorageCheck::openLists() {
    QStorages.open();
    QKeepers.open();
}

void TfrmStorageCheck::dsMasterStateChange() {
    TfrmBillBase::dsMasterStateChange();
    // Import is allowed only while the bill is being edited. acImportExecute calls this again when
    // it finishes.
    core()->enable(acImport, isEditing());
}

// A product typed by hand: its cost price, and its book quantity as the storage holds it now.
void TfrmStorageCheck::productChosen(RecordSet& rs) {
    const QVariant product = rs.value(QStringLiteral("fResID"));
    // Imported rows bring their own price and quantities, and a cleared product has nothing to
    // read.
    if (Importing || blank(product)) return;
    rs.setValue(QStringLiteral("fPrePrice"),
                QProducts.keyLookup(QStringLiteral("fID"), product, QStringLiteral("fPrePrice")));
    // coalesce gives 0 when the storage has no total row for the product. localtimestamp(0) is the
    // server's time without fractional seconds, saved as the time of reading.
    QSqlQuery q = connection().exec(
        QStringLiteral("select coalesce((select fCurQty from tStorageTotal where fStorageID=:DepotID and "
                       "fProductID=:ProductID), 0), localtimestamp(0)"),
        {{QStringLiteral("DepotID"), QMaster.value(QStringLiteral("fDepot")).toInt()},
         {QStringLiteral("ProductID"), product.toInt()}});
    q.next();
    rs.setValue(QStringLiteral("fAccountQty"), q.value(0));
    rs.setValue(QStringLiteral("fFrostDate"), q.value(1));  // when the book quantity was read
}

void TfrmStorageCheck::acImportExecute() {
    if (!isEditing()) return;
    const QVariant depot = QMaster.value(QStringLiteral("fDepot"));
    if (blank(depot)) {
        msg::error(this, QStringLiteral("请先指定盘点仓库！"));
        return;
    }
    // Existing lines are removed only after the user agrees. A refusal, or a failure while
    // removing, leaves the bill as it was.
    if (!QDetail.isEmpty()) {
        if (!msg::warningOkCancel(this, QStringLiteral("该盘点单已有明细，导入盘点数据时将清除这些明细，是否继续？")))
            return;
        if (!ui::guarded(this, [this] {
                // Any pending edit is finished before removing. Lines are then removed one at a
                // time until none remain.
                QDetail.checkBrowseMode();
                QDetail.first();
                while (!QDetail.isEmpty()) QDetail.remove();
            }))
            return;
    }
    ui::WaitCursor wait;
    // Importing stays set until after enableControls, so every row appended below skips
    // productChosen and the storage check.
    Importing = true;
    QDetail.disableControls();
    ui::guarded(this, [&] {
        QSqlQuery q = connection().exec(
            QStringLiteral("Select * from tStorageAccount where fStorageID=:DepotID order by fID"),
            {{QStringLiteral("DepotID"), depot.toInt()}});
        // An empty result restores the cursor before the error is raised, so the message isn't
        // shown under the wait cursor.
        const ResultTable rows = ResultTable::read(q);
        if (rows.rowCount() == 0) {
            wait.restore();
            throw data::DataError(QStringLiteral("该仓库没有盘点数据！"));
        }
        // the products' texts in one statement, not one per line
        QVariantList products;
        for (int r = 0; r < rows.rowCount(); ++r) products << rows.value(r, QStringLiteral("fProductID"));
        QProducts.resolveKeys(QStringLiteral("fID"), products);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QDetail.append();
            // Each tStorageAccount row becomes one line. Its fDate becomes the line's fFrostDate.
            QDetail.setValue(QStringLiteral("fResID"), rows.value(r, QStringLiteral("fProductID")));
            QDetail.setValue(QStringLiteral("fPrePrice"), rows.value(r, QStringLiteral("fPrePrice")));
            QDetail.setValue(QStringLiteral("fAccountQty"), rows.value(r, QStringLiteral("fAccountQty")));
            QDetail.setValue(QStringLiteral("fFactQty"), rows.value(r, QStringLiteral("fFactQty")));
            QDetail.setValue(QStringLiteral("fFrostDate"), rows.value(r, QStringLiteral("fDate")));
            QDetail.post();
        }
    });
    // ui::guarded returns instead of rethrowing, so these lines run whether the import succeeded
    // or failed.
    QDetail.enableControls();
    Importing = false;
    // This refreshes the import action's enabled state after the import.
    dsMasterStateChange();
}

// Returns a single report: the bill form, built from QMaster and the current QDetail lines.
std::vector<std::unique_ptr<report::Report>> TfrmStorageCheck::reports() {
    const QString date = QStringLiteral("yyyy-mm-dd");
    const QString number = QStringLiteral("0.00");
    BillForm form;
    form.title = QStringLiteral("盘 点 单");
    // Each entry gives a position, a width, a label and the master field printed. The bill number
    // appears twice.
    form.values = {{0, 12, 22, 45, QStringLiteral("单       号："), QStringLiteral("fNO")},
                   {70, 12, 20, 45, QStringLiteral("盘点仓库："), QStringLiteral("sDepotName")},
                   {140, 12, 12, 45, QStringLiteral("NO："), QStringLiteral("fNO")},
                   {0, 18, 22, 45, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                   {70, 18, 20, 45, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                   {140, 18, 20, 37, QStringLiteral("盘点日期："), QStringLiteral("fCheckDate"), date},
                   {0, 24, 22, 175, QStringLiteral("备注："), QStringLiteral("fRemarks")}};
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 22},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 40},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 18},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 14},
                    {QStringLiteral("sUnitsName"), QStringLiteral("单位"), 12, Align::Center},
                    {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 16, Align::Right, number},
                    {QStringLiteral("fAccountQty"), QStringLiteral("帐存数量"), 18, Align::Right, number},
                    {QStringLiteral("fFactQty"), QStringLiteral("实存数量"), 18, Align::Right, number},
                    {QStringLiteral("fAdjustQty"), QStringLiteral("盈亏数量"), 18, Align::Right, number},
                    {QStringLiteral("rAdjustSum"), QStringLiteral("盈亏金额"), 21, Align::Right, number}};
    // The form totals the difference amounts at the foot of the lines.
    form.sumField = QStringLiteral("rAdjustSum");
    // The form has signature lines for the maker, the submitter and the counter, each filled from
    // a master field.
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")},
                  {QStringLiteral("盘点人："), QStringLiteral("fChecker")}};
    std::vector<std::unique_ptr<report::Report>> out;
    out.push_back(billFormReport(form, QMaster, QDetail));
    return out;
}

}  // namespace tessor::client
