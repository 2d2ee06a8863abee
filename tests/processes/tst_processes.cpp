// The process catalogues and production analyses over one small factory: the cell tree
// chooses a process (a section its first one, a section without processes none); new
// processes and cells take the chosen parent; the outline by state; the workload by
// department and period; the cost accounting of an order; the rights the database
// enforces over the client login; the page functions and the leader page's menu item.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>

#include "client/processes/fccatalogues.h"
#include "client/processes/tfrmfcbrief.h"
#include "client/processes/tfrmfccosting.h"
#include "client/processes/tfrmqueryfcsalary.h"
#include "client/shell/tfrmmodulecontrol.h"
#include "client/shell/windows.h"
#include "tests/client_masterdata/fixture.h"
#include "tests/processes/processesfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using client::TfrmFCBrief;
using test::Window;

namespace {

// Every test builds its own Book, so each gets a fresh session with the factory loaded, and the
// new processes, costing results or edits of one test row never reach the next.
struct Book {
    test::ClientSession cs;
    // The fixture is run through the session's database handle, while c() below is the account
    // connection the tests read and set up with.
    Book() { cs.db().run(QString::fromUtf8(test::kProcessesFixture)); }
    Connection& c() { return cs.account(); }
    QVariant scalar(const QString& sql) { return c().scalar(sql); }
};

// The rows of `rs` as the given fields' texts joined by blanks, in order.
QStringList rowsOf(const data::RecordSet& rs, const QStringList& fields) {
    QStringList rows;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList cells;
        // displayText gives each value as the grid shows it, so quantities come with two decimals,
        // "60.00" rather than "60".
        for (const QString& f : fields) cells << rs.displayText(r, rs.fieldIndex(f));
        // A field that shows empty still takes its place, so two blanks meet: a process without a
        // role reads "裁剪  裁床".
        rows << cells.join(u' ');
    }
    return rows;
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows that QFETCH
// reads in the slot of the same name, which then runs once per row.
class TestProcesses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellTreeChoosesProcess_data();
    void cellTreeChoosesProcess();
    void newRowsTakeTheChosenParent();
    void requiredNames_data();
    void requiredNames();
    void outline_data();
    void outline();
    void outlineWaitsForAType();
    void workload_data();
    void workload();
    void costing_data();
    void costing();
    void costingOffersOrdersInProduction();
    void databaseRefuses_data();
    void databaseRefuses();
    void pageFunctions_data();
    void pageFunctions();
    void costingFromTheLeaderPage();
    void closedWhileADateIsTyped_data();
    void closedWhileADateIsTyped();
    void picture_data();
    void picture();
    void costingPicture();
};

void TestProcesses::cellTreeChoosesProcess_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("cells");
    // The tree opens on its first row, the section 裁剪工段, and a section stands for its first
    // process, here 裁剪 with the cells 排料 and 开裁.
    QTest::newRow("first node: its first process") << "S裁剪工段" << QStringList{"排料", "开裁"};
    QTest::newRow("a process") << "P缝合" << QStringList{"上领"};
    // 验片 has no cells, so the list is empty although a process is chosen.
    QTest::newRow("a process without cells") << "P验片" << QStringList{};
    // 后整工段 has no processes, the only row where no process is chosen at all.
    QTest::newRow("a section without processes") << "S后整工段" << QStringList{};
    QTest::newRow("a section") << "S缝制工段" << QStringList{"上领"};
}

void TestProcesses::cellTreeChoosesProcess() {
    QFETCH(QString, node);
    QFETCH(QStringList, cells);
    Book b;
    msg::Script script;
    Window<client::TfrmFCCell> w(new client::TfrmFCCell(nullptr, QStringLiteral("baCell"), 7));
    QCOMPARE(w->QTree.recordCount(), 6);  // three sections, three processes
    QCOMPARE(w->QTree.currentIndex(), 0);
    // The node's first letter, S for a section and P for a process, picks the table in which the
    // rest of its text is looked up.
    const QString table = node.startsWith(u'S') ? QStringLiteral("tDefSection") : QStringLiteral("tDefProcess");
    const QVariant id = b.c().scalar(QStringLiteral("select fID from %1 where fName = :n").arg(table),
                                     {{QStringLiteral("n"), node.mid(1)}});
    // The tree key sID is that letter followed by the row's fID, e.g. "P" and 缝合's fID; locate
    // returns false when no row has that key.
    QVERIFY(w->QTree.locate(QStringLiteral("sID"), {node.left(1) + id.toString()}));
    // QBaseInfo follows the tree's current node with no further call, so the cells are read
    // straight after locate.
    QCOMPARE(rowsOf(w->QBaseInfo, {QStringLiteral("fName")}), cells);
    // a cell needs a process to belong to
    const bool noProcess = node == QStringLiteral("S后整工段");
    QCOMPARE(w->acNew->isEnabled(), !noProcess);
    // processId() is 0 exactly when no process is chosen.
    QCOMPARE(w->processId() == 0, noProcess);
    // Any message shown during the test fails it, with the last one printed as the reason.
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
}

