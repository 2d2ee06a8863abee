/*
 * Shared base for bills that take a partner's goods into or out of a storage, driven by one
 * GoodsBillDecl. The constructor picks the order SQL by variant, and openLists opens the storage,
 * keeper and (on order-based bills) order lists. declareGoodsLines declares the lines and hangs
 * the order, product and stock rules on header and lines. orderChosen and productChosen both call
 * syncOrderProducts, which re-reads the order's product list only when the current bill's order
 * key differs from the last one listed. The syncing_ flag stops that re-read from re-entering
 * itself through the signals it causes.
 */
#include "client/stock/goodsbill.h"

#include <QScopeGuard>

#include "client/frameworks/values.h"
#include "client/stock/stockcheck.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

// The base reads decl.bill before decl_ takes decl by move. This holds because bases and the
// earlier lookup members are built first and decl_ is declared after them.
TfrmGoodsBillBase::TfrmGoodsBillBase(QWidget* owner, const QString& actionName, int moduleId, GoodsBillDecl decl,
                                     BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, decl.bill, variant),
      QStorages(Lookup::Storages, &connection()),
      QKeepers(Lookup::Keepers, &connection()),
      QOrders(&connection()),
      QOrderProducts(&connection()),
      decl_(std::move(decl)) {
    watchLookup(QStorages);
    watchLookup(QKeepers);
    // Direct bills leave both order lists without SQL, and openLists never opens them.
    if (orderBased()) {
        // The query window lists every order, so bills of orders closed since still show their
        // order number.
        QOrders.setSql(variant == BillVariant::Query ? decl_.allOrdersSql : decl_.openOrdersSql);
        QOrderProducts.setSql(decl_.orderProductsSql);
        // The list starts on key 0 so it can open before any bill is current; syncOrderProducts
        // replaces the key later.
        QOrderProducts.setParam(decl_.orderField, 0);
    }
}

void TfrmGoodsBillBase::openLists() {
    QStorages.open();
    QKeepers.open();
    if (orderBased()) {
        QOrders.open();
        QOrderProducts.open();
    }
}

// The field's caption is editLabel without its last character, the colon the edit labels end with.
// A change of order runs orderChosen.
FieldDecl TfrmGoodsBillBase::orderDecl(const QString& editLabel, const QString& caption) {
    ui::LookupSpec orders;
    orders.list = &QOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), caption, 150}};
    return FieldDecl(decl_.orderField, editLabel.chopped(1)).type(FieldType::Integer).lookup(editLabel, orders)
        .onChange([this](RecordSet& rs) { orderChosen(rs); });
}

// Clearing is allowed so a bill may be saved with no keeper.
ui::LookupSpec TfrmGoodsBillBase::keeperLookup() {
    ui::LookupSpec keepers = QKeepers.lookupSpec();
    keepers.allowClear = true;
    return keepers;
}

// The lookup's own columns are replaced by name then code, with the given headings.
ui::LookupSpec TfrmGoodsBillBase::storageLookup(const QString& nameCaption, const QString& codeCaption) {
    ui::LookupSpec storages = QStorages.lookupSpec();
    storages.columns = {{QStringLiteral("fName"), nameCaption, 120}, {QStringLiteral("fCode"), codeCaption, 70}};
    return storages;
}

