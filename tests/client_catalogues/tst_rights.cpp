/*
 * Qt Test suite for the group-rights window and the user and group windows. Each test gets a fresh
 * ClientSession seeded with kRightsRows: two groups, one ordinary user in the first group, and two
 * rights rows for that group. The grid's state is read through marks, which reduces a row to one
 * character per right column, and the stored state through groupRights, which counts a group's
 * tGroupRight rows under an extra SQL condition. Grid edits stay pending in the window until save,
 * so many tests compare the grid and the database separately. msg::Script captures message boxes
 * and supplies queued answers.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

#include "client/shell/rights/tfrmbaseuser.h"
#include "client/shell/rights/tfrmgroupright.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using msg::Answer;

namespace {

// Passwords are hashed with fn_pwhash inside the database. The rights rows use function ids 106
// and 401; later tests expect these as the units row of module 1 and the stock-list row of module
// 4.
const char* kRightsRows = R"(
insert into tGroup (fCode, fName) values ('G1', '销售组'), ('G2', '仓库组');
insert into tUser (fCode, fName, fPWD, fFlag) values ('XS01', '王丽', fn_pwhash('1234'), 0);
insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g
 where u.fCode = 'XS01' and g.fCode = 'G1';
-- G1 may add units (module 1) and runs the stock list (module 4)
insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert) select fID, 106, 1, 1 from tGroup where fCode = 'G1';
insert into tGroupRight (fGroupID, fFunctionID, fRun) select fID, 401, 1 from tGroup where fCode = 'G1';
)";

// The grid row of a function by its caption.
int rowOf(QTableWidget* grid, const QString& caption) {
    // Compares the caption in column 0 exactly and returns -1 if no row matches.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == caption) return r;
    return -1;
}

// Column 0 is the caption and is skipped. Each later column adds the first character of its text,
// or a space when the cell is empty because that right does not apply to the function. With nine
// right columns, "++---    " means run and insert granted, edit, delete and print refused, and the
// last four not applicable.
QString marks(QTableWidget* grid, int row) {
    QString s;
    for (int c = 1; c < grid->columnCount(); ++c) s += grid->item(row, c)->text().isEmpty() ? u' ' : grid->item(row, c)->text()[0];
    return s;
}

// Scrolling first makes the cell visible, so visualRect gives a point inside the viewport.
void doubleClick(QTableWidget* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // as a mouse gives it: a click, then the second press arrives as a double click
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// Covers the group-rights grid first, then the user and group code windows. Each test gets its own
// session from init.
class TestRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void gridShowsWhatAppliesAndWhatIsGranted();
    void doubleClicksGrantAndRevoke();
    void selectAllClearAndSave();
    void changesLockTheListsUntilSavedOrCancelled();
    void failedSaveKeepsTheChanges();
    void withoutEditRightNothingChanges();
    void closeQuestion();

    void newUserPasswordIsStoredHashed();
    void administratorIsKeptAsItIs();
    void loggedInUserIsNotDeleted();
    void membershipsAreSavedWithTheUser();
    void userAndGroupCodes();
    void screenshot();

private:
    // group is bound as :g, while where is pasted into the SQL as written. The default "true"
    // counts all of the group's rows.
    int groupRights(const QString& group, const QString& where = QStringLiteral("true"));
    std::unique_ptr<test::ClientSession> cs_;
};

void TestRights::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->db().run(kRightsRows);
}

void TestRights::cleanup() {
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    cs_.reset();
}

int TestRights::groupRights(const QString& group, const QString& where) {
    return cs_->account()
        .scalar("select count(*) from tGroupRight r join tGroup g on g.fID = r.fGroupID where g.fCode = :g and " + where,
                {{"g", group}})
        .toInt();
}

// ----------------------------------------------------------------------------------------

void TestRights::gridShowsWhatAppliesAndWhatIsGranted() {
    // The window opens on G1 and module 1, whose grid has 26 function rows. The headers list the
    // caption and then the nine rights.
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    QCOMPARE(w.QGroup.text("fCode"), QString("G1"));
    QCOMPARE(w.QModule.value("fID").toInt(), 1);
    QCOMPARE(w.rightsGrid->rowCount(), 26);
    QStringList heads;
    for (int c = 0; c < w.rightsGrid->columnCount(); ++c) heads << w.rightsGrid->horizontalHeaderItem(c)->text();
    QCOMPARE(heads.join(','), QString("功能,运行权,新增,编辑,删除,打印,审核,作废,完成,开始"));
    // units: G1 runs and adds; the company record: only run and edit apply
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "计量单位")), QString("++---    "));
    // Only the run and edit columns apply to this row, and G1 holds neither.
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "企业资料")), QString("- -      "));
    // another group: no marks
    w.acNext->trigger();
    QCOMPARE(w.QGroup.text("fCode"), QString("G2"));
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "计量单位")), QString("-----    "));
    // another module
    w.acFirst->trigger();
    // Module row 3 is the one that holds the stock list granted to G1 by function 401.
    w.QModule.moveTo(3);
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "总库存清单")), QString("+   -    "));
}

void TestRights::doubleClicksGrantAndRevoke() {
    msg::Script script;
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    w.acNext->trigger();  // G2, no rights yet
    w.QModule.moveTo(1);  // sales
    const int order = rowOf(w.rightsGrid, "销售订单");
    QVERIFY(order >= 0);

    // 审核 implies the run right
    doubleClick(w.rightsGrid, order, 6);
    QCOMPARE(marks(w.rightsGrid, order), QString("+----+-- "));
    QVERIFY(w.isChanged());
    QCOMPARE(groupRights("G2"), 0);  // held back
    QVERIFY(w.save());
    // Saved as a single row for function 204, carrying run and confirm but not insert.
    QCOMPARE(groupRights("G2", "fRun = 1 and fConfirm = 1 and fInsert = 0 and fFunctionID = 204"), 1);
    QCOMPARE(groupRights("G2"), 1);
    QVERIFY(!w.isChanged());

    // revoking the run right revokes all; saved, the row goes
    doubleClick(w.rightsGrid, order, 2);
    QCOMPARE(marks(w.rightsGrid, order), QString("++---+-- "));
    doubleClick(w.rightsGrid, order, 1);
    QCOMPARE(marks(w.rightsGrid, order), QString("-------- "));
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(groupRights("G2"), 0);

    // a right that does not apply: nothing happens
    doubleClick(w.rightsGrid, order, 9);
    QCOMPARE(w.rightsGrid->item(order, 9)->text(), QString());
    QVERIFY(!w.isChanged());
    // nor on the caption
    doubleClick(w.rightsGrid, order, 0);
    QVERIFY(!w.isChanged());
    QVERIFY(script.shown().isEmpty());
}

// Select-all grants every applicable right of each shown row: 23 rows for sales. The order row
// gets all eight, and the finish right is stored while start, which does not apply, stays 0.
void TestRights::selectAllClearAndSave() {
    msg::Script script;
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    w.acNext->trigger();  // G2
    w.QModule.moveTo(1);  // sales: 23 functions
    test::clickAction(w.ToolBar, w.acSelectAll);
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "销售订单")), QString("++++++++ "));
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "客户维护")), QString("+++++    "));
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(groupRights("G2"), 23);
    QCOMPARE(groupRights("G2", "fFunctionID = 204 and fFinish = 1 and fStart = 0"), 1);

    // 清除 takes the group's rights in every module, not only the shown one
    w.acFirst->trigger();  // G1: units (module 1) and the stock list (module 4)
    // After this clear, the G1 row counts from module 4 are gone from the database as well once
    // saved, while G2's 23 remain.
    test::clickAction(w.ToolBar, w.acClear);
    QCOMPARE(marks(w.rightsGrid, rowOf(w.rightsGrid, "销售订单")), QString("-------- "));
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(groupRights("G1"), 0);
    QCOMPARE(groupRights("G2"), 23);
}

// A pending change disables navigation and both lists until it is saved or cancelled. Cancelling
// asks first, and only an Ok answer restores the stored marks.
void TestRights::changesLockTheListsUntilSavedOrCancelled() {
    msg::Script script;
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    // On the first group, Prior is disabled and Next is enabled; with nothing changed, Save and
    // Cancel are disabled.
    QVERIFY(!w.acSave->isEnabled() && !w.acCancel->isEnabled());
    QVERIFY(w.acNext->isEnabled() && !w.acPrior->isEnabled());
    const int units = rowOf(w.rightsGrid, "计量单位");
    doubleClick(w.rightsGrid, units, 3);  // 编辑
    QVERIFY(w.acSave->isEnabled() && w.acCancel->isEnabled());
    QVERIFY(!w.acNext->isEnabled() && !w.acLast->isEnabled());
    QVERIFY(!w.groupGrid->isEnabled() && !w.moduleGrid->isEnabled());

    // A Cancel answer to the question keeps the pending change.
    script.answer(Answer::Cancel);
    test::clickAction(w.ToolBar, w.acCancel);
    QCOMPARE(script.texts(), QStringList{"您确定要取消修改吗?"});
    QVERIFY(w.isChanged());
    script.answer(Answer::Ok);
    test::clickAction(w.ToolBar, w.acCancel);
    QVERIFY(!w.isChanged());
    QCOMPARE(marks(w.rightsGrid, units), QString("++---    "));
    QVERIFY(w.groupGrid->isEnabled() && w.acNext->isEnabled());
    QCOMPARE(groupRights("G1", "fEdit = 1"), 0);
}

void TestRights::failedSaveKeepsTheChanges() {
    msg::Script script;
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    w.acNext->trigger();  // G2
    doubleClick(w.rightsGrid, rowOf(w.rightsGrid, "计量单位"), 2);
    // meanwhile another clerk deletes the group
    cs_->db().run("delete from tGroup where fCode = 'G2'");
    // A failed save must leave no transaction open and must keep the one pending change, so the
    // user can retry.
    QVERIFY(!w.save());
    QVERIFY(!cs_->account().inTransaction());
    QVERIFY2(script.last().startsWith("存盘失败！"), qPrintable(script.last()));
    QVERIFY(w.isChanged());
    QCOMPARE(w.QRight.pendingCount(), 1);
}

void TestRights::withoutEditRightNothingChanges() {
    msg::Script script;
    // The clerk reaches the page but, as canEdit shows, may not change rights.
    cs_->loginAsClerk({{1, "saGroupPurview"}}, "");
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    QVERIFY(!w.canEdit());
    QVERIFY(!w.acSelectAll->isEnabled() && !w.acClear->isEnabled());
    const int units = rowOf(w.rightsGrid, "计量单位");
    // Without the edit right the double click is ignored, and the marks and the changed flag stay
    // as loaded.
    doubleClick(w.rightsGrid, units, 3);
    QCOMPARE(marks(w.rightsGrid, units), QString("++---    "));
    QVERIFY(!w.isChanged());
    // browsing still works
    w.acNext->trigger();
    QCOMPARE(w.QGroup.text("fCode"), QString("G2"));
    w.QModule.moveTo(2);
    QVERIFY(w.rightsGrid->rowCount() > 0);
}

// Created on the heap and watched by QPointer, because a successful close must delete it.
void TestRights::closeQuestion() {
    msg::Script script;
    QPointer<TfrmGroupRight> w = new TfrmGroupRight(nullptr, "saGroupPurview", 1);
    test::showActive(w);
    doubleClick(w->rightsGrid, rowOf(w->rightsGrid, "计量单位"), 3);
    script.answer(Answer::Cancel);
    // A Cancel answer to the save question makes close return false with the change still pending.
    QVERIFY(!w->close());
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    // A Yes answer saves the change before the window closes, as the count in the database then
    // shows.
    script.answer(Answer::Yes);
    QVERIFY(w->close());
    QCOMPARE(groupRights("G1", "fEdit = 1"), 1);
    QTRY_VERIFY(w.isNull());
}

// ----------------------------------------------------------------------------------------

void TestRights::newUserPasswordIsStoredHashed() {
    // The password edit is read-only outside editing and masked. It stays empty after a save and
    // after modify, and leaving it empty on modify keeps the stored hash.
    msg::Script script;
    TfrmBaseUser w(nullptr, "saUser", 1);
    test::showActive(&w);
    QVERIFY(w.edPassword->isReadOnly());
    QCOMPARE(w.edPassword->echoMode(), QLineEdit::Password);
    test::clickAction(w.ToolBar, w.acNew);
    QCOMPARE(QApplication::focusWidget(), w.edCode);
    QVERIFY(!w.btnAddGroup->isEnabled());  // only for a user that exists
    QTest::keyClicks(w.edCode, "ck01");
    // Typed codes are upper-cased as they are typed.
    QCOMPARE(w.edCode->text(), QString("CK01"));
    test::typeInto(w.editPanel()->findChildren<QLineEdit*>().at(1), "赵强");
    QTest::keyClicks(w.edPassword, "Secret9");
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w.edPassword->text(), QString());
    // fn_pwcheck succeeds for the upper-case form of the typed password and fails for another
    // value. The stored value must not contain the plain password.
    QSqlQuery q = cs_->account().exec("select fPWD, fStatus, fFlag, fn_pwcheck('SECRET9', fPWD), fn_pwcheck('x', fPWD) "
                                      "from tUser where fCode = 'CK01'");
    QVERIFY(q.next());
    QVERIFY(!q.value(0).toString().contains("Secret9", Qt::CaseInsensitive));
    // Only the stored prefix is compared, not the full hash.
    QVERIFY(q.value(0).toString().startsWith("sha256:$2"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 0);
    QVERIFY(q.value(3).toBool());
    QVERIFY(!q.value(4).toBool());
    // the window never read the stored hash
    QVERIFY(!w.QBaseInfo.hasField("fPWD"));

    // editing without typing a password keeps it
    const QString hash = q.value(0).toString();
    // The edited user is saved with an empty password edit; the comparison below shows the hash is
    // unchanged.
    test::clickAction(w.ToolBar, w.acModify);
    QCOMPARE(w.edPassword->text(), QString());
    test::typeInto(w.editPanel()->findChildren<QLineEdit*>().at(1), "赵强强");
    QVERIFY(w.acSaveExecute());
    QCOMPARE(cs_->account().scalar("select fPWD from tUser where fCode = 'CK01'").toString(), hash);
}

// The admin row cannot be modified or deleted, while the seeded ordinary user can be.
void TestRights::administratorIsKeptAsItIs() {
    msg::Script script;
    TfrmBaseUser w(nullptr, "saUser", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fCode", {"admin"}));
    QVERIFY(!w.acModify->isEnabled());
    QVERIFY(!w.acDelete->isEnabled());
    QVERIFY(w.QBaseInfo.locate("fCode", {"XS01"}));
    QVERIFY(w.acModify->isEnabled());
    QVERIFY(w.acDelete->isEnabled());
}

// The logged-in clerk cannot delete its own account, and the refusal comes before any
// confirmation. Deleting another user also deletes its memberships.
void TestRights::loggedInUserIsNotDeleted() {
    msg::Script script;
    cs_->loginAsClerk({{1, "saUser"}});
    TfrmBaseUser w(nullptr, "saUser", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fCode", {"clerk"}));
    w.acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"不能删除当前登录的用户！"});
    QCOMPARE(cs_->account().scalar("select count(*) from tUser where fCode = 'clerk'").toInt(), 1);
    // another user is deleted, with its memberships
    QVERIFY(w.QBaseInfo.locate("fCode", {"XS01"}));
    script.clear();
    script.answer(Answer::Ok);
    w.acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前记录吗?"});
    QCOMPARE(cs_->account().scalar("select count(*) from tUser where fCode = 'XS01'").toInt(), 0);
    QCOMPARE(cs_->account().scalar("select count(*) from tUserGroup").toInt(), 1);  // the clerk's own
}

// Membership changes are held in QUserGroup until the user record is saved, and they are dropped
// on cancel. Adding is possible only while editing, and a group already listed is refused.
void TestRights::membershipsAreSavedWithTheUser() {
    msg::Script script;
    TfrmBaseUser w(nullptr, "saUser", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fCode", {"XS01"}));
    QCOMPARE(w.QUserGroup.recordCount(), 1);
    QCOMPARE(w.QUserGroup.text("sGroupName"), QString("销售组"));
    QVERIFY(!w.btnAddGroup->isEnabled());
    test::clickAction(w.ToolBar, w.acModify);
    QVERIFY(w.btnAddGroup->isEnabled() && w.btnDelGroup->isEnabled());

    // 增加 through the find dialog over the groups
    test::onNextModal([](QWidget* d) {
        auto* find = qobject_cast<ui::FindDialog*>(d);
        QVERIFY(find);
        QTest::keyClicks(find->searchEdit(), "G2");
        find->accept();
    });
    QTest::mouseClick(w.btnAddGroup, Qt::LeftButton);
    QCOMPARE(w.QUserGroup.recordCount(), 2);
    // QGroup's current row is the group just added through the find dialog, so adding it again
    // returns false.
    QVERIFY(!w.addGroupById(w.QGroup.value("fID").toInt()));  // listed already
    QCOMPARE(cs_->account().scalar("select count(*) from tUserGroup").toInt(), 1);  // held back

    // cancelled: gone
    script.answer(Answer::Ok);
    // Ok answers the cancel question, and the pending membership is dropped.
    w.acCancelExecute();
    QCOMPARE(w.QUserGroup.recordCount(), 1);

    // 删除 the old one, 增加 the other, save: one transaction
    w.acModifyExecute();
    QVERIFY(w.QUserGroup.locate("fGroupId", {cs_->account().scalar("select fID from tGroup where fCode = 'G1'")}));
    script.clear();
    script.answer(Answer::Ok);
    // Ok answers the question before the current membership is removed.
    QTest::mouseClick(w.btnDelGroup, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前组吗?"});
    QVERIFY(w.addGroupById(cs_->account().scalar("select fID from tGroup where fCode = 'G2'").toInt()));
    QVERIFY(w.acSaveExecute());
    // Only G2 remains after the save, so the removal and the addition were both written.
    QCOMPARE(cs_->account()
                 .scalar("select string_agg(g.fCode, ',') from tUserGroup ug join tGroup g on g.fID = ug.fGroupId "
                         "join tUser u on u.fID = ug.fUserID where u.fCode = 'XS01'")
                 .toString(),
             QString("G2"));
    QCOMPARE(w.QUserGroup.recordCount(), 1);
    QVERIFY(!w.btnAddGroup->isEnabled());
}

// An empty code and a duplicate code are refused in both the user window and the group window. A
// lower-case duplicate counts too, and the check runs when the edit is left with Tab.
void TestRights::userAndGroupCodes() {
    msg::Script script;
    TfrmBaseUser users(nullptr, "saUser", 1);
    test::showActive(&users);
    users.acNewExecute();
    QVERIFY(!users.acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"代码不能为空，请重新输入！"});
    script.clear();
    QTest::keyClicks(users.edCode, "xs01");
    QTest::keyClick(users.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"代码重复，请重新输入"});
    users.cancelChanges();

    script.clear();
    TfrmBaseGroup groups(nullptr, "saUserGroup", 1);
    test::showActive(&groups);
    test::clickAction(groups.ToolBar, groups.acNew);
    QCOMPARE(QApplication::focusWidget(), groups.edCode);
    QVERIFY(!groups.acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"编号不能为空，请重新输入！"});
    script.clear();
    QTest::keyClicks(groups.edCode, "g1");
    QTest::keyClick(groups.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"编码重复，请重新输入"});
    // The refused code was cleared, so the edit now holds only "g3", which is stored upper-cased.
    QTest::keyClicks(groups.edCode, "g3");
    QVERIFY(groups.acSaveExecute());
    QCOMPARE(cs_->account().scalar("select count(*) from tGroup where fCode = 'G3'").toInt(), 1);
}

// Saves images of the rights grid with one pending change, then of the user window with the seeded
// user selected.
void TestRights::screenshot() {
    msg::Script script;
    TfrmGroupRight w(nullptr, "saGroupPurview", 1);
    test::showActive(&w);
    w.QModule.moveTo(1);
    doubleClick(w.rightsGrid, rowOf(w.rightsGrid, "销售订单"), 6);
    QVERIFY(w.grab().save(test::screenshotDir() + "/group_rights.png"));
    // The grid change is discarded before the user window is opened.
    w.cancelChanges(false);

    TfrmBaseUser u(nullptr, "saUser", 1);
    test::showActive(&u);
    QVERIFY(u.QBaseInfo.locate("fCode", {"XS01"}));
    QVERIFY(u.grab().save(test::screenshotDir() + "/users.png"));
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
