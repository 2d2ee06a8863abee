// Materiel issue, supplementary issue and return: a bill made in its window against a
// running produce order, confirmed (stock goes out of the issuing storage, the ledger
// records it), confirmed back (reversed) and counteracted (the reversing bill); the
// stock warning that keeps the line and the refusal of the supplementary issue; a
// return bringing stock back; the rights of confirming over the login handed to clients.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>

#include "client/shell/windows.h"
#include "client/stock/tfrmtakemateriel.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "widgets/datagrid.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/msgbox.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::BillVariant;
using client::MaterielBill;
using client::TfrmTakeMateriel;
using test::BillData;

namespace {

using test::Window;

// Runs f and turns a thrown DbError into its message and a data::Abort into "(abort)"; when f
// returns normally the result is an empty string, which the tests read as success. Any other
// exception is not caught here and passes on to the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.message();
    } catch (const data::Abort&) {
        return QStringLiteral("(abort)");
    }
    return {};
}

// A book with two storages, a running produce order of product1 (5 pieces) whose bill
// of materials needs 2 of product2 each, and 10 of product2 in the main storage at 3.00.
struct Book {
    // Every setup statement goes through this session's account connection, reached by c().
    test::ClientSession cs;
    BillData d;
    // Set by the constructor; they stay zero only until it runs.
    int store = 0, workshop = 0, order = 0;
    Book() {
        // Seeded first, because the storages, bill of materials and order below use the seeded
        // products.
        d = BillData::seed(c());
        store = c().scalar("insert into tStorage (fCode, fName) values ('01', '原料仓') returning fID").toInt();
        workshop = c().scalar("insert into tStorage (fCode, fName) values ('02', '车间仓') returning fID").toInt();
        // Two of product2 per product1, so the order of 5 needs 2 × 5 = 10, the fTotalQty the
        // issue test reads back.
        c().exec("insert into tBOM (fParentID, fPartID, fQty) values (:a, :b, 2)", {{"a", d.product1}, {"b", d.product2}});
        // The order is made before the stock, because receive writes `order` into its return bill.
        order = produce(d.product1, 5);
        // 10 at 3.00 into the main storage: an issue of 4 is then priced 4 × 3.00 = 12.00.
        receive(store, d.product2, 10, 3);
    }
    Connection& c() { return cs.account(); }

    // A confirmed and started produce order.
    int produce(int product, double qty) {
        // The id and the number both come from pGetInNumber and pGetOutNumber called with the same
        // argument, 14, as for each produce order made here.
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :p, :q, 'x')",
                 {{"id", id}, {"p", product}, {"q", qty}});
        // One materiel line of the produced product itself, quantity 1.
        c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", product}});
        // Submitted in its own update first, and only then marked with the flags and the begin
        // flag.
        c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        return id;
    }

    // Stock brought in by a confirmed return from the other storage.
    void receive(int storage, int product, double qty, double price) {
        // Same numbering pattern with 12, the argument confirmNeedsTheRight also uses for
        // tReturnMateriel.
        const int id = c().scalar("select innumber from pGetInNumber(12)").toInt();
        c().exec("insert into tReturnMateriel (fID, fNO, fProduceID, fOutDepot, fInDepot, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(12)), :o, :from, :to, 'x')",
                 {{"id", id}, {"o", order}, {"from", storage == store ? workshop : store}, {"to", storage}});
        // The product's price is set to the line's price before the line goes in, so later issue
        // lines read fPrePrice 3.0.
        c().exec("update tProduct set fPrePrice = :pr where fID = :p", {{"pr", price}, {"p", product}});
        c().exec("insert into tReturnMaterielSub (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, :pr)",
                 {{"id", id}, {"p", product}, {"q", qty}, {"pr", price}});
        // The stock arrives only with this confirming update: after it onHand(store, product2) is
        // 10, as the issue test expects before its own confirm.
        c().exec("update tReturnMateriel set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
    }
    double onHand(int storage, int product) {
        // A storage with no tStorageTotal row counts as 0, as for the workshop after an issue.
        return c().scalar("select coalesce(sum(fCurQty), 0) from tStorageTotal where fStorageID = :s and fProductID = :p",
                          {{"s", storage}, {"p", product}})
            .toDouble();
    }
    // The ledger rows of a bill's number: (in, out) each.
    QList<QPair<double, double>> ledger(const QString& no) {
        // Ordered by fID so that confirm then confirm-back reads {{0, 4}, {4, 0}} in that order.
        QSqlQuery q = c().exec("select fInQty, fOutQty from tStorageIO where fNO = :no order by fID", {{"no", no}});
        QList<QPair<double, double>> rows;
        while (q.next()) rows.append({q.value(0).toDouble(), q.value(1).toDouble()});
        return rows;
    }
};

