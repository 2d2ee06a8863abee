// The purchase receipt and return windows: the road from an order through a receipt,
// returns and their reversal, checked after each step against stock, the order lines and
// the provider's payable; the order and save checks; the page functions' windows; the
// printed form; a bill confirmed from two connections at once.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>

#include "client/purchasing/tfrmpoincoming.h"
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
using client::PurchaseBill;
using client::TfrmPOIncomingOrder;
using test::BillData;
using test::Window;

namespace {

// The same number goes to the window constructor and to openPageFunction, so both address the
// purchasing pages.
constexpr int kPurchasing = 3;

// The window is created with no parent under the stPOIncoming action name; the callers wrap it in
// Window or delete it themselves.
TfrmPOIncomingOrder* open(PurchaseBill kind, BillVariant variant = BillVariant::Entry) {
    return new TfrmPOIncomingOrder(nullptr, QStringLiteral("stPOIncoming"), kPurchasing, kind, variant);
}

// The cell is written through the grid model, as a user edit would be, so the window's field
// checks run; false means the cell refused the value, as for a product that is not on the order.
bool write(TfrmPOIncomingOrder* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

// Provider P001 owed 50 at the opening; storage S1, empty; a confirmed purchase order of
// products 1001 (100 × 12.50) and 1002 (40 × 3.00).
struct Book {
    test::ClientSession cs;
    BillData d;
    int provider = 0, s1 = 0, order = 0;
    // Order matters: seed, then a provider type, because the provider needs its id, then the
    // provider with an opening 50, the storage, and last the order, which uses the provider.
    Book() {
        d = BillData::seed(c());
        const int type = c().scalar("insert into tPType (fCode, fName) values ('01', '面料') returning fID").toInt();
        provider = c().scalar("insert into tProvider (fCode, fName, fTypeID, fOriginSum) "
                              "values ('P001', '宏达纺织', :t, 50) returning fID",
                              {{"t", type}})
                       .toInt();
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        order = makeOrder();
    }
    Connection& c() { return cs.account(); }
    int makeOrder() {
        // The id and the number come from the numbering procedures with the same type argument, so
        // both belong to one bill.
        const int id = c().scalar("select innumber from pGetInNumber(4)").toInt();
        c().exec("insert into tPurchaseOrder (fID, fNO, fProvideID, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(4)), :p, 'x')",
                 {{"id", id}, {"p", provider}});
        // Two lines: 100 of product1 at 12.5 and 40 of product2 at 3.
        c().exec("insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :a, 100, 12.5), "
                 "(:id, :b, 40, 3)",
                 {{"id", id}, {"a", d.product1}, {"b", d.product2}});
        // The order is confirmed here; the database refuses receipts against an order that is not
        // confirmed.
        c().exec("update tPurchaseOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        return id;
    }
    // "on hand of 1001/1002 | received/returned per order line | payable"
    QString state() {
        // Builds on-hand quantities in S1 joined by '/', then received/returned per order line,
        // then the payable. The left join gives null for a product with no stock row, and
        // string_agg skips nulls, so an empty storage gives an empty first part. trim_scale drops
        // trailing zeros, so 60.000 reads 60. For example, a payable of 950 is 50 + 60 × 12.5 + 50
        // × 3.
        QSqlQuery q = c().exec(
            "select coalesce((select string_agg(trim_scale(t.fCurQty)::text, '/' order by p.fCode) from tProduct p "
            "  left join tStorageTotal t on t.fProductID = p.fID and t.fStorageID = :s where p.fCode in ('1001', '1002')), '') "
            "|| ' | ' || (select string_agg(trim_scale(fIncomingQty) || '/' || trim_scale(fBackQty), ' ' order by fSubID) "
            "  from tPurchaseOrderSub where fID = :o) "
            "|| ' | ' || (select trim_scale(fPaySum) from tAccountP where fProviderID = :p)",
            {{"s", s1}, {"o", order}, {"p", provider}});
        q.next();
        return q.value(0).toString();
    }
    QString orderNo() {
        // Trimmed so it compares equal to the number as shown in the window and in the printed
        // form.
        return c().scalar("select btrim(fNO) from tPurchaseOrder where fID = :o", {{"o", order}}).toString();
    }
};

// Moves the detail cursor through every row, leaving it on the last one. Each line reads
// code:ordered/received@price, and an empty received quantity leaves nothing between '/' and '@'.
QString lines(TfrmPOIncomingOrder* w) {
    QStringList out;
    for (int i = 0; i < w->QDetail.recordCount(); ++i) {
        w->QDetail.moveTo(i);
        out << w->QDetail.value(QStringLiteral("sCode")).toString() + u':' +
                   w->QDetail.value(QStringLiteral("fPOQty")).toString() + u'/' +
                   w->QDetail.value(QStringLiteral("fQty")).toString() + u'@' +
                   w->QDetail.value(QStringLiteral("fUnitPrice")).toString();
    }
    return out.join(u' ');
}

// Runs the import window of `w` on its first listed order.
bool importFirstOrder(TfrmPOIncomingOrder* w) {
    bool imported = false;
    // Queued before acImportExecute, so the timer fires from whatever event loop runs while the
    // import window is open. If the window is not the active modal widget, the timer looks for it
    // among w's children. Closing it lets the import action finish. If no import window is found,
    // imported stays false.
    QTimer::singleShot(0, [&] {
        auto* imp = qobject_cast<client::TfrmImportBase*>(QApplication::activeModalWidget());
        if (!imp) imp = w->findChild<client::TfrmImportBase*>();
        if (imp) {
            imported = imp->importExecute();
            imp->close();
        }
    });
    w->acImportExecute();
    return imported;
}

// A saved bill of `kind` with one line of product `product`, `qty` at `price`.
void enter(TfrmPOIncomingOrder* w, Book& b, int product, double qty, double price) {
    // Order-based bills take the order, which brings in the provider; the others take the provider
    // itself. Only the others get a price, because order lines take theirs from the order.
    QVERIFY(w->acNewExecute());
    if (w->orderBased()) w->QMaster.setValue(QStringLiteral("fPOID"), b.order);
    else w->QMaster.setValue(QStringLiteral("fProvideID"), b.provider);
    w->QMaster.setValue(w->goodsDecl().storageField, b.s1);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w, 0, "fResID", product));
    QVERIFY(write(w, 0, "fQty", qty));
    if (!w->orderBased()) QVERIFY(write(w, 0, "fUnitPrice", price));
}

}  // namespace

