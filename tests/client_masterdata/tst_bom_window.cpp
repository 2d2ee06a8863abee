#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "client/masterdata/bom/tfrmbasebom.h"
#include "client/masterdata/bom/tfrmbasecustomerbom.h"
#include "tests/client_masterdata/fixture.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmBaseBOM;

class TestBomWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        cs_ = std::make_unique<test::ClientSession>();
        if (QByteArray(QTest::currentTestFunction()).startsWith("screenshot"))
            test::loadDemoMasterData(*cs_);
        else
            cs_->db().run(test::kMasterFixture);
    }
    void cleanup() {
        delete w_;
        cs_.reset();
    }

    void sharedComponentUnderBothParents();
    void linesInTreeOrder();
    void refusedComponents_data();
    void refusedComponents();
    void saveIsOneTransaction();
    void newBomOfAProductThatHasOne_data();
    void newBomOfAProductThatHasOne();
    void deleteBomOfAComponentUsedElsewhere();
    void rightsEnableTheToolbar();
    void customerBomOpensTheInternalProduct();
    void screenshotTwoLevelBom();

private:
    TfrmBaseBOM* openWindow() {
        w_ = new TfrmBaseBOM(nullptr, QStringLiteral("acBOM"), 1);
        w_->setAttribute(Qt::WA_DeleteOnClose, false);
        w_->show();
        return w_;
    }
    int id(const QString& code) { return test::idOf(*cs_, "tProduct", code); }
    // Focuses the first tree node of this product (as a click in the tree does).
    void focus(const QString& code) {
        QVERIFY(w_->treeRows().locate("fPartID", {id(code)}));
        QCOMPARE(w_->currentAssembly(), id(code));
    }
    QStringList lineCodes() {
        QStringList codes;
        for (int r = 0; r < w_->lines().recordCount(); ++r)
            codes << w_->lines().valueAt(r, w_->lines().fieldIndex("sCode")).toString();
        codes.sort();
        return codes;
    }
    bool writePart(const QString& code) {
        return w_->grid()->gridModel()->writeCell(w_->lines().currentIndex(), w_->lines().fieldIndex("fPartID"), id(code));
    }
    int bomRows(const QString& parent) {
        return cs_->account().scalar("select count(*) from tBOM where fParentID = :p", {{"p", id(parent)}}).toInt();
    }

    std::unique_ptr<test::ClientSession> cs_;
    TfrmBaseBOM* w_ = nullptr;
};

// The tree is keyed by node: D, used by B and by C, shows under each, with the total
// quantity of its own path.
void TestBomWindow::sharedComponentUnderBothParents() {
    msg::Script script;
    openWindow();
    w_->openBom(id("A"));
    QCOMPARE(w_->headerText(), QStringLiteral("A|男衬衫|M|白色|"));
    ui::TreeModel* m = w_->tree()->treeModel();
    QCOMPARE(m->rowCount(), 1);
    const QModelIndex root = m->index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("A 男衬衫"));
    QCOMPARE(m->rowCount(root), 2);
    const QModelIndex b = m->index(0, 0, root), c = m->index(1, 0, root);
    QCOMPARE(b.data().toString(), QStringLiteral("B 衣领"));
    QCOMPARE(c.data().toString(), QStringLiteral("C 袖口"));
    for (const QModelIndex& parent : {b, c}) {
        QCOMPARE(m->rowCount(parent), 1);
        QCOMPARE(m->index(0, 0, parent).data().toString(), QStringLiteral("D 府绸"));
    }
    auto total = [&](const QModelIndex& i) {
        return w_->treeRows().valueAt(m->rowOf(i), w_->treeRows().fieldIndex("fTotalQty")).toDouble();
    };
    QCOMPARE(total(m->index(0, 0, b)), 3.0);
    QCOMPARE(total(m->index(0, 0, c)), 8.0);

    // the lines shown are the direct components of the focused node
    QCOMPARE(w_->currentAssembly(), id("A"));
    QCOMPARE(lineCodes(), (QStringList{"B", "C"}));
    w_->tree()->setCurrentIndex(m->index(0, 0, c));
    QCOMPARE(w_->currentAssembly(), id("D"));
    QCOMPARE(lineCodes(), QStringList());
    w_->tree()->setCurrentIndex(c);
    QCOMPARE(lineCodes(), QStringList{"D"});
    QVERIFY(script.texts().isEmpty());
}

