// Work centers and scheduling in their windows: quantities turned into hours and
// refused beyond the day's or the resource's maximum, saving that adds to what a day
// holds, cancelling, closing while changed, deleting an allocation, the tree deciding
// what can be scheduled, the rights of a clerk, and the work-center window's resource and
// capacity lists with their messages.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "client/resources/schedulehours.h"
#include "client/resources/sublist.h"
#include "client/resources/tfrmbaseworkcenter.h"
#include "client/resources/tfrmtreeresplan.h"
#include "tests/resources/resfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::SubList;
using client::TfrmBaseWorkCenter;
using client::TfrmTreeResPlan;
using data::RecordSet;
using msg::Answer;
using test::Window;

namespace {

// Message templates whose %1 is the hours a quantity needs; the tests compare them whole with what
// the window shows. The first is for going past the day's maximum, the second for going past the
// resource's maximum.
const QString kOverDay = QStringLiteral("根据选择的产能类型，生产当前数量需要%1小时,\n这样已经超过了当天的最大工作时时");
const QString kOverTool = QStringLiteral("根据选择的产能类型，生产当前数量需要%1小时,\n这样已经超过了当前资源的最大工时");

// Page name and number are the same pair that clerkWithoutEditOrDelete grants rights on and
// pageFunctions checks.
TfrmTreeResPlan* planWindow() { return new TfrmTreeResPlan(nullptr, QStringLiteral("mpsResPlan"), 7); }

// Types `value` into the cell of `field` in the current row, as the grid does.
void type(ui::DataGrid* grid, const QString& field, const QVariant& value) {
    RecordSet* rs = grid->recordSet();
    const QModelIndex index = grid->model()->index(rs->currentIndex(), grid->columnOf(field));
    grid->model()->setData(index, value, Qt::EditRole);
}

}  // namespace

// Every test starts from the fixture alone: init builds a new session and cleanup drops it, so
// allocations made by one test never reach the next.
class TestResourcesWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { cs_.reset(); }
    void hoursRule_data();
    void hoursRule();
    void scheduling_data();
    void scheduling();
    void saveAddsToTheDay();
    void failedSaveKeepsTheEntries();
    void cancelAndClose_data();
    void cancelAndClose();
    void deleteAnAllocation();
    void treeDecidesWhatIsScheduled();
    void openingAStartedPlan();
    void clerkWithoutEditOrDelete();
    void resourceAndCapacityMessages_data();
    void resourceAndCapacityMessages();
    void listsLockEachOther();
    void conditionsEditedFromTheCombo();
    void pageFunctions();
    void pictures();

private:
    Connection& c() { return cs_->account(); }
    // Reads the first column of the query's single result as an int; used to look up row ids by
    // name.
    int id(const QString& sql) { return c().scalar(sql).toInt(); }
    // Builds a resource node key as "T<process id>-<tool id>", the form selectNode takes for a
    // resource under a process.
    QString toolNode(const QString& process, const QString& tool);
    // The plan window on the MPS with `node` chosen, the period March 2027 and the
    // capacity for shirts.
    TfrmTreeResPlan* openOn(const QString& node);
    // Returns false both when the day is not in the grid and when the window refused the quantity.
    bool enter(TfrmTreeResPlan* w, const QDate& day, qint64 qty);
    // Lists every tResCalendar row as "day/process/tool/hours/qty", sorted and joined by " | ";
    // with no rows string_agg yields NULL, which reads back as an empty string (the "none"
    // expected in cancelAndClose).
    QString allocations();
    std::unique_ptr<test::ClientSession> cs_;
};

void TestResourcesWindows::init() {
    cs_ = std::make_unique<test::ClientSession>();
    // Loaded fresh for each test, so row ids can differ between tests and are always looked up by
    // name.
    cs_->db().run(QString::fromUtf8(kResourceFixture));
}

QString TestResourcesWindows::toolNode(const QString& process, const QString& tool) {
    return QStringLiteral("T%1-%2")
        .arg(id("select fID from tProcess where fName = '" + process + "'"))
        .arg(id("select fID from tTool where fName = '" + tool + "'"));
}

TfrmTreeResPlan* TestResourcesWindows::openOn(const QString& node) {
    auto* w = planWindow();
    w->show();
    // The only plan in the fixture is opened directly, without the 打开 dialog.
    w->openMps(id("select fID from tMPS"));
    w->setPeriod(QDate(2027, 3, 1), QDate(2027, 3, 31));
    if (!node.isEmpty()) w->selectNode(node);
    // the shirts' capacity chosen in the resource's list
    w->capacities().locate(QStringLiteral("fCondition"), {QStringLiteral("衬衫")});
    return w;
}

