// The sales road in the account database: a sell order delivered, returned and
// counteracted, with stock, the order lines' delivered and returned quantities and the
// customer's account checked after each step; one bill confirmed from two connections
// at once; the input the database refuses, leaving everything as it was.
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;
using test::errorOf;

namespace {

// Products P1..P3 (P3 not on the order), storage S1 holding 10 of P1 and P2, customer C1
// owing 100 at the opening, the confirmed order SO1 of P1 10 at 5 and P2 6 at 8.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select 'P' || g, '衬衫' || g, t.fID, '件', 3 from tProductType t, generate_series(1, 3) g;
insert into tStorage (fCode, fName) values ('S1', '成品仓');
insert into tCustomer (fCode, fName, fOriginSum) values ('C1', '华美服饰', 100);
insert into tMaterielIn (fID, fNO, fInDepot, fMaker) select 1, 'RK1', fID, '制单' from tStorage;
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 1, fID, 10, 3 from tProduct where fCode in ('P1', 'P2');
update tMaterielIn set fSubmitFlag = 1, fSubmitUser = '审核', fSubmitDate = current_date;
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) select 1, 'SO1', fID, current_date from tCustomer;
insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice)
select 1, fID, case fCode when 'P1' then 10 else 6 end, case fCode when 'P1' then 5 else 8 end
from tProduct where fCode in ('P1', 'P2') order by fCode;
update tSellOrder set fSubmitFlag = 1, fSubmitUser = '审核', fSubmitDate = current_date;
)";

// A new unconfirmed bill: kind "out" / "back" against SO1, "cout" / "cback" direct for
// C1; lines "product:qty[@price]" separated by commas (against the order without a
// price: the order's); `cash` settles a return in cash.
int newBill(Connection& c, const QString& kind, const QString& lines, bool cash = false) {
    // Kind is read from the string: a "back" suffix makes a return and a leading 'c' makes a
    // direct bill. For example, "cback" gives back = true and direct = true, type 3, view
    // vCustomerBack and depot fInDepot. Type 3 for returns and 2 for deliveries is the same number
    // setConfirmed and counteract take.
    const bool back = kind.endsWith(QLatin1String("back"));
    const bool direct = kind.startsWith(u'c');
    const int type = back ? 3 : 2;
    // The bill's id and its number both come from the database's numbering functions for this bill
    // type rather than being chosen here.
    const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
    const QString no = c.scalar("select outnumber from pGetOutNumber(:t)", {{"t", type}}).toString();
    // The header goes in through the kind's view, not the base table, so whatever the view adds or
    // checks for its kind applies to these bills too.
    const QString view = QLatin1String(direct ? (back ? "vCustomerBack" : "vCustomerOut") : (back ? "vSellBack" : "vSellOut"));
    const QString depot = QLatin1String(back ? "fInDepot" : "fOutDepot");
    QString cols = QStringLiteral("fID, fNO, fMaker, %1").arg(depot);
    QString vals = QStringLiteral(":id, :no, '制单', (select fID from tStorage where fCode = 'S1')");
    // Direct bills name C1 and set the type column to '1'. Order-based bills set only fSOID = 1
    // and leave the customer unset; viewsKeepEachKindApart checks that such a bill ends up with
    // the order's customer.
    if (direct) {
        cols += back ? QStringLiteral(", fCustomerID, fInType") : QStringLiteral(", fCustomerID, fOutType");
        vals += QStringLiteral(", (select fID from tCustomer where fCode = 'C1'), '1'");
    } else {
        cols += QStringLiteral(", fSOID");
        vals += QStringLiteral(", 1");
    }
    // Only returns carry fPayType: '1' when `cash` is set, '0' otherwise.
    if (back) {
        cols += QStringLiteral(", fPayType");
        vals += cash ? QStringLiteral(", '1'") : QStringLiteral(", '0'");
    }
    // The header is inserted before its lines, which carry the same fID.
    c.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(view, cols, vals), {{"id", id}, {"no", no}});
    const QString sub = QLatin1String(back ? "tSellBackSub" : "tSellOutSub");
    // SkipEmptyParts makes an empty `lines` give a bill with no lines, as viewsKeepEachKindApart
    // uses. Each entry is "product:qty[@price]", surrounding spaces trimmed.
    for (QString line : lines.split(u',', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        QString qty = line.section(u':', 1);
        QVariant price;
        // "P1:5@9" gives qty "5" and price "9". "P1:4" gives qty "4" and takes the price from
        // SO1's line for P1, which is 5 in the fixture. A product not on SO1, such as P3, finds no
        // order line here.
        if (qty.contains(u'@')) {
            price = qty.section(u'@', 1);
            qty = qty.section(u'@', 0, 0);
        } else {
            price = c.scalar("select l.fUnitPrice from tSellOrderSub l join tProduct p on p.fID = l.fResID "
                             "where l.fID = 1 and p.fCode = :p",
                             {{"p", line.section(u':', 0, 0)}});
        }
        // Product code, quantity and price are bound as they were parsed, and the database
        // converts them into the line's columns.
        c.exec(QStringLiteral("insert into %1 (fID, fResID, fQty, fUnitPrice) "
                              "values (:id, (select fID from tProduct where fCode = :p), :q, :pr)")
                   .arg(sub),
               {{"id", id}, {"p", line.section(u':', 0, 0)}, {"q", qty}, {"pr", price}});
    }
    // The id is what setConfirmed and counteract take, together with the matching type.
    return id;
}

