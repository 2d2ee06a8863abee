/*
 * Configures one bill window class for four sales bill kinds: deliveries and returns, each either
 * against a sales order (SellOut, SellBack) or direct to a customer (CustomerOut, CustomerBack).
 * The kind picks the texts, view, line table and depot field through goodsDeclOf and searchDecl,
 * which are evaluated before the TfrmGoodsBillBase constructor runs. The constructor then declares
 * header and line fields and calls start(). Order-based kinds add the order field, the order
 * quantity column, the import from open sales orders and an order row on the printed form.
 * Choosing a customer reads its account balance into two read-only header fields.
 */
#include "client/delivery/tfrmbillsellout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

#include "client/frameworks/values.h"
#include "report/report.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {


// All the texts of one kind. view is the bill's view name, used both as the master table and in
// the master query.
struct Texts {
    const char* view;
    const char* caption;  // the bill form's
    const char* query;    // its query window's
    const char* panel;    // the bill's title on its panel
    const char* title;    // its report's
    const char* search;   // its search dialog's caption
};

// The switch covers all four SalesBill values. The empty return is reached only by a value outside
// them and yields null pointers.
Texts textsOf(SalesBill k) {
    switch (k) {
        case SalesBill::SellOut: return {"vSellOut", "销售出仓", "销售出仓查询", "销售出仓", "销售出仓单", "销售出仓单查询"};
        case SalesBill::SellBack:
            return {"vSellBack", "销售退货单", "销售退货单查询", "销售退货单", "销售退货单", "销售退货单查询"};
        case SalesBill::CustomerOut:
            return {"vCustomerOut", "客户直接出仓", "客户直接出仓单查询", "客户直接出仓单", "客户直接出仓单",
                    "客户直接出仓单查询"};
        case SalesBill::CustomerBack:
            return {"vCustomerBack", "客户直接退货单", "客户直接退货单查询", "客户直接退货单", "客户直接退货单",
                    "客户直接退货单查询"};
    }
    return {};
}

// The texts in textsOf are UTF-8 literals, so they go through fromUtf8, while the plain ASCII
// field names elsewhere use fromLatin1.
QString u8(const char* s) { return QString::fromUtf8(s); }
// SellOut is both a delivery and order-based, SellBack only order-based, CustomerOut only a
// delivery, and CustomerBack neither.
bool isDelivery(SalesBill k) { return k == SalesBill::SellOut || k == SalesBill::CustomerOut; }
bool isOrderBased(SalesBill k) { return k == SalesBill::SellOut || k == SalesBill::SellBack; }

// The import lists submitted, uncancelled, unfinished sales orders, highest number first. Only the
// caption and the fDate column's title depend on the direction.
ImportDecl importDecl(SalesBill kind) {
    const bool out = isDelivery(kind);
    ImportDecl d;
    d.caption = out ? QStringLiteral("导入出仓单") : QStringLiteral("导入退货单");
    d.masterSql = QStringLiteral(
        "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fShipDate from tSellOrder a,tCustomer b "
        "Where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fFinishFlag=0 and a.fCustomerID = b.fID Order by fNO desc");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("订单编号"), 130},
                       {QStringLiteral("fCode"), QStringLiteral("客户编码"), 70},
                       {QStringLiteral("fName"), QStringLiteral("客户名称"), 120},
                       {QStringLiteral("fDate"), out ? QStringLiteral("制单日期") : QStringLiteral("签定日期"), 80},
                       {QStringLiteral("fShipDate"), QStringLiteral("交付日期"), 80}};
    d.detailSql = QStringLiteral("select * from tSellOrdersub where fid=:fid order by fSubID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 90},
                       {QStringLiteral("sName"), QStringLiteral("产品名称"), 130},
                       {QStringLiteral("fPQty"), QStringLiteral("匹数"), 60},
                       {QStringLiteral("fQty"), QStringLiteral("订单数量"), 70},
                       {QStringLiteral("fOutQty"), QStringLiteral("出货数量"), 70},
                       {QStringLiteral("fBackQty"), QStringLiteral("退货数量"), 70},
                       {QStringLiteral("fUnitPrice"), QStringLiteral("单价"), 70},
                       {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 90}};
    // the customer first, then the order, whose choice checks the bill and reads the account
    d.header = {{QStringLiteral("fCustomerID"), QStringLiteral("fCustomerID")},
                {QStringLiteral("fID"), QStringLiteral("fSOID")}};
    // the quantity delivered or returned is the user's to type
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")},
               {QStringLiteral("fQty"), QStringLiteral("fSOQty")},
               {QStringLiteral("fUnitPrice"), QStringLiteral("fUnitPrice")}};
    return d;
}

}  // namespace

