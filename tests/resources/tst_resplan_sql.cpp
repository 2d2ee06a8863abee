// The database side of resources and their scheduling: what the resource calendar
// refuses, capacities and required values, the scheduling tree, the capacity figures of
// a period, and the rights the client login is held to.
#include <QTest>

#include <memory>

#include "database/connection.h"
#include "tests/resources/resfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;

namespace {

// An allocation of `hours` and `qty` on `day` of a process to a resource, by names.
QString allocate(const QString& day, const QString& process, const QString& tool, int hours, int qty) {
    // The multi-argument arg() fills %1 to %3, then each single arg() takes the lowest marker
    // left, %4 and then %5. So allocate("2027-03-01", "合缝", "机台A", 8, 800) selects date
    // '2027-03-01', the two IDs, 8 and 800. The row comes from an insert … select that joins
    // tProcess and tTool by name, so a name that matches nothing inserts zero rows without any
    // error.
    return QStringLiteral("insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) "
                          "select date '%1', p.fID, t.fID, %4, %5 from tProcess p, tTool t "
                          "where p.fName = '%2' and t.fName = '%3'")
        .arg(day, process, tool)
        .arg(hours)
        .arg(qty);
}

}  // namespace

// Qt Test calls init() before and cleanup() after every test function, and once per data row for
// the data-driven ones. Each row below therefore starts on a database freshly loaded with
// kResourceFixture.
class TestResPlanSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { db_.reset(); }
    void refusals_data();
    void refusals();
    void treeOfAPlan();
    void capacityOfAPeriod();
    void clientLoginHeldToRights_data();
    void clientLoginHeldToRights();

private:
    // This is valid only while db_ holds a database: between init() and cleanup(), and not after
    // clientLoginHeldToRights() resets it.
    Connection& c() { return db_->connection(); }
    std::unique_ptr<test::TestDatabase> db_;
};

void TestResPlanSql::init() {
    db_ = std::make_unique<test::TestDatabase>();
    // Every row and test below names processes, tools, work centers and capacity conditions that
    // this fixture creates, and reads the single plan through scalar subqueries on tMPS.
    db_->run(QString::fromUtf8(kResourceFixture));
}

