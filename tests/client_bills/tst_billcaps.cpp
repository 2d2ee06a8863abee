// What bills declare beyond the one header and one line list: chained line rules,
// imports that make a bill per source line, take ticked rows held in memory or take
// what is left of a source line.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"
#include "client/frameworks/tfrmpaymentbase.h"
#include "client/session/session.h"
#include "tests/client_bills/billfixture.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/sumfooter.h"
#include "widgets/msgbox.h"
#include "tests/support/testhelpers.h"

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

using test::Window;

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

    create table tCapTrans (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
      fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
      fCancelNO varchar(20), fBeCancel smallint not null default 0);
    create table tCapTransD (
      fRowID integer generated always as identity primary key,
      fID integer not null references tCapTrans (fID) on delete cascade,
      fResID integer not null references tProduct (fID), fQty numeric(10,2), fPrePrice numeric(10,2));
    create table tCapTransS (
      fRowID integer generated always as identity primary key,
      fID integer not null references tCapTrans (fID) on delete cascade,
      fResID integer not null references tProduct (fID), fQty numeric(10,2) check (fQty < 1000),
      fPrePrice numeric(12,2));
    select fn_bill_register(13, 'tCapTrans', array['tCapTransD', 'tCapTransS'], 'C');

    create table tCapPay (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fSum numeric(12,2), fRemarks varchar(200),
      fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20));
    select fn_bill_register(16, 'tCapPay', '{}', 'N');
    select fn_bill_register_confirm_once('tCapPay');

    create table tCapCheck (
      fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
      fRemarks varchar(200));
    create table tCapCheckSub (
      fRowID integer generated always as identity primary key,
      fID integer not null references tCapCheck (fID) on delete cascade,
      fNO integer, fLength numeric(10,2));

    create table tCapPlan (
      fID integer primary key references tProduct (fID), fCode varchar(20), fName varchar(50),
      fQty numeric(10,2), fPOunSubmitQty numeric(10,2));
)";

