// The database side of production plans: what a plan's state allows, the produce
// order's planning flag and start, the date rules of the levels, templates, the tree
// rows of the query window, and the BOM parts a process may make.
#include <QTest>

#include <memory>

#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;

namespace {

using test::errorOf;

// An article A made of 2 X and 1 Y; X is made of 3 Z. Produce order 1 makes 10 A.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '服装');
insert into tProduct (fCode, fName, fTypeID, fUnitsName)
  select v, '产品' || v, (select fID from tProductType), '件' from unnest(array['A', 'X', 'Y', 'Z']) v;
insert into tBOM (fParentID, fPartID, fQty)
  select p.fID, c.fID, q from (values ('A', 'X', 2), ('A', 'Y', 1), ('X', 'Z', 3)) v(pc, cc, q)
  join tProduct p on p.fCode = v.pc join tProduct c on c.fCode = v.cc;
insert into tDepartment (fCode, fName) values ('04', '生产部');
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
  select 1, 'SC1', fID, 10, '制单人' from tProduct where fCode = 'A';
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
  select 2, 'SC2', fID, 4, '制单人' from tProduct where fCode = 'A';
update tProduceOrder set fSubmitFlag = 1;
insert into tMPS (fName, fOrderID) values ('计划一', 1);
insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate)
  select m.fID, '裁剪', 1, d.fID, date '2027-03-01', date '2027-03-10' from tMPS m, tDepartment d;
insert into tSection (fMPSID, fName, fSeqNo, fRoleID)
  select m.fID, '包装', 2, d.fID from tMPS m, tDepartment d;
insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fRoleID, fBeginDate, fEndDate)
  select s.fID, '裁片', 1, p.fID, 20, s.fRoleID, date '2027-03-02', date '2027-03-05'
    from tSection s, tProduct p where s.fName = '裁剪' and p.fCode = 'X';
insert into tCell (fProID, fName, fSeqNo, fCost, fRoleID, fBeginDate, fEndDate)
  select fID, '排料', 1, 0.35, fRoleID, fBeginDate, fEndDate from tProcess;
)";

// Order 1's materials decomposed and confirmed: what starting it needs besides a plan.
const char* const kMaterials =
    "insert into tProduceMateriel (fID, fProductID, fQty) select 1, fID, 60 from tProduct where fCode = 'Z';"
    "update tProduceOrder set fMCFlag = '1' where fID = 1";

}  // namespace

// init builds a fresh database and loads kFixture before every slot, and cleanup drops it. Each
// slot therefore starts with one plan for order 1 in state '0', with sections 裁剪 and 包装, one
// process and one cell. The states used are '0' (made), '1' (confirmed) and '2' (started).
class TestMpsSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { db_.reset(); }
    void planRules_data();
    void planRules();
    void planningFlagFollowsTheState();
    void startingTheOrderStartsThePlan();
    void templateGivesTheSameTree();
    void sectionDatesAndTreeRows();
    void partsAProcessMayMake();
    void confirmNeedsTheRight();

private:
    // Valid only between init and cleanup, while db_ holds a database.
    Connection& c() { return db_->connection(); }
    QString treeOf(int order);
    // Reset in cleanup and made again in init, so no slot sees another's rows.
    std::unique_ptr<TestDatabase> db_;
};

void TestMpsSql::init() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(QString::fromUtf8(kFixture));
}

// The plan as the planning window's tree reads it.
QString TestMpsSql::treeOf(int order) {
    // Each vProducePlan row becomes a plan/section/process/cell path, in sequence order. concat_ws
    // skips nulls, so a section without processes yields just "plan/section".
    return c().scalar("select string_agg(concat_ws('/', fMpsName, fSecName, fProName, fCellName), ' | '"
                      " order by fSecSeqNo, fProSeqNo, fCellSeqNo) from vProducePlan where fOrderID = :o",
                      {{"o", order}})
        .toString();
}

