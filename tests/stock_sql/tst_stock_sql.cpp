// The stock engine in the account database: bill families registered as issues,
// receipts, transfers, transitions and stocktakes; what confirming, un-confirming and
// counteracting them does to the totals, the ledger and the moving average; the
// ledger's own consistency; many connections at once; rights; the opening balance.
#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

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

// Opens a second, independent session on the named database and hands ownership to the caller. The
// threads in the concurrency test and each login in the rights test need their own session rather
// than the test database's shared connection.
std::unique_ptr<Connection> connectAs(const ConnectionParams& p, const QString& database) {
    auto c = std::make_unique<Connection>();
    c->setParams(p);
    c->setDatabase(database);
    c->open();
    return c;
}

// Five small bill families, as the stock bills plug in: a receipt into its header's
// storage at its lines' price, an issue out of its header's storage, a transfer between
// two header storages, a transition (its first list out of one storage, its second into
// another at its price) and a stocktake (counted against the book quantity).
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '面料');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select v.c, v.n, t.fID, '件', v.p from tProductType t,
  (values ('P1', '棉布', 20), ('P2', '纽扣', 4), ('P3', '成衣', 30)) v(c, n, p);
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select 'Q' || g, '物料' || g, t.fID, '件', 1 from tProductType t, generate_series(1, 6) g;
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '车间仓');

create table tTIn (
  fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20), fDepot integer,
  fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
  fCancelNO varchar(20), fBeCancel smallint not null default 0);
create table tTInSub (
  fRowID integer generated always as identity primary key,
  fID integer not null references tTIn (fID) on delete cascade,
  fResID integer, fQty numeric(10,2), fPrePrice numeric(10,2));
select fn_bill_register(22, 'tTIn', array['tTInSub'], 'C');
select fn_stock_register('tTIn', 'tTInSub', 'in', 'fDepot', pricecolumn => 'fPrePrice');

create table tTOut (like tTIn including all);
create table tTOutSub (
  fRowID integer generated always as identity primary key,
  fID integer not null references tTOut (fID) on delete cascade,
  fResID integer, fQty numeric(10,2), fPrePrice numeric(10,2));
select fn_bill_register(23, 'tTOut', array['tTOutSub'], 'C');
select fn_stock_register('tTOut', 'tTOutSub', 'out', 'fDepot');

create table tTMove (like tTIn including all);
alter table tTMove add column fInDepot integer;
create table tTMoveSub (
  fRowID integer generated always as identity primary key,
  fID integer not null references tTMove (fID) on delete cascade,
  fResID integer, fQty numeric(10,2));
select fn_bill_register(8, 'tTMove', array['tTMoveSub'], 'C');
select fn_stock_register('tTMove', 'tTMoveSub', 'transfer', 'fDepot', tostorage => 'fInDepot');

create table tTTrans (like tTMove including all);
create table tTTransOut (
  fRowID integer generated always as identity primary key,
  fID integer not null references tTTrans (fID) on delete cascade,
  fResID integer, fQty numeric(10,2));
create table tTTransIn (like tTInSub including all);
alter table tTTransIn add foreign key (fID) references tTTrans (fID) on delete cascade;
select fn_bill_register(13, 'tTTrans', array['tTTransOut', 'tTTransIn'], 'C', negate => array['fQty']);
select fn_stock_register('tTTrans', 'tTTransOut', 'out', 'fDepot');
select fn_stock_register('tTTrans', 'tTTransIn', 'in', 'fInDepot', pricecolumn => 'fPrePrice');

create table tTCount (like tTIn including all);
create table tTCountSub (
  fRowID integer generated always as identity primary key,
  fID integer not null references tTCount (fID) on delete cascade,
  fResID integer, fAccountQty numeric(10,2), fFactQty numeric(10,2), fPrePrice numeric(10,2));
select fn_bill_register(9, 'tTCount', array['tTCountSub'], 'C', negate => array['fFactQty', 'fAccountQty']);
select fn_stock_register('tTCount', 'tTCountSub', 'count', 'fDepot', qtycolumn => 'fFactQty',
                         bookcolumn => 'fAccountQty');
)";

// Ties one of the fixture's bill families to its master table, its bill type and its line tables.
// Each bill type here must equal the number that family was given in its fn_bill_register call in
// kFixture, because counteract and fn_stock_post identify the bill by that number.
struct Family {
    const char* name;
    const char* master;
    int billType;
    const char* lines;       // the first (or only) list
    const char* secondList;  // a transition's list into stock
};

// Five entries, one per family in the fixture. Only the transition has a second list, so only its
// lines may start with ">".
const Family kFamilies[] = {
    {"receipt", "tTIn", 22, "tTInSub", nullptr},    {"issue", "tTOut", 23, "tTOutSub", nullptr},
    {"transfer", "tTMove", 8, "tTMoveSub", nullptr}, {"transition", "tTTrans", 13, "tTTransOut", "tTTransIn"},
    {"count", "tTCount", 9, "tTCountSub", nullptr},
};