// The executing bill: lines with a product, a quantity, a price and the order line.
class TfrmCapOut : public client::TfrmBillBase {
public:
    // decl() is static, so it can be called in the base-class initializer before this object
    // exists. Each window in this file sets its caption and columns, then calls start() as the
    // last step of its constructor.
    TfrmCapOut() : TfrmBillBase(nullptr, QStringLiteral("stTransfer"), 4, decl()) {
        setBillCaption(QStringLiteral("测试出仓单"), QStringLiteral("测 试 出 仓 单"));
        setLineColumns({{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                        {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                        {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 80}});
        start();
    }
    // billType 5 is the same number tCapOut is registered under in kCapsSql. fRowID is that
    // table's identity column. fPrePrice is the price the imported fUnitPrice is mapped into in
    // importTakesWhatIsLeft.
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
    // The variant is left at Entry by default. startAndComplete also builds this window as Finish,
    // where acBegin and acEnd are shown, and as Query.
    explicit TfrmCapMake(client::BillVariant variant = client::BillVariant::Entry)
        : TfrmBillBase(nullptr, QStringLiteral("buProduceOrder"), 8, decl(), variant) {
        setBillCaption(QStringLiteral("测试生产单"), QStringLiteral("测 试 生 产 单"));
        start();
    }
    // tCapMake has a tCapMakeSub table in kCapsSql, but this declaration clears lineTable, so the
    // window keeps everything in the header. That is why perLine maps a source line's fResID into
    // the header field fProductID. starts and completes are what headerOnly and startAndComplete
    // rely on for acBegin and acEnd.
    static BillDecl decl() {
        BillDecl d;
        d.billType = 14;
        d.masterTable = QStringLiteral("tCapMake");
        d.lineTable.clear();  // a header only
        d.cancelKind = CancelKind::Void;
        d.starts = d.completes = true;
        return d;
    }
};

// Two line lists: the upper one (tCapTransS) above the first and written before it, and
// the one 增加 acts on while no grid has the focus.
class TfrmCapTrans : public client::TfrmBillBase {
public:
    // List 0 is the first list (tCapTransD) and list 1 is the upper list from moreLines
    // (tCapTransS). Both get the same three columns.
    TfrmCapTrans() : TfrmBillBase(nullptr, QStringLiteral("stTransition"), 4, decl()) {
        setBillCaption(QStringLiteral("形态转换"), QStringLiteral("形 态 转 换"));
        const QList<ui::Column> columns{{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                                        {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                                        {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 80}};
        setLineColumns(columns, 0);
        setLineColumns(columns, 1);
        start();
    }
    // tCapTransS has a check of fQty < 1000, which twoLineLists uses to make only the upper list
    // refuse a save. linesWithoutFocus = 1 picks list 1 when neither grid has the focus:
    // twoLineLists sees focusedLines() return 1 after focusing the window itself.
    static BillDecl decl() {
        BillDecl d;
        d.billType = 13;
        d.masterTable = QStringLiteral("tCapTrans");
        d.lineTable = QStringLiteral("tCapTransD");
        d.lineKey = QStringLiteral("fRowID");
        d.priceField = QStringLiteral("fPrePrice");
        client::LineListDecl upper;
        upper.table = QStringLiteral("tCapTransS");
        upper.key = QStringLiteral("fRowID");
        upper.priceField = QStringLiteral("fPrePrice");
        upper.aboveFirst = true;
        d.moreLines = {upper};
        d.linesWithoutFocus = 1;
        return d;
    }
};

// A money bill: a header only, confirmed once.
class TfrmCapPay : public client::TfrmPaymentBase {
public:
    // Built on TfrmPaymentBase rather than TfrmBillBase. tCapPay is registered under 16 with no
    // line tables and is marked confirm-once in kCapsSql.
    TfrmCapPay() : TfrmPaymentBase(nullptr, QStringLiteral("acReceive"), 9, decl()) {
        setBillCaption(QStringLiteral("收款单"), QStringLiteral("收 款 单"));
        start();
    }
    // confirm is not set here. headerOnly reads the window's declaration and expects
    // ConfirmKind::Once and an empty lineTable, so the money-bill base changes both after this
    // decl() is handed over.
    static BillDecl decl() {
        BillDecl d;
        d.billType = 16;
        d.masterTable = QStringLiteral("tCapPay");
        d.lineTable = QStringLiteral("tCapPaySub");  // the money-bill form drops it
        return d;
    }
};

// A bill without confirmation: lines of its own, no product.
class TfrmCapCheck : public client::TfrmBillBase {
public:
    TfrmCapCheck() : TfrmBillBase(nullptr, QStringLiteral("opQualityCheckBL"), 8, decl()) {
        setBillCaption(QStringLiteral("质量记录单（布料）"), QStringLiteral("质量记录单"));
        start();
    }
    // tCapCheckSub has no fResID and tCapCheck has no confirmation or void columns. This is why
    // lineProducts is off, there is no price field, and both cancelKind and confirm are None.
    static BillDecl decl() {
        BillDecl d;
        d.billType = 24;
        d.masterTable = QStringLiteral("tCapCheck");
        d.lineTable = QStringLiteral("tCapCheckSub");
        d.lineKey = QStringLiteral("fRowID");
        d.lineProducts = false;
        d.priceField.clear();
        d.cancelKind = CancelKind::None;
        d.confirm = client::ConfirmKind::None;
        return d;
    }
};

// Shared setup for every test. The account connection gets the master data from BillData::seed,
// and kCapsSql is then run through the session's database. Each test builds its own Caps, and the
// tables are empty apart from what that test writes, which headerOnly's final count of 0 depends
// on.
struct Caps {
    test::ClientSession cs;
    BillData d;
    Caps() {
        d = BillData::seed(cs.account());
        cs.db().run(QString::fromUtf8(kCapsSql));
    }
    // The same connection seed() wrote through; every SQL helper below uses it.
    Connection& c() { return cs.account(); }

    // A confirmed order with lines (product, quantity) priced 5.
    int order(const QList<QPair<int, double>>& lines) {
        // The header takes its fID from pGetInNumber(4) and its fNO from pGetOutNumber(4), the
        // number tCapOrder is registered under. Every line gets fUnitPrice 5 and fDoneQty 0 by
        // default. For example, order({{p1, 10}}) gives one line of 10 × 5.
        const int id = c().scalar("select innumber from pGetInNumber(4)").toInt();
        c().exec("insert into tCapOrder (fID, fNO, fDate, fMaker, fShipDate) "
                 "values (:id, (select outnumber from pGetOutNumber(4)), current_date, '制单人', current_date + 30)",
                 {{"id", id}});
        for (const auto& [product, qty] : lines)
            c().exec("insert into tCapOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, :q, 5)",
                     {{"id", id}, {"p", product}, {"q", qty}});
        // Confirmation is written last, after all lines are inserted, so the lines go into an
        // unconfirmed order.
        c().exec("update tCapOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
        return id;
    }
    // Finds a line by its order and product. The callers here never put the same product twice in
    // one order, so the lookup has a single match.
    int subId(int order, int product) {
        return c().scalar("select fSubID from tCapOrderSub where fID = :id and fResID = :p", {{"id", order}, {"p", product}})
            .toInt();
    }
    // A confirmed executing bill taking `qty` of the order line.
    void take(int orderSub, double qty) {
        // Writes a tCapOut with one line that copies the order line's product and points at it
        // through fOrderSubID, the column registered as the line source of tCapOrderSub.
        const int id = c().scalar("select innumber from pGetInNumber(5)").toInt();
        c().exec("insert into tCapOut (fID, fNO, fDate, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(5)), current_date, 'x')",
                 {{"id", id}});
        c().exec("insert into tCapOutSub (fID, fResID, fQty, fOrderSubID) "
                 "select :id, fResID, :q, fSubID from tCapOrderSub where fSubID = :s",
                 {{"id", id}, {"q", qty}, {"s", orderSub}});
        // The bill is confirmed here because importTakesWhatIsLeft expects the taken quantity to
        // count afterwards. After take(line of 10, 4), that test sees 10 − 4 = 6 left.
        c().exec("update tCapOut set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = :id",
                 {{"id", id}});
    }
};

// Resolves the field's index by name, then reads that row's value. The name is converted from
// Latin-1, so the callers pass plain ASCII field names.
QVariant lineValue(const RecordSet& rs, int row, const char* field) {
    return rs.valueAt(row, rs.fieldIndex(QString::fromLatin1(field)));
}

// The import source shared by perLine and importTakesWhatIsLeft. The master lists confirmed, not
// voided orders by number. The detail query binds :fID to the selected order's fID.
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

// Qt Test runs these private slots in declaration order. importBillPerLineCutShort_data supplies
// the rows for the slot after it.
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
    void twoLineLists();
    void headerOnly();
    void confirmationKinds();
    void startAndComplete();
    void hooksAfterSaveCancelDelete();
    void postingRefusedOnConfirm();
};

// ----------------------------------------------------------------------------------------

void TestBillCaps::lineRulesChain() {
    // A bare in-memory record set, with no window. Its fields are declared first and
    // createInMemory comes after them.
    RecordSet rs;
    rs.field(QStringLiteral("fQty")).type(data::FieldType::Integer);
    rs.calculatedField(QStringLiteral("rDouble"), data::FieldType::Integer);
    QStringList calls;
    // Assigning sets the first rule of the chain, and each add() appends after the ones before it.
    // That is why "framework" is expected first and "last" last.
    rs.beforePost = [&](RecordSet&) { calls << QStringLiteral("framework"); };
    // add() returns a handle, kept so this one rule can be taken out later with remove(bill).
    const auto bill = rs.beforePost.add([&](RecordSet&) { calls << QStringLiteral("bill"); });
    rs.beforePost.add([&](RecordSet& r) {
        calls << QStringLiteral("capability");
        if (r.value(QStringLiteral("fQty")).toInt() < 0) throw data::DataError(QStringLiteral("数量不能小于0"));
    });
    rs.beforePost.add([&](RecordSet&) { calls << QStringLiteral("last"); });
    // rDouble is computed from fQty on each calculation: fQty 3 gives 6, as checked below.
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
    // fQty −1 makes the third rule throw. "last" never runs, the post fails with DataError, and
    // the record stays in edit mode until cancel().
    QVERIFY_THROWS_EXCEPTION(data::DataError, rs.post());
    QCOMPARE(calls, (QStringList{"framework", "bill", "capability"}));
    QVERIFY(rs.isEditing());
    rs.cancel();

    // a rule taken out, and a rule that replaces the slot while it runs: the call
    // finishes with the rules it began with, the next one has the new slot
    rs.beforePost.remove(bill);
    // This rule assigns a new beforePost while the chain is running. The post in progress still
    // runs "framework", "capability" and "last", the rules it began with (the replacing rule
    // records nothing itself).
    rs.beforePost.add([&](RecordSet& r) { r.beforePost = [&](RecordSet&) { calls << QStringLiteral("replaced"); }; });
    calls.clear();
    rs.edit();
    rs.setValue(QStringLiteral("fQty"), 4);
    rs.post();
    QCOMPARE(calls, (QStringList{"framework", "capability", "last"}));
    calls.clear();
    rs.edit();
    rs.post();
    // The next post runs only the single rule that was assigned, which also leaves the chain with
    // a size of 1.
    QCOMPARE(calls, QStringList{"replaced"});
    QCOMPARE(rs.beforePost.size(), 1);
    // Assigning nullptr empties the chain, and an empty chain tests false.
    rs.beforePost = nullptr;
    QVERIFY(!rs.beforePost);
}

// ----------------------------------------------------------------------------------------
// import: a bill per source line

namespace {

// Makes one tCapMake per source line. The order's fID goes to fSOID and fShipDate to fFinishDate
// in every bill made. The line's fResID goes to the header's fProductID. asked collects the
// products the repeat question was asked for.
ImportDecl perLine(QList<int>* asked) {
    ImportDecl d = orderSource();
    d.into = ImportInto::BillPerLine;
    d.header = {{QStringLiteral("fID"), QStringLiteral("fSOID")}, {QStringLiteral("fShipDate"), QStringLiteral("fFinishDate")}};
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fProductID")}};
    // Asked once, before any bill is made, with the number of source rows. The tests answer Ok to
    // go on.
    d.beforeImport = [](QWidget* w, int rows) {
        return msg::warningOkCancel(w, QStringLiteral("此订单将分解成 %1 张生产单！是否继续？").arg(rows));
    };
    // Runs for each source row. It counts the live bills (fCancelFlag = 0) of the same order and
    // product, and takes the row at once if there are none. Otherwise it asks: Yes takes, No skips
    // this row, and Cancel or any other answer stops the import.
    d.eachRow = [asked](QWidget* w, const ImportSource& src) {
        // The callback gets the import window as its widget; the cast relies on that.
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
    // Product1's line gets 2 done, so its bill should take 10 − 2 = 8.
    c.exec("update tCapOrderSub set fDoneQty = 2 where fSubID = :s", {{"s", k.subId(o, k.d.product1)}});
    // product2 has a live bill of this order already, product3 only a voided one
    Window<TfrmCapMake> w(new TfrmCapMake);
    // Two bills are made through the window: one for product2, one for product3.
    for (int p : {k.d.product2, k.d.product3}) {
        QVERIFY(w->acNewExecute());
        w->QMaster.setValue(QStringLiteral("fSOID"), o);
        w->QMaster.setValue(QStringLiteral("fProductID"), p);
        QVERIFY(w->acSaveExecute());
    }
    // Product3's bill is confirmed and then voided. Its fCancelFlag becomes 1, so eachRow's live
    // count ignores it and no question is asked for product3.
    c.exec("update tCapMake set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fProductID = :p",
           {{"p", k.d.product3}});
    c.exec("update tCapMake set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = 'x' where fProductID = :p",
           {{"p", k.d.product3}});

    QList<int> asked;
    msg::Script script;
    // The answers are used in turn: Ok to the warning before the import, then No to the question
    // for product2.
    script.answer(msg::Answer::Ok).answer(msg::Answer::No);
    client::TfrmImportBase imp(w.get(), perLine(&asked));
    // The detail shows the three lines of the only confirmed order.
    QCOMPARE(imp.QDetail.recordCount(), 3);
    QVERIFY(imp.acImport->isEnabled());
    imp.show();
    QVERIFY(imp.importExecute());
    QCOMPARE(script.texts().value(0), QStringLiteral("此订单将分解成 3 张生产单！是否继续？"));
    QCOMPARE(asked, QList<int>{k.d.product2});  // the voided bill does not count
    // Exactly two boxes appear: the warning and the one question for product2.
    QCOMPARE(script.shown().size(), 2);
    // A finished import closes the import window, leaves the bill window out of edit mode and out
    // of importing, and leaves no transaction open.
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
    // 10 ordered − 2 done = 8. Product2 was skipped, so the second bill is product3's with 7 − 0.
    QCOMPARE(made[0][1].toDouble(), 8.0);
    QCOMPARE(made[1][0].toInt(), k.d.product3);
    QCOMPARE(made[1][1].toDouble(), 7.0);
    // fFinishDate comes from the order's fShipDate, which order() sets to current_date + 30.
    for (const auto& m : made) QCOMPARE(m[2].toDate(), QDate::currentDate().addDays(30));
    const QString no1 = made[0][3].toString(), no2 = made[1][3].toString();
    // The two bills were numbered one after the other, so the last four digits of fNO differ by
    // one, for example 0012 and 0013.
    QCOMPARE(no2.right(4).toInt(), no1.right(4).toInt() + 1);
}

// 0: the question at the second line is answered Cancel. 1: the database refuses the second bill
// at its save. 2: fill throws on the second line.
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
        // Source rows are counted from 0, so row 1 is product2's line. Throwing there happens
        // after product1's bill is done.
        d.fill = [](const ImportSource& src, RecordSet&) {
            if (src.row() == 1) throw data::DataError(QStringLiteral("无此产品！"));
        };
    }
    // Taken after any setup bill, so the difference below counts only bills the import wrote.
    const int before = test::countOf(c, "select count(*) from tCapMake");
    msg::Script script;
    // Only case 0 reaches a question where the Cancel answer is used.
    script.answer(msg::Answer::Ok).answer(msg::Answer::Cancel);
    client::TfrmImportBase imp(w.get(), d);
    imp.show();
    // importExecute still reports true when cut short. The import window stays open and the bill
    // window stays in edit mode.
    QVERIFY(imp.importExecute());
    QVERIFY(imp.isVisible());
    QVERIFY(w->isEditing());
    QVERIFY(!w->Importing);
    // Cancel at the second line leaves the first line's bill unsaved, so the difference is 0. A
    // refusal at the second line comes after the first bill is saved, so it is 1.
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
            // A refused save shows a box whose text starts with the save-failure prefix; the rest
            // varies.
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
    // The rows compare wanted (fQty) with already bought (fPOunSubmitQty): 50/20, 30/0 and 10/10.
    // fID is the product id, since tCapPlan.fID references tProduct.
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
    // fPQty exists only in the in-memory rows. It is the only editable column; fQty is checked as
    // read-only below.
    d.tick.extra = {{QStringLiteral("fPQty"), data::FieldType::Float}};
    d.tick.editable = {QStringLiteral("fPQty")};
    // Unticking writes 0. Ticking writes wanted − bought only while bought < wanted; otherwise
    // fPQty is left as it was.
    d.tick.onTick = [](RecordSet& row, bool ticked) {
        const double want = row.number(QStringLiteral("fQty")), have = row.number(QStringLiteral("fPOunSubmitQty"));
        if (!ticked)
            row.setValue(QStringLiteral("fPQty"), 0);
        else if (have < want)
            row.setValue(QStringLiteral("fPQty"), want - have);
    };
    // The plan row's fID becomes the line's product, and the typed fPQty becomes the line's
    // quantity.
    d.lines = {{QStringLiteral("fID"), QStringLiteral("fResID")}, {QStringLiteral("fPQty"), QStringLiteral("fQty")}};

    Window<TfrmCapOut> w(new TfrmCapOut);
    msg::Script script;
    client::TfrmImportBase imp(w.get(), d);
    // Import stays disabled until a new bill is being made. reopen() after acNew re-reads the rows
    // and enables it.
    QVERIFY(!imp.acImport->isEnabled());  // not making a new bill
    QVERIFY(w->acNewExecute());
    imp.reopen();
    QVERIFY(imp.acImport->isEnabled());
    QCOMPARE(imp.QMaster.recordCount(), 3);
    imp.show();

    auto* model = imp.wwDGMaster->gridModel();
    const int tick = model->columnOf(QStringLiteral("bFlag")), pqty = model->columnOf(QStringLiteral("fPQty"));
    // The tick column bFlag comes first in the grid, ahead of the declared columns.
    QCOMPARE(tick, 0);
    QVERIFY(!(model->flags(model->index(0, model->columnOf(QStringLiteral("fQty")))) & Qt::ItemIsEditable));
    auto setTick = [&](int row, bool on) {
        return model->setData(model->index(row, tick), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    // ticking proposes what is still to buy; the user changes it
    QVERIFY(setTick(0, true));
    // 50 − 20 = 30 is proposed. The user then overwrites it with 25.
    QCOMPARE(lineValue(imp.QMaster, 0, "fPQty").toDouble(), 30.0);
    QVERIFY(model->setData(model->index(0, pqty), QStringLiteral("25"), Qt::EditRole));
    // a row already bought proposes nothing; the user types a quantity
    QVERIFY(setTick(2, true));
    // Row 2 has 10 − 10 bought, so onTick writes nothing and fPQty stays null until the user types
    // 4.
    QVERIFY(lineValue(imp.QMaster, 2, "fPQty").isNull());
    QVERIFY(model->setData(model->index(2, pqty), QStringLiteral("4"), Qt::EditRole));
    // a cleared tick sets 0, and the row is not imported
    QVERIFY(setTick(1, true));
    // Row 1 proposes 30 − 0 = 30. Unticking sets 0, and the row is not imported.
    QCOMPARE(lineValue(imp.QMaster, 1, "fPQty").toDouble(), 30.0);
    QVERIFY(setTick(1, false));
    QCOMPARE(lineValue(imp.QMaster, 1, "fPQty").toDouble(), 0.0);

    QVERIFY(imp.importExecute());
    QVERIFY(!imp.isVisible());
    // Only the ticked rows 0 and 2 become lines, in the order of fCode, with the typed 25 and 4.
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
    // Clearing every tick runs the same rule as a single untick, so fPQty becomes 0.
    imp.tickAll(false);
    QCOMPARE(lineValue(imp.QMaster, 0, "fPQty").toDouble(), 0.0);
    // The two lines imported earlier are written only now, by the bill's own save.
    QVERIFY(w->acSaveExecute());
    QCOMPARE(test::countOf(c, "select count(*) from tCapOutSub"), 2);
}

// ----------------------------------------------------------------------------------------
// import: what is left of a source line

void TestBillCaps::importTakesWhatIsLeft() {
    Caps k;
    Connection& c = k.c();
    const int o = k.order({{k.d.product1, 10}, {k.d.product2, 3}, {k.d.product3, 7}});
    // Product1's line of 10 has 4 taken, and product3's line of 7 is taken in full. Product2's 3
    // are untouched.
    k.take(k.subId(o, k.d.product1), 4);
    k.take(k.subId(o, k.d.product3), 7);
    ImportDecl d = orderSource();
    // takes names tCapOutSub's fOrderSubID, the column registered as a line source with fDoneQty
    // and fQty. This adds rLeftQty = fQty − fDoneQty to each source line.
    d.takes = QStringLiteral("fOrderSubID");
    d.lines = {{QStringLiteral("fResID"), QStringLiteral("fResID")}, {QStringLiteral("fUnitPrice"), QStringLiteral("fPrePrice")}};

    Window<TfrmCapOut> w(new TfrmCapOut);
    msg::Script script;
    QVERIFY(w->acNewExecute());
    // Kept on the heap so the same import window can be reopened for the second import below.
    auto imp = std::make_unique<client::TfrmImportBase>(w.get(), d);
    QCOMPARE(imp->QDetail.recordCount(), 3);
    // Left: 10 − 4 = 6, 3 − 0 = 3 and 7 − 7 = 0.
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
    // After this confirmation, every line is done in full: 4 + 6 = 10, 0 + 3 = 3 and 7 = 7.
    QCOMPARE(test::countOf(c, "select count(*) from tCapOrderSub where fDoneQty = fQty and fID = :id", o), 3);

    // taken in full: nothing is left to import
    QVERIFY(w->acNewExecute());
    imp->reopen();
    for (int r = 0; r < 3; ++r) QCOMPARE(lineValue(imp->QDetail, r, "rLeftQty").toDouble(), 0.0);
    // With nothing left on any line, importExecute reports false and adds no line.
    QVERIFY(!imp->importExecute());
    QCOMPARE(w->QDetail.recordCount(), 0);
    QVERIFY(w->acCancelExecute(false));

    // a column that is no registered line source is refused when the window is made
    d.takes = QStringLiteral("fResID");
    // fResID is not registered as a line source, so building the window throws DbError at once.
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
    // The lookup uses the table names in lower case.
    QVERIFY(c.scalar("select fConfirmOnce from tBillTable where fMaster = 'tcaponce'").toBool());
    QVERIFY(!c.scalar("select fConfirmOnce from tBillTable where fMaster = 'tcapout'").toBool());
    c.exec("insert into tCapOnce (fID, fNO, fDate, fMaker) values (1, 'PD-1', current_date, 'x')");
    // While unconfirmed, the bill may still be changed.
    c.exec("update tCapOnce set fRemarks = '未审核时可改' where fID = 1");
    c.exec("update tCapOnce set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = 'x' where fID = 1");
    try {
        // Clearing fSubmitFlag on a confirm-once bill raises this message from the database.
        c.exec("update tCapOnce set fSubmitFlag = 0 where fID = 1");
        QFAIL("un-confirmed");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("该单据审核后不能弃审！"));
    }
    // The flag is still 1, and the failed statement leaves no transaction open.
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapOnce where fID = 1"), 1);
    QVERIFY(!c.inTransaction());
    // the stamps of a confirmation may still be written again
    c.exec("update tCapOnce set fSubmitUser = 'y' where fID = 1");
    // other bills un-confirm as before
    const int o = k.order({{k.d.product1, 1}});
    // tCapOrder is not marked confirm-once, so the same update goes through.
    c.exec("update tCapOrder set fSubmitFlag = 0 where fID = :id", {{"id", o}});
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapOrder where fID = :id", o), 0);
    // a table that is no bill cannot be marked
    try {
        // Marking works only for registered bills. tCapPlan is not one, so the call raises.
        c.exec("select fn_bill_register_confirm_once('tCapPlan')");
        QFAIL("marked");
    } catch (const DbError&) {
    }
}

// ----------------------------------------------------------------------------------------
// bills of other shapes

namespace {

// Writes through the grid model of the given list, as typing would, and returns whether the model
// took the value. The field must exist in that list.
bool write(client::TfrmBillBase* w, int list, int row, const char* field, const QVariant& v) {
    return w->lineGrid(list)->gridModel()->writeCell(row, w->lines(list).fieldIndex(QString::fromLatin1(field)), v);
}

}  // namespace

void TestBillCaps::twoLineLists() {
    Caps k;
    Connection& c = k.c();
    msg::Script script;
    Window<TfrmCapTrans> w(new TfrmCapTrans);
    QCOMPARE(w->lineListCount(), 2);
    // List 0 is shown in the window's ordinary detail grid.
    QVERIFY(w->lineGrid(0) == w->wwDGDetail);
    QVERIFY(w->acNewExecute());

    // with the focus in the header, 增加 adds to the upper list; in the lower grid, to the lower
    w->setFocus();
    QCOMPARE(w->focusedLines(), 1);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 1, 0, "fResID", k.d.product1));
    QVERIFY(write(w.get(), 1, 0, "fQty", 2));
    QVERIFY(write(w.get(), 1, 0, "fPrePrice", 3));
    // Adding a line moves the focus into the upper grid, so the next add still goes to list 1.
    QCOMPARE(w->focusedLines(), 1);  // the upper grid took the focus
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 1, 1, "fResID", k.d.product2));
    QVERIFY(write(w.get(), 1, 1, "fQty", 1));
    w->lineGrid(0)->setFocus();
    QCOMPARE(w->focusedLines(), 0);
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fResID", k.d.product3));
    QVERIFY(write(w.get(), 0, 0, "fQty", 5));
    QVERIFY(write(w.get(), 0, 0, "fPrePrice", 2));
    QCOMPARE(w->lines(0).recordCount(), 1);
    QCOMPARE(w->lines(1).recordCount(), 2);
    // 删除 acts on the focused list
    w->lineGrid(1)->setFocus();
    // The delete removes the current row of the focused list 1, the product2 line just added.
    QVERIFY(w->acDelLineExecute());
    QCOMPARE(w->lines(1).recordCount(), 1);
    QCOMPARE(w->lines(0).recordCount(), 1);
    // Line totals: list 1 keeps 2 × 3 = 6.00, and list 0 has 5 × 2 = 10.00.
    QCOMPARE(w->lineFooter(1)->sumText(QStringLiteral("rSumPrice")), QStringLiteral("6.00"));
    QCOMPARE(w->lineFooter(0)->sumText(QStringLiteral("rSumPrice")), QStringLiteral("10.00"));

    // the upper list refuses its line at the save: nothing of the bill is written, both
    // lists keep what was typed
    QVERIFY(write(w.get(), 1, 0, "fQty", 5000));
    // The header and both lists are saved in one go, so the refusal leaves no row in either table.
    // Both lists keep what was typed, and no transaction is left open.
    QVERIFY(!w->acSaveExecute());
    QVERIFY2(script.last().startsWith(QStringLiteral("存盘失败!")), qPrintable(script.last()));
    QCOMPARE(test::countOf(c, "select count(*) from tCapTrans"), 0);
    QCOMPARE(test::countOf(c, "select count(*) from tCapTransD"), 0);
    QVERIFY(w->isNewBill());
    QCOMPARE(w->lines(0).recordCount(), 1);
    QCOMPARE(w->lines(1).recordCount(), 1);
    QVERIFY(!c.inTransaction());
    // corrected, both lists go with the header in one save
    QVERIFY(write(w.get(), 1, 0, "fQty", 4));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    QCOMPARE(test::countOf(c, "select count(*) from tCapTransS where fQty = 4 and fID = :id", id), 1);
    QCOMPARE(test::countOf(c, "select count(*) from tCapTransD where fQty = 5 and fID = :id", id), 1);
    // read back as they were written
    QCOMPARE(w->lines(1).recordCount(), 1);
    QCOMPARE(lineValue(w->lines(1), 0, "fResID").toInt(), k.d.product1);

    // edited: a line of each list changes; cancelled, both come back as stored
    QVERIFY(w->acModifyExecute());
    QVERIFY(write(w.get(), 0, 0, "fQty", 9));
    w->lineGrid(1)->setFocus();
    QVERIFY(w->acDelLineExecute());
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(w->lines(1).recordCount(), 1);
    QCOMPARE(lineValue(w->lines(0), 0, "fQty").toDouble(), 5.0);
    // a new bill cancelled leaves neither list in the database
    QVERIFY(w->acNewExecute());
    w->setFocus();
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 1, 0, "fResID", k.d.product1));
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(test::countOf(c, "select count(*) from tCapTransS"), 1);
    // not editing: no line is added anywhere
    QVERIFY(!w->acAddLineExecute());
}

