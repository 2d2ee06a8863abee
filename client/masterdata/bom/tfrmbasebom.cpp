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
#include "client/shell/windowregistry.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/toolaction.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

}  // namespace

TfrmBaseBOM::TfrmBaseBOM(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("BOM管理"));
    Connection* c = &account();
    for (RecordSet* rs : {&topList_, static_cast<RecordSet*>(&products_), &treeRows_, &parent_, &lines_})
        rs->setConnection(c);

    topList_.setSql(QStringLiteral("select fid,fcode,fname,fSpec,fColor,fLevel from vBomParent order by fCode"));
    parent_.setSql(QStringLiteral("Select fID,fCode,fName,fSpec,fColor,fLevel,fUnitsName from tProduct "
                                  "where fID=:ParentID"));
    parent_.setParam(QStringLiteral("ParentID"), 0);

    declareBomLines(lines_, QStringLiteral("select * from tBOM where fParentID= :ParentID") + QLatin1String(kBomLineOrder),
                    products_);
    lines_.setParam(QStringLiteral("ParentID"), 0);
    lines_.field(QStringLiteral("fPartID")).label(QStringLiteral("子件"))
        .validate([this](RecordSet&, const QVariant& v) { checkComponent(v); })
        .onChange([](RecordSet& rs) {
            rs.setValue(QStringLiteral("fQty"), 1);
            rs.setValue(QStringLiteral("fNotes"), QVariant());
        });
    lines_.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("fParentID"), current_);
        rs.setValue(QStringLiteral("fQty"), 1);
    };
    lines_.beforePost = [this](RecordSet& rs) {
        const int part = rs.value(QStringLiteral("fPartID")).toInt();
        if (part == 0) {
            msg::error(this, QStringLiteral("请指定一个子件！"));
            throw data::Abort{};
        }
        if (rs.state() == RecordSet::Insert) rs.setValue(QStringLiteral("fParentID"), current_);
        lastPart_ = part;
    };
    connect(&lines_, &RecordSet::stateChanged, this, [this] {
        if (lines_.isEditing() && !pending_) setPending(true);
    });

    treeRows_.field(QStringLiteral("name")).label(QStringLiteral("产品名称"));

    QToolBar* bar = makeToolBar();
    header_ = new BomHeader(this);

    tree_ = new ui::DataTree(&treeRows_, QStringLiteral("fNodeID"), QStringLiteral("fParentNodeID"), this);
    tree_->setColumns({{QStringLiteral("name"), QStringLiteral("产品名称"), 220}});
    tree_->setMinimumWidth(240);
    connect(&treeRows_, &RecordSet::currentChanged, this, [this] { treeMoved(); });
    connect(action("acFullExpand"), &QAction::triggered, tree_, &QTreeView::expandAll);
    connect(action("acFullCollapse"), &QAction::triggered, tree_, &QTreeView::collapseAll);

    assembly_ = new BomAssemblyPanel(parent_, lines_, products_, this);
    connect(assembly_->entryCode(), &QLineEdit::returnPressed, this,
            [this] { chooseNewParent(assembly_->entryCode()->text()); });
    connect(assembly_->entryButton(), &QToolButton::clicked, this, [this] {
        if (const int id = pick(Picker::Product, this); id > 0) chooseNewParentId(id);
    });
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
    const Rights r = rights();
    canInsert_ = r.insert;
    canEdit_ = r.edit;
    canDelete_ = r.remove;
    ui::guarded(this, [this] {
        topList_.open();
        products_.open();
        parent_.open();
        lines_.open();
    });
    LookupList::refreshOnActivate(this, {&products_});
    showHeader(0);
    showEntryPanel(false);
    updateActions();
}

