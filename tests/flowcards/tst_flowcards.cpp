// Production flow cards: a card of a running produce order with its four department
// blocks saved and printed; the produce orders a card may take (in the window and in
// the database); the values refused; the cards listed on opening and found.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/production/flowchoice.h"
#include "client/production/tfrmproduceflowcard.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/fieldlinks.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmProduceFlowCard;
using test::BillData;
using test::Window;
using test::errorOf;

namespace {

// Every flow card test builds its window here, so each window runs under the page function
// "opProduceFlowCard". deleteNeedsTheRight grants the clerk rights on that same name.
TfrmProduceFlowCard* open() { return new TfrmProduceFlowCard(nullptr, QStringLiteral("opProduceFlowCard"), 8); }

// The states a produce order is made in.
enum Order { New, Confirmed, Voided, Started, Completed };

// Each test method builds its own Book. The constructor seeds the data and a confirmed sell order.
// produce and card then insert rows straight through c(), with no window involved, so any state
// can be set up, including ones the window would refuse.
struct Book {
    test::ClientSession cs;
    BillData d;
    // The id of the confirmed sell order made in the constructor. produce links each order to it
    // unless withSO is false.
    int so = 0;
    Book() {
        d = BillData::seed(c());
        so = test::makeOrder(c(), d, test::OrderState::Confirmed);
    }
    // Every fixture insert goes through the session's account connection. deleteNeedsTheRight
    // checks the results through it while deleting over a separate client connection.
    Connection& c() { return cs.account(); }

    // A produce order of `product` in `state`, of the sell order unless `withSO` is false,
    // whose plan has a process making `planned` (0: no plan).
    int produce(int product, Order state, int planned, bool withSO = true) {
        // The id comes from pGetInNumber and the number from pGetOutNumber in the insert below,
        // both called with the same argument.
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :so, :p, 5, 'x')",
                 {{"id", id}, {"so", withSO ? QVariant(so) : QVariant(QMetaType(QMetaType::Int))}, {"p", product}});
        // The materiel row is added only when tproducemateriel exists, as checked with
        // to_regclass, so the fixture runs with or without that table.
        if (c().scalar("select to_regclass('tproducemateriel') is not null").toBool())
            c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", product}});
        // Every state but New is submitted first, and the voided, started and completed states are
        // applied on top of that.
        if (state != New) c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        // `planned` is a product id, so 0 skips the plan. The process may make a product other
        // than the order's own, which the "plan makes another product" row of ordersOffered relies
        // on.
        if (planned && state != Voided) {  // a voided order has no plan: voiding waits for the plan to go
            // The plan, its section and its process are chained, each insert returning its fID
            // with `returning` for the next one.
            const int mps = c().scalar("insert into tMPS (fName, fOrderID) values ('计划', :id) returning fID", {{"id", id}}).toInt();
            // The lowest department id serves as the role of both section and process, so the
            // seeded data must hold at least one department.
            const int role = c().scalar("select min(fID) from tDepartment").toInt();
            const int sec = c().scalar("insert into tSection (fMPSID, fName, fSeqNo, fRoleID) values (:m, '织造', 1, :r) "
                                       "returning fID",
                                       {{"m", mps}, {"r", role}})
                                .toInt();
            c().exec("insert into tProcess (fSecID, fName, fSeqNo, fRoleID, fProdID, fQty) values (:s, '织布', 1, :r, :p, 5)",
                     {{"s", sec}, {"r", role}, {"p", planned}});
        }
        // Voiding runs after the plan step, which Voided skips, so a voided order is voided with
        // no plan in place.
        if (state == Voided) c().exec("update tProduceOrder set fCancelFlag = 1, fCancelUser = 'x' where fID = :id", {{"id", id}});
        // Both Started and Completed get the start flags here. Completed then also gets the end
        // flag, so a Completed order passes through the submit, start and end updates.
        if (state >= Started)
            c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        if (state == Completed) c().exec("update tProduceOrder set fEndFlag = 1 where fID = :id", {{"id", id}});
        return id;
    }
    // Inserts a card directly with the given date and neither checks nor defaults from the window.
    // Its fQty stays null, which refusals later checks, and tests can make old-dated cards this
    // way.
    int card(int product, int order, const QDate& date) {
        const int id = c().scalar("select innumber from pGetInNumber(25)").toInt();
        c().exec("insert into tProduceFlowCard (fID, fNO, fDate, fMaker, fProductID, fProduceID) "
                 "values (:id, (select outnumber from pGetOutNumber(25)), :d, 'x', :p, :o)",
                 {{"id", id}, {"d", date}, {"p", product}, {"o", order}});
        return id;
    }
};

