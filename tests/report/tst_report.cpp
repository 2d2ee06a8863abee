/*
 * Tests the report engine end to end: value formatting, band layout and paging, groups with
 * subtotals, master–detail sections, parameter data, growing fields, cross tables, appended
 * documents, images and lines, render warnings, and the preview widget and dialog. Most tests
 * build a Report, render it to a Document, write that as a PDF into a temporary directory and read
 * the extracted text back line by line. lineWith's chained `from` argument lets a test assert that
 * rows appear in a given order. Other tests inspect the Document's drawing ops directly for
 * positions in millimetres. The session-log layout from buildLogReport over logTable is shared by
 * several tests. setCompanyName sets a company name that every report reads, so the tests clear it
 * before and after they use it.
 */
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "report/document.h"
#include "report/document_p.h"
#include "report/format.h"
#include "report/preview.h"
#include "report/report.h"
#include "tests/support/pdftext.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::report;
using tessor::test::pdfPages;
using tessor::test::pdfText;
using tessor::test::squeezed;

namespace {

// Index of the first line (from `from`) holding the cells in this order, blanks ignored; -1 if none.
int lineWith(const QStringList& lines, const QStringList& cells, int from = 0) {
    // Passing a failed earlier result as `from` makes the whole chain fail, so callers can check
    // only the last index and still catch an earlier miss.
    if (from < 0) return -1;  // an earlier line of the chain is missing
    // The cells are joined and squeezed before the search, so they must sit next to each other in
    // this order on one line. Extra cells between them make the search fail, while spacing between
    // cells does not matter.
    const QString want = squeezed(cells.join(QString()));
    for (int i = from; i < lines.size(); ++i)
        if (squeezed(lines[i]).contains(want)) return i;
    return -1;
}

// Splits extracted PDF text into lines; a text with no newline gives a single element.
QStringList linesOf(const QString& text) { return text.split(u'\n'); }

// The session-log layout: seven boxed columns on Letter paper.
struct LogColumn {
    // Data column name looked up in the log table; it must match one of the names in logTable.
    const char* field;
    // Heading printed centred in the column's box in the page header.
    const char* caption;
    // All in millimetres relative to the band: the box spans the column, and the field sits a
    // little inside it so its text clears the box borders.
    double boxLeft, boxWidth, fieldLeft, fieldWidth;
};
// Each box's left plus its width is about the next box's left, so the seven boxes join into one
// grid row.
const LogColumn logColumns[] = {
    {"lIntime", "注册时间", 0.529, 33.602, 1.323, 30.692},
    {"lOuttime", "退出时间", 33.867, 32.808, 35.454, 30.163},
    {"lAccountName", "帐套名", 66.411, 45.244, 67.733, 42.863},
    {"lOperateName", "操作员", 111.390, 19.579, 112.713, 17.727},
    {"lUser", "客户端名称", 129.911, 26.194, 133.086, 20.373},
    {"lIp", "客户端IP地址", 155.840, 27.252, 157.427, 23.283},
    {"lPort", "端口号", 182.827, 18.521, 184.944, 13.494},
};

// Letter paper with a 6.35 mm margin on every side. The page header holds the title and the
// heading boxes. The detail band repeats once per data row. The page footer prints the page
// number, which other tests expect as "第N页共M页".
void buildLogReport(Report& r, const DataSource& log) {
    // listReport checks the Letter size through pageSize(0) as 215.9 x 279.4.
    r.setPage(Paper::Letter, Orientation::Portrait, 6.35);
    r.setTitle(QStringLiteral("上机日志表"));
    r.setData(log);
    // 21.431 mm high: the title at the top, and the heading boxes from 14.817 down to 21.432, so
    // the boxes end at the band's bottom.
    auto& h = r.band(Band::PageHeader, 21.431);
    // Centred in a 51.594 mm slot starting at 75.406, so it sits in the middle of the roughly 202
    // mm column span.
    h.text(75.406, 4.498, 51.594, 7.144, QStringLiteral("上 机 日 志 表"), Align::Center).size(16).bold();
    // Its 6.615 mm height matches the heading boxes, and together with the header and footer
    // heights it gives 33 rows per Letter page.
    auto& d = r.band(Band::Detail, 6.615);
    for (const LogColumn& c : logColumns) {
        // Heading boxes share one top and height, so the grid lines up across columns.
        h.box(c.boxLeft, 14.817, c.boxWidth, 6.615);
        h.text(c.boxLeft, 16.669, c.boxWidth, 4.233, QString::fromUtf8(c.caption), Align::Center);
        // stretch() makes each row's box follow the band height when a field in the row grows, as
        // growingMemoPushesItemsDown checks for a similar box.
        d.box(c.boxLeft, 0, c.boxWidth, 6.615).stretch();
        // The field top 0.794 below the band top is what listReport adds to the margin and header
        // height to place the first port value.
        d.field(c.fieldLeft, 0.794, c.fieldWidth, 4.233, QString::fromLatin1(c.field))
            .format(QStringLiteral("yyyy-mm-dd hh:nn"));
    }
    // The footer's height counts in the rows-per-page figure worked out in
    // pageNumbersAndRepeatedHeads.
    r.band(Band::PageFooter, 24.606).pageNumber(0, 10, 203.2, 5);
}

// Builds `rows` rows for the log layout, with values derived from the row index so tests can
// predict every cell.
MemoryTable logTable(int rows) {
    // Column names match LogColumn::field, or the fields would be reported as unknown.
    MemoryTable t({"lIntime", "lOuttime", "lAccountName", "lOperateName", "lUser", "lIp", "lPort"});
    // Each row starts one minute after the previous one, and its end time is one hour after its
    // start.
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 30));
    // For row i = 1: start 08:31, end 09:31, operator 2, client PC-02, address ending in 11, port
    // 3001, which is the row listReport looks for.
    for (int i = 0; i < rows; ++i)
        t.addRow({start.addSecs(60 * i), start.addSecs(60 * i + 3600), QStringLiteral("演示帐套"),
                  QStringLiteral("操作员%1").arg(i + 1), QStringLiteral("PC-%1").arg(i + 1, 2, 10, QChar(u'0')),
                  QStringLiteral("192.168.1.%1").arg(i + 10), 3000 + i});
    // Tests pass the table to Report::setData and keep it alive for the whole render.
    return t;
}

}  // namespace

// Qt Test object: each private slot runs as one test function in declaration order, with
// initTestCase first; slots ending in _data supply rows to the slot of the same name.
class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other test.
    void initTestCase();
    void formatting_data();
    void formatting();
    void listReport();
    void pageNumbersAndRepeatedHeads();
    void groupsWithSubtotals();
    void masterDetail();
    void billFromParameters();
    void growingMemoPushesItemsDown();
    void crossTable();
    void crossTableAcrossSheets();
    void crossTableKeyOfNoWidth();
    void crossTableRowsGrowForLongNames();
    void documentsAppendAndReportsWithoutData();
    void imagesAndLines();
    void printingKeepsCursor();
    void warnings();
    void previewNavigatesAndExports();
    void previewDialogIsModal();
    void previewPageAndZoomBoxes();
    void previewPrintCanBeCancelled();
    void previewOpensAtPageWidth();
    void printsToPrinter();

private:
    // Renders the report and writes it as a PDF named `name` in the temporary directory; returns
    // the path.
    QString pdf(const Report& r, const QString& name);
    // Writes an already rendered document, so a test can check its ops and its PDF text from the
    // same render.
    QString pdf(const Document& d, const QString& name);
    // Holds every PDF the tests write; it is removed at exit unless TESSOR_KEEP_OUTPUT is set.
    QTemporaryDir dir_;
};