// The grid lists an assembly's components in the order the tree shows them (by code and
// name, by code point), not in the order they were added; a line saved takes its place.
void TestBomWindow::linesInTreeOrder() {
    msg::Script script;
    cs_->account().exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                        "select 'b1', '袖衩', fTypeID, fUnitsName from tProduct where fCode = 'E'");
    // C holds D; b1 and then B are added after it
    for (const char* part : {"b1", "B"})
        cs_->account().exec("insert into tBOM (fParentID, fPartID, fQty) values (:c, :p, 1)",
                            {{"c", id("C")}, {"p", test::idOf(*cs_, "tProduct", part)}});
    openWindow();
    w_->openBom(id("A"));
    ui::TreeModel* m = w_->tree()->treeModel();
    auto treeUnderC = [&] {
        const QModelIndex root = m->index(0, 0);
        QModelIndex c;
        for (int r = 0; r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString().startsWith("C ")) c = m->index(r, 0, root);
        QStringList codes;
        for (int r = 0; r < m->rowCount(c); ++r) codes << m->index(r, 0, c).data().toString().section(' ', 0, 0);
        return codes;
    };
    auto gridCodes = [&] {
        QAbstractItemModel* g = w_->grid()->model();
        QStringList codes;
        for (int r = 0; r < g->rowCount(); ++r) codes << g->index(r, w_->grid()->columnOf("sCode")).data().toString();
        return codes;
    };
    focus("C");
    QCOMPARE(treeUnderC(), (QStringList{"B", "D", "b1"}));
    QCOMPARE(gridCodes(), treeUnderC());

    w_->acModifyExecute();
    w_->acAddLineExecute();
    QVERIFY(writePart("E"));
    QCOMPARE(gridCodes(), (QStringList{"B", "D", "b1", "E"}));  // a new line waits at the end
    QVERIFY(w_->acSaveExecute());
    focus("C");
    QCOMPARE(treeUnderC(), (QStringList{"B", "D", "E", "b1"}));
    QCOMPARE(gridCodes(), treeUnderC());
    QVERIFY(script.texts().isEmpty());
}

// A component that is the assembly itself, already one of its components, or one that
// contains it at any depth is refused with the window's message; nothing changes.
void TestBomWindow::refusedComponents_data() {
    QTest::addColumn<QString>("assembly");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("message");
    QTest::newRow("itself") << "B" << "B" << "不能与父件相同！";
    QTest::newRow("already present") << "C" << "D" << "当前子件已经存在！";
    QTest::newRow("its own parent") << "B" << "A" << "选择的子件是当前产品的父类！";
    QTest::newRow("contains it two levels up") << "D" << "A" << "选择的子件是当前产品的父类！";
    QTest::newRow("a sibling that contains it") << "D" << "C" << "选择的子件是当前产品的父类！";
}

void TestBomWindow::refusedComponents() {
    QFETCH(QString, assembly);
    QFETCH(QString, part);
    QFETCH(QString, message);
    msg::Script script;
    openWindow();
    w_->openBom(id("A"));
    focus(assembly);
    const QStringList before = lineCodes();
    w_->acModifyExecute();
    QVERIFY(w_->isPending());
    if (!before.isEmpty()) w_->acAddLineExecute();
    QVERIFY(!writePart(part));
    QCOMPARE(script.texts(), QStringList{message});
    QVERIFY(w_->lines().value("fPartID").isNull());

    // a line of the batch not saved yet counts as present too
    script.clear();
    QVERIFY(writePart("E"));
    w_->acAddLineExecute();
    QVERIFY(!writePart("E"));
    QCOMPARE(script.texts(), QStringList{"当前子件已经存在！"});
    script.answer(msg::Answer::Ok);
    w_->acCancelExecute();
    QVERIFY(!w_->isPending());
    QCOMPARE(lineCodes(), before);
    QCOMPARE(cs_->account().scalar("select count(*) from tBOM").toInt(), 4);
}

// The batch is written in one transaction: a line the database refuses leaves nothing
// written, the lines stay pending for correction, and the corrected batch saves whole.
void TestBomWindow::saveIsOneTransaction() {
    msg::Script script;
    openWindow();
    w_->acNewExecute();
    QVERIFY(w_->isPending());
    QVERIFY(w_->entryCode()->isVisible());
    QVERIFY(w_->chooseNewParent(" e "));
    QCOMPARE(w_->topProduct(), id("E"));
    QVERIFY(writePart("D"));
    w_->acAddLineExecute();
    QVERIFY(writePart("X"));
    w_->lines().setValue("fQty", 0);  // the database refuses a quantity of 0
    QVERIFY(script.texts().isEmpty());

    QVERIFY(!w_->acSaveExecute());
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.last().startsWith("存盘失败！") && script.last().contains("用量必须大于零"), qPrintable(script.last()));
    QCOMPARE(bomRows("E"), 0);
    QVERIFY(w_->isPending());
    QCOMPARE(lineCodes(), (QStringList{"D", "X"}));

    QVERIFY(w_->lines().locate("fPartID", {id("X")}));
    w_->lines().edit();
    w_->lines().setValue("fQty", 2.5);
    script.clear();
    QVERIFY(w_->acSaveExecute());
    QVERIFY(script.texts().isEmpty());
    QVERIFY(!w_->isPending());
    QCOMPARE(bomRows("E"), 2);
    QCOMPARE(cs_->account().scalar("select fQty from tBOM where fPartID = :x", {{"x", id("X")}}).toDouble(), 2.5);
    // the tree is re-read on the new BOM, focused on the component saved last
    QCOMPARE(w_->headerText().section('|', 0, 0), QStringLiteral("E"));
    QCOMPARE(w_->treeRows().recordCount(), 3);
    QCOMPARE(w_->treeRows().value("fPartID").toInt(), id("X"));
}

