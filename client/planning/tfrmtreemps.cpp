/*
 * Edits the master production plan of one produce order. 打开 chooses the order through a find
 * dialog, after which its header, its tMPS row, its BOM parts and the vProducePlan rows are
 * re-read and the left tree is rebuilt from them, with the plan at the top and sections, processes
 * and cells below. Moving in the tree locates the matching row in each LevelPanel's record set and
 * switches the stacked widget; page 0 edits the tMPS row itself. The header is added, edited,
 * deleted and confirmed through mps_, and after each of these steps updateActions recomputes every
 * command from the rights, the editing states and fState. Templates are copied in with
 * pTempleteAdd and out through TfrmTempleteAdd.
 */
#include "client/planning/tfrmtreemps.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "client/planning/tfrmtempleteadd.h"
#include "client/session/tdmclient.h"
#include "client/shell/globals.h"
#include "database/proccall.h"
#include "widgets/dateedit.h"
#include "widgets/dataguard.h"
#include "widgets/fieldlinks.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

// Only orders with a.fPCFlag='0' are offered, and the inner joins drop any order lacking a
// matching sell order or product row.
const QString kOrders = QStringLiteral(
    "select a.fID,a.fNO,b.fNO fSONO,a.fDate,a.fFinishDate, a.fProductID,a.fQty,c.fCode,c.fName,c.fSpec,c.fColor "
    "from vProduceOrder a,tSellOrder b,tProduct c where a.fSoID=b.fID and a.fProductID=c.fID and a.fPCFlag='0'");

// Shown read-only in the MPS panel under 操作说明.
const QString kHelp = QStringLiteral(
    "1、用“打开”选择一张生产单，它的生产计划随即列在左边的树中，可以修改；如果该单还没有生产计划，须先“新增”一个MPS。\n"
    "2、已审核的MPS显示“已审核”标记，弃审之前不能修改；已编制资源计划或已启动生产的MPS不能弃审。\n"
    "3、每张生产单都须有一个已审核的MPS，才能编制它的资源计划（工序中的工作中心）。\n"
    "4、计划结构为：MPS -> 工段 -> 工序 -> 流水\n"
    "5、“↑”和“↓”按钮切换当前编制的计划面板。");