// Linear search by the family word used in bill specs. It returns nullptr for an unknown word, and
// newBill stops the run on that.
const Family* family(const QString& name) {
    for (const Family& f : kFamilies)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

// Looks a product up by code. An unknown code yields a null scalar, which toInt turns into 0.
int productId(Connection& c, const QString& code) {
    return c.scalar("select fID from tProduct where fCode = :c", {{"c", code}}).toInt();
}

int storageId(Connection& c, const QString& code) {
    return c.scalar("select fID from tStorage where fCode = :c", {{"c", code}}).toInt();
}

// A new unconfirmed bill. `kind` is "family [storage [to-storage]]"; `lines` lists
// "product:qty[@price]" (a count line "product:counted/book"; a transition's line into
// stock begins with ">"), separated by commas.
int newBill(Connection& c, const QString& kind, const QString& lines) {
    // The words are the family, the storage code and the receiving storage code, in that order.
    // For example, "transfer S2 S1" gives family transfer, storage S2 and receiving storage S1.
    const QStringList words = kind.split(u' ', Qt::SkipEmptyParts);
    const Family* f = family(words.value(0));
    if (!f) qFatal("no family %s", qPrintable(words.value(0)));
    const int billType = f->billType;
    // Both the row id and the bill number come from the numbering procedures keyed by the family's
    // bill type. The id therefore also names the bill in later calls such as counteract.
    const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", billType}}).toInt();
    const QString no = c.scalar("select outnumber from pGetOutNumber(:t)", {{"t", billType}}).toString();
    // A missing storage word falls back to S1 and a missing receiving word to S2. So "receipt"
    // posts into S1, and "issue S2" takes from S2.
    const int from = storageId(c, words.value(1, QStringLiteral("S1")));
    const int to = storageId(c, words.value(2, QStringLiteral("S2")));
    // Only tTMove and tTTrans have fInDepot, added by alter table in the fixture. All other
    // masters are inserted without it.
    if (QLatin1String(f->master) == QLatin1String("tTMove") || QLatin1String(f->master) == QLatin1String("tTTrans"))
        c.exec(QStringLiteral("insert into %1 (fID, fNO, fDate, fMaker, fDepot, fInDepot) "
                              "values (:id, :no, current_date, '制单人', :s, :t)")
                   .arg(QLatin1String(f->master)),
               {{"id", id}, {"no", no}, {"s", from}, {"t", to}});
    else
        c.exec(QStringLiteral("insert into %1 (fID, fNO, fDate, fMaker, fDepot) "
                              "values (:id, :no, current_date, '制单人', :s)")
                   .arg(QLatin1String(f->master)),
               {{"id", id}, {"no", no}, {"s", from}});
    // Each line is parsed as an example shows: ">P3:2@9" loses its ">", then splits into product
    // P3, quantity "2" and price "9". A line without "@" leaves price as an invalid QVariant,
    // which is bound as a null price.
    for (QString line : lines.split(u',', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        const bool second = line.startsWith(u'>');
        if (second) line.remove(0, 1);
        const QString product = line.section(u':', 0, 0);
        QString rest = line.section(u':', 1);
        QVariant price;
        if (rest.contains(u'@')) {
            price = rest.section(u'@', 1);
            rest = rest.section(u'@', 0, 0);
        }
        // A ">" line goes to the family's second list, while every other line goes to its first
        // list.
        const QString table = QLatin1String(second ? f->secondList : f->lines);
        // A stocktake line "7/10" stores 7 as the counted quantity fFactQty and 10 as the book
        // quantity fAccountQty.
        if (table == QLatin1String("tTCountSub"))
            c.exec("insert into tTCountSub (fID, fResID, fFactQty, fAccountQty) values (:id, :p, :q, :b)",
                   {{"id", id}, {"p", productId(c, product)}, {"q", rest.section(u'/', 0, 0)},
                    {"b", rest.section(u'/', 1)}});
        else if (table == QLatin1String("tTMoveSub") || table == QLatin1String("tTTransOut"))
            c.exec(QStringLiteral("insert into %1 (fID, fResID, fQty) values (:id, :p, :q)").arg(table),
                   {{"id", id}, {"p", productId(c, product)}, {"q", rest}});
        else
            c.exec(QStringLiteral("insert into %1 (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)").arg(table),
                   {{"id", id}, {"p", productId(c, product)}, {"q", rest}, {"pr", price}});
    }
    // The bill stays unconfirmed: fSubmitFlag keeps its default of 0 until setConfirmed runs.
    return id;
}

// The tests post and reverse stock through this update alone. The user text differs between the
// two directions, and ledgerTextsAndStamps shows each text arriving in the ledger rows as their
// maker on a connection that has not logged in.
void setConfirmed(Connection& c, const QString& master, int id, bool on) {
    c.exec(QStringLiteral("update %1 set fSubmitFlag = :f, fSubmitDate = current_date, fSubmitUser = :u "
                          "where fID = :id")
               .arg(master),
           {{"f", on ? 1 : 0}, {"u", on ? QStringLiteral("审核人") : QStringLiteral("弃审人")}, {"id", id}});
}

// Runs pCounteractBill for the bill. The reversing bill's id and number come back as out
// parameters but are not read here; ledgerTextsAndStamps reads the reversing number from the
// bill's fCancelNO instead.
void counteract(Connection& c, int billType, int id) {
    ProcCall p(c, QStringLiteral("pCounteractBill"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillTypeID", QMetaType::Int, ProcCall::In, billType)
        .param("@InBillID", QMetaType::Int, ProcCall::In, id)
        .param("@CancelUser", QMetaType::QString, ProcCall::In, QStringLiteral("冲销人"))
        .param("@OutBillID", QMetaType::Int, ProcCall::Out)
        .param("@OutBillNO", QMetaType::QString, ProcCall::Out);
    p.exec();
}

// Every total as "storage.product=qty@average", in code order.
QString totals(Connection& c) {
    QStringList out;
    QSqlQuery q = c.exec(
        "select s.fCode || '.' || p.fCode || '=' || trim_scale(t.fCurQty) || '@' || trim_scale(t.fAvgCost) "
        "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
        "order by s.fCode, p.fCode");
    while (q.next()) out << q.value(0).toString();
    return out.join(u' ');
}

// The ledger rows after `afterId` as "storage.product ±qty =balance @average ioPrice".
QStringList ledger(Connection& c, int afterId) {
    QStringList out;
    QSqlQuery q = c.exec(
        "select s.fCode || '.' || p.fCode || ' ' || "
        "       case when io.fInQty > 0 then '+' || trim_scale(io.fInQty) else '-' || trim_scale(io.fOutQty) end || "
        "       ' =' || trim_scale(io.fBalQty) || ' @' || trim_scale(io.fPrePrice) || ' io' || trim_scale(io.fIOPrice) "
        "from tStorageIO io join tStorage s on s.fID = io.fStorageID join tProduct p on p.fID = io.fProductID "
        "where io.fID > :a order by io.fID",
        {{"a", afterId}});
    while (q.next()) out << q.value(0).toString();
    return out;
}

// The totals and ledger rows that break the invariant: a total equals the sum of its
// movements and the balance of its last ledger row, and carries that row's average;
// every row's balance is the running sum of the movements up to it.
QStringList violations(Connection& c) {
    QStringList out;
    // coalesce makes a total without any ledger rows valid only if its quantity is 0. When no last
    // row exists the average comparison is null, so it flags nothing. The window sum re-runs every
    // storage/product pair in fID order.
    QSqlQuery q = c.exec(
        "select 'total ' || t.fStorageID || '/' || t.fProductID from tStorageTotal t "
        "left join lateral (select sum(fInQty - fOutQty) s from tStorageIO "
        "                   where fStorageID = t.fStorageID and fProductID = t.fProductID) x on true "
        "left join lateral (select fBalQty, fAvgCost from tStorageIO "
        "                   where fStorageID = t.fStorageID and fProductID = t.fProductID "
        "                   order by fID desc limit 1) y on true "
        "where coalesce(x.s, 0) <> t.fCurQty or coalesce(y.fBalQty, 0) <> t.fCurQty "
        "   or y.fAvgCost <> t.fAvgCost "
        "union all "
        "select 'row ' || fID from (select fID, fBalQty, sum(fInQty - fOutQty) over "
        "  (partition by fStorageID, fProductID order by fID) run from tStorageIO) r where r.run <> r.fBalQty "
        "union all "
        "select 'orphan ' || io.fStorageID || '/' || io.fProductID from tStorageIO io "
        "where not exists (select 1 from tStorageTotal t where t.fStorageID = io.fStorageID "
        "                  and t.fProductID = io.fProductID)");
    while (q.next()) out << q.value(0).toString();
    return out;
}

}  // namespace

// Slots declared with a _data companion are data-driven. The rest each run once against the
// fixture's opening stock.
class TestStockSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void postings_data();
    void postings();
    void ledgerTextsAndStamps();
    void postingFollowsTheBillNotTheCall();
    void billWithoutStorageIsRefused();
    void ledgerIsAppendOnly();
    void openingBalance();
    void concurrentConfirmsKeepTheInvariant();
    void clientNeedsTheRightAndWritesStockOnlyThroughBills();
    void registrationChecks_data();
    void registrationChecks();

private:
    // The test database's own connection. It is not logged in as any tUser and is used for setup,
    // for checks and for most postings.
    Connection& c() { return db_->connection(); }
    // init builds it and cleanup resets it, so each test function and each data row works on a
    // newly built fixture.
    std::unique_ptr<TestDatabase> db_;
    // Holds the id of the last ledger row written by the opening receipt. Ledger checks read only
    // rows after it.
    int fixtureLedger_ = 0;
};

void TestStockSql::init() {
    // The account database type supplies the bill, numbering and stock functions that the fixture
    // calls.
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
    // opening stock: 10 of P1 in S1 at 5
    setConfirmed(c(), "tTIn", newBill(c(), "receipt", "P1:10@5"), true);
    // After this one confirmation S1 holds 10 of P1 at average 5. Every postings row starts from
    // that state.
    fixtureLedger_ = c().scalar("select max(fID) from tStorageIO").toInt();
}

// Resetting destroys the TestDatabase, so no state is carried into the next run.
void TestStockSql::cleanup() { db_.reset(); }

void TestStockSql::postings_data() {
    // Each bill: "family [storages]|lines|actions", actions "confirm", "unconfirm",
    // "counteract" in turn, "unconfirm!" one the database refuses; "@n|actions" acts again
    // on the n-th bill of the row.
    // Before each row S1 holds 10 of P1 at 5; P2's cost price is 4.
    QTest::addColumn<QStringList>("bills");
    // The expected totals string is compared whole, so a total row left at zero, such as
    // "S2.P1=0@5", must be listed too.
    QTest::addColumn<QString>("totals");
    // The expected ledger rows come after fixtureLedger_, in fID order.
    QTest::addColumn<QStringList>("ledger");

    // The numbers work out as 10 at 5 plus 10 at 7 gives 20 worth 120, so the average is 6.
    QTest::newRow("receipt")
        << QStringList{"receipt|P1:10@7|confirm"} << "S1.P1=20@6" << QStringList{"S1.P1 +10 =20 @6 io7"};
    // Un-confirming posts a counter-row at the receipt's own price 7: 120 - 70 leaves 50 for 10,
    // so the average returns to 5.
    QTest::newRow("receipt, unconfirmed")
        << QStringList{"receipt|P1:10@7|confirm,unconfirm"} << "S1.P1=10@5"
        << QStringList{"S1.P1 +10 =20 @6 io7", "S1.P1 -10 =10 @5 io7"};
    // Counteracting gives exactly the same rows and totals as un-confirming here.
    QTest::newRow("receipt, counteracted")
        << QStringList{"receipt|P1:10@7|confirm,counteract"} << "S1.P1=10@5"
        << QStringList{"S1.P1 +10 =20 @6 io7", "S1.P1 -10 =10 @5 io7"};
    // P1 posts before P2 whatever the line order, and the two P1 lines post in line order. The
    // running sums are 20 worth 120, then 40 worth 120 + 160 = 280, which is 7.
    QTest::newRow("receipt, two lines of one product, in line order")
        << QStringList{"receipt|P1:10@7,P2:1@2,P1:20@8|confirm"} << "S1.P1=40@7 S1.P2=1@2"
        << QStringList{"S1.P1 +10 =20 @6 io7", "S1.P1 +20 =40 @7 io8", "S1.P2 +1 =1 @2 io2"};
    // Taking the 10 back would leave -5, so the database refuses it and the bill stays confirmed.
    QTest::newRow("receipt, unconfirmed after an issue took its stock")
        << QStringList{"receipt|P1:10@7|confirm", "issue|P1:15|confirm", "@1|unconfirm!"} << "S1.P1=5@6"
        << QStringList{"S1.P1 +10 =20 @6 io7", "S1.P1 -15 =5 @6 io6"};
    // Un-confirming is refused even though the stock is already below zero.
    QTest::newRow("receipt, unconfirmed while its stock is below zero")
        << QStringList{"issue|P1:15|confirm", "receipt|P1:2@9|confirm", "@2|unconfirm!"} << "S1.P1=-3@9"
        << QStringList{"S1.P1 -15 =-5 @5 io5", "S1.P1 +2 =-3 @9 io9"};
    // Unlike un-confirming, counteracting is allowed to drive the stock to -5. The average stays
    // at 6.
    QTest::newRow("receipt, counteracted after an issue took its stock")
        << QStringList{"receipt|P1:10@7|confirm", "issue|P1:15|confirm", "@1|counteract"} << "S1.P1=-5@6"
        << QStringList{"S1.P1 +10 =20 @6 io7", "S1.P1 -15 =5 @6 io6", "S1.P1 -10 =-5 @6 io7"};
    // Traced: 10 at 5 plus 10 at 50 gives 550/20 = 27.5. The issue of 9 leaves 302.5 for 11.
    // Adding 9 at 1 gives 311.5/20 = 15.575, shown as 15.58 in the ledger. Removing 500 would
    // leave a negative value, and the average comes out as 0.
    QTest::newRow("receipt reversed for more value than is left")
        << QStringList{"receipt|P1:10@50|confirm", "issue|P1:9|confirm", "receipt|P1:9@1|confirm", "@1|unconfirm"}
        << "S1.P1=10@0"
        << QStringList{"S1.P1 +10 =20 @27.5 io50", "S1.P1 -9 =11 @27.5 io27.5", "S1.P1 +9 =20 @15.58 io1",
                       "S1.P1 -10 =10 @0 io50"};

    // An issue moves at the current average, so its io price equals the average.
    QTest::newRow("issue") << QStringList{"issue|P1:4|confirm"} << "S1.P1=6@5" << QStringList{"S1.P1 -4 =6 @5 io5"};
    QTest::newRow("issue, unconfirmed")
        << QStringList{"issue|P1:4|confirm,unconfirm"} << "S1.P1=10@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S1.P1 +4 =10 @5 io5"};
    QTest::newRow("issue, counteracted")
        << QStringList{"issue|P1:4|confirm,counteract"} << "S1.P1=10@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S1.P1 +4 =10 @5 io5"};
    // Here the total keeps 6.875 while the ledger shows 6.88. The running value goes 30, then 90
    // for 12 (7.5), then 110 for 16.
    QTest::newRow("issue unconfirmed after a receipt at another price")
        << QStringList{"issue|P1:4|confirm", "receipt|P1:6@10|confirm", "@1|unconfirm"} << "S1.P1=16@6.875"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S1.P1 +6 =12 @7.5 io10", "S1.P1 +4 =16 @6.88 io5"};
    // When the receipt arrives at -5, the average becomes the receipt price 8 and is not the
    // blended value 55/5 = 11.
    QTest::newRow("issue below zero, receipt back above")
        << QStringList{"issue|P1:15|confirm", "receipt|P1:10@8|confirm"} << "S1.P1=5@8"
        << QStringList{"S1.P1 -15 =-5 @5 io5", "S1.P1 +10 =5 @8 io8"};
    // A receipt that leaves the stock below zero still takes its own price, 9, as the average, and
    // the next issue moves at 9.
    QTest::newRow("issue below zero, receipt still below")
        << QStringList{"issue|P1:15|confirm", "receipt|P1:2@9|confirm", "issue|P1:1|confirm"} << "S1.P1=-4@9"
        << QStringList{"S1.P1 -15 =-5 @5 io5", "S1.P1 +2 =-3 @9 io9", "S1.P1 -1 =-4 @9 io9"};
    // With no stock and no average for P2, the issue moves at P2's fPrePrice of 4, and a new total
    // S1.P2 appears.
    QTest::newRow("issue of a product never in the storage")
        << QStringList{"issue|P2:3|confirm"} << "S1.P1=10@5 S1.P2=-3@4" << QStringList{"S1.P2 -3 =-3 @4 io4"};
    // Reversing an issue that went below zero needs no check, and it brings the stock back to 10
    // at 5.
    QTest::newRow("issue below zero unconfirmed")
        << QStringList{"issue|P1:15|confirm,unconfirm"} << "S1.P1=10@5"
        << QStringList{"S1.P1 -15 =-5 @5 io5", "S1.P1 +15 =10 @5 io5"};
    // Zero-quantity lines write no ledger row and create no total for P2.
    QTest::newRow("issue, zero line posts nothing")
        << QStringList{"issue|P1:0,P2:0|confirm"} << "S1.P1=10@5" << QStringList{};

    QTest::newRow("transfer")
        << QStringList{"transfer S1 S2|P1:4|confirm"} << "S1.P1=6@5 S2.P1=4@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P1 +4 =4 @5 io5"};
    // The transfer arrives at S1's average of 5: 80 + 50 = 130 for 20 gives 6.5 in S2. S1 at 0
    // keeps its average of 5.
    QTest::newRow("transfer into stock at another cost")
        << QStringList{"receipt S2|P1:10@8|confirm", "transfer S1 S2|P1:10|confirm"} << "S1.P1=0@5 S2.P1=20@6.5"
        << QStringList{"S2.P1 +10 =10 @8 io8", "S1.P1 -10 =0 @5 io5", "S2.P1 +10 =20 @6.5 io5"};
    // Un-confirming reverses the receiving side first and then the sending side. Counteracting, in
    // the next row, goes the other way round.
    QTest::newRow("transfer, unconfirmed")
        << QStringList{"transfer S1 S2|P1:4|confirm,unconfirm"} << "S1.P1=10@5 S2.P1=0@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P1 +4 =4 @5 io5", "S2.P1 -4 =0 @5 io5", "S1.P1 +4 =10 @5 io5"};
    QTest::newRow("transfer, counteracted")
        << QStringList{"transfer S1 S2|P1:4|confirm,counteract"} << "S1.P1=10@5 S2.P1=0@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P1 +4 =4 @5 io5", "S1.P1 +4 =10 @5 io5", "S2.P1 -4 =0 @5 io5"};
    // S2 holds only 1 of the 4 transferred, so the reversal is refused and all three rows stand.
    QTest::newRow("transfer, unconfirmed after its goods left the receiving storage")
        << QStringList{"transfer S1 S2|P1:4|confirm", "issue S2|P1:3|confirm", "@1|unconfirm!"}
        << "S1.P1=6@5 S2.P1=1@5" << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P1 +4 =4 @5 io5", "S2.P1 -3 =1 @5 io5"};
    // P1 posts before P2 although the bill lists P2 first. Each product posts both of its sides
    // before the next product starts.
    QTest::newRow("transfer of two products, lines in any order")
        << QStringList{"transfer S1 S2|P2:1,P1:4|confirm"} << "S1.P1=6@5 S1.P2=-1@4 S2.P1=4@5 S2.P2=1@4"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P1 +4 =4 @5 io5", "S1.P2 -1 =-1 @4 io4", "S2.P2 +1 =1 @4 io4"};

    // The outgoing list moves P1 at S1's average. The incoming ">" list brings P3 into S2 at its
    // own price, 9.
    QTest::newRow("transition")
        << QStringList{"transition S1 S2|P1:4,>P3:2@9|confirm"} << "S1.P1=6@5 S2.P3=2@9"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P3 +2 =2 @9 io9"};
    QTest::newRow("transition, unconfirmed")
        << QStringList{"transition S1 S2|P1:4,>P3:2@9|confirm,unconfirm"} << "S1.P1=10@5 S2.P3=0@9"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P3 +2 =2 @9 io9", "S1.P1 +4 =10 @5 io5", "S2.P3 -2 =0 @9 io9"};
    QTest::newRow("transition, counteracted")
        << QStringList{"transition S1 S2|P1:4,>P3:2@9|confirm,counteract"} << "S1.P1=10@5 S2.P3=0@9"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S2.P3 +2 =2 @9 io9", "S1.P1 +4 =10 @5 io5", "S2.P3 -2 =0 @9 io9"};
    // Out and in hit the same total: 6 worth 30, then 2 at 11 gives 52/8 = 6.5.
    QTest::newRow("transition within one storage")
        << QStringList{"transition S1 S1|P1:4,>P1:2@11|confirm"} << "S1.P1=8@6.5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S1.P1 +2 =8 @6.5 io11"};

    // The movement is counted minus book, 7 - 10 = -3, priced at the average 5.
    QTest::newRow("stocktake loss")
        << QStringList{"count|P1:7/10|confirm"} << "S1.P1=7@5" << QStringList{"S1.P1 -3 =7 @5 io5"};
    // A gain on a product with no total is priced at the product's fPrePrice, 4.
    QTest::newRow("stocktake gain of a product not on the books")
        << QStringList{"count|P2:2/0|confirm"} << "S1.P1=10@5 S1.P2=2@4" << QStringList{"S1.P2 +2 =2 @4 io4"};
    // The count posts 7 - 10 = -3 against the current 7, leaving 4, rather than setting the stock
    // to the counted 7.
    QTest::newRow("stocktake with movements since the freeze")
        << QStringList{"issue|P1:4|confirm", "receipt|P1:1@5|confirm", "count|P1:7/10|confirm"} << "S1.P1=4@5"
        << QStringList{"S1.P1 -4 =6 @5 io5", "S1.P1 +1 =7 @5 io5", "S1.P1 -3 =4 @5 io5"};
}

