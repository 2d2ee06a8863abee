/*
 * Builds the area catalogue window over tArea in code order, with the same tree-coded layout as
 * departments. TreeCodeBehaviour supplies the tree and its buttons, and it is given the code
 * editor once the fields are declared. Codes are turned to upper case as they are typed, and the
 * uniqueness query also compares in upper case. A new row only moves the focus to its code.
 */
#include "client/masterdata/partners/tfrmbasearea.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "client/masterdata/pickers/uppercase.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseArea::TfrmBaseArea(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("地区基础资料"));
    QBaseInfo.setSql(QStringLiteral("Select * from tArea Order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tArea"));
    setUniqueSql(QStringLiteral("select fid from tArea where upper(fcode) = upper(:Code)"));

    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("地区编码重复，请重新输入");
    options.codeCaption = QStringLiteral("编号");
    options.nameCaption = QStringLiteral("名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    declare({FieldDecl(QStringLiteral("fID")).key(),
             FieldDecl(QStringLiteral("fCode"), QStringLiteral("编号")).size(50).line(QStringLiteral("地区编号：")).find(80),
             FieldDecl(QStringLiteral("fName"), QStringLiteral("名称")).size(50).line(QStringLiteral("地区名称：")).find(150),
             FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200).memo(QStringLiteral("备    注：")),
             FieldDecl(QStringLiteral("fParentID")).hidden(),
             FieldDecl(QStringLiteral("fParentCode")).hidden().size(50)});
    // Taken after declare, which creates the fCode line editor.
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    setUpperCase(edCode);
    treeCode->setCodeEdit(edCode);
    resize(680, 440);
    FormCreate();
}

void TfrmBaseArea::QBaseInfoAfterInsert() { edCode->setFocus(); }

}  // namespace tessor::client
