// Produce orders: generated one per line of a confirmed sell order, confirmed, started
// only with a plan and decomposed materials (in the window and in the database) and
// completed; the four windows and what they list; the rights of the state actions over
// the login handed to clients.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include "client/frameworks/tfrmlookupbase.h"
#include "client/production/tfrmproduceorder.h"
#include "client/shell/windows.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::ProduceWindow;
using client::TfrmProduceOrder;
using test::BillData;

namespace {

using test::Window;
using test::errorOf;

// The kind's integer value indexes the array, so kind 0 opens with action buProduceOrder and kind
// 3 with seProduceOrder. The enum's order must therefore match the array. Module 8 and no parent
// are passed for every kind.
TfrmProduceOrder* open(ProduceWindow kind) {
    static const char* const actions[] = {"buProduceOrder", "buBeginProduce", "buFinishProduce", "seProduceOrder"};
    return new TfrmProduceOrder(nullptr, QString::fromLatin1(actions[int(kind)]), 8, kind);
}

// The order's material list where the book keeps one: moving fMCFlag off '0' needs it.
void decompose(Connection& c, int id) {
    // to_regclass yields null when tProduceMateriel does not exist, so the insert is skipped
    // there. Otherwise one row of quantity 1 is added for the order's own product. The same code
    // then works whether or not the schema keeps a material list.
    if (c.scalar("select to_regclass('tproducemateriel') is not null").toBool())
        c.exec("insert into tProduceMateriel (fID, fProductID, fQty) select fID, fProductID, 1 from tProduceOrder "
               "where fID = :id",
               {{"id", id}});
}

// Pairs a client session with bill data seeded on its account connection when the Book is built.
// Each test builds its own Book.
struct Book {
    test::ClientSession cs;
    BillData d;
    Book() { d = BillData::seed(cs.account()); }
    Connection& c() { return cs.account(); }

    // A produce order of `product` in a state: 0 new, 1 confirmed, 2 voided, 3 started, 4 completed.
    int produce(int product, int state, int so = 0) {
        // The internal id comes from pGetInNumber(14) and the document number from
        // pGetOutNumber(14) inside the insert. nullif turns a sell order of 0 into NULL, so an
        // order made without one keeps fSOID empty.
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), nullif(:so, 0), :p, 5, 'x')",
                 {{"id", id}, {"so", so}, {"p", product}});
        // Materials are decomposed before any state update, so a later move of fMCFlag off '0'
        // already finds a material list.
        decompose(c(), id);
        // States build on each other. For example, state 4 runs the confirm, start and end updates
        // but not the void, while state 2 runs confirm then void and never starts.
        if (state >= 1) c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        if (state == 2) c().exec("update tProduceOrder set fCancelFlag = 1, fCancelUser = 'x' where fID = :id", {{"id", id}});
        // Plan and material flags are set in the same update as fBeginFlag because the database
        // refuses a start while either is still '0' (see startRefusedByTheDatabase).
        if (state >= 3)
            c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        if (state == 4) c().exec("update tProduceOrder set fEndFlag = 1 where fID = :id", {{"id", id}});
        return id;
    }
};

// Finds the action by object name through the window's action() and reports whether it is visible.
bool visible(TfrmProduceOrder* w, const char* action) { return w->action(QString::fromLatin1(action))->isVisible(); }

}  // namespace

// Each slot with a _data twin runs once per row of that table; the others run once.
class TestProduceOrders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromSellOrderToCompletion();
    void generatingAsksAboutLiveOrders_data();
    void generatingAsksAboutLiveOrders();
    void startRefusedByTheDatabase_data();
    void startRefusedByTheDatabase();
    void quantityFromTheOrderLine_data();
    void quantityFromTheOrderLine();
    void windows_data();
    void windows();
    void findBySellOrderAndProduct();
    void stateActionsNeedTheirRights_data();
    void stateActionsNeedTheirRights();
    void picture();
};

// ----------------------------------------------------------------------------------------

