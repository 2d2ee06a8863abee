// Stocktaking: freezing all storages or one, the count rows summed into the freeze rows
// beside the book quantities, the stocktake bill importing the freeze rows (or typed by
// hand at the current stock) and settling the stock once when confirmed, also after
// goods moved since the freeze; the windows' checks, questions and messages.
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "client/frameworks/pickers.h"
#include "client/shell/windows.h"
#include "client/stock/tfrmstoragecheck.h"
#include "client/stock/tfrmstoragefrost.h"
#include "client/stock/tfrmstoragegather.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testdb.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"
#include "widgets/sumfooter.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::BillVariant;
using client::TfrmStorageAccFact;
using client::TfrmStorageCheck;
using client::TfrmStorageFrost;
using client::TfrmStorageGather;
using client::TfrmStorageRows;
using test::BillData;

namespace {

using test::Window;
using test::errorOf;

// A cell typed into a grid as the user would.
bool write(ui::DataGrid* grid, const char* field, const QVariant& v) {
    // Writes through the grid's model at the record set's current row, resolving the column by
    // field name, so the window's own cell checks and lookups run. The result is the model's
    // verdict: stocktakeChecks expects false for an unknown product id.
    data::RecordSet* rs = grid->recordSet();
    return grid->gridModel()->writeCell(rs->currentIndex(), rs->fieldIndex(QString::fromLatin1(field)), v);
}

// Each test builds its own Book. It seeds the bill data, adds two storages and gives the three
// seeded products cost prices. s1 and s2 hold the storage ids that the inserts return, and every
// helper below goes through c().
struct Book {
    test::ClientSession cs;
    BillData d;
    int s1 = 0, s2 = 0;
    Book() {
        d = BillData::seed(c());
        // The codes S1 and S2 are what frozen() prints in front of each product code, so the
        // expected strings depend on them.
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        s2 = c().scalar("insert into tStorage (fCode, fName) values ('S2', '成品仓') returning fID").toInt();
        // These cost prices become the lines' fPrePrice. In
        // stocktakeAfterMovementsLeavesCountPlusMovements, the footer sum -43.50 is -1.5 × 5 for
        // product1 plus -3 × 12 for product2.
        c().exec("update tProduct set fPrePrice = 5 where fID = :p", {{"p", d.product1}});
        c().exec("update tProduct set fPrePrice = 12 where fID = :p", {{"p", d.product2}});
        c().exec("update tProduct set fPrePrice = 20 where fID = :p", {{"p", d.product3}});
    }
    Connection& c() { return cs.account(); }