void TestStockSql::postings() {
    QFETCH(QStringList, bills);
    QFETCH(QString, totals);
    QFETCH(QStringList, ledger);

    // Remembers each bill this row created, so that "@n" can act on it later.
    QList<QPair<const Family*, int>> made;
    for (const QString& b : bills) {
        const QStringList parts = b.split(u'|');
        QPair<const Family*, int> bill;
        // "@n" counts from 1, so "@1" means the row's first bill.
        if (parts[0].startsWith(u'@')) {
            bill = made.at(parts[0].mid(1).toInt() - 1);
        } else {
            bill = {family(parts[0].section(u' ', 0, 0)), newBill(c(), parts[0], parts[1])};
            made << bill;
        }
        // Actions run in their written order on the same bill, so "confirm,unconfirm" confirms
        // first.
        for (QString action : parts.last().split(u',')) {
            const bool refused = action.endsWith(u'!');
            if (refused) action.chop(1);
            const QString master = QLatin1String(bill.first->master);
            // Runs the action and captures its database error text. A successful action leaves the
            // text empty.
            const QString error = errorOf([&] {
                if (action == QLatin1String("counteract"))
                    counteract(c(), bill.first->billType, bill.second);
                else
                    setConfirmed(c(), master, bill.second, action == QLatin1String("confirm"));
            });
            // A refused action must fail with the refusal message, and any other failure breaks
            // the row.
            if (refused)
                QVERIFY2(error.contains(QStringLiteral("的库存已经发出，不能弃审！")), qPrintable(b + ": " + error));
            else
                QVERIFY2(error.isEmpty(), qPrintable(b + ": " + error));
            // The invariant is checked after every single action, not only at the end of the row.
            const QStringList broken = violations(c());
            QVERIFY2(broken.isEmpty(), qPrintable(b + " " + action + ": " + broken.join(u',')));
        }
    }
    // The :: prefix reaches the namespace helpers, because the fetched locals share their names.
    QCOMPARE(::totals(c()), totals);
    QCOMPARE(::ledger(c(), fixtureLedger_), ledger);
    // the total per product sums the storages
    QCOMPARE(c().scalar("select count(*) from vstoragetotal v where v.fQty <> "
                        "(select sum(fCurQty) from tStorageTotal t where t.fProductID = v.fProductID)")
                 .toInt(),
             0);
}