// Each row runs `before` on the owner's connection when it is not empty, then runs `sql`. An error
// of "?" accepts any refusal, as refusals() shows.
void TestResPlanSql::refusals_data() {
    QTest::addColumn<QString>("before");  // run first, as the owner
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");  // empty: allowed
    // %1 receives the hours of the refused row itself: overDay.arg(25) for the 25-hour allocation.
    const QString overDay = QStringLiteral("根据选择的产能类型，生产当前数量需要%1小时,这样已经超过了当天的最大工作时时");
    const QString overTool = QStringLiteral("根据选择的产能类型，生产当前数量需要%1小时,这样已经超过了当前资源的最大工时");
    // %1 takes six numbers in the column order fMaxCap, fCap, fMinCap, fMaxTime, fTime, fMinTime,
    // always for condition 裤子 on 机台B. For example, "10, 0, 0, 8, 8, 0" gives a maximum of 10 and a
    // standard capacity of 0.
    const QString cap = QStringLiteral(
        "insert into tCap (fToolID, fCondition, fMaxCap, fCap, fMinCap, fMaxTime, fTime, fMinTime) "
        "select fID, '裤子', %1 from tTool where fName = '机台B'");

    QTest::newRow("standard day") << "" << allocate("2027-03-01", "合缝", "机台A", 8, 800) << "";
    // 24 hours pass and 25 do not, so on this weekday the limit is 24 hours, not the 8 standard
    // ones.
    QTest::newRow("overtime to the calendar's maximum") << "" << allocate("2027-03-01", "合缝", "机台A", 24, 2400) << "";
    QTest::newRow("beyond the calendar's maximum")
        << "" << allocate("2027-03-01", "合缝", "机台A", 25, 2500) << overDay.arg(25);
    // 机台B refuses 11 hours with the resource message rather than the day's, which fits its own
    // maximum of 10 hours.
    QTest::newRow("beyond the resource's maximum")
        << "" << allocate("2027-03-01", "合缝", "机台B", 11, 440) << overTool.arg(11);
    QTest::newRow("saturday overtime") << "" << allocate("2027-03-06", "合缝", "机台A", 10, 1000) << "";
    // Even one hour is refused on this Sunday, and the refusal uses the day message.
    QTest::newRow("sunday") << "" << allocate("2027-03-07", "合缝", "机台A", 1, 100) << overDay.arg(1);
    // The day total counts every process on the same tool: 20 + 5 = 25 is over 24, yet the message
    // names only the 5 hours being added. The next row shows that 20 + 4 = 24 passes.
    QTest::newRow("day at 20 of 24, another process")
        << allocate("2027-03-02", "合缝", "机台A", 20, 2000) << allocate("2027-03-02", "锁眼", "机台A", 5, 500)
        << overDay.arg(5);
    QTest::newRow("day at 20 of 24, 4 more") << allocate("2027-03-02", "合缝", "机台A", 20, 2000)
                                             << allocate("2027-03-02", "锁眼", "机台A", 4, 400) << "";
    // An update is held to the same limit: 20 + 6 = 26, and the message again reports the 6 added,
    // not the new total.
    QTest::newRow("adding to an allocation beyond the day")
        << allocate("2027-03-02", "合缝", "机台A", 20, 2000)
        << "update tResCalendar set fPTime = fPTime + 6, fPQty = fPQty + 600" << overDay.arg(6);
    // 机台B's 10 hours sit beside 机台A's 20 on the same day and pass, so the sum is kept per tool.
    // The 10 hours are also exactly 机台B's own maximum.
    QTest::newRow("other resources' hours do not count")
        << allocate("2027-03-02", "合缝", "机台A", 20, 2000) << allocate("2027-03-02", "锁眼", "机台B", 10, 400) << "";
    QTest::newRow("outside the calendar")
        << "" << allocate("2027-04-01", "合缝", "机台A", 1, 100) << "2027-04-01 不在工厂日历中，不能安排资源！";
    // 裁刀 belongs to the 裁床 work center, as treeOfAPlan shows, while 合缝 is planned on 缝纫.
    QTest::newRow("resource of another work center")
        << "" << allocate("2027-03-01", "合缝", "裁刀", 1, 100) << "资源“裁刀”不属于工序“合缝”的工作中心，不能安排！";
    // Only that some refusal comes is checked, not its text.
    QTest::newRow("second allocation of the same day")
        << allocate("2027-03-01", "合缝", "机台A", 2, 200) << allocate("2027-03-01", "合缝", "机台A", 2, 200) << "?";
    QTest::newRow("plan not confirmed")
        << "update tMPS set fState = '0'" << allocate("2027-03-01", "合缝", "机台A", 1, 100)
        << "生产计划未审核，不能安排资源！";
    // This is the reverse order of the row above: once a plan has allocations, setting its state
    // back to '0' is refused.
    QTest::newRow("unconfirming a scheduled plan")
        << allocate("2027-03-01", "合缝", "机台A", 1, 100) << "update tMPS set fState = '0'" << "已制定资源计划，不能弃审";
    QTest::newRow("deleting a scheduled resource")
        << allocate("2027-03-01", "合缝", "机台A", 1, 100) << "delete from tTool where fName = '机台A'"
        << "资源“机台A”已被资源排程使用，不能删除！";
    QTest::newRow("deleting a scheduled work center")
        << allocate("2027-03-01", "合缝", "机台A", 1, 100) << "delete from tWorkCenter where fName = '缝纫'"
        << "工作中心“缝纫”已被工序计划使用，不能删除！";
    // 机台B has rows in tCap but no allocation, and those capacity rows do not block the delete.
    QTest::newRow("deleting a free resource with its capacities") << "" << "delete from tTool where fName = '机台B'" << "";

    QTest::newRow("capacity of zero") << "" << cap.arg("10, 0, 0, 8, 8, 0") << "资源的标准能力必须大于0，请重新输入！";
    QTest::newRow("no standard capacity") << "" << cap.arg("10, null, 0, 8, 8, 0") << "资源的标准能力不能为空，请重新输入！";
    QTest::newRow("no standard hours") << "" << cap.arg("10, 5, 0, 8, null, 0") << "资源的标准工时不能为空，请重新输入！";
    // A standard capacity above the maximum passes on its own when the minimum is not above the
    // standard (here 120 = 120). The next row, with a minimum of 121, is refused.
    QTest::newRow("standard 120 over maximum 100") << "" << cap.arg("100, 120, 120, 8, 8, 0") << "";
    QTest::newRow("standard over maximum and minimum over standard")
        << "" << cap.arg("100, 120, 121, 8, 8, 0") << "资源能力定义错误，请重新输入！";
    // The same pattern holds for hours: maximum 8, standard 9, minimum 10.
    QTest::newRow("hours over maximum and minimum over hours")
        << "" << cap.arg("100, 50, 0, 8, 9, 10") << "资源工时定义错误，请重新输入！";
    // replace() swaps the condition to 衬衫, which 机台B already has a capacity for, so the same tool
    // and condition would appear twice.
    QTest::newRow("condition twice") << "" << cap.arg("100, 50, 0, 8, 8, 0").replace("'裤子'", "'衬衫'")
                                     << "该资源已有能力条件“衬衫”，请重新输入！";
    QTest::newRow("condition that does not exist") << "" << cap.arg("100, 50, 0, 8, 8, 0").replace("'裤子'", "'外套'")
                                                   << "?";
    // A name made of a single space counts as no name.
    QTest::newRow("resource without name")
        << "" << "insert into tTool (fWCID, fName) select fID, ' ' from tWorkCenter where fName = '缝纫'"
        << "资源的名称不能为空，请重新输入！";
    QTest::newRow("resource of no units")
        << "" << "insert into tTool (fWCID, fName, fNum) select fID, 'X', 0 from tWorkCenter where fName = '缝纫'"
        << "?";
    QTest::newRow("work center without name") << "" << "insert into tWorkCenter (fName) values ('')"
                                              << "工作中心的名称不能为空，请重新输入！";
    QTest::newRow("condition without name") << "" << "insert into tCapCondition (fName) values ('')"
                                            << "编号不能为空，请重新输入！";
    QTest::newRow("condition in use") << "" << "delete from tCapCondition where fName = '裤子'"
                                      << "能力条件“裤子”已被资源能力使用，不能删除！";
    // After the rename the refusal names 长裤, so the capacity rows still count as using the renamed
    // condition.
    QTest::newRow("renaming a condition carries over")
        << "update tCapCondition set fName = '长裤' where fName = '裤子'"
        << "delete from tCapCondition where fName = '长裤'" << "能力条件“长裤”已被资源能力使用，不能删除！";
}

