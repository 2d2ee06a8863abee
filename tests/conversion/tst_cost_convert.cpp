// The conversion bill window: a bill made in it values its products obtained at one unit
// cost when saved, confirming posts the materiel out and the products in at that cost,
// and the query window counteracts it; the save's refusals, in their order, write nothing;
// the header follows the produce order and process chosen, the lines the product's parts.
#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QPushButton>

#include "client/production/tfrmcostconvert.h"
#include "client/production/tfrmseltakemateriel.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"

using namespace tessor;
using client::BillVariant;
using client::TfrmCostConvert;
using test::BillData;
using test::Window;

namespace {

constexpr int kMateriel = 0, kCosts = 1, kObtained = 2;

TfrmCostConvert* open(BillVariant variant = BillVariant::Entry) {
    const bool query = variant == BillVariant::Query;
    return new TfrmCostConvert(nullptr, QString::fromLatin1(query ? "seProduceTransition" : "opProduceTransition"), 8,
                               variant);
}

// A new line in `list` (增加 with that grid focused), its cells written as the grid writes them.
bool addLine(TfrmCostConvert* w, int list, const QList<QPair<const char*, QVariant>>& cells) {
    w->lineGrid(list)->setFocus();
    if (!w->acAddLineExecute()) return false;
    const int row = w->lines(list).currentIndex();
    for (const auto& [field, v] : cells)
        if (!w->lineGrid(list)->gridModel()->writeCell(row, w->lines(list).fieldIndex(QString::fromLatin1(field)), v))
            return false;
    return true;
}

// S1 holds 20 × product1 (cost price 5) at 6; product3 is made of 2 × product1 each; a
// running produce order of 5 × product3; a fee 加工费.
struct Book {
    test::ClientSession cs;
    BillData d;
    int s1 = 0, s2 = 0, order = 0;
    Book() {
        d = BillData::seed(c());
        s1 = c().scalar("insert into tStorage (fCode, fName) values ('S1', '原料仓') returning fID").toInt();
        s2 = c().scalar("insert into tStorage (fCode, fName) values ('S2', '成品仓') returning fID").toInt();
        c().exec("update tProduct set fPrePrice = 5 where fID = :p", {{"p", d.product1}});
        c().exec("update tProduct set fPrePrice = 12 where fID = :p", {{"p", d.product2}});
        c().exec("insert into tBOM (fParentID, fPartID, fQty) values (:a, :b, 2)", {{"a", d.product3}, {"b", d.product1}});
        c().exec("insert into tFee (fName, fNotes) values ('加工费', '外发')");
        const int in = c().scalar("select innumber from pGetInNumber(22)").toInt();
        c().exec("insert into tMaterielIn (fID, fNO, fInDepot, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(22)), :s, 'x')",
                 {{"id", in}, {"s", s1}});
        c().exec("insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) values (:id, :p, 20, 6)",
                 {{"id", in}, {"p", d.product1}});
        c().exec("update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", in}});
        order = produce(d.product3, 5);
    }
    // A confirmed and started produce order.
    int produce(int product, double qty) {
        const int id = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :p, :q, 'x')",
                 {{"id", id}, {"p", product}, {"q", qty}});
        c().exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :id", {{"id", id}});
        c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :p, 1)", {{"id", id}, {"p", product}});
        c().exec("update tProduceOrder set fPCFlag = '1', fMCFlag = '1', fBeginFlag = 1 where fID = :id", {{"id", id}});
        return id;
    }
    Connection& c() { return cs.account(); }

    // Stock on hand, "storage.product=qty@average" in code order, empty balances left out.
    QString totals() {
        QSqlQuery q = c().exec(
            "select s.fCode || '.' || p.fCode || '=' || trim_scale(t.fCurQty) || '@' || trim_scale(t.fAvgCost) "
            "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
            "where t.fCurQty <> 0 order by s.fCode, p.fCode");
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.join(u' ');
    }
};

}  // namespace

class TestCostConvert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billIsValuedAndPosted();
    void saveRefusals_data();
    void saveRefusals();
    void headerFollowsOrderAndProcess();
    void takesOverIssuedMateriel();
};

