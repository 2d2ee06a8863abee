// The database side of bills: numbering, the guards all bills share, counteraction,
// postings on flag transitions, lines that execute other bills' lines, sell orders
// (with a referring table plugged in as later bills will) and contracts.
#include <QElapsedTimer>
#include <QMap>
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
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;

namespace {

using test::errorOf;

// Each concurrent client in these tests gets its own session from here, separate from the
// fixture's shared connection. A transaction or lock held on one is then seen by the others as
// another session's work. The cluster parameters come from the test support and the database name
// from the fixture.
std::unique_ptr<Connection> connectTo(const QString& database) {
    auto c = std::make_unique<Connection>();
    c->setParams(test::clusterParams());
    c->setDatabase(database);
    c->open();
    return c;
}

// The calls as the bill windows make them.
int inNumber(Connection& c, int billType) {
    // Calls pGetInNumber the way a bill window does: a return-value slot, the bill type as input
    // and @InNumber as output. The internal ID is read back from the output parameter. A null
    // output reads as 0 through QVariant::toInt.
    ProcCall p(c, QStringLiteral("pGetInNumber"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillType", QMetaType::Int, ProcCall::In, billType)
        .param("@InNumber", QMetaType::Int, ProcCall::Out);
    p.exec();
    return p.value("@InNumber").toInt();
}

// Same call shape as inNumber, but for the visible number in @OutNumber. It is trimmed so that
// comparisons with fNO values and the startsWith prefix checks are not thrown off by padding
// around the text.
QString outNumber(Connection& c, int billType) {
    ProcCall p(c, QStringLiteral("pGetOutNumber"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillType", QMetaType::Int, ProcCall::In, billType)
        .param("@OutNumber", QMetaType::QString, ProcCall::Out);
    p.exec();
    return p.value("@OutNumber").toString().trimmed();
}

// The reversing bill that pCounteractBill reports: its internal ID and its visible number.
// Default-constructed it means no reversal yet, with id 0.
struct Reversal {
    int id = 0;
    QString no;
};

// Wraps pCounteractBill with the type, the bill to counteract and the cancelling user, and returns
// the reversing bill's ID and trimmed number. The default user is what most tests pass. Some tests
// pass a user with trailing blanks to see the database trim it, and one passes blanks only to see
// the refusal.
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

// The states setState can bring a bill to. Every state after Unconfirmed passes through
// confirmation first. The data tables carry them as int and the tests cast them back with
// State(state).
enum State { Unconfirmed, Confirmed, Voided, Finished };

// This one constant serves both the numbering calls and the counteraction calls. It must stay
// equal to the type passed to fn_bill_register for tTestBill in initTestCase.
const int kTestBillType = 8;  // the counteracted fixture bill below borrows the stock-transfer type

}  // namespace

// QTest runs the private slots in declaration order against one fixture database built once in
// initTestCase, and nothing is reset between them. Tests therefore create fresh bills and compare
// counts before and after, rather than assuming empty tables. The ones that change shared settings
// (prefixes, registrations, session variables) put them back before returning.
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
    void startedBillGuards_data();
    void startedBillGuards();
    void deletingBillDeletesLines();
    void orderInUseIsKept();
    void workingOrders();
    void contractOrderFlag();
    void masterDataInUse();
    void postingsFollowTransitions_data();
    void postingsFollowTransitions();
    void refusedPostingRollsBack_data();
    void refusedPostingRollsBack();
    void linesTakeWhatIsLeft_data();
    void linesTakeWhatIsLeft();
    void concurrentTakingWaitsForSourceLine_data();
    void concurrentTakingWaitsForSourceLine();
    void manyClientsNeverTakeMoreThanTheLine();
    void sourceInUseByLines();
    void registrationChecks_data();
    void registrationChecks();

    void windowSql_data();
    void windowSql();

private:
    // The fixture's own connection. It is only valid between initTestCase, which creates db_, and
    // cleanupTestCase, which deletes it.
    Connection& c() { return db_->connection(); }
    int newOrder(const QString& contractNo = {});
    int newTestBill(bool confirm);
    int newContract(bool confirm);
    void setState(const QString& table, int id, State state);
    int newSourceOrder(const QList<double>& qtys, Connection* conn = nullptr);
    QList<int> orderLines(int order);
    int newOut(const QList<QPair<int, double>>& lines, int kind = 0, Connection* conn = nullptr);
    void setFlag(Connection& c, const QString& table, int id, const QString& action);
    int counteractOut(Connection& c, int id);
    QString doneOf(int order);
    QString orderNo(int order);
    // Runs a one-value query with :id bound to the given ID and returns the first column as int. A
    // NULL result therefore counts as 0, which several checks rely on through coalesce or plain
    // NULL comparisons.
    int count(const QString& sql, int id = 0) { return c().scalar(sql, {{"id", id}}).toInt(); }

    // Owned here: created in initTestCase and deleted in cleanupTestCase.
    TestDatabase* db_ = nullptr;
    // IDs of the master rows made in initTestCase. Every order and source bill puts product_ on
    // its first line and product2_ on its later lines, and every order and contract names
    // customer_.
    int customer_ = 0;
    int product_ = 0;
    int product2_ = 0;
};

// Builds the master rows and then plugs the fixture bill families into the database.
// fn_bill_register ties a table and its line tables to a bill type with a counteract ('C') or void
// ('V') kind. linefree names line columns the database may still change after confirmation, and
// reversefn names a hook run during counteraction. fn_bill_register_use makes a referring table
// hold tSellOrder, fn_bill_register_line_source lets lines take from another bill's lines against
// a limit, and fn_bill_register_posting adds a function called on each flag transition.
void TestBillsSql::initTestCase() {
    db_ = new TestDatabase(TestDatabase::Account);
    Connection& c = this->c();
    // The unit is inserted before the products, which name it by its text in fUnitsName.
    c.exec("insert into tUnits (fName) values ('件')");
    // "returning fID" lets scalar hand back the generated key of the product type, which both
    // products then reference.
    const int type = c.scalar("insert into tProductType (fCode, fName) values ('01', '服装') returning fID").toInt();
    // The first product carries colour, spec and a preset price that the window queries read. The
    // second leaves them empty so those queries also meet NULLs.
    product_ = c.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec, fPrePrice) "
                        "values ('P001', '男式衬衫', :t, '件', '白', 'L', 20) returning fID",
                        {{"t", type}})
                   .toInt();
    product2_ = c.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                         "values ('P002', '女式长裙', :t, '件') returning fID",
                         {{"t", type}})
                    .toInt();
    // The customer is given every contact column that the order and contract windows select, so
    // those texts run against real values.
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

        -- a header-only bill that production starts and completes
        create table tTestStart (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fRemarks varchar(50),
          fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
          fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
          fBeginFlag smallint not null default 0, fBeginDate date,
          fEndFlag smallint not null default 0, fEndDate date);
        select fn_bill_register(13, 'tTestStart', '{}', 'V');

