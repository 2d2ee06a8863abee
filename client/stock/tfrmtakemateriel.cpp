/*
 * Builds one bill window for three kinds of material bill (Issue, Supply, Return), each as an
 * entry form or a query window. The constructor declares the header fields, line fields, lookup
 * lists and report layout, and the kind decides which fields exist. Supply bills have no process,
 * product or quantity. The master record's current row drives syncLists, which re-reads the
 * process and component lists with the row's produce order and product as parameters. The change
 * handlers copy values from those lists into the bill, and checkQty tests each line quantity
 * against stock in the bill's outgoing depot.
 */
#include "client/stock/tfrmtakemateriel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

#include "client/frameworks/billform.h"
#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/frameworks/values.h"
#include "client/stock/stockcheck.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;

namespace {


// Picks the window caption from the kind and from whether this is a query window or an entry
// window; the trailing empty return is reached only for a value outside the three enumerators.
QString windowCaption(MaterielBill k, BillVariant v) {
    const bool query = v == BillVariant::Query;
    switch (k) {
        case MaterielBill::Issue: return query ? QStringLiteral("领料单查询") : QStringLiteral("生产领料单");
        case MaterielBill::Supply: return query ? QStringLiteral("补料单查询") : QStringLiteral("补料单");
        case MaterielBill::Return: return query ? QStringLiteral("回料单查询") : QStringLiteral("生产回料单");
    }
    return {};
}

// Returns the title shown on the bill itself, which is the same for entry and query windows.
QString billTitle(MaterielBill k) {
    switch (k) {
        case MaterielBill::Issue: return QStringLiteral("生产领料单");
        case MaterielBill::Supply: return QStringLiteral("补 料 单");
        case MaterielBill::Return: return QStringLiteral("生产回料单");
    }
    return {};
}

// Maps the kind to the stock lookup used by the window's search. A value outside the enumerators
// falls back to the Issue lookup.
StockLookup searchOf(MaterielBill k) {
    switch (k) {
        case MaterielBill::Issue: return StockLookup::TakeMateriel;
        case MaterielBill::Supply: return StockLookup::SupplyTakeMateriel;
        case MaterielBill::Return: return StockLookup::ReturnMateriel;
    }
    return StockLookup::TakeMateriel;
}

// Names the relation the master rows are selected from: views for Issue and Supply, and the Return
// table itself for Return bills.
QString masterView(MaterielBill k) {
    switch (k) {
        case MaterielBill::Issue: return QStringLiteral("vTakeMateriel");
        case MaterielBill::Supply: return QStringLiteral("vSupplyTakeMateriel");
        case MaterielBill::Return: return QStringLiteral("tReturnMateriel");
    }
    return {};
}

}  // namespace

// Static, because the constructor calls it in the base-class initializer before any member exists.
// Issue and Supply share the tTakeMateriel tables and differ only in billType and in the fType
// that QMasterAfterInsert writes. Return has its own master and line tables.
BillDecl TfrmTakeMateriel::billDecl(MaterielBill kind) {
    BillDecl d;
    const bool ret = kind == MaterielBill::Return;
    // Each kind gets its own billType: Issue 10, Supply 11, Return 12.
    d.billType = kind == MaterielBill::Issue ? 10 : kind == MaterielBill::Supply ? 11 : 12;
    d.masterTable = ret ? QStringLiteral("tReturnMateriel") : QStringLiteral("tTakeMateriel");
    d.lineTable = ret ? QStringLiteral("tReturnMaterielSub") : QStringLiteral("tTakeMaterielSub");
    d.cancelKind = CancelKind::Counteract;
    d.priceField = QStringLiteral("fPrePrice");
    return d;
}

