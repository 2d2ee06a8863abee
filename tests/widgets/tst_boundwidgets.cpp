/*
 * Drives the data-bound widgets with real key and mouse input. A catalogue-style form binds one
 * bill record set to every kind of editor, with a toolbar save. The database and schema live for
 * the whole run. Before each test the seed rows are loaded again and a new form is built and
 * shown; after it the form is destroyed. msg::Script collects the texts of the message boxes, so
 * tests compare exactly what a clerk would have been told. Further tests exercise the lookup combo
 * on its own, the data tree built from key and parent fields, the find dialog and the wait cursor.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "tests/support/testdb.h"
#include "tests/widgets/fixture.h"
#include "widgets/datatree.h"
#include "widgets/dateedit.h"
#include "widgets/enterfocus.h"
#include "widgets/fieldlinks.h"
#include "widgets/finddialog.h"
#include "widgets/lookupcombo.h"
#include "tests/support/boxfocus.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

using namespace tessor;
using namespace tessor::ui;
using data::FieldType;
using data::RecordSet;
using tessor::test::TestDatabase;

namespace {

// A catalogue-style form: one record set, every kind of bound editor, a toolbar.
struct Form : QWidget {
    // The editors are created without a parent; the form layout reparents each to the form, so the
    // form's destruction deletes them.
    RecordSet bills, products;
    FieldLinks* links;
    QLineEdit* remarks = new QLineEdit;
    QLineEdit* rate = new QLineEdit;
    QLineEdit* maker = new QLineEdit;
    DateEdit* date = new DateEdit;
    QPlainTextEdit* memo = new QPlainTextEdit;
    QComboBox* kind = new QComboBox;
    LookupCombo* product = new LookupCombo;
    QCheckBox* submitted = new QCheckBox(QStringLiteral("已审核"));
    QLabel* no = new QLabel;
    QToolBar* toolbar = new QToolBar;
    // Initialised from toolbar, which must therefore stay declared above this member.
    QAction* save = toolbar->addAction(QStringLiteral("保存"));

    explicit Form(Connection& c) : bills(&c), products(&c) {
        products.setSql("select fID, fCode, fName from tWProduct order by fCode");
        products.open();
        bills.setSql("select * from tWBill order by fID");
        bills.setUpdateTable("tWBill");
        bills.field("fID");
        bills.field("fNO").label("单号");
        bills.field("fDate").label("制单日期");
        // Read-only at field level, so its editor stays read-only even while the record set is
        // being edited.
        bills.field("fMaker").label("制单人").readOnly();
        bills.field("fRemarks").label("备注");
        bills.field("fMemo").label("说明");
        bills.field("fKind").label("结算方式");
        bills.field("fResID").label("产品");
        // With this format a stored 1234.5 is shown as 1,234.50.
        bills.field("fRate").label("汇率").format("#,##0.00");
        bills.field("fSubmitFlag").type(FieldType::Boolean).label("已审核");
        bills.open();

        LookupSpec desc;
        desc.list = &products;
        desc.displayField = "fCode";
        desc.columns = {{"fCode", "代码", 60}, {"fName", "名称", 80}};
        product->setLookup(desc);

        links = new FieldLinks(&bills, this);
        links->link(remarks, "fRemarks");
        links->link(rate, "fRate");
        links->link(maker, "fMaker");
        links->link(date, "fDate");
        links->link(memo, "fMemo");
        // Each pair gives a stored value and the text the combo shows; a null or unlisted value
        // leaves the combo at index -1.
        links->link(kind, "fKind", {{"现金", "现金"}, {"支票", "支票"}});
        links->link(product, "fResID");
        links->link(submitted, "fSubmitFlag");
        links->link(no, "fNO");

        save->setShortcut(QKeySequence("Ctrl+S"));
        // The action only posts; the tests check that a value still being typed is written, or
        // refused, before the post runs.
        connect(save, &QAction::triggered, this, [this] { bills.post(); });
        auto* form = new QFormLayout(this);
        form->addRow(toolbar);
        form->addRow("单号：", no);
        form->addRow("备注：", remarks);
        form->addRow("汇率：", rate);
        form->addRow("制单人：", maker);
        form->addRow("日期：", date);
        form->addRow("说明：", memo);
        form->addRow("结算方式：", kind);
        form->addRow("产品：", product);
        form->addRow(submitted);
    }
    // The button the toolbar made for the save action, so a mouse click reaches it as a clerk's
    // would.
    QToolButton* saveButton() const { return qobject_cast<QToolButton*>(toolbar->widgetForAction(save)); }
};

}  // namespace

class TestBoundWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void linksShowCurrentRow();
    void linksReadOnlyOutsideEditing();
    void heldLinksShowOnceReleased();
    void linkWritesBack_data();
    void linkWritesBack();
    void checkBoxAndComboWrite();
    void typedValueReachesToolbarSave();
    void refusalShownOnceWhileItsBoxHasTheFocus_data();
    void refusalShownOnceWhileItsBoxHasTheFocus();
    void readOnlyEditorsAreNoTabStops_data();
    void readOnlyEditorsAreNoTabStops();
    void lookupComboClearAndDoubleClick_data();
    void lookupComboClearAndDoubleClick();
    void treeFromKeyAndParent();
    void treeFollowsCursorAndEditing();
    void findDialogMovesCursor();
    void waitCursorRestoredOnException();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Form> form_;
};

void TestBoundWidgets::initTestCase() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    // Schema is created once for the run; only the rows are reloaded per test.
    db_->run(test::kWidgetSchema);
}

void TestBoundWidgets::init() {
    // Reloading the seed undoes what the previous test posted, so every test starts on bill 1
    // (B001, remarks 第一张, rate 1234.5).
    db_->run(test::kWidgetSeed);
    form_ = std::make_unique<Form>(db_->connection());
    form_->show();
    // Focus and key tests need the form to be the active window before any input is sent.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestBoundWidgets::cleanup() { form_.reset(); }

void TestBoundWidgets::cleanupTestCase() { db_.reset(); }

void TestBoundWidgets::linksShowCurrentRow() {
    Form& f = *form_;
    QCOMPARE(f.no->text(), QStringLiteral("B001"));
    QCOMPARE(f.remarks->text(), QStringLiteral("第一张"));
    // The rate format adds the thousands separator and two decimals, and the number is aligned
    // right.
    QCOMPARE(f.rate->text(), QStringLiteral("1,234.50"));
    QVERIFY(f.rate->alignment() & Qt::AlignRight);
    QCOMPARE(f.date->text(), QStringLiteral("2024-03-05"));
    QCOMPARE(f.kind->currentText(), QStringLiteral("现金"));
    QCOMPARE(f.product->currentText(), QStringLiteral("P01"));
    QVERIFY(!f.submitted->isChecked());
    // The second bill's empty fields show as empty text, an unselected combo and an empty lookup.
    f.bills.next();
    QCOMPARE(f.no->text(), QStringLiteral("B002"));
    QCOMPARE(f.remarks->text(), QString());
    QCOMPARE(f.rate->text(), QString());
    QCOMPARE(f.kind->currentIndex(), -1);
    QCOMPARE(f.product->currentText(), QString());
    QVERIFY(f.submitted->isChecked());
}

// While held the editors keep what they show; the last release shows the row as it is
// then, its editing state included.
void TestBoundWidgets::heldLinksShowOnceReleased() {
    Form& f = *form_;
    const QString before = f.remarks->text();
    // Holds nest: after two holds the first release still holds, and only the second shows the
    // edited values and the editing state.
    f.links->hold();
    f.links->hold();
    f.bills.edit();
    f.bills.setValue("fRemarks", "改过");
    f.bills.setValue("fRate", 2.5);
    QCOMPARE(f.remarks->text(), before);
    QVERIFY(f.remarks->isReadOnly());
    f.links->release();
    QCOMPARE(f.remarks->text(), before);
    f.links->release();
    QCOMPARE(f.remarks->text(), QStringLiteral("改过"));
    QCOMPARE(f.rate->text(), QStringLiteral("2.50"));
    QVERIFY(!f.remarks->isReadOnly());
    f.bills.cancel();
    QCOMPARE(f.remarks->text(), before);
    QVERIFY(f.remarks->isReadOnly());
}

void TestBoundWidgets::linksReadOnlyOutsideEditing() {
    msg::Script script;
    Form& f = *form_;
    auto states = [&] {
        return QList<bool>{f.remarks->isReadOnly(), f.rate->isReadOnly(), f.date->isReadOnly(), f.memo->isReadOnly(),
                           f.product->isReadOnly()};
    };
    // In browse mode all five free editors are read-only.
    QCOMPARE(states(), QList<bool>(5, true));
    QVERIFY(f.maker->isReadOnly());
    // input that reaches a read-only check box or combo changes nothing
    QTest::mouseClick(f.submitted, Qt::LeftButton, {}, QPoint(8, f.submitted->height() / 2));
    QVERIFY(!f.submitted->isChecked());
    f.kind->setFocus();
    QTest::keyClick(f.kind, Qt::Key_Down);
    QCOMPARE(f.kind->currentText(), QStringLiteral("现金"));
    f.remarks->setFocus();
    test::typeText("x");
    QCOMPARE(f.remarks->text(), QStringLiteral("第一张"));
    // Neither the refused input nor the typing started an edit.
    QCOMPARE(f.bills.state(), RecordSet::Browse);

    f.bills.edit();
    QCOMPARE(states(), QList<bool>(5, false));
    QVERIFY(f.maker->isReadOnly());  // a read-only field stays read-only
    f.bills.cancel();
    QCOMPARE(states(), QList<bool>(5, true));

    // the window's one switch
    f.bills.edit();
    // The links' own read-only switch overrides the editing state while set.
    f.links->setReadOnly(true);
    QCOMPARE(states(), QList<bool>(5, true));
    f.links->setReadOnly(false);
    QCOMPARE(states(), QList<bool>(5, false));
    // Nothing here raised a message box.
    QVERIFY(script.texts().isEmpty());
}

void TestBoundWidgets::linkWritesBack_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    // Stored and shown values are compared as text; a refused value leaves the old one stored.
    QTest::addColumn<QString>("stored");  // as text; the old value when refused
    QTest::addColumn<QString>("shown");   // what the editor shows afterwards
    QTest::addColumn<QString>("error");

    QTest::newRow("text") << "remarks" << "加急" << "fRemarks" << "加急" << "加急" << "";
    // Separators are accepted on input: 2,500.5 stores 2500.5 and is shown again through the
    // format as 2,500.50.
    QTest::newRow("number with separators") << "rate" << "2,500.5" << "fRate" << "2500.5" << "2,500.50" << "";
    QTest::newRow("not a number") << "rate" << "abc" << "fRate" << "1234.5" << "1,234.50"
                                  << "“abc”不是有效的数值（汇率）";
    QTest::newRow("emptied number") << "rate" << "" << "fRate" << "" << "" << "";
    QTest::newRow("date") << "date" << "2024/4/1" << "fDate" << "2024-04-01T00:00:00.000" << "2024-04-01" << "";
    QTest::newRow("not a date") << "date" << "2024-13-40" << "fDate" << "2024-03-05T00:00:00.000" << "2024-03-05"
                                << "“2024-13-40”不是有效的日期（制单日期）";
    QTest::newRow("emptied date") << "date" << "" << "fDate" << "" << "" << "";
    QTest::newRow("memo") << "memo" << "两行说明" << "fMemo" << "两行说明" << "两行说明" << "";
    // Typing q picks the first product code starting with q, Q10, whose fID is 3; zz matches none,
    // so the key stays 1 (P01).
    QTest::newRow("lookup by typing") << "product" << "q" << "fResID" << "3" << "Q10" << "";
    QTest::newRow("lookup text matching nothing") << "product" << "zz" << "fResID" << "1" << "P01" << "";
}

void TestBoundWidgets::linkWritesBack() {
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    msg::Script script;
    Form& f = *form_;
    f.bills.edit();
    // The editors are given no object names, so the fallback chain picks the editor the row names.
    QWidget* w = f.findChild<QWidget*>(editor);
    if (!w) w = editor == "remarks" ? static_cast<QWidget*>(f.remarks)
              : editor == "rate"    ? static_cast<QWidget*>(f.rate)
              : editor == "date"    ? static_cast<QWidget*>(f.date)
              : editor == "memo"    ? static_cast<QWidget*>(f.memo)
                                    : static_cast<QWidget*>(f.product);
    w->setFocus();
    // Ctrl+A selects the whole text so typing replaces it; an empty row deletes the selection
    // instead.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    if (typed.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else
        test::typeText(typed);
    // The lookup's drop-down takes activation; Return chooses and closes it, and the form is
    // activated again before focus moves.
    if (editor == "product") {
        QVERIFY(f.product->listView()->isVisible());  // typing dropped the list down
        test::pressKey(Qt::Key_Return);
        QVERIFY(!f.product->listView()->isVisible());
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
    // Moving focus to another editor is what writes the value; processEvents lets the focus change
    // and any box complete.
    f.kind->setFocus();  // leaving the editor writes it
    QCoreApplication::processEvents();

    QCOMPARE(script.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    const QVariant v = f.bills.value(field);
    QCOMPARE(v.isNull() ? QString() : v.toString(), stored);
    const QString now = editor == "remarks" ? f.remarks->text()
                        : editor == "rate"  ? f.rate->text()
                        : editor == "date"  ? f.date->text()
                        : editor == "memo"  ? f.memo->toPlainText()
                                            : f.product->currentText();
    QCOMPARE(now, shown);
    f.bills.post();
    // Reads back what post stored; only null versus non-null is compared, since stored text
    // formats differ by type.
    const QVariant saved = db_->connection().scalar(QStringLiteral("select %1 from tWBill where fID = 1").arg(field));
    QCOMPARE(saved.isNull(), v.isNull());
}

void TestBoundWidgets::checkBoxAndComboWrite() {
    msg::Script script;
    Form& f = *form_;
    f.bills.edit();
    // A click on a read-write box stores 1 for a Boolean field.
    QTest::mouseClick(f.submitted, Qt::LeftButton, {}, QPoint(8, f.submitted->height() / 2));
    QCOMPARE(f.bills.value("fSubmitFlag").toInt(), 1);
    f.kind->setFocus();
    // Down moves the combo from 现金 to the next entry, 支票.
    QTest::keyClick(f.kind, Qt::Key_Down);
    QCOMPARE(f.bills.text("fKind"), QStringLiteral("支票"));
    f.bills.post();
    // One concatenated query checks both columns at once: 1 and 支票 give 1支票.
    QCOMPARE(db_->connection().scalar("select fSubmitFlag || fKind from tWBill where fID = 1").toString(),
             QStringLiteral("1支票"));
    QVERIFY(script.texts().isEmpty());
}

// A toolbar button takes no focus and a shortcut moves none: what was typed must
// still be written before the action runs, and a refused value stops the action.
void TestBoundWidgets::typedValueReachesToolbarSave() {
    msg::Script script;
    Form& f = *form_;
    f.bills.edit();
    f.remarks->setFocus();
    QTest::keyClick(f.remarks, Qt::Key_End);
    test::typeText("!");
    // The toolbar button takes no focus, yet the typed ! is written and posted.
    QTest::mouseClick(f.saveButton(), Qt::LeftButton);
    QCOMPARE(f.bills.state(), RecordSet::Browse);
    QCOMPARE(db_->connection().scalar("select fRemarks from tWBill where fID = 1").toString(),
             QStringLiteral("第一张!"));

    f.bills.edit();
    f.memo->setFocus();
    test::typeText("m");
    // Ctrl+S from inside the memo must write the memo text before the save posts it.
    QTest::keyClick(f.memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.bills.state(), RecordSet::Browse);
    QCOMPARE(db_->connection().scalar("select fMemo from tWBill where fID = 1").toString(), QStringLiteral("m"));

    f.bills.edit();
    f.rate->setFocus();
    QTest::keyClick(f.rate, Qt::Key_A, Qt::ControlModifier);
    test::typeText("x1");
    // x1 is refused, so the box appears and the post never runs.
    QTest::mouseClick(f.saveButton(), Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("“x1”不是有效的数值（汇率）")});
    QCOMPARE(f.bills.state(), RecordSet::Edit);  // the save did not run
}

// A real box takes the focus from the editor whose value it refuses: that is no new
// entry, and the clerk sees the refusal once.
void TestBoundWidgets::refusalShownOnceWhileItsBoxHasTheFocus_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // "click" on 保存, "shortcut" Ctrl+S, "enter"
    QTest::addColumn<QString>("message");

    const QString notNumber = QStringLiteral("“x1”不是有效的数值（汇率）");
    QTest::newRow("letter in a number, 保存 clicked") << "rate" << "x1" << "click" << notNumber;
    QTest::newRow("letter in a number, Ctrl+S") << "rate" << "x1" << "shortcut" << notNumber;
    QTest::newRow("letter in a number, Enter") << "rate" << "x1" << "enter" << notNumber;
    QTest::newRow("number too large, 保存 clicked") << "rate" << "1234567890123456" << "click"
                                                  << QStringLiteral("“1234567890123456”不在允许的范围内（汇率必须小于 1000000000000000）");
    QTest::newRow("code taken, 保存 clicked") << "remarks" << "重复" << "click" << QStringLiteral("备注重复，请重新输入");
    QTest::newRow("code taken, Ctrl+S") << "remarks" << "重复" << "shortcut" << QStringLiteral("备注重复，请重新输入");
    QTest::newRow("not a date, 保存 clicked") << "date" << "2024-13-40" << "click"
                                            << QStringLiteral("“2024-13-40”不是有效的日期（制单日期）");
}

void TestBoundWidgets::refusalShownOnceWhileItsBoxHasTheFocus() {
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, message);
    Form& f = *form_;
    // a code another record holds: the catalogues' check, a plain box and a silent stop
    f.bills.field("fRemarks").validate([&f](RecordSet&, const QVariant& v) {
        if (v.toString() != QStringLiteral("重复")) return;
        msg::plain(&f, QStringLiteral("备注重复，请重新输入"));
        throw data::Abort{};
    });
    f.bills.requery();
    msg::Script script;
    // Boxes here really take the focus, so losing focus to the box must not count as leaving the
    // editor a second time.
    test::BoxesTakeFocus boxesTakeFocus(script);
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    f.bills.edit();
    // The date editor's inner line edit is the widget that holds the typed text.
    QLineEdit* edit = editor == "rate" ? f.rate : editor == "remarks" ? f.remarks : f.date->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    test::typeText(typed);
    // Taken after typing but before leaving the editor, so it is still the stored value, and it
    // must be unchanged after the refusal.
    const QVariant before = f.bills.value(editor == "rate" ? "fRate" : editor == "remarks" ? "fRemarks" : "fDate");
    if (how == "click")
        QTest::mouseClick(f.saveButton(), Qt::LeftButton);
    else if (how == "shortcut")
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();

    // Exactly one box with the expected text, however the save was attempted.
    QCOMPARE(script.texts(), QStringList{message});
    QCOMPARE(f.bills.state(), RecordSet::Edit);  // the save did not run
    QCOMPARE(f.bills.value(editor == "rate" ? "fRate" : editor == "remarks" ? "fRemarks" : "fDate"), before);
}

// Tab and Enter move through the fields that take input; a read-only one is passed over
// and becomes a stop again once it takes input.
void TestBoundWidgets::readOnlyEditorsAreNoTabStops_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestBoundWidgets::readOnlyEditorsAreNoTabStops() {
    QFETCH(int, key);
    msg::Script script;
    Form& f = *form_;
    // Makes Enter move focus like Tab, so both data rows walk the same order.
    installEnterMovesFocus(&f);
    f.bills.edit();
    f.rate->setFocus();
    QTest::keyClick(f.rate, Qt::Key(key));
    // From rate the next stop would be the read-only maker editor, so focus passes on to the
    // date's line edit.
    QCOMPARE(QApplication::focusWidget(), f.date->lineEdit());  // 制单人 is read-only
    QVERIFY(f.maker->isReadOnly());

    f.bills.cancel();
    f.remarks->setFocus();
    QTest::keyClick(f.remarks, Qt::Key(key));
    // Outside editing every editor is read-only, so rate is no stop either.
    QVERIFY(QApplication::focusWidget() != f.rate);  // nothing takes input outside editing
    f.bills.edit();
    f.remarks->setFocus();
    QTest::keyClick(f.remarks, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), f.rate);
    QVERIFY(script.texts().isEmpty());
}

void TestBoundWidgets::lookupComboClearAndDoubleClick_data() {
    QTest::addColumn<bool>("allowClear");
    QTest::newRow("clearing allowed") << true;
    QTest::newRow("clearing not allowed") << false;
}

void TestBoundWidgets::lookupComboClearAndDoubleClick() {
    QFETCH(bool, allowClear);
    LookupSpec desc;
    desc.list = &form_->products;
    desc.displayField = "fCode";
    desc.allowClear = allowClear;
    // Stands alone, using the form's product list, so no field link is involved.
    LookupCombo combo(desc);
    combo.show();
    QVERIFY(QTest::qWaitForWindowActive(&combo));
    QSignalSpy chosen(&combo, &LookupCombo::keyChosen);
    QSignalSpy doubled(&combo, &LookupCombo::doubleClicked);
    combo.setKey(2);
    QCOMPARE(combo.currentText(), QStringLiteral("P02"));
    // Setting the key from code shows the code but emits no keyChosen.
    QCOMPARE(chosen.count(), 0);  // setting the key is no choice of the user

    combo.lineEdit()->selectAll();
    QTest::keyClick(&combo, Qt::Key_Delete);
    // Commits the emptied text: with clearing allowed the key becomes null and one choice is
    // reported, otherwise the old key and its code come back.
    combo.commitText();
    if (allowClear) {
        QVERIFY(combo.key().isNull());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(combo.currentText(), QString());
    } else {
        QCOMPARE(combo.key().toInt(), 2);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(combo.currentText(), QStringLiteral("P02"));
    }
    // A double click on the text emits doubleClicked in either mode.
    QTest::mouseDClick(combo.lineEdit(), Qt::LeftButton);
    QCOMPARE(doubled.count(), 1);
}

void TestBoundWidgets::treeFromKeyAndParent() {
    RecordSet types(&db_->connection());
    types.setSql("select * from tWType order by fCode");
    types.open();
    // Nodes are built from fID as key and fParentID as parent; column 1 of the model holds the
    // names.
    DataTree tree(&types, "fID", "fParentID");
    tree.setColumns({{"fCode", "编号", 100}, {"fName", "名称", 100}});
    TreeModel* m = tree.treeModel();
    auto names = [&](const QModelIndex& parent) {
        QStringList out;
        for (int r = 0; r < m->rowCount(parent); ++r) out << m->index(r, 1, parent).data().toString();
        return out;
    };
    // parent 0 and a parent that does not exist are both top level
    QCOMPARE(names({}), (QStringList{"面料", "辅料", "无父"}));
    const QModelIndex fabric = m->index(0, 0);
    QCOMPARE(names(fabric), (QStringList{"棉", "化纤"}));
    QCOMPARE(names(m->index(1, 0, fabric)), QStringList{"涤纶"});
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
    // The cursor starts on the first row by code, 面料, which has two children.
    QCOMPARE(m->childCount(types.currentIndex()), 2);

    tree.expandAll();
    QVERIFY(tree.isExpanded(fabric) && tree.isExpanded(m->index(1, 0, fabric)));
    tree.collapseAll();
    QVERIFY(!tree.isExpanded(fabric));

    // a loop of parents still shows every row
    db_->run("update tWType set fParentID = 5 where fCode = '01'");
    types.requery();
    int shown = 0;
    // Counts every node reachable from the top; it ends only if the loop was broken, and the count
    // must equal the record count so no row is lost or shown twice.
    std::function<void(const QModelIndex&)> count = [&](const QModelIndex& p) {
        for (int r = 0; r < m->rowCount(p); ++r) {
            ++shown;
            count(m->index(r, 0, p));
        }
    };
    count({});
    QCOMPARE(shown, types.recordCount());
}

void TestBoundWidgets::treeFollowsCursorAndEditing() {
    msg::Script script;
    RecordSet types(&db_->connection());
    types.setSql("select * from tWType order by fCode");
    types.setUpdateTable("tWType");
    types.field("fID").dbMaintained();
    types.field("fParentID");
    types.field("fParentCode");
    types.field("fCode").label("编号");
    types.field("fName").label("名称");
    types.open();
    DataTree tree(&types, "fID", "fParentID");
    tree.setColumns({{"fCode", "编号", 100}, {"fName", "名称", 100}});
    tree.show();
    QVERIFY(QTest::qWaitForWindowActive(&tree));
    TreeModel* m = tree.treeModel();

    // the cursor moves the focused node, opening its parents
    QVERIFY(types.locate("fCode", {"01-2-1"}));
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("01-2-1"));
    QVERIFY(tree.isExpanded(tree.currentIndex().parent()));
    QVERIFY(!tree.currentHasChildren());
    // a click on a node moves the cursor
    const QModelIndex wool = m->index(1, 0);  // 辅料
    // Clicks the centre of the second top-level node, 辅料, whose code is 02.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(wool).center());
    QCOMPARE(types.text("fCode"), QStringLiteral("02"));
    // keys walk the nodes
    QTest::keyClick(&tree, Qt::Key_Up);
    QCOMPARE(types.text("fCode"), QStringLiteral("01-2-1"));

    // disabled while editing; a new child appears under its parent and stays open
    QVERIFY(types.locate("fCode", {"01"}));
    const int parentId = types.value("fID").toInt();
    QVERIFY(tree.currentHasChildren());
    tree.collapseAll();
    tree.expand(tree.currentIndex());
    types.append();
    // The tree is disabled for as long as the record set is inserting.
    QVERIFY(!tree.isEnabled());
    types.setValue("fParentID", parentId);
    types.setValue("fParentCode", "01");
    types.setValue("fCode", "01-3");
    types.setValue("fName", "毛");
    types.post();
    QVERIFY(tree.isEnabled());
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("01-3"));
    QCOMPARE(tree.currentIndex().parent().data().toString(), QStringLiteral("01"));
    // Re-reading the rows with the cursor kept leaves the new node current and its parent still
    // expanded.
    types.requery(true);  // re-read: still open, still on the new node
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("01-3"));
    QVERIFY(tree.isExpanded(tree.currentIndex().parent()));
    QVERIFY(script.texts().isEmpty());
}

void TestBoundWidgets::findDialogMovesCursor() {
    RecordSet& products = form_->products;
    products.first();
    FindDialog dialog(&products, {{"fCode", "编号", 80}, {"fName", "名称", 100}}, form_.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("查找"));
    QCOMPARE(dialog.view()->selectionBehavior(), QAbstractItemView::SelectRows);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.chosenRow(), 0);
    // Typing q jumps to Q10; Up then walks back one row to P03.
    QTest::keyClicks(dialog.searchEdit(), "q");
    QCOMPARE(dialog.view()->currentIndex().data().toString(), QStringLiteral("Q10"));
    QTest::keyClick(dialog.searchEdit(), Qt::Key_Up);  // the arrows walk the list
    QCOMPARE(dialog.view()->currentIndex().data().toString(), QStringLiteral("P03"));
    // The record set's cursor moves only when the choice is accepted.
    QCOMPARE(products.text("fCode"), QStringLiteral("P01"));  // nothing moves before the choice
    QTest::keyClick(dialog.searchEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(products.text("fCode"), QStringLiteral("P03"));

    // cancelled: the cursor stays
    dialog.show();
    QTest::keyClicks(dialog.searchEdit(), "p02");
    // Rejecting after typing p02 leaves the cursor on P03.
    dialog.reject();
    QCOMPARE(products.text("fCode"), QStringLiteral("P03"));
    // a double click chooses
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QPoint first = dialog.view()->visualRect(dialog.view()->model()->index(0, 1)).center();
    // A real double click starts with a single click, so the click is sent before the double click
    // on the first row.
    QTest::mouseClick(dialog.view()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(dialog.view()->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(products.text("fCode"), QStringLiteral("P01"));
}

void TestBoundWidgets::waitCursorRestoredOnException() {
    QVERIFY(!QApplication::overrideCursor());
    try {
        // Wait cursors nest: the inner one restores only its own level, leaving the outer cursor
        // set.
        WaitCursor outer;
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
        }
        QVERIFY(QApplication::overrideCursor());
        // Unwinding through the exception destroys the outer wait cursor, so no override cursor
        // remains afterwards.
        throw data::DataError("失败");
    } catch (const data::DataError&) {
    }
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestBoundWidgets)
#include "tst_boundwidgets.moc"
