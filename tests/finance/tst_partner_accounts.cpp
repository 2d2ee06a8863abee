// Partner accounts: the statements of a customer and of a provider (the balance before
// the first day, the movements in ledger order with a day shown once, the total of each
// month, whole days, the failures), their printed forms; the opening-balance windows
// (edited in place and posted, read-only once the book is in effect, a refused post);
// the balance lists with their footers and printed total; the page functions.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "client/finance/tfrmaccountpartner.h"
#include "client/finance/tfrminitaccount.h"
#include "client/finance/tfrmpartneraccountio.h"
#include "client/frameworks/gridexport.h"
#include "client/frameworks/pickers.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using client::PartnerKind;
using client::TfrmAccountPartner;
using client::TfrmInitAccount;
using client::TfrmPartnerAccountIO;

// Lets PartnerKind serve as a QTest data column, as addKinds and the _data functions use it.
Q_DECLARE_METATYPE(tessor::client::PartnerKind)

namespace {

using test::Window;

// Two customers and two providers. C002 and P002 start at zero, C001 has an opening receivable of
// 100 with a deposit of 20, and P001 has a payable of 300 with 50. Every provider takes the single
// provider type's fID through the cross join.
const char* const kBook = R"(
insert into tCustomer (fCode, fName, fOriginSum, fRemain) values ('C002', '新潮制衣', 0, 0), ('C001', '华美服饰', 100, 20);
insert into tPType (fCode, fName) values ('01', '面料商');
insert into tProvider (fCode, fName, fTypeID, fOriginSum, fRemain)
  select v.c, v.n, t.fID, v.o, v.r from tPType t, (values ('P002', '恒丰辅料', 0, 0), ('P001', '宏达纺织', 300, 50)) v(c, n, o, r);
)";

// Per-test fixture: a fresh client session seeded with kBook, plus a counter that gives each
// posting its own bill number.
struct Book {
    test::ClientSession cs;
    // Raised by move before each posting, so the first bill number is 1.
    int bill = 0;
    Book() {
        cs.db().run(QString::fromUtf8(kBook));
        // movements are dated as the test says: the ledgers are appended to as the owner
        // through the posting's own function, then dated
        for (const char* t : {"tCustomerAccountIO", "tProviderAccountIO"})
            c().exec(QStringLiteral("alter table %1 disable trigger tr_accountio_append_only").arg(QLatin1String(t)));
    }
    Connection& c() { return cs.account(); }
    // Table names cannot be bound parameters, so the kind chooses the table spliced in by arg
    // while the code stays bound.
    int partner(PartnerKind kind, const QString& code) {
        return c().scalar(QStringLiteral("select fID from %1 where fCode = :c")
                              .arg(kind == PartnerKind::Customer ? "tCustomer" : "tProvider"),
                          {{"c", code}})
            .toInt();
    }
    int customer(const QString& code) { return partner(PartnerKind::Customer, code); }
    int provider(const QString& code) { return partner(PartnerKind::Provider, code); }

    // One movement: the receivable (payable) up by `inc` and down by `dec`, the deposit by `remain`.
    void move(PartnerKind kind, const QString& code, const QString& when, const QString& no, const QString& text,
              double inc, double dec, double remain = 0) {
        const bool customer = kind == PartnerKind::Customer;
        // Each movement gets its own posting row, and ++bill keeps fBillID distinct across calls.
        const int post = c().scalar("insert into tAccountPost (fBillType, fMaster, fBillID, fDate) "
                                    "values (0, 'test', :n, now()) returning fID",
                                    {{"n", ++bill}})
                             .toInt();
        // Applies the movement on side C or P for the partner's ID, with the three amounts passed
        // as doubles and cast to numeric in the statement.
        c().exec("select fn_account_apply(:post, :side, :p, 0, :no, :d, :inc::numeric, :dec::numeric, :rem::numeric)",
                 {{"post", post},
                  {"side", customer ? "C" : "P"},
                  {"p", partner(kind, code)},
                  {"no", no},
                  {"d", text},
                  {"inc", inc},
                  {"dec", dec},
                  {"rem", remain}});
        const QString io = customer ? QStringLiteral("tCustomerAccountIO") : QStringLiteral("tProviderAccountIO");
        // Redates only the newest row of that ledger, so this relies on fn_account_apply having
        // just appended the movement with the highest fID.
        c().exec(QStringLiteral("update %1 set fDate = :w where fID = (select max(fID) from %1)").arg(io), {{"w", when}});
    }

    // C001 over three months (three movements on one day, one at the last second of
    // March), and a movement of C002 between them.
    void customerLedger() {
        // C001 goes from 100 to 150 on Feb 20, then to 180 and 100 on Mar 5, where its deposit
        // also rises from 20 to 30. It reaches 140 on Mar 31 and 125 on Apr 1, leaving 95 net of
        // the deposit. C002's 999 on Mar 10 must never show in C001's statement.
        const auto C = PartnerKind::Customer;
        move(C, "C001", "2026-02-20 10:00:00", "XS0001", "销售出仓单", 50, 0);
        move(C, "C001", "2026-03-05 09:00:00", "XS0002", "销售出仓单", 30, 0);
        move(C, "C001", "2026-03-05 11:00:00", "SK0001", "收款单", 0, 80);
        move(C, "C001", "2026-03-05 15:00:00", "YS0001", "预收款", 0, 0, 10);
        move(C, "C002", "2026-03-10 08:00:00", "XS0009", "销售出仓单", 999, 0);
        move(C, "C001", "2026-03-31 23:59:59", "XS0003", "销售出仓单", 40, 0);
        move(C, "C001", "2026-04-01 00:00:00", "TH0001", "销售退货单", 0, 15);
    }
    void providerLedger() {
        // P001 goes from 300 to 420 and then 220 on Mar 2, and its deposit goes from 50 to 85 on
        // Mar 20, leaving 135 payable net of the deposit.
        const auto P = PartnerKind::Provider;
        move(P, "P001", "2026-03-02 09:00:00", "CG0001", "采购入库单", 120, 0);
        move(P, "P001", "2026-03-02 16:30:00", "FK0001", "付款单", 0, 200);
        move(P, "P001", "2026-03-20 10:00:00", "YF0001", "预付款", 0, 0, 35);
    }
};