// Type 3 maps to the return table; any other type maps to the delivery table.
QString master(int type) { return type == 3 ? QStringLiteral("tSellBack") : QStringLiteral("tSellOut"); }

// Confirming or un-confirming is only an update of the header's flag. The stock, order-line and
// account changes the tests check come from the database reacting to it. Date and user are written
// in both directions.
void setConfirmed(Connection& c, int type, int id, bool on) {
    c.exec(QStringLiteral("update %1 set fSubmitFlag = :f, fSubmitDate = current_date, fSubmitUser = '审核' "
                          "where fID = :id")
               .arg(master(type)),
           {{"f", on ? 1 : 0}, {"id", id}});
}

// Calls the pCounteractBill procedure with the bill type, bill id and a cancelling user. The
// return value and the two outputs, the reversing bill's id and number, are declared but not read
// here.
void counteract(Connection& c, int type, int id) {
    ProcCall p(c, QStringLiteral("pCounteractBill"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillTypeID", QMetaType::Int, ProcCall::In, type)
        .param("@InBillID", QMetaType::Int, ProcCall::In, id)
        .param("@CancelUser", QMetaType::QString, ProcCall::In, QStringLiteral("冲销人"))
        .param("@OutBillID", QMetaType::Int, ProcCall::Out)
        .param("@OutBillNO", QMetaType::QString, ProcCall::Out);
    p.exec();
}

// Takes the first column of each row and joins the values with spaces, so no rows gives an empty
// string.
QString rows(Connection& c, const QString& sql) {
    QStringList out;
    QSqlQuery q = c.exec(sql);
    while (q.next()) out << q.value(0).toString();
    return out.join(u' ');
}

// Stock "P1=6 P2=4", order lines "P1 4/1 P2 6/0" (delivered/returned), the balance.
QString stock(Connection& c) {
    // trim_scale drops trailing zeros, so 6.000 reads "6". Only products with a tStorageTotal row
    // appear, ordered by code; that is why P3 shows up in salesRoad only after the direct
    // delivery.
    return rows(c, "select p.fCode || '=' || trim_scale(t.fCurQty) from tStorageTotal t "
                   "join tProduct p on p.fID = t.fProductID order by p.fCode");
}
QString orderLines(Connection& c) {
    // One "code delivered/returned" entry per SO1 line, in fSubID order.
    return rows(c, "select p.fCode || ' ' || trim_scale(l.fOutQty) || '/' || trim_scale(l.fBackQty) "
                   "from tSellOrderSub l join tProduct p on p.fID = l.fResID order by l.fSubID");
}
// One entry per tAccountC row; with C1 as the only customer this is a single number.
QString balance(Connection& c) { return rows(c, "select trim_scale(fPaySum) from tAccountC"); }

// Everything a refused action must leave as it was.
QString snapshot(Connection& c) {
    // Gathers stock, order lines, balance, the count and highest id of ledger rows, the count of
    // stock movements, and the sum of confirmed flags on deliveries and on returns. Equal
    // snapshots before and after an action mean it changed none of these.
    return stock(c) + " | " + orderLines(c) + " | " + balance(c) + " | " +
           rows(c, "select count(*) || ' ' || coalesce(max(fID), 0) from tCustomerAccountIO") + " | " +
           rows(c, "select count(*) from tStorageIO") + " | " +
           rows(c, "select sum(fSubmitFlag) from tSellOut") + " | " +
           rows(c, "select sum(fSubmitFlag) from tSellBack");
}

}  // namespace

// Each test function runs against its own freshly built account database, created in init and
// dropped in cleanup.
class TestDeliverySql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void salesRoad();
    void ledgerReversalsAndOpening();
    void confirmedFromTwoConnectionsPostsOnce();
    void refused_data();
    void refused();
    void viewsKeepEachKindApart();

private:
    // Valid only between init and cleanup, while db_ holds a database.
    Connection& c() { return db_->connection(); }
    std::unique_ptr<TestDatabase> db_;
};

