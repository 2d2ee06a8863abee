// The database side of bills: numbering, the guards all bills share, counteraction,
// sell orders (with a referring table plugged in as later bills will) and contracts.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"

using namespace tessor;
using tessor::test::TestDatabase;

namespace {

// The message of the DbError `f` throws, or an empty text when it succeeds.
template <typename F>
QString errorOf(F f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    return {};
}

std::unique_ptr<Connection> connectTo(const QString& database) {
    auto c = std::make_unique<Connection>();
    c->setParams(test::clusterParams());
    c->setDatabase(database);
    c->open();
    return c;
}

// The calls as the bill windows make them.
int inNumber(Connection& c, int billType) {
    ProcCall p(c, QStringLiteral("pGetInNumber"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillType", QMetaType::Int, ProcCall::In, billType)
        .param("@InNumber", QMetaType::Int, ProcCall::Out);
    p.exec();
    return p.value("@InNumber").toInt();
}

QString outNumber(Connection& c, int billType) {
    ProcCall p(c, QStringLiteral("pGetOutNumber"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillType", QMetaType::Int, ProcCall::In, billType)
        .param("@OutNumber", QMetaType::QString, ProcCall::Out);
    p.exec();
    return p.value("@OutNumber").toString().trimmed();
}

struct Reversal {
    int id = 0;
    QString no;
};

Reversal counteract(Connection& c, int billType, int billId, const QString& user = QStringLiteral("冲销人")) {
    ProcCall p(c, QStringLiteral("pCounteractBill"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillTypeID", QMetaType::Int, ProcCall::In, billType)
        .param("@InBillID", QMetaType::Int, ProcCall::In, billId)
        .param("@CancelUser", QMetaType::QString, ProcCall::In, user)
        .param("@OutBillID", QMetaType::Int, ProcCall::Out)
        .param("@OutBillNO", QMetaType::QString, ProcCall::Out);
    p.exec();
    return {p.value("@OutBillID").toInt(), p.value("@OutBillNO").toString().trimmed()};
}

enum State { Unconfirmed, Confirmed, Voided, Finished };

const int kTestBillType = 8;  // the counteracted fixture bill below borrows the stock-transfer type

}  // namespace

class TestBillsSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void numbersAreDistinctUnderConcurrency();
    void drawingNeverWaitsForOpenTransactions();
    void numberFormatFollowsPrefix();
    void prefixChecks_data();
    void prefixChecks();
    void numbersAlreadyTakenAreSkipped();

    void counteractMakesReversingBill();
    void counteractRefusals_data();
    void counteractRefusals();
    void counteractFailureLeavesNothing();
    void concurrentCounteractHappensOnce();

    void billGuards_data();
    void billGuards();
    void deletingBillDeletesLines();
    void orderInUseIsKept();
    void workingOrders();
    void contractOrderFlag();
    void masterDataInUse();
    void windowSql_data();
    void windowSql();

private:
    Connection& c() { return db_->connection(); }
    int newOrder(const QString& contractNo = {});
    int newTestBill(bool confirm);
    int newContract(bool confirm);
    void setState(const QString& table, int id, State state);
    int count(const QString& sql, int id = 0) { return c().scalar(sql, {{"id", id}}).toInt(); }

    TestDatabase* db_ = nullptr;
    int customer_ = 0;
    int product_ = 0;
    int product2_ = 0;
};

void TestBillsSql::initTestCase() {
    db_ = new TestDatabase(TestDatabase::Account);
    Connection& c = this->c();
    c.exec("insert into tUnits (fName) values ('件')");
    const int type = c.scalar("insert into tProductType (fCode, fName) values ('01', '服装') returning fID").toInt();
    product_ = c.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec, fPrePrice) "
                        "values ('P001', '男式衬衫', :t, '件', '白', 'L', 20) returning fID",
                        {{"t", type}})
                   .toInt();
    product2_ = c.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                         "values ('P002', '女式长裙', :t, '件') returning fID",
                         {{"t", type}})
                    .toInt();
    customer_ = c.scalar("insert into tCustomer (fCode, fName, fFullName, fTel, fAddress, fRelation) "
                         "values ('C001', '华美', '华美服饰有限公司', '021-1234', '上海', '王经理') returning fID")
                    .toInt();

    // A counteracted bill family as the stock bills will plug in: header, lines with a
    // column the database maintains, registered under a bill type of its own.
    db_->run(R"(
        create table tTestBill (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fHandWorkNO varchar(20), fStorageID integer, fRemarks varchar(100),
          fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
          fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
          fCancelNO varchar(20), fBeCancel smallint not null default 0);
        create table tTestBillSub (
          fRowID integer generated always as identity primary key,
          fID integer not null references tTestBill (fID) on delete cascade,
          fResID integer not null, fQty numeric(10,2), fPrePrice numeric(10,2),
          fDoneQty numeric(10,2) not null default 0);
        create table tTestHook (fOriginal integer, fReversing integer, fReversingConfirmed smallint);
        create function fn_test_reverse(original integer, reversing integer) returns void
          language sql as $$
            insert into tTestHook select original, reversing, fSubmitFlag from tTestBill where fID = reversing $$;
        create function fn_test_reverse_fail(original integer, reversing integer) returns void
          language plpgsql as $$ begin raise exception '反冲失败'; end $$;
        select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C',
                                linefree => array['fDoneQty'], reversefn => 'fn_test_reverse');

        create table tTestDelivery (
          fID integer generated always as identity primary key, fNO varchar(20),
          fSOID integer not null references tSellOrder (fID), fCancelFlag smallint not null default 0);
        select fn_bill_register_use('tSellOrder', 'tTestDelivery', 'fSOID', '销售出仓单', 'fCancelFlag = 0');
    )");
}

void TestBillsSql::cleanupTestCase() { delete db_; }

int TestBillsSql::newOrder(const QString& contractNo) {
    const int id = inNumber(c(), 1);
    c().exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker, fContractNO) "
             "values (:id, :no, :cu, current_date + 30, '制单人', :ct)",
             {{"id", id}, {"no", outNumber(c(), 1)}, {"cu", customer_},
              {"ct", contractNo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(contractNo)}});
    c().exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 10, 5.5), (:id, :q, 3, 2)",
             {{"id", id}, {"p", product_}, {"q", product2_}});
    return id;
}

