/*
 * Implements the shared base of the planned and done resource report windows. The report kind
 * given at construction chooses the title and the rendering. Each move in the work-center list and
 * each 统计 calls refresh, which reads the current work center's days for the period again and
 * renders them into the preview; only the last table read is kept in days_.
 */
#include "client/capacity/tfrmresplanreport.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

TfrmResReportBase::TfrmResReportBase(QWidget* owner, const QString& actionName, int moduleId, ResReportKind kind)
    : TfrmQueryBase(owner, actionName, moduleId), QWorkCenter(&TdmClient::instance()->account()), kind_(kind) {
    // Planned gives 资源计划报表; every other kind gives 资源生产报表.
    setWindowTitle(kind == ResReportKind::Planned ? QStringLiteral("资源计划报表") : QStringLiteral("资源生产报表"));
    QWorkCenter.setSql(QStringLiteral("select fID,fName from tWorkCenter order by fID"));
    grid = new ui::DataGrid(&QWorkCenter, this);
    grid->setColumns({{QStringLiteral("fName"), QStringLiteral("工作中心名称"), 160}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    dtpBegin = new ui::DateEdit(this);
    dtpEnd = new ui::DateEdit(this);
    const QDate today = QDate::currentDate();
    dtpBegin->setDate(today);
    dtpEnd->setDate(today.addDays(7));
    btnStat = new QPushButton(QStringLiteral("统计[&Q]"), this);
    btnExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addWidget(btnStat);
    top->addStretch(1);
    top->addWidget(btnExit);

    preview = new report::PreviewWidget(this);
    preview->closeAction()->setVisible(false);  // the window has its own 退出
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(grid);
    split->addWidget(preview);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 900});

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addLayout(top);
    main->addWidget(split, 1);
    resize(1100, 700);

    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnStat, &QPushButton::clicked, this, [this] { refresh(); });
    // opening lands on the first work center, whose report then shows
    connect(&QWorkCenter, &data::RecordSet::currentChanged, this, [this] { refresh(); });
    // Opening lands on the first work center, and the currentChanged connection above then shows
    // its report.
    ui::guarded(this, [this] { QWorkCenter.open(); });
}

// Returns false when the period is refused, when the list is closed or empty, or when the read
// fails. In each of those cases days_ and the preview keep what they showed before.
bool TfrmResReportBase::refresh() {
    if (!periodAccepted(this, dtpBegin->date(), dtpEnd->date())) return false;
    if (!QWorkCenter.isActive() || QWorkCenter.isEmpty()) return false;
    const QDate begin = dtpBegin->date(), end = dtpEnd->date();
    ui::WaitCursor wait;
    ResultTable rows;
    if (!ui::guarded(this, [&] {
            rows = readWorkCenterDays(TdmClient::instance()->account(), QWorkCenter.value(QStringLiteral("fID")).toInt(),
                                      begin, end);
        }))
        return false;
    // days_ changes only after a successful read, so days() and the preview always describe the
    // same table.
    days_ = rows;
    preview->setDocument(renderResReport(days_, kind_, QWorkCenter.text(QStringLiteral("fName")), begin, end));
    return true;
}

}  // namespace tessor::client
