/*
 * Helpers for statistics windows. runStatistics runs a build step under the wait cursor and turns
 * a StatisticsFailure or DbError into an error box. statisticsButtons creates the four-button
 * column, wiring export and exit itself and leaving query and print to the window.
 */
#include "client/frameworks/statistics.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/frameworks/gridexport.h"
#include "widgets/datagrid.h"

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
    // failure stays null unless something was caught.
    if (failure.isNull()) return true;
    msg::error(window, QStringLiteral("统计失败！\r\n") + failure);
    return false;
}

StatisticsButtons statisticsButtons(QWidget* window, const std::function<ui::DataGrid*()>& grid) {
    StatisticsButtons b{};
    b.column = new QVBoxLayout;
    // Query and print get no handlers here; the window connects them.
    for (auto [button, text, name] : {std::tuple{&b.query, "统计[&Q]", "btQuery"}, {&b.print, "打印[&P]", "btPrint"},
                                      {&b.exportCsv, "导出[&X]", "btExport"}, {&b.exit, "退出[&E]", "btExit"}}) {
        *button = new QPushButton(QString::fromUtf8(text), window);
        (*button)->setObjectName(QString::fromLatin1(name));
        (*button)->setAutoDefault(false);
        b.column->addWidget(*button);
    }
    b.column->addStretch(1);
    // grid is called at click time, so the window may create its grid after the buttons.
    QObject::connect(b.exportCsv, &QPushButton::clicked, window,
                     [window, grid] { exportGrid(grid(), window, window->windowTitle()); });
    QObject::connect(b.exit, &QPushButton::clicked, window, &QWidget::close);
    return b;
}

}  // namespace tessor::client
