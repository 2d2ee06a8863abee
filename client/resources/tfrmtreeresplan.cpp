/*
 * Builds the resource scheduling window. An MPS is chosen through a find dialog and its process
 * tree is shown; the tree's current node decides which process, work center and resource the pages
 * show. For a resource, buildDays fills an in-memory list of calendar days with what is already
 * planned, and quantities typed into it are checked against hour limits, converted to hours and
 * saved together in one statement that adds to tResCalendar. While entries are unsaved (changed_),
 * opening, moving in the tree, changing the period and deleting allocations are blocked.
 */
#include "client/resources/tfrmtreeresplan.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/frameworks/recordcore.h"
#include "client/resources/schedulehours.h"
#include "client/session/tdmclient.h"
#include "client/shell/globals.h"
#include "widgets/datagrid.h"
#include "widgets/datatree.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/valuegrid.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

const QString kDate = QStringLiteral("yyyy-mm-dd");
const QString kHours = QStringLiteral("0.00");

// Formats with Qt's date pattern; a null or invalid date gives an empty string.
QString dateText(const QVariant& v) { return v.toDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Reads the set again when it is already open, so its parameters take effect either way.
void reopen(RecordSet& rs) { rs.isActive() ? rs.requery() : rs.open(); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

TfrmTreeResPlan::TfrmTreeResPlan(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmTreeBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("资源排程"));
    // Every database record set shares the account connection; days_ is built in memory and has
    // none.
    for (RecordSet* rs : {&mpsList_, &header_, &centers_, &tools_, &treeRows_, &task_, &allocs_, &caps_, &wcCaps_,
                          &calendar_, &source_})
        rs->setConnection(&account());

    // The MPS list offers only plans whose state is above '0'.
    mpsList_.setSql(QStringLiteral(
        "select a.fMpsID,a.fNO,a.fSONO,p.fCode,p.fName,a.fMpsDate from vProduceMPS a "
        "left join tProduct p on p.fID=a.fProductID where a.fMpsState>'0' order by a.fNO"));
    mpsList_.field(QStringLiteral("fMpsDate")).format(kDate);
    header_.setSql(QStringLiteral(
        "select a.fNO,a.fSONO,a.fFinishDate,a.fQty,a.fMpsState,p.fCode,p.fName,p.fSpec,p.fColor from vProduceMPS a "
        "left join tProduct p on p.fID=a.fProductID where a.fMpsID=:MpsID and a.fMpsState>'0'"));
    centers_.setSql(QStringLiteral("select fID,fName from tWorkCenter"));
    tools_.setSql(QStringLiteral("select fID,fName,fNum from tTool"));

    // Each tree row is a node keyed by sID and sParentID; treeMoved reads the kind of node from
    // the first letter of sID.
    treeRows_.setSql(QStringLiteral("select * from pGetdxtvMpsWC(:MpsID)"));
    treeRows_.setParam(QStringLiteral("MpsID"), 0);
    // sWCName shows the work center name looked up in centers_ by fWCID.
    treeRows_.lookupField(QStringLiteral("sWCName"), QStringLiteral("fWCID"), &centers_, QStringLiteral("fID"),
                          QStringLiteral("fName"))
        .label(QStringLiteral("工作中心"));
    treeRows_.field(QStringLiteral("fBegindate")).format(kDate);
    treeRows_.field(QStringLiteral("fEndDate")).format(kDate);

    task_.setSql(QStringLiteral(
        "Select a.fCode,a.fName,b.fQty,b.fUnit,b.fName as fProName,b.fBeginDate,b.fEndDate from tProduct a,tProcess b "
        "where b.fID=:ProcessID and a.fID=b.fProdID"));
    // Allocations of the current process across all resources, shown read-only and deleted one row
    // at a time.
    allocs_.setSql(QStringLiteral("Select * from tResCalendar where fProcessID=:ProcessID order by fDay,fToolID"));
    allocs_.setUpdateTable(QStringLiteral("tResCalendar"));
    allocs_.field(QStringLiteral("fID")).dbMaintained().hidden();
    allocs_.field(QStringLiteral("fDay")).label(QStringLiteral("日历")).format(kDate);
    allocs_.field(QStringLiteral("fPQty")).label(QStringLiteral("计划产量"));
    allocs_.lookupField(QStringLiteral("sToolName"), QStringLiteral("fToolID"), &tools_, QStringLiteral("fID"),
                        QStringLiteral("fName"))
        .label(QStringLiteral("资源"));
    caps_.setSql(QStringLiteral("Select * from tCap where fToolID=:ToolID order by fID"));
    wcCaps_.setSql(QStringLiteral(
        "select a.fID,a.fName,a.fNum,b.fCondition,b.fMaxTime,b.fTime, b.fMaxCap,b.fCap,b.fUnit,b.fNotes "
        "from tTool a,tCap b where a.fWcID=:WCID and a.fID=b.fToolID order by a.fID,b.fID"));
    calendar_.setSql(QStringLiteral("select fDay,fMaxTime,fWorkTime from tCalendar order by fDay"));
    calendar_.field(QStringLiteral("fDay")).format(kDate);
    calendar_.field(QStringLiteral("fMaxTime")).format(kHours);
    calendar_.field(QStringLiteral("fWorkTime")).format(kHours);
    addWeekdayField(calendar_, QStringLiteral("fDay"));
    // every calendar day of the period, with what the resource has planned on it
    source_.setSql(QStringLiteral(
        "select a.fday,a.fMaxTime,a.fWorkTime,b.fPtime,b.fPQty from tCalendar a left join vResCalendar b "
        "on a.fDay=b.fDay and b.fToolID=:ToolId where a.fDay>=:BeginDate and a.fDay<=:EndDate Order by a.fDay"));

    // days_ has no SQL: its fields are declared here and it is filled by buildDays.
    days_.field(QStringLiteral("fDay")).type(FieldType::Date).label(QStringLiteral("日历")).format(kDate);
    addWeekdayField(days_, QStringLiteral("fDay"));
    days_.field(QStringLiteral("fMaxTime")).type(FieldType::Decimal).label(QStringLiteral("最大工时")).format(kHours);
    days_.field(QStringLiteral("fWorkTime")).type(FieldType::Decimal).label(QStringLiteral("标准工时")).format(kHours);
    days_.field(QStringLiteral("fPTime")).type(FieldType::Decimal).label(QStringLiteral("已分配时间"));
    days_.field(QStringLiteral("fPQty")).type(FieldType::Decimal).label(QStringLiteral("已分配产量"));
    // The new quantity is validated by checkEntry before it is accepted, and entered() then fills
    // fNewTime and marks the window changed.
    days_.field(QStringLiteral("fNewQty"))
        .type(FieldType::Integer)
        .label(QStringLiteral("新安排产量"))
        .minimum(0)
        .validate([this](RecordSet& rs, const QVariant& v) { checkEntry(rs, v); })
        .onChange([this](RecordSet& rs) { entered(rs); });
    days_.field(QStringLiteral("fNewTime")).type(FieldType::Integer).label(QStringLiteral("工时"));
    days_.createInMemory();

    // Creates core_ before any widget; updateActions returns early until both core_ and dayGrid_
    // exist.
    makeActions();

    // the open MPS's produce order
    head_ = new ProduceOrderHead(this);
    started_label_ = new QLabel(QStringLiteral("已启动生产"), this);
    started_label_->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 18pt;"));
    started_label_->setVisible(false);

    // the tree
    auto* left = new QWidget(this);
    tree_ = new ui::DataTree(&treeRows_, QStringLiteral("sID"), QStringLiteral("sParentID"), left);
    tree_->setColumns({{QStringLiteral("fName"), QStringLiteral("工段-工序"), 150},
                       {QStringLiteral("fSeqNo"), QStringLiteral("数量"), 45},
                       {QStringLiteral("sWCName"), QStringLiteral("工作中心"), 80},
                       {QStringLiteral("fBegindate"), QStringLiteral("开始日期"), 85},
                       {QStringLiteral("fEndDate"), QStringLiteral("完工日期"), 85}});
    tree_->setMinimumWidth(380);
    expand_ = new QPushButton(QStringLiteral("展开"), left);
    collapse_ = new QPushButton(QStringLiteral("收缩"), left);
    connect(expand_, &QPushButton::clicked, tree_, &QTreeView::expandAll);
    connect(collapse_, &QPushButton::clicked, tree_, &QTreeView::collapseAll);
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(expand_);
    treeButtons->addWidget(collapse_);
    treeButtons->addStretch();
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tree_, 1);
    leftLayout->addLayout(treeButtons);
    // Moving in the tree reloads whatever of process, work center and resource changed.
    connect(&treeRows_, &RecordSet::currentChanged, this, [this] { treeMoved(); });

    pages_ = new QTabWidget(this);
    pages_->addTab(makeAllocationPage(), QStringLiteral("工作中心资源分配"));
    pages_->addTab(makeCapacityPage(), QStringLiteral("工作中心资源能力"));
    pages_->addTab(makeCalendarPage(), QStringLiteral("工厂日历"));

    layOut(head_, started_label_, left, pages_, 480, 660);
    resize(1140, 720);

    // Opening with parameters of 0 gives empty sets, so the grids are ready before any MPS is
    // chosen.
    ui::guarded(this, [this] {
        centers_.open();
        tools_.open();
        calendar_.open();
        task_.setParam(QStringLiteral("ProcessID"), 0);
        allocs_.setParam(QStringLiteral("ProcessID"), 0);
        caps_.setParam(QStringLiteral("ToolID"), 0);
        wcCaps_.setParam(QStringLiteral("WCID"), 0);
        task_.open();
        allocs_.open();
        caps_.open();
        wcCaps_.open();
    });

    // On close the question is asked only while changed_ is set: Yes saves and No discards the
    // entries.
    core_->setCloseQuestion([this] { return changed_; }, [this] { acSaveExecute(); }, [this] { discardEntries(); });
    core_->setCloseQuestionText(QStringLiteral("是否存盘退出？"));
    core_->loadRights();
    // With no tree rows the node level is -1, which leaves both scheduling pages disabled.
    treeMoved();
}