class TestPurchaseReceipts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void purchaseRoad();
    void orderChecks();
    void saveChecks_data();
    void saveChecks();
    void windows_data();
    void windows();
    void printedForm();
    void confirmedFromTwoConnectionsPostsOnce();
    void refusedByTheDatabase_data();
    void refusedByTheDatabase();
};

// Each step through the windows, then what stock, the order lines and the payable show;
// a refused step names its refusal and leaves everything as it was.
void TestPurchaseReceipts::purchaseRoad() {
    Book b;
    msg::Script script;
    script.answer(msg::Answer::Ok);
    // All three windows stay open through every step, so later steps can un-confirm or counteract
    // the bills the earlier steps made in the same windows.
    Window<TfrmPOIncomingOrder> receipt(open(PurchaseBill::POIncoming));
    Window<TfrmPOIncomingOrder> back(open(PurchaseBill::POBack));
    Window<TfrmPOIncomingOrder> direct(open(PurchaseBill::ProviderBack));
    // No stock rows, no receipts or returns, and the payable is just the opening 50.
    QCOMPARE(b.state(), QStringLiteral(" | 0/0 0/0 | 50"));

    // run returns whether every action went through. refusal is a substring expected in the last
    // message, and state is what Book::state must show afterwards, whether or not the step went
    // through.
    struct Step {
        const char* name;
        std::function<bool()> run;
        QString refusal;  // empty: the step goes through
        QString state;
    };
    // The steps build on each other and must run in this order. Un-confirming the receipt is
    // refused while 10 of its goods are returned. The last step reverses both remaining bills,
    // bringing everything back to the opening state.
    const Step steps[] = {
        {"receipt imported from the order, more than ordered of 1002",
         [&] {
             if (!receipt->acNewExecute()) return false;
             // The storage is set before the import, which fills the provider and the order lines.
             receipt->QMaster.setValue(QStringLiteral("fInDepot"), b.s1);
             if (!importFirstOrder(receipt.get())) return false;
             if (receipt->QMaster.value(QStringLiteral("fProvideID")).toInt() != b.provider) return false;
             // the order's products, quantities and prices; the received quantity left to the user
             if (lines(receipt.get()) != QStringLiteral("1001:100/@12.5 1002:40/@3")) return false;
             // 50 of 1002 is more than the 40 ordered, and that is accepted. The payable becomes
             // 50 + 750 + 150 = 950.
             return write(receipt.get(), 0, "fQty", 60) && write(receipt.get(), 1, "fQty", 50) &&
                    receipt->acSaveExecute() && receipt->acConfirmExecute();
         },
         {}, QStringLiteral("60/50 | 60/0 50/0 | 950")},
        {"return of 10 against the order, settled against the account",
         [&] {
             if (!back->acNewExecute()) return false;
             // A new return starts with pay type "0", settled against the account, so the payable
             // drops by 10 × 12.5 to 825.
             if (back->QMaster.value(QStringLiteral("fPayType")).toString() != QStringLiteral("0")) return false;
             back->QMaster.setValue(QStringLiteral("fPOID"), b.order);
             back->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
             if (!back->acAddLineExecute() || !write(back.get(), 0, "fResID", b.d.product1)) return false;
             // more than the storage holds: warned, kept
             script.clear();
             // 70 is more than the 60 on hand: the window warns with the quantity on hand but
             // keeps the value, and the real limit is enforced when the return is confirmed.
             if (!write(back.get(), 0, "fQty", 70) ||
                 script.last() != QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：60") ||
                 back->QDetail.value(QStringLiteral("fQty")).toDouble() != 70)
                 return false;
             return write(back.get(), 0, "fQty", 10) && back->acSaveExecute() && back->acConfirmExecute();
         },
         {}, QStringLiteral("50/50 | 60/10 50/0 | 825")},
        {"direct return of 5 of 1002 paid in cash: the payable stays",
         [&] {
             // Pay type "1" is cash, so the payable stays at 825; 1002 falls from 50 to 45, and
             // the order lines do not move because a direct bill has no order.
             enter(direct.get(), b, b.d.product2, 5, 3);
             direct->QMaster.setValue(QStringLiteral("fPayType"), QStringLiteral("1"));
             return direct->acSaveExecute() && direct->acConfirmExecute();
         },
         {}, QStringLiteral("50/45 | 60/10 50/0 | 825")},
        {"un-confirming the receipt whose goods were returned",
         [&] { return receipt->acConfirmExecute(); },
         QStringLiteral("已退货 10，入仓数量不能少于退货数量"), QStringLiteral("50/45 | 60/10 50/0 | 825")},
        {"returning more than was received",
         [&] {
             // A new order-based return of 51 of 1001, while 60 received less 10 returned leaves
             // 50, so confirming it is refused. The price argument goes unused for order-based
             // bills.
             enter(back.get(), b, b.d.product1, 51, 0);
             return back->acSaveExecute() && back->acConfirmExecute();
         },
         QStringLiteral("剩余的数量 50"), QStringLiteral("50/45 | 60/10 50/0 | 825")},
        {"the return against the order counteracted",
         [&] {
             // Row 0 is taken to be the return confirmed in the second step, and the flag check
             // guards that; counteracting it gives back 10 of 1001, clears the returned quantity
             // and restores the payable to 950.
             back->QMaster.moveTo(0);
             return back->QMaster.value(QStringLiteral("fSubmitFlag")).toInt() == 1 && back->acCounteractExecute();
         },
         {}, QStringLiteral("60/45 | 60/0 50/0 | 950")},
        {"the direct return un-confirmed, then the receipt",
         [&] { return direct->acConfirmExecute() && receipt->acConfirmExecute(); },
         {}, QStringLiteral("0/0 | 0/0 0/0 | 50")},
    };
    // The state is compared after every step, refused or not, so a refused step must leave stock,
    // the order lines and the payable untouched.
    for (const Step& s : steps) {
        script.clear();
        const bool ok = s.run();
        if (s.refusal.isEmpty())
            QVERIFY2(ok, qPrintable(QString::fromUtf8(s.name) + QStringLiteral(": ") + script.last()));
        else
            QVERIFY2(!ok && script.last().contains(s.refusal),
                     qPrintable(QString::fromUtf8(s.name) + QStringLiteral(": ") + script.last()));
        QCOMPARE(b.state(), s.state);
    }
    // the provider's ledger: the receipt, the return, the cash return (in and out on one
    // row), the counteraction, the cash return's reversal and the receipt's
    QCOMPARE(test::countOf(b.c(), "select count(*) from tProviderAccountIO"), 6);
}

