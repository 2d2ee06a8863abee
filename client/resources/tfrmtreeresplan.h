#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "client/frameworks/produceorderhead.h"
#include "client/frameworks/tfrmtreebase.h"
#include "dataset/recordset.h"
#include "widgets/recordsetmodel.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace tessor::ui {
class DataGrid;
class DataTree;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// "资源排程": the processes of a confirmed MPS scheduled day by day onto the resources of
// their work centers. A quantity entered for a day becomes whole hours by the chosen
// capacity and is refused beyond the day's calendar maximum or the resource's maximum
// hours; saving adds the hours and quantities to the allocations of that day, process
// and resource.
class TfrmTreeResPlan : public TfrmTreeBase {
    Q_OBJECT

public:
    TfrmTreeResPlan(QWidget* owner, const QString& actionName, int moduleId);

    // The commands; the steps after a dialog's choice are public for tests.
    void acOpenExecute();        // "打开": the lookup over the confirmed MPSs
    static QList<ui::Column> mpsColumns();
    bool openMps(int mpsId);     // as "打开" does after its choice
    bool acSaveExecute();
    void acCancelExecute();
    void deleteAllocation();     // "删除[&X]"
    // Selects the tree row with this key ("S…", "P…", "T…"); false when there is none.
    bool selectNode(const QString& key);
    void setPeriod(const QDate& begin, const QDate& end);

    int mpsId() const { return mpsId_; }
    int processId() const { return processId_; }
    int workCenterId() const { return wcId_; }
    int toolId() const { return toolId_; }
    bool isChanged() const { return changed_; }
    bool startedMarkShown() const;
    QString headerText() const;  // the header's values joined by '|'
    QString taskText() const;    // the task's values joined by '|'
    bool pageEnabled(int page) const;

    data::RecordSet& mpsList() { return mpsList_; }
    data::RecordSet& treeRows() { return treeRows_; }
    data::RecordSet& days() { return days_; }
    data::RecordSet& capacities() { return caps_; }
    data::RecordSet& allocations() { return allocs_; }
    data::RecordSet& centerCapacities() { return wcCaps_; }
    data::RecordSet& calendar() { return calendar_; }
    ui::DataGrid* dayGrid() const { return dayGrid_; }
    ui::DataTree* tree() const { return tree_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    void makeActions();
    QWidget* makeAllocationPage();
    QWidget* makeCapacityPage();
    QWidget* makeCalendarPage();
    void treeMoved();
    void loadProcess();
    void loadWorkCenter();
    void loadTool();
    void buildDays();
    void checkEntry(data::RecordSet& rs, const QVariant& qty);
    void entered(data::RecordSet& rs);
    void setChanged(bool on);
    void updateActions();
    void discardEntries();

    bool canInsert_ = false, canEdit_ = false, canDelete_ = false, canConfirm_ = false;

    data::RecordSet mpsList_;   // the confirmed MPSs 打开 offers
    data::RecordSet header_;    // the open one's produce order
    data::RecordSet centers_;   // tWorkCenter, for the tree's names
    data::RecordSet tools_;     // tTool, for the allocations' names
    data::RecordSet treeRows_;  // pGetdxtvMpsWC
    data::RecordSet task_;      // the current process's task
    data::RecordSet allocs_;    // its allocations
    data::RecordSet caps_;      // the current resource's capacities
    data::RecordSet wcCaps_;    // the current work center's resources and capacities
    data::RecordSet calendar_;  // the factory calendar
    data::RecordSet source_;    // the day grid as read
    data::RecordSet days_;      // the day grid with the entries

    int mpsId_ = 0;
    int processId_ = 0;
    int wcId_ = 0;
    int toolId_ = 0;
    int units_ = 1;
    int level_ = -1;
    bool changed_ = false;
    bool started_ = false;
    bool moving_ = false;

    ProduceOrderHead* head_;
    QList<QLabel*> taskValues_;
    QLabel* started_label_ = nullptr;
    ui::DataTree* tree_ = nullptr;
    QPushButton* expand_ = nullptr;
    QPushButton* collapse_ = nullptr;
    QPushButton* delete_ = nullptr;
    ui::DateEdit* begin_ = nullptr;
    ui::DateEdit* end_ = nullptr;
    ui::DataGrid* dayGrid_ = nullptr;
    QTabWidget* pages_ = nullptr;
};

}  // namespace tessor::client