        create table tTestDelivery (
          fID integer generated always as identity primary key, fNO varchar(20),
          fSOID integer not null references tSellOrder (fID), fCancelFlag smallint not null default 0);
        select fn_bill_register_use('tSellOrder', 'tTestDelivery', 'fSOID', '销售出仓单', 'fCancelFlag = 0');
    )");

    // Postings and line sources: an order-like source bill (voided, finished) whose lines
    // an executing bill (counteracted) takes from, each registered under a borrowed
    // bill type; the executing table is shared by two bill types told apart by fKind.
    // Posting z is declared before posting a; a refuses the transition named in
    // tessor.test_refuse.
    db_->run(R"(
        create table tTestOrder (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
          fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
          fFinishFlag smallint not null default 0, fFinishDate date, fFinishUser varchar(20));
        create table tTestOrderSub (
          fSubID integer generated always as identity primary key,
          fID integer not null references tTestOrder (fID) on delete cascade,
          fResID integer not null references tProduct (fID), fQty numeric(10,2),
          fDoneQty numeric(10,2) not null default 0);
        select fn_bill_register(4, 'tTestOrder', array['tTestOrderSub'], 'V', linefree => array['fDoneQty']);

        create table tTestOut (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fKind smallint not null default 0,
          fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
          fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
          fCancelNO varchar(20), fBeCancel smallint not null default 0);
        create table tTestOutSub (
          fRowID integer generated always as identity primary key,
          fID integer not null references tTestOut (fID) on delete cascade,
          fOrderSubID integer references tTestOrderSub (fSubID), fQty numeric(10,2));
        select fn_bill_register(5, 'tTestOut', array['tTestOutSub'], 'C', typewhere => 'fKind = 0');
        select fn_bill_register(6, 'tTestOut', array['tTestOutSub'], 'C', typewhere => 'fKind = 1');
        select fn_bill_register_line_source('tTestOutSub', 'fOrderSubID', 'tTestOrderSub',
                                            donecolumn => 'fDoneQty', limitcolumn => 'fQty', caption => '测试出仓单');

        create table tTestPostLog (
          fSeq integer generated always as identity primary key, fPosting text, fBillType integer,
          fBillID integer, fTransition text);
        create function fn_test_post_z(billtype integer, id integer, transition text) returns void
          language sql as $$
            insert into tTestPostLog (fPosting, fBillType, fBillID, fTransition) values ('z', billtype, id, transition) $$;
        create function fn_test_post_a(billtype integer, id integer, transition text) returns void
          language plpgsql as $$
          begin
            insert into tTestPostLog (fPosting, fBillType, fBillID, fTransition) values ('a', billtype, id, transition);
            if transition = current_setting('tessor.test_refuse', true) then
              raise exception '过账失败：%', transition;
            end if;
          end $$;
        select fn_bill_register_posting('tTestOut', 'fn_test_post_z');
        select fn_bill_register_posting('tTestOut', 'fn_test_post_a');
        select fn_bill_register_posting('tTestOut', 'fn_test_post_z');  -- again: keeps its place
        select fn_bill_register_posting('tTestOrder', 'fn_test_post_z');
    )");
}

// Deleting the fixture ends the shared connection that every c() call used.
void TestBillsSql::cleanupTestCase() { delete db_; }

// Draws ID and number for bill type 1 as the order window does, then saves an unconfirmed order
// shipping in 30 days with two lines: 10 of product_ at 5.5 and 3 of product2_ at 2. billGuards
// and deletingBillDeletesLines count on there being two lines.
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

// A contract numbered under bill type 7, whose visible numbers start with HT as
// numberFormatFollowsPrefix checks. It has one line of 100 of product_. Confirmed contracts appear
// in the order window's import list that contractOrderFlag queries.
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
    // An Unconfirmed bill is left exactly as saved. Voided and Finished first confirm in one
    // update and then set their own flag in a second update, because the guards refuse voiding or
    // finishing an unconfirmed bill. The table name is spliced into the SQL, so only the fixed
    // table names of these tests are passed.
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
    // Four clients with 150 draws each give 600 visible numbers and 600 internal IDs, all of which
    // must differ.
    const int each = 150;
    std::vector<QStringList> numbers(clients);
    std::vector<QList<int>> ids(clients);
    std::vector<QString> errors(clients);
    // A spin barrier: each thread connects, counts itself in and yields until all four have
    // connected, so the drawing overlaps as much as possible instead of running one client after
    // another.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        // t is captured by value and the result vectors by reference. Each thread writes only its
        // own slot, so the vectors are sized up front and never grow while the threads run.
        threads.emplace_back([&, t] {
            try {
                auto conn = connectTo(db_->name());
                ++ready;
                while (ready.load() < clients) std::this_thread::yield();
                for (int i = 0; i < each; ++i) {
                    numbers[size_t(t)] << outNumber(*conn, 1);
                    // The ID type alternates by the parity of i + t. For t = 0 the draws go 11,
                    // 10, 11, and so on; for t = 1 they go 10, 11, and so on. The two types are
                    // drawn interleaved from every client at once, and their IDs must still never
                    // collide.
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
    // The XD prefix, an eight-digit date and four to eight serial digits. Eight serial digits with
    // a four-character prefix reach 20 characters, which is the width of fNO.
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
    // The sets drop duplicates, so sizes equal to clients * each mean that no two draws returned
    // the same value.
    QCOMPARE(allNumbers.size(), clients * each);
    QCOMPARE(allIds.size(), clients * each);
}

void TestBillsSql::drawingNeverWaitsForOpenTransactions() {
    // A client whose save is still open must not hold up anyone else's numbering, and
    // its rollback must not hand its numbers out again (gaps are allowed).
    auto first = connectTo(db_->name());
    // The first client opens a transaction and draws both kinds of number, then keeps the
    // transaction open while the second client draws.
    first->begin();
    const QString held = outNumber(*first, 1);
    const int heldId = inNumber(*first, 1);

    auto second = connectTo(db_->name());
    // If drawing waited on the first client's open transaction, this timeout would turn the hang
    // into an error after three seconds instead of stalling the whole run.
    second->exec("set statement_timeout = '3s'");
    const QString other = outNumber(*second, 1);
    const int otherId = inNumber(*second, 1);
    QVERIFY(other != held);
    QVERIFY(otherId != heldId);

    // After the rollback, the numbers the first client held are not handed out again. The next
    // visible number differs from both earlier ones, and the next ID is higher than the
    // rolled-back one, so numbering only moves forward and gaps stay gaps.
    first->rollback();
    const QString after = outNumber(*second, 1);
    QVERIFY(after != held && after != other);
    QVERIFY(inNumber(*second, 1) > heldId);
}

void TestBillsSql::numberFormatFollowsPrefix() {
    Connection& c = this->c();
    // The date is taken from the database, so it agrees with the date the procedure puts into
    // numbers even if the client clock differs.
    const QString today = c.scalar("select to_char(current_date, 'YYYYMMDD')").toString();
    QVERIFY(outNumber(c, 7).startsWith("HT" + today));
    // The new code is written padded with blanks. Reading it back shows the database stored it
    // trimmed, and the next number starts with the trimmed code.
    c.exec("update tBillType set fCode = ' SO1 ' where fID = 1");  // blanks trimmed
    QCOMPARE(c.scalar("select fCode from tBillType where fID = 1").toString(), QStringLiteral("SO1"));
    QVERIFY(outNumber(c, 1).startsWith("SO1" + today));
    // Type 1's code is put back to XD because later tests, numbersAlreadyTakenAreSkipped among
    // them, build their expected numbers with that prefix.
    c.exec("update tBillType set fCode = 'XD' where fID = 1");

    // serials grow past four digits instead of being cut
    c.exec("select setval('seq_billout_23', 9998)");
    QCOMPARE(outNumber(c, 23), "WC" + today + "9999");
    QCOMPARE(outNumber(c, 23), "WC" + today + "10000");
    c.exec("update tBillType set fCode = 'WLCC' where fID = 23");
    // With a four-character code and the serial at 99999999, the number is 4 + 8 + 8 = 20
    // characters, exactly what fNO holds. Both the code and the sequence are restored after this.
    c.exec("select setval('seq_billout_23', 99999998)");
    QCOMPARE(outNumber(c, 23), "WLCC" + today + "99999999");  // the longest: 20 characters
    c.exec("update tBillType set fCode = 'WC' where fID = 23");

    // The table holds 25 bill types. A type just past that (26) and type 0 are both refused by the
    // numbering procedures, and deleting any type is refused outright.
    QCOMPARE(c.scalar("select count(*) from tBillType").toInt(), 25);
    QCOMPARE(errorOf([&] { inNumber(c, 26); }), QStringLiteral("单据类型 26 不存在！"));
    QCOMPARE(errorOf([&] { outNumber(c, 0); }), QStringLiteral("单据类型 0 不存在！"));
    QCOMPARE(errorOf([&] { c.exec("delete from tBillType where fID = 25"); }), QStringLiteral("单据类型不能删除！"));
}

// An empty error means the code is accepted. Four Chinese characters pass while five Latin letters
// fail, so the length limit counts characters. Blank-only input counts as empty.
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
    // errorOf yields an empty string when the statement succeeds, which is what the accepting row
    // expects. Type 3's code is written back afterwards, so an accepted prefix does not stay for
    // later rows and tests.
    QCOMPARE(errorOf([&] { c().exec("update tBillType set fCode = :p where fID = 3", {{"p", prefix}}); }), error);
    c().exec("update tBillType set fCode = 'XT' where fID = 3");
}

void TestBillsSql::numbersAlreadyTakenAreSkipped() {
    // Rows written without the procedures (or an older number met by a changed prefix)
    // are stepped over instead of failing the save.
    Connection& c = this->c();
    // last_value + 1 is the serial the next draw will try when the sequence steps by one. The
    // clash is built from that serial in the same format: XD, today's date and the serial padded
    // to four digits.
    const int nextSerial = c.scalar("select last_value + 1 from seq_billout_1").toInt();
    const QString clash = c.scalar("select 'XD' || to_char(current_date, 'YYYYMMDD') || lpad(:n::text, 4, '0')",
                                   {{"n", nextSerial}})
                              .toString();
    const int clashId = c.scalar("select last_value + 1 from seq_billin_1").toInt();
    // An order is written directly, bypassing the procedures, so that it already holds both the
    // next visible number and the next internal ID.
    c.exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) values (:id, :no, :cu, current_date)",
           {{"id", clashId}, {"no", clash}, {"cu", customer_}});
    // Both procedures must step past the occupied values rather than return them and let the save
    // fail on the unique number or the key.
    QVERIFY(outNumber(c, 1) != clash);
    QVERIFY(inNumber(c, 1) != clashId);
}

