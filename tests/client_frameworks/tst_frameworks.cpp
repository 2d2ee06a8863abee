/*
 * Tests what the master-data window frameworks share, using the units, departments, supplier-type,
 * storage and bill catalogues. It covers which toolbar actions each right and record state
 * enables, and save checks that run before any transaction. It also covers rollback when the
 * database or a detail write fails, the questions asked on delete, cancel and close, find, unique
 * and tree codes, the query base's print preview and the detail base's defaults. Message boxes are
 * answered in advance through msg::Script. Each test gets a fresh ClientSession with the catalogue
 * rows, and cleanup fails if a transaction was left open.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "client/frameworks/tfrmbaseinfoquerybase.h"
#include "client/frameworks/tfrmdetailbase.h"
#include "client/frameworks/treecode.h"
#include "client/masterdata/catalogues/simplecatalogues.h"
#include "client/masterdata/catalogues/tfrmbasedepartment.h"
#include "client/session/session.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "tests/support/boxfocus.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using msg::Answer;

namespace tessor::client {

// The units window with a detail write that can be made to fail after the row was
// written, as a window with lines or memberships can fail.
class DetailedUnits : public TfrmBaseUnits {
public:
    using TfrmBaseUnits::TfrmBaseUnits;
    // When set, writeDetails throws after the row itself was written. Its message and code P0001
    // appear later in the save failure text.
    bool failDetails = false;
    // Counts detailsSaved calls, which should happen once, after the save that succeeds.
    int saved = 0;

protected:
    void writeDetails() override {
        if (failDetails) throw DbError(QStringLiteral("明细写入失败"), QStringLiteral("P0001"));
    }
    void detailsSaved() override { ++saved; }
};

}  // namespace tessor::client

namespace {

// acFilter is hidden (so never enabled) until a window gives it a handler
const QStringList kActions{"New", "Modify", "Delete", "Save", "Cancel", "First", "Prior",
                           "Next", "Last", "Find", "Print"};

// Returns the names of the enabled actions in kActions order, so a data row can compare them as
// one comma-joined string.
QStringList enabledActions(TfrmInfoBase& w) {
    const QList<QAction*> actions{w.acNew,   w.acModify, w.acDelete, w.acSave, w.acCancel, w.acFirst,
                                  w.acPrior, w.acNext,   w.acLast,   w.acFind, w.acPrint};
    QStringList on;
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isEnabled()) on << kActions[i];
    return on;
}

// Counts tUnits rows with the given name, to show what actually reached the database.
int units(Connection& c, const QString& name) {
    return c.scalar("select count(*) from tUnits where fName = :n", {{"n", name}}).toInt();
}

}  // namespace

class TestFrameworks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void enablingRule_data();
    void enablingRule();
    void saveChecksComeBeforeAnyTransaction();
    void databaseRefusalRollsBackAndKeepsEditing();
    void failedDetailsRestoreWhatWasTyped_data();
    void failedDetailsRestoreWhatWasTyped();
    void deleteAsksAndRefusesRowsInUse();
    void cancelAsks();
    void closeQuestion();
    void findMovesToTheChosenRow();
    void uniqueCodeIgnoresTheRecordItself();
    void takenCodeRefusedOnceOnSave_data();
    void takenCodeRefusedOnceOnSave();
    void treeCodedCatalogue();
    void treeCodeRulesOfChildren_data();
    void treeCodeRulesOfChildren();
    void queryBasePrintsWithoutMovingTheCursor();
    void detailBaseShowsTheLastThirtyDays();

private:
    std::unique_ptr<test::ClientSession> cs_;
};

void TestFrameworks::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->db().run(test::kCatalogueRows);
}

void TestFrameworks::cleanup() {
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    cs_.reset();
}

// ----------------------------------------------------------------------------------------

void TestFrameworks::enablingRule_data() {
    // "none" logs in as a clerk who has a row only for coEType, so coUnit has none. Any other
    // non-admin value logs in on coUnit with those columns granted, and an empty value grants
    // none. "admin" keeps the session's own login.
    QTest::addColumn<QString>("rights");  // "admin", "none" (no row for the window) or granted columns
    QTest::addColumn<QString>("state");   // first, middle, last, insert, edit, empty
    QTest::addColumn<QString>("enabled");

    // rights in browse state, on a middle row
    QTest::newRow("admin") << "admin" << "middle"
                           << "New,Modify,Delete,First,Prior,Next,Last,Find,Print";
    QTest::newRow("no row") << "none" << "middle" << "First,Prior,Next,Last,Find";
    QTest::newRow("run only") << "" << "middle" << "First,Prior,Next,Last,Find";
    QTest::newRow("insert") << "fInsert" << "middle" << "New,First,Prior,Next,Last,Find";
    QTest::newRow("edit") << "fEdit" << "middle" << "Modify,First,Prior,Next,Last,Find";
    QTest::newRow("delete") << "fDelete" << "middle" << "Delete,First,Prior,Next,Last,Find";
    QTest::newRow("print") << "fPrint" << "middle" << "First,Prior,Next,Last,Find,Print";
    // positions
    QTest::newRow("first row") << "admin" << "first" << "New,Modify,Delete,Next,Last,Find,Print";
    QTest::newRow("last row") << "admin" << "last" << "New,Modify,Delete,First,Prior,Find,Print";
    // On an empty list, Delete stays enabled. deleteAsksAndRefusesRowsInUse shows that it then
    // asks nothing and does nothing.
    QTest::newRow("empty") << "admin" << "empty" << "New,Delete,Find,Print";
    // editing: delete stays with its right, everything else waits for save or cancel
    QTest::newRow("admin inserting") << "admin" << "insert" << "Delete,Save,Cancel,Print";
    QTest::newRow("admin editing") << "admin" << "edit" << "Delete,Save,Cancel,Print";
    QTest::newRow("edit right editing") << "fEdit" << "edit" << "Save,Cancel";
    QTest::newRow("insert right inserting") << "fInsert" << "insert" << "Save,Cancel";
    QTest::newRow("delete right editing") << "fEdit,fDelete" << "edit" << "Delete,Save,Cancel";
}

void TestFrameworks::enablingRule() {
    QFETCH(QString, rights);
    QFETCH(QString, state);
    QFETCH(QString, enabled);
    if (rights == "none")
        cs_->loginAsClerk({{1, "coEType"}});
    else if (rights != "admin")
        cs_->loginAsClerk({{1, "coUnit"}}, rights);
    // The rows are removed before the window opens, so it reads an empty set.
    if (state == "empty") cs_->db().run("delete from tUnits");

    TfrmBaseUnits w(nullptr, "coUnit", 1);
    // The window opens on the first row, so moveTo(1) gives a row with rows both before and after
    // it.
    if (state == "middle") w.QBaseInfo.moveTo(1);
    if (state == "last") w.QBaseInfo.last();
    if (state == "insert") w.QBaseInfo.append();
    if (state == "edit") {
        w.QBaseInfo.moveTo(1);
        w.QBaseInfo.edit();
    }
    QCOMPARE(enabledActions(w).join(','), enabled);
    QVERIFY(!w.acFilter->isVisible());
    // a window that offers a filter makes it visible: it follows Find
    w.acFilter->setVisible(true);
    // Once visible, the filter action is enabled exactly when Find is.
    QCOMPARE(w.acFilter->isEnabled(), w.acFind->isEnabled());
}

void TestFrameworks::saveChecksComeBeforeAnyTransaction() {
    msg::Script script;
    TfrmBaseUnits w(nullptr, "coUnit", 1);
    test::showActive(&w);
    test::clickAction(w.ToolBar, w.acNew);
    QCOMPARE(w.QBaseInfo.state(), data::RecordSet::Insert);
    // New puts the focus on the name edit.
    QCOMPARE(QApplication::focusWidget(), w.edName);

    // refused by the window's check: nothing begun, nothing left open
    script.clear();
    test::clickAction(w.ToolBar, w.acSave);
    // A blank name is refused by the window itself with a plain message, before any transaction is
    // begun, and the record stays in insert.
    QCOMPARE(script.texts(), QStringList{"单位名称不能为空，请重新输入！"});
    QCOMPARE(script.shown().first().kind, msg::Kind::Plain);
    QVERIFY(!cs_->account().inTransaction());
    QCOMPARE(w.QBaseInfo.state(), data::RecordSet::Insert);

    test::typeInto(w.edName, "打");
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(w.QBaseInfo.state(), data::RecordSet::Browse);
    QCOMPARE(units(cs_->account(), "打"), 1);
    QVERIFY(!cs_->account().inTransaction());
}

void TestFrameworks::databaseRefusalRollsBackAndKeepsEditing() {
    msg::Script script;
    TfrmBaseUnits w(nullptr, "coUnit", 1);
    test::showActive(&w);
    w.acNewExecute();
    // The message must start with "存盘失败!\n\r" and the database's text, followed by an error code.
    // The record stays in insert and the typed name is kept.
    test::typeInto(w.edName, "米");  // taken: the database has the last word
    QVERIFY(!w.acSaveExecute());
    QVERIFY(!cs_->account().inTransaction());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, msg::Kind::Error);
    QVERIFY2(script.last().startsWith("存盘失败!\n\r单位名称重复，请重新输入 (错误码:"), qPrintable(script.last()));
    QCOMPARE(w.QBaseInfo.state(), data::RecordSet::Insert);
    QCOMPARE(w.edName->text(), QString("米"));
    QCOMPARE(units(cs_->account(), "米"), 1);

    // corrected, it saves
    test::typeInto(w.edName, "码");
    QVERIFY(w.acSaveExecute());
    QCOMPARE(units(cs_->account(), "码"), 1);
}

void TestFrameworks::failedDetailsRestoreWhatWasTyped_data() {
    QTest::addColumn<bool>("inserting");
    QTest::newRow("new record") << true;
    QTest::newRow("edited record") << false;
}

void TestFrameworks::failedDetailsRestoreWhatWasTyped() {
    QFETCH(bool, inserting);
    msg::Script script;
    DetailedUnits w(nullptr, "coUnit", 1);
    test::showActive(&w);
    w.failDetails = true;
    if (inserting) {
        w.acNewExecute();
    } else {
        QVERIFY(w.QBaseInfo.locate("fName", {"米"}));
        w.acModifyExecute();
    }
    test::typeInto(w.edName, "公斤");
    // The detail write fails after the row was written, so the whole save is rolled back. The
    // message comes from the DbError thrown in writeDetails.
    QVERIFY(!w.acSaveExecute());
    QVERIFY(!cs_->account().inTransaction());
    QCOMPARE(script.last(), QString("存盘失败!\n\r明细写入失败 (错误码:P0001)"));
    // nothing of the save reached the database, and the window is editing what was typed
    QCOMPARE(units(cs_->account(), "公斤"), 0);
    QCOMPARE(units(cs_->account(), "米"), inserting ? 1 : 1);
    QCOMPARE(w.QBaseInfo.state(), inserting ? data::RecordSet::Insert : data::RecordSet::Edit);
    // Both the record set and the edit hold the typed "公斤" again, in the state the record was in
    // before the save.
    QCOMPARE(w.QBaseInfo.text("fName"), QString("公斤"));
    QCOMPARE(w.edName->text(), QString("公斤"));
    // While inserting, the list holds one more row, the appended one, than while editing.
    QCOMPARE(w.QBaseInfo.recordCount(), inserting ? 4 : 3);

    w.failDetails = false;
    QVERIFY(w.acSaveExecute());
    QCOMPARE(w.saved, 1);
    QCOMPARE(units(cs_->account(), "公斤"), 1);
    // Editing renames 米, so it is gone afterwards. Inserting adds 公斤 beside it.
    QCOMPARE(units(cs_->account(), "米"), inserting ? 1 : 0);
    QCOMPARE(w.QBaseInfo.recordCount(), inserting ? 4 : 3);
}

void TestFrameworks::deleteAsksAndRefusesRowsInUse() {
    msg::Script script;
    TfrmBaseDepartment w(nullptr, "coDepartment", 1);
    test::showActive(&w);
    // in use by an employee: the database refuses, readable
    QVERIFY(w.QBaseInfo.locate("fCode", {"01"}));
    // OK answers the delete question. The database then refuses because employee E001 uses
    // department 01, and the cursor stays on that row.
    script.answer(Answer::Ok);
    w.acDeleteExecute();
    QVERIFY(!cs_->account().inTransaction());
    QCOMPARE(script.texts().first(), QString("您确定要删除当前记录吗?"));
    QVERIFY2(script.last().startsWith("删除失败!\n\r部门“01”已被职员使用，不能删除！"), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select count(*) from tDepartment where fCode = '01'").toInt(), 1);
    QVERIFY(w.QBaseInfo.locate("fCode", {"01"}));

    // answered Cancel: nothing happens
    cs_->db().run("delete from tEmployee where fCode = 'E001'");
    script.clear();
    script.answer(Answer::Cancel);
    w.acDeleteExecute();
    // Only the question is shown: Cancel stops before any database work.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(cs_->account().scalar("select count(*) from tDepartment where fCode = '01'").toInt(), 1);

    // answered OK: gone, from the list too
    script.clear();
    const int before = w.QBaseInfo.recordCount();
    w.acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前记录吗?"});
    QCOMPARE(cs_->account().scalar("select count(*) from tDepartment where fCode = '01'").toInt(), 0);
    QCOMPARE(w.QBaseInfo.recordCount(), before - 1);

    // an empty list: nothing asked, nothing done
    cs_->db().run("delete from tUnits");
    TfrmBaseUnits empty(nullptr, "coUnit", 1);
    script.clear();
    empty.acDeleteExecute();
    QVERIFY(script.shown().isEmpty());
}

void TestFrameworks::cancelAsks() {
    msg::Script script;
    TfrmBaseUnits w(nullptr, "coUnit", 1);
    test::showActive(&w);
    w.acModifyExecute();
    test::typeInto(w.edName, "双");
    // The first Cancel answers the question and keeps the edit. Then OK throws the edit away and
    // the name edit shows the stored 件 again.
    script.answer(Answer::Cancel);
    test::clickAction(w.ToolBar, w.acCancel);
    QCOMPARE(script.texts(), QStringList{"您确定要取消修改吗?"});
    QVERIFY(w.isEditing());
    script.answer(Answer::Ok);
    test::clickAction(w.ToolBar, w.acCancel);
    QVERIFY(!w.isEditing());
    QCOMPARE(w.edName->text(), QString("件"));
    QCOMPARE(units(cs_->account(), "双"), 0);
}

void TestFrameworks::closeQuestion() {
    msg::Script script;
    // The window is made on the heap and watched through a QPointer, because closing it can delete
    // it.
    QPointer<TfrmBaseUnits> w = new TfrmBaseUnits(nullptr, "coUnit", 1);
    test::showActive(w);
    w->acNewExecute();
    test::typeInto(w->edName, "米");  // a save of it will fail

    script.answer(Answer::Cancel);
    // Cancel refuses the close, so close returns false and the window stays shown.
    QVERIFY(!w->close());
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    QVERIFY(w->isVisible());

    // Yes with a save that fails: stays open, editing
    script.clear();
    script.answer(Answer::Yes);
    // Yes tries to save. 米 is taken, so the save fails, the close is refused, and the window keeps
    // editing with no transaction left open.
    QVERIFY(!w->close());
    QCOMPARE(script.texts().first(), QString("是否保存当前的修改？"));
    QVERIFY(script.last().startsWith("存盘失败!"));
    QVERIFY(w->isVisible());
    QVERIFY(w->isEditing());
    QVERIFY(!cs_->account().inTransaction());

    // Escape asks too; Yes with a good save closes
    test::typeInto(w->edName, "包");
    script.clear();
    script.answer(Answer::Yes);
    // Escape leads to the same question. The close that follows may finish later, so QTRY_VERIFY
    // waits for the window to be gone or hidden.
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    QTRY_VERIFY(w.isNull() || !w->isVisible());
    QCOMPARE(units(cs_->account(), "包"), 1);

    // No drops the changes and closes
    QPointer<TfrmBaseUnits> w2 = new TfrmBaseUnits(nullptr, "coUnit", 1);
    test::showActive(w2);
    w2->acModifyExecute();
    test::typeInto(w2->edName, "箱");
    script.clear();
    // No drops the edit without saving, and the close goes ahead. The window is then deleted,
    // which QTRY_VERIFY waits for.
    script.answer(Answer::No);
    QVERIFY(w2->close());
    QCOMPARE(units(cs_->account(), "箱"), 0);
    QTRY_VERIFY(w2.isNull());
}

void TestFrameworks::findMovesToTheChosenRow() {
    msg::Script script;
    TfrmBaseStorage w(nullptr, "baSotreInfo", 4);
    test::showActive(&w);
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("S01"));
    bool seen = false;
    // The find dialog is modal, so it is driven from inside onNextModal. Lower-case "s02" picks
    // row 1, which holds S02.
    test::onNextModal([&](QWidget* d) {
        auto* find = qobject_cast<ui::FindDialog*>(d);
        QVERIFY(find);
        QCOMPARE(find->windowTitle(), QString("查找"));
        test::typeInto(find->searchEdit(), "s02");
        QCOMPARE(find->chosenRow(), 1);
        seen = true;
        find->accept();
    });
    test::clickAction(w.ToolBar, w.acFind);
    QVERIFY(seen);
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("S02"));
    // Accepting the find moves both the record set and the list grid to the chosen row.
    QCOMPARE(w.grid->currentIndex().row(), 1);
}

void TestFrameworks::uniqueCodeIgnoresTheRecordItself() {
    msg::Script script;
    TfrmBasePType w(nullptr, "coPType", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fCode", {"P02"}));
    // From P02, the code P01 belongs to another record, so it is not unique.
    QVERIFY(!w.IsUnique("code", "P01"));
    QVERIFY(w.QBaseInfo.locate("fCode", {"P01"}));
    w.acModifyExecute();
    // While P01 is being edited, its own code passes in any case, and another record's code is
    // still refused.
    QVERIFY(w.IsUnique("code", "p01"));  // its own code, in any case
    QVERIFY(!w.IsUnique("code", "p02"));
    // typed: another's code is refused at once with the window's message
    test::typeInto(w.edCode, "p02");
    // Leaving the edit with Tab runs the check. The refusal puts P01 back in both the record set
    // and the edit.
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"供应商类别编码重复，请重新输入"});
    QCOMPARE(script.shown().first().kind, msg::Kind::Plain);
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("P01"));
    QCOMPARE(w.edCode->text(), QString("P01"));
    // its own code typed again passes, and so does a new one
    script.clear();
    test::typeInto(w.edCode, "P01");
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    QVERIFY(script.shown().isEmpty());
    test::typeInto(w.edCode, "P09");
    QVERIFY(w.acSaveExecute());
    QVERIFY(script.shown().isEmpty());
    // The save keeps the record's name: only its code changes to P09.
    QCOMPARE(cs_->account().scalar("select fName from tPType where fCode = 'P09'").toString(), QString("面料供应商"));
}

// 保存 pressed while a taken code is still in its edit: the code's check refuses it once,
// although the box takes the focus from the edit, and nothing is saved.
void TestFrameworks::takenCodeRefusedOnceOnSave_data() {
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("保存 clicked") << false;
    QTest::newRow("Ctrl+S") << true;
}

void TestFrameworks::takenCodeRefusedOnceOnSave() {
    QFETCH(bool, shortcut);
    TfrmBasePType w(nullptr, "coPType", 1);
    test::showActive(&w);
    msg::Script script;
    // Each message box shown takes the focus away from the code edit. Leaving the edit that way
    // must not show the duplicate message a second time.
    test::BoxesTakeFocus boxesTakeFocus(script);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.QBaseInfo.locate("fCode", {"P01"}));
    w.acModifyExecute();
    test::typeInto(w.edCode, "p02");
    if (shortcut)
        QTest::keyClick(w.edCode, Qt::Key_S, Qt::ControlModifier);
    else
        test::clickAction(w.ToolBar, w.acSave);
    // Lets queued events run, so any second message would have appeared before the texts are
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(script.texts(), QStringList{"供应商类别编码重复，请重新输入"});
    QVERIFY(w.isEditing());
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("P01"));
    // Still one P01 row: the save did not go through.
    QCOMPARE(cs_->account().scalar("select count(*) from tPType where fCode = 'P01'").toInt(), 1);
}

void TestFrameworks::treeCodedCatalogue() {
    msg::Script script;
    TfrmBaseDepartment w(nullptr, "coDepartment", 1);
    test::showActive(&w);
    TreeCodeBehaviour& t = *w.treeCode;
    QCOMPARE(t.acChild->isEnabled(), true);

    // a child of 02 through the tree
    QVERIFY(w.QBaseInfo.locate("fCode", {"02"}));
    QCOMPARE(t.nodeCode(), QString("02"));
    // A child of 02 starts in insert with the node as parent, parent code 02, and code "02-" with
    // the cursor at its end (position 3). The tree and acChild stay disabled until the save.
    t.acChild->trigger();
    QCOMPARE(w.QBaseInfo.state(), data::RecordSet::Insert);
    QCOMPARE(w.QBaseInfo.value("fParentID").toInt(), t.nodeId().toInt());
    QCOMPARE(w.QBaseInfo.text("fParentCode"), QString("02"));
    QCOMPARE(w.edCode->text(), QString("02-"));
    QCOMPARE(w.edCode->cursorPosition(), 3);
    QVERIFY(!t.tree()->isEnabled());
    QVERIFY(!t.acChild->isEnabled());
    // "02-" alone is not a code yet
    QVERIFY(!w.acSaveExecute());
    QCOMPARE(script.last(), QString("请在“02-”后输入子类自己的代码"));
    QVERIFY(!cs_->account().inTransaction());
    // The key goes in at the cursor, giving "02-3". The name is typed into the second QLineEdit
    // the window holds.
    QTest::keyClicks(w.edCode, "3");
    test::typeInto(w.findChildren<QLineEdit*>().at(1), "电商科");
    QVERIFY(w.acSaveExecute());
    QVERIFY(t.tree()->isEnabled());
    QCOMPARE(cs_->account()
                 .scalar("select p.fCode from tDepartment d join tDepartment p on p.fID = d.fParentID "
                         "where d.fCode = '02-3'")
                 .toString(),
             QString("02"));

    // a sibling of the new node starts from the parent's code
    QCOMPARE(t.parentCode(), QString("02"));
    // acSelf on 02-3 starts a sibling under the same parent, so the code begins "02-".
    t.acSelf->trigger();
    QCOMPARE(w.edCode->text(), QString("02-"));
    w.cancelChanges();

    // a sibling of a top-level node starts with "-"; a base node has no parent
    QVERIFY(w.QBaseInfo.locate("fCode", {"01"}));
    // A sibling of top-level 01 has parent 0 and the code "-". acParent below starts a base node
    // with no code, parent or parent code.
    t.acSelf->trigger();
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("-"));
    QCOMPARE(w.QBaseInfo.value("fParentID").toInt(), 0);
    w.cancelChanges();
    t.acParent->trigger();
    QCOMPARE(w.QBaseInfo.text("fCode"), QString());
    QCOMPARE(w.QBaseInfo.value("fParentID").toInt(), 0);
    QCOMPARE(w.QBaseInfo.text("fParentCode"), QString());
    w.cancelChanges();

    // a node with children is not deleted, and nothing is asked
    script.clear();
    QVERIFY(w.QBaseInfo.locate("fCode", {"02"}));
    // 02 still has children, so the delete is refused with an error and no question is asked.
    w.acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"请先删除子类"});
    QCOMPARE(script.shown().first().kind, msg::Kind::Error);
    QCOMPARE(cs_->account().scalar("select count(*) from tDepartment where fCode = '02'").toInt(), 1);
    QVERIFY(!cs_->account().inTransaction());

    // a leaf is
    script.clear();
    // 02-3 has no children, so the question is asked and the row is deleted.
    QVERIFY(w.QBaseInfo.locate("fCode", {"02-3"}));
    w.acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前记录吗?"});
    QCOMPARE(cs_->account().scalar("select count(*) from tDepartment where fCode = '02-3'").toInt(), 0);
}

void TestFrameworks::treeCodeRulesOfChildren_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");  // empty: accepted
    // A child's code must be the parent's code, then "-", then something more. 03-1, 021 and 02
    // all fail that rule.
    QTest::newRow("extends the parent") << "02-9" << "";
    QTest::newRow("other parent") << "03-1" << "子类的代码必须继承父类的代码";
    QTest::newRow("no separator") << "021" << "子类的代码必须继承父类的代码";
    QTest::newRow("parent's code") << "02" << "子类的代码必须继承父类的代码";
    QTest::newRow("duplicate, other case") << "02-1" << "部门编码重复，请重新输入";
    QTest::newRow("lower-case parent") << "02-x" << "";
}

void TestFrameworks::treeCodeRulesOfChildren() {
    QFETCH(QString, code);
    QFETCH(QString, message);
    msg::Script script;
    TfrmBaseDepartment w(nullptr, "coDepartment", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fCode", {"02"}));
    w.treeCode->acChild->trigger();
    test::typeInto(w.edCode, code);
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    // An accepted code stays in the record and saves with parent code 02. A refused one shows its
    // one message and the code reverts to the "02-" the child started with.
    if (message.isEmpty()) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
        QCOMPARE(w.QBaseInfo.text("fCode"), code);
        QVERIFY(w.acSaveExecute());
        QCOMPARE(cs_->account().scalar("select fParentCode from tDepartment where fCode = :c", {{"c", code}}).toString(),
                 QString("02"));
    } else {
        QCOMPARE(script.texts(), QStringList{message});
        QCOMPARE(w.QBaseInfo.text("fCode"), QString("02-"));
    }

    // changing a child's code away from its parent's is refused the same way
    script.clear();
    w.cancelChanges();
    QVERIFY(w.QBaseInfo.locate("fCode", {"02-2"}));
    w.acModifyExecute();
    // Moving an existing child 02-2 under another parent's code is refused, and the record keeps
    // 02-2.
    test::typeInto(w.edCode, "01-2");
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"子类的代码必须继承父类的代码"});
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("02-2"));
    w.cancelChanges();
}

// ----------------------------------------------------------------------------------------

namespace {

class UnitList : public TfrmBaseInfoQueryBase {
public:
    // A query window over the units with two list columns and two report columns. FormCreate is
    // called after the query and columns are set.
    UnitList() : TfrmBaseInfoQueryBase(nullptr, "reUnits", 1) {
        setWindowTitle("单位清单");
        QQuery.setSql("select * from tUnits order by fID");
        addGrid({{"fName", "名称", 80}, {"fNotes", "备注", 120}});
        setReportColumns({{"fName", "单位名称", 30}, {"fNotes", "备注", 60}});
        FormCreate();
    }
};

}  // namespace

void TestFrameworks::queryBasePrintsWithoutMovingTheCursor() {
    msg::Script script;
    UnitList w;
    test::showActive(&w);
    QVERIFY(w.acPrint->isEnabled());
    // The query opens on its first row, so First is disabled until Next moves to row 1.
    QVERIFY(!w.acFirst->isEnabled());
    w.acNext->trigger();
    QCOMPARE(w.QQuery.currentIndex(), 1);
    QVERIFY(w.acFirst->isEnabled());
    int moved = 0;
    // Counts every scroll of the query, so the print can be shown not to move the cursor, not even
    // and back.
    w.QQuery.beforeScroll = [&](data::RecordSet&) { ++moved; };
    bool previewed = false;
    // The print preview is modal and is closed from inside the callback.
    test::onNextModal([&](QWidget* d) {
        previewed = true;
        d->close();
    });
    w.acPrint->trigger();
    QVERIFY(previewed);
    QCOMPARE(w.QQuery.currentIndex(), 1);
    QCOMPARE(moved, 0);
    // After printing, the cursor is still on row 1 with no scroll, the query's controls are
    // enabled again, and the report fits on one page.
    QVERIFY(!w.QQuery.controlsDisabled());
    QCOMPARE(w.renderReport().pageCount(), 1);
}

void TestFrameworks::detailBaseShowsTheLastThirtyDays() {
    // A detail window with nothing set up shows the "XX明细表" title and a date range from 30 days
    // before today up to today.
    TfrmDetailBase w(nullptr);
    QCOMPARE(w.lbTitle->text(), QString("XX明细表"));
    QCOMPARE(w.dateTo(), QDate::currentDate());
    QCOMPARE(w.dateFrom(), QDate::currentDate().addDays(-30));
    QCOMPARE(w.accOpen->text(), QString("打开"));
    QCOMPARE(w.acFirst->toolTip(), QString("首张"));
}

QTEST_MAIN(TestFrameworks)
#include "tst_frameworks.moc"
