// Cost conversion bills in the account database: confirming values the products obtained
// at one unit cost (consumed materiel at the bill's prices plus other costs, over the
// quantity obtained), whatever price the client sent; the stock postings of confirming,
// un-confirming and counteracting; bills that cannot be valued are refused whole.
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include "database/connection.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;
using test::errorOf;

namespace {

// M1 and M2 are materiel, P1 and P2 what a process makes; S1 holds 100 × M1 at 3 and
// 50 × M2 at 10; a running produce order of 10 × P1.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '面料');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select v.c, v.n, t.fID, '件', v.p from tProductType t,
  (values ('M1', '棉布', 4), ('M2', '纽扣', 10), ('P1', '裁片', 0), ('P2', '边角料', 0)) v(c, n, p) order by v.c;
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '车间仓');
insert into tMaterielIn (fID, fNO, fInDepot, fMaker)
select 1, 'RK0001', fID, 'x' from tStorage where fCode = 'S1';
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice)
select 1, p.fID, v.q, v.pr from tProduct p join (values ('M1', 100, 3), ('M2', 50, 10)) v(c, q, pr) on v.c = p.fCode
order by p.fCode;
update tMaterielIn set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = 1;
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
select 1, 'SC0001', fID, 10, 'x' from tProduct where fCode = 'P1';
update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1;
)";

}  // namespace

// Each test row gets its own account database with kFixture loaded, so bills, ledger rows and
// balances never leak between rows.
class TestConversionSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void valuation_data();
    void valuation();
    void postings_data();
    void postings();
    void unvaluableBillsAreRefused_data();
    void unvaluableBillsAreRefused();
    void dailyReportRowNeedsProductOrderAndProcess_data();
    void dailyReportRowNeedsProductOrderAndProcess();

private:
    // All statements go through the one connection of the current database.
    Connection& c() { return db_->connection(); }
    int product(const QString& code) {
        return c().scalar("select fID from tProduct where fCode = :c", {{"c", code}}).toInt();
    }
    // A new unconfirmed bill out of S1 into S2. `consumed` lists "code:qty@price",
    // `costs` amounts, `obtained` "code:qty" (sent at the price 999), each comma-separated.
    int bill(const QString& consumed, const QString& costs, const QString& obtained);
    // Confirming is the update of fSubmitFlag itself; the returned text is empty when the update
    // succeeds and otherwise holds the error the database raised.
    QString confirm(int id) {
        return errorOf([&] {
            c().exec("update tCostConvert set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' "
                     "where fID = :id",
                     {{"id", id}});
        });
    }
    // The bill number is what ledger rows are keyed by, so tests map an id to it before reading
    // the ledger.
    QString no(int id) { return c().scalar("select fNO from tCostConvert where fID = :id", {{"id", id}}).toString(); }
    // Stock on hand, "storage.product=qty@average" in code order, empty balances left out.
    QString totals();
    // The ledger rows of bill `no` in the order written: "storage.product ±qty@cost =balance@average".
    QStringList ledger(const QString& billNo);

    std::unique_ptr<TestDatabase> db_;
};

// init and cleanup run around every data row, so each row starts from the fixture's stock of 100 ×
// M1 at 3 and 50 × M2 at 10.
void TestConversionSql::init() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
}

void TestConversionSql::cleanup() { db_.reset(); }

// The id comes from pGetInNumber and the number from pGetOutNumber, both with the same argument;
// the bill always hangs from produce order 1 of the fixture.
int TestConversionSql::bill(const QString& consumed, const QString& costs, const QString& obtained) {
    const int id = c().scalar("select innumber from pGetInNumber(19)").toInt();
    c().exec("insert into tCostConvert (fID, fNO, fProduceID, fOutDepot, fInDepot, fMaker) "
             "values (:id, (select outnumber from pGetOutNumber(19)), 1, "
             "(select fID from tStorage where fCode = 'S1'), (select fID from tStorage where fCode = 'S2'), 'x')",
             {{"id", id}});
    for (const QString& line : consumed.split(u',', Qt::SkipEmptyParts)) {
        const QStringList codeRest = line.split(u':');
        const QStringList qtyPrice = codeRest.value(1).split(u'@');
        c().exec("insert into tCostConvertSubM (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)",
                 {{"id", id}, {"p", product(codeRest.value(0))}, {"q", qtyPrice.value(0)}, {"pr", qtyPrice.value(1)}});
    }
    // Each amount becomes its own cost line under the fee 加工费, so "20,10" writes two lines summing
    // 30.
    for (const QString& sum : costs.split(u',', Qt::SkipEmptyParts))
        c().exec("insert into tCostConvertSubC (fID, fFee, fSum) values (:id, '加工费', :s)", {{"id", id}, {"s", sum}});
    for (const QString& line : obtained.split(u',', Qt::SkipEmptyParts)) {
        const QStringList codeQty = line.split(u':');
        // The obtained lines go in at 999, so a confirmed price other than 999 shows the database
        // replaced what the client sent.
        c().exec("insert into tCostConvertSubI (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, 999)",
                 {{"id", id}, {"p", product(codeQty.value(0))}, {"q", codeQty.value(1)}});
    }
    return id;
}

