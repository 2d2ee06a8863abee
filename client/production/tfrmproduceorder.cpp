/*
 * Runs the production order bill (type 14, header only) in four windows: entry, begin, finish and
 * query. They differ in which orders they list and which commands they show. Two ListCombos pick
 * the sell order and the product. The product combo lists every product when no sell order is set,
 * and only that sell order's lines (QSOProducts) when one is. syncLists brings both combos in line
 * with QMaster whenever its current row changes or it is reset. TfrmImportProduceOrder makes one
 * order per line of a working sell order. It asks before making another order for a product that
 * already has a live order on that sell order.
 */
#include "client/production/tfrmproduceorder.h"

#include <QAction>
#include <QSqlQuery>

#include <cmath>

#include "client/frameworks/values.h"
#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"
#include "widgets/fieldlinks.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {


// The empty fallback is reached only for a value outside the four listed.
QString windowCaption(ProduceWindow k) {
    switch (k) {
        case ProduceWindow::Order: return QStringLiteral("生产单");
        case ProduceWindow::Begin: return QStringLiteral("启动生产");
        case ProduceWindow::Finish: return QStringLiteral("完成生产");
        case ProduceWindow::Query: return QStringLiteral("生产单查询");
    }
    return {};
}

// Begin and Finish open with the same Finish variant and differ only in the SQL and commands set
// in the constructor.
BillVariant variantOf(ProduceWindow k) {
    switch (k) {
        case ProduceWindow::Order: return BillVariant::Entry;
        case ProduceWindow::Begin:
        case ProduceWindow::Finish: return BillVariant::Finish;
        case ProduceWindow::Query: return BillVariant::Query;
    }
    return BillVariant::Entry;
}

// Static, and shared by both product lists, so the combo looks the same whichever list it shows.
const QList<ui::Column>& productColumns() {
    static const QList<ui::Column> columns{{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                                           {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                                           {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                                           {QStringLiteral("fSpec"), QStringLiteral("规格"), 70},
                                           {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 45}};
    return columns;
}

}  // namespace

// Runs the hook first so the list is refreshed before it drops down. An empty hook is skipped.
void ListCombo::showPopup() {
    if (beforePopup) beforePopup();
    ui::LookupCombo::showPopup();
}

// starts and completes give the bill its begin and finish steps, which the Begin and Finish
// windows use. Cancelling voids an order.
BillDecl TfrmProduceOrder::billDecl() {
    BillDecl d;
    d.billType = 14;
    d.masterTable = QStringLiteral("tProduceOrder");
    d.lineTable.clear();  // a header only
    d.cancelKind = CancelKind::Void;
    d.starts = d.completes = true;
    return d;
}

SearchDecl TfrmProduceOrder::searchDecl() {
    return {QStringLiteral("生产单查询"),
            {SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO")),
             SearchField::list(QStringLiteral("销售单号："), QStringLiteral("fSOID"),
                               QStringLiteral("select fID, fNO from vSOWorking order by fNO"), QStringLiteral("fNO"),
                               {{QStringLiteral("fNO"), QStringLiteral("单号"), 150}}),
             SearchField::list(QStringLiteral("产品代码："), QStringLiteral("fProductID"),
                               QStringLiteral("select fID,fCode,fName from tProduct order by fCode"), QStringLiteral("fCode"),
                               {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                                {QStringLiteral("fName"), QStringLiteral("名称"), 150}}),
             SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate")),
             SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate")),
             SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker")),
             SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))}};
}

