// The contract windows: making, confirming and voiding a contract, its three printed
// documents, its search, and its place in the sell order's import.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "client/frameworks/pickers.h"
#include "client/sales/tfrmcontractmanage.h"
#include "client/sales/tfrmsellorder.h"
#include "client/session/session.h"
#include "client/shell/globals.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "report/report.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using client::BillVariant;
using client::TfrmContractManage;
using test::BillData;

namespace {

// Owns one contract window for the length of a test. The QPointer turns null if Qt destroys the
// window first, so deleting through it in the destructor is then a no-op instead of a double
// delete.
struct Window {
    QPointer<TfrmContractManage> w;
    explicit Window(TfrmContractManage* window) : w(window) {}
    ~Window() { delete w.data(); }
    TfrmContractManage* operator->() const { return w.data(); }
};

// Finds the detail column by its field name in QDetail, then writes the cell through the grid's
// model, as typed input would. It returns writeCell's result so callers can wrap it in QVERIFY.
bool writeLine(TfrmContractManage* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

}  // namespace

// Qt Test runs each slot as a test, and each _data slot feeds its rows to the slot of the same
// name without the suffix. Most tests build their own ClientSession and seed BillData, so no
// database state carries over between them.
class TestContracts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void contractRoad();
    void saveRefusals_data();
    void saveRefusals();
    void emptyContractPrintsZero();
    void searchByTerms_data();
    void searchByTerms();
    void unconfirmAfterOrder();
    void pageFunctions();
    void screenshots();

private:
    // What the installed customer picker returns. It stays 0 until contractRoad sets it to the
    // seeded customer.
    int pickedCustomer_ = 0;
};

void TestContracts::initTestCase() {
    // The lambda captures this, so each pick reads pickedCustomer_ as it is at call time, not as
    // it was when the picker was installed.
    client::installPicker(client::Picker::Customer, [this](QWidget*) { return pickedCustomer_; });
    report::setCompanyName(QStringLiteral("设置里的公司名"));
}

