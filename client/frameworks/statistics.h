#pragma once

#include <QString>
#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// A run of a statistics window that has nothing to show ("这段时间无进出记录").
struct StatisticsFailure {
    QString text;
};

// Runs `build` under the wait cursor. A StatisticsFailure or a database error is shown
// after "统计失败！\r\n" and gives false; what `build` made before it stays.
bool runStatistics(QWidget* window, const std::function<void()>& build);

// The button column of a statistics window: "统计[&Q]", "打印[&P]", "导出[&X]" (what `grid`
// shows, to a CSV file) and "退出[&E]" (closes the window).
struct StatisticsButtons {
    QPushButton* query;
    QPushButton* print;
    QPushButton* exportCsv;
    QPushButton* exit;
    QVBoxLayout* column;
};
StatisticsButtons statisticsButtons(QWidget* window, const std::function<ui::DataGrid*()>& grid);

}  // namespace tessor::client
