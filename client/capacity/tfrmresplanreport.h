#pragma once

#include <QDate>

#include "client/capacity/resreport.h"
#include "client/frameworks/tfrmquerybase.h"
#include "dataset/recordset.h"

class QPushButton;

namespace tessor::report {
class PreviewWidget;
}

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// The twins "资源计划报表" and "资源生产报表": the work centers at the left, the period
// above, and the report of the current work center's resources per day, planned or done.
// Every move in the list and 统计 read the work center's days again.
class TfrmResReportBase : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmResReportBase(QWidget* owner, const QString& actionName, int moduleId, ResReportKind kind);

    data::RecordSet QWorkCenter;
    ui::DataGrid* grid;      // 工作中心名称
    ui::DateEdit* dtpBegin;  // "日期："
    ui::DateEdit* dtpEnd;    // "至"
    QPushButton* btnStat;    // "统计[&Q]"
    QPushButton* btnExit;    // "退出[&E]"
    report::PreviewWidget* preview;

    ResReportKind kind() const { return kind_; }
    // The period check, then the current work center's days and the report. True when read.
    bool refresh();
    const ResultTable& days() const { return days_; }

private:
    ResReportKind kind_;
    ResultTable days_;
};

class TfrmResPlanReport : public TfrmResReportBase {
    Q_OBJECT
public:
    TfrmResPlanReport(QWidget* owner, const QString& actionName = {}, int moduleId = 0)
        : TfrmResReportBase(owner, actionName, moduleId, ResReportKind::Planned) {}
};

class TfrmResWorkReport : public TfrmResReportBase {
    Q_OBJECT
public:
    TfrmResWorkReport(QWidget* owner, const QString& actionName = {}, int moduleId = 0)
        : TfrmResReportBase(owner, actionName, moduleId, ResReportKind::Done) {}
};

}  // namespace tessor::client
