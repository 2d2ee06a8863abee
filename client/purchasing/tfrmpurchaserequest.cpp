/*
 * Runs the purchase request window, both the entry window and the query window, and the import
 * that builds a request from a produce order. The header picks a produce order; QOrders supplies
 * its product and quantity, and QMaterials is then re-read for that order so the line lookup
 * offers only its materials. Choosing a material reads its stock position and fills the line
 * through RequestProposal and applyProposal. The import fills each line through the same
 * applyProposal, using stock figures its own query already returned. syncMaterials keeps
 * QMaterials on the current request's order as the master row moves or reloads.
 */
#include "client/purchasing/tfrmpurchaserequest.h"

#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>
#include <algorithm>

#include "client/frameworks/billform.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;

// A negative in-transit figure counts as 0, both on the line and in shortage().
double RequestProposal::inWayShown() const { return std::max(inWay, 0.0); }
// Subtracting need takes this order's own booking out of booked. Example: onHand 100, booked 120,
// need 50, safety 10 gives 100 - 70 - 10 = 20 usable.
double RequestProposal::usable() const { return std::max(onHand - (booked - need) - safety, 0.0); }
// Same example with inWay 5: 120 - 100 - 5 + 10 = 25 short. A stock surplus gives 0, not a
// negative figure.
double RequestProposal::shortage() const { return std::max(booked - onHand - inWayShown() + safety, 0.0); }
// Never more than the order itself needs: need 50 and shortage 25 propose 25; a shortage of 0
// proposes 0.
double RequestProposal::proposed() const { return need > shortage() ? shortage() : need; }

// Cancelling a request voids it and stamps 已作废; the price field is emptied because request lines
// carry quantities only.
BillDecl TfrmPurchaseRequest::billDecl() {
    BillDecl d;
    d.billType = 17;
    d.masterTable = QStringLiteral("tPurchaseRequest");
    d.lineTable = QStringLiteral("tPurchaseRequestSub");
    d.cancelKind = CancelKind::Void;
    d.voidStamp = QStringLiteral("已作废");
    d.priceField.clear();
    return d;
}

