// Bill numbering under load: N clients (threads, each with its own Connection) draw
// visible numbers of one bill type at once through pGetOutNumber, as the bill windows
// do. Checks that no number is handed out twice and reports numbers per second,
// against two baselines measured in the same run with the same clients: a bare round
// trip ("select 1") and a bare sequence draw (nextval).
//   bench_numbers [clients (8)] [numbers per client (2000)]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"

using namespace tessor;

namespace {

// The outcome of one race: wall time from release until every thread has joined, every value drawn
// by all clients, and the first error any client reported.
struct Run {
    double seconds = 0;
    QStringList values;
    QString error;
};

// Every client connects, waits for the others, then calls `draw` `each` times.
Run race(const QString& database, int clients, int each, const std::function<QString(Connection&)>& draw) {
    // Each thread writes only to its own slot, so no locking is needed. The slots are merged after
    // all threads have joined.
    std::vector<QStringList> got(static_cast<size_t>(clients));
    std::vector<QString> errors(static_cast<size_t>(clients));
    // ready counts clients that have connected or failed. go releases them all at once, which
    // keeps connection setup out of the timing.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        // t is captured by value so each thread keeps its own index, while everything else is
        // shared by reference.
        threads.emplace_back([&, t] {
            try {
                Connection c;
                c.setParams(test::clusterParams());
                c.setDatabase(database);
                c.open();
                got[size_t(t)].reserve(each);
                ++ready;
                while (!go.load()) std::this_thread::yield();
                // Each client spins until go is set, then draws `each` values in a row over its
                // own connection.
                for (int i = 0; i < each; ++i) got[size_t(t)] << draw(c);
            } catch (const DbError& e) {
                errors[size_t(t)] = e.message();
                // A failing client still counts as ready. Otherwise the main thread would wait for
                // it forever.
                ++ready;
            }
        });
    }
    while (ready.load() < clients) std::this_thread::yield();
    // The timer starts before go is released, so it covers only the draws and the joins.
    QElapsedTimer timer;
    timer.start();
    go = true;
    for (auto& th : threads) th.join();
    Run run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    for (int t = 0; t < clients; ++t) {
        run.values << got[size_t(t)];
        // Errors are scanned in thread order, and only the first non-empty one is kept.
        if (run.error.isEmpty()) run.error = errors[size_t(t)];
    }
    return run;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? atoi(argv[1]) : 8;
    const int each = argc > 2 ? atoi(argv[2]) : 2000;
    // total is the count each run must produce: with the defaults, 8 x 2000 = 16000.
    const int total = clients * each;

    test::TestDatabase db(test::TestDatabase::Account);
    db.run(QStringLiteral("create sequence bench_seq"));

    // The four races run one after another, each with freshly opened connections.
    const Run roundTrip = race(db.name(), clients, each, [](Connection& c) {
        return c.scalar(QStringLiteral("select 1")).toString();
    });
    const Run sequence = race(db.name(), clients, each, [](Connection& c) {
        return c.scalar(QStringLiteral("select nextval('bench_seq')")).toString();
    });
    const Run numbers = race(db.name(), clients, each, [](Connection& c) {
        ProcCall p(c, QStringLiteral("pGetOutNumber"));
        p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@BillType"), QMetaType::Int, ProcCall::In, 1)
            .param(QStringLiteral("@OutNumber"), QMetaType::QString, ProcCall::Out);
        p.exec();
        // The number is trimmed before it is collected, so surrounding whitespace cannot make two
        // equal numbers count as distinct.
        return p.value(QStringLiteral("@OutNumber")).toString().trimmed();
    });
    const Run ids = race(db.name(), clients, each, [](Connection& c) {
        ProcCall p(c, QStringLiteral("pGetInNumber"));
        p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@BillType"), QMetaType::Int, ProcCall::In, 1)
            .param(QStringLiteral("@InNumber"), QMetaType::Int, ProcCall::Out);
        p.exec();
        return p.value(QStringLiteral("@InNumber")).toString();
    });

    // An error in any race, baselines included, fails the program before any rate is printed.
    for (const Run* r : {&roundTrip, &sequence, &numbers, &ids}) {
        if (!r->error.isEmpty()) {
            fprintf(stderr, "FAILED: %s\n", qPrintable(r->error));
            return 1;
        }
    }
    // distinct collapses the values into a set. It equals the run's size only when no value
    // repeats.
    const auto distinct = [](const Run& r) { return int(QSet<QString>(r.values.begin(), r.values.end()).size()); };
    // rate divides the expected total by the elapsed seconds, not by the number of values actually
    // collected.
    const auto rate = [total](const Run& r) { return double(total) / r.seconds; };

    printf("%d clients x %d draws each, all at once\n", clients, each);
    printf("baseline round trip (select 1):     %9.0f per second\n", rate(roundTrip));
    printf("baseline sequence (nextval):        %9.0f per second\n", rate(sequence));
    printf("pGetOutNumber (visible numbers):    %9.0f per second, %.2f x the round trip, %.2f x nextval\n",
           rate(numbers), rate(numbers) / rate(roundTrip), rate(numbers) / rate(sequence));
    printf("pGetInNumber (internal IDs):        %9.0f per second, %.2f x the round trip\n", rate(ids),
           rate(ids) / rate(roundTrip));
    printf("visible numbers drawn %d, distinct %d (e.g. %s); internal IDs drawn %d, distinct %d\n",
           int(numbers.values.size()), distinct(numbers), qPrintable(numbers.values.value(0)), int(ids.values.size()),
           distinct(ids));
    // Only the two procedures are checked: each must return exactly total values, all of them
    // distinct.
    const bool ok = numbers.values.size() == total && distinct(numbers) == total && ids.values.size() == total &&
                    distinct(ids) == total;
    printf("%s\n", ok ? "OK: no number handed out twice" : "FAILED: duplicate or missing numbers");
    return ok ? 0 : 1;
}
