/*
 * Qt Test suite for the client shell's helpers, run without a server: money in capitals, weekday
 * names, tree building from result rows, the rights lookup, the page catalogue, module enabling,
 * page groups, menus and flow, the one-window-per-class opening rule, the quit rule, Enter moving
 * focus, and an unreachable server. Tests share the global session(), which setSession replaces
 * wholesale at the start of each test that needs it. initTestCase writes the pictures once into a
 * temporary directory that also holds Client.ini. makeMain builds the data module and the main
 * window per test, and cleanup drops them main window first, since TfrmMain is built on a
 * reference to the data module. msg::Script objects capture the message boxes shown while they
 * live, so tests can read texts and kinds and queue answers.
 */
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTcpServer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/shell/catalogue.h"
#include "client/shell/flowview.h"
#include "client/shell/globals.h"
#include "client/shell/pictures.h"
#include "client/shell/tfrmbase.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmmaincontrol.h"
#include "client/shell/tfrmmodulecontrol.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

namespace {

// Rights rows as pGetRight returns them: (module, action, insert, edit).
ResultTable rightsRows(const QList<std::tuple<int, QString, bool, bool>>& rows) {
    ResultTable t;
    // Every row gets function ID 0, run 1 and print 1, and all other rights 0 except insert and
    // edit. That is why rightsLookupRule finds print set although no tuple field carries it.
    t.columns = {"ffunctionid", "fmoduleid", "factionname", "frun", "finsert", "fedit", "fdelete", "fprint",
                 "fconfirm",    "fcancel",   "ffinish",     "fstart"};
    for (const auto& [module, action, insert, edit] : rows)
        t.rows << QVariantList{0, module, action, 1, insert ? 1 : 0, edit ? 1 : 0, 0, 1, 0, 0, 0, 0};
    return t;
}

// The whole Session is replaced before the fields are set, so account, rights or flags left by an
// earlier test never leak into the next one. Only the fields set here differ from a default
// Session.
void setSession(bool admin, bool inEffect, const ResultTable& rights) {
    Session& s = session();
    s = Session{};
    s.userId = 7;
    s.userName = QStringLiteral("王丽");
    s.isAdmin = admin;
    s.accountInEffect = inEffect;
    s.rights = rights;
}

// A working window for the opening rule.
class TestWindow : public TfrmBase {
public:
    // Each construction bumps the shared counter, which lets the opening-rule test see whether a
    // second request built a new window. The four editors are laid out in this order, so Enter
    // should walk first, second, memo, last.
    TestWindow(QWidget* owner, const QString& action, int module) : TfrmBase(owner, action, module) {
        ++created;
        auto* l = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        memo = new QPlainTextEdit(this);
        last = new QLineEdit(this);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(last)})
            l->addWidget(w);
    }
    // Static and shared by every TestWindow; openingRuleOneInstancePerClass resets it to 0 before
    // counting.
    static inline int created = 0;
    QLineEdit* first;
    QLineEdit* second;
    QPlainTextEdit* memo;
    QLineEdit* last;
};

}  // namespace

class TestClientHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void money_data();
    void money();
    void weekdays();
    void treeBuilder();
    void rightsLookupRule();
    void catalogueIsConsistent();
    void moduleEnabling_data();
    void moduleEnabling();
    void pageFunctionsFollowRights();
    void pageGroupsMenuAndFlow();
    void missingPictureStillAppliesRights();
    void openingRuleOneInstancePerClass();
    void quitRule();
    void enterMovesFocus();
    void freedWindowIsNotCalledBack();
    void unreachableServer();

private:
    // Lives for the whole run: it holds the written pictures and the Client.ini of every data
    // module made by makeMain.
    QTemporaryDir pictures_;
    // Declared before main_, so default destruction also frees the main window first. cleanup
    // resets both in that same order.
    std::unique_ptr<TdmClient> dm_;
    std::unique_ptr<TfrmMain> main_;
    // Client.ini points into the temporary directory, so no test reads or writes a real settings
    // file. The data module must exist first because the main window takes it by reference.
    void makeMain() {
        ClientSettings s;
        s.path = pictures_.filePath("Client.ini");
        dm_ = std::make_unique<TdmClient>(s);
        main_ = std::make_unique<TfrmMain>(*dm_);
    }
};