    // Stock moved by a confirmed transition within `storage`: in (qty > 0) or out.
    void move(int storage, int product, double qty, double price = 5) {
        // The bill id and its fNO come from the two numbering procedures with the same argument.
        // The header names the same storage as both source and target. A positive qty goes into
        // tTransitionSubD and a negative one into tTransitionSubS as its magnitude, so move(s1,
        // p1, -1) writes 1 there. The submit flag is set last, after the detail row exists.
        const int id = c().scalar("select innumber from pGetInNumber(13)").toInt();
        c().exec("insert into tTransition (fID, fNO, fOutDepot, fInDepot, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(13)), :s, :s, 'x')",
                 {{"id", id}, {"s", storage}});
        c().exec(QStringLiteral("insert into %1 (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)")
                     .arg(qty > 0 ? "tTransitionSubD" : "tTransitionSubS"),
                 {{"id", id}, {"p", product}, {"q", qty > 0 ? qty : -qty}, {"pr", price}});
        c().exec("update tTransition set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }

    double onHand(int storage, int product) {
        // coalesce turns a missing tStorageTotal row into 0, so a product that was never stocked,
        // or that has not been stocked yet, reads 0.0 rather than null.
        return c().scalar("select coalesce((select fCurQty from tStorageTotal where fStorageID = :s and fProductID = :p), 0)",
                          {{"s", storage}, {"p", product}})
            .toDouble();
    }

    // The freeze rows, "storage.product=book/counted" in code order.
    QString frozen() {
        // trim_scale drops trailing zeros, so a book quantity of 13 prints as 13 and a count of
        // 1.5 stays 1.5. An empty freeze table gives an empty string, as the "one, none chosen"
        // row expects.
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || '=' || trim_scale(a.fAccountQty) || '/' || trim_scale(a.fFactQty) "
            "from tStorageAccount a join tStorage s on s.fID = a.fStorageID join tProduct p on p.fID = a.fProductID "
            "order by s.fCode, p.fCode");
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.join(u' ');
    }

    // frostAll passes 0 for both arguments. frost passes 1 together with the storage id. The
    // freezeAsksOnlyAboutWhatItReplaces rows show that the second form leaves other storages' rows
    // alone.
    void frostAll() { c().exec("select pFrostStorage(0, 0)"); }
    void frost(int storage) { c().exec("select pFrostStorage(1, :s)", {{"s", storage}}); }

    // The lines of the bill being edited, "product:book/counted/difference" in line order.
    static QString lines(TfrmStorageCheck* w) {
        QStringList out;
        // Quantities are read as display text, so they appear as the grid formats them with two
        // decimals, for example 10.00.
        data::RecordSet& l = w->QDetail;
        for (int r = 0; r < l.recordCount(); ++r) {
            auto v = [&](const char* f) { return l.displayText(r, l.fieldIndex(QString::fromLatin1(f))); };
            out << v("sCode") + ':' + v("fAccountQty") + '/' + v("fFactQty") + '/' + v("fAdjustQty");
        }
        return out.join(u' ');
    }

    // A stocktake of `storage` as the window saves one: its lines imported from the freeze.
    int stocktakeFromFreeze(int storage) {
        // The bill is built as the window would save it, but it is left unconfirmed. Every freeze
        // row of the storage becomes one tCheckSub line. Each line carries the row's price, its
        // book and counted quantities, and its fDate as fFrostDate. settledCountIsNotCountedAgain
        // shifts that fDate before copying.
        const int id = c().scalar("select innumber from pGetInNumber(9)").toInt();
        c().exec("insert into tCheck (fID, fNO, fDepot, fMaker) values (:id, (select outnumber from pGetOutNumber(9)), :s, 'x')",
                 {{"id", id}, {"s", storage}});
        c().exec("insert into tCheckSub (fID, fResID, fPrePrice, fAccountQty, fFactQty, fFrostDate) "
                 "select :id, fProductID, fPrePrice, fAccountQty, fFactQty, fDate from tStorageAccount where fStorageID = :s",
                 {{"id", id}, {"s", storage}});
        return id;
    }
    void confirm(int id) {
        // Setting the submit flag is the write that settles stock; saving alone moves nothing. The
        // database checks here for the right to confirm, for duplicate products and for counts
        // already settled, and it raises errors that errorOf reads.
        c().exec("update tCheck set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }
};

TfrmStorageCheck* openCheck(BillVariant variant = BillVariant::Entry) {
    // The Query variant opens the reStorageCheck page function, and every other variant opens
    // chCheckStorage. Every window in these tests is opened with the same number 4 as its second
    // argument.
    return new TfrmStorageCheck(nullptr, variant == BillVariant::Query ? QStringLiteral("reStorageCheck")
                                                                       : QStringLiteral("chCheckStorage"),
                                4, variant);
}

}  // namespace

// Each *_data slot feeds its rows to the slot of the same name that follows it.
class TestStockCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freezeAsksOnlyAboutWhatItReplaces_data();
    void freezeAsksOnlyAboutWhatItReplaces();
    void countRowsSummedBesideTheBook();
    void stocktakeAfterMovementsLeavesCountPlusMovements();
    void importReplacesLinesOnlyAfterConfirmation();
    void handTypedLineTakesTheCurrentStock();
    void stocktakeChecks();
    void confirmedOnceByTheDatabase();
    void settledCountIsNotCountedAgain();
    void confirmNeedsTheRight();
    void leavingEditModeAsksAboutUnsavedRows_data();
    void leavingEditModeAsksAboutUnsavedRows();
    void rowsWindowCloseQuestion_data();
    void rowsWindowCloseQuestion();
    void report();
    void windows_data();
    void windows();
};

// ----------------------------------------------------------------------------------------

void TestStockCheck::freezeAsksOnlyAboutWhatItReplaces_data() {
    QTest::addColumn<int>("before");       // 0 nothing frozen, 1 S1 frozen, 2 S2 frozen
    QTest::addColumn<int>("storage");      // 0 all storages, 1 S1, -1 none chosen on the one-storage page
    QTest::addColumn<bool>("answer");      // to a question
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("after");    // the freeze rows: rows frozen before were counted 1
    // The all-storages question and the one-storage question differ by one word, and the
    // expectations check which one appears.
    const QString all = QStringLiteral("表中已有被冻结的库存记录，是否重新冻结并覆盖它？");
    const QString one = QStringLiteral("该仓库已有被冻结的库存记录，是否重新冻结并覆盖它？");
    // This is the full freeze after the setup: S1's product1 has 10 plus the 3 moved in later,
    // which gives 13. S2's product2 went in and out by 2, so it has no row.
    const QString both = QStringLiteral("S1.1001=13/0 S1.1002=4/0 S2.1001=7/0");
    QTest::newRow("all, nothing frozen") << 0 << 0 << true << QStringList{"冻结库存成功！"} << both;
    QTest::newRow("all over a storage's rows") << 2 << 0 << true << QStringList{all, "冻结库存成功！"} << both;
    // The refused full freeze leaves S2's old row as it was, with the count of 1 set by the update
    // in the test.
    QTest::newRow("all, cancelled") << 2 << 0 << false << QStringList{all} << QStringLiteral("S2.1001=7/1");
    // Freezing S1 alone writes fresh S1 rows with counts cleared to 0, and leaves S2's earlier row
    // with its count of 1.
    QTest::newRow("one beside another's rows") << 2 << 1 << true << QStringList{"该仓库冻结库存成功！"}
                                               << QStringLiteral("S1.1001=13/0 S1.1002=4/0 S2.1001=7/1");
    QTest::newRow("one over its own rows") << 1 << 1 << true << QStringList{one, "该仓库冻结库存成功！"}
                                           << QStringLiteral("S1.1001=13/0 S1.1002=4/0");
    // The refused refreeze keeps S1's old rows: book 10, taken before the 3 moved in, and count 1.
    QTest::newRow("one, cancelled") << 1 << 1 << false << QStringList{one} << QStringLiteral("S1.1001=10/1 S1.1002=4/1");
    // With no storage chosen, the error is shown and nothing at all is frozen.
    QTest::newRow("one, none chosen") << 0 << -1 << true << QStringList{"请选择需冻结的仓库！"} << QString();
}

// Freezing all storages asks once about every frozen row; one storage asks only about its
// own. A freeze copies the book quantities of the moment and clears the counted ones.
void TestStockCheck::freezeAsksOnlyAboutWhatItReplaces() {
    QFETCH(int, before);
    QFETCH(int, storage);
    QFETCH(bool, answer);
    QFETCH(QStringList, shown);
    QFETCH(QString, after);
    Book b;
    // Product2 in S2 goes in by 2 and out by 2, so it ends at zero stock and the freeze must skip
    // it.
    b.move(b.s1, b.d.product1, 10);
    b.move(b.s1, b.d.product2, 4);
    b.move(b.s2, b.d.product1, 7);
    b.move(b.s2, b.d.product2, 2);
    b.move(b.s2, b.d.product2, -2);  // nothing left: no row
    if (before) b.frost(before == 1 ? b.s1 : b.s2);
    // Every row that exists at this point gets a count of 1. Rows kept from the earlier freeze
    // then read /1, while rows written by the freeze under test read /0.
    b.c().exec("update tStorageAccount set fFactQty = 1");
    // Only a row frozen after this move shows 13, so the expected strings tell an old S1 row from
    // a fresh one.
    b.move(b.s1, b.d.product1, 3);  // since the earlier freeze

    msg::Script script;
    // The scripted answer goes to whichever question comes up. Script also records every text
    // shown, which shown is compared against.
    script.answer(answer ? msg::Answer::Ok : msg::Answer::Cancel);
    Window<TfrmStorageFrost> w(new TfrmStorageFrost(nullptr, QStringLiteral("chFrostStorage"), 4));
    QCOMPARE(w->windowTitle(), QStringLiteral("冻结库存"));
    bool done;
    if (storage == 0) {
        done = w->frostAll();
    } else {
        // For the -1 case the combo is left without a key, which produces the "choose a storage"
        // error.
        if (storage > 0) w->cbStorage->setKey(b.s1);
        done = w->frostStorage();
    }
    QCOMPARE(script.texts(), shown);
    // The action reports success exactly when its last message is the success text.
    QCOMPARE(done, shown.last().contains(QStringLiteral("成功")));
    // The last message is an information on success. When no storage was chosen it is an error.
    // Otherwise it is the OK/Cancel warning that was refused.
    QCOMPARE(script.shown().last().kind, done ? msg::Kind::Information
                                              : storage == -1 ? msg::Kind::Error : msg::Kind::WarningOkCancel);
    QCOMPARE(b.frozen(), after);
    // one freeze, one moment
    QCOMPARE(test::countOf(b.c(), "select count(distinct fDate) from tStorageAccount where fStorageID = :id", b.s1),
             after.contains(QStringLiteral("S1.")) ? 1 : 0);
}

// ----------------------------------------------------------------------------------------

// Count rows typed per storage, summed into the freeze rows beside the frozen book
// quantities; a product counted but not frozen had no stock at the freeze.
void TestStockCheck::countRowsSummedBesideTheBook() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.move(b.s1, b.d.product2, 4);
    b.move(b.s2, b.d.product1, 7);
    b.frostAll();

