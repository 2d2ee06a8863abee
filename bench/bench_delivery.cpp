// Sales deliveries: confirming one delivery of 500 lines against a 500-line sell order
// (stock out of the storage, the order lines' delivered quantities, the customer's
// account, all posted by the database) against the same postings written by hand
// (goals: <= 300 ms and <= 2x the raw statements).
//   bench_delivery [lines]
#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>

#include "bench/benchutil.h"
#include "database/connection.h"
#include "tests/support/testdb.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// A new unconfirmed delivery of `qty` of every line of order 1 out of storage `storage`.
int newDelivery(Connection& c, int storage, int qty) {
    // The delivery takes bill type 2's numbers: pGetInNumber for the fID, and pGetOutNumber, read
    // in the same insert, for fNO.
    const int id = c.scalar("select innumber from pGetInNumber(2)").toInt();
    // The header goes in through the view vSellOut; the hand-written postings later read it from
    // tSellOut under the same id.
    c.exec("insert into vSellOut (fID, fNO, fSOID, fOutDepot, fMaker) "
           "select :id, outnumber, 1, :s, '制单人' from pGetOutNumber(2)",
           {{"id", id}, {"s", storage}});
    // One delivery line per line of sell order 1, in fSubID order. Each carries the ordered
    // quantity as fSOQty, `qty` as the quantity delivered, and the order's unit price.
    c.exec("insert into tSellOutSub (fID, fResID, fSOSubID, fSOQty, fQty, fUnitPrice) "
           "select :id, fResID, fSubID, fQty, :q, fUnitPrice from tSellOrderSub where fID = 1 order by fSubID",
           {{"id", id}, {"q", qty}});
    return id;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Lines default to 500. The count sets how many products exist, so both the order and every
    // delivery have that many lines.
    const int lines = argc > 1 ? atoi(argv[1]) : 500;
    const int rounds = 7;

    test::TestDatabase db;
    Connection& c = db.connection();
    c.exec("insert into tUnits (fName) values ('件')");
    c.exec("insert into tProductType (fCode, fName) values ('01', '成衣')");
    c.exec("insert into tStorage (fCode, fName) values ('S1', '成品仓')");
    c.exec("insert into tCustomer (fCode, fName) values ('C1', '华美服饰')");
    c.exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) "
           "select 'P' || lpad(g::text, 5, '0'), '成衣' || g, (select fID from tProductType), '件', 3 "
           "from generate_series(1, :n) g",
           {{"n", lines}});
    // The one storage created above.
    const int s1 = c.scalar("select fID from tStorage").toInt();
    // stock on hand of every product
    c.exec("insert into tMaterielIn (fID, fNO, fInDepot, fMaker) values (1, 'RK1', :s, 'x')", {{"s", s1}});
    c.exec("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 1, fID, 1000, 3 from tProduct");
    c.exec("update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1");
    // the order, one line per product
    c.exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) select 1, 'SO1', fID, current_date from tCustomer");
    c.exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) select 1, fID, 100, 5 + fID % 7 from tProduct "
           "order by fID");
    c.exec("update tSellOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1");
    // Statistics on every table after the set-up, before any timing.
    c.exec("analyze");

    std::vector<double> engine, raw;
    for (int r = 0; r < rounds; ++r) {
        // Each round creates two fresh deliveries, one for each side, so neither side posts a bill
        // the other has posted. Creating them is not timed.
        const int id = newDelivery(c, s1, 1);
        // The engine side is a single update of the submit flag; everything it posts is done by
        // the database inside that statement.
        engine.push_back(timeMs([&] {
            c.exec("update vSellOut set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' "
                   "where fID = :id",
                   {{"id", id}});
        }));
        // the same order lines, ledger rows, totals and account written by hand, in one transaction
        const int id2 = newDelivery(c, s1, 1);
        raw.push_back(timeMs([&] {
            c.begin();
            // Adds each delivered line's quantity to its order line's delivered total.
            c.exec("update tSellOrderSub s set fOutQty = s.fOutQty + l.fQty from tSellOutSub l "
                   "where l.fID = :id and s.fSubID = l.fSOSubID",
                   {{"id", id2}});
            // One ledger row per line, with its balance taken as the current total minus the line.
            c.exec("insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, "
                   "  fPrePrice, fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
                   "select t.fStorageID, t.fProductID, localtimestamp(0), '销售出仓单', b.fNO, 0, l.fQty, "
                   "  t.fCurQty - l.fQty, round(t.fAvgCost, 2), round(t.fAvgCost, 2), '审核人', 0, l.fSubID, "
                   "  t.fAvgCost, t.fAvgCost "
                   "from tSellOut b join tSellOutSub l on l.fID = b.fID "
                   "join tStorageTotal t on t.fStorageID = b.fOutDepot and t.fProductID = l.fResID "
                   "where b.fID = :id order by l.fResID, l.fSubID",
                   {{"id", id2}});
            // Must follow the ledger insert, because that insert computes fBalQty from the totals
            // before they are reduced.
            c.exec("update tStorageTotal t set fCurQty = t.fCurQty - l.fQty from tSellOut b "
                   "join tSellOutSub l on l.fID = b.fID where b.fID = :id and t.fStorageID = b.fOutDepot "
                   "and t.fProductID = l.fResID",
                   {{"id", id2}});
            // The post header's returned fID is stamped on the customer account rows below.
            const int post = c.scalar("insert into tAccountPost (fBillType, fMaster, fBillID, fDate, fReversed) "
                                      "values (2, 'x', :id, localtimestamp(0), 1) returning fID",
                                      {{"id", id2}})
                                 .toInt();
            // Sums the bill's amount rounded to two places, adds it to the customer's fPaySum and
            // writes one account row from the updated values. If the customer has no tAccountC
            // row, the update returns nothing, so no account row is written.
            c.exec("with s as (select b.fCustomerID, b.fNO, round(sum(l.fQty * l.fUnitPrice), 2) as amount "
                   "           from tSellOut b join tSellOutSub l on l.fID = b.fID where b.fID = :id "
                   "           group by 1, 2), "
                   "a as (update tAccountC t set fPaySum = t.fPaySum + s.amount from s "
                   "      where t.fCustomerID = s.fCustomerID returning t.fCustomerID, t.fPaySum, t.fRemain, s.amount, s.fNO) "
                   "insert into tCustomerAccountIO (fDate, fCustomerID, fType, fOrderNO, fDescription, fIncSumPrice, "
                   "  fDecSumPrice, fPaySum, fRemain, fPostID) "
                   "select localtimestamp(0), fCustomerID, 2, fNO, '销售出仓单', amount, 0, fPaySum, fRemain, :post from a",
                   {{"id", id2}, {"post", post}});
            c.commit();
        }));
    }
    // what the confirmations posted
    const QString check = c.scalar(
        "select (select count(*) from tStorageIO where fName = '销售出仓单') || ' ledger rows, ' || "
        "(select sum(fOutQty) from tSellOrderSub) || ' delivered, balance ' || "
        "(select trim_scale(fPaySum) from tAccountC)").toString();
    const double e = median(engine), r = median(raw);
    std::printf("confirming one delivery of %d lines against a %d-line order: %.1f ms (median of %d; goal <= 300 ms)\n",
                lines, lines, e, rounds);
    std::printf("the same order lines, ledger rows, totals and account written by hand: %.1f ms\n", r);
    std::printf("ratio: %.2f (goal <= 2)\n", e / r);
    // The summary joins three subqueries with ||, so the whole text is null if any of them is
    // null.
    std::printf("posted: %s\n", qPrintable(check));
    return 0;
}