QString TestConversionSql::totals() {
    // trim_scale drops trailing zeros, so a balance of 90.000000 reads 90, and balances of zero
    // are filtered out, which makes un-posted stock vanish from the string.
    QSqlQuery q = c().exec(
        "select s.fCode || '.' || p.fCode || '=' || trim_scale(t.fCurQty) || '@' || trim_scale(t.fAvgCost) "
        "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
        "where t.fCurQty <> 0 order by s.fCode, p.fCode");
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out.join(u' ');
}

QStringList TestConversionSql::ledger(const QString& billNo) {
    // A row with an incoming quantity prints as "+qty", any other as "-outqty", followed by the
    // posting's cost and the balance and average after it.
    QSqlQuery q = c().exec(
        "select s.fCode || '.' || p.fCode || case when io.fInQty <> 0 then ' +' || trim_scale(io.fInQty) "
        "else ' -' || trim_scale(io.fOutQty) end || '@' || trim_scale(io.fCostPrice) "
        "|| ' =' || trim_scale(io.fBalQty) || '@' || trim_scale(io.fAvgCost) "
        "from tStorageIO io join tStorage s on s.fID = io.fStorageID join tProduct p on p.fID = io.fProductID "
        "where io.fNO = :no order by io.fID",
        {{"no", billNo}});
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

void TestConversionSql::valuation_data() {
    QTest::addColumn<QString>("consumed");
    QTest::addColumn<QString>("costs");
    QTest::addColumn<QString>("obtained");
    QTest::addColumn<QString>("unitCost");

    // 10 × 2.50 + 3 × 4 + 5.50 = 42.50 over 5; the line prices count, not the storage's average
    QTest::newRow("two products share one unit cost") << "M1:10@2.5,M2:3@4" << "5.5" << "P1:3,P2:2" << "8.5";
    QTest::newRow("a cost that does not divide evenly, kept to 6 decimals") << "M1:10@10" << "" << "P1:3"
                                                                             << "33.333333";
    QTest::newRow("other costs alone") << "" << "20,10" << "P1:4" << "7.5";
    QTest::newRow("a returned product lowers the quantity") << "M1:4@3" << "" << "P1:5,P2:-1" << "3";
}

void TestConversionSql::valuation() {
    QFETCH(QString, consumed);
    QFETCH(QString, costs);
    QFETCH(QString, obtained);
    QFETCH(QString, unitCost);
    const int id = bill(consumed, costs, obtained);
    QCOMPARE(confirm(id), QString());
    // Distinct prices are read, so a single expected value proves every obtained line carries the
    // same unit cost.
    QSqlQuery q = c().exec("select distinct trim_scale(fPrePrice)::text from tCostConvertSubI where fID = :id",
                           {{"id", id}});
    QStringList prices;
    while (q.next()) prices << q.value(0).toString();
    QCOMPARE(prices, QStringList{unitCost});
}

void TestConversionSql::postings_data() {
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("ledger");  // of the bill, then of its reversing bill

    // The consumed materiel leaves S1 at its moving average (3 and 10); P1 and P2 arrive in
    // S2 at the bill's unit cost 8.5.
    const QStringList confirmed{"S1.M1 -10@3 =90@3", "S1.M2 -3@10 =47@10", "S2.P1 +3@8.5 =3@8.5",
                                "S2.P2 +2@8.5 =2@8.5"};
    QTest::newRow("confirmed") << "confirm" << "S1.M1=90@3 S1.M2=47@10 S2.P1=3@8.5 S2.P2=2@8.5" << confirmed;
    // Un-confirming writes its reversing rows under the bill's own number, so the ledger of that
    // one bill already holds all eight rows.
    QTest::newRow("un-confirmed")
        << "confirm,unconfirm" << "S1.M1=100@3 S1.M2=50@10"
        << (confirmed + QStringList{"S1.M1 +10@3 =100@3", "S1.M2 +3@10 =50@10", "S2.P1 -3@8.5 =0@8.5",
                                    "S2.P2 -2@8.5 =0@8.5"});
    // Counteracting leaves the original's four rows alone and writes the reversal under a new
    // bill, whose rows postings appends before comparing.
    QTest::newRow("counteracted")
        << "confirm,counteract" << "S1.M1=100@3 S1.M2=50@10"
        << (confirmed + QStringList{"S1.M1 +10@3 =100@3", "S1.M2 +3@10 =50@10", "S2.P1 -3@8.5 =0@8.5",
                                    "S2.P2 -2@8.5 =0@8.5"});
}

void TestConversionSql::postings() {
    QFETCH(QString, actions);
    QFETCH(QString, totals);
    QFETCH(QStringList, ledger);
    // Every row posts the same bill, the first valuation row's, so the ledgers share the rows of
    // confirming.
    const int id = bill("M1:10@2.5,M2:3@4", "5.5", "P1:3,P2:2");
    QString reversing;
    // The actions run in the order listed, each on the bill as the previous one left it.
    for (const QString& action : actions.split(u',')) {
        if (action == QLatin1String("confirm")) {
            QCOMPARE(confirm(id), QString());
        } else if (action == QLatin1String("unconfirm")) {
            c().exec("update tCostConvert set fSubmitFlag = 0, fSubmitDate = null, fSubmitUser = null where fID = :id",
                     {{"id", id}});
        } else {
            // pCounteractBill returns the reversing bill's number, which is kept to read that
            // bill's ledger and lines.
            QSqlQuery q = c().exec("select outbillno from pCounteractBill(19, :id, 'x')", {{"id", id}});
            QVERIFY(q.next());
            reversing = q.value(0).toString();
        }
    }
    QCOMPARE(this->totals(), totals);
    QStringList rows = this->ledger(no(id));
    // The reversing bill is read only when one was made, in the counteracted row.
    if (!reversing.isEmpty()) {
        rows += this->ledger(reversing);
        // the reversing bill carries the original's unit cost, its quantities negated
        QCOMPARE(c().scalar("select string_agg(trim_scale(i.fQty) || '@' || trim_scale(i.fPrePrice), ',' order by i.fSubID) "
                            "from tCostConvertSubI i join tCostConvert m on m.fID = i.fID where m.fNO = :no",
                            {{"no", reversing}})
                     .toString(),
                 QStringLiteral("-3@8.5,-2@8.5"));
    }
    QCOMPARE(rows, ledger);
}

void TestConversionSql::unvaluableBillsAreRefused_data() {
    QTest::addColumn<QString>("obtained");
    QTest::addColumn<QString>("error");

    // Both zero cases fail on the same total, whether it comes from one zero line or from lines
    // that cancel out.
    QTest::newRow("no products obtained") << "" << "没有产出的产品";
    QTest::newRow("quantities summing to zero") << "P1:2,P2:-2" << "总数量为 0";
    QTest::newRow("a zero quantity") << "P1:0" << "总数量为 0";
}

void TestConversionSql::unvaluableBillsAreRefused() {
    QFETCH(QString, obtained);
    QFETCH(QString, error);
    const int id = bill("M1:10@2.5", "5.5", obtained);
    const QString message = confirm(id);
    // The error must name the bill by its number as well as the reason, so it can be told apart
    // from other bills.
    QVERIFY2(message.contains(error) && message.contains(no(id)), qPrintable(message));
    // nothing of the confirmation stays: the bill, its prices and stock as they were
    QCOMPARE(c().scalar("select fSubmitFlag from tCostConvert where fID = :id", {{"id", id}}).toInt(), 0);
    // No obtained price was overwritten: every line still carries the 999 it was written with.
    QCOMPARE(c().scalar("select count(*) from tCostConvertSubI where fID = :id and fPrePrice <> 999", {{"id", id}})
                 .toInt(),
             0);
    QCOMPARE(ledger(no(id)), QStringList());
    // The stock is exactly the fixture's, so no materiel left S1 and nothing reached S2.
    QCOMPARE(totals(), QStringLiteral("S1.M1=100@3 S1.M2=50@10"));
}

void TestConversionSql::dailyReportRowNeedsProductOrderAndProcess_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("error");

    QTest::newRow("complete") << "P1" << "1" << "7" << "";
    QTest::newRow("no product") << "" << "1" << "7" << "产品不能为空";
    QTest::newRow("no produce order") << "P1" << "" << "7" << "生产单不能为空";
    QTest::newRow("no process") << "P1" << "1" << "" << "生产工序不能为空";
    // With all three fields missing, only the product is named, showing the checks run product
    // first.
    QTest::newRow("nothing, the product named first") << "" << "" << "" << "产品不能为空";
}

