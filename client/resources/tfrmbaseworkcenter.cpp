/*
 * Builds the work center maintenance window on the base info framework. The work centers are
 * edited in place in the list, and two SubList panels show the resources of the current work
 * center and the capacities of the current resource, chained master to detail. updatePanels keeps
 * the three editors exclusive and hands the user's rights to the sublists, and each sublist's
 * check fills in the parent key before its row is written. A second, modal window maintains the
 * capability conditions whose names the capacity grid offers in a lookup.
 */
#include "client/resources/tfrmbaseworkcenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/resources/schedulehours.h"
#include "client/resources/sublist.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// Null, empty or all-blank text counts as blank.
bool blank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// a > b where both are given; an empty bound is no bound
bool above(const QVariant& a, const QVariant& b) { return !a.isNull() && !b.isNull() && hundredths(a) > hundredths(b); }

// Throwing data::Abort after the box stops the caller, so a check run by SubList ends the save
// before its transaction begins.
void refuse(QWidget* window, const QString& text) {
    msg::plain(window, text);
    throw data::Abort{};
}

}  // namespace

TfrmBaseWorkCenter::TfrmBaseWorkCenter(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("工作中心维护"));
    QBaseInfo.setSql(QStringLiteral("select * from tWorkCenter order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tWorkCenter"));
    declare({FieldDecl(QStringLiteral("fID")).key(),
             FieldDecl(QStringLiteral("fName"), QStringLiteral("工作中心名称")).size(50).find(160)},
            {}, false);
    // The list edits fName in place; its object name lets it be found by name.
    list_ = addInPlaceListGrid({{QStringLiteral("fName"), QStringLiteral("工作中心名称"), 160}});
    list_->setObjectName(QStringLiteral("workCenters"));

    // conditions_ is the list the capacity grid's condition lookup offers; it is read only here
    // and in editConditions.
    conditions_.setConnection(&TdmClient::instance()->account());
    conditions_.setSql(QStringLiteral("select * from tCapCondition order by fName"));

    // The work center record set is the master, so :fID is the current work center's fID.
    tools_ = new SubList(QStringLiteral("资源列表"), QStringLiteral("select * from tTool where fWCID=:fID order by fID"),
                         QStringLiteral("tTool"), &QBaseInfo, this);
    RecordSet& tools = tools_->rows();
    tools.field(QStringLiteral("fID")).label(QStringLiteral("ID"));
    tools.field(QStringLiteral("fName")).label(QStringLiteral("资源名称")).size(50);
    tools.field(QStringLiteral("fNum")).label(QStringLiteral("资源数量")).minimum(0, true);
    tools.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(50);
    // A new resource starts with a quantity of 1.
    tools.onNewRecord = [](RecordSet& rs) { rs.setValue(QStringLiteral("fNum"), 1); };
    tools_->grid()->setColumns({{QStringLiteral("fID"), QStringLiteral("ID"), 45, true},
                                {QStringLiteral("fName"), QStringLiteral("资源名称"), 120},
                                {QStringLiteral("fNum"), QStringLiteral("资源数量"), 70},
                                {QStringLiteral("fNotes"), QStringLiteral("备注"), 140}});
    // A resource must have a name; the check also sets fWCID.
    tools_->check = [this](RecordSet& rs) { checkResource(rs); };

    // The resource rows are the master here, so the capacities follow the current resource and
    // :fID is its fID.
    caps_ = new SubList(QStringLiteral("资源生产能力清单："), QStringLiteral("select * from tCap where fToolID=:fID order by fID"),
                        QStringLiteral("tCap"), &tools, this);
    RecordSet& caps = caps_->rows();
    const QString number = QStringLiteral("0.00");
    caps.field(QStringLiteral("fCondition")).label(QStringLiteral("能力条件")).size(50);
    caps.field(QStringLiteral("fUnit")).label(QStringLiteral("单位")).size(50);
    // The four capacity and hour fields share the two-decimal format and a minimum of 0.
    for (const auto& [f, l] : {std::pair{"fMaxCap", "最大能力"}, {"fCap", "标准能力"}, {"fMaxTime", "最大工时"},
                               {"fTime", "标准工时"}})
        caps.field(QString::fromLatin1(f)).label(QString::fromUtf8(l)).format(number).minimum(0);
    // The condition column picks a name from conditions_ and stores that name, not a key.
    ui::LookupSpec names;
    names.list = &conditions_;
    names.listKey = QStringLiteral("fName");
    names.displayField = QStringLiteral("fName");
    names.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 120}};
    ui::DataGrid* capGrid = caps_->grid();
    capGrid->setColumns({{QStringLiteral("fCondition"), QStringLiteral("能力条件"), 110},
                         {QStringLiteral("fUnit"), QStringLiteral("单位"), 60},
                         {QStringLiteral("fMaxCap"), QStringLiteral("最大能力"), 70},
                         {QStringLiteral("fCap"), QStringLiteral("标准能力"), 70},
                         {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 70},
                         {QStringLiteral("fTime"), QStringLiteral("标准工时"), 70}});
    capGrid->setLookup(QStringLiteral("fCondition"), QStringLiteral("fCondition"), names);
    capGrid->setToolTip(QStringLiteral("双击可以编辑能力条件"));
    // A double click on the lookup opens the condition window and reloads the list after it
    // closes.
    connect(capGrid, &ui::DataGrid::lookupDoubleClicked, this, [this] { editConditions(); });
    caps_->check = [this](RecordSet& rs) { checkCapacity(rs); };

    auto* split = new QSplitter(Qt::Vertical, editPanel());
    split->addWidget(tools_);
    split->addWidget(caps_);
    editLayout()->addWidget(split, 1);
    setPanelStretch(1, 2);
    resize(900, 520);

    // A change of editing in either sublist, or of the resource rows or their current row, reruns
    // updatePanels so enabling and rights follow.
    for (SubList* l : {tools_, caps_}) connect(l, &SubList::editingChanged, this, [this] { updatePanels(); });
    connect(&tools, &RecordSet::reset, this, [this] { updatePanels(); });
    connect(&tools, &RecordSet::currentChanged, this, [this] { updatePanels(); });
    // A failing open is shown and the window is still built, with an empty lookup list.
    ui::guarded(this, [this] { conditions_.open(); });
    FormCreate();
    // Runs once more now that both sublists exist, since calls made during FormCreate returned
    // early.
    updatePanels();
}

