// Production plans in their windows: the plan of an order made once, its sections,
// processes and cells built through the level panels with their checks, a section
// widened to cover its processes, confirming, templates carried to another order, and
// the query window refusing to confirm back a started plan.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include "client/planning/tfrmquerymps.h"
#include "client/planning/tfrmtempleteadd.h"
#include "client/planning/tfrmtreemps.h"
#include "tests/support/clientsession.h"
#include "widgets/datatree.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::LevelPanel;
using client::TfrmQueryMps;
using client::TfrmTempleteAdd;
using client::TfrmTreeMPS;
using msg::Answer;

namespace {

// An article A made of 2.5 X and 1 Y; orders 1 and 2 make 100 and 40 A.
const char* const kBook = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '服装');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor)
  select v, '产品' || v, (select fID from tProductType), '件', '白' from unnest(array['A', 'X', 'Y']) v;
insert into tBOM (fParentID, fPartID, fQty)
  select p.fID, c.fID, q from (values ('A', 'X', 2.5), ('A', 'Y', 1)) v(pc, cc, q)
  join tProduct p on p.fCode = v.pc join tProduct c on c.fCode = v.cc;
insert into tDepartment (fCode, fName) values ('04', '生产部');
insert into tWorkCenter (fName) values ('裁床');
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
  select 1, 'SC1', fID, 100, '制单人' from tProduct where fCode = 'A';
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
  select 2, 'SC2', fID, 40, '制单人' from tProduct where fCode = 'A';
update tProduceOrder set fSubmitFlag = 1;
)";

// Order 1's plan: section 裁剪 (1–10 March), process 裁片 (2–5 March) making 250 X.
const char* const kPlan = R"(
insert into tMPS (fName, fOrderID) values ('计划一', 1);
insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate)
  select m.fID, '裁剪', 1, d.fID, date '2027-03-01', date '2027-03-10' from tMPS m, tDepartment d;
insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fRoleID, fBeginDate, fEndDate, fWCID)
  select s.fID, '裁片', 1, p.fID, 250, s.fRoleID, date '2027-03-02', date '2027-03-05', (select fID from tWorkCenter)
    from tSection s, tProduct p where p.fCode = 'X';
insert into tCell (fProID, fName, fSeqNo, fCost, fRoleID, fBeginDate, fEndDate)
  select fID, '排料', 1, 0.35, fRoleID, fBeginDate, fEndDate from tProcess;
)";

// Owns one window for the length of a test: it shows the window on construction and deletes it
// when the scope ends. The QPointer turns into null if the widget is destroyed elsewhere, so the
// delete in the destructor then does nothing.
template <class W>
struct Window {
    // Guarded pointer that the helpers receive raw as w.w, for example in enabled(w.w, "acNew").
    QPointer<W> w;
    explicit Window(W* window) : w(window) { w->show(); }
    ~Window() { delete w.data(); }
    W* operator->() const { return w.data(); }
};

// Every planning window is opened with the same name and number that rightsOfAClerk passes to
// loginAsClerk, so that test's restricted rights apply to this window.
TfrmTreeMPS* planningWindow() { return new TfrmTreeMPS(nullptr, QStringLiteral("mpsProduceNotify"), 7); }

// The tree as "caption(children…)" lines, depth first.
QString treeText(QTreeWidget* tree) {
    // The lambda is held in a std::function so it can call itself. A leaf yields its caption, and
    // a parent yields "caption(child,child)". For example, a plan with one section holding two
    // processes gives "计划(裁剪(裁片,缝制))".
    std::function<QString(QTreeWidgetItem*)> node = [&](QTreeWidgetItem* it) {
        QStringList children;
        for (int c = 0; c < it->childCount(); ++c) children << node(it->child(c));
        return children.isEmpty() ? it->text(0) : it->text(0) + u'(' + children.join(u',') + u')';
    };
    QStringList top;
    // Top-level items are joined with ';'. A tree with no items yields an empty string.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << node(tree->topLevelItem(i));
    return top.join(u';');
}