int TestBillsSql::newTestBill(bool confirm) {
    const int id = inNumber(c(), kTestBillType);
    c().exec("insert into tTestBill (fID, fNO, fDate, fMaker, fHandWorkNO, fStorageID, fRemarks) "
             "values (:id, :no, current_date - 3, '制单人', 'H-7', 4, '备注')",
             {{"id", id}, {"no", outNumber(c(), kTestBillType)}});
    c().exec("insert into tTestBillSub (fID, fResID, fQty, fPrePrice) values (:id, :p, 10, 2.5), (:id, :q, -1.5, 3)",
             {{"id", id}, {"p", product_}, {"q", product2_}});
    if (confirm) setState("tTestBill", id, Confirmed);
    return id;
}

int TestBillsSql::newContract(bool confirm) {
    const int id = inNumber(c(), 7);
    c().exec("insert into tContract (fID, fNO, fCustomerID, fDeliveryDate, fMaker, fEarnest, fBalanceMethod) "
             "values (:id, :no, :cu, current_date + 60, '制单人', 30, '月结')",
             {{"id", id}, {"no", outNumber(c(), 7)}, {"cu", customer_}});
    c().exec("insert into tContractSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 100, 12.5)",
             {{"id", id}, {"p", product_}});
    if (confirm) setState("tContract", id, Confirmed);
    return id;
}

// The updates the bill windows post.
void TestBillsSql::setState(const QString& table, int id, State state) {
    if (state == Unconfirmed) return;
    c().exec("update " + table + " set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' where fID = :id",
             {{"id", id}});
    if (state == Voided)
        c().exec("update " + table +
                     " set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '作废人' where fID = :id",
                 {{"id", id}});
    if (state == Finished)
        c().exec("update " + table +
                     " set fFinishFlag = 1, fFinishDate = current_date, fFinishUser = '结单人' where fID = :id",
                 {{"id", id}});
}

// ---------------------------------------------------------------------------------
// Numbering

void TestBillsSql::numbersAreDistinctUnderConcurrency() {
    // Several clients at once, each on its own connection: visible numbers of one bill
    // type, and internal IDs of the two bill types that share tTakeMateriel.
    const int clients = 4;
    const int each = 150;
    std::vector<QStringList> numbers(clients);
    std::vector<QList<int>> ids(clients);
    std::vector<QString> errors(clients);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto conn = connectTo(db_->name());
                ++ready;
                while (ready.load() < clients) std::this_thread::yield();
                for (int i = 0; i < each; ++i) {
                    numbers[size_t(t)] << outNumber(*conn, 1);
                    ids[size_t(t)] << inNumber(*conn, (i + t) % 2 ? 10 : 11);
                }
            } catch (const DbError& e) {
                errors[size_t(t)] = e.message();
            }
        });
    }
    for (auto& th : threads) th.join();

    QSet<QString> allNumbers;
    QSet<int> allIds;
    const QRegularExpression format(QStringLiteral("^XD\\d{8}\\d{4,8}$"));
    for (int t = 0; t < clients; ++t) {
        QVERIFY2(errors[size_t(t)].isEmpty(), qPrintable(errors[size_t(t)]));
        for (const QString& n : numbers[size_t(t)]) {
            QVERIFY2(format.match(n).hasMatch(), qPrintable(n));
            QVERIFY(n.size() <= 20);
            allNumbers.insert(n);
        }
        for (int id : ids[size_t(t)]) allIds.insert(id);
    }
    QCOMPARE(allNumbers.size(), clients * each);
    QCOMPARE(allIds.size(), clients * each);
}

void TestBillsSql::drawingNeverWaitsForOpenTransactions() {
    // A client whose save is still open must not hold up anyone else's numbering, and
    // its rollback must not hand its numbers out again (gaps are allowed).
    auto first = connectTo(db_->name());
    first->begin();
    const QString held = outNumber(*first, 1);
    const int heldId = inNumber(*first, 1);

    auto second = connectTo(db_->name());
    second->exec("set statement_timeout = '3s'");
    const QString other = outNumber(*second, 1);
    const int otherId = inNumber(*second, 1);
    QVERIFY(other != held);
    QVERIFY(otherId != heldId);

    first->rollback();
    const QString after = outNumber(*second, 1);
    QVERIFY(after != held && after != other);
    QVERIFY(inNumber(*second, 1) > heldId);
}