// A value for every measurement of the four blocks: the field's name with a digit.
const QStringList& blockFields() {
    // A function-local static, so the list is built once and the returned reference stays valid.
    // There are 33 names: 6 of block a, 8 of b, 11 of c and 8 of d. Their order fixes the column
    // order of the select in blocksSavedAndPrinted.
    static const QStringList f{"faMenFu", "faXunHuan", "faKeZhong", "faSuoShuiLv", "faPiBuZhongLiang", "faMaker",
                               "fbJiTai", "fbZhenShu", "fbTongJing", "fbPiBuMenFu", "fbXunHuan", "fbPiBuKeZhong",
                               "fbChouZheng", "fbMaker", "fcMenFu", "fcXunHuan", "fcChengPinKeZhong", "fcSuoShuiLv",
                               "fcDingPoQiangLi", "fcHZSeNaoDu", "fcNXSeNaoDuS", "fcNXSeNaoDuZ", "fcMCSeNaoDuG",
                               "fcMCSeNaoDuS", "fcMaker", "fdMenFu", "fdXunHuan", "fdCiDian", "fdPoDong", "fdYouZhen",
                               "fdHuaSha", "fdBaiHen", "fdMaker"};
    return f;
}
// The offset of 10 gives every index a two-digit value, 量10 for index 0 up to 量42 for index 32. No
// value is then contained in another when the PDF text is searched, as 量1 would be in 量10.
QString measured(int i) { return QStringLiteral("量%1").arg(i + 10); }

}  // namespace

class TestFlowCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocksSavedAndPrinted();
    void ordersOffered_data();
    void ordersOffered();
    void refusals_data();
    void refusals();
    void orderWithoutSellOrderKeepsCustomer();
    void productPickedByDoubleClick();
    void cardKeepsShowingItsCompletedOrder();
    void openedOnTodayFoundByFilter();
    void deleteNeedsTheRight_data();
    void deleteNeedsTheRight();
};

