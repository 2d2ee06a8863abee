// The delivery and return windows: a bill made against an order takes the order's
// customer, receivable and balance, only its products with their quantities and prices,
// and once confirmed moves stock, the order line and the account; a direct bill for a
// customer; the import of an order's lines; the checks; the page functions' windows;
// the printed form.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "client/delivery/tfrmbillsellout.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"

using namespace tessor;
using client::BillVariant;
using client::SalesBill;
using client::TfrmBillSellOut;
using test::BillData;
using test::Window;

namespace {

// The same action name and 2 are passed for every kind; `kind` and `variant` choose the bill. The
// window has no parent, so callers wrap it in Window or delete it.
TfrmBillSellOut* open(SalesBill kind, BillVariant variant = BillVariant::Entry) {
    return new TfrmBillSellOut(nullptr, QStringLiteral("saSaleOutOrder"), 2, kind, variant);
}

// Writes go through the grid model as a user's edit would, with the column found by field name in
// QDetail. The tests read a false result as the value being refused.
bool write(TfrmBillSellOut* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

// Products 1001 (10 × 5.50 on the order) and 1002 (3 × 2.00) and 2001 (not on it); storage
// S1 holding 10 of each; customer C001 owing 100 at the opening.
struct Book {
    test::ClientSession cs;
    BillData d;
    int s1 = 0, order = 0;
    Book() {
        d = BillData::seed(c());
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '成品仓') returning fID").toInt();
        c().exec("update tProduct set fPrePrice = 3");
        c().exec("update tCustomer set fOriginSum = 100 where fID = :c", {{"c", d.customer}});
        c().exec("insert into tMaterielIn (fID, fNO, fInDepot, fMaker) values (1, 'RK1', :s, 'x')", {{"s", s1}});
        c().exec("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 1, fID, 10, 3 from tProduct");
        // Confirming the stock-in is what puts 10 of each product into S1, the starting point
        // onHand checks against.
        c().exec("update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1");
        order = test::makeOrder(c(), d, test::OrderState::Confirmed);
    }
    Connection& c() { return cs.account(); }
    // Reads stock on hand in S1 only.
    double onHand(int product) {
        return c().scalar("select fCurQty from tStorageTotal where fStorageID = :s and fProductID = :p",
                          {{"s", s1}, {"p", product}})
            .toDouble();
    }
    // Gives one "delivered/returned" entry per line of this order, in fSubID order.
    QString orderLines() {
        QSqlQuery q = c().exec("select trim_scale(fOutQty) || '/' || trim_scale(fBackQty) from tSellOrderSub "
                               "where fID = :o order by fSubID",
                               {{"o", order}});
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.join(u' ');
    }
    // Reads the running balance of the seeded customer from tAccountC.
    double balance() {
        return c().scalar("select fPaySum from tAccountC where fCustomerID = :c", {{"c", d.customer}}).toDouble();
    }
};

// The text of the value check `f` runs into; empty when the value is taken.
template <class F>
QString refusal(F&& f) {
    // Catches only data::DataError and returns its message. Any other exception propagates, and a
    // normal return gives an empty string.
    try {
        f();
    } catch (const data::DataError& e) {
        return e.message();
    }
    return {};
}

// Moves QDetail's cursor through every record and leaves it on the last. A null quantity prints
// empty, as in "1001:10/@5.5".
QString lines(TfrmBillSellOut* w) {
    QStringList out;
    for (int i = 0; i < w->QDetail.recordCount(); ++i) {
        w->QDetail.moveTo(i);
        out << w->QDetail.value(QStringLiteral("sCode")).toString() + u':' +
                   w->QDetail.value(QStringLiteral("fSOQty")).toString() + u'/' +
                   w->QDetail.value(QStringLiteral("fQty")).toString() + u'@' +
                   w->QDetail.value(QStringLiteral("fUnitPrice")).toString();
    }
    return out.join(u' ');
}

}  // namespace

class TestDeliveryWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliveryAgainstAnOrder();
    void returnImportedFromTheOrder();
    void directDeliveryForACustomer();
    void orderChecks();
    void saveChecks_data();
    void saveChecks();
    void windows_data();
    void windows();
    void printedForm();
    void search();
};