// Both lists use the window's own connection.
TfrmProduceOrder::TfrmProduceOrder(QWidget* owner, const QString& actionName, int moduleId, ProduceWindow kind)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variantOf(kind)),
      QSellOrders(&connection()),
      QSOProducts(&connection()),
      kind_(kind) {
    setBillCaption(windowCaption(kind), QStringLiteral("生 产 单"));
    setSearch(searchDecl());
    switch (kind) {
        case ProduceWindow::Order: {
            const QString sql = QStringLiteral("Select * from tProduceOrder where fSubmitFlag=0");
            setMasterSql(sql, sql);
            break;
        }
        // Begin lists submitted orders that are neither cancelled nor finished, whether or not
        // they are already begun.
        case ProduceWindow::Begin: {
            const QString sql =
                QStringLiteral("Select * from tProduceOrder where fSubmitFlag=1 and fCancelFlag=0 and fEndFlag=0");
            setMasterSql(sql, sql);
            break;
        }
        // Finish lists submitted, begun and unfinished orders. Its search also requires
        // fCancelFlag = 0.
        case ProduceWindow::Finish:
            setMasterSql(
                QStringLiteral("Select * from tProduceOrder where fSubmitFlag=1 and fBeginFlag=1 and fEndFlag=0"),
                QStringLiteral("Select * from tProduceOrder where fSubmitFlag=1 and fCancelFlag=0 and fBeginFlag=1 "
                               "and fEndFlag=0"));
            break;
        case ProduceWindow::Query: {
            const QString sql = QStringLiteral("Select * from tProduceOrder where fSubmitFlag<>0");
            setMasterSql(sql, sql);
            break;
        }
    }

    // the lists behind the two combos
    QSellOrders.setSql(QStringLiteral("Select fID,fNO,fCustomerID from vSOWorking"));
    // :fSOID is set by syncProductList. fQty is the sell order line's quantity, which
    // productChanged copies.
    QSOProducts.setSql(QStringLiteral(
        "select a.fID,a.fCode,a.fName,a.fSpec,a.fcolor,a.fUnitsName,b.fQty from tProduct a,tSellorderSub b "
        "where a.fID=b.fresID and b.fID=:fSOID"));
    sellOrderCombo = new ListCombo(pnlTop);
    ui::LookupSpec orders;
    orders.list = &QSellOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), QStringLiteral("销售订单编号"), 150}};
    orders.allowClear = true;  // an order made without a sell order
    sellOrderCombo->setLookup(orders);
    // Rereads the working sell orders at each popup, so orders confirmed since the window opened
    // can be picked.
    sellOrderCombo->beforePopup = [this] { ui::guarded(this, [this] { QSellOrders.requery(true); }); };
    productCombo = new ListCombo(pnlTop);
    productCombo->setLookup(productSpec(&QProducts));
    // Before the popup, the product list is switched to match the current fSOID.
    productCombo->beforePopup = [this] { ui::guarded(this, [this] { syncProductList(); }); };

    // Makes a read-only text field that shows a QProducts column for the current fProductID.
    auto product = [this](const char* name, const char* label, const char* column) {
        return FieldDecl(QString::fromLatin1(name))
            .shows(QStringLiteral("fProductID"), &QProducts, QString::fromLatin1(column))
            .line(QString::fromUtf8(label));
    };
    const QString date = QStringLiteral("yyyy-mm-dd");
    declare({FieldDecl(QStringLiteral("fSOID"), QStringLiteral("销售单号")).type(FieldType::Integer)
                 .editor(QStringLiteral("销售单号："), sellOrderCombo).at(0, 0)
                 .onChange([this](RecordSet& rs) {
                     // While generating, fSOSubID comes from the import mapping and must not be
                     // cleared here. The combos are synced once, after the import.
                     if (Importing) return;
                     rs.setValue(QStringLiteral("fSOSubID"), QVariant());  // a line of the order before
                     syncProductList();
                 }),
             FieldDecl(QStringLiteral("sSONO"), QStringLiteral("销售单号"))
                 .shows(QStringLiteral("fSOID"), &QSellOrders, QStringLiteral("fNO")),
             FieldDecl(QStringLiteral("fSOSubID")).type(FieldType::Integer).hidden(),
             FieldDecl(QStringLiteral("fProductID"), QStringLiteral("产品")).type(FieldType::Integer)
                 .editor(QStringLiteral("产品代码："), productCombo).at(1, 0)
                 .required(QStringLiteral("请指定产品！"))
                 .onChange([this](RecordSet& rs) { productChanged(rs); }),
             product("sName", "名　　称：", "fName").at(1, 1),
             product("sSpec", "规　　格：", "fSpec").at(2, 0),
             product("sColor", "颜　　色：", "fColor").at(2, 1),
             product("sUnitsName", "单　　位：", "fUnitsName").at(3, 0),
             FieldDecl(QStringLiteral("fQty"), QStringLiteral("数量")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).line(QStringLiteral("数　　量：")).at(3, 1),
             FieldDecl(QStringLiteral("fFinishDate"), QStringLiteral("交货日期")).type(FieldType::Date).format(date)
                 .date(QStringLiteral("交货日期：")).at(4, 0),
             FieldDecl(QStringLiteral("fMLQty"), QStringLiteral("坯布量")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).line(QStringLiteral("坯 布 量：")).at(4, 1),
             FieldDecl(QStringLiteral("fLPQty"), QStringLiteral("坯领量")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).line(QStringLiteral("坯 领 量：")).at(5, 0),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).memo(QStringLiteral("备　　注："), 44)
                 .keepEnter().at(6, 0, 2),
             // shown only: the stamps of starting and completing, and the progress the
             // planning bills move
             FieldDecl(QStringLiteral("fBeginFlag"), QStringLiteral("开始生产"))
                 .check(QStringLiteral("开始生产："), QStringLiteral("是否")).at(7, 0),
             FieldDecl(QStringLiteral("fBeginDate"), QStringLiteral("开始日期")).type(FieldType::Date)
                 .date(QStringLiteral("开始日期：")).at(7, 1),
             FieldDecl(QStringLiteral("fEndFlag"), QStringLiteral("完成生产"))
                 .check(QStringLiteral("完成生产："), QStringLiteral("是否")).at(8, 0),
             FieldDecl(QStringLiteral("fEndDate"), QStringLiteral("完成日期")).type(FieldType::Date)
                 .date(QStringLiteral("完成日期：")).at(8, 1),
             FieldDecl(QStringLiteral("fMCFlag"), QStringLiteral("物料控制进度"))
                 .combo(QStringLiteral("物料控制进度："), {{QStringLiteral("准备开始"), QStringLiteral("0")},
                                                          {QStringLiteral("已分解物料"), QStringLiteral("1")},
                                                          {QStringLiteral("已申请采购"), QStringLiteral("2")}})
                 .at(9, 0),
             FieldDecl(QStringLiteral("fPCFlag"), QStringLiteral("生产控制进度"))
                 .combo(QStringLiteral("生产控制进度："), {{QStringLiteral("准备开始"), QStringLiteral("0")},
                                                          {QStringLiteral("已制定生产计划"), QStringLiteral("1")},
                                                          {QStringLiteral("已制定资源计划"), QStringLiteral("2")}})
                 .at(9, 1)});
    // These show the state that the begin and finish steps and the planning bills set, so none of
    // them is typed here.
    for (const char* shown : {"fBeginFlag", "fBeginDate", "fEndFlag", "fEndDate", "fMCFlag", "fPCFlag"})
        if (QWidget* w = fieldEditor<QWidget>(this, QString::fromLatin1(shown))) w->setEnabled(false);

    // start only with a plan and decomposed materials, as the database has them now
    beforeBegin.add([this] {
        QMaster.refreshRow();
        // A null, blank or "0" flag counts as not done. "1" or "2" passes.
        auto none = [this](const char* flag) {
            const QString v = QMaster.value(QString::fromLatin1(flag)).toString().trimmed();
            return v.isEmpty() || v == QLatin1String("0");
        };
        // The plan is checked before the materials, so only the first missing step is reported.
        if (none("fPCFlag")) throw data::DataError(QStringLiteral("还未已制定生产计划，不能启动生产！"));
        if (none("fMCFlag"))
            throw data::DataError(QStringLiteral("还未分解物料，不能启动生产！"));
    });

    // the commands of each window
    switch (kind) {
        // The entry window also shows import, then falls through to rename the counteract command
        // to "作废". The query window gets only the rename.
        case ProduceWindow::Order:
            acImport->setVisible(true);
            [[fallthrough]];
        case ProduceWindow::Query:
            acCounteract->setText(QStringLiteral("作废"));
            acCounteract->setToolTip(QStringLiteral("作废"));
            break;
        case ProduceWindow::Begin:
        case ProduceWindow::Finish:
            acCounteract->setVisible(false);
            break;
    }

    // while orders are generated the combos are brought up to date once, at the end
    auto sync = [this] {
        // Skipped while Importing, because each generated order would otherwise move the combos.
        // importExecute calls syncLists at the end instead.
        if (!Importing) syncLists();
    };
    connect(&QMaster, &RecordSet::currentChanged, this, sync);
    connect(&QMaster, &RecordSet::reset, this, sync);
    start();
}

