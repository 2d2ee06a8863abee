/*
 * One window class for the two bills that move goods between storages, chosen by StockMoveBill at
 * construction. A transfer has one line list; a transition has an upper list written first plus
 * the lower QDetail. The constructor declares the header, the same columns and product rules on
 * each list, and, for transfers, the stock warning and the storage checks. QMasterBeforePost
 * refuses a transfer into its own storage, and reports prints one form from the lower list.
 */
#include "client/stock/tfrmbilltransfer.h"

#include <QAction>

#include "client/frameworks/billform.h"
#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/frameworks/values.h"
#include "client/stock/stockcheck.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;

// Static, so the constructor can build the base's declaration before the object exists. A transfer
// is bill type 8 on tTransfer/tTransferSub. A transition is type 13, with the lower list in
// tTransitionSubD and an extra list in tTransitionSubS.
BillDecl TfrmBillTransfer::billDecl(StockMoveBill kind) {
    BillDecl d;
    d.priceField = QStringLiteral("fPrePrice");
    if (kind == StockMoveBill::Transfer) {
        d.billType = 8;
        d.masterTable = QStringLiteral("tTransfer");
        d.lineTable = QStringLiteral("tTransferSub");
        return d;
    }
    d.billType = 13;
    d.masterTable = QStringLiteral("tTransition");
    d.lineTable = QStringLiteral("tTransitionSubD");
    LineListDecl upper;
    upper.table = QStringLiteral("tTransitionSubS");
    upper.priceField = QStringLiteral("fPrePrice");
    upper.aboveFirst = true;  // shown above the lower list and written before it
    d.moreLines = {upper};
    d.linesWithoutFocus = 1;  // 增加 and 删除 act on the upper list unless the lower one has the focus
    return d;
}