void TestProcesses::newRowsTakeTheChosenParent() {
    Book b;
    msg::Script script;
    {
        Window<client::TfrmFCProcess> w(new client::TfrmFCProcess(nullptr, QStringLiteral("baProcess"), 7));
        // Sections come in the order they were inserted.
        QCOMPARE(rowsOf(w->QSection, {QStringLiteral("fName")}), (QStringList{"裁剪工段", "缝制工段", "后整工段"}));
        // The first section is current on opening, so its processes 裁剪 and 验片 show; neither has a
        // role, and both name the only work center 裁床.
        QCOMPARE(rowsOf(w->QBaseInfo, {QStringLiteral("fName"), QStringLiteral("sRole"), QStringLiteral("sWC")}),
                 (QStringList{"裁剪  裁床", "验片  裁床"}));
        // 后整工段 has no processes yet, so the one added here becomes its first.
        w->QSection.last();
        QCOMPARE(w->QBaseInfo.recordCount(), 0);
        // While the new row is edited the section grid is off, so the parent cannot change before
        // the save.
        w->acNewExecute();
        QVERIFY(!w->sectionGrid->isEnabled());
        w->QBaseInfo.setValue(QStringLiteral("fName"), QStringLiteral("熨烫"));
        // The role is given as an fID; it shows as code and name joined by an underscore,
        // "01-01_缝制车间".
        w->QBaseInfo.setValue(QStringLiteral("fRoleID"), b.scalar("select fID from tDepartment where fCode = '01-01'"));
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        QVERIFY(w->sectionGrid->isEnabled());
        QCOMPARE(rowsOf(w->QBaseInfo, {QStringLiteral("fName"), QStringLiteral("sRole")}),
                 QStringList{"熨烫 01-01_缝制车间"});
        // The parent is checked in the database too, not only in the grid.
        QCOMPARE(b.scalar("select s.fName from tDefProcess p join tDefSection s on s.fID = p.fSecID "
                          "where p.fName = '熨烫'").toString(),
                 QStringLiteral("后整工段"));
    }
    {
        Window<client::TfrmFCCell> w(new client::TfrmFCCell(nullptr, QStringLiteral("baCell"), 7));
        w->refreshTree();  // the new process shows under its section
        // Three sections and now four processes make 7 rows.
        QCOMPARE(w->QTree.recordCount(), 7);
        QVERIFY(w->QTree.locate(QStringLiteral("sID"),
                                {QStringLiteral("S") + b.scalar("select fID from tDefSection where fName = '后整工段'").toString()}));
        // Choosing 后整工段 now chooses 熨烫, its first and only process.
        const int process = b.scalar("select fID from tDefProcess where fName = '熨烫'").toInt();
        QCOMPARE(w->processId(), process);
        w->acNewExecute();
        // The tree is off while the new cell is edited, as the section grid was for the process.
        QVERIFY(!w->tree->isEnabled());
        w->QBaseInfo.setValue(QStringLiteral("fName"), QStringLiteral("整烫"));
        w->QBaseInfo.setValue(QStringLiteral("fCost"), 0.35);
        QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
        QVERIFY(w->tree->isEnabled());
        // fCost is read as text so the stored decimal is compared exactly, "0.35", with no
        // floating-point rounding.
        QSqlQuery q = b.c().exec(QStringLiteral("select fProID, fCost::text from tDefCell where fName = '整烫'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), process);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0.35"));
    }
}