void TfrmBaseWorkCenter::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fName"), QStringLiteral("工作中心的名称不能为空，请重新输入！"));
}

// 新增 and 编辑 go to the list, where the name is typed.
void TfrmBaseWorkCenter::QBaseInfoAfterInsert() {
    list_->setFocus();
    // The caret goes to the name column and an editor opens on it.
    list_->setCurrentColumn(list_->columnOf(QStringLiteral("fName")));
    list_->edit(list_->currentIndex());
}

void TfrmBaseWorkCenter::dsBaseInfoStateChange() {
    updatePanels();
    // 编辑 goes to the list too
    if (list_ && QBaseInfo.state() == RecordSet::Edit && !list_->isCellEditing()) {
        list_->setFocus();
        list_->setCurrentColumn(list_->columnOf(QStringLiteral("fName")));
    }
}

// While a work center is edited neither list beside it can be; while a resource or a
// capacity is edited, nothing else can.
void TfrmBaseWorkCenter::updatePanels() {
    // The base handling runs first, and the rules below then override its enabling.
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Reached from the base's state handling before the sublists are built, while both pointers
    // are still null.
    if (!tools_ || !caps_) return;
    const bool center = isEditing(), tool = tools_->isEditing(), cap = caps_->isEditing();
    tools_->setEnabled(!center && !cap);
    caps_->setEnabled(!center && !tool);
    list_->setEnabled(!tool && !cap);
    // While a resource or capacity row is edited, the whole toolbar and each of its actions are
    // disabled; otherwise the actions' enabling is left to the base.
    ToolBar->setEnabled(!tool && !cap);
    for (QAction* a : ToolBar->actions())
        if (tool || cap) a->setEnabled(false);
    // A work center still being inserted has no saved fID yet, so nothing can be added under it;
    // the same holds for a resource being inserted and its capacities.
    const bool hasCenter = QBaseInfo.isActive() && !QBaseInfo.isEmpty() && QBaseInfo.state() != RecordSet::Insert;
    RecordSet& tools = tools_->rows();
    const bool hasTool = tools.isActive() && !tools.isEmpty() && tools.state() != RecordSet::Insert;
    // Each right also needs a saved parent row, so an empty work center list leaves both sublists
    // read-only.
    tools_->allow(CanInsert && hasCenter, CanEdit && hasCenter, CanDelete && hasCenter);
    caps_->allow(CanInsert && hasTool, CanEdit && hasTool, CanDelete && hasTool);
}