void TestReport::initTestCase() {
    // Every later pdf() call writes here, so an invalid directory would make all of them fail.
    QVERIFY(dir_.isValid());
    if (qEnvironmentVariableIsSet("TESSOR_KEEP_OUTPUT")) {  // to look at the PDFs
        // Keeps the directory after the run so the generated PDFs can be opened by hand.
        dir_.setAutoRemove(false);
        qInfo("PDFs in %s", qPrintable(dir_.path()));
    }
    // Clears the process-wide company name so company items start out blank; billFromParameters
    // sets it and clears it again.
    setCompanyName(QString());
}

QString TestReport::pdf(const Document& d, const QString& name) {
    // Names are unique across tests, so no test overwrites another's file.
    const QString path = dir_.filePath(name + QStringLiteral(".pdf"));
    QString error;
    // writePdf fills `error` on failure, and the message becomes the reported test failure.
    if (!writePdf(d, path, &error)) {
        // qFail records the failure but does not leave the calling test; the caller gets an empty
        // path and goes on.
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return {};
    }
    return path;
}

// Renders afresh on each call, so later changes to `r` are reflected.
QString TestReport::pdf(const Report& r, const QString& name) { return pdf(render(r), name); }

// Each row is a value, a format string, and the text formatValue must return.
void TestReport::formatting_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The time parts 8, 7 and 9 are all under ten, so the rows show zero padding in hh, nn/mm and
    // ss.
    const QDateTime dt(QDate(2024, 3, 5), QTime(8, 7, 9));
    QTest::newRow("fixed") << QVariant(1234.5) << "0.00" << "1234.50";
    QTest::newRow("thousands") << QVariant(1234567.891) << "#,##0.00" << "1,234,567.89";
    // Two sections separated by ';': the first is for positive values and the second for
    // negatives, and "#,0" groups thousands just as "#,##0" does.
    QTest::newRow("short thousands") << QVariant(-1234.5) << "#,0.00;-#,0.00" << "-1,234.50";
    // The negative section supplies its own sign marks, so no extra minus is added: -1234.5
    // becomes ($1,234.50).
    QTest::newRow("negative section") << QVariant(-1234.5) << "$#,0.00;($#,0.00)" << "($1,234.50)";
    QTest::newRow("positive with two sections") << QVariant(1234.5) << "$#,0.00;($#,0.00)" << "$1,234.50";
    QTest::newRow("no leading zero") << QVariant(0.5) << ".00" << ".50";
    // The double nearest to 2.675 lies just below it, so rounding the binary value would give
    // 2.67; the expected 2.68 means rounding works on the decimal the number shows.
    QTest::newRow("half up as shown") << QVariant(2.675) << "0.00" << "2.68";
    // Rounding 99.995 carries into a new integer digit, giving 100.00 rather than 99.100.
    QTest::newRow("carry") << QVariant(99.995) << "#,##0.00" << "100.00";
    // Numeric text keeps more significant digits than a double holds, and its trailing 4450 rounds
    // half up to .45.
    QTest::newRow("numeric text exact") << QVariant(QStringLiteral("12345678901234.4450")) << "#,##0.00"
                                        << "12,345,678,901,234.45";
    // -0.001 rounds to zero, and the result carries no sign.
    QTest::newRow("minus vanishes when rounded to zero") << QVariant(-0.001) << "0.00" << "0.00";
    // The third section is used for zero, and its quoted literal prints as is.
    QTest::newRow("zero section") << QVariant(0) << "#,##0.00;-#,##0.00;'-'" << "-";
    // An empty third section is not used; zero then formats with the first section.
    QTest::newRow("empty zero section falls back") << QVariant(0) << "#,0.00;-#,0.00;" << "0.00";
    QTest::newRow("optional decimals") << QVariant(1.5) << "0.##" << "1.5";
    // Optional '#' decimals are dropped together with the decimal point when both would be zero.
    QTest::newRow("optional decimals dropped") << QVariant(2.0) << "0.##" << "2";
    QTest::newRow("integer grouping") << QVariant(qlonglong(1234567)) << "#,##0" << "1,234,567";
    QTest::newRow("suffix") << QVariant(12) << "0.00元" << "12.00元";
    // A null double formats as an empty string, not as 0.00.
    QTest::newRow("null number") << QVariant(QMetaType(QMetaType::Double)) << "0.00" << "";
    QTest::newRow("text stays text") << QVariant(QStringLiteral("A-01")) << "0.00" << "A-01";
    QTest::newRow("date") << QVariant(dt.date()) << "yyyy-mm-dd" << "2024-03-05";
    QTest::newRow("chinese date") << QVariant(dt) << "yyyy年mm月dd日" << "2024年03月05日";
    // The 'mm' after 'hh' is read as minutes, not as the month.
    QTest::newRow("minutes after hours") << QVariant(dt) << "yyyy-mm-dd hh:mm:ss" << "2024-03-05 08:07:09";
    QTest::newRow("n for minutes") << QVariant(dt) << "hh:nn" << "08:07";
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-05")) << "yyyy.mm.dd" << "2024.03.05";
    // With no format, a date-time prints in full to the second.
    QTest::newRow("default datetime") << QVariant(dt) << "" << "2024-03-05 08:07:09";
    // With no format, a time of exactly midnight is left out and only the date prints.
    QTest::newRow("default midnight") << QVariant(QDateTime(dt.date(), QTime(0, 0))) << "" << "2024-03-05";
    QTest::newRow("default double") << QVariant(1234.5) << "" << "1234.5";
}

void TestReport::formatting() {
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // formatValue must return exactly the expected text, with no padding.
    QCOMPARE(formatValue(value, format), expected);
}

void TestReport::listReport() {
    // Three rows: ports 3000, 3001 and 3002.
    MemoryTable log = logTable(3);
    Report r;
    buildLogReport(r, log);
    // The Summary band prints once after the last detail row.
    r.band(Band::Summary, 8).text(0.529, 1, 20, 5, QStringLiteral("共计："));
    // count() counts the detail rows: 3, printed as "3 次" through the format.
    r.findBand(Band::Summary)->count(20, 1, 20, 5).format(QStringLiteral("0 次"));
    // Sum of the ports: 3000 + 3001 + 3002 = 9003, grouped as 9,003.
    r.findBand(Band::Summary)->sum(150, 1, 50, 5, QStringLiteral("lPort"), Align::Right).format(QStringLiteral("#,##0"));
    const QString path = pdf(r, QStringLiteral("log"));
    const QStringList lines = linesOf(pdfText(path));
    // Each index below must be larger than the one before, so the check also proves the order
    // title, headings, row, total.
    const int title = lineWith(lines, {QStringLiteral("上机日志表")});
    const int heads = lineWith(lines, {"注册时间", "退出时间", "帐套名", "操作员", "客户端名称", "客户端IP地址", "端口号"});
    // Row i = 1 from logTable, with both times formatted to the minute by the column format.
    const int row = lineWith(lines, {"2024-03-01 08:31", "2024-03-01 09:31", "演示帐套", "操作员2", "PC-02",
                                     "192.168.1.11", "3001"});
    const int total = lineWith(lines, {"共计：", "3 次", "9,003"});
    QVERIFY2(title >= 0 && heads > title && row > heads && total > row, qPrintable(lines.join(u'\n')));

    // Chinese text comes from the embedded default font.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished());
    // pdffonts lists the fonts embedded in the file; the Chinese captions must be drawn with the
    // default CJK font.
    QVERIFY(QString::fromUtf8(fonts.readAllStandardOutput()).contains(QStringLiteral("WenQuanYi")));

    // The items sit where the layout put them: margins plus band offsets, in millimetres.
    const Document doc = render(r);
    QCOMPARE(doc.pageSize(0), QSizeF(215.9, 279.4));
    const auto& ops = doc.data().pages[0].ops;
    // Caption ops are found by their text, since op order is not part of the check.
    const auto caption = std::find_if(ops.begin(), ops.end(), [](const Op& op) {
        return op.kind == Op::Kind::Text && op.lines == QStringList{QStringLiteral("客户端IP地址")};
    });
    QVERIFY(caption != ops.end());
    // The header band starts at the top margin, so a header item's rectangle is the margin plus
    // the item's own offsets: 6.35 + 155.840.
    QCOMPARE(caption->rect.left(), 6.35 + 155.840);
    QCOMPARE(caption->rect.top(), 6.35 + 16.669);
    const auto firstPort = std::find_if(ops.begin(), ops.end(), [](const Op& op) {
        return op.kind == Op::Kind::Text && op.lines == QStringList{QStringLiteral("3000")};
    });
    QVERIFY(firstPort != ops.end());
    // The first detail row sits right below the page header: margin 6.35, plus header 21.431, plus
    // the field offset 0.794.
    QCOMPARE(firstPort->rect.top(), 6.35 + 21.431 + 0.794);
}