void TestDeliverySql::init() {
    // A new Account database is built and the fixture loaded for every test function. Each test
    // therefore starts with S1 holding 10 of P1 and P2, C1 opening at 100, and SO1 confirmed.
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
}

// Releasing the TestDatabase ends the test's database before the next init builds another.
void TestDeliverySql::cleanup() { db_.reset(); }

void TestDeliverySql::salesRoad() {
    // Bill ids are captured by reference so later steps act on bills that earlier steps made.
    int d = 0, r = 0, cash = 0;
    // Each step holds an action and the stock, order-line and balance strings expected after it.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* stock;
        const char* lines;
        const char* balance;
    };
    // Delivery of P1 4×5 + P2 6×8 = 68 gives stock 6 and 4 and balance 168. The return of P1 1×5
    // gives 163 and P1 7. The cash return moves P2 and its returned quantity but not the balance.
    // Counteracting the return gives back 5 (168). Delivering P1 6×5 = 30 gives 198 and P1 0.
    // Counteracting the first delivery removes 68 (130). The direct delivery 5×9 + 1×2 = 47 gives
    // 177 and negative stock, and leaves the order lines unchanged.
    const std::vector<Step> steps = {
        {"delivery made, not confirmed", [&] { d = newBill(c(), "out", "P1:4,P2:6"); }, "P1=10 P2=10",
         "P1 0/0 P2 0/0", "100"},
        {"delivery confirmed", [&] { setConfirmed(c(), 2, d, true); }, "P1=6 P2=4", "P1 4/0 P2 6/0", "168"},
        {"return confirmed", [&] { setConfirmed(c(), 3, r = newBill(c(), "back", "P1:1"), true); }, "P1=7 P2=4",
         "P1 4/1 P2 6/0", "163"},
        {"cash return confirmed", [&] { setConfirmed(c(), 3, cash = newBill(c(), "back", "P2:2", true), true); },
         "P1=7 P2=6", "P1 4/1 P2 6/2", "163"},
        {"return counteracted", [&] { counteract(c(), 3, r); }, "P1=6 P2=6", "P1 4/0 P2 6/2", "168"},
        {"cash return un-confirmed", [&] { setConfirmed(c(), 3, cash, false); }, "P1=6 P2=4", "P1 4/0 P2 6/0", "168"},
        {"delivery of what the order has left", [&] { setConfirmed(c(), 2, newBill(c(), "out", "P1:6"), true); },
         "P1=0 P2=4", "P1 10/0 P2 6/0", "198"},
        {"first delivery counteracted", [&] { counteract(c(), 2, d); }, "P1=4 P2=10", "P1 6/0 P2 0/0", "130"},
        {"direct delivery beyond stock (a warning, not refused)",
         [&] { setConfirmed(c(), 2, d = newBill(c(), "cout", "P1:5@9,P3:1@2"), true); }, "P1=-1 P2=10 P3=-1",
         "P1 6/0 P2 0/0", "177"},
        {"direct return", [&] { setConfirmed(c(), 3, newBill(c(), "cback", "P1:1@9"), true); }, "P1=0 P2=10 P3=-1",
         "P1 6/0 P2 0/0", "168"},
        {"direct delivery un-confirmed", [&] { setConfirmed(c(), 2, d, false); }, "P1=5 P2=10 P3=0",
         "P1 6/0 P2 0/0", "121"},
    };
    // Each step's result is compared as one joined string, so a mismatch shows stock, lines and
    // balance together.
    for (const Step& s : steps) {
        s.act();
        QCOMPARE(QString(stock(c()) + " | " + orderLines(c()) + " | " + balance(c())),
                 QString(QLatin1String(s.stock) + " | " + s.lines + " | " + s.balance));
    }
    // the balance is the opening plus the ledger, and each ledger row carries it after itself
    QCOMPARE(c().scalar("select 100 + sum(fIncSumPrice - fDecSumPrice) from tCustomerAccountIO").toDouble(), 121.0);
    // A running sum in fID order, starting at the opening of 100, must match each row's fPaySum;
    // the query counts the rows where it does not.
    QCOMPARE(c().scalar("select count(*) from (select fPaySum, 100 + sum(fIncSumPrice - fDecSumPrice) "
                        "over (order by fID) s from tCustomerAccountIO) x where fPaySum <> s")
                 .toInt(),
             0);
}