void TestBillsSql::numberFormatFollowsPrefix() {
    Connection& c = this->c();
    const QString today = c.scalar("select to_char(current_date, 'YYYYMMDD')").toString();
    QVERIFY(outNumber(c, 7).startsWith("HT" + today));
    c.exec("update tBillType set fCode = ' SO1 ' where fID = 1");  // blanks trimmed
    QCOMPARE(c.scalar("select fCode from tBillType where fID = 1").toString(), QStringLiteral("SO1"));
    QVERIFY(outNumber(c, 1).startsWith("SO1" + today));
    c.exec("update tBillType set fCode = 'XD' where fID = 1");

    // serials grow past four digits instead of being cut
    c.exec("select setval('seq_billout_23', 9998)");
    QCOMPARE(outNumber(c, 23), "WC" + today + "9999");
    QCOMPARE(outNumber(c, 23), "WC" + today + "10000");
    c.exec("update tBillType set fCode = 'WLCC' where fID = 23");
    c.exec("select setval('seq_billout_23', 99999998)");
    QCOMPARE(outNumber(c, 23), "WLCC" + today + "99999999");  // the longest: 20 characters
    c.exec("update tBillType set fCode = 'WC' where fID = 23");

    QCOMPARE(c.scalar("select count(*) from tBillType").toInt(), 25);
    QCOMPARE(errorOf([&] { inNumber(c, 26); }), QStringLiteral("单据类型 26 不存在！"));
    QCOMPARE(errorOf([&] { outNumber(c, 0); }), QStringLiteral("单据类型 0 不存在！"));
    QCOMPARE(errorOf([&] { c.exec("delete from tBillType where fID = 25"); }), QStringLiteral("单据类型不能删除！"));
}

void TestBillsSql::prefixChecks_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("error");
    QTest::newRow("four characters") << "销售订单" << "";
    QTest::newRow("empty") << "" << "单据编码不能为空，请重新输入！";
    QTest::newRow("blanks only") << "   " << "单据编码不能为空，请重新输入！";
    QTest::newRow("five characters") << "ABCDE" << "单据编码的最大长度为4位";
    QTest::newRow("percent") << "A%" << "单据编码不能含有空格、引号、% 或 _ ！";
    QTest::newRow("underscore") << "A_" << "单据编码不能含有空格、引号、% 或 _ ！";
    QTest::newRow("quote") << "A'" << "单据编码不能含有空格、引号、% 或 _ ！";
    QTest::newRow("inner blank") << "A B" << "单据编码不能含有空格、引号、% 或 _ ！";
}

void TestBillsSql::prefixChecks() {
    QFETCH(QString, prefix);
    QFETCH(QString, error);
    QCOMPARE(errorOf([&] { c().exec("update tBillType set fCode = :p where fID = 3", {{"p", prefix}}); }), error);
    c().exec("update tBillType set fCode = 'XT' where fID = 3");
}

void TestBillsSql::numbersAlreadyTakenAreSkipped() {
    // Rows written without the procedures (or an older number met by a changed prefix)
    // are stepped over instead of failing the save.
    Connection& c = this->c();
    const int nextSerial = c.scalar("select last_value + 1 from seq_billout_1").toInt();
    const QString clash = c.scalar("select 'XD' || to_char(current_date, 'YYYYMMDD') || lpad(:n::text, 4, '0')",
                                   {{"n", nextSerial}})
                              .toString();
    const int clashId = c.scalar("select last_value + 1 from seq_billin_1").toInt();
    c.exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) values (:id, :no, :cu, current_date)",
           {{"id", clashId}, {"no", clash}, {"cu", customer_}});
    QVERIFY(outNumber(c, 1) != clash);
    QVERIFY(inNumber(c, 1) != clashId);
}

// ---------------------------------------------------------------------------------
// Counteraction

