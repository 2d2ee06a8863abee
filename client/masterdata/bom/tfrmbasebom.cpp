#include "client/masterdata/bom/tfrmbasebom.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "client/frameworks/pickers.h"
#include "client/masterdata/bom/bomcheck.h"
#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/enterfocus.h"
#include "widgets/fieldlinks.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

// The rows of pBOMViewList in the order the tree shows them: depth first, siblings by
// name, so that first/prior/next/last walk the tree as it is seen.
ResultTable treeOrder(const ResultTable& in) {
    const int nodeCol = in.column(QStringLiteral("fNodeID"));
    const int parentCol = in.column(QStringLiteral("fParentNodeID"));
    const int nameCol = in.column(QStringLiteral("name"));
    QHash<int, QList<int>> children;
    for (int r = 0; r < in.rowCount(); ++r) children[in.rows[r][parentCol].toInt()].append(r);
    for (QList<int>& list : children)
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return in.rows[a][nameCol].toString() < in.rows[b][nameCol].toString();
        });
    ResultTable out;
    out.columns = in.columns;
    out.rows.reserve(in.rowCount());
    std::vector<int> stack;
    const QList<int> top = children.value(0);
    for (auto it = top.crbegin(); it != top.crend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const int r = stack.back();
        stack.pop_back();
        out.rows.append(in.rows[r]);
        const auto kids = children.constFind(in.rows[r][nodeCol].toInt());
        if (kids == children.cend()) continue;
        for (auto it = kids->crbegin(); it != kids->crend(); ++it) stack.push_back(*it);
    }
    return out;
}

QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setMinimumWidth(120);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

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

    lines_.setSql(QStringLiteral("select * from tBOM where fParentID= :ParentID order by fID"));
    lines_.setParam(QStringLiteral("ParentID"), 0);
    lines_.setUpdateTable(QStringLiteral("tBOM"));
    lines_.setCachedUpdates(true);
    lines_.field(QStringLiteral("fID")).dbMaintained();
    lines_.field(QStringLiteral("fParentID"));
    lines_.field(QStringLiteral("fPartID")).label(QStringLiteral("子件"))
        .validate([this](RecordSet&, const QVariant& v) { checkComponent(v); })
        .onChange([](RecordSet& rs) {
            rs.setValue(QStringLiteral("fQty"), 1);
            rs.setValue(QStringLiteral("fNotes"), QVariant());
        });
    lines_.field(QStringLiteral("fQty")).label(QStringLiteral("用量")).format(QStringLiteral("0.00"));
    lines_.field(QStringLiteral("fNotes")).label(QStringLiteral("备注"));
    const auto lookup = [this](const char* name, const char* result, const char* label) {
        lines_.lookupField(QString::fromLatin1(name), QStringLiteral("fPartID"), &products_, QStringLiteral("fID"),
                           QString::fromLatin1(result))
            .label(QString::fromUtf8(label));
    };
    lookup("sCode", "fCode", "子产品代码");
    lookup("sName", "fName", "名称");
    lookup("sUnit", "fUnitsName", "单位");
    lookup("sColor", "fColor", "颜色");
    lookup("sSpec", "fSpec", "规格");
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

    // --- toolbar
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addAction(bar, QStringLiteral("acOpen"), QStringLiteral("打开"), QStringLiteral("打开BOM"),
              QKeySequence(Qt::CTRL | Qt::Key_O));
    bar->addSeparator();
    addAction(bar, QStringLiteral("acNew"), QStringLiteral("新建"), QStringLiteral("新建BOM"),
              QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addAction(bar, QStringLiteral("acModify"), QStringLiteral("编辑"), QStringLiteral("编辑"),
              QKeySequence(Qt::CTRL | Qt::Key_E));
    addAction(bar, QStringLiteral("acDelete"), QStringLiteral("删除"), QStringLiteral("删除BOM"),
              QKeySequence(Qt::CTRL | Qt::Key_Delete));
    bar->addSeparator();
    addAction(bar, QStringLiteral("acFirst"), QStringLiteral("首条"), QStringLiteral("首条"), QKeySequence(Qt::Key_F2));
    addAction(bar, QStringLiteral("acPrior"), QStringLiteral("上条"), QStringLiteral("上条"), QKeySequence(Qt::Key_F3));
    addAction(bar, QStringLiteral("acNext"), QStringLiteral("下条"), QStringLiteral("下条"), QKeySequence(Qt::Key_F4));
    addAction(bar, QStringLiteral("acLast"), QStringLiteral("末条"), QStringLiteral("末条"), QKeySequence(Qt::Key_F5));
    bar->addSeparator();
    addAction(bar, QStringLiteral("acFullExpand"), QStringLiteral("展开"), QStringLiteral("展开"), {});
    addAction(bar, QStringLiteral("acFullCollapse"), QStringLiteral("收缩"), QStringLiteral("收缩"), {});
    bar->addSeparator();
    addAction(bar, QStringLiteral("acAddLine"), QStringLiteral("增加"), QStringLiteral("增加子件"),
              QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(bar, QStringLiteral("acDelLine"), QStringLiteral("删除"), QStringLiteral("删除子件"),
              QKeySequence(Qt::CTRL | Qt::Key_D));
    bar->addSeparator();
    addAction(bar, QStringLiteral("acSave"), QStringLiteral("保存"), QStringLiteral("保存"),
              QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction(bar, QStringLiteral("acCancel"), QStringLiteral("取消"), QStringLiteral("取消"),
              QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    bar->addSeparator();
    addAction(bar, QStringLiteral("acExit"), QStringLiteral("关闭"), QStringLiteral("关闭"),
              QKeySequence(Qt::CTRL | Qt::Key_Q));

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

    // --- header: the opened BOM's top product
    auto* header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    header->setFrameShape(QFrame::StyledPanel);
    hCode_ = valueLabel(header);
    hName_ = valueLabel(header);
    hSpec_ = valueLabel(header);
    hColor_ = valueLabel(header);
    hLevel_ = valueLabel(header);
    auto* hl = new QGridLayout(header);
    hl->addWidget(new QLabel(QStringLiteral("产品编号："), header), 0, 0);
    hl->addWidget(hCode_, 0, 1);
    hl->addWidget(new QLabel(QStringLiteral("名　　称："), header), 0, 2);
    hl->addWidget(hName_, 0, 3);
    hl->addWidget(new QLabel(QStringLiteral("规　　格："), header), 0, 4);
    hl->addWidget(hSpec_, 0, 5);
    hl->addWidget(new QLabel(QStringLiteral("颜　　色："), header), 1, 0);
    hl->addWidget(hColor_, 1, 1);
    hl->addWidget(new QLabel(QStringLiteral("等　　级："), header), 1, 2);
    hl->addWidget(hLevel_, 1, 3);
    hl->setColumnStretch(5, 1);

    // --- the tree
    tree_ = new ui::DataTree(&treeRows_, QStringLiteral("fNodeID"), QStringLiteral("fParentNodeID"), this);
    tree_->setColumns({{QStringLiteral("name"), QStringLiteral("产品名称"), 220}});
    tree_->setMinimumWidth(240);
    connect(&treeRows_, &RecordSet::currentChanged, this, [this] { treeMoved(); });
    connect(action("acFullExpand"), &QAction::triggered, tree_, &QTreeView::expandAll);
    connect(action("acFullCollapse"), &QAction::triggered, tree_, &QTreeView::collapseAll);

    // --- the current assembly: read-only panel, or the entry panel of a new BOM
    panels_ = new QStackedWidget(this);
    auto* parentPanel = new QWidget(panels_);
    auto* parentLinks = new ui::FieldLinks(&parent_, this);
    auto* pl = new QGridLayout(parentPanel);
    const QList<QPair<QString, QString>> parentFields = {
        {QStringLiteral("父产品编号"), QStringLiteral("fCode")}, {QStringLiteral("名　　称"), QStringLiteral("fName")},
        {QStringLiteral("规　　格"), QStringLiteral("fSpec")},   {QStringLiteral("颜　　色"), QStringLiteral("fColor")},
        {QStringLiteral("计量单位"), QStringLiteral("fUnitsName")}, {QStringLiteral("等　　级"), QStringLiteral("fLevel")}};
    for (int i = 0; i < parentFields.size(); ++i) {
        auto* value = valueLabel(parentPanel);
        value->setObjectName(QStringLiteral("parent_") + parentFields[i].second);
        value->setFrameShape(QFrame::StyledPanel);
        parentLinks->link(value, parentFields[i].second);
        pl->addWidget(new QLabel(parentFields[i].first, parentPanel), i / 3, (i % 3) * 2);
        pl->addWidget(value, i / 3, (i % 3) * 2 + 1);
    }
    pl->setColumnStretch(5, 1);

    auto* entryPanel = new QWidget(panels_);
    auto* el = new QGridLayout(entryPanel);
    entryCode_ = new QLineEdit(entryPanel);
    entryCode_->setProperty(kKeepEnter, true);
    entryButton_ = new QToolButton(entryPanel);
    entryButton_->setText(QStringLiteral("…"));
    auto* codeBox = new QHBoxLayout;
    codeBox->setContentsMargins(0, 0, 0, 0);
    codeBox->setSpacing(0);
    codeBox->addWidget(entryCode_);
    codeBox->addWidget(entryButton_);
    eName_ = valueLabel(entryPanel);
    eSpec_ = valueLabel(entryPanel);
    eColor_ = valueLabel(entryPanel);
    eUnit_ = valueLabel(entryPanel);
    eLevel_ = valueLabel(entryPanel);
    el->addWidget(new QLabel(QStringLiteral("父产品编号"), entryPanel), 0, 0);
    el->addLayout(codeBox, 0, 1);
    const QList<QPair<QString, QLabel*>> entryFields = {{QStringLiteral("名　　称"), eName_},
                                                        {QStringLiteral("规　　格"), eSpec_},
                                                        {QStringLiteral("颜　　色"), eColor_},
                                                        {QStringLiteral("计量单位"), eUnit_},
                                                        {QStringLiteral("等　　级"), eLevel_}};
    for (int i = 0; i < entryFields.size(); ++i) {
        entryFields[i].second->setFrameShape(QFrame::StyledPanel);
        el->addWidget(new QLabel(entryFields[i].first, entryPanel), (i + 1) / 3, ((i + 1) % 3) * 2);
        el->addWidget(entryFields[i].second, (i + 1) / 3, ((i + 1) % 3) * 2 + 1);
    }
    el->setColumnStretch(5, 1);
    panels_->addWidget(parentPanel);
    panels_->addWidget(entryPanel);
    connect(entryCode_, &QLineEdit::returnPressed, this, [this] { chooseNewParent(entryCode_->text()); });
    connect(entryButton_, &QToolButton::clicked, this, [this] {
        if (const int id = pick(Picker::Product, this); id > 0) chooseNewParentId(id);
    });

    grid_ = new ui::DataGrid(&lines_, this);
    grid_->setColumns({{QStringLiteral("sCode"), QStringLiteral("子产品代码"), 110},
                       {QStringLiteral("sName"), QStringLiteral("名称"), 140},
                       {QStringLiteral("sUnit"), QStringLiteral("单位"), 50},
                       {QStringLiteral("fQty"), QStringLiteral("用量"), 70},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 70},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 140}});
    ui::LookupSpec productList = products_.spec();
    productList.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 100},
                           {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                           {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                           {QStringLiteral("fSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}};
    grid_->setLookup(QStringLiteral("sCode"), QStringLiteral("fPartID"), productList);
    grid_->setAutoEdit(true);
    grid_->setAllowInsert(true);
    grid_->setRowSelect(false);
    connect(grid_, &ui::DataGrid::lookupDoubleClicked, this, [this](const QString&) {
        if (pending_) pickComponent();
    });

    notes_ = new QLineEdit(this);
    lineLinks_ = new ui::FieldLinks(&lines_, this);
    lineLinks_->link(notes_, QStringLiteral("fNotes"));
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(new QLabel(QStringLiteral("备　　注"), this));
    notesRow->addWidget(notes_, 1);

    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(panels_);
    rl->addWidget(grid_, 1);
    rl->addLayout(notesRow);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree_);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 560});

    headerArea_ = new QVBoxLayout;
    headerArea_->addWidget(header);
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

QAction* TfrmBaseBOM::addAction(QToolBar* bar, const QString& name, const QString& text, const QString& hint,
                                const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    bar->addAction(a);
    return a;
}

QAction* TfrmBaseBOM::action(const QString& name) const { return findChild<QAction*>(name); }

QString TfrmBaseBOM::headerText() const {
    return QStringList{hCode_->text(), hName_->text(), hSpec_->text(), hColor_->text(), hLevel_->text()}.join(u'|');
}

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
    grid_->setReadOnly(!p);
    notes_->setEnabled(p);
}

void TfrmBaseBOM::setPending(bool pending) {
    pending_ = pending;
    updateActions();
}

void TfrmBaseBOM::showHeader(int productId) {
    QStringList values(5);
    if (productId != 0 && topList_.isActive() && topList_.locate(QStringLiteral("fid"), {productId})) {
        int i = 0;
        for (const char* f : {"fcode", "fname", "fSpec", "fColor", "fLevel"})
            values[i++] = topList_.text(QString::fromLatin1(f));
    }
    hCode_->setText(values[0]);
    hName_->setText(values[1]);
    hSpec_->setText(values[2]);
    hColor_->setText(values[3]);
    hLevel_->setText(values[4]);
}

void TfrmBaseBOM::showEntryPanel(bool entry) { panels_->setCurrentIndex(entry ? 1 : 0); }

void TfrmBaseBOM::readTree(int productId) {
    ui::WaitCursor wait;
    ProcCall sp(account(), QStringLiteral("pBOMViewList"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@intProdID"), QMetaType::Int, ProcCall::In, productId);
    sp.exec();
    treeRows_.openResult(treeOrder(sp.result()));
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

void TfrmBaseBOM::newBom() {
    if (pending_ || !canInsert_) return;
    ui::guarded(this, [this] {
        products_.refresh();
        top_ = 0;
        readTree(0);
        showHeader(0);
        showAssembly(0);
        entryCode_->clear();
        showEntryProduct(0);
        showEntryPanel(true);
        lines_.append();
    });
    entryCode_->setFocus();
}

void TfrmBaseBOM::showEntryProduct(int productId) {
    QStringList v(5);
    if (productId > 0 && products_.locate(QStringLiteral("fID"), {productId})) {
        int i = 0;
        for (const char* f : {"fName", "fSpec", "fColor", "fUnitsName", "fLevel"})
            v[i++] = products_.text(QString::fromLatin1(f));
        entryCode_->setText(products_.text(QStringLiteral("fCode")));
    }
    eName_->setText(v[0]);
    eSpec_->setText(v[1]);
    eColor_->setText(v[2]);
    eUnit_->setText(v[3]);
    eLevel_->setText(v[4]);
}

bool TfrmBaseBOM::chooseNewParent(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return false;
    bool found = false;
    ui::guarded(this, [&] {
        found = products_.locate(QStringLiteral("fCode"), {trimmed}, RecordSet::CaseInsensitive);
        if (!found) {
            products_.requery();
            found = products_.locate(QStringLiteral("fCode"), {trimmed}, RecordSet::CaseInsensitive);
        }
    });
    if (!found) {
        msg::information(this, QStringLiteral("档案库中无此产品！"));
        return false;
    }
    return chooseNewParentId(products_.value(QStringLiteral("fID")).toInt());
}

bool TfrmBaseBOM::chooseNewParentId(int productId) {
    if (!pending_ || panels_->currentIndex() != 1) return false;
    bool ok = ui::guarded(this, [&] {
        products_.ensureKey(productId);
        if (!products_.locate(QStringLiteral("fID"), {productId})) {
            msg::information(this, QStringLiteral("档案库中无此产品！"));
            throw data::Abort{};
        }
        const int lines = account()
                              .scalar(QStringLiteral("SELECT Count(*) FROM tBom Where fParentID=:ParentID"),
                                      {{QStringLiteral("ParentID"), productId}})
                              .toInt();
        if (lines > 0 &&
            msg::warningOkCancel(this, QStringLiteral("所选择的产品BOM已经建立，不能重复定义！\r\n是否调出该产品的BOM资料！"))) {
            lines_.cancel();
            lines_.cancelUpdates();
            setPending(false);
            openBom(productId);
            return;
        }
        top_ = productId;
        reparentPending(productId);
        showEntryProduct(productId);
    });
    updateActions();
    return ok;
}

// The lines entered before the parent was chosen belong to it.
void TfrmBaseBOM::reparentPending(int productId) {
    current_ = productId;
    parent_.setParam(QStringLiteral("ParentID"), productId);
    parent_.requery();
    if (lines_.state() == RecordSet::Insert || lines_.state() == RecordSet::Edit)
        lines_.setValue(QStringLiteral("fParentID"), productId);
    if (lines_.isEditing()) {
        if (lines_.value(QStringLiteral("fPartID")).toInt() == 0) return;  // the empty line stays open
        lines_.post();
    }
    const int keep = lines_.currentIndex();
    for (int r = 0; r < lines_.recordCount(); ++r) {
        if (lines_.valueAt(r, lines_.fieldIndex(QStringLiteral("fParentID"))).toInt() == productId) continue;
        lines_.moveTo(r);
        lines_.edit();
        lines_.setValue(QStringLiteral("fParentID"), productId);
        lines_.post();
    }
    if (keep >= 0) lines_.moveTo(keep);
}

void TfrmBaseBOM::checkComponent(const QVariant& v) {
    const int part = v.toInt();
    if (part == 0) return;
    if (current_ <= 0) {
        msg::error(this, QStringLiteral("请先指定父产品！"));
        throw data::Abort{};
    }
    checkBomComponent(this, account(), lines_, current_, part);
}

void TfrmBaseBOM::pickComponent() {
    const int id = pick(Picker::Product, this);
    if (id <= 0) return;
    ui::guarded(this, [&] {
        products_.ensureKey(id);
        if (lines_.isEmpty()) lines_.append();
        grid_->gridModel()->writeCell(lines_.currentIndex(), lines_.fieldIndex(QStringLiteral("fPartID")), id);
    });
}

void TfrmBaseBOM::modifyLine() {
    if (pending_ || !canEdit_) return;
    ui::guarded(this, [this] {
        // an assembly without components (a leaf) gets its first line
        if (lines_.isEmpty())
            lines_.append();
        else
            lines_.edit();
    });
    grid_->setFocus();
}

void TfrmBaseBOM::addLine() {
    if (!pending_) return;
    ui::guarded(this, [this] {
        lines_.append();
    });
    grid_->setFocus();
    grid_->setCurrentColumn(grid_->columnOf(QStringLiteral("sCode")));
}

void TfrmBaseBOM::deleteLine() {
    if (!pending_ || lines_.isEmpty()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前子件吗?"))) return;
    ui::guarded(this, [this] {
        if (lines_.state() == RecordSet::Insert)
            lines_.cancel();
        else
            lines_.remove();
    });
}

bool TfrmBaseBOM::save() {
    if (!pending_) return false;
    if (grid_->isCellEditing() && !grid_->commitEditor()) return false;
    if (!lineLinks_->commit()) return false;
    ui::WaitCursor wait;
    const int assembly = current_;
    bool ok = ui::guarded(this, [this] {
        if (lines_.isEditing() && lines_.state() == RecordSet::Insert && lines_.value(QStringLiteral("fPartID")).isNull() &&
            !lines_.isModified())
            lines_.cancel();  // an empty line left at the end is not a component
        lines_.checkBrowseMode();
    });
    if (!ok) return false;
    ok = ui::guarded(
        this,
        [this] {
            Transaction t(account());
            lines_.applyUpdates();
            t.commit();
            lines_.commitUpdates();
        },
        QStringLiteral("存盘失败！"));
    if (!ok) return false;
    setPending(false);
    showEntryPanel(false);
    ui::guarded(this, [&] {
        topList_.requery(true);
        const int top = top_ != 0 ? top_ : assembly;
        top_ = top;
        showHeader(top);
        current_ = -1;
        readTree(top);
        // back to the component saved last, under the assembly just edited
        if (!treeRows_.locate(QStringLiteral("fParentID;fPartID"), {assembly, lastPart_}))
            treeRows_.locate(QStringLiteral("fPartID"), {assembly});
        if (treeRows_.isEmpty()) showAssembly(top);
    });
    updateActions();
    return true;
}

void TfrmBaseBOM::cancelChanges() {
    if (!pending_) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return;
    ui::guarded(this, [this] {
        lines_.cancel();
        lines_.cancelUpdates();
    });
    setPending(false);
    showEntryPanel(false);
    if (top_ != 0 && treeRows_.isEmpty()) {
        // a new BOM left unsaved: nothing is open
        top_ = 0;
        ui::guarded(this, [this] { showAssembly(0); });
    } else if (treeRows_.isActive() && !treeRows_.isEmpty()) {
        treeMoved();
    }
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
