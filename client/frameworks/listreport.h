#pragma once

#include <QList>
#include <QString>

#include "report/report.h"

namespace tessor::client {

// A column of a printed list.
struct ListColumn {
    ListColumn(const QString& field = {}, const QString& caption = {}, double width = 25,
               report::Align align = report::Align::Left, const QString& format = {})
        : field(field), caption(caption), width(width), align(align), format(format) {}

    QString field;
    QString caption;
    double width = 25;  // mm; the columns are scaled down together when they do not fit
    report::Align align = report::Align::Left;
    QString format;
};

// The common printed list of the query windows: the company and the title on the first
// page, optional lines under it (e.g. "部门：销售部"; several separated by "\n"), the last
// beside the print date, the column
// heads on every page, one boxed line per row (text wraps and the row grows with it), at the
// end the count of rows ("共 N 条记录", or countText with "%1" for the count) or, with a
// sumField, "合计：" and its sum under its column, and the page number at the foot.
// Portrait A4 unless it is too wide.
struct ListReport {
    QString title;
    QString subtitle;
    // Lines of "caption：value" items above the subtitle, each line's items in equal
    // columns across the list (a bill's or an order's header).
    QList<QStringList> head;
    QList<ListColumn> columns;
    QString countText = QStringLiteral("共 %1 条记录");
    QString sumField;
    QString dateText = QStringLiteral("打印日期：%1");
};

void buildListReport(report::Report& r, const report::DataSource& rows, const ListReport& list);

inline void buildListReport(report::Report& r, const report::DataSource& rows, const QString& title,
                            const QList<ListColumn>& columns, const QString& subtitle = {},
                            const QString& countText = QStringLiteral("共 %1 条记录")) {
    ListReport list;
    list.title = title;
    list.subtitle = subtitle;
    list.columns = columns;
    list.countText = countText;
    buildListReport(r, rows, list);
}

}  // namespace tessor::client
