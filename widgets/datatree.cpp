/*
 * Builds a tree over record-set rows. TreeModel links each row to a parent by matching key text
 * and rebuilds that structure from scratch on every reset, insert or remove. Every index carries
 * its record-set row in internalId. Cell text and headers come from an inner RecordSetModel,
 * addressed by that row. DataTree keeps its current node and the record set's cursor in step both
 * ways, with syncing_ guarding against feedback. Across resets it keeps expanded nodes by key and
 * column widths.
 */
#include "widgets/datatree.h"

#include <QHeaderView>
#include <QSet>

#include "widgets/dataguard.h"

namespace tessor::ui {

using data::RecordSet;

namespace {

// Keys compare as numbers when they are numbers (1 = 1.0), as texts otherwise.
QString keyText(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : data::keyText(v); }

}  // namespace

TreeModel::TreeModel(RecordSet* rs, const QString& keyField, const QString& parentField, QObject* parent)
    : QAbstractItemModel(parent), rs_(rs), keyField_(keyField), parentField_(parentField), columns_(rs) {
    // Every insert and remove is handled as a full reset followed by a rebuild.
    auto begin = [this] { beginResetModel(); };
    auto end = [this] {
        build();
        endResetModel();
    };
    connect(rs, &RecordSet::aboutToReset, this, begin);
    connect(rs, &RecordSet::reset, this, end);
    connect(rs, &RecordSet::rowAboutToBeInserted, this, begin);
    connect(rs, &RecordSet::rowInserted, this, end);
    connect(rs, &RecordSet::rowAboutToBeRemoved, this, begin);
    connect(rs, &RecordSet::rowRemoved, this, end);
    connect(rs, &RecordSet::rowChanged, this, &TreeModel::rowChanged);
    // The QPointer is null by then, so build produces an empty tree.
    connect(rs, &QObject::destroyed, this, [this] {
        beginResetModel();
        build();
        endResetModel();
    });
    build();
}

void TreeModel::setColumns(const QList<Column>& columns) {
    beginResetModel();
    columns_.setColumns(columns);
    endResetModel();
}

void TreeModel::build() {
    // An inactive or missing record set gives an empty tree.
    const int n = rs_ && rs_->isActive() ? rs_->recordCount() : 0;
    nodes_.assign(size_t(n), Node{});
    top_.clear();
    if (n == 0) return;
    const int kf = rs_->fieldIndex(keyField_);
    const int pf = rs_->fieldIndex(parentField_);
    QHash<QString, int> byKey;
    for (int r = 0; r < n; ++r) {
        Node& node = nodes_[size_t(r)];
        node.key = kf >= 0 ? keyText(rs_->valueAt(r, kf)) : QString();
        node.parentKey = pf >= 0 ? keyText(rs_->valueAt(r, pf)) : QString();
        // Among rows with the same key, the first one is found as the parent. Rows with empty keys
        // can never be parents.
        if (!node.key.isEmpty() && !byKey.contains(node.key)) byKey.insert(node.key, r);
    }
    for (int r = 0; r < n; ++r) {
        Node& node = nodes_[size_t(r)];
        const QString& pk = node.parentKey;
        // An empty parent key, "0", an unknown key or the row's own key each make a top-level
        // node.
        node.parent = (pk.isEmpty() || pk == QLatin1String("0")) ? -1 : byKey.value(pk, -1);
        if (node.parent == r) node.parent = -1;
    }
    // a loop of parents would hide its rows: the loop is cut where it is found
    for (int r = 0; r < n; ++r) {
        int a = nodes_[size_t(r)].parent;
        // Each row walks up at most n+1 steps. Example: with A under B and B under A, the walk
        // from A goes to B and back to A, so A becomes top level and B stays under A.
        for (int steps = 0; a >= 0 && steps <= n; ++steps) {
            if (a == r) {
                nodes_[size_t(r)].parent = -1;
                break;
            }
            a = nodes_[size_t(a)].parent;
        }
    }
    for (int r = 0; r < n; ++r) {
        Node& node = nodes_[size_t(r)];
        std::vector<int>& siblings = node.parent < 0 ? top_ : nodes_[size_t(node.parent)].children;
        // Rows are appended in record-set order, so position is the row's index in its parent's
        // children or in top_.
        node.position = int(siblings.size());
        siblings.push_back(r);
    }
}

void TreeModel::rowChanged(int row) {
    if (row < 0 || row >= int(nodes_.size())) return;
    const int kf = rs_->fieldIndex(keyField_);
    const int pf = rs_->fieldIndex(parentField_);
    const Node& node = nodes_[size_t(row)];
    // A changed key or parent can change the shape of the tree, so it forces a full rebuild. Other
    // changes only refresh the row's cells.
    if ((kf >= 0 && keyText(rs_->valueAt(row, kf)) != node.key) ||
        (pf >= 0 && keyText(rs_->valueAt(row, pf)) != node.parentKey)) {
        beginResetModel();
        build();
        endResetModel();
        return;
    }
    if (columnCount() > 0) Q_EMIT dataChanged(indexOfRow(row, 0), indexOfRow(row, columnCount() - 1));
}

int TreeModel::rowOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    const int r = int(index.internalId());
    // The row is checked against nodes_, so an index that outlived a rebuild to fewer rows gives
    // -1.
    return r < int(nodes_.size()) ? r : -1;
}

