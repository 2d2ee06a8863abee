#pragma once

#include <QStringList>

#include "client/frameworks/recordcore.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QLabel;
class QLineEdit;

namespace tessor::ui {
class DataGrid;
class SumFooter;
}  // namespace tessor::ui

namespace tessor::client {

// "生产成本核算": for one produce order in production, the materials issued to it and
// the products received from it, the stock of its product, and the unit cost: the
// material cost issued to it over the quantity received. Nothing is written.
class TfrmFCCosting : public TfrmBase {
    Q_OBJECT
public:
    TfrmFCCosting(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QOrders;     // the orders offered by 打开 (plans in production)
    data::RecordSet QTake;       // materiel issues of the order
    data::RecordSet QTakeSub;    // lines of the current issue
    data::RecordSet QIncome;     // product receipts of the order
    data::RecordSet QIncomeSub;  // lines of the current receipt
    data::RecordSet QStore;      // stock of the order's product per storage

    // 生产单号, 销售单号, 完工日期, 计划名称, 生产计划日期, 产品代码, 产品名称, 生产数量
    QList<QLineEdit*> header;
    QLabel* lbFigures;
    QLineEdit* edQty;
    QLineEdit* edPrice;
    QLineEdit* edTotal;
    ui::DataGrid* takeGrid;
    ui::DataGrid* takeSubGrid;
    ui::DataGrid* incomeGrid;
    ui::DataGrid* incomeSubGrid;
    ui::SumFooter* incomeFooter;
    ui::DataGrid* storeGrid;

    QAction* action(const QString& name) const { return core_->action(name); }
    int orderId() const { return orderId_; }

    // 打开: the search dialog over the orders in production; a pick shows that order.
    void acOpenExecute();
    // Shows the order with this fID as a pick of 打开 does (false when it is not offered).
    bool showOrder(int orderId);
    // 计算: the question, then quantity, unit cost and total material cost in the boxes.
    void acCalcExecute();

    // The three boxes as shown.
    QStringList figures() const;

private:
    void loadOrder();
    void showFigures(const QString& caption, const QString& color, const QString& qty, const QString& price,
                     const QString& total);
    void updateActions();

    RecordCore* core_;
    int orderId_ = 0;
    int productId_ = 0;
    QString mpsState_;
};

}  // namespace tessor::client
