#include "client/frameworks/listreport.h"

#include <QDate>

namespace tessor::client {

using report::Align;
using report::Band;

void buildListReport(report::Report& r, const report::DataSource& rows, const QString& title,
                     const QList<ListColumn>& columns, const QString& subtitle, const QString& countText) {
    double wanted = 0;
    for (const ListColumn& c : columns) wanted += c.width;
    const report::Margins margins(10, 10, 10, 10);
    r.setPage(report::Paper::A4, wanted > 190 ? report::Orientation::Landscape : report::Orientation::Portrait,
              margins);
    const double page = r.pageSize().width() - margins.left - margins.right;
    const double scale = wanted > page ? page / wanted : 1.0;
    const double width = wanted * scale;
    const double left = (page - width) / 2;
    r.setTitle(title);
    r.setData(rows);

    auto& t = r.band(Band::Title, subtitle.isEmpty() ? 20 : 26);
    t.company(0, 0, page, 6, Align::Center).size(11);
    t.text(0, 7, page, 9, title, Align::Center).size(16).bold();
    if (!subtitle.isEmpty()) t.text(left, 19, width / 2, 5, subtitle).size(10);
    t.text(left + width / 2, subtitle.isEmpty() ? 15 : 19, width / 2, 5,
           QStringLiteral("打印日期：%1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
           Align::Right)
        .size(9);

    auto& h = r.band(Band::ColumnHeader, 7);
    auto& d = r.band(Band::Detail, 6);
    double x = left;
    for (const ListColumn& c : columns) {
        const double w = c.width * scale;
        h.text(x, 0, w, 7, c.caption, Align::Center).bold().boxed().vcenter().fill(QColor(235, 235, 235));
        auto& f = d.field(x, 0, w, 6, c.field, c.align).boxed().vcenter();
        if (!c.format.isEmpty()) f.format(c.format);
        x += w;
    }

    auto& s = r.band(Band::Summary, 8);
    s.expr(left, 1.5, width, 5, [countText](const report::Context& c) { return countText.arg(c.count()); });

    r.band(Band::PageFooter, 7).pageNumber(0, 1, page, 5, Align::Center);
}

}  // namespace tessor::client