void TestReport::pageNumbersAndRepeatedHeads() {
    // 100 rows fill three pages of 33 rows and leave 1 row for a fourth page.
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    // findBand returns the footer that buildLogReport already made, so items are added to it
    // rather than a new band.
    auto& footer = *r.findBand(Band::PageFooter);
    footer.text(0.529, 2, 30, 5, QStringLiteral("本页次数："));
    // In a page footer, count() counts only that page's rows, as the per-page check below shows.
    footer.count(30, 2, 20, 5);
    r.band(Band::Summary, 8).text(0.529, 1, 30, 5, QStringLiteral("总次数："));
    // The same call in the Summary band counts every row.
    r.findBand(Band::Summary)->count(30, 1, 20, 5);

    const QStringList pages = pdfPages(pdf(r, QStringLiteral("pages")));
    // (279.4 - 2 * 6.35 - 21.431 - 24.606) / 6.615 = 33.36: 33 rows a page
    QCOMPARE(pages.size(), 4);
    int rowsSeen = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const QStringList lines = linesOf(pages[i]);
        // The page number item knows the total page count as it renders each page.
        QVERIFY2(lineWith(lines, {QStringLiteral("第%1页共4页").arg(i + 1)}) >= 0, qPrintable(pages[i]));
        // The page header repeats on every page, together with the column headings.
        QVERIFY(lineWith(lines, {"上机日志表"}) >= 0);
        QVERIFY(lineWith(lines, {"注册时间", "退出时间", "帐套名"}) >= 0);
        // Every row's account name is the same text, so its count on a page is the number of rows
        // on that page.
        const int rows = int(pages[i].count(QStringLiteral("演示帐套")));
        QCOMPARE(rows, i < 3 ? 33 : 1);
        QVERIFY2(lineWith(lines, {QStringLiteral("本页次数：%1").arg(rows)}) >= 0, qPrintable(pages[i]));
        // The summary appears on the last page only.
        QCOMPARE(lineWith(lines, {"总次数："}) >= 0, i == 3);
        rowsSeen += rows;
    }
    QCOMPARE(rowsSeen, 100);
    // The summary count covers every page, not just the last.
    QVERIFY(lineWith(linesOf(pages[3]), {"总次数：100"}) >= 0);
}

void TestReport::groupsWithSubtotals() {
    // fMoney mixes a double, a null and numeric text, so the sums must accept all three.
    MemoryTable staff({"fDept", "fCode", "fName", "fMoney"});
    staff.addRow({"裁剪车间", "E01", "王一", 0.1})
        .addRow({"裁剪车间", "E02", "王二", 0.2})
        .addRow({"裁剪车间", "E03", "王三", QVariant()})
        .addRow({"缝制车间", "E04", "李四", QStringLiteral("1200.5000")})
        .addRow({"缝制车间", "E05", "李五", 799.5});
    Report r;
    r.setData(staff);
    auto& heads = r.band(Band::ColumnHeader, 7);
    heads.text(0, 1, 30, 5, QStringLiteral("职员代码"));
    heads.text(40, 1, 30, 5, QStringLiteral("职员名称"));
    heads.text(80, 1, 30, 5, QStringLiteral("保证金"), Align::Right);
    // Rows are grouped on fDept; rows of a department are next to each other in the data, and the
    // header and footer print on each change of value.
    Group& g = r.group(QStringLiteral("fDept"));
    g.header(7).text(0, 1, 20, 5, QStringLiteral("部门："));
    g.header(7).field(20, 1, 40, 5, QStringLiteral("fDept"));
    // The group footer's count and sum reset for each department.
    auto& gf = g.footer(7);
    gf.text(0, 1, 20, 5, QStringLiteral("小计："));
    gf.count(20, 1, 15, 5).format(QStringLiteral("0人"));
    gf.sum(80, 1, 30, 5, QStringLiteral("fMoney"), Align::Right).format(QStringLiteral("#,##0.00"));
    auto& d = r.band(Band::Detail, 6);
    d.field(0, 0.5, 30, 5, QStringLiteral("fCode"));
    d.field(40, 0.5, 30, 5, QStringLiteral("fName"));
    d.field(80, 0.5, 30, 5, QStringLiteral("fMoney"), Align::Right).format(QStringLiteral("#,##0.00"));
    auto& s = r.band(Band::Summary, 7);
    s.text(0, 1, 20, 5, QStringLiteral("合计："));
    s.sum(80, 1, 30, 5, QStringLiteral("fMoney"), Align::Right).format(QStringLiteral("#,##0.00"));
    // Max over all rows: the text "1200.5000" is the largest value, printed as 1200.50 without
    // grouping because of the plain format.
    s.aggregate(Agg::Max, 120, 1, 30, 5, QStringLiteral("fMoney")).format(QStringLiteral("0.00"));

    const QStringList lines = linesOf(pdfText(pdf(r, QStringLiteral("groups"))));
    const int h1 = lineWith(lines, {"部门：裁剪车间"});
    // Each search starts at the previous index, so all matches lie in one department's block.
    const int e2 = lineWith(lines, {"E02", "王二", "0.20"}, h1);
    const int f1 = lineWith(lines, {"小计：3人", "0.30"}, e2);  // 0.1 + 0.2 adds up exactly; NULL counts as a row
    const int h2 = lineWith(lines, {"部门：缝制车间"}, f1);
    const int e5 = lineWith(lines, {"E05", "李五", "799.50"}, h2);
    const int f2 = lineWith(lines, {"小计：2人", "2,000.00"}, e5);
    // The grand total is 0.30 + 2000.00 = 2,000.30, and the max 1200.50 follows it on the same
    // line.
    const int total = lineWith(lines, {"合计：", "2,000.30", "1200.50"}, f2);
    QVERIFY2(h1 >= 0 && e2 > h1 && f1 > e2 && h2 > f1 && e5 > h2 && f2 > e5 && total > f2,
             qPrintable(lines.join(u'\n')));
    // E04's amount is numeric text that formats as 1,200.50; the check only places E04 in the
    // second department.
    QVERIFY(lineWith(lines, {"E04"}) > h2);
}