void TestStockSql::ledgerTextsAndStamps() {
    // The sequence is confirm and un-confirm of a receipt, then confirm and counteract of a
    // transfer, which together give six ledger rows.
    const int in = newBill(c(), "receipt", "P1:2@5");
    // Bill numbers are compared trimmed, so any padding in the stored number does not matter.
    const QString no = c().scalar("select btrim(fNO) from tTIn where fID = :id", {{"id", in}}).toString();
    setConfirmed(c(), "tTIn", in, true);
    setConfirmed(c(), "tTIn", in, false);
    const int tr = newBill(c(), "transfer", "P1:1");
    setConfirmed(c(), "tTMove", tr, true);
    counteract(c(), 8, tr);
    // A counteraction's rows carry the reversing bill's number, which is recorded on the original
    // bill as fCancelNO.
    const QString reversing = c().scalar("select btrim(fCancelNO) from tTMove where fID = :id", {{"id", tr}}).toString();

    QSqlQuery q = c().exec("select fName, btrim(fNO), fMaker, fDate between localtimestamp - interval '1 minute' "
                           "and localtimestamp + interval '1 minute' from tStorageIO where fID > :a order by fID",
                           {{"a", fixtureLedger_}});
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toBool() ? "now" : q.value(3).toString()}
                    .join(u'|');
    const QString trNo = c().scalar("select btrim(fNO) from tTMove where fID = :id", {{"id", tr}}).toString();
    // Only the un-confirmation's rows carry a changed bill name and the un-confirm user. The
    // counteraction's two rows carry the counteract user.
    QCOMPARE(rows, (QStringList{"物料入仓单|" + no + "|审核人|now", "物料入仓单(弃审)|" + no + "|弃审人|now",
                                "移仓单|" + trNo + "|审核人|now", "移仓单|" + trNo + "|审核人|now",
                                "移仓单|" + reversing + "|冲销人|now", "移仓单|" + reversing + "|冲销人|now"}));
}