TfrmTakeMateriel::TfrmTakeMateriel(QWidget* owner, const QString& actionName, int moduleId, MaterielBill kind,
                                   BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(kind), variant),
      QProduceOrders(&connection()),
      QProcesses(&connection()),
      QParts(&connection()),
      QKeepers(&connection()),
      QStorages(Lookup::Storages, &connection()),
      QDepartments(kind == MaterielBill::Supply ? Lookup::Departments : Lookup::DepartmentNames, &connection()),
      kind_(kind) {
    // query and supply decide most of the field set below; each later branch reads one of these
    // two flags.
    const bool query = variant == BillVariant::Query;
    const bool supply = kind == MaterielBill::Supply;
    setBillCaption(windowCaption(kind, variant), billTitle(kind));
    setSearch(stockLookupDecl(searchOf(kind)));
    // Entry windows list unsubmitted bills (fSubmitFlag=0) and query windows list submitted ones.
    // For example, an Issue query gives "Select * from vTakeMateriel where fSubmitFlag<>0".
    const QString sql = QStringLiteral("Select * from %1 where fSubmitFlag%2")
                            .arg(masterView(kind), query ? QStringLiteral("<>0") : QStringLiteral("=0"));
    setMasterSql(sql, sql);

    // the lists behind the header
    watchLookup(QStorages);
    // The storage and department lists are watched so the header lookups follow their contents.
    watchLookup(QDepartments);
    // The Supply list has no product join, because Supply bills show no product fields.
    QString orders = supply ? QStringLiteral("select a.fID,a.fNO,a.fDate,a.fProductID,a.fQty from tProduceOrder a")
                            : QStringLiteral("select a.fID,a.fNO,a.fSubmitDate,a.fProductID,a.fQty,b.fCode,b.fName "
                                             "from tProduceOrder a left join tProduct b on b.fID=a.fProductID");
    // a query window shows the bills of orders that have since ended too
    if (!query || supply)
        orders += QStringLiteral(" Where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fBeginFlag=1 and a.fEndFlag=0");
    // Only an Issue or Return query window skips the running-order filter. A Supply query window
    // still offers running orders only.
    QProduceOrders.setSql(orders + QStringLiteral(" order by a.fNO"));
    // :fProduceID is bound in syncLists and not here. QProcesses therefore stays closed until the
    // master has a current row.
    QProcesses.setSql(QStringLiteral(
        "Select fID,fName,fSecName,fProductID,fQty From vProcess Where fOrderID=:fProduceID Order by fSecID,fID"));
    // The component list takes the produced product as :intProdID, which is also bound in
    // syncLists.
    QParts.setSql(QStringLiteral("select b.fID,p.fCode,p.fName,p.fColor,b.fQty from pBOMPartList(:intProdID) b "
                                 "join tProduct p on p.fID=b.fID"));
    QKeepers.setSql(QStringLiteral("select fID,fCode,fName from vStorageManager order by fCode"));

    // The order combo shows the order number; its columns depend on whether the list query joined
    // product code and name.
    ui::LookupSpec orderSpec;
    orderSpec.list = &QProduceOrders;
    orderSpec.displayField = QStringLiteral("fNO");
    if (supply)
        orderSpec.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 150},
                             {QStringLiteral("fDate"), QStringLiteral("日期"), 80}};
    else
        orderSpec.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 150},
                             {QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                             {QStringLiteral("fName"), QStringLiteral("名称"), 130}};
    // Because listKey is fName, fShipper and fReceiver hold names and not keys, so renaming a
    // keeper does not update old bills.
    ui::LookupSpec keepers;  // the bill keeps the keeper's name
    keepers.list = &QKeepers;
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 60},
                       {QStringLiteral("fName"), QStringLiteral("名称"), 100}};
    keepers.allowClear = true;
    ui::LookupSpec storages = QStorages.lookupSpec();
    ui::LookupSpec departments = QDepartments.lookupSpec();
    // Departments may be cleared, while the two depots are required.
    departments.allowClear = true;

    const bool ret = kind == MaterielBill::Return;
    // Chooses between the Issue wording and the Return wording; Supply bills take the Issue
    // wording.
    auto t = [ret](const char* issue, const char* back) { return QString::fromUtf8(ret ? back : issue); };
    // Builds a derived field that displays column `column` of `list` for the key held in field
    // `key`. The report reads these by name.
    auto shows = [](const char* name, const char* key, RecordSet* list, const char* column) {
        return FieldDecl(QString::fromLatin1(name))
            .shows(QString::fromLatin1(key), list, QString::fromLatin1(column));
    };
    // at(row, column) places each editor on the header grid; fRemarks spans two columns in row 6.
    QList<FieldDecl> header{
        FieldDecl(QStringLiteral("fProduceID"), QStringLiteral("生产单号")).type(FieldType::Integer)
            .lookup(QStringLiteral("生产单号："), orderSpec).at(2, 0)
            .required(QStringLiteral("请指定生产单号！"), true)
            .onChange([this](RecordSet& rs) { produceChanged(rs); }),
        FieldDecl(QStringLiteral("fOutDepot"), t("发料仓库", "回料仓库")).type(FieldType::Integer)
            .lookup(t("发料仓库：", "回料仓库："), storages).at(0, 0)
            .required(t("请指定发料仓库！", "请指定回料仓库！"), true),
        FieldDecl(QStringLiteral("fInDepot"), t("领料仓库", "收料仓库")).type(FieldType::Integer)
            .lookup(t("领料仓库：", "收料仓库："), storages).at(0, 1)
            .required(t("请指定领料仓库！", "请指定收料仓库！"), true),
        FieldDecl(QStringLiteral("fShipper"), t("发料人", "回料人")).lookup(t("发 料 人：", "回 料 人："), keepers).at(1, 0),
        FieldDecl(QStringLiteral("fReceiver"), t("领料人", "收料人")).lookup(t("领 料 人：", "收 料 人："), keepers).at(1, 1),
        FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单据号")).line(QStringLiteral("手工单据号：")).at(2, 1),
        FieldDecl(QStringLiteral("fOutDep"), t("发料部门", "回料部门")).type(FieldType::Integer)
            .lookup(t("发料部门：", "回料部门："), departments).at(3, 0),
        FieldDecl(QStringLiteral("fInDep"), t("领料部门", "收料部门")).type(FieldType::Integer)
            .lookup(t("领料部门：", "收料部门："), departments).at(3, 1),
        FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).memo(QStringLiteral("备　　注："), 44)
            .keepEnter().at(6, 0, 2),
        // what the report prints by name
        shows("sProduceNO", "fProduceID", &QProduceOrders, "fNO"),
        shows("sOutDepotName", "fOutDepot", &QStorages, "fName"),
        shows("sInDepotName", "fInDepot", &QStorages, "fName"),
        shows("sOutDepName", "fOutDep", &QDepartments, "fName"),
        shows("sInDepName", "fInDep", &QDepartments, "fName")};
    // These stay null for Supply bills, which get no product editors.
    QLineEdit* productCode = nullptr;
    QLineEdit* productName = nullptr;
    if (!supply) {
        ui::LookupSpec processes;
        processes.list = &QProcesses;
        processes.displayField = QStringLiteral("fName");
        processes.columns = {{QStringLiteral("fName"), QStringLiteral("工序名"), 120},
                             {QStringLiteral("fSecName"), QStringLiteral("工段名"), 120}};
        processes.allowClear = true;
        // Parented to pnlTop now so they exist when handed to the field declarations below; the
        // box at row 5 takes them over after declare.
        productCode = new QLineEdit(pnlTop);
        productName = new QLineEdit(pnlTop);
        // Choosing a process calls processChanged, which overrides the product and quantity copied
        // from the order.
        header << FieldDecl(QStringLiteral("fDOID"), QStringLiteral("生产工序")).type(FieldType::Integer)
                      .lookup(QStringLiteral("生产工序："), processes).at(4, 0)
                      .onChange([this](RecordSet& rs) { processChanged(rs); })
               << shows("sProductCode", "fProductID", &QProducts, "fCode").editor(QString(), productCode)
               << shows("sProductName", "fProductID", &QProducts, "fName").editor(QString(), productName)
               << FieldDecl(QStringLiteral("fProductID")).type(FieldType::Integer).hidden()
               << FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).type(FieldType::Decimal)
                      .format(QStringLiteral("0.00")).line(QStringLiteral("生产数量：")).at(5, 1);
    }
    // The editors exist only after declare, so every fieldEditor lookup must come after this call.
    declare(header);
    // Supply bills do not declare fDOID, so processCombo stays null for them; syncLists checks for
    // that.
    produceCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fProduceID"));
    if (!supply) {
        processCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fDOID"));
        auto* box = new QWidget(pnlTop);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(productCode, 2);
        row->addWidget(productName, 3);
        addHeaderField(5, 0, QStringLiteral("生产产品："), box);
        // fieldEditor may return null, so each editor is tested before being made read-only; these
        // fields are filled only by the change handlers.
        for (QLineEdit* e : {productCode, productName, fieldEditor<QLineEdit>(this, QStringLiteral("fQty"))})
            if (e) e->setReadOnly(true);
    }
    // a changed produce order drops what was drawn for the former one, if the user agrees
    if (!supply)
        QMaster.field(QStringLiteral("fProduceID")).validate([this](RecordSet&, const QVariant&) {
            // Skipped while importing or when the bill has no lines yet. Throwing Abort when the
            // user cancels keeps the old order in place.
            if (Importing || QDetail.isEmpty()) return;
            if (!msg::warningOkCancel(this, QStringLiteral("该单已有明细，确定更改生产单号吗？"))) throw data::Abort();
        });

    // lines
    QList<FieldDecl> lines{FieldDecl(QStringLiteral("fResID")).onChange([this](RecordSet& rs) { productChosen(rs); }),
                           FieldDecl(QStringLiteral("sCode")).grid(90),
                           FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                           FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                           FieldDecl(QStringLiteral("sColor")).grid(60),
                           FieldDecl(QStringLiteral("sSpec")).grid(70),
                           FieldDecl(QStringLiteral("fTotalQty"), QStringLiteral("生产用量")).type(FieldType::Decimal)
                               .format(QStringLiteral("0.00")).grid(80, {}, true),
                           FieldDecl(QStringLiteral("fQty"), t("数量", "回料数量")).positive().format(QStringLiteral("0.00")).grid(80),
                           FieldDecl(QStringLiteral("fPrePrice"), QStringLiteral("单价"))};
    // Only Issue and Return bills show a line amount; Supply bills hide the sum footer below.
    if (!supply) lines << FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true);
    declareLines(lines);
    if (supply) {
        // Supply lines carry no amount, so the sum footer has nothing to total.
        dxDGSumFooter->hide();
    } else {
        // the line combo offers the components of the produced product
        ui::LookupSpec parts;
        parts.list = &QParts;
        parts.displayField = QStringLiteral("fCode");
        parts.columns = {{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                         {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                         {QStringLiteral("fColor"), QStringLiteral("颜色"), 60}};
        // Picking a code in the sCode column stores the component's fID into fResID, which fires
        // productChosen.
        wwDGDetail->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), parts);
    }
    knownProducts(QDetail);
    // Every quantity entered goes through checkQty, so Supply bills can refuse a quantity larger
    // than the stock.
    QDetail.field(QStringLiteral("fQty")).validate([this](RecordSet& rs, const QVariant& v) { checkQty(rs, v); });
    // A line needs both depots first, because checkQty reads the outgoing depot. Importing
    // bypasses the check.
    QDetail.beforeInsert.add([this, t](RecordSet&) {
        if (Importing) return;
        if (blank(QMaster.value(QStringLiteral("fOutDepot"))))
            throw data::DataError(t("请先指定发料仓库！", "请先指定回料仓库！"));
        if (blank(QMaster.value(QStringLiteral("fInDepot"))))
            throw data::DataError(t("请先指定领料仓库！", "请先指定收料仓库！"));
    });

    // A submitted Supply bill can only be counteracted, so its query window hides the confirm
    // action.
    if (query && supply) acConfirm->setVisible(false);  // counteraction only

    // guarded runs syncLists through ui::guarded, so a failing list query does not escape the
    // signal handler.
    auto sync = [this] { ui::guarded(this, [this] { syncLists(); }); };
    connect(&QMaster, &RecordSet::currentChanged, this, sync);
    connect(&QMaster, &RecordSet::reset, this, sync);
    // Runs last, after every field, list and signal is in place.
    start();
}

