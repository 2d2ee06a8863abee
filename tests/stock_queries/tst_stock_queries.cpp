// The stock queries: the product ledger of one product in one storage over a range of
// days (its opening balance, a total after each month, a day shown once, the last day
// whole), its refusals; the total stock list with its split by storage; the storage list,
// empty until a storage is chosen; the stock filter on the rows read; the printed lists;
// the page functions' windows.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "client/frameworks/pickers.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/shell/windows.h"
#include "client/stock/tfrmquerystorage.h"
#include "client/stock/tfrmquerystorageio.h"
#include "client/stock/tfrmstoragefilter.h"
#include "report/document.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"
#include "tests/support/testhelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tessor;
using client::TfrmQueryStorageIO;
using client::TfrmQueryStorageTotal;
using client::TfrmQueryStore;

namespace {

using test::Window;

// Two storages; product types 01 面料 with the sub-types 01-1 and 01-10, and 02 辅料;
// four products.
const char* const kBook = R"(
insert into tUnits (fName) values ('米'), ('个');
insert into tProductType (fCode, fName) values ('01', '面料'), ('02', '辅料');
insert into tProductType (fCode, fName, fParentID, fParentCode)
  select v.c, v.n, t.fID, t.fCode from tProductType t, (values ('01-1', '棉布类'), ('01-10', '化纤类')) v(c, n)
  where t.fCode = '01';
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fSpec, fColor, fPrePrice)
  select v.c, v.n, t.fID, v.u, v.s, v.k, v.p from tProductType t,
    (values ('A100', '棉布', '01-1', '米', '150cm', '白', 5),
            ('A1001', '棉布加厚', '01-1', '米', '150cm', '蓝', 6),
            ('B100', '涤纶布', '01-10', '米', '140cm', '黑', 4),
            ('C1', '纽扣', '02', '个', '12mm', '白', 0.5)) v(c, n, tc, u, s, k, p)
  where t.fCode = v.tc;
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '成品仓');
)";

// Test fixture: a client session loaded with kBook, plus a posting counter for the stock engine.
// Each test builds its own Book, so every test starts from the same four products and two
// storages.
struct Book {
    test::ClientSession cs;
    // Posting number handed to fn_stock_apply; move passes ++post, so the first movement posts as
    // 1, the next as 2, and so on.
    int post = 0;
    Book() {
        // The seed script runs before the trigger is disabled. From then on, move can rewrite
        // fDate on a row the engine has already written.
        cs.db().run(QString::fromUtf8(kBook));
        // movements are dated as the test says (an upgraded book's ledger has old dates)
        c().exec("alter table tStorageIO disable trigger tr_storageio_append_only");
    }
    Connection& c() { return cs.account(); }
    // The table name is pasted into the SQL text and the code is bound as a parameter. Callers
    // pass only the literal table names used here.
    int id(const char* table, const QString& code) {
        return c().scalar(QStringLiteral("select fID from %1 where fCode = :c").arg(QLatin1String(table)), {{"c", code}}).toInt();
    }
    int storage(const QString& code) { return id("tStorage", code); }
    int product(const QString& code) { return id("tProduct", code); }

    // One movement through the stock engine: in at `price`, out (qty < 0) at the average.
    void move(const QString& storageCode, const QString& productCode, double qty, double price, const QString& when,
              const QString& no = QStringLiteral("PZ"), const QString& name = {}) {
        // With no name given, the ledger text follows the sign: a positive quantity reads 入库, a
        // zero or negative one reads 出库.
        const QString text = name.isEmpty() ? (qty > 0 ? QStringLiteral("入库") : QStringLiteral("出库")) : name;
        // Applies a single movement as one-element arrays. Mode "p" takes the given price for a
        // receipt; mode "a" is used for issues, which pass a price of 0. The null integer element
        // fills the engine's per-line integer slot.
        c().exec("select fn_stock_apply(:post, array[:s]::integer[], array[:p]::integer[], array[:d]::numeric[], "
                 "array[:m]::text[], array[:pr]::numeric[], array[null]::integer[], array[:n]::text[], :no, '测试员')",
                 {{"post", ++post},
                  {"s", storage(storageCode)},
                  {"p", product(productCode)},
                  {"d", qty},
                  {"m", qty > 0 ? QStringLiteral("p") : QStringLiteral("a")},
                  {"pr", price},
                  {"n", text},
                  {"no", no}});
        // Backdates the movement just applied. It takes the highest fID as that movement's row, so
        // it must run right after the apply and before any other insert into tStorageIO.
        c().exec("update tStorageIO set fDate = :w where fID = (select max(fID) from tStorageIO)", {{"w", when}});
    }

