/*
 * Sets up the BOM window, its toolbar and its browse state, and handles opening a BOM, moving in
 * its tree and deleting it. Five record sets share the session's connection. topList_ feeds the
 * open dialog and the header. treeRows_ holds pBOMViewList reordered by bomTreeOrder and drives
 * the tree. Each move in the tree calls showAssembly, which requeries parent_ and lines_ for the
 * focused assembly. pending_ becomes true when lines_ starts editing and becomes false only
 * through setPending(false). Through updateActions it decides which actions are enabled, locks the
 * tree and makes the assembly panel editable.
 */
#include "client/masterdata/bom/tfrmbasebom.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/masterdata/bom/bomassemblypanel.h"
#include "client/masterdata/bom/bomheader.h"
#include "client/masterdata/bom/bomlines.h"
#include "client/masterdata/bom/bomtree.h"
#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// Every query, procedure call and transaction in this file goes through this one account
// connection.
Connection& account() { return TdmClient::instance()->account(); }

}  // namespace

TfrmBaseBOM::TfrmBaseBOM(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("BOM管理"));
    Connection* c = &account();
    // products_ is cast so that the braced list holds a single pointer type.
    for (RecordSet* rs : {&topList_, static_cast<RecordSet*>(&products_), &treeRows_, &parent_, &lines_})
        rs->setConnection(c);

    topList_.setSql(QStringLiteral("select fid,fcode,fname,fSpec,fColor,fLevel from vBomParent order by fCode"));
    parent_.setSql(QStringLiteral("Select fID,fCode,fName,fSpec,fColor,fLevel,fUnitsName from tProduct "
                                  "where fID=:ParentID"));
    // ParentID starts at 0; showAssembly sets the real assembly id before each later requery.
    parent_.setParam(QStringLiteral("ParentID"), 0);

    declareBomLines(lines_, QStringLiteral("select * from tBOM where fParentID= :ParentID") + QLatin1String(kBomLineOrder),
                    products_);
    lines_.setParam(QStringLiteral("ParentID"), 0);
    // Choosing a component runs checkComponent, which may show a message and throw data::Abort.
    // After a change, the quantity goes back to 1 and the notes are cleared, so a swapped part
    // keeps nothing of the old line.
    lines_.field(QStringLiteral("fPartID")).label(QStringLiteral("子件"))
        .validate([this](RecordSet&, const QVariant& v) { checkComponent(v); })
        .onChange([](RecordSet& rs) {
            rs.setValue(QStringLiteral("fQty"), 1);
            rs.setValue(QStringLiteral("fNotes"), QVariant());
        });
    // A new line belongs to whatever assembly current_ holds at the time of appending, with
    // quantity 1.
    lines_.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("fParentID"), current_);
        rs.setValue(QStringLiteral("fQty"), 1);
    };
    // A line without a component is stopped here with a message. fParentID is set again on insert
    // because reparentPending can change current_ after the line was appended. lastPart_ records
    // every post, including reparentPending's, and acSaveExecute uses it to put the tree back on
    // that component.
    lines_.beforePost = [this](RecordSet& rs) {
        const int part = rs.value(QStringLiteral("fPartID")).toInt();
        if (part == 0) {
            msg::error(this, QStringLiteral("请指定一个子件！"));
            throw data::Abort{};
        }
        if (rs.state() == RecordSet::Insert) rs.setValue(QStringLiteral("fParentID"), current_);
        lastPart_ = part;
    };
    // Any start of editing in lines_ (append, edit, or typing in the grid) enters the pending
    // state. Only the explicit setPending(false) calls after save, cancel, discard or reopening
    // end it.
    connect(&lines_, &RecordSet::stateChanged, this, [this] {
        if (lines_.isEditing() && !pending_) setPending(true);
    });

    treeRows_.field(QStringLiteral("name")).label(QStringLiteral("产品名称"));

    QToolBar* bar = makeToolBar();
    header_ = new BomHeader(this);

    tree_ = new ui::DataTree(&treeRows_, QStringLiteral("fNodeID"), QStringLiteral("fParentNodeID"), this);
    tree_->setColumns({{QStringLiteral("name"), QStringLiteral("产品名称"), 220}});
    tree_->setMinimumWidth(240);
    // Each move in the tree shows the focused node's assembly; see treeMoved for when that is
    // skipped.
    connect(&treeRows_, &RecordSet::currentChanged, this, [this] { treeMoved(); });
    connect(action("acFullExpand"), &QAction::triggered, tree_, &QTreeView::expandAll);
    connect(action("acFullCollapse"), &QAction::triggered, tree_, &QTreeView::collapseAll);

    // The panel shares parent_, lines_ and products_ with the window. Its code field and picker
    // button choose the parent of a new BOM.
    assembly_ = new BomAssemblyPanel(parent_, lines_, products_, this);
    connect(assembly_->entryCode(), &QLineEdit::returnPressed, this,
            [this] { chooseNewParent(assembly_->entryCode()->text()); });
    connect(assembly_->entryButton(), &QToolButton::clicked, this, [this] {
        if (const int id = pick(Picker::Product, this); id > 0) chooseNewParentId(id);
    });
    // A double click on a lookup cell opens the component picker only while editing.
    connect(assembly_->grid(), &ui::DataGrid::lookupDoubleClicked, this, [this](const QString&) {
        if (pending_) pickComponent();
    });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree_);
    split->addWidget(assembly_);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 560});

    headerArea_ = new QVBoxLayout;
    headerArea_->addWidget(header_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(bar);
    layout->addLayout(headerArea_);
    layout->addWidget(split, 1);
    resize(860, 560);

    // creation: rights, enabling, blank header, the lists and the empty lines
    core_->loadRights();
    // All four sets are opened with their parameter at 0; the tree set stays closed until
    // readTree.
    ui::guarded(this, [this] {
        topList_.open();
        products_.open();
        parent_.open();
        lines_.open();
    });
    LookupList::refreshOnActivate(this, {&products_});
    // Starts with a blank header, the entry panel hidden and the actions set for browsing.
    showHeader(0);
    showEntryPanel(false);
    updateActions();
}

