#pragma once

#include <QString>
#include <QVariant>

#include <vector>

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmtreebase.h"
#include "client/lookups/lookups.h"
#include "client/planning/exactqty.h"
#include "dataset/recordset.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessor {
class ResultTable;
}
namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// "物料分解": one produce order's material list (物料需求), built from the order's exploded
// BOM in a tree where the parts to take are ticked, edited by hand in a held batch and
// confirmed (审核). A BOM too large to show as a tree is decomposed into all its leaf
// parts, totalled by the database over the BOM graph.
class TfrmMaterielDecompose : public TfrmTreeBase {
    Q_OBJECT

public:
    TfrmMaterielDecompose(QWidget* owner, const QString& actionName, int moduleId);

    // One node of the tree: the path's part with its quantity per unit of the product.
    struct Node {
        int parentProduct = 0;
        int product = 0;
        QString caption;
        ExactQty total;        // product of the level quantities from the order's product down
        bool ticked = false;
        bool root = false;     // the order's product: no check box
    };

    // What the toolbar does; the steps after a dialog's choice are public for tests.
    void acOpenExecute();               // "打开": the find dialog over the produce orders
    bool openOrder(int produceId);      // as "打开" does after its choice
    void acAddLineExecute();            // "增加"
    void acDelLineExecute();            // "删除"
    void acBatchInsertExecute();        // "确定>>"
    bool acSaveExecute();               // "保存"; false when refused
    void acCancelExecute();             // "取消"
    void acSubmitExecute();             // "审核" / "弃审"

    int orderId() const { return orderId_; }
    int materialFlag() const { return mc_; }
    bool isDirty() const { return dirty_; }
    // Whether the order's BOM could not be shown as a tree (it is decomposed whole).
    bool treeRefused() const { return treeRefused_; }

    QTreeWidget* tree() const { return tree_; }
    const Node& node(const QTreeWidgetItem* item) const;
    bool showsCheckBox(const QTreeWidgetItem* item) const;
    data::RecordSet& materials() { return materials_; }
    data::RecordSet& orders() { return orders_; }
    ui::DataGrid* grid() const { return grid_; }
    QString headerText() const;  // the header's values joined by '|'
    bool confirmedMarkShown() const;

private:
    void makeActions();
    void buildTree(const ResultTable& paths);
    void refreshBoxes(QTreeWidgetItem* item, bool underTicked);
    void ticked(QTreeWidgetItem* item);
    void treeMoved();
    void showHeader();
    // The totals per unit of the product of the taken parts, in the order first met.
    std::vector<std::pair<int, ExactQty>> takenParts() const;
    std::vector<std::pair<int, ExactQty>> leafParts() const;  // from the database, on the graph
    void setMaterialFlag(char flag);
    void setDirty(bool dirty);
    void updateActions();

    LookupList products_{Lookup::Products};
    data::RecordSet orders_;     // vProduceOrder
    data::RecordSet materials_;  // tProduceMateriel of the open order, held until 保存
    std::vector<Node> nodes_;

    int orderId_ = 0;
    int productId_ = 0;
    ExactQty qty_;
    int mc_ = 0;
    bool dirty_ = false;
    bool treeRefused_ = false;
    bool syncing_ = false;

    QList<QLabel*> header_;
    QLabel* confirmed_;
    QTreeWidget* tree_;
    ui::DataGrid* grid_;
};

}  // namespace tessor::client