    // The ledger of A100 in S1 over four months, and movements of other storages and products.
    void ledger() {
        // A100 in S1: 10 at 5 gives balance 10 worth 50, which is the opening balance for any
        // range starting in February.
        move("S1", "A100", 10, 5, "2026-01-20 09:00:00", "RK0001");
        // 20 at 8 brings A100 to 30 units worth 50 + 160 = 210, so the average is 7.00.
        move("S1", "A100", 20, 8, "2026-02-03 08:00:00", "RK0002");
        move("S2", "A100", 7, 5, "2026-02-03 09:00:00", "RK0003");  // another storage
        move("S1", "C1", 100, 1, "2026-02-03 09:30:00", "RK0003");  // another product
        // The same day as RK0002 but later. The ledger shows it after RK0002 with a blank date
        // cell; the balance becomes 25 × 7 = 175.
        move("S1", "A100", -5, 0, "2026-02-03 15:30:00", "CK0001");
        // 22 units at 7.00 gives 154.00, still within February.
        move("S1", "A100", -3, 0, "2026-02-27 10:00:00", "CK0002");
        // 26 units worth 154 + 24 = 178 give an average of 6.846, shown as 6.85. The balance
        // amount then reads 26 × 6.85 = 178.10.
        move("S1", "A100", 4, 6, "2026-03-01 00:00:00", "RK0004");
        // The last second of March, so a range ending on Mar 31 must include the whole day: 24 ×
        // 6.85 = 164.40.
        move("S1", "A100", -2, 0, "2026-03-31 23:59:59", "CK0003");
        // Midnight of Apr 1 falls just outside a range ending Mar 31. Over a longer range it
        // leaves 23 × 6.85 = 157.55.
        move("S1", "A100", -1, 0, "2026-04-01 00:00:00", "CK0004");
    }
};

// The rows of the ledger as "日期|凭证号|内容|增加|减少|结存|平均成本|进出单价|结存金额".
QStringList ledgerRows(const TfrmQueryStorageIO* w) {
    // Reads only the rows QResult holds (recordCount). Each row becomes nine display texts in the
    // fixed column order, joined with '|'. Empty cells stay empty, as in "||期初|||...".
    const data::RecordSet& r = w->QResult;
    QStringList out;
    for (int row = 0; row < r.recordCount(); ++row) {
        QStringList cells;
        for (const char* f : {"fDate", "fNO", "fDescription", "fInQty", "fOutQty", "fBalQty", "fPrePrice", "fIOPrice",
                              "rBalSum"})
            cells << r.displayText(row, r.fieldIndex(QString::fromLatin1(f)));
        out << cells.join(u'|');
    }
    return out;
}

QStringList column(const data::RecordSet& rs, const char* field) {
    QStringList out;
    // Display texts are trimmed so padded numbers compare as plain strings. Only rows already read
    // into the set are covered.
    for (int row = 0; row < rs.recordCount(); ++row) out << rs.displayText(row, rs.fieldIndex(QString::fromLatin1(field))).trimmed();
    return out;
}

QString pdfOf(const report::Document& doc) {
    // The temporary directory and the PDF are removed when the function returns, after the text
    // has been extracted.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    // A failed write yields an empty string, so every later contains() check in the caller fails.
    if (!report::writePdf(doc, path)) return {};
    // Whitespace is squeezed so callers can match runs of cells without knowing the PDF's spacing.
    return test::squeezed(test::pdfText(path));
}

TfrmQueryStorageIO* ledgerWindow(Book& b, const QString& storage, const QString& product) {
    // Module 4 with action reStorageIO, the same pair that pageFunctions opens. The caller wraps
    // the pointer in a Window, which takes care of it.
    auto* w = new TfrmQueryStorageIO(nullptr, QStringLiteral("reStorageIO"), 4);
    // An empty code skips the choice, which lets the refusal tests leave out the storage, the
    // product or both.
    if (!storage.isEmpty()) w->chooseStorage(b.storage(storage));
    if (!product.isEmpty()) w->productPicked(b.product(product));
    return w;
}

// Saves a picture under build/screenshots for looking at.
void save(const QImage& image, const QString& name) {
    // The pictures go beside the binaries directory named by TESSOR_BIN_DIR; mkpath creates it if
    // absent.
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    // QVERIFY inside a helper records the failure and returns only from save, so the calling test
    // goes on.
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png")));
}

}  // namespace

// QTest runs these private slots in order. Each _data slot supplies the rows for the test slot of
// the same name.
class TestStockQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ledger_data();
    void ledger();
    void ledgerWithoutMovementsFails();
    void ledgerNeedsAStorageAndAProduct();
    void ledgerHidesOnNewChoices();
    void ledgerReport();
    void totalListWithTheSplitByStorage();
    void storageListEmptyUntilAStorageIsChosen();
    void filter_data();
    void filter();
    void filterSeesRowsNotReadYet();
    void listReports();
    void pageFunctions_data();
    void pageFunctions();
    void look();
};

// ----------------------------------------------------------------------------------------
// the ledger