void TestStockSql::postingFollowsTheBillNotTheCall() {
    // Calling the posting again, or with a transition that did not happen, changes nothing.
    const int id = newBill(c(), "issue", "P1:4");
    // Posting "confirm" for a bill whose flag is still 0 posts nothing, so the totals stay at 10.
    c().exec("select fn_stock_post(23, :id, 'confirm')", {{"id", id}});
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=10@5"));
    setConfirmed(c(), "tTOut", id, true);
    // Once the bill is confirmed, a repeated "confirm" does not post twice, and "unconfirm" on a
    // bill still confirmed reverses nothing. So the totals show the one issue of 4.
    c().exec("select fn_stock_post(23, :id, 'confirm')", {{"id", id}});
    c().exec("select fn_stock_post(23, :id, 'unconfirm')", {{"id", id}});
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=6@5"));
    // a failed confirmation leaves no trace
    const int bad = newBill(c(), "issue", "P1:1");
    // Removing the storage makes the confirmation fail. The flag update, the ledger rows and the
    // post record must then all be absent.
    c().exec("update tTOut set fDepot = null where fID = :id", {{"id", bad}});
    const int rows = c().scalar("select count(*) from tStorageIO").toInt();
    QVERIFY(!errorOf([&] { setConfirmed(c(), "tTOut", bad, true); }).isEmpty());
    QCOMPARE(c().scalar("select fSubmitFlag from tTOut where fID = :id", {{"id", bad}}).toInt(), 0);
    QCOMPARE(c().scalar("select count(*) from tStorageIO").toInt(), rows);
    // The post record keys the master table in lower case, as "ttout".
    QCOMPARE(c().scalar("select count(*) from tStockPost where fMaster = 'ttout' and fBillID = :id", {{"id", bad}}).toInt(), 0);
}