// Only Query reaches the base as Query; Review, Cancel, Finish or any other variant opens as the
// entry window.
TfrmPurchaseRequest::TfrmPurchaseRequest(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(),
                   variant == BillVariant::Query ? BillVariant::Query : BillVariant::Entry),
      QOrders(&connection()),
      QMaterials(&connection()),
      QKeepers(&connection()) {
    // query also decides the QOrders filter and whether the import action is shown.
    const bool query = variant == BillVariant::Query;
    setBillCaption(query ? QStringLiteral("请购单查询") : QStringLiteral("采购申请"), QStringLiteral("请 购 单"));
    setSearch({QStringLiteral("请购单查询"),
               {SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO")),
                SearchField::list(QStringLiteral("生产单号："), QStringLiteral("fProduceID"),
                                  QStringLiteral("Select fNO, fID from tProduceOrder order by fNO"),
                                  QStringLiteral("fNO"), {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 150}}),
                SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate")),
                SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate")),
                SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker")),
                SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))}});

    // the query window names the orders of older requests too
    QOrders.setSql(QStringLiteral("select a.fID, a.fNO, a.fSubmitDate, a.fProductID, a.fQty, b.fCode, b.fName "
                                  "from tProduceOrder a left join tProduct b on b.fID = a.fProductID") +
                   (query ? QString()
                          : QStringLiteral(" where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fEndFlag=0 "
                                           "and a.fMCFlag='1'")) +
                   QStringLiteral(" order by a.fNO"));
    // Grouped by product, so a material that appears twice in tProduceMateriel for one order is
    // offered once, with its quantities summed as fQty.
    QMaterials.setSql(QStringLiteral(
        "select a.fID, a.fCode, a.fName, a.fSpec, a.fColor, sum(b.fQty) as fQty from vProduct a "
        "join tProduceMateriel b on a.fID = b.fProductID where b.fID = :fProduceID "
        "group by a.fID, a.fCode, a.fName, a.fSpec, a.fColor order by a.fCode"));
    QKeepers.setSql(QStringLiteral("select fID, fCode, fName from vStorageManager order by fCode"));

    ui::LookupSpec orders;
    orders.list = &QOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 150},
                      {QStringLiteral("fSubmitDate"), QStringLiteral("日期"), 80},
                      {QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                      {QStringLiteral("fName"), QStringLiteral("产品名称"), 130}};
    ui::LookupSpec keepers;  // the request keeps the requester's name
    keepers.list = &QKeepers;
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                       {QStringLiteral("fCode"), QStringLiteral("编码"), 60}};
    // The requester may be left empty.
    keepers.allowClear = true;
    auto product = [this](const char* name, const char* column, const char* label, int row, int col) {
        return FieldDecl(QString::fromLatin1(name))
            .shows(QStringLiteral("fProductID"), &QProducts, QString::fromLatin1(column))
            .line(QString::fromUtf8(label)).at(row, col);
    };
    // Picking an order runs orderChosen, which fills fProductID and fQty from QOrders.
    declare({FieldDecl(QStringLiteral("fProduceID"), QStringLiteral("生产单号")).type(FieldType::Integer)
                 .lookup(QStringLiteral("生产单号："), orders).at(0, 0)
                 .required(QStringLiteral("请指定生产单！"), true)
                 .onChange([this](RecordSet& rs) { orderChosen(rs); }),
             FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).minimum(0).line(QStringLiteral("生产数量：")).at(0, 1),
             FieldDecl(QStringLiteral("fRequester"), QStringLiteral("申请人")).lookup(QStringLiteral("申 请 人："), keepers)
                 .at(0, 2),
             FieldDecl(QStringLiteral("fProductID")).type(FieldType::Integer).hidden(),
             product("sCode", "fCode", "产品代码：", 1, 0), product("sColor", "fColor", "颜　　色：", 1, 1),
             product("sUnitsName", "fUnitsName", "单　　位：", 1, 2), product("sName", "fName", "名　　称：", 2, 0),
             product("sSpec", "fSpec", "规　　格：", 2, 1),
             FieldDecl(QStringLiteral("sProduceNO")).shows(QStringLiteral("fProduceID"), &QOrders, QStringLiteral("fNO")),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).memo(QStringLiteral("备　　注："), 44)
                 .keepEnter().at(3, 0, 3)});
    orderCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fProduceID"));
    for (const char* f : {"sCode", "sColor", "sUnitsName", "sName", "sSpec"})
        if (auto* e = fieldEditor<QLineEdit>(this, QString::fromLatin1(f))) e->setReadOnly(true);
    // A blank value passes here because emptiness is left to required(). A non-blank id must be in
    // QOrders, which in the entry window lists only submitted, uncancelled, unended orders with
    // fMCFlag '1'.
    QMaster.field(QStringLiteral("fProduceID")).validate([this](RecordSet&, const QVariant& v) {
        if (!isBlank(v, false) && QOrders.lookup(QStringLiteral("fID"), {v}, QStringLiteral("fID")).isNull()) throw data::DataError(QStringLiteral("无此生产单！"));
    });

    // lines
    auto figure = [](const char* name, const char* label) {
        // Figure columns that applyProposal writes for each line.
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label)).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).grid(80, {}, true);
    };
    // Setting fResID through the sCode lookup runs materialChosen, which fills the quantity and
    // the four figures.
    declareLines({FieldDecl(QStringLiteral("fResID")).onChange([this](RecordSet& rs) { materialChosen(rs); }),
                  FieldDecl(QStringLiteral("sCode")).grid(90),
                  FieldDecl(QStringLiteral("sName"), QStringLiteral("产品名称")).grid(130),
                  FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                  FieldDecl(QStringLiteral("sColor")).grid(60),
                  FieldDecl(QStringLiteral("sSpec")).grid(70),
                  FieldDecl(QStringLiteral("fQty"), QStringLiteral("请购数量")).minimum(0).format(QStringLiteral("0.00"))
                      .grid(80),
                  figure("fBOMQty", "生产需数量"), figure("fStorageQty", "当前库存"), figure("fCanUseQty", "可用数量"),
                  figure("fInWayQty", "在途数量")});
    // The lines have no total; the printed form clears its sum field too.
    dxDGSumFooter->hide();
    ui::LookupSpec materials;
    materials.list = &QMaterials;
    materials.displayField = QStringLiteral("fCode");
    materials.columns = {{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                         {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                         {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                         {QStringLiteral("fSpec"), QStringLiteral("规格"), 70}};
    // The sCode column writes fResID, and its choices are only the materials QMaterials currently
    // lists, that is, those of the current request's order.
    wwDGDetail->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), materials);
    // While Importing, lines come from the import's own query rather than QMaterials, so they are
    // not checked against it.
    QDetail.field(QStringLiteral("fResID")).validate([this](RecordSet&, const QVariant& v) {
        if (Importing || isBlank(v, false)) return;
        if (QMaterials.lookup(QStringLiteral("fID"), {v}, QStringLiteral("fID")).isNull()) throw data::DataError(QStringLiteral("无此产品！"));
    });

    // The import is offered only in the entry window.
    if (!query) acImport->setVisible(true);
    acCounteract->setText(QStringLiteral("作废"));
    acCounteract->setToolTip(QStringLiteral("作废"));
    // Moving to another request or reloading the master re-reads the materials of its order, so
    // the line lookup follows the request shown.
    auto sync = [this] { ui::guarded(this, [this] { syncMaterials(); }); };
    connect(&QMaster, &RecordSet::currentChanged, this, sync);
    connect(&QMaster, &RecordSet::reset, this, sync);
    start();
}

