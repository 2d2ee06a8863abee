#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

#include "client/frameworks/recordcore.h"
#include "client/frameworks/tfrmquerybase.h"
#include "database/proccall.h"
#include "dataset/recordset.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace tessor::report {
class Document;
class PreviewWidget;
class Report;
}  // namespace tessor::report

namespace tessor::ui {
class DataGrid;
class DateEdit;
}  // namespace tessor::ui

namespace tessor::client {

class TfrmLookupBase;

// What the progress windows share: the report preview embedded in the window, showing
// the cross table of the progress rows (one column per process), regenerated whenever
// the window reads other rows.
class TfrmProgressBase : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmProgressBase(QWidget* owner, const QString& actionName, int moduleId);

    report::PreviewWidget* preview;
    // The rows on show (the last successful call) and the day they are for.
    const ResultTable& rows() const { return rows_; }
    QDate shownDate() const { return shown_.value_or(QDate()); }
    const report::Document& document() const;

protected:
    // Runs `call` for `day` with the hourglass and, when it succeeded, shows its rows; a
    // failure leaves the rows and the report on show. True when it succeeded.
    bool run(ProcCall& call, const QDate& day);
    // The report's title lines above the cross table, after the date, and its layout.
    virtual void buildReport(report::Report& r) = 0;
    void regenerate();
    // "日期：" and a date box (today) at the end of the preview's bar.
    ui::DateEdit* addDate();

    std::optional<QDate> shown_;

private:
    ResultTable rows_;
};

// The progress of every unfinished sell order: the cumulative window, always today
// ("未完成订单生产进度查询（累计）", value 累计), and the one-day window with its date
// ("未完成订单生产进度查询（当日）", value 当日), where choosing the day on show again
// reads nothing.
class TfrmQueryProgressAllSO : public TfrmProgressBase {
    Q_OBJECT

public:
    enum class Kind { Cumulative, OneDay };
    TfrmQueryProgressAllSO(QWidget* owner, const QString& actionName = {}, int moduleId = 0,
                           Kind kind = Kind::Cumulative);

    Kind kind() const { return kind_; }
    ui::DateEdit* dtpDate = nullptr;  // the one-day window only
    QPushButton* btnExit;             // "退出[&E]"

    // pGetProgressAll for `day` unless the rows on show are of that day. True when it ran.
    bool refresh(const QDate& day);

protected:
    void buildReport(report::Report& r) override;

private:
    Kind kind_;
};

// The progress of one open sell order ("生产进度查询"): the list of confirmed, open sell
// orders moved through and found with the sell-order search, and for the current one and
// the chosen date the report "销售订单生产进度报表" with 当日 and 累计 per process.
class TfrmQueryProgress : public TfrmProgressBase {
    Q_OBJECT

public:
    TfrmQueryProgress(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QSellOrder;
    QString QuerySQL;  // the open orders; a search appends its conditions

    ui::DataGrid* grid;
    ui::DateEdit* dtpDate;  // "日期：" in the preview's bar
    QToolBar* ToolBar;
    QAction* acFirst;  // "首条"
    QAction* acPrior;  // "上条"
    QAction* acNext;   // "下条"
    QAction* acLast;   // "末条"
    QAction* acFind;   // "查找"
    QAction* acExit;   // "关闭"

    // pGetSellOrderProgress for the current order and the chosen date unless those are
    // on show. True when it ran.
    bool refresh();
    // The sell-order search dialog; on OK the list is read again with its conditions.
    bool acFindExecute();
    TfrmLookupBase* searchDialog() const { return searchDialog_; }  // made by the first 查找

protected:
    void buildReport(report::Report& r) override;

private:
    void reopen(const QString& conditions);

    RecordCore* core_;
    TfrmLookupBase* searchDialog_ = nullptr;
    std::optional<QVariant> shownOrder_;
};

// The materiel issued for one produce order of a sell order ("生产进度领料查询"): 打开
// chooses a confirmed sell order, the moves go through its produce orders, and for the
// current one the confirmed issues (returns taken off) to the processes of its plan in
// the chosen days, summed per materiel ("汇总数据") or line by line ("明细数据").
class TfrmProgressTakeMateriel : public TfrmQueryBase {
    Q_OBJECT

public:
    TfrmProgressTakeMateriel(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QSellOrder;  // the confirmed orders 打开 chooses from
    data::RecordSet QProduce;    // the chosen order's produce orders with their plans
    data::RecordSet QLines;      // the issue lines of the current produce order
    data::RecordSet QSummary;    // them summed per materiel
    bool CanPrint = false;

    QToolBar* ToolBar;
    QAction* accOpen;  // "打开"
    QAction* acFirst;  // "首张"
    QAction* acPrior;  // "上张"
    QAction* acNext;   // "下张"
    QAction* acLast;   // "末张"
    QAction* acPrint;  // "打印"
    QAction* acExit;   // "关闭"
    ui::DateEdit* dtpBegin;  // "开始日期："
    ui::DateEdit* dtpEnd;    // "结束日期："
    QRadioButton* rbSum;     // "汇总数据"
    QRadioButton* rbDetail;  // "明细数据"
    ui::DataGrid* produceGrid;
    ui::DataGrid* summaryGrid;
    ui::DataGrid* lineGrid;
    // The chosen order's header, read-only: 销售单号, 合同号, 公司编码, 公司名称, 制单日期, 交货日期.
    QList<QLineEdit*> edOrder;

    // 打开: the sell-order list; true when an order was chosen.
    bool accOpenExecute();
    // Chooses the order of QSellOrder's current row (what OK in the list does).
    void chooseOrder();
    // The printed report of the grid on show.
    report::Document renderReport();

private:
    void reloadIssues();
    void updateActions();

    RecordCore* core_;
    QVariant order_;  // the chosen sell order; null before 打开
};

}  // namespace tessor::client