// Always passes page action stPorduceDrawM and module 4, whatever the kind; only the bill kind and
// variant change between calls.
TfrmTakeMateriel* open(MaterielBill kind, BillVariant variant = BillVariant::Entry) {
    return new TfrmTakeMateriel(nullptr, QStringLiteral("stPorduceDrawM"), 4, kind, variant);
}

// A new bill in `w` against the book's order, from `out` to `in`, with one line.
void fill(TfrmTakeMateriel* w, Book& b, int out, int in, int product, double qty) {
    // The header gets both storages and the order before a line is added, because acAddLine
    // refuses a line while either storage is empty (see changingTheOrderAsksFirst).
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), out);
    w->QMaster.setValue(QStringLiteral("fInDepot"), in);
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    // The detail grid is focused before acAddLine, in the same order every test here follows.
    w->wwDGDetail->setFocus();
    QVERIFY(w->acAddLineExecute());
    // Product first: choosing it fills fPrePrice and fTotalQty, and the quantity set next gives
    // rSumPrice, e.g. 4 × 3.00 = 12.00.
    w->QDetail.setValue(QStringLiteral("fResID"), product);
    w->QDetail.setValue(QStringLiteral("fQty"), qty);
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows QFETCH reads in its
// namesake.
class TestMaterielIssue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void issueConfirmUnconfirmCounteract();
    void shortStock_data();
    void shortStock();
    void quantityAboveZero_data();
    void quantityAboveZero();
    void saveChecks_data();
    void saveChecks();
    void changingTheOrderAsksFirst();
    void returnBringsStockBack();
    void windows_data();
    void windows();
    void confirmNeedsTheRight_data();
    void confirmNeedsTheRight();
    void printed();
};

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::issueConfirmUnconfirmCounteract() {
    Book b;
    Connection& c = b.c();
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill::Issue));
    // Draws 4 of product2 from the main storage into the workshop.
    fill(w.get(), b, b.store, b.workshop, b.d.product2, 4);
    // the order gives the produced product and quantity; the bill of materials the need
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 5.0);
    // The need is 2 per piece × 5 pieces = 10.
    QCOMPARE(w->QDetail.value(QStringLiteral("fTotalQty")).toDouble(), 10.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 3.0);
    // 4 × 3.00 = 12.00.
    QCOMPARE(w->QDetail.value(QStringLiteral("rSumPrice")).toDouble(), 12.0);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // Saving must show no message at all.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // An issue is stored with fType "0"; the reversing bill below carries the same type.
    QCOMPARE(c.scalar("select fType from tTakeMateriel where fID = :id", {{"id", id}}).toString(), QStringLiteral("0"));
    QCOMPARE(b.onHand(b.store, b.d.product2), 10.0);  // saved is not yet issued

    // confirmed: out of the issuing storage only
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // 10 − 4 = 6 left in the main storage, and the receiving workshop gains nothing.
    QCOMPARE(b.onHand(b.store, b.d.product2), 6.0);
    QCOMPARE(b.onHand(b.workshop, b.d.product2), 0.0);
    // One ledger row: nothing in, 4 out.
    QCOMPARE(b.ledger(no), (QList<QPair<double, double>>{{0, 4}}));

    // confirmed back in the query window: reversed
    Window<TfrmTakeMateriel> q(open(MaterielBill::Issue, BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    QCOMPARE(q->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY2(q->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.onHand(b.store, b.d.product2), 10.0);
    // The reversal adds an opposite row under the same number; the first row stays in the ledger.
    QCOMPARE(b.ledger(no), (QList<QPair<double, double>>{{0, 4}, {4, 0}}));

    // confirmed again, then counteracted: the reversing bill brings it back
    w->reopen();
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(b.onHand(b.store, b.d.product2), 6.0);
    q->reopen();
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    // Cleared so that script.last() reports only what the counteract shows.
    script.clear();
    QVERIFY2(q->acCounteractExecute(), qPrintable(script.last()));
    QCOMPARE(b.onHand(b.store, b.d.product2), 10.0);
    const QString reversing =
        c.scalar("select fCancelNO from tTakeMateriel where fID = :id and fBeCancel = 1", {{"id", id}}).toString().trimmed();
    QVERIFY(!reversing.isEmpty());
    // The reversing bill's own number has a single row bringing the 4 back in.
    QCOMPARE(b.ledger(reversing), (QList<QPair<double, double>>{{4, 0}}));
    QCOMPARE(c.scalar("select fType from tTakeMateriel where fNO = :no", {{"no", reversing}}).toString(),
             QStringLiteral("0"));
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::shortStock_data() {
    QTest::addColumn<int>("kind");
    // The workshop has no stock row, so its message quotes 0.
    QTest::addColumn<bool>("inWorkshop");  // draw from the storage that has none
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("kept");
    // The messages are compared exactly, including the \n\r between the two parts.
    const QString none = "库存数量不足！\n\r此产品在当前仓库的数量为：0";
    const QString ten = "库存数量不足！\n\r此产品在当前仓库的数量为：10";
    QTest::newRow("issue within stock") << int(MaterielBill::Issue) << false << 10.0 << "" << true;
    // 10.5 exceeds the 10 on hand: the warning is shown, yet the quantity stays.
    QTest::newRow("issue above stock: warned, kept") << int(MaterielBill::Issue) << false << 10.5 << ten << true;
    QTest::newRow("issue, no stock row") << int(MaterielBill::Issue) << true << 1.0 << none << true;
    // The workshop has none of product2, so returning 2 from it warns with 0 and keeps the line.
    QTest::newRow("return above the returning storage's stock") << int(MaterielBill::Return) << true << 2.0 << none
                                                                << true;
    // A supplementary issue over stock is refused by an error, and the quantity falls back to 1.
    QTest::newRow("supplementary above stock: refused") << int(MaterielBill::Supply) << false << 11.0 << ten << false;
    QTest::newRow("supplementary within stock") << int(MaterielBill::Supply) << false << 3.0 << "" << true;
}

void TestMaterielIssue::shortStock() {
    QFETCH(int, kind);
    QFETCH(bool, inWorkshop);
    QFETCH(double, qty);
    QFETCH(QString, message);
    QFETCH(bool, kept);
    Book b;
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill(kind)));
    const int out = inWorkshop ? b.workshop : b.store;
    // The line starts at 1 so that the stock check runs on the change to qty, and a refused value
    // leaves 1.
    fill(w.get(), b, out, inWorkshop ? b.store : b.workshop, b.d.product2, 1);
    // Cleared so that only messages from the quantity change are counted.
    script.clear();
    const QString error = errorOf([&] { w->QDetail.setValue(QStringLiteral("fQty"), qty); });
    // A supplementary issue throws the message as an error and shows nothing; the other kinds show
    // it as a message and throw nothing.
    if (MaterielBill(kind) == MaterielBill::Supply) {
        QCOMPARE(error, message);
        QVERIFY(script.shown().isEmpty());
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(script.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), kept ? qty : 1.0);
    // the line is kept and saved as it stands
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // Return lines are stored in tReturnMaterielSub, issue and supplementary lines in
    // tTakeMaterielSub.
    const QString lines = MaterielBill(kind) == MaterielBill::Return ? "tReturnMaterielSub" : "tTakeMaterielSub";
    QCOMPARE(b.c().scalar("select sum(fQty) from " + lines + " where fID = :id",
                          {{"id", w->QMaster.value(QStringLiteral("fID"))}}).toDouble(),
             kept ? qty : 1.0);
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::saveChecks_data() {
    QTest::addColumn<int>("kind");
    // "same" is not a field: it stands for setting the receiving storage equal to the issuing one.
    QTest::addColumn<QString>("missing");  // the header field left empty or made equal
    QTest::addColumn<QString>("message");
    const int issue = int(MaterielBill::Issue), ret = int(MaterielBill::Return);
    QTest::newRow("issue, no order") << issue << "fProduceID" << "请指定生产单号！";
    QTest::newRow("issue, no issuing storage") << issue << "fOutDepot" << "请指定发料仓库！";
    QTest::newRow("issue, no receiving storage") << issue << "fInDepot" << "请指定领料仓库！";
    // Both storages are the main storage here.
    QTest::newRow("issue, one storage") << issue << "same" << "发料仓库不能和领料仓库相同！";
    QTest::newRow("return, no returning storage") << ret << "fOutDepot" << "请指定回料仓库！";
    QTest::newRow("return, one storage") << ret << "same" << "回料仓库不能和收料仓库相同！";
    QTest::newRow("supplementary, no order") << int(MaterielBill::Supply) << "fProduceID" << "请指定生产单号！";
}

void TestMaterielIssue::saveChecks() {
    QFETCH(int, kind);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    Book b;
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill(kind)));
    fill(w.get(), b, b.store, b.workshop, b.d.product2, 1);
    // "same" makes fInDepot equal fOutDepot; any other value names the header field to clear.
    if (missing == "same")
        w->QMaster.setValue(QStringLiteral("fInDepot"), b.store);
    else
        w->QMaster.setValue(missing, QVariant());
    script.clear();
    // A refused save shows only its one message and leaves the window editing with its line.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{message});
    QVERIFY(w->isEditing());
    QCOMPARE(w->QDetail.recordCount(), 1);
}