// QProcesses and QParts are not opened here, because they need parameters; syncLists opens them.
void TfrmTakeMateriel::openLists() {
    QStorages.open();
    QDepartments.open();
    QKeepers.open();
    QProduceOrders.open();
}

// fType tells Issue ("0") from Supply ("1") rows in the shared tTakeMateriel table. Return rows go
// to their own table and get no fType.
void TfrmTakeMateriel::QMasterAfterInsert() {
    if (kind_ != MaterielBill::Return)
        QMaster.setValue(QStringLiteral("fType"), kind_ == MaterielBill::Supply ? QStringLiteral("1") : QStringLiteral("0"));
}

// A blank outgoing depot skips the test and is left to the required-field check. Otherwise both
// depots are compared as integers, so 3 and "3" count as the same depot.
void TfrmTakeMateriel::QMasterBeforePost() {
    const QVariant out = QMaster.value(QStringLiteral("fOutDepot"));
    if (!blank(out) && out.toInt() == QMaster.value(QStringLiteral("fInDepot")).toInt())
        throw data::DataError(text("发料仓库不能和领料仓库相同！", "回料仓库不能和收料仓库相同！"));
}

// Member form of the constructor's t lambda, for use outside the constructor.
QString TfrmTakeMateriel::text(const char* issue, const char* ret) const {
    return QString::fromUtf8(kind_ == MaterielBill::Return ? ret : issue);
}