TfrmPartnerAccountIO* statementWindow(Book& b, PartnerKind kind, const QString& code = {}) {
    // The cast gives both arms of the conditional one type; both statement windows use module 9,
    // as in pageFunctions_data.
    TfrmPartnerAccountIO* w = kind == PartnerKind::Customer
                                  ? static_cast<TfrmPartnerAccountIO*>(new client::TfrmCustomerAccountIO(nullptr, "reCustomerIO", 9))
                                  : new client::TfrmProviderAccountIO(nullptr, "reProviderIO", 9);
    // Picks the partner by ID directly, without the picker dialog; with no code the window starts
    // without a partner.
    if (!code.isEmpty()) w->partnerPicked(b.partner(kind, code));
    return w;
}

// The statement as "日期|凭证号|描述|增加|减少|余额|定金|余额差".
QStringList statementRows(const TfrmPartnerAccountIO* w) {
    // Reads the result record set, not the grid, and uses displayText, so amounts come out with
    // two decimals and nulls as empty text.
    const data::RecordSet& r = w->QResult;
    QStringList out;
    for (int row = 0; row < r.recordCount(); ++row) {
        QStringList cells;
        for (const char* f : {"fDate", "fOrderNO", "fDescription", "fIncPrice", "fDecPrice", "fPaySum", "fRemain", "fSum"})
            cells << r.displayText(row, r.fieldIndex(QString::fromLatin1(f)));
        out << cells.join(u'|');
    }
    return out;
}

QStringList gridTexts(const ui::DataGrid* grid, int row) {
    QStringList out;
    const ui::RecordSetModel* m = grid->gridModel();
    // Covers every model column, whether or not the view shows it.
    for (int c = 0; c < m->columnCount(); ++c) out << m->data(m->index(row, c), Qt::DisplayRole).toString();
    return out;
}

QStringList gridHeads(const ui::DataGrid* grid) {
    QStringList out;
    const ui::RecordSetModel* m = grid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

QString pdfOf(const report::Document& doc) {
    QTemporaryDir dir;
    // The directory and the PDF in it are removed when dir goes out of scope at return.
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    // A failed write returns empty text, so each contains check that follows fails.
    if (!report::writePdf(doc, path)) return {};
    return test::squeezed(test::pdfText(path));
}

// Pictures under build/screenshots for looking at.
void save(const QImage& image, const QString& name) {
    // The folder sits beside the binary folder named by TESSOR_BIN_DIR and is made if it is
    // missing.
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    // QVERIFY in a void helper only leaves this function, but QTest still records the failure for
    // the running test.
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png")));
}

QImage firstPage(const report::Document& doc) {
    // 150 dots per inch divided by 25.4 mm per inch gives about 5.906 dots per mm, so a page 210
    // mm wide becomes an image 1240 pixels wide.
    const double dotsPerMm = 150 / 25.4;
    QImage page(int(doc.pageSize(0).width() * dotsPerMm), int(doc.pageSize(0).height() * dotsPerMm), QImage::Format_RGB32);
    // An RGB32 image starts with undefined pixels, so white is filled in before painting.
    page.fill(Qt::white);
    QPainter p(&page);
    doc.paint(0, p, dotsPerMm);
    return page;
}

TfrmInitAccount* openingWindow(PartnerKind kind) {
    // The opening windows use module 1 and the balance windows module 9, matching their rows in
    // pageFunctions_data.
    if (kind == PartnerKind::Customer) return new client::TfrmInitAccountC(nullptr, "initAccountC", 1);
    return new client::TfrmInitAccountP(nullptr, "initAccountP", 1);
}

TfrmAccountPartner* balanceWindow(PartnerKind kind) {
    if (kind == PartnerKind::Customer) return new client::TfrmAccountCustomer(nullptr, "reCustomerAccount", 9);
    return new client::TfrmAccountProvider(nullptr, "reProviderAccount", 9);
}

// Shared data rows for the tests that run once for each partner kind.
void addKinds() {
    QTest::addColumn<PartnerKind>("kind");
    QTest::newRow("customer") << PartnerKind::Customer;
    QTest::newRow("provider") << PartnerKind::Provider;
}

}  // namespace

class TestPartnerAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statement_data();
    void statement();
    void providerStatement();
    void statementOfRealBills();
    void statementWithoutMovementsFails();
    void statementNeedsAPartner_data();
    void statementNeedsAPartner();
    void choosingThePartner();
    void printedStatement_data();
    void printedStatement();
    void openingBalances_data();
    void openingBalances();
    void openingReadOnlyInEffect_data();
    void openingReadOnlyInEffect();
    void openingPostRefused_data();
    void openingPostRefused();
    void balanceList_data();
    void balanceList();
    void pageFunctions_data();
    void pageFunctions();
    void look();
};

// ----------------------------------------------------------------------------------------
// statements