void TestDeliverySql::ledgerReversalsAndOpening() {
    // P1 2 at SO1's price of 5 is worth 10: confirming posts +10 (110) and un-confirming posts a
    // separate −10 row (100).
    const int d = newBill(c(), "out", "P1:2");
    setConfirmed(c(), 2, d, true);
    setConfirmed(c(), 2, d, false);
    // A return of quantity 0 is confirmed but posts no ledger row; the listing below has only the
    // two delivery rows.
    setConfirmed(c(), 3, newBill(c(), "back", "P1:0"), true);  // nothing to post
    // Both the posting and its reversal carry the delivery's bill number and fType 2.
    QCOMPARE(rows(c(), QStringLiteral("select count(*) from tCustomerAccountIO where fType = 2 and fOrderNO = "
                                      "(select fNO from tSellOut where fID = %1)").arg(d)),
             QStringLiteral("2"));
    QCOMPARE(rows(c(), "select fDescription || ' +' || trim_scale(fIncSumPrice) || ' -' || trim_scale(fDecSumPrice) "
                       "|| ' =' || trim_scale(fPaySum) from tCustomerAccountIO order by fID"),
             QStringLiteral("销售出仓单 +10 -0 =110 销售出仓单(弃审) +0 -10 =100"));
    // Ledger rows refuse updates and deletes; errorOf returns non-empty text for each.
    QVERIFY(!errorOf([&] { c().exec("update tCustomerAccountIO set fIncSumPrice = 0"); }).isEmpty());
    QVERIFY(!errorOf([&] { c().exec("delete from tCustomerAccountIO"); }).isEmpty());
    // the opening follows the partner's opening columns; the balance before today is the opening
    c().exec("update tCustomer set fOriginSum = 150, fRemain = 20");
    // tAccountC follows the customer's new fOriginSum and fRemain at once.
    QCOMPARE(rows(c(), "select trim_scale(fPaySum) || '/' || trim_scale(fRemain) from tAccountC"), QStringLiteral("150/20"));
    // Asked for the day before today, pGetIniPrice returns the opening columns as they now stand.
    QCOMPARE(rows(c(), "select trim_scale(fPaySum) || '/' || trim_scale(fRemain) from pGetIniPrice(0, "
                       "(select fID from tCustomer), current_date - 1)"),
             QStringLiteral("150/20"));
    QCOMPARE(rows(c(), "select trim_scale(fPaySum) from pGetIniPrice(0, (select fID from tCustomer), "
                       "localtimestamp + interval '1 day')"),
             QStringLiteral("100"));
    // A new customer gets its tAccountC row as soon as it is inserted, with fPaySum equal to its
    // opening of 7.
    c().exec("insert into tCustomer (fCode, fName, fOriginSum) values ('C2', '新客户', 7)");
    QCOMPARE(rows(c(), "select trim_scale(a.fPaySum) from tAccountC a join tCustomer c on c.fID = a.fCustomerID "
                       "where c.fCode = 'C2'"),
             QStringLiteral("7"));
    // the client reads the accounts and writes none of them
    Connection client;
    // A second connection with the client's parameters opens the same database.
    client.setParams(test::clientParams());
    client.setDatabase(db_->name());
    client.open();
    // The client sees both customers' rows, C1 and C2.
    QCOMPARE(client.scalar("select count(*) from tAccountC").toInt(), 2);
    QVERIFY(!errorOf([&] { client.exec("update tAccountC set fPaySum = 0"); }).isEmpty());
    // Calling the account function directly is refused for the client as well.
    QVERIFY(!errorOf([&] { client.exec("select fn_account_apply(1, 'C', 1, 2, 'x', 'x', 1, 0)"); }).isEmpty());
}