// The state column encodes the setup. Its first ';' item is '0' to leave the plan made, or '1' to
// confirm it, and further items run as separate statements first. kMaterials separates its
// statements by ';' without a space, so it splits into steps there. The sql column may hold
// several statements separated by "; " with a space, as the template row does.
void TestMpsSql::planRules_data() {
    QTest::addColumn<QString>("state");  // of the plan of order 1 before the statement
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");  // empty: allowed
    const QString addSection = QStringLiteral(
        "insert into tSection (fMPSID, fName, fSeqNo, fRoleID) select fID, '整烫', 3, (select fID from tDepartment) "
        "from tMPS");
    const QString editProcess = QStringLiteral("update tProcess set fQty = 30");
    const QString deleteCell = QStringLiteral("delete from tCell");
    const QString editHeader = QStringLiteral("update tMPS set fNotes = '改了'");
    const QString materials = QString::fromUtf8(kMaterials);

    QTest::newRow("made: add section") << "0" << addSection << "";
    QTest::newRow("made: edit process") << "0" << editProcess << "";
    QTest::newRow("made: delete cell") << "0" << deleteCell << "";
    QTest::newRow("made: edit header") << "0" << editHeader << "";
    QTest::newRow("made: delete plan") << "0" << "delete from tMPS" << "";
    // An order has at most one plan; order 2 is used for the empty-name case.
    QTest::newRow("made: second plan") << "0" << "insert into tMPS (fName, fOrderID) values ('又一个', 1)"
                                       << "该单已建MPS,不能再新建";
    QTest::newRow("made: no name") << "0" << "insert into tMPS (fName, fOrderID) values ('', 2)"
                                   << "生产计划的名称不能为空。";
    // State '2' is reached only by starting the order, which startingTheOrderStartsThePlan shows.
    QTest::newRow("made: unconfirm to started")
        << "0" << "update tMPS set fState = '2'" << "生产单未启动，生产计划不能置为已启动！";
    QTest::newRow("made: process ends first")
        << "0" << "update tProcess set fEndDate = fBeginDate - 1" << "完工日期不能小于开始日期。";
    // 包装 has no dates, so giving it a begin date alone is refused as an end before the begin.
    QTest::newRow("made: section with a begin only")
        << "0" << "update tSection set fBeginDate = date '2027-03-01' where fName = '包装'"
        << "完工日期不能小于开始日期。";
    // A cell's dates must lie within its process's. Bounds equal to the process's pass.
    QTest::newRow("made: cell a day early")
        << "0" << "update tCell set fBeginDate = fBeginDate - 1" << "该流水的起止日期必须在它所属的工序的起止日期内！";
    QTest::newRow("made: cell as long as its process")
        << "0" << "update tCell c set fBeginDate = p.fBeginDate, fEndDate = p.fEndDate from tProcess p "
                  "where p.fID = c.fProID" << "";
    QTest::newRow("made: process without product")
        << "0" << "update tProcess set fProdID = null" << "工序中的产品不能为空。";
    QTest::newRow("made: section without role")
        << "0" << "update tSection set fRoleID = null" << "工段的角色不能为空。";

    // Once confirmed, the header, sections, processes and cells are all frozen, including a
    // process moved to another section.
    QTest::newRow("confirmed: add section") << "1" << addSection << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: edit process") << "1" << editProcess << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: delete cell") << "1" << deleteCell << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: move a process away")
        << "1" << "update tProcess set fSecID = (select fID from tSection where fName = '包装')"
        << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: edit header") << "1" << editHeader << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: delete plan") << "1" << "delete from tMPS" << "已审核的生产计划不能删除！";
    // Unconfirming alone passes, but not together with any other change.
    QTest::newRow("confirmed: unconfirm") << "1" << "update tMPS set fState = '0'" << "";
    QTest::newRow("confirmed: unconfirm and rename")
        << "1" << "update tMPS set fState = '0', fName = '别名'" << "审核生产计划时不能同时修改它！";
    QTest::newRow("confirmed: template")
        << "1" << "insert into tDefMPS (fID, fName) select fID, '模板' from tMPS; "
                  "select pTempleteSave((select fID from tMPS)); select pTempleteAdd((select fID from tMPS), 1)"
        << "已审核的生产计划不能修改！";
    QTest::newRow("confirmed: void the order")
        << "1" << "update tProduceOrder set fCancelFlag = 1 where fID = 1" << "该单据已被生产计划使用，不能作废！";
    // Unconfirming is blocked once the order has a resource plan (fPCFlag '2') or has started.
    // Starting needs the materials from kMaterials and a confirmed plan.
    QTest::newRow("resource plan made: unconfirm")
        << "1;update tProduceOrder set fPCFlag = '2' where fID = 1" << "update tMPS set fState = '0'"
        << "已制定资源计划，不能弃审";
    QTest::newRow("started: unconfirm")
        << "1;" + materials + ";"
           "update tProduceOrder set fBeginFlag = 1 where fID = 1"
        << "update tMPS set fState = '0'" << "已启动生产，不能弃审";
}