// Enters a quantity for a day in the day grid; true when it was taken.
bool TestResourcesWindows::enter(TfrmTreeResPlan* w, const QDate& day, qint64 qty) {
    RecordSet& days = w->days();
    // A day outside the grid's period, such as any April date, cannot be located, so nothing is
    // typed.
    if (!days.locate(QStringLiteral("fDay"), {day})) return false;
    type(w->dayGrid(), QStringLiteral("fNewQty"), qty);
    // A refused quantity leaves fNewQty null, so comparing it with what was typed tells taken from
    // refused.
    return days.value(QStringLiteral("fNewQty")).toLongLong() == qty;
}

QString TestResourcesWindows::allocations() {
    return c().scalar("select string_agg(concat_ws('/', r.fDay, p.fName, t.fName, r.fPTime, r.fPQty), ' | ' "
                      "order by r.fDay, p.fName, t.fName) from tResCalendar r join tProcess p on p.fID = r.fProcessID "
                      "join tTool t on t.fID = r.fToolID")
        .toString();
}

// ----------------------------------------------------------------------------------------

void TestResourcesWindows::hoursRule_data() {
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<int>("units");
    QTest::addColumn<QVariant>("capacity");
    QTest::addColumn<qint64>("hours");
    // 2 units at 50 make 100 an hour: 150 needs 1.5 hours, which becomes 2.
    QTest::newRow("150 at 2 x 50") << qint64(150) << 2 << QVariant(50.0) << qint64(2);
    // 210 needs 2.1 hours: a remainder of a tenth rounds up to 3.
    QTest::newRow("210 at 2 x 50") << qint64(210) << 2 << QVariant(50.0) << qint64(3);
    // 205 needs 2.05 hours: a remainder under a tenth is dropped, giving 2.
    QTest::newRow("205 at 2 x 50") << qint64(205) << 2 << QVariant(50.0) << qint64(2);
    // A capacity given as text is taken as a number: 110 at 100 is 1.1 hours, so 2.
    QTest::newRow("a tenth of an hour over") << qint64(110) << 1 << QVariant(QStringLiteral("100.00")) << qint64(2);
    // 1009 at 1000 is 1.009 hours, under a tenth over, so 1.
    QTest::newRow("just under a tenth over") << qint64(1009) << 1 << QVariant(1000) << qint64(1);
    // 3 × 12.5 = 37.5 an hour; 100 needs about 2.67 hours, so 3.
    QTest::newRow("fractional capacity") << qint64(100) << 3 << QVariant(12.5) << qint64(3);
    QTest::newRow("nothing") << qint64(0) << 1 << QVariant(10) << qint64(0);
    // A zero capacity or zero units give -1 instead of a number of hours.
    QTest::newRow("zero capacity") << qint64(10) << 1 << QVariant(0) << qint64(-1);
    QTest::newRow("no units") << qint64(10) << 0 << QVariant(10) << qint64(-1);
}

void TestResourcesWindows::hoursRule() {
    QFETCH(qint64, qty);
    QFETCH(int, units);
    QFETCH(QVariant, capacity);
    QFETCH(qint64, hours);
    QCOMPARE(client::scheduleHours(qty, units, capacity), hours);
}

