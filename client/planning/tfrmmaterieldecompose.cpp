/*
 * Runs the material breakdown window for one production order. pBOMTreeView expands the order's
 * product into BOM paths that become a check-box tree; the ticked parts, with their totals
 * multiplied by the order quantity, become tProduceMateriel rows. Three record sets share the
 * account connection: products_ supplies captions and lookups, orders_ lists the orders and holds
 * the open one's fields, and materials_ keeps the order's rows as cached updates until Save
 * applies them. dirty_ and mc_ (the order's fMCFlag) decide in updateActions which commands work,
 * and an order whose flag is set is read-only. When the database refuses the tree, the leaf list
 * from pBOMPartList takes the place of the ticks.
 */
#include "client/planning/tfrmmaterieldecompose.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <functional>
#include <map>

#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "dataset/errors.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/valuegrid.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

// Each tree item keeps its node's index in nodes_ under this role.
constexpr int kNodeRole = Qt::UserRole + 1;
// The database's refusal of a BOM too deep or too wide for the tree.
const QString kTooLarge = QStringLiteral("54000");
// Used both to size the mark's label and as the text the label shows.
const QString kConfirmedMark = QStringLiteral("*已审核*");

}  // namespace

// ----------------------------------------------------------------------------------------
// the window

TfrmMaterielDecompose::TfrmMaterielDecompose(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmTreeBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("物料分解"));
    Connection* c = &account();
    // All three record sets read through the same connection.
    for (RecordSet* rs : {static_cast<RecordSet*>(&products_), &orders_, &materials_}) rs->setConnection(c);

    orders_.setSql(QStringLiteral("select * from vProduceOrder order by fNo"));
    orders_.setUpdateTable(QStringLiteral("tProduceOrder"));  // for reading a row again
    // The product code and name of each order are looked up in products_ through fProductID.
    orders_.lookupField(QStringLiteral("sCode"), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                        QStringLiteral("fCode"));
    orders_.lookupField(QStringLiteral("sName"), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                        QStringLiteral("fName"));

    materials_.setSql(QStringLiteral("Select * from tProduceMateriel where fID=:fID"));
    // Until an order is opened, the list is read for fID 0.
    materials_.setParam(QStringLiteral("fID"), 0);
    materials_.setUpdateTable(QStringLiteral("tProduceMateriel"), {QStringLiteral("fSubID")});
    // Edits, additions and deletions are held locally; applyUpdates writes them on Save, and
    // cancelUpdates drops them.
    materials_.setCachedUpdates(true);
    materials_.field(QStringLiteral("fSubID")).dbMaintained();
    materials_.field(QStringLiteral("fID"));
    materials_.field(QStringLiteral("fProductID")).label(QStringLiteral("物料代码"));
    materials_.field(QStringLiteral("fQty")).label(QStringLiteral("用量")).format(QStringLiteral("0.00"));
    // The five lookup fields each show one products_ column for the row's fProductID.
    for (const auto& [name, result, label] :
         {std::tuple{"sCode", "fCode", "物料代码"}, {"sName", "fName", "物料名称"}, {"sUnit", "fUnitsName", "单位"},
          {"sColor", "fColor", "颜色"}, {"sSpec", "fSpec", "规格"}})
        materials_.lookupField(QString::fromLatin1(name), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                               QString::fromLatin1(result))
            .label(QString::fromUtf8(label));
    // A new row belongs to the open order; the order id is set again when an insert is posted.
    materials_.onNewRecord = [this](RecordSet& rs) { rs.setValue(QStringLiteral("fID"), orderId_); };
    materials_.beforePost = [this](RecordSet& rs) {
        // A row whose material is empty or zero cannot be posted.
        if (rs.value(QStringLiteral("fProductID")).toInt() == 0) {
            msg::error(this, QStringLiteral("请指定物料！"));
            throw data::Abort{};
        }
        if (rs.state() == RecordSet::Insert) rs.setValue(QStringLiteral("fID"), orderId_);
    };
    // Entering edit mode marks the window changed; the !dirty_ test calls setDirty only the first
    // time.
    connect(&materials_, &RecordSet::stateChanged, this, [this] {
        if (materials_.isEditing() && !dirty_) setDirty(true);
    });
    materials_.afterDelete = [this](RecordSet&) { setDirty(true); };
    // Keeps the navigation commands in step with the current material row.
    connect(&materials_, &RecordSet::currentChanged, this, [this] { core_->updateNavigation(); });

    makeActions();

    // header
    auto* head = new QFrame(this);
    head->setFrameShape(QFrame::StyledPanel);
    auto* values = new ui::ValueGrid(head, 3);
    for (const char* caption : {"产品编号：", "名　　称：", "规　　格：", "颜　　色：", "等　　级：", "单　　位：",
                                "生产单号：", "日　　期：", "数　　量："})
        header_ << values->addValue(QString::fromUtf8(caption));
    // the mark is shown by its text: showing a hidden widget lays the whole window out at once
    confirmed_ = new QLabel(kConfirmedMark, this);
    confirmed_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    // The label is polished so that sizeHint counts the bold stylesheet font; the width of the
    // full mark is reserved, then the text is cleared.
    confirmed_->ensurePolished();
    confirmed_->setMinimumWidth(confirmed_->sizeHint().width());
    confirmed_->clear();

    // the tree and its commands
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);  // one line each: the rows are not measured one by one
    tree_->setMinimumWidth(240);
    // itemChanged also fires for changes made in code; ticked skips those through syncing_ and its
    // other checks.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { ticked(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { treeMoved(); });
    auto* treeBar = new QHBoxLayout;
    // These three actions are built with onToolBar false, so they appear only as buttons above the
    // tree.
    for (const char* name : {"acBatchInsert", "acFullExpand", "acFullCollapse"}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(action(QString::fromLatin1(name)));
        treeBar->addWidget(b);
    }
    treeBar->addStretch(1);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(treeBar);
    leftLayout->addWidget(tree_, 1);

    // the material grid
    grid_ = new ui::DataGrid(&materials_, this);
    grid_->setColumns({{QStringLiteral("sCode"), QStringLiteral("物料代码"), 100},
                       {QStringLiteral("sName"), QStringLiteral("物料名称"), 140},
                       {QStringLiteral("fQty"), QStringLiteral("用量"), 80},
                       {QStringLiteral("sUnit"), QStringLiteral("单位"), 50},
                       {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                       {QStringLiteral("sSpec"), QStringLiteral("规格"), 100}});
    ui::LookupSpec combo = products_.lookupSpec();
    combo.columns = {{QStringLiteral("fCode"), QStringLiteral("代码"), 90},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                    {QStringLiteral("fSpec"), QStringLiteral("规格"), 80},
                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 60}};
    grid_->setLookup(QStringLiteral("sCode"), QStringLiteral("fProductID"), combo);
    grid_->setAutoEdit(true);
    grid_->setRowSelect(false);

    layOut(head, confirmed_, left, grid_, 300, 560);
    resize(900, 580);

    core_->loadRights();
    // A load failure is reported and construction goes on with whatever was read.
    ui::guarded(this, [this] {
        products_.refresh();
        orders_.open();
        materials_.open();
    });
    LookupList::refreshOnActivate(this, {&products_});
    // With no order open yet, the header is blank and updateActions switches the editing commands
    // off.
    showHeader();
    updateActions();
}