// Follows one card the whole way: a new card is filled in the window, saved, read back by SQL,
// then grabbed and printed, and the PDF text is searched.
void TestFlowCards::blocksSavedAndPrinted() {
    Book b;
    // A started order whose plan makes the card's product, the only case ordersOffered shows as
    // offered.
    const int order = b.produce(b.d.product1, Started, b.d.product1);
    // The message texts that script collects are printed when a save or a new fails.
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    QCOMPARE(w->windowTitle(), QStringLiteral("产品流转卡"));
    // Neither confirm nor counteract is shown, which matches the database refusing a confirmed
    // card in refusals.
    QVERIFY(!w->acConfirm->isVisible() && !w->acCounteract->isVisible());
    QStringList titles;
    for (int i = 0; i < 4; ++i) titles << w->block(i)->title();
    QCOMPARE(titles, (QStringList{"以下由业务部填制", "以下由织造部填制", "以下由后整部填制", "以下由品管部填制"}));

    // A new card starts with today's date, a non-empty maker and fcHuiXiu at 0, as checked next.
    QVERIFY2(w->acNewExecute(), qPrintable(script.texts().join('\n')));
    QCOMPARE(w->QMaster.value(QStringLiteral("fDate")).toDate(), QDate::currentDate());
    QVERIFY(!w->QMaster.value(QStringLiteral("fMaker")).toString().isEmpty());
    QCOMPARE(w->QMaster.value(QStringLiteral("fcHuiXiu")).toInt(), 0);
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    // The order list is read for the product only when syncOrders runs after fProductID is set. A
    // non-null fNO found by fID means the order is in the list.
    w->choice()->syncOrders();
    QVERIFY(!w->choice()->QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fNO")).isNull());
    // Choosing the order fills fSOID, fCustomerID and sCustomerName from it, with no separate
    // step.
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    // the produce order's sell order and that order's customer
    QCOMPARE(w->QMaster.value(QStringLiteral("fSOID")).toInt(), b.so);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("华美服饰"));
    w->QMaster.setValue(QStringLiteral("fQty"), 120.5);
    // Each block field gets its own value, so two swapped columns would fail the comparison below.
    for (int i = 0; i < blockFields().size(); ++i) w->QMaster.setValue(blockFields()[i], measured(i));
    for (const char* d : {"faDate", "fbDate", "fcDate", "fdDate"})
        w->QMaster.setValue(QString::fromLatin1(d), QDate(2026, 3, 9));
    // Set away from the default 0, so the print must show the set form of the flag.
    w->QMaster.setValue(QStringLiteral("fcHuiXiu"), 1);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY(!w->isEditing());

    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    QVERIFY(no.startsWith(QStringLiteral("LZ")));
    // The 33 block fields come first, in list order, followed by six more columns read by offset
    // from n.
    QSqlQuery q = b.c().exec(QStringLiteral("select %1, fSOID, fCustomerID, fQty, fcHuiXiu, faDate, fdDate "
                                            "from tProduceFlowCard where fID = :id")
                                 .arg(blockFields().join(QStringLiteral(", "))),
                             {{"id", id}});
    QVERIFY(q.next());
    for (int i = 0; i < blockFields().size(); ++i) QCOMPARE(q.value(i).toString(), measured(i));
    // n is 33, so fSOID is at 33, fCustomerID at 34, fQty at 35, fcHuiXiu at 36, faDate at 37 and
    // fdDate at 38.
    const int n = int(blockFields().size());
    QCOMPARE(q.value(n).toInt(), b.so);
    QCOMPARE(q.value(n + 1).toInt(), b.d.customer);
    QCOMPARE(q.value(n + 2).toDouble(), 120.5);
    QCOMPARE(q.value(n + 3).toInt(), 1);
    QCOMPARE(q.value(n + 4).toDate(), QDate(2026, 3, 9));
    QCOMPARE(q.value(n + 5).toDate(), QDate(2026, 3, 9));

    // the window and the printed card kept as pictures
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w->resize(1000, 720);
    w->show();
    // The grab is taken only once the window is exposed, so the picture shows the window as it is
    // displayed.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->grab().save(dir + QStringLiteral("/flowcard-window.png")));
    const QString pdf = dir + QStringLiteral("/flowcard.pdf");
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    // btrim removes surrounding spaces from the order number, the same way the card's number is
    // trimmed, so both match the printed text.
    const QString orderNo =
        b.c().scalar("select btrim(fNO) from tProduceOrder where fID = :id", {{"id", order}}).toString();
    // The quantity 120.5 is expected with two decimals as 120.50, the set date 2026-03-09 as
    // written, and fcHuiXiu 1 as the yes form.
    QStringList expected{"产品流转卡", "单号：" + no, "产品代码：1001", "男式衬衫", "生产单号：" + orderNo,
                         "销售订单：" + test::orderNo(b.c(), b.so).trimmed(), "客户名称：华美服饰", "数量：120.50",
                         "以下由业务部填制", "以下由织造部填制", "以下由后整部填制", "以下由品管部填制",
                         "回修：是", "进仓日期：2026-03-09"};
    // All 33 measured values must also appear in the printed card.
    for (int i = 0; i < blockFields().size(); ++i) expected << measured(i);
    for (const QString& s : expected) QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// The produce-order combo offers the orders in production whose plan makes the card's product.
void TestFlowCards::ordersOffered_data() {
    // Only a started order whose plan makes the card's product is offered. Every other state, and
    // a started order planned for another product, is not.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("planned");  // a process of the plan makes the card's product
    QTest::addColumn<bool>("offered");
    QTest::newRow("started") << int(Started) << true << true;
    QTest::newRow("not confirmed") << int(New) << true << false;
    QTest::newRow("confirmed, not started") << int(Confirmed) << true << false;
    QTest::newRow("voided") << int(Voided) << true << false;
    QTest::newRow("completed") << int(Completed) << true << false;
    QTest::newRow("plan makes another product") << int(Started) << false << false;
}

void TestFlowCards::ordersOffered() {
    QFETCH(int, state);
    QFETCH(bool, planned);
    QFETCH(bool, offered);
    Book b;
    // When planned is false, the order is of product1 but its plan's process makes product2.
    const int order = b.produce(b.d.product1, Order(state), planned ? b.d.product1 : b.d.product2);
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    w->choice()->syncOrders();
    // lookup gives null when the order is not in the list, so the negation is true exactly when
    // the order is offered.
    QCOMPARE(!w->choice()->QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fID")).isNull(), offered);
    // the product changed: the list is read again for it
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product2);
    w->choice()->syncOrders();
    // With product2 chosen, only the "plan makes another product" row offers the order. It is
    // started and its process makes product2, although the order's own product is product1, so the
    // list goes by the plan's process.
    QCOMPARE(!w->choice()->QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fID")).isNull(),
             state == Started && !planned);
    // the database holds a card to the same orders
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    // Clearing the script makes script.last() the message of this save alone.
    script.clear();
    // The save succeeds exactly where the list offered the order, so the database rule and the
    // combo list agree.
    QCOMPARE(w->acSaveExecute(), offered);
    if (!offered) {
        QVERIFY(w->isEditing());
        // The row with another product fails on the process check, and the other refused rows fail
        // on the state check.
        QVERIFY2(script.last().contains(planned ? QStringLiteral("未审核、已作废、未启动或已完成")
                                                : QStringLiteral("没有生产该产品的工序")),
                 qPrintable(script.last()));
    }
}

// Values refused: a quantity that is no number (in the window; the column is a number),
// a card confirmed or given an order not in production behind the window's back.
void TestFlowCards::refusals_data() {
    // Rows with SQL run it directly on the card's row and stop. The empty row goes through the
    // window instead.
    QTest::addColumn<QString>("sql");  // empty: the quantity typed in the window
    QTest::addColumn<QString>("refusal");
    QTest::newRow("quantity no number") << QString() << QStringLiteral("“12kg”不是有效的数值（数量）");
    QTest::newRow("confirmed") << QStringLiteral("update tProduceFlowCard set fSubmitFlag = 1 where fID = :id")
                               << QStringLiteral("产品流转卡不需要审核！");
    QTest::newRow("completed order")
        << QStringLiteral("update tProduceFlowCard set fProduceID = :done where fID = :id")
        << QStringLiteral("未审核、已作废、未启动或已完成");
    QTest::newRow("product the plan does not make")
        << QStringLiteral("update tProduceFlowCard set fProductID = :other where fID = :id")
        << QStringLiteral("没有生产该产品的工序");
}

void TestFlowCards::refusals() {
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    Book b;
    // The card sits on a started order. `done` is a completed order of the same product, used only
    // by the "completed order" row.
    const int order = b.produce(b.d.product1, Started, b.d.product1);
    const int done = b.produce(b.d.product1, Completed, b.d.product1);
    const int id = b.card(b.d.product1, order, QDate::currentDate());
    if (!sql.isEmpty()) {
        // errorOf gives the text of the failed statement, which must contain the refusal. Each
        // statement names only the parameters it uses.
        const QString e = errorOf([&] {
            b.c().exec(sql, {{"id", id}, {"done", done}, {"other", b.d.product2}});
        });
        QVERIFY2(e.contains(refusal), qPrintable(e));
        return;
    }
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    // The card is dated today, so it is among the cards the window lists on opening and can be
    // located there.
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acModifyExecute());
    // The text is typed into the field's line edit, so it passes through the window's number
    // conversion rather than setValue.
    auto* qty = client::fieldEditor<QLineEdit>(w.get(), QStringLiteral("fQty"));
    QVERIFY(qty);
    qty->setText(QStringLiteral("12kg"));
    // The save is refused, the window stays in editing, and the stored fQty is still the null that
    // card inserted.
    QVERIFY(!w->acSaveExecute());
    QVERIFY2(script.texts().join('\n').contains(refusal), qPrintable(script.texts().join('\n')));
    QVERIFY(w->isEditing());
    QVERIFY(b.c().scalar("select fQty is null from tProduceFlowCard where fID = :id", {{"id", id}}).toBool());
}