void TestResourcesWindows::scheduling_data() {
    QTest::addColumn<QString>("before");  // run as the owner before the window opens
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("hours");    // -1: refused
    QTest::addColumn<QString>("message");
    const QDate monday(2027, 3, 1);
    // 机台A makes 2 × 50 = 100 an hour: 800 fills the 8 standard hours.
    QTest::newRow("standard day") << "" << "机台A" << monday << qint64(800) << qint64(8) << "";
    // 2400 needs 24 hours, exactly the Monday's maximum, so overtime up to it is taken.
    QTest::newRow("overtime to the maximum") << "" << "机台A" << monday << qint64(2400) << qint64(24) << "";
    // 2450 needs 24.5, rounded to 25, one over the day's 24.
    QTest::newRow("beyond the day's maximum") << "" << "机台A" << monday << qint64(2450) << qint64(-1)
                                              << kOverDay.arg(25);
    // Saturday has no standard hours but a maximum of 24, so 10 hours of overtime fit.
    QTest::newRow("saturday overtime") << "" << "机台A" << QDate(2027, 3, 6) << qint64(1000) << qint64(10) << "";
    // Sunday's maximum is 0: even 100 pieces (1 hour) are refused.
    QTest::newRow("a non-working day") << "" << "机台A" << QDate(2027, 3, 7) << qint64(100) << qint64(-1)
                                       << kOverDay.arg(1);
    QTest::newRow("150 pieces") << "" << "机台A" << monday << qint64(150) << qint64(2) << "";
    QTest::newRow("210 pieces") << "" << "机台A" << monday << qint64(210) << qint64(3) << "";
    QTest::newRow("205 pieces") << "" << "机台A" << monday << qint64(205) << qint64(2) << "";
    // 机台B makes 40 an hour with a 10-hour maximum: 440 needs 11, so the resource's limit refuses
    // it although the day allows 24.
    QTest::newRow("beyond the resource's maximum") << "" << "机台B" << monday << qint64(440) << qint64(-1)
                                                   << kOverTool.arg(11);
    QTest::newRow("to the resource's maximum") << "" << "机台B" << monday << qint64(400) << qint64(10) << "";
    // 20 hours already on 机台A for 锁眼 on March 2: the day's limit counts hours of other processes
    // on the same resource.
    const QString twenty = QStringLiteral(
        "insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) select date '2027-03-02', p.fID, t.fID, "
        "20, 2000 from tProcess p, tTool t where p.fName = '锁眼' and t.fName = '机台A'");
    // 500 needs 5 hours; 20 + 5 = 25 passes 24, and the message gives the 5 new hours, not the
    // total.
    QTest::newRow("day at 20 of 24, 5 more") << twenty << "机台A" << QDate(2027, 3, 2) << qint64(500) << qint64(-1)
                                             << kOverDay.arg(5);
    // 400 needs 4 hours; 20 + 4 = 24 just fits.
    QTest::newRow("day at 20 of 24, 4 more") << twenty << "机台A" << QDate(2027, 3, 2) << qint64(400) << qint64(4)
                                             << "";
}

void TestResourcesWindows::scheduling() {
    QFETCH(QString, before);
    QFETCH(QString, tool);
    QFETCH(QDate, day);
    QFETCH(qint64, qty);
    QFETCH(qint64, hours);
    QFETCH(QString, message);
    // Runs before the window opens so the window reads the existing allocation when it loads the
    // day.
    if (!before.isEmpty()) c().exec(before);
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), tool)));
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {day}));
    type(w->dayGrid(), QStringLiteral("fNewQty"), qty);
    RecordSet& days = w->days();
    // A refused entry leaves no trace: the cell is emptied, the window stays unchanged and 保存
    // stays off.
    if (hours < 0) {
        QCOMPARE(script.last(), message);
        QVERIFY(days.value(QStringLiteral("fNewQty")).isNull());
        QVERIFY(!w->isChanged());
        QVERIFY(!w->action(QStringLiteral("acSave"))->isEnabled());
    } else {
        // An accepted entry shows no message at all; QVERIFY2 prints the last one if any appeared.
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
        QCOMPARE(days.value(QStringLiteral("fNewTime")).toLongLong(), hours);
        QVERIFY(w->isChanged());
        QVERIFY(w->action(QStringLiteral("acSave"))->isEnabled());
        // While entries are pending, the tree and the delete button are off, so the node cannot
        // change under unsaved entries.
        QVERIFY(!w->tree()->isEnabled());
        QVERIFY(!w->deleteButton()->isEnabled());
    }
}

// A second quantity for the same day, process and resource goes into the one allocation.
void TestResourcesWindows::saveAddsToTheDay() {
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    QVERIFY(enter(w.get(), QDate(2027, 3, 1), 800));
    QVERIFY(enter(w.get(), QDate(2027, 3, 2), 150));
    QVERIFY(w->acSaveExecute());
    // 800 at 100 an hour is 8 hours; 150 is 1.5, rounded to 2.
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/合缝/机台A/8/800 | 2027-03-02/合缝/机台A/2/150"));
    QVERIFY(!w->isChanged());
    QVERIFY(w->tree()->isEnabled());
    // the grid is read again: what is planned shows, the entries are empty
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 1)}));
    // After saving, the day shows the planned hours in fPTime and an empty entry column.
    QCOMPARE(w->days().value(QStringLiteral("fPTime")).toInt(), 8);
    QVERIFY(w->days().value(QStringLiteral("fNewQty")).isNull());
    QCOMPARE(w->allocations().recordCount(), 2);

    // 300 more on March 1 is 3 hours; saved, it joins the existing row: 8 + 3 = 11 hours, 800 +
    // 300 = 1100 pieces, still one row for the day.
    QVERIFY(enter(w.get(), QDate(2027, 3, 1), 300));
    QVERIFY(w->acSaveExecute());
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/合缝/机台A/11/1100 | 2027-03-02/合缝/机台A/2/150"));
    // the day now holds 11 hours: 14 more are too many
    QVERIFY(!enter(w.get(), QDate(2027, 3, 1), 1350));
    QCOMPARE(script.last(), kOverDay.arg(14));
    // Only that one message appeared during the whole test, so neither save showed anything.
    QVERIFY2(script.texts().size() == 1, qPrintable(script.texts().join(u';')));
}

