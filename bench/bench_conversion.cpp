// A cost conversion bill of 1,000 materiel lines saved and confirmed (the products
// valued, the materiel posted out of its storage and the products in), against the same
// bill saved and the same ledger rows, totals and unit cost written by hand (goal <= 2x).
//   bench_conversion [lines]
#include <QCoreApplication>

#include <cstdio>

#include "bench/benchutil.h"
#include "database/connection.h"
#include "tests/support/testdb.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Materiel M00001… in S1 (1,000 of each at 2 to 8), the product P to obtain, a confirmed
// produce order of it.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '面料');
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '车间仓');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select 'M' || lpad(g::text, 5, '0'), '物料' || g, t.fID, '件', 3 from tProductType t, generate_series(1, :n) g;
insert into tProduct (fCode, fName, fTypeID, fUnitsName) select 'P', '裁片', fID, '件' from tProductType;
insert into tMaterielIn (fID, fNO, fInDepot, fMaker) select 1, 'RK0001', fID, 'x' from tStorage where fCode = 'S1';
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice)
select 1, fID, 1000, 2 + fID % 7 from tProduct where fCode like 'M%' order by fID;
update tMaterielIn set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = 1;
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) select 1, 'SC0001', fID, 10, 'x' from tProduct where fCode = 'P';
update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1;
analyze tProduct;
analyze tStorageTotal;
)";

// Saves a bill as the window does, in one transaction: the header, every materiel line
// (one unit of each material at its price), one other cost and the product obtained.
int save(Connection& c) {
    c.begin();
    const int id = c.scalar("select innumber from pGetInNumber(19)").toInt();
    c.exec("insert into tCostConvert (fID, fNO, fProduceID, fOutDepot, fInDepot, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(19)), 1, "
           "(select fID from tStorage where fCode = 'S1'), (select fID from tStorage where fCode = 'S2'), 'x')",
           {{"id", id}});
    c.exec("insert into tCostConvertSubM (fID, fResID, fQty, fPrePrice) "
           "select :id, fID, 1, 2 + fID % 7 from tProduct where fCode like 'M%' order by fID",
           {{"id", id}});
    c.exec("insert into tCostConvertSubC (fID, fFee, fSum) values (:id, '加工费', 50)", {{"id", id}});
    c.exec("insert into tCostConvertSubI (fID, fResID, fQty) select :id, fID, 100 from tProduct where fCode = 'P'",
           {{"id", id}});
    c.commit();
    return id;
}

void confirm(Connection& c, int id) {
    c.exec("update tCostConvert set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' where fID = :id",
           {{"id", id}});
}

// What confirming writes, by hand in one transaction: the unit cost of the products, a
// ledger row out per materiel line at the storage's average, one in for the product, and
// the totals.
void postByHand(Connection& c, int id) {
    c.begin();
    c.exec("update tCostConvertSubI i set fPrePrice = round(((select sum(fQty * fPrePrice) from tCostConvertSubM "
           "where fID = :id) + (select sum(fSum) from tCostConvertSubC where fID = :id)) / i.fQty, 6) where i.fID = :id",
           {{"id", id}});
    c.exec("insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, fPrePrice, "
           "  fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
           "select t.fStorageID, t.fProductID, localtimestamp(0), '生产转换单', b.fNO, 0, l.fQty, t.fCurQty - l.fQty, "
           "  round(t.fAvgCost, 2), round(t.fAvgCost, 2), '审核人', 0, l.fSubID, t.fAvgCost, t.fAvgCost "
           "from tCostConvert b join tCostConvertSubM l on l.fID = b.fID "
           "join tStorageTotal t on t.fStorageID = b.fOutDepot and t.fProductID = l.fResID "
           "where b.fID = :id order by l.fResID, l.fSubID",
           {{"id", id}});
    c.exec("update tStorageTotal t set fCurQty = t.fCurQty - l.fQty from tCostConvert b "
           "join tCostConvertSubM l on l.fID = b.fID where b.fID = :id and t.fStorageID = b.fOutDepot "
           "and t.fProductID = l.fResID",
           {{"id", id}});
    c.exec("insert into tStorageTotal as t (fStorageID, fProductID, fCurQty, fAvgCost) "
           "select b.fInDepot, i.fResID, i.fQty, i.fPrePrice from tCostConvert b join tCostConvertSubI i on i.fID = b.fID "
           "where b.fID = :id on conflict (fStorageID, fProductID) do update set "
           "fAvgCost = round((t.fCurQty * t.fAvgCost + excluded.fCurQty * excluded.fAvgCost) / "
           "nullif(t.fCurQty + excluded.fCurQty, 0), 6), fCurQty = t.fCurQty + excluded.fCurQty",
           {{"id", id}});
    c.exec("insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, fPrePrice, "
           "  fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
           "select b.fInDepot, i.fResID, localtimestamp(0), '生产转换单', b.fNO, i.fQty, 0, t.fCurQty, "
           "  round(t.fAvgCost, 2), round(i.fPrePrice, 2), '审核人', 0, i.fSubID, i.fPrePrice, t.fAvgCost "
           "from tCostConvert b join tCostConvertSubI i on i.fID = b.fID "
           "join tStorageTotal t on t.fStorageID = b.fInDepot and t.fProductID = i.fResID where b.fID = :id",
           {{"id", id}});
    c.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? atoi(argv[1]) : 1000;
    const int rounds = 7;

    test::TestDatabase db;
    Connection& c = db.connection();
    c.exec(QString::fromUtf8(kFixture).replace(QStringLiteral(":n"), QString::number(lines)));

    std::vector<double> engine, raw;
    for (int r = 0; r < rounds; ++r) {
        engine.push_back(timeMs([&] { confirm(c, save(c)); }));
        raw.push_back(timeMs([&] { postByHand(c, save(c)); }));
    }
    const double e = median(engine), w = median(raw);
    std::printf("saving and confirming a conversion bill of %d materiel lines: %.1f ms (median of %d)\n", lines, e,
                rounds);
    std::printf("the same bill saved and its postings written by hand: %.1f ms\n", w);
    std::printf("ratio: %.2f (goal <= 2)\n", e / w);
    const int bad = c.scalar("select count(*) from tCostConvertSubI where fPrePrice is null or fPrePrice = 0").toInt();
    std::printf("bills without a unit cost: %d\n", bad);
    return 0;
}
