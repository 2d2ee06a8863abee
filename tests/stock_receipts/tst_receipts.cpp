// Products in, products out and product income: each bill confirmed, un-confirmed and
// counteracted moves stock on hand and writes the ledger (quantity, balance, average);
// the save and add-line checks; the product income line proposing what the whole order
// needs of a component; the stock warning that keeps the quantity; the query windows
// that cannot make bills but confirm back and counteract; the produce order kept
// confirmed under its product income; the printed bills.
#include <QAction>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "client/shell/windows.h"
#include "client/stock/tfrmproductsin.h"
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
using client::ProductBill;
using client::TfrmProductsIn;
using test::BillData;

Q_DECLARE_METATYPE(ProductBill)

namespace {

using test::Window;
using test::errorOf;

// Maps a bill kind to the page-function name its window opens under. The query variant of each
// kind has a name of its own, and the entry names match the entry rows of windows_data.
const char* actionOf(ProductBill kind, bool query) {
    switch (kind) {
        case ProductBill::In: return query ? "reMaterielIn" : "stMaterielIn";
        case ProductBill::Out: return query ? "reMaterielOut" : "stMaterielOut";
        case ProductBill::Income: return query ? "seProductIncome" : "stProductIn";
    }
    // Reached only for a value outside the three kinds, in which case the action name is empty.
    return "";
}

// Opens a window of the given kind outside any page. Module 8 is used only for the product income
// query and 4 for everything else. windows() instead goes through openPageFunction, which also
// covers the opProduceIn entry under module 8.
TfrmProductsIn* open(ProductBill kind, BillVariant variant = BillVariant::Entry) {
    const bool query = variant == BillVariant::Query;
    const int module = kind == ProductBill::Income && query ? 8 : 4;
    return new TfrmProductsIn(nullptr, QString::fromLatin1(actionOf(kind, query)), module, kind, variant);
}

// Writes through the grid's model rather than the record set, so the same per-cell checks run as
// when a user types. The result is false when a cell is refused, as with the unknown product in
// addLineNeedsTheStorages.
bool write(TfrmProductsIn* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

// Header table of each kind. The line table has the same name with Sub appended, which is how
// bill() and stockWarningKeepsTheQuantity build it.
QString tableOf(ProductBill kind) {
    return kind == ProductBill::In ? QStringLiteral("tMaterielIn")
           : kind == ProductBill::Out ? QStringLiteral("tMaterielOut")
                                      : QStringLiteral("tProductIncome");
}

// Two storages and a department; product1 (cost price 5) in S1 (20 at 6.50) and in S2
// (4 at 10); a running produce order of 5 × product1, whose bill of materials needs 2 ×
// product2 (cost price 12) each.
struct Book {
    // The session whose account connection carries every query and insert made by the fixture.
    test::ClientSession cs;
    BillData d;
    // Ids filled in by the constructor; each stays zero only until it runs.
    int s1 = 0, s2 = 0, dept = 0, order = 0;
    // The fixture is built in this order because the stock rows need the storages and the
    // department, and the order needs product1's bill of materials row. Two receipts into S1, 10
    // at 5 and 10 at 8, give 20 units worth 130, an average of 6.50. S2 gets 4 at 10.
    Book() {
        d = BillData::seed(c());
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        s2 = c().scalar("insert into tStorage (fCode, fName) values ('S2', '成品仓') returning fID").toInt();
        dept = c().scalar("insert into tDepartment (fCode, fName) values ('01', '仓储部') returning fID").toInt();
        c().exec("update tProduct set fPrePrice = 5 where fID = :p", {{"p", d.product1}});
        c().exec("update tProduct set fPrePrice = 12 where fID = :p", {{"p", d.product2}});
        // A single bill of materials row: each product1 needs 2 of product2. The 5-piece order
        // therefore needs 10, which incomeProposesTheOrdersComponentQuantity expects.
        c().exec("insert into tBOM (fParentID, fPartID, fQty) values (:a, :b, 2)", {{"a", d.product1}, {"b", d.product2}});
        stockIn(s1, d.product1, 10, 5);
        stockIn(s1, d.product1, 10, 8);
        stockIn(s2, d.product1, 4, 10);
        // Kept in order and used as the produce order of every income bill that header() and
        // bill() fill in.
        order = produce(d.product1, 5, true);
    }
    Connection& c() { return cs.account(); }

    // A confirmed products-in bill written as the window writes one.
    void stockIn(int storage, int product, double qty, double price) {
        // Draws the id first, then the bill number inside the insert. Both use the type number
        // that bill() gives to products in.
        const int id = c().scalar("select innumber from pGetInNumber(22)").toInt();
        c().exec("insert into tMaterielIn (fID, fNO, fInDepot, fInDep, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(22)), :s, :d, 'x')",
                 {{"id", id}, {"s", storage}, {"d", dept}});
        c().exec("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)",
                 {{"id", id}, {"p", product}, {"q", qty}, {"pr", price}});
        // Setting the submit flag is what confirms the bill, and stock moves on confirmation
        // rather than on insert. The line must therefore exist before this update runs.
        c().exec("update tMaterielIn set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }

    // A confirmed produce order, started when `started`.
    int produce(int product, double qty, bool started) {
        // Order ids and numbers are drawn the same way as the bills', using type 14.
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :p, :q, 'x')",
                 {{"id", id}, {"p", product}, {"q", qty}});
        // Confirmed without a submit date, unlike stockIn.
        c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        // Only a started order gets a material row and the three flags.
        // produceOrderStaysConfirmedUnderItsIncome uses an order that is confirmed but not
        // started.
        if (started) {
            c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", product}});
            c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        }
        return id;
    }

    // Stock on hand, "storage.product=qty@average" in code order, empty balances left out.
    QString totals() {
        // trim_scale drops trailing zeros, so 6.50 reads 6.5 and 20.000 reads 20; the expected
        // strings in stockFollowsTheBill_data are written in that form. Rows with zero quantity
        // are skipped, so a storage emptied by a bill drops out of the string.
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || '=' || trim_scale(t.fCurQty) || '@' || trim_scale(t.fAvgCost) "
            "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
            "where t.fCurQty <> 0 order by s.fCode, p.fCode");
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.join(u' ');
    }

    // The ledger rows of bill number `no` in the order written:
    // "storage.product ±qty@cost =balance@average".
    QStringList ledger(const QString& no) {
        // A row with a nonzero in quantity prints a plus sign and that quantity; any other row
        // prints a minus sign and its out quantity. The part after = is the balance and average
        // left by that row. Ordering by fID keeps rows in posting order, so a reversal follows its
        // posting.
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || case when io.fInQty <> 0 then ' +' || trim_scale(io.fInQty) "
            "else ' -' || trim_scale(io.fOutQty) end || '@' || trim_scale(io.fCostPrice) "
            "|| ' =' || trim_scale(io.fBalQty) || '@' || trim_scale(io.fAvgCost) "
            "from tStorageIO io join tStorage s on s.fID = io.fStorageID join tProduct p on p.fID = io.fProductID "
            "where io.fNO = :no order by io.fID",
            {{"no", no}});
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }

    // A bill of `kind` with one line of 2 × product1 at 5 written by SQL (out of S1, into
    // S2), confirmed when `confirmed`.
    int bill(ProductBill kind, bool confirmed) {
        // Same type numbers per kind as stockIn and queryRightsInTheDatabase use.
        const int type = kind == ProductBill::In ? 22 : kind == ProductBill::Out ? 23 : 18;
        const QString table = kind == ProductBill::In ? QStringLiteral("tMaterielIn")
                              : kind == ProductBill::Out ? QStringLiteral("tMaterielOut")
                                                         : QStringLiteral("tProductIncome");
        // Products in has only a receiving storage and products out only an issuing one. Product
        // income has the order and both storages. The value lists below pair with these columns by
        // position.
        const QString columns = kind == ProductBill::In ? QStringLiteral("fInDepot") : kind == ProductBill::Out
                                                                                          ? QStringLiteral("fOutDepot")
                                                                                          : QStringLiteral("fProduceID, fOutDepot, fInDepot");
        const QString values = kind == ProductBill::In ? QStringLiteral(":b") : kind == ProductBill::Out
                                                                                   ? QStringLiteral(":a")
                                                                                   : QStringLiteral(":o, :a, :b");
        const int id = c().scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
        // The header is inserted with a number drawn from the same type, then the line goes into
        // the table with Sub appended.
        c().exec(QStringLiteral("insert into %1 (fID, fNO, %2, fMaker) "
                                "values (:id, (select outnumber from pGetOutNumber(:t)), %3, 'x')")
                     .arg(table, columns, values),
                 {{"id", id}, {"t", type}, {"a", s1}, {"b", s2}, {"o", order}});
        // One line of 2 × product1 at 5. For out and income bills this issues 2 from S1, which
        // holds 20.
        c().exec(QStringLiteral("insert into %1Sub (fID, fResID, fQty, fPrePrice) values (:id, :p, 2, 5)").arg(table),
                 {{"id", id}, {"p", d.product1}});
        // An unconfirmed bill leaves stock alone; windows() needs one unconfirmed bill and, for
        // the query variant, one confirmed bill.
        if (confirmed)
            c().exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id").arg(table),
                     {{"id", id}});
        return id;
    }

    // Fills a new bill's header in `w` as the kind needs it.
    void header(TfrmProductsIn* w, ProductBill kind) {
        // Products in needs only its receiving storage S2 and a department. The early return
        // leaves the issuing fields unset.
        if (kind == ProductBill::In) {
            w->QMaster.setValue(QStringLiteral("fInDepot"), s2);
            w->QMaster.setValue(QStringLiteral("fInDep"), dept);
            return;
        }
        w->QMaster.setValue(QStringLiteral("fOutDepot"), s1);
        w->QMaster.setValue(QStringLiteral("fOutDep"), dept);
        // Income also names the order, which fills the master's product and quantity from it. It
        // receives into S2, a different storage from the S1 it issues from, as the save check
        // requires.
        if (kind == ProductBill::Income) {
            w->QMaster.setValue(QStringLiteral("fProduceID"), order);
            w->QMaster.setValue(QStringLiteral("fInDepot"), s2);
        }
    }
};

}  // namespace