void TestPartnerAccounts::statement_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    // The opening row is C001 after Feb 20: 150 receivable, 20 deposit, 130 net. Of the three Mar
    // 5 movements only the first shows the day. The deposit row raises 可用定金 to 30 and lowers the
    // net to 70, and the month total sums 30 + 40 increases against 80 decreases.
    const QStringList march{"||期初|||150.00|20.00|130.00",
                            "2026-03-05|XS0002|销售出仓单|30.00|0.00|180.00|20.00|160.00",
                            "|SK0001|收款单|0.00|80.00|100.00|20.00|80.00",
                            "|YS0001|预收款|0.00|0.00|100.00|30.00|70.00",
                            "2026-03-31|XS0003|销售出仓单|40.00|0.00|140.00|30.00|110.00",
                            "||本月累计|70.00|80.00|||"};
    // April adds the return of 15, taking 140 to 125 and the net to 95, under a month total of its
    // own.
    QTest::newRow("March and April") << QDate(2026, 3, 1) << QDate(2026, 4, 30)
                                     << march + QStringList{"2026-04-01|TH0001|销售退货单|0.00|15.00|125.00|30.00|95.00",
                                                            "||本月累计|0.00|15.00|||"};
    // Starting on Mar 5 gives the same rows as Mar 1, since nothing moved in between. The movement
    // at 23:59:59 on Mar 31 is kept, so the to-date covers its whole day.
    QTest::newRow("one month, to the last second of the to-date") << QDate(2026, 3, 5) << QDate(2026, 3, 31) << march;
    // Before any movement, the opening row is the book's own opening of 100, 20 and 80.
    QTest::newRow("from before the first movement: the opening columns")
        << QDate(2026, 1, 1) << QDate(2026, 2, 28)
        << QStringList{"||期初|||100.00|20.00|80.00", "2026-02-20|XS0001|销售出仓单|50.00|0.00|150.00|20.00|130.00",
                       "||本月累计|50.00|0.00|||"};
    // A from-date of Apr 1 includes the movement at 00:00:00 and opens at 140, 30 and 110.
    QTest::newRow("one day, its first second")
        << QDate(2026, 4, 1) << QDate(2026, 4, 1)
        << QStringList{"||期初|||140.00|30.00|110.00", "2026-04-01|TH0001|销售退货单|0.00|15.00|125.00|30.00|95.00",
                       "||本月累计|0.00|15.00|||"};
}

void TestPartnerAccounts::statement() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    Book b;
    b.customerLedger();
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Customer, "C001"));
    w->dtpFrom->setDate(from);
    w->dtpTo->setDate(to);
    // On failure QVERIFY2 prints the text of the last message box.
    QVERIFY2(w->btQueryClick(), qPrintable(script.last()));
    QVERIFY(script.shown().isEmpty());
    QVERIFY(w->resultShown());
    QVERIFY(!w->grid->isHidden());
    QCOMPARE(statementRows(w.get()), rows);
    // the grid's columns as labelled for customers
    QCOMPARE(gridHeads(w->grid),
             (QStringList{"日期", "凭证号", "描述", "增加", "减少", "剩余应收", "可用定金", "应收余额"}));
}

void TestPartnerAccounts::providerStatement() {
    Book b;
    b.providerLedger();
    // Both ledgers share the month of March, so any leak of customer rows would change the
    // provider statement.
    b.customerLedger();  // a customer's movements are not a provider's
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Provider, "P001"));
    QCOMPARE(w->windowTitle(), QStringLiteral("供应商往来帐"));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 3, 31));
    QVERIFY2(w->btQueryClick(), qPrintable(script.last()));
    // Opens at 300, 50 and 250. Both Mar 2 movements sit under one dated row, and the Mar 20
    // deposit raises 50 to 85 while leaving 增加 and 减少 at 0.00.
    QCOMPARE(statementRows(w.get()), (QStringList{"||期初|||300.00|50.00|250.00",
                                                  "2026-03-02|CG0001|采购入库单|120.00|0.00|420.00|50.00|370.00",
                                                  "|FK0001|付款单|0.00|200.00|220.00|50.00|170.00",
                                                  "2026-03-20|YF0001|预付款|0.00|0.00|220.00|85.00|135.00",
                                                  "||本月累计|120.00|200.00|||"}));
    // The provider grid carries its own labels for the three balance columns.
    QCOMPARE(gridHeads(w->grid),
             (QStringList{"日期", "凭证号", "描述", "增加", "减少", "应付款", "可用订金", "应付余额"}));
}

