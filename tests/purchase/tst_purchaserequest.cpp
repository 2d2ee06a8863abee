// Purchase requests: the quantity a line proposes from the stock position, the stock
// position the database keeps per product, a request made against a decomposed produce
// order through its window, and the requested materials summed for the purchase orders.
#include <QAction>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include "client/purchasing/tfrmpurchaseorder.h"
#include "client/purchasing/tfrmpurchaserequest.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"

using namespace tessor;
using client::BillVariant;
using client::RequestProposal;
using client::TfrmPurchaseRequest;
using test::BillData;
using test::Window;

namespace {

struct Book {
    test::ClientSession cs;
    BillData d;
    int order = 0, storage = 0, provider = 0;
    Book() {
        d = BillData::seed(c());
        storage = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        const int type = c().scalar("insert into tPType (fCode, fName) values ('01', '面料') returning fID").toInt();
        provider = c().scalar("insert into tProvider (fCode, fName, fTypeID) values ('P001', '宏达纺织', :t) returning fID",
                              {{"t", type}})
                       .toInt();
        // 50 shirts need 60 of product 2 and 10 of product 3
        order = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :p, 50, 'x')",
                 {{"id", order}, {"p", d.product1}});
        c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :a, 60), (:id, :b, 10)",
                 {{"id", order}, {"a", d.product2}, {"b", d.product3}});
        c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", order}});
        c().exec("update tProduceOrder set fMCFlag = '1' where fID = :id", {{"id", order}});
    }
    Connection& c() { return cs.account(); }

    // Stock brought into the storage by a confirmed transition.
    void stockIn(int product, double qty) {
        const int id = c().scalar("select innumber from pGetInNumber(13)").toInt();
        c().exec("insert into tTransition (fID, fNO, fOutDepot, fInDepot, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(13)), :s, :s, 'x')",
                 {{"id", id}, {"s", storage}});
        c().exec("insert into tTransitionSubD (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, 1)",
                 {{"id", id}, {"p", product}, {"q", qty}});
        c().exec("update tTransition set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }
    // A purchase order of `qty` of `product`, confirmed when asked.
    int purchase(int product, double qty, bool confirmed) {
        const int id = c().scalar("select innumber from pGetInNumber(4)").toInt();
        c().exec("insert into tPurchaseOrder (fID, fNO, fProvideID, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(4)), :p, 'x')",
                 {{"id", id}, {"p", provider}});
        c().exec("insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :r, :q, 1)",
                 {{"id", id}, {"r", product}, {"q", qty}});
        if (confirmed)
            c().exec("update tPurchaseOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        return id;
    }
    // "on hand/in transit/safety/booked" of `product`.
    QString state(int product) {
        return c().scalar("select trim_scale(fCurNum) || '/' || trim_scale(fInWayNum) || '/' || trim_scale(fMinNum) "
                          "|| '/' || trim_scale(fUsedNum) from vStorageState where fID = :p",
                          {{"p", product}})
            .toString();
    }
};

bool writeLine(TfrmPurchaseRequest* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

}  // namespace

class TestPurchaseRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proposal_data();
    void proposal();
    void stockPosition();
    void requestRoad();
    void importFromPlanning();
    void importProduceOrder();
};

void TestPurchaseRequest::proposal_data() {
    QTest::addColumn<double>("need");
    QTest::addColumn<double>("onHand");
    QTest::addColumn<double>("inWay");
    QTest::addColumn<double>("booked");
    QTest::addColumn<double>("safety");
    QTest::addColumn<double>("inWayShown");
    QTest::addColumn<double>("usable");
    QTest::addColumn<double>("proposed");
    QTest::newRow("covered by stock") << 30.0 << 100.0 << 0.0 << 80.0 << 10.0 << 0.0 << 40.0 << 0.0;
    QTest::newRow("negative in transit counts 0") << 30.0 << 0.0 << -5.0 << 30.0 << 0.0 << 0.0 << 0.0 << 30.0;
    QTest::newRow("need below the shortage") << 20.0 << 0.0 << 0.0 << 50.0 << 0.0 << 0.0 << 0.0 << 20.0;
    QTest::newRow("shortage below the need") << 40.0 << 10.0 << 5.0 << 40.0 << 5.0 << 5.0 << 5.0 << 30.0;
}

void TestPurchaseRequest::proposal() {
    QFETCH(double, need);
    QFETCH(double, onHand);
    QFETCH(double, inWay);
    QFETCH(double, booked);
    QFETCH(double, safety);
    QFETCH(double, inWayShown);
    QFETCH(double, usable);
    QFETCH(double, proposed);
    RequestProposal p{need, onHand, inWay, booked, safety};
    QCOMPARE(p.inWayShown(), inWayShown);
    QCOMPARE(p.usable(), usable);
    QCOMPARE(p.proposed(), proposed);
}

// On hand in every storage, in transit on open purchase orders, safety stock, booked by
// the open decomposed produce orders less what their issues took.
void TestPurchaseRequest::stockPosition() {
    Book b;
    Connection& c = b.c();
    QCOMPARE(b.state(b.d.product2), QStringLiteral("0/0/0/60"));
    b.stockIn(b.d.product2, 25);
    c.exec("update tProduct set fMinNum = 5 where fID = :p", {{"p", b.d.product2}});
    const int open = b.purchase(b.d.product2, 100, true);
    c.exec("update tPurchaseOrderSub set fIncomingQty = 30, fBackQty = 2 where fID = :id", {{"id", open}});
    b.purchase(b.d.product2, 40, false);  // not confirmed: not in transit
    QCOMPARE(b.state(b.d.product2), QStringLiteral("25/72/5/60"));
    // an ended order books nothing
    c.exec("update tProduceOrder set fPCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", b.order}});
    c.exec("update tProduceOrder set fEndFlag = 1 where fID = :id", {{"id", b.order}});
    QCOMPARE(b.state(b.d.product2), QStringLiteral("25/72/5/0"));
}