void TestResPlanSql::refusals() {
    QFETCH(QString, before);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    // `before` runs outside errorOf, so only the refusal of `sql` is compared.
    if (!before.isEmpty())
        c().exec(before);
    // errorOf runs the lambda and yields the error text, which is empty when the statement went
    // through. That empty value is what the allowed rows expect.
    const QString r = test::errorOf([&] { c().exec(sql); });
    // The "?" rows only require some refusal. Every other row, including the allowed ones with an
    // empty error, must match exactly.
    if (error == QLatin1String("?"))
        QVERIFY2(!r.isEmpty(), "refused");
    else
        QCOMPARE(r, error);
}

// Sections, their processes with the work center, and each process's resources.
void TestResPlanSql::treeOfAPlan() {
    // concat_ws skips nulls, so the section row, which has no parent letter and no work center,
    // comes out with four fields. string_agg has no order by, so the expected text also fixes the
    // order in which pGetdxtvMpsWC returns its rows.
    const QString rows =
        c().scalar("select string_agg(concat_ws('/', left(sID, 1), left(sParentID, 1), fName, fSeqNo, fBegindate, "
                   "(select fName from tWorkCenter w where w.fID = x.fWCID)), ' | ') "
                   "from pGetdxtvMpsWC((select fID from tMPS)) x")
            .toString();
    // 机台A and 机台B appear twice, once under each of the two 缝纫 processes 合缝 and 锁眼, and 裁刀 appears
    // once under 裁片. This fits listing a work center's tools under each process planned on it.
    QCOMPARE(rows, QStringLiteral("S/缝制/1/2027-03-01 | P/S/合缝/1/2027-03-01/缝纫 | P/S/裁片/2/2027-03-01/裁床 | "
                                  "P/S/锁眼/3/2027-03-01/缝纫 | T/P/机台A/2/2027-03-01/缝纫 | "
                                  "T/P/机台B/1/2027-03-01/缝纫 | T/P/裁刀/1/2027-03-01/裁床 | "
                                  "T/P/机台A/2/2027-03-01/缝纫 | T/P/机台B/1/2027-03-01/缝纫"));
    // every resource row hangs under a process row of the result
    QCOMPARE(c().scalar("select count(*) from pGetdxtvMpsWC((select fID from tMPS)) r "
                        "where left(r.sID, 1) = 'T' and r.sParentID <> 'P' || r.fParentID")
                 .toInt(),
             0);
}

