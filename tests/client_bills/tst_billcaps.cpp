// What bills declare beyond the one header and one line list: chained line rules,
// imports that make a bill per source line, take ticked rows held in memory or take
// what is left of a source line.
#include <QPointer>
#include <QTest>

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"
#include "client/session/session.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::BillDecl;
using client::CancelKind;
using client::ImportDecl;
using client::ImportInto;
using client::ImportSource;
using client::ImportStep;
using data::RecordSet;
using test::BillData;

namespace {

// An order-like source bill whose lines an executing bill takes from, the executing
// bill, a bill made per source line, and a plan of requested quantities.
const char* const kCapsSql = R"(
    create table tCapOrder (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20), fShipDate date,
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
      fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
      fFinishFlag smallint not null default 0, fFinishDate date, fFinishUser varchar(20));
    create table tCapOrderSub (
      fSubID integer generated always as identity primary key,
      fID integer not null references tCapOrder (fID) on delete cascade,
      fResID integer not null references tProduct (fID), fQty numeric(10,2), fUnitPrice numeric(10,2),
      fDoneQty numeric(10,2) not null default 0);
    select fn_bill_register(4, 'tCapOrder', array['tCapOrderSub'], 'V', linefree => array['fDoneQty']);

    create table tCapOut (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
      fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
      fCancelNO varchar(20), fBeCancel smallint not null default 0);
    create table tCapOutSub (
      fRowID integer generated always as identity primary key,
      fID integer not null references tCapOut (fID) on delete cascade,
      fResID integer not null references tProduct (fID), fQty numeric(10,2), fPrePrice numeric(10,2),
      fOrderSubID integer references tCapOrderSub (fSubID));
    select fn_bill_register(5, 'tCapOut', array['tCapOutSub'], 'C');
    select fn_bill_register_line_source('tCapOutSub', 'fOrderSubID', 'tCapOrderSub',
                                        donecolumn => 'fDoneQty', limitcolumn => 'fQty', caption => '测试出仓单');

    create table tCapMake (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fSOID integer references tCapOrder (fID), fProductID integer references tProduct (fID),
      fQty numeric(10,2) check (fQty < 1000), fFinishDate date, fRemarks varchar(100),
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
      fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
      fBeginFlag smallint not null default 0, fBeginDate date,
      fEndFlag smallint not null default 0, fEndDate date);
    create table tCapMakeSub (
      fRowID integer generated always as identity primary key,
      fID integer not null references tCapMake (fID) on delete cascade,
      fResID integer references tProduct (fID), fQty numeric(10,2));

    create table tCapPlan (
      fID integer primary key references tProduct (fID), fCode varchar(20), fName varchar(50),
      fQty numeric(10,2), fPOunSubmitQty numeric(10,2));
)";

template <class W>
struct Window {
    QPointer<W> w;
    explicit Window(W* window) : w(window) {}
    ~Window() { delete w.data(); }
    W* operator->() const { return w.data(); }
    W* get() const { return w.data(); }
};