// Walks one contract through its whole path. The entry window creates and saves it with two lines,
// confirming it offers it to a sell order's import, the query window prints its three pages, and
// voiding it locks both actions.
void TestContracts::contractRoad() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    cs.dm().reloadCompanyInfo();
    Connection& c = cs.account();
    msg::Script script;
    Window w(new TfrmContractManage(nullptr, QStringLiteral("saBargain"), 2));
    QCOMPARE(w->windowTitle(), QStringLiteral("合同维护"));
    QCOMPARE(w->lblBillCaption->text(), QStringLiteral("合 同 书"));
    QVERIFY(!w->acImport->isVisible() && !w->acFinish->isVisible());
    QCOMPARE(w->acCounteract->text(), QStringLiteral("作废"));
    QVERIFY(w->pnlBottom->isHidden());
    QCOMPARE(w->pages->count(), 3);

    // every editor of the pages writes a column of the contract
    for (const QLineEdit* e : w->pages->findChildren<QLineEdit*>())
        if (!e->objectName().isEmpty() && e->objectName() != QLatin1String("sCustomerName"))
            QVERIFY2(w->QMaster.hasField(e->objectName()), qPrintable(e->objectName()));

    // A new bill has to exist before the picker, the master fields or the detail lines can be
    // written.
    QVERIFY(w->acNewExecute());
    // Set before pickCustomer because the picker reads the member only when it is called.
    pickedCustomer_ = d.customer;
    w->pickCustomer();
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("上海华美服饰有限公司"));
    w->QMaster.setValue(QStringLiteral("fDeliveryDate"), QDate::currentDate().addDays(60));
    w->QMaster.setValue(QStringLiteral("fQYAdress"), QStringLiteral("苏州"));
    w->QMaster.setValue(QStringLiteral("fQuality"), QStringLiteral("按国家标准执行"));
    w->QMaster.setValue(QStringLiteral("fCheck"), QStringLiteral("到货后7日内验收"));
    w->QMaster.setValue(QStringLiteral("fSAType"), QStringLiteral("A-01"));
    w->QMaster.setValue(QStringLiteral("fSCScale"), QStringLiteral("2"));
    w->QMaster.setValue(QStringLiteral("fNNotes"), QStringLiteral("颜色另行确认"));
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.w, 0, "fResID", d.product1));
    QVERIFY(writeLine(w.w, 0, "fQty", 1000));
    QVERIFY(writeLine(w.w, 0, "fUnitPrice", 48));
    QVERIFY(w->acAddLineExecute());
    QVERIFY(writeLine(w.w, 1, "fResID", d.product3));
    QVERIFY(writeLine(w.w, 1, "fQty", 234.5));
    QVERIFY(writeLine(w.w, 1, "fUnitPrice", 0.5));
    // The footer sums the amount: 1000 × 48 = 48000 plus 234.5 × 0.5 = 117.25 gives 48117.25. The
    // quantity column gets no sum text.
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("rSumPrice")), QStringLiteral("48117.25"));
    QCOMPARE(w->dxDGSumFooter->sumText(QStringLiteral("fQty")), QString());  // the amount alone
    // If the save is refused, the last message the script recorded becomes the failure text.
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QVERIFY(no.startsWith(QStringLiteral("HT")));
    // Both detail lines must be stored under the new contract's fID.
    QCOMPARE(test::countOf(c, "select count(*) from tContractSub where fID = :id", id), 2);
    QCOMPARE(c.scalar("select fNNotes from tContract where fID = :id", {{"id", id}}).toString(),
             QStringLiteral("颜色另行确认"));

    // confirmed, it is offered to a new order's import
    w->acConfirm->trigger();
    // Confirming sets fSubmitFlag to 1 in the table itself, not only on screen.
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tContract where fID = :id", id), 1);
    {
        QPointer<client::TfrmSellOrder> order = new client::TfrmSellOrder(nullptr, QStringLiteral("saSaleOrder"), 2);
        QVERIFY(order->acNewExecute());
        {
            // Inner scope: this stack dialog is a child of the order window, so it must be
            // destroyed before its parent is deleted, or Qt would delete it a second time.
            client::TfrmImportSellOrder imp(order);  // a child of the order window
            // The confirmed contract must be listed by its number, with the import action usable.
            QVERIFY(imp.QMaster.locate(QStringLiteral("fNO"), {no}));
            QVERIFY(imp.acImport->isEnabled());
        }
        // The unsaved new order is cancelled before its window is deleted.
        QVERIFY(order->acCancelExecute(false));
        delete order.data();
    }

    // the query window prints the three documents
    Window q(new TfrmContractManage(nullptr, QStringLiteral("reSaleBargain"), 2, BillVariant::Query));
    QCOMPARE(q->windowTitle(), QStringLiteral("合同查询"));
    QVERIFY(!q->acNew->isVisible() && !q->acSave->isVisible());
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    report::Document printed;
    // The hook keeps the printed document instead of showing it. It is reset to empty straight
    // after, so later prints behave normally.
    client::TfrmBillBase::setPrintHook([&](const report::Document& doc, QWidget*) { printed = doc; });
    q->acPrint->trigger();
    client::TfrmBillBase::setPrintHook({});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("contract.pdf"));
    QVERIFY(report::writePdf(printed, pdf));
    // Pages are compared as squeezed text, so neighbouring cells run together. For example, the
    // total row reads 1,234.50 (1000 + 234.5) directly followed by 48,117.25.
    const QStringList pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), 3);
    const QString contract = test::squeezed(pages[0]);
    // Page one must show both parties and their details, the contract number, today's signing date
    // and the terms written above.
    for (const QString& s :
         {QStringLiteral("合同书"), QStringLiteral("供方:锦绣服装有限公司"), QStringLiteral("合同编号:") + no,
          QStringLiteral("需方:上海华美服饰有限公司"),
          QStringLiteral("签订时间：") + QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")),
          QStringLiteral("二、质量要求技术标准：按国家标准执行"), QStringLiteral("七、验收标准、方法及提出异议期限：到货后7日内验收"),
          QStringLiteral("地址：苏州市工业园区星湖街88号"), QStringLiteral("地址：上海市南京路1号"),
          QStringLiteral("传真：021-63250002"), QStringLiteral("委托代表：")})
        QVERIFY2(contract.contains(s), qPrintable(s + QStringLiteral(" in ") + contract));
    const QString att1 = test::squeezed(pages[1]);
    for (const QString& s : {QStringLiteral("附表一："), QStringLiteral("男式衬衫"), QStringLiteral("48,000.00"),
                             QStringLiteral("合计1,234.5048,117.25"),
                             QStringLiteral("人民币大写:") + client::moneyInCapitals(48117.25),
                             QStringLiteral("￥48,117.25")})
        QVERIFY2(att1.contains(s), qPrintable(s + QStringLiteral(" in ") + att1));
    // Pins the spelled-out amount, since the page check above builds its expected text with this
    // same function.
    QCOMPARE(client::moneyInCapitals(48117.25), QStringLiteral("肆万捌仟壹佰壹拾柒元贰角伍分"));
    const QString att2 = test::squeezed(pages[2]);
    // Page two carries the size ratio table with the A-01 type and the notes.
    for (const QString& s : {QStringLiteral("附表二:"), QStringLiteral("成衣/领片规格配比:"), QStringLiteral("型号A-01"),
                             QStringLiteral("备注：颜色另行确认")})
        QVERIFY2(att2.contains(s), qPrintable(s + QStringLiteral(" in ") + att2));

    // void
    QVERIFY(q->acCounteract->isEnabled());
    // The script answers the confirmation question, and the last recorded message must be that
    // question.
    q->acCounteract->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要作废当前合同吗?"));
    QCOMPARE(test::countOf(c, "select fCancelFlag from tContract where fID = :id", id), 1);
    QVERIFY(q->lblCancel->isVisibleTo(q.w));
    QCOMPARE(q->lblCancel->text(), QStringLiteral("已作废"));
    QVERIFY(!q->acConfirm->isEnabled());
    QVERIFY(!q->acCounteract->isEnabled());
    // Voiding must not leave a transaction open on the connection.
    QVERIFY(!c.inTransaction());
}

