// Resource scheduling in the real window, offscreen, on a book of a year's calendar,
// 100 work centers of 10 resources each and 10,000 processes of a confirmed plan with
// 20,000 allocations already made: one process of 1,000 pieces scheduled over 20
// working days onto 5 resources (10 pieces a day each), a day grid per resource, each
// saved through the window's save (which the database checks day by day and which reads
// the grid and the process's allocations again). Against the same rows written by one
// raw statement. Goal: the five saves <= 100 ms.
#include <QApplication>
#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "client/resources/tfrmtreeresplan.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {

// Built in order, since later rows look up earlier ones: the product finds its type, and the plan
// refers to order 1. There are 100 sections of 100 processes each, so 10,000 processes, and
// '工序101' (section 1, g = 1) is unique and moved to WC001. Every other process gets two
// allocations (k = 0, 1), 20,000 in all, on day Jan 1 + (fID*7 + k*13) % 360. The benched process
// starts with none. Weekends get work time 0, and the analyzes give the planner fresh statistics.
const char* const kBook[] = {
    "insert into tUnits (fName) values ('件')",
    "insert into tProductType (fCode, fName) values ('01', '服装')",
    "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values ('A', '衬衫', (select fID from tProductType), '件')",
    "insert into tDepartment (fCode, fName) values ('04', '生产部')",
    "insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) select 1, 'SC1', fID, 1000, 'bench' from tProduct",
    "update tProduceOrder set fSubmitFlag = 1",
    "insert into tWorkCenter (fName) select 'WC' || lpad(g::text, 3, '0') from generate_series(1, 100) g",
    "insert into tTool (fWCID, fName, fNum) select w.fID, 'R' || lpad(((w.fID - 1) * 10 + k)::text, 4, '0'), 1 "
    "  from tWorkCenter w, generate_series(1, 10) k",
    "insert into tCapCondition (fName) values ('衬衫')",
    "insert into tCap (fToolID, fCondition, fUnit, fMaxCap, fCap, fMaxTime, fTime) "
    "  select fID, '衬衫', '件', 12, 10, 20, 8 from tTool",
    "insert into tCalendar (fDay, fYear, fMonth, fMaxTime, fWorkTime) "
    "  select d, to_char(d, 'YYYY'), to_char(d, 'MM'), 24, case when extract(isodow from d) >= 6 then 0 else 8 end "
    "  from generate_series(date '2027-01-01', date '2027-12-31', interval '1 day') d",
    "insert into tMPS (fName, fOrderID) values ('计划', 1)",
    "insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate) "
    "  select m.fID, '工段' || g, g, d.fID, date '2027-01-01', date '2027-12-31' "
    "  from tMPS m, tDepartment d, generate_series(1, 100) g",
    "insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fUnit, fRoleID, fBeginDate, fEndDate, fWCID) "
    "  select s.fID, '工序' || (s.fSeqNo * 100 + g), g, p.fID, 1000, '件', s.fRoleID, date '2027-01-01', "
    "         date '2027-12-31', (select fID from tWorkCenter where fName = 'WC' || lpad((1 + (s.fSeqNo * 7 + g) % 100)::text, 3, '0')) "
    "  from tSection s, tProduct p, generate_series(1, 100) g",
    "update tProcess set fWCID = (select fID from tWorkCenter where fName = 'WC001') where fName = '工序101'",
    "update tMPS set fState = '1'",
    // what others planned already: 20,000 allocations over the year
    "insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) "
    "  select date '2027-01-01' + (p.fID * 7 + k * 13) % 360, p.fID, t.fID, 2, 20 "
    "  from tProcess p cross join generate_series(0, 1) k "
    "  cross join lateral (select fID from tTool where fWCID = p.fWCID order by fID offset (p.fID + k * 5) % 10 limit 1) t "
    "  where p.fName <> '工序101'",
    "analyze tResCalendar", "analyze tTool", "analyze tCap", "analyze tProcess", "analyze tCalendar",
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Runs 7 rounds unless the first argument gives a count.
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;
    test::ClientSession cs;
    Connection& c = cs.account();
    msg::Script script;  // every question answered OK
    for (const char* sql : kBook) bench::exec(c, QString::fromUtf8(sql));
    const int mps = c.scalar(QStringLiteral("select fID from tMPS")).toInt();
    const int process = c.scalar(QStringLiteral("select fID from tProcess where fName = '工序101'")).toInt();
    QList<int> tools;
    {
        // Six resources, in name order: the first five are filled through the window, and the
        // sixth only through the raw statement.
        QSqlQuery q = c.exec(QStringLiteral("select fID from tTool where fName between 'R0001' and 'R0006' order by fName"));
        while (q.next()) tools << q.value(0).toInt();
    }
    // Counted once, before any round, only for the report.
    const int background = c.scalar(QStringLiteral("select count(*) from tResCalendar")).toInt();

    auto* w = new client::TfrmTreeResPlan(nullptr, QStringLiteral("mpsResPlan"), 7);
    // The window is shown and pending events are processed before the plan opens, so the rounds
    // run on a window already on screen.
    w->show();
    app.processEvents();
    w->openMps(mps);
    // The period runs from Monday 1 March to Sunday 28 March 2027: four full weeks, so 20 working
    // days per resource.
    w->setPeriod(QDate(2027, 3, 1), QDate(2027, 3, 28));

    // saves holds only the five save calls, whole adds the grid editing, and raw holds the five
    // raw statements.
    std::vector<double> saves, whole, raw;
    bool right = true;
    for (int r = 0; r < rounds; ++r) {
        double saving = 0;
        const double all = timeMs([&] {
            for (int i = 0; i < 5; ++i) {
                // The node key joins the process and the resource, so each pass loads one
                // resource's day grid for that process.
                w->selectNode(QStringLiteral("T%1-%2").arg(process).arg(tools[i]));
                data::RecordSet& days = w->days();
                ui::DataGrid* grid = w->dayGrid();
                for (int d = 0; d < days.recordCount(); ++d) {
                    // Days with no work time, the weekends, are skipped, so each resource gets 10
                    // pieces on 20 days.
                    if (days.valueAt(d, days.fieldIndex(QStringLiteral("fWorkTime"))).toDouble() <= 0) continue;
                    // Makes day d the current record before its cell is edited through the grid's
                    // model.
                    days.moveTo(d);
                    grid->model()->setData(grid->model()->index(d, grid->columnOf(QStringLiteral("fNewQty"))), 10,
                                           Qt::EditRole);
                }
                // Only the save is timed into saving. The save is called before the && so it runs
                // even after an earlier failure.
                saving += timeMs([&] { right = w->acSaveExecute() && right; });
            }
        });
        saves.push_back(saving);
        whole.push_back(all);
        // Five resources times 20 days give 100 rows; at 10 pieces each that is 1,000 pieces, with
        // a time sum of 100.
        right = right && c.scalar(QStringLiteral("select sum(fPQty) = 1000 and sum(fPTime) = 100 and count(*) = 100 "
                                                 "from tResCalendar where fProcessID = :p"),
                                  {{"p", process}})
                             .toBool();
        // Removing the process's allocations lets the next round and the raw inserts start from
        // none.
        c.exec(QStringLiteral("delete from tResCalendar where fProcessID = :p"), {{"p", process}});

        // the same 20 days of one resource, by one statement, five times
        raw.push_back(timeMs([&] {
            // Five runs on one resource: the first inserts 20 rows of 10 pieces and time 1, and
            // each later run adds to them through on conflict. That ends with 20 rows of 50 pieces
            // and time 5, the same 1,000 pieces and time 100 as the saves.
            for (int i = 0; i < 5; ++i)
                c.exec(QStringLiteral(
                           "insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) "
                           "select d, :p, :t, 1, 10 from generate_series(date '2027-03-01', date '2027-03-28', "
                           "interval '1 day') d where extract(isodow from d) < 6 "
                           "on conflict (fDay, fProcessID, fToolID) do update "
                           "set fPTime = tResCalendar.fPTime + excluded.fPTime, fPQty = tResCalendar.fPQty + excluded.fPQty"),
                       {{"p", process}, {"t", tools[5]}});
        }));
        // Clears the raw rows so the next round's saves start from none.
        c.exec(QStringLiteral("delete from tResCalendar where fProcessID = :p"), {{"p", process}});
    }
    // Results count as right only if no message box came up in any round.
    right = right && script.shown().isEmpty();
    const double saveMs = median(saves);
    printf("scheduling 1,000 pieces of one process over 20 working days onto 5 resources, %d allocations of others "
           "in the book:\n",
           background);
    printf("   the 5 saves: median %.1f ms (best %.1f ms); with entering the 100 days %.1f ms\n", saveMs,
           *std::min_element(saves.begin(), saves.end()), median(whole));
    // Dividing by at least 0.001 keeps the ratio finite if the raw median is 0. Missing the goal
    // is only printed.
    printf("   raw statements for the same rows %.1f ms, ratio %.1f; goal <= 100 ms: %s\n", median(raw),
           saveMs / std::max(0.001, median(raw)), saveMs <= 100 ? "met" : "MISSED");
    delete w;
    printf("%s\n", right ? "OK: results right" : "FAILED: wrong results");
    // Shows the last message box's text to explain a failure.
    if (!script.shown().isEmpty()) printf("box: %s\n", qPrintable(script.last()));
    // The exit code reflects only the checked results, not the timing goal.
    return right ? 0 : 1;
}
