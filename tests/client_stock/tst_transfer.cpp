// Stock transfers and transitions: confirming a transfer moves its lines from one
// storage to the other at the issuing storage's average cost, un-confirming and
// counteracting take that back; a transition takes its upper list out and brings its
// lower list in; the windows' checks and the stock warning that keeps the line; the
// page functions' windows.
#include <QAction>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "client/shell/windows.h"
#include "client/stock/tfrmbilltransfer.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::BillVariant;
using client::StockMoveBill;
using client::TfrmBillTransfer;
using test::BillData;

namespace {

using test::Window;

// Maps kind and variant to the page function name: a transfer entry window is "stMoveStore" and
// its query is "reTransfer"; a transition entry window is "stMaterailChange" and its query is
// "reTransition". These are the same names windows_data feeds to openPageFunction. The window is
// created with no parent, so nothing deletes it but its holder, which here is always a Window
// wrapper.
TfrmBillTransfer* open(StockMoveBill kind, BillVariant variant = BillVariant::Entry) {
    const bool transfer = kind == StockMoveBill::Transfer;
    const bool query = variant == BillVariant::Query;
    const char* action = transfer ? (query ? "reTransfer" : "stMoveStore") : (query ? "reTransition" : "stMaterailChange");
    return new TfrmBillTransfer(nullptr, QString::fromLatin1(action), 4, kind, variant);
}

// Finds the column by field name in the record set of list `list` and writes through that grid's
// model, so the value goes through the same checks as typing would. A refused value, such as an
// unknown product, comes back as false. List 0 is QDetail; in a transition, list 1 is QDetailS.
bool write(TfrmBillTransfer* w, int list, int row, const char* field, const QVariant& v) {
    return w->lineGrid(list)->gridModel()->writeCell(row, w->lines(list).fieldIndex(QString::fromLatin1(field)), v);
}

// Each test builds its own Book, so every test starts from a freshly seeded session with storages
// S1 and S2 and no stock yet.
struct Book {
    test::ClientSession cs;
    BillData d;
    // Zero until the constructor inserts the two storages; the inserts return their fID values,
    // which are kept here.
    int s1 = 0, s2 = 0;
    Book() {
        d = BillData::seed(c());
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        s2 = c().scalar("insert into tStorage (fCode, fName) values ('S2', '成品仓') returning fID").toInt();
        // These cost prices are what a new line picks up as its price: 5 for product1 and 12 for
        // product2. Product1 prints as 1001 and product2 as 1002 in totals() and ledger().
        c().exec("update tProduct set fPrePrice = 5 where fID = :p", {{"p", d.product1}});
        c().exec("update tProduct set fPrePrice = 12 where fID = :p", {{"p", d.product2}});
    }
    Connection& c() { return cs.account(); }