// Another planner filled the day meanwhile: the database refuses, and the entries and the
// changed state stay for another try.
void TestResourcesWindows::failedSaveKeepsTheEntries() {
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    QVERIFY(enter(w.get(), QDate(2027, 3, 1), 800));
    QVERIFY(enter(w.get(), QDate(2027, 3, 3), 500));
    // Written behind the window's back after the entries: 20 already planned + 8 entered = 28
    // hours on March 1, which the database refuses when the window saves.
    c().exec("insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) select date '2027-03-01', p.fID, t.fID, "
             "20, 2000 from tProcess p, tTool t where p.fName = '锁眼' and t.fName = '机台A'");
    QVERIFY(!w->acSaveExecute());
    // The message starts with the window's own failure text and carries the database's refusal,
    // which contains the day-maximum wording.
    QVERIFY(script.last().startsWith(QStringLiteral("保存失败！\n")));
    QVERIFY(script.last().contains(QStringLiteral("当天的最大工作时时")));
    QVERIFY(w->isChanged());
    // Neither entry was stored, not even March 3's, which was within limits: the save is all or
    // nothing.
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/锁眼/机台A/20/2000"));
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 3)}));
    QCOMPARE(w->days().value(QStringLiteral("fNewQty")).toInt(), 500);
    // the first day corrected, the save goes through
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 1)}));
    // A zero entry stores nothing; after the save there is no 合缝 row for March 1.
    type(w->dayGrid(), QStringLiteral("fNewQty"), 0);
    QVERIFY(w->acSaveExecute());
    // 500 at 100 an hour is 5 hours.
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/锁眼/机台A/20/2000 | 2027-03-03/合缝/机台A/5/500"));
}

void TestResourcesWindows::cancelAndClose_data() {
    QTest::addColumn<bool>("closing");  // else 取消
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("open");     // the window after it
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("saved");
    const QString none;
    const QString one = QStringLiteral("2027-03-01/合缝/机台A/8/800");
    // 取消 answered OK drops the entry but keeps the window open; answered Cancel keeps both the
    // entry and the changed state.
    QTest::newRow("cancel: OK") << false << Answer::Ok << true << false << none;
    QTest::newRow("cancel: Cancel") << false << Answer::Cancel << true << true << none;
    // Closing with Yes saves before closing, No closes without saving, and Cancel keeps the window
    // open and changed.
    QTest::newRow("close: Yes") << true << Answer::Yes << false << false << one;
    QTest::newRow("close: No") << true << Answer::No << false << false << none;
    QTest::newRow("close: Cancel") << true << Answer::Cancel << true << true << none;
}

void TestResourcesWindows::cancelAndClose() {
    QFETCH(bool, closing);
    QFETCH(Answer, answer);
    QFETCH(bool, open);
    QFETCH(bool, changed);
    QFETCH(QString, saved);
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    QVERIFY(enter(w.get(), QDate(2027, 3, 1), 800));
    // The scripted answer is given to the question asked next.
    script.answer(answer);
    if (closing) {
        w->close();
        QCOMPARE(script.last(), QStringLiteral("是否存盘退出？"));
        QCOMPARE(script.shown().last().kind, msg::Kind::YesNoCancel);
    } else {
        w->acCancelExecute();
        QCOMPARE(script.last(), QStringLiteral("确定要取消修改吗？"));
        QCOMPARE(script.shown().last().kind, msg::Kind::WarningOkCancel);
    }
    // Runs pending deleteLater calls, so a window that removed itself on closing is gone before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window counts as open only while it still exists and is visible.
    QCOMPARE(!w.w.isNull() && w->isVisible(), open);
    if (open) {
        QCOMPARE(w->isChanged(), changed);
        QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 1)}));
        // The entry is still in the cell exactly when the changes were kept.
        QCOMPARE(w->days().value(QStringLiteral("fNewQty")).isNull(), !changed);
    }
    QCOMPARE(allocations(), saved);
}