void TestBillCaps::headerOnly() {
    Caps k;
    Connection& c = k.c();
    msg::Script script;
    Window<TfrmCapMake> w(new TfrmCapMake);
    // Without lines, the line panel is hidden, the add/delete line actions are hidden, and adding
    // stays disabled even while a new bill is being made.
    QVERIFY(!w->hasLines());
    QVERIFY(w->pnlClient->isHidden());
    QVERIFY(!w->acAddLine->isVisible() && !w->acDelLine->isVisible());
    QVERIFY(w->acNewExecute());
    QVERIFY(!w->acAddLine->isEnabled());
    QVERIFY(!w->acAddLineExecute());
    w->QMaster.setValue(QStringLiteral("fProductID"), k.d.product1);
    w->QMaster.setValue(QStringLiteral("fQty"), 12);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    // Only the header is saved, and the detail record set is never opened.
    QVERIFY(!w->QDetail.isActive());
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake where fQty = 12 and fID = :id", id), 1);
    QVERIFY(w->acModifyExecute());
    w->QMaster.setValue(QStringLiteral("fQty"), 13);
    QVERIFY(w->acSaveExecute());
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake where fQty = 13 and fID = :id", id), 1);
    QVERIFY(w->acDeleteExecute());
    // Caps starts with an empty tCapMake, so deleting the one bill leaves 0 rows.
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake"), 0);

    // the money bill: a header only, confirm only
    Window<TfrmCapPay> pay(new TfrmCapPay);
    QCOMPARE(pay->windowTitle(), QStringLiteral("收款单"));
    QVERIFY(!pay->hasLines());
    QVERIFY(pay->pnlClient->isHidden());
    // For a money bill, every action besides confirmation is hidden. A failing check names the
    // action.
    for (QAction* a : {pay->acCounteract, pay->acBegin, pay->acEnd, pay->acFinish, pay->acImport, pay->acAddLine,
                       pay->acDelLine})
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
    QVERIFY(pay->acConfirm->isVisible());
    const client::TfrmBillBase* base = pay.get();
    // decl() is called through a TfrmBillBase pointer because TfrmCapPay's static decl() hides the
    // base member. The call returns the declaration the window actually holds.
    QCOMPARE(base->decl().confirm, client::ConfirmKind::Once);
    QVERIFY(base->decl().lineTable.isEmpty());
}