// A bill of 4 × product1 at its cost price 5 and a fee of 10 gives 3 × product3 and
// 2 × product2: 30 over 5, so both come in at 6, whatever price the line showed.
void TestCostConvert::billIsValuedAndPosted() {
    Book b;
    msg::Script script;
    Window<TfrmCostConvert> w(open());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    QVERIFY2(addLine(w.get(), kMateriel, {{"fResID", b.d.product1}}), qPrintable(script.last()));
    // a part of product3: its usage for the 5 made is proposed, the price is the cost price
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 10.0);
    QCOMPARE(w->QDetail.value(QStringLiteral("fPrePrice")).toDouble(), 5.0);
    QVERIFY(w->lineGrid(kMateriel)->gridModel()->writeCell(0, w->QDetail.fieldIndex(QStringLiteral("fQty")), 4));
    QVERIFY(addLine(w.get(), kCosts, {{"fFee", QStringLiteral("加工费")}, {"fSum", 10}}));
    QVERIFY(addLine(w.get(), kObtained, {{"fResID", b.d.product3}, {"fQty", 3}}));
    QVERIFY(addLine(w.get(), kObtained, {{"fResID", b.d.product2}, {"fQty", 2}}));
    QCOMPARE(w->QObtained->value(QStringLiteral("fPrePrice")).toDouble(), 12.0);  // its cost price until saved
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));  // within stock: no warning
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(w->edtTotalCost->text(), QStringLiteral("30.00"));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    const QString no = w->QMaster.value(QStringLiteral("fNO")).toString();
    QCOMPARE(b.c().scalar("select string_agg(trim_scale(fQty) || '@' || trim_scale(fPrePrice), ',' order by fSubID) "
                          "from tCostConvertSubI where fID = :id",
                          {{"id", id}})
                 .toString(),
             QStringLiteral("3@6,2@6"));
    QCOMPARE(b.c().scalar("select count(*) from tCostConvertSubC where fID = :id and fFee = '加工费' and fSum = 10",
                          {{"id", id}})
                 .toInt(),
             1);
    const QString before = QStringLiteral("S1.1001=20@6");
    QCOMPARE(b.totals(), before);

    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(b.totals(), QStringLiteral("S1.1001=16@6 S2.1002=2@6 S2.2001=3@6"));

    Window<TfrmCostConvert> q(open(BillVariant::Query));
    QVERIFY(!q->acNew->isVisible() && !q->acSave->isVisible() && !q->acImport->isVisible());
    QVERIFY(q->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(q->acCounteract->isEnabled());
    QVERIFY2(q->acCounteractExecute(), qPrintable(script.last()));
    QCOMPARE(b.totals(), before);
    QCOMPARE(b.c().scalar("select count(*) from tCostConvert where fCancelNO = :no and fBeCancel = 0", {{"no", no}})
                 .toInt(),
             1);
}

void TestCostConvert::saveRefusals_data() {
    QTest::addColumn<QStringList>("set");       // header fields given: out, in, order
    QTest::addColumn<QString>("obtained");      // quantities of the product lines, comma-separated
    QTest::addColumn<QString>("refusal");

    const QStringList all{"out", "in", "order"};
    QTest::newRow("no issuing storage") << QStringList{"in", "order"} << "1" << "请指定移出仓库！";
    QTest::newRow("no receiving storage") << QStringList{"out", "order"} << "1" << "请指定移入仓库！";
    QTest::newRow("no produce order") << QStringList{"out", "in"} << "1" << "请指定生产单号！";
    QTest::newRow("storages before the order") << QStringList{} << "1" << "请指定移出仓库！";
    QTest::newRow("no products obtained") << all << "" << "请输入产出的产品！";
    QTest::newRow("products summing to nothing") << all << "2,-2" << "产出产品的总数量为0，无法计算成本单价！";
}