// The executing bill: lines with a product, a quantity, a price and the order line.
class TfrmCapOut : public client::TfrmBillBase {
public:
    TfrmCapOut() : TfrmBillBase(nullptr, QStringLiteral("stTransfer"), 4, decl()) {
        setBillCaption(QStringLiteral("测试出仓单"), QStringLiteral("测 试 出 仓 单"));
        setLineColumns({{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                        {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                        {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 80}});
        start();
    }
    static BillDecl decl() {
        BillDecl d;
        d.billType = 5;
        d.masterTable = QStringLiteral("tCapOut");
        d.lineTable = QStringLiteral("tCapOutSub");
        d.lineKey = QStringLiteral("fRowID");
        d.priceField = QStringLiteral("fPrePrice");
        return d;
    }
};

// A bill made per source line.
class TfrmCapMake : public client::TfrmBillBase {
public:
    TfrmCapMake() : TfrmBillBase(nullptr, QStringLiteral("buProduceOrder"), 8, decl()) {
        setBillCaption(QStringLiteral("测试生产单"), QStringLiteral("测 试 生 产 单"));
        start();
    }
    static BillDecl decl() {
        BillDecl d;
        d.billType = 14;
        d.masterTable = QStringLiteral("tCapMake");
        d.lineTable = QStringLiteral("tCapMakeSub");
        d.lineKey = QStringLiteral("fRowID");
        d.cancelKind = CancelKind::Void;
        d.priceField.clear();
        return d;
    }
};

struct Caps {
    test::ClientSession cs;
    BillData d;
    Caps() {
        d = BillData::seed(cs.account());
        cs.db().run(QString::fromUtf8(kCapsSql));
    }
    Connection& c() { return cs.account(); }

    // A confirmed order with lines (product, quantity) priced 5.
    int order(const QList<QPair<int, double>>& lines) {
        const int id = c().scalar("select innumber from pGetInNumber(4)").toInt();
        c().exec("insert into tCapOrder (fID, fNO, fDate, fMaker, fShipDate) "
                 "values (:id, (select outnumber from pGetOutNumber(4)), current_date, '制单人', current_date + 30)",
                 {{"id", id}});
        for (const auto& [product, qty] : lines)
            c().exec("insert into tCapOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, :q, 5)",
                     {{"id", id}, {"p", product}, {"q", qty}});
        c().exec("update tCapOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
        return id;
    }
    int subId(int order, int product) {
        return c().scalar("select fSubID from tCapOrderSub where fID = :id and fResID = :p", {{"id", order}, {"p", product}})
            .toInt();
    }
    // A confirmed executing bill taking `qty` of the order line.
    void take(int orderSub, double qty) {
        const int id = c().scalar("select innumber from pGetInNumber(5)").toInt();
        c().exec("insert into tCapOut (fID, fNO, fDate, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(5)), current_date, 'x')",
                 {{"id", id}});
        c().exec("insert into tCapOutSub (fID, fResID, fQty, fOrderSubID) "
                 "select :id, fResID, :q, fSubID from tCapOrderSub where fSubID = :s",
                 {{"id", id}, {"q", qty}, {"s", orderSub}});
        c().exec("update tCapOut set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }
};

QVariant lineValue(const RecordSet& rs, int row, const char* field) {
    return rs.valueAt(row, rs.fieldIndex(QString::fromLatin1(field)));
}

ImportDecl orderSource() {
    ImportDecl d;
    d.caption = QStringLiteral("测试订单");
    d.masterSql = QStringLiteral("select * from tCapOrder where fSubmitFlag=1 and fCancelFlag=0 order by fNO");
    d.masterColumns = {{QStringLiteral("fNO"), QStringLiteral("订单号"), 120}};
    d.detailSql = QStringLiteral("select * from tCapOrderSub where fID=:fID order by fSubID");
    d.detailColumns = {{QStringLiteral("sCode"), QStringLiteral("产品编号"), 90},
                       {QStringLiteral("fQty"), QStringLiteral("数量"), 70}};
    return d;
}

}  // namespace

class TestBillCaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineRulesChain();
    void importBillPerLine();
    void importBillPerLineCutShort_data();
    void importBillPerLineCutShort();
    void importTickedRows();
    void importTakesWhatIsLeft();
    void confirmOnceRefusedByDatabase();
};

// ----------------------------------------------------------------------------------------

void TestBillCaps::lineRulesChain() {
    RecordSet rs;
    rs.field(QStringLiteral("fQty")).type(data::FieldType::Integer);
    rs.calculatedField(QStringLiteral("rDouble"), data::FieldType::Integer);
    QStringList calls;
    rs.beforePost = [&](RecordSet&) { calls << QStringLiteral("framework"); };
    const auto bill = rs.beforePost.add([&](RecordSet&) { calls << QStringLiteral("bill"); });
    rs.beforePost.add([&](RecordSet& r) {
        calls << QStringLiteral("capability");
        if (r.value(QStringLiteral("fQty")).toInt() < 0) throw data::DataError(QStringLiteral("数量不能小于0"));
    });
    rs.beforePost.add([&](RecordSet&) { calls << QStringLiteral("last"); });
    rs.onCalcFields.add([](data::CalcRow& r) { r.set(QStringLiteral("rDouble"), r.value(QStringLiteral("fQty")).toInt() * 2); });
    rs.createInMemory();

    rs.append();
    rs.setValue(QStringLiteral("fQty"), 3);
    rs.post();
    QCOMPARE(calls, (QStringList{"framework", "bill", "capability", "last"}));
    QCOMPARE(rs.value(QStringLiteral("rDouble")).toInt(), 6);

    // a rule that refuses stops the rules after it and the post
    calls.clear();
    rs.edit();
    rs.setValue(QStringLiteral("fQty"), -1);
    QVERIFY_THROWS_EXCEPTION(data::DataError, rs.post());
    QCOMPARE(calls, (QStringList{"framework", "bill", "capability"}));
    QVERIFY(rs.isEditing());
    rs.cancel();

    // a rule taken out, and a rule that replaces the slot while it runs: the call
    // finishes with the rules it began with, the next one has the new slot
    rs.beforePost.remove(bill);
    rs.beforePost.add([&](RecordSet& r) { r.beforePost = [&](RecordSet&) { calls << QStringLiteral("replaced"); }; });
    calls.clear();
    rs.edit();
    rs.setValue(QStringLiteral("fQty"), 4);
    rs.post();
    QCOMPARE(calls, (QStringList{"framework", "capability", "last"}));
    calls.clear();
    rs.edit();
    rs.post();
    QCOMPARE(calls, QStringList{"replaced"});
    QCOMPARE(rs.beforePost.size(), 1);
    rs.beforePost = nullptr;
    QVERIFY(!rs.beforePost);
}

// ----------------------------------------------------------------------------------------
// import: a bill per source line

namespace {

ImportDecl perLine(QList<int>* asked) {
    ImportDecl d = orderSource();
    d.into = ImportInto::BillPerLine;
    d.header = {{QStringLiteral("fID"), QStringLiteral("fSOID")}, {QStringLiteral("fShipDate"), QStringLiteral("fFinishDate")}};
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fProductID")}};
    d.beforeImport = [](QWidget* w, int rows) {
        return msg::warningOkCancel(w, QStringLiteral("此订单将分解成 %1 张生产单！是否继续？").arg(rows));
    };
    d.eachRow = [asked](QWidget* w, const ImportSource& src) {
        auto* imp = static_cast<client::TfrmImportBase*>(w);
        const int live = imp->target()->QMaster.connection()->scalar(
            QStringLiteral("select count(*) from tCapMake where fSOID=:s and fProductID=:p and fCancelFlag=0"),
            {{QStringLiteral("s"), src.header(QStringLiteral("fID"))}, {QStringLiteral("p"), src.value(QStringLiteral("fResID"))}})
            .toInt();
        if (live == 0) return ImportStep::Take;
        asked->append(src.value(QStringLiteral("fResID")).toInt());
        switch (msg::yesNoCancel(w, QStringLiteral("已经有该产品的生产单存在，是否再生成一张？"))) {
            case msg::Answer::Yes: return ImportStep::Take;
            case msg::Answer::No: return ImportStep::Skip;
            default: return ImportStep::Stop;
        }
    };
    // what is left of the line, computed from the source row
    d.fill = [](const ImportSource& src, RecordSet& target) {
        target.setValue(QStringLiteral("fQty"),
                        src.value(QStringLiteral("fQty")).toDouble() - src.value(QStringLiteral("fDoneQty")).toDouble());
    };
    return d;
}

}  // namespace

void TestBillCaps::importBillPerLine() {
    Caps k;
    Connection& c = k.c();
    const int o = k.order({{k.d.product1, 10}, {k.d.product2, 3}, {k.d.product3, 7}});
    c.exec("update tCapOrderSub set fDoneQty = 2 where fSubID = :s", {{"s", k.subId(o, k.d.product1)}});
    // product2 has a live bill of this order already, product3 only a voided one
    Window<TfrmCapMake> w(new TfrmCapMake);
    for (int p : {k.d.product2, k.d.product3}) {
        QVERIFY(w->acNewExecute());
        w->QMaster.setValue(QStringLiteral("fSOID"), o);
        w->QMaster.setValue(QStringLiteral("fProductID"), p);
        QVERIFY(w->acSaveExecute());
    }
    c.exec("update tCapMake set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fProductID = :p",
           {{"p", k.d.product3}});
    c.exec("update tCapMake set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = 'x' where fProductID = :p",
           {{"p", k.d.product3}});

    QList<int> asked;
    msg::Script script;
    script.answer(msg::Answer::Ok).answer(msg::Answer::No);
    client::TfrmImportBase imp(w.get(), perLine(&asked));
    QCOMPARE(imp.QDetail.recordCount(), 3);
    QVERIFY(imp.acImport->isEnabled());
    imp.show();
    QVERIFY(imp.importExecute());
    QCOMPARE(script.texts().value(0), QStringLiteral("此订单将分解成 3 张生产单！是否继续？"));
    QCOMPARE(asked, QList<int>{k.d.product2});  // the voided bill does not count
    QCOMPARE(script.shown().size(), 2);
    QVERIFY(!imp.isVisible());
    QVERIFY(!w->isEditing());
    QVERIFY(!w->Importing);
    QVERIFY(!c.inTransaction());

    // two bills, numbered one after the other, each with its line and the order's values
    QSqlQuery q = c.exec("select fProductID, fQty, fFinishDate, fNO from tCapMake where fSOID = :o and fCancelFlag = 0 "
                         "and fID > (select max(fID) from tCapMake where fProductID = :p2) order by fID",
                         {{"o", o}, {"p2", k.d.product2}});
    QList<QList<QVariant>> made;
    while (q.next()) made.append({q.value(0), q.value(1), q.value(2), q.value(3)});
    QCOMPARE(made.size(), 2);
    QCOMPARE(made[0][0].toInt(), k.d.product1);
    QCOMPARE(made[0][1].toDouble(), 8.0);
    QCOMPARE(made[1][0].toInt(), k.d.product3);
    QCOMPARE(made[1][1].toDouble(), 7.0);
    for (const auto& m : made) QCOMPARE(m[2].toDate(), QDate::currentDate().addDays(30));
    const QString no1 = made[0][3].toString(), no2 = made[1][3].toString();
    QCOMPARE(no2.right(4).toInt(), no1.right(4).toInt() + 1);
}

void TestBillCaps::importBillPerLineCutShort_data() {
    QTest::addColumn<int>("refused");  // 0: cancelled at the second line, 1: a save refused, 2: a value refused
    QTest::newRow("cancelled at a line") << 0;
    QTest::newRow("save refused") << 1;
    QTest::newRow("value refused") << 2;
}

// An import cut short keeps the bill being made editing and the window open; the bills
// before it are saved, nothing after it is made.
void TestBillCaps::importBillPerLineCutShort() {
    QFETCH(int, refused);
    Caps k;
    Connection& c = k.c();
    // the database refuses a bill of more than 999: the second line's when it is saved
    const int o = k.order({{k.d.product1, 10}, {k.d.product2, refused == 1 ? 5000 : 3}, {k.d.product3, 7}});
    Window<TfrmCapMake> w(new TfrmCapMake);
    QList<int> asked;
    ImportDecl d = perLine(&asked);
    if (refused == 0) {
        // product2 exists: the question is answered Cancel
        QVERIFY(w->acNewExecute());
        w->QMaster.setValue(QStringLiteral("fSOID"), o);
        w->QMaster.setValue(QStringLiteral("fProductID"), k.d.product2);
        QVERIFY(w->acSaveExecute());
    } else if (refused == 2) {
        d.fill = [](const ImportSource& src, RecordSet&) {
            if (src.row() == 1) throw data::DataError(QStringLiteral("无此产品！"));
        };
    }
    const int before = test::countOf(c, "select count(*) from tCapMake");
    msg::Script script;
    script.answer(msg::Answer::Ok).answer(msg::Answer::Cancel);
    client::TfrmImportBase imp(w.get(), d);
    imp.show();
    QVERIFY(imp.importExecute());
    QVERIFY(imp.isVisible());
    QVERIFY(w->isEditing());
    QVERIFY(!w->Importing);
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake") - before, refused == 0 ? 0 : 1);
    QVERIFY(!c.inTransaction());
    switch (refused) {
        case 0:
            QCOMPARE(script.texts().value(1), QStringLiteral("已经有该产品的生产单存在，是否再生成一张？"));
            // the first line's bill is still being made
            QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), k.d.product1);
            QVERIFY(w->isNewBill());
            break;
        case 1:
            QVERIFY2(script.last().startsWith(QStringLiteral("存盘失败!")), qPrintable(script.last()));
            QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), k.d.product2);
            break;
        default:
            QCOMPARE(script.last(), QStringLiteral("无此产品！"));
            QCOMPARE(w->QMaster.value(QStringLiteral("fProductID")).toInt(), k.d.product2);
            break;
    }
    // the window's own cancel drops the unsaved bill
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake where fProductID = :id", k.d.product3), 0);
}