class TestReceipts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registers ProductBill with the meta-type system before any data function builds a row.
    void initTestCase() { qRegisterMetaType<ProductBill>(); }
    void stockFollowsTheBill_data();
    void stockFollowsTheBill();
    void saveChecks_data();
    void saveChecks();
    void refusedSaveDrawsNoNumber();
    void addLineNeedsTheStorages_data();
    void addLineNeedsTheStorages();
    void incomeProposesTheOrdersComponentQuantity();
    void changingTheOrderAsksFirst();
    void stockWarningKeepsTheQuantity_data();
    void stockWarningKeepsTheQuantity();
    void windows_data();
    void windows();
    void queryRightsInTheDatabase_data();
    void queryRightsInTheDatabase();
    void produceOrderStaysConfirmedUnderItsIncome_data();
    void produceOrderStaysConfirmedUnderItsIncome();
    void reports_data();
    void reports();
};

// ----------------------------------------------------------------------------------------

void TestReceipts::stockFollowsTheBill_data() {
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<QString>("confirmed");        // stock on hand once confirmed
    QTest::addColumn<QStringList>("posted");       // the bill's ledger rows
    QTest::addColumn<QStringList>("reversed");     // the rows un-confirming adds
    QTest::addColumn<QStringList>("counteracted"); // the reversing bill's rows
    // a line of 4 × product1; products in at 7, the others at the issuing average
    QTest::newRow("products in") << ProductBill::In << "S1.1001=20@6.5 S2.1001=8@8.5"
                                 << QStringList{"S2.1001 +4@7 =8@8.5"} << QStringList{"S2.1001 -4@7 =4@10"}
                                 << QStringList{"S2.1001 -4@7 =4@10"};
    // Out issues 4 at S1's 6.5 average, leaving 16 at the same average. Taking the issue back
    // returns the 4 at 6.5.
    QTest::newRow("products out") << ProductBill::Out << "S1.1001=16@6.5 S2.1001=4@10"
                                  << QStringList{"S1.1001 -4@6.5 =16@6.5"} << QStringList{"S1.1001 +4@6.5 =20@6.5"}
                                  << QStringList{"S1.1001 +4@6.5 =20@6.5"};
    // Income moves 4 out of S1 at 6.5 and into S2: (40 + 26)/8 = 8.25. Un-confirming reverses the
    // receipt first and then the issue, while the counteracting bill keeps the posting order.
    QTest::newRow("product income") << ProductBill::Income << "S1.1001=16@6.5 S2.1001=8@8.25"
                                    << QStringList{"S1.1001 -4@6.5 =16@6.5", "S2.1001 +4@6.5 =8@8.25"}
                                    << QStringList{"S2.1001 -4@6.5 =4@10", "S1.1001 +4@6.5 =20@6.5"}
                                    << QStringList{"S1.1001 +4@6.5 =20@6.5", "S2.1001 -4@6.5 =4@10"};
}