// ---------------------------------------------------------------------------------
// Counteraction

void TestBillsSql::counteractMakesReversingBill() {
    Connection& c = this->c();
    const int original = newTestBill(true);
    const QString originalNo = c.scalar("select fNO from tTestBill where fID = :id", {{"id", original}}).toString();
    // The user is passed with trailing blanks; every place it lands below is compared against the
    // trimmed text.
    const Reversal r = counteract(c, kTestBillType, original, QStringLiteral("冲销人  "));
    QVERIFY(r.id > 0 && r.id != original);
    // The reversing bill gets an ID and number of its own, and its number starts with YC whatever
    // the original's prefix is.
    QVERIFY(r.no.startsWith("YC") && r.no != originalNo);

    // fDate = current_date is selected as a boolean, so it shows that the reversing bill is dated
    // today even though the original is three days old.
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
    // The two bills point at each other's numbers. The reversing bill's fCancelNO holds the
    // original's number with fBeCancel 0, while the original's holds the reversing number with
    // fBeCancel 1.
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
    // The stamps leave the original's confirmation alone: its submit user is still the one
    // setState wrote.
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
    // The reversing bill is itself stamped as cancelled (column 8 above), so clearing its
    // fCancelFlag counts as restoring a counteracted bill and is refused.
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fCancelFlag = 0 where fID = :id", {{"id", r.id}}); }),
             QStringLiteral("已冲销的单据不能恢复！"));
    QCOMPARE(errorOf([&] { c.exec("update tTestBill set fCancelNO = 'X' where fID = :id", {{"id", original}}); }),
             QStringLiteral("冲销信息不能修改！"));
    // The reversing bill is confirmed, so deleting it meets the general rule for confirmed bills.
    QCOMPARE(errorOf([&] { c.exec("delete from tTestBill where fID = :id", {{"id", r.id}}); }),
             QStringLiteral("已审核的单据不能删除！"));
}

