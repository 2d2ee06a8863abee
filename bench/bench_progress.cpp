// Production progress of every open sell order (pGetProgressAll) as the progress windows
// call it: 5,000 unfinished sell orders, 10,000 produce orders with a plan of 5
// processes each (50,000 processes) and a year of daily reports (500,000 rows: every
// process reported on 10 days); goal <= 300 ms. One sell order (pGetSellOrderProgress)
// beside it.
//   bench_progress [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QDateTime>

#include <cstdio>

#include "bench/benchutil.h"
#include "client/production/tfrmqueryprogress.h"
#include "database/connection.h"
#include "database/proccall.h"
#include "report/document.h"
#include "tests/support/clientsession.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Written set-based as the owner with the triggers of orders and plans off: the
// procedures read them alone. The reports go in through their trigger, which keeps each
// process's total.
void makeBook(Connection& c) {
    // Steps run in order. With fSOID = (g+1)/2, produce orders 1 and 2 belong to sell order 1, and
    // sell order g gets the customer ranked g%300. Process ids are (s-1)*5+k, so section 3's
    // second process is 12. Report days are 2026-01-01 plus (fID*7 + d*36)%365, and 50,000
    // processes x 10 days gives 500,000 rows.
    const char* const steps[] = {
        "set statement_timeout = 0",
        "insert into tUnits (fName) values ('件')",
        "insert into tProductType (fCode, fName) values ('01', '成衣')",
        "alter table tProduct disable trigger user",
        "insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
        "select 'P' || lpad(g::text, 4, '0'), '产品' || g, t.fID, '件' from tProductType t, generate_series(1, 500) g",
        "alter table tProduct enable trigger user",
        "alter table tCustomer disable trigger user",
        "insert into tCustomer (fCode, fName) select 'C' || lpad(g::text, 4, '0'), '客户' || g from generate_series(1, 300) g",
        "alter table tCustomer enable trigger user",
        "alter table tSellOrder disable trigger user",
        "alter table tProduceOrder disable trigger user",
        "alter table tMPS disable trigger user",
        "alter table tSection disable trigger user",
        "alter table tProcess disable trigger user",
        "insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag) "
        "select g, 'SO' || lpad(g::text, 5, '0'), c.fID, date '2026-01-01' + g % 365, 1 from generate_series(1, 5000) g "
        "join (select fID, row_number() over (order by fID) - 1 n from tCustomer) c on c.n = g % 300",
        "insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fSubmitFlag, fBeginFlag) "
        "select g, 'PO' || lpad(g::text, 5, '0'), (g + 1) / 2, p.fID, 100, 1, 1 from generate_series(1, 10000) g "
        "join (select fID, row_number() over (order by fID) - 1 n from tProduct) p on p.n = g % 500",
        "insert into tMPS (fID, fName, fOrderID) select g, '计划', g from generate_series(1, 10000) g",
        "insert into tSection (fID, fMPSID, fName, fSeqNo) select g, g, '车间', 1 from generate_series(1, 10000) g",
        "insert into tProcess (fID, fSecID, fName, fSeqNo) "
        "select (s - 1) * 5 + k, s, (array['裁剪', '缝制', '锁眼', '整烫', '包装'])[k], k "
        "from generate_series(1, 10000) s cross join generate_series(1, 5) k",
        "insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty, fTime) "
        "select date '2026-01-01' + (pr.fID * 7 + d * 36) % 365, o.fProductID, o.fID, pr.fID, 1 + d, 1 "
        "from tProcess pr join tSection s on s.fID = pr.fSecID join tProduceOrder o on o.fID = s.fMPSID "
        "cross join generate_series(1, 10) d",
        "alter table tSellOrder enable trigger user",
        "alter table tProduceOrder enable trigger user",
        "alter table tMPS enable trigger user",
        "alter table tSection enable trigger user",
        "alter table tProcess enable trigger user",
        "vacuum analyze tReport",
        "vacuum analyze tReportTotal",
        "vacuum analyze tProcess",
        "vacuum analyze tSection",
        "vacuum analyze tMPS",
        "vacuum analyze tProduceOrder",
        "vacuum analyze tSellOrder",
    };
    // Each step goes through bench::exec as a separate statement.
    for (const char* s : steps) bench::exec(c, QString::fromUtf8(s));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Line buffering makes each result appear as soon as it is printed, even when output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;

    test::ClientSession cs;
    // The seeding and every timing below share this one connection.
    Connection& c = cs.db().connection();
    std::printf("book of 50,000 processes and 500,000 daily reports made in %.0f ms\n",
                timeMs([&] { makeBook(c); }));
    // Report days run from 2026-01-01 to at most 2026-12-31, so every report falls on or before
    // this date.
    const QDateTime day(QDate(2026, 12, 31), QTime(0, 0));

    std::vector<double> t;
    int rows = 0;
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        t.push_back(timeMs([&] {
            ProcCall p(c, QStringLiteral("pGetProgressAll"));
            p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, day);
            p.exec();
            // rows and total keep the last round's values. total adds fTotalQty over every result
            // row.
            rows = p.result().rowCount();
            total = 0;
            for (int i = 0; i < rows; ++i) total += p.result().value(i, QStringLiteral("fTotalQty")).toDouble();
        }));
    }
    std::printf("pGetProgressAll over 5,000 open sell orders: %d rows, done %.0f: %.1f ms (median of %d; goal <= 300 ms)\n",
                rows, total, median(t), rounds);
    t.clear();
    for (int r = 0; r < rounds; ++r)
        t.push_back(timeMs([&] { c.scalar(QStringLiteral("select count(fQty) from pGetProgressAll(:d)"), {{"d", day}}); }));
    std::printf("  of which the database alone (the rows counted where they are made): %.1f ms\n", median(t));

    t.clear();
    for (int r = 0; r < rounds; ++r) {
        t.push_back(timeMs([&] {
            ProcCall p(c, QStringLiteral("pGetSellOrderProgress"));
            p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                .param(QStringLiteral("@SOID"), QMetaType::Int, ProcCall::In, 2500)
                .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, day);
            p.exec();
            rows = p.result().rowCount();
        }));
    }
    std::printf("pGetSellOrderProgress of one sell order: %d rows: %.2f ms (median of %d)\n", rows, median(t), rounds);

    t.clear();
    int pages = 0;
    // The window is opened a fixed 5 times, whatever the rounds argument says.
    for (int r = 0; r < 5; ++r) {
        // Pending events from the previous window are handled before the timer starts, so they are
        // not counted against this opening.
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        // The window lives on the stack and is destroyed at the end of each iteration, after its
        // time is recorded, so its teardown is not timed.
        client::TfrmQueryProgressAllSO w(nullptr, QStringLiteral("seProgressAllSO"), 10);
        w.show();
        app.processEvents();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
        // pages and rows come from the last opening.
        pages = w.document().pageCount();
        rows = w.rows().rowCount();
    }
    std::printf("the cumulative progress window opened with its cross table of %d rows in the preview (%d pages): "
                "%.1f ms (median of 5; goal <= 1000 ms)\n",
                rows, pages, median(t));
    return 0;
}