// Saving moves nothing; confirming posts, un-confirming takes exactly that back at the
// recorded costs, and a counteraction in the query window posts the negated lines.
void TestReceipts::stockFollowsTheBill() {
    QFETCH(ProductBill, kind);
    QFETCH(QString, confirmed);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, reversed);
    QFETCH(QStringList, counteracted);
    // Each data row gets a fresh Book, so every row starts from the constructor's stock.
    Book b;
    Connection& c = b.c();
    const QString before = b.totals();
    QCOMPARE(before, QStringLiteral("S1.1001=20@6.5 S2.1001=4@10"));

    msg::Script script;
    Window<TfrmProductsIn> w(open(kind));
    QVERIFY(w->acNewExecute());
    b.header(w.get(), kind);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, "fResID", b.d.product1));
    // Choosing the product fills the line price from the product's cost price 5, not from the
    // storage average.
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 5.0);  // the product's cost price
    QVERIFY(write(w.get(), 0, "fQty", 4));
    // Only products in overrides the price; the others keep 5. The line sum is therefore 4 × 7 =
    // 28 or 4 × 5 = 20.
    if (kind == ProductBill::In) QVERIFY(write(w.get(), 0, "fPrePrice", 7));
    QCOMPARE(w->QDetail.value(QStringLiteral("rSumPrice")).toDouble(), kind == ProductBill::In ? 28.0 : 20.0);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // 4 is within the 20 held in S1, so out and income raise no stock warning; products in never
    // checks stock.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));  // within stock: no warning
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    // Saving alone moves no stock.
    QCOMPARE(b.totals(), before);

    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.totals(), confirmed);
    QCOMPARE(b.ledger(no), posted);

    // Once the bill is confirmed, the same action carries the confirm-back label, so the next call
    // undoes the confirmation.
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.totals(), before);
    // Un-confirming adds reversal rows under the same bill number instead of deleting the posting.
    QCOMPARE(b.ledger(no), posted + reversed);

    // Confirming again posts a second time, which gives the counteraction a confirmed bill to
    // reverse.
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.totals(), confirmed);
    // The query window lists confirmed bills, so the bill just confirmed can be located in it.
    Window<TfrmProductsIn> q(open(kind, BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(q->acCounteract->isEnabled());
    script.clear();
    QVERIFY2(q->acCounteractExecute(), qPrintable(script.last()));
    // Exactly one question is asked, the counteraction confirmation, and the script's default
    // answer accepts it.
    QCOMPARE(script.texts(), QStringList{"你确定要冲消当前单据吗?"});
    QCOMPARE(b.totals(), before);
    const QString table = tableOf(kind);
    // The reversing bill points back to the original through fCancelNO. It is itself not marked as
    // counteracted, which is what picks it out rather than the original.
    const QString back = c.scalar(QStringLiteral("select fNO from %1 where fCancelNO = :no and fBeCancel = 0").arg(table),
                                  {{"no", no}})
                             .toString();
    QVERIFY(!back.isEmpty());
    QCOMPARE(b.ledger(back), counteracted);
    // The original's rows are its first posting, that posting's reversal, and the second posting.
    QCOMPARE(b.ledger(no), posted + reversed + posted);  // the original keeps its posting
    // The original carries both fCancelFlag = 1 and fBeCancel = 1.
    QCOMPARE(test::countOf(c, QStringLiteral("select count(*) from %1 where fID = :id and fCancelFlag = 1 and fBeCancel = 1")
                                  .arg(table),
                           id),
             1);
    QVERIFY(!q->acCounteract->isEnabled());
    QVERIFY(!q->acConfirm->isEnabled());  // a counteracted bill is never confirmed back
}

// ----------------------------------------------------------------------------------------

void TestReceipts::saveChecks_data() {
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<QStringList>("set");  // header fields given: order, dept, out, in, same
    QTest::addColumn<QString>("refusal");  // empty: saved
    const ProductBill in = ProductBill::In, out = ProductBill::Out, income = ProductBill::Income;
    // For products in the department is checked before the storage, so a bill with neither gets
    // the department refusal.
    QTest::newRow("in without anything") << in << QStringList{} << "请指定收货部门！";
    QTest::newRow("in without department") << in << QStringList{"in"} << "请指定收货部门！";
    QTest::newRow("in without storage") << in << QStringList{"dept"} << "请指定收货仓库！";
    QTest::newRow("in") << in << QStringList{"dept", "in"} << "";
    QTest::newRow("out without anything") << out << QStringList{} << "请指定出货部门！";
    QTest::newRow("out without department") << out << QStringList{"out"} << "请指定出货部门！";
    QTest::newRow("out without storage") << out << QStringList{"dept"} << "请指定出货仓库！";
    QTest::newRow("out") << out << QStringList{"dept", "out"} << "";
    // For income the order is checked first, then the issuing storage, then the receiving one, and
    // last whether the two are the same.
    QTest::newRow("income without anything") << income << QStringList{} << "请指定生产单号！";
    QTest::newRow("income without order") << income << QStringList{"out", "in"} << "请指定生产单号！";
    QTest::newRow("income without issuing storage") << income << QStringList{"order", "in"} << "请指定出货仓库！";
    QTest::newRow("income without receiving storage") << income << QStringList{"order", "out"} << "请指定收货仓库！";
    // "same" sets the receiving storage to S1, which "out" already made the issuing storage.
    QTest::newRow("income into the storage it leaves") << income << QStringList{"order", "out", "same"}
                                                       << "出货仓库不能和收货仓库相同！";
    // Income needs no department to save.
    QTest::newRow("income without departments") << income << QStringList{"order", "out", "in"} << "";
}

void TestReceipts::saveChecks() {
    QFETCH(ProductBill, kind);
    QFETCH(QStringList, set);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    msg::Script script;
    Window<TfrmProductsIn> w(open(kind));
    QVERIFY(w->acNewExecute());
    // Applied in this order, so "same" overrides whatever "in" set.
    if (set.contains("order")) w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    if (set.contains("dept"))
        w->QMaster.setValue(kind == ProductBill::In ? QStringLiteral("fInDep") : QStringLiteral("fOutDep"), b.dept);
    if (set.contains("out")) w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    if (set.contains("in")) w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    if (set.contains("same")) w->QMaster.setValue(QStringLiteral("fInDepot"), b.s1);
    const QString table = tableOf(kind);
    // Counted before saving, so the check after the save sees exactly one new row or none.
    const int before = test::countOf(c, QStringLiteral("select count(*) from %1").arg(table));
    const bool saved = w->acSaveExecute();
    QCOMPARE(saved, refusal.isEmpty());
    QCOMPARE(test::countOf(c, QStringLiteral("select count(*) from %1").arg(table)), before + (saved ? 1 : 0));
    if (saved) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
        // A saved income bill gets fType 0 and takes its product and its quantity 5 from the
        // order, giving "0:<product1 id>:5".
        if (kind == ProductBill::Income)
            QCOMPARE(c.scalar("select fType || ':' || fProductID || ':' || trim_scale(fQty) from tProductIncome "
                              "where fID = :id",
                              {{"id", w->QMaster.value(QStringLiteral("fID"))}})
                         .toString(),
                     QStringLiteral("0:%1:5").arg(b.d.product1));
        return;
    }
    // The only message shown is the expected refusal.
    QCOMPARE(script.texts(), QStringList{refusal});
    // After a refused save the window stays a new bill, and no transaction is left open.
    QVERIFY(w->isNewBill());  // still editing what was typed
    QVERIFY(!c.inTransaction());
}