void TestFlowCards::orderWithoutSellOrderKeepsCustomer() {
    Book b;
    // withSO false leaves the order's fSOID null.
    const int order = b.produce(b.d.product1, Started, b.d.product1, false);
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    QVERIFY(w->acNewExecute());
    // The customer is set before the order is chosen, so the check below shows that choosing an
    // order with no sell order keeps it.
    w->QMaster.setValue(QStringLiteral("fCustomerID"), b.d.customer2);
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    QVERIFY(w->QMaster.value(QStringLiteral("fSOID")).isNull());
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer2);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
}

// Double-clicking the product combo picks a product while editing, and only then.
void TestFlowCards::productPickedByDoubleClick() {
    Book b;
    const int order = b.produce(b.d.product2, Started, b.d.product2);
    // The window opens on this card, dated today and of product1, so the double clicks act on it.
    b.card(b.d.product1, b.produce(b.d.product1, Started, b.d.product1), QDate::currentDate());
    msg::Script script;
    // The product picker is replaced so that a double click returns product2 without showing a
    // dialog. The last line of the test sets it back to empty.
    client::installPicker(client::Picker::Product, [&b](QWidget*) { return b.d.product2; });
    Window<TfrmProduceFlowCard> w(open());
    // Emitting the signal stands for the user's double click. The card is not in editing yet, so
    // the product must stay unchanged.
    Q_EMIT w->choice()->productCombo->doubleClicked();
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product1);  // not editing: nothing
    QVERIFY(w->acModifyExecute());
    Q_EMIT w->choice()->productCombo->doubleClicked();
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product2);
    QCOMPARE(w->QMaster.value(QStringLiteral("sName")).toString(), QStringLiteral("女式长裙"));
    // the order list follows the product, beside the order the card still holds
    w->choice()->syncOrders();
    // The two rows are the started product2 order made first and the product1 order the card was
    // made on.
    QCOMPARE(w->choice()->QProduceOrders.recordCount(), 2);
    QCOMPARE(w->choice()->QProduceOrders.lookup(QStringLiteral("fID"), {order}, QStringLiteral("fID")).toInt(), order);
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    client::installPicker(client::Picker::Product, {});
}

