/*
 * Edits production conversion bills: a header names a produce order, a process and two storages,
 * and three line lists hold the materiel consumed (QDetail), other costs (QCosts) and the products
 * obtained (QObtained). Choosing an order or process fills the header's product and quantity, and
 * syncLists then re-queries the processes of that order and the parts of that product, which the
 * product grids offer. The total cost is the consumed quantity times price plus the costs' fSum.
 * QMasterBeforePost spreads that total over the obtained quantity as one unit price. While
 * Importing is set, the proposing and checking hooks stand back.
 */
#include "client/production/tfrmcostconvert.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <cmath>

#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/frameworks/values.h"
#include "client/production/tfrmseltakemateriel.h"
#include "database/connection.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// Indexes for lines(), lineGrid(), lineFooter() and declareLines(); 0 is used for QDetail, and 1
// and 2 follow the order of moreLines in billDecl.
constexpr int kCosts = 1;
constexpr int kObtained = 2;

// Blank keys equal only blank keys; set keys compare as integers, so QVariant(5) and QVariant("5")
// match.
bool sameKey(const QVariant& a, const QVariant& b) {
    return blank(a) ? blank(b) : !blank(b) && a.toInt() == b.toInt();
}

// Walks the rows of a line list, its position kept.
void eachRow(RecordSet& rs, const std::function<void(RecordSet&)>& f) {
    // Nothing is visited on a closed or empty list, and no bookmark is taken then.
    if (!rs.isActive() || rs.isEmpty()) return;
    const auto mark = rs.bookmark();
    for (rs.first(); !rs.eof(); rs.next()) f(rs);
    rs.gotoBookmark(mark);
}

}  // namespace

// Declares the bill's tables: master and main lines, plus the costs list, which has no price field
// and no products, and the obtained list, priced by fPrePrice like the main lines.
BillDecl TfrmCostConvert::billDecl() {
    BillDecl d;
    d.billType = 19;
    d.masterTable = QStringLiteral("tCostConvert");
    d.lineTable = QStringLiteral("tCostConvertSubM");
    d.priceField = QStringLiteral("fPrePrice");
    LineListDecl costs;
    costs.table = QStringLiteral("tCostConvertSubC");
    costs.priceField = QString();
    costs.products = false;
    LineListDecl obtained;
    obtained.table = QStringLiteral("tCostConvertSubI");
    obtained.priceField = QStringLiteral("fPrePrice");
    d.moreLines = {costs, obtained};
    d.linesWithoutFocus = -1;  // 增加 and 删除 act on the grid with the focus only
    return d;
}