// A week from Monday: five days of 8 standard hours, Saturday 24 maximum hours only,
// Sunday nothing; 机台A's maximum hours (30) do not cap a day, 机台B's (10) do.
void TestResPlanSql::capacityOfAPeriod() {
    // This subquery is spliced into each call so that the functions receive the ID of 缝纫.
    const QString wc = "(select fID from tWorkCenter where fName = '缝纫')";
    // The 衬衫 figures are the sums of the per-tool figures checked next: 4000 + 1600 = 5600 and
    // 17280 + 2400 = 19680.
    QCOMPARE(c().scalar("select string_agg(concat_ws('/', fCondition, fCap, fMaxCap), ' | ') "
                        "from pGetWCCap(" + wc + ", '2027-03-01', '2027-03-07')")
                 .toString(),
             QStringLiteral("衬衫/5600.00/19680.00 | 裤子/1600.00/7200.00"));
    // concat_ws prints the boolean comparison as t. fCap fits the unit figure per 8-hour day times
    // the standard hours: 800 × 40 / 8 = 4000 and 320 × 40 / 8 = 1600. 机台B's maximum fits its
    // 10-hour cap: 10 hours on six days is 60 hours, and 60 × 40 = 2400.
    QCOMPARE(c().scalar("select string_agg(concat_ws('/', t.fName, x.fCondition, x.fConditionID = k.fID, x.fUnitCap, "
                        "x.fTime, x.fCap, x.fMaxCap), ' | ' order by t.fName) "
                        "from pGetToolCap(" + wc + ", '衬衫', '2027-03-01', '2027-03-07') x "
                        "join tTool t on t.fID = x.fToolID join tCapCondition k on k.fName = '衬衫'")
                 .toString(),
             QStringLiteral("机台A/衬衫/t/800.00/40.00/4000.00/17280.00 | 机台B/衬衫/t/320.00/40.00/1600.00/2400.00"));
    // a period outside the calendar still lists the conditions, at nothing
    QCOMPARE(c().scalar("select string_agg(concat_ws('/', fCondition, fCap, fMaxCap), ' | ') "
                        "from pGetWCCap(" + wc + ", '2028-01-01', '2028-01-31')")
                 .toString(),
             QStringLiteral("衬衫/0.00/0.00 | 裤子/0.00/0.00"));
}