// "新建" on a product that has a BOM: OK opens the existing BOM; Cancel keeps the entry
// with the product as the parent of the pending line.
void TestBomWindow::newBomOfAProductThatHasOne_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("ok opens it") << true;
    QTest::newRow("cancel keeps the entry") << false;
}

void TestBomWindow::newBomOfAProductThatHasOne() {
    QFETCH(bool, open);
    msg::Script script;
    openWindow();
    w_->acNewExecute();
    QVERIFY(!w_->chooseNewParent("nosuch"));
    QCOMPARE(script.texts(), QStringList{"档案库中无此产品！"});
    script.clear();
    script.answer(open ? msg::Answer::Ok : msg::Answer::Cancel);
    w_->chooseNewParent("B");
    QCOMPARE(script.texts(), QStringList{"所选择的产品BOM已经建立，不能重复定义！\r\n是否调出该产品的BOM资料！"});
    if (open) {
        QVERIFY(!w_->isPending());
        QCOMPARE(w_->headerText().section('|', 0, 0), QStringLiteral("B"));
        QCOMPARE(w_->treeRows().recordCount(), 2);
        QCOMPARE(lineCodes(), QStringList{"D"});
    } else {
        QVERIFY(w_->isPending());
        QCOMPARE(w_->lines().value("fParentID").toInt(), id("B"));
        QVERIFY(writePart("E"));
        QVERIFY(w_->acSaveExecute());
        QCOMPARE(bomRows("B"), 2);
    }
}

void TestBomWindow::deleteBomOfAComponentUsedElsewhere() {
    msg::Script script;
    openWindow();
    w_->openBom(id("B"));
    script.answer(msg::Answer::Ok);
    w_->acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"该BOM资料已被其他BOM引用，您确定要删除当前BOM资料吗?"});
    QCOMPARE(bomRows("B"), 0);
    QCOMPARE(bomRows("A"), 2);  // A keeps B as a component
    QCOMPARE(w_->topProduct(), 0);
    QVERIFY(w_->treeRows().isEmpty());
    QCOMPARE(w_->headerText(), QStringLiteral("||||"));
}

void TestBomWindow::rightsEnableTheToolbar() {
    cs_->loginAsClerk({{1, "acBOM"}}, "fEdit");
    openWindow();
    QVERIFY(!w_->action("acNew")->isEnabled());
    QVERIFY(!w_->action("acDelete")->isEnabled());
    QVERIFY(w_->action("acModify")->isEnabled());
    QVERIFY(!w_->action("acSave")->isEnabled());
    w_->openBom(id("A"));
    w_->acModifyExecute();
    QVERIFY(w_->action("acSave")->isEnabled());
    QVERIFY(w_->action("acAddLine")->isEnabled());
    QVERIFY(!w_->action("acOpen")->isEnabled());
    QVERIFY(!w_->action("acModify")->isEnabled());
    QVERIFY(!w_->tree()->isEnabled());
}

// A customer product opens the BOM of its internal product; one without a BOM offers a
// new BOM of it.
void TestBomWindow::customerBomOpensTheInternalProduct() {
    msg::Script script;
    auto* w = new client::TfrmBaseCustomerBOM(nullptr, QString(), 0);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w_ = w;
    QVERIFY(!w->action("acNew")->isVisible());
    QVERIFY(!w->action("acDelete")->isVisible());
    w->openCustomerProduct(test::idOf(*cs_, "tProductOUT", "MR-A"));
    QCOMPARE(w->customerText(), QStringLiteral("MR-A|Shirt A"));
    QCOMPARE(w->topProduct(), id("A"));
    QCOMPARE(w->treeRows().recordCount(), 5);

    script.answer(msg::Answer::Ok);
    w->openCustomerProduct(test::idOf(*cs_, "tProductOUT", "MR-E"));
    QCOMPARE(script.texts(), QStringList{"当前客户产品对应的内部产品的BOM还未定义，是否新增此产品的BOM?"});
    QVERIFY(w->isPending());
    QCOMPARE(w->lines().value("fParentID").toInt(), id("E"));
    QVERIFY(writePart("D"));
    QVERIFY(w->acSaveExecute());
    QCOMPARE(bomRows("E"), 1);
}

void TestBomWindow::screenshotTwoLevelBom() {
    msg::Script script;
    openWindow();
    w_->resize(980, 600);
    w_->openBom(id("1001-WH-M"));
    w_->tree()->expandAll();
    QVERIFY(w_->treeRows().locate("fPartID", {id("B1001-CL-WH")}));
    w_->treeRows().first();
    QTest::qWait(50);
    test::screenshot(w_, "bom_window");
    QVERIFY(script.texts().isEmpty());
}

QTEST_MAIN(TestBomWindow)
#include "tst_bom_window.moc"