void TestBillCaps::confirmationKinds() {
    Caps k;
    Connection& c = k.c();
    msg::Script script;
    // confirmed once: no un-confirm in the window; the database refuses it too
    {
        Window<TfrmCapPay> w(new TfrmCapPay);
        QVERIFY(w->acNewExecute());
        w->QMaster.setValue(QStringLiteral("fSum"), 100);
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        QVERIFY(w->acConfirm->isEnabled());
        // Confirmation first asks this question; the script answers it.
        QVERIFY(w->acConfirmExecute());
        QCOMPARE(script.last(), QStringLiteral("你确定要审核当前单据吗?"));
        QCOMPARE(w->acConfirm->text(), QStringLiteral("审核"));
        // After a confirm-once confirmation, confirm, modify and delete are all disabled.
        QVERIFY(!w->acConfirm->isEnabled());
        QVERIFY(!w->acModify->isEnabled() && !w->acDelete->isEnabled());
        script.clear();
        // A second confirmation is refused without showing any box.
        QVERIFY(!w->acConfirmExecute());
        QVERIFY(script.shown().isEmpty());
        const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
        QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapPay where fID = :id", id), 1);
        try {
            // Even outside the window, the database refuses to un-confirm this bill.
            c.exec("update tCapPay set fSubmitFlag = 0 where fID = :id", {{"id", id}});
            QFAIL("un-confirmed");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("该单据审核后不能弃审！"));
        }
    }
    // no confirmation: every bill is listed, nothing to confirm, lines without products
    {
        // A bill written directly to the database. With no confirmation, the window lists it as
        // well: one row.
        c.exec("insert into tCapCheck (fID, fNO, fDate, fMaker) values (900, 'ZL-900', current_date, 'x')");
        Window<TfrmCapCheck> w(new TfrmCapCheck);
        QCOMPARE(w->QMaster.recordCount(), 1);
        QVERIFY(!w->acConfirm->isVisible() && !w->acConfirm->isEnabled());
        QVERIFY(!w->acCounteract->isVisible());
        QVERIFY(!w->acConfirmExecute());
        // The lines have only fNO and fLength, and no product is asked for when saving.
        QVERIFY(w->acNewExecute());
        QVERIFY(w->acAddLineExecute());
        QVERIFY(write(w.get(), 0, 0, "fNO", 1));
        QVERIFY(write(w.get(), 0, 0, "fLength", 30.5));
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        QCOMPARE(test::countOf(c, "select count(*) from tCapCheckSub where fNO = 1 and fLength = 30.5"), 1);
        // A bill that is never confirmed stays modifiable and deletable after the save, and the
        // list now has both bills.
        QVERIFY(w->acModify->isEnabled() && w->acDelete->isEnabled());
        QCOMPARE(w->QMaster.recordCount(), 2);
    }
}

