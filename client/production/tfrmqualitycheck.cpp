/*
 * Builds the quality-record bill window for either fabric or garments and its printed form.
 * billDecl picks the master and line tables by kind. The constructor declares header fields, most
 * of them filled through the ProduceChoice helper, then grid columns and footer sums. reports()
 * lays out one printed sheet from the current header and its lines. The defect tables fabricCounts
 * and garmentCounts drive both the grid columns and the printed columns, so a count added there
 * appears in both, with a sum.
 */
#include "client/production/tfrmqualitycheck.h"

#include <QDate>
#include <QLabel>

#include "client/production/flowchoice.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// One defect count, shared by the constructor, which makes a grid column and a sum from it, and by
// reports(), which makes a printed column when `printed` is set.
struct Count {
    const char* field;
    const char* label;    // the grid's heading
    const char* printed;  // the printed heading, its characters stacked; null: not printed
};

// The defect counts of a piece of cloth, in column order.
const QList<Count>& fabricCounts() {
    // Built once on first call and kept for the program's life. The last entry has a null printed
    // heading, so it shows in the grid and its sums but not on paper.
    static const QList<Count> c{
        {"fPDTotal", "疵点", "疵点"},     {"fTuoBu", "脱布", "脱布"},     {"fPoDong", "破洞", "破洞"},
        {"fFeiHua", "飞花", "飞化"},      {"fGouSi", "勾丝", "勾丝"},     {"fTuoZhen", "脱针", "脱针"},
        {"fShaJie", "纱结", "纱结"},      {"fYouZi", "油渍", "油渍"},     {"fSeZi", "色渍", "色渍"},
        {"fSeSha", "色纱", "色纱"},       {"fOtherA", "其它", "其它"},    {"fBaiTiaoYin", "白条印", "白条印"},
        {"fSeTiaoBai", "色条印", "色条印"}, {"fSeHua", "色花", "色花"},   {"fChaBaiYin", "檫白印", "擦白印"},
        {"fHengLu", "横路", "横路"},      {"fJinXiLu", "紧稀路", "紧稀路"}, {"fZhaYin", "轧印", "轧印"},
        {"fZheYin", "折引", "折印"},      {"fWeiXie", "纬斜", "纬斜"},    {"fOtherB", "其它", nullptr}};
    return c;
}

// The defect counts of a day's garments.
const QList<Count>& garmentCounts() {
    // Same layout as fabricCounts. Its last entry is likewise left off the printed form.
    static const QList<Count> c{
        {"fJiePian", "换片", "换片"},       {"fBuPian", "补片", "补片"},         {"fBuXiuHua", "补绣花", "补绣花"},
        {"fKaiMenJin", "开门襟", "开门襟"}, {"fTieDai", "贴袋", "贴袋"},         {"fShangLing", "上领", "上领"},
        {"fDingZhuBiao", "订主标", "订主标"}, {"fSiXian", "四线", "四线"},       {"fKanChe", "坎车", "坎车"},
        {"fShangLaLian", "上拉链", "上拉链"}, {"fHeJian", "合肩", "合肩"},       {"fKaiDai", "开袋", "开袋"},
        {"fZuoLing", "做领", "做领"},       {"fXiaTi", "下提", "下提"},          {"fXiuKou", "袖口", "袖口"},
        {"fLiBu", "里布", "里布"},          {"fShangXiu", "上袖", "上袖"},       {"fOther", "其它", nullptr}};
    return c;
}

// Display format given to the date field declaration and the printed date params. It is not the Qt
// pattern used to build the master SQL in the constructor.
const QString kDate = QStringLiteral("yyyy-mm-dd");

// A printed column: its field, its heading (stacked when `stacked`), width and sum format.
struct PrintColumn {
    QString field, heading;
    // Printed width in report units. Zero means the column takes an equal share of whatever width
    // the fixed columns leave.
    double width;
    bool stacked;
    QString format;  // the sum's; empty: no sum
    report::Align align = report::Align::Right;
};

}  // namespace