// The ledger as real bills write it: a direct delivery confirmed, then taken back.
void TestPartnerAccounts::statementOfRealBills() {
    Book b;
    Connection& c = b.c();
    // A product, a storehouse and a submitted stock-in of 10 at 3 are set up before the sale.
    b.cs.db().run(QString::fromUtf8(R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) select 'P1', '衬衫', fID, '件', 3 from tProductType;
insert into tStorage (fCode, fName) values ('S1', '成品仓');
insert into tMaterielIn (fID, fNO, fInDepot, fMaker) select 1, 'RK1', fID, '制单' from tStorage;
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 1, fID, 10, 3 from tProduct;
update tMaterielIn set fSubmitFlag = 1, fSubmitUser = '审核', fSubmitDate = current_date;
)"));
    const int id = c.scalar("select innumber from pGetInNumber(2)").toInt();
    // The bill number is trimmed here because the statement rows are then matched against it as a
    // prefix.
    const QString no = c.scalar("select outnumber from pGetOutNumber(2)").toString().trimmed();
    // The sale to C001 is written through vCustomerOut, with one line of 4 at 5, making 20.
    c.exec("insert into vCustomerOut (fID, fNO, fMaker, fOutDepot, fCustomerID, fOutType) "
           "values (:id, :no, '制单', (select fID from tStorage), :c, '1')",
           {{"id", id}, {"no", no}, {"c", b.customer("C001")}});
    c.exec("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice) values (:id, (select fID from tProduct), 4, 5)",
           {{"id", id}});
    // Submits the sale and then takes the submission back, which the statement shows as +20
    // followed by -20, the second marked (弃审).
    for (int flag : {1, 0})
        c.exec("update tSellOut set fSubmitFlag = :f, fSubmitDate = current_date, fSubmitUser = '审核' where fID = :id",
               {{"f", flag}, {"id", id}});
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Customer, "C001"));
    // These postings keep today's date because the test does not redate them, so the period is
    // today only.
    w->dtpFrom->setDate(QDate::currentDate());
    w->dtpTo->setDate(QDate::currentDate());
    QVERIFY2(w->btQueryClick(), qPrintable(script.last()));
    const QStringList rows = statementRows(w.get());
    QCOMPARE(rows.size(), 4);
    // C001 still opens at 100, 20 and 80; the sale lifts it to 120 (net 100), and the reversal
    // brings it back to 100 (net 80).
    QCOMPARE(rows[0], QStringLiteral("||期初|||100.00|20.00|80.00"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY2(rows[1].startsWith(today + u'|' + no + u'|') && rows[1].endsWith("|20.00|0.00|120.00|20.00|100.00"),
             qPrintable(rows[1]));
    QVERIFY2(rows[2].startsWith(u'|' + no + u'|') && rows[2].endsWith("(弃审)|0.00|20.00|100.00|20.00|80.00"),
             qPrintable(rows[2]));
    QCOMPARE(rows[3], QStringLiteral("||本月累计|20.00|20.00|||"));

    // 导出 writes the rows the grid shows under its heads
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    // The chooser captures path by reference and is removed right after the click, while path is
    // still alive.
    client::setExportPathChooser([&](QWidget*, const QString&) { return path; });
    w->btExport->click();
    client::setExportPathChooser({});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Drops the byte order mark and splits on CR LF, so the five lines are the head and the four
    // statement rows.
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("日期,")), qPrintable(lines[0]));
    // The opening row is written with empty date, number and amount fields and unformatted
    // numbers, unlike the 100.00 the grid shows.
    QCOMPARE(lines[1], QStringLiteral(",,期初,,,100,20,80"));
}

// No movement in the period: the failure, no rows (the opening row neither); a grid
// already showing a statement stays on the emptied rows.
void TestPartnerAccounts::statementWithoutMovementsFails() {
    Book b;
    b.customerLedger();
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Customer, "C001"));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 3, 31));
    // Fills the grid first, so the later failure is seen to empty a grid that is already shown.
    QVERIFY(w->btQueryClick());
    w->dtpFrom->setDate(QDate(2026, 3, 6));
    w->dtpTo->setDate(QDate(2026, 3, 30));  // C002 moved on the 10th
    // Only C002 moved between Mar 6 and Mar 30, so the query for C001 fails.
    QVERIFY(!w->btQueryClick());
    // Exactly one error box, its two lines joined by CR LF.
    QCOMPARE(script.texts(), QStringList{QStringLiteral("统计失败！\r\n这段时间无往来记录")});
    QCOMPARE(script.shown().first().kind, msg::Kind::Error);
    QCOMPARE(w->QResult.recordCount(), 0);
    QVERIFY(!w->grid->isHidden());
    QCOMPARE(w->grid->gridModel()->rowCount(), 0);

    // a partner without any movement, its grid emptied by choosing it
    script.clear();
    w->partnerPicked(b.customer("C002"));
    w->partnerPicked(b.provider("P001"));  // the same ID space does not matter: a customer window
    // Ends on C002; choosing a partner hides the grid before the failing April query.
    w->partnerPicked(b.customer("C002"));
    w->dtpFrom->setDate(QDate(2026, 4, 1));
    w->dtpTo->setDate(QDate(2026, 4, 30));
    QVERIFY(!w->btQueryClick());
    QCOMPARE(script.texts(), QStringList{QStringLiteral("统计失败！\r\n这段时间无往来记录")});
    // The failure does not show the grid that choosing the partner hid.
    QVERIFY(w->grid->isHidden());
}

void TestPartnerAccounts::statementNeedsAPartner_data() {
    addKinds();
}

void TestPartnerAccounts::statementNeedsAPartner() {
    QFETCH(PartnerKind, kind);
    Book b;
    b.customerLedger();
    b.providerLedger();
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, kind));
    // A fresh window defaults to the 30 days up to today.
    QCOMPARE(w->dtpFrom->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(w->dtpTo->date(), QDate::currentDate());
    // With no partner the query stops with an error box naming the partner kind, and QResult stays
    // empty.
    QVERIFY(!w->btQueryClick());
    QCOMPARE(script.texts(),
             QStringList{kind == PartnerKind::Customer ? QStringLiteral("请先指定客户") : QStringLiteral("请先指定供应商")});
    QCOMPARE(script.shown().first().kind, msg::Kind::Error);
    QCOMPARE(w->QResult.recordCount(), 0);
}

