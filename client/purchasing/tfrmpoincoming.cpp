/*
 * Sets up one goods-bill window for four kinds of purchase receipt and return, working everything
 * out from the PurchaseBill kind. The receipt or return split picks bill type 5 or 6, the line
 * table, the storage field and most labels. The order-based split adds the purchase-order field,
 * its lists and the import window. goodsDeclOf is static and builds the declaration handed to
 * TfrmGoodsBillBase before kind_ exists. The constructor then sets captions, search, master SQL,
 * header and lines, and calls start() last. The overrides supply lists, new-bill defaults, the
 * import window and the printed form.
 */
#include "client/purchasing/tfrmpoincoming.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// Holds the five captions one kind needs; textsOf fills them per kind.
struct Texts {
    const char* view;
    const char* caption;  // the bill form's
    const char* query;    // its query window's
    const char* panel;    // the bill's title on its panel and its report
    const char* search;   // its search dialog's caption
};

// Each of the four enum values returns from the switch. The empty Texts after it only gives the
// function a return on every path, and it leaves all five pointers null.
Texts textsOf(PurchaseBill k) {
    switch (k) {
        case PurchaseBill::POIncoming:
            return {"vPOIncoming", "采购入仓单", "采购入仓单查询", "采购入仓单", "采购入仓单查询"};
        case PurchaseBill::POBack: return {"vPOBack", "采购退货单", "采购退货单查询", "采购退货单", "采购退货查询"};
        case PurchaseBill::ProviderIncoming:
            return {"vProviderIncoming", "供应商直接入仓单", "供应商直接入仓单查询", "供应商直接入仓单",
                    "供应商直接入仓单查询"};
        case PurchaseBill::ProviderBack:
            return {"vProviderBack", "供应商直接退货单", "供应商直接退货单查询", "供应商直接退货单", "供应商直接退货查询"};
    }
    return {};
}

// Converts the UTF-8 literals held in Texts and passed as pointers. QStringLiteral cannot be used
// there because it needs a literal in place.
QString u8(const char* s) { return QString::fromUtf8(s); }
// POIncoming and ProviderIncoming are receipts; the other two kinds are returns.
bool isReceipt(PurchaseBill k) { return k == PurchaseBill::POIncoming || k == PurchaseBill::ProviderIncoming; }
// Only the two purchase-order kinds work against an order; the provider kinds have none.
bool isOrderBased(PurchaseBill k) { return k == PurchaseBill::POIncoming || k == PurchaseBill::POBack; }

// The return windows end their labels with a narrow colon.
QString label(PurchaseBill k, const char* text) {
    QString s = u8(text);
    // For example, label(POBack, "采购单号：") gives "采购单号:", while for POIncoming the text comes back
    // unchanged.
    if (!isReceipt(k)) s.replace(u'：', u':');
    return s;
}

}  // namespace

// Static because the constructor calls it in its initialiser list, before kind_ is set; the kind
// therefore comes in as a parameter.
GoodsBillDecl TfrmPOIncomingOrder::goodsDeclOf(PurchaseBill kind) {
    const bool in = isReceipt(kind);
    GoodsBillDecl d;
    // The master table is each kind's own view, while lines go to one of two shared tables: both
    // receipt kinds write tPOIncomingSub and both return kinds tPOBackSub.
    d.bill.billType = in ? 5 : 6;
    d.bill.masterTable = u8(textsOf(kind).view);
    d.bill.lineTable = in ? QStringLiteral("tPOIncomingSub") : QStringLiteral("tPOBackSub");
    d.bill.cancelKind = CancelKind::Counteract;
    d.storageField = in ? QStringLiteral("fInDepot") : QStringLiteral("fOutDepot");
    d.partnerField = QStringLiteral("fProvideID");
    // goodsLeave is true only for the return kinds.
    d.goodsLeave = !in;
    d.noStorage = QStringLiteral("请先指定退货仓库！");
    d.linkField = QStringLiteral("fPOSubID");
    // Only the purchase-order kinds set the order fields. For the provider kinds, orderField, the
    // order SQL and the order messages stay at their defaults.
    if (isOrderBased(kind)) {
        d.orderField = QStringLiteral("fPOID");
        // Both order lists return the same three columns, fID, fNO and fProvideID. The first reads
        // the vPOWorking view, the second every row of tPurchaseOrder.
        d.openOrdersSql = QStringLiteral("select fID,fNO,fProvideID from vPOWorking order by fNO");
        d.allOrdersSql = QStringLiteral("select fID,fNO,fProvideID from tPurchaseOrder order by fNO");
        // :fPOID is the bill's order. Products come from tProduct joined on fResID, listed in the
        // order's own line order (fSubID).
        d.orderProductsSql = QStringLiteral(
            "select b.fID,b.fCode,b.fName,b.fColor,b.fSpec,b.fUnitsName,a.fUnitPrice,a.fQty "
            "from tPurchaseOrderSub a,tProduct b where a.fResID=b.fID and a.fID=:fPOID order by a.fSubID");
        // Each pair maps a line field to a column of orderProductsSql. A product taken from the
        // order thus copies the order's fQty into fPOQty and its fUnitPrice into fUnitPrice.
        d.orderDefaults = {{QStringLiteral("fPOQty"), QStringLiteral("fQty")},
                           {QStringLiteral("fUnitPrice"), QStringLiteral("fUnitPrice")}};
        d.notOnOrder = QStringLiteral("采购订单中无此产品！");
        d.orderLocked = in ? QStringLiteral("入仓单明细有资料，编号不能修改！") : QStringLiteral("仓库明细有资料，编号不能修改！");
    }
    return d;
}