void TestProduceOrders::fromSellOrderToCompletion() {
    Book b;
    Connection& c = b.c();
    const int so = test::makeOrder(c, b.d, test::OrderState::Confirmed);  // 10 of product1, 3 of product2
    msg::Script script;
    Window<TfrmProduceOrder> w(open(ProduceWindow::Order));
    // The import command is offered only where it can run, which here is the order window.
    QVERIFY(w->acImport->isVisible() && w->acImport->isEnabled());

    // one produce order per line, numbered one after the other, with the order's delivery date
    client::TfrmImportProduceOrder imp(w.get());
    QCOMPARE(imp.windowTitle(), QStringLiteral("生成生产单"));
    // Locating the sell order in the master set loads its two lines into QDetail.
    QVERIFY(imp.QMaster.locate(QStringLiteral("fID"), {so}));
    QCOMPARE(imp.QDetail.recordCount(), 2);
    QVERIFY(imp.acImport->isEnabled());
    imp.show();
    // With no answer queued, the single question, which gives the number of orders to make, still
    // lets the import go on.
    QVERIFY(imp.importExecute());
    QCOMPARE(script.texts(), QStringList{"此订单将分解成 2 张生产单！是否继续？"});
    // After the import the dialog is closed, the order window is not left editing and no
    // transaction stays open on the account connection.
    QVERIFY(!imp.isVisible());
    QVERIFY(!w->isEditing());
    QVERIFY(!c.inTransaction());
    // Each produce order is joined to its sell order and to the line of the same product. The
    // columns are: product, quantity, finish date equal to ship date, number, material flag, plan
    // flag, and whether fSOSubID matches that line.
    QSqlQuery q = c.exec("select p.fProductID, p.fQty, p.fFinishDate = o.fShipDate, p.fNO, p.fMCFlag, p.fPCFlag, "
                         "p.fSOSubID = l.fSubID from tProduceOrder p join tSellOrder o on o.fID = p.fSOID "
                         "join tSellOrderSub l on l.fID = o.fID and l.fResID = p.fProductID order by p.fID");
    QList<QVariantList> made;
    while (q.next()) made.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    QCOMPARE(made.size(), 2);
    QCOMPARE(made[0][0].toInt(), b.d.product1);
    QCOMPARE(made[0][1].toDouble(), 10.0);
    QCOMPARE(made[1][0].toInt(), b.d.product2);
    QCOMPARE(made[1][1].toDouble(), 3.0);
    for (const QVariantList& m : made) {
        QVERIFY(m[2].toBool());
        QCOMPARE(m[4].toString(), QStringLiteral("0"));
        QCOMPARE(m[5].toString(), QStringLiteral("0"));
        QVERIFY(m[6].toBool());  // the line it was made from
    }
    // The last four characters of the number are a running sequence. If the first order ends in
    // 0007, the second must end in 0008.
    QCOMPARE(made[1][3].toString().right(4).toInt(), made[0][3].toString().right(4).toInt() + 1);

    // again: each line that has a live order asks first; No skips it, Yes makes another
    script.clear();
    // Answers are consumed in order: Ok for the count question, No for product1's line, Yes for
    // product2's. That is why product1 stays at one order and product2 reaches two.
    script.answer(msg::Answer::Ok).answer(msg::Answer::No).answer(msg::Answer::Yes);
    client::TfrmImportProduceOrder again(w.get());
    QVERIFY(again.QMaster.locate(QStringLiteral("fID"), {so}));
    again.show();
    QVERIFY(again.importExecute());
    QCOMPARE(script.texts(), (QStringList{"此订单将分解成 2 张生产单！是否继续？",
                                          "已经有该产品的生产单存在，是否再生成一张？",
                                          "已经有该产品的生产单存在，是否再生成一张？"}));
    QCOMPARE(test::countOf(c, "select count(*) from tProduceOrder where fProductID = :id", b.d.product1), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tProduceOrder where fProductID = :id", b.d.product2), 2);

    // the sell order stays confirmed while live produce orders come from it
    QCOMPARE(errorOf([&] { c.exec("update tSellOrder set fSubmitFlag = 0 where fID = :id", {{"id", so}}); })
                 .left(8),
             QStringLiteral("该单据已被生产单"));

    // confirmed in the order window, it goes to the start window
    const int id = c.scalar("select min(fID) from tProduceOrder").toInt();
    // The window is reopened to pick up the orders the import wrote.
    w->reopen();
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tProduceOrder where fID = :id", id), 1);

    // A confirmed order that has not started offers start but not end.
    Window<TfrmProduceOrder> begin(open(ProduceWindow::Begin));
    QVERIFY(begin->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(begin->acBegin->isEnabled());
    QVERIFY(!begin->acEnd->isEnabled());
    // refused before anything is asked: no plan (even with materials), then no materials
    decompose(c, id);
    c.exec("update tProduceOrder set fMCFlag = '1' where fID = :id", {{"id", id}});
    script.clear();
    // Each refusal is the only message shown, so it comes before the confirmation question.
    QVERIFY(!begin->acBeginExecute());
    QCOMPARE(script.texts(), QStringList{"还未已制定生产计划，不能启动生产！"});
    c.exec("update tProduceOrder set fMCFlag = '0', fPCFlag = '1' where fID = :id", {{"id", id}});
    script.clear();
    QVERIFY(!begin->acBeginExecute());
    QCOMPARE(script.texts(), QStringList{"还未分解物料，不能启动生产！"});
    // Neither refusal wrote fBeginFlag.
    QCOMPARE(test::countOf(c, "select fBeginFlag from tProduceOrder where fID = :id", id), 0);
    c.exec("update tProduceOrder set fMCFlag = '1' where fID = :id", {{"id", id}});
    script.clear();
    // Once both flags are '1', the one question is asked. fBeginFlag and today's fBeginDate are
    // then written, start is disabled and end is enabled.
    QVERIFY(begin->acBeginExecute());
    QCOMPARE(script.texts(), QStringList{"你确定要启动生产吗?"});
    QCOMPARE(test::countOf(c, "select count(*) from tProduceOrder where fBeginFlag = 1 and fBeginDate = current_date "
                              "and fID = :id", id),
             1);
    QVERIFY(!begin->acBegin->isEnabled());
    QVERIFY(begin->acEnd->isEnabled());

    // started: the query window neither confirms it back nor voids it
    Window<TfrmProduceOrder> query(open(ProduceWindow::Query));
    QVERIFY(query->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!query->acConfirm->isEnabled());
    QVERIFY(!query->acCounteract->isEnabled());

    // completed in the finish window: then neither 启动 nor 完成
    Window<TfrmProduceOrder> finish(open(ProduceWindow::Finish));
    QVERIFY(finish->QMaster.locate(QStringLiteral("fID"), {id}));
    script.clear();
    // Completing asks once, then writes fEndFlag and today's fEndDate. Afterwards neither start
    // nor end stays enabled.
    QVERIFY(finish->acEndExecute());
    QCOMPARE(script.texts(), QStringList{"你确定要完成当前生产单吗?"});
    QCOMPARE(test::countOf(c, "select count(*) from tProduceOrder where fEndFlag = 1 and fEndDate = current_date "
                              "and fID = :id", id),
             1);
    QVERIFY(!finish->acBegin->isEnabled() && !finish->acEnd->isEnabled());
}

// ----------------------------------------------------------------------------------------

void TestProduceOrders::generatingAsksAboutLiveOrders_data() {
    // A before of -1 means no earlier order; 0 and up is passed to Book::produce as a state.
    QTest::addColumn<int>("before");     // an order of product1 made before: 0 none, else its state (see Book::produce)
    QTest::addColumn<bool>("thirdLine");  // the sell order has product1 again after product2
    QTest::addColumn<int>("questions");   // "已经有该产品的生产单存在" asked (and answered Yes)
    QTest::addColumn<int>("made");        // live orders of product1 after the import
    // In the last row, a confirmed product1 order already exists. The first product1 line asks,
    // and the third line asks again because both that order and the one just made are live. That
    // gives two questions and three orders.
    QTest::newRow("none before") << -1 << false << 0 << 1;
    QTest::newRow("a live order before") << 0 << false << 1 << 2;
    // A voided order is left out of both the questions and the count, since the count requires
    // fCancelFlag = 0.
    QTest::newRow("a voided order does not count") << 2 << false << 0 << 1;
    QTest::newRow("the order an earlier line made counts") << -1 << true << 1 << 2;
    QTest::newRow("a live order before and a later line") << 1 << true << 2 << 3;
}

// Each line whose product has a live produce order of the sell order asks first, whether
// the order was there before the import or an earlier line of it made one.
void TestProduceOrders::generatingAsksAboutLiveOrders() {
    QFETCH(int, before);
    QFETCH(bool, thirdLine);
    QFETCH(int, questions);
    QFETCH(int, made);
    Book b;
    Connection& c = b.c();
    // The third line is added while the order is unconfirmed, then the order is confirmed by hand.
    const int so = test::makeOrder(c, b.d, test::OrderState::Unconfirmed);  // product1, product2
    if (thirdLine)
        c.exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 4, 5.5)",
               {{"id", so}, {"p", b.d.product1}});
    c.exec("update tSellOrder set fSubmitFlag = 1 where fID = :id", {{"id", so}});
    if (before >= 0) b.produce(b.d.product1, before, so);
    msg::Script script;
    // Ok answers the count question, then one Yes is queued per question the row expects.
    script.answer(msg::Answer::Ok);
    for (int i = 0; i < questions; ++i) script.answer(msg::Answer::Yes);
    Window<TfrmProduceOrder> w(open(ProduceWindow::Order));
    client::TfrmImportProduceOrder imp(w.get());
    QVERIFY(imp.QMaster.locate(QStringLiteral("fID"), {so}));
    imp.show();
    QVERIFY(imp.importExecute());
    QCOMPARE(script.texts().count(QStringLiteral("已经有该产品的生产单存在，是否再生成一张？")), questions);
    QCOMPARE(test::countOf(c, "select count(*) from tProduceOrder where fProductID = :id and fCancelFlag = 0",
                           b.d.product1),
             made);
    QVERIFY(!w->isEditing());
    // the window shows the last order made, its product among the sell order's
    QCOMPARE(w->productCombo->lookup().list, &w->QSOProducts);
    QCOMPARE(w->productCombo->key(), w->QMaster.value(QStringLiteral("fProductID")));
    QCOMPARE(w->sellOrderCombo->key().toInt(), so);
}