// The picker chooses the partner; its code, name and balances fill the boxes and the
// grid shows nothing until the next run; a cancelled pick keeps the partner before.
void TestPartnerAccounts::choosingThePartner() {
    Book b;
    b.customerLedger();
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Customer));
    int answer = b.customer("C001");
    int asked = 0;
    // Stands in for the customer dialog by counting calls and returning answer, so the test steers
    // each pick.
    client::installPicker(client::Picker::Customer, [&](QWidget*) {
        ++asked;
        return answer;
    });
    w->btPartner->click();
    QCOMPARE(asked, 1);
    QCOMPARE(w->partnerId(), b.customer("C001"));
    QCOMPARE(w->edCode->text(), QStringLiteral("C001"));
    QCOMPARE(w->edName->text(), QStringLiteral("华美服饰"));
    // The boxes show C001's balances after the whole of customerLedger: 125 owed and a deposit of
    // 30.
    QCOMPARE(w->edPaySum->text(), QStringLiteral("125.00"));
    QCOMPARE(w->edRemain->text(), QStringLiteral("30.00"));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 3, 31));
    QVERIFY(w->btQueryClick());
    // Both 0 and -1 count as a cancelled pick: the partner, its boxes and the shown result stay as
    // they were.
    for (int cancelled : {0, -1}) {
        answer = cancelled;
        w->btPartner->click();
        QCOMPARE(w->partnerId(), b.customer("C001"));
        QCOMPARE(w->edCode->text(), QStringLiteral("C001"));
        QVERIFY(w->resultShown());
    }
    answer = b.customer("C002");
    w->btPartner->click();
    QCOMPARE(w->edCode->text(), QStringLiteral("C002"));
    QCOMPARE(w->edPaySum->text(), QStringLiteral("999.00"));
    // A different partner clears the shown result and hides the grid until the next query.
    QVERIFY(!w->resultShown());
    QVERIFY(w->grid->isHidden());
    QVERIFY(w->btQueryClick());
    // For Mar 1 to 31, which is still set, C002 gives three rows: the opening row, the Mar 10 sale
    // and the month total.
    QCOMPARE(w->QResult.recordCount(), 3);

    // a customer made after the window read its list is still named in the boxes
    b.c().exec("insert into tCustomer (fCode, fName, fOriginSum, fRemain) values ('C003', '后加客户', 5, 1)");
    answer = b.customer("C003");
    w->btPartner->click();
    QCOMPARE(w->partnerId(), answer);
    QCOMPARE(w->edCode->text(), QStringLiteral("C003"));
    QCOMPARE(w->edName->text(), QStringLiteral("后加客户"));
    QCOMPARE(w->edPaySum->text(), QStringLiteral("5.00"));
    QCOMPARE(w->edRemain->text(), QStringLiteral("1.00"));
    QVERIFY(script.shown().isEmpty());
    // Removes the lambda, because it captures locals of this test.
    client::installPicker(client::Picker::Customer, {});
}

void TestPartnerAccounts::printedStatement_data() {
    QTest::addColumn<PartnerKind>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("texts");
    // Expected pieces of the extracted PDF text, written run together without separators.
    QTest::newRow("customer") << PartnerKind::Customer << "C001"
                              << QStringList{"客户往来明细帐", "日期：2026-03-01至2026-04-30", "客户：C001华美服饰",
                                             "应收款：125.00", "可用定金：30.00",
                                             "日期凭证号内容增加减少应收款可用定金应收余额",
                                             "期初150.0020.00130.00",
                                             "2026-03-05XS0002销售出仓单30.000.00180.0020.00160.00",
                                             "本月累计70.0080.00", "本月累计0.0015.00"};
    // The FK0001 piece has no date because it falls on the same day as CG0001.
    QTest::newRow("provider") << PartnerKind::Provider << "P001"
                              << QStringList{"供应商往来帐", "日期：2026-03-01至2026-04-30", "供应商：P001宏达纺织",
                                             "应付款：220.00", "可用订金：85.00",
                                             "日期凭证号内容增加减少应付款可用订金应付余额",
                                             "期初300.0050.00250.00",
                                             "2026-03-02CG0001采购入库单120.000.00420.0050.00370.00",
                                             "FK0001付款单0.00200.00220.0050.00170.00", "本月累计120.00200.00"};
}

// Both statements print: the provider's layout, each with its own labels.
void TestPartnerAccounts::printedStatement() {
    QFETCH(PartnerKind, kind);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    Book b;
    b.customerLedger();
    b.providerLedger();
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, kind, code));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 4, 30));
    QVERIFY(w->btQueryClick());
    // Builds the printed form from the queried result, with no warnings expected.
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    // Page sizes are in millimetres, as firstPage also assumes.
    QCOMPARE(doc.pageSize(0).width(), 210.0);
    const QString text = pdfOf(doc);
    for (const QString& s : texts) QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
    // the opening row carries no day and no amounts
    QVERIFY2(!text.contains(QStringLiteral("0.00期初")), qPrintable(text));
}

// ----------------------------------------------------------------------------------------
// opening balances

void TestPartnerAccounts::openingBalances_data() {
    addKinds();
}

