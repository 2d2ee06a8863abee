#include "client/masterdata/catalogues/employees.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmEmployeeBase::TfrmEmployeeBase(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind)
    : TfrmBaseInfoBase(owner, actionName, moduleId), QDept(&TdmClient::instance()->account()),
      QEType(&TdmClient::instance()->account()), kind_(kind) {
    setWindowTitle(kind.caption);
    ui::guarded(this, [this] {
        QDept.setSql(QStringLiteral("select fID, fParentID, fCode, fCode || '_' || coalesce(fName, '') as fName, "
                                    "fName as fDeptName from tDepartment order by fCode"));
        QDept.open();
        QEType.setSql(QStringLiteral("select * from tEType order by fID"));
        QEType.open();
        if (kind_.flag != 0 && QEType.locate(QStringLiteral("fFlag"), {kind_.flag}))
            defaultType_ = QEType.value(QStringLiteral("fID"));
    });

    if (kind.flag != 0) {
        QBaseInfo.setSql(QStringLiteral("select a.* from tEmployee a join tEType b on a.fTypeID = b.fID "
                                        "where b.fFlag = :flag order by a.fCode"));
        QBaseInfo.setParam(QStringLiteral("flag"), kind.flag);
    } else {
        QBaseInfo.setSql(QStringLiteral("select * from tEmployee order by fCode"));
    }
    QBaseInfo.setUpdateTable(QStringLiteral("tEmployee"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("职员代码")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("职员名称")).size(50);
    QBaseInfo.field(QStringLiteral("fDeptID")).label(QStringLiteral("部门代码")).onChange([this](RecordSet& rs) {
        // the department's code goes with it
        const QVariant code = QDept.lookup(QStringLiteral("fID"), {rs.value(QStringLiteral("fDeptID"))},
                                           QStringLiteral("fCode"));
        rs.setValue(QStringLiteral("fDeptCode"), code);
    });
    QBaseInfo.field(QStringLiteral("fDeptCode")).hidden();
    QBaseInfo.field(QStringLiteral("fTypeID")).label(QStringLiteral("职员类别"));
    QBaseInfo.field(QStringLiteral("fSex")).label(QStringLiteral("性别"));
    QBaseInfo.field(QStringLiteral("fMoney")).label(QStringLiteral("保 证 金：")).format(QStringLiteral("0.00"));
    QBaseInfo.field(QStringLiteral("fStatus")).type(FieldType::Boolean).label(QStringLiteral("状态"));
    QBaseInfo.field(QStringLiteral("fBirthday")).label(QStringLiteral("出生日期")).format(QStringLiteral("yyyy-mm-dd"));
    QBaseInfo.field(QStringLiteral("fInTime")).label(QStringLiteral("入职日期")).format(QStringLiteral("yyyy-mm-dd"));
    QBaseInfo.field(QStringLiteral("fOutTime")).label(QStringLiteral("离职日期")).format(QStringLiteral("yyyy-mm-dd"));
    QBaseInfo.lookupField(QStringLiteral("sDeptName"), QStringLiteral("fDeptID"), &QDept, QStringLiteral("fID"),
                          QStringLiteral("fDeptName"))
        .label(QStringLiteral("部门名称"));
    QBaseInfo.lookupField(QStringLiteral("sTypeName"), QStringLiteral("fTypeID"), &QEType, QStringLiteral("fID"),
                          QStringLiteral("fName"))
        .label(QStringLiteral("职员类别"));
    setUniqueSql(QStringLiteral("select fID from tEmployee where upper(fCode) = upper(:code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("员工编码重复，请重新输入"), QStringLiteral("code"));

    QList<ui::Column> columns{{QStringLiteral("fCode"), QStringLiteral("职员代码"), 80},
                              {QStringLiteral("fName"), QStringLiteral("职员名称"), 90}};
    if (kind.flag == 0) columns.append({QStringLiteral("sDeptName"), QStringLiteral("部门名称"), 90});
    columns.append({QStringLiteral("sTypeName"), QStringLiteral("职员类别"), 80});
    grid = addListGrid(columns);

    pages = new QTabWidget(editPanel());
    auto* page1 = new QWidget(pages);
    auto* page2 = new QWidget(pages);
    auto* form1 = new QFormLayout(page1);
    auto* form2 = new QFormLayout(page2);
    for (QFormLayout* f : {form1, form2}) f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pages->addTab(page1, QStringLiteral("基础资料1"));
    pages->addTab(page2, QStringLiteral("基础资料2"));
    editLayout()->addWidget(pages);

    edCode = addLineEdit(QStringLiteral("职员代码："), QStringLiteral("fCode"), form1);
    edName = addLineEdit(QStringLiteral("职员姓名："), QStringLiteral("fName"), form1);
    ui::LookupSpec depts;
    depts.list = &QDept;
    depts.displayField = QStringLiteral("fName");
    depts.columns = {{QStringLiteral("fName"), QStringLiteral("部门"), 160}};
    cbDept = new TreeCombo(depts, QStringLiteral("fParentID"), page1);
    form1->addRow(kind.deptLabel, cbDept);
    links()->link(cbDept, QStringLiteral("fDeptID"));
    ui::LookupSpec types;
    types.list = &QEType;
    types.displayField = QStringLiteral("fName");
    cbType = addLookup(QStringLiteral("职员类别："), QStringLiteral("fTypeID"), types, form1);
    cbSex = addCombo(QStringLiteral("性    别："), QStringLiteral("fSex"),
                     {{QStringLiteral("男"), QStringLiteral("男")}, {QStringLiteral("女"), QStringLiteral("女")}}, form1);
    addLineEdit(QStringLiteral("职    务："), QStringLiteral("fPosition"), form1);
    addLineEdit(QStringLiteral("家庭地址："), QStringLiteral("fAddress"), form1);
    addLineEdit(QStringLiteral("EMAIL："), QStringLiteral("fEmail"), form1);
    addLineEdit(QStringLiteral("联系电话："), QStringLiteral("fTel"), form1);
    addLineEdit(QStringLiteral("手    机："), QStringLiteral("fMobile"), form1);
    addLineEdit(QStringLiteral("身份证号："), QStringLiteral("fIDCard"), form1);

    addLineEdit(QStringLiteral("安排住房："), QStringLiteral("fHouse"), form2);
    QList<ui::ComboItem> degrees;
    for (const char* d : {"初中", "高中", "大专", "本科", "博士", "硕士"})
        degrees.append({QString::fromUtf8(d), QString::fromUtf8(d)});
    addCombo(QStringLiteral("学    历："), QStringLiteral("fDegree"), degrees, form2);
    addLineEdit(QStringLiteral("毕业院校："), QStringLiteral("fCollege"), form2);
    addLineEdit(QStringLiteral("出生地址："), QStringLiteral("fBirthAddress"), form2);
    addDate(QStringLiteral("出生日期："), QStringLiteral("fBirthday"), form2);
    addDate(QStringLiteral("入职日期："), QStringLiteral("fInTime"), form2);
    addDate(QStringLiteral("离职日期："), QStringLiteral("fOutTime"), form2);
    addCheck(QStringLiteral("状    态："), QStringLiteral("在 职"), QStringLiteral("fStatus"), form2);
    addMemo(QStringLiteral("备    注："), QStringLiteral("fNotes"), form2);
    addLineEdit(QStringLiteral("保 证 金："), QStringLiteral("fMoney"), form2);

    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("职员代码"), 80},
                    {QStringLiteral("fName"), QStringLiteral("职员名称"), 150}});
    resize(720, 460);
}

