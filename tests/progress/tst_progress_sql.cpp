// Production progress of sell orders over a small plan with daily reports on known days:
// one day's quantity and the quantity up to it per produce order and process, processes
// nobody reported on shown as 0, voided produce orders and orders that are not open left
// out, called as the client login calls them.
#include <QTest>

#include <memory>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/progress/progressfixture.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::kFixture;
using tessor::test::TestDatabase;

// Each slot reads the one fixture loaded in initTestCase; only totalsFollowTheReports changes
// reports, and only those of produce order 13, whose sell order 3 is unconfirmed and absent from
// the other slots' expected rows.
class TestProgressSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { db_.reset(); }

    void sellOrder_data();
    void sellOrder();
    void allOpenOrders_data();
    void allOpenOrders();
    void totalsFollowTheReports();

private:
    // The rows of `procedure` as "produce order/process:total/today" in their order.
    QStringList rows(ProcCall& call, bool withOrder) {
        call.exec();
        QStringList out;
        const ResultTable& r = call.result();
        for (int i = 0; i < r.rowCount(); ++i) {
            QString row = withOrder ? r.value(i, "fSONO").toString() + '|' + r.value(i, "fCustomerName").toString() +
                                          '|' + r.value(i, "fShipDate").toDate().toString(Qt::ISODate) + '|'
                                    : QString();
            row += QStringLiteral("%1/%2/%3:%4/%5")
                       .arg(r.value(i, "fProduceNO").toString(), r.value(i, "fProcessName").toString(),
                            r.value(i, "fCode").toString(), r.value(i, "fTotalQty").toString(),
                            r.value(i, "fQty").toString());
            out << row;
        }
        return out;
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Connection> clerk_;
};

void TestProgressSql::initTestCase() {
    // The fixture disables user triggers on the order and plan tables, so its fixed ids and flags
    // go in as written.
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
    clerk_ = std::make_unique<Connection>();
    // The procedures are called over this client connection, not over db_.
    clerk_->setParams(test::clientParams());
    clerk_->setDatabase(db_->name());
    clerk_->open();
}

void TestProgressSql::sellOrder_data() {
    QTest::addColumn<QVariant>("order");
    QTest::addColumn<QVariant>("day");
    QTest::addColumn<QStringList>("expected");
    // A null QDateTime goes to @Date as SQL null.
    const QVariant noDay(QMetaType::fromType<QDateTime>());
    // The 15:30 time does not cut the day: the expected rows count every report of 2026-03-10.
    const QDateTime day(QDate(2026, 3, 10), QTime(15, 30));
    // Process order comes from section then process sequence, so 裁剪, 缝制 and 包装 appear in that
    // order even though their rows were inserted in reverse. For 裁剪, 60 = 30+20+10 up to 03-10
    // with 10 on the day; the 5 from 03-11 is left out. For 缝制, 9 = 8+1, both on the day.
    QTest::newRow("on the day: later reports not counted, the voided order left out")
        << QVariant(1) << QVariant(day)
        << QStringList{"PO10/裁剪/P1:60/10", "PO10/缝制/P1:9/9", "PO10/包装/P1:0/0"};
    // On 03-09, 裁剪 has 50 = 30+20 with 20 on the day; 缝制 has no reports yet.
    QTest::newRow("the day before") << QVariant(1) << QVariant(day.addDays(-1))
                                    << QStringList{"PO10/裁剪/P1:50/20", "PO10/缝制/P1:0/0",
                                                   "PO10/包装/P1:0/0"};
    QTest::newRow("a finished sell order still answers when asked")
        << QVariant(2) << QVariant(day) << QStringList{"PO12/裁剪/P1:9/9"};
    // A null order id returns no rows.
    QTest::newRow("no sell order") << QVariant(QMetaType::fromType<int>()) << QVariant(day) << QStringList{};
    // All four 裁剪 reports count, 65 = 30+20+10+5, and 0 is shown for the day.
    QTest::newRow("no date is today: nothing reported today")
        << QVariant(1) << noDay
        << QStringList{"PO10/裁剪/P1:65/0", "PO10/缝制/P1:9/0", "PO10/包装/P1:0/0"};
}

void TestProgressSql::sellOrder() {
    QFETCH(QVariant, order);
    QFETCH(QVariant, day);
    QFETCH(QStringList, expected);
    ProcCall call(*clerk_, QStringLiteral("pGetSellOrderProgress"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@SOID"), QMetaType::Int, ProcCall::In, order)
        .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, day);
    QCOMPARE(rows(call, false), expected);
}

void TestProgressSql::allOpenOrders_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("only the open sell order")
        << QDate(2026, 3, 10)
        << QStringList{"SO1|华美服饰|2026-03-20|PO10/裁剪/P1:60/10", "SO1|华美服饰|2026-03-20|PO10/缝制/P1:9/9",
                       "SO1|华美服饰|2026-03-20|PO10/包装/P1:0/0"};
    // 03-11 is the last reported day, so totals are complete and the day's column is 0.
    QTest::newRow("a day after the last report")
        << QDate(2026, 3, 12)
        << QStringList{"SO1|华美服饰|2026-03-20|PO10/裁剪/P1:65/0", "SO1|华美服饰|2026-03-20|PO10/缝制/P1:9/0",
                       "SO1|华美服饰|2026-03-20|PO10/包装/P1:0/0"};
}

void TestProgressSql::allOpenOrders() {
    QFETCH(QDate, day);
    QFETCH(QStringList, expected);
    ProcCall call(*clerk_, QStringLiteral("pGetProgressAll"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(day, QTime(0, 0)));
    QCOMPARE(rows(call, true), expected);
}

// The totals the procedures read are kept as the clerk reports, corrects and deletes;
// the clerk cannot write them directly.
void TestProgressSql::totalsFollowTheReports() {
    Connection& c = *clerk_;
    auto progress = [&] {
        ProcCall call(c, QStringLiteral("pGetSellOrderProgress"));
        call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@SOID"), QMetaType::Int, ProcCall::In, 3)
            .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        return rows(call, false);
    };
    // Produce order 13 starts with only the 4 reported on 03-10.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:4/4"});
    // The returning clause hands back the new report's fID, so the later steps can change and
    // delete just that report.
    const int added = c.scalar("insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty) "
                               "select '2026-03-09', fID, 13, 131, 6 from tProduct returning fID")
                          .toInt();
    // The 6 on 03-09 counts toward the total but not toward the day: 4+6 = 10, with 4 on the day.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:10/4"});
    c.exec("update tReport set fQty = 10 where fProduceID = 13 and fDay = '2026-03-10'");
    // The 03-10 report changed from 4 to 10 moves both figures: 10+6 = 16, with 10 on the day.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:16/10"});
    c.exec("update tReport set fDay = '2026-03-12' where fID = :id", {{"id", added}});
    // Moving the 6 to 03-12, after the asked day, takes it out of the total: 16-6 = 10.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:10/10"});
    c.exec("delete from tReport where fID = :id", {{"id", added}});
    // Deleting a report that already falls after the asked day leaves the figures unchanged.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:10/10"});
    c.exec("delete from tReport where fProduceID = 13");
    // Once every report is gone, the process still shows, with 0/0.
    QCOMPARE(progress(), QStringList{"PO13/裁剪/P1:0/0"});
    // errorOf returns the database error text; a non-empty text means the clerk's direct write to
    // tReportTotal was refused.
    QVERIFY(!test::errorOf([&] { c.exec("update tReportTotal set fQty = 99"); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestProgressSql)
#include "tst_progress_sql.moc"