// Does nothing without a current row, and does nothing for Supply bills, which have neither list.
void TfrmTakeMateriel::syncLists() {
    const bool hasRow = QMaster.isActive() && QMaster.currentIndex() >= 0;
    if (!hasRow || kind_ == MaterielBill::Supply) return;
    const QVariant order = QMaster.value(QStringLiteral("fProduceID"));
    // The list is re-read only when blankness differs or the integer differs. For example,
    // listedOrder_ null and order 5 reopens with :fProduceID=5; a second call with 5 does nothing.
    // A blank order binds 0.
    if (blank(order) != blank(listedOrder_) || (!blank(order) && order.toInt() != listedOrder_.toInt())) {
        QProcesses.close();
        QProcesses.setParam(QStringLiteral("fProduceID"), blank(order) ? QVariant(0) : QVariant(order.toInt()));
        QProcesses.open();
        listedOrder_ = blank(order) ? QVariant() : QVariant(order.toInt());
        // Reopening the list invalidates the combo's row, so its key is set again from the bill's
        // fDOID.
        if (processCombo) processCombo->setKey(QMaster.value(QStringLiteral("fDOID")));
    }
    const QVariant product = QMaster.value(QStringLiteral("fProductID"));
    // The same rule applies to the product: QParts is reloaded only when fProductID changes, with
    // 0 bound for a blank product.
    if (blank(product) != blank(listedProduct_) || (!blank(product) && product.toInt() != listedProduct_.toInt())) {
        QParts.close();
        QParts.setParam(QStringLiteral("intProdID"), blank(product) ? QVariant(0) : QVariant(product.toInt()));
        QParts.open();
        listedProduct_ = blank(product) ? QVariant() : QVariant(product.toInt());
    }
    // Runs on every call, including when nothing changed, so QProducts can always resolve the
    // product code and name fields.
    QProducts.ensureKey(product);
}