void TfrmEmployeeBase::QBaseInfoBeforePost() {
    for (const auto& [field, message] : kind_.required)
        requireField(field, message, field.endsWith(QLatin1String("ID"), Qt::CaseInsensitive));
}

void TfrmEmployeeBase::QBaseInfoAfterInsert() {
    if (!defaultType_.isNull()) QBaseInfo.setValue(QStringLiteral("fTypeID"), defaultType_);
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    pages->setCurrentIndex(0);
    edCode->setFocus();
}

// ----------------------------------------------------------------------------------------

EmployeeKind TfrmBasesell::sellerKind(const QString& caption, int flag) {
    EmployeeKind k;
    k.caption = caption;
    k.flag = flag;
    k.deptLabel = QStringLiteral("所属部门：");
    k.required = {{QStringLiteral("fCode"), QStringLiteral("销售员编号不能为空，请重新输入！")},
                  {QStringLiteral("fName"), QStringLiteral("销售员名称不能为空，请重新输入！")},
                  {QStringLiteral("fTypeID"), QStringLiteral("员工类别不能为空，请重新输入！")},
                  {QStringLiteral("fDeptID"), QStringLiteral("所属部门不能为空，请重新输入！")},
                  {QStringLiteral("fSex"), QStringLiteral("员工性别不能为空，请重新输入！")}};
    return k;
}

TfrmBasesell::TfrmBasesell(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmEmployeeBase(owner, actionName, moduleId, sellerKind(QStringLiteral("销售员基础资料"), 1)) {
    FormCreate();
}

TfrmBasesell::TfrmBasesell(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind)
    : TfrmEmployeeBase(owner, actionName, moduleId, kind) {}

TfrmBaseEmployee::TfrmBaseEmployee(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasesell(owner, actionName, moduleId, sellerKind(QStringLiteral("员工基础资料"), 0)) {
    FormCreate();
}

EmployeeKind TfrmBasePurchaser::purchaserKind(const QString& caption, int flag) {
    EmployeeKind k;
    k.caption = caption;
    k.flag = flag;
    k.deptLabel = QStringLiteral("部门：");
    k.required = {{QStringLiteral("fCode"), QStringLiteral("采购员编号不能为空，请重新输入！")},
                  {QStringLiteral("fName"), QStringLiteral("采购员名称不能为空，请重新输入！")},
                  {QStringLiteral("fDeptID"), QStringLiteral("所属部门不能为空，请重新输入！")},
                  {QStringLiteral("fTypeID"), QStringLiteral("员工类别不能为空，请重新输入！")},
                  {QStringLiteral("fSex"), QStringLiteral("员工性别不能为空，请重新输入！")}};
    return k;
}

TfrmBasePurchaser::TfrmBasePurchaser(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmEmployeeBase(owner, actionName, moduleId, purchaserKind(QStringLiteral("采购员基础资料"), 2)) {
    FormCreate();
}

TfrmBasePurchaser::TfrmBasePurchaser(QWidget* owner, const QString& actionName, int moduleId,
                                     const EmployeeKind& kind)
    : TfrmEmployeeBase(owner, actionName, moduleId, kind) {}

TfrmBaseStorageManager::TfrmBaseStorageManager(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePurchaser(owner, actionName, moduleId, purchaserKind(QStringLiteral("仓管员资料"), 3)) {
    FormCreate();
}

TfrmBaseCashier::TfrmBaseCashier(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePurchaser(owner, actionName, moduleId, purchaserKind(QStringLiteral("出纳员资料"), 5)) {
    FormCreate();
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBasesell);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseEmployee);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBasePurchaser);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseStorageManager);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseCashier);

}  // namespace tessor::client