void TestDeliveryWindows::deliveryAgainstAnOrder() {
    Book b;
    // msg::Script collects the messages the window shows; script.last() gives the latest.
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::SellOut));
    QVERIFY(w->acNewExecute());
    QCOMPARE(w->QMaster.value(QStringLiteral("fOutType")).toString(), QStringLiteral("0"));
    // Choosing the order fills in the customer, name, receivable and balance checked below.
    w->QMaster.setValue(QStringLiteral("fSOID"), b.order);
    // the order's customer with its receivable and balance
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("华美服饰"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fPaySum")).toDouble(), 100.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("fRemain")).toDouble(), 0.0);
    // no line before the storage
    QVERIFY(!w->acAddLineExecute());
    QCOMPARE(script.last(), QStringLiteral("请先指定出货仓库！"));
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    QVERIFY(w->acAddLineExecute());
    script.clear();
    // Product 2001 is not on the order, so the cell write is refused with the order's message.
    QVERIFY(!write(w.get(), 0, "fResID", b.d.product3));
    QCOMPARE(script.last(), QStringLiteral("销售订单中无此产品！"));
    QVERIFY(write(w.get(), 0, "fResID", b.d.product1));
    // Product 1001 takes the order's quantity 10 and price 5.5, and cost 3 from the fPrePrice Book
    // set.
    QCOMPARE(w->QDetail.value(QStringLiteral("fSOQty")).toDouble(), 10.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fUnitPrice")).toDouble(), 5.5);
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 3.0);
    // more than the storage holds: a warning, and the quantity stays
    script.clear();
    // 12 exceeds the 10 in S1; the write still succeeds, with a warning that shows the 10 on hand.
    QVERIFY(write(w.get(), 0, "fQty", 12));
    QCOMPARE(script.last(), QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：10"));
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 12.0);
    QVERIFY(write(w.get(), 0, "fQty", 4));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // Saving writes the bill only; stock and balance stay as they were.
    QCOMPARE(b.onHand(b.d.product1), 10.0);  // saving moves nothing
    QCOMPARE(b.balance(), 100.0);

    // Confirming 4 takes S1 from 10 to 6, marks 4 delivered on the first order line, and adds 4 ×
    // 5.5 = 22 to give 122.
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.onHand(b.d.product1), 6.0);
    QCOMPARE(b.orderLines(), QStringLiteral("4/0 0/0"));
    QCOMPARE(b.balance(), 122.0);
    // A second acConfirmExecute on a confirmed bill un-confirms it and undoes all three changes.
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));  // un-confirmed
    QCOMPARE(b.onHand(b.d.product1), 10.0);
    QCOMPARE(b.orderLines(), QStringLiteral("0/0 0/0"));
    QCOMPARE(b.balance(), 100.0);
}

void TestDeliveryWindows::returnImportedFromTheOrder() {
    Book b;
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::SellBack));
    // The import command is shown on an order-based return.
    QVERIFY(w->acImport->isVisible());
    QVERIFY(w->acNewExecute());
    QCOMPARE(w->QMaster.value(QStringLiteral("fPayType")).toString(), QStringLiteral("0"));  // 转结余
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s1);
    bool imported = false;
    // The import window is modal, so this queued callback runs inside acImportExecute's event
    // loop. It finds the window, runs the import and closes it so acImportExecute can return.
    QTimer::singleShot(0, [&] {
        auto* imp = qobject_cast<client::TfrmImportBase*>(QApplication::activeModalWidget());
        if (!imp) imp = w->findChild<client::TfrmImportBase*>();
        if (imp) {
            imported = imp->importExecute();
            imp->close();
        }
    });
    w->acImportExecute();
    QVERIFY2(imported, qPrintable(script.last()));
    QCOMPARE(w->QMaster.value(QStringLiteral("fSOID")).toInt(), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("fPaySum")).toDouble(), 100.0);
    // the order's products, quantities and prices; the returned quantity left to the user
    QCOMPARE(lines(w.get()), QStringLiteral("1001:10/@5.5 1002:3/@2"));
    QCOMPARE(w->importWindow()->windowTitle(), QStringLiteral("导入退货单"));

    // nothing was delivered yet: the database refuses the return at confirmation
    w->QDetail.moveTo(0);
    // The return keeps one piece of 1001; the second line is deleted.
    QVERIFY(write(w.get(), 0, "fQty", 1));
    w->QDetail.moveTo(1);
    QVERIFY(w->acDelLineExecute());
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    script.clear();
    // Nothing was delivered, so the database refuses confirmation with a remaining quantity of 0,
    // and stock, order lines and balance stay unchanged.
    QVERIFY(!w->acConfirmExecute());
    QVERIFY2(script.last().contains(QStringLiteral("剩余的数量 0")), qPrintable(script.last()));
    QCOMPARE(b.onHand(b.d.product1), 10.0);
    QCOMPARE(b.orderLines(), QStringLiteral("0/0 0/0"));
    QCOMPARE(b.balance(), 100.0);
}