// QMaterials starts bound to order 0; syncMaterials rebinds it to the current request's order.
void TfrmPurchaseRequest::openLists() {
    QOrders.open();
    QKeepers.open();
    QMaterials.setParam(QStringLiteral("fProduceID"), 0);
    QMaterials.open();
}

// A blank order maps to key 0. listedOrder_ holds the key last read, so moving between two
// requests of the same order does not reopen the list. It is set only after open() returns, so a
// failed open is retried on the next call.
void TfrmPurchaseRequest::syncMaterials() {
    if (!QMaster.isActive() || QMaster.currentIndex() < 0) return;
    const QVariant order = QMaster.value(QStringLiteral("fProduceID"));
    const QVariant key = isBlank(order, false) ? QVariant(0) : QVariant(order.toInt());
    if (listedOrder_ == key) return;
    QMaterials.close();
    QMaterials.setParam(QStringLiteral("fProduceID"), key);
    QMaterials.open();
    listedOrder_ = key;
    // Makes QProducts hold the header's product, so the product fields at rows 1–2 can show it.
    QProducts.ensureKey(QMaster.value(QStringLiteral("fProductID")));
}

// Lines already entered are kept; only the header product, the production quantity and the
// material list follow the new order.
void TfrmPurchaseRequest::orderChosen(RecordSet& rs) {
    const QVariant order = rs.value(QStringLiteral("fProduceID"));
    rs.setValue(QStringLiteral("fProductID"), QOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fQty")));
    syncMaterials();
}

// A product missing from vStorageState leaves all four figures at 0. With need 30 that gives
// usable 30, shortage 0 and a proposed quantity of 0.
RequestProposal TfrmPurchaseRequest::position(int product, double need) {
    RequestProposal p;
    p.need = need;
    QSqlQuery q = connection().exec(
        QStringLiteral("select fCurNum, fInWayNum, fMinNum, fUsedNum from vStorageState where fID = :p"),
        {{QStringLiteral("p"), product}});
    if (q.next()) {
        p.onHand = q.value(0).toDouble();
        p.inWay = q.value(1).toDouble();
        p.safety = q.value(2).toDouble();
        p.booked = q.value(3).toDouble();
    }
    return p;
}

// Static so that the import's fill can write lines the same way the window does.
void TfrmPurchaseRequest::applyProposal(RecordSet& line, const RequestProposal& p) {
    line.setValue(QStringLiteral("fBOMQty"), p.need);
    line.setValue(QStringLiteral("fStorageQty"), p.onHand);
    line.setValue(QStringLiteral("fCanUseQty"), p.usable());
    line.setValue(QStringLiteral("fInWayQty"), p.inWayShown());
    line.setValue(QStringLiteral("fQty"), p.proposed());
}

// Skipped while importing, where fill has already written the figures. need is the summed quantity
// from QMaterials, so a material listed twice on the order proposes against the total.
void TfrmPurchaseRequest::materialChosen(RecordSet& rs) {
    if (Importing) return;
    const QVariant product = rs.value(QStringLiteral("fResID"));
    if (isBlank(product, false)) return;
    const double need = QMaterials.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fQty")).toDouble();
    applyProposal(rs, position(product.toInt(), need));
}

TfrmImportBase* TfrmPurchaseRequest::createImport() { return new TfrmImportPurchaseRequest(this); }

// The printed form titled 审购单: header values placed by coordinates, one column per line figure,
// and the maker's and reviewer's signatures.
std::vector<std::unique_ptr<report::Report>> TfrmPurchaseRequest::reports() {
    const QString date = QStringLiteral("yyyy-mm-dd");
    BillForm form;
    form.title = QStringLiteral("审购单");
    form.company = true;
    form.headerHeight = 38;
    form.values = {{0, 12, 20, 45, QStringLiteral("申 请 人："), QStringLiteral("fRequester")},
                   {68, 12, 20, 42, QStringLiteral("生产单号："), QStringLiteral("sProduceNO")},
                   {130, 12, 12, 55, QStringLiteral("NO："), QStringLiteral("fNO")},
                   {0, 18, 20, 45, QStringLiteral("产品代码："), QStringLiteral("sCode")},
                   {68, 18, 20, 42, QStringLiteral("名　　称："), QStringLiteral("sName")},
                   {130, 18, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                   {0, 24, 20, 45, QStringLiteral("规　　格："), QStringLiteral("sSpec")},
                   {68, 24, 20, 42, QStringLiteral("单　　位："), QStringLiteral("sUnitsName")},
                   {130, 24, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date},
                   {0, 30, 20, 45, QStringLiteral("生产数量："), QStringLiteral("fQty"), QStringLiteral("0.00")},
                   {68, 30, 14, 115, QStringLiteral("备注："), QStringLiteral("fRemarks")}};
    // A right-aligned figure column of width 18, printed with two decimals.
    auto number = [](const char* field, const char* caption) {
        return ListColumn{QString::fromLatin1(field), QString::fromUtf8(caption), 18, Align::Right, QStringLiteral("0.00")};
    };
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 22},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 34},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 16},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 14},
                    {QStringLiteral("sUnitsName"), QStringLiteral("单位"), 11, Align::Center},
                    number("fQty", "请购数量"), number("fBOMQty", "生产需数量"), number("fStorageQty", "当前库存"),
                    number("fCanUseQty", "可用数量"), number("fInWayQty", "在途数量")};
    form.sumField.clear();
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")}};
    std::vector<std::unique_ptr<report::Report>> out;
    out.push_back(billFormReport(form, QMaster, QDetail));
    return out;
}

