// The sales and purchase analyses of the account database over a small book of bills
// whose sums are worked out by hand: confirmed deliveries, receipts and their returns
// counted (returns negative), unconfirmed bills, bills outside the period and
// counteracted bills with their reversing bills left out; a reversed period refused.
#include <QTest>

#include <memory>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;
using test::errorOf;

namespace {

// Base data for the bills: one unit, one product type with products P1 and P2, store S1, customers
// C1 and C2, and providers V1 and V2 under one provider type.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select 'P' || g, '衬衫' || g, t.fID, '件', 3 from tProductType t, generate_series(1, 2) g;
insert into tStorage (fCode, fName) values ('S1', '成品仓');
insert into tCustomer (fCode, fName) values ('C1', '华美服饰'), ('C2', '新客户');
insert into tPType (fCode, fName) values ('01', '面料');
insert into tProvider (fCode, fName, fTypeID) select 'V' || g, '供应商' || g, t.fID from tPType t, generate_series(1, 2) g;
)";

// A direct bill of `type` (5 receipt, 6 purchase return, 2 delivery, 3 sales return) for
// `partner` dated `date`, lines "product:qty@price" separated by commas.
int newBill(Connection& c, int type, const QString& partner, const QString& date, const QString& lines,
            bool confirmed = true) {
    // Table and column names that differ between the four bill types; the rest of the insert is
    // shared.
    struct Kind {
        const char* master;
        const char* sub;
        const char* depot;
        const char* kind;
        const char* partnerColumn;
        const char* partners;
    };
    // Any type other than 5, 6 or 2 takes the sales-return tables, so 3 is the only other value
    // callers pass.
    const Kind k = type == 5   ? Kind{"tPOIncoming", "tPOIncomingSub", "fInDepot", "fInType", "fProvideID", "tProvider"}
                   : type == 6 ? Kind{"tPOBack", "tPOBackSub", "fOutDepot", "fOutType", "fProvideID", "tProvider"}
                   : type == 2 ? Kind{"tSellOut", "tSellOutSub", "fOutDepot", "fOutType", "fCustomerID", "tCustomer"}
                               : Kind{"tSellBack", "tSellBackSub", "fInDepot", "fInType", "fCustomerID", "tCustomer"};
    // pGetInNumber gives the new bill's key, and pGetOutNumber inside the insert gives its number,
    // both for the same type.
    const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
    // Table and column names go in through arg because they cannot be bound, while values are
    // bound; depot and partner are looked up by code, and the kind column is always '1'.
    c.exec(QStringLiteral("insert into %1 (fID, fNO, fDate, fMaker, %2, %3, %4) values (:id, "
                          "(select outnumber from pGetOutNumber(:t)), :d, '制单', "
                          "(select fID from tStorage where fCode = 'S1'), '1', (select fID from %5 where fCode = :p))")
               .arg(QLatin1String(k.master), QLatin1String(k.depot), QLatin1String(k.kind),
                    QLatin1String(k.partnerColumn), QLatin1String(k.partners)),
           {{"id", id}, {"t", type}, {"d", date}, {"p", partner}});
    // Each line is split as product:qty@price, e.g. "P1:100@2" gives product P1, quantity 100 and
    // price 2.
    for (const QString& line : lines.split(u',')) {
        c.exec(QStringLiteral("insert into %1 (fID, fResID, fQty, fUnitPrice) "
                              "values (:id, (select fID from tProduct where fCode = :p), :q, :pr)")
                   .arg(QLatin1String(k.sub)),
               {{"id", id},
                {"p", line.section(u':', 0, 0)},
                {"q", line.section(u':', 1).section(u'@', 0, 0)},
                {"pr", line.section(u'@', 1)}});
    }
    // Confirmation sets the submit flag and stamps today's date and a user; unconfirmed bills are
    // left unstamped.
    if (confirmed)
        c.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核' "
                              "where fID = :id")
                   .arg(QLatin1String(k.master)),
               {{"id", id}});
    return id;
}

// Counteracts bill id of this type through the same procedure the client calls, declaring its
// return value and the reversing bill's key and number as outputs, which are not read here.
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

}  // namespace

class TestAnalysesSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void analyses_data();
    void analyses();
    void reversedPeriodRefused_data();
    void reversedPeriodRefused();

private:
    Connection& c() { return db_->connection(); }
    std::unique_ptr<TestDatabase> db_;
    QMap<QString, int> ids_;  // partners and products by code
};

// The bills are added once for the whole test case; every test row only reads them.
void TestAnalysesSql::initTestCase() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
    // purchases: V1 receives 100 P1 @2 and 100 P2 @3 and returns 5 P1 @2 (500 - 10);
    // V2's receipt of 50 P1 @4 is counteracted, one is outside the year, one not
    // confirmed, the last (10 P2 @5 = 50) on the year's last day
    newBill(c(), 5, "V1", "2026-03-01", "P1:100@2,P2:100@3");
    counteract(c(), 5, newBill(c(), 5, "V2", "2026-03-05", "P1:50@4"));
    newBill(c(), 5, "V1", "2026-04-01", "P2:10@3", false);
    newBill(c(), 6, "V1", "2026-03-10", "P1:5@2");
    newBill(c(), 5, "V2", "2025-12-31", "P1:20@1");
    newBill(c(), 5, "V2", "2026-12-31", "P2:10@5");
    // sales: C1 takes 10 P1 @10 and 5 P2 @20 and returns 3 P1 @10; C2 takes 4 P1 @12;
    // C1's 2 P2 are counteracted, C2's last delivery is not confirmed, one is outside
    newBill(c(), 2, "C1", "2026-05-01", "P1:10@10,P2:5@20");
    newBill(c(), 2, "C2", "2026-05-02", "P1:4@12");
    counteract(c(), 2, newBill(c(), 2, "C1", "2026-05-03", "P2:2@20"));
    newBill(c(), 3, "C1", "2026-05-04", "P1:3@10");
    newBill(c(), 2, "C2", "2026-05-05", "P2:1@20", false);
    newBill(c(), 2, "C1", "2025-12-31", "P1:1@10");
    // Codes map to keys once the bills exist; product, customer and provider codes start with P, C
    // and V, so one map holds them all.
    QSqlQuery q = c().exec("select fCode, fID from tProduct union all select fCode, fID from tCustomer "
                           "union all select fCode, fID from tProvider");
    while (q.next()) ids_.insert(q.value(0).toString(), q.value(1).toInt());
}

void TestAnalysesSql::cleanupTestCase() { db_.reset(); }