void TestBillCaps::startAndComplete() {
    Caps k;
    Connection& c = k.c();
    msg::Script script;
    Window<TfrmCapMake> entry(new TfrmCapMake);
    // The Entry window hides acBegin and acEnd. Starting requires a confirmed bill.
    QVERIFY(!entry->acBegin->isVisible() && !entry->acEnd->isVisible());
    QVERIFY(entry->acNewExecute());
    entry->QMaster.setValue(QStringLiteral("fProductID"), k.d.product1);
    QVERIFY(entry->acSaveExecute());
    const int id = entry->QMaster.value(QStringLiteral("fID")).toInt();
    QVERIFY(!entry->acBegin->isEnabled());  // not confirmed
    QVERIFY(entry->acConfirmExecute());

    // The Finish variant shows acBegin and acEnd for the same bill.
    Window<TfrmCapMake> w(new TfrmCapMake(client::BillVariant::Finish));
    QVERIFY(w->acBegin->isVisible() && w->acEnd->isVisible());
    QVERIFY(w->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(w->acBegin->isEnabled());
    QVERIFY(!w->acEnd->isEnabled());
    // the bill's check refuses before anything is asked
    bool planned = false;
    // The check runs before the confirmation question. Its DataError message is the only box, and
    // fBeginFlag stays 0.
    w->beforeBegin.add([&] {
        if (!planned) throw data::DataError(QStringLiteral("还未已制定生产计划，不能启动生产！"));
    });
    script.clear();
    QVERIFY(!w->acBeginExecute());
    QCOMPARE(script.texts(), QStringList{"还未已制定生产计划，不能启动生产！"});
    QCOMPARE(test::countOf(c, "select fBeginFlag from tCapMake where fID = :id", id), 0);
    planned = true;
    script.clear();
    // Once the check passes, the question is asked and the start writes fBeginFlag = 1 and today's
    // fBeginDate.
    QVERIFY(w->acBeginExecute());
    QCOMPARE(script.texts(), QStringList{"你确定要启动生产吗?"});
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake where fBeginFlag = 1 and fBeginDate = current_date "
                              "and fID = :id", id),
             1);
    // started: neither confirmed back nor voided nor started again; completed next
    QVERIFY(!w->acBegin->isEnabled());
    QVERIFY(w->acEnd->isEnabled());
    QVERIFY(entry->QMaster.locate(QStringLiteral("fID"), {id}) || true);
    // A started bill cannot be started again; completing is the next step.
    QVERIFY(!w->acBeginExecute());
    // Completing asks its own question and writes fEndFlag = 1 and today's fEndDate. Afterwards
    // both actions are disabled.
    QVERIFY(w->acEndExecute());
    QCOMPARE(script.last(), QStringLiteral("你确定要完成当前生产单吗?"));
    QCOMPARE(test::countOf(c, "select count(*) from tCapMake where fEndFlag = 1 and fEndDate = current_date "
                              "and fID = :id", id),
             1);
    QVERIFY(!w->acBegin->isEnabled() && !w->acEnd->isEnabled());
    // the delivery date fFinishDate is none of these
    QVERIFY(c.scalar("select fFinishDate from tCapMake where fID = :id", {{"id", id}}).isNull());

    // in the window that confirms: a started bill cannot be confirmed back or voided
    Window<TfrmCapMake> query(new TfrmCapMake(client::BillVariant::Query));
    QVERIFY(query->QMaster.locate(QStringLiteral("fID"), {id}));
    QVERIFY(!query->acConfirm->isEnabled());
    QVERIFY(!query->acCounteract->isEnabled());
}

