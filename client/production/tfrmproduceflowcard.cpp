/*
 * Builds the product flow card window and its printout from one shared description of four
 * department blocks, so the editors and the printed layout stay in step. blocks() gives each
 * block's fields with their label, kind and whether they share a row. rowsOf turns a block into
 * rows, and both the constructor, which places editors in group boxes laid out two by two, and
 * reports(), which places the printed labels and values, walk those same rows. The card is a
 * header only. A calculated field, sHuiXiu, turns the repair check into a yes/no text for
 * printing.
 */
#include "client/production/tfrmproduceflowcard.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "client/production/flowchoice.h"
#include "report/report.h"
#include "report/recordsetsource.h"

namespace tessor::client {

using data::FieldType;

namespace {

// One value of a department block, for its editor and its printed line.
struct BlockItem {
    // Kind picks the editor: a text line, a date editor or a yes/no check. In the printout a Date
    // gets the date format and a Check prints through sHuiXiu instead of its own field.
    enum Kind { Text, Date, Check };
    const char* field;
    const char* label;  // the editor's label
    Kind kind = Text;
    bool sameRow = false;  // beside the one before (the two sides of a fastness)
};

// A titled group of items that becomes one group box in the window and one framed box in the
// printout.
struct Block {
    const char* title;
    QList<BlockItem> items;
};

// Built once, on the first call. The order is relied on: block b is blocks_[b], header form b + 1
// and grid cell (b / 2, b % 2). So blocks 0 and 1 sit side by side, with 2 and 3 below them, both
// on screen and on paper.
const QList<Block>& blocks() {
    static const QList<Block> b{
        {"以下由业务部填制",
         {{"faMenFu", "门　　幅："}, {"faXunHuan", "循　　环："}, {"faKeZhong", "克　　重："},
          {"faSuoShuiLv", "缩 水 率："}, {"faPiBuZhongLiang", "坯布重量："}, {"faDate", "下单日期：", BlockItem::Date},
          {"faMaker", "审 核 人："}}},
        {"以下由织造部填制",
         {{"fbJiTai", "机　　台："}, {"fbZhenShu", "针数："}, {"fbTongJing", "筒径：", BlockItem::Text, true},
          {"fbPiBuMenFu", "坯布门幅："}, {"fbXunHuan", "循　　环："}, {"fbPiBuKeZhong", "坯布克重："},
          {"fbChouZheng", "抽　　针："}, {"fbDate", "发货日期：", BlockItem::Date}, {"fbMaker", "审 核 人："}}},
        {"以下由后整部填制",
         {{"fcMenFu", "门　　幅："}, {"fcXunHuan", "循　　环："}, {"fcChengPinKeZhong", "成品克重："},
          {"fcSuoShuiLv", "缩 水 率："}, {"fcDingPoQiangLi", "顶破强力："}, {"fcHZSeNaoDu", "汗渍色牢度："},
          {"fcNXSeNaoDuS", "耐洗色牢　度 变色："}, {"fcNXSeNaoDuZ", "沾色：", BlockItem::Text, true},
          {"fcMCSeNaoDuG", "摩擦色牢　度 干："}, {"fcMCSeNaoDuS", "湿：", BlockItem::Text, true},
          {"fcHuiXiu", "回　　　修：", BlockItem::Check}, {"fcDate", "发货日期：", BlockItem::Date},
          {"fcMaker", "审 核 人："}}},
        {"以下由品管部填制",
         {{"fdMenFu", "门　　幅："}, {"fdXunHuan", "循　　环："}, {"fdCiDian", "疵　　点："},
          {"fdPoDong", "破　　洞："}, {"fdYouZhen", "油针(路)："}, {"fdHuaSha", "花　　纱："},
          {"fdBaiHen", "白(暗)痕："}, {"fdDate", "进仓日期：", BlockItem::Date}, {"fdMaker", "审 核 人："}}}};
    return b;
}

// The field's own label (messages name it): the editor's label without its spacing and colon.
QString plainLabel(const char* editLabel) {
    QString s = QString::fromUtf8(editLabel);
    for (const QString& x : {QStringLiteral("："), QStringLiteral("　"), QStringLiteral(" ")}) s.remove(x);
    return s;
}

// The rows of a block: an item starts a row unless it goes beside the one before.
QList<QList<BlockItem>> rowsOf(const Block& b) {
    QList<QList<BlockItem>> rows;
    for (const BlockItem& i : b.items) {
        // A sameRow item that comes first in a block still starts a row, because there is no row
        // yet to join. For example, the weaving block has 9 items, and fbTongJing joins fbZhenShu,
        // so the block has 8 rows; the finishing block's 13 items make 11 rows.
        if (i.sameRow && !rows.isEmpty()) rows.last().append(i);
        else rows.append({i});
    }
    return rows;
}

// The display format shared by the date editors and the printed dates. The constructor's SQL
// filter formats today's date with Qt's own pattern instead.
const QString kDate = QStringLiteral("yyyy-mm-dd");

}  // namespace

// Bill type 25 is header-only, because its line table is cleared, and it can be neither cancelled
// nor confirmed.
BillDecl TfrmProduceFlowCard::billDecl() {
    BillDecl d;
    d.billType = 25;
    d.masterTable = QStringLiteral("tProduceFlowCard");
    d.lineTable.clear();
    d.cancelKind = CancelKind::None;
    d.confirm = ConfirmKind::None;
    return d;
}

// choice_ is parented to this window, so it lives as long as the window does.
TfrmProduceFlowCard::TfrmProduceFlowCard(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBillBase(owner, actionName, moduleId, billDecl()), choice_(new ProduceChoice(this)) {
    setBillCaption(QStringLiteral("产品流转卡"), QStringLiteral("产 品 流 转 卡"));
    lblNo->setText(QStringLiteral("单号："));
    // only today's cards until a search asks for others
    setMasterSql(QStringLiteral("Select * from tProduceFlowCard Where fDate='%1'")
                     .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
                 QStringLiteral("Select * from tProduceFlowCard where 1=1"));
    setSearch(qualityCheckSearch());
    pnlBottom->hide();  // the maker and the date are in the header

    // The header takes three rows of three columns: product, name and colour, then produce order,
    // sell order and customer, then quantity, date and maker. sCode has no position. It is
    // declared so that the printed header can show the product code. fSOID and fCustomerID are
    // hidden and carry keys only.
    QList<FieldDecl> fields{
        choice_->product().at(0, 0),
        choice_->productText("sName", "名　　称：", "fName").at(0, 1),
        choice_->productText("sColor", "颜　　色：", "fColor").at(0, 2),
        FieldDecl(QStringLiteral("sCode")).shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fCode")),
        choice_->produce().at(1, 0),
        choice_->produceNO(),
        choice_->sellOrder().at(1, 1),
        choice_->customer().at(1, 2),
        FieldDecl(QStringLiteral("fSOID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("fCustomerID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("fQty"), QStringLiteral("数量")).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).line(QStringLiteral("数　　量：")).at(2, 0),
        FieldDecl(QStringLiteral("fDate"), QStringLiteral("制卡日期")).type(FieldType::Date).format(kDate)
            .line(QStringLiteral("制卡日期：")).at(2, 1),
        FieldDecl(QStringLiteral("fMaker"), QStringLiteral("制卡人"))
            .line(QStringLiteral("制 卡 人：")).at(2, 2)};

    // the four blocks, two by two under the header
    auto* grid = new QGridLayout;
    // Grid row 3 of the header, spanning its six columns, lies under the three header rows placed
    // above.
    headerLayout()->addLayout(grid, 3, 0, 1, 6);
    for (int b = 0; b < blocks().size(); ++b) {
        const Block& block = blocks()[b];
        blocks_[b] = new QGroupBox(QString::fromUtf8(block.title), pnlTop);
        auto* g = new QGridLayout(blocks_[b]);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(4);
        // Pairs this grid with form number b + 1, which the block's fields name through in(b + 1)
        // further down.
        addHeaderForm(b + 1, g);
        grid->addWidget(blocks_[b], b / 2, b % 2);
        const auto rows = rowsOf(block);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                const BlockItem& i = rows[r][c];
                // The field takes the plain label, which messages use, while its editor keeps the
                // spaced label with the colon.
                FieldDecl f(QString::fromLatin1(i.field), plainLabel(i.label));
                const QString label = QString::fromUtf8(i.label);
                switch (i.kind) {
                    case BlockItem::Text: f.size(50).line(label); break;
                    case BlockItem::Date: f.type(FieldType::Date).format(kDate).date(label); break;
                    case BlockItem::Check: f.check(label, QStringLiteral("是否")); break;
                }
                // A row with a single item spans two columns, and a pair takes one column each.
                // For example, fbZhenShu goes to (r, 0) and fbTongJing to (r, 1).
                fields << f.in(b + 1).at(r, c, rows[r].size() == 1 ? 2 : 1);
            }
        }
    }
    // Declared only after the loop, so that the header and all four blocks' fields go through in a
    // single call.
    declare(fields);
    // set by the new card, never typed
    for (const char* shown : {"fDate", "fMaker", "sName", "sColor", "sSONO", "sCustomerName"})
        if (QWidget* e = fieldEditor<QWidget>(this, QString::fromLatin1(shown))) e->setEnabled(false);