void TestProcesses::requiredNames_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    // Each window refuses to save a row without fName and shows its own message.
    QTest::newRow("section") << "TfrmFCSection" << "工段名称不能为空！";
    QTest::newRow("process") << "TfrmFCProcess" << "工序名称不能为空！";
    QTest::newRow("cell") << "TfrmFCCell" << "流水名称不能为空！";
    QTest::newRow("control document") << "TfrmFCFMList" << "引用名称不能为空！";
}

void TestProcesses::requiredNames() {
    QFETCH(QString, window);
    QFETCH(QString, message);
    Book b;
    msg::Script script;
    QWidget page;
    // The function name is "ba" plus the class name after its first six letters: "TfrmFCFMList"
    // gives "baFMList", "TfrmFCSection" gives "baSection".
    QPointer<QWidget> opened = client::openPageFunction(&page, 7, QStringLiteral("ba") + window.mid(6));
    QVERIFY(opened);
    // All four windows must be TfrmInfoBase; a failed cast gives null and QVERIFY stops the row.
    auto* w = qobject_cast<client::TfrmInfoBase*>(opened.data());
    QVERIFY(w);
    const int before = w->QBaseInfo.recordCount();
    w->acNewExecute();
    // The refused save keeps the new row open, so the name can be filled in and saved again
    // without another acNew.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), message);
    QVERIFY(w->isEditing());
    w->QBaseInfo.setValue(QStringLiteral("fName"), QStringLiteral("新名称"));
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(w->QBaseInfo.recordCount(), before + 1);
    // New control documents from this window are stored with fType '0'.
    if (window == QLatin1String("TfrmFCFMList"))
        QCOMPARE(b.scalar("select fType from tFMList where fName = '新名称'").toString(), QStringLiteral("0"));
    delete opened.data();
}

void TestProcesses::outline_data() {
    // With fixed the outline is opened for one state and has no type box; kind is that state, or
    // else the index to set in the box.
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<QStringList>("orders");  // of the first product
    // PO5 is voided and PO6 to PO8 are older than the period: none of them is counted
    QTest::newRow("所有任务") << false << 0 << "生 产 大 纲" << QStringList{"P1 衬衫 M 白 60.00", "P2 夹克 L 黑 40.00"}
                          << QStringList{"PO1 10.00 张三", "PO2 20.00 张三", "PO3 30.00 张三"};
    // One counted order per state: PO1 is not submitted, PO2 submitted but not begun, PO3 begun,
    // PO4 ended.
    QTest::newRow("未审核") << false << 1 << "生 产 大 纲" << QStringList{"P1 衬衫 M 白 10.00"}
                         << QStringList{"PO1 10.00 张三"};
    QTest::newRow("已审核") << false << 2 << "生 产 大 纲" << QStringList{"P1 衬衫 M 白 20.00"}
                         << QStringList{"PO2 20.00 张三"};
    QTest::newRow("生产中") << false << 3 << "生 产 大 纲" << QStringList{"P1 衬衫 M 白 30.00"}
                         << QStringList{"PO3 30.00 张三"};
    QTest::newRow("生产完成") << false << 4 << "生 产 大 纲" << QStringList{"P2 夹克 L 黑 40.00"}
                          << QStringList{"PO4 40.00 张三"};
    // The fixed outlines use the box's index for their state and add its name to the title in
    // brackets.
    QTest::newRow("未生产") << true << 2 << "生 产 大 纲(未生产)" << QStringList{"P1 衬衫 M 白 20.00"}
                         << QStringList{"PO2 20.00 张三"};
    QTest::newRow("在生产") << true << 3 << "生 产 大 纲(在生产)" << QStringList{"P1 衬衫 M 白 30.00"}
                         << QStringList{"PO3 30.00 张三"};
    QTest::newRow("已完成") << true << 4 << "生 产 大 纲(已完成)" << QStringList{"P2 夹克 L 黑 40.00"}
                         << QStringList{"PO4 40.00 张三"};
}