void TestClientHelpers::initTestCase() {
    QVERIFY(pictures_.isValid());
    // Writes the bitmap files the pages load. missingPictureStillAppliesRights is the only test
    // that points elsewhere.
    QVERIFY(writePictures(pictures_.path()));
    setPictureDir(pictures_.path());
}

void TestClientHelpers::cleanup() {
    // Main window before data module, because the window refers to it.
    main_.reset();
    dm_.reset();
    // Points picture lookup back at the written pictures after a test that switched to an empty
    // directory.
    setPictureDir(pictures_.path());
}

// Rows cover the zero-filling rules, rounding to the cent, the sign, and the overflow limit.
// 9999999999999.99 is the largest accepted amount, and 10000000000000 or NaN gives the overflow
// text. The 9999999999999.995 row overflows only after rounding to cents, which shows the limit is
// checked on the rounded value. The 1.005 row expects the text for 1.01, although the double
// nearest 1.005 lies just below it.
void TestClientHelpers::money_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("1234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("100") << 100.0 << "壹佰元整";
    QTest::newRow("10.5") << 10.5 << "壹拾元零伍角整";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.5") << 0.5 << "伍角整";
    QTest::newRow("1005") << 1005.0 << "壹仟零伍元整";
    QTest::newRow("120000") << 120000.0 << "壹拾贰万元整";
    QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
    QTest::newRow("100010001.01") << 100010001.01 << "壹亿零壹万零壹元零壹分";
    QTest::newRow("max") << 9999999999999.99 << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("0") << 0.0 << "零元";
    QTest::newRow("0.01") << 0.01 << "壹分";
    QTest::newRow("20.3") << 20.3 << "贰拾元零叁角整";
    QTest::newRow("10000") << 10000.0 << "壹万元整";
    QTest::newRow("ten trillion") << 10000000000000.0 << "金额溢出";
    QTest::newRow("not a number") << std::nan("") << "金额溢出";
    QTest::newRow("1.005 rounds up") << 1.005 << "壹元零壹分";
    QTest::newRow("12.344 rounds down") << 12.344 << "壹拾贰元叁角肆分";
    QTest::newRow("0.004 is zero") << 0.004 << "零元";
    QTest::newRow("negative") << -1005.5 << "负壹仟零伍元伍角整";
    QTest::newRow("negative overflow") << -1e14 << "金额溢出";
    QTest::newRow("rounding past the limit") << 9999999999999.995 << "金额溢出";
}

void TestClientHelpers::money() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    // Exact string comparison: any extra or missing zero character fails the row.
    QCOMPARE(moneyInCapitals(amount), text);
}

void TestClientHelpers::weekdays() {
    // weekdayName counts 1 as Sunday through 7 as Saturday. Anything outside that range, like 0,
    // gives an empty string.
    QCOMPARE(weekdayName(1), QStringLiteral("日"));
    QCOMPARE(weekdayName(7), QStringLiteral("六"));
    QCOMPARE(weekdayName(0), QString());
    // 2024-03-03 was a Sunday, 2024-03-04 a Monday
    QCOMPARE(weekdayNameOfQtDay(QDate(2024, 3, 3).dayOfWeek()), QStringLiteral("日"));
    QCOMPARE(weekdayNameOfQtDay(QDate(2024, 3, 4).dayOfWeek()), QStringLiteral("一"));
}

