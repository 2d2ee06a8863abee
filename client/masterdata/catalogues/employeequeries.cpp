/*
 * Builds two read-only employee query windows that share the same employee fields, grid columns
 * and print columns. TfrmQueryPurchaser shows departments in a tree over QDept. Each time the
 * current department changes, it binds :code to that department's fCode and reloads the employees
 * of that department and its sub-departments. TfrmQuerySeller instead makes QQuery follow QEType
 * through setMaster, so the employee list tracks the type chosen in the left grid. Both open the
 * department and type lists before declaring QQuery's lookup fields, which read from them. Before
 * printing, both title the report with the current department or type name.
 */
#include "client/masterdata/catalogues/employeequeries.h"

#include <QHBoxLayout>
#include <QSplitter>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"

namespace tessor::client {

using data::RecordSet;
using report::Align;

namespace {

// The employee list as both windows show and print it.
void declareEmployees(RecordSet& q, RecordSet* depts, RecordSet* types) {
    // The labels and date format set here are the ones both windows use for display and printing.
    q.field(QStringLiteral("fCode")).label(QStringLiteral("职员代码"));
    q.field(QStringLiteral("fName")).label(QStringLiteral("职员名称"));
    q.field(QStringLiteral("fInTime")).format(QStringLiteral("yyyy-mm-dd"));
    // sDeptName is not a column of tEmployee: it is looked up by matching fDeptID against depts'
    // fID and showing that row's fName. For example, an employee with fDeptID 3 shows the fName of
    // the department whose fID is 3.
    q.lookupField(QStringLiteral("sDeptName"), QStringLiteral("fDeptID"), depts, QStringLiteral("fID"),
                  QStringLiteral("fName"))
        .label(QStringLiteral("部门"));
    // sTypeName works the same way, through fTypeID and the types list.
    q.lookupField(QStringLiteral("sTypeName"), QStringLiteral("fTypeID"), types, QStringLiteral("fID"),
                  QStringLiteral("fName"))
        .label(QStringLiteral("职员类别"));
}

// Grid columns for the right-hand list. The names must match tEmployee columns or the lookup
// fields declared above, or the column has nothing to show.
QList<ui::Column> employeeColumns() {
    return {{QStringLiteral("fCode"), QStringLiteral("职员代码"), 80},
            {QStringLiteral("fName"), QStringLiteral("职员名称"), 80},
            {QStringLiteral("sDeptName"), QStringLiteral("部门"), 90},
            {QStringLiteral("sTypeName"), QStringLiteral("职员类别"), 80},
            {QStringLiteral("fSex"), QStringLiteral("性别"), 40},
            {QStringLiteral("fPosition"), QStringLiteral("职务"), 90},
            {QStringLiteral("fTel"), QStringLiteral("联系电话"), 100},
            {QStringLiteral("fMobile"), QStringLiteral("手机"), 100},
            {QStringLiteral("fInTime"), QStringLiteral("入职日期"), 80}};
}

// The printed layout uses its own width scale. Sex is centred, and the entry date carries its own
// format because the report does not take it from the field.
QList<ListColumn> employeeReportColumns() {
    return {{QStringLiteral("fCode"), QStringLiteral("职员代码"), 20},
            {QStringLiteral("fName"), QStringLiteral("职员名称"), 20},
            {QStringLiteral("sDeptName"), QStringLiteral("部门"), 24},
            {QStringLiteral("sTypeName"), QStringLiteral("职员类别"), 20},
            {QStringLiteral("fSex"), QStringLiteral("性别"), 10, Align::Center},
            {QStringLiteral("fPosition"), QStringLiteral("职务"), 24},
            {QStringLiteral("fTel"), QStringLiteral("联系电话"), 26},
            {QStringLiteral("fMobile"), QStringLiteral("手机"), 26},
            {QStringLiteral("fInTime"), QStringLiteral("入职日期"), 20, Align::Center, QStringLiteral("yyyy-mm-dd")}};
}

// The departments and employee types both queries show their employees with.
void openLists(RecordSet& departments, RecordSet& types) {
    // Both lists must be open before declareEmployees links lookup fields to them.
    departments.setSql(QStringLiteral("select * from tDepartment order by fCode"));
    departments.open();
    types.setSql(QStringLiteral("select * from tEType order by fID"));
    types.open();
}

}  // namespace

// ----------------------------------------------------------------------------------------

TfrmQueryPurchaser::TfrmQueryPurchaser(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoQueryBase(owner, actionName, moduleId), QDept(&TdmClient::instance()->account()),
      QEType(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("员工资料查询(分部门)"));
    // Runs before QQuery is set up because the :code binding below reads QDept. If opening fails,
    // QDept stays inactive and :code is bound to null.
    ui::guarded(this, [this] { openLists(QDept, QEType); });
    // the department and everything under it
    QuerySQL = QStringLiteral("select * from tEmployee");
    // fn_code_in_tree matches fDeptCode against the chosen code, so the query's WHERE clause
    // decides how far into sub-departments the list reaches.
    QQuery.setSql(QuerySQL + QStringLiteral(" where fn_code_in_tree(fDeptCode, :code) order by fCode"));
    // Starts from whichever department row is current right after opening.
    QQuery.setParam(QStringLiteral("code"), QDept.isActive() ? QDept.value(QStringLiteral("fCode")) : QVariant());
    declareEmployees(QQuery, &QDept, &QEType);

    // The tree is built from parent links: each row's fParentID points at another row's fID.
    tree = new ui::DataTree(&QDept, QStringLiteral("fID"), QStringLiteral("fParentID"), this);
    tree->setColumns({{QStringLiteral("fCode"), QStringLiteral("部门编号"), 90},
                      {QStringLiteral("fName"), QStringLiteral("部门名称"), 110}});
    tree->expandAll();
    auto* split = new QSplitter(this);
    split->addWidget(tree);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    grid = addGrid(employeeColumns(), rightLayout);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 600});
    body()->addWidget(split);
    // Moving through the tree moves QDept's current row, and this connection reloads the employee
    // list each time.
    connect(&QDept, &RecordSet::currentChanged, this, [this] { showDepartment(); });

    setReportColumns(employeeReportColumns());
    acFind->setVisible(false);  // no search here: the tree chooses the rows
    resize(900, 480);
    FormCreate();
}