void TestDeliveryWindows::directDeliveryForACustomer() {
    Book b;
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::CustomerOut));
    // A direct bill has no order to import from.
    QVERIFY(!w->acImport->isVisible());
    QVERIFY(w->acNewExecute());
    QCOMPARE(w->QMaster.value(QStringLiteral("fOutType")).toString(), QStringLiteral("1"));
    w->QMaster.setValue(QStringLiteral("fCustomerID"), b.d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("fPaySum")).toDouble(), 100.0);
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    QVERIFY(w->acAddLineExecute());
    // A direct bill accepts any product, with no order lines to check against.
    QVERIFY(write(w.get(), 0, "fResID", b.d.product3));  // any product
    QVERIFY(write(w.get(), 0, "fQty", 2));
    QVERIFY(write(w.get(), 0, "fUnitPrice", 9));
    // With no order line there is no ordered quantity and no cost price.
    QVERIFY(w->QDetail.value(QStringLiteral("fSOQty")).isNull());
    QVERIFY(w->QDetail.value(QStringLiteral("fPrePrice")).isNull());
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // Two pieces leave S1 (10 → 8) and 2 × 9 = 18 raises the balance to 118; the order is
    // untouched.
    QCOMPARE(b.onHand(b.d.product3), 8.0);
    QCOMPARE(b.balance(), 118.0);
    QCOMPARE(b.orderLines(), QStringLiteral("0/0 0/0"));
    // counteracted: back as it was, through the reversing bill
    script.answer(msg::Answer::Ok);
    QVERIFY2(w->acCounteractExecute(), qPrintable(script.last()));
    QCOMPARE(b.onHand(b.d.product3), 10.0);
    QCOMPARE(b.balance(), 100.0);
}

void TestDeliveryWindows::orderChecks() {
    Book b;
    // `other` is made unconfirmed, moved to customer2 and then confirmed. `finished` is a closed
    // order for the same customer.
    const int other = test::makeOrder(b.c(), b.d, test::OrderState::Unconfirmed);
    const int finished = test::makeOrder(b.c(), b.d, test::OrderState::Finished);
    b.c().exec("update tSellOrder set fCustomerID = :c where fID = :o", {{"c", b.d.customer2}, {"o", other}});
    b.c().exec("update tSellOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :o", {{"o", other}});
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::SellOut));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fSOID"), b.order);
    // a closed order is not offered
    QCOMPARE(refusal([&] { w->QMaster.setValue(QStringLiteral("fSOID"), finished); }), QStringLiteral("无此销售订单！"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fSOID")).toInt(), b.order);
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, "fResID", b.d.product2));
    // another order while the bill has lines: refused, the order stays
    QCOMPARE(refusal([&] { w->QMaster.setValue(QStringLiteral("fSOID"), other); }),
             QStringLiteral("该单已有明细，不能更改销售单号"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fSOID")).toInt(), b.order);
    // without lines the other order, its customer and the customer's account
    QVERIFY(w->acDelLineExecute());
    w->QMaster.setValue(QStringLiteral("fSOID"), other);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer2);
    QCOMPARE(w->QMaster.value(QStringLiteral("fPaySum")).toDouble(), 0.0);
}