TfrmCostConvert::TfrmCostConvert(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variant),
      QProduceOrders(&connection()),
      QProcesses(&connection()),
      QParts(&connection()),
      QKeepers(&connection()),
      QFees(&connection()),
      QStorages(Lookup::Storages, &connection()),
      QDepartments(Lookup::Departments, &connection()) {
    // A Query variant shows submitted bills (fSubmitFlag=1); any other variant works on
    // unsubmitted ones.
    const bool query = variant == BillVariant::Query;
    setBillCaption(QStringLiteral("生产转换单"), QStringLiteral("生产转换单"));
    setSearch(stockLookupDecl(StockLookup::ProductsIn));
    const QString sql = QStringLiteral("select * from tCostConvert where fSubmitFlag=%1").arg(query ? 1 : 0);
    setMasterSql(sql, sql);
    // Cached pointers to the extra line lists, used by the totals, the checks and the import code
    // below.
    QCosts = &lines(kCosts);
    QObtained = &lines(kObtained);

    watchLookup(QStorages);
    watchLookup(QDepartments);
    // a query window shows the bills of orders that have since ended too
    QProduceOrders.setSql(
        QStringLiteral("select a.fID,a.fNO,a.fProductID,a.fSubmitDate,a.fQty,b.fCode,b.fName "
                       "from tProduceOrder a left join tProduct b on b.fID=a.fProductID%1 order by a.fNO")
            .arg(query ? QString()
                       : QStringLiteral(" Where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fBeginFlag=1 and a.fEndFlag=0")));
    QProcesses.setSql(QStringLiteral(
        "Select fID,fName,fSecName,fProductID,fQty From vProcess Where fOrderID=:fProduceID Order by fSecID,fID"));
    // The parts of :intProdID come from pBOMPartList with their fQty, which productChosen treats
    // as the usage for one unit of the header's product.
    QParts.setSql(QStringLiteral("select b.fID,p.fCode,p.fName,p.fColor,b.fQty from pBOMPartList(:intProdID) b "
                                 "join tProduct p on p.fID=b.fID"));
    QKeepers.setSql(QStringLiteral("select fID,fCode,fName from vStorageManager order by fCode"));
    QFees.setSql(QStringLiteral("select * from tFee order by fName"));

    ui::LookupSpec orders;
    orders.list = &QProduceOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 150},
                      {QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                      {QStringLiteral("fName"), QStringLiteral("名称"), 130}};
    ui::LookupSpec processes;
    processes.list = &QProcesses;
    processes.displayField = QStringLiteral("fName");
    processes.columns = {{QStringLiteral("fName"), QStringLiteral("工序名"), 120},
                         {QStringLiteral("fSecName"), QStringLiteral("工段名"), 120}};
    processes.allowClear = true;
    ui::LookupSpec keepers;  // the bill keeps the keeper's name
    keepers.list = &QKeepers;
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 60},
                       {QStringLiteral("fName"), QStringLiteral("名称"), 100}};
    keepers.allowClear = true;
    ui::LookupSpec departments = QDepartments.lookupSpec();
    departments.allowClear = true;
    const ui::LookupSpec storages = QStorages.lookupSpec();

    auto* productCode = new QLineEdit(pnlTop);
    auto* productName = new QLineEdit(pnlTop);
    auto shows = [](const char* name, const char* key, RecordSet* list, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QString::fromLatin1(key), list, QString::fromLatin1(column));
    };
    // the required checks run in declaration order: the storages, then the produce order
    declare({FieldDecl(QStringLiteral("fOutDepot"), QStringLiteral("出货仓库")).type(FieldType::Integer)
                 .lookup(QStringLiteral("出货仓库："), storages).at(3, 0)
                 .required(QStringLiteral("请指定移出仓库！"), true),
             FieldDecl(QStringLiteral("fInDepot"), QStringLiteral("收货仓库")).type(FieldType::Integer)
                 .lookup(QStringLiteral("收货仓库："), storages).at(3, 1)
                 .required(QStringLiteral("请指定移入仓库！"), true),
             FieldDecl(QStringLiteral("fProduceID"), QStringLiteral("生产单号")).type(FieldType::Integer)
                 .lookup(QStringLiteral("生产单号："), orders).at(0, 0)
                 .required(QStringLiteral("请指定生产单号！"), true)
                 .onChange([this](RecordSet& rs) { produceChanged(rs); }),
             FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单据号")).line(QStringLiteral("手工单据号：")).at(0, 1),
             FieldDecl(QStringLiteral("fDOID"), QStringLiteral("生产工序")).type(FieldType::Integer)
                 .lookup(QStringLiteral("生产工序："), processes).at(1, 0)
                 .onChange([this](RecordSet& rs) { processChanged(rs); }),
             FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).type(FieldType::Decimal)
                 .format(QStringLiteral("0.00")).line(QStringLiteral("生产数量：")).at(2, 1),
             FieldDecl(QStringLiteral("fProductID")).type(FieldType::Integer).hidden(),
             shows("sProductCode", "fProductID", &QProducts, "fCode").editor(QString(), productCode),
             shows("sProductName", "fProductID", &QProducts, "fName").editor(QString(), productName),
             FieldDecl(QStringLiteral("fOutDep"), QStringLiteral("生产部门")).type(FieldType::Integer)
                 .lookup(QStringLiteral("生产部门："), departments).at(4, 0),
             FieldDecl(QStringLiteral("fInDep"), QStringLiteral("收货部门")).type(FieldType::Integer)
                 .lookup(QStringLiteral("收货部门："), departments).at(4, 1),
             FieldDecl(QStringLiteral("fShipper"), QStringLiteral("出货人")).lookup(QStringLiteral("出 货 人："), keepers)
                 .at(5, 0),
             FieldDecl(QStringLiteral("fReceiver"), QStringLiteral("收货人")).lookup(QStringLiteral("收 货 人："), keepers)
                 .at(5, 1),
             FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                 .memo(QStringLiteral("备　　注："), 44).keepEnter().at(6, 0, 2)});
    // The editors created by declare() are fetched back by field name; either may be null, and the
    // code using them checks for that.
    produceCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fProduceID"));
    processCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fDOID"));
    auto* box = new QWidget(pnlTop);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(productCode, 2);
    row->addWidget(productName, 3);
    addHeaderField(2, 0, QStringLiteral("生产产品："), box);
    // The product code, name and quantity are only filled from the chosen order or process, so
    // their editors are read-only.
    for (QLineEdit* e : {productCode, productName, fieldEditor<QLineEdit>(this, QStringLiteral("fQty"))})
        if (e) e->setReadOnly(true);
    // another order under lines: only when the user agrees
    QMaster.field(QStringLiteral("fProduceID")).validate([this](RecordSet&, const QVariant&) {
        // No question is asked during an import, or when neither the consumed nor the obtained
        // lines hold any row.
        if (Importing || (QDetail.isEmpty() && QObtained->isEmpty())) return;
        // Throwing Abort from validate rejects the new order number, so the header keeps its old
        // order.
        if (!msg::warningOkCancel(this, QStringLiteral("该单已有明细，确定更改生产单号吗？"))) throw data::Abort();
    });

    // the materiel consumed and the products obtained, both offering the parts of the product
    auto productLines = [](const char* qty) {
        // The same columns serve the consumed and the obtained lists; only the quantity caption is
        // a parameter, and rSumPrice is read-only.
        return QList<FieldDecl>{FieldDecl(QStringLiteral("sCode")).grid(90, QStringLiteral("产品编码")),
                                FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                                FieldDecl(QStringLiteral("fQty"), QString::fromUtf8(qty))
                                    .format(QStringLiteral("0.00")).grid(80),
                                FieldDecl(QStringLiteral("fPrePrice"), QStringLiteral("成本单价")).grid(80),
                                FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true)};
    };
    declareLines(productLines("数量"), 0);
    declareLines(productLines("数量"), kObtained);
    QDetail.field(QStringLiteral("fPrePrice")).format(QString());  // as stored
    declareLines({FieldDecl(QStringLiteral("fFee"), QStringLiteral("其它费用")).size(50).grid(160),
                  FieldDecl(QStringLiteral("fSum"), QStringLiteral("金额")).type(FieldType::Decimal)
                      .format(QStringLiteral("0.00")).grid(100)},
                 kCosts);
    ui::LookupSpec parts;
    parts.list = &QParts;
    parts.displayField = QStringLiteral("fCode");
    parts.columns = {{QStringLiteral("fCode"), QStringLiteral("产品编码"), 90},
                     {QStringLiteral("fName"), QStringLiteral("产品名称"), 130},
                     {QStringLiteral("fColor"), QStringLiteral("颜色"), 60}};
    // Both product grids look up the parts of the header's product and store the chosen part's key
    // in fResID.
    wwDGDetail->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), parts);
    lineGrid(kObtained)->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), parts);
    ui::LookupSpec fees;  // the bill keeps the fee's name
    fees.list = &QFees;
    fees.listKey = QStringLiteral("fName");
    fees.displayField = QStringLiteral("fName");
    fees.columns = {{QStringLiteral("fName"), QStringLiteral("其它费用"), 120},
                    {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}};
    // The fee column both shows and stores the fee's name, as listKey is fName.
    lineGrid(kCosts)->setLookup(QStringLiteral("fFee"), QStringLiteral("fFee"), fees);
    lineGrid(kCosts)->setObjectName(QStringLiteral("wwDGCost"));
    lineGrid(kObtained)->setObjectName(QStringLiteral("wwDGProduct"));
    lineFooter(kCosts)->setCaption(QStringLiteral("金额合计："));
    lineFooter(kCosts)->addSum(QStringLiteral("fSum"), QStringLiteral("0.00"));

    // 总成本 under the products obtained
    edtTotalCost = new QLineEdit(this);
    edtTotalCost->setObjectName(QStringLiteral("edtTotalCost"));
    edtTotalCost->setReadOnly(true);
    // The total cost strip is added only when the obtained grid sits in a panel with a layout;
    // otherwise edtTotalCost is still filled but not shown.
    if (auto* panel = lineGrid(kObtained)->parentWidget(); panel && panel->layout()) {
        auto* strip = new QWidget(panel);
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(4, 2, 4, 2);
        h->addStretch(1);
        h->addWidget(new QLabel(QStringLiteral("总成本："), strip));
        h->addWidget(edtTotalCost);
        panel->layout()->addWidget(strip);
    }
    // Only the consumed lines and the costs feed totalCost, so only their changes, removals and
    // resets refresh the shown total.
    for (RecordSet* rs : {&QDetail, QCosts}) {
        connect(rs, &RecordSet::rowChanged, this, [this] { showTotalCost(); });
        connect(rs, &RecordSet::rowRemoved, this, [this] { showTotalCost(); });
        connect(rs, &RecordSet::reset, this, [this] { showTotalCost(); });
    }

    // Choosing a product in the obtained lines always proposes its usage; in the consumed lines it
    // does so only outside an import.
    knownProducts(QDetail).onChange([this](RecordSet& rs) { productChosen(rs, false); });
    knownProducts(*QObtained).onChange([this](RecordSet& rs) { productChosen(rs, true); });
    // The quantity check only warns; see checkQty.
    QDetail.field(QStringLiteral("fQty")).validate([this](RecordSet& rs, const QVariant& v) { checkQty(rs, v); });
    // A consumed line cannot be added before both storages are chosen, except while importing.
    QDetail.beforeInsert.add([this](RecordSet&) {
        if (Importing) return;
        if (blank(QMaster.value(QStringLiteral("fOutDepot"))))
            throw data::DataError(QStringLiteral("请先指定出货仓库！"));
        if (blank(QMaster.value(QStringLiteral("fInDepot"))))
            throw data::DataError(QStringLiteral("请先指定收货仓库！"));
    });

    acPrint->setVisible(false);
    // Importing issue bills is offered only on an editable bill; dsMasterStateChange enables it
    // while editing.
    if (!query) acImport->setVisible(true);

    // A new current bill or a reloaded master needs its own process and part lists.
    auto sync = [this] { ui::guarded(this, [this] { syncLists(); }); };
    connect(&QMaster, &RecordSet::currentChanged, this, sync);
    connect(&QMaster, &RecordSet::reset, this, sync);
    // start() is called only after all fields, lines and hooks are declared.
    start();
}