// ----------------------------------------------------------------------------------------

void TestProduceOrders::startRefusedByTheDatabase_data() {
    QTest::addColumn<QString>("pc");
    QTest::addColumn<QString>("mc");
    QTest::addColumn<QString>("refusal");  // empty: started
    QTest::newRow("nothing") << "0" << "0" << "还未已制定生产计划，不能启动生产！";
    QTest::newRow("materials only") << "0" << "1" << "还未已制定生产计划，不能启动生产！";
    QTest::newRow("plan only") << "1" << "0" << "还未分解物料，不能启动生产！";
    // Flag values other than '0' and '1', here '2' for both, let the start through.
    QTest::newRow("resource plan, purchase requested") << "2" << "2" << "";
}

// Whatever path the update comes by.
void TestProduceOrders::startRefusedByTheDatabase() {
    QFETCH(QString, pc);
    QFETCH(QString, mc);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    // A confirmed order, so only the two flags decide the start.
    const int id = b.produce(b.d.product1, 1);
    c.exec("update tProduceOrder set fPCFlag = :pc, fMCFlag = :mc where fID = :id", {{"pc", pc}, {"mc", mc}, {"id", id}});
    const QString error = errorOf([&] {
        // The update goes straight through SQL, not through the window, so the refusal is the
        // database's own.
        c.exec("update tProduceOrder set fBeginFlag = 1, fBeginDate = current_date where fID = :id", {{"id", id}});
    });
    QCOMPARE(error, refusal);
    // fBeginFlag reads back 1 only when nothing was refused.
    QCOMPARE(test::countOf(c, "select fBeginFlag from tProduceOrder where fID = :id", id), refusal.isEmpty() ? 1 : 0);
}

