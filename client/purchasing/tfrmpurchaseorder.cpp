/*
 * Builds the purchase order window in five variants, and the purchase plan import it opens.
 * TfrmPurchaseOrder takes its tables from billDecl, its caption from the variant, and header
 * fields bound to the provider and buyer lists. Its line columns change with the variant.
 * TfrmPurchasePlan stacks two import sources in one window. The plan summary turns ticked rows
 * with a to-buy quantity into lines. Confirmed purchase requests go through an embedded second
 * import. A pair of radio buttons switches both the visible panel and which import runs.
 */
#include "client/purchasing/tfrmpurchaseorder.h"

#include <QAction>
#include <QGroupBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include "client/frameworks/billform.h"
#include "widgets/datagrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using report::Align;

namespace {

// Only the window captions differ by variant; every variant passes 采购订单 as the panel title.
QString windowCaption(BillVariant v) {
    switch (v) {
        case BillVariant::Entry: return QStringLiteral("采购订单");
        case BillVariant::Review: return QStringLiteral("采购订单审核");
        case BillVariant::Cancel: return QStringLiteral("采购订单作废");
        case BillVariant::Finish: return QStringLiteral("采购订单结单");
        case BillVariant::Query: return QStringLiteral("采购订单查询");
    }
    return {};
}

}  // namespace

// Type 4. The order is voided rather than counteracted as the goods bills are, and it is the only
// bill declared here with finishes set.
BillDecl TfrmPurchaseOrder::billDecl() {
    BillDecl d;
    d.billType = 4;
    d.masterTable = QStringLiteral("tPurchaseOrder");
    d.lineTable = QStringLiteral("tPurchaseOrderSub");
    d.cancelKind = CancelKind::Void;
    d.finishes = true;
    return d;
}

// The provider list here reads vProvider, whereas the goods bills' search reads tProvider.
SearchDecl TfrmPurchaseOrder::searchDecl() {
    return {QStringLiteral("采购订单查询"),
            {SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO")),
             SearchField::list(QStringLiteral("供 应 商："), QStringLiteral("fProvideID"),
                               QStringLiteral("select fID, fCode, fName from vProvider order by fCode"),
                               QStringLiteral("fCode"),
                               {{QStringLiteral("fCode"), QStringLiteral("编码"), 70},
                                {QStringLiteral("fName"), QStringLiteral("名称"), 140}}),
             SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate")),
             SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate")),
             SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker")),
             SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))}};
}