void TestProcesses::outline() {
    QFETCH(bool, fixed);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, sums);
    QFETCH(QStringList, orders);
    Book b;
    msg::Script script;
    Window<TfrmFCBrief> w(new TfrmFCBrief(nullptr, QStringLiteral("prProduceBrief"), 7, fixed, TfrmFCBrief::Kind(kind)));
    if (!fixed) w->cbType->setCurrentIndex(kind);
    QCOMPARE(w->title->text(), title);
    // isVisibleTo checks the box within the window, whether or not the window is on screen.
    QCOMPARE(w->cbType->isVisibleTo(w.get()), !fixed);
    QCOMPARE(rowsOf(w->QSum, {"sCode", "sName", "sSpec", "sColor", "sumQty"}), sums);
    QCOMPARE(rowsOf(w->QOrders, {"fNO", "fQty", "fMaker"}), orders);
    // moving among the products
    QVERIFY(!w->action(QStringLiteral("acFirst"))->isEnabled());
    QCOMPARE(w->action(QStringLiteral("acNext"))->isEnabled(), sums.size() > 1);
    // Only 所有任务 has two products; acNext moves to P2, whose one counted order is PO4, and being
    // last turns acLast off.
    if (sums.size() > 1) {
        w->action(QStringLiteral("acNext"))->trigger();
        QCOMPARE(rowsOf(w->QOrders, {"fNO", "fQty"}), QStringList{"PO4 40.00"});
        QVERIFY(!w->action(QStringLiteral("acLast"))->isEnabled());
    }
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
}

void TestProcesses::outlineWaitsForAType() {
    Book b;
    msg::Script script;
    // plBrief in module 11 opens with no type chosen, so QSum stays inactive until one is picked.
    Window<TfrmFCBrief> w(new TfrmFCBrief(nullptr, QStringLiteral("plBrief"), 11));
    QCOMPARE(w->windowTitle(), QStringLiteral("生产大纲查询"));
    // The period defaults to the sixty days up to today.
    QCOMPARE(w->edBegin->date(), QDate::currentDate().addDays(-60));
    QCOMPARE(w->edEnd->date(), QDate::currentDate());
    QVERIFY(!w->QSum.isActive());
    w->cbType->setCurrentIndex(0);
    QCOMPARE(w->QSum.recordCount(), 2);
    // a longer period takes the older orders in, whatever changes it
    w->edBegin->setDate(QDate::currentDate().addDays(-100));
    // The test emits editingFinished after setDate, as a finished edit in the box would.
    Q_EMIT w->edBegin->editingFinished();
    // From 100 days back PO6, PO7 and PO8 count: P2 is 40 + 60 + 70 + 80 = 250.00, with PO6 dated
    // exactly on the first day, so the start is included; P1 stays 60.00 as PO5 is voided.
    QCOMPARE(rowsOf(w->QSum, {"sCode", "sumQty"}), (QStringList{"P1 60.00", "P2 250.00"}));
    w->cbType->setCurrentIndex(3);
    // 生产中 keeps the longer period: P1 has PO3, 30.00, and P2 has PO7 and PO8, 70 + 80 = 150.00.
    QCOMPARE(rowsOf(w->QSum, {"sCode", "sumQty"}), (QStringList{"P1 30.00", "P2 150.00"}));
}

void TestProcesses::workload_data() {
    QTest::addColumn<QString>("department");  // its code; empty for "全部"
    QTest::addColumn<int>("fromDay");         // the period starts so many days into the month
    QTest::addColumn<QStringList>("rows");
    // Rows give summed time and quantity per employee and cell: E1 has 8 + 2 = 10 hours and 100 +
    // 20 = 120 pieces on 缝合一; the record of the month before, 99 pieces, is left out.
    const QString e1 = "E1 张红 缝合一 10.00 120.00", e2 = "E2 李芳 缝合二 5.00 50.00", e3 = "E3 王强 缝合一 7.00 70.00",
                  e4 = "E4 赵敏 缝合二 1.00 10.00";
    QTest::newRow("全部") << "" << 0 << QStringList{e1, e2, e3, e4};
    // 01 takes in 01-01 as its child, so E2 counts, but not 010, although its code begins with 01.
    QTest::newRow("01 and its sub-department") << "01" << 0 << QStringList{e1, e2};
    QTest::newRow("sub-department") << "01-01" << 0 << QStringList{e2};
    QTest::newRow("02") << "02" << 0 << QStringList{e3};
    QTest::newRow("010 is no part of 01") << "010" << 0 << QStringList{e4};
    // From the second day E1's first-day record drops out, leaving 2 hours and 20 pieces, while
    // E2's record on that day stays, so the start day is included.
    QTest::newRow("later start") << "01" << 1 << QStringList{"E1 张红 缝合一 2.00 20.00", e2};
}

