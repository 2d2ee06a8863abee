/*
 * One window class for three product bills (material in, material out and production income),
 * chosen by ProductBill. textsOf supplies each kind's table and captions. The constructor sets the
 * list SQL, builds the header through declareHeader and then declares the lines. Income bills are
 * made against a production order. Choosing the order copies its product and quantity, and
 * syncLists re-reads the order's processes and the product's component list only when the current
 * bill's order or product changed. Choosing a component fills its quantity from the order. Out and
 * income bills warn when the issuing storage holds too little.
 */
#include "client/stock/tfrmproductsin.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopeGuard>

#include "client/frameworks/billform.h"
#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/frameworks/values.h"
#include "client/stock/stockcheck.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;

namespace {


// Per-kind texts as UTF-8 literals, turned into QString by u8.
struct Texts {
    const char* table;
    const char* caption;  // the bill form's
    const char* query;    // its query window's
    const char* title;    // the bill's and its report's
    StockLookup search;
};

// Every enumerator has its case; the return after the switch is reached only by a value outside
// them.
Texts textsOf(ProductBill k) {
    switch (k) {
        case ProductBill::In: return {"tMaterielIn", "物料入仓", "产品入库单查询", "物料入仓单", StockLookup::ProductsIn};
        case ProductBill::Out:
            return {"tMaterielOut", "物料出仓", "产品出库单查询", "物料出仓单", StockLookup::ProductsOut};
        case ProductBill::Income:
            return {"tProductIncome", "生产入仓单", "查询生产入仓单", "生产入仓单(成品)", StockLookup::ProductsIncome};
    }
    return {};
}

// Reads a literal as UTF-8 so the Chinese captions survive.
QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Bill type 22 for in, 23 for out and 18 for income. The line table is the master table plus
// "Sub", e.g. tMaterielIn gives tMaterielInSub.
BillDecl TfrmProductsIn::billDecl(ProductBill kind) {
    BillDecl d;
    d.billType = kind == ProductBill::In ? 22 : kind == ProductBill::Out ? 23 : 18;
    d.masterTable = u8(textsOf(kind).table);
    d.lineTable = d.masterTable + QStringLiteral("Sub");
    d.cancelKind = CancelKind::Counteract;
    d.priceField = QStringLiteral("fPrePrice");
    return d;
}

TfrmProductsIn::TfrmProductsIn(QWidget* owner, const QString& actionName, int moduleId, ProductBill kind,
                               BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(kind), variant),
      QStorages(Lookup::Storages, &connection()),
      QDepartments(Lookup::DepartmentNames, &connection()),
      QKeepers(&connection()),
      QProduceOrders(&connection()),
      QProcesses(&connection()),
      QParts(&connection()),
      kind_(kind) {
    const bool query = variant == BillVariant::Query;
    const Texts t = textsOf(kind);
    // Income bills use the form caption as the bill title, while the printed report uses the
    // longer title from textsOf.
    setBillCaption(u8(query ? t.query : t.caption), u8(kind == ProductBill::Income ? t.caption : t.title));
    setSearch(stockLookupDecl(t.search));
    const QString sql = QStringLiteral("select * from %1 where fSubmitFlag%2")
                            .arg(u8(t.table), query ? QStringLiteral("<>0") : QStringLiteral("=0"));
    setMasterSql(sql, sql);
    watchLookup(QStorages);
    watchLookup(QDepartments);
    QKeepers.setSql(QStringLiteral("select fID,fCode,fName from vStorageManager order by fCode"));
    // Production orders with their product's code and name. fProductID and fQty are what
    // produceChanged copies into the header.
    QString orders = QStringLiteral("Select a.fID,a.fNO,a.fSubmitDate,a.fProductID,a.fQty,b.fCode,b.fName "
                                    "from tProduceOrder a left join tProduct b on b.fID=a.fProductID");
    // the query window shows the bills of orders that have since ended too
    if (!query) orders += QStringLiteral(" Where a.fSubmitFlag=1 and a.fCancelFlag=0 and a.fBeginFlag=1 and a.fEndFlag=0");
    // The order clause goes after the optional filter, so both windows list orders by number.
    QProduceOrders.setSql(orders + QStringLiteral(" order by a.fNO"));
    // Processes of one order, keyed by the fProduceID parameter that syncLists sets.
    QProcesses.setSql(
        QStringLiteral("Select fID,fName,fSecName From vProduceProcess Where fOrderID=:fProduceID Order by fSecID,fID"));
    // Components of one product, with their quantity per unit in fQty, keyed by intProdID.
    QParts.setSql(QStringLiteral("select b.fID,p.fCode,p.fName,p.fColor,b.fQty from pBOMPartList(:intProdID) b "
                                 "join tProduct p on p.fID=b.fID"));
    declareHeader();

    // lines
    const bool out = kind == ProductBill::Out;
    // fResID comes first so that choosing a product runs productChosen. The quantity caption names
    // out or in by kind.
    declareLines({FieldDecl(QStringLiteral("fResID")).onChange([this](RecordSet& rs) { productChosen(rs); }),
                  FieldDecl(QStringLiteral("sCode")).grid(90),
                  FieldDecl(QStringLiteral("sName")).grid(130, QStringLiteral("产品名称")),
                  FieldDecl(QStringLiteral("sSpec")).grid(70),
                  FieldDecl(QStringLiteral("sColor")).grid(60),
                  FieldDecl(QStringLiteral("sUnitsName")).grid(45),
                  FieldDecl(QStringLiteral("fQty"), out ? QStringLiteral("出库数量") : QStringLiteral("入库数量"))
                      .positive().format(QStringLiteral("0.00")).grid(80),
                  FieldDecl(QStringLiteral("fPrePrice"),
                            kind == ProductBill::Income ? QStringLiteral("成本单价") : QStringLiteral("单价"))
                      .grid(80),
                  FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true)});
    // On income bills the grid's code column picks from the order product's components instead of
    // the full product list.
    if (kind == ProductBill::Income) {
        // the line combo offers the components of the order's product
        ui::LookupSpec parts;
        parts.list = &QParts;
        parts.displayField = QStringLiteral("fCode");
        parts.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                         {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                         {QStringLiteral("fColor"), QStringLiteral("颜色"), 60}};
        wwDGDetail->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), parts);
    }
    knownProducts(QDetail);
    // Material-in bills take goods in, so only out and income bills warn on short stock and need
    // the issuing storage first.
    if (kind != ProductBill::In) {
        // more than the issuing storage holds is kept; the keeper is warned
        QDetail.field(QStringLiteral("fQty")).validate([this](RecordSet& rs, const QVariant& v) {
            if (Importing) return;
            const QString warning = shortStockWarning(connection(), QMaster.value(QStringLiteral("fOutDepot")),
                                                      rs.value(QStringLiteral("fResID")), v);
            if (!warning.isEmpty()) msg::warning(this, warning);
        });
        QDetail.beforeInsert.add([this](RecordSet&) {
            if (Importing) return;
            if (blank(QMaster.value(QStringLiteral("fOutDepot"))))
                throw data::DataError(QStringLiteral("请先指定出货仓库！"));
            // Income bills also need the receiving storage before a line.
            if (kind_ == ProductBill::Income && blank(QMaster.value(QStringLiteral("fInDepot"))))
                throw data::DataError(QStringLiteral("请先指定收货仓库！"));
        });
    }

    // Only income bills have lists that follow the browsed bill's order and product.
    if (kind == ProductBill::Income) {
        auto sync = [this] { ui::guarded(this, [this] { syncLists(); }); };
        connect(&QMaster, &RecordSet::currentChanged, this, sync);
        connect(&QMaster, &RecordSet::reset, this, sync);
    }
    start();
}