// A card whose order has been completed since still shows the order; the list offers no
// other order that is not in production.
void TestFlowCards::cardKeepsShowingItsCompletedOrder() {
    Book b;
    const int order = b.produce(b.d.product1, Started, b.d.product1);
    // `other` is a completed order of the same product, which must stay out of the list.
    const int other = b.produce(b.d.product1, Completed, b.d.product1);
    b.card(b.d.product1, order, QDate::currentDate());
    // The order is completed directly in the table after the card exists, so the card now points
    // at an order that is no longer in production.
    b.c().exec("update tProduceOrder set fEndFlag = 1 where fID = :id", {{"id", order}});
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    const QString no = b.c().scalar("select btrim(fNO) from tProduceOrder where fID = :id", {{"id", order}}).toString();
    // The combo still shows the completed order's number.
    QCOMPARE(w->choice()->produceCombo->currentText().trimmed(), no);
    QVERIFY(w->choice()->QProduceOrders.lookup(QStringLiteral("fID"), {other}, QStringLiteral("fID")).isNull());
    // the card stays editable: its order is not chosen again
    QVERIFY(w->acModifyExecute());
    // Only a block field changes, and the save succeeds although the card's order is completed.
    w->QMaster.setValue(QStringLiteral("fdCiDian"), QStringLiteral("3处"));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
}