// Each level is a name column followed by an ID column. addRowPathToTree walks the levels of one
// row and reuses a child with the same name under the current parent, or creates it with that
// row's ID. It stops at the first name that is blank after trimming and returns the deepest node
// reached. If level 1 is blank it adds nothing and returns nullptr.
void TestClientHelpers::treeBuilder() {
    ResultTable t;
    t.columns = {"AName", "AID", "BName", "BID", "CName", "CID"};
    t.rows = {{"裁剪", 1, "前片", 11, "A线", 111},
              {"裁剪", 1, "前片", 12, "B线", 112},   // same levels 1 and 2, another level 3
              {"裁剪", 1, "  ", 0, "C线", 113},       // empty level-2 name: the level-1 node
              {"缝制", 2, "后片", 21, "", 0},
              {" ", 0, "X", 0, "Y", 0}};              // empty level-1 name: nothing
    QTreeWidget tree;
    QList<QTreeWidgetItem*> reached;
    // Row 2 stops at its blank level-2 name and returns the existing level-1 node. Row 3 stops at
    // its empty level-3 name and returns the new level-2 node.
    for (int r = 0; r < t.rowCount(); ++r) reached << addRowPathToTree(3, false, t, r, &tree);
    // Two top-level nodes only: the last row's blank level-1 name added none.
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* cut = findChildNode(&tree, nullptr, "裁剪");
    QVERIFY(cut);
    QCOMPARE(cut->data(0, Qt::UserRole).toInt(), 1);
    QCOMPARE(cut->childCount(), 1);
    QTreeWidgetItem* front = findChildNode(&tree, cut, "前片");
    QCOMPARE(front->childCount(), 2);
    // The second row reached the existing level-2 node by name, so its own ID (12) was not written
    // over the first one (11).
    QCOMPARE(front->data(0, Qt::UserRole).toInt(), 11);  // the first row's ID stays
    QCOMPARE(reached[0]->text(0), QStringLiteral("A线"));
    QCOMPARE(reached[1]->text(0), QStringLiteral("B线"));
    QCOMPARE(reached[1]->data(0, Qt::UserRole).toInt(), 112);
    QCOMPARE(reached[2], cut);
    QCOMPARE(reached[3]->text(0), QStringLiteral("后片"));
    QCOMPARE(reached[4], nullptr);
    QCOMPARE(findChildNode(&tree, nullptr, "前片"), nullptr);  // only among the given parent's children
    QCOMPARE(reached[0]->checkState(0), Qt::Unchecked);
    // Asked for zero levels, nothing is walked and the result is nullptr even for a good row.
    QCOMPARE(addRowPathToTree(0, false, t, 0, &tree), nullptr);
    // two levels only, with the check flag: created nodes below level 1 are checked
    QTreeWidget checked;
    // Limited to two levels, row 0 ends at its level-2 node, and its level-3 column is ignored.
    QTreeWidgetItem* node = addRowPathToTree(2, true, t, 0, &checked);
    QCOMPARE(node->text(0), QStringLiteral("前片"));
    QCOMPARE(node->checkState(0), Qt::Checked);
    QCOMPARE(node->childCount(), 0);
    // With the check flag, only nodes below level 1 get a check state. The top-level node carries
    // no CheckStateRole data at all, not even Unchecked.
    QVERIFY(checked.topLevelItem(0)->data(0, Qt::CheckStateRole).isNull());
}

void TestClientHelpers::rightsLookupRule() {
    // Two rows match module 2 and saSaleOrder: the first grants insert but not edit, the second
    // the reverse. The lookup takes the first match, so the result below is insert yes, edit no.
    setSession(false, true, rightsRows({{2, "saSaleOrder", true, false}, {2, "saSaleOrder", false, true}, {3, "stSubmit", false, false}}));
    Rights r = rightsFor(2, "saSaleOrder");
    QVERIFY(r.run);
    QVERIFY(r.insert);  // the first row decides
    QVERIFY(!r.edit);
    // Print comes from the fixed 1 that rightsRows puts in every row.
    QVERIFY(r.print);
    QVERIFY(!r.confirm);
    // The match needs both the module and the action: stSubmit exists only under module 3.
    QCOMPARE(rightsFor(2, "stSubmit"), Rights{});  // same action, another module
    QVERIFY(rightsFor(3, "stSubmit").run);
    QCOMPARE(rightsFor(3, "stsubmit"), Rights{});  // names compare exactly
    // A module counts as available when any rights row names it. Module 3 has only the stSubmit
    // row, and module 1 has none.
    QVERIFY(moduleAvailable(3));
    QVERIFY(!moduleAvailable(1));
    QVERIFY(functionAvailable(2, "saSaleOrder"));
    // an administrator holds every right, whatever the set holds (even nothing)
    setSession(true, true, ResultTable{});
    QCOMPARE(rightsFor(9, "acPay"), Rights::all());
    QCOMPARE(rightsFor(0, QString()), Rights::all());
}