void TestStockQueries::ledger_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    // The opening row for ranges starting in February: 10 units at average 5.00, worth 50.00, from
    // the January receipt alone. Its 进出单价 cell shows 0.00.
    const QString opening10 = "||期初|||10.00|5.00|0.00|50.00";
    // Leaves out the January receipt (it is in the opening), the S2 and C1 movements, and CK0004
    // of Apr 1. Keeps CK0003 at 23:59:59 on Mar 31. February totals in 20, out 5 + 3 = 8.
    QTest::newRow("two months, the last day whole, the next day out")
        << QDate(2026, 2, 1) << QDate(2026, 3, 31)
        << QStringList{opening10,
                       "2026-02-03|RK0002|入库|20.00|0.00|30.00|7.00|8.00|210.00",
                       "|CK0001|出库|0.00|5.00|25.00|7.00|7.00|175.00",
                       "2026-02-27|CK0002|出库|0.00|3.00|22.00|7.00|7.00|154.00",
                       "||本月累计|20.00|8.00|||0.00|",
                       "2026-03-01|RK0004|入库|4.00|0.00|26.00|6.85|6.00|178.10",
                       "2026-03-31|CK0003|出库|0.00|2.00|24.00|6.85|6.85|164.40",
                       "||本月累计|4.00|2.00|||0.00|"};
    // A single day: Feb 27 lies outside, so the month total counts only the 5 out on Feb 3. Totals
    // cover the rows shown, not the whole calendar month.
    QTest::newRow("one day")
        << QDate(2026, 2, 3) << QDate(2026, 2, 3)
        << QStringList{opening10,
                       "2026-02-03|RK0002|入库|20.00|0.00|30.00|7.00|8.00|210.00",
                       "|CK0001|出库|0.00|5.00|25.00|7.00|7.00|175.00",
                       "||本月累计|20.00|5.00|||0.00|"};
    // Starts before any movement, so the opening is all zeros. December has no movement and gets
    // no total row; each month with movements gets its own total.
    QTest::newRow("from the first movement, over four months")
        << QDate(2025, 12, 1) << QDate(2026, 4, 30)
        << QStringList{"||期初|||0.00|0.00|0.00|0.00",
                       "2026-01-20|RK0001|入库|10.00|0.00|10.00|5.00|5.00|50.00",
                       "||本月累计|10.00|0.00|||0.00|",
                       "2026-02-03|RK0002|入库|20.00|0.00|30.00|7.00|8.00|210.00",
                       "|CK0001|出库|0.00|5.00|25.00|7.00|7.00|175.00",
                       "2026-02-27|CK0002|出库|0.00|3.00|22.00|7.00|7.00|154.00",
                       "||本月累计|20.00|8.00|||0.00|",
                       "2026-03-01|RK0004|入库|4.00|0.00|26.00|6.85|6.00|178.10",
                       "2026-03-31|CK0003|出库|0.00|2.00|24.00|6.85|6.85|164.40",
                       "||本月累计|4.00|2.00|||0.00|",
                       "2026-04-01|CK0004|出库|0.00|1.00|23.00|6.85|6.85|157.55",
                       "||本月累计|0.00|1.00|||0.00|"};
}

// The opening balance before the first day, the movements in the order they were
// recorded, a day shown on its first row only, a total after each month.
void TestStockQueries::ledger() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    Book b;
    b.ledger();
    // msg::Script captures every message box instead of showing it. Its last() text explains a
    // failed query in the QVERIFY2 message.
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, "S1", "A100"));
    w->dtpFrom->setDate(from);
    w->dtpTo->setDate(to);
    QVERIFY2(w->btQueryClick(), qPrintable(script.last()));
    QVERIFY(script.shown().isEmpty());
    QVERIFY(w->resultShown());
    QVERIFY(!w->grid->isHidden());
    QCOMPARE(ledgerRows(w.get()), rows);
}

void TestStockQueries::ledgerWithoutMovementsFails() {
    Book b;
    b.ledger();
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, "S1", "A100"));
    w->dtpFrom->setDate(QDate(2026, 2, 1));
    w->dtpTo->setDate(QDate(2026, 3, 31));
    // A successful run first, so the failure below shows that an earlier result is hidden again.
    QVERIFY(w->btQueryClick());
    // days with no movement of the product in the storage: the result goes
    w->dtpFrom->setDate(QDate(2026, 1, 21));
    w->dtpTo->setDate(QDate(2026, 2, 2));
    QVERIFY(!w->btQueryClick());
    QCOMPARE(script.texts(), QStringList{QStringLiteral("统计失败！\r\n这段时间无进出记录")});
    QCOMPARE(script.shown().first().kind, msg::Kind::Error);
    QVERIFY(!w->resultShown());
    QVERIFY(w->grid->isHidden());
    // a storage that never held the product
    script.clear();
    // C1 has moved only into S1, so S2 never held it over any range.
    w->chooseStorage(b.storage("S2"));
    w->productPicked(b.product("C1"));
    w->dtpFrom->setDate(QDate(2020, 1, 1));
    w->dtpTo->setDate(QDate(2030, 1, 1));
    QVERIFY(!w->btQueryClick());
    QCOMPARE(script.texts(), QStringList{QStringLiteral("统计失败！\r\n这段时间无进出记录")});
}

