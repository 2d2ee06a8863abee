// Purchase requests: proposing the quantities of 500 confirmed, decomposed produce orders
// from the stock position, in a book of 4500 products (1500 materials shared between the
// orders' lists of 20 to 60 materials), stock received into three storages, confirmed
// purchase orders in transit, unconfirmed ones, confirmed issues against a fifth of the
// orders (some beyond the need, some of materials off the list) and ended orders.
// Timed over all orders, each the median of several rounds:
//  1. the proposing: what the import window 导入申购单 reads as its cursor moves to an
//     order (the order's materials with their stock position, one query), the rule
//     applied to each row; against the same rows read without the stock position and
//     against one raw statement computing every order's figures from the tables;
//  2. the same through the windows: in 导入申购单, kept open, the cursor moved to each
//     order and 引入 into a new request of 采购申请 (made, the order chosen, its
//     materials listed for the lines, every material a line with its proposed figures);
//     the request is dropped untimed. This does more than proposing: the new bill's
//     numbering and defaults, the order's material list, the lines' lookups;
//  3. one material's position by key, as a line chosen by hand reads it; every
//     product's position through vStorageState.
// The figures the windows propose are checked against the raw statement's.
// Goal: (1) <= 1 s.
//   bench_purchase_request [orders] [explain|view]
//     explain: only the plans of the queries; view: (1) joins the materials with
//     vStorageState instead, as the import window did before it asked for a list at once
#include <QApplication>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "bench/benchutil.h"
#include "client/purchasing/tfrmpurchaserequest.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using bench::median;
using bench::timeMs;
using client::RequestProposal;

namespace {

QString figures(double resId, double qty, double bom, double onHand, double usable, double inWay) {
    return QStringLiteral("%1:%2/%3/%4/%5/%6")
        .arg(resId)
        .arg(qty, 0, 'f', 2)
        .arg(bom, 0, 'f', 2)
        .arg(onHand, 0, 'f', 2)
        .arg(usable, 0, 'f', 2)
        .arg(inWay, 0, 'f', 2);
}

// One bill's postings confirmed: flags set as the windows set them.
void confirm(Connection& c, const char* table, int id) {
    c.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'bench' "
                          "where fID = :id")
               .arg(QString::fromLatin1(table)),
           {{"id", id}});
}

int inNumber(Connection& c, int billType) {
    return c.scalar(QStringLiteral("select innumber from pGetInNumber(%1)").arg(billType)).toInt();
}