void TestResourcesWindows::deleteAnAllocation() {
    // Two allocations of 8 hours and 800 pieces, on March 1 and March 2.
    c().exec("insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) select d, p.fID, t.fID, 8, 800 "
             "from tProcess p, tTool t, (values (date '2027-03-01'), (date '2027-03-02')) v(d) "
             "where p.fName = '合缝' and t.fName = '机台A'");
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    QVERIFY(w->deleteButton()->isEnabled());
    QCOMPARE(w->allocations().recordCount(), 2);
    // The current row of the allocation list decides which allocation is deleted.
    QVERIFY(w->allocations().locate(QStringLiteral("fDay"), {QDate(2027, 3, 2)}));
    // Answered Cancel, the question leaves both rows in the database.
    script.answer(Answer::Cancel);
    w->deleteAllocation();
    QCOMPARE(script.last(), QStringLiteral("确定要删除当日分配计划吗？"));
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/合缝/机台A/8/800 | 2027-03-02/合缝/机台A/8/800"));
    // Asked again without a scripted Cancel, the deletion goes through, so the Cancel answered
    // only the first question.
    w->deleteAllocation();
    QCOMPARE(allocations(), QStringLiteral("2027-03-01/合缝/机台A/8/800"));
    // the day grid of the resource follows
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 2)}));
    // The day grid is read again: March 2 no longer has planned hours.
    QVERIFY(w->days().value(QStringLiteral("fPTime")).isNull());
    QCOMPARE(w->allocations().recordCount(), 1);
}