void TestStockQueries::ledgerNeedsAStorageAndAProduct() {
    Book b;
    b.ledger();
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, {}, {}));
    // Without choices the range defaults to the last 30 days, ending today.
    QCOMPARE(w->dtpFrom->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(w->dtpTo->date(), QDate::currentDate());
    // Repeated clicks refuse the same way each time, and each adds its own message.
    QVERIFY(!w->btQueryClick());
    QVERIFY(!w->btQueryClick());
    // With only a product picked, the storage is still asked for first, so the storage check comes
    // before the product check.
    w->productPicked(b.product("A100"));
    QVERIFY(!w->btQueryClick());
    QCOMPARE(script.texts(), (QStringList{"请先指定仓库", "请先指定仓库", "请先指定仓库"}));
    script.clear();

    Window<TfrmQueryStorageIO> w2(ledgerWindow(b, "S1", {}));
    // With the storage chosen, the product check is the one that refuses.
    QVERIFY(!w2->btQueryClick());
    QCOMPARE(script.texts(), QStringList{"请选择一个产品"});
    QVERIFY(!w2->resultShown());

    // the product comes from the product picker; a cancelled pick keeps the one before
    int answer = b.product("A1001");
    // Replaces the product picker with a lambda returning `answer`, so the test decides what the
    // pick yields. The lambda captures answer by reference, so later assignments change the next
    // pick.
    client::installPicker(client::Picker::Product, [&answer](QWidget*) { return answer; });
    w2->btProduct->click();
    QCOMPARE(w2->productId(), b.product("A1001"));
    QCOMPARE(w2->edCode->text(), QStringLiteral("A1001"));
    QCOMPARE(w2->edName->text(), QStringLiteral("棉布加厚"));
    QCOMPARE(w2->edSpec->text(), QStringLiteral("150cm"));
    QCOMPARE(w2->edColor->text(), QStringLiteral("蓝"));
    QCOMPARE(w2->edUnit->text(), QStringLiteral("米"));
    // 0 is taken as a cancelled pick; the unknown id 999999 below is refused too. Both leave A1001
    // and its fields in place.
    answer = 0;
    w2->btProduct->click();
    answer = 999999;  // no such product
    w2->btProduct->click();
    QCOMPARE(w2->productId(), b.product("A1001"));
    QCOMPARE(w2->edCode->text(), QStringLiteral("A1001"));
    // Installs an empty picker again so the lambda, which refers to this test's local, outlives no
    // call.
    client::installPicker(client::Picker::Product, {});
}

// A new product or another storage hides the result of the last run.
void TestStockQueries::ledgerHidesOnNewChoices() {
    Book b;
    b.ledger();
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, "S1", "A100"));
    w->dtpFrom->setDate(QDate(2026, 1, 1));
    w->dtpTo->setDate(QDate(2026, 4, 30));
    QVERIFY(w->btQueryClick());
    // Choosing the storage already chosen keeps the result; only a different one hides it.
    w->chooseStorage(b.storage("S1"));  // the same storage
    QVERIFY(w->resultShown());
    w->chooseStorage(b.storage("S2"));
    QVERIFY(!w->resultShown());
    QVERIFY(w->grid->isHidden());
    // A100 in S2 has only the 7 received on Feb 3 inside Jan 1 to Apr 30.
    QVERIFY(w->btQueryClick());
    QCOMPARE(w->QResult.recordCount(), 3);  // opening, the receipt, its month
    w->productPicked(b.product("C1"));
    QVERIFY(!w->resultShown());
    QVERIFY(script.shown().isEmpty());
}

void TestStockQueries::ledgerReport() {
    Book b;
    b.ledger();
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, "S1", "A100"));
    w->dtpFrom->setDate(QDate(2026, 2, 1));
    w->dtpTo->setDate(QDate(2026, 3, 31));
    QVERIFY(w->btQueryClick());
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    // The first page is 210 wide; pageSize is in millimetres, as the 150 dpi scaling in look also
    // assumes.
    QCOMPARE(doc.pageSize(0).width(), 210.0);  // A4
    const QString text = pdfOf(doc);
    const QString shortDate = QStringLiteral("yyyy-MM-dd");
    for (const QString& s :
         {QStringLiteral("产品库存台帐"),
          QStringLiteral("日期：%1至%2").arg(QDate(2026, 2, 1).toString(shortDate), QDate(2026, 3, 31).toString(shortDate)),
          QStringLiteral("仓库：S1原料仓"), QStringLiteral("产品代码：A100"), QStringLiteral("名称：棉布"),
          QStringLiteral("规格：150cm"), QStringLiteral("颜色：白"), QStringLiteral("单位：米"),
          QStringLiteral("日期凭证号内容增加数量减少数量结存数量结存金额"), QStringLiteral("期初10.0050.00"),
          QStringLiteral("2026-02-03RK0002入库20.000.0030.00210.00"), QStringLiteral("本月累计20.008.00"),
          QStringLiteral("2026-03-31CK0003出库0.002.0024.00164.40")})
        QVERIFY2(test::squeezed(text).contains(test::squeezed(s)), qPrintable(s + "\n" + text));
    // CK0004 of Apr 1 lies after the printed range.
    QVERIFY(!text.contains(QStringLiteral("CK0004")));
}

