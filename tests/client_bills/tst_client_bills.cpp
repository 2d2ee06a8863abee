// The bill framework on real windows: the enabling rule, the road of a sell order,
// atomic saves, numbering, refusals the database makes, contract import, searches,
// the stock-bill search dialogs and the page functions.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "client/frameworks/conditions.h"
#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmlookupstockbill.h"
#include "client/sales/tfrmsellorder.h"
#include "client/session/session.h"
#include "client/shell/tfrmmodulecontrol.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "report/report.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "tests/support/boxfocus.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::BillVariant;
using client::TfrmSellOrder;
using test::BillData;
using test::OrderState;

namespace {

using test::Window;

// A counteracted stock bill in miniature, declared on the framework as the stock bills
// will be: its tables, a search dialog of the stock family, its line columns.
const char* const kTestBillSql = R"(
    create table tTestBill (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fHandWorkNO varchar(20), fOutDepot integer, fInDepot integer, fRemarks varchar(100),
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
      fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
      fCancelNO varchar(20), fBeCancel smallint not null default 0);
    create table tTestBillSub (
      fRowID integer generated always as identity primary key,
      fID integer not null references tTestBill (fID) on delete cascade,
      fResID integer not null references tProduct (fID), fQty numeric(10,2), fPrePrice numeric(10,2));
    select fn_bill_register(8, 'tTestBill', array['tTestBillSub'], 'C');
)";

// A small stock-type bill declared on the framework the way real stock bills are: type 8 tables
// from kTestBillSql, the transfer search family and five line columns. The counteraction, retry
// and stock-search tests use it.
class TfrmTestBill : public client::TfrmBillBase {
public:
    // Entry is the default variant. The query-variant instances in counteractTwiceIsRefused still
    // get the same tables, search and columns.
    explicit TfrmTestBill(BillVariant variant = BillVariant::Entry)
        : TfrmBillBase(nullptr, QStringLiteral("stTransfer"), 4, decl(), variant) {
        setBillCaption(QStringLiteral("测试单"), QStringLiteral("测 试 单"));
        // The search dialog comes from the stock family's transfer declaration, so
        // stockSearchDialogs expects the window's dialog to carry the transfer caption 移仓单查询.
        setSearch(client::stockLookupDecl(client::StockLookup::Transfer));
        // The columns are named after the line table's fields, plus the joined sCode and sName.
        // rSumPrice is the line amount the framework computes.
        setLineColumns({{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                        {QStringLiteral("sName"), QStringLiteral("名称"), 120},
                        {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                        {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 80},
                        {QStringLiteral("rSumPrice"), QStringLiteral("金额"), 100, true}});
        // Called last, after the caption, search and columns have been set on the base.
        start();
    }
    // billType 8 must match the fn_bill_register(8, ...) call in kTestBillSql and the
    // pGetInNumber(8)/pGetOutNumber(8) calls in testBill. Otherwise the framework would number and
    // register a different bill.
    static client::BillDecl decl() {
        client::BillDecl d;
        d.billType = 8;
        d.masterTable = QStringLiteral("tTestBill");
        d.lineTable = QStringLiteral("tTestBillSub");
        // fRowID is the identity key of tTestBillSub, so the framework finds lines by it rather
        // than by the master fID they share.
        d.lineKey = QStringLiteral("fRowID");
        d.priceField = QStringLiteral("fPrePrice");
        return d;
    }
};

// Writes a test bill straight to the database, bypassing the window. It draws the id and the
// number for type 8, writes one line of product1 (4 × 2.5) and returns the id. With confirm it
// also sets the submit stamp as user 'x', which counteraction requires.
int testBill(Connection& c, const BillData& d, bool confirm) {
    // The id is drawn before the insert so the line insert below can refer to it. The bill number
    // is drawn inside the same insert statement.
    const int id = c.scalar("select innumber from pGetInNumber(8)").toInt();
    c.exec("insert into tTestBill (fID, fNO, fDate, fMaker, fHandWorkNO, fOutDepot, fInDepot) "
           "values (:id, (select outnumber from pGetOutNumber(8)), current_date, '制单人', 'H-1', 1, 2)",
           {{"id", id}});
    // The quantity 4 is what counteractTwiceIsRefused expects to find negated, as -4, on the
    // reversing bill.
    c.exec("insert into tTestBillSub (fID, fResID, fQty, fPrePrice) values (:id, :p, 4, 2.5)",
           {{"id", id}, {"p", d.product1}});
    if (confirm)
        c.exec("update tTestBill set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
               {{"id", id}});
    return id;
}

// The window and every box it shows, for one test.
QStringList enabledActions(client::TfrmBillBase* w) {
    // Collects the names of the enabled actions, each with its "ac" prefix dropped and lowercased
    // (acAddLine becomes addline). The fixed order of the array is what enablingRule's expected
    // strings are written in, so adding an action means placing it in the same position there.
    QStringList names;
    const char* const all[] = {"acNew",     "acModify",  "acDelete",     "acSave",   "acCancel", "acAddLine",
                               "acDelLine", "acPrint",   "acConfirm",    "acCounteract", "acFinish", "acFind"};
    for (const char* n : all)
        if (w->action(QString::fromLatin1(n))->isEnabled()) names << QString::fromLatin1(n).mid(2).toLower();
    return names;
}

// Types the date as ISO text into the edit, as a clerk would, rather than setting the record. The
// window then reads and validates it like typed input; saveRefusals relies on this path for blank
// and impossible dates.
void typeShipDate(TfrmSellOrder* w, const QDate& d) {
    w->shipDateEdit->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

// A new order with the customer, a delivery date and one line (product1, 5 × 8.00).
void fillNewOrder(TfrmSellOrder* w, const BillData& d) {
    // QVERIFY in a void helper returns only from the helper on failure. The calling test goes on,
    // but the failure is already recorded.
    QVERIFY(w->acNewExecute());
    QVERIFY(w->isNewBill());
    // The customer is set on the record directly, without the picker, so pickedCustomer_ plays no
    // part here.
    w->QMaster.setValue(QStringLiteral("fCustomerID"), d.customer);
    typeShipDate(w, QDate::currentDate().addDays(20));
    QVERIFY(w->acAddLineExecute());
    // Values go through the grid's model rather than the record set, so the same checks run as for
    // typed cells. writeCell returns false when a value is refused.
    auto* model = w->wwDGDetail->gridModel();
    QVERIFY(model->writeCell(0, w->QDetail.fieldIndex(QStringLiteral("fResID")), d.product1));
    QVERIFY(model->writeCell(0, w->QDetail.fieldIndex(QStringLiteral("fQty")), 5));
    // One line of 5 × 8.00, giving 40.00. saveRefusals checks that a refused quantity or price
    // leaves 5 or 8 in place.
    QVERIFY(model->writeCell(0, w->QDetail.fieldIndex(QStringLiteral("fUnitPrice")), 8));
}

// Writes one line cell by field name through the grid model. It returns the model's verdict, so
// callers can assert that a value was refused.
bool writeLine(TfrmSellOrder* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

}  // namespace

// Each private slot is a test that QtTest runs in declaration order. A slot ending in _data
// supplies rows to the same-named test, which then runs once per row.
class TestClientBills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void enablingRule_data();
    void enablingRule();
    void orderRoad();
    void listsFollowOtherClients();
    void finishWindow();
    void saveRefusals_data();
    void saveRefusals();
    void changedMeanwhileOffersToReload();
    void linesAndHeaderHoldToTheirBounds_data();
    void linesAndHeaderHoldToTheirBounds();
    void lineRefusalShownOnceOnSave();
    void databaseRefusalReadsInChinese();
    void enterPassesOverReadOnlyFields_data();
    void enterPassesOverReadOnlyFields();
    void failedLineBatchLeavesNothing();
    void failedEditKeepsDatabase();
    void numbersWhileAnotherTransactionDraws();
    void counteractTwiceIsRefused();
    void transientFailuresAreRetried_data();
    void transientFailuresAreRetried();
    void usedOrderRefusals();
    void deleteBill();
    void contractImportFillsOrder();
    void importWindowIsKept();
    void conditionBuilder_data();
    void conditionBuilder();
    void searchFindsWhatItSays_data();
    void searchFindsWhatItSays();
    void searchDialogRules();
    void stockSearchDialogs();
    void closeQuestion();
    void closingPageAsksItsWindows_data();
    void closingPageAsksItsWindows();
    void pageFunctions();
    void screenshots();

private:
    // the session shared by the enabling table, with bills in every state
    std::unique_ptr<test::ClientSession> shared_;
    // Seeded once in initTestCase and used by the shared-session tests for customer and product
    // ids.
    BillData data_;
    // Bill ids keyed by the state names in enablingRule_data. For example, "confirmed" is an order
    // made confirmed and "treversing" is the bill that counteracted "tcounteracted".
    QHash<QString, int> ids_;
    // Value handed back by the installed product picker. A test sets it just before pickProduct to
    // stand for the product the clerk chooses.
    int pickedProduct_ = 0;
    int pickedCustomer_ = 0;
};

// Runs once before all tests. It installs the pickers, sets the report company name and builds the
// shared session with one bill in each state enablingRule needs.
void TestClientBills::initTestCase() {
    // The pickers return the member values, so no picking dialog appears. Each test decides the
    // result by assigning pickedProduct_ or pickedCustomer_ first.
    client::installPicker(client::Picker::Product, [this](QWidget*) { return pickedProduct_; });
    client::installPicker(client::Picker::Customer, [this](QWidget*) { return pickedCustomer_; });
    // The company name is printed in every report header; orderRoad looks for it in the PDF it
    // writes.
    report::setCompanyName(QStringLiteral("锦绣服装有限公司"));

    shared_ = std::make_unique<test::ClientSession>();
    Connection& c = shared_->account();
    data_ = BillData::seed(c);
    // The test bill tables exist only in sessions that run kTestBillSql. Each test that opens
    // TfrmTestBill on its own session runs it again.
    shared_->db().run(QString::fromUtf8(kTestBillSql));
    ids_["unconfirmed"] = test::makeOrder(c, data_, OrderState::Unconfirmed);
    ids_["confirmed"] = test::makeOrder(c, data_, OrderState::Confirmed);
    ids_["voided"] = test::makeOrder(c, data_, OrderState::Voided);
    ids_["finished"] = test::makeOrder(c, data_, OrderState::Finished);
    // Two confirmed test bills are made. The second is counteracted below, so enablingRule can see
    // a plain confirmed one, a counteracted one and its reversing bill.
    ids_["tconfirmed"] = testBill(c, data_, true);
    ids_["tcounteracted"] = testBill(c, data_, true);
    // pCounteractBill runs inside an explicit transaction. Its outbillid, the new reversing bill,
    // is kept as "treversing".
    Transaction t(c);
    ids_["treversing"] =
        c.scalar("select outbillid from pCounteractBill(8, :id, 'x')", {{"id", ids_["tcounteracted"]}}).toInt();
    t.commit();
}

// Runs once after all tests. The client's global session is replaced with an empty one before the
// shared test session is destroyed.
void TestClientBills::cleanupTestCase() {
    client::session() = client::Session{};
    shared_.reset();
}

// ----------------------------------------------------------------------------------------

void TestClientBills::enablingRule_data() {
    QTest::addColumn<QString>("bill");
    // "admin" logs in as the administrator; any other value is a comma-separated list of the
    // clerk's rights. An empty value means a clerk with none.
    QTest::addColumn<QString>("rights");  // "admin" or the clerk's rights
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("editing");
    // Space-separated names in enabledActions' order, for example "new print find".
    QTest::addColumn<QString>("enabled");
    // 审核 is shown while the bill is unconfirmed; 弃审 once it is submitted, in every later state
    // too.
    QTest::addColumn<QString>("confirmCaption");

    // maker holds only insert and edit; checker holds delete, print, confirm, cancel and finish.
    // The rows below show each half on its own.
    const QString admin = QStringLiteral("admin"), none, maker = QStringLiteral("fInsert,fEdit"),
                  checker = QStringLiteral("fDelete,fPrint,fConfirm,fCancel,fFinish");
    // The caption defaults to 审核 so only rows past confirmation need to name 弃审.
    auto row = [](const char* name, const QString& bill, const QString& rights, const char* state, bool editing,
                  const char* enabled, const char* caption = "审核") {
        QTest::newRow(name) << bill << rights << QString::fromLatin1(state) << editing << QString::fromLatin1(enabled)
                            << QString::fromUtf8(caption);
    };
    const QString order = QStringLiteral("order"), test = QStringLiteral("test");
    // While a new bill is being edited, new, modify, confirm and find are off. Delete still
    // appears for the administrator.
    row("admin new", order, admin, "new", true, "delete save cancel addline delline print");
    row("admin unconfirmed", order, admin, "unconfirmed", false, "new modify delete print confirm find");
    row("admin unconfirmed editing", order, admin, "unconfirmed", true, "delete save cancel addline delline print");
    row("admin confirmed", order, admin, "confirmed", false, "new print confirm counteract find", "弃审");
    row("admin voided", order, admin, "voided", false, "new print find", "弃审");
    row("admin finished", order, admin, "finished", false, "new print find", "弃审");
    // Without any right only find remains, whatever the bill's state.
    row("no rights unconfirmed", order, none, "unconfirmed", false, "find");
    row("no rights confirmed", order, none, "confirmed", false, "find", "弃审");
    // The maker lacks delete and print rights, so its editing rows keep only save, cancel and the
    // line actions.
    row("maker new", order, maker, "new", true, "save cancel addline delline");
    row("maker unconfirmed", order, maker, "unconfirmed", false, "new modify find");
    row("maker unconfirmed editing", order, maker, "unconfirmed", true, "save cancel addline delline");
    row("maker confirmed", order, maker, "confirmed", false, "new find", "弃审");
    row("checker unconfirmed", order, checker, "unconfirmed", false, "delete print confirm find");
    row("checker confirmed", order, checker, "confirmed", false, "print confirm counteract find", "弃审");
    // finishing is offered by the finish window alone
    const QString finishing = QStringLiteral("finish");
    // finish appears only in the finish window and only for rights that include fFinish. The maker
    // row below gets nothing but find.
    row("finish window confirmed", finishing, admin, "confirmed", false, "print finish find", "弃审");
    row("finish window checker", finishing, checker, "confirmed", false, "print finish find", "弃审");
    row("finish window maker", finishing, maker, "confirmed", false, "find", "弃审");
    row("finish window finished", finishing, admin, "finished", false, "print find", "弃审");
    row("checker voided", order, checker, "voided", false, "print find", "弃审");
    row("checker finished", order, checker, "finished", false, "print find", "弃审");
    // The test bill offers counteract once confirmed. After counteraction neither the original nor
    // its reversing bill can be confirmed or counteracted again.
    row("counteract bill confirmed", test, admin, "tconfirmed", false, "new print confirm counteract find", "弃审");
    row("counteract bill counteracted", test, admin, "tcounteracted", false, "new print find", "弃审");
    row("counteract bill reversing", test, admin, "treversing", false, "new print find", "弃审");
}

// Opens one window per row on the shared session, puts it into the row's state and compares the
// enabled actions, the confirm caption, the stamp labels and grid editability.
void TestClientBills::enablingRule() {
    QFETCH(QString, bill);
    QFETCH(QString, rights);
    QFETCH(QString, state);
    QFETCH(bool, editing);
    QFETCH(QString, enabled);
    QFETCH(QString, confirmCaption);

    Connection& c = shared_->account();
    // Clears the clerk and group 'T' left by the previous row, removing the link rows before the
    // user and group they point to, so loginAsClerk starts from nothing.
    c.exec("delete from tUserGroup where fUserID in (select fID from tUser where fCode = 'clerk');"
           "delete from tGroupRight where fGroupID in (select fID from tGroup where fCode = 'T');"
           "delete from tUser where fCode = 'clerk'; delete from tGroup where fCode = 'T'");
    // Clerk rights are granted on action saSaleOrder of module 2, the same module and action the
    // sell order windows below are built with.
    if (rights == QLatin1String("admin"))
        shared_->loginAs(QStringLiteral("admin"));
    else
        shared_->loginAsClerk({{2, QStringLiteral("saSaleOrder")}}, rights);

    client::TfrmBillBase* made = nullptr;
    if (bill == QLatin1String("test"))
        made = new TfrmTestBill;
    else if (bill == QLatin1String("finish"))
        made = new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2, BillVariant::Finish);
    else
        made = new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2);
    Window<client::TfrmBillBase> w(made);
    // With "where 1=1" in FindSQL, reopen can append its clause as it stands. For example " and
    // fID=17" gives "select * from tSellOrder where 1=1 and fID=17".
    w->FindSQL = QStringLiteral("select * from %1 where 1=1").arg(w->decl().masterTable);
    // The "new" state has no stored bill of its own. The window opens on the unconfirmed order and
    // a new bill is started on top of it.
    const bool fresh = state == QLatin1String("new");
    w->reopen(QStringLiteral(" and fID=%1").arg(fresh ? ids_["unconfirmed"] : ids_[state]));
    QCOMPARE(w->QMaster.recordCount(), 1);
    if (fresh) {
        // the rule, not the rights, decides here: a new bill is made by whoever may
        const bool canInsert = w->CanInsert;
        w->CanInsert = true;
        QVERIFY(w->acNewExecute());
        w->CanInsert = canInsert;
        w->QMaster.setValue(QStringLiteral("fMaker"), w->QMaster.value(QStringLiteral("fMaker")));
    } else if (editing) {
        QVERIFY(w->acModifyExecute());
    }
    QCOMPARE(w->isEditing(), editing);
    // Joined with single spaces in enabledActions' order, so the row's expected string must list
    // the actions in that same order.
    QCOMPARE(enabledActions(w.w).join(u' '), enabled);
    QCOMPARE(w->acConfirm->text(), confirmCaption);
    // stamps
    const bool submitted = !fresh && state != QLatin1String("unconfirmed");
    // Voided orders and both sides of a counteraction carry the cancel stamp.
    const bool cancelled = state == QLatin1String("voided") || state == QLatin1String("tcounteracted") ||
                           state == QLatin1String("treversing");
    QCOMPARE(w->lblSubmit->isVisibleTo(w.w), submitted && !cancelled && state != QLatin1String("finished"));
    QCOMPARE(w->lblCancel->isVisibleTo(w.w), cancelled);
    QCOMPARE(w->lblFinish->isVisibleTo(w.w), state == QLatin1String("finished"));
    if (state == QLatin1String("voided")) QCOMPARE(w->lblCancel->text(), QStringLiteral("*已作废*"));
    // A counteracted bill's info reads 被 … 单 冲销, naming the bill that reversed it. The reversing
    // bill's info starts with 冲销 and names the original.
    if (state == QLatin1String("tcounteracted")) {
        QVERIFY(w->lblCancelInfo->text().startsWith(QStringLiteral("被 ")));
        QVERIFY(w->lblCancelInfo->text().endsWith(QStringLiteral("单 冲销")));
    }
    if (state == QLatin1String("treversing")) QVERIFY(w->lblCancelInfo->text().startsWith(QStringLiteral("冲销 ")));
    // The line grid accepts input only while the bill is being edited.
    QCOMPARE(w->wwDGDetail->gridModel()->canEdit(), editing);
    // The edit is cancelled so the next row, on the same shared session, does not start inside an
    // unfinished one.
    if (editing) QVERIFY(w->acCancelExecute(false));
    // Every state change above must leave the shared connection outside a transaction.
    QVERIFY(!c.inTransaction());
}