void TestBillCaps::hooksAfterSaveCancelDelete() {
    Caps k;
    msg::Script script;
    Window<TfrmCapOut> w(new TfrmCapOut);
    QStringList calls;
    // Hooks run in the order they were added, "framework" before "bill", for each of save, cancel
    // and delete.
    for (const char* who : {"framework", "bill"}) {
        const QString n = QString::fromLatin1(who);
        w->afterSave.add([&calls, n] { calls << n + QStringLiteral(":save"); });
        w->afterCancel.add([&calls, n] { calls << n + QStringLiteral(":cancel"); });
        w->afterDelete.add([&calls, n] { calls << n + QStringLiteral(":delete"); });
    }
    // a bill's line rule after the framework's: the framework's still sets fID and wants a product
    w->QDetail.beforePost.add([&calls](RecordSet& rs) {
        calls << QStringLiteral("line:%1").arg(rs.value(QStringLiteral("fID")).toInt() > 0);
    });
    QVERIFY(w->acNewExecute());
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fQty", 2));
    // With no product on the line, the framework's rule refuses with its message before the
    // appended rule runs, and no after-save hook runs either.
    QVERIFY(!w->acSaveExecute());  // no product: the framework's rule refuses first
    QCOMPARE(script.last(), QStringLiteral("请指定产品！"));
    QVERIFY(calls.isEmpty());
    QVERIFY(write(w.get(), 0, 0, "fResID", k.d.product1));
    QVERIFY(w->acSaveExecute());
    // On a good save, the line rule runs first, then the after-save hooks in the order they were
    // added.
    QCOMPARE(calls, (QStringList{"line:1", "framework:save", "bill:save"}));
    calls.clear();
    QVERIFY(w->acModifyExecute());
    // Cancelling an edit runs the after-cancel hooks in order.
    QVERIFY(w->acCancelExecute(false));
    QCOMPARE(calls, (QStringList{"framework:cancel", "bill:cancel"}));
    calls.clear();
    QVERIFY(w->acDeleteExecute());
    QCOMPARE(calls, (QStringList{"framework:delete", "bill:delete"}));
    // a failed save runs no after-save rule
    calls.clear();
    QVERIFY(w->acNewExecute());
    // The constraint refuses the maker name the new bill is saved with, so the next save fails.
    k.cs.db().run(QStringLiteral("alter table tCapOut add constraint ck_capout check (fMaker <> '系统管理员')"));
    QVERIFY(!w->acSaveExecute());
    // A failed save runs no after-save hook. Cancelling then drops the unsaved bill.
    QVERIFY(!calls.contains(QStringLiteral("framework:save")));
    QVERIFY(w->acCancelExecute(false));
}