// When no department is current, the previous :code and list stay as they are. The first call
// opens QQuery; later calls requery it with the new code.
void TfrmQueryPurchaser::showDepartment() {
    if (!QDept.isActive() || QDept.currentIndex() < 0) return;
    QQuery.setParam(QStringLiteral("code"), QDept.value(QStringLiteral("fCode")));
    ui::guarded(this, [this] {
        if (QQuery.isActive())
            QQuery.requery();
        else
            QQuery.open();
    });
}

// With no current department, name is empty, so the title reads just "员工资料" and the subtitle shows
// an empty department.
void TfrmQueryPurchaser::beforePrint() {
    const QString name = QDept.currentIndex() >= 0 ? QDept.text(QStringLiteral("fName")).trimmed() : QString();
    setReportTitle(QStringLiteral("%1员工资料").arg(name));
    setReportSubtitle(QStringLiteral("部门：%1（含下属部门）").arg(name));
}

// ----------------------------------------------------------------------------------------

TfrmQuerySeller::TfrmQuerySeller(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoQueryBase(owner, actionName, moduleId), QDept(&TdmClient::instance()->account()),
      QEType(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("员工资料查询(分类别)"));
    ui::guarded(this, [this] { openLists(QDept, QEType); });
    QuerySQL = QStringLiteral("select * from tEmployee where fTypeID = :fID order by fCode");
    QQuery.setSql(QuerySQL);
    declareEmployees(QQuery, &QDept, &QEType);
    // follows the chosen type: :fID is bound from the type's fID
    QQuery.setMaster(&QEType);

    // The type grid is read-only and selects whole rows, so clicking it only moves QEType's
    // current row, which drives QQuery through the master link.
    types = new ui::DataGrid(&QEType, this);
    types->setColumns({{QStringLiteral("fName"), QStringLiteral("职员类别"), 120},
                       {QStringLiteral("fNotes"), QStringLiteral("备注"), 90}});
    types->setReadOnly(true);
    types->setRowSelect(true);
    auto* split = new QSplitter(this);
    split->addWidget(types);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    grid = addGrid(employeeColumns(), rightLayout);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 600});
    body()->addWidget(split);

    setReportColumns(employeeReportColumns());
    acFind->setVisible(false);  // no search here: the list of types chooses the rows
    resize(900, 480);
    ui::guarded(this, [this] { QQuery.attach(); });
    FormCreate();
}

// Uses the current type's name, or an empty string when no type row is current.
void TfrmQuerySeller::beforePrint() {
    const QString name = QEType.currentIndex() >= 0 ? QEType.text(QStringLiteral("fName")).trimmed() : QString();
    setReportTitle(QStringLiteral("%1员工资料").arg(name));
    setReportSubtitle(QStringLiteral("职员类别：%1").arg(name));
}

}  // namespace tessor::client
