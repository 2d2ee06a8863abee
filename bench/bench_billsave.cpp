// Saving a new 500-line sell order through the real order window (number drawn, header
// and line batch written and committed, lines re-read), against one raw multi-row INSERT
// of the same lines. Goal: at most 1.5 times the raw insert.
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/sales/tfrmsellorder.h"
#include "bench/benchutil.h"
#include "tests/support/clientsession.h"

using namespace tessor;
using bench::median;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The line count comes from the first argument and defaults to 500; the number of rounds is
    // fixed at 9.
    const int lines = argc > 1 ? atoi(argv[1]) : 500;
    const int rounds = 9;
    test::ClientSession cs;
    Connection& c = cs.account();
    c.exec(QStringLiteral("insert into tUnits (fName) values ('件')"));
    c.exec(QStringLiteral("insert into tProductType (fCode, fName) values ('01', '服装')"));
    c.exec(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec) "
                          "select 'P' || lpad(g::text, 4, '0'), '产品' || g, (select fID from tProductType), '件', "
                          "'白', 'L' from generate_series(1, 200) g"));
    const int customer = c.scalar(QStringLiteral("insert into tCustomer (fCode, fName) values ('C001', '华美') "
                                                 "returning fID")).toInt();
    QList<int> products;
    {
        QSqlQuery q = c.exec(QStringLiteral("select fID from tProduct order by fID"));
        while (q.next()) products << q.value(0).toInt();
    }
    // Quantities run from 1 to 97 and prices from 2.5 to 25.0 (2.5 + 30 * 0.75). The window and
    // the raw insert both use these, so they write the same values.
    auto qty = [](int i) { return 1 + i % 97; };
    auto price = [](int i) { return 2.5 + (i % 31) * 0.75; };

    std::vector<double> windowMs, rawMs;
    quint64 trips = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            // The window lives only inside this scope, so each round saves through a fresh window.
            client::TfrmSellOrder w(nullptr, QStringLiteral("saSaleOrder"), 2);
            w.show();
            w.acNewExecute();
            w.QMaster.setValue(QStringLiteral("fCustomerID"), customer);
            w.QMaster.setValue(QStringLiteral("fShipDate"), QDate::currentDate().addDays(30));
            // The 500 appends run between disableControls and enableControls, and post comes
            // before the timer starts. Only acSaveExecute is measured.
            w.QDetail.disableControls();
            for (int i = 0; i < lines; ++i) {
                w.QDetail.append();
                w.QDetail.setValue(QStringLiteral("fResID"), products[i % products.size()]);
                w.QDetail.setValue(QStringLiteral("fQty"), qty(i));
                w.QDetail.setValue(QStringLiteral("fUnitPrice"), price(i));
            }
            w.QDetail.post();
            w.QDetail.enableControls();
            app.processEvents();
            QElapsedTimer t;
            // roundTrips is a static counter, so the difference across the save gives that save's
            // server round trips. The value printed is the one from the last round.
            const quint64 before = Connection::roundTrips();
            t.start();
            const bool ok = w.acSaveExecute();
            windowMs.push_back(t.nsecsElapsed() / 1e6);
            trips = Connection::roundTrips() - before;
            // After the save the lines are re-read, so a line count different from the number
            // entered counts as a failed save and ends the run.
            if (!ok || w.QDetail.recordCount() != lines) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
        }
        {
            // Drawing the number and writing the header are not timed. Only the multi-row insert
            // of the lines is compared with the window's save.
            const int id = c.scalar(QStringLiteral("select innumber from pGetInNumber(1)")).toInt();
            c.exec(QStringLiteral("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) "
                                  "values (:id, 'RAW' || :id, :c, current_date)"),
                   {{QStringLiteral("id"), id}, {QStringLiteral("c"), customer}});
            QString sql = QStringLiteral("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values ");
            // Builds one VALUES list, putting a comma before every tuple except the first. For
            // example: "(7, 12, 1, 2.5), (7, 13, 2, 3.25)".
            for (int i = 0; i < lines; ++i)
                sql += QStringLiteral("%1(%2, %3, %4, %5)")
                           .arg(i ? QStringLiteral(", ") : QString())
                           .arg(id)
                           .arg(products[i % products.size()])
                           .arg(qty(i))
                           .arg(price(i));
            QElapsedTimer t;
            t.start();
            c.exec(sql);
            rawMs.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double w = median(windowMs), r = median(rawMs);
    std::printf("save of a new %d-line sell order through TfrmSellOrder: %.1f ms (median of %d)\n", lines, w, rounds);
    std::printf("raw multi-row INSERT of the same lines:              %.1f ms\n", r);
    std::printf("ratio: %.2f (goal <= 1.5)\n", w / r);
    std::printf("round trips of the save: %llu\n", static_cast<unsigned long long>(trips));
    return 0;
}
