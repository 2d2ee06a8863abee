#include "client/frameworks/tfrmbaseinfoquerybase.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

TfrmBaseInfoQueryBase::TfrmBaseInfoQueryBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId), QQuery(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("基础资料查询窗体的基类"));
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    acPrint = makeAction(QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView);
    acFirst = makeAction(QStringLiteral("首条"), QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(QStringLiteral("上条"), QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward);
    acNext = makeAction(QStringLiteral("下条"), QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward);
    acLast = makeAction(QStringLiteral("末条"), QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward);
    acFind = makeAction(QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView);
    acExit = makeAction(QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton);
    ToolBar->addAction(acPrint);
    ToolBar->addSeparator();
    for (QAction* a : {acFirst, acPrior, acNext, acLast}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(acFind);
    ToolBar->addSeparator();
    ToolBar->addAction(acExit);

    auto move = [this](void (RecordSet::*step)()) { ui::guarded(this, [&] { (QQuery.*step)(); }); };
    connect(acFirst, &QAction::triggered, this, [move] { move(&RecordSet::first); });
    connect(acPrior, &QAction::triggered, this, [move] { move(&RecordSet::prior); });
    connect(acNext, &QAction::triggered, this, [move] { move(&RecordSet::next); });
    connect(acLast, &QAction::triggered, this, [move] { move(&RecordSet::last); });
    connect(acFind, &QAction::triggered, this, [this] { acFindExecute(); });
    connect(acPrint, &QAction::triggered, this, [this] { acPrintExecute(); });
    connect(acExit, &QAction::triggered, this, [this] { close(); });

    auto rule = [this] { updateActions(); };
    connect(&QQuery, &RecordSet::currentChanged, this, rule);
    connect(&QQuery, &RecordSet::reset, this, rule);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    body_ = new QVBoxLayout;
    main->addLayout(body_, 1);
    resize(720, 460);
}

QAction* TfrmBaseInfoQueryBase::makeAction(const QString& caption, const QKeySequence& shortcut, int icon) {
    auto* a = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), caption, this);
    a->setToolTip(caption);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

void TfrmBaseInfoQueryBase::FormCreate() {
    if (created_) return;
    created_ = true;
    CanPrint = rights().print;
    if (!QQuery.isActive() && !QQuery.sql().isEmpty()) ui::guarded(this, [this] { QQuery.open(); });
    updateActions();
}

void TfrmBaseInfoQueryBase::showEvent(QShowEvent* event) {
    if (!created_) FormCreate();
    TfrmQueryBase::showEvent(event);
}

void TfrmBaseInfoQueryBase::updateActions() {
    const int current = QQuery.currentIndex();
    const int count = QQuery.isActive() ? QQuery.recordCount() : 0;
    acFirst->setEnabled(current > 0);
    acPrior->setEnabled(current > 0);
    acLast->setEnabled(current >= 0 && current < count - 1);
    acNext->setEnabled(current >= 0 && current < count - 1);
    acPrint->setEnabled(CanPrint && QQuery.isActive());
}

ui::DataGrid* TfrmBaseInfoQueryBase::addGrid(const QList<ui::Column>& columns, QLayout* layout) {
    auto* grid = new ui::DataGrid(&QQuery, this);
    grid->setColumns(columns);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    (layout ? layout : body_)->addWidget(grid);
    return grid;
}

void TfrmBaseInfoQueryBase::buildReport(report::Report& r, const report::DataSource& rows) {
    buildListReport(r, rows, reportTitle_.isEmpty() ? windowTitle() : reportTitle_, reportColumns_, reportSubtitle_);
}

report::Document TfrmBaseInfoQueryBase::renderReport() {
    beforePrint();
    report::RecordSetSource rows(QQuery);
    report::Report r;
    buildReport(r, rows);
    return report::render(r);
}

void TfrmBaseInfoQueryBase::acPrintExecute() {
    if (!QQuery.isActive()) return;
    report::Document doc;
    {
        ui::WaitCursor wait;
        QQuery.disableControls();
        struct Enable {
            RecordSet& rs;
            ~Enable() { rs.enableControls(); }
        } enable{QQuery};
        doc = renderReport();
    }
    report::preview(doc, this);
}

}  // namespace tessor::client