// ----------------------------------------------------------------------------------------

void TestProduceOrders::quantityFromTheOrderLine_data() {
    QTest::addColumn<double>("lineQty");
    QTest::addColumn<double>("qty");
    // Halves round to the even neighbour: 120.5 gives 120 and 121.5 gives 122. 120.4 rounds down
    // to 120.
    QTest::newRow("a half goes down to the even number") << 120.5 << 120.0;
    QTest::newRow("a half goes up to the even number") << 121.5 << 122.0;
    QTest::newRow("below a half") << 120.4 << 120.0;
}

void TestProduceOrders::quantityFromTheOrderLine() {
    QFETCH(double, lineQty);
    QFETCH(double, qty);
    Book b;
    Connection& c = b.c();
    const int so = test::makeOrder(c, b.d, test::OrderState::Unconfirmed);
    // Only product2's line gets the test quantity, and the order is confirmed afterwards.
    c.exec("update tSellOrderSub set fQty = :q where fID = :id and fResID = :p",
           {{"q", lineQty}, {"id", so}, {"p", b.d.product2}});
    c.exec("update tSellOrder set fSubmitFlag = 1 where fID = :id", {{"id", so}});
    msg::Script script;
    Window<TfrmProduceOrder> w(open(ProduceWindow::Order));
    QVERIFY(w->acNewExecute());
    // A new order starts with fMCFlag '0', so it cannot start until materials are decomposed.
    QCOMPARE(w->QMaster.value(QStringLiteral("fMCFlag")).toString(), QStringLiteral("0"));
    // without a sell order every product is offered, with one only its products
    QCOMPARE(w->productCombo->lookup().list, static_cast<data::RecordSet*>(&w->QProducts));
    // Setting fSOID switches the product list to QSOProducts, which holds the sell order's two
    // products.
    w->QMaster.setValue(QStringLiteral("fSOID"), so);
    QCOMPARE(w->productCombo->lookup().list, &w->QSOProducts);
    QCOMPARE(w->QSOProducts.recordCount(), 2);
    // Choosing product2 fills fQty from its line, rounded as in the data table; for example, 121.5
    // becomes 122.
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product2);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), qty);
    // a product the order does not have leaves the quantity alone
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product3);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), qty);
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product2);
    // If the save fails, the last message shown is reported as the failure text.
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // Exactly one produce order carries this sell order, and it stores the rounded quantity.
    QCOMPARE(c.scalar("select fQty from tProduceOrder where fSOID = :so", {{"so", so}}).toDouble(), qty);
}