// Edited in place and posted straight into the partner table (the balance row moves
// with it); moving on posts, 取消 drops the edit; no rows are added.
void TestPartnerAccounts::openingBalances() {
    QFETCH(PartnerKind, kind);
    const bool customer = kind == PartnerKind::Customer;
    Book b;
    // Set before the window opens, since the window fixes read-only at opening, as
    // openingReadOnlyInEffect shows.
    b.cs.setInEffect(false);
    msg::Script script;
    Window<TfrmInitAccount> w(openingWindow(kind));
    QCOMPARE(w->windowTitle(), customer ? QStringLiteral("客户期初余额设置") : QStringLiteral("供应商期初余额设置"));
    QVERIFY(!w->openingReadOnly());
    QCOMPARE(gridHeads(w->grid),
             (customer ? QStringList{"客户代码", "名称", "期初应收款", "期初定金", "应收余额"}
                       : QStringList{"供应商代码", "名称", "期初应付款", "期初可用订金", "应付余额"}));
    const QString first = customer ? "C001" : "P001";
    QCOMPARE(gridTexts(w->grid, 0), (QStringList{first, customer ? "华美服饰" : "宏达纺织",
                                                 customer ? "100.00" : "300.00", customer ? "20.00" : "50.00",
                                                 customer ? "80.00" : "250.00"}));
    // Two rows, one for each partner of the kind in kBook.
    QCOMPARE(w->QAccount.recordCount(), 2);
    // On the first of two rows First and Prior are off, and with nothing being edited Save and
    // Cancel are off too.
    QVERIFY(!w->acFirst->isEnabled());
    QVERIFY(!w->acPrior->isEnabled());
    QVERIFY(w->acLast->isEnabled());
    QVERIFY(!w->acSave->isEnabled());
    QVERIFY(!w->acCancel->isEnabled());
    QVERIFY(!w->acPrint->isVisible());

    // typed into the grid, posted by 保存
    const ui::RecordSetModel* m = w->grid->gridModel();
    const int origin = w->grid->columnOf("fOriginSum");
    QVERIFY(m->flags(m->index(0, origin)) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->index(0, w->grid->columnOf("fCode"))) & Qt::ItemIsEditable));
    // Typing through the model puts the record set into edit mode and enables Save and Cancel.
    QVERIFY(w->grid->gridModel()->setData(m->index(0, origin), QStringLiteral("250.5"), Qt::EditRole));
    QVERIFY(w->QAccount.isEditing());
    QVERIFY(w->acSave->isEnabled());
    QVERIFY(w->acCancel->isEnabled());
    // The footer sums the column over both rows: 250.5 + 0.
    QCOMPARE(w->footer->sumText("fOriginSum"), QStringLiteral("250.50"));
    // Posting writes both the partner table and the balance row in tAccountC or tAccountP.
    QVERIFY(w->acSaveExecute());
    QVERIFY(!w->QAccount.isEditing());
    QVERIFY(!w->acSave->isEnabled());
    const QString table = customer ? "tCustomer" : "tProvider";
    const QString account = customer ? "select fPaySum, fRemain from tAccountC where fCustomerID = :id"
                                     : "select fPaySum, fRemain from tAccountP where fProviderID = :id";
    const int id1 = b.partner(kind, first);
    QCOMPARE(b.c().scalar(QStringLiteral("select fOriginSum from %1 where fID = :id").arg(table), {{"id", id1}}).toDouble(), 250.5);
    QCOMPARE(b.c().scalar(account, {{"id", id1}}).toDouble(), 250.5);

    // the deposit of the next row, posted by moving back
    w->acNext->trigger();
    // recNo counts from 1, so 2 is the last of the two rows.
    QCOMPARE(w->QAccount.recNo(), 2);
    QVERIFY(!w->acNext->isEnabled());
    QVERIFY(!w->acLast->isEnabled());
    w->QAccount.edit();
    w->QAccount.setValue("fRemain", 12);
    // rCalcSum sums opening minus deposit over both rows: for customers (250.5 − 20) + (0 − 12) =
    // 218.5, and for providers (250.5 − 50) + (0 − 12) = 188.5.
    QCOMPARE(w->footer->sumText("rCalcSum"), customer ? QStringLiteral("218.50") : QStringLiteral("188.50"));
    // Moving off an edited row posts it without asking.
    w->acFirst->trigger();
    QCOMPARE(w->QAccount.recNo(), 1);
    QVERIFY(!w->QAccount.isEditing());
    const int id2 = b.partner(kind, customer ? "C002" : "P002");
    QCOMPARE(b.c().scalar(QStringLiteral("select fRemain from %1 where fID = :id").arg(table), {{"id", id2}}).toDouble(), 12.0);
    QCOMPARE(b.c().scalar(QStringLiteral("select fRemain from %1 where %2 = :id")
                              .arg(customer ? "tAccountC" : "tAccountP", customer ? "fCustomerID" : "fProviderID"),
                          {{"id", id2}})
                 .toDouble(),
             12.0);

    // 取消 drops the edit without asking
    w->QAccount.edit();
    w->QAccount.setValue("fOriginSum", 1);
    w->acCancel->trigger();
    QVERIFY(!w->QAccount.isEditing());
    // Cancel restores the posted 250.5, and the database keeps the same value.
    QCOMPARE(w->QAccount.value("fOriginSum").toDouble(), 250.5);
    QCOMPARE(b.c().scalar(QStringLiteral("select fOriginSum from %1 where fID = :id").arg(table), {{"id", id1}}).toDouble(), 250.5);

    // neither added nor deleted, code and name fixed
    QVERIFY_THROWS_EXCEPTION(data::Abort, w->QAccount.append());
    QVERIFY_THROWS_EXCEPTION(data::Abort, w->QAccount.remove());
    QCOMPARE(w->QAccount.recordCount(), 2);
    w->QAccount.edit();
    QVERIFY_THROWS_EXCEPTION(data::DataError, w->QAccount.setValue("fName", "x"));
    w->QAccount.cancel();

    // closing posts a typed balance rather than dropping it
    w->QAccount.edit();
    w->QAccount.setValue("fRemain", 7);
    // Closing with an edit pending on the first row posts the 7 and still lets the window close.
    QVERIFY(w->close());
    QCOMPARE(b.c().scalar(QStringLiteral("select fRemain from %1 where fID = :id").arg(table), {{"id", id1}}).toDouble(), 7.0);
    QVERIFY(script.shown().isEmpty());
}

void TestPartnerAccounts::openingReadOnlyInEffect_data() {
    addKinds();
}