// Checked as the client login writes the rows.
void TestConversionSql::dailyReportRowNeedsProductOrderAndProcess() {
    QFETCH(QString, product);
    QFETCH(QString, order);
    QFETCH(QString, process);
    QFETCH(QString, error);
    // A separate connection with the client's parameters writes the row, so the check runs under
    // the client login rather than the test's account connection.
    Connection clerk;
    clerk.setParams(test::clientParams());
    clerk.setDatabase(db_->name());
    clerk.open();
    // A null QVariant typed as int binds each missing field as an int-typed null.
    const QVariant none(QMetaType::fromType<int>());
    const QString message = errorOf([&] {
        clerk.exec("insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty, fTime, fUser) "
                   "values (current_date, :p, :o, :s, 12, 7.5, '张三')",
                   {{"p", product.isEmpty() ? none : QVariant(this->product(product))},
                    {"o", order.isEmpty() ? none : QVariant(order.toInt())},
                    {"s", process.isEmpty() ? none : QVariant(process.toInt())}});
    });
    QCOMPARE(message, error);
    // A refused insert leaves no row, an accepted one exactly one, counted by fDate though the
    // insert never sets it.
    QCOMPARE(c().scalar("select count(*) from tReport where fDate = current_date").toInt(), error.isEmpty() ? 1 : 0);
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestConversionSql)
#include "tst_conversion_sql.moc"