// A request against the produce order: the order's product and quantity copied, each
// material line proposed from the stock position, saved, confirmed and summed for the
// purchase orders with what unconfirmed purchase orders already hold.
void TestPurchaseRequest::requestRoad() {
    Book b;
    Connection& c = b.c();
    b.stockIn(b.d.product2, 20);
    msg::Script script;
    Window<TfrmPurchaseRequest> w(new TfrmPurchaseRequest(nullptr, QStringLiteral("stPurchaseRequest"), 3));
    QCOMPARE(w->windowTitle(), QStringLiteral("采购申请"));
    QCOMPARE(w->acCounteract->text(), QStringLiteral("作废"));
    QVERIFY(w->acNewExecute());
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("请指定生产单！"));
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 50.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("sName")).toString(), QStringLiteral("男式衬衫"));
    QCOMPARE(w->QMaterials.recordCount(), 2);

    // product 2: needs 60, booked 60, 20 on hand → short 40
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.get(), 0, "fResID", b.d.product2));
    QCOMPARE(w->QDetail.value(QStringLiteral("fBOMQty")).toDouble(), 60.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fStorageQty")).toDouble(), 20.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fCanUseQty")).toDouble(), 20.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 40.0);
    // not a material of the order
    QVERIFY(w->acAddLineExecute());
    QVERIFY(!writeLine(w.get(), 1, "fResID", b.d.product1));
    QCOMPARE(script.last(), QStringLiteral("无此产品！"));
    QVERIFY(writeLine(w.get(), 1, "fResID", b.d.product3));
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 10.0);
    QVERIFY(writeLine(w.get(), 1, "fQty", 12));  // the proposal is only a proposal
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    QVERIFY(w->QMaster.value(QStringLiteral("fNO")).toString().startsWith(QStringLiteral("QG")));
    QCOMPARE(test::countOf(c, "select count(*) from tPurchaseRequestSub where fID = :id", id), 2);

    // unconfirmed requests are not planned; confirmed ones are
    QCOMPARE(test::countOf(c, "select count(*) from vPurchasePlanning"), 0);
    QVERIFY(w->acConfirmExecute());
    b.purchase(b.d.product2, 15, false);
    b.purchase(b.d.product2, 100, true);  // confirmed: no longer waiting
    QSqlQuery q = c.exec("select fCode || '=' || trim_scale(fQty) || '/' || trim_scale(fPOunSubmitQty) "
                         "from vPurchasePlanning order by fCode");
    QStringList rows;
    while (q.next()) rows << q.value(0).toString();
    QCOMPARE(rows, (QStringList{"1002=40/15", "2001=12/0"}));
    // the produce order stays confirmed under its request
    QVERIFY(!test::errorOf([&] {
                 c.exec("update tProduceOrder set fSubmitFlag = 0 where fID = :id", {{"id", b.order}});
             }).isEmpty());
    // a voided request plans nothing
    QVERIFY(w->acCounteractExecute());
    QCOMPARE(test::countOf(c, "select count(*) from vPurchasePlanning"), 0);
}