    msg::Script script;
    Window<TfrmStorageGather> g(new TfrmStorageGather(nullptr, QStringLiteral("chGatherStorage"), 4));
    QCOMPARE(g->windowTitle(), QStringLiteral("盘点数据录入"));
    // Outside edit mode the grid offers neither new rows nor saving. acModifyExecute toggles edit
    // mode and locks the storage combo while editing.
    QVERIFY(!g->acNew->isEnabled() && !g->acSave->isEnabled());
    QVERIFY(g->acModifyExecute());
    QVERIFY(!g->cbStorage->isEnabled());
    // A new count row needs a storage. This row is refused with a message and no row is added.
    QVERIFY(!g->acNewExecute());  // no storage yet
    QCOMPARE(script.texts(), QStringList{"请先选择盘点的仓库"});
    QVERIFY(g->acModifyExecute());  // out of edit mode: the storage list again
    g->setStorage(b.s1);
    QVERIFY(g->acModifyExecute());
    // Product1 is counted twice, 6 and 2, so its sum becomes 8. Product3 was never frozen in S1.
    const QList<std::pair<int, double>> counted{{b.d.product1, 6}, {b.d.product1, 2}, {b.d.product3, 1.5}};
    for (const auto& [product, qty] : counted) {
        QVERIFY(g->acNewExecute());
        QVERIFY(write(g->grid, "fProductID", product));
        QVERIFY(write(g->grid, "fQty", qty));
    }
    QCOMPARE(g->QRows.value(QStringLiteral("fUser")).toString(), QStringLiteral("系统管理员"));
    // the product code's double-click puts the picked product into the row
    client::installPicker(client::Picker::Product, [&b](QWidget*) { return b.d.product2; });
    QVERIFY(g->acNewExecute());
    // Emitting the signal stands for a double-click on the product code cell. The row then
    // receives the product's id and its looked-up name.
    Q_EMIT g->grid->lookupDoubleClicked(QStringLiteral("sCode"));
    client::installPicker(client::Picker::Product, {});
    QCOMPARE(g->QRows.value(QStringLiteral("fProductID")).toInt(), b.d.product2);
    QCOMPARE(g->QRows.value(QStringLiteral("sName")).toString(), QStringLiteral("女式长裙"));
    // The picked row is deleted again, so only the three typed rows are saved.
    QVERIFY(g->acDeleteExecute());
    QVERIFY(g->acSaveExecute());
    QVERIFY(g->editMode());  // saving stays in edit mode
    // The saved rows carry the logged-in user's name and a timestamp close to the moment of
    // saving.
    QCOMPARE(test::countOf(b.c(), "select count(*) from tStorageFact where fStorageID = :id and fUser = '系统管理员' "
                                  "and fDate > localtimestamp - interval '1 hour'",
                           b.s1),
             3);
    // the second row deleted without a question, then brought back by 取消
    QVERIFY(g->QRows.moveTo(1));
    script.clear();
    // Deleting a count row asks nothing. The row stays pending, and 取消 asks once before it
    // restores the saved rows.
    QVERIFY(g->acDeleteExecute());
    QVERIFY(script.texts().isEmpty());
    QCOMPARE(g->QRows.recordCount(), 2);
    QVERIFY(g->acCancelExecute());
    QCOMPARE(script.texts(), QStringList{"您确定要取消修改吗?"});
    QCOMPARE(g->QRows.recordCount(), 3);
    // Edit mode is left before the window is destroyed. rowsWindowCloseQuestion shows that closing
    // while still editing asks a question.
    QVERIFY(g->acModifyExecute());
    delete g.get();
    // Product2 is counted in S2 but not frozen there. The S1 import below must not take it, and
    // S2's freeze row must keep a count of 0.
    b.c().exec("insert into tStorageFact (fStorageID, fProductID, fQty) values (:s, :p, 9)",
               {{"s", b.s2}, {"p", b.d.product2}});  // another storage's count