QString outNumber(Connection& c, int billType) {
    return c.scalar(QStringLiteral("select outnumber from pGetOutNumber(%1)").arg(billType)).toString();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int orders = argc > 1 ? atoi(argv[1]) : 500;
    const bool explain = argc > 2 && qstrcmp(argv[2], "explain") == 0;
    const bool overView = argc > 2 && qstrcmp(argv[2], "view") == 0;
    const int materials = 1500, others = 2500, rounds = 5;
    test::ClientSession cs;
    Connection& c = cs.account();
    msg::Script script;  // every question answered OK

    // --- the book
    c.exec("insert into tUnits (fName) values ('米'), ('件')");
    c.exec("insert into tProductType (fCode, fName) values ('01', '原料'), ('02', '成衣')");
    c.exec("insert into tPType (fCode, fName) values ('01', '面料')");
    c.exec("insert into tProvider (fCode, fName, fTypeID) values ('P001', '宏达纺织', (select min(fID) from tPType))");
    c.exec("insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '辅料仓'), ('S3', '外协仓'), "
           "('S4', '车间仓')");
    // materials the orders use, then others that only lie in stock or are bought
    c.exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fMinNum, fPrePrice) "
           "select 'M' || lpad(g::text, 5, '0'), '物料' || g, (select min(fID) from tProductType), '米', "
           "  (g % 5) * 10, 2 + g % 9 "
           "from generate_series(1, :n) g",
           {{"n", materials + others}});
    c.exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) "
           "select 'S' || lpad(g::text, 4, '0'), '款式' || g, (select max(fID) from tProductType), '件', 80 "
           "from generate_series(1, :n) g",
           {{"n", orders}});
    QList<int> storages;
    {
        QSqlQuery q = c.exec("select fID from tStorage order by fCode");
        while (q.next()) storages << q.value(0).toInt();
    }
    // stock received into three storages through confirmed receipts (the stock engine posts it)
    const char* receiptSets[] = {"true", "g % 3 = 0", "g % 7 = 0"};
    for (int s = 0; s < 3; ++s) {
        const int id = inNumber(c, 22);
        c.exec("insert into tMaterielIn (fID, fNO, fInDepot, fMaker) values (:id, :no, :s, 'bench')",
               {{"id", id}, {"no", outNumber(c, 22)}, {"s", storages[s]}});
        c.exec(QStringLiteral("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) "
                              "select :id, p.fID, (case when %1 then 500 else 100 end) + (g * 37) % 400, p.fPrePrice "
                              "from tProduct p join generate_series(1, :n) g on p.fCode = 'M' || lpad(g::text, 5, '0') "
                              "where %2 order by p.fID")
                   .arg(s == 0 ? QStringLiteral("true") : QStringLiteral("false"), QString::fromLatin1(receiptSets[s])),
               {{"id", id}, {"n", materials + others}});
        confirm(c, "tMaterielIn", id);
    }
    // purchase orders: 200 confirmed (in transit), 50 not yet confirmed, 12 lines each
    for (int o = 1; o <= 250; ++o) {
        const int id = inNumber(c, 4);
        c.exec("insert into tPurchaseOrder (fID, fNO, fProvideID, fMaker) "
               "values (:id, :no, (select min(fID) from tProvider), 'bench')",
               {{"id", id}, {"no", outNumber(c, 4)}});
        c.exec("insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice) "
               "select :id, p.fID, 50 + k * 5, 3 from generate_series(1, 12) k "
               "join tProduct p on p.fCode = 'M' || lpad((1 + (:o * 53 + k * 211) % :n)::text, 5, '0')",
               {{"id", id}, {"o", o}, {"n", materials + others}});
        if (o <= 200) confirm(c, "tPurchaseOrder", id);
    }
    // the produce orders, decomposed: 20 to 60 distinct materials each out of the shared 1500
    QList<int> made;
    for (int i = 1; i <= orders; ++i) {
        const int id = inNumber(c, 14);
        c.exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
               "values (:id, :no, (select fID from tProduct where fCode = 'S' || lpad(:i::text, 4, '0')), "
               "100 + :i % 50, 'bench')",
               {{"id", id}, {"no", outNumber(c, 14)}, {"i", i}});
        c.exec("insert into tProduceMateriel (fID, fProductID, fQty) "
               "select :id, p.fID, 1 + (k * 7 + :i) % 90 + 0.5 from generate_series(1, 20 + (:i * 7) % 41) k "
               "join tProduct p on p.fCode = 'M' || lpad((1 + (:i * 31 + k * 37) % :m)::text, 5, '0')",
               {{"id", id}, {"i", i}, {"m", materials}});
        made << id;
    }
    c.exec("update tProduceOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'bench' "
           "where fNO is not null");
    c.exec("update tProduceOrder set fMCFlag = '1'");
    // a fifth of them started, with a confirmed issue of their first ten materials (every
    // tenth order beyond its need) and a supplementary issue of a material not on its list
    auto issue = [&](int order, char type, const QString& lines) {
        const int id = inNumber(c, type == '0' ? 10 : 11);
        c.exec("insert into tTakeMateriel (fID, fNO, fProduceID, fOutDepot, fInDepot, fType, fMaker) "
               "values (:id, :no, :o, :s, :w, :t, 'bench')",
               {{"id", id}, {"no", outNumber(c, type == '0' ? 10 : 11)}, {"o", order}, {"s", storages[0]},
                {"w", storages[3]}, {"t", QString(QLatin1Char(type))}});
        c.exec(QStringLiteral("insert into tTakeMaterielSub (fID, fResID, fQty, fPrePrice) ") + lines,
               {{"id", id}, {"o", order}, {"x", materials + 1 + order % others}});
        confirm(c, "tTakeMateriel", id);
    };
    for (int i = 0; i < made.size(); i += 5) {
        c.exec("update tProduceOrder set fPCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", made[i]}});
        issue(made[i], '0',
              i % 10 == 0 ? QStringLiteral("select :id, fProductID, fQty + 5, 2 from tProduceMateriel where fID = :o "
                                           "order by fSubID limit 10")
                          : QStringLiteral("select :id, fProductID, least(fQty, 10), 2 from tProduceMateriel "
                                           "where fID = :o order by fSubID limit 10"));
        issue(made[i], '1',
              QStringLiteral("select :id, fID, 3, 2 from tProduct where fCode = 'M' || lpad(:x::text, 5, '0')"));
    }
    // 40 ended orders of the same materials: they book nothing
    for (int i = 1; i <= 40; ++i) {
        const int id = inNumber(c, 14);
        c.exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
               "values (:id, :no, (select fID from tProduct where fCode = 'S0001'), 100, 'bench')",
               {{"id", id}, {"no", outNumber(c, 14)}});
        c.exec("insert into tProduceMateriel (fID, fProductID, fQty) "
               "select :id, p.fID, 40 from generate_series(1, 30) k "
               "join tProduct p on p.fCode = 'M' || lpad((1 + (:i * 17 + k * 41) % :m)::text, 5, '0')",
               {{"id", id}, {"i", i}, {"m", materials}});
        c.exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'bench' where fID = :id", {{"id", id}});
        c.exec("update tProduceOrder set fMCFlag = '1', fPCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        issue(id, '0', QStringLiteral("select :id, fProductID, 20, 2 from tProduceMateriel where fID = :o limit 5"));
        c.exec("update tProduceOrder set fEndFlag = 1 where fID = :id", {{"id", id}});
    }
    for (const char* t : {"tProduct", "tStorageTotal", "tPurchaseOrder", "tPurchaseOrderSub", "tProduceOrder",
                          "tProduceMateriel", "tTakeMateriel", "tTakeMaterielSub"})
        c.exec(QStringLiteral("analyze %1").arg(QString::fromLatin1(t)));
    const QString book =
        c.scalar("select (select count(*) from tProduct) || ' products, ' || "
                 "(select count(*) from tStorageTotal) || ' stock rows, ' || "
                 "(select count(*) from tPurchaseOrderSub) || ' purchase order lines, ' || "
                 "(select count(*) from tProduceMateriel) || ' material rows, ' || "
                 "(select count(*) from tTakeMaterielSub) || ' issued lines'")
            .toString();

    if (explain) {
        const int id = made[made.size() / 2];
        const int product = c.scalar("select min(fProductID) from tProduceMateriel where fID = :id", {{"id", id}}).toInt();
        for (const auto& [sql, key] :
             {std::pair{client::TfrmImportPurchaseRequest::importDecl().detailSql, id},
              std::pair{QStringLiteral("select fCurNum, fInWayNum, fMinNum, fUsedNum from vStorageState where fID = :fID"),
                        product}}) {
            QSqlQuery q = c.exec(QStringLiteral("explain (analyze, buffers) ") + sql, {{"fID", key}});
            while (q.next()) std::printf("%s\n", qPrintable(q.value(0).toString()));
        }
        return 0;
    }

    // --- 1. the windows
    auto* w = new client::TfrmPurchaseRequest(nullptr, QStringLiteral("stPurchaseRequest"), 3);
    w->show();
    app.processEvents();
    auto& imp = *new client::TfrmImportPurchaseRequest(w);  // the request window's child
    std::vector<double> window, reopen;
    std::vector<std::array<double, 3>> steps(rounds, {0, 0, 0});  // new request, moving, importing
    QHash<int, QStringList> shown;
    int lines = 0;
    for (int r = 0; r < rounds; ++r) {
        double ms = 0;
        if (!w->acNewExecute()) break;
        reopen.push_back(timeMs([&] { imp.reopen(); }));
        w->acCancelExecute(false);
        for (int id : made) {
            bool ok = false;
            double step[3] = {0, 0, 0};
            ms += timeMs([&] {
                step[0] = timeMs([&] { ok = w->acNewExecute(); });
                step[1] = timeMs([&] { ok = ok && imp.QMaster.locate(QStringLiteral("fID"), {id}); });
                step[2] = timeMs([&] { ok = ok && imp.importExecute(); });
            });
            for (int k = 0; k < 3; ++k) steps[r][k] += step[k];
            if (!ok) {
                std::printf("FAILED: order %d not imported: %s\n", id, qPrintable(script.last()));
                return 1;
            }
            if (r == 0) {
                data::RecordSet& d = w->QDetail;
                QStringList rows;
                for (int k = 0; k < d.recordCount(); ++k) {
                    d.moveTo(k);
                    auto v = [&](const char* f) { return d.value(QString::fromLatin1(f)).toDouble(); };
                    rows << figures(v("fResID"), v("fQty"), v("fBOMQty"), v("fStorageQty"), v("fCanUseQty"),
                                    v("fInWayQty"));
                }
                lines += rows.size();
                shown.insert(id, rows);
            }
            w->acCancelExecute(false);
        }
        window.push_back(ms);
    }

    // --- 2. the import window's material query for each order, the rule applied
    const QString detailSql =
        overView ? QStringLiteral("select a.fSubID, a.fID, a.fProductID as fResID, a.fQty, b.fCurNum, b.fMinNum, "
                                  "b.fUsedNum, b.fInWayNum from tProduceMateriel a join vStorageState b "
                                  "on b.fID = a.fProductID where a.fID=:fID order by a.fSubID")
                 : client::TfrmImportPurchaseRequest::importDecl().detailSql;
    std::vector<double> queries;
    double proposedSum = 0;
    for (int r = 0; r < rounds; ++r) {
        double sum = 0;
        queries.push_back(timeMs([&] {
            for (int id : made) {
                QSqlQuery q = c.exec(detailSql, {{"fID", id}});
                while (q.next()) {
                    RequestProposal p;
                    p.need = q.value(QStringLiteral("fQty")).toDouble();
                    p.onHand = q.value(QStringLiteral("fCurNum")).toDouble();
                    p.inWay = q.value(QStringLiteral("fInWayNum")).toDouble();
                    p.booked = q.value(QStringLiteral("fUsedNum")).toDouble();
                    p.safety = q.value(QStringLiteral("fMinNum")).toDouble();
                    sum += p.proposed();
                }
            }
        }));
        proposedSum = sum;
    }

    // the same rows read without the stock position: what reading a list costs at all
    std::vector<double> bare;
    double sink = 0;
    for (int r = 0; r < rounds; ++r)
        bare.push_back(timeMs([&] {
            for (int id : made) {
                QSqlQuery q = c.exec("select fSubID, fID, fProductID as fResID, fQty, fQty as fCurNum, fQty as fMinNum, "
                                     "fQty as fUsedNum, fQty as fInWayNum from tProduceMateriel where fID = :fID "
                                     "order by fSubID",
                                     {{"fID", id}});
                while (q.next())
                    for (const char* f : {"fQty", "fCurNum", "fInWayNum", "fUsedNum", "fMinNum"})
                        sink += q.value(QString::fromLatin1(f)).toDouble();
            }
        }));

    // --- 3. raw: every order's figures in one statement from the tables
    const QString rawSql = QStringLiteral(
        "with need as (select m.fSubID, m.fID, m.fProductID, m.fQty from tProduceMateriel m "
        "              join tProduceOrder o on o.fID = m.fID "
        "              where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0 and o.fMCFlag = '1'), "
        "asked as (select distinct fProductID from need), "
        "onhand as (select t.fProductID, sum(t.fCurQty) as qty from tStorageTotal t "
        "           where t.fProductID in (select fProductID from asked) group by 1), "
        "inway as (select l.fResID, sum(l.fQty - l.fIncomingQty + l.fBackQty) as qty "
        "          from tPurchaseOrder o join tPurchaseOrderSub l on l.fID = o.fID "
        "          where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fFinishFlag = 0 "
        "            and l.fResID in (select fProductID from asked) group by 1), "
        "taken as (select h.fProduceID, l.fResID, sum(l.fQty) as qty "
        "          from tTakeMateriel h join tTakeMaterielSub l on l.fID = h.fID "
        "          where h.fSubmitFlag = 1 and h.fCancelFlag = 0 group by 1, 2), "
        "booked as (select m.fProductID, sum(greatest(m.qty - coalesce(t.qty, 0), 0)) as qty "
        "           from (select m.fID, m.fProductID, sum(m.fQty) as qty from tProduceMateriel m "
        "                 join tProduceOrder o on o.fID = m.fID "
        "                 where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0 "
        "                   and m.fProductID in (select fProductID from asked) group by 1, 2) m "
        "           left join taken t on t.fProduceID = m.fID and t.fResID = m.fProductID group by 1), "
        "pos as (select n.fSubID, n.fID, n.fProductID, n.fQty as need, coalesce(h.qty, 0) as c, "
        "               greatest(coalesce(w.qty, 0), 0) as t, coalesce(b.qty, 0) as u, coalesce(p.fMinNum, 0) as s "
        "        from need n join tProduct p on p.fID = n.fProductID "
        "        left join onhand h on h.fProductID = n.fProductID left join inway w on w.fResID = n.fProductID "
        "        left join booked b on b.fProductID = n.fProductID) "
        "select fID, fProductID, least(need, greatest(u - c - t + s, 0)) as qty, need, c, "
        "       greatest(c - (u - need) - s, 0) as usable, t from pos order by fID, fSubID");
    std::vector<double> raw;
    QHash<int, QStringList> computed;
    for (int r = 0; r < rounds; ++r) {
        QHash<int, QStringList> rows;
        raw.push_back(timeMs([&] {
            QSqlQuery q = c.exec(rawSql);
            while (q.next())
                rows[q.value(0).toInt()] << figures(q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                                                    q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble());
        }));
        computed = rows;
    }

    // --- one material's position, as a line chosen by hand reads it
    std::vector<double> single;
    {
        QList<int> asked;
        QSqlQuery q = c.exec("select distinct fProductID from tProduceMateriel order by 1 limit 200");
        while (q.next()) asked << q.value(0).toInt();
        for (int r = 0; r < rounds; ++r)
            single.push_back(timeMs([&] {
                for (int p : asked) w->position(p, 1);
            }) / std::max<qsizetype>(1, asked.size()));
    }

    // every product's position at once, as a list over the view reads it
    std::vector<double> whole;
    for (int r = 0; r < rounds; ++r)
        whole.push_back(timeMs([&] { c.scalar("select sum(fCurNum + fInWayNum + fMinNum + fUsedNum) from vStorageState"); }));

    int wrong = 0;
    for (int id : made)
        if (shown.value(id) != computed.value(id)) {
            if (wrong++ == 0)
                std::printf("order %d: window %s\n             raw    %s\n", id, qPrintable(shown.value(id).join(u' ')),
                            qPrintable(computed.value(id).join(u' ')));
        }
    const bool ok = !window.empty() && shown.size() == made.size() && wrong == 0 && lines > 0 && sink > 0;

    const double win = median(window), qry = median(queries), rw = median(raw);
    const auto per = [&](double ms) { return ms / std::max<qsizetype>(1, made.size()); };
    std::printf("book: %s\n", qPrintable(book));
    if (overView) std::printf("(1) over vStorageState joined\n");
    std::printf("1. %d orders proposed as the import window reads them (its material query with the stock position, "
                "the rule applied), %d lines: %.0f ms (%.2f ms an order; median of %d; goal <= 1000 ms: %s)\n",
                int(made.size()), lines, qry, per(qry), int(queries.size()), qry <= 1000 ? "met" : "MISSED");
    std::printf("   the same rows read without the stock position: %.0f ms\n", median(bare));
    std::printf("   raw, every order's figures in one statement: %.0f ms; ratio %.1f\n", rw, qry / rw);
    std::printf("2. the same through the windows, each order imported into a new request: %.0f ms (%.2f ms an order)\n",
                win, per(win));
    {
        const int m = int(std::min_element(window.begin(), window.end(),
                                           [&](double a, double b) { return std::abs(a - win) < std::abs(b - win); }) -
                          window.begin());
        std::printf("   of which making the new request %.0f ms, moving to the order (its material list read) %.0f ms, "
                    "importing %.0f ms\n",
                    steps[m][0], steps[m][1], steps[m][2]);
    }
    std::printf("3. one material's position by key (a line chosen by hand): %.2f ms; every product's position through "
                "vStorageState: %.0f ms; reopening the import window: %.0f ms\n",
                median(single), median(whole), median(reopen));
    std::printf("   proposed in all: %.2f\n", proposedSum);
    std::printf("%s\n", ok ? "OK: the windows' figures equal the raw statement's"
                           : "FAILED: the windows' figures differ from the raw statement's");
    delete w;
    return ok ? 0 : 1;
}
