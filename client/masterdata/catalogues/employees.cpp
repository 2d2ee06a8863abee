/*
 * Implements the employee maintenance windows over tEmployee, all built by one base constructor
 * configured by an EmployeeKind. That constructor opens the department and type lists and picks
 * the type whose fFlag equals the kind's flag as the default for new rows. It also limits the list
 * to that flag, or to all employees when the flag is 0, and declares the fields on two tab pages.
 * Subclasses only choose the caption, flag, department label and required-field messages, through
 * sellerKind or purchaserKind. Public constructors call FormCreate, while the protected
 * constructors that take a kind leave it to the most derived class, so it runs once per window.
 */
#include "client/masterdata/catalogues/employees.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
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
        // Department display names are built as code_name. For example, fCode "01" and fName
        // "Sales" give "01_Sales", and a null name gives "01_". The plain name is kept as
        // fDeptName for the sDeptName column.
        QDept.setSql(QStringLiteral("select fID, fParentID, fCode, fCode || '_' || coalesce(fName, '') as fName, "
                                    "fName as fDeptName from tDepartment order by fCode"));
        QDept.open();
        QEType.setSql(QStringLiteral("select * from tEType order by fID"));
        QEType.open();
        // With flag 0, or when no type carries the flag, defaultType_ stays null and new rows get
        // no type.
        if (kind_.flag != 0 && QEType.locate(QStringLiteral("fFlag"), {kind_.flag}))
            defaultType_ = QEType.value(QStringLiteral("fID"));
    });

    // The join keeps only employees whose type has this flag; for example, cashiers use flag 5.
    // The query selects only a.*, so the rows still match tEmployee's columns.
    if (kind.flag != 0) {
        QBaseInfo.setSql(QStringLiteral("select a.* from tEmployee a join tEType b on a.fTypeID = b.fID "
                                        "where b.fFlag = :flag order by a.fCode"));
        QBaseInfo.setParam(QStringLiteral("flag"), kind.flag);
    } else {
        QBaseInfo.setSql(QStringLiteral("select * from tEmployee order by fCode"));
    }
    // Edits are written to tEmployee even when the list comes from the join.
    QBaseInfo.setUpdateTable(QStringLiteral("tEmployee"));
    // The duplicate check compares codes in upper case, so "e01" clashes with "E01".
    setUniqueSql(QStringLiteral("select fID from tEmployee where upper(fCode) = upper(:code)"));

    pages = new QTabWidget(editPanel());
    auto* page1 = new QWidget(pages);
    auto* page2 = new QWidget(pages);
    auto* form1 = new QFormLayout(page1);
    auto* form2 = new QFormLayout(page2);
    for (QFormLayout* f : {form1, form2}) f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pages->addTab(page1, QStringLiteral("基础资料1"));
    pages->addTab(page2, QStringLiteral("基础资料2"));
    editLayout()->addWidget(pages);

    ui::LookupSpec depts;
    depts.list = &QDept;
    depts.displayField = QStringLiteral("fName");
    depts.columns = {{QStringLiteral("fName"), QStringLiteral("部门"), 160}};
    // The department picker nests rows by fParentID, using the code_name text built above.
    cbDept = new TreeCombo(depts, QStringLiteral("fParentID"));
    ui::LookupSpec types;
    types.list = &QEType;
    types.displayField = QStringLiteral("fName");
    QList<ui::ComboItem> degrees;
    // Each degree is stored as the same text that is shown.
    for (const char* d : {"初中", "高中", "大专", "本科", "博士", "硕士"})
        degrees.append({QString::fromUtf8(d), QString::fromUtf8(d)});

    // Field names are plain ASCII, while labels may be Chinese and are read as UTF-8.
    auto f = [](const char* name, const char* label = "") {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label));
    };
    // Defaults to the first page; pass 1 for the second.
    auto line = [&f](const char* name, const char* editLabel, int form = 0) {
        return f(name).line(QString::fromUtf8(editLabel)).in(form);
    };
    // Every date field is placed on the second page.
    auto date = [&f](const char* name, const char* label, const char* editLabel) {
        return f(name, label).format(QStringLiteral("yyyy-mm-dd")).date(QString::fromUtf8(editLabel)).in(1);
    };
    QList<FieldDecl> fields{
        f("fID").key(),
        f("fCode", "职员代码").size(50).line(QStringLiteral("职员代码：")).grid(80).find(80),
        f("fName", "职员名称").size(50).line(QStringLiteral("职员姓名：")).grid(90).find(150),
        f("fDeptID", "部门代码").editor(kind.deptLabel, cbDept).onChange([this](RecordSet& rs) {
            // the department's code goes with it
            const QVariant code = QDept.lookup(QStringLiteral("fID"), {rs.value(QStringLiteral("fDeptID"))},
                                               QStringLiteral("fCode"));
            // fDeptCode is kept in step with fDeptID because the department query window filters
            // employees by fDeptCode, not by ID.
            rs.setValue(QStringLiteral("fDeptCode"), code);
        }),
        f("fDeptCode").hidden(),
        f("fTypeID", "职员类别").lookup(QStringLiteral("职员类别："), types),
        f("fSex", "性别").combo(QStringLiteral("性    别："), {{QStringLiteral("男"), QStringLiteral("男")},
                                                         {QStringLiteral("女"), QStringLiteral("女")}}),
        line("fPosition", "职    务："),
        line("fAddress", "家庭地址："),
        line("fEmail", "EMAIL："),
        line("fTel", "联系电话："),
        line("fMobile", "手    机："),
        line("fIDCard", "身份证号："),
        line("fHouse", "安排住房：", 1),
        f("fDegree").combo(QStringLiteral("学    历："), degrees).in(1),
        line("fCollege", "毕业院校：", 1),
        line("fBirthAddress", "出生地址：", 1),
        date("fBirthday", "出生日期", "出生日期："),
        date("fInTime", "入职日期", "入职日期："),
        date("fOutTime", "离职日期", "离职日期："),
        f("fStatus", "状态").type(FieldType::Boolean).check(QStringLiteral("状    态："), QStringLiteral("在 职")).in(1),
        f("fNotes").memo(QStringLiteral("备    注：")).in(1),
        f("fMoney", "保 证 金：").format(QStringLiteral("0.00")).line(QStringLiteral("保 证 金：")).in(1),
        f("sDeptName", "部门名称").shows(QStringLiteral("fDeptID"), &QDept, QStringLiteral("fDeptName"))
            .grid(kind.flag == 0 ? 90 : 0),  // listed in the window of all employees
        f("sTypeName", "职员类别").shows(QStringLiteral("fTypeID"), &QEType, QStringLiteral("fName")).grid(80)};
    // Fields named in kind.required that are not declared here are silently ignored.
    for (const auto& [field, message] : kind.required)
        for (FieldDecl& d : fields)
            if (d.name() == field) d.required(message);
    // Field declaration creates the grid columns and the editors on both forms; the editors below
    // are fetched back from it by field name.
    grid = declare(fields, {form1, form2});
    validateUnique(QStringLiteral("fCode"), QStringLiteral("员工编码重复，请重新输入"), QStringLiteral("code"));
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    cbType = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fTypeID"));
    cbSex = fieldEditor<QComboBox>(this, QStringLiteral("fSex"));
    resize(720, 460);
}