// The setup steps run outside a transaction. The statement under test runs between begin and
// rollback, and errorOf captures the first error its lambda throws. The rollback comes before
// QCOMPARE, which returns early on failure.
void TestMpsSql::planRules() {
    QFETCH(QString, state);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    const QStringList steps = state.split(u';');
    if (steps.first() == QLatin1String("1")) c().exec("update tMPS set fState = '1'");
    for (const QString& step : steps.mid(1)) c().exec(step);
    c().exec("begin");
    QCOMPARE(errorOf([&] {
                 for (const QString& s : sql.split(QStringLiteral("; "))) c().exec(s);
             }),
             error);
    c().exec("rollback");
}

// fPCFlag mirrors the plan's confirmation, '0' or '1'. An order with a plan cannot be unconfirmed.
// Deleting the plan also removes its sections, after which the same update must pass.
void TestMpsSql::planningFlagFollowsTheState() {
    auto flag = [&] { return c().scalar("select fPCFlag from tProduceOrder where fID = 1").toString(); };
    QCOMPARE(flag(), QStringLiteral("0"));
    c().exec("update tMPS set fState = '1'");
    QCOMPARE(flag(), QStringLiteral("1"));
    c().exec("update tMPS set fState = '0'");
    QCOMPARE(flag(), QStringLiteral("0"));
    // an order with a plan stays confirmed and is kept
    QCOMPARE(errorOf([&] { c().exec("update tProduceOrder set fSubmitFlag = 0 where fID = 1"); }),
             QStringLiteral("该单据已被生产计划使用，不能弃审！"));
    c().exec("delete from tMPS");
    QCOMPARE(c().scalar("select count(*) from tSection").toInt(), 0);
    c().exec("update tProduceOrder set fSubmitFlag = 0 where fID = 1");
}

// Even with materials ready, the order cannot start while its plan is only made. Starting it then
// moves the plan to state '2'.
void TestMpsSql::startingTheOrderStartsThePlan() {
    db_->run(QString::fromUtf8(kMaterials));
    QCOMPARE(errorOf([&] { c().exec("update tProduceOrder set fBeginFlag = 1 where fID = 1"); }),
             QStringLiteral("还未已制定生产计划，不能启动生产！"));
    c().exec("update tMPS set fState = '1'");
    c().exec("update tProduceOrder set fBeginFlag = 1, fBeginDate = current_date where fID = 1");
    QCOMPARE(c().scalar("select fState from tMPS").toString(), QStringLiteral("2"));
}

// pTempleteSave copies plan mps into the template sharing its id; a second call replaces the copy.
// pTempleteAdd(template, order) builds that tree into the order's plan. Quantities scale with the
// order: 20 X for 10 A is 2 per A, so 4 A gives 8.00. The process still lasts 3 days and begins
// one day after today, and the cell keeps its cost 0.35 and its 3-day span.
void TestMpsSql::templateGivesTheSameTree() {
    const int mps = c().scalar("select fID from tMPS").toInt();
    c().exec("insert into tDefMPS (fID, fName, fNotes) values (:m, '衬衫模板', '两段')", {{"m", mps}});
    c().exec("select pTempleteSave(:m)", {{"m", mps}});
    c().exec("select pTempleteSave(:m)", {{"m", mps}});  // again: replaces, not adds
    c().exec("insert into tMPS (fName, fOrderID) values ('计划二', 2)");
    c().exec("select pTempleteAdd(:m, 2)", {{"m", mps}});
    QCOMPARE(treeOf(2), treeOf(1).replace(QStringLiteral("计划一"), QStringLiteral("计划二")));
    // quantities follow the order (20 X for 10 A: 8 for 4), dates keep their lengths from today
    QCOMPARE(c().scalar("select concat_ws('/', p.fQty, p.fEndDate - p.fBeginDate, p.fBeginDate - current_date, "
                        "c.fCost, c.fEndDate - c.fBeginDate) from tProcess p join tCell c on c.fProID = p.fID "
                        "join vProcess v on v.fID = p.fID where v.fOrderID = 2")
                 .toString(),
             QStringLiteral("8.00/3/1/0.35/3"));
    // applied twice: the sections come after those the plan has
    c().exec("select pTempleteAdd(:m, 2)", {{"m", mps}});
    // A second application appends sections 3 and 4 after the existing 1 and 2.
    QCOMPARE(c().scalar("select string_agg(fSeqNo::text, ',' order by fSeqNo) from tSection s "
                        "join tMPS m on m.fID = s.fMPSID where m.fOrderID = 2")
                 .toString(),
             QStringLiteral("1,2,3,4"));
    // An unknown template id is refused with that id in the message.
    QCOMPARE(errorOf([&] { c().exec("select pTempleteAdd(:m, 1)", {{"m", 12345}}); }),
             QStringLiteral("生产计划模板 12345 不存在！"));
}