// ----------------------------------------------------------------------------------------

void TestClientBills::orderRoad() {
    // A session of its own, so the order this test saves and confirms does not affect the shared
    // bills.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    // Collects the texts of the message boxes the windows show. Answers queued with answer() are
    // given to them in order.
    msg::Script script;

    // new, header, lines through the pickers and the grid
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    w->show();
    pickedProduct_ = d.product1;
    // Outside editing the picker call is ignored, so no pending line appears.
    w->pickProduct();  // not editing: nothing happens
    QCOMPARE(w->QDetail.pendingCount(), 0);
    QVERIFY(w->acNew->isEnabled());
    w->acNew->trigger();
    QVERIFY(w->isNewBill());
    // A new bill gets its fID at once, but its number stays null until the save draws one.
    QVERIFY(w->QMaster.value(QStringLiteral("fID")).toInt() > 0);
    QCOMPARE(w->QMaster.value(QStringLiteral("fMaker")).toString(), QStringLiteral("系统管理员"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fDate")).toDate(), QDate::currentDate());
    QVERIFY(w->QMaster.value(QStringLiteral("fNO")).isNull());
    pickedCustomer_ = d.customer;
    // Picking the customer fills the joined name and contact fields of the header from the
    // customer row.
    w->pickCustomer();
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("华美服饰"));
    QCOMPARE(w->QMaster.value(QStringLiteral("sRelation")).toString(), QStringLiteral("王经理"));
    typeShipDate(w.w, QDate::currentDate().addDays(20));
    // Deposit 20 is stored as fEarnest 20 and printed as 定金(%)：20.00 below.
    w->earnestEdit->setText(QStringLiteral("20"));
    w->acAddLine->trigger();
    pickedProduct_ = d.product1;
    w->pickProduct();
    QVERIFY(writeLine(w.w, 0, "fQty", 12));
    QVERIFY(writeLine(w.w, 0, "fUnitPrice", 8.5));
    w->acAddLine->trigger();
    pickedProduct_ = d.product2;
    w->pickProduct();
    QVERIFY(writeLine(w.w, 1, "fQty", 4));
    QVERIFY(writeLine(w.w, 1, "fUnitPrice", 2.25));
    QCOMPARE(w->QDetail.value(QStringLiteral("sName")).toString(), QStringLiteral("女式长裙"));
    // Line amounts are 12 × 8.5 = 102.00 and 4 × 2.25 = 9.00, so the footer sums to 111.00.
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("rSumPrice")), QStringLiteral("111.00"));

    // save: the number is drawn, header and lines stored together
    w->acSave->trigger();
    // On failure the message shows every box text, so a refusal raised by the save is visible.
    QVERIFY2(!w->isEditing(), qPrintable(script.texts().join(u'|')));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    // The drawn number starts with XD followed by today's date in yyyyMMdd.
    QVERIFY2(no.startsWith(QStringLiteral("XD") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
             qPrintable(no));
    QCOMPARE(test::orderNo(c, id), no);
    // Header and both lines were written in the same save; the stored rows and the window's lines
    // agree, with nothing left pending.
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub where fID = :id", id), 2);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fEarnest = 20 and fID = :id", id), 1);
    QCOMPARE(w->QDetail.recordCount(), 2);
    QCOMPARE(w->QDetail.pendingCount(), 0);
    QVERIFY(!c.inTransaction());
    QCOMPARE(w->dbtxtNo->text(), no);

    // confirm
    w->acConfirm->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要审核当前单据吗?"));
    // The submit stamp carries the logged-in user's name, which is also expected as 审核人 on the
    // printed order.
    QCOMPARE(c.scalar("select fSubmitUser from tSellOrder where fSubmitFlag = 1 and fID = :id", {{"id", id}}).toString(),
             QStringLiteral("系统管理员"));
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY(!w->acModify->isEnabled());
    QVERIFY(!w->acDelete->isEnabled());
    QVERIFY(w->lblSubmit->isVisibleTo(w.w));
    // un-confirmed it is editable again, stamped with who did it; then confirmed again
    c.exec("update tSellOrder set fSubmitDate = current_date - 3, fSubmitUser = '别人' where fID = :id", {{"id", id}});
    QVERIFY(w->QMaster.refreshRow());  // the window has seen it
    w->acConfirm->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要弃审当前单据吗?"));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fSubmitFlag = 0 and fSubmitDate = current_date "
                              "and fSubmitUser = '系统管理员' and fID = :id", id),
             1);
    QVERIFY(w->acModify->isEnabled() && w->acDelete->isEnabled());
    // Confirmed again so that the printed order below has a checker.
    w->acConfirm->trigger();
    QCOMPARE(w->acConfirm->text(), QStringLiteral("弃审"));

    // find it in the query window through its search dialog
    Window<TfrmSellOrder> q(new TfrmSellOrder(nullptr, QStringLiteral("reSellOrder"), 2, BillVariant::Query));
    q->show();
    QVERIFY(!q->acNew->isVisible() && !q->acSave->isVisible() && !q->acImport->isVisible());
    QVERIFY(q->acConfirm->isVisible() && q->acCounteract->isVisible());
    // acFind opens the search dialog modally and does not return until it closes. A zero-delay
    // timer runs inside that dialog's loop to fill the first box and press OK.
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = q->searchDialog();
        QVERIFY(dlg && dlg->isVisible());
        // A leading % with the number's last six characters matches the number by its ending only.
        dlg->edit(0)->setText(no.right(6).prepend(u'%'));
        dlg->bitbtnOkClick();
    });
    q->acFind->trigger();
    QCOMPARE(q->QMaster.recordCount(), 1);
    QCOMPARE(q->QMaster.value(QStringLiteral("fID")).toInt(), id);
    QCOMPARE(q->QDetail.recordCount(), 2);

    // print it, to PDF, and read it back
    report::Document printed;
    // The print hook is static on TfrmBillBase. It captures the document instead of printing and
    // is cleared right after, so later tests print normally.
    client::TfrmBillBase::setPrintHook([&](const report::Document& doc, QWidget*) { printed = doc; });
    q->acPrint->trigger();
    client::TfrmBillBase::setPrintHook({});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
    QVERIFY(report::writePdf(printed, pdf));
    // The PDF is written and its text read back, so the check covers what the report actually lays
    // out.
    const QString text = test::squeezed(test::pdfText(pdf));
    // Each piece must appear in the PDF: company, title, number, customer, contact, product, one
    // line amount (102.00), the total of 111.00, maker, checker and the deposit.
    for (const QString& s : {QStringLiteral("锦绣服装有限公司"), QStringLiteral("销售订单"), no,
                             QStringLiteral("华美服饰"), QStringLiteral("王经理"), QStringLiteral("女式长裙"),
                             QStringLiteral("102.00"), QStringLiteral("合计：111.00"), QStringLiteral("制单人：系统管理员"),
                             QStringLiteral("审核人：系统管理员"), QStringLiteral("定金(%)：20.00")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));

    // void it in the void window
    Window<TfrmSellOrder> v(new TfrmSellOrder(nullptr, QStringLiteral("stCancel"), 2, BillVariant::Cancel));
    // The cancel window finds the bill by locating its fID. There, counteract is captioned 作废 and
    // performs a void.
    QVERIFY(v->QMaster.locate(QStringLiteral("fID"), {id}));
    QCOMPARE(v->acCounteract->text(), QStringLiteral("作废"));
    QVERIFY(!v->acConfirm->isVisible());
    QVERIFY(v->acCounteract->isEnabled());
    // A void stamps fCancelFlag, the user and today's date. A voided bill cannot be voided again.
    v->acCounteract->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要作废当前单据吗?"));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fCancelFlag = 1 and fCancelUser = '系统管理员' "
                              "and fCancelDate = current_date and fID = :id", id),
             1);
    QVERIFY(v->lblCancel->isVisibleTo(v.w));
    QCOMPARE(v->lblCancel->text(), QStringLiteral("*已作废*"));
    QVERIFY(!v->acCounteract->isEnabled());
    QVERIFY(!c.inTransaction());
}