// Searches column 0 at every depth for an exact match. It returns null when nothing matches, and
// the first hit in Qt's search order when two items share a caption.
QTreeWidgetItem* nodeNamed(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Looks up a window action by its object name. The result is used without a null check, so a
// misspelt name crashes the test instead of failing it.
bool enabled(TfrmTreeMPS* w, const char* name) { return w->action(QString::fromLatin1(name))->isEnabled(); }

}  // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. levelChecks
// runs once per row added in levelChecks_data.
class TestMps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void onePlanPerOrder();
    void levelChecks_data();
    void levelChecks();
    void buildThroughThePanels();
    void failedSaveKeepsTheHeldRows();
    void confirmMakesItReadOnly();
    void rightsOfAClerk();
    void templateToAnotherOrder();
    void queryRefusesToConfirmBackAStartedPlan();
    void screenshot();

private:
    // The checking queries go through the session's account connection. So do the exec calls that
    // change a plan behind a window's back.
    Connection& c() { return cs_->account(); }
    QVariant scalar(const QString& sql) { return c().scalar(sql); }
    std::unique_ptr<test::ClientSession> cs_;
};

// Each test gets a new session loaded with the book, so no plan carries over between tests. kPlan
// is loaded only by the tests that need an existing plan.
void TestMps::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->db().run(QString::fromUtf8(kBook));
}

// Windows live inside the test functions, so they are already deleted by the time the session is
// dropped here.
void TestMps::cleanup() { cs_.reset(); }

// ----------------------------------------------------------------------------------------

void TestMps::onePlanPerOrder() {
    // Collects the texts of the messages shown during the test, with last() giving the newest.
    // Questions are answered through answer(); in confirmMakesItReadOnly a Cancel given once
    // covers only the next question.
    msg::Script script;
    Window w(planningWindow());
    // With no order open, New is off. Opening order 1, which has no plan, turns New on, while
    // Output stays off.
    QVERIFY(!enabled(w.w, "acNew"));
    QVERIFY(w->openOrder(1));
    // The header fields are joined by '|'. The empty slots are fields the book leaves unset, and
    // 100.00 is order 1's quantity.
    QCOMPARE(w->headerText(), QStringLiteral("SC1|||A|产品A||白|100.00"));
    QCOMPARE(w->tree()->topLevelItemCount(), 0);
    QVERIFY(enabled(w.w, "acNew"));
    QVERIFY(!enabled(w.w, "acOutput"));

    // New switches to the header page (0) and disables the tree until the header is saved or
    // cancelled.
    w->acNewExecute();
    QCOMPARE(w->currentPage(), 0);
    QVERIFY(enabled(w.w, "acSave"));
    QVERIFY(!enabled(w.w, "acNew"));
    QVERIFY(!w->tree()->isEnabled());
    // no name: refused before the database is asked
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("生产计划的名称不能为空。"));
    w->mps().setValue("fName", "春季计划");
    QVERIFY(w->acSaveExecute());
    // Comparing fDate with current_date keeps the check independent of the day the test runs. A
    // state of 0 is the unconfirmed plan.
    QCOMPARE(scalar("select fName || '/' || fState || '/' || (fDate = current_date) from tMPS where fOrderID = 1")
                 .toString(),
             QStringLiteral("春季计划/0/true"));
    QCOMPARE(treeText(w->tree()), QStringLiteral("春季计划"));
    // After the first save the window moves to page 1, the sections.
    QCOMPARE(w->currentPage(), 1);

    script.clear();
    // A second New on the same order shows the refusal, starts no editing and adds no row.
    w->acNewExecute();
    QCOMPARE(script.last(), QStringLiteral("该单已建MPS,不能再新建"));
    QVERIFY(!w->mps().isEditing());
    QCOMPARE(scalar("select count(*) from tMPS").toInt(), 1);
}

// ----------------------------------------------------------------------------------------

