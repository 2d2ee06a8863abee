// Quality records of fabric and garments: pieces numbered as they are added, lines and
// sums saved and printed; the values refused in the window and in the database; a
// garment record without lines, and one whose produce order has no sell order.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QTest>

#include "client/production/flowchoice.h"
#include "client/production/tfrmqualitycheck.h"
#include "report/document.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"

using namespace tessor;
using client::TfrmQualityCheck;
using test::BillData;
using test::Window;
using test::errorOf;

namespace {

// Fabric runs under "opQualityCheckBL" and garment under "opQualityCheckCY", the same names
// deleteNeedsTheRight grants rights on.
TfrmQualityCheck* open(TfrmQualityCheck::Kind kind) {
    return new TfrmQualityCheck(nullptr,
                                kind == TfrmQualityCheck::Fabric ? QStringLiteral("opQualityCheckBL")
                                                                 : QStringLiteral("opQualityCheckCY"),
                                8, kind);
}

// Writes through the grid model at the detail field's column, so the value takes the grid's
// conversion as if typed. The false result on refusal is what refusals checks.
bool write(TfrmQualityCheck* w, int row, const char* field, const QVariant& v) {
    return w->wwDGDetail->gridModel()->writeCell(row, w->QDetail.fieldIndex(QString::fromLatin1(field)), v);
}

// Sets up the data as in the flow card tests, but produce always makes an order that is submitted,
// planned for its own product and started.
struct Book {
    test::ClientSession cs;
    BillData d;
    int so = 0;
    Book() {
        d = BillData::seed(c());
        so = test::makeOrder(c(), d, test::OrderState::Confirmed);
    }
    Connection& c() { return cs.account(); }

    // A started produce order of `product`, planned to make it, of the sell order unless
    // `withSO` is false.
    int produce(int product, bool withSO = true) {
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :so, :p, 5, 'x')",
                 {{"id", id}, {"so", withSO ? QVariant(so) : QVariant(QMetaType(QMetaType::Int))}, {"p", product}});
        // The materiel row is added only when that table exists.
        if (c().scalar("select to_regclass('tproducemateriel') is not null").toBool())
            c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", product}});
        c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        const int role = c().scalar("select min(fID) from tDepartment").toInt();
        const int mps = c().scalar("insert into tMPS (fName, fOrderID) values ('计划', :id) returning fID", {{"id", id}}).toInt();
        const int sec = c().scalar("insert into tSection (fMPSID, fName, fSeqNo, fRoleID) values (:m, '织造', 1, :r) "
                                   "returning fID",
                                   {{"m", mps}, {"r", role}})
                            .toInt();
        c().exec("insert into tProcess (fSecID, fName, fSeqNo, fRoleID, fProdID, fQty) values (:s, '织布', 1, :r, :p, 5)",
                 {{"s", sec}, {"r", role}, {"p", product}});
        // The start flags are set last, after the plan exists.
        c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        return id;
    }
};

}  // namespace

class TestQualityChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fabricPiecesSavedAndPrinted();
    void refusals_data();
    void refusals();
    void garmentWithoutLinesNorSellOrder();
};

