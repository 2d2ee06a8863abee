/*
 * Implements ProduceChoice, the shared header logic of bills that pick a product and a produce
 * order. The product combo looks up the bill's QProducts. The order combo looks up QProduceOrders,
 * which syncOrders re-reads before each drop-down only when the bill's product or order differs
 * from the last read. Choosing an order runs orderChosen, which fetches that order's sell order
 * and customer into the row. Each current-row change or reset of the bill's QMaster runs
 * showCurrent, which makes the display lists hold the row's keys. open must run first, because
 * ensureIn ignores closed lists.
 */
#include "client/production/flowchoice.h"

#include <QSqlQuery>

#include "client/frameworks/values.h"
#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {
Connection& account() { return TdmClient::instance()->account(); }

// `key` in `list`, the list read again when it lacks it (a row made since).
void ensureIn(RecordSet& list, const QVariant& key) {
    if (blank(key) || !list.isActive()) return;
    if (list.lookup(QStringLiteral("fID"), {key}, QStringLiteral("fID")).isNull()) list.requery(true);
}
}  // namespace

ProduceChoice::ProduceChoice(TfrmBillBase* bill)
    : QObject(bill),
      QProduceOrders(&account()),
      QOrderNOs(&account()),
      QSellOrders(&account()),
      QCustomers(Lookup::Customers, &account()),
      bill_(bill) {
    // The "or fID=:Current" branch keeps the bill's own order in the list even when it no longer
    // meets the in-production conditions. syncOrders passes 0 for a blank product or order.
    QProduceOrders.setSql(QStringLiteral(
        "Select fID,fNO,fSOID,fSubmitDate from tProduceOrder Where (fSubmitFlag=1 and fCancelFlag=0 and fBeginFlag=1 "
        "and fEndFlag=0 and fID In (Select fOrderID from vProcess where fProductID=:ProductID)) or fID=:Current "
        "order by fNO"));
    QOrderNOs.setSql(QStringLiteral("Select fID,fNO,fSOID,fSubmitDate from tProduceOrder"));
    QSellOrders.setSql(QStringLiteral("Select fID,fNO,fCustomerID from tSellOrder"));
    QCustomers.readOnDemand();

    productCombo = new ListCombo(bill->pnlTop);
    ui::LookupSpec products = bill->QProducts.lookupSpec();
    products.displayField = QStringLiteral("fCode");
    products.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                        {QStringLiteral("fName"), QStringLiteral("名称"), 130},
                        {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                        {QStringLiteral("fSpec"), QStringLiteral("规格"), 70},
                        {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 45}};
    productCombo->setLookup(products);
    // The product picker opens only while the bill is editing, and it writes its choice into
    // fProductID.
    connect(productCombo, &ui::LookupCombo::doubleClicked, this, [this] {
        if (bill_->isEditing()) bill_->pickInto(Picker::Product, bill_->QProducts, QStringLiteral("fProductID"));
    });

    produceCombo = new ListCombo(bill->pnlTop);
    ui::LookupSpec orders;
    orders.list = &QProduceOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 140},
                      {QStringLiteral("fSubmitDate"), QStringLiteral("日期"), 80}};
    produceCombo->setLookup(orders);
    // The order list is brought up to date just before the drop-down opens, wrapped in ui::guarded
    // with the bill as owner.
    produceCombo->beforePopup = [this] { ui::guarded(bill_, [this] { syncOrders(); }); };

    // Reacts to both a move and a reset of the master rows, so a freshly read bill also shows its
    // order, sell order and customer.
    connect(&bill->QMaster, &RecordSet::currentChanged, this, [this] { showCurrent(); });
    connect(&bill->QMaster, &RecordSet::reset, this, [this] { showCurrent(); });
}

FieldDecl ProduceChoice::product() const {
    return FieldDecl(QStringLiteral("fProductID"), QStringLiteral("产品代码")).type(FieldType::Integer)
        .editor(QStringLiteral("产品代码："), productCombo);
}

FieldDecl ProduceChoice::productText(const char* name, const char* label, const char* column) const {
    return FieldDecl(QString::fromLatin1(name))
        .shows(QStringLiteral("fProductID"), &bill_->QProducts, QString::fromLatin1(column))
        .line(QString::fromUtf8(label));
}

FieldDecl ProduceChoice::produce() const {
    return FieldDecl(QStringLiteral("fProduceID"), QStringLiteral("生产单号")).type(FieldType::Integer)
        .editor(QStringLiteral("生产单号："), produceCombo)
        .onChange([this](RecordSet& rs) { const_cast<ProduceChoice*>(this)->orderChosen(rs); });
}

// A display-only field: the text is the fNO of the QSellOrders row whose key matches the row's
// fSOID.
FieldDecl ProduceChoice::sellOrder() const {
    return FieldDecl(QStringLiteral("sSONO"), QStringLiteral("销售订单"))
        .shows(QStringLiteral("fSOID"), const_cast<RecordSet*>(&QSellOrders), QStringLiteral("fNO"))
        .line(QStringLiteral("销售订单："));
}