// Once the book is in effect the window still shows the balances, but the two opening
// columns cannot be edited.
void TestPartnerAccounts::openingReadOnlyInEffect() {
    QFETCH(PartnerKind, kind);
    Book b;
    b.cs.setInEffect(true);
    msg::Script script;
    Window<TfrmInitAccount> w(openingWindow(kind));
    QVERIFY(w->openingReadOnly());
    QCOMPARE(w->QAccount.recordCount(), 2);
    // The footer shows the unchanged opening sum: 100 or 300 from kBook, plus 0.
    QCOMPARE(w->footer->sumText("fOriginSum"), kind == PartnerKind::Customer ? QStringLiteral("100.00") : QStringLiteral("300.00"));
    const ui::RecordSetModel* m = w->grid->gridModel();
    // For each opening column the model offers no editing, and setValue throws even in edit mode.
    for (const char* f : {"fOriginSum", "fRemain"}) {
        QVERIFY(!(m->flags(m->index(0, w->grid->columnOf(f))) & Qt::ItemIsEditable));
        w->QAccount.edit();
        QVERIFY_THROWS_EXCEPTION(data::DataError, w->QAccount.setValue(f, 1));
        w->QAccount.cancel();
    }
    // decided when it opened: taking the flag back does not open the columns
    client::session().accountInEffect = false;
    QVERIFY(w->openingReadOnly());
}

void TestPartnerAccounts::openingPostRefused_data() {
    QTest::addColumn<QString>("meanwhile");  // run after the window read the rows
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");  // C001's opening receivable after the refusal
    // Another user's write after the read gets the post refused with a changed-record text, and
    // the other user's 101 stays.
    QTest::newRow("the row changed by another user")
        << "update tCustomer set fOriginSum = 101 where fCode = 'C001'" << "该记录已被其他用户修改" << 101.0;
    // Putting the book into effect after the window opened also refuses the post, and kBook's 100
    // stays.
    QTest::newRow("the book put into effect") << "update tBookSetting set fTakeEffect = 1"
                                              << "帐套已经启用，客户的期初应收款和期初定金不能再修改！" << 100.0;
}

// A refused post shows its text and leaves the row editing with the typed value.
void TestPartnerAccounts::openingPostRefused() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, text);
    QFETCH(double, stored);
    Book b;
    b.cs.setInEffect(false);
    msg::Script script;
    Window<TfrmInitAccount> w(openingWindow(PartnerKind::Customer));
    // Runs after the window has read its rows, so the window's copy of C001 is stale.
    b.c().exec(meanwhile);
    w->QAccount.edit();
    w->QAccount.setValue("fOriginSum", 10);
    // Refused: exactly one box, the row stays editing with the typed 10, and Save stays enabled
    // for another try.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.last().contains(text), qPrintable(script.last()));
    QVERIFY(w->QAccount.isEditing());
    QCOMPARE(w->QAccount.value("fOriginSum").toDouble(), 10.0);
    QVERIFY(w->acSave->isEnabled());
    // Both the partner table and the balance row must hold the stored value, not the typed 10.
    QCOMPARE(b.c().scalar("select fOriginSum from tCustomer where fCode = 'C001'").toDouble(), stored);
    QCOMPARE(b.c().scalar("select fPaySum from tAccountC where fCustomerID = :id", {{"id", b.customer("C001")}}).toDouble(),
             stored);
}

// ----------------------------------------------------------------------------------------
// balance lists

void TestPartnerAccounts::balanceList_data() {
    addKinds();
}