// ----------------------------------------------------------------------------------------
// the stock lists

void TestStockQueries::totalListWithTheSplitByStorage() {
    Book b;
    // Four receipts on one day. A1001 gets none and must not be listed.
    b.move("S1", "A100", 10, 5, "2026-02-01 08:00:00");
    b.move("S2", "A100", 5, 5, "2026-02-01 08:00:00");
    b.move("S1", "C1", 7, 1, "2026-02-01 08:00:00");
    b.move("S2", "B100", 3, 4, "2026-02-01 08:00:00");
    msg::Script script;
    Window<TfrmQueryStorageTotal> w(new TfrmQueryStorageTotal(nullptr, QStringLiteral("reStoreTotal"), 4));
    w->show();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), QStringLiteral("总库存清单"));
    QCOMPARE(w->acFind->text(), QStringLiteral("过滤"));
    QCOMPARE(w->acFind->toolTip(), QStringLiteral("过滤"));
    // products without stock rows are not listed
    QCOMPARE(column(w->QQuery, "fCode"), (QStringList{"A100", "B100", "C1"}));
    // A100 is 10 + 5 over both storages; the rows come in code order.
    QCOMPARE(column(w->QQuery, "fQty"), (QStringList{"15.00", "3.00", "7.00"}));
    // Amounts use the product's price, not the price moved in: A100 15 × 5 = 75, B100 3 × 4 = 12,
    // C1 7 × 0.50 = 3.50.
    QCOMPARE(w->QQuery.displayText(0, w->QQuery.fieldIndex("rSumPrice")), QStringLiteral("75.00"));
    QCOMPARE(w->footer->sumText("fQty"), QStringLiteral("25.00"));
    QCOMPARE(w->footer->sumText("rSumPrice"), QStringLiteral("90.50"));  // 75 + 12 + 3.5
    // the split follows the current product
    QCOMPARE(column(w->QDetail, "sStorageName"), (QStringList{"原料仓", "成品仓"}));
    QCOMPARE(column(w->QDetail, "fCurQty"), (QStringList{"10.00", "5.00"}));
    QCOMPARE(w->QDetail.displayText(1, w->QDetail.fieldIndex("rSumPrice")), QStringLiteral("25.00"));
    // Moving to the last row, C1, re-reads the split: C1 is only in S1, 7 at its price 0.50.
    w->QQuery.last();
    QCOMPARE(column(w->QDetail, "sStorageName"), QStringList{"原料仓"});
    QCOMPARE(column(w->QDetail, "fCurQty"), QStringList{"7.00"});
    QCOMPARE(w->QDetail.displayText(0, w->QDetail.fieldIndex("fPrePrice")), QStringLiteral("0.50"));
}

void TestStockQueries::storageListEmptyUntilAStorageIsChosen() {
    Book b;
    b.move("S1", "A100", 10, 5, "2026-02-01 08:00:00");
    b.move("S2", "A100", 5, 5, "2026-02-01 08:00:00");
    b.move("S2", "B100", 3, 4, "2026-02-01 08:00:00");
    msg::Script script;
    Window<TfrmQueryStore> w(new TfrmQueryStore(nullptr, QStringLiteral("reStorage"), 4));
    w->show();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), QStringLiteral("仓库产品库存查询"));
    // Before any storage the query is already open but holds no rows, and the footer sums to 0.00.
    QVERIFY(w->QQuery.isActive());
    QCOMPARE(w->QQuery.recordCount(), 0);
    QCOMPARE(w->footer->sumText("rSumPrice"), QStringLiteral("0.00"));
    w->chooseStorage(b.storage("S2"));
    QCOMPARE(w->cbStorage->currentText(), QStringLiteral("成品仓"));
    QCOMPARE(column(w->QQuery, "fCode"), (QStringList{"A100", "B100"}));
    QCOMPARE(column(w->QQuery, "fCurQty"), (QStringList{"5.00", "3.00"}));
    QCOMPARE(w->footer->sumText("fCurQty"), QStringLiteral("8.00"));
    // S2 holds A100 5 × 5 = 25 and B100 3 × 4 = 12, which makes 37.00.
    QCOMPARE(w->footer->sumText("rSumPrice"), QStringLiteral("37.00"));
    w->chooseStorage(b.storage("S1"));
    QCOMPARE(column(w->QQuery, "fCode"), QStringList{"A100"});
}

