// Receipts, payments and charges: what each movement does to the partner's receivable or
// payable and usable deposit, with every balance equal to its ledger; the receipt window's
// defaults, type, settle and deposit rules; two clerks confirming receipts of one customer
// at once; the page functions' windows; the search's amount range; the printed receipt.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>

#include "client/finance/tfrmpayment.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/shell/windows.h"
#include "database/proccall.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::BillVariant;
using client::MoneyBill;
using client::TfrmPaymentCustomer;
using test::BillData;
using test::Window;

namespace {

// Module number handed both to every window constructor here and to openPageFunction in windows(),
// so windows built directly and those opened from the page share it.
constexpr int kFinance = 9;

// Builds a payment window of the given kind and variant, always under the acReceive action name
// and with no parent; the caller gets the raw pointer, and every test here either wraps it in
// Window or deletes it itself.
TfrmPaymentCustomer* open(MoneyBill kind, BillVariant variant = BillVariant::Entry) {
    return new TfrmPaymentCustomer(nullptr, QStringLiteral("acReceive"), kFinance, kind, variant);
}

// Customer C001 owing 100 with a deposit of 20 at the opening, provider P001 owed 300;
// storage S1 holding 10 of each product at cost 3.
struct Book {
    // Session whose account connection c() returns; all fixture SQL runs through it.
    test::ClientSession cs;
    BillData d;
    int provider = 0, s1 = 0;
    Book() {
        // Seeded first, since the updates and inserts below use its customer and its products.
        d = BillData::seed(c());
        // Opening figures of the customer: fOriginSum is the receivable and fRemain the deposit,
        // which balances() reads back as "100/20"; offLedger() also takes these columns as the
        // opening.
        c().exec("update tCustomer set fOriginSum = 100, fRemain = 20 where fID = :c", {{"c", d.customer}});
        const int type = c().scalar("insert into tPType (fCode, fName) values ('01', '面料') returning fID").toInt();
        // Provider opening of 300 with no deposit, read back as "300/0".
        provider = c().scalar("insert into tProvider (fCode, fName, fTypeID, fOriginSum) "
                              "values ('P001', '宏达纺织', :t, 300) returning fID",
                              {{"t", type}})
                       .toInt();
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '成品仓') returning fID").toInt();
        // Fixed fID 1 so the detail insert and the submit below can refer to it; together they
        // give S1 10 of every product at cost 3, the stock the delivery in movements() draws on.
        c().exec("insert into tMaterielIn (fID, fNO, fInDepot, fMaker) values (1, 'RK1', :s, 'x')", {{"s", s1}});
        c().exec("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 1, fID, 10, 3 from tProduct");
        // The inbound bill is submitted like any other bill so its quantities count.
        c().exec("update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1");
    }
    Connection& c() { return cs.account(); }