    // Any fcHuiXiu whose toInt() is 0, null included, shows "否". Any other value shows "是". The
    // printout reads this field in place of the check itself.
    QMaster.calculatedField(QStringLiteral("sHuiXiu"), FieldType::String);
    QMaster.onCalcFields.add([](data::CalcRow& row) {
        row.set(QStringLiteral("sHuiXiu"),
                row.value(QStringLiteral("fcHuiXiu")).toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否"));
    });
    // Called last, once every field and the calculated field are declared.
    start();
}

void TfrmProduceFlowCard::openLists() { choice_->open(); }

// A new card starts with repair unticked, so it prints "否" rather than an empty value.
void TfrmProduceFlowCard::QMasterAfterInsert() { QMaster.setValue(QStringLiteral("fcHuiXiu"), 0); }

// A single A4 portrait report. It is drawn entirely in the title band from QMaster's current
// record, which serves as both data and parameters.
std::vector<std::unique_ptr<report::Report>> TfrmProduceFlowCard::reports() {
    using report::Align;
    using report::Band;
    // half is 98.5, the width of each of the two block columns. line is the step between printed
    // rows.
    constexpr double width = 197, half = width / 2, line = 6;
    auto r = std::make_unique<report::Report>();
    r->setPage(report::Paper::A4, report::Orientation::Portrait, 6.35);
    r->setTitle(QStringLiteral("产品流转卡"));
    r->setData(std::make_shared<report::RecordSetSource>(QMaster, true));
    r->setParams(report::RecordSetSource(QMaster, true), 0);

    int tallest = 0;
    for (const Block& b : blocks()) tallest = std::max<int>(tallest, int(rowsOf(b).size()));
    // One line for the title plus one per row of the tallest block, plus 3. With the finishing
    // block's 11 rows this gives (11 + 1) × 6 + 3 = 75, and every box takes that height so the
    // boxes line up.
    const double blockHeight = (tallest + 1) * line + 3;
    const double headerTop = 20;
    auto& h = r->band(Band::Title, headerTop + 3 * line + 2 + 2 * blockHeight + 2);
    h.company(0, 0, width, 7, Align::Center).size(13).bold();
    h.text(0, 8, width, 10, QStringLiteral("产品流转卡"), Align::Center).size(18).bold().underline();
    // Prints a label of labelWidth at x, then the field's value filling the rest of w. Both are
    // 5.5 high, and a format is applied only when one is given.
    auto value = [&](double x, double y, double labelWidth, double w, const QString& label, const QString& field,
                     const QString& format = {}) {
        h.text(x, y, labelWidth, 5.5, label);
        auto& f = h.param(x + labelWidth, y, w - labelWidth, 5.5, field);
        if (!format.isEmpty()) f.format(format);
    };
    const double third = width / 3;
    const QList<QList<QStringList>> header{
        {{"单　　号：", "fNO"}, {"制卡日期：", "fDate", kDate}, {"制 卡 人：", "fMaker"}},
        {{"产品代码：", "sCode"}, {"名　　称：", "sName"}, {"颜　　色：", "sColor"}},
        {{"生产单号：", "sProduceNO"}, {"销售订单：", "sSONO"}, {"客户名称：", "sCustomerName"}},
        {{"数　　量：", "fQty", "0.00"}}};
    for (int row = 0; row < header.size(); ++row)
        for (int c = 0; c < header[row].size(); ++c) {
            const QStringList& v = header[row][c];
            // There are three columns, each a third of 197 wide (about 65.7), with a label 20
            // wide. v.value(2) is empty for entries that name no format.
            value(c * third, headerTop + row * line, 20, third - 2, v[0], v[1], v.value(2));
        }

    // 46 lies below the four header rows, which start at 20 and are 6 apart.
    const double blocksTop = headerTop + 4 * line + 2;
    for (int b = 0; b < blocks().size(); ++b) {
        // Boxes 0 and 2 start at x 0, and 1 and 3 at x 98.5. The top pair starts at y 46 and the
        // bottom pair at y 121.
        const double x = (b % 2) * half, y = blocksTop + (b / 2) * blockHeight;
        // An empty boxed text draws only the frame. It is one smaller than its cell, so
        // neighbouring frames keep a gap.
        h.text(x, y, half - 1, blockHeight - 1, QString()).boxed();
        h.text(x + 2, y + 1, half - 5, 5.5, QString::fromUtf8(blocks()[b].title)).bold();
        const auto rows = rowsOf(blocks()[b]);
        for (int row = 0; row < rows.size(); ++row) {
            // A single item gets 93.5, and each side of a pair gets 46.75.
            const double w = (half - 5) / rows[row].size();
            for (int c = 0; c < rows[row].size(); ++c) {
                const BlockItem& i = rows[row][c];
                const QString field = i.kind == BlockItem::Check ? QStringLiteral("sHuiXiu") : QString::fromLatin1(i.field);
                const QString label = QString::fromUtf8(i.label);
                // Values start one line below the title. A single item has a 24-wide label. A
                // pair's label width grows with its text but is capped at 60% of w. For example,
                // "沾色：" (3 characters) gets min(28.05, 16.8) = 16.8.
                value(x + 2 + c * w, y + 1 + (row + 1) * line, rows[row].size() == 1 ? 24.0 : std::min(w * 0.6, 6.0 + 3.6 * label.size()), w - 1,
                      label, field, i.kind == BlockItem::Date ? kDate : QString());
            }
        }
    }
    // The page number fills a 6-high footer on every page.
    r->band(Band::PageFooter, 6).pageNumber(0, 0, width, 5);
    std::vector<std::unique_ptr<report::Report>> out;
    out.push_back(std::move(r));
    return out;
}

}  // namespace tessor::client