// Each row gives a clerk `rights` on the function `action`, runs `sql` over the client login and
// expects `refusal` exactly; an empty refusal means the statement is allowed. `rights` is a comma
// list of right columns, or "all".
void TestResPlanSql::clientLoginHeldToRights_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    // The plan falls on 2027-03-01, a different day from the allocation every row starts with, so
    // that day's total stays at 8.
    const QString plan = allocate("2027-03-01", "合缝", "机台A", 8, 800);
    const QString tool = "insert into tTool (fWCID, fName, fNum) select fID, '机台C', 1 from tWorkCenter where fName = '缝纫'";
    QTest::newRow("plan with the edit right") << "mpsResPlan" << "fEdit" << plan << "";
    QTest::newRow("plan through the business-flow page") << "pcResPlanning" << "fEdit" << plan << "";
    QTest::newRow("plan without the edit right") << "mpsResPlan" << "fInsert,fDelete" << plan
                                                 << "您没有修改资源计划的权限！";
    // The calendar refusal from refusals() reaches the client login with the same text: Sunday, 1
    // hour.
    QTest::newRow("over the day through the client too")
        << "mpsResPlan" << "fEdit" << allocate("2027-03-07", "合缝", "机台A", 1, 100)
        << "根据选择的产能类型，生产当前数量需要1小时,这样已经超过了当天的最大工作时时";
    // fEdit alone does not let the clerk delete allocations.
    QTest::newRow("delete without the delete right") << "mpsResPlan" << "fEdit" << "delete from tResCalendar"
                                                     << "您没有删除资源计划的权限！";
    QTest::newRow("delete with the delete right") << "mpsResPlan" << "fDelete" << "delete from tResCalendar" << "";
    QTest::newRow("resource with the right") << "baWorkCenter" << "fInsert" << tool << "";
    // Holding "all" on mpsResPlan gives nothing on resources. The right has to be on baWorkCenter,
    // as the row above shows.
    QTest::newRow("resource without the right") << "mpsResPlan" << "all" << tool << "您没有增加资源的权限！";
    // fInsert and fDelete on baWorkCenter do not cover an update of capacities. Likewise, the next
    // row lacks fDelete and so cannot delete a condition.
    QTest::newRow("capacity without the right")
        << "baWorkCenter" << "fInsert,fDelete" << "update tCap set fCap = 1" << "您没有修改资源能力的权限！";
    QTest::newRow("condition without the right")
        << "baWorkCenter" << "fInsert,fEdit" << "delete from tCapCondition where fName = '裤子'" << "您没有删除能力条件的权限！";
    QTest::newRow("work center without the right")
        << "mpsResPlan" << "all" << "update tWorkCenter set fName = '车缝'" << "您没有修改工作中心的权限！";
}

// Over the login handed to clients, bound to a clerk holding `rights` on one function.
void TestResPlanSql::clientLoginHeldToRights() {
    QFETCH(QString, action);
    QFETCH(QString, rights);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    // The database made by init() is released, because the client session builds and uses its own.
    db_.reset();
    test::ClientSession cs;
    cs.db().run(QString::fromUtf8(kResourceFixture));
    // This allocation leaves a row in tResCalendar for the delete rows to act on, on a day the
    // planned rows do not touch.
    cs.db().run(allocate("2027-03-02", "合缝", "机台A", 8, 800));
    const int module = action == QLatin1String("pcResPlanning") ? 5 : 7;
    // The clerk account gets `rights` on that one function only.
    cs.loginAsClerk({{module, action}}, rights);
    Connection client;
    // The statement runs over the client login, not over the owner's connection.
    client.setParams(test::clientParams());
    client.setDatabase(cs.db().name());
    client.open();
    // fn_login binds the session to the clerk, whose password is empty here. The test stops if the
    // binding fails.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // The exact refusal text is compared, and an empty string requires success.
    QCOMPARE(test::errorOf([&] { client.exec(sql); }), refusal);
}

QTEST_MAIN(TestResPlanSql)
#include "tst_resplan_sql.moc"
