#include "client/frameworks/tfrmdetailbase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/listreport.h"
#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

TfrmDetailBase::TfrmDetailBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId), QinfoBase(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("XX明细表"));
    CanPrint = rights().print;

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    accOpen = makeAction(QStringLiteral("打开"), QStringLiteral("打开"), {}, QStyle::SP_DialogOpenButton);
    acFirst = makeAction(QStringLiteral("首条"), QStringLiteral("首张"), QKeySequence(Qt::Key_F2),
                         QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(QStringLiteral("上条"), QStringLiteral("上张"), QKeySequence(Qt::Key_F3),
                         QStyle::SP_MediaSeekBackward);
    acNext = makeAction(QStringLiteral("下条"), QStringLiteral("下张"), QKeySequence(Qt::Key_F4),
                        QStyle::SP_MediaSeekForward);
    acLast = makeAction(QStringLiteral("末条"), QStringLiteral("末张"), QKeySequence(Qt::Key_F5),
                        QStyle::SP_MediaSkipForward);
    acPrint = makeAction(QStringLiteral("打印"), QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P),
                         QStyle::SP_FileDialogInfoView);
    acExit = makeAction(QStringLiteral("关闭"), QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                        QStyle::SP_DialogCloseButton);
    ToolBar->addAction(accOpen);
    ToolBar->addSeparator();
    for (QAction* a : {acFirst, acPrior, acNext, acLast}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(acPrint);
    ToolBar->addSeparator();
    ToolBar->addAction(acExit);

    auto move = [this](void (RecordSet::*step)()) { ui::guarded(this, [&] { (QinfoBase.*step)(); }); };
    connect(accOpen, &QAction::triggered, this, [this] { accOpenExecute(); });
    connect(acFirst, &QAction::triggered, this, [move] { move(&RecordSet::first); });
    connect(acPrior, &QAction::triggered, this, [move] { move(&RecordSet::prior); });
    connect(acNext, &QAction::triggered, this, [move] { move(&RecordSet::next); });
    connect(acLast, &QAction::triggered, this, [move] { move(&RecordSet::last); });
    connect(acPrint, &QAction::triggered, this, [this] { acPrintExecute(); });
    connect(acExit, &QAction::triggered, this, [this] { close(); });
    auto rule = [this] { updateActions(); };
    connect(&QinfoBase, &RecordSet::currentChanged, this, rule);
    connect(&QinfoBase, &RecordSet::reset, this, rule);

    lbTitle = new QLabel(QStringLiteral("XX明细表"), this);
    QFont f = lbTitle->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    lbTitle->setFont(f);
    lbTitle->setAlignment(Qt::AlignCenter);
    dtpFrom = new ui::DateEdit(this);
    dtpTo = new ui::DateEdit(this);
    // the 30 days up to and including today
    const QDate today = QDate::currentDate();
    dtpFrom->setDate(today.addDays(-30));
    dtpTo->setDate(today);
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("日期："), this));
    dates->addWidget(dtpFrom);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(dtpTo);
    dates->addStretch(1);
    grid = new ui::DataGrid(&QinfoBase, this);
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    main->addWidget(lbTitle);
    main->addLayout(dates);
    body_ = new QVBoxLayout;
    main->addLayout(body_);
    main->addWidget(grid, 1);
    resize(760, 480);
    updateActions();
}

QAction* TfrmDetailBase::makeAction(const QString& caption, const QString& hint, const QKeySequence& shortcut,
                                    int icon) {
    auto* a = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), caption, this);
    a->setToolTip(hint);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

QDate TfrmDetailBase::dateFrom() const { return dtpFrom->date(); }
QDate TfrmDetailBase::dateTo() const { return dtpTo->date(); }

void TfrmDetailBase::updateActions() {
    const int current = QinfoBase.currentIndex();
    const int count = QinfoBase.isActive() ? QinfoBase.recordCount() : 0;
    acFirst->setEnabled(current > 0);
    acPrior->setEnabled(current > 0);
    acLast->setEnabled(current >= 0 && current < count - 1);
    acNext->setEnabled(current >= 0 && current < count - 1);
    acPrint->setEnabled(CanPrint && QinfoBase.isActive());
}

void TfrmDetailBase::buildReport(report::Report& r, const report::DataSource& rows) {
    QList<ListColumn> columns;
    const ui::RecordSetModel* m = grid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c) {
        const ui::Column& col = m->column(c);
        const int f = m->fieldOf(c);
        const bool number = f >= 0 && (QinfoBase.fieldType(f) == data::FieldType::Integer ||
                                       QinfoBase.fieldType(f) == data::FieldType::Float ||
                                       QinfoBase.fieldType(f) == data::FieldType::Decimal);
        columns.append({col.field, m->headerData(c, Qt::Horizontal).toString(),
                        col.width > 0 ? col.width / 4.0 : 25.0, number ? report::Align::Right : report::Align::Left,
                        f >= 0 ? QinfoBase.fieldDef(f).format : QString()});
    }
    const QString period = QStringLiteral("日期：%1 至 %2")
                               .arg(dateFrom().toString(QStringLiteral("yyyy-MM-dd")),
                                    dateTo().toString(QStringLiteral("yyyy-MM-dd")));
    buildListReport(r, rows, lbTitle->text(), columns, period);
}

report::Document TfrmDetailBase::renderReport() {
    report::RecordSetSource rows(QinfoBase);
    report::Report r;
    buildReport(r, rows);
    return report::render(r);
}

void TfrmDetailBase::acPrintExecute() {
    if (!QinfoBase.isActive()) return;
    report::Document doc;
    {
        ui::WaitCursor wait;
        QinfoBase.disableControls();
        struct Enable {
            RecordSet& rs;
            ~Enable() { rs.enableControls(); }
        } enable{QinfoBase};
        doc = renderReport();
    }
    report::preview(doc, this);
}

}  // namespace tessor::client
