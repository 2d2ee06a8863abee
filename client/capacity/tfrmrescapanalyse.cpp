/*
 * Builds the work-center capacity analysis window. A work center and a period drive three reads:
 * pGetWCCap into QWCCap, pGetToolCap into QToolCap for QWCCap's current condition row, and the
 * work center's days rendered into the report preview. refresh is reached from 刷新, a combo choice
 * and a finished date edit. It compares the current (work center, begin, end) tuple with the
 * tuples last read for the capacities and for the report, and reads each part only when its tuple
 * differs. Moving in QWCCap calls reloadToolCap, which keeps its own tuple that also holds the
 * condition text.
 */
#include "client/capacity/tfrmrescapanalyse.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/capacity/resreport.h"
#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

namespace {

// A null QVariant that still carries the int type. workCenter returns it when the combo has no
// key, so refresh's isNull check stops there.
QVariant noKey() { return QVariant(QMetaType::fromType<int>()); }

// Both procedures start with a return value and the work center as @WCID. Each caller appends its
// further parameters to the returned call.
ProcCall capCall(const QString& procedure, const QVariant& wc) {
    ProcCall call(TdmClient::instance()->account(), procedure);
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@WCID"), QMetaType::Int, ProcCall::In, wc);
    return call;
}

}  // namespace

// All four record sets run on the session's account connection. QTool is the lookup source for
// QToolCap's sName and sNum, which is why refresh opens or requeries it before the capacity read.
TfrmResCapAnalyse::TfrmResCapAnalyse(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId),
      QWorkCenter(&TdmClient::instance()->account()),
      QTool(&TdmClient::instance()->account()),
      QWCCap(&TdmClient::instance()->account()),
      QToolCap(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("工作中心生产能力分析"));
    QWorkCenter.setSql(QStringLiteral("select fID,fName from tWorkCenter order by fID"));
    QTool.setSql(QStringLiteral("Select fID,fName,fNum from tTool"));
    const QString number = QStringLiteral("#,##0.##");
    // The quantity columns of both result sets display with the pattern #,##0.##.
    for (const char* f : {"fCap", "fMaxCap"}) QWCCap.field(QString::fromLatin1(f)).format(number);
    for (const char* f : {"fUnitCap", "fTime", "fCap", "fMaxCap"}) QToolCap.field(QString::fromLatin1(f)).format(number);
    // sName and sNum are not result columns: they are found by matching fToolID against QTool's
    // fID.
    QToolCap.lookupField(QStringLiteral("sName"), QStringLiteral("fToolID"), &QTool, QStringLiteral("fID"),
                         QStringLiteral("fName"));
    QToolCap.lookupField(QStringLiteral("sNum"), QStringLiteral("fToolID"), &QTool, QStringLiteral("fID"),
                         QStringLiteral("fNum"));

    cbWorkCenter = new ui::LookupCombo(
        ui::LookupSpec{&QWorkCenter, QStringLiteral("fID"), QStringLiteral("fName"), {}, false, {}}, this);
    cbWorkCenter->setMinimumWidth(180);
    dtpBegin = new ui::DateEdit(this);
    dtpEnd = new ui::DateEdit(this);
    // The default period runs from today to seven days later.
    const QDate today = QDate::currentDate();
    dtpBegin->setDate(today);
    dtpEnd->setDate(today.addDays(7));
    btnRefresh = new QPushButton(QStringLiteral("刷新[&Q]"), this);
    btnExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("工作中心："), this));
    top->addWidget(cbWorkCenter);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addStretch(1);
    top->addWidget(btnRefresh);
    top->addWidget(btnExit);

    wcGrid = new ui::DataGrid(&QWCCap, this);
    wcGrid->setColumns({{QStringLiteral("fCondition"), QStringLiteral("内容"), 200},
                        {QStringLiteral("fCap"), QStringLiteral("标准产量"), 110},
                        {QStringLiteral("fMaxCap"), QStringLiteral("最大产量"), 110}});
    toolGrid = new ui::DataGrid(&QToolCap, this);
    toolGrid->setColumns({{QStringLiteral("sName"), QStringLiteral("资源名"), 160},
                          {QStringLiteral("sNum"), QStringLiteral("数量"), 60, false, Qt::AlignRight | Qt::AlignVCenter},
                          {QStringLiteral("fUnitCap"), QStringLiteral("产量/日"), 90},
                          {QStringLiteral("fTime"), QStringLiteral("可用工时"), 90},
                          {QStringLiteral("fCap"), QStringLiteral("标准产量"), 100},
                          {QStringLiteral("fMaxCap"), QStringLiteral("最大产量"), 100}});
    for (ui::DataGrid* g : {wcGrid, toolGrid}) {
        g->setReadOnly(true);
        g->setRowSelect(true);
    }
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(wcGrid);
    split->addWidget(toolGrid);
    split->setSizes({220, 300});

    preview = new report::PreviewWidget(this);
    preview->closeAction()->setVisible(false);  // the window has its own 退出
    pages = new QTabWidget(this);
    pages->addTab(split, QStringLiteral("产能分析"));
    pages->addTab(preview, QStringLiteral("资源计划报表"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addLayout(top);
    main->addWidget(pages, 1);
    resize(1000, 680);

    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { refresh(); });
    connect(cbWorkCenter, &ui::LookupCombo::keyChosen, this, [this] { refresh(); });
    for (ui::DateEdit* e : {dtpBegin, dtpEnd}) connect(e, &ui::DateEdit::editingFinished, this, [this] { refresh(); });
    // Each move in the condition list asks for the per-resource rows. reloadToolCap returns at
    // once while capParams_ is empty or its tuple is unchanged.
    connect(&QWCCap, &data::RecordSet::currentChanged, this, [this] { reloadToolCap(); });

    ui::guarded(this, [this] { QWorkCenter.open(); });
}