// Opens the lookup lists that need no parameter; QProcesses and QParts depend on the current bill
// and are opened by syncLists.
void TfrmCostConvert::openLists() {
    QStorages.open();
    QDepartments.open();
    QKeepers.open();
    QFees.open();
    QProduceOrders.open();
}

void TfrmCostConvert::dsMasterStateChange() {
    TfrmBillBase::dsMasterStateChange();
    // Import runs only while the bill is being edited, so its action follows the editing state.
    core()->enable(acImport, isEditing());
    showTotalCost();
}

// Reads the rows by index with valueAt, so the cursor of QDetail does not move. For example
// consumed rows 2 × 3.5 and 1 × 10 give 17, and costs with fSum 5 bring the total to 22.
double TfrmCostConvert::totalCost() const {
    double total = 0;
    for (int row = 0; QDetail.isActive() && row < QDetail.count(); ++row)
        total += QDetail.valueAt(row, QDetail.fieldIndex(QStringLiteral("fQty"))).toDouble() *
                 QDetail.valueAt(row, QDetail.fieldIndex(QStringLiteral("fPrePrice"))).toDouble();
    if (QCosts && QCosts->isActive()) total += QCosts->sum(QStringLiteral("fSum"));
    return total;
}

void TfrmCostConvert::showTotalCost() {
    if (edtTotalCost) edtTotalCost->setText(QString::number(totalCost(), 'f', 2));
}

