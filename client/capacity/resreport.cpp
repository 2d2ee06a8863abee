/*
 * Holds the shared pieces of the capacity windows: a period check, the read of one work center's
 * calendar days joined to its plan, and the rendering of such rows into a printable cross table.
 * The rows readWorkCenterDays returns carry the fields renderResReport keys and sums on: fToolID,
 * sName and fNum for the rows, fday for the columns, and the planned (fPtime, fPQty) or done
 * (fFTime, fFQty) hours and quantities for the cells. The report is built as a description and
 * only turned into a document by report::render at the end.
 */
#include "client/capacity/resreport.h"

#include <QSqlQuery>

#include "database/connection.h"
#include "report/report.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using report::Align;

bool periodAccepted(QWidget* parent, const QDate& begin, const QDate& end) {
    // The invalid-date case returns false with no message. An end equal to the begin passes as a
    // one-day period.
    if (!begin.isValid() || !end.isValid()) return false;  // a date box being typed into
    if (end >= begin) return true;
    msg::error(parent, QStringLiteral("结束日期不能小于起始日期"));
    return false;
}

ResultTable readWorkCenterDays(Connection& connection, int wcId, const QDate& begin, const QDate& end) {
    // The calendar outer-joined to the plan: days nobody is planned on still show.
    QSqlQuery q = connection.exec(
        QStringLiteral("select a.fToolID, t.fName as sName, t.fNum, a.fday, a.fMaxTime, a.fWorkTime, "
                       "b.fPtime, b.fPQty, b.fFTime, b.fFQty "
                       "from vAllResCalendar a "
                       "left join vResCalendar b on a.fDay = b.fDay and a.fToolID = b.fToolID "
                       "join tTool t on t.fID = a.fToolID "
                       "where a.fWCID = :fID and a.fDay >= :BeginDate and a.fDay <= :EndDate "
                       "order by a.fToolID, a.fDay"),
        {{QStringLiteral("fID"), wcId}, {QStringLiteral("BeginDate"), begin}, {QStringLiteral("EndDate"), end}});
    return ResultTable::read(q);
}

report::Document renderResReport(const ResultTable& days, ResReportKind kind, const QString& workCenter,
                                 const QDate& begin, const QDate& end) {
    // The kind picks both the title and which pair of value fields the cells sum.
    const bool planned = kind == ResReportKind::Planned;
    const QString title = planned ? QStringLiteral("资源计划生产报表") : QStringLiteral("资源实际生产报表");
    const QString day = QStringLiteral("yyyy-MM-dd");
    report::Report r;
    r.setPage(report::Paper::A3, report::Orientation::Landscape, report::Margins(10));
    r.setTitle(title);
    // The page width less the two margins of 10. The title and the page-number field span it.
    const double width = r.pageSize().width() - 20;
    // A band 22 high: the title takes 0 to 9 and the period and work-center line takes 12 to 18.
    auto& head = r.band(report::Band::PageHeader, 22);
    head.text(0, 0, width, 9, title, Align::Center).size(16).bold();
    head.text(0, 12, 90, 6,
              QStringLiteral("日期：") + begin.toString(day) + QStringLiteral(" 至 ") + end.toString(day));
    head.text(100, 12, 160, 6, QStringLiteral("工作中心：") + workCenter);
    r.band(report::Band::PageFooter, 8).pageNumber(0, 2, width, 5);

    // One row per resource and one column per day. Each cell sums the chosen hours and quantity of
    // the rows falling on it.
    auto& ct = r.crossTable(days);
    ct.rowKey(QStringLiteral("fToolID"), QString(), 0);  // resources of one name stay apart
    ct.rowKey(QStringLiteral("sName"), QStringLiteral("资源名"), 40);
    ct.rowKey(QStringLiteral("fNum"), QStringLiteral("数量"), 14, QStringLiteral("0"), Align::Right);
    ct.columnKey(QStringLiteral("fday"), QStringLiteral("yyyy-mm-dd"));
    const QString number = QStringLiteral("#,##0.##");
    // Planned reads fPtime and fPQty, done reads fFTime and fFQty, both with the same 工时 and 产量
    // captions.
    ct.value(planned ? QStringLiteral("fPtime") : QStringLiteral("fFTime"), QStringLiteral("工时"), 13,
             report::Agg::Sum, number);
    ct.value(planned ? QStringLiteral("fPQty") : QStringLiteral("fFQty"), QStringLiteral("产量"), 15,
             report::Agg::Sum, number);
    // Totals both across and down, so each resource gets a total over the period and each day a
    // total over the resources.
    ct.setTotals(true, true);
    ct.setTotalCaption(QStringLiteral("合计"));
    ct.setRowHeight(7);
    ct.setFont({QString(), 10});
    ct.setTop(2);
    return report::render(r);
}

}  // namespace tessor::client