// Creates core_ first, because the constructor uses it straight after this call. It declares the
// fifteen actions by object name and ties the Insert, Edit and Delete rights to the canInsert_,
// canEdit_ and canDelete_ flags that the handlers test.
QToolBar* TfrmBaseBOM::makeToolBar() {
    core_ = new RecordCore(this);
    auto item = [](const char* name, const char* text, const char* hint, QKeySequence key = {}, Right right = Right::None,
                   bool divider = false) {
        return ActionDecl{QString::fromLatin1(name), QString::fromUtf8(text), QString::fromUtf8(hint), key, -1, true, right,
                          divider};
    };
    QToolBar* bar = core_->buildActions({
        item("acOpen", "打开", "打开BOM", QKeySequence(Qt::CTRL | Qt::Key_O)),
        item("acNew", "新建", "新建BOM", QKeySequence(Qt::CTRL | Qt::Key_Insert), Right::Insert, true),
        item("acModify", "编辑", "编辑", QKeySequence(Qt::CTRL | Qt::Key_E), Right::Edit),
        item("acDelete", "删除", "删除BOM", QKeySequence(Qt::CTRL | Qt::Key_Delete), Right::Delete),
        item("acFirst", "首条", "首条", QKeySequence(Qt::Key_F2), Right::None, true),
        item("acPrior", "上条", "上条", QKeySequence(Qt::Key_F3)),
        item("acNext", "下条", "下条", QKeySequence(Qt::Key_F4)),
        item("acLast", "末条", "末条", QKeySequence(Qt::Key_F5)),
        item("acFullExpand", "展开", "展开", {}, Right::None, true),
        item("acFullCollapse", "收缩", "收缩"),
        item("acAddLine", "增加", "增加子件", QKeySequence(Qt::CTRL | Qt::Key_I), Right::None, true),
        item("acDelLine", "删除", "删除子件", QKeySequence(Qt::CTRL | Qt::Key_D)),
        item("acSave", "保存", "保存", QKeySequence(Qt::CTRL | Qt::Key_S), Right::None, true),
        item("acCancel", "取消", "取消", QKeySequence(Qt::CTRL | Qt::Key_Backspace)),
        item("acExit", "关闭", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), Right::None, true),
    });
    core_->bindRight(Right::Insert, &canInsert_);
    core_->bindRight(Right::Edit, &canEdit_);
    core_->bindRight(Right::Delete, &canDelete_);
    core_->onTriggered(QStringLiteral("acOpen"), [this] { acOpenExecute(); });
    core_->onTriggered(QStringLiteral("acNew"), [this] { acNewExecute(); });
    core_->onTriggered(QStringLiteral("acModify"), [this] { acModifyExecute(); });
    core_->onTriggered(QStringLiteral("acDelete"), [this] { acDeleteExecute(); });
    core_->onTriggered(QStringLiteral("acAddLine"), [this] { acAddLineExecute(); });
    core_->onTriggered(QStringLiteral("acDelLine"), [this] { acDelLineExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // First, prior, next and last move through treeRows_, so they follow the depth-first order
    // that bomTreeOrder gives. The pending test is passed along with the set.
    core_->navigate([this] { return &treeRows_; }, [this] { return pending_; });
    // On closing with unsaved lines, the save choice runs acSaveExecute. Discard drops the open
    // line and every cached update, then leaves the pending state.
    core_->setCloseQuestion([this] { return pending_; }, [this] { acSaveExecute(); },
                            [this] {
                                ui::guarded(this, [this] {
                                    lines_.cancel();
                                    lines_.cancelUpdates();
                                });
                                setPending(false);
                            });
    return bar;
}

QAction* TfrmBaseBOM::action(const QString& name) const { return core_->action(name); }

QString TfrmBaseBOM::headerText() const { return header_->text(); }

ui::DataGrid* TfrmBaseBOM::grid() const { return assembly_->grid(); }

QLineEdit* TfrmBaseBOM::entryCode() const { return assembly_->entryCode(); }

// Editing and browsing exclude each other. Save, cancel and the line actions are enabled only
// while pending. Open, new, modify and delete are enabled only while not pending, and expand and
// collapse also need at least one tree row. The tree is disabled while pending so that the
// assembly cannot change under unsaved lines.
void TfrmBaseBOM::updateActions() {
    const bool p = pending_;
    // recordCount is asked only of an active set; otherwise the count is taken as 0.
    const int rows = treeRows_.isActive() ? treeRows_.recordCount() : 0;
    core_->enable(QStringLiteral("acSave"), p);
    core_->enable(QStringLiteral("acCancel"), p);
    core_->enable(QStringLiteral("acNew"), !p);
    core_->enable(QStringLiteral("acDelete"), !p);
    core_->enable(QStringLiteral("acModify"), !p);
    core_->enable(QStringLiteral("acAddLine"), p);
    core_->enable(QStringLiteral("acDelLine"), p);
    core_->enable(QStringLiteral("acOpen"), !p);
    core_->updateNavigation();
    core_->enable(QStringLiteral("acFullExpand"), !p && rows > 0);
    core_->enable(QStringLiteral("acFullCollapse"), !p && rows > 0);
    tree_->setEnabled(!p);
    assembly_->setEditable(p);
}

// Every change of pending_ goes through here, so the actions always follow it.
void TfrmBaseBOM::setPending(bool pending) {
    pending_ = pending;
    updateActions();
}

void TfrmBaseBOM::showHeader(int productId) { header_->showProduct(topList_, productId); }

void TfrmBaseBOM::showEntryPanel(bool entry) { assembly_->showEntry(entry); }

// Calls pBOMViewList for the product and reorders its rows before treeRows_ opens them, so the
// tree, search and navigation all see the same depth-first, name-sorted sequence. Product 0 is
// used to clear the tree.
void TfrmBaseBOM::readTree(int productId) {
    ui::WaitCursor wait;
    ProcCall sp(account(), QStringLiteral("pBOMViewList"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@intProdID"), QMetaType::Int, ProcCall::In, productId);
    sp.exec();
    treeRows_.openResult(bomTreeOrder(sp.result()));
    tree_->expandAll();
    updateActions();
}

// current_ is set before the requeries, so lines appended afterwards and checkComponent use the
// new assembly. Assembly 0 is used to empty both parent_ and lines_.
void TfrmBaseBOM::showAssembly(int assemblyId) {
    current_ = assemblyId;
    parent_.setParam(QStringLiteral("ParentID"), assemblyId);
    parent_.requery();
    lines_.setParam(QStringLiteral("ParentID"), assemblyId);
    lines_.requery();
}

void TfrmBaseBOM::treeMoved() {
    // While pending, the tree is disabled, and a move in it must not replace the lines being
    // edited. An inactive or empty tree has no node to show.
    if (pending_ || !treeRows_.isActive() || treeRows_.isEmpty()) {
        updateActions();
        return;
    }
    const int part = treeRows_.value(QStringLiteral("fPartID")).toInt();
    // The lines are requeried only when the focused node's part differs from current_. Moving
    // between two occurrences of the same assembly therefore keeps the lines already loaded.
    if (part != current_) ui::guarded(this, [&] { showAssembly(part); });
    updateActions();
}

// Refreshes both lists, then lets the find dialog position topList_. Cancelling the dialog, or
// finding topList_ empty, opens nothing.
void TfrmBaseBOM::acOpenExecute() {
    ui::guarded(this, [this] {
        topList_.requery(true);
        products_.refresh();
    });
    ui::FindDialog find(&topList_, {{QStringLiteral("fcode"), QStringLiteral("编码"), 110},
                                    {QStringLiteral("fname"), QStringLiteral("名称"), 160},
                                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 70}},
                        this);
    find.setWindowTitle(QStringLiteral("查找"));
    if (find.exec() != QDialog::Accepted || topList_.isEmpty()) return;
    openBom(topList_.value(QStringLiteral("fid")).toInt());
}

// Opens a product's BOM: header, top_ and the tree in that order, with the entry panel hidden.
void TfrmBaseBOM::openBom(int productId) {
    ui::guarded(this, [&] {
        topList_.requery(true);
        showHeader(productId);
        top_ = productId;
        current_ = -1;  // the tree's first row is shown whatever it is
        readTree(productId);
        // When pBOMViewList returns no rows, no tree move will show the assembly, so it is shown
        // directly.
        if (treeRows_.isEmpty()) showAssembly(productId);
    });
    showEntryPanel(false);
    updateActions();
}

// Deletes only the tBom rows whose parent is top_, meaning its direct component lines. The product
// itself, and other assemblies' lines that use it, remain. The usage count only changes the
// wording of the question.
void TfrmBaseBOM::acDeleteExecute() {
    if (pending_ || !canDelete_ || top_ == 0) return;
    bool used = false;
    // If the count query fails, nothing is asked and nothing is deleted.
    if (!ui::guarded(this, [&] {
            used = account()
                       .scalar(QStringLiteral("Select count(*) from tBom where fPartID=:ProductID"),
                               {{QStringLiteral("ProductID"), top_}})
                       .toInt() > 0;
        }))
        return;
    QString question = QStringLiteral("您确定要删除当前BOM资料吗?");
    if (used) question.prepend(QStringLiteral("该BOM资料已被其他BOM引用，"));
    if (!msg::warningOkCancel(this, question)) return;
    const bool ok = ui::guarded(
        this,
        [this] {
            // commit is reached only after the delete succeeds.
            Transaction t(account());
            account().exec(QStringLiteral("Delete From tBom where fParentID=:ProductID"),
                           {{QStringLiteral("ProductID"), top_}});
            t.commit();
        },
        QStringLiteral("删除失败!"));
    if (!ok) return;
    // After the delete, the window returns to the empty state with product id 0.
    top_ = 0;
    ui::guarded(this, [this] {
        topList_.requery();
        readTree(0);
        showHeader(0);
        showAssembly(0);
    });
    updateActions();
}

// allowClose asks the unsaved-changes question; a refusal keeps the window open.
void TfrmBaseBOM::closeEvent(QCloseEvent* event) {
    if (!core_->allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);  // runs reject(): the question is not asked twice
    core_->closeEnded();
}

// Esc goes through the same question as closing the window.
void TfrmBaseBOM::reject() {
    if (!core_->allowClose()) return;
    TfrmBase::reject();
    core_->closeEnded();
}

}  // namespace tessor::client