void TestReport::masterDetail() {
    MemoryTable orders({"fID", "fNO", "sCustomerName"});
    // Order 3 has no lines, which shows what a sub-detail prints when it is empty.
    orders.addRow({1, "SO-001", "华美服饰"}).addRow({2, "SO-002", "新丝路"}).addRow({3, "SO-003", "空单客户"});
    // lines of several orders interleaved, as a line table holds them
    MemoryTable lines({"fLineID", "fID", "sName", "fQty", "fUnitPrice"});
    lines.addRow({10, 2, "男式衬衫", 5, 30})
        .addRow({11, 1, "女式长裙", 2, 120.5})
        .addRow({12, 2, "牛仔裤", 1, 88})
        .addRow({13, 1, "丝巾", 10, 15});

    Report r;
    r.setData(orders);
    auto& md = r.band(Band::Detail, 8);
    md.text(0, 1, 15, 5, QStringLiteral("单号："));
    md.field(15, 1, 30, 5, QStringLiteral("fNO"));
    md.field(60, 1, 40, 5, QStringLiteral("sCustomerName"));
    // Links the line table to the current master row by matching the master's fID with the line
    // table's fID.
    Section& sub = r.subDetail(lines, QStringLiteral("fID"), QStringLiteral("fID"));
    auto& sh = sub.band(Band::ColumnHeader, 6);
    sh.text(10, 0.5, 30, 5, QStringLiteral("产品名称"));
    sh.text(60, 0.5, 20, 5, QStringLiteral("数量"), Align::Right);
    auto& sd = sub.band(Band::Detail, 6);
    sd.field(10, 0.5, 30, 5, QStringLiteral("sName"));
    sd.field(60, 0.5, 20, 5, QStringLiteral("fQty"), Align::Right);
    // Computed item: quantity times unit price, e.g. 2 x 120.5 = 241.00.
    sd.expr(85, 0.5, 25, 5, [](const Context& c) { return c.value("fQty").toDouble() * c.value("fUnitPrice").toDouble(); },
            Align::Right)
        .format(QStringLiteral("0.00"));
    sd.field(120, 0.5, 30, 5, QStringLiteral("fNO"));  // the master's field, seen from the detail row
    auto& ss = sub.band(Band::Summary, 6);
    ss.text(10, 0.5, 30, 5, QStringLiteral("本单金额："));
    // The sum uses the same expression over the lines of the current order only: 241 + 150 =
    // 391.00 for SO-001, and 150 + 88 = 238.00 for SO-002.
    ss.sum(85, 0.5, 25, 5, [](const Context& c) { return c.value("fQty").toDouble() * c.value("fUnitPrice").toDouble(); },
           Align::Right)
        .format(QStringLiteral("#,##0.00"));
    // The report's own Summary counts master rows, which gives 3, not the number of lines.
    r.band(Band::Summary, 8).text(0, 1, 30, 5, QStringLiteral("订单数："));
    r.findBand(Band::Summary)->count(30, 1, 10, 5);

    const QStringList out = linesOf(pdfText(pdf(r, QStringLiteral("masterdetail"))));
    const int o1 = lineWith(out, {"单号：SO-001", "华美服饰"});
    // Lines print in line-table order for each order: 11 before 13 for order 1.
    const int o1a = lineWith(out, {"女式长裙", "2", "241.00", "SO-001"}, o1);
    const int o1b = lineWith(out, {"丝巾", "10", "150.00", "SO-001"}, o1a);
    const int o1s = lineWith(out, {"本单金额：", "391.00"}, o1b);
    const int o2 = lineWith(out, {"单号：SO-002", "新丝路"}, o1s);
    const int o2a = lineWith(out, {"男式衬衫", "5", "150.00", "SO-002"}, o2);
    const int o2b = lineWith(out, {"牛仔裤", "1", "88.00", "SO-002"}, o2a);
    const int o2s = lineWith(out, {"本单金额：", "238.00"}, o2b);
    const int o3 = lineWith(out, {"单号：SO-003"}, o2s);
    // An order without lines still prints the sub-detail's summary with a sum of 0.00, because
    // print-when-empty is on by default.
    const int o3s = lineWith(out, {"本单金额：", "0.00"}, o3);
    const int total = lineWith(out, {"订单数：3"}, o3s);
    QVERIFY2(o1 >= 0 && o1a > o1 && o1b > o1a && o1s > o1b && o2 > o1s && o2a > o2 && o2b > o2a && o2s > o2b &&
                 o3 > o2s && o3s > o3 && total > o3s,
             qPrintable(out.join(u'\n')));
    // No line of order 1 appears after order 2's heading, so the matching keeps the orders apart.
    QCOMPARE(lineWith(out, {"女式长裙"}, o2), -1);

    // The same through a callback that finds the rows itself; without rows nothing prints.
    Report q;
    q.setData(orders);
    q.band(Band::Detail, 8).field(15, 1, 30, 5, QStringLiteral("fNO"));
    // The callback gets the current master row's context and returns a view over the matching line
    // rows, in line-table order.
    Section& found = q.subDetail([&lines](const Context& master) {
        QList<int> rows;
        for (int i = 0; i < lines.rowCount(); ++i)
            if (lines.value(i, "fID") == master.value("fID")) rows << i;
        // The view refers to the `lines` table, which outlives the render because it lives in this
        // test.
        return std::make_shared<RowsView>(borrow(lines), rows);
    });
    // With no rows, the sub-detail prints nothing at all, not even its column header.
    found.setPrintWhenEmpty(false);
    found.band(Band::ColumnHeader, 6).text(10, 0.5, 30, 5, QStringLiteral("产品名称"));
    found.band(Band::Detail, 6).field(10, 0.5, 30, 5, QStringLiteral("sName"));
    const QString text = pdfText(pdf(q, QStringLiteral("callback")));
    // The header prints for orders 1 and 2 only.
    QCOMPARE(text.count(QStringLiteral("产品名称")), 2);
    // Squeezed text shows SO-003 right after order 2's last line, with nothing printed for it.
    QVERIFY(squeezed(text).contains(QStringLiteral("SO-002产品名称男式衬衫牛仔裤SO-003")));
}

void TestReport::billFromParameters() {
    MemoryTable header({"fID", "fNO", "sCustomerName", "fShipDate", "fMaker"});
    // Row index 1 is the second bill, the one the test expects to see.
    header.addRow({7, "XS-0007", "华美服饰", QDate(2024, 4, 30), "张三"})
        .addRow({8, "XS-0008", "新丝路", QDate(2024, 5, 2), "李四"});
    MemoryTable lines({"sCode", "sName", "fQty", "fUnitPrice", "rSumPrice"});
    lines.addRow({"P01", "女式长裙", 2, 120.5, QStringLiteral("241.0000")})
        .addRow({"P02", "丝巾", 10, QVariant(), QVariant()});

    setCompanyName(QStringLiteral("锦绣服装有限公司"));
    Report r;
    r.setPage(Paper::A4, Orientation::Portrait, 6.35);
    // Fields not found in the line table, such as fNO and fMaker, are read from this parameter
    // row.
    r.setParams(header, 1);  // the current bill only
    r.setData(lines);
    auto& t = r.band(Band::Title, 20);
    // The company item puts the company name into %1 of the pattern, so the title reads with the
    // name set at 373.
    t.company(0, 0, 197.3, 8, Align::Center, QStringLiteral("%1 销 售 订 单")).size(14).bold();
    t.text(0, 10, 15, 5, QStringLiteral("NO："));
    t.field(15, 10, 30, 5, QStringLiteral("fNO"));
    t.text(60, 10, 25, 5, QStringLiteral("客户名称："));
    t.field(85, 10, 40, 5, QStringLiteral("sCustomerName"));
    t.text(130, 10, 25, 5, QStringLiteral("交付日期："));
    // The date comes from the parameter row and is formatted like a data field.
    t.field(155, 10, 30, 5, QStringLiteral("fShipDate")).format(QStringLiteral("yyyy-mm-dd"));
    auto& d = r.band(Band::Detail, 6);
    // boxed() draws a frame around each cell, and vcenter() centres the text vertically in the 6
    // mm row.
    d.field(0, 0, 25, 6, QStringLiteral("sCode")).boxed().vcenter();
    d.field(25, 0, 60, 6, QStringLiteral("sName")).boxed().vcenter();
    d.field(85, 0, 20, 6, QStringLiteral("fUnitPrice"), Align::Right).format(QStringLiteral("0.00")).boxed().vcenter();
    d.field(105, 0, 30, 6, QStringLiteral("rSumPrice"), Align::Right).format(QStringLiteral("0.00")).boxed().vcenter();
    auto& s = r.band(Band::Summary, 12);
    s.text(60, 1, 25, 5, QStringLiteral("合计："));
    // Numeric text and a null add up to 241.00.
    s.sum(105, 1, 30, 5, QStringLiteral("rSumPrice"), Align::Right).format(QStringLiteral("0.00"));
    s.text(0, 7, 20, 5, QStringLiteral("制单人："));
    s.field(20, 7, 30, 5, QStringLiteral("fMaker"));

    const QStringList out = linesOf(pdfText(pdf(r, QStringLiteral("bill"))));
    // Cleared right after rendering, before any check can fail and end the test, so later tests
    // start with no company name.
    setCompanyName(QString());
    // The spaces in the title pattern vanish in the squeezed search.
    QVERIFY2(lineWith(out, {"锦绣服装有限公司销售订单"}) >= 0, qPrintable(out.join(u'\n')));
    QVERIFY(lineWith(out, {"NO：XS-0008", "客户名称：新丝路", "交付日期：2024-05-02"}) >= 0);
    QVERIFY(lineWith(out, {"P01", "女式长裙", "120.50", "241.00"}) >= 0);
    QVERIFY(lineWith(out, {"P02", "丝巾"}) >= 0);  // empty price and amount print empty
    QVERIFY(lineWith(out, {"合计：", "241.00"}) >= 0);
    QVERIFY(lineWith(out, {"制单人：李四"}) >= 0);
    // Nothing from row 0 of the parameters appears.
    QCOMPARE(lineWith(out, {"XS-0007"}), -1);
}