// ----------------------------------------------------------------------------------------

void TestProduceOrders::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // The three order-window rows list only new orders. The start windows list confirmed and
    // started ones, complete lists started ones, and query lists everything except new.
    QTest::addColumn<QList<int>>("listed");  // states of the orders listed (see Book::produce)
    const QStringList order{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acConfirm", "acCounteract",
                            "acImport", "acPrint", "acFind"};
    const QStringList startEnd{"acBegin", "acEnd", "acPrint", "acFind"};
    const QStringList notOrder{"acBegin", "acEnd", "acFinish", "acAddLine", "acDelLine"};
    const QStringList notStartEnd{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acConfirm", "acCounteract",
                                  "acImport", "acFinish"};
    QTest::newRow("production flow") << "buProduceOrder" << 8 << "生产单" << order << notOrder << QList<int>{0};
    QTest::newRow("business flow") << "viProduceOrder" << 5 << "生产单" << order << notOrder << QList<int>{0};
    QTest::newRow("MRP") << "mrpProduceOrder" << 6 << "生产单" << order << notOrder << QList<int>{0};
    QTest::newRow("start") << "buBeginProduce" << 8 << "启动生产" << startEnd << notStartEnd << QList<int>{1, 3};
    QTest::newRow("start, planning") << "pcBeginProduce" << 5 << "启动生产" << startEnd << notStartEnd
                                     << QList<int>{1, 3};
    QTest::newRow("complete") << "buFinishProduce" << 8 << "完成生产" << startEnd << notStartEnd << QList<int>{3};
    QTest::newRow("query") << "seProduceOrder" << 8 << "生产单查询"
                           << QStringList{"acConfirm", "acCounteract", "acPrint", "acFind"}
                           << QStringList{"acNew", "acModify", "acDelete", "acSave", "acImport", "acBegin", "acEnd"}
                           << QList<int>{1, 2, 3, 4};
}

