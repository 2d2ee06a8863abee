/*
 * Builds the department catalogue window: the rows of tDepartment in code order, shown as a tree
 * kept by TreeCodeBehaviour, with an edit panel of contact fields. The constructor sets the query
 * and update table, places the tree and its buttons, declares the fields, and then gives the fCode
 * editor to the tree behaviour. FormCreate comes last, after every field is declared. A new row
 * starts enabled, with the focus on its code.
 */
#include "client/masterdata/catalogues/tfrmbasedepartment.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseDepartment::TfrmBaseDepartment(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("部门基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tDepartment order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tDepartment"));
    // Both sides are compared in upper case, so "a01" and "A01" count as the same code.
    setUniqueSql(QStringLiteral("select fID from tDepartment where upper(fCode) = upper(:Code)"));

    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("部门编码重复，请重新输入");
    options.codeCaption = QStringLiteral("编号");
    options.nameCaption = QStringLiteral("部门名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    // Shorthand for a sized text field with a line editor; the labels are UTF-8 literals.
    auto text = [](const char* name, const char* label, int size, const char* editLabel) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label)).size(size).line(QString::fromUtf8(editLabel));
    };
    declare({FieldDecl(QStringLiteral("fID")).key(),
             text("fCode", "编号", 50, "编    号：").find(80),
             text("fName", "部门名称", 50, "部门名称：").find(150),
             text("fDeptManager", "部门经理", 50, "部门经理："),
             text("fAddress", "地址", 200, "地    址："),
             text("fTel", "电话", 50, "电    话："),
             text("fFax", "传真", 50, "传    真："),
             text("fEmail", "EMAIL", 50, "EMAIL："),
             FieldDecl(QStringLiteral("fStatus"), QStringLiteral("启用")).type(data::FieldType::Boolean)
                 .check(QString(), QStringLiteral("启   用")),
             FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200).memo(QStringLiteral("备    注：")),
             FieldDecl(QStringLiteral("fParentID")).hidden(),
             FieldDecl(QStringLiteral("fParentCode")).hidden().size(50)});
    // Taken after declare, which gives fCode its line editor; the tree behaviour needs this editor
    // for new codes.
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    treeCode->setCodeEdit(edCode);
    resize(680, 440);
    FormCreate();
}

void TfrmBaseDepartment::QBaseInfoAfterInsert() {
    // fStatus is the Boolean "启用" field; 1 makes each new department enabled.
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    edCode->setFocus();
}

}  // namespace tessor::client
