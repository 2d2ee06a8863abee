/*
 * Builds the sell order window and its printed order: billDecl names the bill type, master and
 * line tables, and the constructor hands it to TfrmBillBase before declaring search fields, header
 * fields and variant-dependent line columns, then calls start(). Header fields read customer
 * details from the QCustomer lookup through fCustomerID, while openLists opens both lookups.
 * reports() yields the single report built by orderReport, which reads QDetail rows and QMaster
 * parameters. createImport returns a TfrmImportSellOrder whose ImportDecl selects confirmed,
 * unvoided, not-yet-ordered contracts and maps their columns onto the order's header and lines.
 */
#include "client/sales/tfrmsellorder.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "client/frameworks/pickers.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/enterfocus.h"
#include "widgets/fieldlinks.h"
#include "widgets/lookupcombo.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using report::Align;
using report::Band;

namespace {

QString windowCaption(BillVariant v) {
    switch (v) {
        case BillVariant::Entry: return QStringLiteral("销售订单");
        case BillVariant::Review: return QStringLiteral("销售订单审核");
        case BillVariant::Cancel: return QStringLiteral("销售订单作废");
        case BillVariant::Finish: return QStringLiteral("销售订单结单");
        case BillVariant::Query: return QStringLiteral("销售订单查询");
    }
    // Reached only when v holds a value that no case names; the caption is then empty.
    return {};
}

}  // namespace

BillDecl TfrmSellOrder::billDecl() {
    BillDecl d;
    // These settings reach TfrmBillBase through the constructor's base initializer, before any
    // field is declared.
    d.billType = 1;
    d.masterTable = QStringLiteral("tSellOrder");
    d.lineTable = QStringLiteral("tSellOrderSub");
    d.cancelKind = CancelKind::Void;
    d.finishes = true;
    return d;
}

SearchDecl TfrmSellOrder::searchDecl() {
    // The contract-number field lists tContract rows ordered by fNO in a single 150-wide column;
    // the customer field uses the shared Customers lookup.
    return {QStringLiteral("销售单查询"),
            {SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO")),
             SearchField::list(QStringLiteral("合 同 号："), QStringLiteral("fContractID"),
                               QStringLiteral("select fID, fNO from tContract order by fNO"), QStringLiteral("fNO"),
                               {{QStringLiteral("fNO"), QStringLiteral("合同号"), 150}}),
             SearchField::list(QStringLiteral("客户编码："), QStringLiteral("fCustomerID"), Lookup::Customers),
             SearchField::dates(QStringLiteral("交货日期："), QStringLiteral("fShipDate")),
             SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate")),
             SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate")),
             SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker")),
             SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))}};
}