// %1 is filled in by the test with the number of the bill named in the message. The last row sets
// the stamps by a plain update instead of calling the procedure.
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
    // Every row makes a fresh test bill, confirmed except in the unconfirmed row, so earlier rows
    // cannot affect what this row is refused for.
    int id = newTestBill(which != "unconfirmed");
    QString user = QStringLiteral("冲销人");
    if (which == "counteracted" || which == "reversing") {
        const Reversal r = counteract(c, type, id);
        // For a bill counteracted twice, the message names the reversing bill. For counteracting
        // the reversing bill itself, it names the original, and id switches to the reversing bill
        // before the second attempt.
        error = error.arg(which == "counteracted"
                              ? r.no
                              : c.scalar("select fNO from tTestBill where fID = :id", {{"id", id}}).toString());
        if (which == "reversing") id = r.id;
    } else if (which == "missing") {
        // -1 is never drawn as an ID, so the procedure finds no such bill.
        id = -1;
    } else if (which == "blank user") {
        user = QStringLiteral("  ");
    } else if (which == "sell order") {
        // Type 1 is the sell order family, registered to be voided rather than counteracted. A
        // confirmed order is used so that only the family kind can be the reason for the refusal.
        type = 1;
        id = newOrder();
        setState("tSellOrder", id, Confirmed);
    } else if (which == "stocktake") {
        // Type 9 is passed with the test bill's ID; the refusal names the type, whatever bill the
        // ID points to.
        type = 9;
    }
    // The bill count is taken after any setup reversal and compared after the refused call, so a
    // refusal must not leave a half-made reversing bill behind.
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
    // Re-registering type 8 swaps in the failing hook. The same call further down puts
    // fn_test_reverse back, so a registration call replaces what it registered before.
    c.exec("select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C', linefree => array['fDoneQty'], "
           "reversefn => 'fn_test_reverse_fail')");
    QCOMPARE(errorOf([&] { counteract(c, kTestBillType, original); }), QStringLiteral("反冲失败"));
    // A second attempt inside the client's own transaction fails the same way. The transaction is
    // still open afterwards, and a direct stamp in it is still refused, so the procedure's
    // permission to stamp ended with its failure.
    c.begin();
    QCOMPARE(errorOf([&] { counteract(c, kTestBillType, original); }), QStringLiteral("反冲失败"));
    QVERIFY(c.inTransaction());
    QCOMPARE(errorOf([&] {
                 c.exec("update tTestBill set fCancelFlag = 1 where fID = :id", {{"id", original}});
             }),
             QStringLiteral("请用冲销功能冲销单据！"));
    // The rollback only undoes the work inside the client transaction. Both re-registrations ran
    // outside it and stay, which is why the hook is registered again explicitly.
    c.rollback();
    c.exec("select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C', linefree => array['fDoneQty'], "
           "reversefn => 'fn_test_reverse')");

    // Neither a bill nor a line was added. The sum of fCancelFlag, fBeCancel and a set fCancelNO
    // is 0 only when the original carries none of the three stamps.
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
    // The first client counteracts but does not commit, so its stamps on the original stay
    // invisible to others and its locks stay held.
    const Reversal r = counteract(*first, kTestBillType, original);

    QString secondError;
    // The second client runs on its own thread and connection because its call is expected to
    // block until the first client ends.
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
    // Polls every 20 ms for up to ten seconds until some session in this database waits on a lock.
    // That proves the second call is blocked on the first, not merely run after it.
    while (count("select count(*) from pg_stat_activity where datname = current_database() and wait_event_type = 'Lock'") <
               1 &&
           waited.elapsed() < 10000)
        QThread::msleep(20);
    QVERIFY2(waited.elapsed() < 10000, "the second counteraction never waited for the first");
    // Once the first client commits, the waiting call sees the stamps and is refused with the
    // message naming the reversing number r.no.
    first->commit();
    second.join();
    QCOMPARE(secondError, QStringLiteral("该单据已被 %1 单冲销，不能重复冲销！").arg(r.no));
    // Rows whose fCancelNO equals the original's number are reversing bills of it; exactly one may
    // exist.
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

    // Each header action is this update with its SET list spliced into %1. All of them run with
    // :id bound to the order under test.
    const QString header = QStringLiteral("update tSellOrder set %1 where fID = :id");
    const QString unconfirm = header.arg("fSubmitFlag = 0, fSubmitDate = current_date, fSubmitUser = '弃审人'");
    const QString voidIt = header.arg("fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '作废人'");
    const QString finish = header.arg("fFinishFlag = 1, fFinishDate = current_date, fFinishUser = '结单人'");
    const QString confirm = header.arg("fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人'");
    // An edit of two ordinary header columns, with no flag change.
    const QString editHeader = header.arg("fRemarks = '改了', fShipDate = fShipDate + 1");
    const QString addLine = QStringLiteral("insert into tSellOrderSub (fID, fResID, fQty) values (:id, :p, 1)");
    const QString editLine = QStringLiteral("update tSellOrderSub set fQty = fQty + 1 where fID = :id");
    // Moves the lines to the newest unconfirmed order, which billGuards creates just before the
    // order under test. Only rows with a confirmed order use this statement, so the target is
    // never the order itself.
    const QString moveLine =
        QStringLiteral("update tSellOrderSub set fID = (select max(fID) from tSellOrder where fSubmitFlag = 0) "
                       "where fID = :id");
    const QString deleteLine = QStringLiteral("delete from tSellOrderSub where fID = :id");
    // fOutQty and fBackQty are quantities the database keeps. Changing them is allowed on
    // confirmed and even finished orders, where every other line edit is refused.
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
    // Inserting an order already confirmed is refused. The ID is offset by a million and the
    // number built from it, so the insert cannot fail on a duplicate key or number instead.
    QTest::newRow("insert confirmed")
        << int(Unconfirmed)
        << "insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag) "
           "values (:id + 1000000, 'X' || :id, :cu, current_date, 1)"
        << "新单据须先保存为未审核单据，再审核！";

    QTest::newRow("confirmed: edit header") << int(Confirmed) << editHeader << "已审核的单据不能修改！";
    QTest::newRow("confirmed: change number") << int(Confirmed) << header.arg("fNO = fNO || 'X'")
                                              << "已审核的单据不能修改！";
    // Changing the key has its own message, separate from the general refusal to edit a confirmed
    // bill.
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
    // Unconfirming and editing in one update is refused as an edit of a confirmed bill, so
    // unconfirming has to be its own update before the edit.
    QTest::newRow("confirmed: unconfirm and edit")
        << int(Confirmed) << header.arg("fSubmitFlag = 0, fRemarks = '顺便改'") << "已审核的单据不能修改！";
    // Posting confirmation again on a confirmed bill is no transition and is accepted.
    QTest::newRow("confirmed: confirm again") << int(Confirmed) << confirm << "";
    QTest::newRow("confirmed: void") << int(Confirmed) << voidIt << "";
    QTest::newRow("confirmed: finish") << int(Confirmed) << finish << "";

    QTest::newRow("voided: unconfirm") << int(Voided) << unconfirm << "已作废的单据不能弃审！";
    QTest::newRow("voided: restore") << int(Voided) << header.arg("fCancelFlag = 0") << "已作废的单据不能恢复！";
    QTest::newRow("voided: finish") << int(Voided) << finish << "已作废的单据不能结单！";
    // A voided order stays confirmed, so deleting it hits the rule for confirmed bills rather than
    // a rule of its own.
    QTest::newRow("voided: delete") << int(Voided) << deleteBill << "已审核的单据不能删除！";
    QTest::newRow("finished: unconfirm") << int(Finished) << unconfirm << "已结单的单据不能弃审！";
    QTest::newRow("finished: restore") << int(Finished) << header.arg("fFinishFlag = 0") << "已结单的单据不能恢复！";
    QTest::newRow("finished: void") << int(Finished) << voidIt << "已结单的单据不能作废！";
    QTest::newRow("finished: deliveries") << int(Finished) << deliver << "";
}

// All three parameters are bound for every row; each SQL text uses only those it names.
void TestBillsSql::billGuards() {
    QFETCH(int, state);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    // The neighbour is created first so that it is the newest unconfirmed order when the order
    // under test is confirmed, which is what moveLine picks up.
    newOrder();  // an unconfirmed neighbour to move lines to
    const int id = newOrder();
    setState("tSellOrder", id, State(state));
    QCOMPARE(errorOf([&] { c().exec(sql, {{"id", id}, {"p", product_}, {"cu", customer_}}); }), error);
}

// Starting and completing go one way, on a confirmed bill that is not voided; a started
// bill is neither confirmed back nor voided.
void TestBillsSql::startedBillGuards_data() {
    // The state column lists the updates that bring the bill there, separated by semicolons. An
    // empty state leaves it unconfirmed, and "insert" marks the row that tests the insert itself.
    QTest::addColumn<QString>("state");  // the updates that bring the bill there
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");  // empty: allowed

    const QString confirmed = QStringLiteral("fSubmitFlag = 1");
    // Confirming and starting are listed as separate steps, so each runs as its own update in that
    // order. completed adds completion as a third step.
    const QString started = QStringLiteral("fSubmitFlag = 1;fBeginFlag = 1, fBeginDate = current_date");
    const QString completed = started + QStringLiteral(";fEndFlag = 1, fEndDate = current_date");
    const QString voided = QStringLiteral("fSubmitFlag = 1;fCancelFlag = 1");
    const QString start = QStringLiteral("fBeginFlag = 1, fBeginDate = current_date");
    const QString complete = QStringLiteral("fEndFlag = 1, fEndDate = current_date");

    QTest::newRow("unconfirmed: start") << "" << start << "未审核的单据不能启动！";
    QTest::newRow("unconfirmed: complete") << "" << complete << "未启动的单据不能完成！";
    QTest::newRow("confirmed: start") << confirmed << start << "";
    // Starting in the same update that unconfirms is refused as starting an unconfirmed bill.
    QTest::newRow("confirmed: start and unconfirm") << confirmed << "fSubmitFlag = 0, " + start
                                                    << "未审核的单据不能启动！";
    QTest::newRow("confirmed: complete") << confirmed << complete << "未启动的单据不能完成！";
    QTest::newRow("voided: start") << voided << start << "已作废的单据不能启动！";
    QTest::newRow("started: unconfirm") << started << "fSubmitFlag = 0" << "已启动的单据不能弃审！";
    QTest::newRow("started: void") << started << "fCancelFlag = 1" << "已启动的单据不能作废！";
    QTest::newRow("started: back") << started << "fBeginFlag = 0" << "已启动的单据不能恢复！";
    // Editing a started bill falls under the rule for confirmed bills.
    QTest::newRow("started: edit") << started << "fRemarks = '改了'" << "已审核的单据不能修改！";
    QTest::newRow("started: complete") << started << complete << "";
    QTest::newRow("completed: back") << completed << "fEndFlag = 0" << "已完成的单据不能恢复！";
    // A completed bill is still started, so unconfirming it gives the started-bill refusal.
    QTest::newRow("completed: unconfirm") << completed << "fSubmitFlag = 0" << "已启动的单据不能弃审！";
    QTest::newRow("insert started") << "insert" << "" << "新单据须先保存为未审核单据，再审核！";
}