    script.clear();
    Window<TfrmStorageAccFact> a(new TfrmStorageAccFact(nullptr, QStringLiteral("chAccFactStorage"), 4));
    QCOMPARE(a->windowTitle(), QStringLiteral("盘点帐实对照"));
    // 引入 and 清零 are enabled only in edit mode. Importing without a storage is refused with the
    // same message that the count window uses.
    QVERIFY(!a->acImport->isEnabled());
    QVERIFY(a->acModifyExecute());
    QVERIFY(a->acImport->isEnabled() && a->acClear->isEnabled());
    QVERIFY(!a->acImportExecute());
    QCOMPARE(script.texts(), QStringList{"请先选择盘点的仓库"});
    QVERIFY(a->acModifyExecute());
    a->setStorage(b.s1);
    // S1 has two freeze rows: product1 with 10 and product2 with 4.
    QCOMPARE(a->QRows.recordCount(), 2);
    QVERIFY(a->acModifyExecute());
    script.clear();
    // Cancelling the confirmation question fetches nothing, so every count stays at 0.
    script.answer(msg::Answer::Cancel);
    QVERIFY(!a->acImportExecute());
    QCOMPARE(script.texts(), QStringList{"确定要提取盘点实存数吗？"});
    QCOMPARE(b.frozen(), QStringLiteral("S1.1001=10/0 S1.1002=4/0 S2.1001=7/0"));
    // a row added by hand and not saved yet is written before the counts are fetched
    QVERIFY(a->acNewExecute());
    // The hand row is saved as a freeze row for product3, and the fetch then overwrites its typed
    // 9 with the counted sum of 1.5. Product1 gets 6 + 2 = 8, and product2, with no count rows,
    // gets 0.
    QVERIFY(write(a->grid, "fProductID", b.d.product3));
    QVERIFY(write(a->grid, "fFactQty", 9));
    QVERIFY(a->acImportExecute());
    QCOMPARE(b.frozen(), QStringLiteral("S1.1001=10/8 S1.1002=4/0 S1.2001=0/1.5 S2.1001=7/0"));
    QCOMPARE(a->QRows.recordCount(), 3);
    QVERIFY(a->QRows.locate(QStringLiteral("fProductID"), {b.d.product1}));
    // rAdjustQty is the count minus the book: 8 − 10 = -2 for product1, and 1.5 − 0 = 1.5 for
    // product3.
    QCOMPARE(a->QRows.value(QStringLiteral("rAdjustQty")).toDouble(), -2.0);
    QVERIFY(a->QRows.locate(QStringLiteral("fProductID"), {b.d.product3}));
    QCOMPARE(a->QRows.value(QStringLiteral("rAdjustQty")).toDouble(), 1.5);

    // corrected by hand, then cleared: pending until saved
    QVERIFY(write(a->grid, "fFactQty", 2));
    QCOMPARE(a->QRows.value(QStringLiteral("rAdjustQty")).toDouble(), 2.0);
    script.clear();
    // Clearing sets every row's count to 0 in the grid, asks once first, and leaves the cursor on
    // the first record. The database keeps the fetched counts until acSaveExecute.
    QVERIFY(a->acClearExecute());
    QCOMPARE(script.texts(), QStringList{"确定要将实存数清零吗？"});
    QCOMPARE(a->QRows.recNo(), 1);
    QCOMPARE(a->QRows.sum(QStringLiteral("fFactQty")), 0.0);
    QCOMPARE(b.frozen(), QStringLiteral("S1.1001=10/8 S1.1002=4/0 S1.2001=0/1.5 S2.1001=7/0"));
    QVERIFY(a->acSaveExecute());
    QCOMPARE(b.frozen(), QStringLiteral("S1.1001=10/0 S1.1002=4/0 S1.2001=0/0 S2.1001=7/0"));

