#pragma once

#include "client/frameworks/recordcore.h"
#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QAction;
class QLineEdit;
class QToolBar;
class QVBoxLayout;

namespace tessor::ui {
class DataGrid;
class DataTree;
}  // namespace tessor::ui

namespace tessor::client {

class BomAssemblyPanel;
class BomHeader;

// "BOM管理": a product's whole multi-level BOM as a tree (one node per occurrence, so a
// component used by two sub-assemblies shows under both), and the direct components of
// the assembly focused in it, edited as one batch and saved in one transaction.
class TfrmBaseBOM : public TfrmBase {
    Q_OBJECT

public:
    TfrmBaseBOM(QWidget* owner, const QString& actionName, int moduleId);

    // What the toolbar does (the open and new steps that need no dialog are public for
    // the windows that open a BOM themselves, and for tests).
    void openBom(int productId);        // the BOM of a product, as "打开" does after its choice
    void acNewExecute();                // "新建"
    bool chooseNewParent(const QString& code);  // the entry panel's code + Enter
    bool chooseNewParentId(int productId);      // the entry panel's picker button
    void acModifyExecute();             // "编辑"
    void acAddLineExecute();            // "增加"
    void acDelLineExecute();            // "删除" (子件)
    bool acSaveExecute();               // "保存"; false when refused (the box says why)
    void acCancelExecute();             // "取消"
    void acDeleteExecute();             // "删除" (BOM)

    int topProduct() const { return top_; }
    int currentAssembly() const { return current_; }
    bool isPending() const { return pending_; }

    data::RecordSet& treeRows() { return treeRows_; }
    data::RecordSet& lines() { return lines_; }
    data::RecordSet& products() { return products_; }
    ui::DataTree* tree() const { return tree_; }
    ui::DataGrid* grid() const;
    QLineEdit* entryCode() const;
    QAction* action(const QString& name) const;  // "acOpen", "acNew", … by object name
    QString headerText() const;                  // the header's values, for tests and checks

protected:
    // "打开": the find dialog over the top products; a subclass opens otherwise.
    virtual void acOpenExecute();
    // A double click on the grid's product column: the product picker.
    virtual void pickComponent();
    QVBoxLayout* headerArea() const { return headerArea_; }
    void readTree(int productId);
    void showAssembly(int assemblyId);
    void showHeader(int productId);
    void showEntryPanel(bool entry);
    void setPending(bool pending);
    void setTopProduct(int productId) { top_ = productId; }
    void updateActions();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    data::RecordSet topList_;   // products with a BOM
    LookupList products_{Lookup::Products};  // every product: the component list
    data::RecordSet treeRows_;  // pBOMViewList
    data::RecordSet parent_;    // the current assembly
    data::RecordSet lines_;     // its direct components

private:
    QToolBar* makeToolBar();
    void treeMoved();
    void checkComponent(const QVariant& part);
    void reparentPending(int productId);
    void showEntryProduct(int productId);

    RecordCore* core_ = nullptr;
    int top_ = 0;
    int current_ = 0;
    int lastPart_ = 0;
    bool pending_ = false;
    bool canInsert_ = false, canEdit_ = false, canDelete_ = false;

    QVBoxLayout* headerArea_;
    BomHeader* header_;
    ui::DataTree* tree_;
    BomAssemblyPanel* assembly_;
};

}  // namespace tessor::client