// A null key and an invalid key both become noKey().
QVariant TfrmResCapAnalyse::workCenter() const {
    const QVariant k = cbWorkCenter->key();
    return k.isNull() || !k.isValid() ? noKey() : k;
}

// If the id is not among the loaded work centers, the open list is requeried first so the combo
// can find it. A closed list is left closed.
void TfrmResCapAnalyse::setWorkCenter(const QVariant& id) {
    if (QWorkCenter.isActive() && !QWorkCenter.holdsKey(QStringLiteral("fID"), id))
        ui::guarded(this, [this] { QWorkCenter.requery(true); });  // one added since the window opened
    cbWorkCenter->setKey(id);
}

TfrmResCapAnalyse::Params TfrmResCapAnalyse::params() const { return {workCenter(), dtpBegin->date(), dtpEnd->date()}; }

// Example: after a refresh for center 3 over days 1 to 8, changing only the end date makes both
// stored tuples differ, so both parts are read. A second 刷新 with nothing changed reads nothing and
// returns false.
bool TfrmResCapAnalyse::refresh() {
    if (!periodAccepted(this, dtpBegin->date(), dtpEnd->date())) return false;
    const Params p = params();
    // The null check catches noKey() when no work center is chosen.
    if (std::get<0>(p).isNull()) return false;  // no work center chosen yet
    const auto& [wc, begin, end] = p;
    ui::WaitCursor wait;
    bool read = false;
    if (capParams_ != p) {
        ProcCall call = capCall(QStringLiteral("pGetWCCap"), wc);
        call.param(QStringLiteral("@BeginDate"), QMetaType::QDate, ProcCall::In, begin)
            .param(QStringLiteral("@EndDate"), QMetaType::QDate, ProcCall::In, end);
        // Clearing capParams_ before QWCCap is reopened makes the currentChanged moves during
        // openResult return early in reloadToolCap, instead of reading with the old tuple. The
        // explicit reloadToolCap call below runs once the new tuple is stored.
        capParams_.reset();  // the condition list's moves wait for the new rows
        if (!ui::guarded(this, [&] {
                QTool.isActive() ? QTool.requery() : QTool.open();
                call.exec();
                // Forgetting the tool tuple forces the per-resource read even when the new first
                // condition has the same text as before.
                toolParams_.reset();
                QWCCap.openResult(call.result());
            }))
            return false;
        capParams_ = p;
        read = true;
        reloadToolCap();
    }
    // The report is tracked separately. If its read fails, the result is still true when the
    // capacities were just read.
    if (reportParams_ != p) {
        ResultTable days;
        if (!ui::guarded(this, [&] { days = readWorkCenterDays(TdmClient::instance()->account(), wc.toInt(), begin, end); }))
            return read;
        preview->setDocument(renderResReport(days, ResReportKind::Planned, cbWorkCenter->currentText(), begin, end));
        reportParams_ = p;
        read = true;
    }
    return read;
}

// Uses the tuple stored by the last capacity read, not the widgets, so the tool rows always match
// the shown conditions. With no condition rows the condition is an empty string.
bool TfrmResCapAnalyse::reloadToolCap() {
    if (!capParams_) return false;
    const auto& [wc, begin, end] = *capParams_;
    const QString condition = QWCCap.isActive() && !QWCCap.isEmpty() ? QWCCap.text(QStringLiteral("fCondition")) : QString();
    const auto p = std::make_tuple(wc, condition, begin, end);
    if (toolParams_ == p) return false;
    ui::WaitCursor wait;
    ProcCall call = capCall(QStringLiteral("pGetToolCap"), wc);
    call.param(QStringLiteral("@Condition"), QMetaType::QString, ProcCall::In, condition)
        .param(QStringLiteral("@BeginDate"), QMetaType::QDate, ProcCall::In, begin)
        .param(QStringLiteral("@EndDate"), QMetaType::QDate, ProcCall::In, end);
    if (!ui::guarded(this, [&] {
            call.exec();
            QToolCap.openResult(call.result());
        }))
        return false;
    toolParams_ = p;
    return true;
}

// Dates that are invalid leave the pickers as they are. setWorkCenter does not refresh, so refresh
// runs once after all three values are set.
void TfrmResCapAnalyse::analyse(int wcId, const QDate& begin, const QDate& end) {
    setWorkCenter(wcId);
    if (begin.isValid()) dtpBegin->setDate(begin);
    if (end.isValid()) dtpEnd->setDate(end);
    refresh();
}

}  // namespace tessor::client