void TestMps::levelChecks_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("field");  // set on a new, complete row ("fA,fB": each)
    QTest::addColumn<QString>("value");  // empty: none
    QTest::addColumn<QString>("message");  // empty: saved

    // The rows that clear two fields check the order of the checks: the name is reported before
    // the role, and the product before the quantity.
    QTest::newRow("section name") << 1 << "fName" << "" << "工段的名称不能为空。";
    QTest::newRow("section name before role") << 1 << "fRoleID,fName" << "" << "工段的名称不能为空。";
    QTest::newRow("section role") << 1 << "fRoleID" << "" << "工段的角色不能为空。";
    QTest::newRow("section sequence") << 1 << "fSeqNo" << "" << "顺序号不能为空。";
    QTest::newRow("section ends first") << 1 << "fEndDate" << "2027-02-28" << "完工日期不能小于开始日期。";
    QTest::newRow("section complete") << 1 << "fNotes" << "备注" << "";
    QTest::newRow("process name") << 2 << "fName" << "" << "工序的名称不能为空。";
    QTest::newRow("process role") << 2 << "fRoleID" << "" << "工序的角色不能为空。";
    QTest::newRow("process product") << 2 << "fProdID" << "" << "工序中的产品不能为空。";
    QTest::newRow("process product before quantity") << 2 << "fQty,fProdID" << "" << "工序中的产品不能为空。";
    QTest::newRow("process quantity") << 2 << "fQty" << "" << "工序中的产品数量不能为空。";
    QTest::newRow("process ends first") << 2 << "fEndDate" << "2027-02-28" << "完工日期不能小于开始日期。";
    QTest::newRow("cell name") << 3 << "fName" << "" << "流水的名称不能为空。";
    QTest::newRow("cell sequence") << 3 << "fSeqNo" << "" << "顺序号不能为空。";
    // The process in kPlan spans 2–5 March, so 1 March begins a day early and 6 March ends a day
    // late. A cell with no begin date fails the same range check.
    QTest::newRow("cell a day early") << 3 << "fBeginDate" << "2027-03-01" << "该流水的起止日期必须在它所属的工序的起止日期内！";
    QTest::newRow("cell a day late") << 3 << "fEndDate" << "2027-03-06" << "该流水的起止日期必须在它所属的工序的起止日期内！";
    QTest::newRow("cell undated") << 3 << "fBeginDate" << "" << "该流水的起止日期必须在它所属的工序的起止日期内！";
    // A cell cost of 1.5 raises no message and the row is saved.
    QTest::newRow("cell over the process") << 3 << "fCost" << "1.5" << "";
}

void TestMps::levelChecks() {
    QFETCH(int, level);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Every row starts from kPlan, so each level has one existing row to act as parent and to set
    // the next sequence number.
    cs_->db().run(QString::fromUtf8(kPlan));
    // Levels 1 to 3 pick list indexes 0 to 2.
    const QString table = QStringList{"tSection", "tProcess", "tCell"}.at(level - 1);
    const int before = scalar("select count(*) from " + table).toInt();

    msg::Script script;
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    LevelPanel* panel = w->level(level);
    QVERIFY(panel->action("add")->isEnabled());
    panel->add();
    // While a panel holds a row, the tree and Open are disabled, so navigation cannot leave the
    // unsaved row behind.
    QVERIFY(panel->isEditing());
    QVERIFY(!w->tree()->isEnabled());
    QVERIFY(!enabled(w.w, "acOpen"));
    data::RecordSet& row = panel->rows();
    // a new row takes its parent's dates and the next sequence number
    QCOMPARE(row.value("fSeqNo").toInt(), 2);
    // A new process takes the section's begin date (1 March), and a new cell takes the process's
    // (2 March). A section has no parent dates here, so the test gives it 1–3 March itself.
    if (level > 1) {
        QCOMPARE(row.value("fBeginDate").toDate(), level == 2 ? QDate(2027, 3, 1) : QDate(2027, 3, 2));
    } else {
        row.setValue("fBeginDate", QDate(2027, 3, 1));
        row.setValue("fEndDate", QDate(2027, 3, 3));
    }
    row.setValue("fName", "新的");
    row.setValue("fRoleID", scalar("select fID from tDepartment"));
    // Only a process row gets a product here, and Y keeps it apart from the existing X process.
    if (level == 2) row.setValue("fProdID", scalar("select fID from tProduct where fCode = 'Y'"));
    QVariant v;
    // An empty value leaves v null, so the field is cleared. Values for date fields are parsed as
    // ISO dates.
    if (!value.isEmpty()) v = field.endsWith("Date") ? QVariant(QDate::fromString(value, Qt::ISODate)) : QVariant(value);
    // Each comma-separated field gets the same value, so "fQty,fProdID" clears both of them.
    for (const QString& f : field.split(u',')) row.setValue(f, v);

    // A saved row adds one row to the table, ends editing and re-enables the tree. A refused row
    // stays held and writes nothing.
    const bool saved = panel->save();
    QCOMPARE(saved, message.isEmpty());
    // For a saved row no message is shown, so last() must be empty.
    QCOMPARE(script.last(), message);
    QCOMPARE(scalar("select count(*) from " + table).toInt(), before + (saved ? 1 : 0));
    QCOMPARE(panel->isEditing(), !saved);
    QCOMPARE(w->tree()->isEnabled(), saved);
}