// Functions are numbered per page from 1 in catalogue order, and functionId combines the module
// with that position. The asserted examples fit module × 100 + position. Checks: action names are
// unique within a page, IDs are unique across pages, and every function has the run kind. A tag is
// either 10 or an index into the page's groups, and each flow step names a function of its own
// page.
void TestClientHelpers::catalogueIsConsistent() {
    QCOMPARE(int(pageCatalogue().size()), kModuleCount);
    int total = 0;
    QSet<int> ids;
    for (const PageDef& p : pageCatalogue()) {
        QSet<QString> names;
        int n = 0;
        for (const PageFunctionDef& f : p.functions) {
            QVERIFY2(!names.contains(f.action), f.action);  // an action name is unique on its page
            names.insert(f.action);
            const int id = functionId(p.moduleId, ++n);
            QVERIFY(!ids.contains(id));
            ids.insert(id);
            QVERIFY(f.kinds & KindRun);
            QVERIFY(f.tag == 10 || f.tag < int(p.groups.size()));
        }
        for (const FlowStepDef& s : p.flow) QVERIFY2(names.contains(s.action), s.action);
        total += int(p.functions.size());
    }
    // The catalogue's full function count. templateFunctionsMatchPages checks the database
    // template against the same walk.
    QCOMPARE(total, 211);
    QCOMPARE(functionId(2, 1), 201);
    QCOMPARE(functionId(2, 12), 212);
    QCOMPARE(functionId(11, 36), 1136);
    // the same action name opens different windows on different pages
    QCOMPARE(QString(functionDef(2, "stSubmit")->windowClass), QStringLiteral("TfrmSellOrderSubmit"));
    QCOMPARE(QString(functionDef(3, "stSubmit")->windowClass), QStringLiteral("TfrmPurchaseOrderSubmit"));
    QCOMPARE(QString(functionDef(11, "baCustomer")->windowClass), QStringLiteral("TfrmQueryCustomer"));
    QCOMPARE(QString(functionDef(7, "baMPSTemplete")->category), QStringLiteral("基本设置"));
    QCOMPARE(QString(functionDef(5, "baprovider")->category), QStringLiteral("基础资料"));
    QCOMPARE(QString(functionDef(11, "shPayQuery")->category), QStringLiteral("单据查询"));
    QCOMPARE(QString(functionDef(11, "baCustomerAccIO")->category), QStringLiteral("资金查询"));
    QCOMPARE(QString(functionDef(6, "mrpEditBom")->category), QStringLiteral("MRP计划"));
    QCOMPARE(QString(pageDef(4)->caption), QStringLiteral("仓库管理"));
    // A page can carry a caption different from its menu caption.
    QCOMPARE(QString(pageDef(4)->menuCaption), QStringLiteral("库存管理"));
}

// Expected rule, traced by the rows: an administrator with the book in effect gets all twelve
// modules. With the book not in effect, the administrator gets only module 1 plus the take-effect
// and import actions. A clerk gets the modules named in his rights when the book is in effect.
// Otherwise a clerk gets module 1 only, and only if his rights name it. Take-effect and import
// stay off for every clerk.
void TestClientHelpers::moduleEnabling_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("inEffect");
    QTest::addColumn<QList<int>>("rightModules");
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<bool>("takeEffect");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("administrator, in effect") << true << true << QList<int>{} << all << false;
    QTest::newRow("administrator, not in effect") << true << false << QList<int>{} << QList<int>{1} << true;
    QTest::newRow("clerk, in effect") << false << true << QList<int>{2, 4} << QList<int>{2, 4} << false;
    QTest::newRow("clerk with module 1, not in effect") << false << false << QList<int>{1, 2} << QList<int>{1} << false;
    QTest::newRow("clerk without module 1, not in effect") << false << false << QList<int>{2} << QList<int>{} << false;
    QTest::newRow("clerk without rights") << false << true << QList<int>{} << QList<int>{} << false;
}