void TestReport::growingMemoPushesItemsDown() {
    const QString memo = QStringLiteral("质量要求：面料须符合国家标准，色牢度四级以上，缝线平直，无跳针断线，") +
                         QStringLiteral("包装按客户要求每件独立包装，每箱二十件，外箱注明款号颜色尺码与数量。");
    MemoryTable contract({"fQuality", "fCheck"});
    contract.addRow({memo, QStringLiteral("到货七日内验收")});
    Report r;
    r.setData(contract);
    // The 14 mm band fits two 5 mm rows of items; the memo must grow past its 5 mm slot.
    auto& d = r.band(Band::Detail, 14);
    d.text(0, 0, 40, 5, QStringLiteral("二、质量要求技术标准："));
    // grow() lets the field wrap onto as many lines as its text needs, and the band grows with it.
    d.field(40, 0, 60, 5, QStringLiteral("fQuality")).grow();
    // A stretched box spans the whole band height, however tall the band becomes.
    d.box(0, 0, 110, 14).stretch();
    // Sits 7 mm down in the layout, so it must move down by as much as the memo grows.
    d.text(0, 7, 40, 5, QStringLiteral("七、验收标准："));
    d.field(40, 7, 60, 5, QStringLiteral("fCheck"));
    r.band(Band::Summary, 6).text(0, 0, 40, 5, QStringLiteral("签字盖章"));

    const Document doc = render(r);
    const auto& ops = doc.data().pages[0].ops;
    auto find = [&](const QString& start) {
        return std::find_if(ops.begin(), ops.end(), [&](const Op& op) {
            // Matches on the first line only, since a wrapped memo's later lines start mid-text.
            return op.kind == Op::Kind::Text && !op.lines.isEmpty() && op.lines.first().startsWith(start);
        });
    };
    const auto quality = find(QStringLiteral("质量要求："));
    const auto check = find(QStringLiteral("七、"));
    const auto sign = find(QStringLiteral("签字"));
    QVERIFY(quality != ops.end() && check != ops.end() && sign != ops.end());
    // A 60 mm cell takes at least three lines for this memo.
    QVERIFY(quality->lines.size() >= 3);
    // Joining the lines gives back the exact memo, so wrapping loses no character.
    QCOMPARE(quality->lines.join(QString()), memo);
    // The item below starts no higher than the memo's last line ends; 1e-6 allows for
    // floating-point rounding.
    QVERIFY(check->rect.top() >= quality->rect.top() + quality->lines.size() * quality->lineHeight - 1e-6);
    // Takes the first Rect op; the frame from 418 is the only box in this report.
    const auto frame = std::find_if(ops.begin(), ops.end(), [](const Op& op) { return op.kind == Op::Kind::Rect; });
    QVERIFY(frame->rect.bottom() >= check->rect.bottom() - 1e-6);  // the stretched box follows the band
    // The Summary band follows the grown detail band.
    QVERIFY(sign->rect.top() >= frame->rect.bottom() - 1e-6);

    // Squeezed, so the check ignores where the PDF text breaks the wrapped lines.
    const QString text = squeezed(pdfText(pdf(doc, QStringLiteral("memo"))));
    QVERIFY2(text.contains(squeezed(memo).left(10)) && text.contains(QStringLiteral("外箱注明款号颜色尺码与数量。")),
             qPrintable(text));
}

void TestReport::crossTable() {
    // as a query returns it: PostgreSQL folds the column names to lower case
    ResultTable work;
    work.columns = QStringList{"fresname", "fnum", "fdate", "fhours", "fqty"};
    // Rows arrive with dates out of order, and two rows share the same resource and date.
    work.rows = {{"裁床", 2, QDate(2024, 5, 2), 8, 100},
                 {"裁床", 2, QDate(2024, 5, 1), 6, 80},
                 {"平车", 10, QDate(2024, 5, 1), 7.5, 60},
                 {"裁床", 2, QDate(2024, 5, 1), 2, 20},
                 {"平车", 10, QDate(2024, 5, 3), 4, 30}};
    Report r;
    // No margin is given; the page size check below only covers the landscape sheet.
    r.setPage(Paper::A3, Orientation::Landscape);
    r.band(Band::Title, 10).text(0, 0, 400, 8, QStringLiteral("资 源 负 荷 表"), Align::Center).size(14);
    r.crossTable(work)
        .rowKey(QStringLiteral("fResName"), QStringLiteral("资源名"), 25)
        .rowKey(QStringLiteral("fNum"), QStringLiteral("数量"), 12)
        .columnKey(QStringLiteral("fDate"), QStringLiteral("yyyy-mm-dd"))
        .value(QStringLiteral("fHours"), QStringLiteral("工时"), 15, Agg::Sum, QStringLiteral("0.0"))
        .value(QStringLiteral("fQty"), QStringLiteral("产量"), 15, Agg::Sum, QStringLiteral("0"))
        .setSortColumns();
    const Document doc = render(r);
    // Three dates of two values each fit on one A3 sheet, so no column overflows.
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pageSize(0), QSizeF(420, 297));
    const QStringList out = linesOf(pdfText(pdf(doc, QStringLiteral("cross"))));
    // The totals column follows the last date.
    const int head = lineWith(out, {"2024-05-01", "2024-05-02", "2024-05-03", "合计"});
    const int captions = lineWith(out, {"资源名", "数量"}, head);  // centred over both heading rows
    const int sub = lineWith(out, {"工时", "产量", "工时", "产量", "工时", "产量", "工时", "产量"}, captions);
    // 5-01 adds two records; 5-03 has none for 裁床
    const int r1 = lineWith(out, {"裁床", "2", "8.0", "100", "8.0", "100", "16.0", "200"}, sub);
    // 平车 has no record for the second date, so its cells there are empty and the row goes 7.5 60,
    // then 4.0 30, then 11.5 90.
    const int r2 = lineWith(out, {"平车", "10", "7.5", "60", "4.0", "30", "11.5", "90"}, r1);
    // Column totals: first date 8 + 7.5 = 15.5 hours and 100 + 60 = 160 pieces; the grand total is
    // 27.5 hours and 290 pieces.
    const int tot = lineWith(out, {"合计", "15.5", "160", "8.0", "100", "4.0", "30", "27.5", "290"}, r2);
    QVERIFY2(head >= 0 && sub > head && r1 > sub && r2 > r1 && tot > r2, qPrintable(out.join(u'\n')));
}