// A new employee starts active (fStatus 1), with the kind's default type if one was found, on the
// first page with the code editor focused.
void TfrmEmployeeBase::QBaseInfoAfterInsert() {
    if (!defaultType_.isNull()) QBaseInfo.setValue(QStringLiteral("fTypeID"), defaultType_);
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    pages->setCurrentIndex(0);
    edCode->setFocus();
}

// ----------------------------------------------------------------------------------------

EmployeeKind TfrmBasesell::sellerKind(const QString& caption, int flag) {
    // Sellers require only a code and a name.
    EmployeeKind k;
    k.caption = caption;
    k.flag = flag;
    k.deptLabel = QStringLiteral("所属部门：");
    k.required = {{QStringLiteral("fCode"), QStringLiteral("销售员编号不能为空，请重新输入！")},
                  {QStringLiteral("fName"), QStringLiteral("销售员名称不能为空，请重新输入！")}};
    return k;
}

// Flag 1: only employees whose type has fFlag 1, and new ones get that type.
TfrmBasesell::TfrmBasesell(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmEmployeeBase(owner, actionName, moduleId, sellerKind(QStringLiteral("销售员基础资料"), 1)) {
    FormCreate();
}

TfrmBasesell::TfrmBasesell(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind)
    : TfrmEmployeeBase(owner, actionName, moduleId, kind) {}

// Flag 0 lists every employee. This is the only kind with a department-name grid column, 90 wide;
// for the others that column's width is 0.
TfrmBaseEmployee::TfrmBaseEmployee(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasesell(owner, actionName, moduleId, sellerKind(QStringLiteral("员工基础资料"), 0)) {
    FormCreate();
}

// Purchasers and the windows derived from them also require a department.
EmployeeKind TfrmBasePurchaser::purchaserKind(const QString& caption, int flag) {
    EmployeeKind k;
    k.caption = caption;
    k.flag = flag;
    k.deptLabel = QStringLiteral("部门：");
    // the department is checked before the type here
    k.required = {{QStringLiteral("fCode"), QStringLiteral("采购员编号不能为空，请重新输入！")},
                  {QStringLiteral("fName"), QStringLiteral("采购员名称不能为空，请重新输入！")},
                  {QStringLiteral("fDeptID"), QStringLiteral("所属部门不能为空，请重新输入！")}};
    return k;
}

// Flag 2.
TfrmBasePurchaser::TfrmBasePurchaser(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmEmployeeBase(owner, actionName, moduleId, purchaserKind(QStringLiteral("采购员基础资料"), 2)) {
    FormCreate();
}

TfrmBasePurchaser::TfrmBasePurchaser(QWidget* owner, const QString& actionName, int moduleId,
                                     const EmployeeKind& kind)
    : TfrmEmployeeBase(owner, actionName, moduleId, kind) {}

// Flag 3, with the purchaser rules.
TfrmBaseStorageManager::TfrmBaseStorageManager(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePurchaser(owner, actionName, moduleId, purchaserKind(QStringLiteral("仓管员资料"), 3)) {
    FormCreate();
}

// Flag 5, with the purchaser rules.
TfrmBaseCashier::TfrmBaseCashier(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePurchaser(owner, actionName, moduleId, purchaserKind(QStringLiteral("出纳员资料"), 5)) {
    FormCreate();
}

}  // namespace tessor::client