// ----------------------------------------------------------------------------------------

// Lines need both storages; a changed order asks first, and Cancel keeps the former one.
void TestMaterielIssue::changingTheOrderAsksFirst() {
    Book b;
    // A second running order, of product3 × 7, to switch to.
    const int other = b.produce(b.d.product3, 7);
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill::Issue));
    QVERIFY(w->acNewExecute());
    w->wwDGDetail->setFocus();
    // Refused while no issuing storage is set, with its own message.
    QVERIFY(!w->acAddLineExecute());
    QCOMPARE(script.texts(), QStringList{"请先指定发料仓库！"});
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.store);
    script.clear();
    QVERIFY(!w->acAddLineExecute());
    QCOMPARE(script.texts(), QStringList{"请先指定领料仓库！"});
    // Neither refused attempt added a line.
    QCOMPARE(w->QDetail.recordCount(), 0);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.workshop);
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    QVERIFY(w->acAddLineExecute());
    // a product outside the bill of materials is drawn too, with no need
    w->QDetail.setValue(QStringLiteral("fResID"), b.d.product3);
    // product3 is not in product1's bill of materials, so the line is allowed but has no need.
    QVERIFY(w->QDetail.value(QStringLiteral("fTotalQty")).isNull());

    script.clear();
    // Answering Cancel to the question makes setValue throw data::Abort, which errorOf reports as
    // "(abort)".
    script.answer(msg::Answer::Cancel);
    QCOMPARE(errorOf([&] { w->QMaster.setValue(QStringLiteral("fProduceID"), other); }), QStringLiteral("(abort)"));
    QCOMPARE(script.texts(), QStringList{"该单已有明细，确定更改生产单号吗？"});
    // The order, its product and the line all stay as before.
    QCOMPARE(w->QMaster.value(QStringLiteral("fProduceID")).toInt(), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);
    QCOMPARE(w->QDetail.recordCount(), 1);
    script.clear();
    // Without a scripted Cancel the same question is asked and the change goes through: product
    // and quantity now come from the other order, product3 and 7.
    w->QMaster.setValue(QStringLiteral("fProduceID"), other);
    QCOMPARE(script.texts(), QStringList{"该单已有明细，确定更改生产单号吗？"});
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product3);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 7.0);
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::returnBringsStockBack() {
    Book b;
    Connection& c = b.c();
    msg::Script script;
    // 6 went to the workshop; 2 come back into the main storage
    Window<TfrmTakeMateriel> issue(open(MaterielBill::Issue));
    fill(issue.get(), b, b.store, b.workshop, b.d.product2, 6);
    QVERIFY(issue->acSaveExecute());
    QVERIFY(issue->acConfirmExecute());
    // 10 − 6 = 4 left.
    QCOMPARE(b.onHand(b.store, b.d.product2), 4.0);
    Window<TfrmTakeMateriel> w(open(MaterielBill::Return));
    // The return goes from the workshop back into the main storage, 2 of product2.
    fill(w.get(), b, b.workshop, b.store, b.d.product2, 2);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // 4 + 2 = 6.
    QCOMPARE(b.onHand(b.store, b.d.product2), 6.0);
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // The return's ledger row brings 2 in and takes nothing out.
    QCOMPARE(b.ledger(no), (QList<QPair<double, double>>{{2, 0}}));
    // at the storage's average: what goes back leaves it as it was
    QCOMPARE(c.scalar("select fAvgCost from tStorageTotal where fStorageID = :s and fProductID = :p",
                      {{"s", b.store}, {"p", b.d.product2}})
                 .toDouble(),
             3.0);
    // the produce order stays confirmed while the bills draw on it
    QVERIFY(!errorOf([&] { c.exec("update tProduceOrder set fSubmitFlag = 0 where fID = :id", {{"id", b.order}}); })
                 .isEmpty());
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::windows_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // The commands of an entry window.
    const QStringList entry{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acConfirm", "acAddLine",
                            "acDelLine", "acPrint", "acFind"};
    const QStringList query{"acConfirm", "acCounteract", "acPrint", "acFind"};
    const QStringList notQuery{"acNew", "acModify", "acDelete", "acSave", "acCancel", "acAddLine", "acDelLine"};
    // The stock module's windows hide acImport; the production module's rows name nothing hidden.
    QTest::newRow("stock issue") << 4 << "stPorduceDrawM" << "生产领料单" << entry << QStringList{"acImport"};
    QTest::newRow("stock return") << 4 << "stProduceReturM" << "生产回料单" << entry << QStringList{"acImport"};
    QTest::newRow("production issue") << 8 << "opProduceDrawM" << "生产领料单" << entry << QStringList{};
    QTest::newRow("production return") << 8 << "opProduceReturnM" << "生产回料单" << entry << QStringList{};
    // Query windows keep confirm, counteract, print and find, and hide every editing command.
    QTest::newRow("issue query") << 8 << "seTakeMateriel" << "领料单查询" << query << notQuery;
    QTest::newRow("return query") << 8 << "seReturnMateriel" << "回料单查询" << query << notQuery;
}