void TfrmMaterielDecompose::makeActions() {
    core_ = new RecordCore(this);
    // Every action is declared with the same fixed -1 and Right::None, differing only in name,
    // texts, key, divider and toolbar flag.
    auto item = [](const char* name, const char* text, const char* hint, QKeySequence key = {}, bool divider = false,
                   bool onToolBar = true) {
        return ActionDecl{QString::fromLatin1(name), QString::fromUtf8(text), QString::fromUtf8(hint), key, -1,
                          onToolBar, Right::None, divider};
    };
    core_->buildActions({
        item("acOpen", "打开", "打开BOM", QKeySequence(Qt::CTRL | Qt::Key_O)),
        item("acFirst", "首条", "首条", QKeySequence(Qt::Key_F2), true),
        item("acPrior", "上条", "上条", QKeySequence(Qt::Key_F3)),
        item("acNext", "下条", "下条", QKeySequence(Qt::Key_F4)),
        item("acLast", "末条", "末条", QKeySequence(Qt::Key_F5)),
        item("acAddLine", "增加", "增加子件", QKeySequence(Qt::CTRL | Qt::Key_I), true),
        item("acDelLine", "删除", "删除子件", QKeySequence(Qt::CTRL | Qt::Key_D)),
        item("acSubmit", "审核", "审核", {}, true),
        item("acSave", "保存", "保存", QKeySequence(Qt::CTRL | Qt::Key_S), true),
        item("acCancel", "取消", "取消", QKeySequence(Qt::CTRL | Qt::Key_Backspace)),
        item("acExit", "关闭", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), true),
        // above the tree
        item("acBatchInsert", "确定>>", "确定>>", {}, false, false),
        item("acFullExpand", "展开", "展开", {}, false, false),
        item("acFullCollapse", "收缩", "收缩", {}, false, false),
    });
    core_->onTriggered(QStringLiteral("acOpen"), [this] { acOpenExecute(); });
    core_->onTriggered(QStringLiteral("acAddLine"), [this] { acAddLineExecute(); });
    core_->onTriggered(QStringLiteral("acDelLine"), [this] { acDelLineExecute(); });
    core_->onTriggered(QStringLiteral("acSubmit"), [this] { acSubmitExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    core_->onTriggered(QStringLiteral("acBatchInsert"), [this] { acBatchInsertExecute(); });
    core_->onTriggered(QStringLiteral("acFullExpand"), [this] { tree_->expandAll(); });
    core_->onTriggered(QStringLiteral("acFullCollapse"), [this] { tree_->collapseAll(); });
    core_->navigate([this] { return &materials_; });
    // The close question comes only when dirty_ is set. Choosing save runs acSaveExecute; choosing
    // discard cancels the current edit, drops the cached rows and clears dirty_.
    core_->setCloseQuestion([this] { return dirty_; }, [this] { acSaveExecute(); },
                            [this] {
                                ui::guarded(this, [this] {
                                    materials_.cancel();
                                    materials_.cancelUpdates();
                                });
                                setDirty(false);
                            });
}

void TfrmMaterielDecompose::updateActions() {
    // An order is open when orderId_ is positive, and editable only while mc_ is 0 or less. For
    // example, mc_ 1 with no changes enables only the submit command, labelled "弃审", and leaves
    // the grid read-only; mc_ 2 turns submit off as well.
    const bool open = orderId_ > 0;
    const bool editable = open && mc_ <= 0;
    QAction* submit = action(QStringLiteral("acSubmit"));
    core_->enable(submit, open && mc_ <= 1 && !dirty_);
    submit->setText(mc_ <= 0 ? QStringLiteral("审核") : QStringLiteral("弃审"));
    submit->setToolTip(submit->text());
    core_->enable(QStringLiteral("acSave"), dirty_ && mc_ <= 0);
    core_->enable(QStringLiteral("acCancel"), dirty_ && mc_ <= 0);
    core_->enable(QStringLiteral("acAddLine"), editable);
    core_->enable(QStringLiteral("acDelLine"), editable);
    core_->enable(QStringLiteral("acBatchInsert"), editable);
    core_->updateNavigation();
    grid_->setReadOnly(!editable);
    // The text is changed only when the mark's shown state differs from what is wanted.
    if (const bool shown = mc_ > 0; shown != confirmedMarkShown()) confirmed_->setText(shown ? kConfirmedMark : QString());
}

void TfrmMaterielDecompose::setDirty(bool dirty) {
    dirty_ = dirty;
    updateActions();
}

QString TfrmMaterielDecompose::headerText() const {
    QStringList texts;
    for (const QLabel* l : header_) texts << l->text();
    // The header's nine texts in header_ order, joined by '|'.
    return texts.join(u'|');
}

bool TfrmMaterielDecompose::confirmedMarkShown() const { return !confirmed_->text().isEmpty(); }

void TfrmMaterielDecompose::showHeader() {
    // Nine empty texts, left blank unless the open order is found in orders_.
    QStringList texts(header_.size());
    if (orderId_ > 0 && orders_.locate(QStringLiteral("fID"), {orderId_})) {
        int i = 0;
        // The first six header values come from the product's row in products_, in the same order
        // as the captions.
        for (const char* f : {"fCode", "fName", "fSpec", "fColor", "fLevel", "fUnitsName"})
            texts[i++] = products_.keyLookup(QStringLiteral("fID"), productId_, QString::fromLatin1(f)).toString();
        texts[6] = orders_.text(QStringLiteral("fNO"));
        texts[7] = orders_.value(QStringLiteral("fDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The exact quantity's text, so the order quantity is shown as stored.
        texts[8] = qty_.text();
    }
    for (int i = 0; i < header_.size(); ++i) header_[i]->setText(texts[i]);
}

// ----------------------------------------------------------------------------------------
// opening an order

void TfrmMaterielDecompose::acOpenExecute() {
    // The order list is read again before the find dialog, so orders made since this window opened
    // are listed; on failure nothing opens.
    if (!ui::guarded(this, [this] { orders_.requery(true); })) return;
    ui::FindDialog find(&orders_, {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
                                   {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90},
                                   {QStringLiteral("sCode"), QStringLiteral("产品代码"), 100},
                                   {QStringLiteral("sName"), QStringLiteral("产品名称"), 140}},
                        this);
    find.setWindowTitle(QStringLiteral("查找"));
    // Cancelling, or having no orders at all, leaves the current order open.
    if (find.exec() != QDialog::Accepted || orders_.isEmpty()) return;
    openOrder(orders_.value(QStringLiteral("fID")).toInt());
}

bool TfrmMaterielDecompose::openOrder(int produceId) {
    // held changes of the order open now are saved or dropped first
    if (!core_->FormCloseQuery()) return false;
    QString refused;
    const bool ok = ui::guarded(this, [&] {
        ui::WaitCursor wait;
        products_.refresh();  // products made since are captions and materials too
        // the order as stored now; the whole list is read again only for an order made since
        if (orders_.locate(QStringLiteral("fID"), {produceId}) && orders_.refreshRow()) {
        } else {
            // An order that no longer exists after the full read is reported and nothing changes.
            orders_.requery(true);
            if (!orders_.locate(QStringLiteral("fID"), {produceId}))
                throw data::DataError(QStringLiteral("该生产单不存在！"));
        }
        orderId_ = produceId;
        productId_ = orders_.value(QStringLiteral("fProductID")).toInt();
        qty_ = ExactQty::fromValue(orders_.value(QStringLiteral("fQty")));
        // fMCFlag is read as trimmed text; an empty value gives 0, meaning not confirmed.
        mc_ = orders_.value(QStringLiteral("fMCFlag")).toString().trimmed().toInt();
        // A refusal belongs to the order being opened, so the earlier one's is cleared.
        treeRefused_ = false;
        ResultTable paths;
        try {
            ProcCall sp(account(), QStringLiteral("pBOMTreeView"));
            sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
            sp.param(QStringLiteral("@intProdID"), QMetaType::Int, ProcCall::In, productId_);
            sp.exec();
            paths = sp.result();
        } catch (const DbError& e) {
            // Any other database error propagates to guarded and the open fails.
            if (e.sqlState() != kTooLarge) throw;
            // the tree stays the product alone; the leaves are totalled on the graph
            treeRefused_ = true;
            refused = e.message();
            // A one-column, one-row table holding only the product, so buildTree makes the root
            // alone.
            paths.columns = QStringList{QStringLiteral("PID")};
            paths.rows = {QVariantList{productId_}};
        }
        buildTree(paths);
        materials_.setParam(QStringLiteral("fID"), produceId);
        // Reads the new order's rows; dirty_ is cleared directly, because updateActions runs just
        // below.
        materials_.requery();
        dirty_ = false;
    });
    // The header and commands are refreshed on failure too, showing whatever state the window was
    // left in.
    showHeader();
    updateActions();
    if (!ok) return false;
    // An editable order is offered the full leaf breakdown at once; for a confirmed one, the
    // refusal is only shown.
    if (treeRefused_) {
        if (mc_ <= 0) {
            if (msg::warningOkCancel(this, refused + QStringLiteral("\r\n是否按全部末级物料分解？"))) acBatchInsertExecute();
        } else {
            msg::information(this, refused);
        }
    }
    return true;
}

void TfrmMaterielDecompose::buildTree(const ResultTable& paths) {
    // The level columns are read in pairs, from AID/AQty up to HID/HQty, stopping at the first ID
    // column the result lacks.
    static const char* const levels[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    // syncing_ keeps the check states set here from reaching ticked.
    syncing_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    nodes_.clear();

    // the columns of the product and of each level, while the result has them
    const int pidCol = paths.column(QStringLiteral("PID"));
    std::vector<std::pair<int, int>> levelCols;  // ID, Qty
    for (const char* l : levels) {
        const int id = paths.column(QString::fromLatin1(l) + QStringLiteral("ID"));
        if (id < 0) break;
        levelCols.emplace_back(id, paths.column(QString::fromLatin1(l) + QStringLiteral("Qty")));
    }
    // A column that is missing (-1) or beyond a short row reads as a null value.
    auto cell = [](const QVariantList& row, int c) { return c >= 0 && c < row.size() ? row[c] : QVariant(); };

    // the captions of every product on the paths, "code  name", read in one statement into
    // the product list (where the material list looks its products up too)
    QVariantList ids;
    {
        // Each product id is collected once, in the order it first appears, for a single
        // resolveKeys call.
        QSet<int> seen;
        QList<int> idCols{pidCol};
        for (const auto& [id, qty] : levelCols) idCols << id;
        for (const QVariantList& row : paths.rows)
            for (int c : idCols)
                if (const QVariant v = cell(row, c); !v.isNull() && !seen.contains(v.toInt())) {
                    seen.insert(v.toInt());
                    ids << v.toInt();
                }
    }
    products_.resolveKeys(QStringLiteral("fID"), ids);
    QHash<int, QString> captions;  // a part comes on many paths
    // Captions are built once per product and cached, since the same part appears on many paths.
    auto caption = [&](int id) {
        auto at = captions.constFind(id);
        if (at == captions.cend())
            at = captions.insert(id, products_.keyLookup(QStringLiteral("fID"), id, QStringLiteral("fCode")).toString() +
                                         QStringLiteral("  ") +
                                         products_.keyLookup(QStringLiteral("fID"), id, QStringLiteral("fName")).toString());
        return *at;
    };

    // the items are made apart from the tree and given to it whole: an item changed in
    // the tree is announced to the view each time
    QTreeWidgetItem* rootItem = nullptr;
    // The node is copied into nodes_, and the item keeps its index rather than a pointer, because
    // nodes_ may move as it grows. The root gets no check box.
    auto addNode = [&](QTreeWidgetItem* parent, Node n) {
        nodes_.push_back(std::move(n));
        const Node& made = nodes_.back();
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        it->setText(0, made.caption);
        it->setData(0, kNodeRole, int(nodes_.size() - 1));
        if (!made.root) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, made.ticked ? Qt::Checked : Qt::Unchecked);
        }
        return it;
    };
    // Maps a parent item and caption to its child, so paths sharing a prefix share their items.
    QHash<QPair<QTreeWidgetItem*, QString>, QTreeWidgetItem*> childOf;  // by parent and caption
    for (const QVariantList& row : paths.rows) {
        const QVariant pid = cell(row, pidCol);
        // Rows with no product are skipped.
        if (pid.isNull()) continue;
        // the path's records: the product, then each level while its ID is there
        std::vector<Node> path;
        Node top;
        top.product = pid.toInt();
        top.caption = caption(top.product);
        // The root counts as one; each level's total is its quantity times its parent's total. For
        // example, A Qty 2 and B Qty 3 give B a total of 6 per product.
        top.total = ExactQty::one();
        top.root = true;
        path.push_back(top);
        for (const auto& [idCol, qtyCol] : levelCols) {
            const QVariant id = cell(row, idCol);
            // A path ends at its first empty level.
            if (id.isNull()) break;
            Node n;
            n.parentProduct = path.back().product;
            n.product = id.toInt();
            n.caption = caption(n.product);
            n.total = ExactQty::fromValue(cell(row, qtyCol)) * path.back().total;
            path.push_back(std::move(n));
        }
        // walk down from the top, reusing the child of the same caption
        QTreeWidgetItem* at = nullptr;
        for (size_t i = 0; i < path.size(); ++i) {
            // A reference into childOf or rootItem, so assigning found records the new item;
            // operator[] adds an empty entry for a child not yet seen.
            QTreeWidgetItem*& found = i == 0 ? rootItem : childOf[{at, path[i].caption}];
            if (!found) {
                // Only a newly made node that ends its path starts ticked. An item first made in
                // the middle of a longer path keeps its untick when a later, shorter path ends
                // there.
                path[i].ticked = i > 0 && i == path.size() - 1;  // a new node that ends its path
                found = addNode(at, path[i]);
            }
            at = found;
        }
    }
    if (rootItem) tree_->addTopLevelItem(rootItem);
    // Items are sorted by caption, that is by product code first.
    tree_->sortItems(0, Qt::AscendingOrder);
    tree_->setUpdatesEnabled(true);
    tree_->expandAll();
    syncing_ = false;
}

const TfrmMaterielDecompose::Node& TfrmMaterielDecompose::node(const QTreeWidgetItem* item) const {
    // Finds the item's node through the index stored under kNodeRole.
    return nodes_[size_t(item->data(0, kNodeRole).toInt())];
}

bool TfrmMaterielDecompose::showsCheckBox(const QTreeWidgetItem* item) const {
    // Only items showing a box carry check-state data; the root and the boxes refreshBoxes hides
    // have none.
    return item->data(0, Qt::CheckStateRole).isValid();
}

// A ticked assembly is taken whole: the check boxes below it go, and come back with their
// own ticks when it is unticked (those below a part still ticked stay hidden).
void TfrmMaterielDecompose::ticked(QTreeWidgetItem* item) {
    // Changes made in code, and items without a box, are ignored.
    if (syncing_ || !showsCheckBox(item)) return;
    Node& n = nodes_[size_t(item->data(0, kNodeRole).toInt())];
    const bool now = item->checkState(0) == Qt::Checked;
    // itemChanged fires for changes other than the tick as well; a tick that did not change is
    // ignored.
    if (n.ticked == now) return;
    n.ticked = now;
    syncing_ = true;
    // syncing_ covers the check states that refreshBoxes sets, so they do not call back into
    // ticked.
    for (int c = 0; c < item->childCount(); ++c) refreshBoxes(item->child(c), now);
    syncing_ = false;
}

// Hides the box by removing its check-state data; otherwise restores the box with the node's own
// tick. Children stay hidden below a hidden item or a ticked node.
void TfrmMaterielDecompose::refreshBoxes(QTreeWidgetItem* item, bool underTicked) {
    const Node& n = node(item);
    if (underTicked) {
        item->setData(0, Qt::CheckStateRole, QVariant());
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, n.ticked ? Qt::Checked : Qt::Unchecked);
    }
    for (int c = 0; c < item->childCount(); ++c) refreshBoxes(item->child(c), underTicked || n.ticked);
}

void TfrmMaterielDecompose::treeMoved() {
    QTreeWidgetItem* item = tree_->currentItem();
    // The current row is not moved while one is being edited; the first row with the item's
    // product becomes current.
    if (!item || materials_.isEditing() || !materials_.isActive()) return;
    materials_.locate(QStringLiteral("fProductID"), {node(item).product});
}

// ----------------------------------------------------------------------------------------
// the material list

std::vector<std::pair<int, ExactQty>> TfrmMaterielDecompose::takenParts() const {
    // Gathers every ticked box in tree order, leaving out the root. Boxes below a ticked item are
    // hidden, so they are not counted again. A product ticked in several places is summed into one
    // entry: totals of 2 and 3 give 5.
    std::vector<std::pair<int, ExactQty>> parts;
    std::map<int, size_t> at;
    std::function<void(const QTreeWidgetItem*)> visit = [&](const QTreeWidgetItem* item) {
        const Node& n = node(item);
        if (!n.root && showsCheckBox(item) && item->checkState(0) == Qt::Checked) {
            if (auto f = at.find(n.product); f != at.end())
                parts[f->second].second += n.total;
            else {
                at.emplace(n.product, parts.size());
                parts.emplace_back(n.product, n.total);
            }
        }
        for (int c = 0; c < item->childCount(); ++c) visit(item->child(c));
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) visit(tree_->topLevelItem(i));
    return parts;
}

std::vector<std::pair<int, ExactQty>> TfrmMaterielDecompose::leafParts() const {
    std::vector<std::pair<int, ExactQty>> parts;
    // fQty is read as text so ExactQty keeps its exact decimal value.
    QSqlQuery q = account().exec(QStringLiteral("select fID, fQty::text from pBOMPartList(:p)"),
                                 {{QStringLiteral("p"), productId_}});
    while (q.next()) parts.emplace_back(q.value(0).toInt(), ExactQty::fromText(q.value(1).toString()));
    return parts;
}

void TfrmMaterielDecompose::acBatchInsertExecute() {
    // Works only with an editable open order and a tree to take the parts from.
    if (orderId_ <= 0 || mc_ > 0 || tree_->topLevelItemCount() == 0) return;
    // A cell still being edited is committed first; if the commit is refused, nothing happens.
    if (grid_->isCellEditing() && !grid_->commitEditor()) return;
    std::vector<std::pair<int, ExactQty>> parts;
    // The parts are read before the question and the deletions, so a failed query leaves the rows
    // untouched.
    if (!ui::guarded(this, [&] { parts = treeRefused_ ? leafParts() : takenParts(); })) return;
    if (!materials_.isEmpty() || materials_.isEditing()) {
        if (!msg::warningOkCancel(this, QStringLiteral("确定要重新生成物料表吗？这样将清除原先的数据！"))) return;
    }
    // Worked out before the rows go: an empty list with no parts to add leaves the window
    // unchanged.
    const bool changes = !materials_.isEmpty() || !parts.empty();
    ui::WaitCursor wait;
    ui::guarded(this, [&] {
        materials_.cancel();
        // Controls are disabled while the rows are rebuilt; Enable turns them back on when the
        // block leaves, including by an exception.
        materials_.disableControls();
        struct Enable {
            RecordSet& rs;
            ~Enable() { rs.enableControls(); }
        } enable{materials_};
        // With cached updates, each removal is held until Save.
        while (!materials_.isEmpty()) {
            materials_.first();
            materials_.remove();
        }
        for (const auto& [product, total] : parts) {
            materials_.append();
            materials_.setValue(QStringLiteral("fProductID"), product);
            // Each part's total per product times the order quantity, rounded to two decimals; a
            // total of 6 with an order quantity of 2.5 gives 15.
            materials_.setValue(QStringLiteral("fQty"), (total * qty_).rounded(2).toDouble());
            materials_.post();
        }
        materials_.first();
    });
    if (changes) setDirty(true);
}

void TfrmMaterielDecompose::acAddLineExecute() {
    if (orderId_ <= 0 || mc_ > 0) return;
    if (grid_->isCellEditing() && !grid_->commitEditor()) return;
    // The new row is appended, and the focus goes to the code column so a material can be picked.
    ui::guarded(this, [this] { materials_.append(); });
    grid_->setFocus();
    grid_->setCurrentColumn(grid_->columnOf(QStringLiteral("sCode")));
}

void TfrmMaterielDecompose::acDelLineExecute() {
    if (orderId_ <= 0 || mc_ > 0 || materials_.isEmpty()) return;
    ui::guarded(this, [this] {
        // A new row not yet posted is cancelled rather than removed.
        if (materials_.state() == RecordSet::Insert)
            materials_.cancel();
        else
            materials_.remove();
    });
    setDirty(true);
}

bool TfrmMaterielDecompose::acSaveExecute() {
    // Returns false when there is nothing to save or the order is confirmed, so the close
    // question's save answer does nothing in that case.
    if (!dirty_ || mc_ > 0) return false;
    if (grid_->isCellEditing() && !grid_->commitEditor()) return false;
    SaveSteps steps;
    // A trailing new row with no material and no typing is dropped; checkBrowseMode then settles
    // any other edit, where beforePost can still refuse it.
    steps.check = [this] {
        if (materials_.state() == RecordSet::Insert && materials_.value(QStringLiteral("fProductID")).isNull() &&
            !materials_.isModified())
            materials_.cancel();  // an empty line left at the end is no material
        materials_.checkBrowseMode();
    };
    steps.write = [this] { materials_.applyUpdates(); };
    steps.failureText = [](const DbError& e) { return QStringLiteral("存盘失败！") + e.text(); };
    if (!core_->save(account(), steps)) return false;
    // The cache is committed only after core_->save reports success, so a failed save keeps the
    // changes for another attempt.
    materials_.commitUpdates();
    setDirty(false);
    return true;
}

void TfrmMaterielDecompose::acCancelExecute() {
    if (!dirty_) return;
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要取消所作的修改吗？"))) return;
    ui::guarded(this, [this] {
        materials_.cancel();
        materials_.cancelUpdates();
    });
    setDirty(false);
}

void TfrmMaterielDecompose::acSubmitExecute() {
    // Submitting needs an open order with no unsaved changes and mc_ of 0 or 1.
    if (orderId_ <= 0 || mc_ > 1 || dirty_) return;
    if (mc_ <= 0) {
        // Confirming writes '1'; un-confirming writes '0'.
        if (msg::warningOkCancel(this, QStringLiteral("你确定要审核当前生产单的物料需求吗？"))) setMaterialFlag('1');
    } else {
        if (msg::warningOkCancel(this, QStringLiteral("你确定要取消审核当前生产单的物料需求吗？"))) setMaterialFlag('0');
    }
}

void TfrmMaterielDecompose::setMaterialFlag(char flag) {
    ui::guarded(this, [&] {
        // one statement, committed as it runs
        account().exec(QStringLiteral("update tProduceOrder set fMCFlag = :f where fID = :id"),
                       {{QStringLiteral("f"), QString(QChar::fromLatin1(flag))}, {QStringLiteral("id"), orderId_}});
        // '1' - '0' gives 1; mc_ changes only when the update ran without error.
        mc_ = flag - '0';  // the order's row is read again when it is opened next
    });
    // The commands are refreshed whatever the outcome of the update.
    updateActions();
}

}  // namespace tessor::client