// Both kinds share bill type 24 and the line key fSubID; only the four table names differ. The
// bill has no product lines, no price field, no voiding and no confirmation step.
BillDecl TfrmQualityCheck::billDecl(Kind kind) {
    BillDecl d;
    d.billType = 24;
    d.masterTable = kind == Fabric ? QStringLiteral("tQualityBL") : QStringLiteral("tQualityCY");
    d.lineTable = kind == Fabric ? QStringLiteral("tQualityBLSub") : QStringLiteral("tQualityCYSub");
    d.lineKey = QStringLiteral("fSubID");
    d.lineProducts = false;
    d.priceField.clear();
    d.cancelKind = CancelKind::None;
    d.confirm = ConfirmKind::None;
    return d;
}

// choice_ is built in the initializer list so its field declarations can be used in the header
// list below.
TfrmQualityCheck::TfrmQualityCheck(QWidget* owner, const QString& actionName, int moduleId, Kind kind)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(kind)), kind_(kind), choice_(new ProduceChoice(this)) {
    const bool fabric = kind == Fabric;
    setBillCaption(fabric ? QStringLiteral("质量记录单（布料）") : QStringLiteral("质量记录单（成衣）"),
                   QStringLiteral("质 量 记 录 单"));
    const QString table = billDecl(kind).masterTable;
    // The window first opens on records dated today, with the date written into the SQL as
    // yyyy-MM-dd. The second statement has no filter.
    setMasterSql(QStringLiteral("Select * from %1 Where fDate='%2'")
                     .arg(table, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
                 QStringLiteral("Select * from %1 where 1=1").arg(table));
    setSearch(qualityCheckSearch());
    pnlBottom->hide();  // the checker and the date are in the header

    // Each `at(row, column)` places a field on the header grid; fRemarks spans three columns.
    // Product and produce order are required. fSOID and fCustomerID are hidden integers carried on
    // the record.
    QList<FieldDecl> header{
        choice_->product().at(0, 0).required(QStringLiteral("产品代码不能为空"), true),
        choice_->productText("sName", "名　　称：", "fName").at(0, 1),
        choice_->productText("sColor", "颜　　色：", "fColor").at(0, 2),
        FieldDecl(QStringLiteral("sCode")).shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fCode")),
        choice_->produce().at(1, 0).required(QStringLiteral("生产单号不能为空"), true),
        choice_->produceNO(),
        choice_->sellOrder().at(1, 1),
        choice_->customer().at(1, 2),
        FieldDecl(QStringLiteral("fSOID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("fCustomerID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("fQty"), fabric ? QStringLiteral("匹数") : QStringLiteral("数量"))
            .type(FieldType::Decimal).format(QStringLiteral("0.00"))
            .line(fabric ? QStringLiteral("匹　　数：") : QStringLiteral("数　　量：")).at(2, 0),
        FieldDecl(QStringLiteral("fDate"), QStringLiteral("检验日期")).type(FieldType::Date).format(kDate)
            .date(QStringLiteral("检验日期：")).at(2, 1),
        FieldDecl(QStringLiteral("fMaker"), QStringLiteral("检验人")).line(QStringLiteral("检 验 人：")).at(2, 2),
        FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(200)
            .line(QStringLiteral("备　　注：")).at(4, 0, 3)};
    // Only fabric has a process combo, which stores 0 for 坯布 and 1 for 成品布, and a header weight in
    // row 3.
    if (fabric) {
        header << FieldDecl(QStringLiteral("fProcessID"), QStringLiteral("工序"))
                      .combo(QStringLiteral("工　　序："), {{QStringLiteral("坯布"), QStringLiteral("0")},
                                                         {QStringLiteral("成品布"), QStringLiteral("1")}})
                      .at(3, 0)
               << FieldDecl(QStringLiteral("fWeight"), QStringLiteral("重量")).type(FieldType::Decimal)
                      .format(QStringLiteral("0.00")).line(QStringLiteral("重　　量：")).at(3, 1);
    }
    declare(header);
    if (fabric) {
        // sProcess gives the process as text for the printed header. A value of 0 gives 坯布; any
        // other value, null included, gives 成品布.
        QMaster.calculatedField(QStringLiteral("sProcess"), FieldType::String);
        QMaster.onCalcFields.add([](data::CalcRow& row) {
            row.set(QStringLiteral("sProcess"), row.value(QStringLiteral("fProcessID")).toInt() == 0
                                                    ? QStringLiteral("坯布")
                                                    : QStringLiteral("成品布"));
        });
    }
    // These editors only display values. The `if` skips any name that has no editor.
    for (const char* shown : {"fMaker", "sName", "sColor", "sSONO", "sCustomerName"})
        if (QWidget* e = fieldEditor<QWidget>(this, QString::fromLatin1(shown))) e->setEnabled(false);

    QList<FieldDecl> lines;
    QList<QPair<QString, QString>> sums;
    // Fabric has one line per piece: piece number, length, one-character grade and weight.
    // Garments have one line per day and group, with fNO holding the day as text of up to 10
    // characters.
    if (fabric) {
        lines << FieldDecl(QStringLiteral("fNO"), QStringLiteral("匹号")).type(FieldType::Integer).grid(45)
              << FieldDecl(QStringLiteral("fLength"), QStringLiteral("长度")).type(FieldType::Decimal)
                     .format(QStringLiteral("0.00")).grid(60)
              << FieldDecl(QStringLiteral("fLevel"), QStringLiteral("等级")).size(1).grid(40)
              << FieldDecl(QStringLiteral("fWeight"), QStringLiteral("重量")).type(FieldType::Decimal)
                     .format(QStringLiteral("0.00")).grid(60);
        sums << qMakePair(QStringLiteral("fLength"), QStringLiteral("#.##"))
             << qMakePair(QStringLiteral("fWeight"), QStringLiteral("#.##"));
    } else {
        lines << FieldDecl(QStringLiteral("fNO"), QStringLiteral("日期")).size(10).grid(80)
              << FieldDecl(QStringLiteral("fGroup"), QStringLiteral("组别")).size(50).grid(80)
              << FieldDecl(QStringLiteral("fCheckQty"), QStringLiteral("检验数")).type(FieldType::Decimal)
                     .format(QStringLiteral("0")).grid(60);
        sums << qMakePair(QStringLiteral("fCheckQty"), QStringLiteral("#"));
    }
    // Every defect count becomes an integer grid column 48 wide, summed with format "#" in the
    // footer.
    for (const Count& c : fabric ? fabricCounts() : garmentCounts()) {
        lines << FieldDecl(QString::fromLatin1(c.field), QString::fromUtf8(c.label)).type(FieldType::Integer).grid(48);
        sums << qMakePair(QString::fromLatin1(c.field), QStringLiteral("#"));
    }
    declareLines(lines);
    setFooterSums(sums);

    // For fabric, fNO is set to the record count. That gives 1 on an empty grid if the new row is
    // already counted. For garments, the cursor moves to the group column, except during an
    // import.
    QDetail.afterInsert.add([this](RecordSet& rs) {
        if (kind_ == Fabric) {
            // the next piece number: the lines already there, plus one
            rs.setValue(QStringLiteral("fNO"), rs.recordCount());
        } else if (!Importing) {
            wwDGDetail->setCurrentColumn(1);
        }
    });
    // Called only after all header, line and sum declarations are in place.
    start();
}

void TfrmQualityCheck::openLists() { choice_->open(); }

// A new fabric record starts as 坯布 (0).
void TfrmQualityCheck::QMasterAfterInsert() {
    if (kind_ == Fabric) QMaster.setValue(QStringLiteral("fProcessID"), 0);
}

std::vector<std::unique_ptr<report::Report>> TfrmQualityCheck::reports() {
    using report::Align;
    using report::Band;
    const bool fabric = kind_ == Fabric;
    // `width` is the printable width in report units, `line` the height of one header row, and
    // `stack` the height of one stacked heading character.
    constexpr double width = 197, line = 6, stack = 4.2;
    QList<PrintColumn> cols;
    if (fabric) cols << PrintColumn{QStringLiteral("fNO"), QStringLiteral("匹号"), 10, false, {}, Align::Center};
    else
        cols << PrintColumn{QStringLiteral("fNO"), QStringLiteral("日期"), 16, false, {}, Align::Center}
             << PrintColumn{QStringLiteral("fGroup"), QStringLiteral("组　别"), 16, false, {}, Align::Left}
             << PrintColumn{QStringLiteral("fCheckQty"), QStringLiteral("检验数"), 13, false, QStringLiteral("0")};
    // Only counts with a printed heading are added. Each gets width 0, so it shares the leftover
    // space.
    for (const Count& c : fabric ? fabricCounts() : garmentCounts())
        if (c.printed)
            cols << PrintColumn{QString::fromLatin1(c.field), QString::fromUtf8(c.printed), 0, true, QStringLiteral("0")};
    if (fabric)
        cols << PrintColumn{QStringLiteral("fLength"), QStringLiteral("长度"), 12, true, QStringLiteral("0.00")}
             << PrintColumn{QStringLiteral("fLevel"), QStringLiteral("等级"), 7, true, {}, Align::Center}
             << PrintColumn{QStringLiteral("fWeight"), QStringLiteral("净重"), 12, true, QStringLiteral("0.00")};
    // Example for fabric: fixed = 10+12+7+12 = 41. Twenty counts are printed, so each gets
    // (197-41)/20 = 7.8. For garments: 16+16+13 = 45 fixed and 17 printed counts, so each gets
    // 152/17 ≈ 8.94.
    double fixed = 0;
    int spread = 0;
    for (const PrintColumn& c : cols) {
        fixed += c.width;
        if (c.width == 0) ++spread;
    }
    for (PrintColumn& c : cols)
        if (c.width == 0) c.width = (width - fixed) / spread;

    auto r = std::make_unique<report::Report>();
    r->setPage(report::Paper::A4, report::Orientation::Portrait, 6.35);
    const QString title = fabric ? QStringLiteral("布料质量记录单") : QStringLiteral("成衣质量记录单");
    r->setTitle(title);
    // Detail rows come from QDetail. Header values are params read from QMaster's current record.
    r->setData(std::make_shared<report::RecordSetSource>(QDetail));
    r->setParams(report::RecordSetSource(QMaster, true), 0);

    // The title band holds the company line, the title and four rows of labelled values below y =
    // 20.
    auto& h = r->band(Band::Title, 20 + 4 * line);
    h.company(0, 0, width, 7, Align::Center).size(13).bold();
    h.text(0, 8, width, 10, title, Align::Center).size(18).bold().underline();
    // Each label is 20 wide. The value follows it and is one unit narrower than the rest of its
    // slot, leaving a gap before the next slot.
    auto value = [&](double x, double y, double w, const QString& label, const QString& field, const QString& format = {}) {
        h.text(x, y, 20, 5.5, label);
        auto& f = h.param(x + 20, y, w - 21, 5.5, field);
        if (!format.isEmpty()) f.format(format);
    };
    // The header is laid out in three equal slots of 197/3 ≈ 65.7 units.
    const double third = width / 3, y0 = 20;
    value(0, y0, third, QStringLiteral("NO："), QStringLiteral("fNO"));
    value(third, y0, third, QStringLiteral("生产单号："), QStringLiteral("sProduceNO"));
    value(2 * third, y0, third, QStringLiteral("销售订单："), QStringLiteral("sSONO"));
    value(0, y0 + line, third, QStringLiteral("客　　户："), QStringLiteral("sCustomerName"));
    value(third, y0 + line, third, QStringLiteral("生产产品："), QStringLiteral("sCode"));
    if (fabric) {
        // For fabric, the text form of the process (sProcess) is printed 55 units into the third
        // slot, after sName.
        value(2 * third, y0 + line, third, QStringLiteral("工　　序："), QStringLiteral("sName"));
        h.param(2 * third + 20 + 35, y0 + line, 25, 5.5, QStringLiteral("sProcess"));
        value(0, y0 + 2 * line, third, QStringLiteral("重　　量："), QStringLiteral("fWeight"), QStringLiteral("0.00"));
        value(third, y0 + 2 * line, third, QStringLiteral("匹　　数："), QStringLiteral("fQty"), QStringLiteral("0.00"));
    } else {
        h.param(2 * third, y0 + line, third, 5.5, QStringLiteral("sName"));
        value(0, y0 + 2 * line, third, QStringLiteral("数　　量："), QStringLiteral("fQty"), QStringLiteral("0.00"));
    }
    value(0, y0 + 3 * line, width, QStringLiteral("备　　注："), QStringLiteral("fRemarks"));

    // The heading band fits three stacked characters (3 × 4.2 + 1 = 13.6). No printed heading is
    // longer than three characters.
    auto& heads = r->band(Band::ColumnHeader, 3 * stack + 1);
    auto& detail = r->band(Band::Detail, 6);
    auto& sum = r->band(Band::Summary, 16);
    double x = 0;
    for (const PrintColumn& c : cols) {
        heads.text(x, 0, c.width, 3 * stack + 1, QString()).boxed();
        // Stacked character i sits at 0.5 + i × 4.2. For example, the third character of 白条印 is at
        // 8.9. Unstacked headings sit in the middle row.
        if (c.stacked) {
            // one character a line, as the form's narrow columns need
            const QString chars = c.heading;
            for (int i = 0; i < chars.size(); ++i)
                heads.text(x, 0.5 + i * stack, c.width, stack, chars.mid(i, 1), Align::Center).bold();
        } else {
            heads.text(x, 0.5 + stack, c.width, stack, c.heading, Align::Center).bold();
        }
        // Length and weight cells always print with two decimals. Other detail cells use the
        // record set's own formatting.
        auto& f = detail.field(x, 0, c.width, 6, c.field, c.align).boxed().vcenter();
        if (c.field == QLatin1String("fLength") || c.field == QLatin1String("fWeight")) f.format(QStringLiteral("0.00"));
        // Columns without a sum format get an empty boxed cell. The first column is skipped
        // because the 合计 label below fills it.
        if (!c.format.isEmpty()) sum.sum(x, 0, c.width, 6, c.field, Align::Right).format(c.format).boxed().vcenter();
        else if (x > 0) sum.text(x, 0, c.width, 6, QString()).boxed();
        x += c.width;
    }
    sum.text(0, 0, cols[0].width, 6, QStringLiteral("合计"), Align::Center).boxed().vcenter().bold();
    // The inspection date and the checker are printed below the totals row, 8 units down in the
    // summary band.
    sum.text(0, 8, 20, 5.5, QStringLiteral("检验日期："));
    sum.param(20, 8, 40, 5.5, QStringLiteral("fDate")).format(kDate);
    sum.text(width / 2, 8, 20, 5.5, QStringLiteral("检 验 人："));
    sum.param(width / 2 + 20, 8, 50, 5.5, QStringLiteral("fMaker"));
    r->band(Band::PageFooter, 6).pageNumber(0, 0, width, 5);

    std::vector<std::unique_ptr<report::Report>> out;
    out.push_back(std::move(r));
    return out;
}

}  // namespace tessor::client
