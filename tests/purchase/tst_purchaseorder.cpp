// Purchase orders: the road of an order through its five windows (new, save, confirm,
// un-confirm, void, finish), the save checks, what the database refuses whatever window
// asks (rights of the state actions, confirmed lines, final states), the windows of the
// page functions and the printed order.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/purchasing/tfrmpurchaseorder.h"
#include "client/session/session.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "report/report.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using client::BillVariant;
using client::TfrmPurchaseOrder;
using test::BillData;
using test::errorOf;
using test::Window;

namespace {

// Passed both as the module of every window opened here and as the module of most clerk rights
// rows, so a window and a granted page function agree on the module.
constexpr int kPurchasing = 3;  // the purchasing module

// Per-test fixture: seeds the shared bill data, then adds one provider type, a first provider with
// address, phone and contact and a second provider with only code and name, a department and one
// employee; each test builds its own Book before touching the database.
struct Book {
    test::ClientSession cs;
    BillData d;
    int provider = 0, provider2 = 0;
    Book() {
        d = BillData::seed(c());
        // The type id is bound as :t into both provider inserts.
        const int type = c().scalar("insert into tPType (fCode, fName) values ('01', '面料') returning fID").toInt();
        provider = c().scalar("insert into tProvider (fCode, fName, fTypeID, fAddress, fTel, fRelation) "
                              "values ('P001', '宏达纺织', :t, '绍兴市柯桥区1号', '0575-8888', '陈经理') returning fID",
                              {{"t", type}})
                       .toInt();
        provider2 = c().scalar("insert into tProvider (fCode, fName, fTypeID) values ('P002', '丰华辅料', :t) "
                               "returning fID",
                               {{"t", type}})
                        .toInt();
        const int dept = c().scalar("insert into tDepartment (fCode, fName) values ('03', '采购部') returning fID").toInt();
        // The employee's type is picked by a subselect on tEType, so the seeded data must hold a
        // row with that flag or the insert fails.
        c().exec("insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) "
                 "values ('B01', '刘采购', :d, (select fID from tEType where fFlag = 2), '女')",
                 {{"d", dept}});
    }
    // Every fixture statement, order and flag read runs over this one account connection of the
    // session.
    Connection& c() { return cs.account(); }

    // An order of provider with lines 100 × 12.50 and 40 × 3.00, confirmed when asked.
    int order(bool confirmed, const QString& maker = QStringLiteral("制单人")) {
        // The id and the order number come from two separate numbering calls with the same
        // argument; the id is read first so the lines can be inserted under it.
        const int id = c().scalar("select innumber from pGetInNumber(4)").toInt();
        c().exec("insert into tPurchaseOrder (fID, fNO, fProvideID, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(4)), :p, :m)",
                 {{"id", id}, {"p", provider}, {"m", maker}});
        // Lines are priced so that a printed order totals 100 × 12.5 + 40 × 3 = 1250 + 120 = 1370.
        c().exec("insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :a, 100, 12.5), "
                 "(:id, :b, 40, 3)",
                 {{"id", id}, {"a", d.product1}, {"b", d.product2}});
        // Confirming sets submit flag, date and user together; unconfirmed orders keep all three
        // flags at 0.
        if (confirmed)
            c().exec("update tPurchaseOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' "
                     "where fID = :id",
                     {{"id", id}});
        return id;
    }
    // "submit/cancel/finish" flags of order `id`.
    QString flags(int id) {
        // Flags are joined as submit/cancel/finish, e.g. "1/0/0" for confirmed and neither voided
        // nor finished; tests compare this string to literals and databaseRefuses splits its own
        // state string the same way.
        return c().scalar("select fSubmitFlag || '/' || fCancelFlag || '/' || fFinishFlag from tPurchaseOrder "
                          "where fID = :id",
                          {{"id", id}})
            .toString();
    }
};

// Maps a window variant to the page-function action name, with Entry keeping the default; the
// window has no parent, so each test wraps it in Window to own it.
TfrmPurchaseOrder* open(BillVariant variant = BillVariant::Entry) {
    const char* action = "stPurchaseOrder";
    switch (variant) {
        case BillVariant::Entry: break;
        case BillVariant::Review: action = "stSubmit"; break;
        // The action name is spelled as the page function is registered and must match the rows in
        // stateActionsNeedTheirRight and pageFunctions.
        case BillVariant::Cancel: action = "stCanel"; break;
        case BillVariant::Finish: action = "stFinish"; break;
        case BillVariant::Query: action = "rePurchaseOrder"; break;
    }
    return new TfrmPurchaseOrder(nullptr, QString::fromLatin1(action), kPurchasing, variant);
}

// Writes through the grid's model at the column found by field name in the detail set, and returns
// the model's answer so callers can QVERIFY each write.
bool writeLine(TfrmPurchaseOrder* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

}  // namespace

// Qt Test runs each private slot as a test; each _data slot fills the rows that the slot of the
// same name reads with QFETCH.
class TestPurchaseOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void orderRoad();
    void finishWindowVoidsAndFinishes_data();
    void finishWindowVoidsAndFinishes();
    void saveChecks_data();
    void saveChecks();
    void databaseRefuses_data();
    void databaseRefuses();
    void stateActionsNeedTheirRight_data();
    void stateActionsNeedTheirRight();
    void search_data();
    void search();
    void pageFunctions();
    void printed();

private:
    // Read by the provider picker installed in initTestCase; a test sets it before triggering the
    // lookup to choose which provider comes back.
    int pickedProvider_ = 0;
};