// billDecl() runs before the base is built. QProvider and QBuyer are then made on the base's
// connection, in that order.
TfrmPurchaseOrder::TfrmPurchaseOrder(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variant),
      QProvider(Lookup::Providers, &connection()),
      QBuyer(Lookup::Buyers, &connection()) {
    setBillCaption(windowCaption(variant), QStringLiteral("采购订单"));
    setSearch(searchDecl());
    // the query window opens on every order past entry; its search starts from the confirmed ones
    if (variant == BillVariant::Query)
        setMasterSql(QStringLiteral("select * from tPurchaseOrder where fSubmitFlag=1 or fCancelFlag=1 or fFinishFlag=1"),
                     QStringLiteral("select * from tPurchaseOrder where fSubmitFlag<>0"));

    // header
    QProvider.readOnDemand();
    watchLookup(QProvider);
    watchLookup(QBuyer);
    // A double-click on the combo opens the provider picker, which writes fProvideID.
    providerCombo = new ui::LookupCombo(pnlTop);
    providerCombo->setLookup(QProvider.lookupSpec());
    connect(providerCombo, &ui::LookupCombo::doubleClicked, this,
            [this] { pickInto(Picker::Provider, QProvider, QStringLiteral("fProvideID")); });
    // The name box sits beside the combo at a 2:3 width ratio and is filled by the sProviderName
    // field.
    auto* providerName = new QLineEdit(pnlTop);
    auto* providerBox = new QWidget(pnlTop);
    auto* providerRow = new QHBoxLayout(providerBox);
    providerRow->setContentsMargins(0, 0, 0, 0);
    providerRow->addWidget(providerCombo, 2);
    providerRow->addWidget(providerName, 3);
    addHeaderField(0, 0, QStringLiteral("供 应 商："), providerBox);
    ui::LookupSpec buyers = QBuyer.lookupSpec();  // the order keeps the name
    // fBuyer is not required, so the buyer lookup may be emptied.
    buyers.allowClear = true;
    auto provider = [this](const char* name, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QStringLiteral("fProvideID"), &QProvider,
                                                          QString::fromLatin1(column));
    };
    // fProvideID and fDate are the only required header fields. sProviderName, sRelation, sAddress
    // and sTel follow the chosen provider through QProvider, and orderReport prints them.
    declare({FieldDecl(QStringLiteral("fProvideID"), QStringLiteral("供应商")).type(FieldType::Integer)
                 .editor(QString(), providerCombo).required(QStringLiteral("供应商名称不能为空"), true),
             provider("sProviderName", "fName").editor(QString(), providerName),
             provider("sRelation", "fRelation").line(QStringLiteral("联 系 人：")).at(0, 1),
             provider("sAddress", "fAddress").line(QStringLiteral("供应商地址：")).at(1, 0),
             FieldDecl(QStringLiteral("fBuyer"), QStringLiteral("采购员")).lookup(QStringLiteral("采 购 员："), buyers)
                 .at(1, 1),
             provider("sTel", "fTel").line(QStringLiteral("电　　话：")).at(2, 0),
             FieldDecl(QStringLiteral("fShipDate"), QStringLiteral("交付日期")).type(FieldType::Date)
                 .format(QStringLiteral("yyyy-mm-dd")).date(QStringLiteral("交付日期：")).at(2, 1),
             FieldDecl(QStringLiteral("fDate")).required(QStringLiteral("制单日期不能为空")),
             FieldDecl(QStringLiteral("fType")).dbMaintained(),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).memo(QStringLiteral("备　　注："), 44)
                 .keepEnter().at(3, 0, 2)});

    // lines
    const bool finish = variant == BillVariant::Finish;
    // Builds the read-only progress columns fIncomingQty and fBackQty. Every variant declares
    // them, but only progress windows give them grid columns.
    auto received = [](const char* name, const char* label) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label)).type(FieldType::Decimal).readOnly();
    };
    QList<FieldDecl> lines{FieldDecl(QStringLiteral("sCode"), QStringLiteral("产品编码")).grid(90),
                           FieldDecl(QStringLiteral("sName"), QStringLiteral("产品名称")).grid(130),
                           FieldDecl(QStringLiteral("sSpec")).grid(70),
                           FieldDecl(QStringLiteral("sColor")).grid(60),
                           FieldDecl(QStringLiteral("fID"), QStringLiteral("订单号")),
                           // returns have bills of their own: a quantity below zero here is a slip
                           FieldDecl(QStringLiteral("fQty")).positive().grid(
                               80, finish ? QStringLiteral("订购数量") : QString(), finish)};
    // The finish window drops price and amount and captions fQty as 订购数量, passing finish as its
    // third grid argument.
    if (!finish)
        lines << FieldDecl(QStringLiteral("fUnitPrice")).minimum(0).grid(80)
              << FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true);
    // Progress is true for Cancel, Finish and Query.
    const bool progress = variant != BillVariant::Entry && variant != BillVariant::Review;
    for (auto [name, label] : {std::pair{"fIncomingQty", "入库数量"}, std::pair{"fBackQty", "退货数量"}})
        lines << (progress ? received(name, label).grid(80, {}, true) : received(name, label));
    declareLines(lines);
    // The finish window has no amount column, and its sum footer is hidden as well.
    if (finish) dxDGSumFooter->hide();

    // every window calls the void action 作废, the finish window offers it beside 结单
    if (variant == BillVariant::Entry) acImport->setVisible(true);
    // Set on every variant, so Review and Query windows also show 作废.
    acCounteract->setText(QStringLiteral("作废"));
    acCounteract->setToolTip(QStringLiteral("作废"));
    start();
}

// Opens only the provider and buyer lists, with no call to a base openLists.
void TfrmPurchaseOrder::openLists() {
    QProvider.open();
    QBuyer.open();
}

// Import always opens the purchase plan window with this order as its target.
TfrmImportBase* TfrmPurchaseOrder::createImport() { return new TfrmPurchasePlan(this); }