    // a storage never frozen: the procedure's own message
    QVERIFY(a->acModifyExecute());
    a->setStorage(b.s2);
    // S2's freeze rows are removed behind the window's back. The import then passes its own
    // question and ends with the database procedure's message.
    b.c().exec("delete from tStorageAccount where fStorageID = :s", {{"s", b.s2}});
    QVERIFY(a->acModifyExecute());
    script.clear();
    QVERIFY(!a->acImportExecute());
    QCOMPARE(script.texts(), (QStringList{"确定要提取盘点实存数吗？", "该仓库还没有冻结库存，请先冻结库存！"}));
}

// ----------------------------------------------------------------------------------------

// The storekeeper counts what the freeze listed while goods go on moving: the stocktake
// confirmed afterwards leaves the count plus the movements since the freeze, each once.
void TestStockCheck::stocktakeAfterMovementsLeavesCountPlusMovements() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.move(b.s1, b.d.product2, 4);
    b.move(b.s2, b.d.product1, 7);
    // Only S1 is frozen, with book quantities 10 for product1 and 4 for product2.
    b.frost(b.s1);
    // since the freeze: 3 in and 1 out of the counted product, 2 in of one not frozen
    b.move(b.s1, b.d.product1, 3);
    b.move(b.s1, b.d.product1, -1);
    b.move(b.s1, b.d.product3, 2, 20);
    // The count rows sum to 8.5 for product1 and 1 for product2. pGetStorageFact brings those sums
    // into S1's freeze rows, which the import then reads.
    b.c().exec("insert into tStorageFact (fStorageID, fProductID, fQty) values (:s, :p, 6), (:s, :p, 2.5), (:s, :q, 1)",
               {{"s", b.s1}, {"p", b.d.product1}, {"q", b.d.product2}});
    b.c().exec("select pGetStorageFact(:s)", {{"s", b.s1}});

    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fDepot"), b.s1);
    // The new bill has no lines yet, so the import replaces nothing and asks nothing.
    w->acImportExecute();
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
    // the frozen book quantities, not today's
    QCOMPARE(Book::lines(w.get()), QStringLiteral("1001:10.00/8.50/-1.50 1002:4.00/1.00/-3.00"));
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("rAdjustSum")), QStringLiteral("-43.50"));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QVERIFY(no.startsWith(QStringLiteral("PD")));
    // Current stock is 10 + 3 − 1 = 12 after the later moves, and saving the bill leaves it there.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 12.0);  // saving moves nothing
    QVERIFY(w->acConfirmExecute());
    // Confirming applies each line's difference to the current stock: 12 − 1.5 = 10.5 for product1
    // and 4 − 3 = 1 for product2. The result is the count plus the movements since the freeze.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 8.5 + 3 - 1);
    QCOMPARE(b.onHand(b.s1, b.d.product2), 1.0);
    QCOMPARE(b.onHand(b.s1, b.d.product3), 2.0);  // not counted: left as it moved
    QCOMPARE(b.onHand(b.s2, b.d.product1), 7.0);  // another storage
    // Each of the bill's two lines writes one stock record under the bill's number.
    QCOMPARE(test::countOf(b.c(), "select count(*) from tStorageIO where fNO = (select fNO from tCheck where fID = :id)",
                           w->QMaster.value(QStringLiteral("fID")).toInt()),
             2);
    // confirmed once: the action stays 审核 and is disabled
    QCOMPARE(w->acConfirm->text(), QStringLiteral("审核"));
    QVERIFY(!w->acConfirm->isEnabled());
    QVERIFY(!w->acConfirmExecute());
}

// ----------------------------------------------------------------------------------------

void TestStockCheck::importReplacesLinesOnlyAfterConfirmation() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck());
    // The 引入 action is shown but stays disabled until a new bill has a storage.
    QVERIFY(w->acImport->isVisible() && !w->acImport->isEnabled());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fDepot"), b.s1);
    QVERIFY(w->acImport->isVisible() && w->acImport->isEnabled());
    QVERIFY(w->acAddLineExecute());
    // Product2 has no stock in S1, so the typed line reads book 0, count 3 and difference 3.
    QVERIFY(write(w->wwDGDetail, "fResID", b.d.product2));
    QVERIFY(write(w->wwDGDetail, "fFactQty", 3));
    const QString typed = Book::lines(w.get());
    QCOMPARE(typed, QStringLiteral("1002:0.00/3.00/3.00"));

    const QString question = QStringLiteral("该盘点单已有明细，导入盘点数据时将清除这些明细，是否继续？");
    // A cancelled question leaves the typed lines untouched.
    script.answer(msg::Answer::Cancel);
    w->acImportExecute();
    QCOMPARE(script.texts(), QStringList{question});
    QCOMPARE(Book::lines(w.get()), typed);

    // Clearing the script drops the scripted Cancel. The same question is then answered the other
    // way, and the import replaces the typed line with the frozen one.
    script.clear();
    w->acImportExecute();
    QCOMPARE(script.texts(), QStringList{question});
    // The freeze row has a count of 0, so the imported line shows a difference of -10.
    QCOMPARE(Book::lines(w.get()), QStringLiteral("1001:10.00/0.00/-10.00"));
    // After the import, the Importing flag is off again and the detail controls are enabled again,
    // so the user can keep editing.
    QVERIFY(!w->Importing);
    QVERIFY(!w->QDetail.controlsDisabled());
    QVERIFY(w->acSaveExecute());
    // The saved line keeps the difference and the freeze's fDate as its fFrostDate.
    QCOMPARE(test::countOf(b.c(), "select count(*) from tCheckSub where fID = :id and fAdjustQty = -10 "
                                  "and fFrostDate = (select fDate from tStorageAccount limit 1)",
                           w->QMaster.value(QStringLiteral("fID")).toInt()),
             1);
    // out of editing, 引入 is disabled
    QVERIFY(!w->acImport->isEnabled());
}