void TestProcesses::workload() {
    QFETCH(QString, department);
    QFETCH(int, fromDay);
    QFETCH(QStringList, rows);
    Book b;
    msg::Script script;
    Window<client::TfrmQueryFCSalary> w(new client::TfrmQueryFCSalary(nullptr, QStringLiteral("seSalary"), 8));
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    QCOMPARE(w->edBegin->date(), first);
    // The default period runs from the first of the month to thirty days after it.
    QCOMPARE(w->edEnd->date(), first.addDays(30));
    // QDept starts on a 全部 row under which every employee's records count.
    QCOMPARE(w->QDept.text(QStringLiteral("fName")), QStringLiteral("全部"));
    // Choosing a department is enough to change the rows; only the new start date is followed by
    // editingFinished.
    if (!department.isEmpty()) QVERIFY(w->QDept.locate(QStringLiteral("fCode"), {department}));
    if (fromDay) {
        w->edBegin->setDate(first.addDays(fromDay));
        Q_EMIT w->edBegin->editingFinished();
    }
    QCOMPARE(rowsOf(w->QQuery, {"fCode", "fName", "fCellName", "sumTime", "sumQty"}), rows);
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
}

void TestProcesses::costing_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("setup");  // run before 计算
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("answers");  // to the question: "ok" or "cancel"; none when 计算 is off
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("after");
    // This question comes while the plan is still in production ('2'); once it is '3' the shorter
    // one is asked.
    const QString unfinished = "该生产单还没完成，确定要进行成本核算吗？";
    // Figures are quantity, unit price and amount: PO3 received 25 + 15 = 40 pieces at 30.00,
    // 1200.00; it was issued 60 × 10.00 + 20 × 20.00 = 1000.00, so after 计算 the price is 1000.00 /
    // 40 = 25.00.
    QTest::newRow("1000.00 over 40") << 3 << "" << QStringList{"40.00", "30.00", "1200.00"} << QStringList{"ok"}
                                     << unfinished << QStringList{"40.00", "25.00", "1000.00"};
    QTest::newRow("cancelled") << 3 << "" << QStringList{"40.00", "30.00", "1200.00"} << QStringList{"cancel"}
                               << unfinished << QStringList{"40.00", "30.00", "1200.00"};
    // The state changes after the order is shown, so the question is chosen at 计算, not when the
    // order loads.
    QTest::newRow("finished meanwhile") << 3 << "update tMPS set fState = '3' where fID = 3"
                                        << QStringList{"40.00", "30.00", "1200.00"} << QStringList{"ok"}
                                        << "确定要进行成本核算吗？" << QStringList{"40.00", "25.00", "1000.00"};
    // PO7 received 0 pieces; after 计算 the amount is the issued 30 × 10.00 = 300.00 while quantity
    // and price stay 0.00.
    QTest::newRow("receipts of 0") << 7 << "" << QStringList{"0.00", "0.00", "0.00"} << QStringList{"ok"} << unfinished
                                   << QStringList{"0.00", "0.00", "300.00"};
    // A receipt of 0.4 still shows as 0.00, and the price stays 0.00 rather than 300 / 0.4 = 750.
    QTest::newRow("receipts of 0.4") << 7 << "update tProductIncomeSub set fQty = 0.4 where fID = 72"
                                     << QStringList{"0.00", "0.00", "0.00"} << QStringList{"ok"} << unfinished
                                     << QStringList{"0.00", "0.00", "300.00"};
    // Receipts of 2 and 1 make 3 pieces: 1000.00 / 3 shows to four places, 333.3333, while
    // quantity and amount keep two.
    QTest::newRow("a third") << 3 << "update tProductIncomeSub set fQty = 1 where fID = 34; "
                                     "update tProductIncomeSub set fQty = 2 where fID = 33"
                             << QStringList{"40.00", "30.00", "1200.00"} << QStringList{"ok"} << unfinished
                             << QStringList{"3.00", "333.3333", "1000.00"};
    // PO8 has no receipts, so its figures are empty and 计算 stays off; the test ends after the
    // first checks.
    QTest::newRow("no receipts") << 8 << "" << QStringList{"", "", ""} << QStringList{} << "" << QStringList{"", "", ""};
}