void TestBillsSql::counteractMakesReversingBill() {
    Connection& c = this->c();
    const int original = newTestBill(true);
    const QString originalNo = c.scalar("select fNO from tTestBill where fID = :id", {{"id", original}}).toString();
    const Reversal r = counteract(c, kTestBillType, original, QStringLiteral("冲销人  "));
    QVERIFY(r.id > 0 && r.id != original);
    QVERIFY(r.no.startsWith("YC") && r.no != originalNo);

    QSqlQuery q = c.exec("select fNO, fDate = current_date, fMaker, fHandWorkNO, fStorageID, fRemarks, fSubmitFlag, "
                         "fSubmitUser, fCancelFlag, fCancelUser, fCancelNO, fBeCancel from tTestBill where fID = :id",
                         {{"id", r.id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), r.no);
    QVERIFY(q.value(1).toBool());
    QCOMPARE(q.value(2).toString(), QStringLiteral("冲销人"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("H-7"));  // the content is copied
    QCOMPARE(q.value(4).toInt(), 4);
    QCOMPARE(q.value(5).toString(), QStringLiteral("备注"));
    QCOMPARE(q.value(6).toInt(), 1);  // confirmed: its own confirmation carries the reversal
    QCOMPARE(q.value(7).toString(), QStringLiteral("冲销人"));
    QCOMPARE(q.value(8).toInt(), 1);
    QCOMPARE(q.value(9).toString(), QStringLiteral("冲销人"));
    QCOMPARE(q.value(10).toString(), originalNo);
    QCOMPARE(q.value(11).toInt(), 0);

    // lines in their order, quantities negated, the rest copied
    QCOMPARE(c.scalar("select string_agg(fResID || ':' || fQty || '@' || fPrePrice, ' ' order by fRowID) "
                      "from tTestBillSub where fID = :id",
                      {{"id", r.id}})
                 .toString(),
             QStringLiteral("%1:-10.00@2.50 %2:1.50@3.00").arg(product_).arg(product2_));
    // the original, stamped in the same call
    q = c.exec("select fCancelFlag, fCancelUser, fCancelNO, fBeCancel, fCancelDate = current_date, fSubmitUser "
               "from tTestBill where fID = :id",
               {{"id", original}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("冲销人"));
    QCOMPARE(q.value(2).toString(), r.no);
    QCOMPARE(q.value(3).toInt(), 1);
    QVERIFY(q.value(4).toBool());
    QCOMPARE(q.value(5).toString(), QStringLiteral("审核人"));
    // the family's reverse function ran before the reversing bill was confirmed
    QCOMPARE(count("select count(*) from tTestHook where fOriginal = :id and fReversingConfirmed = 0", original), 1);

    // The window then posts the same stamps itself (its own date and user): accepted.
    c.exec("update tTestBill set fCancelFlag = 1, fCancelDate = current_date + 1, fCancelUser = '窗口用户', "
           "fCancelNO = :no, fBeCancel = 1 where fID = :id",
           {{"no", r.no}, {"id", original}});
    // Both bills are final.
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fSubmitFlag = 0 where fID = :id", {{"id", original}}); }),
             QStringLiteral("已冲销的单据不能弃审！"));
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fCancelFlag = 0 where fID = :id", {{"id", r.id}}); }),
             QStringLiteral("已冲销的单据不能恢复！"));
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fCancelNO = 'X' where fID = :id", {{"id", original}}); }),
             QStringLiteral("冲销信息不能修改！"));
    QCOMPARE(errorOf([&] { c.exec("delete from tTestBill where fID = :id", {{"id", r.id}}); }),
             QStringLiteral("已审核的单据不能删除！"));
}

void TestBillsSql::counteractRefusals_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("error");
    QTest::newRow("twice") << "counteracted" << "该单据已被 %1 单冲销，不能重复冲销！";
    QTest::newRow("the reversing bill") << "reversing" << "该单据是冲销 %1 单的单据，不能再冲销！";
    QTest::newRow("unconfirmed") << "unconfirmed" << "未审核的单据不能冲销！";
    QTest::newRow("no such bill") << "missing" << "要冲销的单据不存在！";
    QTest::newRow("blank user") << "blank user" << "冲销人不能为空！";
    QTest::newRow("voided, not counteracted") << "sell order" << "该单据只能作废，不能冲销！";
    QTest::newRow("type without counteraction") << "stocktake" << "单据类型 9 不能冲销！";
    QTest::newRow("stamps set directly") << "direct" << "请用冲销功能冲销单据！";
}

void TestBillsSql::counteractRefusals() {
    QFETCH(QString, which);
    QFETCH(QString, error);
    Connection& c = this->c();
    int type = kTestBillType;
    int id = newTestBill(which != "unconfirmed");
    QString user = QStringLiteral("冲销人");
    if (which == "counteracted" || which == "reversing") {
        const Reversal r = counteract(c, type, id);
        error = error.arg(which == "counteracted"
                              ? r.no
                              : c.scalar("select fNO from tTestBill where fID = :id", {{"id", id}}).toString());
        if (which == "reversing") id = r.id;
    } else if (which == "missing") {
        id = -1;
    } else if (which == "blank user") {
        user = QStringLiteral("  ");
    } else if (which == "sell order") {
        type = 1;
        id = newOrder();
        setState("tSellOrder", id, Confirmed);
    } else if (which == "stocktake") {
        type = 9;
    }
    const int bills = count("select count(*) from tTestBill");
    if (which == "direct") {
        QCOMPARE(errorOf([&] {
                     c.exec("update tTestBill set fCancelFlag = 1, fCancelNO = 'X', fBeCancel = 1 where fID = :id",
                            {{"id", id}});
                 }),
                 error);
    } else {
        QCOMPARE(errorOf([&] { counteract(c, type, id, user); }), error);
    }
    QCOMPARE(count("select count(*) from tTestBill"), bills);
}