std::vector<std::unique_ptr<report::Report>> TfrmPurchaseOrder::reports() {
    std::vector<std::unique_ptr<report::Report>> r;
    r.push_back(orderReport());
    return r;
}

// Prints from the current QMaster and QDetail. The provider fields it names are the shows() fields
// the constructor declares, and the three dates print as yyyy-mm-dd.
std::unique_ptr<report::Report> TfrmPurchaseOrder::orderReport() {
    const QString date = QStringLiteral("yyyy-mm-dd");
    BillForm form;
    form.title = QStringLiteral("采 购 订 单");
    form.company = true;
    form.headerHeight = 44;
    form.values = {{0, 12, 18, 105, QStringLiteral("供应商："), QStringLiteral("sProviderName")},
                   {130, 12, 12, 55, QStringLiteral("NO："), QStringLiteral("fNO")},
                   {0, 18, 18, 105, QStringLiteral("地　址："), QStringLiteral("sAddress")},
                   {130, 18, 20, 47, QStringLiteral("交付日期："), QStringLiteral("fShipDate"), date},
                   {0, 24, 18, 45, QStringLiteral("联系人："), QStringLiteral("sRelation")},
                   {68, 24, 16, 45, QStringLiteral("电　话："), QStringLiteral("sTel")},
                   {130, 24, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                   {0, 30, 18, 105, QStringLiteral("备　注："), QStringLiteral("fRemarks")},
                   {130, 30, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date}};
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 28},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 52},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 25},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 20},
                    {QStringLiteral("fQty"), QStringLiteral("数量"), 22, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("fUnitPrice"), QStringLiteral("单价"), 22, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 28, Align::Right, QStringLiteral("0.00")}};
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")}};
    return billFormReport(form, QMaster, QDetail);
}

// ----------------------------------------------------------------------------------------

ImportDecl TfrmPurchasePlan::importDecl() {
    // The source is vPurchasePlan with columns renamed (iID, sCode and so on). fPQty is not in the
    // query; tick.extra adds it to each row as an editable float, and its masterColumns entry
    // refers to that added field.
    ImportDecl d;
    d.caption = QStringLiteral("采购计划");
    d.into = ImportInto::TickedRows;
    d.masterSql = QStringLiteral(
        "select fID as iID, fCode as sCode, fName as sName, fColor as sColor, fSpec as sSpec, fLevel as sLevel, "
        "fQty, fPOunSubmitQty from vPurchasePlanning order by fCode");
    d.masterColumns = {{QStringLiteral("sCode"), QStringLiteral("物料编码"), 90},
                       {QStringLiteral("sName"), QStringLiteral("物料名称"), 130},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 70},
                       {QStringLiteral("sLevel"), QStringLiteral("等级"), 50},
                       {QStringLiteral("fQty"), QStringLiteral("请购数量"), 70},
                       {QStringLiteral("fPOunSubmitQty"), QStringLiteral("已购未核数量"), 80},
                       {QStringLiteral("fPQty"), QStringLiteral("预购数量"), 70}};
    d.priceField.clear();
    d.tick.extra = {{QStringLiteral("fPQty"), FieldType::Float}};
    d.tick.editable = {QStringLiteral("fPQty")};
    // ticked: what is still to buy, unless unconfirmed orders already cover it; cleared: 0
    d.tick.onTick = [](data::RecordSet& row, bool ticked) {
        // For example, with fQty 100 and fPOunSubmitQty 30, ticking sets fPQty to 70. With 120
        // already covered, ticking leaves fPQty unchanged. Unticking always sets it to 0.
        const double want = row.number(QStringLiteral("fQty")), have = row.number(QStringLiteral("fPOunSubmitQty"));
        if (!ticked)
            row.setValue(QStringLiteral("fPQty"), 0);
        else if (have < want)
            row.setValue(QStringLiteral("fPQty"), want - have);
    };
    // iID becomes the line's fResID and fPQty, typed or computed, becomes its fQty.
    d.lines = {{QStringLiteral("iID"), QStringLiteral("fResID")}, {QStringLiteral("fPQty"), QStringLiteral("fQty")}};
    return d;
}

