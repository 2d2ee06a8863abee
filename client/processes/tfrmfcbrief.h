#pragma once

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "client/lookups/lookups.h"
#include "dataset/recordset.h"

class QComboBox;
class QLabel;

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// The production outline (生产大纲): the produce orders of a period summed per product,
// and the orders of the chosen product, in one production state. The window of all
// tasks lets the user choose the state; each of the other three shows one.
class TfrmFCBrief : public TfrmQueryBase {
    Q_OBJECT
public:
    // What the rows are: the choices of "生产类型", in their order.
    enum Kind { AllTasks, Unconfirmed, NotStarted, InProduction, Finished };
    // The window with the chooser (fixed = false: "生产大纲查询"), or one fixed to
    // NotStarted, InProduction or Finished ("生产大纲(未生产)", …).
    TfrmFCBrief(QWidget* owner, const QString& actionName, int moduleId, bool fixed = false, Kind kind = AllTasks);

    // The SQL condition of a state (empty for all tasks); voided orders are never tasks.
    static QString stateCondition(Kind kind);

    data::RecordSet QSum;     // fProductID, sumQty
    data::RecordSet QOrders;  // the orders of QSum's product
    LookupList products{Lookup::Products};
    QLabel* title;
    ui::DateEdit* edBegin;
    ui::DateEdit* edEnd;
    QComboBox* cbType;  // hidden in the fixed windows
    ui::DataGrid* sumGrid;
    ui::DataGrid* orderGrid;

    QAction* action(const QString& name) const { return core_->action(name); }
    // Reads both lists again for the dates and state shown (nothing in the window of all
    // tasks before a state was chosen).
    void reload();

private:
    RecordCore* core_;
    bool fixed_;
};

}  // namespace tessor::client