void TestPurchaseReceipts::orderChecks() {
    Book b;
    // A second confirmed order with the same lines, to switch to.
    const int other = b.makeOrder();
    msg::Script script;
    for (PurchaseBill kind : {PurchaseBill::POIncoming, PurchaseBill::POBack}) {
        Window<TfrmPOIncomingOrder> w(open(kind));
        QVERIFY(w->acNewExecute());
        w->QMaster.setValue(QStringLiteral("fPOID"), b.order);
        // Choosing the order fills in the provider's name.
        QCOMPARE(w->QMaster.value(QStringLiteral("sProviderName")).toString(), QStringLiteral("宏达纺织"));
        w->QMaster.setValue(w->goodsDecl().storageField, b.s1);
        QVERIFY(w->acAddLineExecute());
        script.clear();
        // Product3 is not on the order: the cell refuses it and a message says so.
        QVERIFY(!write(w.get(), 0, "fResID", b.d.product3));
        QCOMPARE(script.last(), QStringLiteral("采购订单中无此产品！"));
        QVERIFY(write(w.get(), 0, "fResID", b.d.product2));
        // The line takes the ordered 40 and the price 3 from the order, and the received quantity
        // is left empty.
        QCOMPARE(lines(w.get()), QStringLiteral("1002:40/@3"));
        // another order while the bill has lines: refused, the order stays
        QString refusal;
        // Changing the order while the bill has lines throws DataError, with a wording that
        // depends on the kind of bill.
        try {
            w->QMaster.setValue(QStringLiteral("fPOID"), other);
        } catch (const data::DataError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, kind == PurchaseBill::POIncoming ? QStringLiteral("入仓单明细有资料，编号不能修改！")
                                                                : QStringLiteral("仓库明细有资料，编号不能修改！"));
        QCOMPARE(w->QMaster.value(QStringLiteral("fPOID")).toInt(), b.order);
        // without lines the other order is taken
        QVERIFY(w->acDelLineExecute());
        w->QMaster.setValue(QStringLiteral("fPOID"), other);
        QCOMPARE(w->QMaster.value(QStringLiteral("fPOID")).toInt(), other);
        // Cancel discards the unsaved bill before the next kind is tried.
        QVERIFY(w->acCancelExecute());
    }
}

