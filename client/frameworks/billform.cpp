/*
 * Builds an A4 portrait bill report from a BillForm. The title band holds the optional company
 * line, the title and the header values read from the header record set. When columns are
 * declared, the detail rows come from the lines record set, one boxed cell per column, and the
 * summary carries an optional total. Signatures share the summary width equally, and the page
 * footer shows the page number.
 */
#include "client/frameworks/billform.h"

#include "report/recordsetsource.h"

namespace tessor::client {

using report::Align;
using report::Band;

std::unique_ptr<report::Report> billFormReport(const BillForm& form, data::RecordSet& header, data::RecordSet& lines) {
    constexpr double pageWidth = 197;
    auto r = std::make_unique<report::Report>();
    r->setPage(report::Paper::A4, report::Orientation::Portrait, 6.35);
    r->setTitle(form.title);
    // a bill without lines prints its header once
    if (form.columns.isEmpty()) r->setData(std::make_shared<report::RecordSetSource>(header, true));
    else r->setData(std::make_shared<report::RecordSetSource>(lines));
    // Header values are read as parameters from the header record set, so a line field with the
    // same name cannot shadow them.
    r->setParams(report::RecordSetSource(header, true), 0);

    // The company line takes the top 8 units and pushes the title and all the values down.
    const double top = form.company ? 8 : 0;
    auto& h = r->band(Band::Title, form.headerHeight + top);
    if (form.company) h.company(0, 0, pageWidth, 7, Align::Center).size(13).bold();
    h.text(0, top, pageWidth, 10, form.title, Align::Center).size(18).bold().underline();
    for (const FormValue& v : form.values) {
        double x = v.x;
        if (!v.label.isEmpty()) {
            // A labelled value starts right after its label: x 130 with label width 12 puts the
            // value at 142.
            h.text(x, top + v.y, v.labelWidth, 5.5, v.label);
            x += v.labelWidth;
        }
        // the header's own value: a header and its lines share names such as fQty
        auto& f = h.param(x, top + v.y, v.width, 5.5, v.field);
        if (!v.format.isEmpty()) f.format(v.format);
    }

    // x runs across the columns and ends as the table's total width. A negative sumX means no
    // column carries the total.
    double x = 0, sumX = -1, sumWidth = 0;
    for (const ListColumn& c : form.columns) {
        auto& heads = r->band(Band::ColumnHeader, 7);
        auto& detail = r->band(Band::Detail, 6.5);
        heads.text(x, 0, c.width, 7, c.caption, Align::Center).boxed().vcenter().bold();
        auto& f = detail.field(x, 0, c.width, 6.5, c.field, c.align).boxed().vcenter();
        if (!c.format.isEmpty()) f.format(c.format);
        // Only a column whose field equals sumField gets a total.
        if (c.field == form.sumField) {
            sumX = x;
            sumWidth = c.width;
        }
        x += c.width;
    }
    auto& s = r->band(Band::Summary, 16);
    double signY = 0;
    if (sumX >= 0) {
        // "合计：" fills the width left of the summed column, and a boxed blank cell fills the width
        // right of it, up to the table's width.
        s.text(0, 0, sumX, 6.5, QStringLiteral("合计："), Align::Right).boxed().vcenter().bold();
        s.sum(sumX, 0, sumWidth, 6.5, form.sumField, Align::Right).format(QStringLiteral("0.00")).boxed().vcenter();
        if (sumX + sumWidth < x) s.text(sumX + sumWidth, 0, x - sumX - sumWidth, 6.5, QString()).boxed();
        // Signatures drop below the totals row when one is printed.
        signY = 9;
    }
    // Each signature gets an equal share of the 197-unit width: two signatures give 98.5 each, and
    // with label width 20 the value is 77.5 wide.
    const double step = form.signs.isEmpty() ? 0 : pageWidth / form.signs.size();
    for (int i = 0; i < form.signs.size(); ++i) {
        s.text(i * step, signY, form.signLabelWidth, 5.5, form.signs[i].label);
        s.param(i * step + form.signLabelWidth, signY, step - form.signLabelWidth - 1, 5.5, form.signs[i].field);
    }
    r->band(Band::PageFooter, 6).pageNumber(0, 0, pageWidth, 5);
    return r;
}

}  // namespace tessor::client