// Each row numbers a fresh header-only bill under type 13, and the insert template only varies
// fBeginFlag.
void TestBillsSql::startedBillGuards() {
    QFETCH(QString, state);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    const int id = inNumber(c(), 13);
    const QString insert = QStringLiteral("insert into tTestStart (fID, fNO, fBeginFlag) values (:id, :no, %1)");
    if (state == QLatin1String("insert")) {
        // Saving the bill already started is refused like saving it confirmed, and the row ends
        // there.
        QCOMPARE(errorOf([&] { c().exec(insert.arg(1), {{"id", id}, {"no", outNumber(c(), 13)}}); }), error);
        return;
    }
    c().exec(insert.arg(0), {{"id", id}, {"no", outNumber(c(), 13)}});
    // Qt::SkipEmptyParts makes the empty state run no update at all, so that row tests an
    // unconfirmed bill.
    for (const QString& step : state.split(u';', Qt::SkipEmptyParts))
        c().exec("update tTestStart set " + step + " where fID = :id", {{"id", id}});
    QCOMPARE(errorOf([&] { c().exec("update tTestStart set " + sql + " where fID = :id", {{"id", id}}); }), error);
}

// All three bills are left unconfirmed because deleting confirmed bills is refused. Deleting each
// header must take its lines with it.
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
    // The check function refuses a working-state test on an unconfirmed order, naming its number,
    // and refuses an ID that exists on no order with a message of its own.
    QCOMPARE(errorOf([&] { c.exec("select fn_sellorder_check_working(:id)", {{"id", order}}); }),
             QStringLiteral("销售订单 %1 未审核、已作废或已结单！")
                 .arg(c.scalar("select fNO from tSellOrder where fID = :id", {{"id", order}}).toString()));
    QCOMPARE(errorOf([&] { c.exec("select fn_sellorder_check_working(-5)"); }), QStringLiteral("销售订单不存在！"));
    setState("tSellOrder", order, Confirmed);
    c.exec("select fn_sellorder_check_working(:id)", {{"id", order}});
    // The check now passes, and the delivery row that refers to the order is inserted. Its
    // registered condition counts it only while its fCancelFlag is 0.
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
    // The check is run inside an open transaction on another session. It keeps the order row
    // locked until that transaction ends, as the lock timeout on the third session shows.
    auto delivery = connectTo(db_->name());
    delivery->begin();
    delivery->exec("select fn_sellorder_check_working(:id)", {{"id", third}});
    auto other = connectTo(db_->name());
    // With a 300 ms lock timeout, the blocked unconfirm fails quickly with PostgreSQL's
    // lock-timeout error instead of waiting.
    other->exec("set lock_timeout = '300ms'");
    QVERIFY(errorOf([&] { other->exec(unconfirm, {{"id", third}}); }).contains("lock timeout"));
    // Once the transaction holding the check rolls back, the lock is released and the same
    // unconfirm goes through.
    delivery->rollback();
    other->exec(unconfirm, {{"id", third}});
}

void TestBillsSql::workingOrders() {
    Connection& c = this->c();
    // Deliveries are cleared and every still-working order left by earlier tests is finished, so
    // vSOWorking lists only the five orders made here.
    c.exec("delete from tTestDelivery");
    c.exec("update tSellOrder set fFinishFlag = 1 where fSubmitFlag = 1 and fCancelFlag = 0 and fFinishFlag = 0");
    QList<int> orders;
    // One order per state, plus a second confirmed one. Only indices 1 and 4 are confirmed, not
    // voided and not finished.
    for (State s : {Unconfirmed, Confirmed, Voided, Finished, Confirmed}) {
        orders << newOrder();
        setState("tSellOrder", orders.last(), s);
    }
    // The select text is written as the window sends it; every working order must belong to the
    // fixture customer.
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
    // The order window's contract import list, run as its text stands: confirmed, not voided and
    // not yet ordered (fOrderFlag = 0).
    const QString importList = QStringLiteral(
        "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fDeliveryDate,a.fBalanceMethod,a.fEarnest,"
        "a.fDeliveryMethod from tContract a,tCustomer b Where a.fSubmitFlag=1 and fCancelFlag=0   and a.fOrderFlag=0"
        "   and a.fCustomerID = b.fID Order by fNO desc");
    // A contract is offered when its ID appears anywhere in that list.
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
    // Changing the order's contract number clears fContractID (read through coalesce as 0) and
    // frees the contract. Writing the number back takes it again, and deleting the order frees it
    // once more.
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
    // An unconfirmed contract may be deleted even while a confirmed order points at it. The order
    // then loses fContractID but keeps the contract number text.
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
// Postings and line sources, on the fixture bills tTestOrder and tTestOut

int TestBillsSql::newSourceOrder(const QList<double>& qtys, Connection* conn) {
    // Without a connection the fixture's is used; other callers may pass their own session.
    Connection& c = conn ? *conn : this->c();
    // The order is numbered under type 4, gets one line per quantity in the list and is confirmed
    // at once, because lines may only take from a working source bill.
    const int id = inNumber(c, 4);
    c.exec("insert into tTestOrder (fID, fNO, fDate, fMaker) values (:id, :no, current_date, '制单人')",
           {{"id", id}, {"no", outNumber(c, 4)}});
    // The first line is always product_ and every later line product2_, which is why messages
    // about the second line name P002.
    for (int i = 0; i < qtys.size(); ++i)
        c.exec("insert into tTestOrderSub (fID, fResID, fQty) values (:id, :p, :q)",
               {{"id", id}, {"p", i == 0 ? product_ : product2_}, {"q", qtys[i]}});
    c.exec("update tTestOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' where fID = :id",
           {{"id", id}});
    return id;
}

// Lines are returned in fSubID order, which is insertion order, so index 0 is the first quantity
// given to newSourceOrder.
QList<int> TestBillsSql::orderLines(int order) {
    QList<int> lines;
    QSqlQuery q = c().exec("select fSubID from tTestOrderSub where fID = :id order by fSubID", {{"id", order}});
    while (q.next()) lines << q.value(0).toInt();
    return lines;
}

// A saved, unconfirmed bill with lines (source line, quantity); source line 0: none.
int TestBillsSql::newOut(const QList<QPair<int, double>>& lines, int kind, Connection* conn) {
    // kind 0 maps to type 5 and any other kind to type 6, matching the typewhere conditions
    // tTestOut was registered with.
    Connection& c = conn ? *conn : this->c();
    const int type = kind == 0 ? 5 : 6;
    const int id = inNumber(c, type);
    c.exec("insert into tTestOut (fID, fNO, fDate, fMaker, fKind) values (:id, :no, current_date, '制单人', :k)",
           {{"id", id}, {"no", outNumber(c, type)}, {"k", kind}});
    for (const auto& [source, qty] : lines)
        c.exec("insert into tTestOutSub (fID, fOrderSubID, fQty) values (:id, :s, :q)",
               {{"id", id}, {"s", source ? QVariant(source) : QVariant(QMetaType(QMetaType::Int))}, {"q", qty}});
    return id;
}

// The updates the bill windows post.
void TestBillsSql::setFlag(Connection& c, const QString& table, int id, const QString& action) {
    // The SET lists the windows post. "edit" changes only the maker and is no transition, while
    // "unconfirm" also re-stamps the submit date and user. An unknown action fails the test inside
    // this helper before any update runs.
    static const QMap<QString, QString> sets{
        {"confirm", "fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人'"},
        {"unconfirm", "fSubmitFlag = 0, fSubmitDate = current_date, fSubmitUser = '弃审人'"},
        {"void", "fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '作废人'"},
        {"finish", "fFinishFlag = 1, fFinishDate = current_date, fFinishUser = '结单人'"},
        {"edit", "fMaker = '改单人'"},
    };
    QVERIFY2(sets.contains(action), qPrintable(action));
    c.exec("update " + table + " set " + sets[action] + " where fID = :id", {{"id", id}});
}

// As the counteract action does it: the procedure, then the window's own stamps.
int TestBillsSql::counteractOut(Connection& c, int id) {
    // tTestOut serves two bill types, so the type is read from fn_bill_type_of for the bill before
    // calling the procedure.
    const int type = c.scalar("select fn_bill_type_of('tTestOut', :id)", {{"id", id}}).toInt();
    const Reversal r = counteract(c, type, id);
    // The window's stamps follow the procedure, with the reversing number it returned. They are
    // accepted because they repeat what the procedure already stamped.
    c.exec("update tTestOut set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '冲销人', fCancelNO = :no, "
           "fBeCancel = 1 where fID = :id",
           {{"no", r.no}, {"id", id}});
    return r.id;
}

// Done quantities of the order's lines, "first/second".
QString TestBillsSql::doneOf(int order) {
    // trim_scale drops trailing zeros from the numeric, so 6.00 becomes "6" and 3.50 becomes
    // "3.5". Lines are joined with '/' in fSubID order, for example "10/0".
    return c().scalar("select string_agg(trim_scale(fDoneQty)::text, '/' order by fSubID) from tTestOrderSub "
                      "where fID = :id",
                      {{"id", order}})
        .toString();
}

QString TestBillsSql::orderNo(int order) {
    return c().scalar("select fNO from tTestOrder where fID = :id", {{"id", order}}).toString();
}

void TestBillsSql::postingsFollowTransitions_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("log");  // bill.posting+type:transition in the order run; rev is the reversing bill

    // Each transition calls every posting registered for the bill table once, in registration
    // order, passing bill type and transition. z, registered first, runs before a; registering z
    // again neither adds a call nor moves it.
    QTest::newRow("confirm") << "out" << QStringList{"confirm"} << "orig.z5:confirm orig.a5:confirm";
    QTest::newRow("unconfirm") << "out" << QStringList{"confirm", "unconfirm"}
                               << "orig.z5:confirm orig.a5:confirm orig.z5:unconfirm orig.a5:unconfirm";
    // Editing the maker and posting confirmation a second time are no transitions, so only the one
    // confirmation is logged.
    QTest::newRow("edits and posting the flag again are no transitions")
        << "out" << QStringList{"edit", "confirm", "confirm"} << "orig.z5:confirm orig.a5:confirm";
    // Counteraction confirms the reversing bill and posts its counteract transition before the
    // original's.
    QTest::newRow("counteract") << "out" << QStringList{"confirm", "counteract"}
                                << "orig.z5:confirm orig.a5:confirm "
                                   "rev.z5:confirm rev.a5:confirm rev.z5:counteract rev.a5:counteract "
                                   "orig.z5:counteract orig.a5:counteract";
    // The same table registered as type 6 through fKind = 1 logs type 6 throughout.
    QTest::newRow("the other bill type of a shared master") << "out6" << QStringList{"confirm", "counteract"}
                                                            << "orig.z6:confirm orig.a6:confirm "
                                                               "rev.z6:confirm rev.a6:confirm rev.z6:counteract "
                                                               "rev.a6:counteract orig.z6:counteract orig.a6:counteract";
    // Only z is registered on tTestOrder. The order confirms itself in newSourceOrder, so both
    // rows begin with a confirmation.
    QTest::newRow("void") << "order" << QStringList{"void"} << "orig.z4:confirm orig.z4:void";
    QTest::newRow("finish") << "order" << QStringList{"unconfirm", "confirm", "finish"}
                            << "orig.z4:confirm orig.z4:unconfirm orig.z4:confirm orig.z4:finish";
}