void TfrmTreeResPlan::makeActions() {
    core_ = new RecordCore(this);
    // Each right is written into its flag when the rights are loaded.
    core_->bindRight(Right::Insert, &canInsert_);
    core_->bindRight(Right::Edit, &canEdit_);
    core_->bindRight(Right::Delete, &canDelete_);
    core_->bindRight(Right::Confirm, &canConfirm_);
    core_->buildActions({{QStringLiteral("acOpen"), QStringLiteral("打开"), {}, {}, QStyle::SP_DirOpenIcon},
                         {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, QKeySequence(Qt::Key_F2),
                          QStyle::SP_MediaSkipBackward, true, Right::None, true},
                         {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, QKeySequence(Qt::Key_F3),
                          QStyle::SP_MediaSeekBackward},
                         {QStringLiteral("acNext"), QStringLiteral("下条"), {}, QKeySequence(Qt::Key_F4),
                          QStyle::SP_MediaSeekForward},
                         {QStringLiteral("acLast"), QStringLiteral("末条"), {}, QKeySequence(Qt::Key_F5),
                          QStyle::SP_MediaSkipForward},
                         {QStringLiteral("acSave"), QStringLiteral("保存"), {}, {}, QStyle::SP_DialogSaveButton,
                          true, Right::None, true},
                         {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, {}, QStyle::SP_DialogCancelButton},
                         {QStringLiteral("acClose"), QStringLiteral("关闭"), {}, {}, QStyle::SP_DialogCloseButton,
                          true, Right::None, true}});
    core_->onTriggered(QStringLiteral("acOpen"), [this] { acOpenExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acClose"), [this] { close(); });
    // The navigation actions move through the day list.
    core_->navigate([this] { return &days_; });
    connect(&days_, &RecordSet::currentChanged, this, [this] { core_->updateNavigation(); });
    connect(&days_, &RecordSet::reset, this, [this] { core_->updateNavigation(); });
}

QWidget* TfrmTreeResPlan::makeAllocationPage() {
    auto* page = new QWidget(this);
    auto* task = new QWidget(page);
    auto* values = new ui::ValueGrid(task, 4);
    // Seven labels, in the same order as the texts loadProcess fills in.
    for (const char* c : {"当前工序生产任务：", "产品代码：", "产品名称：", "生产数量：", "单   位：", "开始日期：",
                          "完工日期："})
        taskValues_ << values->addValue(QString::fromUtf8(c), true);

    auto* allocGrid = new ui::DataGrid(&allocs_, page);
    allocGrid->setReadOnly(true);
    allocGrid->setColumns({{QStringLiteral("fDay"), QStringLiteral("日历"), 90},
                           {QStringLiteral("sToolName"), QStringLiteral("资源"), 120},
                           {QStringLiteral("fPQty"), QStringLiteral("计划产量"), 80}});
    allocGrid->setMaximumHeight(110);
    delete_ = new QPushButton(QStringLiteral("删除[&X]"), page);
    connect(delete_, &QPushButton::clicked, this, [this] { deleteAllocation(); });
    connect(&allocs_, &RecordSet::reset, this, [this] { updateActions(); });
    connect(&allocs_, &RecordSet::rowRemoved, this, [this] { updateActions(); });

    begin_ = new ui::DateEdit(page);
    end_ = new ui::DateEdit(page);
    begin_->setDate(QDate::currentDate());
    end_->setDate(QDate::currentDate().addDays(30));
    for (ui::DateEdit* d : {begin_, end_})
        connect(d, &ui::DateEdit::editingFinished, this, [this] {
            if (!changed_) buildDays();
        });
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("日期："), page));
    period->addWidget(begin_);
    period->addWidget(new QLabel(QStringLiteral("至："), page));
    period->addWidget(end_);
    period->addStretch();

    auto* capGrid = new ui::DataGrid(&caps_, page);
    capGrid->setReadOnly(true);
    capGrid->setRowSelect(true);
    capGrid->setColumns({{QStringLiteral("fCondition"), QStringLiteral("资源产能种类"), 110},
                         {QStringLiteral("fMaxCap"), QStringLiteral("最大产能"), 70},
                         {QStringLiteral("fCap"), QStringLiteral("标准产能"), 70},
                         {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 70},
                         {QStringLiteral("fTime"), QStringLiteral("标准工时"), 70},
                         {QStringLiteral("fUnit"), QStringLiteral("能力单位"), 70}});
    capGrid->setMaximumHeight(100);

    dayGrid_ = new ui::DataGrid(&days_, page);
    dayGrid_->setObjectName(QStringLiteral("dayGrid"));
    dayGrid_->setAutoEdit(true);
    // Every column but fNewQty carries the fourth flag; fNewTime is filled by entered() rather
    // than typed.
    dayGrid_->setColumns({{QStringLiteral("fDay"), QStringLiteral("日历"), 90, true},
                          {QStringLiteral("sWeek"), QStringLiteral("星期"), 40, true},
                          {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 70, true},
                          {QStringLiteral("fWorkTime"), QStringLiteral("标准工时"), 70, true},
                          {QStringLiteral("fPTime"), QStringLiteral("已分配时间"), 80, true},
                          {QStringLiteral("fPQty"), QStringLiteral("已分配产量"), 80, true},
                          {QStringLiteral("fNewQty"), QStringLiteral("新安排产量"), 80},
                          {QStringLiteral("fNewTime"), QStringLiteral("工时"), 60, true}});

    auto* allocHead = new QHBoxLayout;
    allocHead->addWidget(caption(QStringLiteral("当前工序已分配资源："), page));
    allocHead->addStretch();
    allocHead->addWidget(delete_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(task);
    layout->addLayout(allocHead);
    layout->addWidget(allocGrid);
    layout->addLayout(period);
    layout->addWidget(capGrid);
    layout->addWidget(dayGrid_, 1);
    return page;
}

QWidget* TfrmTreeResPlan::makeCapacityPage() {
    auto* page = new QWidget(this);
    auto* grid = new ui::DataGrid(&wcCaps_, page);
    grid->setReadOnly(true);
    grid->setColumns({{QStringLiteral("fName"), QStringLiteral("资源名称"), 110},
                      {QStringLiteral("fCondition"), QStringLiteral("能力类型"), 100},
                      {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 70},
                      {QStringLiteral("fTime"), QStringLiteral("标准工时"), 70},
                      {QStringLiteral("fMaxCap"), QStringLiteral("最大产能"), 70},
                      {QStringLiteral("fCap"), QStringLiteral("标准产能"), 70},
                      {QStringLiteral("fUnit"), QStringLiteral("能力单位"), 70},
                      {QStringLiteral("fNotes"), QStringLiteral("备注"), 90},
                      {QStringLiteral("fNum"), QStringLiteral("资源数量"), 70}});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    return page;
}

QWidget* TfrmTreeResPlan::makeCalendarPage() {
    auto* page = new QWidget(this);
    auto* grid = new ui::DataGrid(&calendar_, page);
    grid->setReadOnly(true);
    grid->setColumns({{QStringLiteral("fDay"), QStringLiteral("日期"), 100},
                      {QStringLiteral("sWeek"), QStringLiteral("星期"), 50},
                      {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 80},
                      {QStringLiteral("fWorkTime"), QStringLiteral("标准工时"), 80}});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    return page;
}

// ----------------------------------------------------------------------------------------
// the MPS and its tree

QList<ui::Column> TfrmTreeResPlan::mpsColumns() {
    return {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
            {QStringLiteral("fSONO"), QStringLiteral("销售单号"), 110},
            {QStringLiteral("fCode"), QStringLiteral("产品代码"), 100},
            {QStringLiteral("fName"), QStringLiteral("产品名称"), 140},
            {QStringLiteral("fMpsDate"), QStringLiteral("计划日期"), 90}};
}

void TfrmTreeResPlan::acOpenExecute() {
    // Blocked while entries are unsaved, since opening another MPS would rebuild the days.
    if (changed_) return;
    if (!ui::guarded(this, [this] { reopen(mpsList_); })) return;
    ui::FindDialog find(&mpsList_, mpsColumns(), this);
    find.setWindowTitle(QStringLiteral("查找"));
    if (find.exec() != QDialog::Accepted || mpsList_.isEmpty()) {
        // On cancel or an empty list, the list's current row is put back on the MPS already open.
        if (mpsId_ > 0) mpsList_.locate(QStringLiteral("fMpsID"), {mpsId_});
        return;
    }
    openMps(mpsList_.value(QStringLiteral("fMpsID")).toInt());
}

bool TfrmTreeResPlan::openMps(int mpsId) {
    if (changed_) return false;
    const bool ok = ui::guarded(this, [&] {
        ui::WaitCursor wait;
        header_.setParam(QStringLiteral("MpsID"), mpsId);
        reopen(header_);
        // The throw leaves mpsId_ and the tree unchanged for an unknown or unconfirmed plan.
        if (header_.isEmpty()) throw data::DataError(QStringLiteral("该生产计划不存在或未审核！"));
        mpsId_ = mpsId;
        // Only state "2" shows the started mark.
        started_ = header_.text(QStringLiteral("fMpsState")) == QLatin1String("2");
        centers_.requery();
        tools_.requery();
        // everything that follows the tree is read again
        processId_ = wcId_ = toolId_ = -1;
        // moving_ keeps treeMoved from running for every row while the tree is read again.
        moving_ = true;
        treeRows_.setParam(QStringLiteral("MpsID"), mpsId);
        reopen(treeRows_);
        moving_ = false;
        tree_->expandAll();
        treeRows_.first();
    });
    // Cleared again outside the guard in case the reopen threw, which would otherwise leave
    // treeMoved silenced.
    moving_ = false;
    // With no MPS ever opened the head shows no order.
    head_->setOrder(mpsId_ > 0 ? &header_ : nullptr);
    started_label_->setVisible(started_);
    treeMoved();
    return ok;
}

bool TfrmTreeResPlan::selectNode(const QString& key) {
    if (changed_ || !treeRows_.isActive()) return false;
    // Returns false while entries are unsaved or no tree is open, and otherwise whether a node
    // with that key was found.
    return treeRows_.locate(QStringLiteral("sID"), {key});
}

// The current process, work center and resource follow the tree's row; only what
// changed is read again.
void TfrmTreeResPlan::treeMoved() {
    if (moving_) return;
    int level = -1, process = 0, wc = 0, tool = 0;
    // An S node is level 0 with no ids, a P node a process with its work center, and a T node a
    // resource under a process.
    if (treeRows_.isActive() && !treeRows_.isEmpty() && treeRows_.currentIndex() >= 0) {
        const QString key = treeRows_.text(QStringLiteral("sID"));
        if (key.startsWith(u'S')) {
            level = 0;
        } else if (key.startsWith(u'P')) {
            level = 1;
            process = treeRows_.value(QStringLiteral("fID")).toInt();
            wc = treeRows_.value(QStringLiteral("fWCID")).toInt();
        } else if (key.startsWith(u'T')) {
            level = 2;
            process = treeRows_.value(QStringLiteral("fParentID")).toInt();
            // A resource row has no work center of its own, so it is taken from its parent process
            // row, found by matching sID to this row's sParentID.
            wc = treeRows_.lookup(QStringLiteral("sID"), {treeRows_.value(QStringLiteral("sParentID"))},
                                  QStringLiteral("fWCID"))
                     .toInt();
            tool = treeRows_.value(QStringLiteral("fID")).toInt();
        }
    }
    // a resource shows its days, a process its work center's resources
    pages_->setTabEnabled(0, level == 2);
    pages_->setTabEnabled(1, level >= 1);
    // The page is switched only when the level changes, so a page picked by hand stays while
    // moving between nodes of one level.
    if (level != level_ && level == 2) pages_->setCurrentIndex(0);
    if (level != level_ && level == 1 && pages_->currentIndex() != 1) pages_->setCurrentIndex(1);
    level_ = level;
    {
        ui::WaitCursor wait;
        // Only an id that changed is read again; an unknown node gives 0 for all three.
        if (process != processId_) {
            processId_ = process;
            loadProcess();
        }
        if (wc != wcId_) {
            wcId_ = wc;
            loadWorkCenter();
        }
        if (tool != toolId_) {
            toolId_ = tool;
            loadTool();
        }
    }
    updateActions();
}

void TfrmTreeResPlan::loadProcess() {
    ui::guarded(this, [this] {
        task_.setParam(QStringLiteral("ProcessID"), processId_);
        allocs_.setParam(QStringLiteral("ProcessID"), processId_);
        reopen(task_);
        reopen(allocs_);
    });
    // Starts with one empty text per label, so labels are cleared when there is no process or it
    // could not be read.
    QStringList texts(taskValues_.size());
    if (processId_ > 0 && task_.isActive() && !task_.isEmpty()) {
        // fQty is shown with two decimals.
        texts = {task_.text(QStringLiteral("fProName")), task_.text(QStringLiteral("fCode")),
                 task_.text(QStringLiteral("fName")), QString::number(task_.number(QStringLiteral("fQty")), 'f', 2),
                 task_.text(QStringLiteral("fUnit")), dateText(task_.value(QStringLiteral("fBeginDate"))),
                 dateText(task_.value(QStringLiteral("fEndDate")))};
    }
    // texts.value(i) gives an empty string past the end of the list.
    for (int i = 0; i < taskValues_.size(); ++i) taskValues_[i]->setText(texts.value(i));
}

void TfrmTreeResPlan::loadWorkCenter() {
    ui::guarded(this, [this] {
        wcCaps_.setParam(QStringLiteral("WCID"), wcId_);
        reopen(wcCaps_);
    });
}

void TfrmTreeResPlan::loadTool() {
    ui::guarded(this, [this] {
        caps_.setParam(QStringLiteral("ToolID"), toolId_);
        reopen(caps_);
    });
    // A new resource always rebuilds the day list, even when the capacity read failed.
    buildDays();
}

void TfrmTreeResPlan::setPeriod(const QDate& begin, const QDate& end) {
    // Ignored while entries are unsaved.
    if (changed_) return;
    begin_->setDate(begin);
    end_->setDate(end);
    buildDays();
}

// Every calendar day of the period with the resource's planned hours and quantities of
// all processes, and the two entry columns empty.
void TfrmTreeResPlan::buildDays() {
    ui::WaitCursor wait;
    // Controls are detached while days_ is filled row by row and attached again after the guard,
    // even when filling failed.
    days_.disableControls();
    ui::guarded(this, [this] {
        days_.createInMemory();
        // Without a resource the day list stays empty.
        if (toolId_ <= 0) return;
        // A missing resource quantity counts as one unit; units_ is later used by checkEntry and
        // entered.
        units_ = account()
                     .scalar(QStringLiteral("select coalesce(fNum,1) from tTool where fID=:ToolID"),
                             {{QStringLiteral("ToolID"), toolId_}})
                     .toInt();
        source_.setParam(QStringLiteral("ToolId"), toolId_);
        source_.setParam(QStringLiteral("BeginDate"), begin_->date());
        source_.setParam(QStringLiteral("EndDate"), end_->date());
        reopen(source_);
        // The field positions are looked up once, then read by index for each source row.
        const int day = source_.fieldIndex(QStringLiteral("fday")), maxTime = source_.fieldIndex(QStringLiteral("fMaxTime")),
                  workTime = source_.fieldIndex(QStringLiteral("fWorkTime")),
                  pTime = source_.fieldIndex(QStringLiteral("fPtime")), pQty = source_.fieldIndex(QStringLiteral("fPQty"));
        for (int r = 0; r < source_.recordCount(); ++r) {
            days_.append();
            days_.setValue(QStringLiteral("fDay"), source_.valueAt(r, day));
            days_.setValue(QStringLiteral("fMaxTime"), source_.valueAt(r, maxTime));
            days_.setValue(QStringLiteral("fWorkTime"), source_.valueAt(r, workTime));
            days_.setValue(QStringLiteral("fPTime"), source_.valueAt(r, pTime));
            days_.setValue(QStringLiteral("fPQty"), source_.valueAt(r, pQty));
            days_.post();
        }
    });
    days_.enableControls();
    // The first day becomes current, and the navigation and actions are refreshed.
    days_.first();
    updateActions();
}

// ----------------------------------------------------------------------------------------
// entering quantities

// A quantity for a day, refused when its hours (by the capacity chosen in the list) do
// not fit the day's calendar maximum or the resource's maximum hours.
void TfrmTreeResPlan::checkEntry(RecordSet& rs, const QVariant& qty) {
    // An empty or zero quantity is always accepted, so an entry can be cleared without any
    // capacity.
    if (qty.isNull() || qty.toLongLong() == 0) return;
    if (!caps_.isActive() || caps_.isEmpty()) throw data::DataError(QStringLiteral("当前资源没有定义产能，不能安排生产！"));
    // The hours come from the capacity row currently selected in the capacity grid, so choosing
    // another row changes the result.
    const qint64 hours = scheduleHours(qty.toLongLong(), units_, caps_.value(QStringLiteral("fCap")));
    if (hours < 0) throw data::DataError(QStringLiteral("当前资源的标准产能必须大于0！"));
    // Compares in hundredths: existing 3.5 hours is 350, plus 2 new hours gives 550, which passes
    // a day maximum of 8 (800).
    const qint64 planned = hundredths(rs.value(QStringLiteral("fPTime"))) + hours * 100;
    const QString needs = QStringLiteral("根据选择的产能类型，生产当前数量需要%1小时,\n").arg(hours);
    if (planned > hundredths(rs.value(QStringLiteral("fMaxTime"))))
        throw data::DataError(needs + QStringLiteral("这样已经超过了当天的最大工作时时"));
    const QVariant toolMax = caps_.value(QStringLiteral("fMaxTime"));
    // A resource without maximum hours sets no second limit.
    if (!toolMax.isNull() && planned > hundredths(toolMax))
        throw data::DataError(needs + QStringLiteral("这样已经超过了当前资源的最大工时"));
}

void TfrmTreeResPlan::entered(RecordSet& rs) {
    const QVariant qty = rs.value(QStringLiteral("fNewQty"));
    // An empty quantity gives 0 hours, and the -1 of a missing capacity is clamped to 0.
    const qint64 hours =
        qty.isNull() ? 0 : qMax<qint64>(0, scheduleHours(qty.toLongLong(), units_, caps_.value(QStringLiteral("fCap"))));
    rs.setValue(QStringLiteral("fNewTime"), hours);
    // Any change of a quantity marks the window changed, which locks the tree and the period.
    setChanged(true);
}

void TfrmTreeResPlan::setChanged(bool on) {
    if (changed_ == on) return;
    changed_ = on;
    updateActions();
}

// ----------------------------------------------------------------------------------------
// saving

// The entries go in one statement, each adding to the allocation of its day, process and
// resource or making it; the database checks every day again.
bool TfrmTreeResPlan::acSaveExecute() {
    if (!changed_) return false;
    // An open cell editor is committed first; a refused value stops the save.
    if (dayGrid_->isCellEditing() && !dayGrid_->commitEditor()) return false;
    if (!ui::guarded(this, [this] { days_.checkBrowseMode(); })) return false;
    QStringList dayList, hourList, qtyList;
    const int day = days_.fieldIndex(QStringLiteral("fDay")), time = days_.fieldIndex(QStringLiteral("fNewTime")),
              qty = days_.fieldIndex(QStringLiteral("fNewQty"));
    // Rows with neither hours nor quantity are left out; nulls read as 0.
    for (int r = 0; r < days_.recordCount(); ++r) {
        const qint64 h = days_.valueAt(r, time).toLongLong(), q = days_.valueAt(r, qty).toLongLong();
        if (h == 0 && q == 0) continue;
        // The three lists stay aligned row by row and are passed as array literals in braces,
        // dates in ISO form.
        dayList << days_.valueAt(r, day).toDate().toString(Qt::ISODate);
        hourList << QString::number(h);
        qtyList << QString::number(q);
    }
    ui::WaitCursor wait;
    try {
        Transaction t(account());
        // With no rows to save, the empty transaction is still committed and the days are rebuilt.
        if (!dayList.isEmpty())
            account().exec(
                QStringLiteral(
                    "insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty) "
                    "select x.d, :ProcessID, :ToolID, x.h, x.q "
                    "from unnest(cast(:Days as date[]), cast(:Hours as numeric[]), cast(:Qtys as numeric[])) as x(d, h, q) "
                    "on conflict (fDay, fProcessID, fToolID) do update "
                    "set fPTime = tResCalendar.fPTime + excluded.fPTime, fPQty = tResCalendar.fPQty + excluded.fPQty"),
                {{QStringLiteral("ProcessID"), processId_},
                 {QStringLiteral("ToolID"), toolId_},
                 {QStringLiteral("Days"), QStringLiteral("{%1}").arg(dayList.join(u','))},
                 {QStringLiteral("Hours"), QStringLiteral("{%1}").arg(hourList.join(u','))},
                 {QStringLiteral("Qtys"), QStringLiteral("{%1}").arg(qtyList.join(u','))}});
        t.commit();
    } catch (const DbError& e) {
        // The normal cursor is back before the error box, and the entries are kept with changed_
        // still set.
        wait.restore();
        msg::error(this, QStringLiteral("保存失败！") + e.text());
        return false;
    }
    // After a save the days are read again from the database, so the new totals show in the
    // planned columns.
    changed_ = false;
    buildDays();
    ui::guarded(this, [this] { allocs_.requery(); });
    updateActions();
    return true;
}

void TfrmTreeResPlan::acCancelExecute() {
    if (!changed_) return;
    if (!msg::warningOkCancel(this, QStringLiteral("确定要取消修改吗？"))) return;
    discardEntries();
}

void TfrmTreeResPlan::discardEntries() {
    // Drops a row still in edit, then the rebuild clears every entry.
    ui::guarded(this, [this] { days_.cancel(); });
    changed_ = false;
    buildDays();
}

void TfrmTreeResPlan::deleteAllocation() {
    // Blocked while entries are unsaved and without the delete right.
    if (changed_ || !canDelete_ || !allocs_.isActive() || allocs_.isEmpty()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("确定要删除当日分配计划吗？"))) return;
    // Taken before the remove, since the current row changes once it is gone.
    const int tool = allocs_.value(QStringLiteral("fToolID")).toInt();
    const bool removed = ui::guarded(
        this,
        [this] {
            ui::WaitCursor wait;
            Transaction t(account());
            allocs_.remove();
            t.commit();
        },
        QStringLiteral("删除失败!"));
    if (!removed) {
        // A failed delete reads the allocations again so the list matches the database.
        ui::guarded(this, [this] { allocs_.requery(); });
        return;
    }
    // The days are rebuilt only when the deleted allocation belongs to the resource shown.
    if (tool == toolId_) buildDays();
    updateActions();
}