// A line typed by hand takes its book quantity from the current stock, not the freeze.
void TestStockCheck::handTypedLineTakesTheCurrentStock() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    // The current stock of product1 in S1 becomes 13, while the freeze still holds 10.
    b.move(b.s1, b.d.product1, 3);
    b.move(b.s2, b.d.product2, 5);  // another storage's stock does not count
    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fDepot"), b.s1);
    for (int p : {b.d.product1, b.d.product2}) {
        QVERIFY(w->acAddLineExecute());
        QVERIFY(write(w->wwDGDetail, "fResID", p));
        QVERIFY(write(w->wwDGDetail, "fFactQty", 12));
    }
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
    // Product1's book is the current 13 rather than the frozen 10. Product2's book is 0 in S1, and
    // S2's 5 is ignored.
    QCOMPARE(Book::lines(w.get()), QStringLiteral("1001:13.00/12.00/-1.00 1002:0.00/12.00/12.00"));
    // The current row is product2's line, and it takes that product's cost price of 12.
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 12.0);  // the cost price
    QVERIFY(w->acSaveExecute());
    QVERIFY(w->acConfirmExecute());
    // Confirming brings both products to the typed count of 12 in S1 and leaves S2 alone.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 12.0);
    QCOMPARE(b.onHand(b.s1, b.d.product2), 12.0);
    QCOMPARE(b.onHand(b.s2, b.d.product2), 5.0);
}

void TestStockCheck::stocktakeChecks() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck());
    QVERIFY(w->acNewExecute());
    // Adding a line and importing both give the "first choose" text, while saving gives its own.
    // The refused save leaves the bill new.
    QVERIFY(!w->acAddLineExecute());
    w->acImportExecute();
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts(), (QStringList{"请先指定盘点仓库！", "请先指定盘点仓库！", "请指定盘点仓库！"}));
    QVERIFY(w->isNewBill());

    script.clear();
    w->QMaster.setValue(QStringLiteral("fDepot"), b.s2);
    // S2 was never frozen, so the import reports that there is nothing to import and resets
    // Importing.
    w->acImportExecute();  // nothing frozen there
    QCOMPARE(script.texts(), QStringList{"该仓库没有盘点数据！"});
    QVERIFY(!w->Importing);
    QVERIFY(w->acAddLineExecute());
    script.clear();
    // An id that matches no product is refused and the product is reported as unknown.
    QVERIFY(!write(w->wwDGDetail, "fResID", 999999));
    QCOMPARE(script.texts(), QStringList{"无此产品！"});
    QVERIFY(write(w->wwDGDetail, "fResID", b.d.product1));
    // its book quantity is the storage's; another storage's would be settled wrongly
    script.clear();
    // ui::guarded runs the change and returns false when the window refuses it. Here it refuses
    // because lines already exist, and fDepot keeps S2.
    QVERIFY(!ui::guarded(w.get(), [&] { w->QMaster.setValue(QStringLiteral("fDepot"), b.s1); }));
    QCOMPARE(script.texts(), QStringList{"该盘点单已有明细，不能更换盘点仓库！"});
    QCOMPARE(w->QMaster.value(QStringLiteral("fDepot")).toInt(), b.s2);
}