void TestDeliverySql::confirmedFromTwoConnectionsPostsOnce() {
    const int d = newBill(c(), "out", "P1:4,P2:1");
    Connection first;
    first.setParams(test::clusterParams());
    first.setDatabase(db_->name());
    // The first connection opens a transaction and confirms without committing, so it holds the
    // bill's row until it commits.
    first.open();
    first.begin();
    setConfirmed(first, 2, d, true);
    QString secondError;
    // The second connection confirms the same bill on its own thread, and its error text is kept
    // for after join.
    std::thread second([&] {
        Connection other;
        other.setParams(test::clusterParams());
        other.setDatabase(db_->name());
        other.open();
        secondError = errorOf([&] { setConfirmed(other, 2, d, true); });
    });
    // the second waits for the first's row lock before the first commits
    for (int i = 0; i < 500 && c().scalar("select count(*) from pg_stat_activity where datname = :d "
                                          "and wait_event_type = 'Lock'",
                                          {{"d", db_->name()}})
                                       .toInt() == 0;
         ++i)
        QThread::msleep(10);
    // Before this commit the loop above polls pg_stat_activity up to 500 times at 10 ms for a
    // backend of this database waiting on a lock. Otherwise the commit could run before the second
    // update starts; after the limit it commits anyway.
    first.commit();
    second.join();
    // The second confirmation may either succeed with nothing left to post or fail with the
    // already-confirmed message; both are accepted.
    QVERIFY2(secondError.isEmpty() || secondError.contains(QStringLiteral("已审核")), qPrintable(secondError));
    // P1 4 and P2 1 are taken from 10 each. The balance is 100 + 4×5 + 1×8 = 128. One post and one
    // ledger row show the bill was posted once.
    QCOMPARE(stock(c()), QStringLiteral("P1=6 P2=9"));
    QCOMPARE(orderLines(c()), QStringLiteral("P1 4/0 P2 1/0"));
    QCOMPARE(balance(c()), QStringLiteral("128"));
    QCOMPARE(c().scalar("select count(*) from tAccountPost").toInt(), 1);
    QCOMPARE(c().scalar("select count(*) from tCustomerAccountIO").toInt(), 1);
}