// The purchase-order field is searchable only for order-based kinds. The storage list reuses the
// shared Storages lookup declaration's SQL and columns, on fInDepot or fOutDepot by kind.
SearchDecl TfrmPOIncomingOrder::searchDecl(PurchaseBill kind) {
    const LookupDecl& storages = lookupDecl(Lookup::Storages);
    SearchDecl d;
    d.caption = u8(textsOf(kind).search);
    d.fields << SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO"))
             << SearchField::text(QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO"));
    if (isOrderBased(kind))
        d.fields << SearchField::list(QStringLiteral("采购单号："), QStringLiteral("fPOID"),
                                      QStringLiteral("select fID,fNO,fProvideID from tPurchaseOrder order by fNO"),
                                      QStringLiteral("fNO"), {{QStringLiteral("fNO"), QStringLiteral("采购订单编号"), 140}});
    d.fields << SearchField::list(QStringLiteral("供 应 商："), QStringLiteral("fProvideID"),
                                  QStringLiteral("select fID,fCode,fName from tProvider order by fCode"),
                                  QStringLiteral("fCode"),
                                  {{QStringLiteral("fCode"), QStringLiteral("编码"), 70},
                                   {QStringLiteral("fName"), QStringLiteral("名称"), 140}})
             << SearchField::list(isReceipt(kind) ? QStringLiteral("收货仓库：") : QStringLiteral("退货仓库："),
                                  isReceipt(kind) ? QStringLiteral("fInDepot") : QStringLiteral("fOutDepot"),
                                  storages.sql(), QStringLiteral("fName"), storages.columns)
             << SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate"))
             << SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"))
             << SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker"))
             << SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"));
    return d;
}

// The base is built first with goodsDeclOf(kind), and kind_ is set last. kind(), receipt() and
// anything else reading kind_ are therefore only valid in the body.
TfrmPOIncomingOrder::TfrmPOIncomingOrder(QWidget* owner, const QString& actionName, int moduleId, PurchaseBill kind,
                                         BillVariant variant)
    : TfrmGoodsBillBase(owner, actionName, moduleId, goodsDeclOf(kind), variant),
      QProviders(Lookup::Providers, &connection()),
      kind_(kind) {
    const bool query = variant == BillVariant::Query;
    const Texts t = textsOf(kind);
    setBillCaption(u8(query ? t.query : t.caption), u8(t.panel));
    setSearch(searchDecl(kind));
    // Entry windows list unconfirmed bills (fSubmitFlag=0) and query windows all the others. For a
    // ProviderBack query the SQL is "Select * from vProviderBack where fSubmitFlag<>0". The same
    // SQL is passed for both the opening list and the search base.
    const QString sql = QStringLiteral("Select * from %1 where fSubmitFlag%2")
                            .arg(u8(t.view), query ? QStringLiteral("<>0") : QStringLiteral("=0"));
    setMasterSql(sql, sql);
    // declareHeader points several header fields at QProviders, so the list is readied and watched
    // before that call.
    QProviders.readOnDemand();
    watchLookup(QProviders);
    declareHeader();

    const bool in = receipt(), order = orderBased();
    auto column = [](const char* field, const char* caption, int width) {
        return FieldDecl(QString::fromLatin1(field)).grid(width, u8(caption));
    };
    QList<FieldDecl> lines{column("sCode", in ? "产品代码" : "产品编码", 90), column("sName", "产品名称", 130),
                           column("sColor", "颜色", 60)};
    // receipts show the unit before 规格, returns after it
    if (in) lines << column("sUnitsName", "单位", 45) << column("sSpec", "规格", 70);
    else lines << column("sSpec", "规格", 70) << column("sUnitsName", "单位", 45);
    // The ordered quantity column exists only against an order, where orderDefaults fills it from
    // the order line.
    if (order)
        lines << FieldDecl(QStringLiteral("fPOQty"), QStringLiteral("订单数量")).type(FieldType::Decimal)
                     .format(QStringLiteral("0.00")).grid(80, {}, true);
    // The price column gets the same third grid argument as fPOQty only when the bill works
    // against an order. A direct bill declares it without that flag.
    lines << FieldDecl(QStringLiteral("fQty"), in ? QStringLiteral("入仓数量") : QStringLiteral("退货数量"))
                 .type(FieldType::Decimal).positive().format(QStringLiteral("0.00")).grid(80)
          << FieldDecl(QStringLiteral("fUnitPrice"), QStringLiteral("单价")).type(FieldType::Decimal).minimum(0)
                 .format(QStringLiteral("0.00")).grid(80, {}, order)
          << FieldDecl(QStringLiteral("rSumPrice"), in ? QStringLiteral("金额") : QStringLiteral("总价"))
                 .format(QStringLiteral("0.00")).grid(100, {}, true);
    declareGoodsLines(lines);

    // Import is offered only on order-based entry windows; createImport returns nullptr for the
    // provider kinds in any case.
    if (order && variant == BillVariant::Entry) acImport->setVisible(true);
    // Only the purchase-return query window renames the counteract action to 作废; every other
    // window keeps the base's text.
    if (kind == PurchaseBill::POBack && query) {
        acCounteract->setText(QStringLiteral("作废"));
        acCounteract->setToolTip(QStringLiteral("作废"));
    }
    start();
}

void TfrmPOIncomingOrder::declareHeader() {
    const bool in = receipt(), order = orderBased();
    const bool withDate = kind_ != PurchaseBill::ProviderBack;  // a direct return may go without one
    // Appended to the return kinds' required-field messages. For example, a return shows
    // "仓库名称不能为空!" and a receipt shows "仓库名称不能为空".
    const QString bang = in ? QString() : QStringLiteral("!");
    auto shows = [this](const char* name, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QStringLiteral("fProvideID"), &QProviders,
                                                          QString::fromLatin1(column));
    };

    // declared in the order the save checks them
    QList<FieldDecl> header;
    // Created before the declarations so that the sProviderCode and sProviderName fields can use
    // them as editors; they are laid out into the provider box after declare().
    auto* providerCode = new QLineEdit(pnlTop);
    auto* providerName = new QLineEdit(pnlTop);
    // Against an order, fProvideID is hidden and has no editor here, yet it is still required. A
    // direct bill instead edits it in a lookup combo, whose double-click opens the provider picker
    // into fProvideID.
    if (order) {
        header << orderDecl(label(kind_, "采购单号："), QStringLiteral("采购订单编号")).at(0, 0)
                      .required(QStringLiteral("请指定采购订单！"), true)
               << FieldDecl(QStringLiteral("fProvideID"), QStringLiteral("供应商名称")).type(FieldType::Integer)
                      .hidden().required(QStringLiteral("供应商名称不能为空") + bang, true);
    } else {
        auto* combo = new ui::LookupCombo(pnlTop);
        ui::LookupSpec providers = QProviders.lookupSpec();
        // Receipts caption the code column 供应商编码 and returns 供应商编号, matching the editor labels
        // below.
        providers.columns = {{QStringLiteral("fCode"), in ? QStringLiteral("供应商编码") : QStringLiteral("供应商编号"), 90},
                             {QStringLiteral("fName"), QStringLiteral("供应商名称"), 160}};
        combo->setLookup(providers);
        connect(combo, &ui::LookupCombo::doubleClicked, this,
                [this] { pickInto(Picker::Provider, QProviders, QStringLiteral("fProvideID")); });
        header << FieldDecl(QStringLiteral("fProvideID"), QStringLiteral("供应商名称")).type(FieldType::Integer)
                      .editor(in ? QStringLiteral("供应商编码：") : QStringLiteral("供应商编号:"), combo).at(0, 0)
                      .required(QStringLiteral("供应商名称不能为空") + bang, true);
    }
    // Receipts keep their storage in fInDepot and returns in fOutDepot, the same split goodsDeclOf
    // uses for storageField.
    const QString storage = in ? QStringLiteral("fInDepot") : QStringLiteral("fOutDepot");
    header << FieldDecl(storage, QStringLiteral("仓库名称")).type(FieldType::Integer)
                  .lookup(label(kind_, in ? "收货仓库：" : "退货仓库："),
                          in ? storageLookup(QStringLiteral("仓库名称"), QStringLiteral("代码"))
                             : storageLookup(QStringLiteral("名称"), QStringLiteral("编码")))
                  .at(1, 1).required(QStringLiteral("仓库名称不能为空") + bang, true);
    if (withDate) header << FieldDecl(QStringLiteral("fDate")).required(QStringLiteral("制单日期不能为空") + bang);
    header << FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号")).size(20)
                  .line(label(kind_, "手工单号：")).at(0, 1)
           << FieldDecl(QStringLiteral("fConsignee")).size(50)
                  .lookup(label(kind_, in ? "收 货 人：" : "退 货 人："), keeperLookup()).at(2, 0)
           << shows("sProviderCode", "fCode").editor(QString(), providerCode)
           << shows("sProviderName", "fName").editor(QString(), providerName);
    // Only returns carry a pay type, stored as "0" for 转结余 or "1" for 现金; QMasterAfterInsert
    // presets "0" on new returns.
    if (!in)
        header << FieldDecl(QStringLiteral("fPayType"), QStringLiteral("结帐方式")).size(1)
                      .combo(QStringLiteral("结帐方式："),
                             {{QStringLiteral("转结余"), QStringLiteral("0")}, {QStringLiteral("现金"), QStringLiteral("1")}})
                      .at(2, 1);
    header << FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                  .memo(label(kind_, "备　　注："), 44).keepEnter().at(3, 0, 2)
           << FieldDecl(in ? QStringLiteral("fInType") : QStringLiteral("fOutType")).size(1).hidden()
           << FieldDecl(QStringLiteral("sStorageName")).shows(storage, &QStorages, QStringLiteral("fName"));
    // sPONO shows the chosen order's number through QOrders and is the order field the printed
    // form reads.
    if (order) header << FieldDecl(QStringLiteral("sPONO")).shows(QStringLiteral("fPOID"), &QOrders, QStringLiteral("fNO"));
    declare(header);

    // the provider as the bill names it: code and name after an order, the name alone otherwise
    auto* box = new QWidget(pnlTop);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The code box is placed only after an order. In the direct kinds it stays hidden, though its
    // sProviderCode field is still declared and printed.
    if (order) row->addWidget(providerCode, 2);
    else providerCode->hide();
    row->addWidget(providerName, 3);
    // The box takes row 1, column 0, the cell the header declarations leave free.
    addHeaderField(1, 0, label(kind_, "供 应 商："), box);
    // Both boxes only echo columns of the chosen provider, so they take no typing.
    providerCode->setReadOnly(true);
    providerName->setReadOnly(true);
}