void TestPurchaseOrder::initTestCase() {
    // The picker ignores its widget and returns whatever pickedProvider_ holds at call time, so a
    // double-click on the provider combo picks a provider without opening a dialog.
    client::installPicker(client::Picker::Provider, [this](QWidget*) { return pickedProvider_; });
    // Set once for the whole run; printed() expects this name in the PDF header.
    report::setCompanyName(QStringLiteral("锦绣服装有限公司"));
}

// ----------------------------------------------------------------------------------------

void TestPurchaseOrder::orderRoad() {
    Book b;
    Connection& c = b.c();
    // Collects the messages the windows show; tests read the prompt or refusal back with last()
    // and dump texts() on failure.
    msg::Script script;

    Window<TfrmPurchaseOrder> w(open());
    w->show();
    QVERIFY(w->acNewExecute());
    pickedProvider_ = b.provider;
    // The double-click goes through the installed picker; the three checks below show name,
    // contact and address are copied from the provider row into the header.
    w->providerCombo->doubleClicked();
    QCOMPARE(w->QMaster.value(QStringLiteral("sProviderName")).toString(), QStringLiteral("宏达纺织"));
    QCOMPARE(w->QMaster.value(QStringLiteral("sRelation")).toString(), QStringLiteral("陈经理"));
    QCOMPARE(w->QMaster.value(QStringLiteral("sAddress")).toString(), QStringLiteral("绍兴市柯桥区1号"));
    w->QMaster.setValue(QStringLiteral("fBuyer"), QStringLiteral("刘采购"));
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.get(), 0, "fResID", b.d.product1));
    QVERIFY(writeLine(w.get(), 0, "fQty", 200));
    QVERIFY(writeLine(w.get(), 0, "fUnitPrice", 11.5));
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.get(), 1, "fResID", b.d.product3));
    QVERIFY(writeLine(w.get(), 1, "fQty", 50));
    // Only the first line is priced: 200 × 11.5 = 2300, and the unpriced second line adds nothing,
    // giving "2300.00".
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("rSumPrice")), QStringLiteral("2300.00"));

    // saved without a delivery date: numbered, header and lines together
    QVERIFY2(w->acSaveExecute(), qPrintable(script.texts().join(u'|')));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QVERIFY2(no.startsWith(QStringLiteral("CD")), qPrintable(no));
    QCOMPARE(test::countOf(c, "select count(*) from tPurchaseOrderSub where fID = :id", id), 2);
    // A null fShipDate shows that saving without a delivery date is accepted; fMaker is filled
    // from the logged-in user, not from the window.
    QCOMPARE(test::countOf(c, "select count(*) from tPurchaseOrder where fShipDate is null and fBuyer = '刘采购' "
                              "and fMaker = '系统管理员' and fID = :id", id),
             1);
    // The void action is labelled but disabled while the order is unconfirmed, matching the
    // database refusal of voiding an unconfirmed order.
    QCOMPARE(w->acCounteract->text(), QStringLiteral("作废"));
    QVERIFY(!w->acCounteract->isEnabled());

    // confirmed, un-confirmed, confirmed again
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(script.last(), QStringLiteral("你确定要审核当前单据吗?"));
    QCOMPARE(b.flags(id), QStringLiteral("1/0/0"));
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY(!w->acModify->isEnabled() && !w->acDelete->isEnabled());
    QVERIFY(w->acConfirmExecute());
    QCOMPARE(b.flags(id), QStringLiteral("0/0/0"));
    QVERIFY(w->acModify->isEnabled());
    // Confirmed again because only a confirmed order can be voided in the next window.
    QVERIFY(w->acConfirmExecute());

    // voided in the void window: the received quantities beside the ordered ones
    Window<TfrmPurchaseOrder> v(open(BillVariant::Cancel));
    QVERIFY(v->QMaster.locate(QStringLiteral("fID"), {id}));
    QCOMPARE(v->windowTitle(), QStringLiteral("采购订单作废"));
    QVERIFY(!v->acConfirm->isVisible() && !v->acNew->isVisible() && !v->acImport->isVisible());
    QVERIFY(v->wwDGDetail->columnOf(QStringLiteral("fIncomingQty")) >= 0);
    QVERIFY(v->wwDGDetail->columnOf(QStringLiteral("fBackQty")) >= 0);
    QVERIFY(v->acCounteractExecute());
    QCOMPARE(script.last(), QStringLiteral("你确定要作废当前单据吗?"));
    // Voiding records the user and today's date along with the flag.
    QCOMPARE(test::countOf(c, "select count(*) from tPurchaseOrder where fCancelFlag = 1 and fCancelUser = '系统管理员' "
                              "and fCancelDate = current_date and fID = :id", id),
             1);
    // isVisibleTo is used because this window is never shown.
    QVERIFY(v->lblCancel->isVisibleTo(v.get()));
    QCOMPARE(v->lblCancel->text(), QStringLiteral("*已作废*"));
    QVERIFY(!v->acCounteract->isEnabled());

    // the query window shows it, with nothing left to do
    Window<TfrmPurchaseOrder> q(open(BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!q->acConfirm->isEnabled() && !q->acCounteract->isEnabled());
    // No window left a transaction open on the account connection after all the state changes.
    QVERIFY(!c.inTransaction());
}

