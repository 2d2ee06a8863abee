// Materiel decomposition in the real windows, offscreen:
//  1. one produce order of the 26-item BOM where each item uses every later one (2^24
//     paths, 25 levels): the window opens it, the database refuses the tree, and the
//     leaves are decomposed on the BOM graph (pBOMPartList) into the held list; against a
//     raw read of the 325 links;
//  2. 265 produce orders generated from the lines of one sell order (the import window),
//     each product with a three-level BOM of 60 components (4 sub-assemblies of its own,
//     2 shared assemblies under each, 6 shared materials under those), each order then
//     opened in the decomposition window, built from its tree, saved and confirmed.
// Goals: (1) <= 50 ms, (2) <= 2 s in all.
#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/benchutil.h"
#include "client/planning/tfrmmaterieldecompose.h"
#include "client/production/tfrmproduceorder.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Takes the next number of bill type 14 twice, once from pGetInNumber for the fID and once from
// pGetOutNumber inside the insert for fNO, and inserts an unconfirmed produce order for `qty` of
// `product`. It returns the new fID, which the windows and the checks below look up by.
int produceOrder(Connection& c, int product, int qty) {
    const int id = c.scalar(QStringLiteral("select innumber from pGetInNumber(14)")).toInt();
    c.exec(QStringLiteral("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                          "values (:id, (select outnumber from pGetOutNumber(14)), :p, :q, 'bench')"),
           {{"id", id}, {"p", product}, {"q", qty}});
    return id;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The number of sell-order lines, and so of produce orders, comes from the first argument and
    // defaults to 265; manyOk later requires exactly this many orders generated and confirmed.
    const int orders = argc > 1 ? atoi(argv[1]) : 265;
    const int rounds = 11;
    test::ClientSession cs;
    Connection& c = cs.account();
    msg::Script script;  // every question answered OK
    c.exec(QStringLiteral("insert into tUnits (fName) values ('件')"));
    c.exec(QStringLiteral("insert into tProductType (fCode, fName) values ('01', '物料')"));

    // --- 1. the 26-item graph
    c.exec(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                          "select chr(64 + g), '层' || g, 1, '件' from generate_series(1, 26) g"));
    // Links each single-letter product to every later letter with quantity 1, giving 26 * 25 / 2 =
    // 325 links. A path from A to Z may pass through any subset of the 24 letters between them,
    // which makes 2^24 paths. Z has no parts, so it is the only leaf.
    c.exec(QStringLiteral("insert into tBOM (fParentID, fPartID, fQty) "
                          "select a.fID, b.fID, 1 from tProduct a join tProduct b on b.fCode > a.fCode "
                          "where length(a.fCode) = 1 and length(b.fCode) = 1"));
    // Fresh statistics on the new rows, so the planner does not plan the graph queries from
    // empty-table estimates.
    c.exec(QStringLiteral("analyze tBOM; analyze tProduct"));
    const int a = c.scalar(QStringLiteral("select fID from tProduct where fCode = 'A'")).toInt();
    // An order for 5 of A. Every one of the 2^24 paths reaches Z with quantity 1, so the expected
    // list is Z = 5 * 16,777,216 = 83,886,080, the value checked below.
    const int deep = produceOrder(c, a, 5);

    // The window is shown and the event loop run once before timing starts, so its opening work is
    // not counted in the first round.
    auto* w = new client::TfrmMaterielDecompose(nullptr, QStringLiteral("mrpPlanOperation"), 6);
    w->show();
    app.processEvents();
    std::vector<double> raw, window;
    QString list;
    bool refused = true;
    for (int r = 0; r < rounds; ++r) {
        // The raw baseline reads the 325 links of the single-letter parents and touches every row;
        // n only forces the values to be read.
        raw.push_back(timeMs([&] {
            QSqlQuery q = c.exec(QStringLiteral(
                "select b.fParentID, b.fPartID, b.fQty from tBOM b join tProduct p on p.fID = b.fParentID "
                "where length(p.fCode) = 1"));
            int n = 0;
            while (q.next()) n += q.value(1).toInt() > 0;
            Q_UNUSED(n);
        }));
        // Each timed round covers openOrder and the events it queues.
        window.push_back(timeMs([&] {
            w->openOrder(deep);  // refused as a tree, offered, decomposed on the graph
            app.processEvents();
        }));
        // Stays true only if every round reported the tree refused.
        refused = refused && w->treeRefused();
        data::RecordSet& m = w->materials();
        // A single material row becomes "code=quantity" with two decimals. Any other count becomes
        // "N rows", which can never equal the expected text, so deepOk fails.
        list = m.recordCount() == 1 ? m.text(QStringLiteral("sCode")) + u'=' + QString::number(m.value(QStringLiteral("fQty")).toDouble(), 'f', 2)
                                    : QStringLiteral("%1 rows").arg(m.recordCount());
        w->acCancelExecute();  // the held list dropped for the next round
    }
    const bool deepOk = refused && list == QStringLiteral("Z=83886080.00");

    // --- 2. 265 orders of a sell order, three-level BOMs of 60 components
    c.exec(QStringLiteral("insert into tCustomer (fCode, fName) values ('C001', '客户')"));
    // For each of `orders` styles S0001… this adds four parts of its own (S0001-1 to -4), plus 40
    // shared assemblies M001…M040 and 300 materials R001…R300. With 265 orders that is 265 + 1,060
    // + 340 rows.
    c.exec(QStringLiteral(
        "insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
        "select 'S' || lpad(g::text, 4, '0'), '款式' || g, 1, '件' from generate_series(1, %1) g "
        "union all select 'S' || lpad(g::text, 4, '0') || '-' || k, '部件' || k, 1, '件' "
        "  from generate_series(1, %1) g, generate_series(1, 4) k "
        "union all select 'M' || lpad(g::text, 3, '0'), '半成品' || g, 1, '件' from generate_series(1, 40) g "
        "union all select 'R' || lpad(g::text, 3, '0'), '原料' || g, 1, '件' from generate_series(1, 300) g")
               .arg(orders));
    // Style to its 4 parts with quantity 1 + g % 3. Each part goes to 2 assemblies with quantity
    // 0.5 * j, chosen by (g*7 + k*3 + j) % 40; for g=1, k=1, j=1 that is 1 + 11 = M012. Each
    // assembly goes to 6 materials with quantity 0.25 * i, chosen by (g*11 + i*17) % 300. One
    // style's tree is then 4 + 8 + 48 = 60 nodes, the count checked as `nodes`.
    c.exec(QStringLiteral(
        "insert into tBOM (fParentID, fPartID, fQty) "
        "select s.fID, p.fID, 1 + (g % 3) from generate_series(1, %1) g, generate_series(1, 4) k "
        "  join tProduct p on true join tProduct s on true "
        " where s.fCode = 'S' || lpad(g::text, 4, '0') and p.fCode = s.fCode || '-' || k "
        "union all "
        "select p.fID, m.fID, 0.5 * j from generate_series(1, %1) g, generate_series(1, 4) k, generate_series(1, 2) j "
        "  join tProduct p on true join tProduct m on true "
        " where p.fCode = 'S' || lpad(g::text, 4, '0') || '-' || k "
        "   and m.fCode = 'M' || lpad((1 + (g * 7 + k * 3 + j) % 40)::text, 3, '0') "
        "union all "
        "select m.fID, r.fID, 0.25 * i from generate_series(1, 40) g, generate_series(1, 6) i "
        "  join tProduct m on true join tProduct r on true "
        " where m.fCode = 'M' || lpad(g::text, 3, '0') and r.fCode = 'R' || lpad((1 + (g * 11 + i * 17) % 300)::text, 3, '0')")
               .arg(orders));
    // The sell order takes bill type 1's numbers. Its lines, one per style, match only codes of S
    // plus four digits, so the parts with a dash are left out.
    const int so = c.scalar(QStringLiteral("select innumber from pGetInNumber(1)")).toInt();
    c.exec(QStringLiteral("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker) "
                          "values (:id, (select outnumber from pGetOutNumber(1)), "
                          "(select fID from tCustomer), current_date + 30, 'bench')"),
           {{"id", so}});
    c.exec(QStringLiteral("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) "
                          "select :id, fID, 10 + fID % 90, 50 from tProduct where fCode ~ '^S[0-9]{4}$' order by fCode"),
           {{"id", so}});
    // The sell order is flagged as submitted before the import window reads it.
    c.exec(QStringLiteral("update tSellOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'bench' "
                          "where fID = :id"),
           {{"id", so}});
    c.exec(QStringLiteral("analyze tProduct; analyze tBOM; analyze tSellOrderSub"));

    // The produce-order window is the parent of the import window opened below.
    auto* po = new client::TfrmProduceOrder(nullptr, QStringLiteral("mrpProduceOrder"), 6);
    po->show();
    app.processEvents();
    // where the time goes: this process, the backend serving the windows, and the rest waiting
    const qint64 backend = c.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    const double clientCpu0 = bench::cpuMs(), backendCpu0 = bench::cpuMs(backend);
    double clientCpu = 0, backendCpu = 0;
    // The difference in the global statement counter gives the statements sent while generating.
    quint64 genTrips = Connection::roundTrips();
    const double generateMs = timeMs([&] {
        // The import window locates the sell order in its master set by fID, then generates the
        // produce orders from its lines.
        client::TfrmImportProduceOrder imp(po);
        imp.QMaster.locate(QStringLiteral("fID"), {so});
        imp.show();
        imp.importExecute();
    });
    genTrips = Connection::roundTrips() - genTrips;
    QList<int> made;
    {
        // Collects the generated orders in fID order. Its size is compared with `orders`, and the
        // decomposition loop runs over it.
        QSqlQuery q = c.exec(QStringLiteral("select fID from tProduceOrder where fSOID = :so order by fID"), {{"so", so}});
        while (q.next()) made << q.value(0).toInt();
    }
    // CPU is taken from here and again only around the decomposition loop, so the pBOMTreeView
    // timing in between is left out of both CPU figures.
    clientCpu = bench::cpuMs() - clientCpu0;
    backendCpu = bench::cpuMs(backend) - backendCpu0;
    // Calls pBOMTreeView once per generated order on its own, as a reference for the window's
    // opening time.
    const double treeViewMs = timeMs([&] {
        for (int id : made)
            c.scalar(QStringLiteral("select count(*) from pBOMTreeView((select fProductID from tProduceOrder where fID = :id))"),
                     {{"id", id}});
    });
    const double clientCpu1 = bench::cpuMs(), backendCpu1 = bench::cpuMs(backend);
    int nodes = 0;
    double steps[4] = {0, 0, 0, 0};
    quint64 trips[4] = {0, 0, 0, 0};  // statements sent to the server in each step
    // Times one action and adds both its elapsed time and its statement count to slot i. The slots
    // accumulate over all orders: 0 opening, 1 building the list, 2 saving, 3 confirming.
    auto step = [&](int i, auto&& work) {
        const quint64 before = Connection::roundTrips();
        steps[i] += timeMs(work);
        trips[i] += Connection::roundTrips() - before;
    };
    // Each order goes through the same four window actions in order. The event loop runs once at
    // the end, still inside the timing.
    const double decomposeMs = timeMs([&] {
        for (int id : made) {
            step(0, [&] { w->openOrder(id); });
            step(1, [&] { w->acBatchInsertExecute(); });
            step(2, [&] { w->acSaveExecute(); });
            step(3, [&] { w->acSubmitExecute(); });
        }
        app.processEvents();
    });
    clientCpu += bench::cpuMs() - clientCpu1;
    backendCpu += bench::cpuMs(backend) - backendCpu1;
    {
        // Counts a subtree's nodes including its own root. Subtracting 1 from the top item's count
        // drops the ordered product, so a style gives 60; only the last order opened is counted.
        std::function<int(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* it) {
            int n = 1;
            for (int i = 0; i < it->childCount(); ++i) n += count(it->child(i));
            return n;
        };
        if (w->tree()->topLevelItemCount() > 0) nodes = count(w->tree()->topLevelItem(0)) - 1;
    }
    // Generated orders whose fMCFlag is '1' after confirming.
    const int confirmed =
        c.scalar(QStringLiteral("select count(*) from tProduceOrder where fSOID = :so and fMCFlag = '1'"), {{"so", so}}).toInt();
    // Material rows stored for all generated orders, reported in the summary.
    const int rows = c.scalar(QStringLiteral("select count(*) from tProduceMateriel m join tProduceOrder o on o.fID = m.fID "
                                             "where o.fSOID = :so"),
                              {{"so", so}})
                         .toInt();
    // the stored lists equal the leaves' totals on the graph
    const int wrong =
        c.scalar(QStringLiteral("select count(*) from ("
                                "  select o.fID, x.fID as pid, round(x.fQty * o.fQty, 2) as q from tProduceOrder o "
                                "  cross join lateral pBOMPartList(o.fProductID) x where o.fSOID = :so) e "
                                "full join ("
                                "  select m.fID, m.fProductID as pid, m.fQty as q from tProduceMateriel m "
                                "  join tProduceOrder o on o.fID = m.fID where o.fSOID = :so) s "
                                "on s.fID = e.fID and s.pid = e.pid where e.q is distinct from s.q"),
                 {{"so", so}})
            .toInt();
    // wrong is the full join's count of expected leaves missing from the stored lists, stored rows
    // not expected, or quantities that differ after rounding to two places; it must be 0.
    const bool manyOk = made.size() == orders && confirmed == orders && wrong == 0 && nodes == 60;

    // The deep case is judged on the median of the window rounds, and also compared with the
    // median raw read.
    const double deepMs = median(window);
    printf("1. one produce order of the 26-item BOM (2^24 paths), decomposed on the graph: %s\n", qPrintable(list));
    printf("   median %.1f ms (best %.1f ms), raw read of the links %.2f ms, ratio %.1f; goal <= 50 ms: %s\n", deepMs,
           *std::min_element(window.begin(), window.end()), median(raw), deepMs / median(raw),
           deepMs <= 50 ? "met" : "MISSED");
    printf("2. %d produce orders from one sell order's lines (BOMs of %d components), %d material rows:\n",
           int(made.size()), nodes, rows);
    // The per-order figure divides by at least 1, so an empty import prints a number rather than
    // dividing by zero.
    printf("   generated %.0f ms, decomposed, saved and confirmed %.0f ms (%.1f ms an order); in all %.0f ms; "
           "goal <= 2000 ms: %s\n",
           generateMs, decomposeMs, decomposeMs / std::max<qsizetype>(1, made.size()), generateMs + decomposeMs,
           generateMs + decomposeMs <= 2000 ? "met" : "MISSED");
    printf("   CPU: the client %.0f ms, the database's backend %.0f ms (10 ms steps; the rest is waiting)\n",
           clientCpu, backendCpu);
    printf("   pBOMTreeView alone, %d times: %.0f ms\n", int(made.size()), treeViewMs);
    printf("   of which opening %.0f ms, building the list %.0f ms, saving %.0f ms, confirming %.0f ms\n", steps[0], steps[1],
           steps[2], steps[3]);
    // The same divisor of at least 1 applies to the round trips per order.
    const double per = double(std::max<qsizetype>(1, made.size()));
    printf("   round trips an order: generating %.1f, opening %.1f, building the list %.1f, saving %.1f, confirming %.1f\n",
           double(genTrips) / per, double(trips[0]) / per, double(trips[1]) / per, double(trips[2]) / per,
           double(trips[3]) / per);
    delete po;
    delete w;
    // The exit code is 1 unless both the deep and the many-orders checks pass.
    const bool ok = deepOk && manyOk;
    printf("%s\n", ok ? "OK: results right" : "FAILED: wrong results");
    return ok ? 0 : 1;
}