// A refused save shows why, writes nothing and leaves the bill being edited.
void TestCostConvert::saveRefusals() {
    QFETCH(QStringList, set);
    QFETCH(QString, obtained);
    QFETCH(QString, refusal);
    Book b;
    msg::Script script;
    Window<TfrmCostConvert> w(open());
    QVERIFY(w->acNewExecute());
    if (set.contains("out")) w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    if (set.contains("in")) w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    if (set.contains("order")) w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    for (const QString& qty : obtained.split(u',', Qt::SkipEmptyParts))
        QVERIFY2(addLine(w.get(), kObtained, {{"fResID", b.d.product3}, {"fQty", qty.toDouble()}}), qPrintable(script.last()));
    script.clear();
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), refusal);
    QVERIFY(w->isEditing());
    QCOMPARE(b.c().scalar("select count(*) from tCostConvert").toInt(), 0);
    QCOMPARE(b.c().scalar("select count(*) from tCostConvertSubI").toInt(), 0);
}

// The produce order gives the header its product and quantity; a materiel line is
// wanted only with both storages; changing the order under lines asks, keeps the lines
// and clears the process.
void TestCostConvert::headerFollowsOrderAndProcess() {
    Book b;
    msg::Script script;
    Window<TfrmCostConvert> w(open());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product3);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 5.0);
    QVERIFY(!addLine(w.get(), kMateriel, {}));
    QCOMPARE(script.last(), QStringLiteral("请先指定出货仓库！"));
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    QVERIFY(!addLine(w.get(), kMateriel, {}));
    QCOMPARE(script.last(), QStringLiteral("请先指定收货仓库！"));
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    // not a part of product3: the quantity typed stays; more than S1 holds: warned, kept
    QVERIFY(addLine(w.get(), kMateriel, {{"fResID", b.d.product2}, {"fQty", 7}}));
    QCOMPARE(w->QDetail.value(QStringLiteral("fQty")).toDouble(), 7.0);
    QCOMPARE(script.last(), QStringLiteral("库存数量不足！\n\r此产品在当前仓库的数量为：0"));

    const int other = b.produce(b.d.product2, 8);
    w->QProduceOrders.requery();
    w->QMaster.setValue(QStringLiteral("fDOID"), 99);
    script.clear();
    script.answer(msg::Answer::Cancel);
    try {
        w->QMaster.setValue(QStringLiteral("fProduceID"), other);
    } catch (const data::Abort&) {
    }
    QCOMPARE(script.texts(), QStringList{"该单已有明细，确定更改生产单号吗？"});
    QCOMPARE(w->QMaster.value(QStringLiteral("fProduceID")).toInt(), b.order);
    script.answer(msg::Answer::Ok);
    w->QMaster.setValue(QStringLiteral("fProduceID"), other);
    QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), b.d.product2);
    QVERIFY(w->QMaster.value(QStringLiteral("fDOID")).isNull());
    QCOMPARE(w->QDetail.recordCount(), 1);
}