// ----------------------------------------------------------------------------------------

ImportDecl TfrmImportPurchaseRequest::importDecl() {
    // The offered orders use the same filter the entry window puts on QOrders.
    ImportDecl d;
    d.caption = QStringLiteral("导入申购单");
    d.masterSql = QStringLiteral(
        "select a.fID, a.fNO, a.fSubmitDate, a.fProductID, a.fQty, p.fCode, p.fName from tProduceOrder a "
        "left join tProduct p on p.fID = a.fProductID "
        "where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fEndFlag=0 and a.fMCFlag='1' order by a.fNO");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 130},
                       {QStringLiteral("fSubmitDate"), QStringLiteral("审核日期"), 80},
                       {QStringLiteral("fCode"), QStringLiteral("生产产品"), 90},
                       {QStringLiteral("fName"), QStringLiteral("产品名称"), 130},
                       {QStringLiteral("fQty"), QStringLiteral("生产数量"), 70}};
    // the stock position of the order's materials asked in one call, not product by product
    d.detailSql = QStringLiteral(
        "select a.fSubID, a.fID, a.fProductID as fResID, a.fQty, b.fCurNum, b.fMinNum, b.fUsedNum, b.fInWayNum "
        "from tProduceMateriel a "
        "join fn_storage_state(array(select fProductID from tProduceMateriel where fID=:fID)) b on b.fID = a.fProductID "
        "where a.fID=:fID order by a.fSubID");
    // Shows the raw stock figures behind each proposal, so the user sees them before importing.
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("sName"), QStringLiteral("名称"), 130},
                       {QStringLiteral("fQty"), QStringLiteral("生产用量"), 70},
                       {QStringLiteral("fCurNum"), QStringLiteral("当前库存"), 70},
                       {QStringLiteral("fMinNum"), QStringLiteral("安全存量"), 70},
                       {QStringLiteral("fUsedNum"), QStringLiteral("已订用量"), 70},
                       {QStringLiteral("fInWayNum"), QStringLiteral("在途数量"), 70}};
    d.priceField.clear();
    // The chosen order's fID becomes the request's fProduceID, and each material row's fResID
    // becomes a line's fResID.
    d.header = {{QStringLiteral("fID"), QStringLiteral("fProduceID")}};
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")}};
    // the proposal from the figures listed, not read again
    d.fill = [](const ImportSource& s, RecordSet& line) {
        // need here is the row's own fQty, not a sum, so a material appearing on two rows of the
        // order yields two lines, each proposed from its own quantity.
        RequestProposal p;
        p.need = s.value(QStringLiteral("fQty")).toDouble();
        p.onHand = s.value(QStringLiteral("fCurNum")).toDouble();
        p.inWay = s.value(QStringLiteral("fInWayNum")).toDouble();
        p.booked = s.value(QStringLiteral("fUsedNum")).toDouble();
        p.safety = s.value(QStringLiteral("fMinNum")).toDouble();
        TfrmPurchaseRequest::applyProposal(line, p);
    };
    return d;
}

TfrmImportPurchaseRequest::TfrmImportPurchaseRequest(TfrmBillBase* target) : TfrmImportBase(target, importDecl()) {}

}  // namespace tessor::client
