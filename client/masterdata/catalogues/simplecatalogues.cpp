#include "client/masterdata/catalogues/simplecatalogues.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"

namespace tessor::client {

using data::FieldType;

namespace {

void focusEdit(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace

// ----------------------------------------------------------------------------------------

TfrmBaseUnits::TfrmBaseUnits(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("计量单位基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tUnits order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tUnits"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("名称")).size(10);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    grid = addListGrid({{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                        {QStringLiteral("fNotes"), QStringLiteral("备注"), 180}});
    edName = addLineEdit(QStringLiteral("单位名称："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                    {QStringLiteral("fNotes"), QStringLiteral("备注"), 180}});
    FormCreate();
}

void TfrmBaseUnits::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fName"), QStringLiteral("单位名称不能为空，请重新输入！"));
}

void TfrmBaseUnits::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseEType::TfrmBaseEType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("员工类型基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tEType order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tEType"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("类型名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fFlag")).readOnly().hidden();
    grid = addListGrid({{QStringLiteral("fName"), QStringLiteral("类型名称"), 120},
                        {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}});
    edName = addLineEdit(QStringLiteral("员工类型名："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备     注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fName"), QStringLiteral("类型名称"), 150}});
    FormCreate();
}

void TfrmBaseEType::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fName"), QStringLiteral("员工类别不能为空，请重新输入！"));
}

void TfrmBaseEType::QBaseInfoAfterInsert() { focusEdit(edName); }

void TfrmBaseEType::dsBaseInfoStateChange() {
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // the kinds the program relies on stay as they are
    const bool builtIn = QBaseInfo.isActive() && QBaseInfo.currentIndex() >= 0 &&
                         QBaseInfo.state() != data::RecordSet::Insert &&
                         QBaseInfo.value(QStringLiteral("fFlag")).toInt() != 0;
    if (builtIn) {
        acModify->setEnabled(false);
        acDelete->setEnabled(false);
    }
}

// ----------------------------------------------------------------------------------------

TfrmBasePType::TfrmBasePType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("供应商类别基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tPType order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tPType"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("类别编号")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("类别名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(50);
    setUniqueSql(QStringLiteral("select fID from tPType where upper(fCode) = upper(:code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("供应商类别编码重复，请重新输入"), QStringLiteral("code"));
    grid = addListGrid({{QStringLiteral("fCode"), QStringLiteral("类别编号"), 80},
                        {QStringLiteral("fName"), QStringLiteral("类别名称"), 120},
                        {QStringLiteral("fNotes"), QStringLiteral("备注"), 120}});
    edCode = addLineEdit(QStringLiteral("类别编号："), QStringLiteral("fCode"));
    addLineEdit(QStringLiteral("类别名称："), QStringLiteral("fName"));
    addLineEdit(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("类别编号"), 80},
                    {QStringLiteral("fName"), QStringLiteral("类别名称"), 150}});
    FormCreate();
}

void TfrmBasePType::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("供应商类别编号不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("供应商类别名称不能为空，请重新输入！"));
}

void TfrmBasePType::QBaseInfoAfterInsert() { focusEdit(edCode); }

// ----------------------------------------------------------------------------------------

TfrmBaseTranMode::TfrmBaseTranMode(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("运输方式基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tTranMode order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tTranMode"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fTranName")).label(QStringLiteral("运输名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(50);
    grid = addListGrid({{QStringLiteral("fTranName"), QStringLiteral("运输名称"), 120},
                        {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}});
    edName = addLineEdit(QStringLiteral("运输名称："), QStringLiteral("fTranName"));
    addLineEdit(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fTranName"), QStringLiteral("运输名称"), 120},
                    {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}});
    FormCreate();
}

void TfrmBaseTranMode::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fTranName"), QStringLiteral("运输方式名称不能为空，请重新输入！"));
}

void TfrmBaseTranMode::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseMoney::TfrmBaseMoney(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("币种基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tMoney order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tMoney"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fMoney")).label(QStringLiteral("币种名称")).size(50);
    QBaseInfo.field(QStringLiteral("fRate")).type(FieldType::Float).label(QStringLiteral("税率"));
    grid = addListGrid({{QStringLiteral("fMoney"), QStringLiteral("币种名称"), 120},
                        {QStringLiteral("fRate"), QStringLiteral("税率"), 80}});
    edName = addLineEdit(QStringLiteral("币种名称："), QStringLiteral("fMoney"));
    edRate = addLineEdit(QStringLiteral("税    率："), QStringLiteral("fRate"));
    setFindColumns({{QStringLiteral("fMoney"), QStringLiteral("币种名称"), 120},
                    {QStringLiteral("fRate"), QStringLiteral("税率"), 80}});
    FormCreate();
}

void TfrmBaseMoney::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fMoney"), QStringLiteral("币种名称不能为空，请重新输入！"));
    requireField(QStringLiteral("fRate"), QStringLiteral("税率不能为空，请重新输入！"));
}

void TfrmBaseMoney::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseFee::TfrmBaseFee(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("费用项目"));
    QBaseInfo.setSql(QStringLiteral("select * from tFee order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tFee"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("费用名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(50);
    grid = addListGrid({{QStringLiteral("fName"), QStringLiteral("费用名称"), 120},
                        {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}});
    edName = addLineEdit(QStringLiteral("费用名称："), QStringLiteral("fName"));
    addLineEdit(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fName"), QStringLiteral("费用名称"), 120},
                    {QStringLiteral("fNotes"), QStringLiteral("备注"), 160}});
    FormCreate();
}

void TfrmBaseFee::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fName"), QStringLiteral("费用名称不能为空，请重新输入！"));
}

void TfrmBaseFee::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseStorage::TfrmBaseStorage(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), keepers_(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("仓库基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tStorage order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tStorage"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("仓库代码")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("仓库名称")).size(50);
    QBaseInfo.field(QStringLiteral("fAddress")).label(QStringLiteral("地址")).size(255);
    QBaseInfo.field(QStringLiteral("fManager")).label(QStringLiteral("仓管员")).size(50);
    QBaseInfo.field(QStringLiteral("fTel")).label(QStringLiteral("电话")).size(50);
    QBaseInfo.field(QStringLiteral("fStatus")).type(FieldType::Boolean).label(QStringLiteral("状态"));
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fMaxSum")).label(QStringLiteral("最大库存量")).format(QStringLiteral("0.00"));
    QBaseInfo.field(QStringLiteral("fMinSum")).label(QStringLiteral("最小库存量")).format(QStringLiteral("0.00"));
    QBaseInfo.field(QStringLiteral("fCurSum")).label(QStringLiteral("库存当前额")).format(QStringLiteral("0.00"));
    setUniqueSql(QStringLiteral("select fID from tStorage where upper(fCode) = upper(:code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("仓库编码重复，请重新输入"), QStringLiteral("code"));

    grid = addListGrid({{QStringLiteral("fCode"), QStringLiteral("仓库代码"), 80},
                        {QStringLiteral("fName"), QStringLiteral("仓库名称"), 120},
                        {QStringLiteral("fManager"), QStringLiteral("仓管员"), 80},
                        {QStringLiteral("fStatus"), QStringLiteral("状态"), 50}});
    edCode = addLineEdit(QStringLiteral("仓库代码："), QStringLiteral("fCode"));
    addLineEdit(QStringLiteral("仓库名称："), QStringLiteral("fName"));
    addLineEdit(QStringLiteral("地    址："), QStringLiteral("fAddress"));
    // the storage keepers' names to choose from; any other name may be typed
    ui::guarded(this, [this] {
        keepers_.setSql(QStringLiteral("select fName from vStorageManager where fStatus = 1 order by fCode"));
        keepers_.open();
    });
    QStringList names;
    for (int r = 0; keepers_.isActive() && r < keepers_.recordCount(); ++r) names << keepers_.valueAt(r, 0).toString();
    auto* manager = new QComboBox(editPanel());
    manager->setEditable(true);
    manager->addItems(names);
    editForm()->addRow(QStringLiteral("仓 管 员："), manager);
    links()->link(manager, QStringLiteral("fManager"));
    addLineEdit(QStringLiteral("电    话："), QStringLiteral("fTel"));
    addCheck(QStringLiteral("状    态："), QStringLiteral("启  用"), QStringLiteral("fStatus"));
    addLineEdit(QStringLiteral("最大库存量："), QStringLiteral("fMaxSum"));
    addLineEdit(QStringLiteral("最小库存量："), QStringLiteral("fMinSum"));
    addLineEdit(QStringLiteral("库存当前额："), QStringLiteral("fCurSum"));
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("仓库代码"), 80},
                    {QStringLiteral("fName"), QStringLiteral("仓库名称"), 150}});
    FormCreate();
}

void TfrmBaseStorage::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("仓库编号不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("仓库名称不能为空，请重新输入！"));
}

void TfrmBaseStorage::QBaseInfoAfterInsert() {
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    focusEdit(edCode);
}

// ----------------------------------------------------------------------------------------

TfrmBaseSheetType::TfrmBaseSheetType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("单据编码方案"));
    QBaseInfo.setSql(QStringLiteral("select fID, fCode, fName from tBillType order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tBillType"));
    QBaseInfo.field(QStringLiteral("fID")).label(QStringLiteral("类型")).readOnly();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("单据编码")).size(4);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("单据名称")).readOnly();
    grid = addListGrid({{QStringLiteral("fID"), QStringLiteral("类型"), 50},
                        {QStringLiteral("fCode"), QStringLiteral("单据编码"), 80},
                        {QStringLiteral("fName"), QStringLiteral("单据名称"), 140}});
    edCode = addLineEdit(QStringLiteral("单据编码："), QStringLiteral("fCode"));
    edCode->setMaxLength(4);
    addLineEdit(QStringLiteral("单据名称："), QStringLiteral("fName"));
    auto* hint = new QLabel(QStringLiteral("单据编码的最大长度为4位"), editPanel());
    editForm()->addRow(QString(), hint);
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("单据编码"), 80},
                    {QStringLiteral("fName"), QStringLiteral("单据名称"), 150}});
    acNew->setVisible(false);
    acDelete->setVisible(false);
    FormCreate();
}

void TfrmBaseSheetType::LoadRights() {
    TfrmBaseInfoBase::LoadRights();
    // the rows are the bill types themselves
    CanInsert = false;
    CanDelete = false;
}

void TfrmBaseSheetType::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("单据编码不能为空，请重新输入！"));
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseUnits);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseEType);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBasePType);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseTranMode);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseMoney);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseFee);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseStorage);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseSheetType);

}  // namespace tessor::client