void TestProcesses::costing() {
    QFETCH(int, order);
    QFETCH(QString, setup);
    QFETCH(QStringList, before);
    QFETCH(QStringList, answers);
    QFETCH(QString, question);
    QFETCH(QStringList, after);
    Book b;
    msg::Script script;
    Window<client::TfrmFCCosting> w(new client::TfrmFCCosting(nullptr, QStringLiteral("成本核算"), 11));
    // With no order shown, 计算 is off.
    QVERIFY(!w->action(QStringLiteral("acCalc"))->isEnabled());
    QVERIFY(w->showOrder(order));
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
    // header[0] holds the order's fNO, which the fixture makes "PO" followed by its fID.
    QCOMPARE(w->header[0]->text(), QStringLiteral("PO%1").arg(order));
    QCOMPARE(w->figures(), before);
    QCOMPARE(w->lbFigures->text(), QStringLiteral("计算前数量/单价/金额："));
    QCOMPARE(w->action(QStringLiteral("acCalc"))->isEnabled(), !answers.isEmpty());
    if (answers.isEmpty()) return;
    // The setup runs after showOrder, so before reflects the fixture and only 计算 sees the change.
    if (!setup.isEmpty()) b.cs.db().run(setup);
    // The answer is queued before the trigger, because the question is modal and comes up inside
    // it.
    script.answer(answers[0] == QLatin1String("ok") ? msg::Answer::Ok : msg::Answer::Cancel);
    w->action(QStringLiteral("acCalc"))->trigger();
    QCOMPARE(script.texts(), QStringList{question});
    QCOMPARE(script.shown().last().kind, msg::Kind::WarningOkCancel);
    QCOMPARE(w->figures(), after);
    // The label turns to the figures after 计算 only when it ran.
    QCOMPARE(w->lbFigures->text(), answers[0] == QLatin1String("ok") ? QStringLiteral("计算后数量/单价/金额：")
                                                                     : QStringLiteral("计算前数量/单价/金额："));
}

void TestProcesses::costingOffersOrdersInProduction() {
    Book b;
    msg::Script script;
    Window<client::TfrmFCCosting> w(new client::TfrmFCCosting(nullptr, QStringLiteral("成本核算"), 11));
    // withModal runs the first function and hands the find dialog it opens to the second, where
    // the search picks PO3.
    test::withModal<ui::FindDialog>(
        [&] {
            w->acOpenExecute();
            return 0;
        },
        [&](ui::FindDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("查找"));
            // PO3, PO7 and PO8 are the orders whose plan is in production ('2'); PO4's plan is '3'
            // and the other orders have no plan.
            QCOMPARE(d->view()->model()->rowCount(), 3);  // PO3, PO7 and PO8: PO4's plan is finished
            QTest::keyClicks(d->searchEdit(), QStringLiteral("PO3"));
            d->accept();
        },
        [](ui::FindDialog* d) { d->reject(); });
    QCOMPARE(w->orderId(), 3);
    QStringList head;
    for (QLineEdit* e : w->header) head << e->text();
    // Number, two fields empty for this order, the plan name, today's date, then the product's
    // code and name and the order quantity.
    QCOMPARE(head, (QStringList{"PO3", "", "", "衬衫计划", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                "P1", "衬衫", "30.00"}));
    QCOMPARE(rowsOf(w->QTake, {"fNO", "sOutDepot", "sInDepot"}), (QStringList{"TM31 原料仓 车间", "TM32 原料仓 车间"}));
    // Only the lines of the current take document, TM31, show: 60 of M1 at 10.00 make 600.00, and
    // TM32's line is not listed.
    QCOMPARE(rowsOf(w->QTakeSub, {"fCode", "fQty", "fPrePrice", "sTotal"}), QStringList{"M1 60.00 10.00 600.00"});
    QCOMPARE(rowsOf(w->QIncome, {"fNO"}), (QStringList{"PI33", "PI34"}));
    // The footer sums the lines of the current receipt: PI33 is 25 × 30.00 = 750.00.
    QCOMPARE(w->incomeFooter->sumText(QStringLiteral("sTotal")), QStringLiteral("750.00"));
    w->QIncome.last();
    // On PI34 the sums follow to its 15 pieces.
    QCOMPARE(w->incomeFooter->sumText(QStringLiteral("fQty")), QStringLiteral("15.00"));
    QCOMPARE(rowsOf(w->QStore, {"sStorage", "fCode", "fCurQty"}), QStringList{"成品仓 P1 40.00"});
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.last()));
}