    // A bill of `table` with the given columns, numbered as the windows number it; returns its fID.
    int bill(int type, const QString& table, const QString& columns, const QString& values, const QVariantMap& p = {}) {
        // The bill id comes from pGetInNumber for the bill type and the visible fNO from
        // pGetOutNumber inside the insert, the same pair of procedures for both.
        const int id = c().scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
        // The fixed names id, t, c and pv are inserted after copying the caller's map, so they
        // override any caller key with the same name.
        QVariantMap known = p;
        known.insert(QStringLiteral("id"), id);
        known.insert(QStringLiteral("t"), type);
        known.insert(QStringLiteral("c"), d.customer);
        known.insert(QStringLiteral("pv"), provider);
        const QString sql = QStringLiteral("insert into %1 (fID, fNO, fMaker, %2) values (:id, (select outnumber from "
                                           "pGetOutNumber(:t)), 'x', %3)")
                                .arg(table, columns, values);
        QVariantMap params;
        // Only placeholders that appear in the statement are bound, so customer bills need not use
        // pv and provider bills need not use c; a name missing from known binds an invalid
        // QVariant.
        for (const QString& name : Connection::placeholderNames(sql)) params.insert(name, known.value(name));
        c().exec(sql, params);
        return id;
    }
    // Confirmation is a plain update of the submit columns; the tests show that balances move only
    // at this step, not when the bill is inserted.
    void confirm(const QString& table, int id) {
        c().exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' "
                                "where fID = :id")
                     .arg(table),
                 {{"id", id}});
    }
    // "receivable/deposit payable/deposit"
    QString balances() {
        // trim_scale drops trailing zeros, so 116.50 reads "116.5". If either account row is
        // missing the concatenation is null, which toString turns into an empty string.
        return c().scalar("select (select trim_scale(fPaySum) || '/' || trim_scale(fRemain) from tAccountC "
                          "where fCustomerID = :c) || ' ' || (select trim_scale(fPaySum) || '/' || trim_scale(fRemain) "
                          "from tAccountP where fProviderID = :p)",
                          {{"c", d.customer}, {"p", provider}})
            .toString();
    }
    // Every balance row equals its opening plus its ledger's movements; empty when all do.
    QString offLedger() {
        // fPaySum is checked against fOriginSum + Σ(fIncSumPrice − fDecSumPrice) and fRemain
        // against the opening fRemain + Σ fRemainSum. The left join lets a partner with no ledger
        // rows match its opening alone. Mismatches come back as "C<id>" or "P<id>"; with none,
        // string_agg yields null and the result is empty.
        return c().scalar(
                      "select string_agg(x, ' ') from ("
                      " select 'C' || a.fCustomerID as x from tAccountC a join tCustomer p on p.fID = a.fCustomerID"
                      "  left join (select fCustomerID, sum(fIncSumPrice - fDecSumPrice) as d, sum(fRemainSum) as r"
                      "             from tCustomerAccountIO group by 1) m on m.fCustomerID = a.fCustomerID"
                      "  where a.fPaySum <> coalesce(p.fOriginSum, 0) + coalesce(m.d, 0)"
                      "     or a.fRemain <> coalesce(p.fRemain, 0) + coalesce(m.r, 0)"
                      " union all"
                      " select 'P' || a.fProviderID from tAccountP a join tProvider p on p.fID = a.fProviderID"
                      "  left join (select fProviderID, sum(fIncSumPrice - fDecSumPrice) as d, sum(fRemainSum) as r"
                      "             from tProviderAccountIO group by 1) m on m.fProviderID = a.fProviderID"
                      "  where a.fPaySum <> coalesce(p.fOriginSum, 0) + coalesce(m.d, 0)"
                      "     or a.fRemain <> coalesce(p.fRemain, 0) + coalesce(m.r, 0)) s")
            .toString();
    }
};

// Goes through QMaster, so the window's reactions to the field (lookups, derived amounts, checks)
// run; the tests catch what they throw with errorOf.
void write(TfrmPaymentCustomer* w, const char* field, const QVariant& v) {
    w->QMaster.setValue(QString::fromLatin1(field), v);
}

}  // namespace

class TestPayments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movements();
    void receiptWindow();
    void saveChecks_data();
    void saveChecks();
    void confirmedIsFinal();
    void twoClerksReceiveFromOneCustomer();
    void windows_data();
    void windows();
    void searchAmounts();
    void printedReceipt();
};