void TestClientHelpers::moduleEnabling() {
    QFETCH(bool, admin);
    QFETCH(bool, inEffect);
    QFETCH(QList<int>, rightModules);
    QFETCH(QList<int>, enabled);
    QFETCH(bool, takeEffect);
    QList<std::tuple<int, QString, bool, bool>> rows;
    // Only the module numbers matter for enabling, so every row carries the same dummy action and
    // no insert or edit.
    for (int m : rightModules) rows.append({m, QStringLiteral("x"), false, false});
    setSession(admin, inEffect, rightsRows(rows));
    makeMain();
    main_->applyModuleEnabling();
    QList<int> on;
    for (int m = 1; m <= kModuleCount; ++m)
        if (main_->moduleAction(m)->isEnabled()) on << m;
    QCOMPARE(on, enabled);
    QCOMPARE(main_->takeEffectAction()->isEnabled(), takeEffect);
    QCOMPARE(main_->importAction()->isEnabled(), takeEffect);
    // the launcher's buttons follow the module actions
    TfrmMainControl* launcher = main_->launcher();
    // One launcher button per module, indexed module − 1; each must share its module action's
    // enabled state.
    QCOMPARE(launcher->moduleButtons().size(), 12);
    for (int m = 1; m <= kModuleCount; ++m)
        QCOMPARE(launcher->moduleButtons()[m - 1]->isEnabled(), enabled.contains(m));
    QCOMPARE(launcher->moduleButtons()[1]->text(), QStringLiteral("销售管理"));
}

void TestClientHelpers::pageFunctionsFollowRights() {
    // The module-3 stCanel row must not enable anything on page 2: only the two module-2 rows
    // count.
    setSession(false, true, rightsRows({{2, "saSaleOrder", true, true}, {2, "stSubmit", false, false}, {3, "stCanel", false, false}}));
    makeMain();
    TfrmModuleControl* sell = main_->showModulePage(2);
    QStringList on;
    for (QAction* a : sell->functions())
        if (a->isEnabled()) on << a->objectName();
    // Order follows the page's function order in the catalogue.
    QCOMPARE(on, (QStringList{"saSaleOrder", "stSubmit"}));
    // flow buttons share their actions' state
    QVERIFY(sell->flowView()->button("saSaleOrder")->isEnabled());
    QVERIFY(!sell->flowView()->button("saBargain")->isEnabled());
    // an administrator's page offers everything
    setSession(true, true, ResultTable{});
    TfrmModuleControl* stock = main_->showModulePage(4);
    for (QAction* a : stock->functions()) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // one page per class: asking again shows the open one
    QCOMPARE(main_->showModulePage(2), sell);
    // The two pages only: the launcher was never requested here, so it is no sub-window.
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 2);
}