// 采购计划: the requested materials one row each; a ticked row proposes what is still to
// buy, the user changes it, and the ticked rows become lines of the new purchase order;
// or every line of one confirmed request.
void TestPurchaseRequest::importFromPlanning() {
    Book b;
    Connection& c = b.c();
    const int id = c.scalar("select innumber from pGetInNumber(17)").toInt();
    c.exec("insert into tPurchaseRequest (fID, fNO, fProduceID, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(17)), :o, 'x')",
           {{"id", id}, {"o", b.order}});
    c.exec("insert into tPurchaseRequestSub (fID, fResID, fQty) values (:id, :a, 40), (:id, :b, 12)",
           {{"id", id}, {"a", b.d.product2}, {"b", b.d.product3}});
    c.exec("update tPurchaseRequest set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
    b.purchase(b.d.product2, 15, false);

    msg::Script script;
    Window<client::TfrmPurchaseOrder> w(
        new client::TfrmPurchaseOrder(nullptr, QStringLiteral("stPurchaseOrder"), 3));
    QVERIFY(w->acImport->isVisible());
    client::TfrmPurchasePlan plan(w.get());
    QCOMPARE(plan.windowTitle(), QStringLiteral("采购计划"));
    QVERIFY(!plan.acImport->isEnabled());  // the order is not a new one
    QVERIFY(w->acNewExecute());
    plan.reopen();
    QVERIFY(plan.acImport->isEnabled());
    QCOMPARE(plan.QMaster.recordCount(), 2);
    auto* model = plan.wwDGMaster->gridModel();
    const int tick = model->columnOf(QStringLiteral("bFlag")), pqty = model->columnOf(QStringLiteral("fPQty"));
    auto setTick = [&](int row, bool on) {
        return model->setData(model->index(row, tick), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    QVERIFY(setTick(0, true));
    QCOMPARE(model->index(0, pqty).data(Qt::EditRole).toDouble(), 25.0);  // 40 less the 15 not confirmed
    QVERIFY(setTick(1, true));
    QVERIFY(model->setData(model->index(1, pqty), QStringLiteral("10"), Qt::EditRole));
    QVERIFY(plan.importExecute());
    QCOMPARE(w->QDetail.recordCount(), 2);
    w->QDetail.first();
    QCOMPARE(w->QDetail.value(QStringLiteral("fResID")).toInt(), b.d.product2);
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 25.0);
    w->QDetail.next();
    QCOMPARE(w->QDetail.value(QStringLiteral("fResID")).toInt(), b.d.product3);
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 10.0);
    // saved as usual
    w->QMaster.setValue(QStringLiteral("fProvideID"), b.provider);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(test::countOf(c, "select count(*) from tPurchaseOrderSub where fID = :id",
                           w->QMaster.value(QStringLiteral("fID")).toInt()),
             2);
    // from one request: all its lines as they are
    QVERIFY(w->acNewExecute());
    plan.reopen();
    plan.rbRequests->setChecked(true);
    QCOMPARE(plan.requests->QMaster.recordCount(), 1);
    QVERIFY(plan.acImport->isEnabled());
    QCOMPARE(plan.acImport->text(), QStringLiteral("导入到采购订单"));
    QVERIFY(plan.importExecute());
    QCOMPARE(w->QDetail.recordCount(), 2);
    w->QDetail.first();
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 40.0);
    w->QDetail.next();
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 12.0);
    QVERIFY(w->acCancelExecute(false));
    plan.reopen();
    QVERIFY(!plan.acImport->isEnabled());  // not a new order
    // the query windows import nothing
    Window<client::TfrmPurchaseOrder> q(
        new client::TfrmPurchaseOrder(nullptr, QStringLiteral("rePurchaseOrder"), 3, BillVariant::Query));
    QVERIFY(!q->acImport->isVisible());
}

// 导入申购单: the produce order into a new request, each material proposed from the
// stock position listed.
void TestPurchaseRequest::importProduceOrder() {
    Book b;
    b.stockIn(b.d.product2, 20);
    msg::Script script;
    Window<TfrmPurchaseRequest> w(new TfrmPurchaseRequest(nullptr, QStringLiteral("stPurchaseRequest"), 3));
    QVERIFY(w->acImport->isVisible());
    client::TfrmImportPurchaseRequest imp(w.get());
    QCOMPARE(imp.windowTitle(), QStringLiteral("导入申购单"));
    QVERIFY(!imp.acImport->isEnabled());
    QVERIFY(w->acNewExecute());
    imp.reopen();
    QCOMPARE(imp.QMaster.recordCount(), 1);
    QCOMPARE(imp.QDetail.recordCount(), 2);
    QVERIFY(imp.importExecute());
    QCOMPARE(w->QMaster.value(QStringLiteral("fProduceID")).toInt(), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 50.0);
    QCOMPARE(w->QDetail.recordCount(), 2);
    QStringList lines;
    for (int r = 0; r < w->QDetail.recordCount(); ++r) {
        w->QDetail.moveTo(r);
        lines << QStringLiteral("%1:%2/%3/%4")
                     .arg(w->QDetail.value(QStringLiteral("sCode")).toString())
                     .arg(w->QDetail.value(QStringLiteral("fQty")).toDouble())
                     .arg(w->QDetail.value(QStringLiteral("fBOMQty")).toDouble())
                     .arg(w->QDetail.value(QStringLiteral("fStorageQty")).toDouble());
    }
    QCOMPARE(lines, (QStringList{"1002:40/60/20", "2001:10/10/0"}));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
}

QTEST_MAIN(TestPurchaseRequest)
#include "tst_purchaserequest.moc"