// Every partner's balances with its code and name; the footers sum the three money
// columns, the printed list totals the deposits only.
void TestPartnerAccounts::balanceList() {
    QFETCH(PartnerKind, kind);
    const bool customer = kind == PartnerKind::Customer;
    Book b;
    // balances as the bills would have left them, written as the owner
    const QString table = customer ? "tAccountC" : "tAccountP";
    const QString key = customer ? "fCustomerID" : "fProviderID";
    // C001 or P001 gets 125.5 owed, a deposit of 30 and a last date; C002 or P002 gets 40 and 60.
    b.c().exec(QStringLiteral("update %1 set fPaySum = 125.5, fRemain = 30, fLastDate = '2026-03-05 11:00' where %2 = :id")
                   .arg(table, key),
               {{"id", b.partner(kind, customer ? "C001" : "P001")}});
    b.c().exec(QStringLiteral("update %1 set fPaySum = 40, fRemain = 60 where %2 = :id").arg(table, key),
               {{"id", b.partner(kind, customer ? "C002" : "P002")}});
    msg::Script script;
    Window<TfrmAccountPartner> w(balanceWindow(kind));
    QCOMPARE(w->windowTitle(), customer ? QStringLiteral("客户帐户表") : QStringLiteral("供应商帐户表"));
    QCOMPARE(w->lbTitle->text(), customer ? QStringLiteral("客户余额表") : QStringLiteral("供应商余额表"));
    // The list loads as the window opens, without dates or an open action.
    QVERIFY(w->dtpFrom->isHidden());
    QVERIFY(w->dtpTo->isHidden());
    QVERIFY(!w->accOpen->isVisible());
    QVERIFY(w->acPrint->isEnabled());
    QCOMPARE(gridHeads(w->grid),
             (customer ? QStringList{"客户代码", "客户名称", "上次收款日期", "应收款", "可用定金", "应收余额"}
                       : QStringList{"供应商编码", "供应商名称", "上次付款日期", "应付款", "可用订金", "应付余额"}));
    QCOMPARE(w->QinfoBase.recordCount(), 2);
    // Finds the row by code rather than by position.
    QVERIFY(w->QinfoBase.locate("sCode", {customer ? "C001" : "P001"}));
    QCOMPARE(gridTexts(w->grid, w->QinfoBase.currentIndex()),
             (QStringList{customer ? "C001" : "P001", customer ? "华美服饰" : "宏达纺织", "2026-03-05", "125.50", "30.00", "95.50"}));
    // Footers over both rows: 125.5 + 40 = 165.5, 30 + 60 = 90, and 95.5 + (40 − 60) = 75.5.
    QCOMPARE(w->footer->sumText("fPaySum"), QStringLiteral("165.50"));
    QCOMPARE(w->footer->sumText("fRemain"), QStringLiteral("90.00"));
    QCOMPARE(w->footer->sumText("rCalcSum"), QStringLiteral("75.50"));
    w->acLast->trigger();
    QCOMPARE(w->QinfoBase.recNo(), 2);

    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    const QString text = pdfOf(doc);
    const QString who = customer ? "客户" : "供应商";
    for (const QString& s :
         {customer ? QStringLiteral("客户帐户表") : QStringLiteral("供应商帐户表"),
          who + "编码" + who + "名称" + (customer ? "上次收款日期应收款" : "上次付款日期应付款") + "余额",
          QStringLiteral("%1%2").arg(customer ? "C001华美服饰" : "P001宏达纺织", "2026-03-05125.5030.00"),
          QStringLiteral("合计：90.00")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
    // The printed list totals only the deposits, so the 165.50 footer sum must not appear.
    QVERIFY2(!text.contains(QStringLiteral("165.50")), qPrintable(text));
    QVERIFY(script.shown().isEmpty());
}

// ----------------------------------------------------------------------------------------

void TestPartnerAccounts::pageFunctions_data() {
    // Each row gives a module number, an action name and the caption expected for it.
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("initAccountC") << 1 << "initAccountC" << "客户期初余额设置";
    QTest::newRow("initAccountP") << 1 << "initAccountP" << "供应商期初余额设置";
    QTest::newRow("reCustomerAccount") << 9 << "reCustomerAccount" << "客户帐户表";
    QTest::newRow("reProviderAccount") << 9 << "reProviderAccount" << "供应商帐户表";
    QTest::newRow("reCustomerIO") << 9 << "reCustomerIO" << "客户往来明细帐";
    QTest::newRow("reProviderIO") << 9 << "reProviderIO" << "供应商往来帐";
    QTest::newRow("baCustomerAccount") << 11 << "baCustomerAccount" << "客户帐户表";
    QTest::newRow("baProviderAccount") << 11 << "baProviderAccount" << "供应商帐户表";
    QTest::newRow("baCustomerAccIO") << 11 << "baCustomerAccIO" << "客户往来明细帐";
    QTest::newRow("baProviderAccIO") << 11 << "baProviderAccIO" << "供应商往来帐";
}

void TestPartnerAccounts::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    // The Book supplies the session that the check runs in.
    Book b;
    test::checkPageFunction(module, action, caption);
}

// Pictures of the statement window, its printed form and the other windows, for
// looking at (build/screenshots).
void TestPartnerAccounts::look() {
    Book b;
    // A long name, to see how the window and the report lay it out.
    b.c().exec("update tProvider set fName = '宏达纺织印染（集团）有限公司华东销售分公司' where fCode = 'P001'");
    b.providerLedger();
    int n = 0;
    // Days 1, 4 and so on up to 28 give ten receipts of 1250 + 37.5 × day, 1287.5 on day 1. Each
    // of the five even days also gets a payment of 2000 at the same time, with all numbers taken
    // from one counter n.
    for (int day = 1; day <= 30; day += 3) {
        // The hour is 8 + day % 9, zero-padded, so day 1 gives 09 and day 4 gives 12.
        const QString when = QStringLiteral("2026-04-%1 %2:20:00").arg(day, 2, 10, QChar(u'0')).arg(8 + day % 9, 2, 10, QChar(u'0'));
        b.move(PartnerKind::Provider, "P001", when, QStringLiteral("CG2604-%1").arg(++n, 4, 10, QChar(u'0')),
               QStringLiteral("采购入库单"), 1250 + day * 37.5, 0);
        if (day % 2 == 0)
            b.move(PartnerKind::Provider, "P001", when, QStringLiteral("FK2604-%1").arg(++n, 4, 10, QChar(u'0')),
                   QStringLiteral("付款单"), 0, 2000);
    }
    msg::Script script;
    Window<TfrmPartnerAccountIO> w(statementWindow(b, PartnerKind::Provider, "P001"));
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    w->dtpTo->setDate(QDate(2026, 4, 30));
    QVERIFY(w->btQueryClick());
    w->show();
    // Waiting for exposure keeps the grab from catching a window that has not been painted yet.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    save(w->grab().toImage(), QStringLiteral("provider-statement-window"));
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    save(firstPage(doc), QStringLiteral("provider-statement-report"));
    const QString text = pdfOf(doc);
    // The full long name must reach the PDF text.
    QVERIFY2(text.contains(QStringLiteral("宏达纺织印染（集团）有限公司华东销售分公司")), qPrintable(text));

    // Out of effect, so the opening window is pictured with its columns editable.
    b.cs.setInEffect(false);
    Window<TfrmInitAccount> o(openingWindow(PartnerKind::Customer));
    o->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.get()));
    save(o->grab().toImage(), QStringLiteral("customer-opening-window"));
    Window<TfrmAccountPartner> l(balanceWindow(PartnerKind::Provider));
    l->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.get()));
    save(l->grab().toImage(), QStringLiteral("provider-balance-window"));
    save(firstPage(l->renderReport()), QStringLiteral("provider-balance-report"));
}

QTEST_MAIN(TestPartnerAccounts)
#include "tst_partner_accounts.moc"