// The lists a bill window read when it opened follow what other clients write: a
// customer and a product made elsewhere, picked in the open order, show their texts at
// once; a rename elsewhere shows when the window is active again (a quantity being typed
// in an edited order stays), while a stock posting (current quantity) reads nothing.
void TestClientBills::listsFollowOtherClients() {
    // Checks that lists read when the window opened follow rows written through another
    // connection. It covers picks, renames read on reactivation, and an open cell edit kept
    // through a re-read.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    // A second connection to the same database stands for another client; rows it writes are
    // unknown to the window's lists.
    Connection& other = cs.db().connection();  // another client's connection
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    w->show();
    // Re-reading is tied to window activation, so the window must really be active before the
    // changes are made.
    QVERIFY(QTest::qWaitForWindowActive(w.w));
    QVERIFY(w->acNewExecute());

    const int customer = other.scalar("insert into tCustomer (fCode, fName, fTel, fRelation) "
                                      "values ('C900', '新客户', '0512-9999', '赵先生') returning fID")
                             .toInt();
    const int product = other.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec) "
                                     "select '9001', '新款夹克', fTypeID, '条', '黑', 'XL' from tProduct "
                                     "where fID = :p returning fID",
                                     {{"p", d.product1}})
                            .toInt();
    pickedCustomer_ = customer;
    // The customer was inserted after the window read its lists, yet its texts are shown as soon
    // as it is picked.
    w->pickCustomer();
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("新客户"));
    QCOMPARE(w->QMaster.value(QStringLiteral("sRelation")).toString(), QStringLiteral("赵先生"));
    QCOMPARE(w->QMaster.value(QStringLiteral("sTel")).toString(), QStringLiteral("0512-9999"));
    QCOMPARE(w->customerCombo->currentText(), QStringLiteral("C900"));
    QVERIFY(w->acAddLineExecute());
    pickedProduct_ = product;
    w->pickProduct();
    QCOMPARE(w->QDetail.value(QStringLiteral("sCode")).toString(), QStringLiteral("9001"));
    QCOMPARE(w->QDetail.value(QStringLiteral("sName")).toString(), QStringLiteral("新款夹克"));
    QCOMPARE(w->QDetail.value(QStringLiteral("sUnitsName")).toString(), QStringLiteral("条"));
    auto* model = w->wwDGDetail->gridModel();
    // Column 0 of the line grid shows the product code.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("9001"));
    QVERIFY(writeLine(w.w, 0, "fQty", 2));
    typeShipDate(w.w, QDate::currentDate().addDays(10));
    w->acSave->trigger();
    QVERIFY2(!w->isEditing(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrderSub where fResID = :id", product), 1);

    int reads = 0;
    // Counts resets of the window's product list, that is, how often it was re-read.
    connect(&w->QProducts, &data::RecordSet::reset, this, [&] { ++reads; });
    QWidget elsewhere;
    // Activates another widget and then the order window again, so the window gets a fresh
    // activation as when a clerk returns to it.
    auto comeBack = [&] {
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.w));
    };
    // A change to the current quantity alone must not trigger a re-read, so reads stays 0.
    other.exec("update tProduct set fCurNum = 7 where fID = :p", {{"p", product}});
    comeBack();
    QCOMPARE(reads, 0);
    // A rename does trigger one re-read, and the new name reaches the line already in the order.
    other.exec("update tProduct set fName = '新款夹克（加绒）' where fID = :p", {{"p", product}});
    comeBack();
    QCOMPARE(reads, 1);
    QCOMPARE(w->QDetail.value(QStringLiteral("sName")).toString(), QStringLiteral("新款夹克（加绒）"));

    // a quantity being typed when the window is left is kept through the re-reading
    QVERIFY(w->acModifyExecute());
    other.exec("update tProduct set fSpec = 'XXL' where fID = :p", {{"p", product}});
    // In the sell order's grid, column 5 is 数量, the quantity.
    const QModelIndex qtyCell = w->wwDGDetail->model()->index(0, 5);  // 数量
    w->wwDGDetail->setFocus();
    w->wwDGDetail->setCurrentIndex(qtyCell);
    w->wwDGDetail->edit(qtyCell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // The editor holds 6, uncommitted, when the window is left. After coming back the re-read
    // (reads 2) has brought the new spec and the quantity is still 6.
    editor->setText(QStringLiteral("6"));
    comeBack();
    QCOMPARE(reads, 2);
    QCOMPARE(w->QDetail.value(QStringLiteral("sSpec")).toString(), QStringLiteral("XXL"));
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 6.0);
    w->acSave->trigger();
    QVERIFY2(!w->isEditing(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrderSub where fQty = 6 and fResID = :id", product),
             1);
    // No box was shown at any point in the test.
    QVERIFY(script.texts().isEmpty());
}