// Members are built after the base, so connection() already exists when QCustomer and QSeller are
// bound to it.
TfrmSellOrder::TfrmSellOrder(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variant),
      QCustomer(Lookup::Customers, &connection()),
      QSeller(Lookup::Sellers, &connection()) {
    setBillCaption(windowCaption(variant), QStringLiteral("销售订单"));
    setSearch(searchDecl());

    // header
    QCustomer.readOnDemand();
    watchLookup(QCustomer);
    watchLookup(QSeller);
    // The code combo and a plain name box share one row at header cell (0,0), stretched 2:3.
    customerCombo = new ui::LookupCombo(pnlTop);
    customerCombo->setLookup(QCustomer.lookupSpec());
    connect(customerCombo, &ui::LookupCombo::doubleClicked, this, &TfrmSellOrder::pickCustomer);
    auto* customerName = new QLineEdit(pnlTop);
    auto* customerBox = new QWidget(pnlTop);
    auto* customerRow = new QHBoxLayout(customerBox);
    customerRow->setContentsMargins(0, 0, 0, 0);
    customerRow->addWidget(customerCombo, 2);
    customerRow->addWidget(customerName, 3);
    addHeaderField(0, 0, QStringLiteral("客户名称："), customerBox);
    ui::LookupSpec sellers = QSeller.lookupSpec();  // the order keeps the name
    // Lets the seller be blanked in the editor.
    sellers.allowClear = true;
    // Builds a display field filled from a QCustomer column keyed by fCustomerID; for example
    // customer("sTel", "fTel") shows the fTel of the customer whose id is in fCustomerID.
    auto customer = [this](const char* name, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QStringLiteral("fCustomerID"), &QCustomer,
                                                          QString::fromLatin1(column));
    };
    // Customer and ship date are the only required header fields, each with its own message; .at
    // gives row and column, and remarks at (4, 0, 2) spans both columns.
    declare({FieldDecl(QStringLiteral("fCustomerID"), QStringLiteral("客户")).type(FieldType::Integer)
                 .editor(QString(), customerCombo).required(QStringLiteral("请指定客户！")),
             customer("sCustomerCode", "fCode"),
             customer("sCustomerName", "fName").editor(QString(), customerName),
             customer("sAddress", "fAddress"),
             FieldDecl(QStringLiteral("fContractNO"), QStringLiteral("合同号")).line(QStringLiteral("合 同 号：")).at(0, 1),
             FieldDecl(QStringLiteral("fContractID")).dbMaintained(),
             customer("sRelation", "fRelation").line(QStringLiteral("联 系 人：")).at(1, 0),
             customer("sTel", "fTel").line(QStringLiteral("电　　话：")).at(1, 1),
             FieldDecl(QStringLiteral("fBalanceMethod"), QStringLiteral("结算方式"))
                 .line(QStringLiteral("结算方式：")).at(2, 0),
             // a percentage of the order
             FieldDecl(QStringLiteral("fEarnest"), QStringLiteral("定金(%)")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).range(0, 100).line(QStringLiteral("定 金(%)：")).at(2, 1),
             FieldDecl(QStringLiteral("fSeller"), QStringLiteral("业务员")).lookup(QStringLiteral("业 务 员："), sellers)
                 .at(3, 0),
             FieldDecl(QStringLiteral("fShipDate"), QStringLiteral("交货日期")).type(FieldType::Date)
                 .format(QStringLiteral("yyyy-mm-dd")).date(QStringLiteral("交货日期：")).at(3, 1)
                 .required(QStringLiteral("请指定交货日期！")),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).memo(QStringLiteral("备　　注："), 44)
                 .keepEnter().at(4, 0, 2)});
    // Placed after declare, which builds these editors from the .line, .lookup, .date and .memo
    // declarations, so each lookup is by field name.
    contractEdit = fieldEditor<QLineEdit>(this, QStringLiteral("fContractNO"));
    balanceEdit = fieldEditor<QLineEdit>(this, QStringLiteral("fBalanceMethod"));
    earnestEdit = fieldEditor<QLineEdit>(this, QStringLiteral("fEarnest"));
    sellerCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fSeller"));
    shipDateEdit = fieldEditor<ui::DateEdit>(this, QStringLiteral("fShipDate"));
    remarksEdit = fieldEditor<QPlainTextEdit>(this, QStringLiteral("fRemarks"));

    // lines
    const bool finish = variant == BillVariant::Finish;
    // Quantities derived elsewhere: decimal and read-only in every variant.
    auto quantity = [](const char* name, const char* label) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label)).type(FieldType::Decimal).readOnly();
    };
    // In Finish, fQty gets the caption 订货数量 and the third grid argument true, like the out/back
    // quantity columns of non-editing variants.
    QList<FieldDecl> lines{FieldDecl(QStringLiteral("sCode")).grid(90),
                           FieldDecl(QStringLiteral("sName")).grid(130),
                           FieldDecl(QStringLiteral("sColor")).grid(60),
                           FieldDecl(QStringLiteral("sSpec")).grid(70),
                           FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                           FieldDecl(QStringLiteral("fID"), QStringLiteral("销售单号")),
                           // returns have bills of their own: a quantity below zero here is a slip
                           FieldDecl(QStringLiteral("fQty")).positive().grid(
                               80, finish ? QStringLiteral("订货数量") : QString(), finish),
                           quantity("fPQty", "匹数")};
    // Finish has no price or amount columns; elsewhere the unit price cannot go below zero.
    if (!finish)
        lines << FieldDecl(QStringLiteral("fUnitPrice")).minimum(0).grid(80)
              << FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true);
    // Cancel, Finish and Query show shipped and returned quantities as grid columns; Entry and
    // Review declare the fields without a column.
    if (variant != BillVariant::Entry && variant != BillVariant::Review)
        lines << quantity("fOutQty", "出货数量").grid(80, {}, true) << quantity("fBackQty", "退货数量").grid(80, {}, true);
    else
        lines << quantity("fOutQty", "出货数量") << quantity("fBackQty", "退货数量");
    declareLines(lines);
    // Finish declares no rSumPrice, so the sum footer would have nothing to total.
    if (finish) dxDGSumFooter->hide();

    // Import from contracts is offered only in the Entry window.
    if (variant == BillVariant::Entry) acImport->setVisible(true);
    if (variant == BillVariant::Finish) acCounteract->setVisible(false);  // no void button here
    // Called last, once the caption, search, header and line declarations are all in place.
    start();
}