void TestStockSql::billWithoutStorageIsRefused() {
    const int id = newBill(c(), "transfer", "P1:1");
    // With the receiving storage gone, the error names the family and the bill number. The
    // unchanged totals show that the sending side did not post either.
    c().exec("update tTMove set fInDepot = null where fID = :id", {{"id", id}});
    const QString no = c().scalar("select btrim(fNO) from tTMove where fID = :id", {{"id", id}}).toString();
    QCOMPARE(errorOf([&] { setConfirmed(c(), "tTMove", id, true); }), "移仓单 " + no + " 没有指定仓库，不能审核！");
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=10@5"));
}

void TestStockSql::ledgerIsAppendOnly() {
    // Updates and deletes both give the same append-only message, while inserts through bills
    // still work.
    QCOMPARE(errorOf([&] { c().exec("update tStorageIO set fInQty = 99"); }),
             QStringLiteral("库存台帐只能追加，不能修改或删除！"));
    QCOMPARE(errorOf([&] { c().exec("delete from tStorageIO"); }), QStringLiteral("库存台帐只能追加，不能修改或删除！"));
    // and a storage or product on the books cannot be deleted
    QVERIFY(errorOf([&] { c().exec("delete from tStorage where fCode = 'S1'"); }).contains("已被库存使用"));
    QVERIFY(errorOf([&] { c().exec("delete from tProduct where fCode = 'P1'"); }).contains("已被库存使用"));
}