TfrmBillTransfer::TfrmBillTransfer(QWidget* owner, const QString& actionName, int moduleId, StockMoveBill kind,
                                   BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(kind), variant),
      QStorages(Lookup::Storages, &connection()),
      QKeepers(&connection()),
      kind_(kind) {
    // The lambda t returns the transfer text or the transition text for the same label.
    const bool transfer = kind == StockMoveBill::Transfer;
    const bool query = variant == BillVariant::Query;
    auto t = [transfer](const char* tr, const char* ts) { return QString::fromUtf8(transfer ? tr : ts); };
    if (transfer)
        setBillCaption(query ? QStringLiteral("移仓单查询") : QStringLiteral("移仓单维护"), QStringLiteral("移 仓 单"));
    else
        setBillCaption(query ? QStringLiteral("形态转换查询") : QStringLiteral("形态转换"), QStringLiteral("形态转换"));
    // Entry windows list unconfirmed bills (fSubmitFlag=0) and query windows confirmed ones (<>0),
    // e.g. "Select * from tTransfer Where fSubmitFlag=0".
    const QString sql = QStringLiteral("Select * from %1 Where fSubmitFlag%2")
                            .arg(transfer ? QStringLiteral("tTransfer") : QStringLiteral("tTransition"),
                                 query ? QStringLiteral("<>0") : QStringLiteral("=0"));
    setMasterSql(sql, sql);
    setSearch(stockLookupDecl(transfer ? StockLookup::Transfer : StockLookup::Transition));
    watchLookup(QStorages);
    // Keepers are read from vStorageManager in code order.
    QKeepers.setSql(QStringLiteral("select fID,fCode,fName from vStorageManager order by fCode"));

    ui::LookupSpec keepers;  // the bill keeps the keeper's name
    keepers.list = &QKeepers;
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                       {QStringLiteral("fCode"), QStringLiteral("编码"), 50}};
    keepers.allowClear = true;
    const ui::LookupSpec storages = QStorages.lookupSpec();
    // Builds read-only display fields that show the name of the storage whose key is in the given
    // field, looked up in QStorages.
    auto shows = [this](const char* name, const char* label, const char* key) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label))
            .shows(QString::fromLatin1(key), &QStorages, QStringLiteral("fName"));
    };
    // Both storages are required and use the same storage list; the two keeper fields share one
    // keeper list.
    declare({FieldDecl(QStringLiteral("fOutDepot"), QStringLiteral("移出仓库")).type(FieldType::Integer)
                 .lookup(t("移出仓库：", "转出仓库："), storages).at(0, 0)
                 .required(QStringLiteral("请指定移出仓库！"), true),
             FieldDecl(QStringLiteral("fInDepot"), QStringLiteral("移入仓库")).type(FieldType::Integer)
                 .lookup(t("移入仓库：", "转入仓库："), storages).at(0, 1)
                 .required(QStringLiteral("请指定移入仓库！"), true),
             FieldDecl(QStringLiteral("fShipper"), t("出货人", "经手人")).lookup(t("出 货 人：", "经 手 人："), keepers)
                 .at(1, 0),
             FieldDecl(QStringLiteral("fConsignee"), QStringLiteral("收货人")).lookup(QStringLiteral("收 货 人："), keepers)
                 .at(1, 1),
             FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号")).line(QStringLiteral("手工单据号："))
                 .at(2, 0),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                 .memo(QStringLiteral("备　　注："), 44).keepEnter().at(3, 0, 2),
             shows("sOutDepotName", "移出仓库", "fOutDepot"),
             shows("sInDepotName", "移入仓库", "fInDepot")});

    // the lines: one list, or the transition's two
    const QList<FieldDecl> lines{FieldDecl(QStringLiteral("sCode")).grid(90),
                                 FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                                 FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                                 FieldDecl(QStringLiteral("sColor")).grid(60),
                                 FieldDecl(QStringLiteral("sSpec")).grid(70),
                                 FieldDecl(QStringLiteral("fQty")).positive().format(QStringLiteral("0.00")).grid(80),
                                 FieldDecl(QStringLiteral("fPrePrice")).grid(80),
                                 FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true)};
    // Every list gets the same column set and the same product-price rule.
    for (int list = 0; list < lineListCount(); ++list) {
        declareLines(lines, list);
        productRules(this->lines(list));
    }
    // Only transfers warn on short stock and need both storages before a line. Transition lines
    // have no such checks.
    if (transfer) {
        QDetail.field(QStringLiteral("fQty")).validate([this](RecordSet& rs, const QVariant& v) { checkQty(rs, v); });
        QDetail.beforeInsert.add([this](RecordSet&) {
            if (Importing) return;
            if (blank(QMaster.value(QStringLiteral("fOutDepot"))))
                throw data::DataError(QStringLiteral("请先指定移出仓库！"));
            if (blank(QMaster.value(QStringLiteral("fInDepot"))))
                throw data::DataError(QStringLiteral("请先指定移入仓库！"));
        });
    } else {
        // The transition's extra list is reached through QDetailS.
        QDetailS = &this->lines(1);
        QDetailS->field(QStringLiteral("fPrePrice")).format(QString());  // shown as stored
        lineGrid(1)->setObjectName(QStringLiteral("wwDBGridS"));
        lineFooter(1)->hide();  // the summary strip belongs to the lower list
    }

    if (query) acConfirm->setVisible(false);  // counteraction only
    // Called once, after every header field, line list and rule is declared.
    start();
}

// Only the header lists are opened here.
void TfrmBillTransfer::openLists() {
    QStorages.open();
    QKeepers.open();
}

// On choosing a product, the line's fPrePrice is copied from the product's row in QProducts. A
// blank product leaves the price as it was.
void TfrmBillTransfer::productRules(RecordSet& rs) {
    knownProducts(rs).onChange([this](RecordSet& rs) {
        const QVariant product = rs.value(QStringLiteral("fResID"));
        if (blank(product)) return;
        rs.setValue(QStringLiteral("fPrePrice"), QProducts.keyLookup(QStringLiteral("fID"), product, QStringLiteral("fPrePrice")));
    });
}

