// A bill window over more bills than one page holds: moving reaches every bill, the
// lines' products show without the product list, and a state action on a bill of a later
// page is written, or refused when another clerk changed the bill meanwhile.
#include <QAction>
#include <QTest>

#include "client/sales/tfrmsellorder.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using data::RecordSet;

namespace {

constexpr int kFirst = 1001, kLast = 1450;  // more than two pages

// Confirmed orders kFirst..kLast with one line each; the last has a second product.
void makeOrders(Connection& c, const test::BillData& d) {
    c.exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker) "
           "select g, 'PG' || g, :cu, current_date + 30, '制单人' from generate_series(:a, :b) g",
           {{"cu", d.customer}, {"a", kFirst}, {"b", kLast}});
    c.exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) "
           "select g, :p, 10, 5.5 from generate_series(:a, :b) g",
           {{"p", d.product1}, {"a", kFirst}, {"b", kLast}});
    c.exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (:b, :q, 3, 2)",
           {{"q", d.product2}, {"b", kLast}});
    c.exec("update tSellOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' "
           "where fID between :a and :b",
           {{"a", kFirst}, {"b", kLast}});
}

QString code(Connection& c, int product) {
    return c.scalar("select fCode from tProduct where fID = :p", {{"p", product}}).toString();
}

}  // namespace

class TestPagedBills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void movingReachesEveryBill();
    void stateActionOnALaterPage();

private:
    std::unique_ptr<test::ClientSession> cs_;
    test::BillData d_;
    std::unique_ptr<TfrmSellOrder> w_;
};

void TestPagedBills::init() {
    cs_ = std::make_unique<test::ClientSession>();
    d_ = test::BillData::seed(cs_->account());
    makeOrders(cs_->account(), d_);
    w_ = std::make_unique<TfrmSellOrder>(nullptr, QStringLiteral("reSellOrder"), 4, BillVariant::Query);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
}

void TestPagedBills::cleanup() {
    w_.reset();
    cs_.reset();
}

void TestPagedBills::movingReachesEveryBill() {
    RecordSet& m = w_->QMaster;
    const int all = kLast - kFirst + 1;
    QCOMPARE(m.recordCount(), RecordSet::kPageRows);
    QCOMPARE(m.count(), all);
    QVERIFY(w_->QProducts.recordCount() <= 2);  // the products of the lines shown, not the list
    // next, across the end of the first page
    for (int i = 0; i < RecordSet::kPageRows; ++i) {
        QVERIFY2(w_->acNext->isEnabled(), qPrintable(QString::number(i)));
        w_->acNext->trigger();
    }
    QCOMPARE(m.value("fID").toInt(), kFirst + RecordSet::kPageRows);
    // the last bill, and its lines with their products
    QVERIFY(w_->acLast->isEnabled());
    w_->acLast->trigger();
    QCOMPARE(m.value("fID").toInt(), kLast);
    QCOMPARE(m.recordCount(), all);
    QVERIFY(!w_->acNext->isEnabled());
    QVERIFY(!w_->acLast->isEnabled());
    QCOMPARE(w_->QDetail.recordCount(), 2);
    QStringList codes;
    for (int r = 0; r < 2; ++r) codes << w_->QDetail.displayText(r, w_->QDetail.fieldIndex("sCode"));
    QCOMPARE(codes, (QStringList{code(cs_->account(), d_.product1), code(cs_->account(), d_.product2)}));
    w_->acFirst->trigger();
    QCOMPARE(m.value("fID").toInt(), kFirst);
}

void TestPagedBills::stateActionOnALaterPage() {
    RecordSet& m = w_->QMaster;
    Connection& c = cs_->account();
    msg::Script script;
    QVERIFY(m.locate("fID", {1300}));
    QCOMPARE(w_->acConfirm->text(), QStringLiteral("弃审"));
    script.answer(msg::Answer::Ok);
    QVERIFY2(w_->acConfirmExecute(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fSubmitFlag = 0 and fID = :id", 1300), 1);
    QCOMPARE(m.value("fID").toInt(), 1300);

    // another clerk un-confirms a bill of a page not read yet, before this one does
    QVERIFY(m.locate("fID", {1420}));
    c.exec("update tSellOrder set fSubmitFlag = 0, fSubmitDate = current_date, fSubmitUser = '别人' where fID = 1420");
    script.clear();
    script.answer(msg::Answer::Ok).answer(msg::Answer::No);
    QVERIFY(!w_->acConfirmExecute());
    QVERIFY2(script.texts().value(1).startsWith(QStringLiteral("操作失败！")), qPrintable(script.texts().join(u'|')));
    QCOMPARE(test::countOf(c, "select count(*) from tSellOrder where fSubmitUser = '别人' and fID = :id", 1420), 1);
    QVERIFY(m.isActive() && !m.isEditing());
}

QTEST_MAIN(TestPagedBills)
#include "tst_pagedbills.moc"
