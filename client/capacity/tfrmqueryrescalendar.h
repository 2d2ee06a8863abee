#pragma once

#include <QDate>
#include <QList>
#include <QVariant>

#include "client/frameworks/tfrmquerybase.h"
#include "dataset/recordset.h"

class QCheckBox;
class QChart;
class QChartView;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// "资源分配情况": the work centers with their resources; for the resource chosen its
// record and, for every calendar day of the period, the calendar's hours beside the hours
// planned and done, as a line chart ("图示") and as a list ("列表").
class TfrmQueryResCalendar : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmQueryResCalendar(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QTool;  // "Select * from tTool"
    data::RecordSet QDays;  // the day query of the current resource

    QTreeWidget* tree;
    ui::DateEdit* dtpBegin;  // "日期："
    ui::DateEdit* dtpEnd;    // "至"
    QPushButton* btnExit;    // "退出[&E]"
    QTabWidget* pages;       // "图示", "列表"
    QChartView* chartView;
    ui::DataGrid* grid;
    // The series 日历最大工时, 日历标准工时, 计划工时, 实际工时 and their boxes in "视图".
    QLineSeries* seMaxTime;
    QLineSeries* seWorkTime;
    QLineSeries* sePlanTime;
    QLineSeries* seDoneTime;
    QCheckBox* cbWorkTime;  // "标准工时"
    QCheckBox* cbMaxTime;   // "最大工时"
    QCheckBox* cbPlanTime;  // "计划工时"
    QCheckBox* cbDoneTime;  // "实际工时"
    // The resource's record, read-only: 资源名称, 最大能力, 最小能力, 标准能力, 最大工时,
    // 最小工时, 标准工时, 能力单位, 资源数量.
    QList<QLineEdit*> edTool;

    QVariant toolId() const { return tool_; }
    // The resource of the current node (a work center's first resource) and its days.
    void nodeChosen();
    // The day query of the current resource for the period, then the chart. True when read.
    bool reload();
    // The labels of the day axis, in order (for looking at).
    QStringList axisLabels() const;

private:
    void showTool();
    void rebuildChart();

    QVariant tool_;
    QDate axisStart_;  // the day axis: its first day, days per tick, ticks
    int axisStep_ = 1;
    int axisTicks_ = 0;
};

}  // namespace tessor::client