void TestBillsSql::counteractFailureLeavesNothing() {
    // The reversing bill and the original's stamps come and go together: a failure late
    // in the procedure (here the family's reverse function) leaves neither, also inside
    // the client's open transaction, and the procedure's permission to set counteract
    // stamps does not outlive it.
    Connection& c = this->c();
    const int original = newTestBill(true);
    const int bills = count("select count(*) from tTestBill");
    const int lines = count("select count(*) from tTestBillSub");
    c.exec("select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C', linefree => array['fDoneQty'], "
           "reversefn => 'fn_test_reverse_fail')");
    QCOMPARE(errorOf([&] { counteract(c, kTestBillType, original); }), QStringLiteral("反冲失败"));
    c.begin();
    QCOMPARE(errorOf([&] { counteract(c, kTestBillType, original); }), QStringLiteral("反冲失败"));
    QVERIFY(c.inTransaction());
    QCOMPARE(errorOf([&] {
                 c.exec("update tTestBill set fCancelFlag = 1 where fID = :id", {{"id", original}});
             }),
             QStringLiteral("请用冲销功能冲销单据！"));
    c.rollback();
    c.exec("select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C', linefree => array['fDoneQty'], "
           "reversefn => 'fn_test_reverse')");

    QCOMPARE(count("select count(*) from tTestBill"), bills);
    QCOMPARE(count("select count(*) from tTestBillSub"), lines);
    QCOMPARE(count("select fCancelFlag + fBeCancel + (fCancelNO is not null)::int from tTestBill where fID = :id",
                   original),
             0);

    // after a successful counteraction the permission is gone again
    c.begin();
    counteract(c, kTestBillType, original);
    const int other = newTestBill(true);
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fCancelFlag = 1 where fID = :id", {{"id", other}}); }),
             QStringLiteral("请用冲销功能冲销单据！"));
    c.commit();
}

void TestBillsSql::concurrentCounteractHappensOnce() {
    // Two clients counteract the same bill at once: the second waits for the first and
    // is then refused; exactly one reversing bill exists.
    const int original = newTestBill(true);
    auto first = connectTo(db_->name());
    first->begin();
    const Reversal r = counteract(*first, kTestBillType, original);

    QString secondError;
    std::thread second([&] {
        try {
            auto conn = connectTo(db_->name());
            secondError = errorOf([&] { counteract(*conn, kTestBillType, original); });
        } catch (const DbError& e) {
            secondError = QStringLiteral("connect: ") + e.message();
        }
    });
    QElapsedTimer waited;
    waited.start();
    while (count("select count(*) from pg_stat_activity where datname = current_database() and wait_event_type = 'Lock'") <
               1 &&
           waited.elapsed() < 10000)
        QThread::msleep(20);
    QVERIFY2(waited.elapsed() < 10000, "the second counteraction never waited for the first");
    first->commit();
    second.join();
    QCOMPARE(secondError, QStringLiteral("该单据已被 %1 单冲销，不能重复冲销！").arg(r.no));
    QCOMPARE(count("select count(*) from tTestBill where fCancelNO = (select fNO from tTestBill where fID = :id)",
                   original),
             1);
}

// ---------------------------------------------------------------------------------
// Guards, on sell orders

void TestBillsSql::billGuards_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");  // empty: allowed

    const QString header = QStringLiteral("update tSellOrder set %1 where fID = :id");
    const QString unconfirm = header.arg("fSubmitFlag = 0, fSubmitDate = current_date, fSubmitUser = '弃审人'");
    const QString voidIt = header.arg("fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '作废人'");
    const QString finish = header.arg("fFinishFlag = 1, fFinishDate = current_date, fFinishUser = '结单人'");
    const QString confirm = header.arg("fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人'");
    const QString editHeader = header.arg("fRemarks = '改了', fShipDate = fShipDate + 1");
    const QString addLine = QStringLiteral("insert into tSellOrderSub (fID, fResID, fQty) values (:id, :p, 1)");
    const QString editLine = QStringLiteral("update tSellOrderSub set fQty = fQty + 1 where fID = :id");
    const QString moveLine =
        QStringLiteral("update tSellOrderSub set fID = (select max(fID) from tSellOrder where fSubmitFlag = 0) "
                       "where fID = :id");
    const QString deleteLine = QStringLiteral("delete from tSellOrderSub where fID = :id");
    const QString deliver = QStringLiteral("update tSellOrderSub set fOutQty = fOutQty + 2, fBackQty = 1 where fID = :id");
    const QString deleteBill = QStringLiteral("delete from tSellOrder where fID = :id");

    QTest::newRow("unconfirmed: edit header") << int(Unconfirmed) << editHeader << "";
    QTest::newRow("unconfirmed: add line") << int(Unconfirmed) << addLine << "";
    QTest::newRow("unconfirmed: edit line") << int(Unconfirmed) << editLine << "";
    QTest::newRow("unconfirmed: delete line") << int(Unconfirmed) << deleteLine << "";
    QTest::newRow("unconfirmed: confirm") << int(Unconfirmed) << confirm << "";
    QTest::newRow("unconfirmed: delete") << int(Unconfirmed) << deleteBill << "";
    QTest::newRow("unconfirmed: void") << int(Unconfirmed) << voidIt << "未审核的单据不能作废！";
    QTest::newRow("unconfirmed: finish") << int(Unconfirmed) << finish << "未审核的单据不能结单！";
    QTest::newRow("insert confirmed")
        << int(Unconfirmed)
        << "insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag) "
           "values (:id + 1000000, 'X' || :id, :cu, current_date, 1)"
        << "新单据须先保存为未审核单据，再审核！";

    QTest::newRow("confirmed: edit header") << int(Confirmed) << editHeader << "已审核的单据不能修改！";
    QTest::newRow("confirmed: change number") << int(Confirmed) << header.arg("fNO = fNO || 'X'")
                                              << "已审核的单据不能修改！";
    QTest::newRow("confirmed: change key") << int(Confirmed) << header.arg("fID = fID + 1000000")
                                           << "单据内码不能修改！";
    QTest::newRow("confirmed: delete") << int(Confirmed) << deleteBill << "已审核的单据不能删除！";
    QTest::newRow("confirmed: add line") << int(Confirmed) << addLine << "已审核的单据不能增加明细！";
    QTest::newRow("confirmed: edit line") << int(Confirmed) << editLine << "已审核的单据不能修改明细！";
    QTest::newRow("confirmed: edit price") << int(Confirmed)
                                           << "update tSellOrderSub set fUnitPrice = 0 where fID = :id"
                                           << "已审核的单据不能修改明细！";
    QTest::newRow("confirmed: move line away") << int(Confirmed) << moveLine << "已审核的单据不能修改明细！";
    QTest::newRow("confirmed: delete line") << int(Confirmed) << deleteLine << "已审核的单据不能删除明细！";
    QTest::newRow("confirmed: quantities the database keeps") << int(Confirmed) << deliver << "";
    QTest::newRow("confirmed: unconfirm") << int(Confirmed) << unconfirm << "";
    QTest::newRow("confirmed: unconfirm and edit")
        << int(Confirmed) << header.arg("fSubmitFlag = 0, fRemarks = '顺便改'") << "已审核的单据不能修改！";
    QTest::newRow("confirmed: confirm again") << int(Confirmed) << confirm << "";
    QTest::newRow("confirmed: void") << int(Confirmed) << voidIt << "";
    QTest::newRow("confirmed: finish") << int(Confirmed) << finish << "";

    QTest::newRow("voided: unconfirm") << int(Voided) << unconfirm << "已作废的单据不能弃审！";
    QTest::newRow("voided: restore") << int(Voided) << header.arg("fCancelFlag = 0") << "已作废的单据不能恢复！";
    QTest::newRow("voided: finish") << int(Voided) << finish << "已作废的单据不能结单！";
    QTest::newRow("voided: delete") << int(Voided) << deleteBill << "已审核的单据不能删除！";
    QTest::newRow("finished: unconfirm") << int(Finished) << unconfirm << "已结单的单据不能弃审！";
    QTest::newRow("finished: restore") << int(Finished) << header.arg("fFinishFlag = 0") << "已结单的单据不能恢复！";
    QTest::newRow("finished: void") << int(Finished) << voidIt << "已结单的单据不能作废！";
    QTest::newRow("finished: deliveries") << int(Finished) << deliver << "";
}

