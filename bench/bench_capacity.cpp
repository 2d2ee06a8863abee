// Capacity analysis of a year: 100 work centers of 10 resources each (1,000 resources
// with 3 capacities each), a calendar of every day of 2026 and 10,000 scheduled
// processes, each on one resource of its work center for 5 days (50,000 allocations).
// pGetWCCap for one work center over the year as the window calls it, and the capacity
// analysis window analysing that year (its two grids, and the report of the work
// center's 3,650 resource-days); goal <= 500 ms.
//   bench_capacity [rounds]
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "bench/benchutil.h"
#include "client/capacity/tfrmrescapanalyse.h"
#include "database/connection.h"
#include "database/proccall.h"
#include "report/document.h"
#include "report/preview.h"
#include "tests/support/clientsession.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Written set-based as the owner with the triggers of plans and allocations off.
void makeBook(Connection& c) {
    // The steps run in order. Tool g belongs to work center (g-1)/10+1, so center 37 owns tools
    // 361..370. Each tool gets one capacity per condition, 3,000 rows in all. Process g is in work
    // center g % 100 + 1, so each center has 100 processes. Its five days start at 2026-01-01 +
    // (fID*7) % 360, and the last possible day is 359 + 4 = 363, still within 2026. Its tool is
    // (fWCID-1)*10 + (fID/100) % 10 + 1, which always falls within that center's ten tools.
    const char* const steps[] = {
        "set statement_timeout = 0",
        "insert into tUnits (fName) values ('件')",
        "insert into tProductType (fCode, fName) values ('01', '成衣')",
        "insert into tProduct (fCode, fName, fTypeID, fUnitsName) select 'P1', '衬衫', fID, '件' from tProductType",
        "select pCalendarEdit(1, '2026-01-01', '2026-12-31', 1, 1, 12, 8)",
        "alter table tWorkCenter disable trigger user",
        "alter table tTool disable trigger user",
        "alter table tCap disable trigger user",
        "alter table tCapCondition disable trigger user",
        "insert into tWorkCenter (fID, fName) select g, '工作中心' || g from generate_series(1, 100) g",
        "insert into tCapCondition (fName) values ('衬衫'), ('裤子'), ('外套')",
        "insert into tTool (fID, fWCID, fName, fNum) "
        "select g, (g - 1) / 10 + 1, '资源' || g, 1 + g % 4 from generate_series(1, 1000) g",
        "insert into tCap (fToolID, fCondition, fUnit, fCap, fMaxCap, fTime, fMaxTime) "
        "select t.fID, k.fName, '件', 10 + t.fID % 7, 15 + t.fID % 7, 8, 10 from tTool t, tCapCondition k",
        "alter table tProduceOrder disable trigger user",
        "alter table tMPS disable trigger user",
        "alter table tSection disable trigger user",
        "alter table tProcess disable trigger user",
        "alter table tResCalendar disable trigger user",
        "insert into tProduceOrder (fID, fNO, fProductID, fQty, fSubmitFlag, fBeginFlag) "
        "select g, 'PO' || g, p.fID, 1000, 1, 0 from tProduct p, generate_series(1, 1000) g",
        "insert into tMPS (fID, fName, fOrderID, fState) select g, '计划', g, '1' from generate_series(1, 1000) g",
        "insert into tSection (fID, fMPSID, fName, fSeqNo) select g, g, '车间', 1 from generate_series(1, 1000) g",
        "insert into tProcess (fID, fSecID, fName, fSeqNo, fWCID, fQty) "
        "select g, (g - 1) / 10 + 1, '工序' || g, g % 10 + 1, g % 100 + 1, 1000 from generate_series(1, 10000) g",
        "insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty, fFTime, fFQty) "
        "select date '2026-01-01' + (p.fID * 7) % 360 + d, p.fID, (p.fWCID - 1) * 10 + (p.fID / 100) % 10 + 1, "
        "2, 50, 2, 48 from tProcess p cross join generate_series(0, 4) d",
        "alter table tWorkCenter enable trigger user",
        "alter table tTool enable trigger user",
        "alter table tCap enable trigger user",
        "alter table tCapCondition enable trigger user",
        "alter table tProduceOrder enable trigger user",
        "alter table tMPS enable trigger user",
        "alter table tSection enable trigger user",
        "alter table tProcess enable trigger user",
        "alter table tResCalendar enable trigger user",
        "vacuum analyze tResCalendar",
        "vacuum analyze tCalendar",
        "vacuum analyze tTool",
        "vacuum analyze tCap",
        "vacuum analyze tProcess",
    };
    // The book is written through the session database's connection. The procedure and the window
    // below use cs.account().
    for (const char* s : steps) bench::exec(c, QString::fromUtf8(s));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;

    test::ClientSession cs;
    Connection& c = cs.db().connection();
    std::printf("book of 1,000 resources, a year's calendar and 50,000 allocations made in %.0f ms\n",
                timeMs([&] { makeBook(c); }));
    const QDate begin(2026, 1, 1), end(2026, 12, 31);
    // Work center 37 lies within the 100 that were made, and it owns resources 361..370.
    const int wc = 37;

    std::vector<double> t;
    int rows = 0;
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        t.push_back(timeMs([&] {
            ProcCall p(cs.account(), QStringLiteral("pGetWCCap"));
            p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                .param(QStringLiteral("@WCID"), QMetaType::Int, ProcCall::In, wc)
                .param(QStringLiteral("@BeginDate"), QMetaType::QDate, ProcCall::In, begin)
                .param(QStringLiteral("@EndDate"), QMetaType::QDate, ProcCall::In, end);
            p.exec();
            rows = p.result().rowCount();
            total = 0;
            // Sums the fCap of every row returned for the center; the result is printed as its
            // standard output.
            for (int i = 0; i < rows; ++i) total += p.result().value(i, QStringLiteral("fCap")).toDouble();
        }));
    }
    std::printf("pGetWCCap of a work center over the year: %d conditions, standard output %.0f: %.1f ms (median of %d)\n",
                rows, total, median(t), rounds);

    t.clear();
    std::vector<double> report;
    int pages = 0, resources = 0;
    // Five rounds, each with a new window. The timer starts after show and the first event pass,
    // so only analyse and the layout that follows it are measured.
    for (int r = 0; r < 5; ++r) {
        app.processEvents();
        client::TfrmResCapAnalyse w(nullptr, QStringLiteral("mpsResCapAnalyse"), 7);
        w.show();
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        w.analyse(wc, begin, end);
        app.processEvents();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The page count and the two grids' record counts are taken from the last round and
        // printed with the median.
        pages = w.preview->document().pageCount();
        rows = w.QWCCap.recordCount();
        resources = w.QToolCap.recordCount();
    }
    std::printf("the capacity analysis window analysing the year: %d conditions, %d resources, the report of "
                "%d pages: %.1f ms (median of 5; goal <= 500 ms)\n",
                rows, resources, pages, median(t));
    return 0;
}