// Checks the finish window's layout and finishing. A finished order must then be refused
// un-confirmation in the query window.
void TestClientBills::finishWindow() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    const int id = test::makeOrder(cs.account(), d, OrderState::Confirmed);
    msg::Script script;
    Window<TfrmSellOrder> f(new TfrmSellOrder(nullptr, QStringLiteral("stFinish"), 2, BillVariant::Finish));
    QCOMPARE(f->windowTitle(), QStringLiteral("销售订单结单"));
    QVERIFY(f->acFinish->isVisible() && !f->acCounteract->isVisible() && !f->acConfirm->isVisible());
    QVERIFY(f->dxDGSumFooter->isHidden());
    // In this variant column 5 is headed 订货数量, and the unit price column is absent.
    QCOMPARE(f->wwDGDetail->gridModel()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("订货数量"));
    QCOMPARE(f->wwDGDetail->columnOf(QStringLiteral("fUnitPrice")), -1);
    QVERIFY(f->QMaster.locate(QStringLiteral("fID"), {id}));
    f->acFinish->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要结算当前单据吗?"));
    // Finishing sets fFinishFlag, shows the finish stamp and disables finish for that bill.
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder where fFinishFlag = 1 and fID = :id", id), 1);
    QVERIFY(f->lblFinish->isVisibleTo(f.w));
    QVERIFY(!f->acFinish->isEnabled());
    // a finished order can no longer be un-confirmed
    Window<TfrmSellOrder> q(new TfrmSellOrder(nullptr, QStringLiteral("reSellOrder"), 2, BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    // Once finished, the query window keeps confirm disabled, so the order cannot be un-confirmed.
    QVERIFY(!q->acConfirm->isEnabled());
}

// ----------------------------------------------------------------------------------------

void TestClientBills::saveRefusals_data() {
    QTest::addColumn<QString>("fault");
    // The message is matched as a substring of the box text, since some boxes add the offending
    // value.
    QTest::addColumn<QString>("message");
    QTest::newRow("no customer") << "customer" << QStringLiteral("请指定客户！");
    QTest::newRow("no delivery date") << "shipdate" << QStringLiteral("请指定交货日期！");
    QTest::newRow("bad delivery date") << "baddate" << QStringLiteral("不是有效的日期");
    QTest::newRow("line without product") << "product" << QStringLiteral("请指定产品！");
    QTest::newRow("quantity no number") << "qty" << QStringLiteral("不是有效的数值");
    QTest::newRow("price no number") << "price" << QStringLiteral("不是有效的数值");
    QTest::newRow("deposit no number") << "earnest" << QStringLiteral("不是有效的数值");
}

// Makes a valid order with fillNewOrder, breaks one thing according to the row, and expects the
// save to be refused with the row's message and nothing stored.
void TestClientBills::saveRefusals() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    fillNewOrder(w.w, d);
    if (fault == QLatin1String("customer")) w->QMaster.setValue(QStringLiteral("fCustomerID"), QVariant());
    if (fault == QLatin1String("shipdate")) w->shipDateEdit->setText(QString());
    // An impossible month and day, refused as a date rather than left blank.
    if (fault == QLatin1String("baddate")) w->shipDateEdit->setText(QStringLiteral("2026-13-45"));
    if (fault == QLatin1String("earnest")) w->earnestEdit->setText(QStringLiteral("二十"));
    // A second line with a quantity but no product.
    if (fault == QLatin1String("product")) {
        QVERIFY(w->acAddLineExecute());
        QVERIFY(writeLine(w.w, 1, "fQty", 3));
    }
    // Quantity and price are refused at the cell, before any save. The line keeps 5 or 8 from
    // fillNewOrder, and the test ends there.
    if (fault == QLatin1String("qty") || fault == QLatin1String("price")) {
        // refused where it is typed; the line keeps no such value
        QVERIFY(!writeLine(w.w, 0, fault == QLatin1String("qty") ? "fQty" : "fUnitPrice", QStringLiteral("12x")));
        QVERIFY2(script.last().contains(message), qPrintable(script.last()));
        QCOMPARE(w->QDetail.value(fault == QLatin1String("qty") ? "fQty" : "fUnitPrice").toDouble(),
                 fault == QLatin1String("qty") ? 5.0 : 8.0);
        return;
    }
    // Cleared so only the boxes raised by the save are examined.
    script.clear();
    QVERIFY(!w->acSaveExecute());
    QVERIFY2(script.last().contains(message), qPrintable(script.texts().join(u'|')));
    QVERIFY(w->isNewBill());
    // A refused save leaves the number null and writes no order, so no number is used up.
    QVERIFY(w->QMaster.value(QStringLiteral("fNO")).isNull());
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder"), 0);
    QVERIFY(!cs.account().inTransaction());
}

// Two clerks edit one order: the second save is refused with what was typed kept, and
// the window offers to show the order as it is stored now.
void TestClientBills::changedMeanwhileOffersToReload() {
    // Saves an order, then changes it in the database behind the editing window to check the
    // refusal and the offer to reload.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    fillNewOrder(w.w, d);
    QVERIFY(w->acSaveExecute());
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    QVERIFY(w->acModifyExecute());
    w->earnestEdit->setText(QStringLiteral("30"));
    c.exec("update tSellOrder set fEarnest = 45 where fID = :id", {{"id", id}});  // the other clerk
    script.clear();
    // Two answers for two boxes: Ok for the refusal, then No to the offer to reload, so the typed
    // 30 is kept.
    script.answer(msg::Answer::Ok).answer(msg::Answer::No);
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts(), QStringList({QStringLiteral("该记录已被其他用户修改，您的修改没有保存，请重新读取后再修改"),
                                          QStringLiteral("是否放弃您的修改，重新读取该记录？")}));
    QVERIFY(w->isEditing());
    QCOMPARE(w->QMaster.value(QStringLiteral("fEarnest")).toDouble(), 30.0);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fEarnest = 45 and fID = :id", id), 1);
    script.clear();
    // Yes reloads: the window leaves editing and shows the stored 45. The save itself still
    // reports failure.
    script.answer(msg::Answer::Ok).answer(msg::Answer::Yes);
    QVERIFY(!w->acSaveExecute());
    QVERIFY(!w->isEditing());
    QCOMPARE(w->QMaster.value(QStringLiteral("fEarnest")).toDouble(), 45.0);
    // After the reload the next edit and save succeed, storing 30.
    QVERIFY(w->acModifyExecute());  // and from there the clerk's next save goes through
    w->earnestEdit->setText(QStringLiteral("30"));
    QVERIFY(w->acSaveExecute());
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fEarnest = 30 and fID = :id", id), 1);
}

// What an order cannot hold is refused where it is typed, with the rule: a quantity
// above 0 (returns have bills of their own), a price not below 0 and under the limit
// of its column, a deposit percentage from 0 to 100.
void TestClientBills::linesAndHeaderHoldToTheirBounds_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // An empty message means the value must be accepted and saved.
    QTest::addColumn<QString>("message");  // empty: taken

    // Box text of the form “value”不在允许的范围内（rule）.
    const QString out = QStringLiteral("“%1”不在允许的范围内（%2）");
    QTest::newRow("negative quantity") << "fQty" << "-5" << out.arg("-5", "数量必须大于 0");
    QTest::newRow("zero quantity") << "fQty" << "0" << out.arg("0", "数量必须大于 0");
    // The quantity limit is exclusive: 100000000 is refused while 99999999.99 is taken.
    QTest::newRow("quantity too large") << "fQty" << "100000000" << out.arg("100000000", "数量必须小于 100000000");
    QTest::newRow("largest quantity") << "fQty" << "99999999.99" << "";
    QTest::newRow("price too large") << "fUnitPrice" << "123456789012"
                                     << out.arg("123456789012", "单价必须小于 100000000");
    QTest::newRow("negative price") << "fUnitPrice" << "-0.5" << out.arg("-0.5", "单价不能小于 0");
    // A price of 0 is allowed; only negative prices are refused.
    QTest::newRow("free of charge") << "fUnitPrice" << "0" << "";
    QTest::newRow("deposit above 100%") << "fEarnest" << "120" << out.arg("120", "定金(%)不能大于 100");
    QTest::newRow("negative deposit") << "fEarnest" << "-10" << out.arg("-10", "定金(%)不能小于 0");
    // The deposit bounds are inclusive: 100 is taken, 120 is refused.
    QTest::newRow("whole deposit") << "fEarnest" << "100" << "";
}

// Types the row's value with real key events into the deposit edit or the quantity or price cell,
// and leaves with Enter. It then checks the refusal box or the stored value.
void TestClientBills::linesAndHeaderHoldToTheirBounds() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    // Real key events need the window shown and active so focus can land in the edit or grid.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w));
    fillNewOrder(w.w, d);
    const bool header = field == QLatin1String("fEarnest");
    // The deposit is a header field; quantity and price live on the line record.
    data::RecordSet& rs = header ? w->QMaster : w->QDetail;
    const QVariant before = rs.value(field);
    if (header) {
        // typed into the edit and left with Enter, as a clerk does
        w->earnestEdit->setFocus();
        // Ctrl+A selects what the edit holds, so the typed value replaces it rather than being
        // appended.
        QTest::keyClick(w->earnestEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->earnestEdit, typed);
        QTest::keyClick(w->earnestEdit, Qt::Key_Return);
    } else {
        // typed into the line grid's cell and left with Enter
        ui::DataGrid* grid = w->wwDGDetail;
        grid->setFocus();
        grid->setCurrentIndex(grid->gridModel()->index(0, grid->columnOf(field)));
        // The first character, typed on the grid's viewport, opens the cell editor; the rest goes
        // to the editor, which then has the focus.
        QTest::keyClicks(grid->viewport(), typed.left(1));
        QVERIFY(grid->isCellEditing());
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (message.isEmpty()) {
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
        // The accepted value is stored and the save succeeds. The count query uses the typed text
        // literally, for example "where fQty = 99999999.99".
        QCOMPARE(rs.value(field).toDouble(), typed.toDouble());
        QVERIFY2(w->acSaveExecute(), qPrintable(script.texts().join(u'|')));
        QCOMPARE(test::countOf(cs.account(), QStringLiteral("select count(*) from %1 where %2 = %3")
                                                 .arg(header ? "tSellOrder" : "tSellOrderSub", field, typed)),
                 1);
        return;
    }
    // Exactly one box with the rule, and the record keeps its earlier value.
    QCOMPARE(script.texts(), QStringList{message});
    QCOMPARE(rs.value(field), before);
    // the order saves with what it held
    QVERIFY2(w->acSaveExecute(), qPrintable(script.texts().join(u'|')));
    // The save succeeds with the earlier value and adds no box of its own.
    QCOMPARE(script.texts().size(), 1);
}