// The two prepends put fResID first, then the hidden database-kept link, then the caller's fields.
// For example [sCode, fQty] becomes [fResID, link, sCode, fQty].
void TfrmGoodsBillBase::declareGoodsLines(QList<FieldDecl> fields) {
    fields.prepend(FieldDecl(decl_.linkField).type(FieldType::Integer).dbMaintained().hidden());
    fields.prepend(FieldDecl(QStringLiteral("fResID")).onChange([this](RecordSet& rs) { productChosen(rs); }));
    declareLines(fields);

    if (orderBased()) {
        // A new order is refused while the bill has any line. When orderMissing is set, a
        // non-blank order not found in QOrders is refused as well; a blank order always passes.
        QMaster.field(decl_.orderField).validate([this](RecordSet&, const QVariant& v) {
            if (!QDetail.isEmpty()) throw data::DataError(decl_.orderLocked);
            if (!decl_.orderMissing.isEmpty() && !blank(v) &&
                QOrders.lookup(QStringLiteral("fID"), {v}, QStringLiteral("fID")).isNull())
                throw data::DataError(decl_.orderMissing);
        });
        // the line combo offers the order's products; no other product is taken
        ui::LookupSpec products;
        products.list = &QOrderProducts;
        products.displayField = QStringLiteral("fCode");
        products.columns = {{QStringLiteral("fCode"), decl_.productCodeCaption, 90},
                            {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                            {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                            {QStringLiteral("fSpec"), QStringLiteral("规格"), 70}};
        // The grid's code column edits fResID through the order's product list instead of the full
        // product list.
        wwDGDetail->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), products);
        // The check is skipped while importing or for a blank product. Syncing first makes sure
        // the lookup runs against the current bill's order and not one listed earlier.
        QDetail.field(QStringLiteral("fResID")).validate([this](RecordSet&, const QVariant& v) {
            if (Importing || blank(v)) return;
            syncOrderProducts();
            if (QOrderProducts.lookup(QStringLiteral("fID"), {v}, QStringLiteral("fID")).isNull())
                throw data::DataError(decl_.notOnOrder);
        });
        // The product list follows the browsed bill, both when the current record moves and when
        // the master set is reset.
        auto sync = [this] { ui::guarded(this, [this] { syncOrderProducts(); }); };
        connect(&QMaster, &RecordSet::currentChanged, this, sync);
        connect(&QMaster, &RecordSet::reset, this, sync);
    } else {
        knownProducts(QDetail);
    }
    // Only bills whose goods leave get the stock warning and the storage check before the first
    // line.
    if (decl_.goodsLeave) {
        // more than the storage holds is kept; the keeper is warned
        QDetail.field(QStringLiteral("fQty")).validate([this](RecordSet& rs, const QVariant& v) {
            if (Importing) return;
            // The storage comes from the header, the product from the line being edited, and the
            // quantity is the value being validated.
            const QString warning = shortStockWarning(connection(), QMaster.value(decl_.storageField),
                                                      rs.value(QStringLiteral("fResID")), v);
            if (!warning.isEmpty()) msg::warning(this, warning);
        });
        // A new line is refused while the header has no storage, so the stock check always has one
        // to read; imports skip this check.
        QDetail.beforeInsert.add([this](RecordSet&) {
            if (Importing) return;
            if (blank(QMaster.value(decl_.storageField))) throw data::DataError(decl_.noStorage);
        });
    }
}