// Runs both syncs under one ui::guarded call.
void TfrmProduceOrder::syncLists() {
    ui::guarded(this, [this] {
        syncSellOrders();
        syncProductList();
    });
}

void TfrmProduceOrder::openLists() { QSellOrders.open(); }

// A new order's progress starts at "0" (准备开始), so beforeBegin refuses to start it until the
// planning bills move both flags.
void TfrmProduceOrder::QMasterAfterInsert() {
    QMaster.setValue(QStringLiteral("fPCFlag"), QStringLiteral("0"));
    QMaster.setValue(QStringLiteral("fMCFlag"), QStringLiteral("0"));
}

void TfrmProduceOrder::dsMasterStateChange() {
    TfrmBillBase::dsMasterStateChange();
    // Import is offered only while no record is being edited.
    core()->enable(acImport, !isEditing());
}

void TfrmProduceOrder::syncSellOrders() {
    if (!QMaster.isActive() || QMaster.currentIndex() < 0 || !QSellOrders.isActive()) return;
    const QVariant so = QMaster.value(QStringLiteral("fSOID"));
    // Nothing to do when the order has no sell order or when the list already holds it.
    if (blank(so) || !QSellOrders.lookup(QStringLiteral("fID"), {so}, QStringLiteral("fID")).isNull()) return;
    // an order confirmed since the list was read; one that is no longer open is looked for once
    if (missedOrder_ == so) return;
    // Remembered, so that an order missing even after a requery does not trigger a requery on
    // every later move. setKey runs after the requery so the combo can show its number.
    missedOrder_ = so;
    QSellOrders.requery(true);
    sellOrderCombo->setKey(so);
}