// 保存 clicked while a cell still holds a quantity the order refuses: one box, although
// it takes the focus from the cell's editor, and nothing is saved.
void TestClientBills::lineRefusalShownOnceOnSave() {
    // Checks that clicking save while a cell editor holds -5 shows the quantity refusal once, and
    // that nothing is saved.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w));
    msg::Script script;
    // Makes the scripted boxes take the focus, as the real ones do.
    test::BoxesTakeFocus boxesTakeFocus(script);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.w));
    fillNewOrder(w.w, d);
    ui::DataGrid* grid = w->wwDGDetail;
    grid->setFocus();
    grid->setCurrentIndex(grid->gridModel()->index(0, grid->columnOf(QStringLiteral("fQty"))));
    // - opens the editor and 5 is appended, so the cell holds -5 when save is clicked.
    QTest::keyClicks(grid->viewport(), "-");
    QVERIFY(grid->isCellEditing());
    QTest::keyClicks(QApplication::focusWidget(), "5");
    // A mouse click on the toolbar button, not trigger(), so the focus moves as with a real click.
    QTest::mouseClick(w->ToolBar->widgetForAction(w->acSave), Qt::LeftButton);
    QCoreApplication::processEvents();
    // A single text is expected, although the editor also loses its focus to that box.
    QCOMPARE(script.texts(), QStringList{QStringLiteral("“-5”不在允许的范围内（数量必须大于 0）")});
    QVERIFY(w->isNewBill());
    // The quantity keeps its earlier 5 and no order is stored.
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 5.0);
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder"), 0);
}

// A refusal of the database reaches the clerk as a sentence in Chinese behind the
// window's text: here the customer chosen was deleted by another client meanwhile.
void TestClientBills::databaseRefusalReadsInChinese() {
    // Checks that an error raised by the database reaches the clerk as a Chinese sentence with the
    // error code.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    fillNewOrder(w.w, d);
    w->QMaster.setValue(QStringLiteral("fCustomerID"), d.customer2);
    // The customer is deleted through the database, not the window, after it was chosen.
    cs.db().run(QStringLiteral("delete from tCustomer where fID = %1").arg(d.customer2));
    QVERIFY(!w->acSaveExecute());
    // 23503 is PostgreSQL's foreign key violation code. The box text joins the window's 存盘失败! and
    // the translated sentence with "\n\r".
    QCOMPARE(script.texts(),
             QStringList{QStringLiteral("存盘失败!\n\r引用的资料不存在，可能已被其他用户删除 (错误码:23503)")});
    QVERIFY(w->isNewBill());
    QVERIFY(!cs.account().inTransaction());
    // corrected, it saves
    w->QMaster.setValue(QStringLiteral("fCustomerID"), d.customer);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
}

// Enter and Tab go through the fields that take input: 客户名称's name beside the
// combo, 联系人 and 电话 show the customer's and are passed over.
void TestClientBills::enterPassesOverReadOnlyFields_data() {
    QTest::addColumn<int>("key");
    // Keys are stored as int, the type the test column is declared with.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
}

// From the customer combo, each press of the row's key must land on the next input field, skipping
// the read-only name, contact and telephone fields.
void TestClientBills::enterPassesOverReadOnlyFields() {
    QFETCH(int, key);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w));
    QVERIFY(w->acNewExecute());
    w->customerCombo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), w->contractEdit);
    QTest::keyClicks(w->contractEdit, "HT-9");
    QTest::keyClick(w->contractEdit, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), w->balanceEdit);
    QTest::keyClicks(w->balanceEdit, "M30");
    QTest::keyClick(w->balanceEdit, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), w->earnestEdit);
    // The typed text reached the record, read back through QMaster.text.
    QCOMPARE(w->QMaster.text(QStringLiteral("fContractNO")), QStringLiteral("HT-9"));
    QCOMPARE(w->QMaster.text(QStringLiteral("fBalanceMethod")), QStringLiteral("M30"));
    QVERIFY(script.texts().isEmpty());
}

// Checks that a failing line write rolls back the whole save while the window keeps what was
// typed. A later save stores everything once, and cancelling a failed new bill removes it from the
// window.
void TestClientBills::failedLineBatchLeavesNothing() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    // A trigger refuses any line whose quantity is 13, so the save fails after the header has been
    // written in the same transaction.
    cs.db().run(QStringLiteral(
        "create function fn_test_refuse_13() returns trigger language plpgsql as $$ begin "
        "if NEW.fQty = 13 then raise exception '明细写入失败'; end if; return NEW; end $$;"
        "create trigger tr_test_refuse_13 before insert or update on tSellOrderSub "
        "for each row execute function fn_test_refuse_13();"));
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    fillNewOrder(w.w, d);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.w, 1, "fResID", d.product2));
    QVERIFY(writeLine(w.w, 1, "fQty", 13));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();

    // The failed save leaves neither header nor lines and no open transaction. The window keeps
    // the same fID, the null number and both lines pending.
    QVERIFY(!w->acSaveExecute());
    QVERIFY2(script.last().startsWith(QStringLiteral("存盘失败!")), qPrintable(script.last()));
    QVERIFY(script.last().contains(QStringLiteral("明细写入失败")));
    // nothing stored, nothing left open, the window still editing what was typed
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder"), 0);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub"), 0);
    QVERIFY(!c.inTransaction());
    QVERIFY(w->isNewBill());
    QVERIFY(w->acSave->isEnabled());
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), id);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), d.customer);
    QVERIFY(w->QMaster.value(QStringLiteral("fNO")).isNull());
    QCOMPARE(w->QDetail.recordCount(), 2);
    QCOMPARE(w->QDetail.pendingCount(), 2);

    // corrected and saved again: all of it, once
    QVERIFY(writeLine(w.w, 1, "fQty", 14));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fID = :id", id), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub where fID = :id", id), 2);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub where fQty = 14 and fID = :id", id), 1);

    // a cancelled new bill whose save failed is gone from the window too
    fillNewOrder(w.w, d);
    QVERIFY(writeLine(w.w, 0, "fQty", 13));
    QVERIFY(!w->acSaveExecute());
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.pendingCount(), 0);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder"), 1);
    QVERIFY(!c.inTransaction());
}

// Checks that a failed save of an edited order changes nothing stored, and that a later save
// brings the header change, the deleted line and the new line together.
void TestClientBills::failedEditKeepsDatabase() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    const int id = test::makeOrder(c, d, OrderState::Unconfirmed);
    cs.db().run(QStringLiteral(
        "create function fn_test_refuse_13() returns trigger language plpgsql as $$ begin "
        "if NEW.fQty = 13 then raise exception '明细写入失败'; end if; return NEW; end $$;"
        "create trigger tr_test_refuse_13 before insert or update on tSellOrderSub "
        "for each row execute function fn_test_refuse_13();"));
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acModifyExecute());
    w->contractEdit->setText(QStringLiteral("HT-改"));
    QVERIFY(writeLine(w.w, 0, "fQty", 11));
    // The current line is row 0, just set to 11, so the line with the changed quantity is the one
    // removed. The original second line moves up to row 0.
    QVERIFY(w->acDelLineExecute());  // the current line: the one just changed
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.w, 1, "fResID", d.product3));
    QVERIFY(writeLine(w.w, 1, "fQty", 13));
    // The trigger refuses the new line of 13. The stored order keeps its two lines and a null
    // contract number.
    QVERIFY(!w->acSaveExecute());
    QVERIFY(w->isEditing() && !w->isNewBill());
    QCOMPARE(w->QMaster.value(QStringLiteral("fContractNO")).toString(), QStringLiteral("HT-改"));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub where fID = :id", id), 2);
    QVERIFY(c.scalar("select fContractNO from tSellOrder where fID = :id", {{"id", id}}).isNull());
    QVERIFY(!c.inTransaction());
    // corrected: the change, the deleted and the new line all arrive
    QVERIFY(writeLine(w.w, 1, "fQty", 7));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(c.scalar("select fContractNO from tSellOrder where fID = :id", {{"id", id}}).toString(),
             QStringLiteral("HT-改"));
    QCOMPARE(c.scalar("select string_agg(fQty::int::text, ',' order by fSubID) from tSellOrderSub where fID = :id",
                      {{"id", id}})
                 .toString(),
             QStringLiteral("3,7"));
    // an edit cancelled after a failed save leaves the stored bill as it was
    QVERIFY(w->acModifyExecute());
    // An edit that fails to save and is then cancelled shows the stored 3 again, with nothing
    // pending.
    QVERIFY(writeLine(w.w, 0, "fQty", 13));
    QVERIFY(!w->acSaveExecute());
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 3.0);
    QCOMPARE(w->QMaster.pendingCount(), 0);
}

// Another connection draws a number and keeps its transaction open. Meanwhile the window saves an
// order, which must complete with a non-empty number different from the held one.
void TestClientBills::numbersWhileAnotherTransactionDraws() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection other(QStringLiteral("other"));
    other.setParams(test::clusterParams());
    other.setDatabase(cs.db().name());
    other.open();
    // The transaction stays open until the rollback at the end, holding whatever the draw took.
    other.begin();
    const QString held = other.scalar("select outnumber from pGetOutNumber(1)").toString().trimmed();
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    fillNewOrder(w.w, d);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const QString mine = w->QMaster.value(QStringLiteral("fNO")).toString();
    QVERIFY(!mine.isEmpty());
    QVERIFY(mine != held);
    other.rollback();
}

// Counteracts a test bill from one window, then tries again from a second window that still shows
// the bill as it was. The database must refuse the second attempt.
void TestClientBills::counteractTwiceIsRefused() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    cs.db().run(QString::fromUtf8(kTestBillSql));
    const int id = testBill(c, d, true);
    msg::Script script;
    Window<TfrmTestBill> w(new TfrmTestBill(BillVariant::Query));
    // Located before the counteraction and never refreshed, so its record still shows the bill as
    // uncounteracted.
    Window<TfrmTestBill> stale(new TfrmTestBill(BillVariant::Query));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(stale->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acCounteract->isEnabled());
    w->acCounteract->trigger();
    QCOMPARE(script.texts().value(0), QStringLiteral("你确定要冲消当前单据吗?"));
    // Only the question box was shown; the counteraction raised nothing else.
    QCOMPARE(script.shown().size(), 1);
    // the window moved to the reversing bill, which names the original
    const QString no = c.scalar("select fNO from tTestBill where fID = :id", {{"id", id}}).toString();
    // After counteracting, the window shows the new reversing bill. Its fCancelNO and info label
    // name the original.
    const int rev = w->QMaster.value(QStringLiteral("fID")).toInt();
    QVERIFY(rev != id);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCancelNO")).toString(), no);
    QCOMPARE(w->lblCancelInfo->text(), QStringLiteral("冲销 %1单").arg(no));
    QCOMPARE(test::countOf(c, "select count(*) from tTestBill where fBeCancel = 1 and fCancelFlag = 1 and fID = :id", id),
             1);
    // The reversing line negates the original: testBill's quantity 4 becomes -4.
    QCOMPARE(test::countOf(c, "select count(*) from tTestBillSub where fQty = -4 and fID = :id", rev), 1);
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!w->acCounteract->isEnabled());
    QVERIFY(!w->acConfirm->isEnabled());
    // a second counteraction from a window that has not seen the first is refused
    script.clear();
    // The stale window still enables counteract, since its data predate the first one. The refusal
    // therefore has to come from the database.
    QVERIFY(stale->acCounteract->isEnabled());
    QVERIFY(!stale->acCounteractExecute());
    QVERIFY2(script.last().startsWith(QStringLiteral("操作失败！\r\n")), qPrintable(script.last()));
    QVERIFY(script.last().contains(QStringLiteral("不能重复冲销")));
    // Still only the original and one reversing bill. The stale window's record is left
    // uncancelled and not editing.
    QCOMPARE(test::countOf(c, "select count(*) from tTestBill"), 2);
    QVERIFY(!c.inTransaction());
    QCOMPARE(stale->QMaster.value(QStringLiteral("fCancelFlag")).toInt(), 0);
    QVERIFY(!stale->isEditing());
}