QModelIndex TreeModel::indexOfRow(int row, int column) const {
    if (row < 0 || row >= int(nodes_.size())) return {};
    // The model row is the node's position among its siblings.
    return createIndex(nodes_[size_t(row)].position, column, quintptr(row));
}

int TreeModel::childCount(int row) const {
    return row >= 0 && row < int(nodes_.size()) ? int(nodes_[size_t(row)].children.size()) : 0;
}

QString TreeModel::keyOf(int row) const { return row >= 0 && row < int(nodes_.size()) ? nodes_[size_t(row)].key : QString(); }

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 has children. An invalid parent addresses top_.
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0)) return {};
    const std::vector<int>& children = childrenOf(rowOf(parent));
    if (row < 0 || row >= int(children.size())) return {};
    return createIndex(row, column, quintptr(children[size_t(row)]));
}

QModelIndex TreeModel::parent(const QModelIndex& index) const {
    const int r = rowOf(index);
    if (r < 0) return {};
    // A top-level parent of -1 gives an invalid index.
    return indexOfRow(nodes_[size_t(r)].parent, 0);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    // A parent index that is no longer valid for nodes_ has no children.
    if (parent.isValid() && rowOf(parent) < 0) return 0;
    return int(childrenOf(rowOf(parent)).size());
}

int TreeModel::columnCount(const QModelIndex&) const { return columns_.columnCount(); }

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const int r = rowOf(index);
    if (r < 0) return {};
    // columns_ is addressed by record-set row, not by position in the tree.
    return columns_.data(columns_.index(r, index.column()), role);
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return columns_.headerData(section, orientation, role);
}

// ----------------------------------------------------------------------------------------

DataTree::DataTree(RecordSet* rs, const QString& keyField, const QString& parentField, QWidget* parent)
    : QTreeView(parent), rs_(rs), model_(new TreeModel(rs, keyField, parentField, this)) {
    // Rows are selected whole and the tree is never edited in place.
    setModel(model_);
    setUniformRowHeights(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Expanded nodes are saved by key, because row numbers can change across a reset.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        expanded_.clear();
        widths_.clear();
        for (int r = 0; rs_ && r < rs_->recordCount(); ++r) {
            const QModelIndex i = model_->indexOfRow(r);
            if (i.isValid() && isExpanded(i)) expanded_ << model_->keyOf(r);
        }
        for (int c = 0; c < model_->columnCount(); ++c) widths_ << columnWidth(c);
    });
    // After the rebuild, nodes with saved keys are re-expanded. Widths are restored only when the
    // column count is unchanged, and the tree is re-aligned with the cursor.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const QSet<QString> keys(expanded_.cbegin(), expanded_.cend());
        for (int r = 0; rs_ && r < rs_->recordCount(); ++r)
            if (keys.contains(model_->keyOf(r))) setExpanded(model_->indexOfRow(r), true);
        if (widths_.size() == model_->columnCount())
            for (int c = 0; c < widths_.size(); ++c) setColumnWidth(c, widths_[c]);
        follow(rs_ ? rs_->currentIndex() : -1);
    });
    connect(rs, &RecordSet::currentChanged, this, &DataTree::follow);
    connect(rs, &RecordSet::stateChanged, this, [this] { setEnabled(!rs_->isEditing()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const int r = model_->rowOf(current);
        // The record set is moved only for a user change: not while following, not to the row it
        // is already on, and not while it is editing.
        if (!rs_ || syncing_ || r < 0 || r == rs_->currentIndex() || rs_->isEditing()) return;
        syncing_ = true;
        guarded(this, [&] { rs_->moveTo(r); });
        syncing_ = false;
        // If the move was refused or landed elsewhere, the tree goes back to the cursor's real
        // row.
        if (rs_->currentIndex() != r) follow(rs_->currentIndex());
    });
    setEnabled(!rs->isEditing());
    follow(rs->currentIndex());
}

void DataTree::setColumns(const QList<Column>& columns) {
    model_->setColumns(columns);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0) setColumnWidth(c, columns[c].width);
    follow(rs_ ? rs_->currentIndex() : -1);
}

bool DataTree::currentHasChildren() const { return rs_ && model_->childCount(rs_->currentIndex()) > 0; }

void DataTree::follow(int row) {
    // syncing_ stops setCurrentIndex from moving the record set back through the currentChanged
    // handler.
    if (syncing_) return;
    syncing_ = true;
    const QModelIndex index = model_->indexOfRow(row);
    if (!index.isValid()) {
        selectionModel()->clear();
    } else {
        // Every ancestor is expanded so the node can be seen before it is made current and
        // scrolled to.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) setExpanded(p, true);
        setCurrentIndex(index);
        scrollTo(index);
    }
    syncing_ = false;
}

}  // namespace tessor::ui
