// The stock queries over a large book, in their real windows offscreen:
//   the total stock list (总库存清单) over 20,000 products x 10 storages, opened with its
//   footer sums and its split by storage (goal <= 500 ms), against a plain read of the
//   list's rows;
//   the product ledger's 统计 for one product in one storage over one month out of a ledger
//   of 1,000,000 movements (goal <= 20 ms), against the same two reads done raw.
//   bench_stockquery [rounds]
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "client/stock/tfrmquerystorage.h"
#include "client/stock/tfrmquerystorageio.h"
#include "database/proccall.h"
#include "tests/support/clientsession.h"
#include "widgets/dateedit.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using bench::exec;
using bench::median;
using bench::timeMs;

namespace {

// 20,000 products in 100 types, 10 storages, a stock row for every pair.
void makeStock(Connection& c) {
    // Lifts the session's statement timeout for the large inserts. User triggers on tProduct are
    // off only for the bulk product insert and are turned back on right after it.
    exec(c, QStringLiteral("set statement_timeout = 0"));
    exec(c, QStringLiteral("alter table tProduct disable trigger user"));
    exec(c, QStringLiteral("insert into tUnits (fName) values ('件')"));
    // Makes product type codes 001 to 100.
    exec(c, QStringLiteral("insert into tProductType (fCode, fName) select lpad(g::text, 3, '0'), '类型' || g "
                           "from generate_series(1, 100) g"));
    // Product g gets the type at position g % 100 in ID order, one of four colours, spec L0 to L6,
    // and price 10 to 59.
    exec(c, QStringLiteral(
                "insert into tProduct (fCode, fName, fTypeID, fTypeCode, fUnitsName, fColor, fSpec, fPrePrice) "
                "select 'P' || lpad(g::text, 6, '0'), '产品' || g, t.fID, t.fCode, '件', "
                "(array['白','黑','红','蓝'])[1 + g % 4], 'L' || (g % 7), 10 + g % 50 "
                "from generate_series(1, 20000) g "
                "join (select fID, fCode, row_number() over (order by fID) - 1 as n from tProductType) t on t.n = g % 100"));
    exec(c, QStringLiteral("alter table tProduct enable trigger user"));
    exec(c, QStringLiteral("insert into tStorage (fCode, fName) select 'S' || lpad(g::text, 2, '0'), '仓库' || g "
                           "from generate_series(1, 10) g"));
    // Makes one row for each of the 200,000 storage-product pairs, with quantity 1 + (productID *
    // 7 + storageID) % 500 and cost 3. For product 1 in storage 2 the quantity is 1 + 9 = 10.
    exec(c, QStringLiteral("insert into tStorageTotal (fStorageID, fProductID, fCurQty, fAvgCost) "
                           "select s.fID, p.fID, 1 + (p.fID * 7 + s.fID) % 500, 3 from tProduct p, tStorage s"));
    exec(c, QStringLiteral("analyze tProduct, tStorage, tStorageTotal"));
}

// 1,000,000 movements over two years: 200 products x 5 storages (bench_stock's ledger).
void makeLedger(Connection& c) {
    exec(c, QStringLiteral("insert into tStorage (fCode, fName) select 'L' || g, '台帐仓' || g from generate_series(1, 5) g"));
    // This is the same fill as bench_stock's ledger, except that the first 200 products are taken
    // with limit 200 in ID order.
    exec(c, QStringLiteral(
                "insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, "
                "  fPrePrice, fIOPrice, fMaker, fPostID, fLineID, fCostPrice, fAvgCost) "
                "select s.fID, p.fID, timestamp '2025-01-01' + (g::bigint * 1051200 / 1000000) * interval '1 minute', "
                "  '物料入仓单', 'WR' || g, 1 + g % 5, 0, g, 3, 3, '审核人', 0, g, 3, 3 "
                "from generate_series(0, 999999) g "
                "join (select fID, row_number() over (order by fID) - 1 n from tStorage where fCode like 'L%') s "
                "  on s.n = g % 5 "
                "join (select fID, row_number() over (order by fID) - 1 n from tProduct order by fID limit 200) p "
                "  on p.n = (g / 5) % 200"));
    exec(c, QStringLiteral("analyze tStorageIO"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // atoi gives 0 for text that is not a number, and with zero rounds median returns 0.
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;

    test::ClientSession cs;
    Connection& c = cs.account();
    std::printf("stock of 20,000 products x 10 storages made in %.0f ms\n", timeMs([&] { makeStock(c); }));

    // 1. The total stock list.
    {
        std::vector<double> window, raw;
        int rows = 0;
        QString qty, amount;
        for (int r = 0; r < rounds; ++r) {
            // Pending events are handled before the clock starts, so earlier work is not counted.
            app.processEvents();
            QElapsedTimer t;
            t.start();
            {
                // The block destroys the window before the raw read starts. The time is taken
                // after the first event pass following show().
                client::TfrmQueryStorageTotal w(nullptr, QStringLiteral("reStoreTotal"), 4);
                w.show();
                app.processEvents();
                window.push_back(double(t.nsecsElapsed()) / 1e6);
                // The row count and footer sums kept are those of the last round.
                rows = w.QQuery.count();
                qty = w.footer->sumText(QStringLiteral("fQty"));
                amount = w.footer->sumText(QStringLiteral("rSumPrice"));
            }
            raw.push_back(timeMs([&] {
                // The raw read asks for the same nine columns from vstoragetotal joined to
                // tProduct, sorted by code, and touches every value of every row.
                QSqlQuery q = c.exec(QStringLiteral(
                    "select a.fProductID,b.fCode,b.fTypeCode,b.fName,b.fSpec,b.fColor,b.fUnitsName,"
                    "       b.fPrePrice,a.fQty "
                    "from vstoragetotal a,tProduct b "
                    "where a.fProductID=b.fID order by b.fCode"));
                int n = 0;
                while (q.next()) {
                    for (int i = 0; i < 9; ++i) (void)q.value(i);
                    ++n;
                }
            }));
        }
        const double w = median(window), r = median(raw);
        std::printf("total stock list window, %d products (footer %s / %s): %.1f ms (median of %d; goal <= 500 ms)\n",
                    rows, qPrintable(qty), qPrintable(amount), w, rounds);
        std::printf("plain read of every row of the list: %.1f ms; ratio %.2f\n", r, w / r);
    }

    // 2. The ledger of one product in one storage over one month.
    {
        const double fill = timeMs([&] { makeLedger(c); });
        std::printf("ledger of %d movements made in %.0f ms\n",
                    c.scalar(QStringLiteral("select count(*) from tStorageIO")).toInt(), fill);
        const int storage = c.scalar(QStringLiteral("select fID from tStorage where fCode = 'L3'")).toInt();
        // Offset 117 in ID order is the same product as bench_stock's products[117].
        const int product = c.scalar(QStringLiteral("select fID from tProduct order by fID offset 117 limit 1")).toInt();
        // to is the month's last day. The raw read uses the day after it as an exclusive end.
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        client::TfrmQueryStorageIO w(nullptr, QStringLiteral("reStorageIO"), 4);
        w.show();
        // The storage, product and days are set once, and every round repeats only the 统计 click.
        w.chooseStorage(storage);
        w.productPicked(product);
        w.dtpFrom->setDate(from);
        w.dtpTo->setDate(to);
        app.processEvents();
        std::vector<double> window, raw;
        int rows = 0;
        for (int r = 0; r < 21; ++r) {
            window.push_back(timeMs([&] {
                if (!w.btQueryClick()) std::fprintf(stderr, "统计 failed\n");
                app.processEvents();
            }));
            // The row count is taken from the window's result set after each click.
            rows = w.QResult.recordCount();
            raw.push_back(timeMs([&] {
                QSqlQuery q = c.exec(QStringLiteral("select * from tStorageIO where fStorageID = :s and fProductID = :p "
                                                    "and fDate >= :b and fDate < :e order by fID"),
                                     {{QStringLiteral("s"), storage},
                                      {QStringLiteral("p"), product},
                                      {QStringLiteral("b"), from},
                                      {QStringLiteral("e"), to.addDays(1)}});
                while (q.next()) (void)q.value(0);
                ProcCall ini(c, QStringLiteral("pGetIniStorage"));
                ini.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                    .param(QStringLiteral("@StorageID"), QMetaType::Int, ProcCall::In, storage)
                    .param(QStringLiteral("@ProductID"), QMetaType::Int, ProcCall::In, product)
                    .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(from, QTime(0, 0)));
                ini.exec();
            }));
        }
        const double m = median(window), r = median(raw);
        std::printf("ledger window 统计, one product in one storage over one month (%d rows shown): %.2f ms "
                    "(median of 21; goal <= 20 ms)\n",
                    rows, m);
        std::printf("the same movements and opening balance read raw: %.2f ms; ratio %.2f\n", r, m / r);
    }
    return 0;
}