void TfrmProduceOrder::syncProductList() {
    const bool hasRow = QMaster.isActive() && QMaster.currentIndex() >= 0;
    const QVariant so = hasRow ? QMaster.value(QStringLiteral("fSOID")) : QVariant();
    if (blank(so)) {
        if (productCombo->lookup().list != &QProducts) productCombo->setLookup(productSpec(&QProducts));
    } else {
        // QSOProducts is reopened only when the sell order differs from the one it holds. For
        // example, moving between two orders of sell order 7 reads the list once.
        if (blank(listedOrder_) || listedOrder_.toInt() != so.toInt()) {
            QSOProducts.close();
            QSOProducts.setParam(QStringLiteral("fSOID"), so.toInt());
            QSOProducts.open();
            listedOrder_ = so.toInt();
        }
        // The lookup is replaced only when the list actually changes.
        if (productCombo->lookup().list != &QSOProducts) productCombo->setLookup(productSpec(&QSOProducts));
    }
    // the texts beside the combo come from the product list, which may not hold it yet
    if (hasRow) QProducts.ensureKey(QMaster.value(QStringLiteral("fProductID")));
    // With no current row the combo is cleared.
    productCombo->setKey(hasRow ? QMaster.value(QStringLiteral("fProductID")) : QVariant());
}

ui::LookupSpec TfrmProduceOrder::productSpec(data::RecordSet* list) {
    // the product list's own way of reading (its search) when it is the list
    ui::LookupSpec combo = list == &QProducts ? QProducts.lookupSpec() : ui::LookupSpec{};
    combo.list = list;
    combo.listKey = QStringLiteral("fID");
    combo.displayField = QStringLiteral("fCode");
    combo.columns = productColumns();
    combo.allowClear = false;
    return combo;
}

void TfrmProduceOrder::productChanged(RecordSet& rs) {
    if (Importing) return;
    // A product chosen by hand is no longer tied to a sell order line.
    rs.setValue(QStringLiteral("fSOSubID"), QVariant());  // chosen by hand: no generating line
    syncProductList();
    // Without a sell order the quantity is left as typed.
    if (blank(rs.value(QStringLiteral("fSOID")))) return;
    const QVariant qty =
        QSOProducts.lookup(QStringLiteral("fID"), {rs.value(QStringLiteral("fProductID"))}, QStringLiteral("fQty"));
    // A product that is not among the sell order's lines leaves fQty unchanged.
    if (qty.isNull()) return;
    // to the nearest whole number, a half to the even one
    rs.setValue(QStringLiteral("fQty"), std::nearbyint(qty.toDouble()));
}

TfrmImportBase* TfrmProduceOrder::createImport() { return new TfrmImportProduceOrder(this); }

// ----------------------------------------------------------------------------------------

