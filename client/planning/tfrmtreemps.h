#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "client/frameworks/produceorderhead.h"
#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmtreebase.h"
#include "client/planning/levelpanel.h"
#include "dataset/recordset.h"
#include "widgets/recordsetmodel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessor::ui {
class FieldLinks;
}

namespace tessor::client {

// "主生产计划": the plan of one produce order, a tree of sections, processes and cells
// ("MPS -> 工段 -> 工序 -> 流水"), each level edited in its own panel and written in one
// batch, the plan confirmed (审核) and copied to and from templates.
class TfrmTreeMPS : public TfrmTreeBase {
    Q_OBJECT

public:
    TfrmTreeMPS(QWidget* owner, const QString& actionName, int moduleId);

    // The commands; the steps after a dialog's choice are public for tests.
    void acOpenExecute();                // "打开": the find dialog over the orders to plan
    static QList<ui::Column> orderColumns();
    bool openOrder(int orderId);         // as "打开" does after its choice
    void acImportExecute();              // "引入": the find dialog over the templates
    bool importTemplate(int templateId);
    void acOutputExecute();              // "导出"
    void acNewExecute();
    void acEditExecute();
    void acDelExecute();
    bool acSaveExecute();
    void acCancelExecute();
    void acConfirmExecute();             // "审核" / "弃审"
    void clearWorkCenter();              // "清除"
    void capacityAnalysis();             // "能力分析[&C]"

    int orderId() const { return orderId_; }
    data::RecordSet& orders() { return orders_; }  // what 打开 offers, read by it
    data::RecordSet& mps() { return mps_; }
    data::RecordSet& parts() { return parts_; }
    LevelPanel* level(int depth) const { return levels_[depth - 1]; }  // 1 sections, 2 processes, 3 cells
    QTreeWidget* tree() const { return tree_; }
    int currentPage() const;             // 0 the MPS, 1 to 3 the levels
    QString headerText() const;          // the header's values joined by '|'
    bool confirmedMarkShown() const;
    int capacityWorkCenter() const { return wcId_; }

private:
    void makeActions();
    QWidget* makeMpsPanel();
    void makeLevels();
    void buildTree(bool selectFirst);
    void treeMoved();
    void showPage(int page);
    void reloadPlan();
    void widenSection();
    bool anyEditing() const;
    void updateActions();

    bool canInsert_ = false, canEdit_ = false, canDelete_ = false, canConfirm_ = false;

    data::RecordSet orders_;     // the orders that can be planned
    data::RecordSet header_;     // the open order
    data::RecordSet mps_;        // its plan
    data::RecordSet parts_;      // what its processes may make
    data::RecordSet centers_;    // tWorkCenter
    data::RecordSet templates_;  // tDefMPS
    LevelPanel* levels_[3] = {};
    ui::FieldLinks* mpsLinks_ = nullptr;

    int orderId_ = 0;
    double orderQty_ = 0;
    int wcId_ = 0;
    QDate wcBegin_, wcEnd_;
    bool building_ = false;

    ProduceOrderHead* head_;
    QLabel* confirmed_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLineEdit* mpsName_ = nullptr;
};

}  // namespace tessor::client