void TestPurchaseReceipts::saveChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("partner");
    QTest::addColumn<bool>("storage");
    // partner means the order for order-based bills and the provider for the others; storage means
    // the bill's storage field is set.
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::newRow("receipt without order") << int(PurchaseBill::POIncoming) << false << true << "请指定采购订单！";
    QTest::newRow("receipt without storage") << int(PurchaseBill::POIncoming) << true << false << "仓库名称不能为空";
    QTest::newRow("return without storage") << int(PurchaseBill::POBack) << true << false << "仓库名称不能为空!";
    QTest::newRow("direct receipt without provider")
        << int(PurchaseBill::ProviderIncoming) << false << true << "供应商名称不能为空";
    QTest::newRow("direct return without provider")
        << int(PurchaseBill::ProviderBack) << false << true << "供应商名称不能为空!";
    // Every row clears the date, and this row shows that a missing date alone does not stop a
    // save.
    QTest::newRow("direct return without date") << int(PurchaseBill::ProviderBack) << true << true << "";
}

void TestPurchaseReceipts::saveChecks() {
    QFETCH(int, kind);
    QFETCH(bool, partner);
    QFETCH(bool, storage);
    QFETCH(QString, message);
    Book b;
    msg::Script script;
    Window<TfrmPOIncomingOrder> w(open(PurchaseBill(kind)));
    QVERIFY(w->acNewExecute());
    if (partner) {
        if (w->orderBased()) w->QMaster.setValue(QStringLiteral("fPOID"), b.order);
        else w->QMaster.setValue(QStringLiteral("fProvideID"), b.provider);
    }
    if (storage) w->QMaster.setValue(w->goodsDecl().storageField, b.s1);
    // Cleared in every row, so a refusal can only come from the partner or the storage check.
    w->QMaster.setValue(QStringLiteral("fDate"), QVariant());
    if (message.isEmpty()) {
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        return;
    }
    // A refused save keeps the window editing, and neither the receipt nor the return table gains
    // a row.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), message);
    QVERIFY(w->isEditing());
    QCOMPARE(test::countOf(b.c(), "select (select count(*) from tPOIncoming) + (select count(*) from tPOBack)"), 0);
}