// Each row's action string is read by refused, and the message is a substring its error must
// contain.
void TestDeliverySql::refused_data() {
    // Before each: delivery D of P1 4 confirmed, return R of P1 1 confirmed; S1 holds P1 7.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    // SO1 ordered P1 10 and 4 were delivered, so 6 are left and 7 is refused.
    QTest::newRow("delivery beyond what the order line has left")
        << "deliver P1:7" << QStringLiteral("产品“P1”的数量 7 超过了销售订单 SO1 剩余的数量 6！");
    QTest::newRow("product not on the order") << "deliver P3:1" << QStringLiteral("销售订单中无此产品！");
    // The return limit is delivered minus returned, 4 − 1 = 3, so 4 is refused. P2 was never
    // delivered, so its limit is 0.
    QTest::newRow("return larger than what was delivered")
        << "return P1:4" << QStringLiteral("产品“P1”的数量 4 超过了销售订单 SO1 剩余的数量 3！");
    QTest::newRow("return of a product never delivered")
        << "return P2:1" << QStringLiteral("产品“P2”的数量 1 超过了销售订单 SO1 剩余的数量 0！");
    QTest::newRow("price that is no number") << "price abc" << QStringLiteral("numeric");
    QTest::newRow("un-confirming a delivery whose goods came back")
        << "unconfirm D" << QStringLiteral("已退货 1，出仓数量不能少于退货数量");
    QTest::newRow("counteracting a delivery whose goods came back")
        << "counteract D" << QStringLiteral("已退货 1，出仓数量不能少于退货数量");
    QTest::newRow("un-confirming a return whose goods went on")
        << "unconfirm R" << QStringLiteral("的库存已经发出，不能弃审！");
    QTest::newRow("another order on a bill with lines") << "reorder" << QStringLiteral("该单已有明细，不能更改销售单号");
    QTest::newRow("an order that is not open") << "finished order" << QStringLiteral("未审核、已作废或已结单");
    QTest::newRow("order-based delivery without its order") << "no order" << QStringLiteral("请指定销售订单！");
    QTest::newRow("delivery without a storage") << "no storage" << QStringLiteral("请指定出货仓库！");
    QTest::newRow("sell order un-confirmed under its deliveries")
        << "unconfirm order" << QStringLiteral("销售出仓单");
}

