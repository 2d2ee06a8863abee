// The daily production report window: the rows of the chosen day; a new row dated and
// signed, kept only with its product, produce order and process (the drop-downs following
// the row), written at once; another day read on choosing it; deleting after the question.
#include <QAction>
#include <QDate>
#include <QTest>

#include "client/production/tfrmaddreport.h"
#include "client/session/session.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmAddReport;
using test::BillData;
using test::Window;

// Drives the daily production report window against a seeded account database, checking both what
// the window shows and what lands in tReport.
class TestAddReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsOfTheDay();
};

// A running order of product3 whose plan has a process making product3; a row reported
// yesterday and one today.
void TestAddReport::rowsOfTheDay() {
    // The session starts as the administrator, so no action of the window is held back by rights.
    test::ClientSession cs;
    Connection& c = cs.account();
    const BillData d = BillData::seed(c);
    // The order's id comes from pGetInNumber and its number from pGetOutNumber, both with the same
    // argument, as the window's own bills get them.
    const int order = c.scalar("select innumber from pGetInNumber(14)").toInt();
    c.exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
           "values (:id, (select outnumber from pGetOutNumber(14)), :p, 5, 'x')",
           {{"id", order}, {"p", d.product3}});
    // The order is submitted first, then given a materiel line, then flagged as begun, giving the
    // running order the process below hangs from.
    c.exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", order}});
    c.exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", order}, {"p", d.product3}});
    c.exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", order}});
    const int dept = c.scalar("insert into tDepartment (fCode, fName) values ('01', '车间') returning fID").toInt();
    const int mps = c.scalar("insert into tMPS (fName, fOrderID) values ('计划', :o) returning fID", {{"o", order}}).toInt();
    const int sec = c.scalar("insert into tSection (fMPSID, fName, fRoleID, fSeqNo) values (:m, '裁剪', :d, 1) returning fID",
                             {{"m", mps}, {"d", dept}})
                        .toInt();
    const int process = c.scalar("insert into tProcess (fSecID, fName, fProdID, fQty, fRoleID, fSeqNo) "
                                 "values (:s, '裁片', :p, 5, :d, 1) returning fID",
                                 {{"s", sec}, {"p", d.product3}, {"d", dept}})
                            .toInt();
    // Back 1 writes yesterday's row and back 0 today's, so each day has exactly one row to find.
    for (int back : {1, 0})
        c.exec("insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty, fTime, fUser) "
               "values (current_date - :b, :p, :o, :s, 3, 2, 'x')",
               {{"b", back}, {"p", d.product3}, {"o", order}, {"s", process}});

    msg::Script script;
    // Opening reads today only, hence one row although tReport holds two.
    Window<TfrmAddReport> w(new TfrmAddReport(nullptr, QStringLiteral("opReport"), 8));
    QCOMPARE(w->QReport.recordCount(), 1);
    QVERIFY(w->acNew->isEnabled() && !w->acSave->isEnabled());

    // A new row defaults its day and date to today and its user to the session's user name.
    w->acNewExecute();
    QVERIFY(w->QReport.isEditing());
    QCOMPARE(w->QReport.value(QStringLiteral("fDay")).toDate(), QDate::currentDate());
    QCOMPARE(w->QReport.value(QStringLiteral("fDate")).toDate(), QDate::currentDate());
    QCOMPARE(w->QReport.value(QStringLiteral("fUser")).toString(), client::session().userName);
    QVERIFY(w->acSave->isEnabled() && !w->acNext->isEnabled());
    // Each refused save names the first missing field, in the order product, produce order,
    // process, and leaves the row in editing.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("产品不能为空"));
    // The order list is filtered by the row's product, and the process list by its order, so each
    // drop-down fills only once the field before it is set.
    QCOMPARE(w->QOrders.recordCount(), 0);  // no product, no orders offered
    w->QReport.setValue(QStringLiteral("fProdID"), d.product3);
    QCOMPARE(w->QOrders.recordCount(), 1);
    QCOMPARE(w->QProcesses.recordCount(), 0);
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("生产单不能为空"));
    w->QReport.setValue(QStringLiteral("fProduceID"), order);
    QCOMPARE(w->QProcesses.recordCount(), 1);
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("生产工序不能为空"));
    QVERIFY(w->QReport.isEditing());
    w->QReport.setValue(QStringLiteral("fProcessID"), process);
    w->QReport.setValue(QStringLiteral("fQty"), 12);
    w->QReport.setValue(QStringLiteral("fTime"), 7.5);
    // On failure the last message shown is printed, so a surprise refusal explains itself.
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(w->QReport.value(QStringLiteral("sProcess")).toString(), QStringLiteral("裁片"));
    QCOMPARE(c.scalar("select count(*) from tReport where fDay = current_date and fQty = 12 and fTime = 7.5").toInt(), 1);

    // Choosing yesterday re-reads the rows, again exactly one.
    w->setDay(QDate::currentDate().addDays(-1));
    QCOMPARE(w->QReport.recordCount(), 1);
    script.clear();
    script.answer(msg::Answer::Cancel);
    w->acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前记录吗?"});
    // Three rows stay: the two seeded and the one just saved.
    QCOMPARE(c.scalar("select count(*) from tReport").toInt(), 3);
    w->acDeleteExecute();  // answered OK
    // The OK answer removes yesterday's row while today's two remain.
    QCOMPARE(c.scalar("select count(*) from tReport where fDay < current_date").toInt(), 0);
    QVERIFY(w->renderReport().pageCount() > 0);
}

QTEST_MAIN(TestAddReport)
#include "tst_add_report.moc"