void TestPurchaseReceipts::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("order");
    // query rows open only confirmed bills and entry rows only unconfirmed ones; order tells
    // whether the window is order-based.
    QTest::newRow("receipt") << "stPOIncoming" << "采购入仓单" << false << true;
    QTest::newRow("return") << "stPOReturn" << "采购退货单" << false << true;
    QTest::newRow("direct receipt") << "stProviderIncoming" << "供应商直接入仓单" << false << false;
    QTest::newRow("direct return") << "stProviderBack" << "供应商直接退货单" << false << false;
    QTest::newRow("receipt query") << "reIncomeOrder" << "采购入仓单查询" << true << true;
    QTest::newRow("return query") << "rePurchaseReturnOrder" << "采购退货单查询" << true << true;
    QTest::newRow("direct receipt query") << "reProviderIncoming" << "供应商直接入仓单查询" << true << false;
    QTest::newRow("direct return query") << "reProviderBack" << "供应商直接退货单查询" << true << false;
}

// Each page function opens its window with its commands and only its own kind of bill.
void TestPurchaseReceipts::windows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(bool, query);
    QFETCH(bool, order);
    Book b;
    Connection& c = b.c();
    // Action names with Income or Incoming open receipts; the rest open returns.
    const bool in = action.contains(QLatin1String("Income")) || action.contains(QLatin1String("Incoming"));
    // one bill of each kind, confirmed and not (nothing on them, so nothing moves)
    for (int submitted = 0; submitted <= 1; ++submitted)
        for (int direct = 0; direct <= 1; ++direct) {
            // The same type argument goes to both numbering calls.
            const int type = in ? 5 : 6;
            const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
            c.exec(QStringLiteral("insert into %1 (fID, fNO, fPOID, fProvideID, %2, %3, fMaker) "
                                  "values (:id, (select outnumber from pGetOutNumber(:t)), :o, :p, :s, :k, 'x')")
                       .arg(in ? "tPOIncoming" : "tPOBack", in ? "fInDepot" : "fOutDepot", in ? "fInType" : "fOutType"),
                   {{"id", id}, {"t", type}, {"o", direct ? QVariant(QMetaType(QMetaType::Int)) : QVariant(b.order)},
                    {"p", b.provider}, {"s", b.s1}, {"k", direct ? "1" : "0"}});
            if (submitted)
                c.exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id")
                           .arg(in ? "tPOIncoming" : "tPOBack"),
                       {{"id", id}});
        }
    // the order-based query windows still name the order once it is finished
    c.exec("update tPurchaseOrder set fFinishFlag = 1, fFinishUser = 'x' where fID = :o", {{"o", b.order}});
    msg::Script script;
    QWidget page;
    // The page function creates the window itself, so it is reached through the returned pointer
    // and cast back.
    QPointer<QWidget> opened = client::openPageFunction(&page, kPurchasing, action);
    auto* w = qobject_cast<TfrmPOIncomingOrder*>(opened.data());
    QVERIFY(w);
    // Opening must show no message box.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->orderBased(), order);
    // Exactly one of the four bills matches the window's kind and confirmation state.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), query ? 1 : 0);
    // Queries hide New, only order-based entry windows show Import, and Confirm always shows. The
    // counteract action is captioned differently only in the return query.
    QCOMPARE(w->acNew->isVisible(), !query);
    QCOMPARE(w->acImport->isVisible(), order && !query);
    QVERIFY(w->acConfirm->isVisible());
    QCOMPARE(w->acCounteract->text(), query && action == QLatin1String("rePurchaseReturnOrder")
                                          ? QStringLiteral("作废") : QStringLiteral("冲销"));
    // The order number still shows after the order is finished.
    if (query && order) QCOMPARE(w->QMaster.value(QStringLiteral("sPONO")).toString(), b.orderNo());
    // The window is not held by Window here, so it is deleted explicitly.
    delete w;
}