void TestDeliverySql::refused() {
    QFETCH(QString, action);
    QFETCH(QString, message);
    // Setup: D delivers P1 4 and R returns P1 1, both confirmed, leaving S1 with P1 10 − 4 + 1 =
    // 7.
    const int d = newBill(c(), "out", "P1:4");
    setConfirmed(c(), 2, d, true);
    const int r = newBill(c(), "back", "P1:1");
    setConfirmed(c(), 3, r, true);
    // For "unconfirm R" a direct delivery of all 7 P1 empties S1, so the returned piece has gone
    // out again.
    if (action == QLatin1String("unconfirm R"))  // the returned piece goes out again
        setConfirmed(c(), 2, newBill(c(), "cout", "P1:7@5"), true);
    // An unconfirmed delivery of P2 1 with one line is the target for "price abc" and "reorder".
    const int open = newBill(c(), "out", "P2:1");
    // The snapshot is taken after all setup, so only the refused action itself is measured.
    const QString before = snapshot(c());

    // errorOf returns the error text the action raised; empty means it went through.
    const QString error = errorOf([&] {
        if (action.startsWith(QLatin1String("deliver ")))
            setConfirmed(c(), 2, newBill(c(), "out", action.section(u' ', 1)), true);
        else if (action.startsWith(QLatin1String("return ")))
            setConfirmed(c(), 3, newBill(c(), "back", action.section(u' ', 1)), true);
        else if (action == QLatin1String("price abc"))
            c().exec("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice) "
                     "values (:id, (select fID from tProduct where fCode = 'P2'), 1, 'abc')",
                     {{"id", open}});
        else if (action == QLatin1String("unconfirm D"))
            setConfirmed(c(), 2, d, false);
        else if (action == QLatin1String("counteract D"))
            counteract(c(), 2, d);
        else if (action == QLatin1String("unconfirm R"))
            setConfirmed(c(), 3, r, false);
        else if (action == QLatin1String("reorder")) {
            // SO2 is made confirmed so that the only thing refused is moving a bill that already
            // has lines to it.
            c().exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) "
                     "select 2, 'SO2', fID, current_date from tCustomer");
            c().exec("update tSellOrder set fSubmitFlag = 1, fSubmitUser = '审核' where fID = 2");
            c().exec("update tSellOut set fSOID = 2 where fID = :id", {{"id", open}});
        } else if (action == QLatin1String("finished order")) {
            // SO3 is inserted unconfirmed, and the delivery against it goes through the view so
            // the view's order check applies.
            c().exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag, fSubmitUser) "
                     "select 3, 'SO3', fID, current_date, 0, null from tCustomer");  // not confirmed
            c().exec("insert into vSellOut (fID, fNO, fSOID, fOutDepot) "
                     "select 900, 'X900', 3, fID from tStorage");
        } else if (action == QLatin1String("no order"))
            c().exec("insert into vSellOut (fID, fNO, fOutDepot) select 901, 'X901', fID from tStorage");
        else if (action == QLatin1String("no storage"))
            c().exec("insert into vSellOut (fID, fNO, fSOID) values (902, 'X902', 1)");
        else if (action == QLatin1String("unconfirm order"))
            c().exec("update tSellOrder set fSubmitFlag = 0 where fID = 1");
        else
            QFAIL("unknown action");
    });
    // The message only has to be contained in the error, which lets "numeric" match the database's
    // conversion error.
    QVERIFY2(error.contains(message), qPrintable(error));
    // A refused action must leave every value in snapshot unchanged.
    QCOMPARE(snapshot(c()), before);
}

void TestDeliverySql::viewsKeepEachKindApart() {
    // One bill of each kind; the "back" return has no lines.
    newBill(c(), "out", "P1:1");
    newBill(c(), "cout", "P3:1@4");
    newBill(c(), "back", "");
    newBill(c(), "cback", "P3:1@4");
    // Only the order-based delivery has SO1 and fOutType '0'.
    QCOMPARE(rows(c(), "select count(*) from vSellOut where fSOID = 1 and fOutType = '0'"), QStringLiteral("1"));
    QCOMPARE(rows(c(), "select count(*) from vCustomerOut where fSOID is null"), QStringLiteral("1"));
    // Count and fPayType are concatenated, so "10" means one group: one return with fPayType '0'.
    QCOMPARE(rows(c(), "select count(*) || fPayType from vSellBack group by fPayType"), QStringLiteral("10"));
    QCOMPARE(rows(c(), "select count(*) from vCustomerBack"), QStringLiteral("1"));
    // the order's customer is the bill's; a direct bill executes no order line
    QCOMPARE(rows(c(), "select count(*) from tSellOut o join tSellOrder s on s.fID = o.fSOID "
                       "where o.fCustomerID = s.fCustomerID"),
             QStringLiteral("1"));
    // Only the order-based delivery's line is linked to an order line.
    QCOMPARE(rows(c(), "select count(*) from tSellOutSub where fSOSubID is not null"), QStringLiteral("1"));
    // vCustomerOut refuses a direct delivery whose fOutType is '0'.
    QVERIFY(!errorOf([&] {
                 c().exec("insert into vCustomerOut (fID, fNO, fOutDepot, fCustomerID, fOutType) "
                          "select 950, 'X950', s.fID, c.fID, '0' from tStorage s, tCustomer c");
             }).isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests without a widget application.
QTEST_GUILESS_MAIN(TestDeliverySql)
#include "tst_delivery_sql.moc"