// The base lists are opened first, then QProviders.
void TfrmPOIncomingOrder::openLists() {
    TfrmGoodsBillBase::openLists();
    QProviders.open();
}

// A new bill gets type "0" when order-based and "1" when direct. The value goes to fInType for
// receipts and fOutType for returns.
void TfrmPOIncomingOrder::QMasterAfterInsert() {
    QMaster.setValue(receipt() ? QStringLiteral("fInType") : QStringLiteral("fOutType"),
                     orderBased() ? QStringLiteral("0") : QStringLiteral("1"));
    if (!receipt()) QMaster.setValue(QStringLiteral("fPayType"), QStringLiteral("0"));
}

// The provider kinds return nullptr, so they have no import. The order list holds only orders that
// are confirmed, not voided and not finished, newest number first.
TfrmImportBase* TfrmPOIncomingOrder::createImport() {
    if (!orderBased()) return nullptr;
    const bool in = receipt();
    ImportDecl d;
    d.caption = in ? QStringLiteral("采购出仓单引入") : QStringLiteral("导入采购退货单");
    d.masterSql = QStringLiteral(
        "select a.fID,a.fNO,a.fProvideID,b.fCode,b.fName,a.fDate,a.fShipDate from tPurchaseOrder a,tProvider b "
        "Where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fFinishFlag=0 and a.fProvideID = b.fID Order by fNO desc");
    d.masterColumns = {{QStringLiteral("fNO"), in ? QStringLiteral("订单号") : QStringLiteral("订单编号"), 130},
                       {QStringLiteral("fCode"), in ? QStringLiteral("编号") : QStringLiteral("供应商编码"), 70},
                       {QStringLiteral("fName"), in ? QStringLiteral("名称") : QStringLiteral("供应商名称"), 120},
                       {QStringLiteral("fDate"), in ? QStringLiteral("签定日期") : QStringLiteral("制单日期"), 80},
                       {QStringLiteral("fShipDate"), QStringLiteral("交付日期"), 80}};
    // :fid is the chosen order's fID. The detail columns show what has already been received and
    // returned beside each ordered quantity.
    d.detailSql = QStringLiteral("select * from tPurchaseOrderSub where fid=:fid order by fSubID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("sName"), QStringLiteral("名称"), 130},
                       {QStringLiteral("fQty"), QStringLiteral("订单数量"), 70},
                       {QStringLiteral("fIncomingQty"), QStringLiteral("入库数量"), 70},
                       {QStringLiteral("fBackQty"), QStringLiteral("退货数量"), 70},
                       {QStringLiteral("fUnitPrice"), QStringLiteral("单价"), 70},
                       {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 90}};
    // the provider first, then the order, whose choice checks the bill
    d.header = {{QStringLiteral("fProvideID"), QStringLiteral("fProvideID")},
                {QStringLiteral("fID"), QStringLiteral("fPOID")}};
    // the quantity received or returned is the user's to type
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")},
               {QStringLiteral("fQty"), QStringLiteral("fPOQty")},
               {QStringLiteral("fUnitPrice"), QStringLiteral("fUnitPrice")}};
    // The import window gets this form as its target together with the declaration built above.
    return new TfrmImportBase(this, d);
}