void TestClientHelpers::pageGroupsMenuAndFlow() {
    setSession(true, true, ResultTable{});
    makeMain();
    TfrmModuleControl* sell = main_->showModulePage(2);
    QCOMPARE(sell->windowTitle(), QStringLiteral("销售管理"));
    QVERIFY(sell->flowShown());  // group 0 of a page with a flow view
    // isHidden, not isVisible: the main window is never shown in this test, so isVisible would be
    // false for every button.
    auto visible = [](const QList<QToolButton*>& buttons) {
        QStringList texts;
        for (QToolButton* b : buttons)
            if (!b->isHidden()) texts << b->text();
        return texts;
    };
    QCOMPARE(visible(sell->groupButtons()), (QStringList{"业务流程", "基本设置", "销售处理", "状态维护", "查询打印"}));
    // Group 0 shows the flow view, so no centre buttons are visible yet.
    QCOMPARE(visible(sell->centreButtons()), QStringList{});
    // Clicking a group button does the same as chooseGroup: the flow view hides and the centre
    // shows that group's functions.
    sell->groupButtons()[2]->click();
    QVERIFY(!sell->flowShown());
    QCOMPARE(visible(sell->centreButtons()),
             (QStringList{"合同维护", "销售订单", "销售出仓单", "销售退货单", "直接出库", "直接退货"}));
    sell->chooseGroup(4);
    QCOMPARE(visible(sell->centreButtons()).size(), 12);
    sell->chooseGroup(3);
    QCOMPARE(visible(sell->centreButtons()), (QStringList{"作废", "审核", "结单"}));
    // Centre buttons use the page's own QActions as default actions, so their enabled state and
    // triggering follow the rights.
    QCOMPARE(sell->centreButtons()[1]->defaultAction(), sell->function("stSubmit"));
    // the page menu: categories placed by tag, less one on pages with a flow view
    QStringList menus;
    for (QMenu* m : sell->pageMenus()) menus << m->title();
    // The first group's category is absent from the page menus because this page has a flow view.
    QCOMPARE(menus, (QStringList{"基本设置", "销售处理", "状态维护", "查询打印"}));
    // merged into the main menu bar before "帮助" while the page is active
    QStringList bar;
    for (QAction* a : main_->menuBar()->actions()) bar << a->text();
    // The page menus are inserted into the main menu bar after the two fixed menus and before the
    // help menu, while this page is active.
    QCOMPARE(bar, (QStringList{"系统管理", "模块管理", "基本设置", "销售处理", "状态维护", "查询打印", "帮助"}));

    // the system page: no flow view; five groups, the rest hidden
    TfrmModuleControl* system = main_->showModulePage(1);
    QVERIFY(!system->flowShown());
    // A page without a flow view starts on group 0's function buttons instead.
    QCOMPARE(visible(system->centreButtons()), (QStringList{"企业资料", "单据编码方案"}));
    system->chooseGroup(1);
    QCOMPARE(visible(system->centreButtons()).size(), 14);  // the largest group
    // the report page: an empty navigator; the planning page's template is in a menu only
    TfrmModuleControl* reports = main_->showModulePage(10);
    // Page 10 has neither groups nor menus, and that holds without errors.
    QCOMPARE(visible(reports->groupButtons()), QStringList{});
    QCOMPARE(reports->pageMenus().size(), 0);
    TfrmModuleControl* planning = main_->showModulePage(7);
    QStringList planningMenus;
    for (QMenu* m : planning->pageMenus()) planningMenus << m->title();
    // A function with tag 10 belongs to no group button. Its category menu is placed after the
    // group categories.
    QCOMPARE(planningMenus, (QStringList{"生产大纲", "MPS计划", "综合查询", "基本设置"}));  // the template (tag 10) comes last
    QVERIFY(planning->pageMenus().last()->actions().contains(planning->function("baMPSTemplete")));
    // the business-flow view's plain buttons show other pages
    TfrmModuleControl* flow = main_->showModulePage(5);
    QCOMPARE(flow->flowView()->button("@purchase")->text(), QStringLiteral(">>物料采购流程>>"));
    // Clicking the flow view's plain button opens another page through the main window. Only its
    // existence is checked afterwards.
    static_cast<QAbstractButton*>(flow->flowView()->button("@purchase"))->click();
    QVERIFY(main_->modulePage(3));
    static_cast<QAbstractButton*>(flow->flowView()->button("@produceflow"))->click();
    QVERIFY(main_->modulePage(8));
    // the alarm page's functions do nothing
    TfrmModuleControl* alarm = main_->showModulePage(12);
    // Functions on page 12 open no window, so openPageFunction returns nullptr.
    QCOMPARE(openPageFunction(alarm, 12, "quAlarmQuery"), nullptr);
}

// Pictures point at an empty directory, and cleanup restores them. The Script is created after
// makeMain, so it captures only what showModulePage shows: a single error box naming both missing
// bitmaps. Rights, menus and the flow view must still be set up.
void TestClientHelpers::missingPictureStillAppliesRights() {
    QTemporaryDir empty;
    setPictureDir(empty.path());
    setSession(false, true, rightsRows({{2, "saSaleOrder", false, false}}));
    makeMain();
    msg::Script script;
    TfrmModuleControl* sell = main_->showModulePage(2);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].kind, msg::Kind::Error);
    QVERIFY(script.last().contains("ModuleLeft.Bmp"));
    QVERIFY(script.last().contains("ModuleRight.Bmp"));
    QVERIFY(sell->function("saSaleOrder")->isEnabled());
    QVERIFY(!sell->function("saBargain")->isEnabled());  // a missing picture opens nothing
    QCOMPARE(sell->pageMenus().size(), 4);
    QVERIFY(sell->flowShown());
}