// ProcCall binds pGetBEDate's return value, input and output parameters by name. The section 裁剪 is
// stored as 1 to 10 March, but the call returns its one process's span, 2 to 5 March.
void TestMpsSql::sectionDatesAndTreeRows() {
    const int section = c().scalar("select fID from tSection where fName = '裁剪'").toInt();
    ProcCall p(c(), QStringLiteral("pGetBEDate"));
    p.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@SectionID", QMetaType::Int, ProcCall::In, section)
        .param("@BeginDate", QMetaType::QDate, ProcCall::Out)
        .param("@EndDate", QMetaType::QDate, ProcCall::Out);
    p.exec();
    QCOMPARE(p.value("@BeginDate").toDate(), QDate(2027, 3, 2));
    QCOMPARE(p.value("@EndDate").toDate(), QDate(2027, 3, 5));
    // a section without processes is a path of its own
    QCOMPARE(treeOf(1), QStringLiteral("计划一/裁剪/裁片/排料 | 计划一/包装"));
    // The first letter of each row's key gives its level: S for section, P for process, C for
    // cell. Sections have a null parent key, which concat turns into an empty field, as in
    // "S::裁剪".
    const QString tree = QStringLiteral("(select * from pGetdxtvMps((select fID from tMPS)))");
    QCOMPARE(c().scalar("select string_agg(concat(left(sID, 1), ':', left(sParentID, 1), ':', fName), ' ' "
                        "order by left(sID, 1), fSeqNo) from " + tree + " t")
                 .toString(),
             QStringLiteral("C:P:排料 P:S:裁片 S::裁剪 S::包装"));
    // every parent key is a row's key
    QCOMPARE(c().scalar("select count(*) from " + tree + " t where sParentID is not null and sParentID not in "
                        "(select sID from " + tree + " u)")
                 .toInt(),
             0);
}

// pBOMPartList flattens A's BOM into quantities per A: X 2, Y 1, Z 2×3 = 6. With false it lists
// only leaf parts. With true it also lists A itself (as 1) and the assembly X. Sorting on x.fID <>
// A puts A first, and trim_scale drops trailing zeros.
void TestMpsSql::partsAProcessMayMake() {
    auto list = [&](bool assemblies) {
        return c().scalar("select string_agg(p.fCode || '=' || trim_scale(x.fQty), ' ' order by x.fID <> "
                          "(select fID from tProduct where fCode = 'A'), p.fCode) "
                          "from pBOMPartList((select fID from tProduct where fCode = 'A'), :w::boolean) x "
                          "join tProduct p on p.fID = x.fID",
                          {{"w", assemblies}})
            .toString();
    };
    QCOMPARE(list(false), QStringLiteral("Y=1 Z=6"));  // what issues and costs total
    QCOMPARE(list(true), QStringLiteral("A=1 X=2 Y=1 Z=6"));
}

// JH's group has run and confirm on function 704; CK belongs to no group. CK is tried first, so
// its refusal happens while the plan is still made. Then JH confirms it.
void TestMpsSql::confirmNeedsTheRight() {
    db_->run("insert into tUser (fCode, fName, fPWD, fFlag) values ('JH', '计划员', fn_pwhash('jh'), 0), "
             "('CK', '仓管', fn_pwhash('ck'), 0);"
             "insert into tGroup (fCode, fName) values ('P', '计划组');"
             "insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g "
             "where u.fCode = 'JH';"
             "insert into tGroupRight (fGroupID, fFunctionID, fRun, fConfirm) select fID, 704, 1, 1 from tGroup;");
    for (const char* user : {"CK", "JH"}) {
        // A separate session per user, so each login applies only to that connection. The password
        // is the user's code in lower case.
        Connection client;
        client.setParams(test::clientParams());
        client.setDatabase(db_->name());
        client.open();
        QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = :c), :p)",
                              {{"c", QString::fromLatin1(user)}, {"p", QString::fromLatin1(user).toLower()}})
                    .toBool());
        const QString error = errorOf([&] { client.exec("update tMPS set fState = '1'"); });
        QCOMPARE(error, QLatin1String(user) == QLatin1String("CK") ? QStringLiteral("您没有审核生产计划的权限！")
                                                                   : QString());
    }
    QCOMPARE(c().scalar("select fState from tMPS").toString(), QStringLiteral("1"));
}

QTEST_MAIN(TestMpsSql)
#include "tst_mps_sql.moc"