// Adds three pieces, deletes the middle one and saves. The lines and sums are then read by SQL,
// and the window and printed record are saved as files.
void TestQualityChecks::fabricPiecesSavedAndPrinted() {
    Book b;
    const int order = b.produce(b.d.product1);
    msg::Script script;
    Window<TfrmQualityCheck> w(open(TfrmQualityCheck::Fabric));
    QCOMPARE(w->windowTitle(), QStringLiteral("质量记录单（布料）"));
    QVERIFY(!w->acConfirm->isVisible() && !w->acCounteract->isVisible());
    QVERIFY2(w->acNewExecute(), qPrintable(script.last()));
    // A new record starts with fProcessID 0.
    QCOMPARE(w->QMaster.value(QStringLiteral("fProcessID")).toInt(), 0);
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    // The customer comes from the produce order's sell order.
    QCOMPARE(w->QMaster.value(QStringLiteral("fCustomerID")).toInt(), b.d.customer);
    w->QMaster.setValue(QStringLiteral("fQty"), 2);
    w->QMaster.setValue(QStringLiteral("fWeight"), 41.5);
    // three pieces numbered 1, 2, 3; the second goes and the third keeps its number
    const QList<QVariantList> pieces{{30.5, "A", 20.25, 2, 1}, {28, "B", 19, 0, 3}, {31.25, "A", 21.25, 1, 0}};
    for (int i = 0; i < pieces.size(); ++i) {
        QVERIFY(w->acAddLineExecute());
        // Each added line is numbered one past the previous one: 1, 2, 3.
        QCOMPARE(w->QDetail.value(QStringLiteral("fNO")).toInt(), i + 1);
        QVERIFY(write(w.get(), i, "fLength", pieces[i][0]));
        QVERIFY(write(w.get(), i, "fLevel", pieces[i][1]));
        QVERIFY(write(w.get(), i, "fWeight", pieces[i][2]));
        QVERIFY(write(w.get(), i, "fPDTotal", pieces[i][3]));
        QVERIFY(write(w.get(), i, "fWeiXie", pieces[i][4]));
    }
    // Piece 2 is located by its number and deleted, and piece 3 keeps number 3.
    QVERIFY(w->QDetail.locate(QStringLiteral("fNO"), {2}));
    QVERIFY(w->acDelLineExecute());
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    // Builds "number:lengthlevel" per line in fNO order, plus the sums. Only pieces 1 and 3
    // remain, so fPDTotal is 2 + 1 = 3 and fWeiXie is 1 + 0 = 1.
    QSqlQuery q = b.c().exec("select string_agg(fNO::text || ':' || fLength::text || fLevel, ' ' order by fNO), "
                             "sum(fPDTotal), sum(fWeiXie) from tQualityBLSub where fID = :id",
                             {{"id", id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1:30.50A 3:31.25A"));
    QCOMPARE(q.value(1).toInt(), 3);
    QCOMPARE(q.value(2).toInt(), 1);

    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w->resize(1100, 640);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->grab().save(dir + QStringLiteral("/quality-fabric-window.png")));
    const QString pdf = dir + QStringLiteral("/quality-fabric.pdf");
    QVERIFY(report::writePdf(w->renderReports(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString().trimmed();
    // The totals are 30.5 + 31.25 = 61.75 for length and 20.25 + 21.25 = 41.50 for weight. The
    // header prints its 2 pieces and 41.5 weight with two decimals.
    for (const QString& s : {QStringLiteral("布料质量记录单"), QStringLiteral("NO：") + no, QStringLiteral("坯布"),
                             QStringLiteral("客户：华美服饰"), QStringLiteral("生产产品：1001"), QStringLiteral("男式衬衫"),
                             QStringLiteral("匹数：2.00"), QStringLiteral("重量：41.50"), QStringLiteral("合计"),
                             QStringLiteral("61.75"), QStringLiteral("41.50"), QStringLiteral("检验日期：")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
}

// Refused in the window (kept editing, with the message) and by the database.
void TestQualityChecks::refusals_data() {
    QTest::addColumn<int>("kind");
    // Names starting with "fProd" are header fields left empty. The others are counts typed wrong
    // in the first line.
    QTest::addColumn<QString>("leave");  // the header field left empty, or the count typed wrong
    QTest::addColumn<QString>("refusal");
    QTest::newRow("fabric without product") << int(TfrmQualityCheck::Fabric) << "fProductID" << "产品代码不能为空";
    QTest::newRow("fabric without order") << int(TfrmQualityCheck::Fabric) << "fProduceID" << "生产单号不能为空";
    QTest::newRow("garment without product") << int(TfrmQualityCheck::Garment) << "fProductID" << "产品代码不能为空";
    QTest::newRow("garment without order") << int(TfrmQualityCheck::Garment) << "fProduceID" << "生产单号不能为空";
    QTest::newRow("fabric count no number") << int(TfrmQualityCheck::Fabric) << "fPoDong" << "“两处”不是有效的整数（破洞）";
    QTest::newRow("garment count no number") << int(TfrmQualityCheck::Garment) << "fCheckQty" << "“两处”不是有效的数值（检验数）";
}

void TestQualityChecks::refusals() {
    QFETCH(int, kind);
    QFETCH(QString, leave);
    QFETCH(QString, refusal);
    Book b;
    const int order = b.produce(b.d.product1);
    msg::Script script;
    Window<TfrmQualityCheck> w(open(TfrmQualityCheck::Kind(kind)));
    QVERIFY(w->acNewExecute());
    // Every header field except the one named in `leave` is filled.
    if (leave != QLatin1String("fProductID")) w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    if (leave != QLatin1String("fProduceID")) w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    if (leave.startsWith(QLatin1String("fProd"))) {
        QVERIFY(!w->acSaveExecute());
        QCOMPARE(script.last(), refusal);
        QVERIFY(w->isEditing());
        // the database holds the same rule
        const QString table = kind == TfrmQualityCheck::Fabric ? QStringLiteral("tQualityBL") : QStringLiteral("tQualityCY");
        const QString e = errorOf([&] {
            b.c().exec(QStringLiteral("insert into %1 (fID, fNO, fProductID, fProduceID) values "
                                      "((select innumber from pGetInNumber(24)), (select outnumber from pGetOutNumber(24)), "
                                      ":p, :o)")
                           .arg(table),
                       {{"p", leave == QLatin1String("fProductID") ? QVariant(QMetaType(QMetaType::Int)) : QVariant(b.d.product1)},
                        {"o", leave == QLatin1String("fProduceID") ? QVariant(QMetaType(QMetaType::Int)) : QVariant(order)}});
        });
        QVERIFY2(e.contains(refusal), qPrintable(e));
        return;
    }
    QVERIFY(w->acAddLineExecute());
    // Text that is no number is written into a count cell. writeCell refuses it, and the message
    // names the value and the field.
    QVERIFY(!write(w.get(), 0, leave.toLatin1().constData(), QStringLiteral("两处")));
    QVERIFY2(script.texts().join('\n').contains(refusal), qPrintable(script.texts().join('\n')));
}

void TestQualityChecks::garmentWithoutLinesNorSellOrder() {
    Book b;
    const int order = b.produce(b.d.product1, false);
    // Dated yesterday, so it is not listed on opening.
    b.c().exec("insert into tQualityCY (fID, fNO, fDate, fProductID, fProduceID) values "
               "((select innumber from pGetInNumber(24)), (select outnumber from pGetOutNumber(24)), current_date - 1, :p, :o)",
               {{"p", b.d.product1}, {"o", order}});
    msg::Script script;
    Window<TfrmQualityCheck> w(open(TfrmQualityCheck::Garment));
    QCOMPARE(w->QMaster.recordCount(), 0);  // only today's records on opening
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fProductID"), b.d.product1);
    w->QMaster.setValue(QStringLiteral("fProduceID"), order);
    // The order has no sell order, so no customer is filled.
    QVERIFY(w->QMaster.value(QStringLiteral("fCustomerID")).isNull());
    // a new line puts the focus on the group, beside the day
    QVERIFY(w->acAddLineExecute());
    // A new line puts the current cell in column 1.
    QCOMPARE(w->wwDGDetail->currentIndex().column(), 1);
    QVERIFY(w->acDelLineExecute());
    // The record is saved with no lines, and both fCustomerID and fSOID stay null in the table.
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    QVERIFY(b.c().scalar("select fCustomerID is null and fSOID is null from tQualityCY where fID = :id", {{"id", id}}).toBool());
    QCOMPARE(test::countOf(b.c(), "select count(*) from tQualityCYSub where fID = :id", id), 0);
    w->reopen();
    // After reopen, yesterday's record and the new one are both listed.
    QCOMPARE(w->QMaster.recordCount(), 2);
}

QTEST_MAIN(TestQualityChecks)
#include "tst_qualitychecks.moc"
