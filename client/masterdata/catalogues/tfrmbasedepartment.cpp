#include "client/masterdata/catalogues/tfrmbasedepartment.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "client/shell/windowregistry.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseDepartment::TfrmBaseDepartment(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("部门基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tDepartment order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tDepartment"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("编号")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("部门名称")).size(50);
    QBaseInfo.field(QStringLiteral("fDeptManager")).label(QStringLiteral("部门经理")).size(50);
    QBaseInfo.field(QStringLiteral("fAddress")).label(QStringLiteral("地址")).size(200);
    QBaseInfo.field(QStringLiteral("fTel")).label(QStringLiteral("电话")).size(50);
    QBaseInfo.field(QStringLiteral("fFax")).label(QStringLiteral("传真")).size(50);
    QBaseInfo.field(QStringLiteral("fEmail")).label(QStringLiteral("EMAIL")).size(50);
    QBaseInfo.field(QStringLiteral("fStatus")).type(data::FieldType::Boolean).label(QStringLiteral("启用"));
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fParentID")).hidden();
    QBaseInfo.field(QStringLiteral("fParentCode")).hidden().size(50);
    setUniqueSql(QStringLiteral("select fID from tDepartment where upper(fCode) = upper(:Code)"));

    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("部门编码重复，请重新输入");
    options.codeCaption = QStringLiteral("编号");
    options.nameCaption = QStringLiteral("部门名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    edCode = addLineEdit(QStringLiteral("编    号："), QStringLiteral("fCode"));
    treeCode->setCodeEdit(edCode);
    addLineEdit(QStringLiteral("部门名称："), QStringLiteral("fName"));
    addLineEdit(QStringLiteral("部门经理："), QStringLiteral("fDeptManager"));
    addLineEdit(QStringLiteral("地    址："), QStringLiteral("fAddress"));
    addLineEdit(QStringLiteral("电    话："), QStringLiteral("fTel"));
    addLineEdit(QStringLiteral("传    真："), QStringLiteral("fFax"));
    addLineEdit(QStringLiteral("EMAIL："), QStringLiteral("fEmail"));
    addCheck(QString(), QStringLiteral("启   用"), QStringLiteral("fStatus"));
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("编号"), 80},
                    {QStringLiteral("fName"), QStringLiteral("部门名称"), 150}});
    resize(680, 440);
    FormCreate();
}

void TfrmBaseDepartment::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("部门编号不能为空，请重新输入！"));
}

void TfrmBaseDepartment::QBaseInfoAfterInsert() {
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    edCode->setFocus();
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseDepartment);

}  // namespace tessor::client