// Runs before a resource row is written; the work center key is copied from the current work
// center.
void TfrmBaseWorkCenter::checkResource(RecordSet& rs) {
    if (blank(rs.value(QStringLiteral("fName")))) refuse(this, QStringLiteral("资源的名称不能为空，请重新输入！"));
    rs.setValue(QStringLiteral("fWCID"), QBaseInfo.value(QStringLiteral("fID")));
}

void TfrmBaseWorkCenter::checkCapacity(RecordSet& rs) {
    const QVariant cap = rs.value(QStringLiteral("fCap")), time = rs.value(QStringLiteral("fTime"));
    // Each refusal throws, so at most one box is shown and no later line runs.
    if (cap.isNull()) refuse(this, QStringLiteral("资源的标准能力不能为空，请重新输入！"));
    if (time.isNull()) refuse(this, QStringLiteral("资源的标准工时不能为空，请重新输入！"));
    if (above(cap, rs.value(QStringLiteral("fMaxCap"))) && above(rs.value(QStringLiteral("fMinCap")), cap))
        refuse(this, QStringLiteral("资源能力定义错误，请重新输入！"));
    if (above(time, rs.value(QStringLiteral("fMaxTime"))) && above(rs.value(QStringLiteral("fMinTime")), time))
        refuse(this, QStringLiteral("资源工时定义错误，请重新输入！"));
    // The capacity row is bound to the current resource.
    rs.setValue(QStringLiteral("fToolID"), tools_->rows().value(QStringLiteral("fID")));
}

void TfrmBaseWorkCenter::editConditions() {
    // The QPointer becomes null if the window is destroyed during exec, and deleting null does
    // nothing.
    QPointer<TfrmBaseCapCondition> w = new TfrmBaseCapCondition(this, actionName(), moduleId());
    w->exec();
    delete w.data();
    // The condition list is read again so the lookup offers names added in the window.
    ui::guarded(this, [this] { conditions_.requery(true); });
}

// An edited resource or capacity is asked about like the work center.
void TfrmBaseWorkCenter::closeEvent(QCloseEvent* event) {
    // Each editing sublist is asked about in turn: Yes saves, No discards and Cancel keeps the
    // window open.
    for (SubList* l : {tools_, caps_}) {
        if (!l->isEditing()) continue;
        switch (msg::yesNoCancel(this, QStringLiteral("是否保存当前的修改？"))) {
            case msg::Answer::Yes:
                // A failed save falls through to Cancel, so the unsaved row is kept and the window
                // stays open.
                if (l->saveRow()) break;
                [[fallthrough]];
            case msg::Answer::Cancel: event->ignore(); return;
            default: l->discard(); break;
        }
    }
    // The work center's own pending edit is left to the base.
    TfrmBaseInfoBase::closeEvent(event);
}

// ----------------------------------------------------------------------------------------

TfrmBaseCapCondition::TfrmBaseCapCondition(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    // The condition window maintains tCapCondition through the base's declared fields.
    setWindowTitle(QStringLiteral("工作中心能力条件"));
    QBaseInfo.setSql(QStringLiteral("select * from tCapCondition order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tCapCondition"));
    declare({FieldDecl(QStringLiteral("fID")).key(),
             FieldDecl(QStringLiteral("fName"), QStringLiteral("条件名称")).size(50).line(QStringLiteral("名称："))
                 .grid(140).find(140).required(QStringLiteral("编号不能为空，请重新输入！")),
             FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200).memo(QStringLiteral("备注："))
                 .grid(180).find(180)});
    FormCreate();
}

void TfrmBaseCapCondition::QBaseInfoAfterInsert() {
    // Focus goes to the widget named fName, if there is one.
    if (QWidget* name = findChild<QWidget*>(QStringLiteral("fName"))) name->setFocus();
}

}  // namespace tessor::client