// No un-confirm, no counteraction, no changes: whatever path the write comes by.
void TestStockCheck::confirmedOnceByTheDatabase() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    const int id = b.stocktakeFromFreeze(b.s1);
    b.confirm(id);
    // The freeze cleared the count to 0, so confirming takes product1 in S1 from 10 to 0.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 0.0);
    Connection& c = b.c();
    // errorOf returns the database's error text for each refused write. The stock is checked again
    // afterwards to show that none of the writes changed it.
    QCOMPARE(errorOf([&] { c.exec("update tCheck set fSubmitFlag = 0 where fID = :id", {{"id", id}}); }),
             QStringLiteral("该单据审核后不能弃审！"));
    QCOMPARE(errorOf([&] { c.exec("select * from pCounteractBill(9, :id, 'x')", {{"id", id}}); }),
             QStringLiteral("单据类型 9 不能冲销！"));
    QCOMPARE(errorOf([&] { c.exec("update tCheckSub set fFactQty = 5 where fID = :id", {{"id", id}}); }),
             QStringLiteral("已审核的单据不能修改明细！"));
    QCOMPARE(errorOf([&] { c.exec("delete from tCheck where fID = :id", {{"id", id}}); }),
             QStringLiteral("已审核的单据不能删除！"));
    QCOMPARE(b.onHand(b.s1, b.d.product1), 0.0);

    // the query window shows it, and can change nothing
    msg::Script script;
    Window<TfrmStorageCheck> q(openCheck(BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    // The query window hides every action that could change a bill, and it shows the confirmed
    // label.
    for (QAction* a : {q->acNew, q->acModify, q->acDelete, q->acConfirm, q->acImport, q->acCounteract})
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
    QVERIFY(!q->lblSubmit->isHidden());
}

// A stocktake's correction is no movement of goods: a count whose book quantity was read
// before another stocktake corrected the same product (the same freeze, or an older one
// confirmed later) would take the difference off again. The database refuses to confirm
// it; a count read after the correction is allowed.
void TestStockCheck::settledCountIsNotCountedAgain() {
    Book b;
    Connection& c = b.c();
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    // The first freeze gets count 8 and is dated two days back.
    c.exec("update tStorageAccount set fFactQty = 8, fDate = fDate - interval '2 days'");
    const int first = b.stocktakeFromFreeze(b.s1);
    const int sameFreeze = b.stocktakeFromFreeze(b.s1);
    // The refreeze still reads book 10, because the first bill is not confirmed yet. Its count of
    // 9 is dated one day back.
    b.frost(b.s1);  // a later freeze, counted before the first stocktake is confirmed
    c.exec("update tStorageAccount set fFactQty = 9, fDate = fDate - interval '1 day'");
    const int laterFreeze = b.stocktakeFromFreeze(b.s1);
    b.confirm(first);
    // Confirming the first bill sets the stock to its count: 10 + (8 − 10) = 8.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 8.0);
    const QString firstNo = c.scalar("select fNO from tCheck where fID = :id", {{"id", first}}).toString();
    // The refusal names the product code and the number of the bill that already settled it.
    const QString refusal = QStringLiteral("产品“1001”已由盘点单 %1 盘点，不能按同一次或更早的帐存数量再盘点！").arg(firstNo);
    QCOMPARE(errorOf([&] { b.confirm(sameFreeze); }), refusal);
    // Applying this bill's difference of 9 − 10 to the current 8 would leave 7.
    QCOMPARE(errorOf([&] { b.confirm(laterFreeze); }), refusal);  // would leave 7, not the 9 counted
    QCOMPARE(b.onHand(b.s1, b.d.product1), 8.0);

    // another storage is not concerned; a freeze after the correction counts anew
    b.move(b.s2, b.d.product1, 4);
    // Confirming a stocktake of S2 is allowed even though S1's product1 was settled.
    b.frost(b.s2);
    b.confirm(b.stocktakeFromFreeze(b.s2));
    b.frost(b.s1);
    // A new freeze of S1 reads book 8. Dating it a minute ahead puts it after the first
    // correction, so a count of 7 settles to exactly 7.
    c.exec("update tStorageAccount set fFactQty = 7, fDate = localtimestamp(0) + interval '1 minute' "
           "where fStorageID = :s",
           {{"s", b.s1}});
    b.confirm(b.stocktakeFromFreeze(b.s1));
    QCOMPARE(b.onHand(b.s1, b.d.product1), 7.0);

    // one product twice in one stocktake would take its book off twice
    const int twice = b.stocktakeFromFreeze(b.s1);
    // The copied freeze line plus this second line for product1 make the product appear twice,
    // which the confirm refuses.
    c.exec("insert into tCheckSub (fID, fResID, fAccountQty, fFactQty) values (:id, :p, 7, 1)",
           {{"id", twice}, {"p", b.d.product1}});
    QCOMPARE(errorOf([&] { b.confirm(twice); }), QStringLiteral("产品“1001”在盘点单中出现了多次，请合并后再审核！"));
}

void TestStockCheck::confirmNeedsTheRight() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    const int id = b.stocktakeFromFreeze(b.s1);
    // The clerk gets insert, edit, delete and print on chCheckStorage, but not confirmation.
    b.cs.loginAsClerk({{4, QStringLiteral("chCheckStorage")}}, QStringLiteral("fInsert,fEdit,fDelete,fPrint"));
    // A separate connection logs in as the clerk, so the database's own check is tested rather
    // than the window's.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    QCOMPARE(errorOf([&] {
                 client.exec("update tCheck set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
             }),
             QStringLiteral("您没有审核盘点单的权限！"));
    // The refused confirm leaves the stock at 10.
    QCOMPARE(b.onHand(b.s1, b.d.product1), 10.0);
    // the window offers no 审核 either
    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck());
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!w->acConfirm->isEnabled());
}

// ----------------------------------------------------------------------------------------

void TestStockCheck::leavingEditModeAsksAboutUnsavedRows_data() {
    QTest::addColumn<int>("answer");  // msg::Answer
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<int>("rows");    // shown afterwards
    QTest::addColumn<int>("saved");
    // Yes saves the one typed row. No drops it from both the grid and the table. Cancel keeps it
    // shown but unsaved.
    QTest::newRow("yes saves") << int(msg::Answer::Yes) << false << 1 << 1;
    QTest::newRow("no drops them") << int(msg::Answer::No) << false << 0 << 0;
    QTest::newRow("cancel stays in edit mode") << int(msg::Answer::Cancel) << true << 1 << 0;
}

// Rows not saved yet are not left behind unseen when 编辑 is switched off.
void TestStockCheck::leavingEditModeAsksAboutUnsavedRows() {
    QFETCH(int, answer);
    QFETCH(bool, editMode);
    QFETCH(int, rows);
    QFETCH(int, saved);
    Book b;
    msg::Script script;
    Window<TfrmStorageGather> g(new TfrmStorageGather(nullptr, QStringLiteral("chGatherStorage"), 4));
    // The storage is set before entering edit mode, because the combo is disabled while editing.
    g->setStorage(b.s1);
    QVERIFY(g->acModifyExecute());
    // The first call enters edit mode and the second leaves it. With nothing typed, leaving asks
    // nothing.
    QVERIFY(g->acModifyExecute());  // nothing typed: no question
    QVERIFY(script.texts().isEmpty());
    QVERIFY(g->acModifyExecute());
    QVERIFY(g->acNewExecute());
    QVERIFY(write(g->grid, "fProductID", b.d.product1));
    QVERIFY(write(g->grid, "fQty", 4));
    script.answer(msg::Answer(answer));
    // The action returns true when edit mode is left, and false when Cancel keeps the window
    // editing.
    QCOMPARE(g->acModifyExecute(), !editMode);
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    QCOMPARE(g->editMode(), editMode);
    QCOMPARE(g->acModify->isChecked(), editMode);
    QCOMPARE(g->cbStorage->isEnabled(), !editMode);
    QCOMPARE(g->QRows.recordCount(), rows);
    QCOMPARE(test::countOf(b.c(), "select count(*) from tStorageFact"), saved);
}

void TestStockCheck::rowsWindowCloseQuestion_data() {
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<int>("answer");  // msg::Answer
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saved");   // count rows stored afterwards
    // Outside edit mode, closing asks nothing, so the scripted answer is never used.
    QTest::newRow("outside edit mode") << false << int(msg::Answer::Cancel) << true << 0;
    QTest::newRow("yes saves and closes") << true << int(msg::Answer::Yes) << true << 1;
    QTest::newRow("no closes") << true << int(msg::Answer::No) << true << 0;
    QTest::newRow("cancel keeps it open") << true << int(msg::Answer::Cancel) << false << 0;
}