// A process of the order making 4 × product3; two issues to it (4 and 3 × product1, 2 ×
// product2) and a return (1 × product1); an issue to another process is not offered.
// Taken over into a bill holding 1 × product1: the quantities add up per product, a
// return takes off, and taking the same ticked lines again adds them again.
void TestCostConvert::takesOverIssuedMateriel() {
    Book b;
    Connection& c = b.c();
    const int mps = c.scalar("insert into tMPS (fName, fOrderID) values ('计划', :o) returning fID", {{"o", b.order}}).toInt();
    const int dept = c.scalar("insert into tDepartment (fCode, fName) values ('01', '裁剪车间') returning fID").toInt();
    const int sec = c.scalar("insert into tSection (fMPSID, fName, fRoleID, fSeqNo) values (:m, '裁剪', :d, 1) returning fID",
                             {{"m", mps}, {"d", dept}})
                        .toInt();
    const int process = c.scalar("insert into tProcess (fSecID, fName, fProdID, fQty, fRoleID, fSeqNo) "
                                 "values (:s, '裁片', :p, 4, :d, 1) returning fID",
                                 {{"s", sec}, {"p", b.d.product3}, {"d", dept}})
                            .toInt();
    auto issue = [&](const char* table, int doid, const QList<QPair<int, double>>& lines) {
        const int type = QLatin1String(table) == QLatin1String("tTakeMateriel") ? 10 : 12;
        const int id = c.scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
        c.exec(QStringLiteral("insert into %1 (fID, fNO, fProduceID, fDOID, fOutDepot, fInDepot, fMaker) "
                              "values (:id, (select outnumber from pGetOutNumber(:t)), :o, :d, :a, :b, 'x')")
                   .arg(QLatin1String(table)),
               {{"id", id}, {"t", type}, {"o", b.order}, {"d", doid}, {"a", b.s1}, {"b", b.s2}});
        for (const auto& [product, qty] : lines)
            c.exec(QStringLiteral("insert into %1Sub (fID, fResID, fQty, fPrePrice) values (:id, :p, :q, 99)")
                       .arg(QLatin1String(table)),
                   {{"id", id}, {"p", product}, {"q", qty}});
    };
    issue("tTakeMateriel", process, {{b.d.product1, 4}, {b.d.product2, 2}});
    issue("tTakeMateriel", process, {{b.d.product1, 3}});
    issue("tReturnMateriel", process, {{b.d.product1, 1}});
    issue("tTakeMateriel", process + 1, {{b.d.product1, 50}});

    msg::Script script;
    Window<TfrmCostConvert> w(open());
    QVERIFY(w->acNewExecute());
    w->QMaster.setValue(QStringLiteral("fProduceID"), b.order);
    w->acImportExecute();
    QCOMPARE(script.texts(), QStringList{"请先输入工序！"});
    w->QMaster.setValue(QStringLiteral("fDOID"), process);
    QCOMPARE(w->QMaster.value(QStringLiteral("fQty")).toDouble(), 4.0);  // the process's quantity
    w->acImportExecute();
    QCOMPARE(script.last(), QStringLiteral("请先指定出货仓库！"));
    w->QMaster.setValue(QStringLiteral("fOutDepot"), b.s1);
    w->QMaster.setValue(QStringLiteral("fInDepot"), b.s2);
    QVERIFY(addLine(w.get(), kMateriel, {{"fResID", b.d.product1}, {"fQty", 1}}));

    int offered = -1;
    auto tickAllAndTake = [&] {
        QTimer::singleShot(0, w.get(), [&] {
            auto* dlg = w->selTakeMateriel;
            offered = dlg->QRows.recordCount();
            if (dlg->QRows.value(QStringLiteral("fTick")).toBool()) {
                dlg->btnOK->click();  // ticks kept from before
                return;
            }
            dlg->btnAll->click();
            dlg->btnOK->click();
        });
        w->acImportExecute();
    };
    auto quantities = [&] {
        QStringList out;
        for (int r = 0; r < w->QDetail.recordCount(); ++r)
            out << QStringLiteral("%1:%2@%3")
                       .arg(w->QDetail.valueAt(r, w->QDetail.fieldIndex(QStringLiteral("fResID"))).toInt() == b.d.product1
                                ? QStringLiteral("p1")
                                : QStringLiteral("p2"))
                       .arg(w->QDetail.valueAt(r, w->QDetail.fieldIndex(QStringLiteral("fQty"))).toDouble())
                       .arg(w->QDetail.valueAt(r, w->QDetail.fieldIndex(QStringLiteral("fPrePrice"))).toDouble());
        return out;
    };
    script.clear();
    tickAllAndTake();
    QCOMPARE(offered, 4);
    // the prices are the products' cost prices, not the issue lines'
    QCOMPARE(quantities(), (QStringList{"p1:7@5", "p2:2@12"}));
    QVERIFY(!script.texts().contains(QStringLiteral("引入生产领料单失败！")));
    tickAllAndTake();
    QCOMPARE(quantities(), (QStringList{"p1:13@5", "p2:4@12"}));
    QVERIFY(addLine(w.get(), kObtained, {{"fResID", b.d.product3}, {"fQty", 4}}));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(c.scalar("select string_agg(trim_scale(fQty)::text, ',' order by fSubID) from tCostConvertSubM").toString(),
             QStringLiteral("13,4"));
}

QTEST_MAIN(TestCostConvert)
#include "tst_cost_convert.moc"