void TestClientBills::transientFailuresAreRetried_data() {
    QTest::addColumn<QString>("code");
    // The trigger fails this many attempts before letting one through.
    QTest::addColumn<int>("failures");  // how many attempts the database gives up on
    QTest::addColumn<bool>("confirmed");
    // 40001 and 40P01 are PostgreSQL's serialization failure and deadlock codes; 23514 is a check
    // violation.
    QTest::newRow("serialization failure once") << "40001" << 1 << true;
    QTest::newRow("deadlock twice") << "40P01" << 2 << true;
    QTest::newRow("deadlock every time") << "40P01" << 100 << false;
    QTest::newRow("another refusal") << "23514" << 1 << false;
}

// A confirmation the database gave up on because of other transactions' locks is run
// again without a word; what keeps failing is shown once, with nothing confirmed.
void TestClientBills::transientFailuresAreRetried() {
    // A trigger on the submit flag fails with the row's error code a set number of times. The test
    // then checks whether confirmation succeeds and how many attempts were made, read from the
    // flaky sequence.
    QFETCH(QString, code);
    QFETCH(int, failures);
    QFETCH(bool, confirmed);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    cs.db().run(QString::fromUtf8(kTestBillSql));
    // Each attempt to update fSubmitFlag draws from flaky, and the trigger raises while the draw
    // is at most failures. With 2 failures, attempts 1 and 2 fail and attempt 3 passes.
    cs.db().run(QStringLiteral(
        "create sequence flaky;"
        "create function fn_flaky() returns trigger language plpgsql security definer as $$"
        "begin if nextval('flaky') <= %1 then raise exception 'flaky' using errcode = '%2'; end if; return new; end $$;"
        "create trigger flaky before update of fSubmitFlag on tTestBill for each row execute function fn_flaky();")
                    .arg(failures)
                    .arg(code));
    const int id = testBill(c, d, false);
    msg::Script script;
    Window<TfrmTestBill> w(new TfrmTestBill(BillVariant::Entry));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QCOMPARE(w->acConfirmExecute(), confirmed);
    QCOMPARE(script.texts().value(0), QStringLiteral("你确定要审核当前单据吗?"));
    // Success shows only the question; failure adds one box for the final error.
    QCOMPARE(script.shown().size(), confirmed ? 1 : 2);
    QCOMPARE(test::countOf(c, "select count(*) from tTestBill where fSubmitFlag = 1 and fID = :id", id), confirmed ? 1 : 0);
    // Expected attempts: 23514 is not retried (1). A success takes failures + 1. The endless
    // deadlock stops after 3.
    QCOMPARE(c.scalar("select last_value from flaky").toInt(),
             code == "23514" ? 1 : confirmed ? failures + 1 : 3);
    QVERIFY(!c.inTransaction());
}

// Registers a test delivery table as a user of sell orders. Un-confirming, voiding and deleting an
// order referenced by a live delivery must then be refused, with the delivery's number in the
// message.
void TestClientBills::usedOrderRefusals() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    // fn_bill_register_use names the using table, its reference column, the caption in messages
    // and the condition, fCancelFlag = 0, under which a row counts as a use.
    cs.db().run(QStringLiteral(
        "create table tTestDelivery (fID integer generated always as identity primary key, fNO varchar(20), "
        "fSOID integer not null references tSellOrder (fID), fCancelFlag smallint not null default 0);"
        "select fn_bill_register_use('tSellOrder', 'tTestDelivery', 'fSOID', '销售出仓单', 'fCancelFlag = 0');"));
    const int confirmed = test::makeOrder(c, d, OrderState::Confirmed);
    const int unconfirmed = test::makeOrder(c, d, OrderState::Unconfirmed);
    // XC001 refers to the confirmed order and XC002 to the unconfirmed one.
    c.exec("insert into tTestDelivery (fNO, fSOID) values ('XC001', :a), ('XC002', :b)",
           {{"a", confirmed}, {"b", unconfirmed}});
    msg::Script script;

    Window<TfrmSellOrder> q(new TfrmSellOrder(nullptr, QStringLiteral("reSellOrder"), 2, BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {confirmed}));
    // Un-confirm and void are both refused. The window keeps the confirmed, uncancelled record and
    // the 弃审 caption.
    QVERIFY(!q->acConfirmExecute());
    QCOMPARE(script.last(), QStringLiteral("操作失败！\r\n该单据已被销售出仓单 XC001使用，不能弃审！"));
    QVERIFY(!q->acCounteractExecute());
    QCOMPARE(script.last(), QStringLiteral("操作失败！\r\n该单据已被销售出仓单 XC001使用，不能作废！"));
    QCOMPARE(q->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), 1);
    QCOMPARE(q->QMaster.value(QStringLiteral("fCancelFlag")).toInt(), 0);
    QCOMPARE(q->acConfirm->text(), QStringLiteral("弃审"));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fSubmitFlag = 1 and fCancelFlag = 0 and fID = :id",
                           confirmed),
             1);

    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {unconfirmed}));
    // Delete is refused; the window stays on the order with its two lines and the row remains
    // stored.
    QVERIFY(!w->acDeleteExecute());
    QVERIFY2(script.last().startsWith(QStringLiteral("删除失败!\n\r该单据已被销售出仓单 XC002使用，不能删除！")),
             qPrintable(script.last()));
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), unconfirmed);
    QCOMPARE(w->QDetail.recordCount(), 2);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fID = :id", unconfirmed), 1);
    QVERIFY(!c.inTransaction());
}

// Checks that Cancel on the question stops deletion, while a confirmed delete removes the header
// and its lines and moves the window to the remaining order.
void TestClientBills::deleteBill() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    const int a = test::makeOrder(c, d, OrderState::Unconfirmed);
    const int b = test::makeOrder(c, d, OrderState::Unconfirmed);
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {a}));
    // Cancel leaves the order in place. The second call, with nothing queued, goes ahead with the
    // delete.
    script.answer(msg::Answer::Cancel);
    QVERIFY(!w->acDeleteExecute());
    QCOMPARE(script.last(), QStringLiteral("您确定要删除当前单据吗?"));
    QVERIFY(w->acDeleteExecute());
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fID = :id", a), 0);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub where fID = :id", a), 0);
    // After deleting a, the window shows b, the only order left, with its two lines.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), b);
    QCOMPARE(w->QDetail.recordCount(), 2);
    QVERIFY(!c.inTransaction());
}

// Imports the seeded contract into a new order that already has a line. It checks the header
// values copied and the line order, that the import writes nothing, that saving links and flags
// the contract, and that it is not offered again.
void TestClientBills::contractImportFillsOrder() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    QVERIFY(w->acImport->isVisible());

    // not making a new order: nothing can be imported
    {
        client::TfrmImportSellOrder imp(w.w);
        QCOMPARE(imp.windowTitle(), QStringLiteral("合同资料"));
        QCOMPARE(imp.QMaster.recordCount(), 1);
        QVERIFY(!imp.acImport->isEnabled());
        QVERIFY(!imp.importExecute());
    }

    QVERIFY(w->acNewExecute());
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.w, 0, "fResID", d.product3));
    QVERIFY(writeLine(w.w, 0, "fQty", 1));
    bool enabled = false;
    // acImport opens the import window modally. A zero-delay timer looks at it from inside that
    // loop and triggers its import.
    QTimer::singleShot(0, this, [&] {
        auto* imp = qobject_cast<client::TfrmImportSellOrder*>(QApplication::activeModalWidget());
        QVERIFY(imp);
        QCOMPARE(imp->QDetail.recordCount(), 2);
        QCOMPARE(imp->QDetail.value(QStringLiteral("sName")).toString(), QStringLiteral("男式衬衫"));
        enabled = imp->acImport->isEnabled();
        imp->acImport->trigger();
    });
    w->acImport->trigger();
    QVERIFY(enabled);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("fContractNO")).toString(), d.contractNo);
    // The ship date, deposit, settlement and remarks come from the contract; the ship date is
    // today plus 45 days.
    QCOMPARE(w->QMaster.value(QStringLiteral("fShipDate")).toDate(), QDate::currentDate().addDays(45));
    QCOMPARE(w->QMaster.value(QStringLiteral("fEarnest")).toDouble(), 30.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("fBalanceMethod")).toString(), QStringLiteral("月结30天"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fRemarks")).toString(), QStringLiteral("签约后45天内交货"));
    // the line already there stays first
    QCOMPARE(w->QDetail.recordCount(), 3);
    QCOMPARE(w->QDetail.valueAt(0, w->QDetail.fieldIndex(QStringLiteral("fResID"))).toInt(), d.product3);
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("rSumPrice")), QStringLiteral("55000.00"));
    // The Importing flag is cleared once the import window closes.
    QVERIFY(!w->Importing);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder"), 0);  // nothing written by the import

    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // The save sets the contract's fOrderFlag to 1 and links the order to it through fContractID.
    QCOMPARE(test::countOf(c, "select fOrderFlag from tContract where fID = :id", d.contract), 1);
    QCOMPARE(c.scalar("select fContractID from tSellOrder").toInt(), d.contract);
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrderSub"), 3);
    // an ordered contract is offered no more
    QVERIFY(w->acNewExecute());
    client::TfrmImportSellOrder again(w.w);
    QCOMPARE(again.QMaster.recordCount(), 0);
    QVERIFY(!again.acImport->isEnabled());
    QVERIFY(w->acCancelExecute(false));
}