FieldDecl ProduceChoice::customer() const {
    return FieldDecl(QStringLiteral("sCustomerName"), QStringLiteral("客户名称"))
        .shows(QStringLiteral("fCustomerID"), const_cast<LookupList*>(&QCustomers), QStringLiteral("fName"))
        .line(QStringLiteral("客户名称："));
}

FieldDecl ProduceChoice::produceNO() const {
    return FieldDecl(QStringLiteral("sProduceNO"), QStringLiteral("生产单号"))
        .shows(QStringLiteral("fProduceID"), const_cast<RecordSet*>(&QOrderNOs), QStringLiteral("fNO"));
}

void ProduceChoice::open() {
    QOrderNOs.open();
    QSellOrders.open();
    QCustomers.open();
}

// For example, after a read for product 5 and order 12, a row with product 5 and order 12 returns
// at once, while a row with product 7 closes the list and reads it with ProductID 7. The first
// call always reads, because listed_ starts false.
void ProduceChoice::syncOrders() {
    const RecordSet& m = bill_->QMaster;
    const bool row = m.isActive() && m.currentIndex() >= 0;
    const QVariant product = row ? m.value(QStringLiteral("fProductID")) : QVariant();
    const QVariant current = row ? m.value(QStringLiteral("fProduceID")) : QVariant();
    if (listed_ && product == listedProduct_ && current == listedOrder_) return;
    QProduceOrders.close();
    QProduceOrders.setParam(QStringLiteral("ProductID"), blank(product) ? QVariant(0) : product);
    QProduceOrders.setParam(QStringLiteral("Current"), blank(current) ? QVariant(0) : current);
    QProduceOrders.open();
    listed_ = true;
    listedProduct_ = product;
    listedOrder_ = current;
    // The combo's key is set again after the list is replaced, so it shows the bill's order.
    produceCombo->setKey(current);
}

// A blank order leaves fSOID and fCustomerID as they were. So does an order id with no
// tProduceOrder row, because the query then returns nothing.
void ProduceChoice::orderChosen(RecordSet& rs) {
    const QVariant order = rs.value(QStringLiteral("fProduceID"));
    if (blank(order)) return;
    QSqlQuery q = account().exec(
        QStringLiteral("select o.fSOID, s.fCustomerID from tProduceOrder o left join tSellOrder s on s.fID = o.fSOID "
                       "where o.fID = :id"),
        {{QStringLiteral("id"), order}});
    if (!q.next()) return;
    // Both lists are checked before the keys are written, so the number fields find a row for the
    // new keys.
    ensureIn(QOrderNOs, order);
    const QVariant so = q.value(0);
    ensureIn(QSellOrders, so);
    // fSOID is written even when the order has no sell order, which clears any previous one.
    rs.setValue(QStringLiteral("fSOID"), so);
    if (blank(so)) return;  // no sell order: the customer stays
    QCustomers.ensureKey(q.value(1));
    rs.setValue(QStringLiteral("fCustomerID"), q.value(1));
}

// Nothing is done without a current master row. The lists are made to hold the row's keys first,
// and the order list is synced last.
void ProduceChoice::showCurrent() {
    const RecordSet& m = bill_->QMaster;
    if (!m.isActive() || m.currentIndex() < 0) return;
    ui::guarded(bill_, [&] {
        bill_->QProducts.ensureKey(m.value(QStringLiteral("fProductID")));
        ensureIn(QOrderNOs, m.value(QStringLiteral("fProduceID")));
        ensureIn(QSellOrders, m.value(QStringLiteral("fSOID")));
        QCustomers.ensureKey(m.value(QStringLiteral("fCustomerID")));
        syncOrders();
    });
}

// Each search field names the bill column it filters. The list fields read their choices with
// their own SQL and show the given display field.
SearchDecl qualityCheckSearch() {
    return {QStringLiteral("质量检验单查询"),
            {SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO")),
             SearchField::list(QStringLiteral("产品代码："), QStringLiteral("fProductID"),
                               QStringLiteral("select fID,fCode,fName from vProduct order by fCode"),
                               QStringLiteral("fCode"),
                               {{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                                {QStringLiteral("fName"), QStringLiteral("名称"), 150}}),
             SearchField::list(QStringLiteral("客户编码："), QStringLiteral("fCustomerID"),
                               QStringLiteral("Select fID,fCode,fName from tCustomer order by fCode"),
                               QStringLiteral("fCode"),
                               {{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                                {QStringLiteral("fName"), QStringLiteral("名称"), 150}}),
             SearchField::list(QStringLiteral("销售订单："), QStringLiteral("fSOID"),
                               QStringLiteral("select fID,fNO from tSellOrder Where fSubmitFlag=1 order by fNO"),
                               QStringLiteral("fNO"), {{QStringLiteral("fNO"), QStringLiteral("单号"), 150}}),
             SearchField::list(QStringLiteral("生产单号："), QStringLiteral("fProduceID"),
                               QStringLiteral("Select fID,fNO from tProduceOrder order by fNO"), QStringLiteral("fNO"),
                               {{QStringLiteral("fNO"), QStringLiteral("单号"), 150}}),
             SearchField::dates(QStringLiteral("检验日期："), QStringLiteral("fDate")),
             SearchField::text(QStringLiteral("检 验 人："), QStringLiteral("fMaker"))}};
}

}  // namespace tessor::client