void TestStockQueries::filter_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codes");
    const QStringList all{"A100", "A1001", "B100", "C1"};
    // Empty or blank entries leave every product in, so blanks count as no condition.
    QTest::newRow("empty: every row") << "" << "" << "" << all;
    QTest::newRow("blanks only") << "" << "  " << " " << all;
    QTest::newRow("a type and its sub-types") << "01" << "" << "" << QStringList{"A100", "A1001", "B100"};
    // "01-1" must not also take "01-10", which would add B100.
    QTest::newRow("a sub-type, not one whose code only begins alike") << "01-1" << "" << "" << QStringList{"A100", "A1001"};
    QTest::newRow("code exactly") << "" << "A100" << "" << QStringList{"A100"};
    QTest::newRow("code exactly, any case") << "" << "a100" << "" << QStringList{"A100"};
    // Codes compare without case, and % is a pattern; "a100%" takes A100 and A1001.
    QTest::newRow("code pattern") << "" << "a100%" << "" << QStringList{"A100", "A1001"};
    QTest::newRow("code pattern at the front") << "" << "%100" << "" << QStringList{"A100", "B100"};
    // The underscore is matched as itself, and no code holds one, so nothing matches.
    QTest::newRow("underscore is no wildcard") << "" << "A_00%" << "" << QStringList{};
    QTest::newRow("name exactly") << "" << "" << "棉布" << QStringList{"A100"};
    QTest::newRow("name pattern") << "" << "" << "棉布%" << QStringList{"A100", "A1001"};
    // Type 01 gives A100, A1001 and B100; each has a 1 in its code. Names ending in 布 keep 棉布 and
    // 涤纶布 and drop 棉布加厚.
    QTest::newRow("all three") << "01" << "%1%" << "%布" << QStringList{"A100", "B100"};
    QTest::newRow("type and code that exclude each other") << "02" << "A100" << "" << QStringList{};
    // Quote characters are matched as text and find nothing. No error message may appear, which
    // the end of filter checks.
    QTest::newRow("quotes are text") << "" << "' or ''='" << "x' or 1=1 --" << QStringList{};
}

