#pragma once

#include <QVariant>

#include "client/frameworks/tfrmdailogbase.h"
#include "dataset/recordset.h"

class QPushButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class TfrmCostConvert;

// 选择生产领料单: the lines of every materiel issue and return bill of one process (a
// return's quantity negated), ticked and taken over into a conversion bill's materiel.
// Kept by its conversion window, it remembers the process it was filled for, ticks included.
class TfrmSelTakeMateriel : public TfrmDailogBase {
    Q_OBJECT
public:
    enum { Failed = 2 };  // exec()'s result when taking a line over failed

    explicit TfrmSelTakeMateriel(TfrmCostConvert* owner);

    data::RecordSet QSource;  // the issue and return lines as read
    data::RecordSet QRows;    // them with a tick, in memory
    ui::DataGrid* grid = nullptr;
    QPushButton *btnOK, *btnCancel, *btnClear, *btnAll;

    // Fills the list for `process` unless it holds that process already; the first row current.
    void showFor(const QVariant& process);
    void tickAll(bool ticked);
    // Adds the ticked rows to the conversion's materiel; closes with OK, or Failed when a
    // line is refused (the lines added before it stay).
    void takeOver();

private:
    TfrmCostConvert* bill_;
    QVariant process_;
    bool filled_ = false;
};

}  // namespace tessor::client