// A refused save leaves no transaction open and draws no number; the save that
// succeeds draws the bill's number.
void TestReceipts::refusedSaveDrawsNoNumber() {
    Book b;
    Connection& c = b.c();
    msg::Script script;
    Window<TfrmProductsIn> w(open(ProductBill::In));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    // The receiving storage is set but the department is not, so the save is refused.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"请指定收货部门！"});
    QVERIFY(!c.inTransaction());
    // The refused save leaves the bill number empty.
    QVERIFY(w->QMaster.value(QStringLiteral("fNO")).toString().isEmpty());
    w->QMaster.setValue(QStringLiteral("fInDep"), b.dept);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    // A saved products-in number is expected to begin with WR.
    QVERIFY(no.startsWith(QStringLiteral("WR")));
    // the next number of the type follows it: the refused save drew none
    const QString next = c.scalar("select outnumber from pGetOutNumber(22)").toString().trimmed();
    // Only the last four characters are compared, as numbers: a saved number ending 0007 expects a
    // next number ending 0008.
    QCOMPARE(next.right(4).toInt(), no.right(4).toInt() + 1);
}

// ----------------------------------------------------------------------------------------

void TestReceipts::addLineNeedsTheStorages_data() {
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("refusal");  // empty: the line is added
    // Products in adds a line even when nothing is chosen in the header.
    QTest::newRow("in, nothing chosen") << ProductBill::In << QStringList{} << "";
    // A department alone does not let an out bill take a line; the issuing storage is required.
    QTest::newRow("out, no storage") << ProductBill::Out << QStringList{"dept"} << "请先指定出货仓库！";
    QTest::newRow("out") << ProductBill::Out << QStringList{"out"} << "";
    // Income checks the issuing storage before the receiving one.
    QTest::newRow("income, no storage") << ProductBill::Income << QStringList{"in"} << "请先指定出货仓库！";
    QTest::newRow("income, no receiving storage") << ProductBill::Income << QStringList{"out"} << "请先指定收货仓库！";
    QTest::newRow("income") << ProductBill::Income << QStringList{"out", "in"} << "";
}

void TestReceipts::addLineNeedsTheStorages() {
    QFETCH(ProductBill, kind);
    QFETCH(QStringList, set);
    QFETCH(QString, refusal);
    Book b;
    msg::Script script;
    Window<TfrmProductsIn> w(open(kind));
    QVERIFY(w->acNewExecute());
    if (set.contains("dept")) w->QMaster.setValue(QStringLiteral("fOutDep"), b.dept);
    if (set.contains("out")) w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    if (set.contains("in")) w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    // Result, line count and messages all agree: either one line and no message, or no line and
    // the refusal.
    QCOMPARE(w->acAddLineExecute(), refusal.isEmpty());
    QCOMPARE(w->QDetail.recordCount(), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(script.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    if (!refusal.isEmpty()) return;
    // a product must be one of the list
    QVERIFY(!write(w.get(), 0, "fResID", 999999));
    QCOMPARE(script.texts(), QStringList{"无此产品！"});
    QVERIFY(w->QDetail.value(QStringLiteral("fResID")).isNull());
}

// ----------------------------------------------------------------------------------------

// A component of the order's product gets what the whole order needs of it; another
// product keeps the typed quantity.
void TestReceipts::incomeProposesTheOrdersComponentQuantity() {
    Book b;
    // Stocks product2 and product3 in S1 so neither line raises a stock warning, which is checked
    // after both lines are entered.
    b.stockIn(b.s1, b.d.product2, 30, 12);
    b.stockIn(b.s1, b.d.product3, 30, 4);
    msg::Script script;
    Window<TfrmProductsIn> w(open(ProductBill::Income));
    QVERIFY(w->acNewExecute());
    b.header(w.get(), ProductBill::Income);
    // the order's product and quantity, and its components for the line combo
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 5.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("sProductCode")).toString(), QStringLiteral("1001"));
    // product1's single bill of materials row, product2, is loaded as the line combo's components.
    QCOMPARE(w->QParts.recordCount(), 1);

    QVERIFY(w->acAddLineExecute());
    // The quantity is typed before the product, so the proposal replaces it: 2 per piece × 5
    // pieces = 10.
    QVERIFY(write(w.get(), 0, "fQty", 3));
    QVERIFY(write(w.get(), 0, "fResID", b.d.product2));  // 2 per piece, 5 pieces
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 10.0);
    // The price comes from product2's cost price, 12.
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 12.0);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 1, "fQty", 3));
    // product3 is not among the components, so the typed 3 is kept.
    QVERIFY(write(w.get(), 1, "fResID", b.d.product3));  // not a component
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 3.0);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // the components are read again only for another product: not by saving, nor by
    // choosing the same order again
    QSignalSpy reread(&w->QParts, &data::RecordSet::reset);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY(w->acModifyExecute());
    // The same order chosen again, while modifying.
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(reread.count(), 0);
    // Both lines are saved with no fPOQty and a price equal to the product's cost price rounded to
    // two places. product2's line must be 10 at 12, and product3's line must be 3.
    QCOMPARE(test::countOf(b.c(), "select count(*) from tProductIncomeSub l join tProduct p on p.fID = l.fResID "
                                  "where l.fID = :id and l.fPOQty is null "
                                  "and l.fPrePrice is not distinct from round(p.fPrePrice, 2) "
                                  "and ((l.fResID = p.fID and l.fQty = 10 and l.fPrePrice = 12) or l.fQty = 3)",
                           w->QMaster.value(QStringLiteral("fID")).toInt()),
             2);
}