void TestBillsSql::billGuards() {
    QFETCH(int, state);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    newOrder();  // an unconfirmed neighbour to move lines to
    const int id = newOrder();
    setState("tSellOrder", id, State(state));
    QCOMPARE(errorOf([&] { c().exec(sql, {{"id", id}, {"p", product_}, {"cu", customer_}}); }), error);
}

void TestBillsSql::deletingBillDeletesLines() {
    const int order = newOrder();
    QCOMPARE(count("select count(*) from tSellOrderSub where fID = :id", order), 2);
    c().exec("delete from tSellOrder where fID = :id", {{"id", order}});
    QCOMPARE(count("select count(*) from tSellOrderSub where fID = :id", order), 0);

    const int contract = newContract(false);
    c().exec("delete from tContract where fID = :id", {{"id", contract}});
    QCOMPARE(count("select count(*) from tContractSub where fID = :id", contract), 0);

    const int bill = newTestBill(false);
    c().exec("delete from tTestBill where fID = :id", {{"id", bill}});
    QCOMPARE(count("select count(*) from tTestBillSub where fID = :id", bill), 0);
}

void TestBillsSql::orderInUseIsKept() {
    // tTestDelivery stands for the delivery bills: plugged in with fn_bill_register_use,
    // counting while not voided, and calling fn_sellorder_check_working on insert.
    Connection& c = this->c();
    const int order = newOrder();
    QCOMPARE(errorOf([&] { c.exec("select fn_sellorder_check_working(:id)", {{"id", order}}); }),
             QStringLiteral("销售订单 %1 未审核、已作废或已结单！")
                 .arg(c.scalar("select fNO from tSellOrder where fID = :id", {{"id", order}}).toString()));
    QCOMPARE(errorOf([&] { c.exec("select fn_sellorder_check_working(-5)"); }), QStringLiteral("销售订单不存在！"));
    setState("tSellOrder", order, Confirmed);
    c.exec("select fn_sellorder_check_working(:id)", {{"id", order}});
    c.exec("insert into tTestDelivery (fNO, fSOID) values ('XC0001', :id)", {{"id", order}});

    const QString unconfirm = QStringLiteral("update tSellOrder set fSubmitFlag = 0 where fID = :id");
    const QString voidIt = QStringLiteral("update tSellOrder set fCancelFlag = 1 where fID = :id");
    QCOMPARE(errorOf([&] { c.exec(unconfirm, {{"id", order}}); }),
             QStringLiteral("该单据已被销售出仓单 XC0001使用，不能弃审！"));
    QCOMPARE(errorOf([&] { c.exec(voidIt, {{"id", order}}); }), QStringLiteral("该单据已被销售出仓单 XC0001使用，不能作废！"));

    // a voided delivery no longer holds the order, but the order cannot go while it exists
    c.exec("update tTestDelivery set fCancelFlag = 1 where fSOID = :id", {{"id", order}});
    c.exec(unconfirm, {{"id", order}});
    QCOMPARE(errorOf([&] { c.exec("delete from tSellOrder where fID = :id", {{"id", order}}); }),
             QStringLiteral("该单据已被销售出仓单 XC0001使用，不能删除！"));

    // Finishing an order in use is its normal end.
    const int second = newOrder();
    setState("tSellOrder", second, Confirmed);
    c.exec("insert into tTestDelivery (fNO, fSOID) values ('XC0002', :id)", {{"id", second}});
    setState("tSellOrder", second, Finished);

    // A bill that is coming to refer to an order holds it until its transaction ends.
    const int third = newOrder();
    setState("tSellOrder", third, Confirmed);
    auto delivery = connectTo(db_->name());
    delivery->begin();
    delivery->exec("select fn_sellorder_check_working(:id)", {{"id", third}});
    auto other = connectTo(db_->name());
    other->exec("set lock_timeout = '300ms'");
    QVERIFY(errorOf([&] { other->exec(unconfirm, {{"id", third}}); }).contains("lock timeout"));
    delivery->rollback();
    other->exec(unconfirm, {{"id", third}});
}