// When `partner` is true, the order or customer is set first, so the save stops at the missing
// storage instead.
void TestDeliveryWindows::saveChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QString>("message");
    QTest::newRow("delivery without order") << int(SalesBill::SellOut) << false << "请指定销售订单！";
    QTest::newRow("delivery without storage") << int(SalesBill::SellOut) << true << "请指定出货仓库！";
    QTest::newRow("return without order") << int(SalesBill::SellBack) << false << "请指定销售订单！";
    QTest::newRow("return without storage") << int(SalesBill::SellBack) << true << "请指定收货仓库！";
    QTest::newRow("direct delivery without customer") << int(SalesBill::CustomerOut) << false << "请指定客户！";
    QTest::newRow("direct return without storage") << int(SalesBill::CustomerBack) << true << "请指定收货仓库！";
}

void TestDeliveryWindows::saveChecks() {
    QFETCH(int, kind);
    QFETCH(bool, partner);
    QFETCH(QString, message);
    Book b;
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill(kind)));
    QVERIFY(w->acNewExecute());
    if (partner) {
        if (w->orderBased())
            w->QMaster.setValue(QStringLiteral("fSOID"), b.order);
        else
            w->QMaster.setValue(QStringLiteral("fCustomerID"), b.d.customer);
    }
    // A refused save shows the message, keeps the window editing, and writes nothing to either
    // table.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), message);
    QVERIFY(w->isEditing());
    QCOMPARE(test::countOf(b.c(), "select (select count(*) from tSellOut) + (select count(*) from tSellBack)"), 0);
}

// Actions starting "re" open query windows (query = true); `order` marks the order-based kinds.
void TestDeliveryWindows::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("order");
    QTest::newRow("delivery") << "saSaleOutOrder" << "销售出仓" << false << true;
    QTest::newRow("return") << "saSaleReturnOrder" << "销售退货单" << false << true;
    QTest::newRow("direct delivery") << "saCustomerOut" << "客户直接出仓" << false << false;
    QTest::newRow("direct return") << "saCustomerBack" << "客户直接退货单" << false << false;
    QTest::newRow("delivery query") << "reSaleOutOrder" << "销售出仓查询" << true << true;
    QTest::newRow("return query") << "reSaleReturnOrder" << "销售退货单查询" << true << true;
    QTest::newRow("direct delivery query") << "reCustomerOut" << "客户直接出仓单查询" << true << false;
    QTest::newRow("direct return query") << "reCustomerBack" << "客户直接退货单查询" << true << false;
}

// Each page function opens its window with its commands and only its own kind of bill.
void TestDeliveryWindows::windows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(bool, query);
    QFETCH(bool, order);
    Book b;
    Connection& c = b.c();
    // Only action names for deliveries contain "Out"; the return actions do not.
    const bool out = action.contains(QLatin1String("Out"));
    // one bill of each kind, confirmed and not
    for (int submitted = 0; submitted <= 1; ++submitted)
        for (int direct = 0; direct <= 1; ++direct) {
            // Four bills of the window's direction are made: order-based and direct, each
            // unconfirmed and confirmed. Direct ones get a null order and type '1'.
            const int type = out ? 2 : 3;
            const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
            c.exec(QStringLiteral("insert into %1 (fID, fNO, fSOID, fCustomerID, %2, %3, fMaker) "
                                  "values (:id, (select outnumber from pGetOutNumber(:t)), :o, :c, :s, :k, 'x')")
                       .arg(out ? "tSellOut" : "tSellBack", out ? "fOutDepot" : "fInDepot", out ? "fOutType" : "fInType"),
                   {{"id", id}, {"t", type}, {"o", direct ? QVariant(QMetaType(QMetaType::Int)) : QVariant(b.order)},
                    {"c", b.d.customer}, {"s", b.s1}, {"k", direct ? "1" : "0"}});
            if (submitted)
                c.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id")
                           .arg(out ? "tSellOut" : "tSellBack"),
                       {{"id", id}});
        }
    // the order-based query windows still name the order once it is finished
    c.exec("update tSellOrder set fFinishFlag = 1, fFinishUser = 'x' where fID = :o", {{"o", b.order}});
    msg::Script script;
    QWidget page;
    // The page function opens its window under `page`; no message may be shown while it opens.
    QPointer<QWidget> opened = client::openPageFunction(&page, 2, action);
    auto* w = qobject_cast<TfrmBillSellOut*>(opened.data());
    QVERIFY(w);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->orderBased(), order);
    // Exactly one of the four bills is listed. Entry windows show the unconfirmed bill of their
    // own kind, query windows the confirmed one, and the other kind is never listed.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), query ? 1 : 0);
    QCOMPARE(w->acNew->isVisible(), !query);
    QCOMPARE(w->acImport->isVisible(), order && !query);
    QVERIFY(w->acConfirm->isVisible());
    QVERIFY(w->acCounteract->isVisible());
    // Order-based query windows label the counteract command "作废" and still show the finished
    // order's number.
    if (query && order) {
        QCOMPARE(w->acCounteract->text(), QStringLiteral("作废"));
        QCOMPARE(w->QMaster.value(QStringLiteral("sSONO")).toString().trimmed(), test::orderNo(c, b.order).trimmed());
    }
    delete w;
}