// Builds a single goods-form report labelled by kind. The order number appears only with an order.
// Date, storage, quantity and person labels follow the receipt or return split.
std::vector<std::unique_ptr<report::Report>> TfrmPOIncomingOrder::reports() {
    const bool in = receipt(), order = orderBased();
    GoodsForm f;
    f.title = u8(textsOf(kind_).panel);
    if (order) {
        f.orderLabel = QStringLiteral("采购订单号：");
        f.orderField = QStringLiteral("sPONO");
    }
    // the direct return prints the ordered column too, empty
    if (order || !in) f.orderQtyField = QStringLiteral("fPOQty");
    f.partnerCodeLabel = QStringLiteral("供应商编号：");
    f.partnerNameLabel = QStringLiteral("供应商名称：");
    f.partnerCodeField = QStringLiteral("sProviderCode");
    f.partnerNameField = QStringLiteral("sProviderName");
    f.dateLabel = in ? QStringLiteral("入仓日期：") : QStringLiteral("退货日期：");
    f.storageLabel = in ? QStringLiteral("收货仓库：") : QStringLiteral("退货仓库：");
    f.storageField = QStringLiteral("sStorageName");
    f.qtyCaption = in ? QStringLiteral("入仓数量") : QStringLiteral("退货数量");
    f.personLabel = in ? QStringLiteral("入货人：") : QStringLiteral("退货人：");
    f.personField = QStringLiteral("fConsignee");
    std::vector<std::unique_ptr<report::Report>> reports;
    // The fields named above must exist on the master; sProviderCode, sProviderName and
    // sStorageName are the shows() fields that declareHeader declares.
    reports.push_back(goodsFormReport(f));
    return reports;
}

}  // namespace tessor::client