// Static because its result feeds the base constructor. billType is 2 for deliveries and 3 for
// returns. The order queries and the messages are set only for order-based kinds.
GoodsBillDecl TfrmBillSellOut::goodsDeclOf(SalesBill kind) {
    const bool out = isDelivery(kind);
    GoodsBillDecl d;
    d.bill.billType = out ? 2 : 3;
    d.bill.masterTable = u8(textsOf(kind).view);
    d.bill.lineTable = out ? QStringLiteral("tSellOutSub") : QStringLiteral("tSellBackSub");
    d.bill.cancelKind = CancelKind::Counteract;
    d.storageField = out ? QStringLiteral("fOutDepot") : QStringLiteral("fInDepot");
    d.partnerField = QStringLiteral("fCustomerID");
    d.goodsLeave = out;
    d.noStorage = QStringLiteral("请先指定出货仓库！");
    d.linkField = QStringLiteral("fSOSubID");
    if (isOrderBased(kind)) {
        d.orderField = QStringLiteral("fSOID");
        d.openOrdersSql = QStringLiteral("Select fID,fNO,fCustomerID from vSOWorking order by fNO");
        d.allOrdersSql = QStringLiteral("Select fID,fNO,fCustomerID from tSellOrder order by fNO");
        d.orderProductsSql = QStringLiteral(
            "select a.fID,a.fCode,a.fName,a.fSpec,a.fColor,a.fPrePrice,b.fQty,b.fUnitPrice from vProduct a,tSellOrderSub b "
            "where b.fID=:fSOID and a.fID=b.fResID order by b.fSubID");
        d.productCodeCaption = QStringLiteral("代码");
        // Each pair names a bill line field and a column of orderProductsSql; for example, fSOQty
        // takes the order line's fQty.
        d.orderDefaults = {{QStringLiteral("fSOQty"), QStringLiteral("fQty")},
                           {QStringLiteral("fUnitPrice"), QStringLiteral("fUnitPrice")},
                           {QStringLiteral("fPrePrice"), QStringLiteral("fPrePrice")}};
        d.notOnOrder = QStringLiteral("销售订单中无此产品！");
        d.orderLocked = QStringLiteral("该单已有明细，不能更改销售单号");
        d.orderMissing = QStringLiteral("无此销售订单！");
    }
    return d;
}