// Each procedure called as the client calls it (named arguments, partner 0 or none
// for all), its rows rendered with the partners' and products' codes.
void TestAnalysesSql::analyses_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("partner");  // code, "0" or empty for none
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");

    // Each detail row is rendered as month-day, description, product code and qty@price=total;
    // trim_scale drops trailing zeros, so 100.00 prints as 100.
    const QString detail = QStringLiteral(
        "select to_char(r.fDate, 'MM-DD') || ' ' || r.fDes || ' ' || p.fCode || ' ' || trim_scale(r.fQty) || '@' || "
        "trim_scale(r.fUnitPrice) || '=' || trim_scale(r.fTotal) "
        "from pSellProdIOByCust(customerid => :p, begindate => :b, enddate => :e) r join tProduct p on p.fID = r.fResID");
    const QString byProduct = QStringLiteral(
        "select p.fCode || ' ' || trim_scale(r.Qty) || ' ' || trim_scale(r.Total) "
        "from pSellProductSumByCust(customerid => :p, begindate => :b, enddate => :e) r join tProduct p on p.fID = r.fResID");
    const QString byCustomer = QStringLiteral(
        "select c.fCode || ' ' || trim_scale(r.Qty) || ' ' || trim_scale(r.Total) "
        "from PSellCustSumByProd(resid => :p, begindate => :b, enddate => :e) r join tCustomer c on c.fID = r.fCustomerID");
    const QString supply = QStringLiteral(
        "select to_char(r.fDate, 'MM-DD') || ' ' || r.fNote || ' ' || r.fFlag || ' ' || p.fCode || ' ' || "
        "trim_scale(r.fQty) || '@' || trim_scale(r.fUnitPrice) "
        "from pProviderStockIO(providerid => :p, begindate => :b, enddate => :e) r join tProduct p on p.fID = r.fProductID");
    // pPurchaseSumByProv takes no partner; the where clause still binds :p and passes only when it
    // is null, so its rows give an empty partner.
    const QString byProvider = QStringLiteral(
        "select v.fCode || ' ' || trim_scale(r.Total) "
        "from pPurchaseSumByProv(begindate => :b, enddate => :e) r join tProvider v on v.fID = r.fProvideID "
        "where :p::integer is null");

    // The counted year, used as the period of most rows.
    const QString y0 = QStringLiteral("2026-01-01"), y1 = QStringLiteral("2026-12-31");
    QTest::newRow("customer detail") << detail << "C1" << y0 << y1
                                     << "05-01 销售出仓 P1 10@10=100 | 05-01 销售出仓 P2 5@20=100 | "
                                        "05-04 销售退货 P1 -3@10=-30";
    // "0" asks for all customers, so on 05-02 only C2's delivery 4@12=48 is found.
    QTest::newRow("detail of all customers, one day") << detail << "0" << "2026-05-02" << "2026-05-02"
                                                      << "05-02 销售出仓 P1 4@12=48";
    // Null dates give no rows at all, not the whole book.
    QTest::newRow("detail without a period") << detail << "C1" << QString() << QString() << "";
    // C1: P1 10 - 3 = 7 for 100 - 30 = 70, and P2 5 for 100; the counteracted 2 P2 and the 2025
    // delivery are left out.
    QTest::newRow("one customer's products") << byProduct << "C1" << y0 << y1 << "P1 7 70 | P2 5 100";
    // Adding C2's 4@12: P1 7 + 4 = 11 for 70 + 48 = 118; C2's unconfirmed P2 is left out.
    QTest::newRow("all customers' products") << byProduct << "0" << y0 << y1 << "P1 11 118 | P2 5 100";
    QTest::newRow("products, no partner given") << byProduct << "" << y0 << y1 << "P1 11 118 | P2 5 100";
    // The counteracted C1 delivery of 05-03 and its reversing bill both drop out, leaving nothing.
    QTest::newRow("products, the counteracted day") << byProduct << "0" << "2026-05-03" << "2026-05-03" << "";
    QTest::newRow("one product's customers") << byCustomer << "P2" << y0 << y1 << "C1 5 100";
    QTest::newRow("all products' customers") << byCustomer << "0" << y0 << y1 << "C1 12 170 | C2 4 48";
    // C1's 2025-12-31 delivery of 1@10 joins the 05-01 bill's 15 pieces for 200, giving 16 and
    // 210; C2's 05-02 bill falls outside.
    QTest::newRow("all products' customers, over the year's edge")
        << byCustomer << "0" << "2025-12-31" << "2026-05-01" << "C1 16 210";
    // fFlag is 1 for receipts and -1 for returns, and a returned quantity is negative.
    QTest::newRow("provider detail") << supply << "V1" << y0 << y1
                                     << "03-01 采购入仓 1 P1 100@2 | 03-01 采购入仓 1 P2 100@3 | "
                                        "03-10 采购退货 -1 P1 -5@2";
    QTest::newRow("provider detail, counteracted receipt") << supply << "V2" << "2026-03-01" << "2026-03-31" << "";
    // V1: 100*2 + 100*3 - 5*2 = 490, with its unconfirmed 04-01 receipt left out; V2 counts only
    // the 12-31 receipt, 10*5 = 50, its other bills being counteracted or before the year.
    QTest::newRow("provider totals") << byProvider << "" << y0 << y1 << "V1 490 | V2 50";
    // A one-day period on the year's last day still counts that day's bill, so the end day counts
    // whole.
    QTest::newRow("provider totals, the year's last day") << byProvider << "" << y1 << y1 << "V2 50";
    QTest::newRow("provider totals without a period") << byProvider << "" << QString() << QString() << "";
}