void TestProcesses::databaseRefuses_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    // Each row runs sql over the client login and expects the database's error text, or none.
    const QString newSection = "insert into tDefSection (fName) values ('包装工段')";
    QTest::newRow("section with the right") << "baSection" << "fInsert" << newSection << "";
    QTest::newRow("section without the right") << "baSection" << "fEdit,fDelete" << newSection
                                                << "您没有增加生产工段的权限！";
    QTest::newRow("process edited without the right") << "baProcess" << "fInsert,fDelete"
                                                       << "update tDefProcess set fNotes = 'x'"
                                                       << "您没有修改生产工序的权限！";
    QTest::newRow("cell deleted without the right") << "baCell" << "fInsert,fEdit" << "delete from tDefCell"
                                                    << "您没有删除生产流水的权限！";
    QTest::newRow("cell deleted") << "baCell" << "fDelete" << "delete from tDefCell" << "";
    // Even all rights to baSection give no right to add a process.
    QTest::newRow("section rights are no process rights") << "baSection" << "all"
                                                          << "insert into tDefProcess (fName, fSecID) "
                                                             "select '锁眼', min(fID) from tDefSection"
                                                          << "您没有增加生产工序的权限！";
    // With only fDelete the section 裁剪工段 is deleted although it has processes and cells under it.
    QTest::newRow("a section goes with its processes and cells") << "baSection" << "fDelete"
                                                                 << "delete from tDefSection where fName = '裁剪工段'" << "";
    QTest::newRow("control document without the right") << "baFMList" << "fEdit,fDelete"
                                                        << "insert into tFMList (fName) values ('裁剪单')"
                                                        << "您没有增加引用单的权限！";
    QTest::newRow("control document") << "baFMList" << "fInsert" << "insert into tFMList (fName) values ('裁剪单')" << "";
    // tRecord gives the plain permission denial whatever rights the clerk holds.
    QTest::newRow("production records are read only")
        << "baCell" << "all" << "update tRecord set fQty = 0" << "permission denied for table trecord";
}

// Over the login handed to clients, bound to a clerk with the rights of one function.
void TestProcesses::databaseRefuses() {
    QFETCH(QString, action);
    QFETCH(QString, rights);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    Book b;
    b.cs.loginAsClerk({{7, action}}, rights);
    // A second connection with the client's parameters, so sql runs under the client login, not
    // the session's own.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // fn_login binds the connection to the clerk and must answer true before any statement counts.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // Every row of the five tables as JSON, ordered by fID, so any insert, update or delete
    // changes the text.
    const QString state = "select concat((select string_agg(to_jsonb(t)::text, ';' order by fID) from tDefSection t), "
                          "(select string_agg(to_jsonb(t)::text, ';' order by fID) from tDefProcess t), "
                          "(select string_agg(to_jsonb(t)::text, ';' order by fID) from tDefCell t), "
                          "(select string_agg(to_jsonb(t)::text, ';' order by fID) from tFMList t), "
                          "(select string_agg(to_jsonb(t)::text, ';' order by fID) from tRecord t))";
    const QString before = b.scalar(state).toString();
    // errorOf gives the error text of the call, empty when it succeeds.
    QCOMPARE(test::errorOf([&] { client.exec(sql); }), refusal);
    // The tables stay the same exactly when a refusal is expected; an allowed statement must
    // really change a row.
    QCOMPARE(b.scalar(state).toString() == before, !refusal.isEmpty());
    // the client reads what the windows show
    QVERIFY(client.scalar("select count(*) from tRecord").toInt() > 0);
}

void TestProcesses::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("baSection") << 7 << "baSection" << "生产工段维护";
    QTest::newRow("baProcess") << 7 << "baProcess" << "生产工序维护";
    QTest::newRow("baCell") << 7 << "baCell" << "生产流水维护";
    QTest::newRow("baFMList") << 7 << "baFMList" << "生产控制单";
    QTest::newRow("prProduceBrief") << 7 << "prProduceBrief" << "生产大纲查询";
    QTest::newRow("prProduceBriefs") << 7 << "prProduceBriefs" << "生产大纲(未生产)";
    QTest::newRow("prProduceBriefing") << 7 << "prProduceBriefing" << "生产大纲(在生产)";
    QTest::newRow("prProduceBriefed") << 7 << "prProduceBriefed" << "生产大纲(已完成)";
    QTest::newRow("plBrief") << 11 << "plBrief" << "生产大纲查询";
    QTest::newRow("seSalary") << 8 << "seSalary" << "生产员工工作量";
}