// The products obtained share one unit cost; a bill that cannot be valued is not saved.
void TfrmCostConvert::QMasterBeforePost() {
    // A bill without obtained products, or whose obtained quantities sum to almost zero, is
    // rejected, as there is nothing to divide the cost by.
    if (QObtained->isEmpty()) throw data::DataError(QStringLiteral("请输入产出的产品！"));
    const double qty = QObtained->sum(QStringLiteral("fQty"));
    if (std::abs(qty) < 0.005)
        throw data::DataError(QStringLiteral("产出产品的总数量为0，无法计算成本单价！"));
    // The unit price is rounded to six decimals: a total of 22 over 4 units gives 5.5, and 10 over
    // 3 gives 3.333333.
    const double unit = std::round(totalCost() / qty * 1e6) / 1e6;
    eachRow(*QObtained, [unit](RecordSet& rs) {
        // Rows already at the unit price are left alone; the others are edited and posted one by
        // one, with eachRow keeping the cursor where it was.
        if (rs.value(QStringLiteral("fPrePrice")).toDouble() == unit) return;
        rs.edit();
        rs.setValue(QStringLiteral("fPrePrice"), unit);
        rs.post();
    });
    showTotalCost();
}

void TfrmCostConvert::acImportExecute() {
    // The process and both storages are required before importing, checked in that order with a
    // message for the first one missing.
    if (!isEditing()) return;
    if (blank(QMaster.value(QStringLiteral("fDOID")))) {
        msg::error(this, QStringLiteral("请先输入工序！"));
        if (processCombo) processCombo->setFocus();
        return;
    }
    if (blank(QMaster.value(QStringLiteral("fOutDepot")))) {
        msg::error(this, QStringLiteral("请先指定出货仓库！"));
        return;
    }
    if (blank(QMaster.value(QStringLiteral("fInDepot")))) {
        msg::error(this, QStringLiteral("请先指定收货仓库！"));
        return;
    }
    // The selection dialog is created on the first import and reused afterwards.
    if (!selTakeMateriel) selTakeMateriel = new TfrmSelTakeMateriel(this);
    int result = QDialog::Rejected;
    // Importing stays true while the dialog reads and while it runs, which keeps the order change
    // question, the storage checks and the quantity proposals out of the imported rows.
    Importing = true;
    const bool read = ui::guarded(this, [this] { selTakeMateriel->showFor(QMaster.value(QStringLiteral("fDOID"))); });
    // If reading the issue bills threw, the dialog is not shown and result stays Rejected.
    if (read) result = selTakeMateriel->exec();
    // Cleared before any message, so later edits get the normal hooks again.
    Importing = false;
    showTotalCost();
    if (result == TfrmSelTakeMateriel::Failed) msg::error(this, QStringLiteral("引入生产领料单失败！"));
}

