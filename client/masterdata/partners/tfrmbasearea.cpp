#include "client/masterdata/partners/tfrmbasearea.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/treecode.h"
#include "client/masterdata/pickers/uppercase.h"
#include "client/shell/windowregistry.h"
#include "widgets/datatree.h"

namespace tessor::client {

TfrmBaseArea::TfrmBaseArea(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("地区基础资料"));
    QBaseInfo.setSql(QStringLiteral("Select * from tArea Order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tArea"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("编号")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fParentID")).hidden();
    QBaseInfo.field(QStringLiteral("fParentCode")).hidden().size(50);
    setUniqueSql(QStringLiteral("select fid from tArea where upper(fcode) = upper(:Code)"));

    TreeCodeBehaviour::Options options;
    options.duplicateText = QStringLiteral("地区编码重复，请重新输入");
    options.codeCaption = QStringLiteral("编号");
    options.nameCaption = QStringLiteral("名称");
    treeCode = new TreeCodeBehaviour(this, options);
    listLayout()->addWidget(treeCode->tree());
    editLayout()->addWidget(treeCode->buttons());

    edCode = addLineEdit(QStringLiteral("地区编号："), QStringLiteral("fCode"));
    setUpperCase(edCode);
    treeCode->setCodeEdit(edCode);
    addLineEdit(QStringLiteral("地区名称："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("编号"), 80},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 150}});
    resize(680, 440);
    FormCreate();
}

void TfrmBaseArea::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("地区编码不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("地区名称不能为空，请重新输入！"));
}

void TfrmBaseArea::QBaseInfoAfterInsert() { edCode->setFocus(); }

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseArea);

}  // namespace tessor::client