    // Stock brought into `storage` by a confirmed transition written as the window writes one.
    void stockIn(int storage, int product, double qty, double price) {
        // The header, then its one line in tTransitionSubD, then the confirmation flag are written
        // in that order, as the window does. The out and in storage are both `storage`, and the
        // line sits in the list that is brought in, so the bill only adds stock.
        const int id = c().scalar("select innumber from pGetInNumber(13)").toInt();
        c().exec("insert into tTransition (fID, fNO, fOutDepot, fInDepot, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(13)), :s, :s, 'x')",
                 {{"id", id}, {"s", storage}});
        c().exec("insert into tTransitionSubD (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)",
                 {{"id", id}, {"p", product}, {"q", qty}, {"pr", price}});
        c().exec("update tTransition set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }

    // Stock on hand, "storage.product=qty@average" in code order, empty balances left out.
    QString totals() {
        // trim_scale drops trailing zeros, so 6.50 prints as 6.5. Rows with zero quantity are left
        // out, so a storage emptied by taking a bill back drops out of the string altogether.
        // Ordering by storage code, then product code, keeps the string stable.
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || '=' || trim_scale(t.fCurQty) || '@' || trim_scale(t.fAvgCost) "
            "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
            "where t.fCurQty <> 0 order by s.fCode, p.fCode");
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.join(u' ');
    }

    // The ledger rows of bill number `no`, "storage.product in/out @cost" in the order written.
    QStringList ledger(const QString& no) {
        // A row shows " +inQty" when its in quantity is non-zero, otherwise " -outQty". Either way
        // it carries fCostPrice. Ordering by io.fID lists rows in the order they were written, so
        // the reversing rows of an un-confirm come after the originals.
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || case when io.fInQty <> 0 then ' +' || trim_scale(io.fInQty) "
            "else ' -' || trim_scale(io.fOutQty) end || '@' || trim_scale(io.fCostPrice) "
            "from tStorageIO io join tStorage s on s.fID = io.fStorageID join tProduct p on p.fID = io.fProductID "
            "where io.fNO = :no order by io.fID",
            {{"no", no}});
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

// Dereferences what action() returns, so `action` must be an action name the window has.
bool visible(TfrmBillTransfer* w, const QString& action) { return w->action(action)->isVisible(); }

}  // namespace

// Each *_data slot supplies the rows for the slot of the same name without the suffix.
class TestTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transferMovesStockAtTheIssuingAverage();
    void transitionTakesTheUpperListOutAndBringsTheLowerIn();
    void stockWarningKeepsTheLine_data();
    void stockWarningKeepsTheLine();
    void saveChecks_data();
    void saveChecks();
    void transferLinesNeedBothStoragesAndAKnownProduct();
    void windows_data();
    void windows();
};

// ----------------------------------------------------------------------------------------

void TestTransfer::transferMovesStockAtTheIssuingAverage() {
    Book b;
    Connection& c = b.c();
    b.stockIn(b.s1, b.d.product1, 10, 5);
    // (10×5 + 10×8) / 20 = 130 / 20 = 6.5.
    b.stockIn(b.s1, b.d.product1, 10, 8);   // S1 averages 6.5
    b.stockIn(b.s2, b.d.product1, 4, 10);   // S2 has its own average
    const QString before = b.totals();
    QCOMPARE(before, QStringLiteral("S1.1001=20@6.5 S2.1001=4@10"));

    // The script is created before the window, so it records every message the window shows. The
    // test reads it back through texts(), shown() and last().
    msg::Script script;
    Window<TfrmBillTransfer> w(open(StockMoveBill::Transfer));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 0, 0, "fQty", 4));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));  // within stock: no warning
    // The line carries product1's fPrePrice of 5, not S1's average of 6.5. The average only comes
    // in when the bill is confirmed.
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 5.0);  // the product's cost price
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QVERIFY(no.startsWith(QStringLiteral("YC")));
    QCOMPARE(b.totals(), before);  // saving moves nothing

    // confirmed: out of S1 at its average, into S2 at that same cost
    QVERIFY(w->acConfirmExecute());
    // S1 has 20 − 4 = 16 left, and its average stays 6.5. S2 becomes (4×10 + 4×6.5) / 8 = 66 / 8 =
    // 8.25.
    QCOMPARE(b.totals(), QStringLiteral("S1.1001=16@6.5 S2.1001=8@8.25"));
    // Both postings use the issuing average of 6.5, not the line price of 5.
    QCOMPARE(b.ledger(no), (QStringList{"S1.1001 -4@6.5", "S2.1001 +4@6.5"}));

    // un-confirmed: both sides back as they were, the ledger keeps both postings
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(b.totals(), before);
    // Four rows: the two original postings plus the two that reverse them. Un-confirming adds rows
    // and deletes none.
    QCOMPARE(b.ledger(no).size(), 4);

    // confirmed again and counteracted in the query window: the reversing bill takes it back
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(b.totals(), QStringLiteral("S1.1001=16@6.5 S2.1001=8@8.25"));
    Window<TfrmBillTransfer> q(open(StockMoveBill::Transfer, BillVariant::Query));
    // The query window lists confirmed bills, so it can locate the bill just confirmed by its fID.
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!visible(q.get(), QStringLiteral("acConfirm")));
    QVERIFY(q->acCounteract->isEnabled());
    script.clear();
    QVERIFY2(q->acCounteractExecute(), qPrintable(script.last()));
    // Counteracting asks a question first, and that question is the only message shown.
    QCOMPARE(script.texts(), QStringList{"你确定要冲消当前单据吗?"});
    QCOMPARE(b.totals(), before);
    // The original bill is marked with fCancelFlag = 1 and fBeCancel = 1. The reversing bill
    // points back at it through fCancelNO, has fBeCancel = 0, is already confirmed and carries the
    // line with a quantity of −4.
    QCOMPARE(test::countOf(c, "select count(*) from tTransfer where fID = :id and fCancelFlag = 1 and fBeCancel = 1", id), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tTransfer t join tTransferSub l on l.fID = t.fID "
                              "where t.fCancelNO = (select fNO from tTransfer where fID = :id) and t.fBeCancel = 0 "
                              "and t.fSubmitFlag = 1 and l.fQty = -4", id),
             1);
    // counteracted once only
    QVERIFY(!q->acCounteract->isEnabled());
}