QToolBar* TfrmBaseBOM::makeToolBar() {
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Item {
        const char *name, *text, *hint;
        QKeySequence key;
    };
    const Item items[] = {{"acOpen", "打开", "打开BOM", QKeySequence(Qt::CTRL | Qt::Key_O)},
                          {},
                          {"acNew", "新建", "新建BOM", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                          {"acModify", "编辑", "编辑", QKeySequence(Qt::CTRL | Qt::Key_E)},
                          {"acDelete", "删除", "删除BOM", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                          {},
                          {"acFirst", "首条", "首条", QKeySequence(Qt::Key_F2)},
                          {"acPrior", "上条", "上条", QKeySequence(Qt::Key_F3)},
                          {"acNext", "下条", "下条", QKeySequence(Qt::Key_F4)},
                          {"acLast", "末条", "末条", QKeySequence(Qt::Key_F5)},
                          {},
                          {"acFullExpand", "展开", "展开", {}},
                          {"acFullCollapse", "收缩", "收缩", {}},
                          {},
                          {"acAddLine", "增加", "增加子件", QKeySequence(Qt::CTRL | Qt::Key_I)},
                          {"acDelLine", "删除", "删除子件", QKeySequence(Qt::CTRL | Qt::Key_D)},
                          {},
                          {"acSave", "保存", "保存", QKeySequence(Qt::CTRL | Qt::Key_S)},
                          {"acCancel", "取消", "取消", QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
                          {},
                          {"acExit", "关闭", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const Item& i : items) {
        if (!i.name)
            bar->addSeparator();
        else
            ui::makeAction(this, QString::fromUtf8(i.text), QString::fromUtf8(i.hint), i.key, bar,
                           QString::fromLatin1(i.name));
    }
    connect(action("acOpen"), &QAction::triggered, this, [this] { open(); });
    connect(action("acNew"), &QAction::triggered, this, [this] { newBom(); });
    connect(action("acModify"), &QAction::triggered, this, [this] { modifyLine(); });
    connect(action("acDelete"), &QAction::triggered, this, [this] { deleteBom(); });
    connect(action("acFirst"), &QAction::triggered, this, [this] { ui::guarded(this, [this] { treeRows_.first(); }); });
    connect(action("acPrior"), &QAction::triggered, this, [this] { ui::guarded(this, [this] { treeRows_.prior(); }); });
    connect(action("acNext"), &QAction::triggered, this, [this] { ui::guarded(this, [this] { treeRows_.next(); }); });
    connect(action("acLast"), &QAction::triggered, this, [this] { ui::guarded(this, [this] { treeRows_.last(); }); });
    connect(action("acAddLine"), &QAction::triggered, this, [this] { addLine(); });
    connect(action("acDelLine"), &QAction::triggered, this, [this] { deleteLine(); });
    connect(action("acSave"), &QAction::triggered, this, [this] { save(); });
    connect(action("acCancel"), &QAction::triggered, this, [this] { cancelChanges(); });
    connect(action("acExit"), &QAction::triggered, this, &QWidget::close);
    return bar;
}

QAction* TfrmBaseBOM::action(const QString& name) const { return findChild<QAction*>(name); }

QString TfrmBaseBOM::headerText() const { return header_->text(); }

ui::DataGrid* TfrmBaseBOM::grid() const { return assembly_->grid(); }

QLineEdit* TfrmBaseBOM::entryCode() const { return assembly_->entryCode(); }

void TfrmBaseBOM::updateActions() {
    const bool p = pending_;
    const int row = treeRows_.currentIndex();
    const int rows = treeRows_.isActive() ? treeRows_.recordCount() : 0;
    action("acSave")->setEnabled(p);
    action("acCancel")->setEnabled(p);
    action("acNew")->setEnabled(canInsert_ && !p);
    action("acDelete")->setEnabled(canDelete_ && !p);
    action("acModify")->setEnabled(canEdit_ && !p);
    action("acAddLine")->setEnabled(p);
    action("acDelLine")->setEnabled(p);
    action("acOpen")->setEnabled(!p);
    const bool first = !p && row > 0;
    const bool last = !p && row >= 0 && row < rows - 1;
    action("acFirst")->setEnabled(first);
    action("acPrior")->setEnabled(first);
    action("acLast")->setEnabled(last);
    action("acNext")->setEnabled(last);
    action("acFullExpand")->setEnabled(!p && rows > 0);
    action("acFullCollapse")->setEnabled(!p && rows > 0);
    tree_->setEnabled(!p);
    assembly_->setEditable(p);
}

void TfrmBaseBOM::setPending(bool pending) {
    pending_ = pending;
    updateActions();
}

void TfrmBaseBOM::showHeader(int productId) { header_->showProduct(topList_, productId); }

void TfrmBaseBOM::showEntryPanel(bool entry) { assembly_->showEntry(entry); }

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

void TfrmBaseBOM::showAssembly(int assemblyId) {
    current_ = assemblyId;
    parent_.setParam(QStringLiteral("ParentID"), assemblyId);
    parent_.requery();
    lines_.setParam(QStringLiteral("ParentID"), assemblyId);
    lines_.requery();
}

void TfrmBaseBOM::treeMoved() {
    if (pending_ || !treeRows_.isActive() || treeRows_.isEmpty()) {
        updateActions();
        return;
    }
    const int part = treeRows_.value(QStringLiteral("fPartID")).toInt();
    if (part != current_) ui::guarded(this, [&] { showAssembly(part); });
    updateActions();
}

void TfrmBaseBOM::open() {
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

void TfrmBaseBOM::openBom(int productId) {
    ui::guarded(this, [&] {
        topList_.requery(true);
        showHeader(productId);
        top_ = productId;
        current_ = -1;  // the tree's first row is shown whatever it is
        readTree(productId);
        if (treeRows_.isEmpty()) showAssembly(productId);
    });
    showEntryPanel(false);
    updateActions();
}

void TfrmBaseBOM::deleteBom() {
    if (pending_ || !canDelete_ || top_ == 0) return;
    bool used = false;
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
            Transaction t(account());
            account().exec(QStringLiteral("Delete From tBom where fParentID=:ProductID"),
                           {{QStringLiteral("ProductID"), top_}});
            t.commit();
        },
        QStringLiteral("删除失败!"));
    if (!ok) return;
    top_ = 0;
    ui::guarded(this, [this] {
        topList_.requery();
        readTree(0);
        showHeader(0);
        showAssembly(0);
    });
    updateActions();
}

void TfrmBaseBOM::closeEvent(QCloseEvent* event) {
    if (pending_) {
        switch (msg::yesNoCancel(this, QStringLiteral("是否保存当前的修改？"))) {
            case msg::Answer::Yes:
                if (!save()) {
                    event->ignore();
                    return;
                }
                break;
            case msg::Answer::No:
                ui::guarded(this, [this] {
                    lines_.cancel();
                    lines_.cancelUpdates();
                });
                setPending(false);
                break;
            default:
                event->ignore();
                return;
        }
    }
    TfrmBase::closeEvent(event);
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseBOM);

}  // namespace tessor::client
