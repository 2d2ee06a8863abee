/*
 * Builds the shared period-report window. A RecordCore makes the toolbar actions, ties the Print
 * right to CanPrint and drives navigation over QinfoBase. Action states are worked out again
 * whenever the record set moves or is reset. The two date edits call datesChanged only when an
 * edit finishes with a date pair that differs from the last pair seen. Printing renders QinfoBase
 * through buildReport, whose default takes its report columns from the grid's model, and then
 * shows a preview.
 */
#include "client/frameworks/tfrmdetailbase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/listreport.h"
#include "client/frameworks/gridexport.h"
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
    core_ = new RecordCore(this);
    const Right none = Right::None;
    // The object names given here are the keys that the loop below, onTriggered and
    // bindRight-driven enabling look up, so the spellings must match.
    ToolBar = core_->buildActions({
        {QStringLiteral("accOpen"), QStringLiteral("打开"), {}, {}, QStyle::SP_DialogOpenButton},
        {QStringLiteral("acFirst"), QStringLiteral("首条"), QStringLiteral("首张"), QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), QStringLiteral("上张"), QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), QStringLiteral("下张"), QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), QStringLiteral("末张"), QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView, true, Right::Print, true},
        {QStringLiteral("acExport"), QStringLiteral("导出"), {}, {}, QStyle::SP_DialogSaveButton},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton, true, none, true},
    });
    // Each action pointer member is filled from core_ by its object name, after every action has
    // been built.
    for (auto [slot, name] : {std::pair{&accOpen, "accOpen"}, {&acFirst, "acFirst"}, {&acPrior, "acPrior"},
                              {&acNext, "acNext"}, {&acLast, "acLast"}, {&acPrint, "acPrint"}, {&acExport, "acExport"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    // The binding is made before loadRights, so it is in place when the rights are read.
    core_->bindRight(Right::Print, &CanPrint);
    core_->loadRights();

    core_->onTriggered(QStringLiteral("accOpen"), [this] { accOpenExecute(); });
    core_->onTriggered(QStringLiteral("acPrint"), [this] { acPrintExecute(); });
    core_->onTriggered(QStringLiteral("acExport"), [this] { exportGrid(grid, this, lbTitle->text()); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    core_->navigate([this] { return &QinfoBase; });
    auto rule = [this] { updateActions(); };
    // A cursor move and a fresh query both rerun updateActions, which refreshes navigation and the
    // print and export states.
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
    // Seeded with the starting pair, so leaving an edit untouched the first time runs nothing.
    seenDates_ = {dtpFrom->date(), dtpTo->date()};
    for (ui::DateEdit* e : {dtpFrom, dtpTo})
        connect(e, &ui::DateEdit::editingFinished, this, [this] {
            const std::pair<QDate, QDate> now{dtpFrom->date(), dtpTo->date()};
            // For example, changing dtpFrom and then setting it back before leaving the edit
            // compares equal and runs nothing. A real change to either date calls datesChanged
            // once and becomes the new pair to compare against.
            if (now == seenDates_) return;
            seenDates_ = now;
            datesChanged();
        });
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
    // body_ sits between the date row and the grid and is handed to subclasses through body().
    body_ = new QVBoxLayout;
    main->addLayout(body_);
    // A stretch of 1 gives the grid all the height left over.
    main->addWidget(grid, 1);
    resize(760, 480);
    // QinfoBase has no query yet at this point, so print and export start disabled.
    updateActions();
}

QDate TfrmDetailBase::dateFrom() const { return dtpFrom->date(); }
QDate TfrmDetailBase::dateTo() const { return dtpTo->date(); }

void TfrmDetailBase::updateActions() {
    core_->updateNavigation();
    // Print and export both need an open record set.
    core_->enable(acPrint, QinfoBase.isActive());
    core_->enable(acExport, QinfoBase.isActive());
}

void TfrmDetailBase::buildReport(report::Report& r, const report::DataSource& rows) {
    QList<ListColumn> columns;
    const ui::RecordSetModel* m = grid->gridModel();
    // One report column is made per grid column, in grid order.
    for (int c = 0; c < m->columnCount(); ++c) {
        const ui::Column& col = m->column(c);
        const int f = m->fieldOf(c);
        // fieldOf is negative for a grid column that has no record-set field. Such a column gets
        // left alignment and no format; numeric field types are right-aligned.
        const bool number = f >= 0 && (QinfoBase.fieldType(f) == data::FieldType::Integer ||
                                       QinfoBase.fieldType(f) == data::FieldType::Float ||
                                       QinfoBase.fieldType(f) == data::FieldType::Decimal);
        columns.append({col.field, m->headerData(c, Qt::Horizontal).toString(),
                        col.width > 0 ? col.width / 4.0 : 25.0, number ? report::Align::Right : report::Align::Left,
                        f >= 0 ? QinfoBase.fieldDef(f).format : QString()});
    }
    // The period is read from the date edits as they are now, which may differ from the dates the
    // last query used.
    const QString period = QStringLiteral("日期：%1 至 %2")
                               .arg(dateFrom().toString(QStringLiteral("yyyy-MM-dd")),
                                    dateTo().toString(QStringLiteral("yyyy-MM-dd")));
    buildListReport(r, rows, lbTitle->text(), columns, period);
}

report::Document TfrmDetailBase::renderReport() {
    // The source wraps QinfoBase only for the length of this render.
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
        // Controls stay disabled while rendering walks the rows. The Enable guard re-enables them
        // when the inner block ends, even if renderReport throws, so the preview opens with the
        // grid live again and the wait cursor gone.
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