// Two resources of one name are two rows; the key that tells them apart is not printed.
void TestReport::crossTableKeyOfNoWidth() {
    ResultTable work;
    work.columns = QStringList{"fid", "fresname", "fdate", "fqty"};
    // Ids 7 and 9 share one name; id 7 has two dates.
    work.rows = {{7, "平车", QDate(2024, 5, 1), 60}, {9, "平车", QDate(2024, 5, 1), 25}, {7, "平车", QDate(2024, 5, 2), 30}};
    Report r;
    r.setPage(Paper::A4, Orientation::Landscape);
    r.crossTable(work)
        .rowKey(QStringLiteral("fID"), QString(), 0)
        .rowKey(QStringLiteral("fResName"), QStringLiteral("资源名"), 25)
        .columnKey(QStringLiteral("fDate"), QStringLiteral("yyyy-mm-dd"))
        .value(QStringLiteral("fQty"), QStringLiteral("产量"), 25);
    const QStringList out = linesOf(pdfText(pdf(r, QStringLiteral("crosshidden"))));
    const int head = lineWith(out, {"资源名", "2024-05-01", "2024-05-02", "合计"});
    // Id 7: 60 + 30 = 90.
    const int r1 = lineWith(out, {"平车", "60", "30", "90"}, head);
    // Id 9 has only the first date, so its total equals that value, 25.
    const int r2 = lineWith(out, {"平车", "25", "25"}, r1);
    QVERIFY2(head >= 0 && r1 > head && r2 > r1, qPrintable(out.join(u'\n')));
    // No line contains a 7 anywhere, so the hidden id never prints.
    QCOMPARE(lineWith(out, {"7"}), -1);
}

void TestReport::crossTableAcrossSheets() {
    MemoryTable progress({"fCode", "fName", "fProcess", "fQty"});
    const int products = 50;
    // 12 processes times 50 products gives 600 records, with value k * 10 + p.
    for (int p = 0; p < 12; ++p)
        for (int k = 1; k <= products; ++k)
            progress.addRow({QStringLiteral("P-%1").arg(k, 2, 10, QChar(u'0')), QStringLiteral("产品%1").arg(k),
                             QStringLiteral("工序%1").arg(p + 1, 2, 10, QChar(u'0')), k * 10 + p});
    Report r;
    r.setPage(Paper::A4, Orientation::Portrait, 10);
    r.band(Band::PageHeader, 10).text(0, 0, 190, 8, QStringLiteral("生 产 进 度 表"), Align::Center);
    r.band(Band::PageFooter, 8).pageNumber(0, 1, 190, 5);
    r.crossTable(progress)
        .rowKey(QStringLiteral("fCode"), QStringLiteral("产品代码"), 22)
        .rowKey(QStringLiteral("fName"), QStringLiteral("产品名称"), 25)
        .columnKey(QStringLiteral("fProcess"))
        .value(QStringLiteral("fQty"), QStringLiteral("累计"), 20);
    // Across: 190 - 47 = 143 mm holds seven processes; the other five and the totals go on a
    // second sheet. Down: (297 - 20 - 10 - 8) / 6 = 43 rows a page, heading included, so the
    // 50 products and the totals row take two pages per sheet.
    const QStringList pages = pdfPages(pdf(r, QStringLiteral("crosswide")));
    // Two column sheets of two pages each.
    QCOMPARE(pages.size(), 4);
    const QStringList sheet1 = {"工序01", "工序02", "工序03", "工序04", "工序05", "工序06", "工序07"};
    const QStringList sheet2 = {"工序08", "工序09", "工序10", "工序11", "工序12", "合计"};
    for (int i = 0; i < pages.size(); ++i) {
        const QStringList lines = linesOf(pages[i]);
        QVERIFY(lineWith(lines, {"生产进度表"}) >= 0);
        // Page numbers count across all sheets: 1 to 4 of 4.
        QVERIFY(lineWith(lines, {QStringLiteral("第%1页共4页").arg(i + 1)}) >= 0);
        // Both row-key headings repeat on every page of every sheet.
        QVERIFY2(lineWith(lines, QStringList{"产品代码", "产品名称"} + (i < 2 ? sheet1 : sheet2)) >= 0, qPrintable(pages[i]));
        // Process columns do not spill from one sheet onto the other.
        QCOMPARE(lineWith(lines, {i < 2 ? "工序08" : "工序07"}), -1);
    }
    for (int sheet = 0; sheet < 2; ++sheet) {
        // Each sheet's two pages are joined to check that every product appears on it.
        const QStringList lines = linesOf(pages[2 * sheet] + pages[2 * sheet + 1]);
        for (int k = 1; k <= products; ++k)  // every row heading on every sheet
            QVERIFY(lineWith(lines, {QStringLiteral("P-%1").arg(k, 2, 10, QChar(u'0')), QStringLiteral("产品%1").arg(k)}) >= 0);
        // The first page of each sheet has no totals row; on sheet 2 the single 合计 allowed is the
        // totals column heading.
        QCOMPARE(pages[2 * sheet].count(QStringLiteral("合计")) - (sheet == 1 ? 1 : 0), 0);  // totals row at the end only
    }
    // P-02: 20..31 → processes 8..12 are 27..31, total 306
    QVERIFY(lineWith(linesOf(pages[2]), {"P-02", "产品2", "27", "28", "29", "30", "31", "306"}) >= 0);
    // column totals: process 1 is 10 + 20 + ... + 500
    QVERIFY(lineWith(linesOf(pages[1]), {"合计", "12750", "12800", "12850"}) >= 0);
    // Processes 8–12 give 12750 + 50 x 7 = 13100 up to 13300; the grand total is 12 x 12750 + 50 x
    // 66 = 156300.
    QVERIFY(lineWith(linesOf(pages[3]), {"合计", "13100", "13150", "13200", "13250", "13300", "156300"}) >= 0);
}

// A long product name or process name wraps inside its cell and the row (or the heading)
// grows to show it whole; the figures stay in their row.
void TestReport::crossTableRowsGrowForLongNames() {
    // Too long for the 25 mm name cell, so it must wrap over several lines.
    const QString longName = QStringLiteral("全棉斜纹布精梳特宽幅防缩水处理男式长袖衬衫");
    // Used as a column heading, so the heading row must grow too.
    const QString longProcess = QStringLiteral("后整熨烫折叠包装装箱");
    MemoryTable progress({"fCode", "fName", "fProcess", "fQty"});
    // P-01 has a value in both processes; P-02 has only 裁剪, so its cell under the long process is
    // empty.
    progress.addRow({"P-01", longName, QStringLiteral("裁剪"), 12});
    progress.addRow({"P-01", longName, longProcess, 7});
    progress.addRow({"P-02", QStringLiteral("短裤"), QStringLiteral("裁剪"), 3});
    Report r;
    r.setPage(Paper::A4, Orientation::Landscape, 10);
    r.crossTable(progress)
        .rowKey(QStringLiteral("fCode"), QStringLiteral("产品代码"), 16)
        .rowKey(QStringLiteral("fName"), QStringLiteral("产品名称"), 25)
        .columnKey(QStringLiteral("fProcess"))
        .value(QStringLiteral("fQty"), QStringLiteral("累计"), 15);
    const Document doc = render(r);
    // A single sheet, so each cell's op is on page 0.
    QCOMPARE(doc.pageCount(), 1);
    // The cell of a text starting with `head`: its text over all its lines and its height.
    auto cellOf = [&](const QString& head) -> std::pair<QString, double> {
        // allOps() is used here instead of ops; both cells are found by the start of their joined
        // text.
        for (const Op& op : doc.data().pages[0].allOps())
            if (op.kind == Op::Kind::Text && op.lines.join(QString()).startsWith(head))
                return {op.lines.join(QString()), op.rect.height()};
        // An empty pair when nothing matches, so the comparisons below fail instead of crashing.
        return {};
    };
    const auto [name, nameHeight] = cellOf(QStringLiteral("全棉"));
    // The joined lines give back the whole name, so wrapping keeps every character.
    QCOMPARE(name, longName);
    QVERIFY(nameHeight > 6.5);  // taller than a plain row
    QCOMPARE(cellOf(QStringLiteral("后整")).first, longProcess);
    const QStringList lines = linesOf(pdfText(pdf(doc, QStringLiteral("crossgrow"))));
    // P-02's figures, 3 under 裁剪 and 3 as its total, stay on P-02's own line next to its name.
    QVERIFY2(lineWith(lines, {"P-02", "短裤", "3", "3"}) >= 0, qPrintable(lines.join(u'\n')));
}