void TestFlowCards::openedOnTodayFoundByFilter() {
    Book b;
    const int order = b.produce(b.d.product1, Started, b.d.product1);
    const int other = b.produce(b.d.product2, Started, b.d.product2);
    const int today = b.card(b.d.product1, order, QDate::currentDate());
    // Dated three days back, so the window does not list it on opening.
    const int old = b.card(b.d.product2, other, QDate::currentDate().addDays(-3));
    msg::Script script;
    Window<TfrmProduceFlowCard> w(open());
    // On opening, only today's card is listed.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), today);

    // The lookup dialog gets the quality check search set, as the title checked next shows, and
    // the flow card window is filtered with it.
    client::TfrmLookupBase find(w.get(), client::qualityCheckSearch());
    QCOMPARE(find.windowTitle(), QStringLiteral("质量检验单查询"));
    // No field is filled, so the conditions are empty and reopen lists both cards.
    QCOMPARE(find.buildConditions(), QString());  // nothing filled: every card
    w->reopen(find.buildConditions());
    QCOMPARE(w->QMaster.recordCount(), 2);
    find.combo(find.indexOf(QStringLiteral("fProduceID")))->setKey(other);
    find.combo(find.indexOf(QStringLiteral("fProductID")))->setKey(b.d.product2);
    const QString conditions = find.buildConditions();
    // The string begins with " and ", so reopen appends it to its own conditions. Product comes
    // before order although the keys were set the other way round.
    QCOMPARE(conditions, QStringLiteral(" and fProductID=%1 and fProduceID=%2").arg(b.d.product2).arg(other));
    w->reopen(conditions);
    // The reopen shows no message, and only the old card matches.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), old);
}

// Refused by the database over the login handed to clients, whatever the window shows.
void TestFlowCards::deleteNeedsTheRight_data() {
    QTest::addColumn<QString>("action");  // the page function the clerk holds rights on
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("refusal");  // empty: deleted
    // Two tables, each tried with and without the delete right. The empty refusal means the row is
    // deleted.
    QTest::newRow("card without the right") << "opProduceFlowCard" << "tProduceFlowCard" << "fInsert,fEdit"
                                            << "您没有删除产品流转卡的权限！";
    QTest::newRow("card") << "opProduceFlowCard" << "tProduceFlowCard" << "fDelete" << "";
    QTest::newRow("fabric record without the right") << "opQualityCheckBL" << "tQualityBL" << "fInsert,fEdit"
                                                     << "您没有删除质量记录单的权限！";
    QTest::newRow("garment record") << "opQualityCheckCY" << "tQualityCY" << "fDelete" << "";
}

void TestFlowCards::deleteNeedsTheRight() {
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, rights);
    QFETCH(QString, refusal);
    Book b;
    const int order = b.produce(b.d.product1, Started, b.d.product1);
    // The numbering argument is chosen by table: 25 for cards, as in card, and 24 for quality
    // records.
    const int id = b.c().scalar("select innumber from pGetInNumber(:t)", {{"t", table == "tProduceFlowCard" ? 25 : 24}}).toInt();
    // The row is inserted over the account connection, so it exists whatever rights the clerk
    // gets.
    b.c().exec(QStringLiteral("insert into %1 (fID, fNO, fProductID, fProduceID) values "
                              "(:id, (select outnumber from pGetOutNumber(:t)), :p, :o)")
                   .arg(table),
               {{"id", id}, {"t", table == "tProduceFlowCard" ? 25 : 24}, {"p", b.d.product1}, {"o", order}});
    // The clerk gets the rights in `rights` on the page function `action`.
    b.cs.loginAsClerk({{8, action}}, rights);
    // A second connection with the client parameters, opened on the session's database, runs the
    // delete as a client would.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // fn_login must succeed for the clerk before the delete is tried.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // The error text must equal the refusal exactly, so an empty refusal requires no error at all.
    QCOMPARE(errorOf([&] { client.exec(QStringLiteral("delete from %1 where fID = :id").arg(table), {{"id", id}}); }),
             refusal);
    // The row count confirms the outcome: 0 after a delete, 1 when it was refused.
    QCOMPARE(test::countOf(b.c(), QStringLiteral("select count(*) from %1 where fID = :id").arg(table), id),
             refusal.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestFlowCards)
#include "tst_flowcards.moc"
