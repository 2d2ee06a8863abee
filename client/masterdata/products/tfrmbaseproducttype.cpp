#include "client/masterdata/products/tfrmbaseproducttype.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "client/masterdata/pickers/uppercase.h"
#include "client/shell/windowregistry.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseProductType::TfrmBaseProductType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("产品类型基础资料"));
    QBaseInfo.setSql(QStringLiteral("Select * from tProductType Order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tProductType"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("类型代码")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("类型名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fParentID")).hidden();
    QBaseInfo.field(QStringLiteral("fParentCode")).label(QStringLiteral("父类代码")).readOnly().size(50);
    setUniqueSql(QStringLiteral("select fid from tProductType where upper(fcode) = upper(:Code)"));

    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("产品类别编码重复，请重新输入");
    options.codeCaption = QStringLiteral("类型代码");
    options.nameCaption = QStringLiteral("类型名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    edCode = addLineEdit(QStringLiteral("类型代码："), QStringLiteral("fCode"));
    setUpperCase(edCode);
    treeCode->setCodeEdit(edCode);
    addLineEdit(QStringLiteral("类型名称："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    addLineEdit(QStringLiteral("父类代码："), QStringLiteral("fParentCode"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("类型代码"), 80},
                    {QStringLiteral("fName"), QStringLiteral("类型名称"), 150}});
    resize(680, 440);
    FormCreate();
}

void TfrmBaseProductType::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("产品类别编号不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("产品类别名称不能为空，请重新输入！"));
}

void TfrmBaseProductType::QBaseInfoAfterInsert() { edCode->setFocus(); }

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseProductType);

}  // namespace tessor::client