void TfrmSellOrder::openLists() {
    QCustomer.open();
    QSeller.open();
}

// Opens the customer picker and writes the chosen customer's id into fCustomerID.
void TfrmSellOrder::pickCustomer() { pickInto(Picker::Customer, QCustomer, QStringLiteral("fCustomerID")); }

TfrmImportBase* TfrmSellOrder::createImport() { return new TfrmImportSellOrder(this); }

std::vector<std::unique_ptr<report::Report>> TfrmSellOrder::reports() {
    std::vector<std::unique_ptr<report::Report>> r;
    r.push_back(orderReport());
    return r;
}

// Detail rows come from QDetail; header values such as sCustomerName and fNO come from QMaster as
// parameters.
std::unique_ptr<report::Report> TfrmSellOrder::orderReport() {
    auto r = std::make_unique<report::Report>();
    r->setPage(report::Paper::A4, report::Orientation::Portrait, 6.35);
    r->setTitle(QStringLiteral("销售订单"));
    r->setData(std::make_shared<report::RecordSetSource>(QDetail));
    r->setParams(report::RecordSetSource(QMaster, true), 0);
    const QString date = QStringLiteral("yyyy-mm-dd");

    // The title band is 52 high and 197 wide, matching the right edge of the column table below.
    auto& t = r->band(Band::Title, 52);
    t.company(0, 0, 197, 7, Align::Center).size(13).bold();
    t.text(0, 8, 197, 10, QStringLiteral("销 售 订 单"), Align::Center).size(18).bold().underline();
    // Places a label of width lw, then the field immediately to its right; for example pair(130,
    // 20, 12, 55, ...) puts "NO：" at 130–142 and fNO at 142–197.
    auto pair = [&](double x, double y, double lw, double w, const QString& label, const QString& field,
                    const QString& format = {}) {
        t.text(x, y, lw, 5.5, label);
        auto& f = t.field(x + lw, y, w, 5.5, field);
        if (!format.isEmpty()) f.format(format);
    };
    pair(0, 20, 20, 105, QStringLiteral("客户名称："), QStringLiteral("sCustomerName"));
    pair(130, 20, 12, 55, QStringLiteral("NO："), QStringLiteral("fNO"));
    pair(0, 26, 20, 45, QStringLiteral("联 系 人："), QStringLiteral("sRelation"));
    pair(68, 26, 14, 45, QStringLiteral("电 话："), QStringLiteral("sTel"));
    pair(130, 26, 20, 47, QStringLiteral("交付日期："), QStringLiteral("fShipDate"), date);
    pair(0, 32, 20, 45, QStringLiteral("业务员："), QStringLiteral("fSeller"));
    pair(68, 32, 18, 40, QStringLiteral("定金(%)："), QStringLiteral("fEarnest"), QStringLiteral("0.00"));
    pair(130, 32, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date);
    pair(0, 38, 20, 105, QStringLiteral("结算方式："), QStringLiteral("fBalanceMethod"));
    pair(130, 38, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date);
    pair(0, 44, 20, 177, QStringLiteral("备 注："), QStringLiteral("fRemarks"));

    struct Col {
        double x, w;
        QString head, field, format;
        Align align;
    };
    // Columns are contiguous: each x is the previous x plus width, ending at 169 + 28 = 197.
    const Col cols[] = {{0, 28, QStringLiteral("产品编号"), QStringLiteral("sCode"), {}, Align::Left},
                        {28, 52, QStringLiteral("产  品  名  称"), QStringLiteral("sName"), {}, Align::Left},
                        {80, 25, QStringLiteral("规格"), QStringLiteral("sSpec"), {}, Align::Left},
                        {105, 20, QStringLiteral("颜色"), QStringLiteral("sColor"), {}, Align::Left},
                        {125, 22, QStringLiteral("数量"), QStringLiteral("fQty"), QStringLiteral("0.00"), Align::Right},
                        {147, 22, QStringLiteral("单价"), QStringLiteral("fUnitPrice"), QStringLiteral("0.00"), Align::Right},
                        {169, 28, QStringLiteral("金额"), QStringLiteral("rSumPrice"), QStringLiteral("0.00"), Align::Right}};
    auto& h = r->band(Band::ColumnHeader, 7);
    auto& d = r->band(Band::Detail, 6.5);
    // Each column yields a boxed header cell and a boxed detail field with the same x and width,
    // so the grid lines align.
    for (const Col& c : cols) {
        h.text(c.x, 0, c.w, 7, c.head, Align::Center).boxed().vcenter().bold();
        auto& f = d.field(c.x, 0, c.w, 6.5, c.field, c.align).boxed().vcenter();
        if (!c.format.isEmpty()) f.format(c.format);
    }
    auto& s = r->band(Band::Summary, 16);
    // The 合计 label covers 0–169 so the rSumPrice total sits directly under the 金额 column at
    // 169–197.
    s.text(0, 0, 169, 6.5, QStringLiteral("合计："), Align::Right).boxed().vcenter().bold();
    s.sum(169, 0, 28, 6.5, QStringLiteral("rSumPrice"), Align::Right).format(QStringLiteral("0.00")).boxed().vcenter();
    // Maker and reviewer print 9 below the total row, inside the 16-high summary band.
    s.text(0, 9, 16, 5.5, QStringLiteral("制单人："));
    s.field(16, 9, 50, 5.5, QStringLiteral("fMaker"));
    s.text(110, 9, 16, 5.5, QStringLiteral("审核人："));
    s.field(126, 9, 50, 5.5, QStringLiteral("fSubmitUser"));
    r->band(Band::PageFooter, 6).pageNumber(0, 0, 197, 5);
    return r;
}