void TestBillsSql::workingOrders() {
    Connection& c = this->c();
    c.exec("delete from tTestDelivery");
    c.exec("update tSellOrder set fFinishFlag = 1 where fSubmitFlag = 1 and fCancelFlag = 0 and fFinishFlag = 0");
    QList<int> orders;
    for (State s : {Unconfirmed, Confirmed, Voided, Finished, Confirmed}) {
        orders << newOrder();
        setState("tSellOrder", orders.last(), s);
    }
    QSqlQuery q = c.exec("Select fID,fNO,fCustomerID from vSOWorking order by fID");
    QList<int> working;
    while (q.next()) {
        working << q.value(0).toInt();
        QCOMPARE(q.value(2).toInt(), customer_);
    }
    QCOMPARE(working, (QList<int>{orders[1], orders[4]}));
    // what the produce-order import shows of them
    q = c.exec("Select * from vSOWorking where fID = :id", {{"id", orders[1]}});
    QVERIFY(q.next());
    QCOMPARE(q.value("fSubmitUser").toString(), QStringLiteral("审核人"));
    QVERIFY(q.value("fShipDate").toDate().isValid());
}

// ---------------------------------------------------------------------------------
// Contracts

void TestBillsSql::contractOrderFlag() {
    Connection& c = this->c();
    const QString importList = QStringLiteral(
        "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fDeliveryDate,a.fBalanceMethod,a.fEarnest,"
        "a.fDeliveryMethod from tContract a,tCustomer b Where a.fSubmitFlag=1 and fCancelFlag=0   and a.fOrderFlag=0"
        "   and a.fCustomerID = b.fID Order by fNO desc");
    auto offered = [&](int id) {
        QSqlQuery q = c.exec(importList);
        while (q.next())
            if (q.value(0).toInt() == id) return true;
        return false;
    };
    const int contract = newContract(true);
    const QString no = c.scalar("select fNO from tContract where fID = :id", {{"id", contract}}).toString();
    QVERIFY(offered(contract));

    // the order carries the contract's number (as the import copies it); blanks around it do not matter
    const int order = newOrder(" " + no + " ");
    QCOMPARE(count("select fContractID from tSellOrder where fID = :id", order), contract);
    QVERIFY(!offered(contract));
    QCOMPARE(count("select fOrderFlag from tContract where fID = :id", contract), 1);

    // a confirmed, ordered contract can still be un-confirmed and confirmed, but not edited
    c.exec("update tContract set fSubmitFlag = 0, fSubmitUser = '弃审人' where fID = :id", {{"id", contract}});
    setState("tContract", contract, Confirmed);
    QCOMPARE(errorOf([&] { c.exec("update tContract set fQuality = '改了' where fID = :id", {{"id", contract}}); }),
             QStringLiteral("已审核的单据不能修改！"));

    // voiding the order frees the contract; a second order takes it again; deleting it frees it
    setState("tSellOrder", order, Voided);
    QVERIFY(offered(contract));
    const int second = newOrder(no);
    QVERIFY(!offered(contract));
    c.exec("update tSellOrder set fContractNO = 'other' where fID = :id", {{"id", second}});
    QCOMPARE(count("select coalesce(fContractID, 0) from tSellOrder where fID = :id", second), 0);
    QVERIFY(offered(contract));
    c.exec("update tSellOrder set fContractNO = :no where fID = :id", {{"no", no}, {"id", second}});
    QVERIFY(!offered(contract));
    c.exec("delete from tSellOrder where fID = :id", {{"id", second}});
    QVERIFY(offered(contract));

    // a voided contract is final; an unconfirmed one goes, its orders keep only the number
    setState("tContract", contract, Voided);
    QVERIFY(!offered(contract));
    QCOMPARE(errorOf([&] { c.exec("update tContract set fSubmitFlag = 0 where fID = :id", {{"id", contract}}); }),
             QStringLiteral("已作废的单据不能弃审！"));
    const int draft = newContract(false);
    const QString draftNo = c.scalar("select fNO from tContract where fID = :id", {{"id", draft}}).toString();
    const int third = newOrder(draftNo);
    setState("tSellOrder", third, Confirmed);
    QCOMPARE(count("select fContractID from tSellOrder where fID = :id", third), draft);
    c.exec("delete from tContract where fID = :id", {{"id", draft}});
    QCOMPARE(count("select coalesce(fContractID, 0) from tSellOrder where fID = :id", third), 0);
    QCOMPARE(c.scalar("select fContractNO from tSellOrder where fID = :id", {{"id", third}}).toString(), draftNo);
}