void TestPurchaseOrder::finishWindowVoidsAndFinishes_data() {
    QTest::addColumn<bool>("finish");
    QTest::newRow("结单") << true;
    QTest::newRow("作废") << false;
}

// The finish window offers both: either ends the order, after which neither is offered.
void TestPurchaseOrder::finishWindowVoidsAndFinishes() {
    // True runs finish, false runs void; both rows start from a confirmed order.
    QFETCH(bool, finish);
    Book b;
    const int id = b.order(true);
    msg::Script script;
    Window<TfrmPurchaseOrder> f(open(BillVariant::Finish));
    QCOMPARE(f->windowTitle(), QStringLiteral("采购订单结单"));
    QVERIFY(f->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(f->acFinish->isVisible() && f->acCounteract->isVisible() && !f->acConfirm->isVisible());
    QCOMPARE(f->acCounteract->text(), QStringLiteral("作废"));
    // The finish window hides the sum footer and the unit price column but shows received
    // quantities.
    QVERIFY(!f->dxDGSumFooter->isVisibleTo(f.get()));
    QVERIFY(f->wwDGDetail->columnOf(QStringLiteral("fUnitPrice")) < 0);
    QVERIFY(f->wwDGDetail->columnOf(QStringLiteral("fIncomingQty")) >= 0);
    QVERIFY(f->acFinish->isEnabled() && f->acCounteract->isEnabled());
    QVERIFY(finish ? f->acFinishExecute() : f->acCounteractExecute());
    // Finish gives "1/0/1" and void gives "1/1/0"; the confirm flag stays 1 either way.
    QCOMPARE(b.flags(id), finish ? QStringLiteral("1/0/1") : QStringLiteral("1/1/0"));
    QCOMPARE(f->lblFinish->isVisibleTo(f.get()), finish);
    // Once either action has run, both are disabled.
    QVERIFY(!f->acFinish->isEnabled() && !f->acCounteract->isEnabled());
}

// ----------------------------------------------------------------------------------------

void TestPurchaseOrder::saveChecks_data() {
    QTest::addColumn<bool>("provider");
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no provider") << false << true << "供应商名称不能为空";
    QTest::newRow("no date") << true << false << "制单日期不能为空";
    // When both are missing the provider check comes first, so only its refusal is shown.
    QTest::newRow("neither: the provider first") << false << false << "供应商名称不能为空";
}

// A refused save writes nothing and leaves the order being made.
void TestPurchaseOrder::saveChecks() {
    QFETCH(bool, provider);
    QFETCH(bool, date);
    QFETCH(QString, refusal);
    Book b;
    msg::Script script;
    Window<TfrmPurchaseOrder> w(open());
    QVERIFY(w->acNewExecute());
    // The provider is set by id directly, skipping the picker.
    if (provider) w->QMaster.setValue(QStringLiteral("fProvideID"), b.provider);
    if (!date) w->QMaster.setValue(QStringLiteral("fDate"), QVariant());
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), refusal);
    // The window is still making a new bill and the table holds no order, so a refused save
    // neither leaves edit mode nor writes a partial header.
    QVERIFY(w->isNewBill());
    QCOMPARE(test::countOf(b.c(), "select count(*) from tPurchaseOrder"), 0);
}