// Builds the printed form from GoodsForm in rows at y 12, 18, 24 and 30, with the order row taking
// the place of the partner-code row on order-based bills. The list columns add up to 197 either
// way: 24+40+20+16+12+20+20+20+25 with the ordered quantity, and 24+48+20+16+12+20+20+37 without
// it.
std::unique_ptr<report::Report> TfrmGoodsBillBase::goodsFormReport(const GoodsForm& f) {
    using report::Align;
    const QString date = QStringLiteral("yyyy-mm-dd");
    const bool order = !f.orderField.isEmpty();
    BillForm form;
    form.title = f.title;
    form.headerHeight = 40;
    form.values = {{0, 12, 12, 50, QStringLiteral("NO："), QStringLiteral("fNO")},
                   {68, 12, 20, 42, QStringLiteral("手工单号："), QStringLiteral("fHandWorkNO")},
                   {130, 12, 20, 47, QStringLiteral("制单日期："), QStringLiteral("fDate"), date}};
    if (order)
        form.values << FormValue(0, 18, 24, 38, f.orderLabel, f.orderField)
                    << FormValue(68, 18, 20, 18, f.partnerNameLabel, f.partnerCodeField)
                    << FormValue(106, 18, 0, 71, QString(), f.partnerNameField);
    else
        form.values << FormValue(0, 18, 20, 42, f.partnerCodeLabel, f.partnerCodeField)
                    << FormValue(68, 18, 20, 109, f.partnerNameLabel, f.partnerNameField);
    form.values << FormValue(0, 24, 20, 42, f.dateLabel, QStringLiteral("fSubmitDate"), date)
                << FormValue(68, 24, 20, 42, f.storageLabel, f.storageField)
                << FormValue(0, 30, 12, 185, QStringLiteral("备注："), QStringLiteral("fRemarks"));
    // The ordered-quantity column depends on orderQtyField alone, independent of whether the bill
    // has an order.
    const bool ordered = !f.orderQtyField.isEmpty();
    form.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 24},
                    {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), ordered ? 40.0 : 48.0},
                    {QStringLiteral("sSpec"), QStringLiteral("规格"), 20},
                    {QStringLiteral("sColor"), QStringLiteral("颜色"), 16},
                    {QStringLiteral("sUnitsName"), QStringLiteral("单位"), 12, Align::Center}};
    const QString money = QStringLiteral("0.00");
    if (ordered) form.columns << ListColumn{f.orderQtyField, QStringLiteral("订货数量"), 20, Align::Right, money};
    form.columns << ListColumn{QStringLiteral("fQty"), f.qtyCaption, 20, Align::Right, money}
                 << ListColumn{QStringLiteral("fUnitPrice"), QStringLiteral("单价"), 20, Align::Right, money}
                 << ListColumn{QStringLiteral("rSumPrice"), QStringLiteral("金额"), ordered ? 25.0 : 37.0, Align::Right,
                               money};
    form.signs = {{QStringLiteral("制单人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审核人："), QStringLiteral("fSubmitUser")},
                  {f.personLabel, f.personField}};
    return billFormReport(form, QMaster, QDetail);
}

// The partner is copied from the chosen order's row in QOrders, found by its fID. The product list
// is then re-read for the new order.
void TfrmGoodsBillBase::orderChosen(RecordSet& rs) {
    rs.setValue(decl_.partnerField,
                QOrders.lookup(QStringLiteral("fID"), {rs.value(decl_.orderField)}, decl_.partnerField));
    syncOrderProducts();
}

// Direct bills and a blank product take no defaults.
void TfrmGoodsBillBase::productChosen(RecordSet& rs) {
    if (!orderBased()) return;
    const QVariant product = rs.value(QStringLiteral("fResID"));
    if (blank(product)) return;
    // Re-syncs so the defaults are read from the current order's products.
    syncOrderProducts();
    // the order's first line of the product gives the defaults
    for (const auto& [field, column] : decl_.orderDefaults)
        rs.setValue(field, QOrderProducts.lookup(QStringLiteral("fID"), {product}, column));
}

// Returns at once on direct bills, while a sync is already running, or when the master is closed
// or has no current row.
void TfrmGoodsBillBase::syncOrderProducts() {
    if (!orderBased() || syncing_ || !QMaster.isActive() || QMaster.currentIndex() < 0) return;
    syncing_ = true;
    // The guard clears syncing_ on every way out, including the early return below and an
    // exception from open.
    const auto done = qScopeGuard([this] { syncing_ = false; });
    const QVariant order = QMaster.value(decl_.orderField);
    // A blank order becomes key 0. Moving between two bills of the same order, say 5 and 5,
    // therefore reads the list once. listedOrder_ starts invalid, so the first call always reads.
    const int key = blank(order) ? 0 : order.toInt();
    if (listedOrder_.isValid() && listedOrder_.toInt() == key) return;
    listedOrder_ = key;
    QOrderProducts.close();
    QOrderProducts.setParam(decl_.orderField, key);
    QOrderProducts.open();
}

}  // namespace tessor::client