// Each page function opens its window, with its commands and the orders it works on.
void TestProduceOrders::windows() {
    QFETCH(QString, action);
    QFETCH(int, module);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QList<int>, listed);
    Book b;
    QList<int> ids;
    // Orders are made in state order, so an order's index in ids equals its state.
    for (int state = 0; state <= 4; ++state) ids << b.produce(b.d.product1, state);
    msg::Script script;
    QWidget page;
    // The window is opened the way a page does it, by module and action.
    QPointer<QWidget> opened = client::openPageFunction(&page, module, action);
    auto* w = qobject_cast<TfrmProduceOrder*>(opened.data());
    QVERIFY(w);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    for (const QString& a : shown) QVERIFY2(visible(w, a.toLatin1()), qPrintable(a));
    for (const QString& a : hidden) QVERIFY2(!visible(w, a.toLatin1()), qPrintable(a));
    // Wherever the void command is shown, its caption is checked.
    if (visible(w, "acCounteract")) QCOMPARE(w->acCounteract->text(), QStringLiteral("作废"));
    QList<int> rows;
    // Each listed fID is mapped back to its index, which is its state. The states are sorted so
    // that the comparison ignores the window's row order.
    for (int r = 0; r < w->QMaster.recordCount(); ++r)
        rows << ids.indexOf(w->QMaster.valueAt(r, w->QMaster.fieldIndex(QStringLiteral("fID"))).toInt());
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, listed);
    delete w;
}

// The filter dialog's lists run, and its conditions narrow the window's find query.
void TestProduceOrders::findBySellOrderAndProduct() {
    Book b;
    Connection& c = b.c();
    const int so = test::makeOrder(c, b.d, test::OrderState::Confirmed);
    // Of the three orders, only hit has both this sell order and product1. The second has the
    // wrong product and the third has no sell order.
    const int hit = b.produce(b.d.product1, 0, so);
    b.produce(b.d.product2, 0, so);
    b.produce(b.d.product1, 0);
    msg::Script script;
    Window<TfrmProduceOrder> w(open(ProduceWindow::Order));
    // All three are new, so the unfiltered order window lists them all.
    QCOMPARE(w->QMaster.recordCount(), 3);
    client::TfrmLookupBase find(w.get(), TfrmProduceOrder::searchDecl());
    QCOMPARE(find.windowTitle(), QStringLiteral("生产单查询"));
    find.combo(find.indexOf(QStringLiteral("fSOID")))->setKey(so);
    find.combo(find.indexOf(QStringLiteral("fProductID")))->setKey(b.d.product1);
    const QString conditions = find.buildConditions();
    // The conditions come back as SQL fragments, each starting with " and ". With so 12 and
    // product1 7, this gives " and fSOID=12 and fProductID=7".
    QCOMPARE(conditions, QStringLiteral(" and fSOID=%1 and fProductID=%2").arg(so).arg(b.d.product1));
    // The conditions narrow the window's query to the single matching order.
    w->reopen(conditions);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), hit);
}

// ----------------------------------------------------------------------------------------