// ----------------------------------------------------------------------------------------

void TestPurchaseOrder::databaseRefuses_data() {
    QTest::addColumn<QString>("state");  // the order's flags before
    QTest::addColumn<QString>("sql");    // :id is the order
    // Compared with contains, so a fragment of the database message is enough.
    QTest::addColumn<QString>("refused");  // a part of the refusal; empty: allowed
    const QString lines = QStringLiteral("update tPurchaseOrderSub set fQty = 1 where fID = :id");
    const QString received = QStringLiteral("update tPurchaseOrderSub set fIncomingQty = 30, fBackQty = 2 where fID = :id");
    QTest::newRow("lines of an unconfirmed order") << "0/0/0" << lines << "";
    QTest::newRow("lines of a confirmed order") << "1/0/0" << lines << "已审核";
    // Received and returned quantities stay writable on a confirmed order while its ordered
    // quantity is refused, so receiving can go on after confirming.
    QTest::newRow("received quantities of a confirmed order") << "1/0/0" << received << "";
    QTest::newRow("deleting a confirmed order") << "1/0/0" << "delete from tPurchaseOrder where fID = :id" << "已审核";
    QTest::newRow("voiding an unconfirmed order")
        << "0/0/0" << "update tPurchaseOrder set fCancelFlag = 1 where fID = :id" << "未审核";
    QTest::newRow("un-confirming a voided order")
        << "1/1/0" << "update tPurchaseOrder set fSubmitFlag = 0 where fID = :id" << "作废";
    QTest::newRow("un-voiding") << "1/1/0" << "update tPurchaseOrder set fCancelFlag = 0 where fID = :id" << "作废";
    QTest::newRow("un-finishing") << "1/0/1" << "update tPurchaseOrder set fFinishFlag = 0 where fID = :id" << "结单";
    // The working check passes silently for a confirmed, open order and raises for any other
    // state.
    QTest::newRow("a working order") << "1/0/0" << "select fn_purchaseorder_check_working(:id)" << "";
    QTest::newRow("a voided order is not working")
        << "1/1/0" << "select fn_purchaseorder_check_working(:id)" << "未审核、已作废或已结单";
    QTest::newRow("an unconfirmed order is not working")
        << "0/0/0" << "select fn_purchaseorder_check_working(:id)" << "未审核、已作废或已结单";
}