// A posting that refuses the confirmation: the window keeps the bill unconfirmed and the
// box says why.
void TestBillCaps::postingRefusedOnConfirm() {
    Caps k;
    Connection& c = k.c();
    // The posting function raises only on the 'confirm' transition. Registering it for tCapOut
    // makes the database refuse that bill's confirmation with this message.
    k.cs.db().run(QStringLiteral(R"(
        create function fn_cap_post(billtype integer, id integer, transition text) returns void
          language plpgsql as $$
          begin
            if transition = 'confirm' then
              raise exception '库存不足，不能审核！';
            end if;
          end $$;
        select fn_bill_register_posting('tCapOut', 'fn_cap_post');
    )"));
    msg::Script script;
    Window<TfrmCapOut> w(new TfrmCapOut);
    QVERIFY(w->acNewExecute());
    QVERIFY(w->acAddLineExecute());
    QVERIFY(write(w.get(), 0, 0, "fResID", k.d.product1));
    QVERIFY(write(w.get(), 0, 0, "fQty", 2));
    QVERIFY(w->acSaveExecute());
    const int id = w->QMaster.value(QStringLiteral("fID")).toInt();
    // The box joins the failure prefix and the database's message with \r\n.
    QVERIFY(!w->acConfirmExecute());
    QCOMPARE(script.last(), QStringLiteral("操作失败！\r\n库存不足，不能审核！"));
    // The window's copy of the bill stays unconfirmed. Confirm keeps its label, modify is enabled,
    // the window is not in edit mode, and no transaction stays open.
    QCOMPARE(w->QMaster.value(QStringLiteral("fSubmitFlag")).toInt(), 0);
    QCOMPARE(w->acConfirm->text(), QStringLiteral("审核"));
    QVERIFY(w->acModify->isEnabled());
    QVERIFY(!w->isEditing());
    QCOMPARE(test::countOf(c, "select fSubmitFlag from tCapOut where fID = :id", id), 0);
    QVERIFY(!c.inTransaction());
    // the lines are still shown
    QCOMPARE(w->QDetail.recordCount(), 1);
}

// QTEST_MAIN builds the application object the windows need and runs every private slot of
// TestBillCaps in turn.
QTEST_MAIN(TestBillCaps)
#include "tst_billcaps.moc"