void TfrmCostConvert::syncLists() {
    // Needs a current bill; on an empty or closed master the lists keep their last contents.
    if (!QMaster.isActive() || QMaster.currentIndex() < 0) return;
    const QVariant order = QMaster.value(QStringLiteral("fProduceID"));
    // Processes are re-queried when the order differs from the one last listed, or when the list
    // is not open, as on the first call.
    if (!sameKey(order, listedOrder_) || !QProcesses.isActive()) {
        QProcesses.close();
        QProcesses.setParam(QStringLiteral("fProduceID"), blank(order) ? QVariant(0) : QVariant(order.toInt()));
        QProcesses.open();
        // The listed order is kept as a plain int or null, so the next comparison with sameKey is
        // stable.
        listedOrder_ = blank(order) ? QVariant() : QVariant(order.toInt());
        // After the requery the combo is given the key again so that it can show the process's
        // name from the new list.
        if (processCombo) processCombo->setKey(QMaster.value(QStringLiteral("fDOID")));
    }
    const QVariant product = QMaster.value(QStringLiteral("fProductID"));
    if (!sameKey(product, listedProduct_) || !QParts.isActive()) {
        QParts.close();
        QParts.setParam(QStringLiteral("intProdID"), blank(product) ? QVariant(0) : QVariant(product.toInt()));
        QParts.open();
        listedProduct_ = blank(product) ? QVariant() : QVariant(product.toInt());
    }
    // Makes sure the header's product is in QProducts, so the read-only code and name can show it.
    QProducts.ensureKey(product);
}