// Each page function opens its window with its commands.
void TestMaterielIssue::windows() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    Book b;
    msg::Script script;
    QWidget page;
    // Opened under `page` by module and page action; the QPointer is checked through qobject_cast,
    // so a window of another class or none fails here.
    QPointer<QWidget> opened = client::openPageFunction(&page, module, action);
    auto* w = qobject_cast<TfrmTakeMateriel*>(opened.data());
    QVERIFY(w);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    for (const QString& a : shown) QVERIFY2(w->action(a)->isVisible(), qPrintable(a));
    for (const QString& a : hidden) QVERIFY2(!w->action(a)->isVisible(), qPrintable(a));
    delete w;
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::confirmNeedsTheRight_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");  // the page function the clerk holds
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refusal");  // empty: confirmed
    // Rights are passed as one comma-separated string.
    QTest::newRow("issue without the right") << 4 << "stPorduceDrawM" << "fInsert,fEdit" << "tTakeMateriel"
                                             << "您没有审核生产领料单的权限！";
    QTest::newRow("issue") << 4 << "stPorduceDrawM" << "fConfirm" << "tTakeMateriel" << "";
    QTest::newRow("issue, from its query") << 8 << "seTakeMateriel" << "fConfirm" << "tTakeMateriel" << "";
    QTest::newRow("return without the right") << 8 << "opProduceReturnM" << "fInsert,fEdit" << "tReturnMateriel"
                                              << "您没有审核生产回料单的权限！";
    QTest::newRow("return") << 8 << "opProduceReturnM" << "fConfirm" << "tReturnMateriel" << "";
    // The confirm right held on the issue's page action does not cover confirming a return.
    QTest::newRow("return under the issue's page") << 8 << "opProduceDrawM" << "fConfirm" << "tReturnMateriel"
                                                   << "您没有审核生产回料单的权限！";
}