void TestTransfer::transitionTakesTheUpperListOutAndBringsTheLowerIn() {
    Book b;
    Connection& c = b.c();
    b.stockIn(b.s1, b.d.product1, 10, 5);
    msg::Script script;
    Window<TfrmBillTransfer> w(open(StockMoveBill::Transition));
    // A transition window has a second detail set, QDetailS, apart from QDetail. The transfer
    // tests never touch it.
    QVERIFY(w->QDetailS && w->QDetailS != &w->QDetail);
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    // 增加 with the focus in the header adds to the upper list, in the lower grid to the lower
    w->setFocus();
    QVERIFY(w->acAddLineExecute());
    // With the focus in the header the new line went to list 1, which is QDetailS.
    QVERIFY(write(w.get(), 1, 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 1, 0, "fQty", 4));
    // With the focus in grid 0, the next added line goes to list 0, which is QDetail.
    w->lineGrid(0)->setFocus();
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fResID", b.d.product2));
    QVERIFY(write(w.get(), 0, 0, "fQty", 2));
    QCOMPARE(w->QDetailS->recordCount(), 1);
    QCOMPARE(w->QDetail.recordCount(), 1);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));  // no stock check here
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    // The upper list is saved in tTransitionSubS with product1's price of 5; the lower list is
    // saved in tTransitionSubD with product2's price of 12.
    QCOMPARE(test::countOf(c, "select count(*) from tTransitionSubS where fID = :id and fQty = 4 and fPrePrice = 5", id), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tTransitionSubD where fID = :id and fQty = 2 and fPrePrice = 12", id), 1);

    // confirmed: the upper list leaves S1 at its average, the lower one enters S2 at its cost
    QVERIFY(w->acConfirmExecute());
    // S1 goes from 10 to 10 − 4 = 6, and its average stays 5. S2 gets 2 of product2 at the line's
    // 12, so the receiving side uses the line price rather than an average.
    QCOMPARE(b.totals(), QStringLiteral("S1.1001=6@5 S2.1002=2@12"));
    QCOMPARE(b.ledger(no), (QStringList{"S1.1001 -4@5", "S2.1002 +2@12"}));

    // the report prints the lower list only
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("transition.pdf"));
    // The rendered reports are written to a PDF and its text is read back. squeezed() makes the
    // text comparable before the substrings are checked.
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    // The expected total of 24.00 is the lower line's 2 × 12.
    for (const QString& s : {QStringLiteral("形态转换"), no, QStringLiteral("转出仓库：原料仓"),
                             QStringLiteral("转入仓库：成品仓"), QStringLiteral("女式长裙"), QStringLiteral("合计：24.00")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
    QVERIFY2(!text.contains(QStringLiteral("男式衬衫")), qPrintable(text));

    // un-confirmed: both lists taken back
    QVERIFY(w->acConfirmExecute());
    // Only S1 is left, back at 10@5. S2's product2 balance returns to zero, so totals() leaves it
    // out.
    QCOMPARE(b.totals(), QStringLiteral("S1.1001=10@5"));
}

// ----------------------------------------------------------------------------------------

void TestTransfer::stockWarningKeepsTheLine_data() {
    // With onHand at 0 the test skips stockIn, so S1 has no tStorageTotal row for the product. The
    // warning then still reports a quantity of 0.
    QTest::addColumn<double>("onHand");  // in the issuing storage; 0: no stock row at all
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("warning");  // empty: none
    const QString text = QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：");
    QTest::newRow("no stock row") << 0.0 << 1.0 << text + "0";
    QTest::newRow("beyond the stock") << 10.0 << 12.5 << text + "10";
    // Asking for exactly what is on hand (10 of 10) shows no warning; only a quantity beyond the
    // stock does, as with 12.5 against 10.
    QTest::newRow("all of the stock") << 10.0 << 10.0 << QString();
}

void TestTransfer::stockWarningKeepsTheLine() {
    QFETCH(double, onHand);
    QFETCH(double, qty);
    QFETCH(QString, warning);
    Book b;
    Connection& c = b.c();
    if (onHand > 0) b.stockIn(b.s1, b.d.product1, onHand, 5);
    // S2 holds 50, so if the check counted stock in every storage, the 12.5 row would not warn.
    // The check therefore has to look at the issuing storage alone.
    b.stockIn(b.s2, b.d.product1, 50, 5);  // stock elsewhere does not count
    msg::Script script;
    Window<TfrmBillTransfer> w(open(StockMoveBill::Transfer));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 0, 0, "fQty", qty));
    if (warning.isEmpty()) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    } else {
        // Exactly one message is shown, and it is a warning, not a refusal. The line keeps the
        // typed quantity, as the next two checks show.
        QCOMPARE(script.texts(), QStringList{warning});
        QCOMPARE(script.shown().first().kind, msg::Kind::Warning);
    }
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), qty);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // The quantity is saved as typed, even in the rows where it was beyond the stock.
    QCOMPARE(c.scalar("select fQty from tTransferSub where fID = :id",
                      {{"id", w->QMaster.value(QStringLiteral("fID"))}})
                 .toDouble(),
             qty);
}