// The guards hold against any writer, not only the windows.
void TestPurchaseOrder::databaseRefuses() {
    QFETCH(QString, state);
    QFETCH(QString, sql);
    QFETCH(QString, refused);
    Book b;
    Connection& c = b.c();
    const QStringList f = state.split(u'/');
    // The fixture confirms when the first flag is "1"; the void and finish flags are then set
    // directly, which works because every state here with such a flag is also confirmed.
    const int id = b.order(f[0] == "1");
    if (f[1] == "1") c.exec("update tPurchaseOrder set fCancelFlag = 1 where fID = :id", {{"id", id}});
    if (f[2] == "1") c.exec("update tPurchaseOrder set fFinishFlag = 1 where fID = :id", {{"id", id}});
    // errorOf runs the statement and returns the error text, empty when it succeeds.
    const QString error = errorOf([&] { c.exec(sql, {{"id", id}}); });
    if (refused.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        QVERIFY2(error.contains(refused), qPrintable(error));
        // On a refusal nothing changed: the flags equal the starting state and the line with
        // quantity 100 is still there.
        QCOMPARE(b.flags(id), state);
        QCOMPARE(test::countOf(c, "select count(*) from tPurchaseOrderSub where fQty = 100 and fID = :id", id), 1);
    }
    // vPOWorking lists the order only in state "1/0/0"; the expectation uses the starting state,
    // which every allowed statement here leaves unchanged.
    QCOMPARE(test::countOf(c, "select count(*) from vPOWorking where fID = :id", id),
             state == "1/0/0" ? 1 : 0);
}

void TestPurchaseOrder::stateActionsNeedTheirRight_data() {
    QTest::addColumn<int>("module");
    // Together with module, one page-function row granted to the clerk, holding the
    // comma-separated rights.
    QTest::addColumn<QString>("action");  // the page function the clerk holds
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");  // empty: done
    const QString confirm = QStringLiteral("update tPurchaseOrder set fSubmitFlag = 1 where fID = :id");
    const QString cancel = QStringLiteral("update tPurchaseOrder set fCancelFlag = 1 where fID = :id");
    const QString finish = QStringLiteral("update tPurchaseOrder set fFinishFlag = 1 where fID = :id");
    QTest::newRow("confirm without the right") << kPurchasing << "stPurchaseOrder" << "fInsert,fEdit" << false
                                               << confirm << "您没有审核采购订单的权限！";
    QTest::newRow("confirm") << kPurchasing << "stPurchaseOrder" << "fConfirm" << false << confirm << "";
    QTest::newRow("confirm from the query window") << kPurchasing << "rePurchaseOrder" << "fConfirm" << false << confirm
                                                   << "";
    // A right held on the bill-query page in module 11 also grants confirming.
    QTest::newRow("confirm from the bill-query page") << 11 << "shPurchaseOrderQuery" << "fConfirm" << false << confirm
                                                      << "";
    // fConfirm on another bill's page is refused, so the right must sit on a purchase order page
    // function.
    QTest::newRow("confirm under another bill's page") << kPurchasing << "stPOIncoming" << "fConfirm" << false
                                                       << confirm << "您没有审核采购订单的权限！";
    // A clerk with only fConfirm cannot void; each state action checks its own right.
    QTest::newRow("void without the right") << kPurchasing << "stCanel" << "fConfirm" << true << cancel
                                            << "您没有作废采购订单的权限！";
    QTest::newRow("void") << kPurchasing << "stCanel" << "fCancel" << true << cancel << "";
    QTest::newRow("finish without the right") << kPurchasing << "stFinish" << "fCancel" << true << finish
                                              << "您没有结单采购订单的权限！";
    QTest::newRow("finish") << kPurchasing << "stFinish" << "fFinish" << true << finish << "";
}

