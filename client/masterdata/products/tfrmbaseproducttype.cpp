/*
 * The product type catalogue window: types form a code tree, and TreeCodeBehaviour supplies the
 * tree list and its buttons and works with the code editor. Codes are upper-cased and must be
 * unique regardless of case.
 */
#include "client/masterdata/products/tfrmbaseproducttype.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "client/masterdata/pickers/uppercase.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseProductType::TfrmBaseProductType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("产品类型基础资料"));
    QBaseInfo.setSql(QStringLiteral("Select * from tProductType Order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tProductType"));
    setUniqueSql(QStringLiteral("select fid from tProductType where upper(fcode) = upper(:Code)"));

    // The captions name the tree's columns, and the duplicate text is shown when a code is already
    // used.
    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("产品类别编码重复，请重新输入");
    options.codeCaption = QStringLiteral("类型代码");
    options.nameCaption = QStringLiteral("类型名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    declare({FieldDecl(QStringLiteral("fID")).key(),
             FieldDecl(QStringLiteral("fCode"), QStringLiteral("类型代码")).size(50)
                 .line(QStringLiteral("类型代码：")).find(80),
             FieldDecl(QStringLiteral("fName"), QStringLiteral("类型名称")).size(50)
                 .line(QStringLiteral("类型名称：")).find(150),
             FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200).memo(QStringLiteral("备    注：")),
             FieldDecl(QStringLiteral("fParentID")).hidden(),
             FieldDecl(QStringLiteral("fParentCode"), QStringLiteral("父类代码")).readOnly().size(50)
                 .line(QStringLiteral("父类代码："))});
    // The code editor exists only after declare, so it is fetched and handed to the tree behaviour
    // afterwards.
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    setUpperCase(edCode);
    treeCode->setCodeEdit(edCode);
    resize(680, 440);
    FormCreate();
}

// A new type starts with the cursor in its code.
void TfrmBaseProductType::QBaseInfoAfterInsert() { edCode->setFocus(); }

}  // namespace tessor::client