// ----------------------------------------------------------------------------------------

void TestMps::buildThroughThePanels() {
    msg::Script script;
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    // Order 1 has no plan in this test, so a header is created first.
    w->acNewExecute();
    w->mps().setValue("fName", "计划");
    QVERIFY(w->acSaveExecute());
    const QVariant dept = scalar("select fID from tDepartment");

    LevelPanel* sections = w->level(1);
    sections->add();
    sections->rows().setValue("fName", "裁剪");
    sections->rows().setValue("fRoleID", dept);
    sections->rows().setValue("fBeginDate", QDate(2027, 3, 1));
    sections->rows().setValue("fEndDate", QDate(2027, 3, 10));
    QVERIFY(sections->save());
    QCOMPARE(treeText(w->tree()), QStringLiteral("计划(裁剪)"));

    // the down arrow goes to the processes of the section
    w->tree()->setCurrentItem(nodeNamed(w->tree(), "裁剪"));
    QCOMPARE(w->currentPage(), 1);
    // Down follows the selected section to page 2, the processes.
    sections->action("down")->trigger();
    QCOMPARE(w->currentPage(), 2);
    LevelPanel* processes = w->level(2);
    processes->add();
    data::RecordSet& p = processes->rows();
    p.setValue("fName", "裁片");
    p.setValue("fRoleID", dept);
    // a part's total per unit for the whole order
    p.setValue("fProdID", scalar("select fID from tProduct where fCode = 'X'"));
    // Choosing X fills the quantity as the order's 100 times the BOM's 2.5, which is 250, and also
    // fills the product name.
    QCOMPARE(p.number("fQty"), 250.0);
    QCOMPARE(p.text("sProdName"), QStringLiteral("产品X"));
    // inside the section: its dates stay
    p.setValue("fBeginDate", QDate(2027, 3, 2));
    p.setValue("fEndDate", QDate(2027, 3, 5));
    QVERIFY(processes->save());
    // no work center: nothing to analyse
    w->capacityAnalysis();
    QCOMPARE(script.last(), QStringLiteral("请先指定工作中心！"));
    // A refused analysis leaves the chosen work center at 0.
    QCOMPARE(w->capacityWorkCenter(), 0);
    const QString sectionDates = "select fBeginDate || '~' || fEndDate from tSection";
    QCOMPARE(scalar(sectionDates).toString(), QStringLiteral("2027-03-01~2027-03-10"));

    // a process ending after the section widens it, and the window's row shows it
    processes->add();
    // This row follows 裁片, so its sequence number is 2.
    QCOMPARE(p.value("fSeqNo").toInt(), 2);
    p.setValue("fName", "缝制");
    p.setValue("fRoleID", dept);
    p.setValue("fProdID", scalar("select fID from tProduct where fCode = 'A'"));
    // Choosing the order's own article A gives the order quantity, 100.
    QCOMPARE(p.number("fQty"), 100.0);
    // Only the end date is set. The 15th lies beyond the section's 10 March end.
    p.setValue("fEndDate", QDate(2027, 3, 15));
    QVERIFY(processes->save());
    QCOMPARE(scalar(sectionDates).toString(), QStringLiteral("2027-03-01~2027-03-15"));
    // The section panel's held row shows the new end date, not only the database.
    QCOMPARE(sections->rows().value("fEndDate").toDate(), QDate(2027, 3, 15));
    QCOMPARE(treeText(w->tree()), QStringLiteral("计划(裁剪(裁片,缝制))"));

    // a cell of 裁片
    w->tree()->setCurrentItem(nodeNamed(w->tree(), "裁片"));
    QCOMPARE(w->currentPage(), 2);
    processes->action("down")->trigger();
    LevelPanel* cells = w->level(3);
    cells->add();
    cells->rows().setValue("fName", "排料");
    cells->rows().setValue("fRoleID", dept);
    cells->rows().setValue("fCost", 0.35);
    QVERIFY(cells->save());
    QCOMPARE(treeText(w->tree()), QStringLiteral("计划(裁剪(裁片(排料),缝制))"));
    // The cell was given no dates and took its process's 2–5 March.
    QCOMPARE(scalar("select fBeginDate || '~' || fEndDate from tCell").toString(),
             QStringLiteral("2027-03-02~2027-03-05"));

    // cancelling drops the held rows after the question
    cells->add();
    cells->rows().setValue("fName", "不要的");
    // Answering Cancel to the question keeps the row held. The second cancel, answered Ok, drops
    // it.
    script.answer(Answer::Cancel);
    cells->cancel();
    QVERIFY(cells->isEditing());
    script.answer(Answer::Ok);
    cells->cancel();
    QCOMPARE(script.last(), QStringLiteral("您确定要取消修改吗?"));
    QVERIFY(!cells->isEditing());
    // Only the saved 排料 row is left.
    QCOMPARE(cells->rows().recordCount(), 1);
    // No message containing 不能 appeared anywhere in the build.
    QVERIFY(script.texts().filter("不能").isEmpty());
}

