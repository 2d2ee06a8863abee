// The stock engine: confirming one issue of 5,400 lines against inserting the same
// ledger rows and updating the same totals by hand (goals: <= 1 s and <= 2x the raw
// work); the ledger of one product in one storage over one month, with its opening
// balance, out of 1,000,000 movements (goal <= 20 ms); 8 connections confirming and
// un-confirming bills on the same 50 products (throughput, goal 0 invariant violations).
//   bench_stock [lines] [seconds]
#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/benchutil.h"
#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Builds the fixture: one unit, one product type, storages S1 and S2, and three bill kinds (tTIn,
// tTOut, tTMove), each a master table and a line table registered with fn_bill_register and
// fn_stock_register as in, out and transfer. tTOut and tTMove copy tTIn's columns with "like ...
// including all", which copies no foreign keys in PostgreSQL, so each line table gets its
// reference to its own master added by hand. The transfer names fInDepot as its target storage,
// and only the in bill names a price column.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '面料');
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '车间仓');
create table tTIn (
  fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20), fDepot integer,
  fInDepot integer,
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
create table tTOutSub (like tTInSub including all);
alter table tTOutSub add foreign key (fID) references tTOut (fID) on delete cascade;
select fn_bill_register(23, 'tTOut', array['tTOutSub'], 'C');
select fn_stock_register('tTOut', 'tTOutSub', 'out', 'fDepot');
create table tTMove (like tTIn including all);
create table tTMoveSub (like tTInSub including all);
alter table tTMoveSub add foreign key (fID) references tTMove (fID) on delete cascade;
select fn_bill_register(8, 'tTMove', array['tTMoveSub'], 'C');
select fn_stock_register('tTMove', 'tTMoveSub', 'transfer', 'fDepot', tostorage => 'fInDepot');
)";

// Each client thread in part 3 calls this to open its own session on the test database with the
// cluster's parameters, so the eight clients really run concurrently.
std::unique_ptr<Connection> connectTo(const QString& database) {
    auto c = std::make_unique<Connection>();
    c->setParams(test::clusterParams());
    c->setDatabase(database);
    c->open();
    return c;
}

// A new bill of `master` (tTIn, tTOut, tTMove) with lines of (product, qty, price).
int newBill(Connection& c, const QString& master, int billType, int from, int to,
            const QList<std::tuple<int, int, int>>& lines) {
    // The bill ID comes from pGetInNumber for the bill type, and the master is inserted in the
    // same statement as the bill number from pGetOutNumber. All lines then go in as one multi-row
    // insert: for bill 7 and line (12, 3, 5) the values text is "(7, 12, 3, 5)". The lines list
    // must not be empty, because the values list would then be empty.
    const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", billType}}).toInt();
    c.exec(QStringLiteral("insert into %1 (fID, fNO, fDate, fMaker, fDepot, fInDepot) "
                          "select :id, outnumber, current_date, '制单人', :s, :t from pGetOutNumber(:bt)")
               .arg(master),
           {{"id", id}, {"s", from}, {"t", to}, {"bt", billType}});
    QStringList values;
    for (const auto& [p, q, pr] : lines) values << QStringLiteral("(%1, %2, %3, %4)").arg(id).arg(p).arg(q).arg(pr);
    c.exec(QStringLiteral("insert into %1Sub (fID, fResID, fQty, fPrePrice) values %2").arg(master, values.join(u',')));
    return id;
}

// Confirming or un-confirming is only this update of fSubmitFlag on the master, so the engine's
// whole cost is measured as the time of this one statement.
void confirm(Connection& c, const QString& master, int id, bool on) {
    c.exec(QStringLiteral("update %1 set fSubmitFlag = :f, fSubmitDate = current_date, fSubmitUser = '审核人' "
                          "where fID = :id")
               .arg(master),
           {{"f", on ? 1 : 0}, {"id", id}});
}