// Another order for a bill with lines only after the question; the lines stay either way.
void TestReceipts::changingTheOrderAsksFirst() {
    Book b;
    // A second order, 7 × product2, for which the fixture writes no bill of materials row.
    const int other = b.produce(b.d.product2, 7, true);
    msg::Script script;
    Window<TfrmProductsIn> w(open(ProductBill::Income));
    QVERIFY(w->acNewExecute());
    b.header(w.get(), ProductBill::Income);
    // header() set the order while the bill had no lines, so no question was asked.
    QVERIFY(script.shown().isEmpty());  // no lines yet: no question
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 0, "fQty", 2));

    // With Cancel, the master refuses the change by throwing data::Abort, which is caught here so
    // the test can continue.
    script.answer(msg::Answer::Cancel);
    try {
        w->QMaster.setValue(QStringLiteral("fProduceID"), other);
    } catch (const data::Abort&) {
    }
    QCOMPARE(script.texts(), QStringList{"该单已有明细，确定更改生产单号吗？"});
    // Both the order and the product filled from it are unchanged.
    QCOMPARE(w->QMaster.value(QStringLiteral("fProduceID")).toInt(), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);

    script.clear();
    // The script is cleared, so the default answer accepts the change.
    w->QMaster.setValue(QStringLiteral("fProduceID"), other);  // answered OK
    QCOMPARE(script.texts(), QStringList{"该单已有明细，确定更改生产单号吗？"});
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product2);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 7.0);
    // The line typed for product1 is kept.
    QCOMPARE(w->QDetail.recordCount(), 1);
    QCOMPARE(w->QParts.recordCount(), 0);  // the new product has no components
}

// ----------------------------------------------------------------------------------------

void TestReceipts::stockWarningKeepsTheQuantity_data() {
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<int>("product");  // 1 or 3: product3 has no stock row in S1
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("warning");  // empty: none
    const QString text = QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：");
    // 20.5 exceeds the 20 in S1, and the message ends with that storage quantity. Taking exactly
    // 20 raises no warning.
    QTest::newRow("out beyond the stock") << ProductBill::Out << 1 << 20.5 << text + "20";
    QTest::newRow("out of all the stock") << ProductBill::Out << 1 << 20.0 << QString();
    // product3 is stocked only in S2, so the quantity shown for S1 is 0.
    QTest::newRow("out, no stock row") << ProductBill::Out << 3 << 1.0 << text + "0";
    QTest::newRow("income beyond the stock") << ProductBill::Income << 1 << 25.0 << text + "20";
    QTest::newRow("income, no stock row") << ProductBill::Income << 3 << 2.0 << text + "0";
    // Products in never checks stock.
    QTest::newRow("in: no check") << ProductBill::In << 3 << 99.0 << QString();
}

void TestReceipts::stockWarningKeepsTheQuantity() {
    QFETCH(ProductBill, kind);
    QFETCH(int, product);
    QFETCH(double, qty);
    QFETCH(QString, warning);
    Book b;
    // 50 units of product3 in S2, which the S1 check must not count.
    b.stockIn(b.s2, b.d.product3, 50, 4);  // stock elsewhere does not count
    msg::Script script;
    Window<TfrmProductsIn> w(open(kind));
    QVERIFY(w->acNewExecute());
    b.header(w.get(), kind);
    QVERIFY(w->acAddLineExecute());
    // header() sets S1 as the issuing storage for out and income.
    QVERIFY(write(w.get(), 0, "fResID", product == 1 ? b.d.product1 : b.d.product3));
    QVERIFY(write(w.get(), 0, "fQty", qty));
    if (warning.isEmpty()) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    } else {
        QCOMPARE(script.texts(), QStringList{warning});
        // Shown as a warning, not as a refusal.
        QCOMPARE(script.shown().first().kind, msg::Kind::Warning);
    }
    // The quantity typed is kept after the warning and saved unchanged.
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), qty);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(b.c().scalar(QStringLiteral("select fQty from %1Sub where fID = :id").arg(tableOf(kind)),
                          {{"id", w->QMaster.value(QStringLiteral("fID"))}})
                 .toDouble(),
             qty);
}

// ----------------------------------------------------------------------------------------

void TestReceipts::windows_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<bool>("query");
    QTest::newRow("products in") << 4 << "stMaterielIn" << "物料入仓" << ProductBill::In << false;
    QTest::newRow("products out") << 4 << "stMaterielOut" << "物料出仓" << ProductBill::Out << false;
    QTest::newRow("product income, stock") << 4 << "stProductIn" << "生产入仓单" << ProductBill::Income << false;
    // Income can also be opened from module 8's opProduceIn entry, under the same caption.
    QTest::newRow("product income, production") << 8 << "opProduceIn" << "生产入仓单" << ProductBill::Income << false;
    QTest::newRow("products in query") << 4 << "reMaterielIn" << "产品入库单查询" << ProductBill::In << true;
    QTest::newRow("products out query") << 4 << "reMaterielOut" << "产品出库单查询" << ProductBill::Out << true;
    QTest::newRow("product income query") << 8 << "seProductIncome" << "查询生产入仓单" << ProductBill::Income << true;
}