// Checks that the order window creates its import window on first use, hides rather than deletes
// it when closed, shows it again with current sources, and destroys it with itself.
void TestClientBills::importWindowIsKept() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    msg::Script script;
    // Held by QPointer so the explicit delete at the end, and what it takes along, can be
    // observed.
    QPointer<TfrmSellOrder> w = new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2);
    QVERIFY(w->importWindow() == nullptr);  // made on first use

    // first use: the seeded contract is imported and the order saved
    QVERIFY(w->acNewExecute());
    QPointer<client::TfrmImportBase> first;
    QTimer::singleShot(0, this, [&] {
        first = qobject_cast<client::TfrmImportSellOrder*>(QApplication::activeModalWidget());
        QVERIFY(first);
        first->acImport->trigger();
    });
    w->acImport->trigger();
    QVERIFY(first);
    QCOMPARE(w->importWindow(), first.data());
    QVERIFY(!first->isVisible());
    // Flushes any pending deferred deletes, so the pointer check below would catch a deleteLater
    // on close.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first);  // closing only hid it
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));

    // a second contract; the next use shows the same window with the sources of now
    const int second = c.scalar("select innumber from pGetInNumber(7)").toInt();
    c.exec("insert into tContract (fID, fNO, fCustomerID, fDeliveryDate, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(7)), :cu, current_date + 10, '甲')",
           {{"id", second}, {"cu", d.customer2}});
    c.exec("insert into tContractSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 7, 3)",
           {{"id", second}, {"p", d.product3}});
    c.exec("update tContract set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '乙' where fID = :id",
           {{"id", second}});
    QVERIFY(w->acNewExecute());
    // -1 means the timer callback never ran, which then fails the comparisons.
    int sources = -1, lines = -1, shownId = 0;
    bool sameWindow = false, canImport = false;
    QTimer::singleShot(0, this, [&] {
        auto* again = qobject_cast<client::TfrmImportSellOrder*>(QApplication::activeModalWidget());
        QVERIFY(again);
        sameWindow = again == first.data();
        sources = again->QMaster.recordCount();
        shownId = again->QMaster.value(QStringLiteral("fID")).toInt();
        lines = again->QDetail.recordCount();
        canImport = again->acImport->isEnabled();
        // Closing with exit imports nothing, so the new order keeps no lines.
        again->acExit->trigger();
    });
    w->acImport->trigger();
    QVERIFY(sameWindow);
    QCOMPARE(sources, 1);  // the ordered contract is offered no more
    QCOMPARE(shownId, second);
    QCOMPARE(lines, 1);
    QVERIFY(canImport);
    QCOMPARE(w->QDetail.recordCount(), 0);  // closed without importing
    QVERIFY(w->acCancelExecute(false));

    // it goes with its bill window
    delete w.data();
    QVERIFY(first.isNull());
}

// ----------------------------------------------------------------------------------------

void TestClientBills::conditionBuilder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clause");
    // Pattern input is trimmed and % stays a wildcard.
    QTest::newRow("number exact") << "pattern" << " XD0001 " << " and fNO ilike 'XD0001'";
    QTest::newRow("number pattern") << "pattern" << "2004%" << " and fNO ilike '2004%'";
    // In pattern input _ is escaped with a backslash, so it matches itself while % still matches
    // anything.
    QTest::newRow("pattern keeps _ plain") << "pattern" << "A_%" << " and fNO ilike 'A\\_%'";
    // Single quotes are doubled, so the whole input stays inside one string literal.
    QTest::newRow("quote in pattern") << "pattern" << "x%' or '1'='1" << " and fNO ilike 'x%'' or ''1''=''1'";
    // Plain text escapes % and backslash, so ilike matches the whole value literally,
    // case-insensitively.
    QTest::newRow("text percent plain") << "text" << "100%" << " and fNO ilike '100\\%'";
    QTest::newRow("text quote") << "text" << "O'Brien" << " and fNO ilike 'O''Brien'";
    QTest::newRow("text backslash") << "text" << "a\\b" << " and fNO ilike 'a\\\\b'";
    // Blank input adds no clause.
    QTest::newRow("blank") << "text" << "   " << "";
    QTest::newRow("number") << "number" << "30" << " and fNO=30";
    QTest::newRow("key") << "key" << "17" << " and fNO=17";
    // A key must be a whole number. Anything else adds no clause.
    QTest::newRow("key injection") << "key" << "1 or 1=1" << "";
    // A from-date and a to-date six days later give a lower bound inclusive and an upper bound
    // seven days after the from-date, exclusive, so the whole of the to-day is included.
    QTest::newRow("dates") << "dates" << "2026-03-01" << " and fNO>=date '2026-03-01' and fNO<date '2026-03-08'";
}

// Builds one clause of the row's kind for field fNO and compares the text. Every row also checks
// that a non-numeric number input is refused.
void TestClientBills::conditionBuilder() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, clause);
    client::ConditionBuilder b;
    const QString f = QStringLiteral("fNO");
    if (kind == QLatin1String("pattern")) b.pattern(f, typed);
    if (kind == QLatin1String("text")) b.text(f, typed);
    if (kind == QLatin1String("number")) b.number(f, typed, QStringLiteral("订金"));
    if (kind == QLatin1String("key")) b.key(f, typed);
    if (kind == QLatin1String("dates")) {
        const QDate from = QDate::fromString(typed, Qt::ISODate);
        // The to-date is six days after the from-date; the expected clause's upper bound is one
        // day later.
        b.dateRange(f, from, from.addDays(6));
    }
    QCOMPARE(b.conditions(), clause);
    bool refused = false;
    // number throws data::DataError whose message names the field's label, here 订金.
    try {
        client::ConditionBuilder().number(f, QStringLiteral("三十"), QStringLiteral("订金"));
    } catch (const data::DataError& e) {
        refused = e.message() == QStringLiteral("“订金”必须是数字！");
    }
    QVERIFY(refused);
}

void TestClientBills::searchFindsWhatItSays_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // Orders whose fMaker must be found, in any order.
    QTest::addColumn<QStringList>("makers");  // of the orders found
    const QStringList all{"O'Brien", "100%", "王_五", "王x五", "' or 1=1 --", "plain"};
    QTest::newRow("quote") << "maker" << "O'Brien" << QStringList{"O'Brien"};
    QTest::newRow("any case") << "maker" << "o'brien" << QStringList{"O'Brien"};
    QTest::newRow("percent is plain text") << "maker" << "100%" << QStringList{"100%"};
    // A text box matches the whole value, so a prefix finds nothing.
    QTest::newRow("no prefix match") << "maker" << "100" << QStringList{};
    QTest::newRow("underscore is plain") << "maker" << "王_五" << QStringList{"王_五"};
    QTest::newRow("sql finds itself") << "maker" << "' or 1=1 --" << QStringList{"' or 1=1 --"};
    // The statement text finds nothing and leaves all six orders stored, as the count at the end
    // checks.
    QTest::newRow("sql statement") << "maker" << "'; delete from tSellOrder; --" << QStringList{};
    // The number box is a pattern, so XD% finds all six.
    QTest::newRow("number pattern") << "number" << "XD%" << all;
    QTest::newRow("number pattern quote") << "number" << "%' or '1'='1" << QStringList{};
    QTest::newRow("nothing typed") << "maker" << "" << all;
}

// Runs a real search through the sell order's dialog, built but never shown, over six orders whose
// makers hold quotes, %, _ and SQL text. It then compares the makers found.
void TestClientBills::searchFindsWhatItSays() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, makers);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    for (const char* m : {"O'Brien", "100%", "王_五", "王x五", "' or 1=1 --", "plain"})
        test::makeOrder(cs.account(), d, OrderState::Unconfirmed, QString::fromUtf8(m));
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    client::TfrmLookupBase dlg(w.w, TfrmSellOrder::searchDecl());
    dlg.edit(dlg.indexOf(box == QLatin1String("maker") ? QStringLiteral("fMaker") : QStringLiteral("fNO")))
        ->setText(typed);
    // OK builds Conditions, which reopen appends to the window's query.
    QVERIFY(dlg.bitbtnOkClick());
    w->reopen(dlg.Conditions);
    // No box at all, so the database accepted every query built.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    QStringList found;
    for (int r = 0; r < w->QMaster.recordCount(); ++r)
        found << w->QMaster.valueAt(r, w->QMaster.fieldIndex(QStringLiteral("fMaker"))).toString();
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder"), 6);
}

// Checks the search dialog's date pair rules, a customer combined with dates, refusal of a bad
// date, and clearing.
void TestClientBills::searchDialogRules() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    const int a = test::makeOrder(cs.account(), d, OrderState::Unconfirmed);
    const int b = test::makeOrder(cs.account(), d, OrderState::Unconfirmed);
    cs.account().exec("update tSellOrder set fShipDate = date '2026-03-10', fCustomerID = :c where fID = :id",
                      {{"c", d.customer2}, {"id", b}});
    msg::Script script;
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    client::TfrmLookupBase dlg(w.w, TfrmSellOrder::searchDecl());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("销售单查询"));
    // a from-date sets the to-date; a to-date before it is refused and reset
    const int ship = dlg.indexOf(QStringLiteral("fShipDate"));
    dlg.fromDate(ship)->setText(QStringLiteral("2026-03-01"));
    // setText does not emit editingFinished, so it is emitted by hand to run the dialog's date
    // rules.
    Q_EMIT dlg.fromDate(ship)->editingFinished();
    // Setting the from-date fills the to-date with the same day.
    QCOMPARE(dlg.toDate(ship)->date(), QDate(2026, 3, 1));
    // A to-date before the from-date is refused with a box and reset to the from-date.
    dlg.toDate(ship)->setText(QStringLiteral("2026-02-01"));
    Q_EMIT dlg.toDate(ship)->editingFinished();
    QCOMPARE(script.last(), QStringLiteral("不能小于起始日期！"));
    QCOMPARE(dlg.toDate(ship)->date(), QDate(2026, 3, 1));
    dlg.toDate(ship)->setText(QStringLiteral("2026-03-31"));
    QVERIFY(dlg.bitbtnOkClick());
    w->reopen(dlg.Conditions);
    // Only b, whose ship date lies in the range, is found.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), b);
    // a customer chosen from its list, together with the dates
    dlg.combo(dlg.indexOf(QStringLiteral("fCustomerID")))->setKey(d.customer);
    QVERIFY(dlg.bitbtnOkClick());
    w->reopen(dlg.Conditions);
    QCOMPARE(w->QMaster.recordCount(), 0);
    // a date that is none is refused, and Conditions stays as it was
    const QString before = dlg.Conditions;
    dlg.fromDate(dlg.indexOf(QStringLiteral("fDate")))->setText(QStringLiteral("明天"));
    QVERIFY(!dlg.bitbtnOkClick());
    QVERIFY(script.last().contains(QStringLiteral("不是有效的日期")));
    QCOMPARE(dlg.Conditions, before);
    // clear empties every box; OK with nothing gives every bill of FindSQL
    dlg.bitbtnClearClick();
    QVERIFY(dlg.bitbtnOkClick());
    QCOMPARE(dlg.Conditions, QString());
    w->reopen(dlg.Conditions);
    QCOMPARE(w->QMaster.recordCount(), 2);
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {a}));
}