// Section: nothing; process: its task and work center; resource: its days.
void TestResourcesWindows::treeDecidesWhatIsScheduled() {
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(QString()));
    // Header fields joined by "|": order number, two empty fields, product code, name, spec,
    // colour and order quantity.
    QCOMPARE(w->headerText(), QStringLiteral("SC1|||A|衬衫|XL|白|1000.00"));
    QVERIFY(!w->startedMarkShown());
    // 5 resource rows: 合缝 and 锁眼 are in 缝纫 with 机台A and 机台B each, and 裁片 is in 裁床 with 裁刀.
    QCOMPARE(w->treeRows().recordCount(), 9);  // a section, 3 processes, 5 resource rows
    QVERIFY(w->selectNode(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    // One day row for each day of March.
    QVERIFY(w->days().recordCount() == 31);
    QVERIFY(w->pageEnabled(0) && w->pageEnabled(1));
    // 机台A's own capacities (衬衫 and 裤子); the work center's list adds 机台B's 衬衫, making 3.
    QCOMPARE(w->capacities().recordCount(), 2);
    QCOMPARE(w->centerCapacities().recordCount(), 3);
    // Task fields: process, product code and name, quantity, unit, and the process's begin and end
    // dates.
    QCOMPARE(w->taskText(), QStringLiteral("合缝|A|衬衫|1000.00|件|2027-03-01|2027-03-31"));

    // Section nodes are keyed "S<section id>", process nodes "P<process id>".
    const QString section = QStringLiteral("S%1").arg(id("select fID from tSection"));
    QVERIFY(w->selectNode(section));
    QCOMPARE(w->days().recordCount(), 0);
    // Neither page is enabled for a section, no resource is chosen, and all 7 task fields are
    // empty.
    QVERIFY(!w->pageEnabled(0) && !w->pageEnabled(1));
    QCOMPARE(w->toolId(), 0);
    QCOMPARE(w->taskText(), QStringLiteral("||||||"));

    QVERIFY(w->selectNode(QStringLiteral("P%1").arg(id("select fID from tProcess where fName = '裁片'"))));
    // A process enables only the second page and shows its work center's capacities, here the one
    // 裁刀 capacity of 裁床, with no days.
    QVERIFY(!w->pageEnabled(0) && w->pageEnabled(1));
    QCOMPARE(w->workCenterId(), id("select fID from tWorkCenter where fName = '裁床'"));
    QCOMPARE(w->centerCapacities().recordCount(), 1);
    QCOMPARE(w->days().recordCount(), 0);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // The factory calendar still holds all 31 March days when no resource is chosen.
    QCOMPARE(w->calendar().recordCount(), 31);
}

// 打开 offers the confirmed plans; a started one shows 已启动生产 and can still be scheduled.
void TestResourcesWindows::openingAStartedPlan() {
    // The state is set with the trigger t2_guard switched off around the update.
    c().exec("alter table tMPS disable trigger t2_guard; update tMPS set fState = '2'; "
             "alter table tMPS enable trigger t2_guard");
    msg::Script script;
    Window<TfrmTreeResPlan> w(planWindow());
    w->show();
    // Stays -1 if the timer finds no modal FindDialog, so a dialog that never opened fails the
    // comparison.
    int offered = -1;
    // A zero timer fires once the dialog's modal loop is running, which is when activeModalWidget
    // returns it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ui::FindDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        offered = w->mpsList().recordCount();
        d->accept();
    });
    w->acOpenExecute();
    // The one plan, now in state '2', is offered, and opening it shows the started mark.
    QCOMPARE(offered, 1);
    QCOMPARE(w->mpsId(), id("select fID from tMPS"));
    QVERIFY(w->startedMarkShown());
    // cancelled, the list stays on the plan that is open
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<ui::FindDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    w->acOpenExecute();
    QCOMPARE(w->mpsList().value(QStringLiteral("fMpsID")).toInt(), w->mpsId());
    QVERIFY(w->startedMarkShown());
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestResourcesWindows::clerkWithoutEditOrDelete() {
    c().exec("insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) select date '2027-03-01', p.fID, "
             "t.fID, 8, 800 from tProcess p, tTool t where p.fName = '合缝' and t.fName = '机台A'");
    // The clerk holds only fInsert on mpsResPlan for page 7.
    cs_->loginAsClerk({{7, QStringLiteral("mpsResPlan")}}, QStringLiteral("fInsert"));
    msg::Script script;
    Window<TfrmTreeResPlan> w(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    // The button is off although March 1 holds an allocation to delete.
    QVERIFY(!w->deleteButton()->isEnabled());
    QVERIFY(w->days().locate(QStringLiteral("fDay"), {QDate(2027, 3, 2)}));
    type(w->dayGrid(), QStringLiteral("fNewQty"), 100);
    // With that right alone, an entry is refused: the cell stays empty and the window unchanged.
    QVERIFY(w->days().value(QStringLiteral("fNewQty")).isNull());
    QVERIFY(!w->isChanged());
}

// ----------------------------------------------------------------------------------------
// the work-center window

void TestResourcesWindows::resourceAndCapacityMessages_data() {
    QTest::addColumn<QString>("list");  // "tool" or "cap"
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("message");  // empty: saved
    // Builds a 裤子 capacity row: maximum, standard and minimum capacity, then maximum, standard and
    // minimum hours.
    auto cap = [](QVariant max, QVariant std, QVariant min, QVariant maxT, QVariant t, QVariant minT) {
        return QVariantMap{{"fCondition", QStringLiteral("裤子")}, {"fMaxCap", max}, {"fCap", std}, {"fMinCap", min},
                           {"fMaxTime", maxT}, {"fTime", t}, {"fMinTime", minT}};
    };
    const QVariant none;
    // A name of only a space counts as empty.
    QTest::newRow("resource without name") << "tool" << QVariantMap{{"fName", " "}}
                                           << "资源的名称不能为空，请重新输入！";
    QTest::newRow("resource") << "tool" << QVariantMap{{"fName", "机台C"}, {"fNum", 3}} << "";
    QTest::newRow("no standard capacity") << "cap" << cap(10, none, none, 8, 8, none)
                                          << "资源的标准能力不能为空，请重新输入！";
    QTest::newRow("no standard hours") << "cap" << cap(10, 5, none, 8, none, none)
                                       << "资源的标准工时不能为空，请重新输入！";
    // Minimum 121 over standard 120 is refused.
    QTest::newRow("capacity wrong") << "cap" << cap(100, 120, 121, 8, 8, none) << "资源能力定义错误，请重新输入！";
    // Maximum 8, standard 9, minimum 10 hours is refused.
    QTest::newRow("hours wrong") << "cap" << cap(100, 50, none, 8, 9, 10) << "资源工时定义错误，请重新输入！";
    // Saved although the standard 120 exceeds the maximum 100, and with a minimum equal to the
    // standard.
    QTest::newRow("standard 120 over maximum 100") << "cap" << cap(100, 120, 120, 8, 8, none) << "";
    // The window lets a zero standard capacity through; the database refuses it, and the message
    // starts with 存盘失败!.
    QTest::newRow("zero capacity, refused by the database")
        << "cap" << cap(10, 0, none, 8, 8, none) << "存盘失败!";
}

void TestResourcesWindows::resourceAndCapacityMessages() {
    QFETCH(QString, list);
    QFETCH(QVariantMap, values);
    QFETCH(QString, message);
    msg::Script script;
    Window<TfrmBaseWorkCenter> w(new TfrmBaseWorkCenter(nullptr, QStringLiteral("baWorkCenter"), 7));
    w->show();
    QVERIFY(w->QBaseInfo.locate(QStringLiteral("fName"), {QStringLiteral("缝纫")}));
    // With 机台B current, the capacity list is 机台B's, which has no 裤子 yet, so the new row does not
    // clash.
    QVERIFY(w->resources()->rows().locate(QStringLiteral("fName"), {QStringLiteral("机台B")}));
    SubList* l = list == QLatin1String("tool") ? w->resources() : w->capacities();
    const int before = l->rows().recordCount();
    l->addRow();
    QVERIFY(l->isEditing());
    // Values go straight into the record set, bypassing the grid, so only saveRow's checks apply.
    for (auto it = values.cbegin(); it != values.cend(); ++it) l->rows().setValue(it.key(), it.value());
    const bool saved = l->saveRow();
    QCOMPARE(saved, message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
        QCOMPARE(l->rows().recordCount(), before + 1);
        // Checks that the saved row belongs to the current work center or resource, not just that
        // it exists.
        const QString owner = list == QLatin1String("tool")
                                  ? "select exists(select 1 from tTool t join tWorkCenter w on w.fID = t.fWCID "
                                    "where t.fName = '机台C' and w.fName = '缝纫')"
                                  : "select exists(select 1 from tCap c join tTool t on t.fID = c.fToolID "
                                    "where c.fCondition = '裤子' and t.fName = '机台B')";
        QVERIFY(c().scalar(owner).toBool());
    } else {
        // startsWith because a refusal may carry more text after the window's message.
        QVERIFY2(script.last().startsWith(message), qPrintable(script.last()));
        QVERIFY(l->isEditing());
        // 取消 asks, then drops the row
        script.answer(Answer::Ok);
        l->cancelRow();
        QCOMPARE(script.last(), QStringLiteral("您确定要取消修改吗?"));
        QCOMPARE(l->rows().recordCount(), before);
    }
}

void TestResourcesWindows::listsLockEachOther() {
    msg::Script script;
    Window<TfrmBaseWorkCenter> w(new TfrmBaseWorkCenter(nullptr, QStringLiteral("baWorkCenter"), 7));
    w->show();
    QVERIFY(w->QBaseInfo.locate(QStringLiteral("fName"), {QStringLiteral("缝纫")}));
    // 缝纫 has 机台A and 机台B; 机台A has two capacities.
    QCOMPARE(w->resources()->rows().recordCount(), 2);
    QVERIFY(w->resources()->rows().locate(QStringLiteral("fName"), {QStringLiteral("机台A")}));
    QCOMPARE(w->capacities()->rows().recordCount(), 2);
    // Tells whether the list's button with that name is enabled.
    auto on = [](SubList* l, const char* b) { return l->button(QString::fromLatin1(b))->isEnabled(); };
    QVERIFY(on(w->resources(), "add") && on(w->resources(), "edit") && on(w->resources(), "delete"));
    QVERIFY(!on(w->resources(), "save") && !on(w->resources(), "cancel"));

    // Editing a resource locks the capacity list, the work-center list and 新增 and 退出 until the
    // edit is saved or discarded.
    w->resources()->editRow();
    QVERIFY(on(w->resources(), "save") && on(w->resources(), "cancel") && !on(w->resources(), "add"));
    QVERIFY(!w->capacities()->isEnabled());
    QVERIFY(!w->list()->isEnabled());
    QVERIFY(!w->acNew->isEnabled() && !w->acExit->isEnabled());
    // Discarding releases everything the edit had locked.
    w->resources()->discard();
    QVERIFY(w->capacities()->isEnabled() && w->list()->isEnabled() && w->acNew->isEnabled());

    // Editing a capacity locks the resource list, the work-center list and 修改 in the same way.
    w->capacities()->editRow();
    QVERIFY(!w->resources()->isEnabled() && !w->list()->isEnabled() && !w->acModify->isEnabled());
    w->capacities()->discard();

    // a work center being edited: neither list beside it
    w->acModifyExecute();
    QVERIFY(!w->resources()->isEnabled() && !w->capacities()->isEnabled());
    // An empty work-center name is refused at save, and the edit stays open.
    w->QBaseInfo.setValue(QStringLiteral("fName"), QString());
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), QStringLiteral("工作中心的名称不能为空，请重新输入！"));
    // Cancelling the work-center edit enables the lists again.
    w->cancelChanges();
    QVERIFY(w->resources()->isEnabled());

    // a resource deleted at once, its capacities with it
    w->resources()->deleteRow();
    // Only 机台B is left in 缝纫, and no capacity remains for 机台A.
    QCOMPARE(id("select count(*) from tTool t join tWorkCenter w on w.fID = t.fWCID where w.fName = '缝纫'"), 1);
    QCOMPARE(id("select count(*) from tCap c join tTool t on t.fID = c.fToolID where t.fName = '机台A'"), 0);
    // The single text is the name message from before, so the deletion showed nothing.
    QCOMPARE(script.texts().size(), 1);
}