// Each page function opens its window on the bills it shows; a query window makes,
// edits and deletes nothing but confirms back and counteracts.
void TestReceipts::windows() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(ProductBill, kind);
    QFETCH(bool, query);
    Book b;
    Connection& c = b.c();
    const QString table = tableOf(kind);
    // one bill unconfirmed, one confirmed
    const int unconfirmed = b.bill(kind, false);
    const int last = query ? b.bill(kind, true) : unconfirmed;
    // Totals with the confirmed bill posted, kept to compare after confirming back.
    const QString confirmed = b.totals();
    // Entry windows list unconfirmed bills and query windows list confirmed ones; the same filter
    // counts the expected rows.
    const int shows = test::countOf(
        c, QStringLiteral("select count(*) from %1 where fSubmitFlag %2 0").arg(table, query ? "<>" : "="));
    msg::Script script;
    QWidget page;
    // Opens the window by module and action name.
    QPointer<QWidget> opened = client::openPageFunction(&page, module, action);
    auto* w = qobject_cast<TfrmProductsIn*>(opened.data());
    QVERIFY(w);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY(w->kind() == kind);
    const QStringList editing{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acAddLine", "acDelLine"};
    // Editing actions are visible exactly when the window is not a query window.
    for (const QString& a : editing) QVERIFY2(w->action(a)->isVisible() != query, qPrintable(a));
    for (const QString a : {"acConfirm", "acCounteract", "acPrint", "acFind"})
        QVERIFY2(w->action(a)->isVisible(), qPrintable(a));
    // Hidden in every variant.
    for (const QString a : {"acImport", "acFinish", "acBegin", "acEnd"}) QVERIFY2(!w->action(a)->isVisible(), qPrintable(a));
    QCOMPARE(w->QMaster.recordCount(), shows);
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {last}));
    // The located bill's flag is 0 in an entry window and 1 in a query window.
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), query ? 1 : 0);
    if (!query) {
        delete w;
        return;
    }
    // On a confirmed bill in a query window, the confirm action carries the confirm-back label and
    // stays enabled.
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY(w->acConfirm->isEnabled());
    QVERIFY(w->acCounteract->isEnabled());
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // One question is asked, and the script accepts it.
    QCOMPARE(script.texts(), QStringList{"你确定要弃审当前单据吗?"});
    QCOMPARE(test::countOf(c, QStringLiteral("select count(*) from %1 where fID = :id and fSubmitFlag = 0").arg(table),
                           last),
             1);
    // Confirming back takes the bill's stock back, so the totals change.
    QVERIFY(b.totals() != confirmed);  // its stock taken back
    delete w;
}

// ----------------------------------------------------------------------------------------

void TestReceipts::queryRightsInTheDatabase_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");  // the page function the clerk holds
    QTest::addColumn<QString>("rights");
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<bool>("allowed");
    // Holding the query function with confirm and cancel rights allows both operations.
    QTest::newRow("products in query") << 4 << "reMaterielIn" << "fConfirm,fCancel" << ProductBill::In << true;
    // The print right alone refuses both operations.
    QTest::newRow("products in query, printing only") << 4 << "reMaterielIn" << "fPrint" << ProductBill::In << false;
    QTest::newRow("products out query") << 4 << "reMaterielOut" << "fConfirm,fCancel" << ProductBill::Out << true;
    QTest::newRow("product income query") << 8 << "seProductIncome" << "fConfirm,fCancel" << ProductBill::Income << true;
    // Rights for the products-in query do not cover products-out bills.
    QTest::newRow("products out under the in query") << 4 << "reMaterielIn" << "fConfirm,fCancel" << ProductBill::Out
                                                     << false;
}

// The database lets a clerk holding a query function's rights confirm back and
// counteract that bill, and no other, over the login handed to clients.
void TestReceipts::queryRightsInTheDatabase() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, rights);
    QFETCH(ProductBill, kind);
    QFETCH(bool, allowed);
    Book b;
    Connection& c = b.c();
    const QString table = tableOf(kind);
    // Same type map as bill().
    const int type = kind == ProductBill::In ? 22 : kind == ProductBill::Out ? 23 : 18;
    const QString initial = b.totals();
    // Two confirmed bills: the first is confirmed back by an update, the second is counteracted.
    const int first = b.bill(kind, true), second = b.bill(kind, true);
    const QString confirmed = b.totals();
    // Gives the clerk only this one page function, with the listed rights.
    b.cs.loginAsClerk({{module, action}}, rights);
    // A separate connection opened with the client parameters, so the statements below run as a
    // client's would rather than over the test's own account.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // The clerk must be logged in on this connection; the test stops if fn_login returns false.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // The bill type's name with its blanks trimmed, which is how the refusal messages name it.
    const QString name = c.scalar("select btrim(fName) from tBillType where fID = :t", {{"t", type}}).toString();

    // errorOf returns the statement's failure text; the allowed rows expect it to be empty.
    const QString unconfirm = errorOf([&] {
        client.exec(QStringLiteral("update %1 set fSubmitFlag = 0, fSubmitUser = '职员' where fID = :id").arg(table),
                    {{"id", first}});
    });
    const QString counteract = errorOf([&] {
        client.exec("select * from pCounteractBill(:t, :id, '职员')", {{"t", type}, {"id", second}});
    });
    if (allowed) {
        QCOMPARE(unconfirm, QString());
        QCOMPARE(counteract, QString());
        // Both bills taken back restores the totals from before they were written.
        QCOMPARE(b.totals(), initial);  // both taken back
        QCOMPARE(test::countOf(c, QStringLiteral("select count(*) from %1 where fID = :id and fBeCancel = 1").arg(table),
                               second),
                 1);
    } else {
        // The confirm-back refusal is only checked for its prefix and the bill name, while the
        // counteraction refusal must match in full.
        QVERIFY2(unconfirm.contains(QStringLiteral("您没有")) && unconfirm.contains(name), qPrintable(unconfirm));
        QCOMPARE(counteract, QStringLiteral("您没有冲销%1的权限！").arg(name));
        QCOMPARE(b.totals(), confirmed);  // nothing moved
    }
}

