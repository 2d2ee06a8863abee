/*
 * Builds a printed list report from a ListReport description. The total of the column widths picks
 * the page orientation and a scale factor, and that factor shrinks all columns together so the
 * list fits between the margins, centred. The title band stacks the company line, the title, the
 * head item lines and the subtitle lines, with the print date on the right of the last line. A
 * boxed column-header band and a wrapping detail row follow, then a summary and a page-number
 * footer. The summary holds either the sum of one column or the row count.
 */
#include "client/frameworks/listreport.h"

#include <QDate>
#include <QStringList>

namespace tessor::client {

using report::Align;
using report::Band;

void buildListReport(report::Report& r, const report::DataSource& rows, const ListReport& list) {
    double wanted = 0;
    for (const ListColumn& c : list.columns) wanted += c.width;
    const report::Margins margins(10, 10, 10, 10);
    // Columns wider than 190 mm in total switch to landscape before the printable width is
    // measured.
    r.setPage(report::Paper::A4, wanted > 190 ? report::Orientation::Landscape : report::Orientation::Portrait,
              margins);
    const double page = r.pageSize().width() - margins.left - margins.right;
    // Only shrinks, never widens. For example, if columns want 300 and the printable width is 277,
    // the scale is about 0.923 and every column shrinks by that factor.
    const double scale = wanted > page ? page / wanted : 1.0;
    const double width = wanted * scale;
    // Narrower lists are centred, and every later x is offset by this.
    const double left = (page - width) / 2;
    r.setTitle(list.title);
    r.setData(rows);

    const QStringList lines = list.subtitle.isEmpty() ? QStringList() : list.subtitle.split(u'\n');
    const qsizetype heads = list.head.size();
    // the print date stands beside the last subtitle line, or on a line of its own
    const qsizetype n = heads + (lines.isEmpty() && heads ? 1 : lines.size());
    // 20 mm for company and title, plus 6 mm per line under them.
    auto& t = r.band(Band::Title, n ? 20 + 6 * n : 20);
    t.company(0, 0, page, 6, Align::Center).size(11);
    t.text(0, 7, page, 9, list.title, Align::Center).size(16).bold();
    for (qsizetype i = 0; i < heads; ++i) {
        const QStringList& items = list.head[i];
        const double w = items.isEmpty() ? width : width / items.size();
        for (qsizetype k = 0; k < items.size(); ++k) t.text(left + w * k, 19 + 6 * i, w - 1, 5, items[k]).size(10);
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        t.text(left, 19 + 6 * (heads + i), i + 1 < lines.size() ? width : width / 2, 5, lines[i]).size(10);
    // With no lines under the title the date sits at y 15, just below the title. The "%1" in
    // dateText becomes the current date.
    t.text(left + width / 2, n ? 19 + 6 * (n - 1) : 15, width / 2, 5,
           QString(list.dateText).arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))), Align::Right)
        .size(9);

    auto& h = r.band(Band::ColumnHeader, 7);
    auto& d = r.band(Band::Detail, 6);
    double x = left, sumX = -1, sumWidth = 0;
    for (const ListColumn& c : list.columns) {
        const double w = c.width * scale;
        h.text(x, 0, w, 7, c.caption, Align::Center).bold().boxed().vcenter().fill(QColor(235, 235, 235));
        // long names and specifications wrap, and the whole row grows with them
        auto& f = d.field(x, 0, w, 6, c.field, c.align).boxed().vcenter().stretch();
        if (!c.format.isEmpty())
            f.format(c.format);
        else
            f.grow();
        // Remembers where the sum column lands after scaling; an empty sumField never matches.
        if (!list.sumField.isEmpty() && c.field == list.sumField) {
            sumX = x;
            sumWidth = w;
        }
        x += w;
    }

    auto& s = r.band(Band::Summary, 8);
    // sumX stays -1 when no column carries sumField, which selects the row-count summary instead.
    if (sumX >= 0) {
        s.box(left, 0, width, 7);
        s.text(left + 2, 0, 30, 7, QStringLiteral("合计：")).bold().vcenter();
        // Inset 0.8 mm on each side so the figure stays inside the column's box lines.
        s.sum(sumX + 0.8, 0, sumWidth - 1.6, 7, list.sumField, Align::Right)
            .format(QStringLiteral("0.00"))
            .bold()
            .vcenter();
    } else {
        const QString countText = list.countText;
        // countText is captured by value, so the expression does not depend on `list` outliving
        // this call.
        s.expr(left, 1.5, width, 5, [countText](const report::Context& c) { return countText.arg(c.count()); });
    }

    r.band(Band::PageFooter, 7).pageNumber(0, 1, page, 5, Align::Center);
}

}  // namespace tessor::client
