#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QTreeView>
#include <vector>

#include "widgets/recordsetmodel.h"

namespace tessor::ui {

// A tree over the rows of a record set, from a key field and a parent field: a row
// whose parent is 0, null or not found is a top-level node; siblings keep the record
// set's order. Rebuilt whenever the rows change.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    TreeModel(data::RecordSet* rs, const QString& keyField, const QString& parentField, QObject* parent = nullptr);

    data::RecordSet* recordSet() const { return rs_.data(); }
    void setColumns(const QList<Column>& columns);  // none: every visible field
    int rowOf(const QModelIndex& index) const;      // the record set's row, -1 for none
    QModelIndex indexOfRow(int row, int column = 0) const;
    int childCount(int row) const;                  // children of a record-set row
    QString keyOf(int row) const;                   // the row's key as text

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        int parent = -1;  // record-set row of the parent, -1 at the top
        int position = 0; // among its siblings
        std::vector<int> children;
        QString key, parentKey;
    };
    void build();
    void rowChanged(int row);
    const std::vector<int>& childrenOf(int row) const { return row < 0 ? top_ : nodes_[size_t(row)].children; }

    QPointer<data::RecordSet> rs_;
    QString keyField_, parentField_;
    RecordSetModel columns_;  // resolves the columns and formats the cells
    std::vector<Node> nodes_;
    std::vector<int> top_;
};

// A tree view over a TreeModel: the focused node follows the record set's cursor and
// moves it; disabled while the record set is editing; expanded nodes stay expanded
// when the rows are re-read. expandAll()/collapseAll() come from QTreeView.
class DataTree : public QTreeView {
    Q_OBJECT

public:
    DataTree(data::RecordSet* rs, const QString& keyField, const QString& parentField, QWidget* parent = nullptr);

    TreeModel* treeModel() const { return model_; }
    void setColumns(const QList<Column>& columns);
    bool currentHasChildren() const;  // the record set's current row has child nodes

private:
    void follow(int row);

    QPointer<data::RecordSet> rs_;
    TreeModel* model_;
    QStringList expanded_;
    QList<int> widths_;
    bool syncing_ = false;
};

}  // namespace tessor::ui
