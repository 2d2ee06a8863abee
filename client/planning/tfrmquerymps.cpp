/*
 * Lists the master production schedules from vProduceMPS with a text for each one's state. For the
 * selected plan, it shows a tree of rows that the stored procedure pGetdxtvMps returns, linked by
 * sID and sParentID. The Confirm right is bound to canConfirm_, and loadRights runs before any
 * data opens, so the first updateActions already sees the right. Each change of the current plan
 * calls moved, which updates the action, runs the procedure again with the plan's fMpsID (0 when
 * there is none) and expands the whole tree. acConfirmExecute switches tMPS.fState between "0" and
 * "1", refuses a plan whose state is "2", and then queries the plans again.
 */
#include "client/planning/tfrmquerymps.h"

#include <QAction>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {
Connection& account() { return TdmClient::instance()->account(); }
}  // namespace

// Compares trimmed text, so a number or a padded string matches alike. "0", "1" and "2" give their
// texts and anything else gives an empty string.
QString TfrmQueryMps::stateText(const QVariant& state) {
    const QString s = state.toString().trimmed();
    if (s == QStringLiteral("0")) return QStringLiteral("未审核");
    if (s == QStringLiteral("1")) return QStringLiteral("已审核");
    if (s == QStringLiteral("2")) return QStringLiteral("已启动生产");
    return {};
}