// ----------------------------------------------------------------------------------------

// Refused by the database (another clerk confirmed the plan meanwhile): the processes and
// the widened section are rolled back, the rows stay held, and a later save writes them.
void TestMps::failedSaveKeepsTheHeldRows() {
    cs_->db().run(QString::fromUtf8(kPlan));
    msg::Script script;
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    LevelPanel* processes = w->level(2);
    processes->add();
    data::RecordSet& p = processes->rows();
    p.setValue("fName", "缝制");
    p.setValue("fRoleID", scalar("select fID from tDepartment"));
    p.setValue("fProdID", scalar("select fID from tProduct where fCode = 'A'"));
    p.setValue("fEndDate", QDate(2027, 3, 20));
    // Confirming the plan directly in the database makes the window's held rows stale.
    c().exec("update tMPS set fState = '1'");

    QVERIFY(!processes->save());
    // The message starts with the save failure and the database's refusal; startsWith allows more
    // text after them.
    QVERIFY(script.last().startsWith(QStringLiteral("存盘失败！\n\r已审核的生产计划不能修改！")));
    QVERIFY(processes->isEditing());
    // Both process rows stay held while the database still has only kPlan's one.
    QCOMPARE(p.recordCount(), 2);
    QCOMPARE(scalar("select count(*) from tProcess").toInt(), 1);
    // The widening of the section to the 20th was rolled back with the processes, so the panel
    // still ends on 10 March.
    QCOMPARE(w->level(1)->rows().value("fEndDate").toDate(), QDate(2027, 3, 10));

    // With the plan unconfirmed again, the same held rows save. The section is then widened to 20
    // March both in the database and in the panel.
    c().exec("update tMPS set fState = '0'");
    QVERIFY(processes->save());
    QCOMPARE(scalar("select string_agg(fName, ',' order by fSeqNo) from tProcess").toString(), QStringLiteral("裁片,缝制"));
    QCOMPARE(scalar("select fEndDate from tSection").toDate(), QDate(2027, 3, 20));
    QCOMPARE(w->level(1)->rows().value("fEndDate").toDate(), QDate(2027, 3, 20));
}

// ----------------------------------------------------------------------------------------

void TestMps::rightsOfAClerk() {
    cs_->db().run(QString::fromUtf8(kPlan));
    // A clerk who has only fInsert on this right keeps New, Import and Output. Edit, Delete,
    // Confirm and adding a section stay off.
    cs_->loginAsClerk({{7, "mpsProduceNotify"}}, "fInsert");
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    QVERIFY(enabled(w.w, "acNew") && enabled(w.w, "acImport") && enabled(w.w, "acOutput"));
    for (const char* a : {"acEdit", "acDel", "acConfirm"}) QVERIFY2(!enabled(w.w, a), a);
    QVERIFY(!w->level(1)->action("add")->isEnabled());
}

// ----------------------------------------------------------------------------------------