// ----------------------------------------------------------------------------------------
// enabling

void TfrmTreeResPlan::updateActions() {
    if (!core_ || !dayGrid_) return;
    core_->enable(QStringLiteral("acOpen"), !changed_);
    core_->enable(QStringLiteral("acSave"), changed_);
    core_->enable(QStringLiteral("acCancel"), changed_);
    core_->updateNavigation();
    // The tree, the period and the tree buttons are locked while entries are unsaved.
    for (QWidget* w : std::initializer_list<QWidget*>{tree_, begin_, end_, expand_, collapse_}) w->setEnabled(!changed_);
    delete_->setEnabled(!changed_ && canDelete_ && allocs_.isActive() && !allocs_.isEmpty());
    // Quantities can be typed only with the edit right and a resource chosen.
    dayGrid_->setReadOnly(!canEdit_ || toolId_ <= 0);
    pages_->setTabEnabled(0, level_ == 2);
    pages_->setTabEnabled(1, level_ >= 1);
    // When the current page has become disabled, it moves to the capacity page for a process or
    // resource, else to the calendar page, which is never disabled.
    if (!pages_->isTabEnabled(pages_->currentIndex())) pages_->setCurrentIndex(level_ >= 1 ? 1 : 2);
}

bool TfrmTreeResPlan::startedMarkShown() const { return !started_label_->isHidden(); }

bool TfrmTreeResPlan::pageEnabled(int page) const { return pages_->isTabEnabled(page); }

QString TfrmTreeResPlan::headerText() const { return head_->text(); }

QString TfrmTreeResPlan::taskText() const {
    QStringList texts;
    for (const QLabel* l : taskValues_) texts << l->text();
    // The seven task texts joined by '|', in label order.
    return texts.join(u'|');
}

}  // namespace tessor::client