TfrmQueryMps::TfrmQueryMps(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("生产计划查询"));
    Connection* c = &account();
    products_.readOnDemand();
    // The casts give the braced list a single RecordSet* element type.
    for (RecordSet* rs : {static_cast<RecordSet*>(&products_), static_cast<RecordSet*>(&departments_), &centers_, &plans_, &rows_})
        rs->setConnection(c);
    // Only fID and fName are read, which is all the sWC lookup of rows_ uses.
    centers_.setSql(QStringLiteral("select fID, fName from tWorkCenter"));

    plans_.setSql(QStringLiteral("select * from vProduceMPS"));
    plans_.setUpdateTable(QStringLiteral("vProduceMPS"));  // for reading a row again
    for (const auto& [name, result] : {std::pair{"sCode", "fCode"}, {"sName", "fName"}, {"sColor", "fColor"}, {"sSpec", "fSpec"}})
        plans_.lookupField(QString::fromLatin1(name), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                           QString::fromLatin1(result));
    plans_.field(QStringLiteral("fQty")).format(QStringLiteral("0.00"));
    plans_.field(QStringLiteral("fMpsDate")).format(QStringLiteral("yyyy-mm-dd"));
    plans_.field(QStringLiteral("fFinishDate")).format(QStringLiteral("yyyy-mm-dd"));
    plans_.calculatedField(QStringLiteral("sState"), data::FieldType::String);
    plans_.onCalcFields = [](data::CalcRow& row) {
        row.set(QStringLiteral("sState"), stateText(row.value(QStringLiteral("fMpsState"))));
    };

    // rows_ has no SQL of its own; moved fills it from the procedure's result. Its role,
    // work-centre and product lookups read the three lists opened before plans_.
    rows_.lookupField(QStringLiteral("sRole"), QStringLiteral("fRoleID"), &departments_, QStringLiteral("fID"),
                      QStringLiteral("fName"));
    rows_.lookupField(QStringLiteral("sWC"), QStringLiteral("fWCID"), &centers_, QStringLiteral("fID"),
                      QStringLiteral("fName"));
    rows_.lookupField(QStringLiteral("sProdCode"), QStringLiteral("fProdID"), &products_, QStringLiteral("fID"),
                      QStringLiteral("fCode"));
    rows_.lookupField(QStringLiteral("sProdName"), QStringLiteral("fProdID"), &products_, QStringLiteral("fID"),
                      QStringLiteral("fName"));
    rows_.field(QStringLiteral("fBegindate")).format(QStringLiteral("yyyy-mm-dd"));
    rows_.field(QStringLiteral("fEndDate")).format(QStringLiteral("yyyy-mm-dd"));
    rows_.field(QStringLiteral("fQty")).format(QStringLiteral("0.00"));

    core_ = new RecordCore(this);
    // canConfirm_ gates the confirm action in updateActions, so it is bound before the rights are
    // loaded below.
    core_->bindRight(Right::Confirm, &canConfirm_);
    core_->buildActions(browseAndConfirmActions(QStringLiteral("acConfirm")));
    core_->navigate([this] { return &plans_; });
    core_->onTriggered(QStringLiteral("acConfirm"), [this] { acConfirmExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // Only a move of the current plan reloads the tree. acConfirmExecute calls updateActions
    // itself after writing the state.
    connect(&plans_, &RecordSet::currentChanged, this, [this] { moved(); });

    grid_ = new ui::DataGrid(&plans_, this);
    grid_->setColumns({{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
                       {QStringLiteral("fMpsName"), QStringLiteral("计划名称"), 120},
                       {QStringLiteral("sState"), QStringLiteral("状态"), 80},
                       {QStringLiteral("fSONO"), QStringLiteral("销售单号"), 110},
                       {QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("sName"), QStringLiteral("产品名称"), 130},
                       {QStringLiteral("fQty"), QStringLiteral("数量"), 70},
                       {QStringLiteral("sColor"), QStringLiteral("产品颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("产品规格"), 80},
                       {QStringLiteral("fMpsDate"), QStringLiteral("计划制定日期"), 90},
                       {QStringLiteral("fFinishDate"), QStringLiteral("完工日期"), 90}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    // The tree nests each row under the row whose sID equals its sParentID.
    tree_ = new ui::DataTree(&rows_, QStringLiteral("sID"), QStringLiteral("sParentID"), this);
    tree_->setColumns({{QStringLiteral("fName"), QStringLiteral("工段-工序-流水"), 180},
                       {QStringLiteral("fSeqNo"), QStringLiteral("序号"), 50},
                       {QStringLiteral("fBegindate"), QStringLiteral("开始日期"), 85},
                       {QStringLiteral("fEndDate"), QStringLiteral("完工日期"), 85},
                       {QStringLiteral("sRole"), QStringLiteral("任务部门"), 110},
                       {QStringLiteral("sWC"), QStringLiteral("工作中心"), 90},
                       {QStringLiteral("sProdCode"), QStringLiteral("产品代码"), 90},
                       {QStringLiteral("sProdName"), QStringLiteral("产品名称"), 120},
                       {QStringLiteral("fQty"), QStringLiteral("产量"), 70},
                       {QStringLiteral("fUnit"), QStringLiteral("单位"), 50}});

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    split->addWidget(tree_);
    split->setSizes({260, 300});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(core_->toolBar());
    layout->addWidget(split, 1);
    resize(960, 600);

    // Rights load before the data opens, so that the first moved call enables the action
    // correctly.
    core_->loadRights();
    // The departments, work centres and products open before plans_ and before the first tree
    // load, so their lookups resolve.
    ui::guarded(this, [this] {
        departments_.open();
        centers_.open();
        products_.open();
        plans_.open();
    });
    LookupList::refreshOnActivate(this, {&products_, &departments_});
    // Called directly so the tree of the first plan is loaded even when opening sends no
    // currentChanged signal.
    moved();
}

void TfrmQueryMps::updateActions() {
    const bool has = plans_.isActive() && !plans_.isEmpty();
    const QString state = has ? plans_.text(QStringLiteral("fMpsState")).trimmed() : QString();
    QAction* confirm = action(QStringLiteral("acConfirm"));
    // The action needs both the right and a plan. A state of "2" still enables it, and
    // acConfirmExecute then refuses with an error.
    core_->enable(confirm, canConfirm_ && has);
    // The caption is 审核 for state "0" or no plan, and 弃审 for any other state, for example "1" or
    // "2".
    confirm->setText(state == QStringLiteral("0") || !has ? QStringLiteral("审核") : QStringLiteral("弃审"));
    confirm->setToolTip(confirm->text());
    core_->updateNavigation();
}

void TfrmQueryMps::moved() {
    updateActions();
    // The wait cursor lasts until moved returns, which covers the procedure call.
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // No plan and a null fMpsID both become 0 in the parameter below.
        const QVariant mps = plans_.isActive() && !plans_.isEmpty() ? plans_.value(QStringLiteral("fMpsID")) : QVariant();
        ProcCall sp(account(), QStringLiteral("pGetdxtvMps"));
        sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
        sp.param(QStringLiteral("@MpsID"), QMetaType::Int, ProcCall::In, mps.isNull() ? QVariant(0) : mps);
        sp.exec();
        // The procedure's result set replaces the previous tree rows.
        rows_.openResult(sp.result());
    });
    // Runs outside guarded, so it also runs when loading failed.
    tree_->expandAll();
}

void TfrmQueryMps::acConfirmExecute() {
    if (!plans_.isActive() || plans_.isEmpty()) return;
    const QString state = plans_.text(QStringLiteral("fMpsState")).trimmed();
    // A plan whose production has started cannot be unconfirmed.
    if (state == QStringLiteral("2")) {
        msg::error(this, QStringLiteral("已启动生产，不能弃审"));
        return;
    }
    // Only state "0" is confirmed to "1". Every other state that reaches here, such as "1", is set
    // back to "0".
    const bool confirm = state == QStringLiteral("0");
    if (!msg::warningOkCancel(this, confirm ? QStringLiteral("你确定要审核当前生产计划吗?")
                                            : QStringLiteral("你确定要取消当前生产计划的审核吗?")))
        return;
    try {
        Transaction t(account());
        // The update is keyed by the row's fMpsID, the same value moved passes to the procedure.
        account().exec(QStringLiteral("update tMPS set fState = :s where fID = :id"),
                       {{QStringLiteral("s"), confirm ? QStringLiteral("1") : QStringLiteral("0")},
                        {QStringLiteral("id"), plans_.value(QStringLiteral("fMpsID"))}});
        t.commit();
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("操作失败！") + e.text());
        return;
    }
    // Querying again renews fMpsState and the computed sState. updateActions then sets the caption
    // from the new state.
    ui::guarded(this, [this] { plans_.requery(true); });
    updateActions();
}

}  // namespace tessor::client