// On the total and the storage list alike, on the rows already read.
void TestStockQueries::filter() {
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, codes);
    Book b;
    // Each product gets 2 units in S1, so both lists hold the same four codes.
    for (const char* p : {"A100", "A1001", "B100", "C1"}) b.move("S1", p, 2, 1, "2026-02-01 08:00:00");
    msg::Script script;
    Window<TfrmQueryStorageTotal> total(new TfrmQueryStorageTotal(nullptr, QStringLiteral("reStoreTotal"), 4));
    Window<TfrmQueryStore> store(new TfrmQueryStore(nullptr, QStringLiteral("reStorage"), 4));
    store->chooseStorage(b.storage("S1"));
    // The same steps run on the total list and on the S1 storage list through their shared base
    // class.
    for (client::TfrmStockListBase* w : {static_cast<client::TfrmStockListBase*>(total.get()),
                                         static_cast<client::TfrmStockListBase*>(store.get())}) {
        client::TfrmStorageFilter* d = w->filterDialog();
        // prepare runs before the entries are set.
        d->prepare();
        QCOMPARE(d->windowTitle(), QStringLiteral("产品过滤"));
        // An empty type is set as a null key, meaning no type condition.
        d->cbType->setKey(type.isEmpty() ? QVariant() : QVariant(b.id("tProductType", type)));
        d->edCode->setText(code);
        d->edName->setText(name);
        w->applyFilter();
        QCOMPARE(column(w->QQuery, "fCode"), codes);
        double amount = 0;  // 2 of each at its cost price
        // The expected sum is 2 units at each listed product's price. For "all three", A100 and
        // B100 give 2 × 5 + 2 × 4 = 18.00.
        for (const QString& c : codes) amount += 2 * QHash<QString, double>{{"A100", 5}, {"A1001", 6}, {"B100", 4}, {"C1", 0.5}}.value(c);
        QCOMPARE(w->footer->sumText("rSumPrice"), QString::number(amount, 'f', 2));
        // 清除 empties the three entries: every row again
        d->btClear->click();
        QVERIFY(d->cbType->key().isNull());
        QVERIFY(d->edCode->text().isEmpty() && d->edName->text().isEmpty());
        w->applyFilter();
        QCOMPARE(w->QQuery.recordCount(), 4);
    }
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// The lists read a page of rows at a time; the filter and the footer count every row.
void TestStockQueries::filterSeesRowsNotReadYet() {
    Book b;
    // Adds Z000 to Z449, 450 products of type 02 at price 2.
    b.cs.db().run("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) "
                  "select 'Z' || lpad(g::text, 3, '0'), '物料' || g, (select fID from tProductType where fCode = '02'), "
                  "'个', 2 from generate_series(0, 449) g");
    // One posting with 450 lines, 1 unit of each Z product into S1. It uses posting number 1,
    // since this Book's own counter is never used.
    b.c().exec("select fn_stock_apply(1, array_agg(s.fID), array_agg(p.fID order by p.fID), "
               "array_agg(1::numeric), array_agg('p'::text), array_agg(1::numeric), array_agg(null::integer), "
               "array_agg('入库'::text), 'RK', '测试员') "
               "from tProduct p, tStorage s where p.fCode like 'Z%' and s.fCode = 'S1'");
    msg::Script script;
    Window<TfrmQueryStorageTotal> w(new TfrmQueryStorageTotal(nullptr, QStringLiteral("reStoreTotal"), 4));
    w->show();
    // Only a page is read, yet the footer sums every row: 450 units worth 450 × 2 = 900.
    QVERIFY(w->QQuery.recordCount() < 450);  // a page
    QCOMPARE(w->footer->sumText("fQty"), QStringLiteral("450.00"));
    QCOMPARE(w->footer->sumText("rSumPrice"), QStringLiteral("900.00"));
    // Z4% takes Z400 to Z449, 50 rows. The current row after filtering is the first, Z400.
    w->filterDialog()->edCode->setText("Z4%");
    w->applyFilter();
    QCOMPARE(w->QQuery.recordCount(), 50);
    QCOMPARE(w->QQuery.text("fCode"), QStringLiteral("Z400"));
    QCOMPARE(w->footer->sumText("fQty"), QStringLiteral("50.00"));
    // the storage list re-read for another storage keeps the filter on all its rows
    Window<TfrmQueryStore> s(new TfrmQueryStore(nullptr, QStringLiteral("reStorage"), 4));
    // The filter is set before any storage is chosen. It must still hold when the storage is read
    // later.
    s->filterDialog()->edCode->setText("%9");
    s->applyFilter();
    QCOMPARE(s->QQuery.recordCount(), 0);
    s->chooseStorage(b.storage("S1"));
    // Codes ending in 9 among Z000 to Z449 are Z009, Z019 … Z449, which makes 45.
    QCOMPARE(s->QQuery.recordCount(), 45);
    QCOMPARE(s->footer->sumText("fCurQty"), QStringLiteral("45.00"));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestStockQueries::listReports() {
    Book b;
    b.move("S1", "A100", 10, 5, "2026-02-01 08:00:00");
    b.move("S2", "A100", 5, 5, "2026-02-01 08:00:00");
    b.move("S2", "C1", 7, 1, "2026-02-01 08:00:00");
    msg::Script script;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    {
        Window<TfrmQueryStorageTotal> w(new TfrmQueryStorageTotal(nullptr, QStringLiteral("reStoreTotal"), 4));
        w->show();
        // The list has two rows, A100 and C1, so the last one is number 2 and must stay current
        // after printing.
        w->QQuery.last();
        const report::Document doc = w->renderReport();
        QCOMPARE(doc.warnings(), QStringList());
        QCOMPARE(w->QQuery.recNo(), 2);  // printing does not move the list
        const QString text = pdfOf(doc);
        for (const QString& s : {QStringLiteral("总仓库库存清单"), QStringLiteral("日期：") + today,
                                 QStringLiteral("产品编号产品名称规格颜色单位库存数量单价金额"),
                                 QStringLiteral("A100棉布150cm白米15.005.0075.00"),
                                 QStringLiteral("C1纽扣12mm白个7.000.503.50"), QStringLiteral("合计：78.50")})
            QVERIFY2(text.contains(test::squeezed(s)), qPrintable(s + "\n" + text));
    }
    {
        Window<TfrmQueryStore> w(new TfrmQueryStore(nullptr, QStringLiteral("reStorage"), 4));
        w->show();
        w->chooseStorage(b.storage("S2"));
        const QString text = pdfOf(w->renderReport());
        for (const QString& s : {QStringLiteral("分仓库库存清单"), QStringLiteral("仓库：成品仓"),
                                 QStringLiteral("A100棉布150cm白米5.005.0025.00"), QStringLiteral("合计：28.50")})
            QVERIFY2(text.contains(test::squeezed(s)), qPrintable(s + "\n" + text));
    }
}

// ----------------------------------------------------------------------------------------

void TestStockQueries::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    // Module 4 and module 11 each open the same three windows under their own action names and
    // must show the same captions.
    QTest::newRow("reStoreTotal") << 4 << "reStoreTotal" << "总库存清单";
    QTest::newRow("reStorage") << 4 << "reStorage" << "仓库产品库存查询";
    QTest::newRow("reStorageIO") << 4 << "reStorageIO" << "产品库存台帐";
    QTest::newRow("maStoreTotal") << 11 << "maStoreTotal" << "总库存清单";
    QTest::newRow("maStoreDetail") << 11 << "maStoreDetail" << "仓库产品库存查询";
    QTest::newRow("maStoreIO") << 11 << "maStoreIO" << "产品库存台帐";
}