// Over the login handed to clients, bound to a clerk: the database refuses a state
// action the clerk's page functions for purchase orders do not grant.
void TestPurchaseOrder::stateActionsNeedTheirRight() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, rights);
    QFETCH(bool, confirmed);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    Book b;
    const int id = b.order(confirmed);
    // Read over the account connection before the clerk login, to compare afterwards.
    const QString before = b.flags(id);
    b.cs.loginAsClerk({{module, action}}, rights);
    // A fresh connection with the client parameters on the same database, so the statement runs as
    // a client and not over the account.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // Binds the session to the clerk's user; this must succeed before the state statement so the
    // rights checks see the clerk.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // Compared exactly, unlike databaseRefuses, so the whole refusal text is fixed.
    QCOMPARE(errorOf([&] { client.exec(sql, {{"id", id}}); }), refusal);
    // A refused action leaves the flags as they were; an allowed one must change them.
    if (!refusal.isEmpty()) QCOMPARE(b.flags(id), before);
    else QVERIFY(b.flags(id) != before);
}

// ----------------------------------------------------------------------------------------

void TestPurchaseOrder::search_data() {
    QTest::addColumn<QString>("field");   // the condition filled
    // Any other value is typed into the condition's edit box.
    QTest::addColumn<QString>("typed");   // "provider2": the second provider chosen
    QTest::addColumn<QStringList>("makers");  // of the orders found
    QTest::newRow("provider") << "fProvideID" << "provider2" << QStringList{"丙"};
    QTest::newRow("maker with a quote") << "fMaker" << "O'Neil" << QStringList{"O'Neil"};
    // All three orders have numbers starting with CD, so this pattern finds every maker.
    QTest::newRow("number pattern") << "fNO" << "CD%" << QStringList{"O'Neil", "丙", "甲"};
    // Text holding quotes is matched as typed and finds no order, instead of widening the
    // condition.
    QTest::newRow("number pattern with a quote") << "fNO" << "%' or '1'='1" << QStringList{};
}

// The search dialog's conditions select what they say, whatever is typed.
void TestPurchaseOrder::search() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, makers);
    Book b;
    b.order(false, QStringLiteral("甲"));
    b.order(false, QStringLiteral("O'Neil"));
    // The third order is moved to the second provider, so the provider condition finds only it.
    const int other = b.order(false, QStringLiteral("丙"));
    b.c().exec("update tPurchaseOrder set fProvideID = :p where fID = :id", {{"p", b.provider2}, {"id", other}});
    msg::Script script;
    Window<TfrmPurchaseOrder> w(open());
    // The lookup dialog is built from the window's search declaration, with the window as parent.
    client::TfrmLookupBase dlg(w.get(), TfrmPurchaseOrder::searchDecl());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("采购订单查询"));
    const int i = dlg.indexOf(field);
    QVERIFY(i >= 0);
    if (typed == "provider2")
        dlg.combo(i)->setKey(b.provider2);
    else
        dlg.edit(i)->setText(typed);
    QVERIFY(dlg.bitbtnOkClick());
    // The window reloads its header set with the dialog's conditions.
    w->reopen(dlg.Conditions);
    // Any message shown here would mean the search failed, so none may appear.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    QStringList found;
    for (int r = 0; r < w->QMaster.recordCount(); ++r)
        found << w->QMaster.valueAt(r, w->QMaster.fieldIndex(QStringLiteral("fMaker"))).toString();
    // Both lists are sorted because the order of records is not checked.
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
}