void TestProcesses::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    Book b;
    // The Book is made first so the factory's data is there while the page function is checked.
    test::checkPageFunction(module, action, caption);
}

void TestProcesses::costingFromTheLeaderPage() {
    Book b;
    msg::Script script;
    // Module 11's page; its menus are searched by title below.
    QPointer<client::TfrmModuleControl> page = client::createModulePage(11, nullptr);
    QMenu* money = nullptr;
    for (QMenu* m : page->pageMenus())
        if (m->title() == QStringLiteral("资金查询")) money = m;
    QVERIFY(money);
    QAction* item = money->actions().last();
    QCOMPARE(item->text(), QStringLiteral("成本核算"));
    QVERIFY(item->isEnabled());
    item->trigger();
    // liveInstance looks up an open window by its class name.
    QPointer<QWidget> w = client::liveInstance(QStringLiteral("TfrmFCCosting"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("生产成本核算"));
    item->trigger();
    // A second trigger brings back the same window rather than opening another.
    QCOMPARE(client::liveInstance(QStringLiteral("TfrmFCCosting")), w.data());
    delete w.data();
    delete page.data();
}

void TestProcesses::closedWhileADateIsTyped_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::newRow("outline") << 7 << "prProduceBriefing";
    QTest::newRow("workload") << 8 << "seSalary";
}

// The date box loses its focus as the window goes: it must not read the lists gone before.
void TestProcesses::closedWhileADateIsTyped() {
    QFETCH(int, module);
    QFETCH(QString, action);
    Book b;
    msg::Script script;
    QWidget page;
    QPointer<QWidget> w = client::openPageFunction(&page, module, action);
    QVERIFY(w);
    // The window must be active for the line edit to take the focus, which is checked before
    // typing.
    QApplication::setActiveWindow(w.data());
    QVERIFY(QTest::qWaitForWindowActive(w.data()));
    auto* edit = w->findChild<ui::DateEdit*>(QStringLiteral("edBegin"));
    QVERIFY(edit);
    edit->lineEdit()->setFocus();
    QVERIFY(edit->lineEdit()->hasFocus());
    // The typed "1" leaves the date box in the middle of an edit.
    QTest::keyClicks(edit->lineEdit(), QStringLiteral("1"));
    // Deleting the window takes the focus from the box while its edit is unfinished; no message
    // may come of it.
    delete w.data();
    QVERIFY(script.texts().isEmpty());
}

void TestProcesses::picture_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::newRow("sections") << 7 << "baSection" << "process-sections";
    QTest::newRow("processes") << 7 << "baProcess" << "process-processes";
    QTest::newRow("cells") << 7 << "baCell" << "process-cells";
    QTest::newRow("control documents") << 7 << "baFMList" << "process-control-documents";
    QTest::newRow("outline") << 7 << "prProduceBriefing" << "process-outline";
    QTest::newRow("workload") << 8 << "seSalary" << "process-workload";
}

// The windows as a planner sees them, kept under the build's screenshots.
void TestProcesses::picture() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, name);
    Book b;
    msg::Script script;
    QWidget page;
    QPointer<QWidget> w = client::openPageFunction(&page, module, action);
    QVERIFY(w);
    // The picture waits until the window is exposed, so it is drawn before the screenshot.
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    test::screenshot(w.data(), name);
    delete w.data();
}

// The cost accounting of an order after 计算.
void TestProcesses::costingPicture() {
    Book b;
    msg::Script script;
    Window<client::TfrmFCCosting> w(new client::TfrmFCCosting(nullptr, QStringLiteral("成本核算"), 11));
    // PO3, so the picture shows 25.00 as the unit price after 计算.
    QVERIFY(w->showOrder(3));
    script.answer(msg::Answer::Ok);
    // The Ok queued before it answers the unfinished-order question inside acCalcExecute.
    w->acCalcExecute();
    // show is called so the window can be exposed before the screenshot.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    test::screenshot(w.get(), QStringLiteral("process-costing"));
}

// QTEST_MAIN builds the QApplication and runs every test slot of TestProcesses.
QTEST_MAIN(TestProcesses)
#include "tst_processes.moc"