// A double click on the condition combo opens the condition window modally; a condition
// added there is offered once it closes.
void TestResourcesWindows::conditionsEditedFromTheCombo() {
    msg::Script script;
    Window<TfrmBaseWorkCenter> w(new TfrmBaseWorkCenter(nullptr, QStringLiteral("baWorkCenter"), 7));
    w->show();
    QString caption;
    // Drives the modal condition window from inside its own loop, then closes it so the emit below
    // returns.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<client::TfrmBaseCapCondition*>(QApplication::activeModalWidget());
        if (!d) return;
        caption = d->windowTitle();
        d->acNewExecute();
        d->QBaseInfo.setValue(QStringLiteral("fName"), QString());
        // The first save with an empty name is refused with a message; the second, named 外套, is
        // saved.
        d->acSaveExecute();  // refused: no name
        d->QBaseInfo.setValue(QStringLiteral("fName"), QStringLiteral("外套"));
        d->acSaveExecute();
        d->close();
    });
    // The signal a double click on the condition cell sends; it returns only after the modal
    // window closes.
    emit w->capacities()->grid()->lookupDoubleClicked(QStringLiteral("fCondition"));
    QCOMPARE(caption, QStringLiteral("工作中心能力条件"));
    // The only message of the test is the one for the empty name.
    QCOMPARE(script.texts(), QStringList{QStringLiteral("编号不能为空，请重新输入！")});
    // The window's condition list was read again after the modal window closed, so 外套 is offered.
    QVERIFY(w->conditions().locate(QStringLiteral("fName"), {QStringLiteral("外套")}));
}