// Each row blanks one required field and names the message the refused save must show.
void TestContracts::saveRefusals_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::newRow("customer") << "fCustomerID" << QStringLiteral("请指定客户！");
    QTest::newRow("delivery date") << "fDeliveryDate" << QStringLiteral("请指定交货期限！");
}

// Starts from a customer and a delivery date that would pass, then clears one of them. The save
// must fail with that row's message, the bill stays new, and the table still holds only the
// fixture's contract.
void TestContracts::saveRefusals() {
    QFETCH(QString, missing);
    QFETCH(QString, message);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    msg::Script script;
    Window w(new TfrmContractManage(nullptr, QStringLiteral("saBargain"), 2));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fCustomerID"), d.customer);
    w->QMaster.setValue(QStringLiteral("fDeliveryDate"), QDate::currentDate());
    w->QMaster.setValue(missing, QVariant());
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), message);
    QVERIFY(w->isNewBill());
    QCOMPARE(test::countOf(cs.account(), "select count(*) from tContract"), 1);  // the fixture's
}

// Saves a contract with no lines, so attachment one must print zero both in capitals and as ¥0.00.
void TestContracts::emptyContractPrintsZero() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    cs.dm().reloadCompanyInfo();
    msg::Script script;
    Window w(new TfrmContractManage(nullptr, QStringLiteral("saBargain"), 2));
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fCustomerID"), d.customer2);
    w->QMaster.setValue(QStringLiteral("fDeliveryDate"), QDate::currentDate());
    QVERIFY(w->acSaveExecute());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QStringList pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), 3);
    const QString att1 = test::squeezed(pages[1]);
    QVERIFY2(att1.contains(QStringLiteral("人民币大写:零元")), qPrintable(att1));
    QVERIFY2(att1.contains(QStringLiteral("￥0.00")), qPrintable(att1));
    // a customer without a full name is named by its short name
    QVERIFY(test::squeezed(pages[0]).contains(QStringLiteral("需方:锦程商贸")));
}

// Each row gives the search field, the typed text, the number of contracts expected after
// reopening, and the refusal message, which is empty when the search is accepted. Deposit 30 finds
// one contract but 3 finds none, so numbers are not matched as substrings. Text that is not a
// number is refused, and the window then still lists both contracts. Terms match only exactly. The
// quoted text is treated as plain text, and HT% is expected to find both contracts.
void TestContracts::searchByTerms_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("message");
    QTest::newRow("deposit") << "fEarnest" << "30" << 1 << QString();
    QTest::newRow("deposit other") << "fEarnest" << "3" << 0 << QString();
    QTest::newRow("deposit no number") << "fEarnest" << "三十" << 2 << QStringLiteral("“订金”必须是数字！");
    QTest::newRow("terms exact") << "fBalanceMethod" << "月结30天" << 1 << QString();
    QTest::newRow("terms part") << "fBalanceMethod" << "月结" << 0 << QString();
    QTest::newRow("terms quote") << "fBalanceMethod" << "现金'); delete from tContract; --" << 0 << QString();
    QTest::newRow("number pattern") << "fNO" << "HT%" << 2 << QString();
}

void TestContracts::searchByTerms() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, found);
    QFETCH(QString, message);
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    // Adds a second contract with deposit 20 and terms 现金, so every search row can tell it apart
    // from the fixture's contract. Its fID and fNO come from the two number procedures.
    c.exec("insert into tContract (fID, fNO, fCustomerID, fDeliveryDate, fEarnest, fBalanceMethod, fSubmitFlag) "
           "values ((select innumber from pGetInNumber(7)), (select outnumber from pGetOutNumber(7)), :c, "
           "current_date, 20, '现金', 0)",
           {{"c", d.customer2}});
    // Marks every unconfirmed contract confirmed, after which the query window lists both.
    c.exec("update tContract set fSubmitFlag = 1 where fSubmitFlag = 0");
    msg::Script script;
    Window q(new TfrmContractManage(nullptr, QStringLiteral("reSaleBargain"), 2, BillVariant::Query));
    QCOMPARE(q->QMaster.recordCount(), 2);
    client::TfrmLookupBase dlg(q.w, TfrmContractManage::searchDecl());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("合同查询"));
    dlg.edit(dlg.indexOf(field))->setText(typed);
    // The OK click succeeds only for rows that expect no message.
    QCOMPARE(dlg.bitbtnOkClick(), message.isEmpty());
    if (!message.isEmpty()) QCOMPARE(script.last(), message);
    // Reloads the query with the dialog's conditions and then counts the rows.
    q->reopen(dlg.Conditions);
    QCOMPARE(q->QMaster.recordCount(), found);
    // The table still holds two contracts, so no typed text removed any.
    QCOMPARE(test::countOf(c, "select count(*) from tContract"), 2);
}