void TfrmTakeMateriel::produceChanged(RecordSet& rs) {
    if (Importing) return;
    // Read before the Supply test; Supply bills copy nothing from the order.
    const QVariant order = rs.value(QStringLiteral("fProduceID"));
    if (kind_ == MaterielBill::Supply) return;
    // Product and quantity come from the chosen order's row in QProduceOrders. The process is
    // cleared because it belonged to the former order.
    rs.setValue(QStringLiteral("fProductID"),
                QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fQty")));
    rs.setValue(QStringLiteral("fDOID"), QVariant());
    // Called after fProductID is set, so QParts reloads for the new product within the same
    // change.
    syncLists();
}

void TfrmTakeMateriel::processChanged(RecordSet& rs) {
    if (Importing) return;
    const QVariant process = rs.value(QStringLiteral("fDOID"));
    // Clearing the process keeps the product and quantity last copied.
    if (blank(process)) return;
    rs.setValue(QStringLiteral("fProductID"),
                QProcesses.lookup(QStringLiteral("fID"), {process}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QProcesses.lookup(QStringLiteral("fID"), {process}, QStringLiteral("fQty")));
    syncLists();
}

void TfrmTakeMateriel::productChosen(RecordSet& rs) {
    if (Importing) return;
    const QVariant product = rs.value(QStringLiteral("fResID"));
    if (blank(product)) return;
    if (kind_ != MaterielBill::Supply) {
        // Syncs first so that QParts holds the components of the bill's current product before the
        // lookup.
        syncLists();
        // what the bill of materials needs of a component for the produced quantity
        const QVariant per = QParts.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fQty"));
        rs.setValue(QStringLiteral("fTotalQty"),
                    per.isNull() ? QVariant()
                                 : QVariant(per.toDouble() * QMaster.value(QStringLiteral("fQty")).toDouble()));
    }
    // Every kind takes the line's price from QProducts.
    rs.setValue(QStringLiteral("fPrePrice"), QProducts.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fPrePrice")));
}

void TfrmTakeMateriel::checkQty(RecordSet& rs, const QVariant& qty) {
    if (Importing) return;
    // Checks the typed quantity against the outgoing depot's stock of the line's component; an
    // empty message means there is enough.
    const QString message = shortStockWarning(connection(), QMaster.value(QStringLiteral("fOutDepot")),
                                              rs.value(QStringLiteral("fResID")), qty);
    if (message.isEmpty()) return;
    // extra materials are refused; the others are drawn and the keeper warned
    if (kind_ == MaterielBill::Supply) throw data::DataError(message);
    msg::warning(this, message);
}

// Builds a single bill-form report from the master row and its lines. Titles and labels follow the
// kind.
std::vector<std::unique_ptr<report::Report>> TfrmTakeMateriel::reports() {
    const bool supply = kind_ == MaterielBill::Supply;
    const bool ret = kind_ == MaterielBill::Return;
    auto t = [ret](const char* issue, const char* back) { return QString::fromUtf8(ret ? back : issue); };
    const QString date = QStringLiteral("yyyy-mm-dd");
    BillForm form;
    form.title = supply ? QStringLiteral("补料单") : t("领料单", "回料单");
    // Only the Supply form sets company to true.
    form.company = supply;
    form.headerHeight = 46;
    // Each entry pairs a label with the field it prints. Dates use the date pattern, and the five
    // s-prefixed name fields come from the header's derived fields.
    form.values = {{0, 12, 20, 60, QStringLiteral("生产单号："), QStringLiteral("sProduceNO")},
                   {68, 12, 12, 50, QStringLiteral("NO："), QStringLiteral("fNO")},
                   {130, 12, 20, 47, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                   {0, 18, 20, 45, t("发料部门：", "回料部门："), QStringLiteral("sOutDepName")},
                   {68, 18, 20, 42, t("领料部门：", "收料部门："), QStringLiteral("sInDepName")},
                   {130, 18, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                   {0, 24, 20, 45, t("发料仓库：", "回料仓库："), QStringLiteral("sOutDepotName")},
                   {68, 24, 20, 42, t("领料仓库：", "收料仓库："), QStringLiteral("sInDepotName")},
                   {130, 24, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date},
                   {0, 36, 20, 177, QStringLiteral("备注："), QStringLiteral("fRemarks")}};
    // The product row exists only for bills that declare the product fields, which excludes Supply
    // bills.
    if (!supply)
        form.values << FormValue{0, 30, 20, 25, QStringLiteral("生产产品："), QStringLiteral("sProductCode")}
                    << FormValue{45, 30, 0, 60, QString(), QStringLiteral("sProductName")}
                    << FormValue{130, 30, 20, 47, QStringLiteral("生产数量："), QStringLiteral("fQty"), QStringLiteral("0.00")};
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 26},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 48},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 22},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 18}};
    const ListColumn unit{QStringLiteral("sUnitsName"), QStringLiteral("单位"), 14, Align::Center};
    const ListColumn need{QStringLiteral("fTotalQty"), QStringLiteral("生产用量"), 22, Align::Right, QStringLiteral("0.00")};
    // Supply lists the required quantity before the unit; the other kinds list the unit first.
    if (supply)
        form.columns << need << unit;
    else
        form.columns << unit << need;
    form.columns << ListColumn{QStringLiteral("fQty"), t("数量", "回料数量"), 22, Align::Right, QStringLiteral("0.00")};
    // The amount column matches the rSumPrice grid column, which only Issue and Return bills
    // declare.
    if (!supply) form.columns << ListColumn{QStringLiteral("rSumPrice"), QStringLiteral("金额"), 25, Align::Right, QStringLiteral("0.00")};
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")},
                  {t("发料人：", "回料人："), QStringLiteral("fShipper")},
                  {t("领料人：", "收料人："), QStringLiteral("fReceiver")}};
    std::vector<std::unique_ptr<report::Report>> out;
    // billFormReport takes the master and line record sets as they are when reports() is called.
    out.push_back(billFormReport(form, QMaster, QDetail));
    return out;
}

}  // namespace tessor::client