// Counts two kinds of broken invariant for the products in :p. The first is a total row whose
// fCurQty differs from the sum of its ledger's in minus out, or from the balance of its latest
// ledger row (highest fID), or whose fAvgCost differs from that row's. The second is a ledger row
// whose fBalQty differs from the running sum of in minus out, ordered by fID within its storage
// and product. :p is replaced textually before the query runs.
const char* const kViolations = R"(
select count(*) from (
  select 1 from tStorageTotal t
  left join lateral (select sum(fInQty - fOutQty) s from tStorageIO
                     where fStorageID = t.fStorageID and fProductID = t.fProductID) x on true
  left join lateral (select fBalQty, fAvgCost from tStorageIO
                     where fStorageID = t.fStorageID and fProductID = t.fProductID order by fID desc limit 1) y on true
  where t.fProductID = any (:p) and (coalesce(x.s, 0) <> t.fCurQty or coalesce(y.fBalQty, 0) <> t.fCurQty
        or y.fAvgCost <> t.fAvgCost)
  union all
  select 1 from (select fProductID, fBalQty, sum(fInQty - fOutQty) over (partition by fStorageID, fProductID
                 order by fID) run from tStorageIO where fProductID = any (:p)) r where r.run <> r.fBalQty) v
)";

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Line buffering prints each result as soon as it is written, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // atoi returns 0 for text that is not a number. lines is also the number of products made, and
    // it must be at least 200 because part 2 indexes products[199].
    const int lines = argc > 1 ? atoi(argv[1]) : 5400;
    const int seconds = argc > 2 ? atoi(argv[2]) : 30;
    const int rounds = 5;

    test::TestDatabase db;
    Connection& c = db.connection();
    c.exec(QString::fromUtf8(kFixture));
    // Makes one product per issue line, with codes P00001, P00002, and so on, and price 3.
    c.exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) "
           "select 'P' || lpad(g::text, 5, '0'), '物料' || g, (select fID from tProductType), '件', 3 "
           "from generate_series(1, :n) g",
           {{"n", lines}});
    // Product IDs are kept in ID order. Part 2 uses the first 200 and part 3 the last 50.
    QList<int> products;
    {
        QSqlQuery q = c.exec("select fID from tProduct order by fID");
        while (q.next()) products << q.value(0).toInt();
    }
    const int s1 = c.scalar("select fID from tStorage where fCode = 'S1'").toInt();
    const int s2 = c.scalar("select fID from tStorage where fCode = 'S2'").toInt();

    // 1. One issue of `lines` lines, every line its own product, out of stock on hand.
    {
        // Each product takes in 1000 at a price from 2 to 8 (2 + i % 7), and each issue line takes
        // 1 to 9 (1 + i % 9). Five rounds of two issues take at most 90 per product, so no issue
        // runs short.
        QList<std::tuple<int, int, int>> in, out;
        for (int i = 0; i < products.size(); ++i) {
            in << std::make_tuple(products[i], 1000, 2 + i % 7);
            out << std::make_tuple(products[i], 1 + i % 9, 0);
        }
        confirm(c, "tTIn", newBill(c, "tTIn", 22, s1, s2, in), true);
        std::vector<double> engine, raw;
        for (int r = 0; r < rounds; ++r) {
            const int id = newBill(c, "tTOut", 23, s1, s2, out);
            // Refreshes the planner's statistics on tStorageTotal before each timed confirm.
            c.exec("analyze tStorageTotal");
            engine.push_back(timeMs([&] { confirm(c, "tTOut", id, true); }));
            // the same ledger rows and total updates written by hand, in one transaction
            const int id2 = newBill(c, "tTOut", 23, s1, s2, out);
            raw.push_back(timeMs([&] {
                c.begin();
                // Each ledger row's balance is fCurQty minus the line's quantity. This is right
                // only because every line here is a different product; two lines of one product
                // would both read the same total.
                c.exec("insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, "
                       "  fPrePrice, fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
                       "select t.fStorageID, t.fProductID, localtimestamp(0), '物料出仓单', b.fNO, 0, l.fQty, "
                       "  t.fCurQty - l.fQty, round(t.fAvgCost, 2), round(t.fAvgCost, 2), '审核人', 0, l.fRowID, "
                       "  t.fAvgCost, t.fAvgCost "
                       "from tTOut b join tTOutSub l on l.fID = b.fID "
                       "join tStorageTotal t on t.fStorageID = b.fDepot and t.fProductID = l.fResID "
                       "where b.fID = :id order by l.fResID, l.fRowID",
                       {{"id", id2}});
                // The totals are lowered only after the ledger insert, because that insert reads
                // the totals as they were before the issue.
                c.exec("update tStorageTotal t set fCurQty = t.fCurQty - l.fQty from tTOut b "
                       "join tTOutSub l on l.fID = b.fID where b.fID = :id and t.fStorageID = b.fDepot "
                       "and t.fProductID = l.fResID",
                       {{"id", id2}});
                c.commit();
            }));
        }
        // With 5 rounds the median is the third value after sorting.
        const double e = median(engine), r = median(raw);
        std::printf("confirming one issue of %d lines: %.1f ms (median of %d; goal <= 1000 ms)\n", lines, e, rounds);
        std::printf("the same ledger rows and totals written by hand: %.1f ms\n", r);
        std::printf("ratio: %.2f (goal <= 2)\n", e / r);
    }

    // 2. The ledger of one product in one storage over one month out of 1,000,000 movements.
    {
        // 200 products x 5 storages = 1000 pairs. 1,000,000 / 1000 = 1000 movements each, which
        // over 24 months is about 42 a month.
        const int keys = 1000;  // 200 products x 5 storages, about 42 movements a month each over two years
        c.exec("insert into tStorage (fCode, fName) select 'L' || g, '台帐仓' || g from generate_series(1, 5) g");
        // A lambda starts the timer so it can be declared const.
        const QElapsedTimer fill = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        // Row g goes to ledger storage g % 5 and product (g / 5) % 200, and lies g * 1051200 /
        // 1000000 minutes after the start. The last row, g = 999999, lands at 1,051,198 minutes,
        // just under 730 days. Every in quantity is 1 + g % 5 while fBalQty is g, so these rows do
        // not keep the running balance. This does not affect part 3's check as long as the last 50
        // products lie beyond the first 200. Taking fID <= products[199] picks the first 200
        // products because products is sorted by ID.
        c.exec(QStringLiteral(
                   "insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, "
                   "  fPrePrice, fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
                   "select s.fID, p.fID, timestamp '2025-01-01' + (g::bigint * 1051200 / 1000000) * interval '1 minute', "
                   "  '物料入仓单', 'WR' || g, 1 + g % 5, 0, g, 3, 3, '审核人', 0, g, 3, 3 "
                   "from generate_series(0, 999999) g "
                   "join (select fID, row_number() over (order by fID) - 1 n from tStorage where fCode like 'L%') s "
                   "  on s.n = g % 5 "
                   "join (select fID, row_number() over (order by fID) - 1 n from tProduct where fID <= %1) p "
                   "  on p.n = (g / 5) % 200")
                   .arg(products[199]));
        c.exec("analyze tStorageIO");
        const int total = c.scalar("select count(*) from tStorageIO").toInt();
        std::printf("ledger filled: %d movements in %.1f s over %d storage-product pairs\n", total,
                    double(fill.elapsed()) / 1000, keys);
        // L3 is the third ledger storage, and products[117] is one of the 200 products in the
        // ledger.
        const int storage = c.scalar("select fID from tStorage where fCode = 'L3'").toInt();
        const int product = products[117];
        const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
        std::vector<double> times;
        int rows = 0;
        // 21 rounds, so the median is the 11th value after sorting.
        for (int r = 0; r < 21; ++r) {
            times.push_back(timeMs([&] {
                // Each timed round reads the month's rows and counts them, then asks
                // pGetIniStorage for the opening balance at the start of the month.
                QSqlQuery q = c.exec("Select * from tStorageIO where fStorageID = :s and fProductID = :p "
                                     "and fDate >= :b and fDate < :e Order By fID",
                                     {{"s", storage}, {"p", product}, {"b", from}, {"e", from.addMonths(1)}});
                rows = 0;
                while (q.next()) ++rows;
                ProcCall ini(c, QStringLiteral("pGetIniStorage"));
                ini.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
                    .param("@StorageID", QMetaType::Int, ProcCall::In, storage)
                    .param("@ProductID", QMetaType::Int, ProcCall::In, product)
                    .param("@Date", QMetaType::QDateTime, ProcCall::In, from);
                ini.exec();
            }));
        }
        std::printf("one month of one product in one storage (%d movements) with its opening balance: %.2f ms "
                    "(median of 21; goal <= 20 ms)\n",
                    rows, median(times));
    }

    // 3. Eight connections confirming and un-confirming bills on the same 50 products.
    {
        const int clients = 8;
        // With the default 5400 products these 50 lie outside the 200 used by part 2's ledger.
        QList<int> shared = products.mid(products.size() - 50);
        QList<std::tuple<int, int, int>> in;
        for (int p : shared) in << std::make_tuple(p, 100000, 5);
        // Two in bills of 100000 per product give stock in both storages, because the storage
        // given first becomes the bill's fDepot.
        confirm(c, "tTIn", newBill(c, "tTIn", 22, s2, s1, in), true);
        confirm(c, "tTIn", newBill(c, "tTIn", 22, s1, s2, in), true);
        // ready acts as a start barrier: every client has opened its connection before any client
        // starts.
        std::atomic<int> ready{0};
        std::atomic<bool> stop{false};
        std::atomic<long> transitions{0};
        std::atomic<long> failures{0};
        std::atomic<long> refused{0};  // un-confirming what has since gone out
        std::vector<std::thread> threads;
        const QString name = db.name();
        for (int t = 0; t < clients; ++t) {
            threads.emplace_back([&, t] {
                auto conn = connectTo(name);
                // The seed differs per client (7 + t), so each client makes the same sequence of
                // choices from run to run, though their interleaving differs.
                QRandomGenerator rng(quint32(7 + t));
                ++ready;
                while (ready.load() < clients) std::this_thread::yield();
                while (!stop.load()) {
                    QList<std::tuple<int, int, int>> ls;
                    // Ten lines from the 50 shared products, with repeats possible, quantity 1 to
                    // 9 and price 1 to 20.
                    for (int n = 0; n < 10; ++n)
                        ls << std::make_tuple(shared[int(rng.bounded(50))], 1 + int(rng.bounded(9)),
                                              1 + int(rng.bounded(20)));
                    const int kind = int(rng.bounded(3));
                    const QString master = kind == 0 ? "tTIn" : kind == 1 ? "tTOut" : "tTMove";
                    const int billType = kind == 0 ? 22 : kind == 1 ? 23 : 8;
                    try {
                        // The two storages are drawn independently, so they can be the same
                        // storage.
                        const int id = newBill(*conn, master, billType, rng.bounded(2) ? s1 : s2,
                                               rng.bounded(2) ? s2 : s1, ls);
                        confirm(*conn, master, id, true);
                        ++transitions;
                        // About half of the confirmed bills are un-confirmed at once, which counts
                        // a second transition.
                        if (rng.bounded(2)) {
                            confirm(*conn, master, id, false);
                            ++transitions;
                        }
                    } catch (const DbError& e) {
                        // SQLSTATE 23514 is PostgreSQL's check_violation. Any such error from
                        // making, confirming or un-confirming a bill is counted as refused. Every
                        // other DbError is counted as a failure and printed.
                        if (e.sqlState() == QLatin1String("23514")) {
                            ++refused;
                            continue;
                        }
                        ++failures;
                        std::fprintf(stderr, "client %d: %s (%s)\n", t, qPrintable(e.message()), qPrintable(e.sqlState()));
                    }
                }
            });
        }
        while (ready.load() < clients) std::this_thread::yield();
        // The clock starts once all clients are ready. The elapsed time also includes the wait for
        // each client to finish its current bill after stop.
        QElapsedTimer t;
        t.start();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        for (auto& th : threads) th.join();
        const double elapsed = double(t.elapsed()) / 1000;
        QStringList idTexts;
        for (int p : shared) idTexts << QString::number(p);
        // Every ":p" in the query text is replaced by an int[] literal such as
        // '{5351,5352}'::int[].
        const int broken =
            c.scalar(QString::fromUtf8(kViolations).replace(":p", "'{" + idTexts.join(u',') + "}'::int[]")).toInt();
        std::printf("%d connections, 10-line bills on the same 50 products for %.0f s: %ld confirmations and "
                    "un-confirmations (%.0f a second), %ld un-confirmations refused (stock gone out), %ld failed\n",
                    clients, elapsed, transitions.load(), double(transitions.load()) / elapsed, refused.load(),
                    failures.load());
        std::printf("invariant violations: %d (goal 0)\n", broken);
    }
    return 0;
}