// The sales order number is searchable only on order-based kinds. The depot caption and field
// follow the direction: fOutDepot for deliveries, fInDepot for returns.
SearchDecl TfrmBillSellOut::searchDecl(SalesBill kind) {
    const LookupDecl& storages = lookupDecl(Lookup::Storages);
    SearchDecl d;
    d.caption = u8(textsOf(kind).search);
    d.fields << SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO"))
             << SearchField::text(QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO"));
    if (isOrderBased(kind))
        d.fields << SearchField::list(QStringLiteral("销售单号："), QStringLiteral("fSOID"),
                                      QStringLiteral("Select fID,fNO from tSellOrder order by fNO"), QStringLiteral("fNO"),
                                      {{QStringLiteral("fNO"), QStringLiteral("销售订单编号"), 140}});
    d.fields << SearchField::list(QStringLiteral("客　　户："), QStringLiteral("fCustomerID"), Lookup::Customers)
             << SearchField::list(isDelivery(kind) ? QStringLiteral("出货仓库：") : QStringLiteral("收货仓库："),
                                  isDelivery(kind) ? QStringLiteral("fOutDepot") : QStringLiteral("fInDepot"),
                                  storages.sql(), QStringLiteral("fName"), storages.columns)
             << SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate"))
             << SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"))
             << SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker"))
             << SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"));
    return d;
}

TfrmBillSellOut::TfrmBillSellOut(QWidget* owner, const QString& actionName, int moduleId, SalesBill kind,
                                 BillVariant variant)
    : TfrmGoodsBillBase(owner, actionName, moduleId, goodsDeclOf(kind), variant),
      QCustomers(Lookup::Customers, &connection()),
      kind_(kind) {
    const bool query = variant == BillVariant::Query;
    const Texts t = textsOf(kind);
    setBillCaption(u8(query ? t.query : t.caption), u8(t.panel));
    setSearch(searchDecl(kind));
    // Query windows list submitted bills and entry windows list unsubmitted ones. For example,
    // SellBack as an entry window gives "Select * from vSellBack where fSubmitFlag=0".
    const QString sql = QStringLiteral("Select * from %1 where fSubmitFlag%2")
                            .arg(u8(t.view), query ? QStringLiteral("<>0") : QStringLiteral("=0"));
    setMasterSql(sql, sql);
    QCustomers.readOnDemand();
    watchLookup(QCustomers);
    declareHeader();

    const bool order = orderBased();
    QList<FieldDecl> lines{FieldDecl(QStringLiteral("sCode")).grid(90, QStringLiteral("产品代码")),
                           FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                           FieldDecl(QStringLiteral("sUnitsName")).grid(45, QStringLiteral("单位")),
                           FieldDecl(QStringLiteral("sColor")).grid(60, QStringLiteral("颜色")),
                           FieldDecl(QStringLiteral("sSpec")).grid(70, QStringLiteral("规格"))};
    // The order quantity column exists only when the bill is tied to a sales order.
    if (order)
        lines << FieldDecl(QStringLiteral("fSOQty"), QStringLiteral("订单数量")).type(FieldType::Decimal)
                     .format(QStringLiteral("0.00")).grid(80, {}, true);
    // The quantity must be positive; the caption 出仓数量 is used only for deliveries.
    lines << FieldDecl(QStringLiteral("fQty"), delivery() ? QStringLiteral("出仓数量") : QStringLiteral("数量"))
                 .type(FieldType::Decimal).positive().format(QStringLiteral("0.00")).grid(80)
          << FieldDecl(QStringLiteral("fUnitPrice"), QStringLiteral("单价")).type(FieldType::Decimal).minimum(0)
                 .format(QStringLiteral("0.00")).grid(80, {}, order)
          << FieldDecl(QStringLiteral("fPrePrice"), QStringLiteral("成本单价")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).hidden()
          << FieldDecl(QStringLiteral("rSumPrice"), QStringLiteral("金额")).grid(100, {}, true);
    declareGoodsLines(lines);

    // The import action appears only on entry windows of order-based kinds. Their query windows
    // relabel the counteract action as 作废.
    if (order && variant == BillVariant::Entry) acImport->setVisible(true);
    if (order && query) {
        acCounteract->setText(QStringLiteral("作废"));
        acCounteract->setToolTip(QStringLiteral("作废"));
    }
    // start() comes last, after every header and line field has been declared.
    start();
}

void TfrmBillSellOut::declareHeader() {
    const bool out = delivery();
    auto shows = [](const char* name, const char* key, RecordSet* list, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QString::fromLatin1(key), list, QString::fromLatin1(column));
    };
    // The field caption is the label with its spaces and its last character removed. For example,
    // "应 收 款：" becomes "应收款", and "可用余额：" becomes "可用余额".
    auto money = [](const char* field, const char* label, int row, int col) {
        return FieldDecl(QString::fromLatin1(field), u8(label).remove(u' ').chopped(1)).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).line(u8(label)).at(row, col);
    };

    // declared in the order the save checks them
    QList<FieldDecl> header;
    // The code and name editors are created first so the two shows declarations can bind to them.
    // They are laid out in one row box after declare().
    auto* customerCode = new QLineEdit(pnlTop);
    auto* customerName = new QLineEdit(pnlTop);
    // On order-based bills the customer is a hidden field, set through the chosen order. The
    // direct kinds get an editable customer combo whose double-click opens the customer picker
    // into fCustomerID.
    if (orderBased()) {
        header << orderDecl(QStringLiteral("销售单号："), QStringLiteral("销售订单编号")).at(0, 0)
                      .required(QStringLiteral("请指定销售订单！"), true)
               << FieldDecl(QStringLiteral("fCustomerID")).type(FieldType::Integer).hidden()
                      .onChange([this](RecordSet& rs) { customerChosen(rs); });
    } else {
        auto* combo = new ui::LookupCombo(pnlTop);
        combo->setLookup(QCustomers.lookupSpec());
        connect(combo, &ui::LookupCombo::doubleClicked, this,
                [this] { pickInto(Picker::Customer, QCustomers, QStringLiteral("fCustomerID")); });
        // Both branches route customer changes to customerChosen. Only CustomerOut labels the code
        // 客户编号.
        header << FieldDecl(QStringLiteral("fCustomerID"), QStringLiteral("客户")).type(FieldType::Integer)
                      .editor(kind_ == SalesBill::CustomerOut ? QStringLiteral("客户编号：") : QStringLiteral("客户编码："),
                              combo)
                      .at(0, 0).required(QStringLiteral("请指定客户！"), true)
                      .onChange([this](RecordSet& rs) { customerChosen(rs); });
    }
    header << FieldDecl(out ? QStringLiteral("fOutDepot") : QStringLiteral("fInDepot"),
                        out ? QStringLiteral("出货仓库") : QStringLiteral("收货仓库"))
                  .type(FieldType::Integer)
                  .lookup(out ? QStringLiteral("出货仓库：") : QStringLiteral("收货仓库："),
                          storageLookup(QStringLiteral("仓库名称"), QStringLiteral("仓库编码")))
                  .at(1, 0)
                  .required(out ? QStringLiteral("请指定出货仓库！") : QStringLiteral("请指定收货仓库！"), true)
           << FieldDecl(out ? QStringLiteral("fShipper") : QStringLiteral("fConsignee")).size(50)
                  .lookup(out ? QStringLiteral("出 货 人：") : QStringLiteral("收 货 人："), keeperLookup()).at(2, 0)
           << shows("sCustomerCode", "fCustomerID", &QCustomers, "fCode").editor(QString(), customerCode)
           << shows("sCustomerName", "fCustomerID", &QCustomers, "fName").editor(QString(), customerName)
           << money("fPaySum", "应 收 款：", 0, 1) << money("fRemain", "可用余额：", 1, 1);
    // Deliveries carry a hand-written number. Returns instead carry a payment type, stored as "0"
    // for 转结余 or "1" for 现金.
    if (out)
        header << FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号")).size(20)
                      .line(QStringLiteral("手工单号：")).at(2, 1);
    else
        header << FieldDecl(QStringLiteral("fPayType"), QStringLiteral("结帐方式")).size(1)
                      .combo(QStringLiteral("结帐方式："),
                             {{QStringLiteral("转结余"), QStringLiteral("0")}, {QStringLiteral("现金"), QStringLiteral("1")}})
                      .at(2, 1);
    header << FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                  .memo(QStringLiteral("备　　注："), 44).keepEnter().at(4, 0, 2)
           << FieldDecl(out ? QStringLiteral("fOutType") : QStringLiteral("fInType")).size(1).hidden()
           << shows(out ? "sOutDepotName" : "sInDepotName", out ? "fOutDepot" : "fInDepot", &QStorages, "fName");
    // sSONO is the order number that the printed form shows on order-based bills.
    if (orderBased()) header << shows("sSONO", "fSOID", &QOrders, "fNO");
    declare(header);

    // the customer as the bill names it: code and name after an order, the name alone otherwise
    auto* box = new QWidget(pnlTop);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Direct kinds hide the code editor, so only the name shows under 客户名称.
    if (orderBased()) row->addWidget(customerCode, 2);
    else customerCode->hide();
    row->addWidget(customerName, 3);
    addHeaderField(3, 0, orderBased() ? QStringLiteral("客　　户：") : QStringLiteral("客户名称："), box);
    // fieldEditor can return null, hence the check. These four fields come from the customer list
    // and the account, so none of them is typed.
    for (QLineEdit* e : {customerCode, customerName, fieldEditor<QLineEdit>(this, QStringLiteral("fPaySum")),
                         fieldEditor<QLineEdit>(this, QStringLiteral("fRemain"))})
        if (e) e->setReadOnly(true);

}

