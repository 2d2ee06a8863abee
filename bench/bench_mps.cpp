// Production plans in the real windows, offscreen:
//  1. a plan template of 10 sections, 200 processes and 600 cells applied to a produce
//     order through the planning window (引入: the copy, the three level lists and the
//     plan tree read again); against the copy alone (pTempleteAdd called directly);
//  2. over 5,509 produce orders: the planning window's order list read and shown in its
//     find dialog, and the produce-order window opened; against a raw read of the same
//     orders.
// Goals: (1) <= 0.2 s, (2) <= 0.3 s each.
#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "client/planning/tfrmtreemps.h"
#include "client/production/tfrmproduceorder.h"
#include "tests/support/clientsession.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

// run holds the whole benchmark and is declared ahead of main so that main can wrap every database
// call in a single DbError handler.
int run(QApplication& app, int argc, char* argv[]);

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    try {
        // Any DbError raised while seeding or timing ends the program with exit code 1 and the
        // database's text on stderr, instead of escaping main.
        return run(app, argc, argv);
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_mps: %s\n", qPrintable(e.databaseText()));
        return 1;
    }
}

int run(QApplication& app, int argc, char* argv[]) {
    // The first argument sets how many produce orders are seeded. atoi yields 0 for text that
    // isn't a number, and generate_series(1, 0) then inserts no orders at all.
    const int orders = argc > 1 ? atoi(argv[1]) : 5509;
    const int rounds = 9;
    test::ClientSession cs;
    Connection& c = cs.account();
    msg::Script script;  // every question answered OK
    c.exec(QStringLiteral(
        "insert into tUnits (fName) values ('件');"
        "insert into tProductType (fCode, fName) values ('01', '服装');"
        "insert into tDepartment (fCode, fName) values ('04', '生产部');"
        "insert into tWorkCenter (fName) values ('裁床');"
        "insert into tCustomer (fCode, fName) values ('C001', '客户');"
        "insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
        "  select 'P' || lpad(g::text, 4, '0'), '产品' || g, (select fID from tProductType), '件' from generate_series(1, 200) g;"
        "insert into tBOM (fParentID, fPartID, fQty) select (select fID from tProduct where fCode = 'P0001'), fID, 2 from tProduct where fCode between 'P0002' and 'P0040';"
        "insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker) "
        "  values (1, 'SO1', (select fID from tCustomer), current_date + 30, 'bench');"
        "insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) select 1, min(fID), 10, 50 from tProduct;"
        "update tSellOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'bench';"));
    // the orders, numbered as the numbering procedures would
    c.exec(QStringLiteral("select innumber from pGetInNumber(14)"));
    // The modulo signs are written doubled and turned back into single % only after arg() has
    // filled %1. With 5509 orders, order g gets fID 1000+g (1001 to 6509), number SC000001 upward,
    // product min+g%200 and quantity 10+g%90, so quantities run from 10 to 99.
    c.exec(QStringLiteral(
                    "insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker, fSOID) "
                    "  select 1000 + g, 'SC' || lpad(g::text, 6, '0'), (select min(fID) from tProduct) + g %% 200, 10 + g %% 90, 'bench', (select fID from tSellOrder) "
                    "  from generate_series(1, %1) g;"
                    "update tProduceOrder set fSubmitFlag = 1;"
                    "analyze tProduceOrder;")
                    .arg(orders)
                    .replace(QStringLiteral("%%"), QStringLiteral("%")));

    // --- 1. the template: the plan of the first order, exported
    c.exec(QStringLiteral(
        "insert into tMPS (fName, fOrderID) values ('模板来源', 1001);"
        "insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate) "
        "  select (select fID from tMPS), '工段' || s, s, (select fID from tDepartment where fCode = '04'), current_date + s, current_date + s + 20 from generate_series(1, 10) s;"
        "insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fWCID, fRoleID, fBeginDate, fEndDate) "
        "  select s.fID, '工序' || p, p, (select fID from tProduct where fCode = 'P' || lpad((1 + p % 40)::text, 4, '0')), 10 * p, (select fID from tWorkCenter), s.fRoleID, s.fBeginDate, s.fEndDate "
        "  from tSection s, generate_series(1, 20) p;"
        "insert into tCell (fProID, fName, fSeqNo, fCost, fRoleID, fBeginDate, fEndDate) "
        "  select p.fID, '流水' || k, k, 0.5, p.fRoleID, p.fBeginDate, p.fEndDate from tProcess p, generate_series(1, 3) k;"
        "insert into tDefMPS (fID, fName) select fID, '模板' from tMPS;"
        "select pTempleteSave(fID) from tMPS;"));

    // At this point tMPS holds only the one source plan, so tDefMPS has a single row and scalar
    // reads the template's id.
    const int templ = c.scalar(QStringLiteral("select fID from tDefMPS")).toInt();
    // One planning window serves every round of both parts, so it is only deleted after the order
    // lists have been timed.
    auto* w = new client::TfrmTreeMPS(nullptr, QStringLiteral("mpsProduceNotify"), 7);
    w->show();
    // Processing events here lets the window finish showing before anything is timed.
    app.processEvents();
    std::vector<double> raw, window;
    int nodes = 0;
    bool same = true;
    for (int r = 0; r < rounds; ++r) {
        // Rounds use orders 1002 to 1010. The raw copy goes to a plan under order+100 (1102 to
        // 1110), so the window's plan and the raw plan never share an order.
        const int order = 1002 + r;
        // a fresh plan for each round: the copy lands on an empty plan
        c.exec(QStringLiteral("insert into tMPS (fName, fOrderID) values ('基准', :o)"), {{"o", order + 100}});
        // Only the procedure call is timed. The plan row it fills is inserted outside the timer.
        raw.push_back(timeMs([&] { c.scalar(QStringLiteral("select pTempleteAdd((select fID from tDefMPS), :o)"), {{"o", order + 100}}); }));
        // The window moves to the order untimed. The order's plan row is inserted after that, so
        // only importTemplate and the event processing it triggers fall inside the timer.
        w->openOrder(order);
        c.exec(QStringLiteral("insert into tMPS (fName, fOrderID) values ('计划', :o)"), {{"o", order}});
        window.push_back(timeMs([&] {
            w->importTemplate(templ);
            app.processEvents();
        }));
        // nodes counts the children of the first top-level item, which should be the 10 sections.
        // It is overwritten each round, so the last round's tree is the one reported.
        nodes = w->tree()->topLevelItemCount() ? w->tree()->topLevelItem(0)->childCount() : 0;
        // same stays true only if every round's order shows exactly 200 processes (10 sections x
        // 20) in vProcess.
        same = same && c.scalar(QStringLiteral("select count(*) from vProcess where fOrderID = :o"), {{"o", order}}).toInt() == 200;
    }
    // The ratio divides by at least 0.01 ms so that a raw median of zero cannot divide by zero.
    std::printf("template of 200 processes applied (引入): window %.1f ms, copy alone %.1f ms (ratio %.2f); "
                "%d sections in the tree, 200 processes copied: %s; goal <= 200 ms: %s\n",
                median(window), median(raw), median(window) / std::max(0.01, median(raw)), nodes, same ? "yes" : "NO",
                median(window) <= 200 ? "met" : "MISSED");

    // --- 2. the order lists over all orders
    std::vector<double> rawList, planList, orderWindow;
    int listed = 0;
    for (int r = 0; r < rounds; ++r) {
        // The baseline reads and counts every row of vProduceOrder with no widget involved.
        rawList.push_back(timeMs([&] {
            QSqlQuery q = c.exec(QStringLiteral("select * from vProduceOrder order by fNO"));
            int n = 0;
            while (q.next()) ++n;
            Q_UNUSED(n);
        }));
        planList.push_back(timeMs([&] {
            data::RecordSet& list = w->orders();
            // The first round opens the list, and later rounds requery it, so every round reads
            // the orders from the database again.
            list.isActive() ? list.requery() : list.open();
            // The find dialog lives on the stack inside the timed lambda, so building, showing and
            // destroying it all count toward the round.
            ui::FindDialog find(&list, client::TfrmTreeMPS::orderColumns(), w);
            find.show();
            app.processEvents();
            // listed keeps the last round's count and is printed as the number of orders offered.
            listed = list.recordCount();
        }));
        orderWindow.push_back(timeMs([&] {
            // A new produce-order window is built, shown and deleted in each round, and its
            // construction and destruction are both timed.
            auto* po = new client::TfrmProduceOrder(nullptr, QStringLiteral("mrpProduceOrder"), 6);
            po->show();
            app.processEvents();
            delete po;
        }));
    }
    // The goal counts as met only if both the order list and the produce-order window stay within
    // 300 ms.
    std::printf("over %d produce orders: planning window's order list %.1f ms (%d offered), produce-order window "
                "%.1f ms, raw read %.1f ms; goal <= 300 ms: %s\n",
                orders, median(planList), listed, median(orderWindow), median(rawList),
                median(planList) <= 300 && median(orderWindow) <= 300 ? "met" : "MISSED");
    delete w;
    return 0;
}