// ----------------------------------------------------------------------------------------

void TestTransfer::saveChecks_data() {
    QTest::addColumn<int>("kind");
    // The column holds an index into `storages` in saveChecks.
    QTest::addColumn<int>("out");  // 0 none, 1 S1, 2 S2
    QTest::addColumn<int>("in");
    QTest::addColumn<QString>("refusal");  // empty: saved
    const int transfer = int(StockMoveBill::Transfer), transition = int(StockMoveBill::Transition);
    QTest::newRow("transfer without issuing storage") << transfer << 0 << 2 << "请指定移出仓库！";
    QTest::newRow("transfer without receiving storage") << transfer << 1 << 0 << "请指定移入仓库！";
    QTest::newRow("transfer into the storage it leaves") << transfer << 1 << 1 << "移入仓库不能和移出仓库相同！";
    QTest::newRow("transfer") << transfer << 1 << 2 << "";
    QTest::newRow("transition without issuing storage") << transition << 0 << 2 << "请指定移出仓库！";
    QTest::newRow("transition without receiving storage") << transition << 1 << 0 << "请指定移入仓库！";
    // The same storage on both sides is refused for a transfer but accepted for a transition.
    QTest::newRow("transition within one storage") << transition << 1 << 1 << "";
}

void TestTransfer::saveChecks() {
    QFETCH(int, kind);
    QFETCH(int, out);
    QFETCH(int, in);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    // Element 0 is never written to the header, because index 0 means the field is left empty.
    const int storages[] = {0, b.s1, b.s2};
    msg::Script script;
    Window<TfrmBillTransfer> w(open(StockMoveBill(kind)));
    QVERIFY(w->acNewExecute());
    if (out) w->QMaster.setValue(QStringLiteral("fOutDepot"), storages[out]);
    if (in) w->QMaster.setValue(QStringLiteral("fInDepot"), storages[in]);
    const QString table = kind == int(StockMoveBill::Transfer) ? QStringLiteral("tTransfer") : QStringLiteral("tTransition");
    const bool saved = w->acSaveExecute();
    QCOMPARE(saved, refusal.isEmpty());
    // The table starts empty in each fresh Book, so the count is 1 exactly when the save went
    // through.
    QCOMPARE(test::countOf(c, QStringLiteral("select count(*) from %1").arg(table)), saved ? 1 : 0);
    if (!saved) {
        QCOMPARE(script.texts(), QStringList{refusal});
        // A refused save leaves the window on the unsaved new bill and leaves no transaction open
        // on the connection.
        QVERIFY(w->isNewBill());  // still editing what was typed
        QVERIFY(!c.inTransaction());
    }
}