// The customer list is opened after the base class's lists.
void TfrmBillSellOut::openLists() {
    TfrmGoodsBillBase::openLists();
    QCustomers.open();
}

// New bills get type "0" when order-based and "1" otherwise. Returns also default their payment
// type to "0", which is 转结余.
void TfrmBillSellOut::QMasterAfterInsert() {
    const QString type = delivery() ? QStringLiteral("fOutType") : QStringLiteral("fInType");
    QMaster.setValue(type, orderBased() ? QStringLiteral("0") : QStringLiteral("1"));
    if (!delivery()) QMaster.setValue(QStringLiteral("fPayType"), QStringLiteral("0"));
}

// ensureKey makes the on-demand customer list hold this customer's row, so sCustomerCode and
// sCustomerName can show it.
void TfrmBillSellOut::customerChosen(RecordSet& rs) {
    const QVariant customer = rs.value(QStringLiteral("fCustomerID"));
    QCustomers.ensureKey(customer);
    // Both values stay 0 for a blank customer or one without an account row. Only the first row is
    // read.
    QVariant paySum = 0, remain = 0;  // a customer without an account row
    if (!blank(customer)) {
        QSqlQuery q = connection().exec(QStringLiteral("Select fPaySum,fRemain from tAccountC where fCustomerID=:CustomerID"),
                                        {{QStringLiteral("CustomerID"), customer.toInt()}});
        if (q.next()) {
            paySum = q.value(0);
            remain = q.value(1);
        }
    }
    rs.setValue(QStringLiteral("fPaySum"), paySum);
    rs.setValue(QStringLiteral("fRemain"), remain);
}