// Refused by the database over the login handed to clients, and no stock moves.
void TestMaterielIssue::confirmNeedsTheRight() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, rights);
    QFETCH(QString, table);
    QFETCH(QString, refusal);
    Book b;
    Connection& c = b.c();
    // 10 for tTakeMateriel, 12 for tReturnMateriel, used both for numbering and to pick the
    // storage that moves.
    const int type = table == "tTakeMateriel" ? 10 : 12;
    const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
    // The bill is written unconfirmed through the account connection, from the main storage into
    // the workshop.
    c.exec(QStringLiteral("insert into %1 (fID, fNO, fProduceID, fOutDepot, fInDepot, fMaker) "
                          "values (:id, (select outnumber from pGetOutNumber(:t)), :o, :s, :w, 'x')")
               .arg(table),
           {{"id", id}, {"t", type}, {"o", b.order}, {"s", b.store}, {"w", b.workshop}});
    // Lines live in the table named after the header plus "Sub"; one line of 1 × product2.
    c.exec(QStringLiteral("insert into %1Sub (fID, fResID, fQty) values (:id, :p, 1)").arg(table),
           {{"id", id}, {"p", b.d.product2}});
    // The clerk holds only this one page function, with the rights of the row.
    b.cs.loginAsClerk({{module, action}}, rights);
    // A separate connection with the client parameters to the same database, so the refusal comes
    // from the database rather than from a window.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // Logs this connection in as clerk; the test stops if the login returns false.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // an issue takes out of its issuing storage, a return brings into its receiving one
    const int moves = type == 10 ? b.store : b.workshop;
    const double before = b.onHand(moves, b.d.product2);
    QCOMPARE(errorOf([&] {
                 // Confirming is done directly by setting fSubmitFlag over the clerk's connection.
                 client.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitUser = '职员' where fID = :id").arg(table),
                             {{"id", id}});
             }),
             refusal);
    const double moved = type == 10 ? -1 : 1;
    // A refusal leaves the stock as it was; an accepted issue takes 10 to 9, an accepted return
    // takes the workshop from 0 to 1.
    QCOMPARE(b.onHand(moves, b.d.product2), refusal.isEmpty() ? before + moved : before);
}