// Counts ancestors: the plan at the top is 0, a section 1, a process 2 and a cell 3.
int depthOf(const QTreeWidgetItem* item) {
    int d = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

TfrmTreeMPS::TfrmTreeMPS(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmTreeBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("主生产计划"));
    for (RecordSet* rs : {&orders_, &header_, &mps_, &parts_, &centers_, &templates_}) rs->setConnection(&account());
    orders_.setSql(kOrders + QStringLiteral(" order by a.fNO"));
    // the open order is read whatever its planning flag became since
    header_.setSql(QStringLiteral(
        "select a.fID,a.fNO,b.fNO fSONO,a.fDate,a.fFinishDate,a.fProductID,a.fQty,c.fCode,c.fName,c.fSpec,c.fColor "
        "from vProduceOrder a left join tSellOrder b on a.fSoID=b.fID join tProduct c on a.fProductID=c.fID "
        "where a.fID=:id"));
    mps_.setSql(QStringLiteral("select * from tMPS where fOrderID=:fOrderID"));
    // mps_ and parts_ start with parameter 0 so the constructor can open them before any order is
    // chosen; openOrder sets the real values.
    mps_.setParam(QStringLiteral("fOrderID"), 0);
    mps_.setUpdateTable(QStringLiteral("tMPS"));
    mps_.field(QStringLiteral("fID")).dbMaintained();
    mps_.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    // A blank or all-space name stops the post by throwing data::Abort after the message;
    // acConfirmExecute catches that Abort and cancels the edit.
    mps_.beforePost = [this](RecordSet& rs) {
        if (rs.text(QStringLiteral("fName")).trimmed().isEmpty()) {
            msg::error(this, QStringLiteral("生产计划的名称不能为空。"));
            throw data::Abort{};
        }
    };
    // Each state change of mps_ recomputes the commands, so 保存 and 取消 follow the header's edit
    // state.
    connect(&mps_, &RecordSet::stateChanged, this, [this] { updateActions(); });
    parts_.setSql(QStringLiteral("select b.fID, p.fCode, p.fName, p.fColor, b.fQty from pBOMPartList(:p, true) b "
                                 "join tProduct p on p.fID = b.fID"));
    parts_.setParam(QStringLiteral("p"), 0);
    centers_.setSql(QStringLiteral("select fID, fName, fCap, fTime, fUnit from tWorkCenter order by fName"));
    templates_.setSql(QStringLiteral("select fID, fName, fNotes from tDefMPS order by fID"));

    // This must run before setCloseQuestion and loadRights below, because it creates core_ and
    // binds the four right flags.
    makeActions();

    // the open order
    head_ = new ProduceOrderHead(this);
    confirmed_ = new QLabel(QStringLiteral("已审核"), this);
    confirmed_->setStyleSheet(QStringLiteral("color: green; font-weight: bold; font-size: 22pt;"));
    confirmed_->setVisible(false);

    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(200);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { treeMoved(); });

    pages_ = new QStackedWidget(this);
    ui::guarded(this, [this] {
        parts_.open();
        centers_.open();
        templates_.open();
        mps_.open();
    });
    // The MPS panel is page 0, so makeLevels must add the level panels as pages 1 to 3 in depth
    // order; treeMoved passes the tree depth straight to showPage.
    pages_->addWidget(makeMpsPanel());
    makeLevels();
    pages_->setCurrentIndex(1);

    layOut(head_, confirmed_, tree_, pages_, 240, 760);
    resize(1040, 680);

    // The three callbacks ask whether anything is unsaved, save it, or discard it. Saving stops at
    // the first level panel that fails, before the header is posted.
    core_->setCloseQuestion(
        [this] { return anyEditing() || mps_.isEditing(); },
        [this] {
            for (LevelPanel* l : levels_)
                if (l->isEditing() && !l->save()) return;
            if (mps_.isEditing()) acSaveExecute();
        },
        [this] {
            ui::guarded(this, [this] {
                for (LevelPanel* l : levels_) l->discard();
                mps_.cancel();
            });
        });
    // Rights are loaded before the panels reload and the commands are enabled, so both see the
    // real flags.
    core_->loadRights();
    for (LevelPanel* l : levels_) l->reload(true);
    updateActions();
}