void TestClientHelpers::openingRuleOneInstancePerClass() {
    // Module 1's coCustomer grants edit only, module 2's baCustomer insert only. Both are expected
    // to open TfrmBaseCustomer, which lets the test tell which opener's rights the window kept.
    setSession(false, true, rightsRows({{1, "coCustomer", false, true}, {2, "baCustomer", true, false}}));
    makeMain();
    // stands in for the customer catalogue while this test runs
    const WindowFactory* real = windowClassFactory("TfrmBaseCustomer");
    // The current factory is copied before the replacement, so it can be registered again at the
    // end. An empty copy means none existed, and the entry is removed instead.
    const WindowFactory saved = real ? *real : WindowFactory();
    // From here on, requests for this window class build a TestWindow with the owner, module and
    // action the page passes.
    registerWindowClass("TfrmBaseCustomer", [](QWidget* owner, int module, const QString& action) -> QWidget* {
        return new TestWindow(owner, action, module);
    });
    TestWindow::created = 0;
    TfrmModuleControl* system = main_->showModulePage(1);
    TfrmModuleControl* sell = main_->showModulePage(2);
    system->function("coCustomer")->trigger();
    auto* w = qobject_cast<TfrmBase*>(liveInstance("TfrmBaseCustomer"));
    QVERIFY(w);
    QCOMPARE(w->moduleId(), 1);
    QCOMPARE(w->actionName(), QStringLiteral("coCustomer"));
    // The opening page is the window's parent, which is what lets closing that page free it below.
    QCOMPARE(w->parentWidget(), system);
    QVERIFY(w->rights().edit);
    QVERIFY(!w->rights().insert);
    sell->function("baCustomer")->trigger();
    // A second request from another page finds the live instance and brings it forward. It neither
    // builds a new window nor changes its module or rights.
    QCOMPARE(liveInstance("TfrmBaseCustomer"), w);  // brought forward, rights of the first opener
    QCOMPARE(TestWindow::created, 1);
    QCOMPARE(w->moduleId(), 1);
    // closing clears the instance; the next request creates it anew
    QVERIFY(w->close());
    QCOMPARE(liveInstance("TfrmBaseCustomer"), nullptr);
    sell->function("baCustomer")->trigger();
    auto* again = qobject_cast<TfrmBase*>(liveInstance("TfrmBaseCustomer"));
    QCOMPARE(TestWindow::created, 2);
    QCOMPARE(again->moduleId(), 2);
    QVERIFY(again->rights().insert);
    // closing the page frees the windows it opened
    QPointer<QWidget> guard(again);
    qobject_cast<QMdiSubWindow*>(sell->parentWidget())->close();
    // The window is freed only once the event loop runs, so QTRY spins it until the guard clears.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(liveInstance("TfrmBaseCustomer"), nullptr);
    if (saved)
        registerWindowClass("TfrmBaseCustomer", saved);
    else
        unregisterWindowClass("TfrmBaseCustomer");
}

// An administrator session with the book in effect, so the launcher and page 9 can both be opened.
void TestClientHelpers::quitRule() {
    setSession(true, true, ResultTable{});
    makeMain();
    main_->show();
    main_->launcher();
    main_->showModulePage(9);
    // The launcher and page 9, each in its own MDI sub-window.
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 2);
    msg::Script script;
    main_->quitAction()->trigger();  // a page is active: only it closes
    QTRY_COMPARE(main_->mdiArea()->subWindowList().size(), 1);
    // Closing the active page through quit asks nothing.
    QCOMPARE(script.shown().size(), 0);
    // the launcher cannot be closed
    main_->mdiArea()->subWindowList().first()->close();
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 1);
    // One queued answer, used by the next question only.
    script.answer(msg::Answer::Cancel);
    // ended is emitted only when the run really ends; the Cancel answer must leave it at 0.
    QSignalSpy ended(main_.get(), &TfrmMain::ended);
    main_->quitAction()->trigger();  // the launcher is active: the question
    QCOMPARE(script.last(), QStringLiteral("您确定退出当前系统吗?"));
    QCOMPARE(script.shown().last().kind, msg::Kind::OkCancel);
    QVERIFY(main_->isVisible());
    QCOMPARE(ended.count(), 0);
    main_->quitAction()->trigger();  // answered OK
    QVERIFY(!main_->isVisible());
    // Hidden, and ended emitted exactly once.
    QCOMPARE(ended.count(), 1);
}

