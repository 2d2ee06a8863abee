/*
 * Qt Test suite for the client's catalogue windows, run against a session seeded with catalogue
 * rows. Each test builds a window and drives its toolbar actions, edits and combos. A msg::Script
 * in scope records every message box and supplies queued answers, and the test then checks both
 * the window's dataset and the database through cs_->account(). init gives each test a fresh
 * ClientSession loaded with kCatalogueRows. cleanup fails the test if a transaction is still open
 * and deletes any leftover TfrmBase windows before dropping the session. The report tests render
 * to PDF and search the extracted text, and the screenshot test saves grabbed images under
 * test::screenshotDir().
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "client/frameworks/treecode.h"
#include "client/masterdata/catalogues/employeequeries.h"
#include "client/masterdata/catalogues/employees.h"
#include "client/masterdata/catalogues/simplecatalogues.h"
#include "client/masterdata/catalogues/tfrmbasedepartment.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/finddialog.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using msg::Answer;

// QTest runs each private slot as a separate test, calling init before it and cleanup after it, so
// every test starts from the same seeded data.
class TestCatalogues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pageFunctionsOpenTheirWindows_data();
    void pageFunctionsOpenTheirWindows();
    void catalogueEditedEndToEnd();
    void builtInEmployeeTypesStayAsTheyAre();
    void employeeChecksInTheirOrder_data();
    void employeeChecksInTheirOrder();
    void newStorageKeeperIsListedAsOne();
    void billPrefixOfAtMostFourCharacters();
    void employeesByDepartmentReport();
    void employeesByTypeReport();
    void screenshots();

private:
    // Created in init and reset in cleanup, only after the leftover windows have been deleted, so
    // no test sees another test's session.
    std::unique_ptr<test::ClientSession> cs_;
};

void TestCatalogues::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->db().run(test::kCatalogueRows);
}

void TestCatalogues::cleanup() {
    // Checked before any teardown, so a test that leaves the account mid-transaction is reported
    // here rather than hidden by resetting the session.
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    // Only widgets that cast to TfrmBase are deleted; other top-level widgets are left alone.
    // These are windows that a test opened through openPageFunction and did not close itself.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmBase*>(w)) delete w;
    cs_.reset();
}

// Columns are the page's module id, the action name, the expected class name without any
// namespace, and the window caption. Several rows use module 1 across many actions. The department
// query is listed twice, under modules 1 and 11, with different action names but the same window
// class.
void TestCatalogues::pageFunctionsOpenTheirWindows_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::newRow("units") << 1 << "coUnit" << "TfrmBaseUnits" << "计量单位基础资料";
    QTest::newRow("departments") << 1 << "coDepartment" << "TfrmBaseDepartment" << "部门基础资料";
    QTest::newRow("employee types") << 1 << "coEType" << "TfrmBaseEType" << "员工类型基础资料";
    QTest::newRow("provider types") << 1 << "coPType" << "TfrmBasePType" << "供应商类别基础资料";
    QTest::newRow("currencies") << 1 << "coMoney" << "TfrmBaseMoney" << "币种基础资料";
    QTest::newRow("employees") << 1 << "coEmployee" << "TfrmBaseEmployee" << "员工基础资料";
    QTest::newRow("fees") << 1 << "coFee" << "TfrmBaseFee" << "费用项目";
    QTest::newRow("bill numbers") << 1 << "coSheet" << "TfrmBaseSheetType" << "单据编码方案";
    QTest::newRow("by department") << 1 << "reEmployeebyDep" << "TfrmQueryPurchaser" << "员工资料查询(分部门)";
    QTest::newRow("by type") << 1 << "reEmploeebyType" << "TfrmQuerySeller" << "员工资料查询(分类别)";
    QTest::newRow("sellers") << 2 << "baOperation" << "TfrmBasesell" << "销售员基础资料";
    QTest::newRow("purchasers") << 3 << "baBuyer" << "TfrmBasePurchaser" << "采购员基础资料";
    QTest::newRow("storages") << 4 << "baSotreInfo" << "TfrmBaseStorage" << "仓库基础资料";
    QTest::newRow("storage keepers") << 4 << "baStorageManager" << "TfrmBaseStorageManager" << "仓管员资料";
    QTest::newRow("cashiers") << 9 << "acCashier" << "TfrmBaseCashier" << "出纳员资料";
    QTest::newRow("by department, reports page") << 11 << "baEmployeebyDep" << "TfrmQueryPurchaser"
                                                 << "员工资料查询(分部门)";
    QTest::newRow("users") << 1 << "saUser" << "TfrmBaseUser" << "用户管理";
    QTest::newRow("groups") << 1 << "saUserGroup" << "TfrmBaseGroup" << "用户组管理";
    QTest::newRow("group rights") << 1 << "saGroupPurview" << "TfrmGroupRight" << "用户组权限设置";
}

// The class name is cut after its last ':', so "tessor::client::TfrmBaseUnits" compares as
// "TfrmBaseUnits". Opening the same function a second time must return the existing window, not a
// new one. Closing it must destroy it, which the QPointer shows by becoming null once the deferred
// deletion has run.
void TestCatalogues::pageFunctionsOpenTheirWindows() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    // While this object lives, message boxes are captured instead of shown; an empty shown() list
    // means no message appeared.
    msg::Script script;
    QWidget page;
    QPointer<QWidget> w = openPageFunction(&page, module, action);
    QVERIFY2(w, qPrintable(action));
    QCOMPARE(QString(w->metaObject()->className()).section(':', -1), className);
    QCOMPARE(w->windowTitle(), caption);
    auto* base = qobject_cast<TfrmBase*>(w.data());
    QVERIFY(base);
    QCOMPARE(base->moduleId(), module);
    QCOMPARE(base->actionName(), action);
    // opened again: the same window
    QCOMPARE(openPageFunction(&page, module, action), w.data());
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    w->close();
    QTRY_VERIFY(w.isNull());
}

// Walks one storage record through the whole editing cycle: new, a refused duplicate code, find,
// modify and delete. After each save the row is read back from tStorage.
void TestCatalogues::catalogueEditedEndToEnd() {
    msg::Script script;
    TfrmBaseStorage w(nullptr, "baSotreInfo", 4);
    test::showActive(&w);
    // Collected once after showing; index 2 is relied on later as the address edit.
    auto edits = w.editPanel()->findChildren<QLineEdit*>();

    // new: the code edit has the focus, the storage is enabled
    test::clickAction(w.ToolBar, w.acNew);
    QCOMPARE(QApplication::focusWidget(), w.edCode);
    // A new storage defaults to fStatus 1, and the saved row keeps it.
    QCOMPARE(w.QBaseInfo.value("fStatus").toInt(), 1);
    QTest::keyClicks(w.edCode, "S09");
    QTest::keyClick(w.edCode, Qt::Key_Return);  // Enter moves on to the name
    test::typeInto(QApplication::focusWidget(), "辅料仓");
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select fName from tStorage where fCode = 'S09'").toString(), QString("辅料仓"));
    QCOMPARE(cs_->account().scalar("select fStatus from tStorage where fCode = 'S09'").toInt(), 1);

    // a code that exists is refused when typed
    test::clickAction(w.ToolBar, w.acNew);
    // A lower-case "s01" is still refused as an existing code. Leaving the edit with Tab triggers
    // the check.
    QTest::keyClicks(w.edCode, "s01");
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"仓库编码重复，请重新输入"});
    // The refused code is cleared, so the following save fails on an empty code rather than on a
    // duplicate.
    QCOMPARE(w.edCode->text(), QString());
    script.clear();
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(script.texts(), QStringList{"仓库编号不能为空，请重新输入！"});
    script.clear();
    // Queued for the confirmation that acCancel asks before dropping the unsaved new record.
    script.answer(Answer::Ok);
    test::clickAction(w.ToolBar, w.acCancel);
    QVERIFY(!w.isEditing());

    // find it again, edit it
    test::onNextModal([](QWidget* d) {
        auto* find = qobject_cast<ui::FindDialog*>(d);
        QVERIFY(find);
        QTest::keyClicks(find->searchEdit(), "S0");
        QTest::keyClick(find->searchEdit(), Qt::Key_Down);
        QTest::keyClick(find->searchEdit(), Qt::Key_Down);
        find->accept();
    });
    // Moving to the first row first proves that the find, not the earlier current row, selects
    // S09.
    w.QBaseInfo.first();
    test::clickAction(w.ToolBar, w.acFind);
    QCOMPARE(w.QBaseInfo.text("fCode"), QString("S09"));
    test::clickAction(w.ToolBar, w.acModify);
    QVERIFY(w.isEditing());
    // The grid is disabled while a record is being edited and enabled again after the save, so the
    // current row cannot change under the edit panel.
    QVERIFY(!w.grid->isEnabled());
    test::typeInto(edits.at(2), "三号楼");  // the address
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(cs_->account().scalar("select fAddress from tStorage where fCode = 'S09'").toString(), QString("三号楼"));
    QVERIFY(w.grid->isEnabled());

    // delete it
    script.clear();
    script.answer(Answer::Ok);
    test::clickAction(w.ToolBar, w.acDelete);
    QCOMPARE(script.texts(), QStringList{"您确定要删除当前记录吗?"});
    QCOMPARE(cs_->account().scalar("select count(*) from tStorage where fCode = 'S09'").toInt(), 0);
    // Only the seeded storages are left, two of them, once S09 is deleted.
    QCOMPARE(w.QBaseInfo.recordCount(), 2);
}

// Built-in employee types cannot be modified or deleted, while user types can. A type still used
// by employees is not deleted, and a new type is saved with fFlag 0.
void TestCatalogues::builtInEmployeeTypesStayAsTheyAre() {
    msg::Script script;
    TfrmBaseEType w(nullptr, "coEType", 1);
    test::showActive(&w);
    QVERIFY(w.QBaseInfo.locate("fName", {"销售员"}));
    QVERIFY(!w.acModify->isEnabled());
    QVERIFY(!w.acDelete->isEnabled());
    QVERIFY(w.acNew->isEnabled());
    QVERIFY(w.QBaseInfo.locate("fName", {"技术员"}));
    QVERIFY(w.acModify->isEnabled());
    QVERIFY(w.acDelete->isEnabled());

    // a type with employees is not deleted
    QVERIFY(w.QBaseInfo.locate("fName", {"管理人员"}));
    script.answer(Answer::Ok);
    // Called directly rather than through the toolbar, so the window's own check refuses the
    // delete, not a disabled action.
    w.acDeleteExecute();
    // Compared with startsWith, so text that may follow the refusal does not matter.
    QVERIFY2(script.last().startsWith("删除失败!\n\r员工类型“管理人员”已被职员使用，不能删除！"), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select count(*) from tEType where fName = '管理人员'").toInt(), 1);
    // one without is
    QVERIFY(w.QBaseInfo.locate("fName", {"技术员"}));
    script.clear();
    script.answer(Answer::Ok);
    w.acDeleteExecute();
    QCOMPARE(cs_->account().scalar("select count(*) from tEType where fName = '技术员'").toInt(), 0);

    // a new type is a user type; an empty name is refused
    w.acNewExecute();
    script.clear();
    // acSaveExecute returns false when a check fails, and the window stays in edit mode for the
    // next attempt.
    QVERIFY(!w.acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"员工类别不能为空，请重新输入！"});
    test::typeInto(w.edName, "临时工");
    QVERIFY(w.acSaveExecute());
    QCOMPARE(cs_->account().scalar("select fFlag from tEType where fName = '临时工'").toInt(), 0);
    QVERIFY(w.acModify->isEnabled());
}

// Each row lists the messages that successive saves must show while the fields are filled one at a
// time. Only the all-employees list asks for the type, because the seller and purchaser windows
// preset it.
void TestCatalogues::employeeChecksInTheirOrder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("messages");  // as the fields are filled in one by one
    QTest::newRow("sellers") << "sell"
                             << QStringList{"销售员编号不能为空，请重新输入！", "销售员名称不能为空，请重新输入！",
                                            "所属部门不能为空，请重新输入！", "员工性别不能为空，请重新输入！"};
    QTest::newRow("purchasers") << "purchase"
                                << QStringList{"采购员编号不能为空，请重新输入！", "采购员名称不能为空，请重新输入！",
                                               "所属部门不能为空，请重新输入！", "员工性别不能为空，请重新输入！"};
    QTest::newRow("all employees") << "all"
                                   << QStringList{"销售员编号不能为空，请重新输入！", "销售员名称不能为空，请重新输入！",
                                                  "员工类别不能为空，请重新输入！", "所属部门不能为空，请重新输入！",
                                                  "员工性别不能为空，请重新输入！"};
}

// Builds one of three employee windows through the common TfrmEmployeeBase interface. Each save
// attempt must fail on exactly the next expected message until all fields are filled.
void TestCatalogues::employeeChecksInTheirOrder() {
    QFETCH(QString, kind);
    QFETCH(QStringList, messages);
    msg::Script script;
    std::unique_ptr<TfrmEmployeeBase> w;
    if (kind == "sell") w = std::make_unique<TfrmBasesell>(nullptr, "baOperation", 2);
    if (kind == "purchase") w = std::make_unique<TfrmBasePurchaser>(nullptr, "baBuyer", 3);
    if (kind == "all") w = std::make_unique<TfrmBaseEmployee>(nullptr, "coEmployee", 1);
    test::showActive(w.get());
    w->acNewExecute();
    // A new record takes the window's default type, which is null only for the all-employees
    // window.
    QCOMPARE(w->QBaseInfo.value("fTypeID"), w->defaultType());
    QCOMPARE(w->defaultType().isNull(), kind == "all");
    const int dept = cs_->account().scalar("select fID from tDepartment where fCode = '02-1'").toInt();
    // scalar returns the first row's value if several types have fFlag 1.
    const int type = cs_->account().scalar("select fID from tEType where fFlag = 1").toInt();
    // One step per field in the order the checks run: code, name, type, department, sex. The type
    // and sex steps emit keyChosen and activated by hand, so the window reacts as it would to a
    // user choice.
    const QList<std::function<void()>> fill{
        [&] { test::typeInto(w->edCode, "X01"); },
        [&] { test::typeInto(w->edName, "新员工"); },
        [&] { w->cbType->setKey(type), Q_EMIT w->cbType->keyChosen(type); },
        [&] { w->cbDept->chooseKey(dept); },
        [&] { w->cbSex->setCurrentIndex(1), Q_EMIT w->cbSex->activated(1); },
    };
    int step = 0;
    for (const QString& m : messages) {
        script.clear();
        QVERIFY(!w->acSaveExecute());
        QCOMPARE(script.texts(), QStringList{m});
        // fill in what was missing (the type is there already unless this is the list of all)
        while (step < fill.size()) {
            const bool typeStep = step == 2;
            fill[step++]();
            if (!(typeStep && kind != "all")) break;
        }
    }
    script.clear();
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select fDeptCode from tEmployee where fCode = 'X01'").toString(), QString("02-1"));
    // Sex index 1 chosen in the combo is what gets stored in fSex.
    QCOMPARE(cs_->account().scalar("select fSex from tEmployee where fCode = 'X01'").toString(), QString("女"));
}

// The storage-keeper window lists only keepers, and a new employee in it is fixed to the keeper
// type. The duplicate check covers employees of every type.
void TestCatalogues::newStorageKeeperIsListedAsOne() {
    msg::Script script;
    TfrmBaseStorageManager w(nullptr, "baStorageManager", 4);
    test::showActive(&w);
    QCOMPARE(w.windowTitle(), QString("仓管员资料"));
    QCOMPARE(w.QBaseInfo.recordCount(), 1);  // 孙伟
    // Switching to page 1 first shows that acNew returns to page 0 and focuses the code edit.
    w.pages->setCurrentIndex(1);
    test::clickAction(w.ToolBar, w.acNew);
    QCOMPARE(w.pages->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), w.edCode);
    QCOMPARE(w.cbType->currentText(), QString("仓管员"));
    QTest::keyClicks(w.edCode, "E309");
    test::typeInto(w.edName, "钱多多");
    w.cbDept->chooseKey(cs_->account().scalar("select fID from tDepartment where fCode = '03'"));
    w.cbSex->setCurrentIndex(0);
    Q_EMIT w.cbSex->activated(0);
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // Read through the vStorageManager view, so the row must be classed as a keeper there, not
    // only stored in tEmployee.
    QCOMPARE(cs_->account().scalar("select fName from vStorageManager where fCode = 'E309'").toString(),
             QString("钱多多"));
    QCOMPARE(w.QBaseInfo.text("sTypeName"), QString("仓管员"));

    // the code of another employee, of any kind, is refused
    test::clickAction(w.ToolBar, w.acNew);
    // e101 is an employee of another type, yet it is refused as a duplicate.
    QTest::keyClicks(w.edCode, "e101");
    QTest::keyClick(w.edCode, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"员工编码重复，请重新输入"});
    w.cancelChanges();
}

// The bill-type window has a fixed set of 25 seeded rows. New and delete are unavailable, codes
// are cut to four characters, and names are read-only.
void TestCatalogues::billPrefixOfAtMostFourCharacters() {
    msg::Script script;
    TfrmBaseSheetType w(nullptr, "coSheet", 1);
    test::showActive(&w);
    QCOMPARE(w.QBaseInfo.recordCount(), 25);
    QVERIFY(!w.acNew->isEnabled() && !w.acNew->isVisible());
    QVERIFY(!w.acDelete->isEnabled());
    QVERIFY(w.findChild<QLabel*>() != nullptr);
    bool hint = false;
    for (QLabel* l : w.findChildren<QLabel*>()) hint = hint || l->text() == "单据编码的最大长度为4位";
    QVERIFY(hint);
    test::clickAction(w.ToolBar, w.acModify);
    w.edCode->setFocus();
    w.edCode->selectAll();
    // Five characters are typed, but the edit keeps only four, as the next comparison shows.
    QTest::keyClicks(w.edCode, "XSDD9");
    QCOMPARE(w.edCode->text(), QString("XSDD"));
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select fCode from tBillType where fID = 1").toString(), QString("XSDD"));
    // the name is not edited here
    w.acModifyExecute();
    // The second line edit of the panel is the name, and it stays read-only even in modify mode.
    QVERIFY(w.editPanel()->findChildren<QLineEdit*>().at(1)->isReadOnly());
    w.cancelChanges();
}

// Selecting a department filters QQuery to it and its sub-departments: "02" yields 3 employees,
// including none with code E001, while "02-1" yields 1.
void TestCatalogues::employeesByDepartmentReport() {
    msg::Script script;
    TfrmQueryPurchaser w(nullptr, "reEmployeebyDep", 1);
    test::showActive(&w);
    // the department and its sub-departments
    QVERIFY(w.QDept.locate("fCode", {"02"}));
    QCOMPARE(w.QQuery.recordCount(), 3);
    QVERIFY(!w.QQuery.locate("fCode", {"E001"}));
    QVERIFY(w.QDept.locate("fCode", {"02-1"}));
    QCOMPARE(w.QQuery.recordCount(), 1);
    QVERIFY(w.QDept.locate("fCode", {"02"}));
    // The current row is moved to 1 so the test can check afterwards that rendering the report
    // leaves it there.
    w.QQuery.moveTo(1);

    const QString pdf = QDir::temp().filePath("tessor_employees_by_dept.pdf");
    QString error;
    QVERIFY2(report::writePdf(w.renderReport(), pdf, &error), qPrintable(error));
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(test::screenshotDir() + "/employees_by_department.pdf");
    QFile::copy(pdf, test::screenshotDir() + "/employees_by_department.pdf");
    QCOMPARE(w.QQuery.currentIndex(), 1);
    // The expected strings are cell values run together with no separators, which is the form of
    // the squeezed text.
    const QString text = test::squeezed(test::pdfText(pdf));
    QVERIFY2(text.contains("销售部员工资料"), qPrintable(text));
    QVERIFY(text.contains("部门：销售部"));
    for (const char* head : {"职员代码", "职员名称", "部门", "职员类别", "性别", "职务", "联系电话", "入职日期"})
        QVERIFY2(text.contains(QString::fromUtf8(head)), head);
    QVERIFY(text.contains("E101李明内销科销售员男销售经理65230010"));
    QVERIFY(text.contains("2016-05-10"));
    QVERIFY(text.contains("共3条记录"));
    // An employee outside the chosen department must not appear in the report.
    QVERIFY(!text.contains("王建国"));
    QFile::remove(pdf);
}

// Selecting an employee type by fFlag filters QQuery: flag 1 gives 3 employees and flag 3 gives 1.
// The report heading and rows then follow that type.
void TestCatalogues::employeesByTypeReport() {
    msg::Script script;
    TfrmQuerySeller w(nullptr, "reEmploeebyType", 1);
    test::showActive(&w);
    QVERIFY(w.QEType.locate("fFlag", {1}));
    QCOMPARE(w.QQuery.recordCount(), 3);
    QVERIFY(w.QEType.locate("fFlag", {3}));
    QCOMPARE(w.QQuery.recordCount(), 1);
    const QString pdf = QDir::temp().filePath("tessor_employees_by_type.pdf");
    QVERIFY(report::writePdf(w.renderReport(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    QVERIFY2(text.contains("仓管员员工资料"), qPrintable(text));
    QVERIFY(text.contains("E301孙伟仓储部仓管员男仓库主管"));
    QVERIFY(text.contains("共1条记录"));
    QFile::remove(pdf);
}

// Saves images of three windows in a chosen state; each save must succeed, but the image contents
// are not checked.
void TestCatalogues::screenshots() {
    msg::Script script;
    TfrmBaseDepartment dept(nullptr, "coDepartment", 1);
    test::showActive(&dept);
    dept.treeCode->tree()->expandAll();
    QVERIFY(dept.QBaseInfo.locate("fCode", {"02-1"}));
    QVERIFY(dept.grab().save(test::screenshotDir() + "/department.png"));

    TfrmBasesell sellers(nullptr, "baOperation", 2);
    test::showActive(&sellers);
    QVERIFY(sellers.grab().save(test::screenshotDir() + "/sellers.png"));

    TfrmQueryPurchaser query(nullptr, "reEmployeebyDep", 1);
    test::showActive(&query);
    QVERIFY(query.QDept.locate("fCode", {"02"}));
    QVERIFY(query.grab().save(test::screenshotDir() + "/employees_by_department.png"));
}

QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
