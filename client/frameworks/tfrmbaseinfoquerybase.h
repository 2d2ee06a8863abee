#pragma once

#include <QList>

#include "client/frameworks/listreport.h"
#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "dataset/recordset.h"
#include "report/document.h"
#include "widgets/recordsetmodel.h"

class QAction;
class QToolBar;
class QVBoxLayout;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// A read-only list of one query (QQuery) with navigation, find and a printed report
// ("基础资料查询窗体的基类").
//
// A concrete window, in its constructor: gives QQuery its SQL (QuerySQL holds a base
// SELECT that a search appends its conditions to), lays out its grid (addGrid) and
// whatever chooses the rows, declares its report (buildReport, or the printed list
// of setReportColumns), overrides acFindExecute when it searches, and calls
// FormCreate() last.
class TfrmBaseInfoQueryBase : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmBaseInfoQueryBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QQuery;
    QString QuerySQL;
    bool CanPrint = false;

    QToolBar* ToolBar;
    QAction* acPrint;  // "打印"
    QAction* acExport;  // "导出": the grid to a CSV file
    QAction* acFirst;  // "首条"
    QAction* acPrior;  // "上条"
    QAction* acNext;   // "下条"
    QAction* acLast;   // "末条"
    QAction* acFind;   // "查找"
    QAction* acExit;   // "关闭"

    // The framework's own step of the find does nothing; a window runs its search here.
    virtual void acFindExecute() {}
    // Renders the report and shows the preview; QQuery's cursor does not move.
    virtual void acPrintExecute();
    // The report as printed (reads QQuery without moving it).
    report::Document renderReport();

    // The printed list of the default report: its title line, an optional line under
    // it, and its columns.
    void setReportTitle(const QString& title) { reportTitle_ = title; }
    void setReportSubtitle(const QString& subtitle) { reportSubtitle_ = subtitle; }
    void setReportColumns(const QList<ListColumn>& columns) { reportColumns_ = columns; }

protected:
    // Opens QQuery when it is not open and runs the enabling rule (call last in the
    // concrete constructor; the first show calls it otherwise).
    void FormCreate();
    // The report's layout over `rows` (QQuery's rows, read without moving its cursor).
    // The default prints the list of setReportColumns under the report title.
    virtual void buildReport(report::Report& r, const report::DataSource& rows);
    // Just before printing: labels that name the chosen department, type, storage.
    virtual void beforePrint() {}
    // The enabling of the navigation and print actions.
    virtual void updateActions();

    // The grid 导出 writes: the first showing QQuery.
    virtual ui::DataGrid* exportedGrid();

    // Below the toolbar.
    QVBoxLayout* body() const { return body_; }
    // A read-only grid of QQuery added to `layout` (the body when null).
    ui::DataGrid* addGrid(const QList<ui::Column>& columns, QLayout* layout = nullptr);

    void showEvent(QShowEvent* event) override;

private:
    RecordCore* core_;

    QVBoxLayout* body_;
    QString reportTitle_, reportSubtitle_;
    QList<ListColumn> reportColumns_;
    bool created_ = false;
};

}  // namespace tessor::client