void TestProduceOrders::stateActionsNeedTheirRights_data() {
    QTest::addColumn<QString>("rights");  // of the clerk on buProduceOrder
    QTest::addColumn<int>("state");       // of the order acted on
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");  // empty: done
    const QString confirm = "update tProduceOrder set fSubmitFlag = 1 where fID = :id";
    const QString unconfirm = "update tProduceOrder set fSubmitFlag = 0 where fID = :id";
    const QString voids = "update tProduceOrder set fCancelFlag = 1 where fID = :id";
    const QString start = "update tProduceOrder set fBeginFlag = 1 where fID = :id";
    const QString end = "update tProduceOrder set fEndFlag = 1 where fID = :id";
    const QString remove = "delete from tProduceOrder where fID = :id";
    // Every right except the one that the state actions check. The delete row also leaves out
    // fDelete.
    const QString others = "fInsert,fEdit,fDelete,fPrint";
    QTest::newRow("confirm without the right") << others << 0 << confirm << "您没有审核生产单的权限！";
    QTest::newRow("un-confirm without the right") << others << 1 << unconfirm << "您没有弃审生产单的权限！";
    QTest::newRow("void without the right") << others << 1 << voids << "您没有作废生产单的权限！";
    QTest::newRow("start without the right") << others << 1 << start << "您没有启动生产单的权限！";
    QTest::newRow("complete without the right") << others << 3 << end << "您没有完成生产单的权限！";
    // The rows without a right reach the database with a right that would allow something else;
    // only the missing one refuses.
    QTest::newRow("delete without the right") << "fInsert,fEdit" << 0 << remove << "您没有删除生产单的权限！";
    QTest::newRow("confirm") << "fConfirm" << 0 << confirm << "";
    QTest::newRow("void") << "fCancel" << 1 << voids << "";
    QTest::newRow("start") << "fStart" << 1 << start << "";
    QTest::newRow("complete") << "fFinish" << 3 << end << "";
}

// Refused by the database over the login handed to clients, whatever the window shows.
void TestProduceOrders::stateActionsNeedTheirRights() {
    QFETCH(QString, rights);
    QFETCH(int, state);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    const int id = b.produce(b.d.product1, state);
    // a plan and materials, so that only the right decides a start
    c.exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1' where fID = :id", {{"id", id}});
    // The clerk gets the listed rights on buProduceOrder in module 8.
    b.cs.loginAsClerk({{8, QStringLiteral("buProduceOrder")}}, rights);
    // A second connection opens with the client login on the same database, so the database checks
    // the rights for that login.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // The session logs in as the clerk; fn_login must return true before any action is tried.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // The whole row is taken as JSON text, so a refusal is shown to leave every column unchanged.
    const QString before = c.scalar("select to_jsonb(p)::text from tProduceOrder p where fID = :id", {{"id", id}}).toString();
    QCOMPARE(errorOf([&] { client.exec(sql, {{"id", id}}); }), refusal);
    if (!refusal.isEmpty())
        QCOMPARE(c.scalar("select to_jsonb(p)::text from tProduceOrder p where fID = :id", {{"id", id}}).toString(),
                 before);
}

// ----------------------------------------------------------------------------------------

// A started order made from a sell order as the planner sees it, kept under the build's
// screenshots.
void TestProduceOrders::picture() {
    Book b;
    const int so = test::makeOrder(b.c(), b.d, test::OrderState::Confirmed);
    // The order is made new and then confirmed and started by hand, so that submit user, submit
    // date and begin date are filled in for the picture.
    const int id = b.produce(b.d.product1, 0, so);
    b.c().exec("update tProduceOrder set fRemarks = '面料先到先裁，注意色差' where fID = :id", {{"id", id}});
    b.c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = '计划员', fSubmitDate = current_date where fID = :id", {{"id", id}});
    b.c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1, fBeginDate = current_date "
               "where fID = :id",
               {{"id", id}});
    msg::Script script;
    Window<TfrmProduceOrder> w(open(ProduceWindow::Query));
    w->resize(900, 560);
    w->show();
    // The window is waited on until it is exposed, and qWait(50) lets painting finish before
    // grab().
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QTest::qWait(50);
    // The picture is saved under the build directory's screenshots folder; mkpath creates the
    // folder when it is missing.
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + QStringLiteral("/produce-order-window.png")));
    // No message may appear while the window is shown.
    QVERIFY(script.texts().isEmpty());
}

QTEST_MAIN(TestProduceOrders)
#include "tst_produceorders.moc"
