/*
 * Builds the production-workload query window: a department tree on the left, a begin and end date
 * pair above a read-only grid on the right, and a toolbar with record navigation, print and close.
 * QDept is read once, in the constructor. A change of the current department, or a finished edit
 * of either date, calls reload. reload copies both dates and the chosen department code into
 * QQuery's parameters and reads it again. Row changes inside QQuery only refresh the navigation
 * actions.
 */
#include "client/processes/tfrmqueryfcsalary.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

TfrmQueryFCSalary::TfrmQueryFCSalary(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("生产员工工作量"));
    Connection* c = &TdmClient::instance()->account();
    QDept.setConnection(c);
    QQuery.setConnection(c);
    // The first row is a made-up "全部" entry with fID 0 and an empty code. It sorts ahead of the
    // departments because ordering is by the constant fifth column (0 against 1), then by code.
    // Departments are named "code_name", and a null name still gives "code_".
    QDept.setSql(QStringLiteral("select 0 as fID, 0 as fParentID, '' as fCode, '全部' as fName, 0 as fOrder "
                                "union all "
                                "select fID, fParentID, fCode, fCode || '_' || coalesce(fName, ''), 1 from tDepartment "
                                "order by 5, 3"));
    // a department and everything under it in the department tree; '' stands for everyone
    QQuery.setSql(QStringLiteral(
        "select r.fWorkerID, r.fCellID, e.fCode, e.fName, c.fName as fCellName, "
        "       sum(r.fTime) as sumTime, sum(r.fQty) as sumQty "
        "  from tRecord r join tEmployee e on e.fID = r.fWorkerID join tCell c on c.fID = r.fCellID "
        " where r.fDay >= :fBeginDate and r.fDay <= :fEndDate and fn_code_in_tree(e.fDeptCode, :fDeptCode) "
        " group by r.fWorkerID, r.fCellID, e.fCode, e.fName, c.fName "
        " order by e.fCode, r.fWorkerID, r.fCellID"));
    // Both sums are shown with two decimals. The grid columns are bound to these field names.
    QQuery.field(QStringLiteral("sumTime")).format(QStringLiteral("0.00"));
    QQuery.field(QStringLiteral("sumQty")).format(QStringLiteral("0.00"));

    core_ = new RecordCore(this);
    // Every action gets the same declaration apart from its name, caption, shortcut and divider
    // flag. The other positional members are fixed for all six.
    auto item = [](const char* name, const char* text, QKeySequence key = {}, bool divider = false) {
        return ActionDecl{QString::fromLatin1(name), QString::fromUtf8(text), {}, key, -1, true, Right::None, divider};
    };
    core_->buildActions({item("acFirst", "首条", QKeySequence(Qt::Key_F2)), item("acPrior", "上条", QKeySequence(Qt::Key_F3)),
                         item("acNext", "下条", QKeySequence(Qt::Key_F4)), item("acLast", "末条", QKeySequence(Qt::Key_F5)),
                         item("acPrint", "打印", QKeySequence(Qt::CTRL | Qt::Key_P), true),
                         item("acExit", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), true)});
    // The first, prior, next and last actions move through the rows of QQuery.
    core_->navigate([this] { return &QQuery; });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // 打印 prints nothing here

    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    edBegin = new ui::DateEdit(this);
    edBegin->setObjectName(QStringLiteral("edBegin"));
    edBegin->setDate(first);
    edEnd = new ui::DateEdit(this);
    edEnd->setObjectName(QStringLiteral("edEnd"));
    // The default period starts on the first of the current month and ends 30 days later. In a
    // 31-day month that is the 31st; in a 30-day month it is the 1st of the next month.
    edEnd->setDate(first.addDays(30));
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("开始时间："), this));
    dates->addWidget(edBegin);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(QStringLiteral("结束时间："), this));
    dates->addWidget(edEnd);
    dates->addStretch();

    tree = new ui::DataTree(&QDept, QStringLiteral("fID"), QStringLiteral("fParentID"), this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setColumns({{QStringLiteral("fName"), QStringLiteral("部门名称"), 180}});
    grid = new ui::DataGrid(&QQuery, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({{QStringLiteral("fCode"), QStringLiteral("员工编号"), 90},
                      {QStringLiteral("fName"), QStringLiteral("员工姓名"), 90},
                      {QStringLiteral("fCellName"), QStringLiteral("流水名称"), 140},
                      {QStringLiteral("sumTime"), QStringLiteral("总计工时"), 90},
                      {QStringLiteral("sumQty"), QStringLiteral("总计数量"), 90}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(dates);
    rightLayout->addWidget(grid, 1);
    auto* split = new QSplitter(this);
    split->addWidget(tree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 560});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setMenuBar(core_->toolBar());
    layout->addWidget(split, 1);
    resize(820, 500);

    // The tree is expanded only after QDept has been opened, so that its rows exist.
    ui::guarded(this, [this] { QDept.open(); });
    tree->expandAll();
    // These connections are made after QDept is opened, and the first read of QQuery is started
    // explicitly at the end of the constructor.
    connect(&QDept, &RecordSet::currentChanged, this, [this] { reload(); });
    connect(&QQuery, &RecordSet::currentChanged, this, [this] { core_->updateNavigation(); });
    connect(edBegin, &ui::DateEdit::editingFinished, this, [this] { reload(); });
    connect(edEnd, &ui::DateEdit::editingFinished, this, [this] { reload(); });
    reload();
}

// The department code is empty when QDept is closed or has no current row. The "全部" row also
// carries an empty fCode.
void TfrmQueryFCSalary::reload() {
    // the chosen department's code; "全部" has none and matches everyone
    const QString code = QDept.isActive() && QDept.currentIndex() >= 0 ? QDept.text(QStringLiteral("fCode")) : QString();
    QQuery.setParam(QStringLiteral("fBeginDate"), edBegin->date());
    QQuery.setParam(QStringLiteral("fEndDate"), edEnd->date());
    QQuery.setParam(QStringLiteral("fDeptCode"), code);
    // Shows the wait cursor for the rest of this call, which covers the query read.
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // The first call opens QQuery. Later calls requery it with the new parameters.
        if (QQuery.isActive())
            QQuery.requery();
        else
            QQuery.open();
    });
    // Refreshes the enabled state of the navigation actions for the rows just read.
    core_->updateNavigation();
}

}  // namespace tessor::client