void TestBillsSql::masterDataInUse() {
    // Customers and products named on orders and contracts stay, with the catalogues' message.
    const QRegularExpression used(QStringLiteral("^(客户“C001”|存货“P001”)已被(销售订单|合同)使用，不能删除！$"));
    const QString customer = errorOf([&] { c().exec("delete from tCustomer where fCode = 'C001'"); });
    QVERIFY2(used.match(customer).hasMatch(), qPrintable(customer));
    const QString product = errorOf([&] { c().exec("delete from tProduct where fCode = 'P001'"); });
    QVERIFY2(used.match(product).hasMatch(), qPrintable(product));
}

// ---------------------------------------------------------------------------------
// The SQL texts the sales windows run, as they run them.

void TestBillsSql::windowSql_data() {
    QTest::addColumn<QString>("sql");
    const QString when = QStringLiteral(">='2000-01-01' and %1<='2099-12-31'");
    auto range = [&](const char* f) { return QStringLiteral(" and %1").arg(f) + when.arg(f); };
    QTest::newRow("order window") << "select * from tsellorder where fSubmitFlag=0";
    QTest::newRow("order confirm window") << "select * from tsellorder where fSubmitFlag=0 and fFinishFlag=0";
    QTest::newRow("order void window") << "select * from tsellorder where fSubmitFlag=1  and fFinishFlag=0 and fCancelFlag=0";
    QTest::newRow("order query window") << "select * from tsellorder where fSubmitFlag<>0";
    QTest::newRow("order search") << "select * from tSellorder Where fSubmitFlag=0 and fNO like 'XD%' and fContractID=1"
                                     " and fCustomerID=1" +
                                         range("fShipDate") + range("fDate") + range("fSubmitDate") +
                                         " and fMaker='张三' and fSubmitUser='李四'";
    QTest::newRow("order lines") << "select * from tSellordersub where fID =:fID";
    QTest::newRow("order customers") << "select fID,fCode,fName,fTel,fAddress,fRelation from tcustomer";
    QTest::newRow("order products") << "select fID,fCode,fName,fSpec,fcolor,fUnitsName from vProduct";
    QTest::newRow("salespeople") << "select fID,fCode,fName from vSeller";
    QTest::newRow("search contracts") << "Select fID,fNO from tContract";
    QTest::newRow("contract import lines") << "select * from tContractsub where fid=:fid";
    QTest::newRow("contract import products") << "Select fID,fCode,fName,fColor,fSpec From vproduct";
    QTest::newRow("contract window") << "select * from tContract where fSubmitFlag=0";
    QTest::newRow("contract query window") << "select * from tContract where fSubmitFlag<>0";
    QTest::newRow("contract search") << "select * from tContract Where fSubmitFlag=0 and fNO='HT1' and fCustomerID=1" +
                                            range("fDate") + range("fDeliveryDate") +
                                            " and fEarnest='30' and fBalanceMethod='月结'";
    QTest::newRow("contract lines") << "select * from tContractSub where fID=:fID";
    QTest::newRow("contract customers") << "Select fID,fCode,fFullName as fName,faddress,ftel,ffax from tCustomer Order by fCode";
    QTest::newRow("contract products") << "select fID,fCode,fName,fColor,fSpec,fUnitsName from vProduct order by fCode";
    QTest::newRow("delivery order list") << "Select fID,fNO,fCustomerID from vSOWorking";
    QTest::newRow("delivery order products")
        << "select a.fID,a.fCode,a.fName,a.fSpec,a.fcolor,a.fPrePrice,b.fQty,b.fUnitPrice from vProduct a,tSellOrderSub b "
           "where b.fID=:fSOID   and a.fID=b.fResID";
    QTest::newRow("delivery import") << "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fShipDate "
                                        "from tSellOrder a,tCustomer b Where a.fSubmitFlag=1 and a.fCancelFlag=0 and "
                                        "a.fFinishFlag=0   and a.fCustomerID = b.fID Order by fNO desc";
    QTest::newRow("delivery import lines") << "select * from tSellOrdersub where fid=:fid";
    QTest::newRow("produce order import") << "Select * from vSOWorking";
    QTest::newRow("produce order lines")
        << "select a.fID,a.fCode,a.fName,a.fSpec,a.fcolor,a.fUnitsName,b.fQty from tProduct a,tSellorderSub b "
           "where a.fID=b.fresID and b.fID=:fSOID";
    QTest::newRow("bill number scheme") << "select * from tBillType";
}

void TestBillsSql::windowSql() {
    QFETCH(QString, sql);
    c().exec(sql, {{"fid", 1}, {"fSOID", 1}});
}

QTEST_MAIN(TestBillsSql)
#include "tst_bills_sql.moc"