void TestBillsSql::postingsFollowTransitions() {
    QFETCH(QString, bill);
    QFETCH(QStringList, actions);
    QFETCH(QString, log);
    Connection& c = this->c();
    const bool order = bill == "order";
    // The log is shared by all tests, so only entries written after the highest sequence number
    // seen here count.
    const int first = c.scalar("select coalesce(max(fSeq), 0) from tTestPostLog").toInt();
    // The order gets one line of 5, and the out bill one line of 3 with no source line, so no line
    // source takes anything during these transitions.
    const int id = order ? newSourceOrder({5}) : newOut({{0, 3}}, bill == "out6" ? 1 : 0);
    int rev = 0;
    for (const QString& action : actions) {
        if (action == "counteract")
            rev = counteractOut(c, id);
        else
            setFlag(c, order ? "tTestOrder" : "tTestOut", id, action);
    }
    QStringList got;
    QSqlQuery q = c.exec("select fBillID, fPosting, fBillType, fTransition from tTestPostLog where fSeq > :s order by fSeq",
                         {{"s", first}});
    while (q.next()) {
        const int billId = q.value(0).toInt();
        // Entries for bills other than the original and its reversing bill are shown with their
        // raw ID, so stray postings make the comparison fail visibly.
        const QString who = billId == id ? "orig" : billId == rev ? "rev" : QString::number(billId);
        got << QStringLiteral("%1.%2%3:%4").arg(who, q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    }
    QCOMPARE(got.join(' '), log);
}

void TestBillsSql::refusedPostingRollsBack_data() {
    QTest::addColumn<QString>("transition");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("confirm") << "confirm" << false;
    QTest::newRow("confirm, in the client's open transaction") << "confirm" << true;
    QTest::newRow("unconfirm") << "unconfirm" << false;
    QTest::newRow("counteract") << "counteract" << false;
    QTest::newRow("counteract, in the client's open transaction") << "counteract" << true;
}

void TestBillsSql::refusedPostingRollsBack() {
    // The last posting refuses: the flag, what the line sources took and what the
    // earlier postings wrote all stay as they were.
    QFETCH(QString, transition);
    QFETCH(bool, inTransaction);
    Connection& c = this->c();
    // The out bill takes 4 of the order line's 10. For unconfirm and counteract it is confirmed
    // first, so the snapshot already holds done 4 and that confirmation's log entries.
    const int order = newSourceOrder({10});
    const int line = orderLines(order).first();
    const int out = newOut({{line, 4}});
    if (transition != "confirm") setFlag(c, "tTestOut", out, "confirm");
    // One string holds the flags and cancel numbers of every tTestOut row, the line's done
    // quantity and the log's row count. A change made by a flag, a line source or a posting would
    // alter it.
    auto snapshot = [&] {
        return c
            .scalar("select (select string_agg(fSubmitFlag || ',' || fCancelFlag || ',' || coalesce(fCancelNO, '-'), ';' "
                    "order by fID) from tTestOut) || ' done ' || (select fDoneQty from tTestOrderSub where fSubID = :l) "
                    "|| ' log ' || (select count(*) from tTestPostLog)",
                    {{"l", line}})
            .toString();
    };
    const QString before = snapshot();

    // set_config with false sets the value for the session, so it outlasts the commit. It is
    // cleared further down, and fn_test_post_a reads it with missing_ok.
    c.exec("select set_config('tessor.test_refuse', :t, false)", {{"t", transition}});
    if (inTransaction) c.begin();
    const QString error = errorOf([&] {
        // Counteraction calls the procedure directly under type 5, kind 0, without the window's
        // stamps, so the refusal comes from within the procedure.
        if (transition == "counteract")
            counteract(c, 5, out);
        else
            setFlag(c, "tTestOut", out, transition);
    });
    // In the client's transaction, the refused statement leaves the transaction open with nothing
    // of it visible. The commit must then leave the snapshot unchanged as well.
    if (inTransaction) {
        QVERIFY(c.inTransaction());
        QCOMPARE(snapshot(), before);
        c.commit();
    }
    c.exec("select set_config('tessor.test_refuse', '', false)");
    QCOMPARE(error, "过账失败：" + transition);
    QCOMPARE(snapshot(), before);
}

void TestBillsSql::linesTakeWhatIsLeft_data() {
    QTest::addColumn<QString>("source");   // open, finished, or without a limit
    QTest::addColumn<double>("taken");     // by an earlier bill from the first order line (10; the second has 3)
    QTest::addColumn<QStringList>("lines");  // A:qty on the first order line, B: the second, free: none
    QTest::addColumn<QString>("error");    // %1: the order's number
    QTest::addColumn<QString>("done");

    // The first order line has 10 and the second 3. An earlier bill takes "taken" from the first
    // line. For example, taken 4 leaves 6, so A:6 brings done to 10, while A:7 is refused and done
    // stays 4.
    QTest::newRow("less than what is left") << "open" << 0.0 << QStringList{"A:6"} << "" << "6/0";
    QTest::newRow("exactly what is left") << "open" << 4.0 << QStringList{"A:6"} << "" << "10/0";
    QTest::newRow("beyond what is left") << "open" << 4.0 << QStringList{"A:7"}
                                         << "产品“P001”的数量 7 超过了采购订单 %1 剩余的数量 6！" << "4/0";
    // 10 - 3.5 leaves 6.5, so 6.51 is refused: quantities are compared exactly to the hundredth.
    QTest::newRow("a hundredth beyond") << "open" << 3.5 << QStringList{"A:6.51"}
                                        << "产品“P001”的数量 6.51 超过了采购订单 %1 剩余的数量 6.5！" << "3.5/0";
    QTest::newRow("two lines of one source line, exactly") << "open" << 0.0 << QStringList{"A:4", "A:6"} << ""
                                                           << "10/0";
    // Lines on one source line are summed before the check, 4 + 6.5 = 10.5 against 10.
    QTest::newRow("two lines of one source line, beyond together")
        << "open" << 0.0 << QStringList{"A:4", "A:6.5"} << "产品“P001”的数量 10.5 超过了采购订单 %1 剩余的数量 10！"
        << "0/0";
    // A refusal on the second line undoes the whole confirmation, so the first line's 5 is not
    // taken either.
    QTest::newRow("second source line beyond: the first takes nothing")
        << "open" << 0.0 << QStringList{"A:5", "B:4"} << "产品“P002”的数量 4 超过了采购订单 %1 剩余的数量 3！" << "0/0";
    QTest::newRow("lines without a source are not counted") << "open" << 0.0 << QStringList{"A:10", "free:50"} << ""
                                                            << "10/0";
    // A negative quantity gives back to the source line and may not exceed what was already taken:
    // -3 against 2 done.
    QTest::newRow("giving back more than was taken")
        << "open" << 2.0 << QStringList{"A:-3"} << "产品“P001”退回的数量 3 超过了采购订单 %1 已执行的数量 2！" << "2/0";
    QTest::newRow("finished source bill") << "finished" << 2.0 << QStringList{"A:1"}
                                          << "采购订单 %1 未审核、已作废或已结单！" << "2/0";
    // With no limit column registered, A takes 20 on top of the 4 (done 24) and B takes 5 of a
    // line of 3.
    QTest::newRow("no limit declared") << "no limit" << 4.0 << QStringList{"A:20", "B:5"} << "" << "24/5";
}

void TestBillsSql::linesTakeWhatIsLeft() {
    QFETCH(QString, source);
    QFETCH(double, taken);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    QFETCH(QString, done);
    Connection& c = this->c();
    const int order = newSourceOrder({10, 3});
    const QList<int> keys = orderLines(order);
    // The earlier bill is confirmed only when it takes something, so a zero taken leaves no bill
    // at all.
    if (taken != 0) setFlag(c, "tTestOut", newOut({{keys[0], taken}}), "confirm");
    if (source == "finished") setFlag(c, "tTestOrder", order, "finish");
    // The source is re-registered without a limit for this row only. The registration with fQty is
    // restored right after the confirmation, before any comparison can end the test early.
    if (source == "no limit")
        c.exec("select fn_bill_register_line_source('tTestOutSub', 'fOrderSubID', 'tTestOrderSub', 'fDoneQty', null, "
               "'测试出仓单')");
    QList<QPair<int, double>> outLines;
    // "A:6" splits at the colon: A or B chooses the first or second order line, anything else
    // gives source 0 (no source), and the rest is the quantity.
    for (const QString& l : lines) {
        const QString which = l.section(':', 0, 0);
        outLines << qMakePair(which == "A" ? keys[0] : which == "B" ? keys[1] : 0, l.section(':', 1).toDouble());
    }
    const int out = newOut(outLines);
    const QString got = errorOf([&] { setFlag(c, "tTestOut", out, "confirm"); });
    if (source == "no limit")
        c.exec("select fn_bill_register_line_source('tTestOutSub', 'fOrderSubID', 'tTestOrderSub', 'fDoneQty', 'fQty', "
               "'测试出仓单')");
    // The expected message gets the order's number; an empty expectation stays empty.
    QCOMPARE(got, error.isEmpty() ? error : error.arg(orderNo(order)));
    QCOMPARE(doneOf(order), done);
    // The bill is confirmed only when no error was expected.
    QCOMPARE(count("select fSubmitFlag from tTestOut where fID = :id", out), error.isEmpty() ? 1 : 0);
}

void TestBillsSql::concurrentTakingWaitsForSourceLine_data() {
    QTest::addColumn<bool>("firstCommits");
    QTest::addColumn<double>("secondTakes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("done");
    // The first bill takes 6 of 10 and commits, so the second one's 6 meets 4 left and is refused
    // while its 4 would fit exactly.
    QTest::newRow("the first commits: the second sees what it took")
        << true << 6.0 << "产品“P001”的数量 6 超过了采购订单 %1 剩余的数量 4！" << "6";
    QTest::newRow("the first commits: the second takes the rest") << true << 4.0 << "" << "10";
    // If the first rolls back, nothing was taken and the second may take all 10.
    QTest::newRow("the first rolls back: the second takes it all") << false << 10.0 << "" << "10";
}

void TestBillsSql::concurrentTakingWaitsForSourceLine() {
    // Two clients confirm bills on one order line at once: the second waits for the
    // first's row lock on the line, then checks against what the first left.
    QFETCH(bool, firstCommits);
    QFETCH(double, secondTakes);
    QFETCH(QString, error);
    QFETCH(QString, done);
    const int order = newSourceOrder({10});
    const int line = orderLines(order).first();
    // Both bills are saved unconfirmed beforehand on the fixture connection, so the race is only
    // between the two confirmations.
    const int firstBill = newOut({{line, 6}});
    const int secondBill = newOut({{line, secondTakes}});

    auto first = connectTo(db_->name());
    first->begin();
    // The first confirmation stays uncommitted and keeps the source line's row lock held.
    setFlag(*first, "tTestOut", firstBill, "confirm");
    QString secondError;
    std::thread second([&] {
        try {
            auto conn = connectTo(db_->name());
            secondError = errorOf([&] { setFlag(*conn, "tTestOut", secondBill, "confirm"); });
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
    // Whether the wait was seen is recorded before the first transaction ends, but checked only
    // after join. Returning from a failed check with the thread still joinable would destroy it
    // and call std::terminate.
    const bool sawWait = waited.elapsed() < 10000;
    if (firstCommits)
        first->commit();
    else
        first->rollback();
    second.join();
    QVERIFY2(sawWait, "the second confirmation never waited for the first");
    QCOMPARE(secondError, error.isEmpty() ? error : error.arg(orderNo(order)));
    QCOMPARE(doneOf(order), done);
    // The first bill ends confirmed only when its transaction committed.
    QCOMPARE(count("select fSubmitFlag from tTestOut where fID = :id", firstBill), int(firstCommits));
    QCOMPARE(count("select fSubmitFlag from tTestOut where fID = :id", secondBill), int(error.isEmpty()));
}

void TestBillsSql::manyClientsNeverTakeMoreThanTheLine() {
    // Eight clients each confirm a bill taking 1 of a line of 5 at the same moment.
    const int order = newSourceOrder({5});
    const int line = orderLines(order).first();
    const int clients = 8;
    QList<int> bills;
    // The eight bills are saved unconfirmed on the fixture connection before any thread starts;
    // each thread only confirms its own bill.
    for (int i = 0; i < clients; ++i) bills << newOut({{line, 1}});
    std::vector<QString> errors(clients);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto conn = connectTo(db_->name());
                ++ready;
                while (ready.load() < clients) std::this_thread::yield();
                errors[size_t(t)] = errorOf([&] { setFlag(*conn, "tTestOut", bills[t], "confirm"); });
            } catch (const DbError& e) {
                errors[size_t(t)] = QStringLiteral("connect: ") + e.message();
            }
        });
    }
    for (auto& th : threads) th.join();
    int refused = 0;
    for (const QString& e : errors) {
        if (e.isEmpty()) continue;
        ++refused;
        QCOMPARE(e, QStringLiteral("产品“P001”的数量 1 超过了采购订单 %1 剩余的数量 0！").arg(orderNo(order)));
    }
    // Exactly five confirmations of 1 fit into the line of 5, so three are refused with nothing
    // left, and done ends at exactly 5.
    QCOMPARE(refused, clients - 5);
    QCOMPARE(doneOf(order), QStringLiteral("5"));
}

void TestBillsSql::sourceInUseByLines() {
    Connection& c = this->c();
    const int order = newSourceOrder({10});
    const int line = orderLines(order).first();
    const int out = newOut({{line, 4}});
    const QString outNo = c.scalar("select fNO from tTestOut where fID = :id", {{"id", out}}).toString();

    // an unconfirmed bill on its lines already holds the order, as bills naming it do
    QCOMPARE(errorOf([&] { setFlag(c, "tTestOrder", order, "unconfirm"); }),
             QStringLiteral("该单据已被测试出仓单 %1使用，不能弃审！").arg(outNo));
    QCOMPARE(errorOf([&] { setFlag(c, "tTestOrder", order, "void"); }),
             QStringLiteral("该单据已被测试出仓单 %1使用，不能作废！").arg(outNo));

    // counteracting gives back what it took, also from an order finished meanwhile
    setFlag(c, "tTestOut", out, "confirm");
    QCOMPARE(doneOf(order), QStringLiteral("4"));
    setFlag(c, "tTestOrder", order, "finish");
    const int rev = counteractOut(c, out);
    QCOMPARE(doneOf(order), QStringLiteral("0"));
    // The reversing bill's line keeps its reference to the source line rather than dropping it.
    QCOMPARE(count("select count(*) from tTestOutSub where fID = :id and fOrderSubID is not null", rev), 1);

    // a counteracted pair no longer holds its order, but the order cannot go while they exist
    const int second = newSourceOrder({10});
    const int secondLine = orderLines(second).first();
    const int secondOut = newOut({{secondLine, 3}});
    setFlag(c, "tTestOut", secondOut, "confirm");
    counteractOut(c, secondOut);
    setFlag(c, "tTestOrder", second, "unconfirm");
    QCOMPARE(errorOf([&] { c.exec("delete from tTestOrder where fID = :id", {{"id", second}}); }),
             QStringLiteral("该单据已被测试出仓单 %1使用，不能删除！")
                 .arg(c.scalar("select fNO from tTestOut where fID = :id", {{"id", secondOut}}).toString()));
}

void TestBillsSql::registrationChecks_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    // Each row registers something the database must refuse with exactly this message. Identifiers
    // in the messages appear folded to lower case, except the table name in the last row.
    QTest::newRow("done column the database does not keep")
        << "select fn_bill_register_line_source('tTestOutSub', 'fOrderSubID', 'tTestOrderSub', 'fQty', null, 'x')"
        << "column ttestordersub.fqty must be among the linefree columns of ttestorder";
    // fQty was not declared linefree for tTestOrder, so it cannot serve as a done column.
    QTest::newRow("no foreign key to the source line")
        << "select fn_bill_register_line_source('tTestBillSub', 'fResID', 'tTestOrderSub', 'fDoneQty', 'fQty', 'x')"
        << "line table ttestbillsub needs a foreign key from fresid to ttestordersub";
    // The reversing bills of tTestOut do not negate fOrderSubID, so it is refused as the quantity
    // column.
    QTest::newRow("quantity the reversing bill keeps")
        << "select fn_bill_register_line_source('tTestOutSub', 'fOrderSubID', 'tTestOrderSub', 'fDoneQty', 'fQty', "
           "'x', qtycolumn => 'fOrderSubID')"
        << "the reversing bills of ttestout must negate fordersubid";
    // tTestPostLog is no line table of any registered bill.
    QTest::newRow("line table of no bill")
        << "select fn_bill_register_line_source('tTestPostLog', 'fBillID', 'tTestOrderSub', 'fDoneQty', 'fQty', 'x')"
        << "line table ttestpostlog is not registered with its bill";
    // A posting must take (integer, integer, text); fn_test_reverse takes only two integers.
    QTest::newRow("posting of another shape") << "select fn_bill_register_posting('tTestOut', 'fn_test_reverse')"
                                              << "no function fn_test_reverse(integer, integer, text)";
    // A posting needs a registered bill table.
    QTest::newRow("posting of no bill table") << "select fn_bill_register_posting('tTestPostLog', 'fn_test_post_a')"
                                              << "bill table tTestPostLog is not registered";
}

