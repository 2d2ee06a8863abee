#include "client/frameworks/statistics.h"

#include "database/connection.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

bool runStatistics(QWidget* window, const std::function<void()>& build) {
    QString failure;
    {
        ui::WaitCursor wait;
        try {
            build();
        } catch (const StatisticsFailure& f) {
            failure = f.text;
        } catch (const DbError& e) {
            failure = e.message();
        }
    }
    if (failure.isNull()) return true;
    msg::error(window, QStringLiteral("统计失败！\r\n") + failure);
    return false;
}

}  // namespace tessor::client
