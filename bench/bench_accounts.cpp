// The partner accounts over a large book, in their real windows offscreen:
//   the statement (往来帐) 统计 of one customer over one month out of a ledger of
//   1,000,000 movements over 10,000 customers, with its opening balance (goal <= 20 ms),
//   against the same two reads done raw;
//   the balance list (客户余额表) of 10,000 customers opened in its window with its
//   footer sums (goal <= 300 ms), against a plain read of its rows and the names.
//   bench_accounts [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "client/finance/tfrmaccountpartner.h"
#include "client/finance/tfrmpartneraccountio.h"
#include "database/proccall.h"
#include "tests/support/clientsession.h"
#include "widgets/dateedit.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using bench::exec;
using bench::median;
using bench::timeMs;

namespace {

// 10,000 customers, each with a balance row (made by the database with the customer).
void makeCustomers(Connection& c) {
    // Lifts the session's statement timeout so the set-based fills can run to the end. makeLedger
    // runs later on the same connection and relies on this setting without setting it again.
    exec(c, QStringLiteral("set statement_timeout = 0"));
    // Codes run from C00001 to C10000 because of the five-digit lpad, so the 'C04321' that main
    // looks up is the customer made from g = 4321. fOriginSum cycles through 0..999 and fRemain
    // through 0..36.
    exec(c, QStringLiteral("insert into tCustomer (fCode, fName, fOriginSum, fRemain) "
                           "select 'C' || lpad(g::text, 5, '0'), '客户' || g, g % 1000, g % 37 "
                           "from generate_series(1, 10000) g"));
    // Spreads the balance rows' last dates over 90 days from 2026-03-01 by customer id: fID 95
    // gives 95 % 90 = 5, which is 2026-03-06. It updates the rows made with the customers, so it
    // must come after the insert.
    exec(c, QStringLiteral("update tAccountC set fLastDate = timestamp '2026-03-01' + (fCustomerID % 90) * interval '1 day'"));
    // Refreshes the planner statistics after the bulk writes, so the timed reads are planned for
    // 10,000 rows.
    exec(c, QStringLiteral("analyze tCustomer, tAccountC"));
}

// 1,000,000 movements over two years, 100 per customer, appended as the owner (one
// posting for all of them: only the ledger rows matter here).
void makeLedger(Connection& c) {
    // A single posting row. Every ledger row below takes its fPostID from max(fID) of this table,
    // so this insert has to come first.
    exec(c, QStringLiteral("insert into tAccountPost (fBillType, fMaster, fBillID, fDate) "
                           "values (2, 'bench', 1, localtimestamp(0))"));
    // Minutes are g * 1051200 / 1000000, and 1,051,200 minutes is 730 days, so g from 0 to 999,999
    // spreads the movements over two years from 2025-01-01; g = 500,000 gives 525,600 minutes,
    // which is 2026-01-01. The bigint cast keeps g * 1051200 (up to about 1.05e12) from
    // overflowing int. Customers are joined by row number n = g % 10000, so each customer gets
    // exactly 100 movements, one in every 10,000 values of g. A row with g % 3 = 0 is a decrease
    // of 50; the others are increases of 10 to 99.
    exec(c, QStringLiteral(
                "insert into tCustomerAccountIO (fDate, fCustomerID, fType, fOrderNO, fDescription, fIncSumPrice, "
                "  fDecSumPrice, fPaySum, fRemain, fPostID) "
                "select timestamp '2025-01-01' + (g::bigint * 1051200 / 1000000) * interval '1 minute', p.fID, 2, "
                "  'XS' || g, '销售出仓单', case when g % 3 = 0 then 0 else 10 + g % 90 end, "
                "  case when g % 3 = 0 then 50 else 0 end, 1000 + g % 5000, g % 40, "
                "  (select max(fID) from tAccountPost) "
                "from generate_series(0, 999999) g "
                "join (select fID, row_number() over (order by fID) - 1 n from tCustomer) p on p.n = g % 10000"));
    exec(c, QStringLiteral("analyze tCustomerAccountIO"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Line-buffered stdout makes each result appear as soon as it is printed, even when the output
    // is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;

    test::ClientSession cs;
    Connection& c = cs.account();
    std::printf("10,000 customers made in %.0f ms\n", timeMs([&] { makeCustomers(c); }));

    // 1. The balance list.
    {
        std::vector<double> window, raw;
        int rows = 0;
        QString pay, remain;
        for (int r = 0; r < rounds; ++r) {
            // Runs the events left over from the previous round before the timer starts, so they
            // are not charged to this round.
            app.processEvents();
            QElapsedTimer t;
            // The timer starts before the window is constructed, so the measured time covers
            // construction, show and one event pass.
            t.start();
            {
                // The inner scope destroys the window at the end of each round, so every round
                // opens and loads a fresh window.
                client::TfrmAccountCustomer w(nullptr, QStringLiteral("reCustomerAccount"), 9);
                w.show();
                app.processEvents();
                // The time is taken right after the first event pass, before the row count and
                // footer sums are read. Those reads are therefore not counted.
                window.push_back(double(t.nsecsElapsed()) / 1e6);
                // The row count and the two footer sums from the last round are printed with the
                // result as a check that the window really loaded.
                rows = w.QinfoBase.count();
                pay = w.footer->sumText(QStringLiteral("fPaySum"));
                remain = w.footer->sumText(QStringLiteral("fRemain"));
            }
            // The baseline reads every column of every balance row, then the id, code and name of
            // every customer. Each value is touched through q.value, so the rows are fetched and
            // converted.
            raw.push_back(timeMs([&] {
                for (const char* sql : {"select * from tAccountC", "select fID,fCode,fName from tCustomer"}) {
                    QSqlQuery q = c.exec(QString::fromLatin1(sql));
                    const int n = q.record().count();
                    while (q.next())
                        for (int i = 0; i < n; ++i) (void)q.value(i);
                }
            }));
        }
        const double w = median(window), r = median(raw);
        std::printf("balance list window, %d customers (footer %s / %s): %.1f ms (median of %d; goal <= 300 ms)\n", rows,
                    qPrintable(pay), qPrintable(remain), w, rounds);
        std::printf("plain read of the balances and the names: %.1f ms; ratio %.2f\n", r, w / r);
    }

    // 2. The statement of one customer over one month.
    {
        // The ledger is filled only after the balance list has been timed, so that section ran
        // before the 1,000,000 movements existed.
        const double fill = timeMs([&] { makeLedger(c); });
        std::printf("ledger of %d movements made in %.0f ms\n",
                    c.scalar(QStringLiteral("select count(*) from tCustomerAccountIO")).toInt(), fill);
        const int customer = c.scalar(QStringLiteral("select fID from tCustomer where fCode = 'C04321'")).toInt();
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        // Unlike the balance list, a single window serves all 21 rounds. The customer and month
        // are set once, so each round repeats only the 统计.
        client::TfrmCustomerAccountIO w(nullptr, QStringLiteral("reCustomerIO"), 9);
        w.show();
        w.partnerPicked(customer);
        w.dtpFrom->setDate(from);
        w.dtpTo->setDate(to);
        app.processEvents();
        std::vector<double> window, raw;
        int rows = 0;
        // The count is fixed at 21 here; the command-line rounds apply only to the balance list.
        for (int r = 0; r < 21; ++r) {
            window.push_back(timeMs([&] {
                // A failed 统计 is reported on stderr, but its time is still kept.
                if (!w.btQueryClick()) std::fprintf(stderr, "统计 failed\n");
                app.processEvents();
            }));
            rows = w.QResult.recordCount();
            raw.push_back(timeMs([&] {
                // The range is half-open up to the day after the 31st, so movements with a time of
                // day on 31 March are still included.
                QSqlQuery q = c.exec(QStringLiteral("select * from tCustomerAccountIO where fCustomerID = :p "
                                                    "and fDate >= :b and fDate < :e order by fID"),
                                     {{QStringLiteral("p"), customer},
                                      {QStringLiteral("b"), from},
                                      {QStringLiteral("e"), to.addDays(1)}});
                while (q.next()) (void)q.value(0);
                // The raw opening balance uses the same procedure with @Type 0, this customer and
                // the first day of the month, so both sides do the same two reads.
                ProcCall ini(c, QStringLiteral("pGetIniPrice"));
                ini.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                    .param(QStringLiteral("@Type"), QMetaType::Int, ProcCall::In, 0)
                    .param(QStringLiteral("@CPID"), QMetaType::Int, ProcCall::In, customer)
                    .param(QStringLiteral("@Date"), QMetaType::QDate, ProcCall::In, from);
                ini.exec();
            }));
        }
        const double m = median(window), r = median(raw);
        std::printf("statement window 统计, one customer over one month (%d rows shown): %.2f ms "
                    "(median of 21; goal <= 20 ms)\n",
                    rows, m);
        std::printf("the same movements and opening balance read raw: %.2f ms; ratio %.2f\n", r, m / r);
    }
    return 0;
}