// Builds the header for the bill's kind from shared lookup specs and small builders. storage()
// makes a required storage field whose caption is the label without its final colon. department()
// makes an optional one, which the caller may mark required. keeper() stores the keeper's name, up
// to 50 characters.
void TfrmProductsIn::declareHeader() {
    ui::LookupSpec keepers;  // the bill keeps the keeper's name
    keepers.list = &QKeepers;
    keepers.listKey = QStringLiteral("fName");
    keepers.displayField = QStringLiteral("fName");
    keepers.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 60},
                       {QStringLiteral("fName"), QStringLiteral("名称"), 100}};
    keepers.allowClear = true;
    const ui::LookupSpec storages = QStorages.lookupSpec();
    ui::LookupSpec departments = QDepartments.lookupSpec();
    departments.allowClear = true;
    auto shows = [](const char* name, const char* key, RecordSet* list, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QString::fromLatin1(key), list, QString::fromLatin1(column));
    };
    auto storage = [&](const char* field, const char* label, const char* required, int row, int col) {
        return FieldDecl(QString::fromLatin1(field), u8(label).chopped(1)).type(FieldType::Integer)
            .lookup(u8(label), storages).at(row, col).required(u8(required), true);
    };
    auto department = [&](const char* field, const char* label, int row, int col) {
        return FieldDecl(QString::fromLatin1(field), u8(label).chopped(1)).type(FieldType::Integer)
            .lookup(u8(label), departments).at(row, col);
    };
    auto keeper = [&](const char* field, const char* label, int row, int col) {
        return FieldDecl(QString::fromLatin1(field)).size(50).lookup(u8(label), keepers).at(row, col);
    };
    const FieldDecl handNo = FieldDecl(QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号")).size(20)
                                 .line(QStringLiteral("手工单据号："));
    const FieldDecl remarks = FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(100)
                                  .memo(QStringLiteral("备　　注："), 44).keepEnter();

    // declared in the order the save checks them
    QList<FieldDecl> header;
    QLineEdit* productCode = nullptr;  // the order's product, code and name side by side
    QLineEdit* productName = nullptr;
    // In and out bills declare one side each; income bills declare both sides plus the order
    // fields.
    switch (kind_) {
        case ProductBill::In:
            // Material in: receiving department and storage, both required, plus the receiver.
            header << department("fInDep", "收货部门：", 0, 1).required(QStringLiteral("请指定收货部门！"), true)
                   << storage("fInDepot", "收货仓库：", "请指定收货仓库！", 0, 0)
                   << keeper("fReceiver", "收 货 人：", 1, 0) << FieldDecl(handNo).at(1, 1) << FieldDecl(remarks).at(2, 0, 2);
            break;
        case ProductBill::Out:
            // Material out mirrors material in on the issuing side, with the shipper.
            header << department("fOutDep", "出料部门：", 0, 1).required(QStringLiteral("请指定出货部门！"), true)
                   << storage("fOutDepot", "出料仓库：", "请指定出货仓库！", 0, 0)
                   << keeper("fShipper", "出 货 人：", 1, 0) << FieldDecl(handNo).at(1, 1) << FieldDecl(remarks).at(2, 0, 2);
            break;
        case ProductBill::Income: {
            // Both edits are children of pnlTop, which owns them. They are placed in a row below,
            // after declare.
            productCode = new QLineEdit(pnlTop);
            productName = new QLineEdit(pnlTop);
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
            // The order is required, and a change runs produceChanged. The product key and fType
            // are hidden. The product's code and name show in the two edits made above, and the
            // production quantity comes from the order.
            header << FieldDecl(QStringLiteral("fProduceID"), QStringLiteral("生产单号")).type(FieldType::Integer)
                          .lookup(QStringLiteral("生产单号："), orders).at(0, 0)
                          .required(QStringLiteral("请指定生产单号！"), true)
                          .onChange([this](RecordSet& rs) { produceChanged(rs); })
                   << storage("fOutDepot", "出货仓库：", "请指定出货仓库！", 3, 0)
                   << storage("fInDepot", "收货仓库：", "请指定收货仓库！", 4, 0)
                   << FieldDecl(handNo).at(0, 1)
                   << FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).type(FieldType::Decimal)
                          .format(QStringLiteral("0.00")).line(QStringLiteral("生产数量：")).at(1, 1)
                   << FieldDecl(QStringLiteral("fDOID"), QStringLiteral("生产工序")).type(FieldType::Integer)
                          .lookup(QStringLiteral("生产工序："), processes).at(2, 0)
                   << department("fOutDep", "生产部门：", 2, 1) << keeper("fShipper", "出 货 人：", 3, 1)
                   << department("fInDep", "收货部门：", 4, 1) << keeper("fReceiver", "收 货 人：", 5, 0)
                   << FieldDecl(remarks).at(6, 0, 2)
                   << FieldDecl(QStringLiteral("fProductID")).type(FieldType::Integer).hidden()
                   << FieldDecl(QStringLiteral("fType")).size(1).hidden()
                   << shows("sProduceNO", "fProduceID", &QProduceOrders, "fNO")
                   << shows("sProductCode", "fProductID", &QProducts, "fCode").editor(QString(), productCode)
                   << shows("sProductName", "fProductID", &QProducts, "fName").editor(QString(), productName)
                   << shows("sDOName", "fDOID", &QProcesses, "fName");
            break;
        }
    }
    // The storage and department name displays for both sides are added for every kind, then
    // trimmed below.
    header << shows("sInDepotName", "fInDepot", &QStorages, "fName")
           << shows("sOutDepotName", "fOutDepot", &QStorages, "fName")
           << shows("sInDepName", "fInDep", &QDepartments, "fName")
           << shows("sOutDepName", "fOutDep", &QDepartments, "fName");
    // For example, a material-in bill keeps sInDepotName and sInDepName and drops sOutDepotName
    // and sOutDepName; out bills drop the sIn pair.
    if (kind_ != ProductBill::Income) {
        // a bill of one side: the other side's names are not the table's
        header.removeIf([this](const FieldDecl& f) {
            const bool in = f.name().startsWith(QLatin1String("sIn"));
            const bool outSide = f.name().startsWith(QLatin1String("sOut"));
            return (kind_ == ProductBill::In && outSide) || (kind_ == ProductBill::Out && in);
        });
    }
    declare(header);
    // The rest applies to income bills only.
    if (kind_ != ProductBill::Income) return;

    // Looked up after declare(header); the read-only loop below skips any editor that is not
    // found.
    produceCombo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fProduceID"));
    auto* box = new QWidget(pnlTop);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(productCode, 2);
    row->addWidget(productName, 3);
    // Code and name share one header cell in row 1, column 0, stretched 2 to 3.
    addHeaderField(1, 0, QStringLiteral("生产产品："), box);
    // Product and quantity come from the order, so their editors are read-only.
    for (QLineEdit* e : {productCode, productName, fieldEditor<QLineEdit>(this, QStringLiteral("fQty"))})
        if (e) e->setReadOnly(true);

    // another order for a bill with lines only if the user agrees; the lines stay
    QMaster.field(QStringLiteral("fProduceID")).validate([this](RecordSet&, const QVariant&) {
        if (Importing || QDetail.isEmpty()) return;
        // Cancel throws data::Abort to refuse the new order. OK lets it through, and the lines
        // stay.
        if (!msg::warningOkCancel(this, QStringLiteral("该单已有明细，确定更改生产单号吗？"))) throw data::Abort();
    });
}