void TestMps::confirmMakesItReadOnly() {
    cs_->db().run(QString::fromUtf8(kPlan));
    msg::Script script;
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    QCOMPARE(treeText(w->tree()), QStringLiteral("计划一(裁剪(裁片(排料)))"));
    // An unconfirmed plan allows Edit, Delete and Import and shows no confirmed mark.
    QVERIFY(enabled(w.w, "acEdit") && enabled(w.w, "acDel") && enabled(w.w, "acImport"));
    QVERIFY(!w->confirmedMarkShown());
    w->tree()->setCurrentItem(nodeNamed(w->tree(), "裁片"));
    // In kPlan, 裁片 has a work center, so the analysis picks up that work center's id.
    w->capacityAnalysis();
    QCOMPARE(w->capacityWorkCenter(), scalar("select fID from tWorkCenter").toInt());
    // 清除 only while the processes are edited
    w->clearWorkCenter();
    QVERIFY(!w->level(2)->rows().isNull("fWCID"));
    w->level(2)->edit();
    w->clearWorkCenter();
    QVERIFY(w->level(2)->rows().isNull("fWCID"));
    QVERIFY(w->level(2)->save());
    QVERIFY(scalar("select fWCID from tProcess").isNull());
    // No message box is shown while the work center is cleared and saved.
    QVERIFY(script.shown().isEmpty());

    // Cancelling the confirm question leaves the state at 0.
    script.answer(Answer::Cancel);
    w->acConfirmExecute();
    QCOMPARE(scalar("select fState from tMPS").toString(), QStringLiteral("0"));

    // Confirming sets the plan's state and the order's fPCFlag to 1 and shows the mark. It also
    // changes the action's text and locks everything except Output, on every level.
    w->acConfirmExecute();
    QCOMPARE(script.last(), QStringLiteral("你确定要审核当前生产计划吗?"));
    QCOMPARE(scalar("select fState from tMPS").toString(), QStringLiteral("1"));
    QCOMPARE(scalar("select fPCFlag from tProduceOrder where fID = 1").toString(), QStringLiteral("1"));
    QVERIFY(w->confirmedMarkShown());
    QCOMPARE(w->action("acConfirm")->text(), QStringLiteral("弃审"));
    for (const char* a : {"acNew", "acEdit", "acDel", "acImport"}) QVERIFY2(!enabled(w.w, a), a);
    QVERIFY(enabled(w.w, "acOutput"));
    for (int level = 1; level <= 3; ++level)
        for (const char* a : {"add", "edit", "delete"}) QVERIFY(!w->level(level)->action(a)->isEnabled());

    // The same action now unconfirms, resetting both flags to 0 and re-enabling the level panels.
    w->acConfirmExecute();
    QCOMPARE(script.last(), QStringLiteral("你确定要取消当前生产计划的审核吗?"));
    QCOMPARE(scalar("select fState || fPCFlag from tMPS, tProduceOrder where tProduceOrder.fID = 1").toString(),
             QStringLiteral("00"));
    QVERIFY(w->level(2)->action("add")->isEnabled());

    // a deleted plan takes its levels with it
    script.answer(Answer::Ok);
    // After Ok, no cells remain, which shows the delete takes the plan's levels with it.
    w->acDelExecute();
    QCOMPARE(script.last(), QStringLiteral("确定要删除当前生产计划吗？"));
    QCOMPARE(scalar("select (select count(*) from tMPS) + (select count(*) from tCell)").toInt(), 0);
    QCOMPARE(w->tree()->topLevelItemCount(), 0);
}

// ----------------------------------------------------------------------------------------