// A TfrmBase has key preview on at first. Return or keypad Enter then moves focus to the next
// editor in tab order, including from a plain-text memo, which does not receive the key. With
// setKeyPreview(false) the memo takes Return as a newline. The window has no owner, and closing it
// frees it.
void TestClientHelpers::enterMovesFocus() {
    auto* w = new TestWindow(nullptr, QString(), 0);
    QPointer<TestWindow> guard(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->first->setFocus();
    QTest::keyClick(w->first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->second);
    // Keypad Enter needs KeypadModifier to arrive as the keypad key; it must act like Return.
    QTest::keyClick(w->second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), w->memo);
    QTest::keyClick(w->memo, Qt::Key_Return);  // a memo too: nothing is typed
    QCOMPARE(QApplication::focusWidget(), w->last);
    QCOMPARE(w->memo->toPlainText(), QString());
    QVERIFY(w->isVisible());  // Enter submitted nothing
    w->setKeyPreview(false);
    w->memo->setFocus();
    QTest::keyClicks(w->memo, "a");
    QTest::keyClick(w->memo, Qt::Key_Return);
    QCOMPARE(w->memo->toPlainText(), QStringLiteral("a\n"));
    w->close();
    // No owner holds it, so only the close can free it; the deletion happens in the event loop,
    // hence QTRY.
    QTRY_VERIFY(guard.isNull());  // closing frees it
}

// A focused editor finishes its editing as QWidget frees it, after the window's own members
// went: the window must not hear of it.
void TestClientHelpers::freedWindowIsNotCalledBack() {
    // The destructor sets the flag at the start of destruction, before the base parts and child
    // widgets are torn down.
    struct Window : TfrmBase {
        bool* gone;
        QLineEdit* edit = new QLineEdit(this);
        Window(bool* g) : TfrmBase(nullptr), gone(g) {}
        ~Window() override { *gone = true; }
    };
    bool gone = false;
    int callsAfter = 0;
    auto* w = new Window(&gone);
    // Anything delivering editingFinished after ~Window has started adds 1, because gone is
    // already true by then.
    connect(w->edit, &QLineEdit::editingFinished, w, [&] { callsAfter += gone; });
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->edit->setFocus();
    // The focused editor now holds typed text when the window is deleted, which is the case under
    // test.
    QTest::keyClicks(w->edit, "1");
    delete w;
    QVERIFY(gone);
    QCOMPARE(callsAfter, 0);
}

// Listening on port 0 gets a free port from the system; closing the probe leaves it with no
// listener, so the connect is refused.
void TestClientHelpers::unreachableServer() {
    // a port nobody listens on
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ClientSettings s;
    s.serverPort = port;
    msg::Script script;
    {
        // Scoped so this data module is gone before the second one is built.
        TdmClient dm(s);
        QSignalSpy errors(&dm, &TdmClient::socketError);
        dm.start();
        // Exactly one socketError, with ConnectError as its kind, plus the connect-failure box;
        // the account books never open.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].value<TdmClient::SocketErrorKind>(), TdmClient::ConnectError);
        QCOMPARE(script.last(), QStringLiteral("连接服务端失败！\r\n请确定服务器端是否打开或网络是否畅通！"));
        QVERIFY(!dm.accountBooksOpen());
    }
    // a host name is no address: never looked up
    s.serverAddress = QStringLiteral("server.example");
    // Same port as before. A host name is not parsed as an address, so the failure box must
    // already be there right after start(), with no event loop run.
    TdmClient named(s);
    named.start();
    QCOMPARE(script.last(), QStringLiteral("查找失败！"));
}

QTEST_MAIN(TestClientHelpers)
#include "tst_client_helpers.moc"