void TestAnalysesSql::analyses() {
    QFETCH(QString, sql);
    QFETCH(QString, partner);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    // An empty partner binds a typed null int, "0" binds 0, and a code binds its key from ids_; a
    // code missing from the map would bind 0 through value()'s default.
    const QVariant p = partner.isEmpty() ? QVariant(QMetaType(QMetaType::Int))
                       : partner == QLatin1String("0") ? QVariant(0)
                                                       : QVariant(ids_.value(partner));
    // Dates are bound as midnight date-times, as the client's pickers send them; an empty string
    // binds a typed null.
    auto date = [](const QString& s) {
        return s.isEmpty() ? QVariant(QMetaType(QMetaType::QDateTime))
                           : QVariant(QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0)));
    };
    QStringList rows;
    QSqlQuery q = c().exec(sql, {{"p", p}, {"b", date(begin)}, {"e", date(end)}});
    while (q.next()) rows << q.value(0).toString();
    // Rows are joined with " | " in the order the query returns them, so the expected text checks
    // the order as well.
    QCOMPARE(rows.join(QStringLiteral(" | ")), expected);
}

// The client passes its pickers' date-times; the end day counts whole, and an end before
// the start is refused in every analysis.
void TestAnalysesSql::reversedPeriodRefused_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("partner");  // the partner parameter, if any
    QTest::addColumn<QDate>("day");        // a day with counted bills
    // One row per procedure; the partner parameter's name depends on the procedure, and
    // pPurchaseSumByProv has none.
    for (const char* p : {"pSellProdIOByCust", "pSellProductSumByCust", "PSellCustSumByProd", "pProviderStockIO",
                          "pPurchaseSumByProv"}) {
        const QString name = QLatin1String(p);
        // Lowercase names containing "Prov" are the two purchase procedures, tested on 03-01 when
        // V1's receipt exists; the sales ones use 05-01.
        QTest::newRow(p) << name
                         << (name == QLatin1String("pSellProdIOByCust") || name == QLatin1String("pSellProductSumByCust")
                                 ? QStringLiteral("@CustomerID")
                             : name == QLatin1String("PSellCustSumByProd") ? QStringLiteral("@ResID")
                             : name == QLatin1String("pProviderStockIO")   ? QStringLiteral("@ProviderID")
                                                                           : QString())
                         << (name.startsWith(u'p') && name.contains(QLatin1String("Prov")) ? QDate(2026, 3, 1)
                                                                                          : QDate(2026, 5, 1));
    }
}

void TestAnalysesSql::reversedPeriodRefused() {
    QFETCH(QString, procedure);
    QFETCH(QString, partner);
    QFETCH(QDate, day);
    const QDate d = day;
    auto call = [&](const QDateTime& b, const QDateTime& e) {
        ProcCall p(c(), procedure);
        p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue);
        // Partner 0 asks for all partners, so the day's bills are found whoever the partner is.
        if (!partner.isEmpty()) p.param(partner, QMetaType::Int, ProcCall::In, 0);
        p.param("@BeginDate", QMetaType::QDateTime, ProcCall::In, b).param("@EndDate", QMetaType::QDateTime, ProcCall::In, e);
        p.exec();
        // The result's row count is what the second check reads.
        return p.result().rowCount();
    };
    // A start at midnight against an end at 23:59 the day before, one minute earlier, must be
    // refused with the period error.
    QVERIFY(errorOf([&] { call(QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(-1), QTime(23, 59))); })
                .contains(QStringLiteral("结束日期不能早于开始日期")));
    // the same day with a later time of day at the start still counts that day
    int n = -1;
    // errorOf gives an empty string when nothing was thrown; n keeps -1 if the call never got that
    // far.
    QCOMPARE(errorOf([&] { n = call(QDateTime(d, QTime(18, 0)), QDateTime(d, QTime(9, 0))); }), QString());
    // n > 0 shows the day's bills were counted, not only that no error was raised.
    QVERIFY(n > 0);
}

// Runs without a GUI application, since the test only uses the database.
QTEST_GUILESS_MAIN(TestAnalysesSql)
#include "tst_analyses_sql.moc"