void TfrmTreeMPS::makeActions() {
    core_ = new RecordCore(this);
    core_->bindRight(Right::Insert, &canInsert_);
    core_->bindRight(Right::Edit, &canEdit_);
    core_->bindRight(Right::Delete, &canDelete_);
    core_->bindRight(Right::Confirm, &canConfirm_);
    core_->buildActions({{QStringLiteral("acOpen"), QStringLiteral("打开"), {}, {}, QStyle::SP_DirOpenIcon},
                         {QStringLiteral("acImport"), QStringLiteral("引入"), {}, {}, QStyle::SP_ArrowDown, true,
                          Right::None, true},
                         {QStringLiteral("acOutput"), QStringLiteral("导出"), {}, {}, QStyle::SP_ArrowUp},
                         {QStringLiteral("acNew"), QStringLiteral("新增"), {}, {}, QStyle::SP_FileIcon, true,
                          Right::None, true},
                         {QStringLiteral("acEdit"), QStringLiteral("编辑"), {}, {}, QStyle::SP_FileDialogDetailedView},
                         {QStringLiteral("acDel"), QStringLiteral("删除"), {}, {}, QStyle::SP_TrashIcon},
                         {QStringLiteral("acSave"), QStringLiteral("保存"), {}, {}, QStyle::SP_DialogSaveButton},
                         {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, {}, QStyle::SP_DialogCancelButton},
                         {QStringLiteral("acConfirm"), QStringLiteral("审核"), {}, {}, QStyle::SP_DialogApplyButton,
                          true, Right::None, true},
                         {QStringLiteral("acClose"), QStringLiteral("关闭"), {}, {}, QStyle::SP_DialogCloseButton,
                          true, Right::None, true}});
    core_->onTriggered(QStringLiteral("acOpen"), [this] { acOpenExecute(); });
    core_->onTriggered(QStringLiteral("acImport"), [this] { acImportExecute(); });
    core_->onTriggered(QStringLiteral("acOutput"), [this] { acOutputExecute(); });
    core_->onTriggered(QStringLiteral("acNew"), [this] { acNewExecute(); });
    core_->onTriggered(QStringLiteral("acEdit"), [this] { acEditExecute(); });
    core_->onTriggered(QStringLiteral("acDel"), [this] { acDelExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acConfirm"), [this] { acConfirmExecute(); });
    core_->onTriggered(QStringLiteral("acClose"), [this] { close(); });
}

QWidget* TfrmTreeMPS::makeMpsPanel() {
    auto* panel = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("生产计划(MPS)"), panel);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    mpsLinks_ = new ui::FieldLinks(&mps_, this);
    auto* name = mpsName_ = new QLineEdit(panel);
    name->setMaxLength(50);
    auto* date = new ui::DateEdit(panel);
    auto* notes = new QLineEdit(panel);
    notes->setMaxLength(200);
    mpsLinks_->link(name, QStringLiteral("fName"));
    mpsLinks_->link(date, QStringLiteral("fDate"));
    mpsLinks_->link(notes, QStringLiteral("fNotes"));
    auto* help = new QPlainTextEdit(kHelp, panel);
    help->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名  称："), name);
    form->addRow(QStringLiteral("日  期："), date);
    form->addRow(QStringLiteral("备  注："), notes);
    form->addRow(QStringLiteral("操作说明："), help);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(title);
    layout->addLayout(form, 1);
    return panel;
}

// ----------------------------------------------------------------------------------------
// the order and its tree

QList<ui::Column> TfrmTreeMPS::orderColumns() {
    return {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
            {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90},
            {QStringLiteral("fSONO"), QStringLiteral("销售单号"), 110},
            {QStringLiteral("fCode"), QStringLiteral("产品代码"), 100},
            {QStringLiteral("fName"), QStringLiteral("产品名称"), 140}};
}

void TfrmTreeMPS::acOpenExecute() {
    // The list is re-read on every open, so orders whose planning flag changed since the last open
    // are added or dropped.
    if (!ui::guarded(this, [this] { orders_.isActive() ? orders_.requery() : orders_.open(); })) return;
    ui::FindDialog find(&orders_, orderColumns(), this);
    find.setWindowTitle(QStringLiteral("查找"));
    // The find dialog moves orders_; on cancel or an empty list the cursor goes back to the open
    // order's row.
    if (find.exec() != QDialog::Accepted || orders_.isEmpty()) {
        if (orderId_ > 0) orders_.locate(QStringLiteral("fID"), {orderId_});
        return;
    }
    openOrder(orders_.value(QStringLiteral("fID")).toInt());
}

bool TfrmTreeMPS::openOrder(int orderId) {
    // Returns false while a level or the header is editing, so unsaved edits are never replaced by
    // a re-read.
    if (anyEditing() || mps_.isEditing()) return false;
    const bool ok = ui::guarded(this, [&] {
        ui::WaitCursor wait;
        header_.setParam(QStringLiteral("id"), orderId);
        header_.isActive() ? header_.requery() : header_.open();
        // The throw leaves orderId_ and the other record sets on the previous order, because
        // orderId_ is set only after this check.
        if (header_.isEmpty()) throw data::DataError(QStringLiteral("该生产单不存在！"));
        orderId_ = orderId;
        orderQty_ = header_.number(QStringLiteral("fQty"));
        parts_.setParam(QStringLiteral("p"), header_.value(QStringLiteral("fProductID")));
        parts_.requery();
        mps_.setParam(QStringLiteral("fOrderID"), orderId);
        mps_.requery();
        buildTree(true);
    });
    // The header widget is cleared only while no order has ever been opened.
    head_->setOrder(orderId_ > 0 ? &header_ : nullptr);
    updateActions();
    return ok;
}

// Each row carries the ids and names of the plan, section, process and cell it lies on (A to D),
// in section, process and cell sequence order. A failed query leaves the tree as it was.
void TfrmTreeMPS::buildTree(bool selectFirst) {
    ResultTable rows;
    if (!ui::guarded(this, [&] {
            QSqlQuery q = account().exec(
                QStringLiteral("Select fMpsID AID,fMpsName AName, fSecID BID,fSecName BName, fProID CID,fProName CName, "
                               "fCellID DID,fCellName DName from vProducePlan where fOrderID=:OrderID "
                               "Order by fSecSeqNo,fProSeqNo,fCellSeqNo"),
                {{QStringLiteral("OrderID"), orderId_}});
            rows = ResultTable::read(q);
        }))
        return;
    // building_ makes treeMoved ignore the currentItemChanged signals fired while the tree is
    // cleared and refilled.
    building_ = true;
    tree_->clear();
    for (int r = 0; r < rows.rowCount(); ++r) addRowPathToTree(4, false, rows, r, tree_);
    tree_->expandAll();
    building_ = false;
    // Selecting the top item fires treeMoved after building_ is reset, which shows page 1.
    if (selectFirst && tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TfrmTreeMPS::treeMoved() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (building_ || !item) return;
    const int depth = depthOf(item);
    QList<QVariant> ids;
    // Collects the UserRole ids from the current item up to, but not including, the plan item,
    // root first. For a cell this gives section, process, cell, which are located in levels_[0],
    // [1] and [2].
    for (const QTreeWidgetItem* p = item; p && p->parent(); p = p->parent()) ids.prepend(p->data(0, Qt::UserRole));
    ui::guarded(this, [&] {
        for (int i = 0; i < ids.size(); ++i) levels_[i]->rows().locate(QStringLiteral("fID"), {ids[i]});
    });
    // The plan item shows the sections page, not page 0; the header page is reached only through
    // 新增 and 编辑.
    showPage(depth == 0 ? 1 : depth);
}

void TfrmTreeMPS::showPage(int page) {
    // An index outside the stacked widget is ignored.
    if (page < 0 || page >= pages_->count()) return;
    pages_->setCurrentIndex(page);
}

int TfrmTreeMPS::currentPage() const { return pages_->currentIndex(); }

// Re-reads the plan row and rebuilds the tree after the database has changed the plan, as
// pTempleteAdd does.
void TfrmTreeMPS::reloadPlan() {
    mps_.requery();
    buildTree(true);
}

// ----------------------------------------------------------------------------------------
// the MPS header

void TfrmTreeMPS::acNewExecute() {
    // Requires an open order. The requery below means a plan added meanwhile for the same order
    // still blocks a second one.
    if (orderId_ <= 0 || mps_.isEditing()) return;
    ui::guarded(this, [this] {
        mps_.requery();
        if (!mps_.isEmpty()) throw data::DataError(QStringLiteral("该单已建MPS,不能再新建"));
        showPage(0);
        mps_.append();
        mps_.setValue(QStringLiteral("fOrderID"), orderId_);
        mps_.setValue(QStringLiteral("fDate"), QDate::currentDate());
        // A new plan starts at '0', the only fState for which updateActions lets the level panels
        // edit.
        mps_.setValue(QStringLiteral("fState"), QStringLiteral("0"));
        mpsName_->setFocus();
    });
}

void TfrmTreeMPS::acEditExecute() {
    if (mps_.isEmpty() || mps_.isEditing()) return;
    showPage(0);
    if (ui::guarded(this, [this] { mps_.edit(); })) mpsName_->setFocus();
}

bool TfrmTreeMPS::acSaveExecute() {
    // If the linked fields cannot be committed, nothing is posted and false is returned.
    if (!mps_.isEditing() || !mpsLinks_->commit()) return false;
    if (!ui::guarded(this, [this] { mps_.post(); }, QStringLiteral("存盘失败！"))) return false;
    // After the post the sections panel is reloaded and the tree rebuilt, so a new plan shows as
    // the top item.
    levels_[0]->reload(true);
    buildTree(true);
    showPage(1);
    updateActions();
    return true;
}

void TfrmTreeMPS::acCancelExecute() {
    ui::guarded(this, [this] { mps_.cancel(); });
    // Puts the linked widgets back to the record's values after the cancel.
    mpsLinks_->refresh();
    showPage(1);
}

void TfrmTreeMPS::acDelExecute() {
    if (mps_.isEmpty() || mps_.isEditing()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("确定要删除当前生产计划吗？"))) return;
    {
        ui::WaitCursor wait;
        try {
            mps_.remove();
            // The tree is cleared only when the remove succeeded; on failure it keeps showing the
            // plan.
            tree_->clear();
        } catch (const DbError& e) {
            // The normal cursor comes back before the error box.
            wait.restore();
            msg::error(this, QStringLiteral("删除失败!") + e.text());
        }
    }
    updateActions();
}

void TfrmTreeMPS::acConfirmExecute() {
    if (mps_.isEmpty() || mps_.isEditing()) return;
    // fState is compared as text, so "1" or any other value above "0" counts as confirmed, and
    // confirming back writes "0"; an unconfirmed "0" becomes "1".
    const bool confirmed = mps_.text(QStringLiteral("fState")) > QStringLiteral("0");
    if (!msg::warningOkCancel(this, confirmed ? QStringLiteral("你确定要取消当前生产计划的审核吗?")
                                              : QStringLiteral("你确定要审核当前生产计划吗?")))
        return;
    {
        ui::WaitCursor wait;
        try {
            mps_.edit();
            mps_.setValue(QStringLiteral("fState"), confirmed ? QStringLiteral("0") : QStringLiteral("1"));
            mps_.post();
        } catch (const DbError& e) {
            // On a DbError or an Abort from beforePost, the edit is cancelled so mps_ is not left
            // in edit state.
            mps_.cancel();
            wait.restore();
            msg::error(this, QStringLiteral("操作失败！") + e.text());
        } catch (const data::Abort&) {
            mps_.cancel();
        }
    }
    updateActions();
}

// ----------------------------------------------------------------------------------------
// templates

void TfrmTreeMPS::acImportExecute() {
    // Templates are re-read before they are offered, to include those exported from other windows.
    if (!ui::guarded(this, [this] { templates_.requery(); })) return;
    ui::FindDialog find(&templates_, {{QStringLiteral("fID"), QStringLiteral("序号"), 60},
                                      {QStringLiteral("fName"), QStringLiteral("模板名称"), 140},
                                      {QStringLiteral("fNotes"), QStringLiteral("说明"), 200}},
                        this);
    find.setWindowTitle(QStringLiteral("查找"));
    if (find.exec() != QDialog::Accepted || templates_.isEmpty()) return;
    importTemplate(templates_.value(QStringLiteral("fID")).toInt());
}

bool TfrmTreeMPS::importTemplate(int templateId) {
    // Returns false without an open order or while a level panel is editing.
    if (orderId_ <= 0 || anyEditing()) return false;
    ui::WaitCursor wait;
    try {
        // The procedure builds the plan from the template on the server, and reloadPlan then
        // re-reads the tMPS row and the tree from the database.
        ProcCall sp(account(), QStringLiteral("pTempleteAdd"));
        sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
        sp.param(QStringLiteral("@intDefMPSID"), QMetaType::Int, ProcCall::In, templateId);
        sp.param(QStringLiteral("@intOrderID"), QMetaType::Int, ProcCall::In, orderId_);
        sp.exec();
        reloadPlan();
    } catch (const DbError& e) {
        wait.restore();
        msg::error(this, QStringLiteral("引入生产计划模板失败！") + e.text());
        return false;
    }
    // The success message waits until the normal cursor is back.
    wait.restore();
    msg::information(this, QStringLiteral("引入生产计划模板成功！"));
    updateActions();
    return true;
}

void TfrmTreeMPS::acOutputExecute() {
    if (mps_.isEmpty() || mps_.isEditing()) return;
    // The template takes the plan's own fID, so exporting the same plan again offers to overwrite
    // its earlier template.
    TfrmTempleteAdd dialog(mps_.value(QStringLiteral("fID")).toInt(), this);
    // The template list is re-read only when the dialog saved.
    if (dialog.exec() == QDialog::Accepted) ui::guarded(this, [this] { templates_.requery(); });
}

// ----------------------------------------------------------------------------------------
// enabling

bool TfrmTreeMPS::anyEditing() const {
    for (LevelPanel* l : levels_)
        if (l && l->isEditing()) return true;
    return false;
}

void TfrmTreeMPS::updateActions() {
    // levels_ holds nulls until makeLevels has run, so calls arriving before that, such as mps_
    // state changes during construction, return here.
    if (!levels_[2]) return;
    const bool e = anyEditing();
    const bool header = mps_.isEditing();
    // x means a stored plan row is current, not one still being inserted.
    const bool x = mps_.isActive() && !mps_.isEmpty() && mps_.state() != RecordSet::Insert;
    // With no stored plan s is empty, which compares below "1" and not above "0": the commands
    // stay as for an unconfirmed plan and the mark stays hidden.
    const QString s = x ? mps_.text(QStringLiteral("fState")) : QString();
    const bool o = orderId_ > 0;
    // With open false, for example fState "1", 新增, 编辑, 删除 and 引入 are disabled.
    const bool open = s < QStringLiteral("1");
    core_->enable(QStringLiteral("acOpen"), !e && !header);
    core_->enable(QStringLiteral("acOutput"), !e && !header && x);
    core_->enable(QStringLiteral("acNew"), canInsert_ && !e && !header && o && open);
    core_->enable(QStringLiteral("acEdit"), canEdit_ && !e && !header && o && open);
    core_->enable(QStringLiteral("acDel"), canDelete_ && !e && !header && o && open);
    core_->enable(QStringLiteral("acImport"), (canInsert_ || canEdit_) && !e && !header && x && open);
    core_->enable(QStringLiteral("acConfirm"), canConfirm_ && !e && !header && x);
    core_->enable(QStringLiteral("acSave"), header);
    core_->enable(QStringLiteral("acCancel"), header);
    action(QStringLiteral("acConfirm"))->setText(s > QStringLiteral("0") ? QStringLiteral("弃审") : QStringLiteral("审核"));
    confirmed_->setVisible(s > QStringLiteral("0"));
    // Levels may edit only a stored plan whose fState is exactly "0", and only while the header is
    // not being edited.
    for (LevelPanel* l : levels_) l->allow(canEdit_ && x && !header && s == QStringLiteral("0"), !e);
    // The clear button follows the process panel, which is levels_[1].
    clear_->setEnabled(levels_[1]->isEditing());
    // The tree is disabled during any edit, so moving in it cannot relocate rows under an open
    // edit.
    tree_->setEnabled(!e && !header);
}

QString TfrmTreeMPS::headerText() const { return head_->text(); }

// isHidden reads the label's own flag, so the result holds even while the window itself is not
// shown.
bool TfrmTreeMPS::confirmedMarkShown() const { return !confirmed_->isHidden(); }

}  // namespace tessor::client