// Each movement in turn, then both partners' balances; a refused one changes nothing.
void TestPayments::movements() {
    // The starting "100/20 300/0" comes straight from the fixture's opening values.
    Book b;
    QCOMPARE(b.balances(), QStringLiteral("100/20 300/0"));
    struct Step {
        const char* name;
        std::function<void()> run;
        QString refusal;  // empty: goes through
        QString balances;
    };
    // Filled by the first step and read by the last, which counteracts this delivery; the lambdas
    // capture by reference, so the order of the array matters.
    int delivery = 0;
    const Step steps[] = {
        {"delivery of 4 × 5.50", [&] {
             // Bill type 2 is also the type handed to pCounteractBill in the last step.
             delivery = b.bill(2, "tSellOut", "fCustomerID, fOutDepot, fOutType", ":c, :s, '1'", {{"s", b.s1}});
             b.c().exec("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 4, 5.5)",
                        {{"id", delivery}, {"p", b.d.product1}});
             // 4 × 5.5 = 22 raises the receivable from 100 to 122; the deposit stays 20.
             b.confirm("tSellOut", delivery);
         }, {}, "122/20 300/0"},
        {"return of 1 × 5.50", [&] {
             const int r = b.bill(3, "tSellBack", "fCustomerID, fInDepot, fInType", ":c, :s, '1'", {{"s", b.s1}});
             b.c().exec("insert into tSellBackSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 1, 5.5)",
                        {{"id", r}, {"p", b.d.product1}});
             // The return takes back 5.5: 122 − 5.5 = 116.5.
             b.confirm("tSellBack", r);
         }, {}, "116.5/20 300/0"},
        {"receipt of 50 settling 40: 10 to the deposit", [&] {
             // Settles 40 of 116.5, leaving 76.5; the 10 received beyond the settlement goes to
             // the deposit, 20 → 30.
             b.confirm("tPayCustomer", b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum", ":c, 50, 40"));
         }, {}, "76.5/30 300/0"},
        {"receipt of 10 settling 30 with the deposit", [&] {
             // With fUseRemain set, the 20 settled beyond the 10 received comes out of the
             // deposit: receivable 76.5 − 30 = 46.5, deposit 30 − 20 = 10.
             b.confirm("tPayCustomer",
                       b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum, fUseRemain", ":c, 10, 30, 1"));
         }, {}, "46.5/10 300/0"},
        {"an advance receipt of 25", [&] {
             // fPayType '1' settles nothing; all 25 goes to the deposit, 10 → 35.
             b.confirm("tPayCustomer", b.bill(16, "tPayCustomer", "fCustomerID, fPayType, fSum", ":c, '1', 25"));
         }, {}, "46.5/35 300/0"},
        {"a deposit draw beyond the deposit", [&] {
             // Needs 40 from a deposit of 35, so confirmation is refused and the balances stay as
             // they were.
             b.confirm("tPayCustomer",
                       b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum, fUseRemain", ":c, 0, 40, 1"));
         }, "客户“C001”的可用定金只有 35，不能使用 40！", "46.5/35 300/0"},
        {"a settlement beyond the receivable", [&] {
             // Settling 50 against a receivable of 46.5 is refused.
             b.confirm("tPayCustomer", b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum", ":c, 60, 50"));
         }, "冲应收额 50 不能大于应收总额 46.5！", "46.5/35 300/0"},
        {"an amount that is no number", [&] {
             // Refused on the insert itself, before any confirmation; the error only needs to
             // contain "numeric".
             b.bill(16, "tPayCustomer", "fCustomerID, fSum", ":c, 'abc'");
         }, "numeric", "46.5/35 300/0"},
        {"a negative amount", [&] {
             // Also refused on the insert, so no confirmation is attempted.
             b.bill(16, "tPayCustomer", "fCustomerID, fSum", ":c, -5");
         }, "金额不能为负数！", "46.5/35 300/0"},
        {"a customer charge of 12", [&] {
             // A customer charge raises the receivable: 46.5 + 12 = 58.5.
             b.confirm("tChargeCustomer", b.bill(21, "tChargeCustomer", "fCustomerID, fSum", ":c, 12"));
         }, {}, "58.5/35 300/0"},
        {"a payment of 100 settling 80", [&] {
             // Mirrors a receipt on the provider side: payable 300 − 80 = 220, and the 20 paid
             // beyond the settlement becomes the provider's deposit.
             b.confirm("tPayProvider", b.bill(15, "tPayProvider", "fProviderID, fSum, fPaySum", ":pv, 100, 80"));
         }, {}, "58.5/35 220/20"},
        {"a provider charge of 30", [&] {
             // A provider charge raises the payable: 220 + 30 = 250.
             b.confirm("tChargeProvider", b.bill(20, "tChargeProvider", "fProviderID, fSum", ":pv, 30"));
         }, {}, "58.5/35 250/20"},
        {"the delivery counteracted", [&] {
             // Counteracting takes the delivery's 22 back off the receivable: 58.5 − 22 = 36.5.
             // The out parameters are declared but not read.
             ProcCall p(b.c(), QStringLiteral("pCounteractBill"));
             p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
                 .param("@BillTypeID", QMetaType::Int, ProcCall::In, 2)
                 .param("@InBillID", QMetaType::Int, ProcCall::In, delivery)
                 .param("@CancelUser", QMetaType::QString, ProcCall::In, QStringLiteral("冲销人"))
                 .param("@OutBillID", QMetaType::Int, ProcCall::Out)
                 .param("@OutBillNO", QMetaType::QString, ProcCall::Out);
             p.exec();
         }, {}, "36.5/35 250/20"},
    };
    for (const Step& s : steps) {
        // Each step runs in its own transaction; when run throws, commit is skipped and errorOf
        // returns the message.
        const QString error = test::errorOf([&] {
            b.c().begin();
            s.run();
            b.c().commit();
        });
        // Rolls back whatever a failed step left open, so a refusal changes nothing and the next
        // step's begin starts clean.
        if (b.c().inTransaction()) b.c().rollback();
        if (s.refusal.isEmpty()) QVERIFY2(error.isEmpty(), qPrintable(QString::fromUtf8(s.name) + QStringLiteral(": ") + error));
        else QVERIFY2(error.contains(s.refusal), qPrintable(QString::fromUtf8(s.name) + QStringLiteral(": ") + error));
        // Checked after every step, refused ones included, so a refusal that still moved an
        // account fails here.
        QCOMPARE(b.balances(), s.balances);
        QCOMPARE(b.offLedger(), QString());
    }
    // the receipts keep the deposit after them; the last receipt dates the account
    QCOMPARE(b.c().scalar("select string_agg(trim_scale(fRemain)::text, ' ' order by fID) from tPayCustomer "
                          "where fSubmitFlag = 1")
                 .toString(),
             QStringLiteral("30 10 35"));
    QVERIFY(!b.c().scalar("select fLastDate from tAccountC where fCustomerID = :c", {{"c", b.d.customer}}).isNull());
}

void TestPayments::receiptWindow() {
    Book b;
    // Inserted directly and its account row then deleted, to show that a customer without an
    // account row reads as owing nothing with no deposit.
    const int bare = b.c().scalar("insert into tCustomer (fCode, fName) values ('C009', '新客户') returning fID").toInt();
    b.c().exec("delete from tAccountC where fCustomerID = :c", {{"c", bare}});
    // Message boxes are scripted; script.last() holds the last text shown, which failing asserts
    // print.
    msg::Script script;
    Window<TfrmPaymentCustomer> w(open(MoneyBill::Receipt));
    QVERIFY(w->acNewExecute());
    // a receipt, no deposit drawn
    QCOMPARE(w->QMaster.value(QStringLiteral("fPayType")).toString(), QStringLiteral("0"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fUseRemain")).toInt(), 0);
    // a customer without an account row owes nothing
    write(w.get(), "fCustomerID", bare);
    QCOMPARE(w->QMaster.value(QStringLiteral("fMustPaySum")).toDouble(), 0.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCanUseRemain")).toDouble(), 0.0);
    write(w.get(), "fCustomerID", b.d.customer);
    QCOMPARE(w->QMaster.value(QStringLiteral("sCustomerName")).toString(), QStringLiteral("华美服饰"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fMustPaySum")).toDouble(), 100.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("fCanUseRemain")).toDouble(), 20.0);
    // 100 owed less the 20 usable deposit gives 80.
    QCOMPARE(w->QMaster.value(QStringLiteral("rFactPaySum")).toDouble(), 80.0);
    // An unknown customer id is refused by the field write throwing.
    QCOMPARE(test::errorOf([&] { write(w.get(), "fCustomerID", 99999); }), QStringLiteral("无此客户！"));
    // 101 is above the 100 receivable, so the settle amount is refused.
    QCOMPARE(test::errorOf([&] { write(w.get(), "fPaySum", 101); }), QStringLiteral("'冲应收额'不能大于'应收总额'！"));
    write(w.get(), "fSum", 50);
    write(w.get(), "fPaySum", 30);
    // Settling 30 of 100 leaves 70 receivable; the deposit becomes 20 + (50 − 30) = 40.
    QCOMPARE(w->QMaster.value(QStringLiteral("rCurrentlyPaySum")).toDouble(), 70.0);
    QCOMPARE(w->QMaster.value(QStringLiteral("rCurrentlyRemain")).toDouble(), 40.0);
    // an advance settles nothing and locks the settle amount and the deposit box; back unlocks
    auto* settle = client::fieldEditor<QLineEdit>(w.get(), QStringLiteral("fPaySum"));
    QVERIFY(settle);
    write(w.get(), "fPayType", QStringLiteral("1"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fPaySum")).toDouble(), 0.0);
    QVERIFY(!settle->isEnabled());
    write(w.get(), "fPayType", QStringLiteral("0"));
    QVERIFY(settle->isEnabled());
    // Switching to an advance cleared fPaySum, so it is entered again before saving.
    write(w.get(), "fPaySum", 30);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(b.balances(), QStringLiteral("100/20 300/0"));  // saving moves nothing
    // Confirming asks first, so the answer is queued before the call.
    script.answer(msg::Answer::Ok);
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // Matches the preview above: 70 receivable and 40 deposit.
    QCOMPARE(b.balances(), QStringLiteral("70/40 300/0"));
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), 1);
}

void TestPayments::saveChecks_data() {
    QTest::addColumn<int>("kind");
    // partner says whether a customer or provider is filled in; deposit whether fUseRemain is set.
    QTest::addColumn<bool>("partner");
    QTest::addColumn<bool>("deposit");
    QTest::addColumn<double>("sum");
    QTest::addColumn<double>("settle");
    QTest::addColumn<QString>("message");  // empty: saved
    const int r = int(MoneyBill::Receipt), p = int(MoneyBill::Payment);
    QTest::newRow("receipt without customer") << r << false << false << 10.0 << 0.0 << "请指定客户！";
    QTest::newRow("payment without provider") << p << false << false << 10.0 << 0.0 << "请指定供应商！";
    QTest::newRow("charge without customer") << int(MoneyBill::CustomerCharge) << false << false << 0.0 << 0.0
                                             << "请指定客户！";
    QTest::newRow("settled above received") << r << true << false << 10.0 << 11.0 << "<冲应收额>不能大于<本次收款额>！";
    QTest::newRow("settled up to received") << r << true << false << 10.0 << 10.0 << "";
    // With the deposit drawn, the limit is usable deposit 20 plus received 10 = 30, so 31 is
    // refused and 30 in the next row is saved.
    QTest::newRow("settled above deposit and received")
        << r << true << true << 10.0 << 31.0 << "<冲应收额>不能大于<可用总额>！\r\n可用总额=可用余额+本次收款额";
    QTest::newRow("settled up to deposit and received") << r << true << true << 10.0 << 30.0 << "";
    QTest::newRow("payment settled above paid") << p << true << false << 10.0 << 11.0
                                                << "<冲应付额>不能大于<本次付款额>！";
    // A provider charge of 0 with a provider set is still saved and confirmed.
    QTest::newRow("charge of nothing") << int(MoneyBill::ProviderCharge) << true << false << 0.0 << 0.0 << "";
}

void TestPayments::saveChecks() {
    QFETCH(int, kind);
    QFETCH(bool, partner);
    QFETCH(bool, deposit);
    QFETCH(double, sum);
    QFETCH(double, settle);
    QFETCH(QString, message);
    Book b;
    msg::Script script;
    Window<TfrmPaymentCustomer> w(open(MoneyBill(kind)));
    QVERIFY(w->acNewExecute());
    // customer() decides which partner field this kind has.
    if (partner) write(w.get(), w->customer() ? "fCustomerID" : "fProviderID", w->customer() ? b.d.customer : b.provider);
    write(w.get(), "fSum", sum);
    // Settle and deposit fields are written only when payment() holds; the charge rows skip them.
    if (w->payment()) {
        write(w.get(), "fUseRemain", deposit ? 1 : 0);
        write(w.get(), "fPaySum", settle);
    }
    // Rows expected to pass must also confirm, not only save.
    if (message.isEmpty()) {
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
        return;
    }
    // A refused save shows exactly the row's message and leaves the window in edit mode.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), message);
    QVERIFY(w->isEditing());
}

// A confirmed money bill is final: the window offers nothing that changes it and the
// database refuses whatever path comes.
void TestPayments::confirmedIsFinal() {
    Book b;
    // 50 received settling 40 moves 100/20 to 60/30 on confirmation.
    const int id = b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum", ":c, 50, 40");
    b.confirm("tPayCustomer", id);
    msg::Script script;
    // Query variant, located on the confirmed bill so its actions reflect a confirmed row.
    Window<TfrmPaymentCustomer> w(open(MoneyBill::Receipt, BillVariant::Query));
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    // Either disabled or hidden is enough for each action.
    for (QAction* a : {w->acModify, w->acDelete, w->acConfirm}) QVERIFY(!a->isEnabled() || !a->isVisible());
    // Unconfirming, editing and deleting in plain SQL must each raise an error.
    for (const char* sql : {"update tPayCustomer set fSubmitFlag = 0 where fID = :id",
                            "update tPayCustomer set fSum = 500 where fID = :id", "delete from tPayCustomer where fID = :id"})
        QVERIFY(!test::errorOf([&] { b.c().exec(QString::fromLatin1(sql), {{"id", id}}); }).isEmpty());
    // None of the attempts touched the account.
    QCOMPARE(b.balances(), QStringLiteral("60/30 300/0"));
}

// Two receipts of one customer, each settling 60 of the 100 owed, confirmed at once:
// the second waits for the first and is refused; the account settles once.
void TestPayments::twoClerksReceiveFromOneCustomer() {
    Book b;
    Connection& c = b.c();
    // Each receipt receives and settles 60, so neither touches the deposit; only one fits in the
    // 100 owed.
    const int first = b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum", ":c, 60, 60");
    const int second = b.bill(16, "tPayCustomer", "fCustomerID, fSum, fPaySum", ":c, 60, 60");
    const QString confirm = QStringLiteral(
        "update tPayCustomer set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核' where fID = :id");
    // Copies the fixture connection's parameters and database, so the extra connections are
    // separate sessions on the same database.
    auto connect = [&](Connection& other) {
        other.setParams(c.params());
        other.setDatabase(c.database());
        other.open();
    };
    Connection one;
    connect(one);
    // The first confirmation stays uncommitted, so its locks are held while the second runs.
    one.begin();
    one.exec(confirm, {{"id", first}});
    QString secondError;
    // The second confirmation blocks until the first transaction ends, so it runs in a thread on
    // its own connection; secondError is read only after join.
    std::thread two([&] {
        Connection other;
        connect(other);
        secondError = test::errorOf([&] { other.exec(confirm, {{"id", second}}); });
    });
    // Polls up to 500 × 10 ms for a session of this database waiting on a lock, so the commit
    // below comes only once the second confirmation is actually waiting.
    for (int i = 0; i < 500 && c.scalar("select count(*) from pg_stat_activity where datname = current_database() "
                                        "and wait_event_type = 'Lock'")
                                       .toInt() == 0;
         ++i)
        QThread::msleep(10);
    one.commit();
    two.join();
    // After the first commit the receivable is 40, so the second 60 is refused with that figure.
    QVERIFY2(secondError.contains(QStringLiteral("冲应收额 60 不能大于应收总额 40！")), qPrintable(secondError));
    // 100 − 60 = 40, with the deposit unchanged at 20.
    QCOMPARE(b.balances(), QStringLiteral("40/20 300/0"));
    QCOMPARE(b.offLedger(), QString());
}

void TestPayments::windows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("prints");
    QTest::newRow("receipt") << "acReceive" << "收款单" << false << true;
    QTest::newRow("payment") << "acPay" << "付款单" << false << true;
    QTest::newRow("customer charge") << "acChargeC" << "客户费用单" << false << false;
    QTest::newRow("provider charge") << "acCharageP" << "供应商费用单" << false << false;
    QTest::newRow("receipt query") << "reQueryReceive" << "收款单查询" << true << true;
    QTest::newRow("payment query") << "reQueryPay" << "付款单查询" << true << true;
    QTest::newRow("customer charge query") << "reChargeCustomer" << "客户费用单查询" << true << false;
    QTest::newRow("provider charge query") << "reChargeProvider" << "供应商费用单查询" << true << false;
}

// Each page function opens its window on its own rows, confirmed or not, with its commands.
void TestPayments::windows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(bool, query);
    QFETCH(bool, prints);
    Book b;
    for (int confirmed = 0; confirmed <= 1; ++confirmed) {
        // The four kinds are made twice, the second round confirmed, so each window should see
        // exactly one row of its own kind.
        const int r = b.bill(16, "tPayCustomer", "fCustomerID, fSum", ":c, 1");
        const int p = b.bill(15, "tPayProvider", "fProviderID, fSum", ":pv, 1");
        const int cc = b.bill(21, "tChargeCustomer", "fCustomerID, fSum", ":c, 1");
        const int cp = b.bill(20, "tChargeProvider", "fProviderID, fSum", ":pv, 1");
        if (confirmed) {
            b.confirm("tPayCustomer", r);
            b.confirm("tPayProvider", p);
            b.confirm("tChargeCustomer", cc);
            b.confirm("tChargeProvider", cp);
        }
    }
    msg::Script script;
    QWidget page;
    // Opens the window the way the page's action does; page serves only as its parent.
    QPointer<QWidget> opened = client::openPageFunction(&page, kFinance, action);
    auto* w = qobject_cast<TfrmPaymentCustomer*>(opened.data());
    QVERIFY(w);
    // Opening must show no message at all.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->windowTitle(), caption);
    // One row: entry windows list the unconfirmed bill, query windows the confirmed one.
    QCOMPARE(w->QMaster.recordCount(), 1);
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), query ? 1 : 0);
    QCOMPARE(w->acNew->isVisible(), !query);
    QCOMPARE(w->acConfirm->isVisible(), !query);
    QCOMPARE(w->acPrint->isVisible(), prints);
    QVERIFY(!w->acCounteract->isVisible());
    // The window from openPageFunction is deleted here explicitly.
    delete w;
}

// The amount range counts only with its "from" filled, and a "to" below it is refused;
// the payment's "from" fills its "to".
void TestPayments::searchAmounts() {
    Book b;
    // Three unconfirmed receipts of 5, 50 and 500, all listed by the entry window.
    for (int sum : {5, 50, 500}) b.bill(16, "tPayCustomer", "fCustomerID, fSum", ":c, :s", {{"s", sum}});
    msg::Script script;
    Window<TfrmPaymentCustomer> w(open(MoneyBill::Receipt));
    QCOMPARE(w->QMaster.recordCount(), 3);
    QStringList conditions;
    // acFindExecute does not return while the search dialog is up, so the dialog is driven from a
    // zero-delay timer that fires inside that call.
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("收款单查询"));
        const int amounts = dlg->indexOf(QStringLiteral("fSum"));
        QLineEdit* from = dlg->edit(amounts);
        QLineEdit* to = dlg->upto(amounts);
        from->setText(QStringLiteral("100"));
        to->setText(QStringLiteral("10"));
        // From 100 to 10 is refused and the dialog stays open; its message is collected.
        QVERIFY(!dlg->bitbtnOkClick());
        conditions << script.last();
        to->clear();
        from->clear();
        // With both ends empty the range adds no condition, so Conditions is empty.
        QVERIFY(dlg->bitbtnOkClick());
        conditions << dlg->Conditions;
    });
    QVERIFY(w->acFindExecute());
    QCOMPARE(conditions, QStringList({QStringLiteral("不能小于起始金额"), QString()}));
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        // Only "from" is filled: the receipt search keeps 50 and 500.
        dlg->edit(dlg->indexOf(QStringLiteral("fSum")))->setText(QStringLiteral("10"));
        QVERIFY(dlg->bitbtnOkClick());
    });
    QVERIFY(w->acFindExecute());
    QCOMPARE(w->QMaster.recordCount(), 2);

    // No payments exist, so only the condition text is checked.
    Window<TfrmPaymentCustomer> pay(open(MoneyBill::Payment));
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = pay->searchDialog();
        QLineEdit* from = dlg->edit(dlg->indexOf(QStringLiteral("fSum")));
        // Typed key by key rather than with setText, which does not emit QLineEdit::textEdited;
        // the "to" end is filled from it, giving 70 to 70.
        QTest::keyClicks(from, QStringLiteral("70"));
        QVERIFY(dlg->bitbtnOkClick());
        // Replaces the collected list with this single condition.
        conditions = {dlg->Conditions};
    });
    QVERIFY(pay->acFindExecute());
    QCOMPARE(conditions.value(0), QStringLiteral(" and fSum>=70 and fSum<=70"));
}

