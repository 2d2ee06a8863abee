// Windows over a book of five years' work: 50,000 products in 200 types, 10,000
// customers, 2,000 providers, 100,000 sell orders (95,000 confirmed) with 500,000 lines,
// 5,000 contracts. Opens the real sell-order windows offscreen and measures:
//   the query window (销售订单查询): time and the client's peak memory growth;
//   the entry window (销售订单): time, and how many products it read.
// Goals: query window <= 150 ms and <= 100 MB; entry window <= 60 ms without reading
// the product list.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "client/sales/tfrmsellorder.h"
#include "client/session/tdmclient.h"
#include "tests/support/clientsession.h"

using namespace tessor;
using bench::median;

namespace {

// The process's peak resident memory in kB (VmHWM), and a reset of it.
long peakKb() {
    // Reads Linux's /proc/self/status and returns the VmHWM figure. For example, "VmHWM:   123456
    // kB" gives "123456 kB" after dropping the label and trimming, and then 123456. It returns 0
    // if the file cannot be opened or has no such line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Writing 5 to clear_refs resets the kernel's peak resident size for this process. If the file
// cannot be opened, nothing happens and the peak is not reset.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void generate(Connection& c) {
    c.exec(QStringLiteral("set statement_timeout = 0"));  // a busy machine may take long
    // set-based, with the per-row rules switched off while the rows go in
    const QStringList tables{QStringLiteral("tProduct"),   QStringLiteral("tCustomer"),
                             QStringLiteral("tProvider"),  QStringLiteral("tSellOrder"),
                             QStringLiteral("tSellOrderSub"), QStringLiteral("tContract")};
    // User triggers on the six bulk tables are switched off for the inserts and switched back on
    // after every step has succeeded.
    for (const QString& t : tables) c.exec(QStringLiteral("alter table %1 disable trigger user").arg(t));
    // The steps run in this order. Later steps find ids through min(fID) and row_number, so they
    // do not depend on where the sequences start. Products go to type g % 200. Order lines use 1 +
    // g / 5, five per order, and product lo + g * 7919 % 50,000, cast to bigint because 499,999 *
    // 7,919 is about 3.96 billion, past the int range. Orders g ≤ 95,000 are confirmed, with dates
    // g / 56 days on, about 1,786 days in all. Bill types 1 and 7 get counters of 100,000 and
    // 5,000, the same counts as the sell orders and contracts inserted here with explicit fIDs.
    const QStringList steps{
        QStringLiteral("insert into tUnits (fName) values ('件')"),
        QStringLiteral("insert into tProductType (fCode, fName) select lpad(g::text, 3, '0'), '类型' || g "
                       "from generate_series(1, 200) g"),
        QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fTypeCode, fUnitsName, fColor, fSpec, fPrePrice) "
                       "select 'P' || lpad(g::text, 6, '0'), '产品' || g, t.fID, t.fCode, '件', "
                       "(array['白','黑','红','蓝'])[1 + g % 4], 'L' || (g % 7), 10 + g % 50 "
                       "from generate_series(1, 50000) g "
                       "join (select fID, fCode, row_number() over (order by fID) - 1 as n from tProductType) t "
                       "on t.n = g % 200"),
        QStringLiteral("insert into tCustomer (fCode, fName, fAddress, fTel, fRelation) "
                       "select 'C' || lpad(g::text, 5, '0'), '客户' || g, '地址' || g, '0571-' || g, '联系人' || g "
                       "from generate_series(1, 10000) g"),
        QStringLiteral("insert into tPType (fCode, fName) values ('01', '面料')"),
        QStringLiteral("insert into tProvider (fCode, fName, fTypeID) "
                       "select 'V' || lpad(g::text, 4, '0'), '供应商' || g, (select min(fID) from tPType) "
                       "from generate_series(1, 2000) g"),
        QStringLiteral("insert into tContract (fID, fNO, fCustomerID, fDate, fDeliveryDate, fSubmitFlag, fMaker) "
                       "select g, 'HT' || lpad(g::text, 6, '0'), c.fID, date '2021-01-01' + g % 1800, "
                       "date '2021-02-01' + g % 1800, 1, '管理员' "
                       "from generate_series(1, 5000) g join tCustomer c on c.fID = (select min(fID) from tCustomer) + g % 10000"),
        QStringLiteral("insert into tSellOrder (fID, fNO, fCustomerID, fDate, fShipDate, fSubmitFlag, fSubmitDate, "
                       "fSubmitUser, fSeller, fMaker, fBalanceMethod) "
                       "select g, 'SO' || lpad(g::text, 7, '0'), m.lo + g % 10000, date '2021-01-01' + g / 56, "
                       "date '2021-02-01' + g / 56, (g <= 95000)::int, "
                       "case when g <= 95000 then date '2021-01-02' + g / 56 end, "
                       "case when g <= 95000 then '管理员' end, '业务员' || g % 20, '管理员', '月结' "
                       "from generate_series(1, 100000) g, (select min(fID) as lo from tCustomer) m"),
        QStringLiteral("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) "
                       "select 1 + g / 5, p.lo + (g::bigint * 7919) % 50000, 1 + g % 97, 2.5 + (g % 31) * 0.75 "
                       "from generate_series(0, 499999) g, (select min(fID) as lo from tProduct) p"),
        QStringLiteral("update tBillType set fInNumber = 100000, fOutNumber = 100000 where fID = 1"),
        QStringLiteral("update tBillType set fInNumber = 5000, fOutNumber = 5000 where fID = 7"),
    };
    // A failing step has its statement and the error printed to stderr, and the error is rethrown.
    for (const QString& s : steps) {
        try {
            c.exec(s);
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(s), e.what());
            throw;
        }
    }
    for (const QString& t : tables) c.exec(QStringLiteral("alter table %1 enable trigger user").arg(t));
    // Statistics are refreshed on the six tables once their triggers are back on.
    c.exec(QStringLiteral("analyze ") + tables.join(QStringLiteral(", ")));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Rounds default to 5 for each window.
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    std::vector<double> queryMs, entryMs;
    long queryPeakMb = 0;
    int queryRows = 0, productsRead = 0;
    {
        // The windows' session lives only in this block. The login measurement below builds its
        // own databases.
        test::ClientSession cs;
        Connection& c = cs.account();
        const double genMs = bench::timeMs([&] { generate(c); });
        std::printf("large book generated in %.0f ms\n", genMs);

        // the query window over every confirmed order
        for (int round = 0; round < rounds; ++round) {
            app.processEvents();
            // The peak is reset and read again, so the difference is only this round's growth. It
            // is converted to MB by /1024, and the largest growth over the rounds is kept.
            resetPeak();
            const long before = peakKb();
            QElapsedTimer t;
            t.start();
            {
                // The query variant is scoped so it is destroyed before the peak is read. Its time
                // is taken right after the first event pass, before destruction.
                client::TfrmSellOrder w(nullptr, QStringLiteral("reSellOrder"), 4, client::BillVariant::Query);
                w.show();
                app.processEvents();
                queryMs.push_back(t.nsecsElapsed() / 1e6);
                // The number of orders loaded into the master set at opening.
                queryRows = w.QMaster.recordCount();
            }
            queryPeakMb = std::max(queryPeakMb, (peakKb() - before) / 1024);
        }

        // the entry window
        for (int round = 0; round < rounds; ++round) {
            app.processEvents();
            QElapsedTimer t;
            t.start();
            // The entry window is timed the same way, from construction to the end of the first
            // event pass.
            client::TfrmSellOrder w(nullptr, QStringLiteral("saSaleOrder"), 2);
            w.show();
            app.processEvents();
            entryMs.push_back(t.nsecsElapsed() / 1e6);
            // The largest product count loaded over the rounds; the goal is that none are read.
            productsRead = std::max(productsRead, w.QProducts.recordCount());
        }
    }

    // login: the statements this program sends from the server's connection string to a
    // clerk's rights (the driver's own set-up of each connection is not counted here)
    quint64 loginTrips = 0;
    {
        // a book of its own: the windows' session is gone
        test::TestDatabase book;
        // The system database is given an account-book row naming the fresh book.
        test::TestDatabase sys(test::TestDatabase::System);
        sys.run(QStringLiteral("insert into tAccount (aName, aDataBaseName) values ('帐套', '%1')").arg(book.name()));
        // A clerk with an empty password and fFlag 0, whose rights are loaded below.
        const int clerk = book.connection().scalar(QStringLiteral("insert into tUser (fCode, fName, fPWD, fFlag) "
                                                  "values ('clerk', '职员', '', 0) returning fID"))
                              .toInt();
        client::ClientSettings settings;
        // The settings point at a path that does not exist, and the system database is the one
        // just made.
        settings.path = QStringLiteral("/nonexistent/Client.ini");
        settings.systemDatabase = sys.name();
        client::TdmClient dm(settings);
        const ConnectionParams p = test::clusterParams();
        // Only the statements sent by the calls from here to loadRights are counted.
        const quint64 before = Connection::roundTrips();
        // what the server's answer to the greeting sets up
        dm.system().setParams(p);
        dm.system().setDatabase(sys.name());
        dm.account().setParams(p);
        dm.system().open();
        dm.reloadAccountBooks();
        dm.openAccountBook(book.name());
        dm.checkPassword(clerk, QString());
        dm.loadRights(clerk);
        loginTrips = Connection::roundTrips() - before;
    }

    std::printf("sell-order query window: %.1f ms (median of %d; goal <= 150), peak memory +%ld MB (goal <= 100), "
                "%d orders read at opening\n",
                median(queryMs), rounds, queryPeakMb, queryRows);
    std::printf("sell-order entry window: %.1f ms (median of %d; goal <= 60), %d products read (goal: the product "
                "list not read)\n",
                median(entryMs), rounds, productsRead);
    // The counter is an unsigned 64-bit value, so it is cast for %llu.
    std::printf("login: %llu statements sent (goal: at most 8 round trips in all)\n",
                static_cast<unsigned long long>(loginTrips));
    return 0;
}