void TestStockSql::openingBalance() {
    // Movements on three days (the ledger's times set as an upgrade from an older book
    // would have them); the balance before a date is the last one before it.
    setConfirmed(c(), "tTOut", newBill(c(), "issue", "P1:4"), true);
    setConfirmed(c(), "tTIn", newBill(c(), "receipt", "P1:6@10"), true);
    // The append-only trigger would refuse this fDate rewrite, so it is disabled only around the
    // update.
    c().exec("alter table tStorageIO disable trigger tr_storageio_append_only");
    // Row fID n is moved to 09:00 on day n of a run of days, so the three rows fall on three
    // consecutive mornings.
    c().exec("update tStorageIO set fDate = timestamp '2026-03-01 09:00' + (fID - 1) * interval '1 day' "
             "where fStorageID = (select fID from tStorage where fCode = 'S1')");
    c().exec("alter table tStorageIO enable trigger tr_storageio_append_only");
    const int s1 = storageId(c(), "S1");
    const int p1 = productId(c(), "P1");
    // Each case holds a moment and the balance and average expected just before it.
    const struct {
        const char* date;
        double bal;
        double price;
    } cases[] = {{"2026-03-01 00:00:00", 0, 0},    {"2026-03-01 09:00:00", 0, 0},   {"2026-03-01 09:00:01", 10, 5},
                 {"2026-03-02 23:59:59", 6, 5},    {"2026-03-03 09:00:00", 6, 5},   {"2026-04-01 00:00:00", 12, 7.5}};
    for (const auto& k : cases) {
        ProcCall p(c(), QStringLiteral("pGetIniStorage"));
        p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
            .param("@StorageID", QMetaType::Int, ProcCall::In, s1)
            .param("@ProductID", QMetaType::Int, ProcCall::In, p1)
            .param("@Date", QMetaType::QDateTime, ProcCall::In,
                   QDateTime::fromString(QLatin1String(k.date), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        p.exec();
        // The procedure returns exactly one row even when nothing precedes the date.
        QCOMPARE(p.result().rowCount(), 1);
        QCOMPARE(p.result().value(0, "fBalQty").toDouble(), k.bal);
        QCOMPARE(p.result().value(0, "fPrePrice").toDouble(), k.price);
    }
    // a storage with no movement at all
    ProcCall p(c(), QStringLiteral("pGetIniStorage"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@StorageID", QMetaType::Int, ProcCall::In, storageId(c(), "S2"))
        .param("@ProductID", QMetaType::Int, ProcCall::In, p1)
        .param("@Date", QMetaType::QDateTime, ProcCall::In, QDateTime::currentDateTime());
    p.exec();
    QCOMPARE(p.result().rowCount(), 1);
    QCOMPARE(p.result().value(0, "fBalQty").toDouble(), 0.0);
}

void TestStockSql::concurrentConfirmsKeepTheInvariant() {
    // Clients on connections of their own confirm and un-confirm issues, receipts and
    // transfers over the same few products, lines in random order; none may deadlock
    // or break the invariant, and the totals are what the confirmed bills add up to.
    const int clients = 6;
    // 6 clients times 40 bills gives 240 bills.
    const int each = 40;
    std::vector<QString> errors(clients);
    // This works as a barrier: each thread counts in once its session is open and then spins until
    // all have, so their work overlaps.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // The database name is read before the threads start, so no thread touches db_.
    const QString name = db_->name();
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto conn = connectAs(test::clusterParams(), name);
                // A fixed seed per thread makes each thread's bill contents repeat between runs,
                // though the interleaving does not.
                QRandomGenerator rng(quint32(1000 + t));
                ++ready;
                while (ready.load() < clients) std::this_thread::yield();
                for (int i = 0; i < each; ++i) {
                    QStringList lines;
                    // Kind 0 is a receipt, 1 an issue and 2 a transfer. Each bill has 1 to 5 lines
                    // over Q1 to Q6, with quantities 1 to 9 and prices 1 to 20.
                    const int kind = rng.bounded(3);
                    for (int n = 0, count = 1 + rng.bounded(5); n < count; ++n)
                        lines << QStringLiteral("Q%1:%2@%3").arg(1 + rng.bounded(6)).arg(1 + rng.bounded(9)).arg(
                            1 + rng.bounded(20));
                    if (kind != 0)
                        for (QString& l : lines) l = l.section(u'@', 0, 0);
                    // Transfers alternate direction with i, so both S1 and S2 can go below zero.
                    const char* bill = kind == 0 ? "receipt" : kind == 1 ? "issue" : (i % 2 ? "transfer S1 S2" : "transfer S2 S1");
                    const char* master = kind == 0 ? "tTIn" : kind == 1 ? "tTOut" : "tTMove";
                    const int id = newBill(*conn, QLatin1String(bill), lines.join(u','));
                    setConfirmed(*conn, QLatin1String(master), id, true);
                    // taking back what has since gone out is refused; the bill stays confirmed
                    if (rng.bounded(3) == 0) try {
                            setConfirmed(*conn, QLatin1String(master), id, false);
                        } catch (const DbError& e) {
                            if (e.sqlState() != QLatin1String("23514")) throw;
                        }
                }
            } catch (const DbError& e) {
                errors[size_t(t)] = e.sqlState() + " " + e.message();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (const QString& e : errors) QVERIFY2(e.isEmpty(), qPrintable(e));

    QCOMPARE(violations(c()), QStringList());
    // Each confirmed bill must have exactly one post that neither reverses nor has been reversed.
    // Un-confirmed bills' posts must all be paired off.
    QCOMPARE(c().scalar("select count(*) from tStockPost where fReverses is null and fReversed = 0").toInt(),
             c().scalar("select (select count(*) from tTIn where fSubmitFlag = 1) + "
                        "(select count(*) from tTOut where fSubmitFlag = 1) + "
                        "(select count(*) from tTMove where fSubmitFlag = 1)")
                 .toInt());
    // The expected totals are rebuilt from confirmed bills alone. Transfers count minus in fDepot
    // and plus in fInDepot, and the fixture's P1 receipt is included. The full join also catches
    // totals with no confirmed movement that are not zero.
    const QString expected = R"(
        with m(st, prod, q) as (
          select b.fDepot, l.fResID, l.fQty from tTIn b join tTInSub l on l.fID = b.fID where b.fSubmitFlag = 1
          union all select b.fDepot, l.fResID, -l.fQty from tTOut b join tTOutSub l on l.fID = b.fID where b.fSubmitFlag = 1
          union all select b.fDepot, l.fResID, -l.fQty from tTMove b join tTMoveSub l on l.fID = b.fID where b.fSubmitFlag = 1
          union all select b.fInDepot, l.fResID, l.fQty from tTMove b join tTMoveSub l on l.fID = b.fID where b.fSubmitFlag = 1)
        select count(*) from (select st, prod, sum(q) q from m group by 1, 2) e
        full join tStorageTotal t
          on t.fStorageID = e.st and t.fProductID = e.prod
        where coalesce(e.q, 0) <> coalesce(t.fCurQty, 0))";
    QCOMPARE(c().scalar(expected).toInt(), 0);
    // Each of the 240 bills posts at least one row and the fixture adds one more, so the count
    // exceeds 240.
    QVERIFY(c().scalar("select count(*) from tStorageIO").toInt() > clients * each);
}

void TestStockSql::clientNeedsTheRightAndWritesStockOnlyThroughBills() {
    // Only YC joins the group, and the group gets every right on the functions of bill type 8, the
    // transfers. CK has no rights.
    db_->run(R"(
        insert into tUser (fCode, fName, fPWD, fFlag) values ('CK', '赵强', fn_pwhash('ck'), 0), ('YC', '钱明', fn_pwhash('yc'), 0);
        insert into tGroup (fCode, fName) values ('G', '仓库组');
        insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'YC';
        insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert, fEdit, fDelete, fPrint, fConfirm, fCancel, fFinish, fStart)
        select g.fID, f.fFunctionID, 1, 1, 1, 1, 1, 1, 1, 1, 1 from tGroup g, tBillRight f where f.fBillType = 8;
    )");
    const int id = newBill(c(), "transfer", "P1:4");
    // Each login opens its own client session and authenticates it with fn_login. A failed login
    // stops the run.
    auto login = [&](const QString& code) {
        auto conn = connectAs(test::clientParams(), db_->name());
        const bool ok = conn->scalar("select fn_login((select fID from tUser where fCode = :c), :p)",
                                     {{"c", code}, {"p", code.toLower()}})
                            .toBool();
        if (!ok) qFatal("login as %s failed", qPrintable(code));
        return conn;
    };
    auto clerk = login("CK");
    // Without the right, the confirmation fails with the right's message and stock stays
    // unchanged.
    QCOMPARE(errorOf([&] { setConfirmed(*clerk, "tTMove", id, true); }), QStringLiteral("您没有审核移仓单的权限！"));
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=10@5"));

    // stock and the ledger are written by the bills alone
    for (const char* sql : {"update tStorageTotal set fCurQty = 0", "insert into tStorageIO (fStorageID, fProductID, "
                            "fDate, fBalQty, fPostID, fCostPrice, fAvgCost) values (1, 1, now(), 0, 1, 0, 0)",
                            "delete from tStockPost", "update tStockRegistration set fKind = 'in'",
                            "select fn_stock_apply(1, '{1}', '{1}', '{5}', '{a}', '{null}', '{1}', '{x}', 'x', 'x')"})
        QVERIFY2(!errorOf([&] { clerk->exec(QLatin1String(sql)); }).isEmpty(), sql);
    // The call raises no error, but it posts nothing while the bill's flag is still 0.
    clerk->exec("select fn_stock_post(8, :id, 'confirm')", {{"id", id}});
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=10@5"));
    // the window's reads
    QCOMPARE(clerk->scalar("select fCurQty from tStorageTotal where fStorageID = :s and fProductID = :p",
                           {{"s", storageId(c(), "S1")}, {"p", productId(c(), "P1")}})
                 .toDouble(),
             10.0);
    QCOMPARE(clerk->scalar("select fQty from vstoragetotal where fProductID = :p", {{"p", productId(c(), "P1")}})
                 .toDouble(),
             10.0);
    QCOMPARE(clerk->scalar("select count(*) from tStorageIO").toInt(), 1);

    auto keeper = login("YC");
    // The keeper's confirmation posts 4 from S1 to S2.
    setConfirmed(*keeper, "tTMove", id, true);
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=6@5 S2.P1=4@5"));
    // On a logged-in session the ledger maker is the user's fName from tUser, not the fSubmitUser
    // text.
    QCOMPARE(c().scalar("select string_agg(distinct fMaker, ',') from tStorageIO where fID > :a", {{"a", fixtureLedger_}})
                 .toString(),
             QStringLiteral("钱明"));
    setConfirmed(*keeper, "tTMove", id, false);
    QCOMPARE(totals(c()), QStringLiteral("S1.P1=10@5 S2.P1=0@5"));
    QCOMPARE(violations(c()), QStringList());
}

void TestStockSql::registrationChecks_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    // Each row pairs a misuse of fn_stock_register with its exact error. Table names in the
    // messages appear in lower case, while column names keep the case they were given.
    QTest::newRow("lines of another bill")
        << "select fn_stock_register('tTIn', 'tTOutSub', 'in', 'fDepot')" << "line table ttoutsub is not registered with bill table ttin";
    QTest::newRow("unknown kind") << "select fn_stock_register('tTIn', 'tTInSub', 'inout', 'fDepot')"
                                  << "unknown stock movement inout";
    QTest::newRow("transfer without its receiving storage")
        << "select fn_stock_register('tTMove', 'tTMoveSub', 'transfer', 'fDepot')"
        << "a transfer, and only a transfer, names its receiving storage";
    QTest::newRow("issue at a price") << "select fn_stock_register('tTOut', 'tTOutSub', 'out', 'fDepot', pricecolumn => 'fPrePrice')"
                                      << "only a receipt names its price column";
    QTest::newRow("no such storage column") << "select fn_stock_register('tTIn', 'tTInSub', 'in', 'fWhere')"
                                            << "neither ttinsub nor ttin has a column fWhere";
    QTest::newRow("no such quantity") << "select fn_stock_register('tTIn', 'tTInSub', 'in', 'fDepot', qtycolumn => 'fNum')"
                                      << "line table ttinsub has no column fNum";
    QTest::newRow("stocktake without book quantity")
        << "select fn_stock_register('tTCount', 'tTCountSub', 'count', 'fDepot', qtycolumn => 'fFactQty')"
        << "a stocktake, and only a stocktake, names its book quantity";
}

void TestStockSql::registrationChecks() {
    QFETCH(QString, sql);
    QFETCH(QString, error);
    // The whole error text must match, not just a part of it.
    QCOMPARE(errorOf([&] { c().exec(sql); }), error);
}

// A test binary that runs without a GUI application. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStockSql)
#include "tst_stock_sql.moc"
