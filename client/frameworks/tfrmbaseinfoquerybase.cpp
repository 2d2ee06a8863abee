/*
 * Base of read-only query windows over QQuery. The constructor builds the toolbar actions through
 * RecordCore, binds CanPrint and wires navigation, find, print, export and close. FormCreate, run
 * from the concrete constructor or the first show, loads rights, opens QQuery when it has SQL and
 * enables actions. updateActions reruns whenever QQuery's cursor moves or the set is reset.
 * Printing fetches all rows, builds the report through the overridable buildReport and previews
 * it, with QQuery's controls disabled while rendering.
 */
#include "client/frameworks/tfrmbaseinfoquerybase.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/gridexport.h"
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
    core_ = new RecordCore(this);
    const Right none = Right::None;
    // Only acPrint requires a right. Dividers precede First, Find and Exit.
    ToolBar = core_->buildActions({
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView, true, Right::Print},
        {QStringLiteral("acExport"), QStringLiteral("导出"), {}, {}, QStyle::SP_DialogSaveButton},
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward},
        {QStringLiteral("acFind"), QStringLiteral("查找"), {}, QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView, true, none, true},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton, true, none, true},
    });
    // The public action pointers are looked up by name from the actions just built.
    for (auto [slot, name] : {std::pair{&acPrint, "acPrint"}, {&acExport, "acExport"}, {&acFirst, "acFirst"}, {&acPrior, "acPrior"},
                              {&acNext, "acNext"}, {&acLast, "acLast"}, {&acFind, "acFind"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    // CanPrint is read at each enable, so a subclass may change it later.
    core_->bindRight(Right::Print, &CanPrint);

    // No blocked callback: a read-only list never edits, so moving is never blocked.
    core_->navigate([this] { return &QQuery; });
    core_->onTriggered(QStringLiteral("acFind"), [this] { acFindExecute(); });
    core_->onTriggered(QStringLiteral("acPrint"), [this] { acPrintExecute(); });
    core_->onTriggered(QStringLiteral("acExport"), [this] {
        exportGrid(exportedGrid(), this, reportTitle_.isEmpty() ? windowTitle() : reportTitle_);
    });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    // The same rule runs on cursor moves and on reset, keeping navigation and print states
    // current.
    auto rule = [this] { updateActions(); };
    connect(&QQuery, &RecordSet::currentChanged, this, rule);
    connect(&QQuery, &RecordSet::reset, this, rule);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    // Placed as the layout's menu bar, the toolbar stays above the body at full width.
    main->setMenuBar(ToolBar);
    body_ = new QVBoxLayout;
    main->addLayout(body_, 1);
    resize(720, 460);
}

void TfrmBaseInfoQueryBase::FormCreate() {
    // Guards against running twice, when both the constructor and the first show call it.
    if (created_) return;
    created_ = true;
    core_->loadRights();
    // Opens only when SQL was set; a failed open is handled by guarded.
    if (!QQuery.isActive() && !QQuery.sql().isEmpty()) ui::guarded(this, [this] { QQuery.open(); });
    updateActions();
}

void TfrmBaseInfoQueryBase::showEvent(QShowEvent* event) {
    if (!created_) FormCreate();
    TfrmQueryBase::showEvent(event);
}

void TfrmBaseInfoQueryBase::updateActions() {
    core_->updateNavigation();
    // Print and export need an open QQuery, besides the print right for acPrint.
    core_->enable(acPrint, QQuery.isActive());
    core_->enable(acExport, QQuery.isActive());
}

ui::DataGrid* TfrmBaseInfoQueryBase::exportedGrid() {
    const QList<ui::DataGrid*> grids = findChildren<ui::DataGrid*>();
    // Prefers a grid bound to QQuery; otherwise the first grid, or null when there is none.
    for (ui::DataGrid* g : grids)
        if (g->recordSet() == &QQuery) return g;
    return grids.value(0);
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
    // An empty report title falls back to the window title.
    buildListReport(r, rows, reportTitle_.isEmpty() ? windowTitle() : reportTitle_, reportColumns_, reportSubtitle_);
}

report::Document TfrmBaseInfoQueryBase::renderReport() {
    beforePrint();
    QQuery.fetchAll();  // a paged list prints every row
    report::RecordSetSource rows(QQuery);
    report::Report r;
    buildReport(r, rows);
    return report::render(r);
}

void TfrmBaseInfoQueryBase::acPrintExecute() {
    // A closed query prints nothing and shows no preview.
    if (!QQuery.isActive()) return;
    report::Document doc;
    {
        ui::WaitCursor wait;
        // Enable's destructor re-enables controls even if rendering throws, while the wait cursor
        // ends before the preview is shown.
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