ImportDecl TfrmImportProduceOrder::importDecl(TfrmImportProduceOrder* self) {
    // self may be null, and then no per-line check is installed.
    ImportDecl d;
    d.caption = QStringLiteral("生成生产单");
    d.masterSql = QStringLiteral("Select * from vSOWorking");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("销售订单"), 130},
                       {QStringLiteral("fDate"), QStringLiteral("制单日期"), 80},
                       {QStringLiteral("fShipDate"), QStringLiteral("交货日期"), 80},
                       {QStringLiteral("fSubmitDate"), QStringLiteral("审核日期"), 80},
                       {QStringLiteral("fSubmitUser"), QStringLiteral("审核人"), 80}};
    d.detailSql = QStringLiteral("Select * from tSellOrderSub where fID=:fID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 90},
                       {QStringLiteral("sName"), QStringLiteral("产品名称"), 130},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 70},
                       {QStringLiteral("fQty"), QStringLiteral("订单数量"), 80}};
    d.priceField.clear();
    // BillPerLine makes one produce order per ticked sell order line. The header supplies fSOID
    // and fFinishDate, and each line supplies the product, the quantity and fSOSubID.
    d.into = ImportInto::BillPerLine;
    d.header = {{QStringLiteral("fID"), QStringLiteral("fSOID")}, {QStringLiteral("fShipDate"), QStringLiteral("fFinishDate")}};
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fProductID")},
               {QStringLiteral("fQty"), QStringLiteral("fQty")},
               {QStringLiteral("fSubID"), QStringLiteral("fSOSubID")}};
    // rows is the number of orders about to be made. For example, with 3 the message reads
    // "此订单将分解成 3 张生产单！".
    d.beforeImport = [](QWidget* w, int rows) {
        return msg::warningOkCancel(w, QStringLiteral("此订单将分解成 ") + QString::number(rows) +
                                           QStringLiteral(" 张生产单！是否继续？"));
    };
    if (self) d.eachRow = [self](QWidget*, const ImportSource& src) { return self->checkLine(src); };
    return d;
}

ImportStep TfrmImportProduceOrder::checkLine(const ImportSource& src) {
    // the sell order's products with live produce orders, read once; then what this import saves
    if (!liveRead_) {
        // Reads the sell order's products that have uncancelled produce orders, once per import.
        // importExecute resets liveRead_.
        QSqlQuery q = TdmClient::instance()->account().exec(
            QStringLiteral("Select distinct fProductID from tProduceOrder where fSOID=:SOID and fCancelFlag=0"),
            {{QStringLiteral("SOID"), src.header(QStringLiteral("fID"))}});
        while (q.next()) live_.insert(q.value(0).toInt());
        liveRead_ = true;
    }
    const QVariant product = src.value(QStringLiteral("fResID"));
    ImportStep step = ImportStep::Take;
    // A line with no product is never asked about. Yes takes it, No skips it, and Cancel or any
    // other answer stops the import.
    if (!product.isNull() && live_.contains(product.toInt())) {
        switch (msg::yesNoCancel(this, QStringLiteral("已经有该产品的生产单存在，是否再生成一张？"))) {
            case msg::Answer::Yes: break;
            case msg::Answer::No: step = ImportStep::Skip; break;
            default: step = ImportStep::Stop;
        }
    }
    if (step == ImportStep::Take) {
        // the order made for the line before is saved as this one is made
        if (!pending_.isNull()) live_.insert(pending_.toInt());
        pending_ = product;
    }
    return step;
}

// Passes this, so the import's eachRow calls checkLine.
TfrmImportProduceOrder::TfrmImportProduceOrder(TfrmBillBase* target) : TfrmImportBase(target, importDecl(this)) {
    QMaster.field(QStringLiteral("fSubmitDate")).format(QStringLiteral("yyyy-mm-dd"));
}

bool TfrmImportProduceOrder::importExecute() {
    auto* orders = qobject_cast<TfrmProduceOrder*>(target());
    // the products of every order to be made, read in one statement rather than one by one
    if (orders && QDetail.isActive()) {
        QVariantList products;
        // A missing fResID column gives f < 0, and the list stays empty.
        const int f = QDetail.fieldIndex(QStringLiteral("fResID"));
        for (int r = 0; f >= 0 && r < QDetail.recordCount(); ++r) products << QDetail.valueAt(r, f);
        if (!ui::guarded(this, [&] { orders->QProducts.resolveKeys(QStringLiteral("fID"), products); })) return false;
    }
    // Clears the previous import's state, so the live orders are read again for this sell order.
    live_.clear();
    liveRead_ = false;
    pending_ = QVariant();
    const bool made = TfrmImportBase::importExecute();
    // Catches up the combos, whose syncing was skipped while Importing.
    if (orders) orders->syncLists();
    return made;
}

}  // namespace tessor::client