void TestPurchaseOrder::pageFunctions() {
    Book b;
    QWidget page;
    struct Fn {
        int module;
        const char* action;
        BillVariant variant;
        const char* caption;
    };
    // Six page functions: one per window variant in purchasing, plus a query under module 11 that
    // opens the same query variant.
    const Fn fns[] = {{kPurchasing, "stPurchaseOrder", BillVariant::Entry, "采购订单"},
                      {kPurchasing, "stSubmit", BillVariant::Review, "采购订单审核"},
                      {kPurchasing, "stCanel", BillVariant::Cancel, "采购订单作废"},
                      {kPurchasing, "stFinish", BillVariant::Finish, "采购订单结单"},
                      {kPurchasing, "rePurchaseOrder", BillVariant::Query, "采购订单查询"},
                      {11, "shPurchaseOrderQuery", BillVariant::Query, "采购订单查询"}};
    for (const Fn& f : fns) {
        // Held in a QPointer; each window is deleted at the end of its pass so the next one opens
        // alone under the page.
        QPointer<QWidget> w = client::openPageFunction(&page, f.module, QString::fromLatin1(f.action));
        auto* order = qobject_cast<TfrmPurchaseOrder*>(w.data());
        QVERIFY2(order, f.action);
        QCOMPARE(order->variant(), f.variant);
        QCOMPARE(order->windowTitle(), QString::fromUtf8(f.caption));
        // Every variant labels its counteract action void, including those that hide it.
        QCOMPARE(order->acCounteract->text(), QStringLiteral("作废"));
        delete w.data();
    }
}

// The confirmed order as it is sent to the provider.
void TestPurchaseOrder::printed() {
    Book b;
    const int id = b.order(false, QStringLiteral("王制单"));
    b.c().exec("update tPurchaseOrder set fShipDate = '2026-03-15', fRemarks = '分两批交货' where fID = :id", {{"id", id}});
    // The submit flag is set directly, without a submit date, so the printed reviewer comes from
    // fSubmitUser alone.
    b.c().exec("update tPurchaseOrder set fSubmitFlag = 1, fSubmitUser = '审核人' where fID = :id", {{"id", id}});
    msg::Script script;
    Window<TfrmPurchaseOrder> q(open(BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    // the window and the form are kept as pictures under the build's screenshots
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    q->resize(960, 620);
    q->show();
    // The window must be exposed before grab() pictures it.
    QVERIFY(QTest::qWaitForWindowExposed(q.get()));
    QVERIFY(q->grab().save(dir + QStringLiteral("/purchase-order-window.png")));
    const QString pdf = dir + QStringLiteral("/purchase-order.pdf");
    // The reports the query window renders are written as one PDF, then read back as text.
    QVERIFY(report::writePdf(q->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    const QString no = q->QMaster.value(QStringLiteral("fNO")).toString();
    // Line amounts are 100 × 12.5 = 1250.00 and 40 × 3 = 120.00, and the total 1370.00; header
    // fields, maker and reviewer must appear too.
    for (const QString& s : {QStringLiteral("锦绣服装有限公司"), QStringLiteral("采购订单"), QStringLiteral("NO：") + no,
                             QStringLiteral("供应商：宏达纺织"), QStringLiteral("地址：绍兴市柯桥区1号"),
                             QStringLiteral("联系人：陈经理"), QStringLiteral("电话：0575-8888"),
                             QStringLiteral("交付日期：2026-03-15"), QStringLiteral("备注：分两批交货"),
                             QStringLiteral("男式衬衫"), QStringLiteral("1250.00"), QStringLiteral("120.00"),
                             QStringLiteral("合计：1370.00"), QStringLiteral("制单人：王制单"),
                             QStringLiteral("审核人：审核人")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestPurchaseOrder)
#include "tst_purchaseorder.moc"