// A new order brings its product and quantity into the header and clears the process, since a
// process from the old order no longer belongs to it.
void TfrmCostConvert::produceChanged(RecordSet& rs) {
    if (Importing) return;
    const QVariant order = rs.value(QStringLiteral("fProduceID"));
    rs.setValue(QStringLiteral("fProductID"),
                QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fQty")));
    rs.setValue(QStringLiteral("fDOID"), QVariant());
    syncLists();
}

void TfrmCostConvert::processChanged(RecordSet& rs) {
    if (Importing) return;
    const QVariant process = rs.value(QStringLiteral("fDOID"));
    // A cleared process keeps the product and quantity already in the header; a chosen one
    // replaces them with its own.
    if (blank(process)) return;
    rs.setValue(QStringLiteral("fProductID"),
                QProcesses.lookup(QStringLiteral("fID"), {process}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QProcesses.lookup(QStringLiteral("fID"), {process}, QStringLiteral("fQty")));
    syncLists();
}

// A part of the header's product proposes its usage for the header's quantity (materiel
// taken over from issue bills keeps its own); the price is the product's cost price.
void TfrmCostConvert::productChosen(RecordSet& rs, bool proposeAlways) {
    // productChosen does nothing until a part has been chosen.
    const QVariant product = rs.value(QStringLiteral("fResID"));
    if (blank(product)) return;
    if (proposeAlways || !Importing) {
        syncLists();
        // The usage per unit is multiplied by the header's quantity: a usage of 2.5 with 40 to
        // produce proposes 100. A product that is not a part of the header's product has no usage,
        // and its quantity is left unchanged.
        const QVariant per = QParts.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fQty"));
        if (!per.isNull())
            rs.setValue(QStringLiteral("fQty"), per.toDouble() * QMaster.value(QStringLiteral("fQty")).toDouble());
    }
    QProducts.ensureKey(product);
    // The price is set whether or not a quantity was proposed, also for imported materiel.
    rs.setValue(QStringLiteral("fPrePrice"), QProducts.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fPrePrice")));
}

// A quantity beyond the issuing storage's stock is kept; the keeper is warned.
void TfrmCostConvert::checkQty(RecordSet& rs, const QVariant& qty) {
    const QVariant storage = QMaster.value(QStringLiteral("fOutDepot"));
    const QVariant product = rs.value(QStringLiteral("fResID"));
    // Nothing is checked until the quantity, the product and the issuing storage are all set.
    if (blank(qty) || blank(product) || blank(storage)) return;
    QSqlQuery q = connection().exec(
        QStringLiteral("Select fCurQty from tStorageTotal where fStorageID=:StorageID and fProductID=:ProductID"),
        {{QStringLiteral("StorageID"), storage.toInt()}, {QStringLiteral("ProductID"), product.toInt()}});
    // A product with no stock row in that storage counts as 0 on hand.
    const double onHand = q.next() ? q.value(0).toDouble() : 0.0;
    // A quantity up to the stock on hand passes silently; above it, for example 12 against 10, the
    // warning shows the stock and the value is still accepted.
    if (qty.toDouble() <= onHand) return;
    msg::warning(this, QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：") + QString::number(onHand, 'g', 15));
}

}  // namespace tessor::client