// Processes and parts are not opened here; syncLists opens them with their keys.
void TfrmProductsIn::openLists() {
    QStorages.open();
    QDepartments.open();
    QKeepers.open();
    if (kind_ == ProductBill::Income) QProduceOrders.open();
}

// A new income bill starts with fType "0".
void TfrmProductsIn::QMasterAfterInsert() {
    if (kind_ == ProductBill::Income) QMaster.setValue(QStringLiteral("fType"), QStringLiteral("0"));
}

// Income bills only: toInt makes a blank storage 0, and the same storage on both sides is refused.
void TfrmProductsIn::QMasterBeforePost() {
    if (kind_ == ProductBill::Income &&
        QMaster.value(QStringLiteral("fOutDepot")).toInt() == QMaster.value(QStringLiteral("fInDepot")).toInt())
        throw data::DataError(QStringLiteral("出货仓库不能和收货仓库相同！"));
}

// Returns on bills other than income, while a sync is running, or when the master is closed or has
// no current row. The scope guard below clears syncing_ on every way out.
void TfrmProductsIn::syncLists() {
    if (kind_ != ProductBill::Income || syncing_ || !QMaster.isActive() || QMaster.currentIndex() < 0) return;
    // reading a list resets the master's lookups, which comes back here
    syncing_ = true;
    const auto done = qScopeGuard([this] { syncing_ = false; });
    // Two blanks are the same, and non-blank values compare as ints, so 7 and "7" need no re-read.
    auto same = [](const QVariant& a, const QVariant& b) {
        return blank(a) == blank(b) && (blank(a) || a.toInt() == b.toInt());
    };
    // Keys are kept as ints, or as a null variant for a blank value.
    auto keyOf = [](const QVariant& v) { return blank(v) ? QVariant() : QVariant(v.toInt()); };
    const QVariant order = QMaster.value(QStringLiteral("fProduceID"));
    if (!same(order, listedOrder_)) {
        listedOrder_ = keyOf(order);
        QProcesses.close();
        // A blank order reads the process list with key 0.
        QProcesses.setParam(QStringLiteral("fProduceID"), blank(order) ? 0 : order.toInt());
        QProcesses.open();
        // After the list is re-read, the process combo is given the bill's stored fDOID again so
        // it shows that process.
        if (auto* combo = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fDOID")))
            combo->setKey(QMaster.value(QStringLiteral("fDOID")));
    }
    const QVariant product = QMaster.value(QStringLiteral("fProductID"));
    if (!same(product, listedProduct_)) {
        listedProduct_ = keyOf(product);
        QParts.close();
        // A blank product reads the component list with key 0.
        QParts.setParam(QStringLiteral("intProdID"), blank(product) ? 0 : product.toInt());
        QParts.open();
    }
    QProducts.ensureKey(product);
}

// Imports keep their own product and quantity. Otherwise both are copied from the chosen order's
// row, and the lists are re-synced to the new order.
void TfrmProductsIn::produceChanged(RecordSet& rs) {
    if (Importing) return;
    const QVariant order = rs.value(QStringLiteral("fProduceID"));
    rs.setValue(QStringLiteral("fProductID"),
                QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fProductID")));
    rs.setValue(QStringLiteral("fQty"), QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fQty")));
    syncLists();
}

// On income bills the component's per-unit quantity times the header quantity becomes the line
// quantity: 2 per unit on an order of 50 gives 100. A product outside the component list leaves
// the quantity as it is. Every kind then takes the product's price from QProducts.
void TfrmProductsIn::productChosen(RecordSet& rs) {
    if (Importing) return;
    const QVariant product = rs.value(QStringLiteral("fResID"));
    if (blank(product)) return;
    if (kind_ == ProductBill::Income) {
        syncLists();
        // a component gets what the whole order needs of it
        const QVariant per = QParts.lookup(QStringLiteral("fID"), {product}, QStringLiteral("fQty"));
        if (!per.isNull())
            rs.setValue(QStringLiteral("fQty"), per.toDouble() * QMaster.value(QStringLiteral("fQty")).toDouble());
    }
    rs.setValue(QStringLiteral("fPrePrice"), QProducts.keyLookup(QStringLiteral("fID"), product, QStringLiteral("fPrePrice")));
}

// In and out bills print one side in a 34-high header. Income bills print order, product,
// quantity, process, departments and receiving storage in a 46-high header, with the product code
// at x 130 and its name at 168 (130+20+18), ending at 197. The list columns add up to 197
// (26+48+22+18+14+22+22+25).
std::vector<std::unique_ptr<report::Report>> TfrmProductsIn::reports() {
    const bool in = kind_ == ProductBill::In, out = kind_ == ProductBill::Out, income = kind_ == ProductBill::Income;
    const QString date = QStringLiteral("yyyy-mm-dd");
    BillForm form;
    form.title = u8(textsOf(kind_).title);
    form.headerHeight = income ? 46 : 34;
    if (!income)
        form.values = {{0, 12, 12, 50, QStringLiteral("NO："), QStringLiteral("fNO")},
                       {68, 12, 20, 42, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                       {130, 12, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                       {0, 18, 20, 42, in ? QStringLiteral("收货仓库：") : QStringLiteral("出货仓库："),
                        in ? QStringLiteral("sInDepotName") : QStringLiteral("sOutDepotName")},
                       {68, 18, 12, 50, QStringLiteral("备注："), QStringLiteral("fRemarks")},
                       {130, 18, 20, 47, in ? QStringLiteral("入仓日期：") : QStringLiteral("出仓日期："),
                        QStringLiteral("fSubmitDate"), date}};
    else
        form.values = {{0, 12, 12, 50, QStringLiteral("NO："), QStringLiteral("fNO")},
                       {68, 12, 20, 42, QStringLiteral("生产单号："), QStringLiteral("sProduceNO")},
                       {130, 12, 20, 18, QStringLiteral("生产产品："), QStringLiteral("sProductCode")},
                       {168, 12, 0, 29, QString(), QStringLiteral("sProductName")},
                       {0, 18, 20, 42, QStringLiteral("生产数量："), QStringLiteral("fQty"), QStringLiteral("0.00")},
                       {68, 18, 20, 42, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                       {130, 18, 20, 47, QStringLiteral("生产部门："), QStringLiteral("sOutDepName")},
                       {0, 24, 20, 42, QStringLiteral("生产工序："), QStringLiteral("sDOName")},
                       {68, 24, 20, 42, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                       {130, 24, 20, 47, QStringLiteral("收货部门："), QStringLiteral("sInDepName")},
                       {0, 30, 20, 42, QStringLiteral("收货仓库："), QStringLiteral("sInDepotName")},
                       {68, 30, 12, 117, QStringLiteral("备注："), QStringLiteral("fRemarks")}};
    form.columns = {
        {QStringLiteral("sCode"), QStringLiteral("产品编号"), 26},
        {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 48},
        {QStringLiteral("sSpec"), QStringLiteral("规格"), 22},
        {QStringLiteral("sColor"), QStringLiteral("颜色"), 18},
        {QStringLiteral("sUnitsName"), QStringLiteral("单位"), 14, Align::Center},
        {QStringLiteral("fQty"), in ? QStringLiteral("入仓数量") : out ? QStringLiteral("出仓数量") : QStringLiteral("入库数量"),
         22, Align::Right, QStringLiteral("0.00")},
        {QStringLiteral("fPrePrice"), income ? QStringLiteral("成本单价") : QStringLiteral("单价"), 22, Align::Right,
         QStringLiteral("0.00")},
        {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 25, Align::Right, QStringLiteral("0.00")}};
    // The third signature is the receiver's on in and income bills and the shipper's on out bills.
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")},
                  {in ? QStringLiteral("入货人：") : out ? QStringLiteral("出货人：") : QStringLiteral("收货人："),
                   out ? QStringLiteral("fShipper") : QStringLiteral("fReceiver")}};
    std::vector<std::unique_ptr<report::Report>> reports;
    reports.push_back(billFormReport(form, QMaster, QDetail));
    return reports;
}

}  // namespace tessor::client