void TestReport::documentsAppendAndReportsWithoutData() {
    Report contract;
    // With no data source, fields are read from these parameters.
    contract.setParam(QStringLiteral("fNO"), QStringLiteral("HT-2024-001"));
    contract.setParam(QStringLiteral("fDate"), QDate(2024, 6, 8));
    contract.band(Band::Title, 12).text(0, 0, 197, 10, QStringLiteral("合  同  书"), Align::Center).size(18);
    auto& d = contract.band(Band::Detail, 8);  // no data source: the detail band prints once
    d.text(0, 0, 25, 6, QStringLiteral("合同编号:"));
    d.field(25, 0, 50, 6, QStringLiteral("fNO"));
    d.text(100, 0, 25, 6, QStringLiteral("签订时间："));
    // The date parameter goes through the same date pattern as a data field.
    d.field(125, 0, 50, 6, QStringLiteral("fDate")).format(QStringLiteral("yyyy年mm月dd日"));
    // This document numbers its own pages, separately from the one it is appended to.
    contract.band(Band::PageFooter, 8).pageNumber(0, 1, 197, 5);

    MemoryTable log = logTable(100);
    Report list;
    buildLogReport(list, log);
    // 100 log rows give four Letter pages.
    Document doc = render(list);
    // A copy taken before the append, to show that append changes only `doc`.
    const Document first = doc;
    // Page sizes stay per page: the log's Letter pages keep their size, and the contract's page
    // uses its own paper.
    doc.append(render(contract));
    QCOMPARE(first.pageCount(), 4);  // copies made before are not changed
    QCOMPARE(doc.pageCount(), 5);
    // The contract sets no paper, and its page comes out as A4, 210 x 297.
    QCOMPARE(doc.pageSize(4), QSizeF(210, 297));
    const QStringList pages = pdfPages(pdf(doc, QStringLiteral("appended")));
    QCOMPARE(pages.size(), 5);
    // The log's last page still reads 4 of 4; the page count is not recomputed for the joined
    // document.
    QVERIFY(lineWith(linesOf(pages[3]), {"第4页共4页"}) >= 0);
    const QStringList last = linesOf(pages[4]);
    QVERIFY(lineWith(last, {"第1页共1页"}) >= 0);
    // The detail band printed once: the contract number appears a single time.
    QCOMPARE(pages[4].count(QStringLiteral("HT-2024-001")), 1);
    QVERIFY2(lineWith(last, {"合同编号:HT-2024-001", "签订时间：2024年06月08日"}) >= 0, qPrintable(pages[4]));
}

void TestReport::imagesAndLines() {
    // The picture is stored in the table as PNG bytes, so imageField must decode encoded image
    // data from a field.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    MemoryTable products({"fCode", "fPicture"});
    // P02's null picture must draw no image op.
    products.addRow({"P01", png}).addRow({"P02", QVariant()});
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);

    Report r;
    r.setData(products);
    // A fixed image item takes a QImage directly instead of a field.
    r.band(Band::Title, 12).image(0, 0, 30, 10, logo);
    auto& d = r.band(Band::Detail, 22);
    d.field(0, 0, 20, 5, QStringLiteral("fCode"));
    d.imageField(30, 0, 40, 20, QStringLiteral("fPicture"));
    // One line per detail row, two in total, each 0.5 wide.
    d.line(0, 21, 100, 21).pen(0.5);
    const Document doc = render(r);
    int images = 0, lines = 0;
    for (const Op& op : doc.data().pages[0].ops) {
        if (op.kind == Op::Kind::Image) ++images;
        if (op.kind == Op::Kind::Line) {
            ++lines;
            // Item coordinates plus the 6.35 mm margin: 0 becomes 6.35 and 100 becomes 106.35.
            QCOMPARE(op.p1.x(), 6.35);
            QCOMPARE(op.p2.x(), 106.35);
            QCOMPARE(op.pen, 0.5);
        }
    }
    QCOMPARE(images, 2);  // the logo and P01's picture; P02 has none
    QCOMPARE(lines, 2);
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf(doc, QStringLiteral("images"))});
    QVERIFY(list.waitForFinished());
    // pdfimages -list prints two heading lines, then one line per image in the PDF.
    QCOMPARE(QString::fromUtf8(list.readAllStandardOutput()).trimmed().split(u'\n').size(), 2 + 2);  // two heading lines
}

void TestReport::printingKeepsCursor() {
    MemoryTable log = logTable(40);
    // Any row other than the first shows whether rendering moved the cursor.
    log.setCurrentRow(17);
    Report r;
    buildLogReport(r, log);
    const Document doc = render(r);
    // Writing the PDF must not move the cursor either.
    QVERIFY(!pdf(doc, QStringLiteral("cursor")).isEmpty());
    PreviewWidget w;
    w.setDocument(doc);
    w.resize(900, 700);
    w.show();
    w.lastPage();
    // grab() paints the widget, so the page drawing runs too, not just the navigation.
    w.grab();
    QCOMPARE(log.currentRow(), 17);
}

void TestReport::warnings() {
    MemoryTable t({"fName"});
    t.addRow({"a"});
    Report r;
    r.setData(t);
    // A misspelled field name; the row count is one, so one warning is expected.
    r.band(Band::Detail, 6).field(0, 0, 30, 5, QStringLiteral("fNmae"));
    r.band(Band::Summary, 6).sum(0, 0, 30, 5, QStringLiteral("fMissing"));
    // A 600 mm title cannot fit on any page, which gives the band-overflow warning.
    r.band(Band::Title, 600).text(0, 0, 30, 5, QStringLiteral("太高"));
    const Document doc = render(r);
    QVERIFY(doc.warnings().contains(QStringLiteral("未知字段：fNmae")));
    QVERIFY(doc.warnings().contains(QStringLiteral("未知字段：fMissing")));
    QVERIFY(!doc.warnings().filter(QStringLiteral("带区超出页面")).isEmpty());
    // The unknown-field warning is listed only once.
    QCOMPARE(doc.warnings().count(QStringLiteral("未知字段：fNmae")), 1);
}

void TestReport::previewNavigatesAndExports() {
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    PreviewWidget w;
    w.resize(900, 700);
    w.show();
    w.setDocument(render(r));
    QCOMPARE(w.currentPage(), 0);
    // Page text has spaces between the words, unlike the footer item.
    QCOMPARE(w.pageText(), QStringLiteral("第 1 页 共 4 页"));
    // Moving back from the first page stays on page 0.
    w.priorPage();
    QCOMPARE(w.currentPage(), 0);
    w.nextPage();
    QCOMPARE(w.currentPage(), 1);
    w.lastPage();
    QCOMPARE(w.pageText(), QStringLiteral("第 4 页 共 4 页"));
    // Moving forward from the last page stays on page 3.
    w.nextPage();
    QCOMPARE(w.currentPage(), 3);
    w.firstPage();
    QCOMPARE(w.currentPage(), 0);

    w.fitWidth();
    const double width = w.zoom();
    w.fitPage();
    // Fitting the whole page needs a smaller zoom than fitting its width.
    QVERIFY(w.zoom() < width);  // a Letter page is taller than the 900x700 window is wide
    const double page = w.zoom();
    w.zoomIn();
    QVERIFY(w.zoom() > page);
    w.zoomOut();
    // zoomOut undoes zoomIn, up to 1e-9 of floating-point drift.
    QVERIFY(qAbs(w.zoom() - page) < 1e-9);

    const QString path = dir_.filePath(QStringLiteral("export.pdf"));
    QVERIFY(w.exportPdf(path));
    // The export holds every page of the document.
    QCOMPARE(pdfPages(path).size(), 4);

    // While the script lives, the message boxes the widget shows are recorded in it, so the
    // failure box can be counted and read.
    msg::Script script;
    // A path in a folder that does not exist makes the export fail, and the widget reports it with
    // a box.
    QVERIFY(!w.exportPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.last().startsWith(QStringLiteral("导出失败！")));
}