void TestStockCheck::rowsWindowCloseQuestion() {
    QFETCH(bool, editMode);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, saved);
    Book b;
    msg::Script script;
    script.answer(msg::Answer(answer));
    Window<TfrmStorageGather> g(new TfrmStorageGather(nullptr, QStringLiteral("chGatherStorage"), 4));
    g->setStorage(b.s1);
    // The window is shown so that isVisible can tell whether the close was refused.
    g->show();
    if (editMode) {
        QVERIFY(g->acModifyExecute());
        QVERIFY(g->acNewExecute());
        QVERIFY(write(g->grid, "fProductID", b.d.product1));
        QVERIFY(write(g->grid, "fQty", 4));
    }
    g->close();
    QCOMPARE(script.texts(), editMode ? QStringList{"编辑状态中，是否存盘退出！"} : QStringList{});
    // If the window no longer exists after the close, it counts as closed, just as a hidden one
    // does.
    const bool open = g.w && g->isVisible();
    QCOMPARE(open, !closed);
    QCOMPARE(test::countOf(b.c(), "select count(*) from tStorageFact"), saved);
}

// ----------------------------------------------------------------------------------------

void TestStockCheck::report() {
    Book b;
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    // A count of 8 against a book of 10 gives a difference of -2 and an amount of -2 × 5 = -10,
    // which the report's total shows.
    b.c().exec("update tStorageAccount set fFactQty = 8");
    const int id = b.stocktakeFromFreeze(b.s1);
    b.c().exec("update tCheck set fHandWorkNO = 'H-7', fChecker = '李仓管', fCheckDate = date '2026-03-05', "
               "fRemarks = '年中盘点' where fID = :id",
               {{"id", id}});
    b.confirm(id);
    msg::Script script;
    Window<TfrmStorageCheck> w(openCheck(BillVariant::Query));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("check.pdf"));
    // The query window's rendered reports are written to a PDF in a temporary directory. Their
    // text is then extracted and squeezed, and searched for each expected string.
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    for (const QString& s : {QStringLiteral("盘点单"), QStringLiteral("单号：") + no, QStringLiteral("NO：") + no,
                             QStringLiteral("手工单号：H-7"), QStringLiteral("盘点仓库：原料仓"),
                             QStringLiteral("盘点日期：2026-03-05"), QStringLiteral("备注：年中盘点"),
                             QStringLiteral("帐存数量"), QStringLiteral("实存数量"), QStringLiteral("盈亏数量"),
                             QStringLiteral("盈亏金额"), QStringLiteral("男式衬衫"), QStringLiteral("10.00"),
                             QStringLiteral("8.00"), QStringLiteral("-2.00"), QStringLiteral("合计：-10.00"),
                             QStringLiteral("盘点人：李仓管"), QStringLiteral("审核人：x")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// ----------------------------------------------------------------------------------------

void TestStockCheck::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("freeze") << "chFrostStorage" << "冻结库存";
    QTest::newRow("count entry") << "chGatherStorage" << "盘点数据录入";
    QTest::newRow("book against count") << "chAccFactStorage" << "盘点帐实对照";
    QTest::newRow("stocktake") << "chCheckStorage" << "盘点单";
    QTest::newRow("stocktake query") << "reStorageCheck" << "盘点单查询";
}

// Each page function opens its window; the stocktake windows show the bills of their kind.
void TestStockCheck::windows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    Book b;
    // One confirmed stocktake and one open stocktake exist. The entry window then lists only the
    // open bill and the query window only the confirmed one, one record each.
    b.move(b.s1, b.d.product1, 10);
    b.frost(b.s1);
    b.confirm(b.stocktakeFromFreeze(b.s1));
    b.frost(b.s1);
    b.stocktakeFromFreeze(b.s1);
    msg::Script script;
    QWidget page;
    // The page function is opened by its action name, just as the shell would open it. Opening
    // must show no messages.
    QPointer<QWidget> opened = client::openPageFunction(&page, 4, action);
    QVERIFY(opened);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(opened->windowTitle(), caption);
    if (auto* w = qobject_cast<TfrmStorageCheck*>(opened.data())) {
        const bool query = action.startsWith(QLatin1String("re"));
        QCOMPARE(w->QMaster.recordCount(), 1);
        QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), query ? 1 : 0);
        QCOMPARE(w->acImport->isVisible(), !query);
        QVERIFY(!w->acCounteract->isVisible());
        QCOMPARE(w->acNew->isVisible(), !query);
        QCOMPARE(w->acConfirm->isVisible(), !query);
        // The open bill can be confirmed from the entry window.
        if (!query) QVERIFY(w->acConfirm->isEnabled());
    }
    // The count and comparison windows start with the storage list enabled and no rows, and they
    // allow only the editing toggle.
    if (auto* w = qobject_cast<TfrmStorageRows*>(opened.data())) {
        QVERIFY(w->acModify->isEnabled() && w->acModify->isCheckable());
        QVERIFY(!w->acNew->isEnabled() && !w->acSave->isEnabled());
        QVERIFY(w->cbStorage->isEnabled());
        QCOMPARE(w->QRows.recordCount(), 0);  // until a storage is chosen
    }
    // The opened window is deleted so that it does not outlive the local page it was opened on.
    delete opened.data();
}

QTEST_MAIN(TestStockCheck)
#include "tst_stock_check.moc"