void TestPurchaseReceipts::printedForm() {
    Book b;
    msg::Script script;
    Window<TfrmPOIncomingOrder> w(open(PurchaseBill::POIncoming));
    // 60 of 1001 at the order's 12.5, which gives the printed total of 750.00.
    enter(w.get(), b, b.d.product1, 60, 0);
    w->QMaster.setValue(QStringLiteral("fConsignee"), QStringLiteral("王仓管"));
    w->QMaster.setValue(QStringLiteral("fHandWorkNO"), QStringLiteral("SH-0815"));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // fNO is trimmed to match the number as it appears in the extracted text.
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // the window and the form are kept as pictures under the build's screenshots
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w->resize(960, 620);
    w->show();
    // Waiting until the window is exposed keeps the grabbed picture from being blank.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->grab().save(dir + QStringLiteral("/receipt-window.png")));
    const QString pdf = dir + QStringLiteral("/receipt.pdf");
    // The rendered reports are written to a PDF, and the text taken back out of it is searched for
    // each expected piece.
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    for (const QString& s : {QStringLiteral("采购入仓单"), no, QStringLiteral("手工单号：SH-0815"),
                             QStringLiteral("采购订单号：") + b.orderNo(), QStringLiteral("供应商名称：P001"),
                             QStringLiteral("宏达纺织"), QStringLiteral("收货仓库：原料仓"), QStringLiteral("订货数量"),
                             QStringLiteral("100.00"), QStringLiteral("60.00"), QStringLiteral("12.50"),
                             QStringLiteral("合计：750.00"), QStringLiteral("入货人：王仓管")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// Two clerks confirm the same receipt at once: the second waits for the first and is
// refused, and stock, the order line and the payable move once.
void TestPurchaseReceipts::confirmedFromTwoConnectionsPostsOnce() {
    Book b;
    Connection& c = b.c();
    // The bill is written straight through the view with one line of 4 at 12.5, so confirming it
    // once raises the payable from 50 to 100.
    const int id = c.scalar("select innumber from pGetInNumber(5)").toInt();
    c.exec("insert into vPOIncoming (fID, fNO, fPOID, fInDepot, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(5)), :o, :s, 'x')",
           {{"id", id}, {"o", b.order}, {"s", b.s1}});
    c.exec("insert into tPOIncomingSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 4, 12.5)",
           {{"id", id}, {"p", b.d.product1}});
    const QString confirm = QStringLiteral(
        "update tPOIncoming set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核' where fID = :id");
    // Each extra connection uses the same parameters and database, so it sees the bill but runs in
    // its own session.
    auto connect = [&](Connection& other) {
        other.setParams(c.params());
        other.setDatabase(c.database());
        other.open();
    };
    Connection first;
    connect(first);
    // The first connection confirms inside an open transaction and keeps the row locked until its
    // commit.
    first.begin();
    first.exec(confirm, {{"id", id}});
    QString secondError;
    // The same update, from a separate thread and connection, blocks on that row lock.
    std::thread second([&] {
        Connection other;
        connect(other);
        secondError = test::errorOf([&] { other.exec(confirm, {{"id", id}}); });
    });
    // Polls for up to 500 × 10 ms for a session waiting on a lock, so the commit normally happens
    // while the second update is waiting; if none shows up, the test goes on anyway.
    for (int i = 0; i < 500 && c.scalar("select count(*) from pg_stat_activity where datname = current_database() "
                                        "and wait_event_type = 'Lock'")
                                       .toInt() == 0;
         ++i)
        QThread::msleep(10);
    first.commit();
    second.join();
    // Once released, the second update either fails because the bill is already confirmed or goes
    // through with no effect; either is accepted.
    QVERIFY2(secondError.isEmpty() || secondError.contains(QStringLiteral("已审核")), qPrintable(secondError));
    // Stock, the received quantity and the payable moved once: 4, 4/0 and 100, with one ledger
    // row.
    QCOMPARE(b.state(), QStringLiteral("4 | 4/0 0/0 | 100"));
    QCOMPARE(test::countOf(c, "select count(*) from tProviderAccountIO"), 1);
}

void TestPurchaseReceipts::refusedByTheDatabase_data() {
    // Before each: receipt R of 1001 × 6 against the order, confirmed.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    // Each row is SQL run straight on the connection, with its placeholders bound by name; message
    // is a substring expected in the error.
    QTest::newRow("product not on the order")
        << "insert into tPOIncomingSub (fID, fResID, fQty) values (:r, :p3, 1)" << "采购订单中无此产品！";
    QTest::newRow("another order under lines")
        << "update tPOIncoming set fPOID = :o2, fSubmitFlag = 0 where fID = :r" << "入仓单明细有资料，编号不能修改！";
    QTest::newRow("a direct receipt naming an order")
        << "insert into tPOIncoming (fID, fNO, fPOID, fProvideID, fInDepot, fInType) values (-1, 'X', :o, :pv, :s, '1')"
        << "供应商直接入仓或退货的单据不能指定采购订单！";
    // Two statements: the second order is un-confirmed, then a receipt against it is inserted.
    QTest::newRow("a receipt against an order not confirmed")
        << "update tPurchaseOrder set fSubmitFlag = 0 where fID = :o2; "
           "insert into tPOIncoming (fID, fNO, fPOID, fInDepot) values (-1, 'X', :o2, :s)"
        << "未审核、已作废或已结单";
    // PostgreSQL's own conversion refuses 'abc', so only the word numeric is expected.
    QTest::newRow("a price that is no number")
        << "insert into tPOIncomingSub (fID, fResID, fQty, fUnitPrice) values (:r, :p1, 1, 'abc')" << "numeric";
    // A confirmed direct return of 2 of 1001 takes stock from S1, after which un-confirming R is
    // refused.
    QTest::newRow("un-confirming a receipt whose goods went out")
        << "insert into tPOBack (fID, fNO, fProvideID, fOutDepot, fOutType) values (-1, 'X', :pv, :s, '1'); "
           "insert into tPOBackSub (fID, fResID, fQty, fUnitPrice) values (-1, :p1, 2, 1); "
           "update tPOBack set fSubmitFlag = 1, fSubmitUser = 'x' where fID = -1; "
           "update tPOIncoming set fSubmitFlag = 0 where fID = :r"
        << "的库存已经发出，不能弃审！";
}

// The guards hold for any client: each refusal leaves stock, the order and the payable.
void TestPurchaseReceipts::refusedByTheDatabase() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    Book b;
    Connection& c = b.c();
    const int other = b.makeOrder();
    const int r = c.scalar("select innumber from pGetInNumber(5)").toInt();
    c.exec("insert into vPOIncoming (fID, fNO, fPOID, fInDepot, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(5)), :o, :s, 'x')",
           {{"id", r}, {"o", b.order}, {"s", b.s1}});
    c.exec("insert into tPOIncomingSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 6, 12.5)",
           {{"id", r}, {"p", b.d.product1}});
    // R is confirmed: 6 on hand, 6 received, and a payable of 50 + 6 × 12.5 = 125.
    c.exec("update tPOIncoming set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", r}});
    const QString before = b.state();
    QCOMPARE(before, QStringLiteral("6 | 6/0 0/0 | 125"));
    // One map holds every name used by any row; each statement gets only the ones it names.
    const QVariantMap params{{"r", r}, {"o", b.order}, {"o2", other}, {"s", b.s1}, {"pv", b.provider},
                             {"p1", b.d.product1}, {"p3", b.d.product3}};
    // errorOf gives the error text, and an empty text when nothing failed.
    const QString error = test::errorOf([&] {
        // All of a row's statements run in one transaction, so earlier statements of a failing row
        // are undone too.
        c.begin();
        for (const QString& statement : Connection::splitStatements(sql)) {
            QVariantMap used;
            for (const QString& name : Connection::placeholderNames(statement)) used[name] = params.value(name);
            c.exec(statement, used);
        }
        c.commit();
    });
    // Rolled back when the failure left the transaction open, so state() reads the database
    // outside it.
    if (c.inTransaction()) c.rollback();
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(b.state(), before);
}

// A full application object is needed because these tests create and show widgets.
QTEST_MAIN(TestPurchaseReceipts)
#include "tst_purchase_receipts.moc"