// ----------------------------------------------------------------------------------------

void TestReceipts::produceOrderStaysConfirmedUnderItsIncome_data() {
    QTest::addColumn<QString>("change");  // what is tried on the order
    QTest::addColumn<QString>("refusal");
    QTest::newRow("confirm back") << "fSubmitFlag = 0" << "不能弃审！";
    QTest::newRow("void") << "fCancelFlag = 1" << "不能作废！";
}

// Neither confirmed back nor voided while product income that is not counteracted
// refers to it; once that income is counteracted, both are possible again.
void TestReceipts::produceOrderStaysConfirmedUnderItsIncome() {
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    // A fresh order of 3, not started, so only the income bill written below refers to it.
    const int order = b.produce(b.d.product1, 3, false);  // confirmed, not started
    const int id = c.scalar("select innumber from pGetInNumber(18)").toInt();
    // Income written unconfirmed by SQL, with the order, S1 as the issuing storage and S2 as the
    // receiving one.
    c.exec("insert into tProductIncome (fID, fNO, fProduceID, fOutDepot, fInDepot, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(18)), :o, :a, :b, 'x')",
           {{"id", id}, {"o", order}, {"a", b.s1}, {"b", b.s2}});
    c.exec("insert into tProductIncomeSub (fID, fResID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", b.d.product1}});
    const QString no = c.scalar("select fNO from tProductIncome where fID = :id", {{"id", id}}).toString();
    // One update per row: either clearing the submit flag or voiding the order.
    const QString sql = QStringLiteral("update tProduceOrder set %1 where fID = :id").arg(change);

    // an unconfirmed income already holds the order
    QCOMPARE(errorOf([&] { c.exec(sql, {{"id", order}}); }),
             QStringLiteral("该单据已被生产入仓单 %1使用，%2").arg(no, refusal));
    c.exec("update tProductIncome set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
    QCOMPARE(errorOf([&] { c.exec(sql, {{"id", order}}); }),
             QStringLiteral("该单据已被生产入仓单 %1使用，%2").arg(no, refusal));
    // Once the income bill is counteracted, the same update goes through without error.
    c.exec("select * from pCounteractBill(18, :id, 'x')", {{"id", id}});
    QCOMPARE(errorOf([&] { c.exec(sql, {{"id", order}}); }), QString());
}

// ----------------------------------------------------------------------------------------

void TestReceipts::reports_data() {
    QTest::addColumn<ProductBill>("kind");
    QTest::addColumn<QStringList>("texts");
    // The sum 28.00 is 4 × 7 at the price the bill overrides.
    QTest::newRow("products in") << ProductBill::In
                                 << QStringList{"物料入仓单", "收货仓库：成品仓", "入仓数量", "合计：28.00", "入货人：",
                                                "男式衬衫"};
    QTest::newRow("products out") << ProductBill::Out
                                  << QStringList{"物料出仓单", "出货仓库：原料仓", "出仓数量", "合计：20.00", "出货人：",
                                                 "男式衬衫"};
    // Income prints the order's product code 1001 and its quantity 5.00, with a sum of 4 × 5 =
    // 20.00.
    QTest::newRow("product income") << ProductBill::Income
                                    << QStringList{"生产入仓单(成品)", "生产产品：1001男式衬衫", "生产数量：5.00",
                                                   "生产部门：01_仓储部", "收货仓库：成品仓", "成本单价", "合计：20.00",
                                                   "收货人："};
}

void TestReceipts::reports() {
    QFETCH(ProductBill, kind);
    QFETCH(QStringList, texts);
    Book b;
    msg::Script script;
    // The bill is filled in the same way as in stockFollowsTheBill, then saved so it has a number.
    Window<TfrmProductsIn> w(open(kind));
    QVERIFY(w->acNewExecute());
    b.header(w.get(), kind);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 0, "fQty", 4));
    if (kind == ProductBill::In) QVERIFY(write(w.get(), 0, "fPrePrice", 7));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    // The PDF is written inside a temporary directory that is removed when dir goes out of scope.
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    // Both the page text and each expected string pass through test::squeezed, so they are
    // compared in the same form. The saved bill's number must appear as well.
    for (const QString& s : texts + QStringList{no})
        QVERIFY2(text.contains(test::squeezed(s)), qPrintable(s + QStringLiteral(" in ") + text));
}

// Builds the application object and runs the private slots, each data row in turn.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