void TestResourcesWindows::pageFunctions() {
    // Each page name is checked with the number and caption it is registered under; two different
    // pages share 资源排程.
    test::checkPageFunction(7, QStringLiteral("baWorkCenter"), QStringLiteral("工作中心维护"));
    test::checkPageFunction(7, QStringLiteral("mpsResPlan"), QStringLiteral("资源排程"));
    test::checkPageFunction(5, QStringLiteral("pcResPlanning"), QStringLiteral("资源排程"));
}

// Both windows as the planner sees them, kept under the build's screenshots.
void TestResourcesWindows::pictures() {
    msg::Script script;
    // The pictures go next to the build's binary directory; mkpath creates the folder if it is
    // missing.
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    Window<TfrmTreeResPlan> plan(openOn(toolNode(QStringLiteral("合缝"), QStringLiteral("机台A"))));
    // 750 at 100 an hour is 7.5 hours, shown as 8, so the picture holds a pending entry.
    QVERIFY(enter(plan.get(), QDate(2027, 3, 2), 750));
    QVERIFY(plan->grab().save(dir + QStringLiteral("/resource-plan.png")));
    Window<TfrmBaseWorkCenter> centers(new TfrmBaseWorkCenter(nullptr, QStringLiteral("baWorkCenter"), 7));
    centers->show();
    QVERIFY(centers->QBaseInfo.locate(QStringLiteral("fName"), {QStringLiteral("缝纫")}));
    QVERIFY(centers->grab().save(dir + QStringLiteral("/work-centers.png")));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// QTEST_MAIN creates the application object and runs each private slot in turn, with init before
// and cleanup after.
QTEST_MAIN(TestResourcesWindows)
#include "tst_resources_windows.moc"
