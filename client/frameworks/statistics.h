#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tessor::client {

// A run of a statistics window that has nothing to show ("这段时间无进出记录").
struct StatisticsFailure {
    QString text;
};

// Runs `build` under the wait cursor. A StatisticsFailure or a database error is shown
// after "统计失败！\r\n" and gives false; what `build` made before it stays.
bool runStatistics(QWidget* window, const std::function<void()>& build);

}  // namespace tessor::client