void TestMps::templateToAnotherOrder() {
    cs_->db().run(QString::fromUtf8(kPlan));
    const int mps = scalar("select fID from tMPS").toInt();
    msg::Script script;
    {
        // The export dialog works on the plan's id. It is scoped so it is destroyed before the
        // second dialog opens.
        TfrmTempleteAdd dialog(mps, nullptr);
        dialog.nameEdit()->setText("衬衫模板");
        dialog.notesEdit()->setText("裁剪一段");
        QVERIFY(dialog.save());
    }
    QCOMPARE(scalar("select fName || '/' || fNotes from tDefMPS").toString(), QStringLiteral("衬衫模板/裁剪一段"));
    {
        // exported again: the texts are offered, and declining the overwrite writes nothing
        TfrmTempleteAdd dialog(mps, nullptr);
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("衬衫模板"));
        dialog.nameEdit()->setText("改名");
        script.answer(Answer::Cancel);
        QVERIFY(!dialog.save());
        QCOMPARE(script.last(), QStringLiteral("该MPS已经导出，是否重新覆盖？"));
        QCOMPARE(scalar("select fName from tDefMPS").toString(), QStringLiteral("衬衫模板"));
        // Declining the overwrite leaves no transaction open on the account connection.
        QVERIFY(!c().inTransaction());
    }

    Window w(planningWindow());
    QVERIFY(w->openOrder(2));
    w->acNewExecute();
    w->mps().setValue("fName", "计划一");
    QVERIFY(w->acSaveExecute());
    // Importing the template fills order 2's new plan with the same tree. The process quantity is
    // recomputed as 40 times 2.5, which is 100, not the template's 250.
    QVERIFY(w->importTemplate(mps));
    QCOMPARE(script.last(), QStringLiteral("引入生产计划模板成功！"));
    QCOMPARE(treeText(w->tree()), QStringLiteral("计划一(裁剪(裁片(排料)))"));
    // the article's part for this order's 40
    QCOMPARE(scalar("select p.fQty from tProcess p join tSection s on s.fID = p.fSecID "
                    "join tMPS m on m.fID = s.fMPSID where m.fOrderID = 2")
                 .toDouble(),
             100.0);

    // An id with no template fails. The failure text is followed by details, hence startsWith.
    QVERIFY(!w->importTemplate(9999));
    QVERIFY(script.last().startsWith("引入生产计划模板失败！\n"));
}

// ----------------------------------------------------------------------------------------

void TestMps::queryRefusesToConfirmBackAStartedPlan() {
    cs_->db().run(QString::fromUtf8(kPlan));
    // Sets up a started plan: the order has materials and the MC flag, the plan is confirmed, and
    // production has begun.
    cs_->db().run("insert into tProduceMateriel (fID, fProductID, fQty) select 1, fID, 250 from tProduct where fCode = 'X';"
                  "update tProduceOrder set fMCFlag = '1' where fID = 1;"
                  "update tMPS set fState = '1';"
                  "update tProduceOrder set fBeginFlag = 1, fBeginDate = current_date where fID = 1");
    msg::Script script;
    Window w(new TfrmQueryMps(nullptr, QStringLiteral("quProducePlan"), 7));
    // The query window lists the single plan and shows it as started.
    QCOMPARE(w->plans().recordCount(), 1);
    QCOMPARE(w->plans().text("sState"), QStringLiteral("已启动生产"));
    QCOMPARE(w->action("acConfirm")->text(), QStringLiteral("弃审"));
    // the plan as a tree: section, process, cell
    QCOMPARE(w->planRows().recordCount(), 3);
    QCOMPARE(w->tree()->model()->rowCount(), 1);

    // Unconfirming is refused with that single message and no question. The plan's state is not
    // reset to 0.
    w->acConfirmExecute();
    QCOMPARE(script.texts(), QStringList{"已启动生产，不能弃审"});
    QCOMPARE(scalar("select fState from tMPS").toString(), QStringLiteral("2"));
}

// ----------------------------------------------------------------------------------------

void TestMps::screenshot() {
    cs_->db().run(QString::fromUtf8(kPlan));
    // A second section adds rows to the captured window.
    cs_->db().run("insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate) "
                  "select fID, '缝制', 2, (select fID from tDepartment), date '2027-03-11', date '2027-03-20' from tMPS");
    msg::Script script;
    Window w(planningWindow());
    QVERIFY(w->openOrder(1));
    w->tree()->setCurrentItem(nodeNamed(w->tree(), "裁片"));
    // The short wait lets the window repaint before it is grabbed.
    QTest::qWait(50);
    // The directory comes from the TESSOR_BUILD_DIR macro, and mkpath creates it if it is missing.
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + "/mps-window.png"));
    // Edit opens the header page. Cancel leaves editing before the window is deleted.
    w->acEditExecute();
    QCOMPARE(w->currentPage(), 0);
    QVERIFY(w->grab().save(dir + "/mps-header.png"));
    w->acCancelExecute();
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMps)
#include "tst_mps.moc"