// Checks every stock search declaration's caption and field order, and that each dialog opens. It
// also checks one dialog's built clause and the test bill searching with its family's dialog.
void TestClientBills::stockSearchDialogs() {
    using client::StockLookup;
    struct Expect {
        StockLookup which;
        const char* caption;
        // Field names separated by spaces, in the order the declaration lists them.
        const char* fields;
    };
    const Expect expected[] = {
        {StockLookup::Transfer, "移仓单查询", "fNO fHandWorkNO fOutDepot fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::Transition, "转换单查询", "fNO fHandWorkNO fOutDepot fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::TakeMateriel, "领料单查询",
         "fNO fHandWorkNO fProduceID fOutDep fInDep fOutDepot fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::SupplyTakeMateriel, "补料单查询",
         "fNO fProduceID fOutDep fInDep fOutDepot fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::ReturnMateriel, "回料单查询",
         "fNO fHandWorkNO fProduceID fOutDep fInDep fOutDepot fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::ProductsIn, "物料入仓单查询", "fNO fHandWorkNO fInDep fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::ProductsOut, "物料出仓单查询",
         "fNO fHandWorkNO fOutDep fOutDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::ProductsIncome, "产品入库单查询",
         "fNO fHandWorkNO fProduceID fInDep fOutDep fInDepot fDate fSubmitDate fMaker fSubmitUser"},
        {StockLookup::StorageCheck, "盘点单查询", "fNO fHandWorkNO fDepot fDate fSubmitDate fMaker fSubmitUser"},
    };
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    // A production order with id 5 and two storages give the combos of the stock dialogs rows to
    // list.
    cs.db().run(QString::fromUtf8(kTestBillSql) +
                QStringLiteral("insert into tProduceOrder (fID, fNO, fProductID, fQty) values (5, 'SC001', %1, 1);"
                               "insert into tStorage (fCode, fName) values ('01', '成品仓'), ('02', '原料仓');")
                    .arg(d.product1));
    for (const Expect& e : expected) {
        const client::SearchDecl& decl = client::stockLookupDecl(e.which);
        QCOMPARE(decl.caption, QString::fromUtf8(e.caption));
        QStringList fields;
        for (const client::SearchField& f : decl.fields) fields << f.field;
        QCOMPARE(fields.join(u' '), QString::fromLatin1(e.fields));
        client::TfrmLookupStockBill dlg(nullptr, e.which);  // every list opens
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8(e.caption));
    }
    client::TfrmLookupStockBill issue(nullptr, StockLookup::TakeMateriel);
    // edit(0) is the number box, the first field. The conditions follow field order: number,
    // production order, maker.
    issue.edit(0)->setText(QStringLiteral("LL%"));
    issue.combo(issue.indexOf(QStringLiteral("fProduceID")))->setKey(5);
    issue.edit(issue.indexOf(QStringLiteral("fMaker")))->setText(QStringLiteral("张三"));
    QCOMPARE(issue.buildConditions(),
             QStringLiteral(" and fNO ilike 'LL%' and fProduceID=5 and fMaker ilike '张三'"));

    // a stock bill window searching with its family's dialog
    const int a = testBill(cs.account(), d, false);
    testBill(cs.account(), d, false);
    // Only bill a is put in storage 01, so a search on that in-depot finds only a.
    cs.account().exec("update tTestBill set fInDepot = (select fID from tStorage where fCode = '01') where fID = :id",
                      {{"id", a}});
    msg::Script script;
    Window<TfrmTestBill> w(new TfrmTestBill);
    // The entry window opens with both test bills listed.
    QCOMPARE(w->QMaster.recordCount(), 2);
    // acFindExecute opens the search dialog modally; the timer fills and confirms it from inside
    // that loop.
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("移仓单查询"));
        dlg->combo(dlg->indexOf(QStringLiteral("fInDepot")))->setKey(
            cs.account().scalar("select fID from tStorage where fCode = '01'"));
        dlg->bitbtnOkClick();
    });
    QVERIFY(w->acFindExecute());
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fID")).toInt(), a);
    // the dialog keeps its entries for the next search; cancel keeps the rows
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        QVERIFY(dlg->combo(dlg->indexOf(QStringLiteral("fInDepot")))->key().isValid());
        dlg->bitbtnClose->click();
    });
    QVERIFY(!w->acFindExecute());
    QCOMPARE(w->QMaster.recordCount(), 1);
}

// ----------------------------------------------------------------------------------------

void TestClientBills::closeQuestion() {
    // Checks the question asked when closing an order with changes: Cancel keeps it, Yes with a
    // refused save keeps it, and No discards and closes.
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    // Held by QPointer, so the deletion that follows a successful close can be seen.
    QPointer<TfrmSellOrder> w = new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2);
    w->show();
    fillNewOrder(w, d);
    script.answer(msg::Answer::Cancel);
    QVERIFY(!w->close());
    QCOMPARE(script.last(), QStringLiteral("是否保存当前的修改？"));
    QVERIFY(w->isEditing());
    // Yes with a save that is refused keeps the window open
    w->shipDateEdit->setText(QString());
    script.answer(msg::Answer::Yes);
    QVERIFY(!w->close());
    QCOMPARE(script.last(), QStringLiteral("请指定交货日期！"));
    // No discards and closes
    script.answer(msg::Answer::No);
    QVERIFY(w->close());
    // Flushes deferred deletes so the pointer shows whether the closed window was deleted.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder"), 0);
}

void TestClientBills::closingPageAsksItsWindows_data() {
    QTest::addColumn<msg::Answer>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saved");
    QTest::newRow("cancel keeps page and order") << msg::Answer::Cancel << false << 0;
    QTest::newRow("no discards") << msg::Answer::No << true << 0;
    QTest::newRow("yes saves") << msg::Answer::Yes << true << 1;
}

// Opens the sell order function on a module page, leaves a new order in it, and closes the page.
// The order window's question must be asked once, and its answer decides whether page and order
// survive.
void TestClientBills::closingPageAsksItsWindows() {
    QFETCH(msg::Answer, answer);
    QFETCH(bool, closes);
    QFETCH(int, saved);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    QPointer<client::TfrmModuleControl> page = client::createModulePage(2, nullptr);
    page->show();
    QPointer<TfrmSellOrder> w =
        qobject_cast<TfrmSellOrder*>(client::openPageFunction(page, 2, QStringLiteral("saSaleOrder")));
    QVERIFY(w);
    fillNewOrder(w, d);
    // Opening the page raises boxes of its own, which are dropped here before the answer is
    // queued.
    script.clear();  // the page's missing pictures
    script.answer(answer);
    QCOMPARE(page->close(), closes);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("是否保存当前的修改？")});
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.isNull(), closes);
    QCOMPARE(w.isNull(), closes);
    // When the page stays, the order is cancelled and the page deleted by hand to end the test.
    if (!closes) {
        QVERIFY(page->isVisible() && w->isVisible());
        QVERIFY(w->isNewBill());
        QCOMPARE(w->QDetail.recordCount(), 1);
        QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), d.customer);
        QVERIFY(w->acCancelExecute(false));
        delete page.data();
    }
    // Yes stores the order with its single line from fillNewOrder; the other answers store
    // nothing.
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrder"), saved);
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tSellOrderSub"), saved);
}

// Opens each sell order function on a page and checks its variant, caption and action name.
// Opening it again must return the same window.
void TestClientBills::pageFunctions() {
    test::ClientSession cs;
    BillData::seed(cs.account());
    QWidget page;
    struct Fn {
        const char* action;
        BillVariant variant;
        const char* caption;
    };
    const Fn fns[] = {{"saSaleOrder", BillVariant::Entry, "销售订单"},
                      {"stSubmit", BillVariant::Review, "销售订单审核"},
                      {"stCancel", BillVariant::Cancel, "销售订单作废"},
                      {"stFinish", BillVariant::Finish, "销售订单结单"},
                      {"reSellOrder", BillVariant::Query, "销售订单查询"}};
    // QPointer lets the final loop delete only the windows still alive.
    QList<QPointer<QWidget>> opened;
    for (const Fn& f : fns) {
        QWidget* w = client::openPageFunction(&page, 2, QString::fromLatin1(f.action));
        auto* order = qobject_cast<TfrmSellOrder*>(w);
        QVERIFY2(order, f.action);
        QCOMPARE(order->variant(), f.variant);
        QCOMPARE(order->windowTitle(), QString::fromUtf8(f.caption));
        QCOMPARE(order->actionName(), QString::fromLatin1(f.action));
        QCOMPARE(client::openPageFunction(&page, 2, QString::fromLatin1(f.action)), w);  // one instance
        opened << w;
    }
    for (const auto& w : opened) delete w.data();
}

void TestClientBills::screenshots() {
    // The order window with a few lines and its printed order, for looking at.
    const QString out = QDir(QString::fromLocal8Bit(qgetenv("TESSOR_BIN_DIR"))).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(out);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    const int id = test::makeOrder(cs.account(), d, OrderState::Unconfirmed, QStringLiteral("系统管理员"), d.contractNo);
    // An extra line of 120 × 36.8 = 4416.00 on top of the order's own lines.
    cs.account().exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 120, 36.8)",
                      {{"id", id}, {"p", d.product3}});
    // Salesperson, deposit, settlement and remarks are filled in and the order confirmed, so the
    // window and print show a complete order.
    cs.account().exec("update tSellOrder set fSeller = :s, fEarnest = 30, fBalanceMethod = '货到验收后30天内付清', "
                      "fRemarks = '按合同交货，分两批发运', fSubmitFlag = 1, fSubmitDate = current_date, "
                      "fSubmitUser = '系统管理员' where fID = :id",
                      {{"s", d.seller}, {"id", id}});
    Window<TfrmSellOrder> w(new TfrmSellOrder(nullptr, QStringLiteral("reSellOrder"), 2, BillVariant::Query));
    w->resize(900, 620);
    w->show();
    // grab() needs the window exposed first. The short wait after locating lets the new record
    // paint.
    QVERIFY(QTest::qWaitForWindowExposed(w.w));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QTest::qWait(50);
    QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("sellorder-window.png"))));
    Window<TfrmSellOrder> e(new TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2));
    e->resize(900, 620);
    e->show();
    fillNewOrder(e.w, d);
    QTest::qWait(50);
    QVERIFY(e->grab().save(QDir(out).filePath(QStringLiteral("sellorder-new.png"))));
    QVERIFY(e->acCancelExecute(false));
    // The query window's report is rendered and written as a PDF next to the screenshots.
    QVERIFY(report::writePdf(w->renderReports(), QDir(out).filePath(QStringLiteral("sellorder.pdf"))));
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots of TestClientBills.
QTEST_MAIN(TestClientBills)
#include "tst_client_bills.moc"