// Lists requests that are confirmed and not voided. The join to tProduceOrder is an inner join, so
// a request without a produce order is not listed, while the product join is optional.
ImportDecl TfrmPurchasePlan::requestDecl() {
    ImportDecl d;
    d.masterSql = QStringLiteral(
        "select a.fID, a.fNO, a.fProduceID, b.fNO as fProduceNO, a.fProductID, a.fDate, p.fCode, p.fName "
        "from tPurchaseRequest a join tProduceOrder b on a.fProduceID = b.fID "
        "left join tProduct p on p.fID = a.fProductID "
        "where a.fSubmitFlag=1 and a.fCancelFlag=0 order by a.fNO desc");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("申请单号"), 130},
                       {QStringLiteral("fDate"), QStringLiteral("申请日期"), 80},
                       {QStringLiteral("fProduceNO"), QStringLiteral("生产单号"), 130},
                       {QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("fName"), QStringLiteral("产品名称"), 130}};
    // :fID is the chosen request's fID.
    d.detailSql = QStringLiteral("select * from tPurchaseRequestSub where fID=:fID order by fSubID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("sName"), QStringLiteral("名称"), 130},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 70},
                       {QStringLiteral("sUnitsName"), QStringLiteral("单位"), 45},
                       {QStringLiteral("fQty"), QStringLiteral("请购数量"), 80}};
    d.priceField.clear();
    // Lines copy the requested product and quantity as they stand, with no price.
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")}, {QStringLiteral("fQty"), QStringLiteral("fQty")}};
    return d;
}

// The requests panel is a second TfrmImportBase aimed at the same order. It is made a plain child
// widget without its own toolbar, so this window's toolbar drives it.
TfrmPurchasePlan::TfrmPurchasePlan(TfrmBillBase* target) : TfrmImportBase(target, importDecl()) {
    acImport->setText(QStringLiteral("导入到采购订单"));
    acExit->setText(QStringLiteral("取消导入"));
    // the request source is an import of its own, shown as this window's second panel
    requests = new TfrmImportBase(target, requestDecl());
    requests->setParent(this, Qt::Widget);
    requests->ToolBar1->hide();
    auto* group = new QGroupBox(QStringLiteral("数据来源"), this);
    rbSummary = new QRadioButton(QStringLiteral("请购汇总表"), group);
    rbRequests = new QRadioButton(QStringLiteral("请购单"), group);
    rbSummary->setChecked(true);
    auto* row = new QHBoxLayout(group);
    row->addWidget(rbSummary);
    row->addWidget(rbRequests);
    row->addStretch();
    // The summary grid's container is swapped out of the layout for a stack. replaceWidget returns
    // the old layout item, which is deleted, while the widget itself becomes page 0 and requests
    // page 1.
    QWidget* summary = wwDGMaster->parentWidget();
    auto* stack = new QStackedWidget(this);
    auto* lay = static_cast<QVBoxLayout*>(layout());
    delete lay->replaceWidget(summary, stack);
    stack->addWidget(summary);
    stack->addWidget(requests);
    // The source radios go in at layout index 1, below the item at index 0.
    lay->insertWidget(1, group);
    // Switching the source flips the stack page and re-evaluates the import action.
    connect(rbRequests, &QRadioButton::toggled, this, [this, stack](bool on) {
        stack->setCurrentIndex(on ? 1 : 0);
        updateActions();
    });
    // Follows the embedded import's action so this window's import button stays in step with it.
    connect(requests->acImport, &QAction::changed, this, &TfrmPurchasePlan::updateActions);
    updateActions();
}

void TfrmPurchasePlan::updateActions() {
    TfrmImportBase::updateActions();
    // While the requests source is chosen, the import action mirrors the embedded import's enabled
    // state; otherwise the base's rule stands.
    if (rbRequests && rbRequests->isChecked()) acImport->setEnabled(requests->acImport->isEnabled());
}

bool TfrmPurchasePlan::importExecute() {
    if (!rbRequests->isChecked()) return TfrmImportBase::importExecute();
    // Runs the embedded import, then closes this whole window and returns whether anything was
    // copied.
    const bool copied = requests->importExecute();
    requests->show();  // it closed itself, a panel of this window
    close();
    return copied;
}

// Refreshes both sources and then the action state.
void TfrmPurchasePlan::reopen() {
    TfrmImportBase::reopen();
    requests->reopen();
    updateActions();
}

}  // namespace tessor::client