void TestDeliveryWindows::printedForm() {
    Book b;
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::SellOut));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fSOID"), b.order);
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fShipper"), QStringLiteral("王仓管"));
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, "fResID", b.d.product1));
    QVERIFY(write(w.get(), 0, "fQty", 4));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // the window and the form are kept as pictures under the build's screenshots
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w->resize(960, 620);
    w->show();
    // The window must be exposed before grab, or the picture would be blank.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->grab().save(dir + QStringLiteral("/delivery-window.png")));
    const QString pdf = dir + QStringLiteral("/delivery.pdf");
    // The rendered reports are written to a PDF whose text is then searched.
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    // The order quantity is 10.00, the delivered quantity 4.00 and the price 5.50, so the total is
    // 4 × 5.5 = 22.00.
    for (const QString& s : {QStringLiteral("销售出仓单"), no, QStringLiteral("销售订单号：") + test::orderNo(b.c(), b.order).trimmed(),
                             QStringLiteral("客户名称：C001"), QStringLiteral("华美服饰"), QStringLiteral("出货仓库：成品仓"),
                             QStringLiteral("订货数量"), QStringLiteral("10.00"), QStringLiteral("4.00"), QStringLiteral("5.50"),
                             QStringLiteral("合计：22.00"), QStringLiteral("出货人：王仓管")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// The search dialog of an order-based return: its caption, and the order and storage
// conditions narrowing the bills listed.
void TestDeliveryWindows::search() {
    Book b;
    Connection& c = b.c();
    // S2 is a second storage; of the three order-based returns, one is in S1 and two are in S2.
    const int s2 = c.scalar("insert into tStorage (fCode, fName) values ('S2', '退货仓') returning fID").toInt();
    QList<int> ids;
    for (int storage : {b.s1, s2, s2}) {
        const int id = c.scalar("select innumber from pGetInNumber(3)").toInt();
        c.exec("insert into vSellBack (fID, fNO, fSOID, fInDepot, fMaker) "
               "values (:id, (select outnumber from pGetOutNumber(3)), :o, :s, 'x')",
               {{"id", id}, {"o", b.order}, {"s", storage}});
        ids << id;
    }
    msg::Script script;
    Window<TfrmBillSellOut> w(open(SalesBill::SellBack));
    // With no conditions, the window lists all three returns.
    QCOMPARE(w->QMaster.recordCount(), 3);
    QString conditions;
    // The search dialog is modal, so this queued callback fills it while acFindExecute waits. It
    // sets storage S2 and the order, confirms, and copies the conditions built.
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("销售退货单查询"));
        // A return's search has no delivery-storage field.
        QVERIFY(dlg->indexOf(QStringLiteral("fOutDepot")) < 0);
        dlg->combo(dlg->indexOf(QStringLiteral("fInDepot")))->setKey(s2);
        dlg->combo(dlg->indexOf(QStringLiteral("fSOID")))->setKey(b.order);
        dlg->bitbtnOkClick();
        conditions = dlg->Conditions;
    });
    QVERIFY(w->acFindExecute());
    // The conditions are built as " and field=value" pieces, the order before the storage.
    QCOMPARE(conditions, QStringLiteral(" and fSOID=%1 and fInDepot=%2").arg(b.order).arg(s2));
    // Only the two returns in S2 match.
    QCOMPARE(w->QMaster.recordCount(), 2);
}

// QTEST_MAIN creates the application these widget windows need.
QTEST_MAIN(TestDeliveryWindows)
#include "tst_delivery_windows.moc"
