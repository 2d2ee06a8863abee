/*
 * Tests what FieldDecl declarations build. A DeclaredWindow made only from employeeFields is
 * checked for the editor class and label of each field, for how typed values reach the record set,
 * and for the record-set definitions, list columns and find columns. requiredRules is fed
 * hand-made table rules, tableRequired reads rules from the database, and two catalogue windows
 * show the database trigger's message and the window's own message. Each test opens a fresh
 * ClientSession with the catalogue rows. cleanup checks that no transaction is open, deletes the
 * TfrmBase top-level windows and then drops the session.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/tfrminfobase.h"
#include "client/masterdata/catalogues/simplecatalogues.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

// Registers the list type so it can serve as a QTest data column in requiredRulesInOrder_data.
Q_DECLARE_METATYPE(QList<tessor::client::RequiredRule>)

namespace {

// A master-data window over the employees made of nothing but declarations.
class DeclaredWindow : public TfrmBaseInfoBase {
public:
    // The query and update table are set on QBaseInfo before the declarations are applied. declare
    // returns the list grid it built, kept in grid for the column checks, and FormCreate is called
    // only after that.
    explicit DeclaredWindow(const QList<FieldDecl>& fields) : TfrmBaseInfoBase(nullptr, {}, 0) {
        QBaseInfo.setSql(QStringLiteral("select * from tEmployee order by fCode"));
        QBaseInfo.setUpdateTable(QStringLiteral("tEmployee"));
        grid = declare(fields);
        FormCreate();
    }
    using TfrmInfoBase::editForm;
    ui::DataGrid* grid;
};

// Only fCode and fName declare list columns, so the grid has two. Only fCode and fMoney declare
// find columns, with fMoney captioned 金额. fID is the hidden key.
QList<FieldDecl> employeeFields() {
    return {FieldDecl("fID").key(),
            FieldDecl("fCode", "职员代码").size(50).line("代码：").grid(80).find(90),
            FieldDecl("fName", "职员名称").size(50).line("姓名：").grid(100, "姓名"),
            FieldDecl("fDeptID", "部门").lookup("部门：", Lookup::Departments),
            FieldDecl("fSex", "性别").combo("性别：", {{"男", "男"}, {"女", "女"}}),
            FieldDecl("fStatus", "状态").type(data::FieldType::Boolean).check("状态：", "在 职"),
            FieldDecl("fNotes", "备注").memo("备注："),
            FieldDecl("fMoney", "保证金").format("0.00").minimum(0).line("保证金：").find(70, "金额")};
}

// Writes each rule as field:message, with a leading # when zeroIsBlank is set. For example
// {"ftypeid", "类别空", true} becomes "#ftypeid:类别空", so whole rule lists compare as string lists.
QStringList ruleTexts(const QList<RequiredRule>& rules) {
    QStringList texts;
    for (const RequiredRule& r : rules) texts << QStringLiteral("%1%2:%3").arg(r.zeroIsBlank ? "#" : "", r.field, r.message);
    return texts;
}

}  // namespace

class TestFieldDecl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void editorsWriteTheirFields_data();
    void editorsWriteTheirFields();
    void recordFieldsListAndFindColumns();
    void requiredRulesInOrder_data();
    void requiredRulesInOrder();
    void tableRulesReadFromTheDatabase();
    void windowShowsTheDatabaseMessage();
    void windowWordsWhatTheTableDoesNotRequire();

private:
    std::unique_ptr<test::ClientSession> cs_;
};

void TestFieldDecl::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->db().run(test::kCatalogueRows);
}

void TestFieldDecl::cleanup() {
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    // Only windows deriving from TfrmBase are deleted here, and they go before the session is
    // reset.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmBase*>(w)) delete w;
    cs_.reset();
}

void TestFieldDecl::editorsWriteTheirFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("editorClass");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("line") << "fCode" << "QLineEdit" << "代码：" << "E900" << QVariant("E900");
    QTest::newRow("memo") << "fNotes" << "QPlainTextEdit" << "备注：" << "制版" << QVariant("制版");
    // Typing 12.345 is expected to store 12.35, rounded to the two places of fMoney's "0.00"
    // format.
    QTest::newRow("number") << "fMoney" << "QLineEdit" << "保证金：" << "12.345" << QVariant(12.35);
    // typed is unused for a check box: a click sets the field to 1.
    QTest::newRow("check") << "fStatus" << "QCheckBox" << "状态：" << "" << QVariant(1);
    QTest::newRow("combo") << "fSex" << "QComboBox" << "性别：" << "女" << QVariant("女");
    // The expected value is null here and is replaced in the test by the department id read from
    // the database for 销售部.
    QTest::newRow("named lookup") << "fDeptID" << "tessor::ui::LookupCombo" << "部门：" << "销售部" << QVariant();
}

void TestFieldDecl::editorsWriteTheirFields() {
    QFETCH(QString, field);
    QFETCH(QString, editorClass);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    msg::Script script;
    DeclaredWindow w(employeeFields());
    test::showActive(&w);
    auto* editor = fieldEditor<QWidget>(&w, field);
    QVERIFY(editor);
    QCOMPARE(QString(editor->metaObject()->className()), editorClass);
    // beside its label, in the edit panel's form
    auto* buddy = qobject_cast<QLabel*>(w.editForm()->labelForField(editor));
    QVERIFY(buddy);
    QCOMPARE(buddy->text(), label);

    // New puts the record set into insert, so the input below writes into a fresh row.
    test::clickAction(w.ToolBar, w.acNew);
    // Each editor kind is filled its own way. Line and memo edits are typed into and then left
    // with Tab. The check box is clicked 4 pixels from its left edge at mid height. The lookup is
    // typed into and confirmed with Return. The combo gets two Down presses. The lookup branch
    // comes before the plain combo branch so it gets its own handling.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        test::typeInto(line, typed);
        QTest::keyClick(line, Qt::Key_Tab);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        test::typeInto(memo, typed);
        QTest::keyClick(memo, Qt::Key_Tab);
    } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    } else if (auto* lookup = qobject_cast<ui::LookupCombo*>(editor)) {
        // the list is the window's own copy of the named one, already read
        QVERIFY(lookup->lookup().list && lookup->lookup().list->recordCount() >= 5);
        stored = cs_->account().scalar("select fID from tDepartment where fName = :n", {{"n", typed}});
        test::typeInto(lookup->lineEdit(), typed);
        QTest::keyClick(lookup->lineEdit(), Qt::Key_Return);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
    }
    // No message box may have been shown while entering the value; if one was, its text is the
    // failure message.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // The check box expects an int. Every other value compares as text, so 12.35 is checked as
    // "12.35".
    if (stored.typeId() == QMetaType::Int)
        QCOMPARE(w.QBaseInfo.value(field).toInt(), stored.toInt());
    else
        QCOMPARE(w.QBaseInfo.value(field).toString(), stored.toString());
}

void TestFieldDecl::recordFieldsListAndFindColumns() {
    msg::Script script;
    DeclaredWindow w(employeeFields());
    // the record-set field: label, size, format, bounds
    QCOMPARE(w.QBaseInfo.fieldDef("fCode").label, QString("职员代码"));
    QCOMPARE(w.QBaseInfo.fieldDef("fCode").size, 50);
    QCOMPARE(w.QBaseInfo.fieldDef("fMoney").format, QString("0.00"));
    // value_or(-1) makes a missing minimum fail the compare instead of passing as 0.
    QCOMPARE(w.QBaseInfo.fieldDef("fMoney").minimum.value_or(-1), 0.0);
    QVERIFY(w.QBaseInfo.fieldDef("fID").dbMaintained);
    QVERIFY(!w.QBaseInfo.fieldDef("fID").visible);
    // the list: the declared columns in order, the label as caption unless one is given
    QVERIFY(w.grid);
    QCOMPARE(w.grid->model()->columnCount(), 2);
    QCOMPARE(w.grid->model()->headerData(0, Qt::Horizontal).toString(), QString("职员代码"));
    QCOMPARE(w.grid->model()->headerData(1, Qt::Horizontal).toString(), QString("姓名"));
    // The widths come from gridColumnsOf on the declarations, not from the built grid.
    QCOMPARE(gridColumnsOf(employeeFields()).at(0).width, 80);
    QCOMPARE(gridColumnsOf(employeeFields()).at(1).width, 100);
    // the find dialog: the searchable fields
    QCOMPARE(w.findColumns().size(), 2);
    QCOMPARE(w.findColumns().at(0).field, QString("fCode"));
    QCOMPARE(w.findColumns().at(0).caption, QString("职员代码"));
    QCOMPARE(w.findColumns().at(0).width, 90);
    QCOMPARE(w.findColumns().at(1).caption, QString("金额"));
    // the number shows in its format, right-aligned
    w.QBaseInfo.first();
    w.links()->refresh();
    QCOMPARE(fieldEditor<QLineEdit>(&w, "fMoney")->alignment() & Qt::AlignRight, Qt::AlignRight);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestFieldDecl::requiredRulesInOrder_data() {
    QTest::addColumn<QStringList>("worded");  // field=message, in declaration order
    QTest::addColumn<QList<RequiredRule>>("table");
    QTest::addColumn<QStringList>("expected");
    // The table rules name fields in lower case. The two reference fields, ftypeid and fdeptid,
    // treat 0 as blank.
    const QList<RequiredRule> employee{{"fcode", "代码空", false},
                                       {"fname", "名称空", false},
                                       {"ftypeid", "类别空", true},
                                       {"fdeptid", "部门空", true},
                                       {"fsex", "性别空", false}};
    QTest::newRow("the table's rule as it is") << QStringList{} << employee
                                               << QStringList{"fcode:代码空", "fname:名称空", "#ftypeid:类别空",
                                                              "#fdeptid:部门空", "fsex:性别空"};
    // The worded rules come first and keep their own case and message. Table rules for the same
    // fields (fcode, fname) are dropped, and the rest keep the table's order.
    QTest::newRow("worded first, the rest in the table's order")
        << QStringList{"fCode=销售员编号空", "fName=销售员名称空"} << employee
        << QStringList{"fCode:销售员编号空", "fName:销售员名称空", "#ftypeid:类别空", "#fdeptid:部门空", "fsex:性别空"};
    // fDeptID takes its message from the declaration but keeps the table's zeroIsBlank, so it
    // prints as "#fDeptID:部门空".
    QTest::newRow("a worded reference keeps 0 as empty")
        << QStringList{"fCode=编号空", "fDeptID=部门空"} << employee
        << QStringList{"fCode:编号空", "#fDeptID:部门空", "fname:名称空", "#ftypeid:类别空", "fsex:性别空"};
    QTest::newRow("no table rule: the declarations") << QStringList{"fCustomerID=请指定客户！", "fShipDate=请指定交货日期！"}
                                                     << QList<RequiredRule>{}
                                                     << QStringList{"fCustomerID:请指定客户！", "fShipDate:请指定交货日期！"};
}

void TestFieldDecl::requiredRulesInOrder() {
    QFETCH(QStringList, worded);
    QFETCH(QList<RequiredRule>, table);
    QFETCH(QStringList, expected);
    // The key and the memo carry no required wording, so they add no rule of their own.
    QList<FieldDecl> fields{FieldDecl("fID").key(), FieldDecl("fNotes").memo("备注：")};
    // Each "field=message" is split at its first '=': the text before it names the field and the
    // rest is the message.
    for (const QString& w : worded) fields.append(FieldDecl(w.section('=', 0, 0)).required(w.section('=', 1)));
    QCOMPARE(ruleTexts(requiredRules(fields, table)), expected);
}

void TestFieldDecl::tableRulesReadFromTheDatabase() {
    // read through the client's own login
    const QList<RequiredRule> product = tableRequired(cs_->account(), "tProduct");
    // The product table's rules come back in the trigger's order, with only ftypeid treating 0 as
    // blank.
    QCOMPARE(ruleTexts(product), (QStringList{"fcode:产品编号不能为空，请重新输入！", "fname:产品名称不能为空，请重新输入！",
                                              "#ftypeid:产品类别编号不能为空，请重新输入！",
                                              "funitsname:计量单位不能为空，请重新输入！",
                                              "fstatus:状态不能为空，请重新输入！",
                                              "fispackage:是否组装不能为空，请重新输入！"}));
    // a table without the rule, and one that is not there
    QVERIFY(tableRequired(cs_->account(), "tBillType").isEmpty());
    // An unknown table gives an empty list, not an error.
    QVERIFY(tableRequired(cs_->account(), "tNoSuchTable").isEmpty());
}

void TestFieldDecl::windowShowsTheDatabaseMessage() {
    // Replaces the tUnits trigger with one that requires fnotes and then fname. The database
    // reports one missing field per save, in that order, so three saves show 备注要写, then 名称要写, then
    // succeed.
    cs_->db().run("drop trigger t1_required on tUnits;"
                  "create trigger t1_required before insert or update on tUnits"
                  "  for each row execute function fn_require('fnotes', '备注要写', 'fname', '名称要写');");
    msg::Script script;
    TfrmBaseUnits w(nullptr, "coUnit", 1);
    test::showActive(&w);
    test::clickAction(w.ToolBar, w.acNew);
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(script.texts(), QStringList{"备注要写"});
    // After the database refuses, the window is still editing with what was typed, ready for the
    // next attempt.
    QVERIFY(w.isEditing());
    script.clear();
    test::typeInto(fieldEditor<QPlainTextEdit>(&w, "fNotes"), "成品");
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(script.texts(), QStringList{"名称要写"});
    script.clear();
    test::typeInto(w.edName, "套");
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QVERIFY(!w.isEditing());
    QCOMPARE(cs_->account().scalar("select fNotes from tUnits where fName = '套'").toString(), QString("成品"));
}

void TestFieldDecl::windowWordsWhatTheTableDoesNotRequire() {
    // the bill types have no rule in the database: the window's own message
    msg::Script script;
    TfrmBaseSheetType w(nullptr, "coSheet", 1);
    test::showActive(&w);
    w.QBaseInfo.first();
    test::clickAction(w.ToolBar, w.acModify);
    // A code of a single space is refused as empty by the window's own check, because tBillType
    // has no database rule.
    test::typeInto(w.edCode, " ");
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(script.texts(), QStringList{"单据编码不能为空，请重新输入！"});
    QVERIFY(w.isEditing());
}

QTEST_MAIN(TestFieldDecl)
#include "tst_fielddecl.moc"
