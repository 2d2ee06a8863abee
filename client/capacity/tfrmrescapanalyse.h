#pragma once

#include <QDate>
#include <QVariant>

#include <optional>
#include <tuple>

#include "client/frameworks/tfrmquerybase.h"
#include "database/proccall.h"
#include "dataset/recordset.h"

class QPushButton;
class QTabWidget;

namespace tessor::report {
class PreviewWidget;
}

namespace tessor::ui {
class DataGrid;
class DateEdit;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

// "工作中心生产能力分析": for a work center and a period, its output per capability
// condition and, for the condition chosen, per resource (page "产能分析"), and the
// planned hours and quantities of its resources per day as a report (page
// "资源计划报表"). Nothing is read again while the work center, the period and the
// condition stay as they are.
class TfrmResCapAnalyse : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmResCapAnalyse(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QWorkCenter;  // the combo's work centers
    data::RecordSet QTool;        // names and numbers of the resources
    data::RecordSet QWCCap;       // pGetWCCap: per condition
    data::RecordSet QToolCap;     // pGetToolCap: per resource of the current condition

    ui::LookupCombo* cbWorkCenter;  // "工作中心："
    ui::DateEdit* dtpBegin;         // "日期："
    ui::DateEdit* dtpEnd;           // "至"
    QPushButton* btnRefresh;        // "刷新[&Q]"
    QPushButton* btnExit;           // "退出[&E]"
    QTabWidget* pages;              // "产能分析", "资源计划报表"
    ui::DataGrid* wcGrid;
    ui::DataGrid* toolGrid;
    report::PreviewWidget* preview;

    QVariant workCenter() const;
    void setWorkCenter(const QVariant& id);  // shows it without refreshing
    // What 刷新, a chosen work center and a closed date picker do: the period check, then
    // the capacities and the report, each read only when the work center or a date
    // changed since it was read. True when something was read.
    bool refresh();
    // How the MPS window opens it: its process's work center and dates, analysed at once.
    Q_INVOKABLE void analyse(int wcId, const QDate& begin, const QDate& end);

private:
    using Params = std::tuple<QVariant, QDate, QDate>;
    Params params() const;
    bool reloadToolCap();

    std::optional<Params> capParams_, reportParams_;
    std::optional<std::tuple<QVariant, QString, QDate, QDate>> toolParams_;
};

}  // namespace tessor::client