// ----------------------------------------------------------------------------------------
// import: ticked rows held in memory

void TestBillCaps::importTickedRows() {
    Caps k;
    Connection& c = k.c();
    c.exec("insert into tCapPlan (fID, fCode, fName, fQty, fPOunSubmitQty) values "
           "(:a, '1001', '男式衬衫', 50, 20), (:b, '1002', '女式长裙', 30, 0), (:d, '2001', '休闲长裤', 10, 10)",
           {{"a", k.d.product1}, {"b", k.d.product2}, {"d", k.d.product3}});
    ImportDecl d;
    d.caption = QStringLiteral("采购计划");
    d.into = ImportInto::TickedRows;
    d.masterSql = QStringLiteral("select * from tCapPlan order by fCode");
    d.masterColumns = {{QStringLiteral("fCode"), QStringLiteral("物料编码"), 80},
                       {QStringLiteral("fQty"), QStringLiteral("请购数量"), 70},
                       {QStringLiteral("fPOunSubmitQty"), QStringLiteral("已购未核数量"), 70},
                       {QStringLiteral("fPQty"), QStringLiteral("预购数量"), 70}};
    d.tick.extra = {{QStringLiteral("fPQty"), data::FieldType::Float}};
    d.tick.editable = {QStringLiteral("fPQty")};
    d.tick.onTick = [](RecordSet& row, bool ticked) {
        const double want = row.number(QStringLiteral("fQty")), have = row.number(QStringLiteral("fPOunSubmitQty"));
        if (!ticked)
            row.setValue(QStringLiteral("fPQty"), 0);
        else if (have < want)
            row.setValue(QStringLiteral("fPQty"), want - have);
    };
    d.lines = {{QStringLiteral("fID"), QStringLiteral("fResID")}, {QStringLiteral("fPQty"), QStringLiteral("fQty")}};

    Window<TfrmCapOut> w(new TfrmCapOut);
    msg::Script script;
    client::TfrmImportBase imp(w.get(), d);
    QVERIFY(!imp.acImport->isEnabled());  // not making a new bill
    QVERIFY(w->acNewExecute());
    imp.reopen();
    QVERIFY(imp.acImport->isEnabled());
    QCOMPARE(imp.QMaster.recordCount(), 3);
    imp.show();

    auto* model = imp.wwDGMaster->gridModel();
    const int tick = model->columnOf(QStringLiteral("bFlag")), pqty = model->columnOf(QStringLiteral("fPQty"));
    QCOMPARE(tick, 0);
    QVERIFY(!(model->flags(model->index(0, model->columnOf(QStringLiteral("fQty")))) & Qt::ItemIsEditable));
    auto setTick = [&](int row, bool on) {
        return model->setData(model->index(row, tick), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    // ticking proposes what is still to buy; the user changes it
    QVERIFY(setTick(0, true));
    QCOMPARE(lineValue(imp.QMaster, 0, "fPQty").toDouble(), 30.0);
    QVERIFY(model->setData(model->index(0, pqty), QStringLiteral("25"), Qt::EditRole));
    // a row already bought proposes nothing; the user types a quantity
    QVERIFY(setTick(2, true));
    QVERIFY(lineValue(imp.QMaster, 2, "fPQty").isNull());
    QVERIFY(model->setData(model->index(2, pqty), QStringLiteral("4"), Qt::EditRole));
    // a cleared tick sets 0, and the row is not imported
    QVERIFY(setTick(1, true));
    QCOMPARE(lineValue(imp.QMaster, 1, "fPQty").toDouble(), 30.0);
    QVERIFY(setTick(1, false));
    QCOMPARE(lineValue(imp.QMaster, 1, "fPQty").toDouble(), 0.0);

    QVERIFY(imp.importExecute());
    QVERIFY(!imp.isVisible());
    QCOMPARE(w->QDetail.recordCount(), 2);
    QCOMPARE(lineValue(w->QDetail, 0, "fResID").toInt(), k.d.product1);
    QCOMPARE(lineValue(w->QDetail, 0, "fQty").toDouble(), 25.0);
    QCOMPARE(lineValue(w->QDetail, 1, "fResID").toInt(), k.d.product3);
    QCOMPARE(lineValue(w->QDetail, 1, "fQty").toDouble(), 4.0);
    // held in memory: nothing was written by ticking or typing
    QCOMPARE(test::countOf(c, "select count(*) from tCapPlan where fQty = 50 and fPOunSubmitQty = 20"), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tCapOutSub"), 0);

    // the next use reads the rows again, without ticks; all and none
    imp.reopen();
    QCOMPARE(imp.QMaster.recordCount(), 3);
    QVERIFY(!lineValue(imp.QMaster, 0, "bFlag").toBool());
    imp.tickAll(true);
    for (int r = 0; r < 3; ++r) QVERIFY(lineValue(imp.QMaster, r, "bFlag").toBool());
    imp.tickAll(false);
    QCOMPARE(lineValue(imp.QMaster, 0, "fPQty").toDouble(), 0.0);
    QVERIFY(w->acSaveExecute());
    QCOMPARE(test::countOf(c, "select count(*) from tCapOutSub"), 2);
}

// ----------------------------------------------------------------------------------------
// import: what is left of a source line

void TestBillCaps::importTakesWhatIsLeft() {
    Caps k;
    Connection& c = k.c();
    const int o = k.order({{k.d.product1, 10}, {k.d.product2, 3}, {k.d.product3, 7}});
    k.take(k.subId(o, k.d.product1), 4);
    k.take(k.subId(o, k.d.product3), 7);
    ImportDecl d = orderSource();
    d.takes = QStringLiteral("fOrderSubID");
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")}, {QStringLiteral("fUnitPrice"), QStringLiteral("fPrePrice")}};

    Window<TfrmCapOut> w(new TfrmCapOut);
    msg::Script script;
    QVERIFY(w->acNewExecute());
    auto imp = std::make_unique<client::TfrmImportBase>(w.get(), d);
    QCOMPARE(imp->QDetail.recordCount(), 3);
    QCOMPARE(lineValue(imp->QDetail, 0, "rLeftQty").toDouble(), 6.0);
    QCOMPARE(lineValue(imp->QDetail, 1, "rLeftQty").toDouble(), 3.0);
    QCOMPARE(lineValue(imp->QDetail, 2, "rLeftQty").toDouble(), 0.0);
    QVERIFY(imp->importExecute());
    // the line with nothing left is not taken; the others take what is left
    QCOMPARE(w->QDetail.recordCount(), 2);
    QCOMPARE(lineValue(w->QDetail, 0, "fOrderSubID").toInt(), k.subId(o, k.d.product1));
    QCOMPARE(lineValue(w->QDetail, 0, "fQty").toDouble(), 6.0);
    QCOMPARE(lineValue(w->QDetail, 0, "fPrePrice").toDouble(), 5.0);
    QCOMPARE(lineValue(w->QDetail, 1, "fQty").toDouble(), 3.0);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY2(w->acConfirmExecute(), qPrintable(script.last()));
    QCOMPARE(test::countOf(c, "select count(*) from tCapOrderSub where fDoneQty = fQty and fID = :id", o), 3);

    // taken in full: nothing is left to import
    QVERIFY(w->acNewExecute());
    imp->reopen();
    for (int r = 0; r < 3; ++r) QCOMPARE(lineValue(imp->QDetail, r, "rLeftQty").toDouble(), 0.0);
    QVERIFY(!imp->importExecute());
    QCOMPARE(w->QDetail.recordCount(), 0);
    QVERIFY(w->acCancelExecute(false));

    // a column that is no registered line source is refused when the window is made
    d.takes = QStringLiteral("fResID");
    QVERIFY_THROWS_EXCEPTION(DbError, client::TfrmImportBase(w.get(), d));
}

// ----------------------------------------------------------------------------------------
// confirmation that cannot be taken back

void TestBillCaps::confirmOnceRefusedByDatabase() {
    Caps k;
    Connection& c = k.c();
    k.cs.db().run(QStringLiteral(R"(
        create table tCapOnce (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fRemarks varchar(100), fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20));
        create table tCapOnceSub (
          fRowID integer generated always as identity primary key,
          fID integer not null references tCapOnce (fID) on delete cascade,
          fResID integer references tProduct (fID), fQty numeric(10,2));
        select fn_bill_register(9, 'tCapOnce', array['tCapOnceSub'], 'N');
        select fn_bill_register_confirm_once('tCapOnce');
        -- registered again: the mark stays
        select fn_bill_register(9, 'tCapOnce', array['tCapOnceSub'], 'N');
    )"));
    QVERIFY(c.scalar("select fConfirmOnce from tBillTable where fMaster = 'tcaponce'").toBool());
    QVERIFY(!c.scalar("select fConfirmOnce from tBillTable where fMaster = 'tcapout'").toBool());
    c.exec("insert into tCapOnce (fID, fNO, fDate, fMaker) values (1, 'PD-1', current_date, 'x')");
    c.exec("update tCapOnce set fRemarks = '未审核时可改' where fID = 1");
    c.exec("update tCapOnce set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = 1");
    try {
        c.exec("update tCapOnce set fSubmitFlag = 0 where fID = 1");
        QFAIL("un-confirmed");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("该单据审核后不能弃审！"));
    }
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapOnce where fID = 1"), 1);
    QVERIFY(!c.inTransaction());
    // the stamps of a confirmation may still be written again
    c.exec("update tCapOnce set fSubmitUser = 'y' where fID = 1");
    // other bills un-confirm as before
    const int o = k.order({{k.d.product1, 1}});
    c.exec("update tCapOrder set fSubmitFlag = 0 where fID = :id", {{"id", o}});
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapOrder where fID = :id", o), 0);
    // a table that is no bill cannot be marked
    try {
        c.exec("select fn_bill_register_confirm_once('tCapPlan')");
        QFAIL("marked");
    } catch (const DbError&) {
    }
}

QTEST_MAIN(TestBillCaps)
#include "tst_billcaps.moc"