void TestBillsSql::registrationChecks() {
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QCOMPARE(errorOf([&] { c().exec(sql); }), error);
}

// ---------------------------------------------------------------------------------
// The SQL texts the sales windows run, as they run them.

void TestBillsSql::windowSql_data() {
    QTest::addColumn<QString>("sql");
    // %1 receives the field name for the upper bound. range("fShipDate") gives " and
    // fShipDate>='2000-01-01' and fShipDate<='2099-12-31'".
    const QString when = QStringLiteral(">='2000-01-01' and %1<='2099-12-31'");
    auto range = [&](const char* f) { return QStringLiteral(" and %1").arg(f) + when.arg(f); };
    QTest::newRow("order window") << "select * from tsellorder where fSubmitFlag=0";
    QTest::newRow("order confirm window") << "select * from tsellorder where fSubmitFlag=0 and fFinishFlag=0";
    QTest::newRow("order void window") << "select * from tsellorder where fSubmitFlag=1  and fFinishFlag=0 and fCancelFlag=0";
    QTest::newRow("order query window") << "select * from tsellorder where fSubmitFlag<>0";
    // Spacing and letter case are kept as the windows send them. PostgreSQL folds unquoted
    // identifiers, so tSellorder and tsellorder name the same table.
    QTest::newRow("order search") << "select * from tSellorder Where fSubmitFlag=0 and fNO like 'XD%' and fContractID=1"
                                     " and fCustomerID=1" +
                                         range("fShipDate") + range("fDate") + range("fSubmitDate") +
                                         " and fMaker='张三' and fSubmitUser='李四'";
    // The windows use named placeholders such as :fID, :fid and :fSOID; windowSql binds fid and
    // fSOID for all of them.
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

// Each text passes if it runs without an error; no rows are required. Both parameters are bound
// with 1 for every text.
void TestBillsSql::windowSql() {
    QFETCH(QString, sql);
    c().exec(sql, {{"fid", 1}, {"fSOID", 1}});
}

QTEST_MAIN(TestBillsSql)
#include "tst_bills_sql.moc"
