#include "server/log/logreport.h"

#include <iterator>

#include "database/proccall.h"
#include "report/document.h"
#include "report/preview.h"
#include "report/report.h"

namespace tessor::server {

namespace {

using report::Align;
using report::Band;

struct Column {
    const char* field;
    const char* caption;
    double boxLeft, boxWidth, fieldLeft, fieldWidth;
};

// millimetres, as the printed form has them
constexpr Column kColumns[] = {
    {"lIntime", "注册时间", 0.529, 33.602, 1.323, 30.692},
    {"lOuttime", "退出时间", 33.867, 32.808, 35.454, 30.163},
    {"lAccountName", "帐套名", 66.411, 45.244, 67.733, 42.863},
    {"lOperateName", "操作员", 111.390, 19.579, 112.713, 17.727},
    {"lUser", "客户端名称", 129.911, 26.194, 133.086, 20.373},
    {"lIp", "客户端IP地址", 155.840, 27.252, 157.427, 23.283},
    {"lPort", "端口号", 182.827, 18.521, 184.944, 13.494},
};

void build(report::Report& r, const ResultTable& rows) {
    // Letter with these margins, as the form was laid out: the columns run to 207.7 mm
    // from the paper's left edge, past an A4 page's right margin
    r.setTitle(QStringLiteral("上 机 日 志 表"));
    r.setPage(report::Paper::Letter, report::Orientation::Portrait, report::Margins(6.35));
    r.setData(rows);
    auto& header = r.band(Band::PageHeader, 21.431);
    header.text(75.406, 4.498, 51.594, 7.144, QStringLiteral("上 机 日 志 表"), Align::Center).size(16).bold();
    auto& detail = r.band(Band::Detail, 6.615);
    const int n = int(std::size(kColumns));
    for (int i = 0; i < n; ++i) {
        const Column& c = kColumns[i];
        const QString field = QString::fromLatin1(c.field);
        const bool ip = field == QLatin1String("lIp");
        // each box ends where the next begins, so neighbours share one line; the form's
        // boxes overlapped and drew two lines side by side (1 mm apart after "操作员")
        const double boxWidth = i + 1 < n ? kColumns[i + 1].boxLeft - c.boxLeft : c.boxWidth;
        header.box(c.boxLeft, 14.817, boxWidth, 6.615);
        header.text(c.boxLeft, 16.669, boxWidth, ip ? 4.498 : 4.233, QString::fromUtf8(c.caption), Align::Center);
        detail.box(c.boxLeft, 0, boxWidth, 6.615).stretch();
        auto& item = detail.field(c.fieldLeft, 0.794, c.fieldWidth, field == QLatin1String("lUser") ? 4.498 : 4.233,
                                  field);
        item.size(8);
        if (field == QLatin1String("lIntime") || field == QLatin1String("lOuttime"))
            item.format(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    }
    r.band(Band::PageFooter, 24.606);
}

}  // namespace

report::Document logReport(const ResultTable& rows) {
    report::Report r;
    build(r, rows);
    return report::render(r);
}

void previewLogReport(const ResultTable& rows, QWidget* parent) {
    report::Report r;
    build(r, rows);
    report::preview(r, parent);
}

bool writeLogReportPdf(const ResultTable& rows, const QString& path) {
    report::Report r;
    build(r, rows);
    return report::writePdf(r, path);
}

}  // namespace tessor::server