// ----------------------------------------------------------------------------------------

// The confirmed issue as the storekeeper prints it; the window and the form are kept as
// pictures under the build's screenshots.
void TestMaterielIssue::printed() {
    Book b;
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill::Issue));
    // A fixed size so the window picture is the same on each run.
    w->resize(900, 620);
    w->show();
    // The window must be on screen before grab can capture it.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    fill(w.get(), b, b.store, b.workshop, b.d.product2, 4);
    w->QMaster.setValue(QStringLiteral("fRemarks"), QStringLiteral("裁床第一批"));
    QVERIFY(w->acAddLineExecute());
    // A second line: 2.5 × 8 = 20.00, next to the first line's 4 × 3.00 = 12.00, for a total of
    // 32.00.
    w->QDetail.setValue(QStringLiteral("fResID"), b.d.product3);
    w->QDetail.setValue(QStringLiteral("fQty"), 2.5);
    w->QDetail.setValue(QStringLiteral("fPrePrice"), 8);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // The order's number is read from the database so the printed "生产单号" can be compared with it.
    const QString produceNo = b.c().scalar("select fNO from tProduceOrder where fID = :o", {{"o", b.order}}).toString();

    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    // A short wait runs the event loop once more before grabbing the window.
    QTest::qWait(50);
    QVERIFY(w->grab().save(dir + QStringLiteral("/materiel-issue-window.png")));
    const QString pdf = dir + QStringLiteral("/materiel-issue.pdf");
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    // The extracted text is passed through test::squeezed before the checks, and each check below
    // looks for its string in that result.
    const QString text = test::squeezed(test::pdfText(pdf));
    // The title, the bill number, both storages, the remark, the order quantity 5.00, both line
    // amounts and the total.
    for (const QString& s : {QStringLiteral("领料单"), no, QStringLiteral("生产单号：") + produceNo,
                             QStringLiteral("发料仓库：原料仓"), QStringLiteral("领料仓库：车间仓"),
                             QStringLiteral("备注：裁床第一批"), QStringLiteral("生产数量：5.00"), QStringLiteral("12.00"), QStringLiteral("20.00"),
                             QStringLiteral("合计：32.00")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// ----------------------------------------------------------------------------------------

void TestMaterielIssue::quantityAboveZero_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("refusal");
    // Issue and supplementary issue share one refusal text; the return has its own.
    QTest::newRow("issue, negative") << int(MaterielBill::Issue) << -2.0 << "数量必须大于 0";
    QTest::newRow("extra issue, zero") << int(MaterielBill::Supply) << 0.0 << "数量必须大于 0";
    QTest::newRow("return, negative") << int(MaterielBill::Return) << -1.0 << "回料数量必须大于 0";
}

// Taking back or giving out goes by its own bill, never by a sign on another's line.
void TestMaterielIssue::quantityAboveZero() {
    QFETCH(int, kind);
    QFETCH(double, qty);
    QFETCH(QString, refusal);
    Book b;
    msg::Script script;
    Window<TfrmTakeMateriel> w(open(MaterielBill(kind)));
    fill(w.get(), b, b.store, b.workshop, b.d.product2, 1);
    // The expected text embeds qty through QString::number, e.g. -2 as "-2" and 0 as "0".
    QCOMPARE(errorOf([&] { w->QDetail.setValue(QStringLiteral("fQty"), qty); }),
             QStringLiteral("“%1”不在允许的范围内（%2）").arg(QString::number(qty), refusal));
    // The refused value leaves the line's quantity at 1.
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 1.0);
}

// QTEST_MAIN provides main and runs every private slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMaterielIssue)
#include "tst_materielissue.moc"