// Direct kinds have no import. The fill callback adds the product's cost price, found by the
// line's fResID, because the line mapping in importDecl does not carry fPrePrice.
TfrmImportBase* TfrmBillSellOut::createImport() {
    if (!orderBased()) return nullptr;
    ImportDecl d = importDecl(kind_);
    d.fill = [this](const ImportSource& src, RecordSet& line) {
        line.setValue(QStringLiteral("fPrePrice"),
                      QProducts.keyLookup(QStringLiteral("fID"), src.value(QStringLiteral("fResID")),
                                          QStringLiteral("fPrePrice")));
    };
    return new TfrmImportBase(this, d);
}

// Builds a single goods form report. The order label and quantity are set only for order-based
// kinds, and the date, depot, quantity and person captions follow the direction.
std::vector<std::unique_ptr<report::Report>> TfrmBillSellOut::reports() {
    const bool out = delivery(), order = orderBased();
    GoodsForm f;
    f.title = u8(textsOf(kind_).title);
    if (order) {
        f.orderLabel = QStringLiteral("销售订单号：");
        f.orderField = QStringLiteral("sSONO");
        f.orderQtyField = QStringLiteral("fSOQty");
    }
    f.partnerCodeLabel = QStringLiteral("客户编号：");
    f.partnerNameLabel = QStringLiteral("客户名称：");
    f.partnerCodeField = QStringLiteral("sCustomerCode");
    f.partnerNameField = QStringLiteral("sCustomerName");
    f.dateLabel = out ? QStringLiteral("出仓日期：") : QStringLiteral("退库日期：");
    f.storageLabel = out ? QStringLiteral("出货仓库：") : QStringLiteral("退货仓库：");
    f.storageField = out ? QStringLiteral("sOutDepotName") : QStringLiteral("sInDepotName");
    f.qtyCaption = out ? QStringLiteral("出仓数量") : QStringLiteral("退货数量");
    f.personLabel = out ? QStringLiteral("出货人：") : QStringLiteral("退货人：");
    f.personField = out ? QStringLiteral("fShipper") : QStringLiteral("fConsignee");
    std::vector<std::unique_ptr<report::Report>> reports;
    reports.push_back(goodsFormReport(f));
    return reports;
}

}  // namespace tessor::client