void TestPayments::printedReceipt() {
    Book b;
    const int dept = b.c().scalar("insert into tDepartment (fCode, fName) values ('07', '财务部') returning fID").toInt();
    // The name written to fCashier below is this employee's; its type is picked by fFlag.
    b.c().exec("insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) values ('CN1', '钱出纳', :d, "
               "(select fID from tEType where fFlag = 5), '女')",
               {{"d", dept}});
    msg::Script script;
    // Answered in advance for the confirmation prompt.
    script.answer(msg::Answer::Ok);
    Window<TfrmPaymentCustomer> w(open(MoneyBill::Receipt));
    QVERIFY(w->acNewExecute());
    write(w.get(), "fCustomerID", b.d.customer);
    // 1250.5 received, settling 100, on a deposit of 20 prints a new deposit of 20 + 1250.5 − 100
    // = 1170.50.
    write(w.get(), "fSum", 1250.5);
    write(w.get(), "fPaySum", 100);
    write(w.get(), "fPayMode", QStringLiteral("转帐"));
    write(w.get(), "fPaySource", QStringLiteral("工商银行"));
    write(w.get(), "fCashier", QStringLiteral("钱出纳"));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    // Trimmed before being matched against the print after 单号：.
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // The screenshot and the PDF go under the build directory named by TESSOR_BUILD_DIR.
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w->resize(820, 560);
    w->show();
    // The grab waits until the window is exposed on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->grab().save(dir + QStringLiteral("/receipt-money-window.png")));
    const QString pdf = dir + QStringLiteral("/receipt-money.pdf");
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    // Text is pulled from the written PDF and squeezed by the helper before the label–value pairs
    // are looked for.
    const QString text = test::squeezed(test::pdfText(pdf));
    // Each label with its value must appear; the failure message shows the whole extracted text.
    for (const QString& s : {QStringLiteral("收款单"), QStringLiteral("单号：") + no, QStringLiteral("客户编号：C001"),
                             QStringLiteral("客户名称：华美服饰"), QStringLiteral("收款类型：收款单"),
                             QStringLiteral("可用余额：20.00"), QStringLiteral("应收总额：100.00"),
                             QStringLiteral("收款方式：转帐"), QStringLiteral("本次余额：1170.50"),
                             QStringLiteral("收款总额：1250.50"), QStringLiteral("使用余额：否"),
                             QStringLiteral("款项来源：工商银行"), QStringLiteral("出纳员：钱出纳")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