// Transfers only: toInt makes a blank storage 0, and the same id on both sides (e.g. 3 and 3) is
// refused. A transition may convert goods within one storage.
void TfrmBillTransfer::QMasterBeforePost() {
    if (kind_ == StockMoveBill::Transfer &&
        QMaster.value(QStringLiteral("fOutDepot")).toInt() == QMaster.value(QStringLiteral("fInDepot")).toInt())
        throw data::DataError(QStringLiteral("移入仓库不能和移出仓库相同！"));
}

// A quantity beyond the issuing storage's stock is kept; the keeper is warned.
void TfrmBillTransfer::checkQty(RecordSet& rs, const QVariant& qty) {
    // Imports skip the warning.
    if (Importing) return;
    // The stock is read from the issuing storage, fOutDepot.
    const QString message = shortStockWarning(connection(), QMaster.value(QStringLiteral("fOutDepot")),
                                              rs.value(QStringLiteral("fResID")), qty);
    if (!message.isEmpty()) msg::warning(this, message);
}

// The transfer form shows storages, number, dates and remarks, while the transition form shows
// storages, number, people and hand number. The unit column is printed on transfers only, so
// transfer columns add up to 197 (26+50+24+18+14+20+20+25) and transition columns to 183.
std::vector<std::unique_ptr<report::Report>> TfrmBillTransfer::reports() {
    const bool transfer = kind_ == StockMoveBill::Transfer;
    const QString date = QStringLiteral("yyyy-mm-dd");
    BillForm form;
    form.title = transfer ? QStringLiteral("移 仓 单") : QStringLiteral("形态转换");
    if (transfer)
        form.values = {{0, 12, 20, 45, QStringLiteral("移出仓库："), QStringLiteral("sOutDepotName")},
                       {68, 12, 12, 50, QStringLiteral("NO："), QStringLiteral("fNO")},
                       {130, 12, 20, 47, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                       {0, 18, 20, 45, QStringLiteral("移入仓库："), QStringLiteral("sInDepotName")},
                       {130, 18, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                       {0, 24, 20, 105, QStringLiteral("备注："), QStringLiteral("fRemarks")},
                       {130, 24, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date}};
    else
        form.values = {{0, 12, 20, 45, QStringLiteral("转出仓库："), QStringLiteral("sOutDepotName")},
                       {68, 12, 20, 42, QStringLiteral("转入仓库："), QStringLiteral("sInDepotName")},
                       {130, 12, 12, 55, QStringLiteral("单号："), QStringLiteral("fNO")},
                       {0, 18, 20, 45, QStringLiteral("经 手 人："), QStringLiteral("fShipper")},
                       {68, 18, 20, 42, QStringLiteral("收 货 人："), QStringLiteral("fConsignee")},
                       {130, 18, 24, 43, QStringLiteral("手工单据号："), QStringLiteral("fHandWorkNO")}};
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 26},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 50},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 24},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 18}};
    if (transfer) form.columns << ListColumn{QStringLiteral("sUnitsName"), QStringLiteral("单位"), 14, Align::Center};
    form.columns << ListColumn{QStringLiteral("fQty"), QStringLiteral("数量"), 20, Align::Right, QStringLiteral("0.00")}
                 << ListColumn{QStringLiteral("fPrePrice"), QStringLiteral("单价"), 20, Align::Right, QStringLiteral("0.00")}
                 << ListColumn{QStringLiteral("rSumPrice"), QStringLiteral("金额"), 25, Align::Right, QStringLiteral("0.00")};
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")}, {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")}};
    // Only transfers add the receiver and shipper signatures.
    if (transfer)
        form.signs << FormSign{QStringLiteral("收 货 人："), QStringLiteral("fConsignee")}
                   << FormSign{QStringLiteral("出 货 人："), QStringLiteral("fShipper")};
    form.signLabelWidth = 18;
    std::vector<std::unique_ptr<report::Report>> out;
    out.push_back(billFormReport(form, QMaster, QDetail));  // the lower list only
    return out;
}

}  // namespace tessor::client