// A confirmed order made from the fixture's contract sets its fOrderFlag. The confirm action then
// reads 弃审, and unconfirming still succeeds and clears fSubmitFlag.
void TestContracts::unconfirmAfterOrder() {
    test::ClientSession cs;
    const BillData d = BillData::seed(cs.account());
    Connection& c = cs.account();
    test::makeOrder(c, d, test::OrderState::Confirmed, QStringLiteral("制单人"), d.contractNo);
    QCOMPARE(test::countOf(c, "select fOrderFlag from tContract where fID = :id", d.contract), 1);
    msg::Script script;
    Window q(new TfrmContractManage(nullptr, QStringLiteral("reSaleBargain"), 2, BillVariant::Query));
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {d.contract}));
    QCOMPARE(q->acConfirm->text(), QStringLiteral("弃审"));
    QVERIFY2(q->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tContract where fID = :id", d.contract), 0);
}

// Opens the contract entry and contract query functions by their codes and checks that each comes
// up as the matching variant. The query window lists the one seeded contract.
void TestContracts::pageFunctions() {
    test::ClientSession cs;
    BillData::seed(cs.account());
    QWidget page;
    QPointer<QWidget> a = client::openPageFunction(&page, 2, QStringLiteral("saBargain"));
    QPointer<QWidget> b = client::openPageFunction(&page, 2, QStringLiteral("reSaleBargain"));
    auto* entry = qobject_cast<TfrmContractManage*>(a.data());
    auto* query = qobject_cast<TfrmContractManage*>(b.data());
    QVERIFY(entry && query);
    QCOMPARE(entry->variant(), BillVariant::Entry);
    QCOMPARE(query->variant(), BillVariant::Query);
    QCOMPARE(query->QMaster.recordCount(), 1);
    delete a.data();
    delete b.data();
}

void TestContracts::screenshots() {
    // Writes into a screenshots folder beside the directory named by TESSOR_BIN_DIR, creating it
    // if needed. If the variable is unset, the path is resolved from the current directory.
    const QString out = QDir(QString::fromLocal8Bit(qgetenv("TESSOR_BIN_DIR"))).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(out);
    test::ClientSession cs;
    BillData::seed(cs.account());
    cs.dm().reloadCompanyInfo();
    // Clears every flag first. The second update has no where clause, so every contract becomes
    // confirmed and gets all of its terms and ratio fields filled.
    cs.account().exec("update tContract set fSubmitFlag = 0");
    cs.account().exec(
        "update tContract set fSubmitFlag = 1, fQuality = '按国家标准 GB/T 2660 执行，色差不低于4级', fDeliveryAdress = '需方仓库，供方送货', "
        "fTransportMethod = '汽运，运费由供方承担', fCasing = '每件独立胶袋，十件一箱', "
        "fCheck = '到货后7日内验收，逾期视为合格', fDissension = '协商解决，协商不成由供方所在地法院管辖', "
        "fOther = '未尽事宜双方另行协商', fSouthScale = '1:2:2', fNorthScale = '1:1', fSAType = 'A-01', "
        "fSBType = 'A-01', fSCType = 'A-01', fSASpec = 'S', fSBSpec = 'M', fSCSpec = 'L', fSAScale = '1', "
        "fSBScale = '2', fSCScale = '2', fNAType = 'B-02', fNBType = 'B-02', fNASpec = 'M', fNBSpec = 'L', "
        "fNAScale = '1', fNBScale = '1', fSNotes = '尺码按附表执行', fNNotes = '颜色另行确认'");
    Window w(new TfrmContractManage(nullptr, QStringLiteral("reSaleBargain"), 2, BillVariant::Query));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.w));
    // The short wait lets pending paints finish before the window is grabbed.
    QTest::qWait(50);
    QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("contract-window.png"))));
    // Index 2 is the third page, the one with the size ratios.
    w->pages->setCurrentIndex(2);
    QTest::qWait(50);
    QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("contract-window-ratios.png"))));
    QVERIFY(report::writePdf(w->renderReports(), QDir(out).filePath(QStringLiteral("contract.pdf"))));
}

// Generates main() for this test class. The moc include is needed because Q_OBJECT is declared in
// this source file.
QTEST_MAIN(TestContracts)
#include "tst_contracts.moc"