// Enter in the page box goes to the typed page (a text that is no number is refused in
// the error box); Enter in the zoom box applies the percentage (100 for no number) and
// releases the fit buttons; the status line tells page and zoom.
void TestReport::previewPageAndZoomBoxes() {
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    PreviewWidget w;
    w.resize(900, 700);
    w.show();
    w.setDocument(render(r));
    // Page numbers in the box are 1-based; currentPage() is 0-based.
    QCOMPARE(w.pageEdit()->text(), QStringLiteral("1"));
    w.pageEdit()->setText(QStringLiteral("3"));
    QTest::keyClick(w.pageEdit(), Qt::Key_Return);
    QCOMPARE(w.currentPage(), 2);
    QVERIFY(w.statusText().startsWith(QStringLiteral("第 3 页 共 4 页")));
    {
        msg::Script script;
        w.pageEdit()->setText(QStringLiteral("三"));
        QTest::keyClick(w.pageEdit(), Qt::Key_Return);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(w.currentPage(), 2);
        // The refused text is replaced by the current page number.
        QCOMPARE(w.pageEdit()->text(), QStringLiteral("3"));
    }
    auto checked = [&] {
        QStringList on;
        for (QAction* a : w.toolBar()->actions())
            if (a->isChecked()) on << a->text();
        return on;
    };
    // The preview starts fitted to the page width, with only that action checked.
    QCOMPARE(checked(), QStringList{QStringLiteral("页宽")});
    w.zoomEdit()->setText(QStringLiteral("150"));
    QTest::keyClick(w.zoomEdit(), Qt::Key_Return);
    QCOMPARE(w.zoom(), 1.5);
    // A typed zoom releases both fit actions.
    QCOMPARE(checked(), QStringList());
    QVERIFY(w.statusText().endsWith(QStringLiteral("150%")));
    w.zoomEdit()->setText(QStringLiteral("大"));
    QTest::keyClick(w.zoomEdit(), Qt::Key_Return);
    // Text that is not a number falls back to 100%.
    QCOMPARE(w.zoom(), 1.0);
    QCOMPARE(w.zoomEdit()->text(), QStringLiteral("100%"));
    w.fitPage();
    QCOMPARE(checked(), QStringList{QStringLiteral("整页")});
    // The 100% action is checkable and becomes the only checked one.
    w.actualSize();
    QCOMPARE(checked(), QStringList{QStringLiteral("100%")});
    QCOMPARE(w.zoom(), 1.0);
}

// While the preview prints, its boxes are disabled and 取消打印 enabled; pressing it stops
// the print before the next page, without an error box; afterwards all is as before.
void TestReport::previewPrintCanBeCancelled() {
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    PreviewWidget w;
    w.resize(900, 700);
    w.show();
    w.setDocument(render(r));
    QCOMPARE(w.cancelAction()->text(), QStringLiteral("取消打印[&C]"));
    QVERIFY(!w.cancelAction()->isEnabled());
    // Each printer writes a PDF into the temporary directory, so no real device is used.
    auto printer = [&](const QString& name) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(dir_.filePath(name));
        return p;
    };
    msg::Script script;
    auto whole = printer(QStringLiteral("whole.pdf"));
    // A print left alone completes: all four pages.
    QVERIFY(w.printTo(*whole));
    QCOMPARE(pdfPages(dir_.filePath(QStringLiteral("whole.pdf"))).size(), 4);

    bool busyBoxes = false;
    // A zero timer fires only when the event loop runs, and the assertion after printTo shows that
    // happens while printing: it records the busy state, then cancels.
    QTimer::singleShot(0, &w, [&] {
        busyBoxes = w.busy() && !w.pageEdit()->isEnabled() && !w.zoomEdit()->isEnabled() &&
                    w.cancelAction()->isEnabled() && w.cursor().shape() == Qt::WaitCursor;
        w.cancelAction()->trigger();
    });
    auto cancelled = printer(QStringLiteral("cancelled.pdf"));
    // A cancelled print returns false.
    QVERIFY(!w.printTo(*cancelled));
    QVERIFY(busyBoxes);
    // A cancel shows no error box; it is reported in the status line.
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(w.statusText(), QStringLiteral("打印已取消"));
    // After the cancel, the boxes come back and the cancel action is disabled again.
    QVERIFY(!w.busy() && w.pageEdit()->isEnabled() && w.zoomEdit()->isEnabled() && !w.cancelAction()->isEnabled());
}

void TestReport::previewDialogIsModal() {
    // Five rows fit on one page.
    MemoryTable log = logTable(5);
    Report r;
    buildLogReport(r, log);
    int pages = -1;
    QString caption;
    // preview() runs the dialog's event loop, so this timer fires inside it, while the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        // Without a modal dialog, pages stays at -1 and the checks below fail.
        if (!dialog) return;
        pages = dialog->preview()->document().pageCount();
        caption = dialog->windowTitle();
        // closeRequested ends the dialog with Rejected, which is what preview returns.
        dialog->preview()->closeRequested();
    });
    QCOMPARE(preview(r, nullptr), int(QDialog::Rejected));
    QCOMPARE(pages, 1);
    // The window title is the report's title.
    QCOMPARE(caption, QStringLiteral("上机日志表"));
}

void TestReport::previewOpensAtPageWidth() {
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    PreviewDialog dialog(render(r), nullptr);
    dialog.show();
    // The layout must have run before the widths are read.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // the page fills the width of the view (leaving room for the scroll bar), not a thumbnail
    QScrollArea* area = dialog.preview()->scrollArea();
    const int room = area->contentsRect().width();
    const int page = area->widget()->width();
    const int bar = area->verticalScrollBar()->sizeHint().width();
    // The page may be narrower than the view by the scroll bar's width plus 2 pixels of slack, but
    // never wider.
    QVERIFY2(page <= room && page >= room - bar - 2, qPrintable(QStringLiteral("page %1, room %2").arg(page).arg(room)));
    QVERIFY(area->verticalScrollBar()->isVisible());  // a Letter page is taller than it is wide
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    // The screenshot goes to a folder next to the build's bin directory; with TESSOR_BIN_DIR
    // unset, the path is relative to the working directory.
    const QString out = QDir(QString::fromLocal8Bit(qgetenv("TESSOR_BIN_DIR"))).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(out);
    QVERIFY(dialog.grab().save(QDir(out).filePath(QStringLiteral("preview.png"))));
    // so it stays when the window grows
    dialog.resize(dialog.width() + 200, dialog.height());
    // The refit after a resize happens through events, so QTRY_VERIFY polls until it holds or
    // times out.
    QTRY_VERIFY(area->widget()->width() >= area->contentsRect().width() - bar - 2);
}

void TestReport::printsToPrinter() {
    MemoryTable log = logTable(100);
    Report r;
    buildLogReport(r, log);
    const Document doc = render(r);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir_.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    // Pages 2 and 3 of 4, 1-based, as QPrinter counts them.
    printer.setFromTo(2, 3);
    QVERIFY(print(doc, printer));
    const QStringList pages = pdfPages(path);
    // Only the selected range is printed.
    QCOMPARE(pages.size(), 2);
    QVERIFY(lineWith(linesOf(pages[0]), {"第2页共4页"}) >= 0);
    // Page 2 starts at row 33, that is operator 34, since page 1 held operators 1–33.
    QVERIFY(lineWith(linesOf(pages[0]), {"操作员34"}) >= 0);
    QCOMPARE(lineWith(linesOf(pages[0]), {"操作员33"}), -1);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