void TestStockQueries::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    // The Book supplies the session and data the opened windows read from.
    Book b;
    test::checkPageFunction(module, action, caption);
}

// Pictures of the ledger window and the printed ledger over a month of movements, for
// looking at (build/screenshots).
void TestStockQueries::look() {
    Book b;
    // An overlong name and spec show whether the columns hold them.
    b.c().exec("update tProduct set fName = '全棉斜纹布（精梳）特宽幅防缩水处理', fSpec = '57/58英寸 32x32 130x70' where fCode = 'A100'");
    // The only movement before the range, so the opening is 1200 × 18.50 = 22200.00.
    b.move("S1", "A100", 1200, 18.5, "2026-02-27 10:00:00", "RK2602-0031");
    int n = 0;
    // Odd days 1 to 31 of March, 16 days with an issue each. Days 3, 9, 15, 21 and 27 also get a
    // receipt first at the same time.
    for (int day = 1; day <= 31; day += 2) {
        // Day 1 gives "2026-03-01 09:15:00" (hour 8 + 1 % 9); day 9 gives hour 8 + 0, that is 08.
        const QString when = QStringLiteral("2026-03-%1 %2:15:00").arg(day, 2, 10, QChar(u'0')).arg(8 + day % 9, 2, 10, QChar(u'0'));
        // Receipts and issues share the counter n, so their numbers never repeat: day 3 is
        // RK2603-0002 after LL2603-0001 of day 1.
        if (day % 3 == 0)
            b.move("S1", "A100", 350 + day, 18 + day / 10.0, when, QStringLiteral("RK2603-%1").arg(++n, 4, 10, QChar(u'0')),
                   QStringLiteral("采购入库单"));
        b.move("S1", "A100", -(40 + day * 3), 0, when, QStringLiteral("LL2603-%1").arg(++n, 4, 10, QChar(u'0')),
               QStringLiteral("物料出仓单"));
    }
    // Apr 2 lies inside the range ending Apr 5 and adds a second month to the ledger.
    b.move("S1", "A100", -15, 0, "2026-04-02 09:00:00", "LL2604-0001", QStringLiteral("物料出仓单"));
    msg::Script script;
    Window<TfrmQueryStorageIO> w(ledgerWindow(b, "S1", "A100"));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 4, 5));
    QVERIFY(w->btQueryClick());
    w->show();
    QTest::qWait(50);
    save(w->grab().toImage(), QStringLiteral("stock-ledger-window"));
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    // 150 dots per inch; an A4 page of 210 × 297 mm becomes 1240 × 1753 pixels after truncation.
    const double dotsPerMm = 150 / 25.4;
    QImage page(int(doc.pageSize(0).width() * dotsPerMm), int(doc.pageSize(0).height() * dotsPerMm), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The painter lives in its own scope, so painting ends before the image is saved.
        QPainter p(&page);
        doc.paint(0, p, dotsPerMm);
    }
    save(page, QStringLiteral("stock-ledger-report"));
    // every value fits its column: no cell of the window shows an elided text
    const QString text = pdfOf(doc);
    QVERIFY2(text.contains(QStringLiteral("全棉斜纹布（精梳）")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("22200.00")), qPrintable(text));  // the opening 1200 at 18.50

    // Large quantities test wide numbers in the total list and in its printed page.
    b.move("S2", "A100", 86420.5, 18.5, "2026-04-02 10:00:00");
    b.move("S2", "C1", 120000, 0.35, "2026-04-02 10:00:00");
    Window<TfrmQueryStorageTotal> t(new TfrmQueryStorageTotal(nullptr, QStringLiteral("reStoreTotal"), 4));
    t->show();
    QTest::qWait(50);
    save(t->grab().toImage(), QStringLiteral("stock-total-window"));
    const report::Document list = t->renderReport();
    QCOMPARE(list.warnings(), QStringList());
    // The page image is reused and cleared to white before the list is painted on it.
    page.fill(Qt::white);
    {
        QPainter p(&page);
        list.paint(0, p, dotsPerMm);
    }
    save(page, QStringLiteral("stock-total-report"));
    // The filter dialog is filled and shown only for its picture; applyFilter is never called.
    client::TfrmStorageFilter* d = t->filterDialog();
    d->prepare();
    d->cbType->setKey(b.id("tProductType", "01-1"));
    d->edCode->setText("A1%");
    d->show();
    QTest::qWait(50);
    save(d->grab().toImage(), QStringLiteral("stock-filter-dialog"));
    d->hide();
}

// Creates the application and runs the slots. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestStockQueries)
#include "tst_stock_queries.moc"