// ----------------------------------------------------------------------------------------

ImportDecl TfrmImportSellOrder::importDecl() {
    // Lists contracts that are submitted, not voided and not yet ordered, newest number first,
    // with customer code and name from tCustomer.
    ImportDecl d;
    d.caption = QStringLiteral("合同资料");
    d.masterSql = QStringLiteral(
        "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fDeliveryDate,a.fBalanceMethod,a.fEarnest,"
        "a.fDeliveryMethod from tContract a join tCustomer b on a.fCustomerID = b.fID "
        "where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fOrderFlag=0 order by a.fNO desc");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("合同号"), 130},
                       {QStringLiteral("fCode"), QStringLiteral("客户编号"), 70},
                       {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                       {QStringLiteral("fDate"), QStringLiteral("制单日期"), 80},
                       {QStringLiteral("fDeliveryDate"), QStringLiteral("交货日期"), 80},
                       {QStringLiteral("fEarnest"), QStringLiteral("定金(%)"), 60},
                       {QStringLiteral("fBalanceMethod"), QStringLiteral("结算方式"), 140}};
    // Fetches the chosen contract's lines, with :fID bound to the selected contract.
    d.detailSql = QStringLiteral("select * from tContractSub where fID=:fID order by fSubID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 90},
                       {QStringLiteral("sName"), QStringLiteral("产品名称"), 130},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 70},
                       {QStringLiteral("fQty"), QStringLiteral("数量"), 70},
                       {QStringLiteral("fUnitPrice"), QStringLiteral("单价"), 70},
                       {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 90}};
    // Each pair maps a contract column to an order field; contract number becomes fContractNO,
    // delivery date fShipDate and delivery method fRemarks.
    d.header = {{QStringLiteral("fCustomerID"), QStringLiteral("fCustomerID")},
                {QStringLiteral("fNO"), QStringLiteral("fContractNO")},
                {QStringLiteral("fDeliveryDate"), QStringLiteral("fShipDate")},
                {QStringLiteral("fEarnest"), QStringLiteral("fEarnest")},
                {QStringLiteral("fBalanceMethod"), QStringLiteral("fBalanceMethod")},
                {QStringLiteral("fDeliveryMethod"), QStringLiteral("fRemarks")}};
    // Only the product id, quantity and price are copied into each new order line.
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")},
               {QStringLiteral("fQty"), QStringLiteral("fQty")},
               {QStringLiteral("fUnitPrice"), QStringLiteral("fUnitPrice")}};
    return d;
}

TfrmImportSellOrder::TfrmImportSellOrder(TfrmBillBase* target) : TfrmImportBase(target, importDecl()) {}

}  // namespace tessor::client