void TestTransfer::transferLinesNeedBothStoragesAndAKnownProduct() {
    Book b;
    msg::Script script;
    Window<TfrmBillTransfer> w(open(StockMoveBill::Transfer));
    QVERIFY(w->acNewExecute());
    // With neither storage set, adding a line is refused. With only the issuing storage set, it is
    // refused again. The refusals name the issuing storage first and then the receiving one.
    QVERIFY(!w->acAddLineExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    QVERIFY(!w->acAddLineExecute());
    QCOMPARE(script.texts(), (QStringList{"请先指定移出仓库！", "请先指定移入仓库！"}));
    QCOMPARE(w->QDetail.recordCount(), 0);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    QVERIFY(w->acAddLineExecute());
    script.clear();
    // An id with no product behind it is refused with a message, and the line's fResID stays null.
    QVERIFY(!write(w.get(), 0, 0, "fResID", 999999));
    QCOMPARE(script.texts(), QStringList{"无此产品！"});
    QVERIFY(w->QDetail.value(QStringLiteral("fResID")).isNull());
}

// ----------------------------------------------------------------------------------------

void TestTransfer::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("confirmed");  // lists the confirmed bills
    const QStringList entry{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acAddLine", "acDelLine",
                            "acConfirm", "acCounteract", "acPrint", "acFind"};
    // The query windows offer only these three commands. All the editing commands, along with the
    // `never` list, are hidden there.
    const QStringList query{"acCounteract", "acPrint", "acFind"};
    const QStringList notQuery{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acAddLine", "acDelLine",
                               "acConfirm"};
    const QStringList never{"acImport", "acFinish", "acBegin", "acEnd"};
    QTest::newRow("transfer") << "stMoveStore" << "移仓单维护" << entry << never << false;
    QTest::newRow("transfer query") << "reTransfer" << "移仓单查询" << query << (notQuery + never) << true;
    QTest::newRow("transition") << "stMaterailChange" << "形态转换" << entry << never << false;
    QTest::newRow("transition query") << "reTransition" << "形态转换查询" << query << (notQuery + never) << true;
}

// Each page function opens its window, with its commands and the bills it shows.
void TestTransfer::windows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(bool, confirmed);
    Book b;
    Connection& c = b.c();
    // "reTransfer" contains "Transfer" and "stMoveStore" is named outright. Neither transition
    // action matches either test.
    const bool transfer = action.contains(QLatin1String("Transfer")) || action == QLatin1String("stMoveStore");
    // One unconfirmed and one confirmed bill are inserted. The single row each window lists then
    // shows which one it filters for: entry windows list the unconfirmed bill, query windows the
    // confirmed one.
    for (int submitted = 0; submitted <= 1; ++submitted) {
        const int bt = transfer ? 8 : 13;
        const QString table = transfer ? QStringLiteral("tTransfer") : QStringLiteral("tTransition");
        const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", bt}}).toInt();
        c.exec(QStringLiteral("insert into %1 (fID, fNO, fOutDepot, fInDepot, fMaker) "
                              "values (:id, (select outnumber from pGetOutNumber(:t)), :a, :b, 'x')")
                   .arg(table),
               {{"id", id}, {"t", bt}, {"a", b.s1}, {"b", b.s2}});
        if (submitted)
            c.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id").arg(table),
                   {{"id", id}});
    }
    msg::Script script;
    QWidget page;
    QPointer<QWidget> opened = client::openPageFunction(&page, 4, action);
    // qobject_cast yields null if the page function opened anything other than a TfrmBillTransfer,
    // and QVERIFY(w) stops the test there.
    auto* w = qobject_cast<TfrmBillTransfer*>(opened.data());
    QVERIFY(w);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY(w->kind() == (transfer ? StockMoveBill::Transfer : StockMoveBill::Transition));
    for (const QString& a : shown) QVERIFY2(visible(w, a), qPrintable(a));
    for (const QString& a : hidden) QVERIFY2(!visible(w, a), qPrintable(a));
    QCOMPARE(w->QMaster.recordCount(), 1);
    // The single listed bill's flag tells which of the two inserted bills the window chose.
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), confirmed ? 1 : 0);
    delete w;
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
