#pragma once

#include <QDate>

#include <utility>

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "dataset/recordset.h"
#include "report/document.h"
#include "widgets/recordsetmodel.h"

class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;

namespace tessor::report {
class DataSource;
class Report;
}  // namespace tessor::report

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

// A period report ("XX明细表"): a title label, "日期：" from … "至" … to (the 30 days up
// to today at creation), the toolbar 打开 / 首条 上条 下条 末条 / 打印 / 关闭 and a grid
// over QinfoBase. Each report window gives 打开 its query (accOpenExecute, reading
// dateFrom()/dateTo()), the grid its columns and the report its layout.
class TfrmDetailBase : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmDetailBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QinfoBase;
    bool CanPrint = false;

    QLabel* lbTitle;  // "XX明细表" until the report names itself
    ui::DateEdit* dtpFrom;
    ui::DateEdit* dtpTo;
    ui::DataGrid* grid;
    QToolBar* ToolBar;
    QAction* accOpen;  // "打开"
    QAction* acFirst;  // "首条" (hint "首张")
    QAction* acPrior;  // "上条" (hint "上张")
    QAction* acNext;   // "下条" (hint "下张")
    QAction* acLast;   // "末条" (hint "末张")
    QAction* acPrint;  // "打印"
    QAction* acExport;  // "导出": the grid to a CSV file
    QAction* acExit;   // "关闭"

    QDate dateFrom() const;
    QDate dateTo() const;

    // Runs the report's query for the chosen days (the window's own step).
    virtual void accOpenExecute() {}
    // Renders the report and shows the preview; QinfoBase's cursor does not move.
    virtual void acPrintExecute();
    report::Document renderReport();

protected:
    // The report's layout over QinfoBase's rows; the default prints the grid's columns
    // under the title label's text and the period.
    virtual void buildReport(report::Report& r, const report::DataSource& rows);
    virtual void updateActions();
    // Either date was changed (Enter, leaving its edit, a day picked): the report's own
    // step, typically running its query again.
    virtual void datesChanged() {}

    // Between the date line and the grid, for a report's own choices.
    QVBoxLayout* body() const { return body_; }

private:
    RecordCore* core_;
    QVBoxLayout* body_;
    std::pair<QDate, QDate> seenDates_;  // leaving an edit unchanged runs nothing
};

}  // namespace tessor::client
