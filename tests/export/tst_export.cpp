/*
 * Checks that the export action of a list window and a detail window writes a CSV file holding
 * what each grid shows. init installs an export path chooser that answers with chosen_, so each
 * test sets chosen_ before triggering acExport. The test then reads the file back and either
 * splits it with parseCsv or compares its bytes. RowsList and RowsDetail build windows over the
 * same literal rows, and cleanup removes the chooser before dropping the session.
 */
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/frameworks/gridexport.h"
#include "client/frameworks/tfrmbaseinfoquerybase.h"
#include "client/frameworks/tfrmdetailbase.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

namespace {

// Rows with what a spreadsheet must read back unchanged: Chinese text, a comma, quotes,
// a line break, an empty value, a number with many decimals shown formatted, a date.
const char* kRowsSql =
    "select * from (values "
    " (1, '棉布', 'a,b \"c\"', 12345.678901234::numeric(20,9), null::text, date '2026-03-05', 'x'),"
    " (2, '涤纶', E'两行\\n文字', -0.5::numeric(20,9), '', date '2026-12-31', 'y'),"
    " (3, '', 'plain', 1000000::numeric(20,9), 'n', null::date, 'z')"
    ") r(fID, fName, fText, fAmount, fNotes, fDate, fHidden) order by fID";

// A list window whose grid shows six of the seven query columns; fID is not among them, so it
// never reaches the export.
class RowsList : public TfrmBaseInfoQueryBase {
public:
    RowsList() : TfrmBaseInfoQueryBase(nullptr, "reRows", 1) {
        setWindowTitle("导出清单");
        QQuery.setSql(kRowsSql);
        // The grid shows this amount as 12,345.68, yet the export is expected to write the stored
        // 12345.678901234.
        QQuery.field("fAmount").type(data::FieldType::Decimal).format("#,##0.00");
        QQuery.field("fNotes").label("附注");  // the column's head when it has no caption
        // The second caption holds a comma and quotes, so its head must be quoted in the file; the
        // empty caption of fNotes makes the head fall back to the field label.
        grid = addGrid({{"fName", "名称", 80}, {"fText", "说明, \"备注\"", 120}, {"fAmount", "金额", 80},
                        {"fNotes", "", 60}, {"fDate", "日期", 80}, {"fHidden", "隐藏", 40}});
        FormCreate();
    }
    ui::DataGrid* grid;
};

class RowsDetail : public TfrmDetailBase {
public:
    RowsDetail() : TfrmDetailBase(nullptr) {
        lbTitle->setText("明细");
        QinfoBase.setSql(kRowsSql);
        // Only fID and fName are columns, so the detail export has exactly two fields per record.
        grid->setColumns({{"fID", "序号", 40}, {"fName", "名称", 80}});
    }
    // Until this runs the query is closed, and the test expects acExport to be disabled.
    void accOpenExecute() override { QinfoBase.open(); }
};

// RFC 4180 fields of each record.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Walks the text once: a comma ends a field and CR LF outside quotes ends a record; inside
    // quotes, commas, line breaks and doubled quotes are kept as text.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, and the second one is skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') field += u'"', ++i;
            else if (c == u'"') quoted = false;
            else field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field, field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field, field.clear();
            records << record, record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A trailing CR LF leaves both empty, so no empty record is added; for a,"b""c" followed by CR
    // LF the result is one record holding a and b"c.
    if (!field.isEmpty() || !record.isEmpty()) records << (record << field);
    return records;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, which the later comparisons then reject.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listExportsWhatItsGridShows();
    void detailReportExportsItsGrid();
    void unwritableFileIsReported();

private:
    std::unique_ptr<test::ClientSession> cs_;
    QTemporaryDir dir_;
    // What the installed chooser returns; an empty path stands for a cancelled dialog.
    QString chosen_;
};

void TestExport::init() {
    cs_ = std::make_unique<test::ClientSession>();
    // The lambda reads chosen_ at each call, so a test may change it between triggers.
    setExportPathChooser([this](QWidget*, const QString&) { return chosen_; });
}

void TestExport::cleanup() {
    // Cleared before the session goes, because the lambda captures this.
    setExportPathChooser({});
    cs_.reset();
}

void TestExport::listExportsWhatItsGridShows() {
    RowsList w;
    w.show();
    // the user hid a column and moved 日期 to the front
    w.grid->setColumnHidden(w.grid->columnOf("fHidden"), true);
    // Puts fDate at visual position 0, so the export must follow the visual order, not the logical
    // one.
    w.grid->horizontalHeader()->moveSection(w.grid->columnOf("fDate"), 0);
    const int amount = w.grid->columnOf("fAmount");
    QCOMPARE(w.grid->model()->index(0, amount).data().toString(), QString("12,345.68"));
    // Moves the cursor to the second row; the end of the test checks that the export left it
    // there.
    w.QQuery.next();

    chosen_ = dir_.filePath("清单.csv");
    QVERIFY(w.acExport->isEnabled());
    QCOMPARE(w.acExport->text(), QString("导出"));
    w.acExport->trigger();

    const QByteArray bytes = readAll(chosen_);
    // The file starts with the three-byte UTF-8 byte order mark, which mid(3) strips before
    // parsing.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // fHidden and fID are absent, and nulls and empty strings both give empty fields. The amount
    // keeps all its decimals, and the line break of row 2 survives inside quotes.
    const QList<QStringList> expected{
        {"日期", "名称", "说明, \"备注\"", "金额", "附注"},
        {"2026-03-05", "棉布", "a,b \"c\"", "12345.678901234", ""},
        {"2026-12-31", "涤纶", "两行\n文字", "-0.5", ""},
        {"", "", "plain", "1000000", "n"},
    };
    QCOMPARE(records, expected);
    // the heads are the grid's own, in the order shown
    for (int visual = 0; visual < 5; ++visual)
        QCOMPARE(records[0][visual], w.grid->model()
                                         ->headerData(w.grid->horizontalHeader()->logicalIndex(visual), Qt::Horizontal)
                                         .toString());
    QCOMPARE(w.QQuery.currentIndex(), 1);  // the cursor stays where the user was
}

void TestExport::detailReportExportsItsGrid() {
    RowsDetail w;
    QVERIFY(!w.acExport->isEnabled());  // nothing to export before 打开
    w.accOpen->trigger();
    QVERIFY(w.acExport->isEnabled());

    chosen_.clear();  // the file dialog cancelled: nothing written, no box
    // Collects the message boxes shown while it lives, so an empty list proves the cancel showed
    // none.
    msg::Script script;
    w.acExport->trigger();
    QVERIFY(script.shown().isEmpty());

    chosen_ = dir_.filePath("detail.csv");
    w.acExport->trigger();
    // Two columns, nothing needing quotes, the empty name of row 3 left empty, and every record
    // ended by CR LF.
    QCOMPARE(readAll(chosen_), QByteArray("\xEF\xBB\xBF序号,名称\r\n1,棉布\r\n2,涤纶\r\n3,\r\n"));
}

void TestExport::unwritableFileIsReported() {
    RowsList w;
    msg::Script script;
    // A path inside folders that do not exist, so opening the file must fail.
    chosen_ = dir_.filePath("no/such/folder/x.csv");
    w.acExport->trigger();
    QVERIFY(!QFile::exists(chosen_));
    // Also prints the box text when the check fails.
    QVERIFY2(script.last().startsWith("导出失败"), qPrintable(script.last()));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
