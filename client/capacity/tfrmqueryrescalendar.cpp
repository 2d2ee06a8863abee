/*
 * Shows how one resource's time is allocated over a period. A tree of work centers and their
 * resources sits on the left, the chosen resource's record above, and a chart and a day list
 * compare calendar hours with planned and done hours. Choosing a tree node sets tool_ (a work
 * center stands for its first resource), fills the record from QTool and reloads QDays; finishing
 * an edit of either date reloads too. reload() checks the period and reopens QDays for the tool
 * and dates, then rebuildChart() turns its rows into the four series and sets both axes.
 * rebuildChart also stores the x-axis start, step and tick count, from which axisLabels()
 * recomputes the label texts.
 */
#include "client/capacity/tfrmqueryrescalendar.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

#include "client/capacity/resreport.h"
#include "client/session/tdmclient.h"
#include "client/shell/globals.h"
#include "report/format.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

namespace {

// The series is parented to and added to the chart; the constructor attaches the axes afterwards.
// The pen colour set here is what the legend swatches read back through color().
QLineSeries* series(const QString& name, const QColor& colour, QChart* chart) {
    auto* s = new QLineSeries(chart);
    s->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    s->setPen(pen);
    chart->addSeries(s);
    return s;
}

// At most this many day labels under the chart, whatever the period, so they stay readable.
constexpr int kDayLabels = 12;

// 1, 2 or 5 times a power of ten: about five grid lines up to `top`.
double niceStep(double top) {
    // Example: top 37 gives raw 7.4 and power 1; 1, 2 and 5 all fall short, so 10 is returned. Top
    // 120 gives raw 24 and power 10, and 5·10 = 50 is the first step not below 24. The top must be
    // positive, so callers pass 10 when nothing was read.
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    // Reached when raw exceeds five times its power, as with raw 7.4.
    return 10 * power;
}

}  // namespace

TfrmQueryResCalendar::TfrmQueryResCalendar(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId),
      QTool(&TdmClient::instance()->account()),
      QDays(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("资源分配情况"));
    QTool.setSql(QStringLiteral("Select * from tTool"));
    // Every calendar day of the period; the plan where there is one.
    QDays.setSql(QStringLiteral(
        "select a.fday,a.fMaxTime,a.fWorkTime,b.fPtime,b.fPQty,b.fFTime,b.fFQty "
        "from tCalendar a left join vResCalendar b on a.fDay=b.fDay and b.fToolID=:ToolId "
        "where a.fDay>=:BeginDate and a.fDay<=:EndDate Order by a.fDay"));
    QDays.field(QStringLiteral("fday")).format(QStringLiteral("yyyy-mm-dd"));
    for (const char* f : {"fMaxTime", "fWorkTime", "fPtime", "fPQty", "fFTime", "fFQty"})
        QDays.field(QString::fromLatin1(f)).format(QStringLiteral("#,##0.##"));
    // The grid's sWeek (星期) column is the field derived here from fday.
    addWeekdayField(QDays, QStringLiteral("fday"));

    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);

    dtpBegin = new ui::DateEdit(this);
    dtpEnd = new ui::DateEdit(this);
    // The default period runs from today to 30 days later.
    const QDate today = QDate::currentDate();
    dtpBegin->setDate(today);
    dtpEnd->setDate(today.addDays(30));
    btnExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addStretch(1);
    top->addWidget(btnExit);

    // the resource's record
    auto* record = new QGridLayout;
    const QStringList captions = {QStringLiteral("资源名称："), QStringLiteral("最大能力："), QStringLiteral("最小能力："),
                                  QStringLiteral("标准能力："), QStringLiteral("最大工时："), QStringLiteral("最小工时："),
                                  QStringLiteral("标准工时："), QStringLiteral("能力单位："), QStringLiteral("资源数量：")};
    // Nine captions are laid out in three rows of three, each caption in an even column with its
    // edit to its right. For example, i = 4 goes to row 1, columns 2 and 3. The edTool order must
    // match the field list in showTool.
    for (int i = 0; i < captions.size(); ++i) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        edTool << e;
        record->addWidget(new QLabel(captions[i], this), i / 3, (i % 3) * 2);
        record->addWidget(e, i / 3, (i % 3) * 2 + 1);
    }

    // 图示
    auto* chart = new QChart;
    seMaxTime = series(QStringLiteral("日历最大工时"), Qt::red, chart);
    seWorkTime = series(QStringLiteral("日历标准工时"), Qt::darkGreen, chart);
    sePlanTime = series(QStringLiteral("计划工时"), Qt::blue, chart);
    seDoneTime = series(QStringLiteral("实际工时"), QColor(230, 130, 0), chart);
    auto* axisX = new QDateTimeAxis(chart);
    auto* axisY = new QValueAxis(chart);
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Every series is attached to both axes. rebuildChart finds the axes with axes(...).value(0),
    // so there must stay exactly one axis per orientation.
    for (QLineSeries* s : {seMaxTime, seWorkTime, sePlanTime, seDoneTime}) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    chartView = new QChartView(chart, this);
    chartView->setRenderHint(QPainter::Antialiasing);

    auto* view = new QGroupBox(QStringLiteral("视图"), this);
    auto* viewLayout = new QVBoxLayout(view);
    cbWorkTime = new QCheckBox(QStringLiteral("标准工时"), view);
    cbMaxTime = new QCheckBox(QStringLiteral("最大工时"), view);
    cbPlanTime = new QCheckBox(QStringLiteral("计划工时"), view);
    cbDoneTime = new QCheckBox(QStringLiteral("实际工时"), view);
    // The chart's own legend loses the text of an entry whose series was hidden before
    // it was first shown: the entries are labels of our own under the chart.
    chart->legend()->hide();
    auto* legend = new QHBoxLayout;
    legend->addStretch(1);
    // Each tuple is a check box, its series and its starting state; standard hours start hidden.
    for (auto [box, s, on] : {std::tuple{cbWorkTime, seWorkTime, false}, {cbMaxTime, seMaxTime, true},
                              {cbPlanTime, sePlanTime, true}, {cbDoneTime, seDoneTime, true}}) {
        QPixmap swatch(12, 12);
        swatch.fill(s->color());
        auto* entry = new QWidget(this);
        auto* entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(6, 0, 6, 0);
        auto* mark = new QLabel(entry);
        mark->setPixmap(swatch);
        entryLayout->addWidget(mark);
        entryLayout->addWidget(new QLabel(s->name(), entry));
        legend->addWidget(entry);
        box->setChecked(on);
        viewLayout->addWidget(box);
        auto show = [s = s, entry](bool visible) {
            s->setVisible(visible);
            entry->setVisible(visible);
        };
        // setChecked ran before the connect, so the starting visibility of the series and the
        // legend entry is applied by hand here.
        show(on);
        // The series is the context object, so the connection ends with the series.
        connect(box, &QCheckBox::toggled, s, show);
    }
    legend->addStretch(1);
    viewLayout->addStretch(1);
    auto* chartPage = new QWidget(this);
    auto* chartLayout = new QHBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* plot = new QVBoxLayout;
    plot->addWidget(chartView, 1);
    plot->addLayout(legend);
    chartLayout->addLayout(plot, 1);
    chartLayout->addWidget(view);

    // 列表
    grid = new ui::DataGrid(&QDays, this);
    // The field names match the QDays select plus sWeek; the fields are formatted where QDays is
    // set up.
    grid->setColumns({{QStringLiteral("fday"), QStringLiteral("日期"), 90},
                      {QStringLiteral("sWeek"), QStringLiteral("星期"), 40},
                      {QStringLiteral("fMaxTime"), QStringLiteral("最大工时"), 70},
                      {QStringLiteral("fWorkTime"), QStringLiteral("标准工时"), 70},
                      {QStringLiteral("fPtime"), QStringLiteral("计划工时"), 70},
                      {QStringLiteral("fPQty"), QStringLiteral("计划产量"), 80},
                      {QStringLiteral("fFTime"), QStringLiteral("实际工时"), 70},
                      {QStringLiteral("fFQty"), QStringLiteral("实际产量"), 80}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    pages = new QTabWidget(this);
    pages->addTab(chartPage, QStringLiteral("图示"));
    pages->addTab(grid, QStringLiteral("列表"));

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(record);
    rightLayout->addWidget(pages, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 860});

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addLayout(top);
    main->addWidget(split, 1);
    resize(1080, 700);

    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // The reload happens on editingFinished rather than on every date change, so typing into a box
    // does not read once per keystroke.
    for (ui::DateEdit* e : {dtpBegin, dtpEnd}) connect(e, &ui::DateEdit::editingFinished, this, [this] { reload(); });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { nodeChosen(); });

    // When the work centers or tools cannot be read, the constructor stops here, leaving the tree
    // empty and QDays unread.
    ResultTable rows;
    const bool read = ui::guarded(this, [&] {
        QTool.open();
        QSqlQuery q = TdmClient::instance()->account().exec(QStringLiteral(
            "Select a.fID AID,a.fName AName, b.fID BID,b.fName BName from tWorkCenter a,tTool b "
            "where a.fID=b.fwcID order by a.fID, b.fID"));
        rows = ResultTable::read(q);
    });
    if (!read) return;
    // The blocker keeps the tree filling and the first selection from calling nodeChosen; it is
    // called once, explicitly, at the end.
    const QSignalBlocker quiet(tree);
    // Each row pairs a work center with one of its resources, in work-center then resource order,
    // and the tree is built from those pairs.
    for (int i = 0; i < rows.rowCount(); ++i) addRowPathToTree(2, false, rows, i, tree);
    tree->expandAll();
    // Selecting the first work center makes nodeChosen fall through to that center's first
    // resource.
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
    nodeChosen();
}

void TfrmQueryResCalendar::nodeChosen() {
    QTreeWidgetItem* node = tree->currentItem();
    // A work center without resources leaves no node, so no tool is chosen.
    if (node && !node->parent()) node = node->childCount() > 0 ? node->child(0) : nullptr;  // a work center
    // An invalid tool_ blanks the record and makes reload read with a null ToolId.
    tool_ = node ? node->data(0, Qt::UserRole) : QVariant();
    showTool();
    reload();
}

void TfrmQueryResCalendar::showTool() {
    // The record is filled only when the tool is valid, QTool opened in the constructor, and the
    // ID is found; otherwise every edit is cleared.
    const bool found = tool_.isValid() && QTool.isActive() &&
                       QTool.locate(QStringLiteral("fID"), {tool_});
    const QStringList fields = {QStringLiteral("fName"),    QStringLiteral("fMaxCap"),  QStringLiteral("fMinCap"),
                                QStringLiteral("fCap"),     QStringLiteral("fMaxTime"), QStringLiteral("fMinTime"),
                                QStringLiteral("fTime"),    QStringLiteral("fUnit"),    QStringLiteral("fNum")};
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = found ? QTool.value(fields[i]) : QVariant();
        // Indices 1 to 6 are the capacities and times, shown with 0.##: 7.5 stays "7.5" and 8.00
        // becomes "8". The name, unit and count are shown as plain text.
        const bool number = i >= 1 && i <= 6;
        edTool[i]->setText(number ? report::formatValue(v, QStringLiteral("0.##")) : v.toString());
    }
}

bool TfrmQueryResCalendar::reload() {
    const QDate begin = dtpBegin->date(), end = dtpEnd->date();
    // A refused period leaves QDays and the chart as they were.
    if (!periodAccepted(this, begin, end)) return false;
    ui::WaitCursor wait;
    const bool read = ui::guarded(this, [&] {
        QDays.close();
        // A null int parameter matches no plan row in the left join, so every day still shows but
        // with the plan columns null.
        QDays.setParam(QStringLiteral("ToolId"), tool_.isValid() ? tool_ : QVariant(QMetaType::fromType<int>()));
        QDays.setParam(QStringLiteral("BeginDate"), begin);
        QDays.setParam(QStringLiteral("EndDate"), end);
        QDays.open();
    });
    // The chart is rebuilt even after a failed read; an inactive QDays yields empty series.
    rebuildChart();
    return read;
}

void TfrmQueryResCalendar::rebuildChart() {
    QList<QPointF> maxTime, workTime, planTime, doneTime;
    QList<QDate> days;
    double top = 0;
    // With no rows, days stays empty and the axis falls back to the pickers' dates.
    const int n = QDays.isActive() ? QDays.recordCount() : 0;
    const int day = QDays.fieldIndex(QStringLiteral("fday"));
    auto number = [&](const char* field, int row) {
        const int f = QDays.fieldIndex(QString::fromLatin1(field));
        const double v = QDays.valueAt(row, f).toDouble();  // null: nothing planned or done
        // top is the maximum over all four series and sets the y range.
        top = std::max(top, v);
        return v;
    };
    for (int r = 0; r < n; ++r) {
        const QDate d = QDays.valueAt(r, day).toDate();
        days << d;
        // The x value is milliseconds since the epoch at local midnight, the scale QDateTimeAxis
        // plots on.
        const double x = double(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch());
        maxTime << QPointF(x, number("fMaxTime", r));
        workTime << QPointF(x, number("fWorkTime", r));
        planTime << QPointF(x, number("fPtime", r));
        doneTime << QPointF(x, number("fFTime", r));
    }
    seMaxTime->replace(maxTime);
    seWorkTime->replace(workTime);
    sePlanTime->replace(planTime);
    seDoneTime->replace(doneTime);

    // Ticks on whole days, at most kDayLabels of them: the axis runs on a little past the
    // last day when the period does not divide evenly.
    const QDate first = days.isEmpty() ? dtpBegin->date() : days.first();
    const QDate last = days.isEmpty() ? dtpEnd->date() : days.last();
    // The span is at least 1, so a one-day period still has one interval.
    const int span = std::max(1, int(first.daysTo(last)));
    // days of one year need no year, and so fit more labels
    const bool shortDays = first.year() == last.year();
    // Within one year there are at most 11 intervals; across years 12*2/3-1 = 7. For a 30-day span
    // in one year, intervals is 11, perTick is (30+10)/11 = 3, and the axis ends 33 days after the
    // first day.
    const int intervals = std::min(span, (shortDays ? kDayLabels : kDayLabels * 2 / 3) - 1);
    // Ceiling division guarantees intervals*perTick ≥ span, so the last day stays on the axis.
    const int perTick = (span + intervals - 1) / intervals;
    axisStart_ = first;
    axisStep_ = perTick;
    axisTicks_ = intervals + 1;
    auto* axisX = static_cast<QDateTimeAxis*>(chartView->chart()->axes(Qt::Horizontal).value(0));
    axisX->setFormat(shortDays ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
    axisX->setTickCount(axisTicks_);
    axisX->setRange(QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(qint64(perTick) * intervals), QTime(0, 0)));

    auto* axisY = static_cast<QValueAxis*>(chartView->chart()->axes(Qt::Vertical).value(0));
    // Top 37 gives step 10 and range 0 to 40. Top 40 gives range 0 to 50, since the floor plus one
    // always leaves room above. No data gives step 2 and range 0 to 2.
    const double yStep = niceStep(top > 0 ? top : 10);
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    axisY->setTickInterval(yStep);
    axisY->setRange(0, (std::floor(top / yStep) + 1) * yStep);
}

QStringList TfrmQueryResCalendar::axisLabels() const {
    auto* axisX = static_cast<QDateTimeAxis*>(chartView->chart()->axes(Qt::Horizontal).value(0));
    QStringList out;
    // The labels are rebuilt from the stored start, step and count in the axis's current format,
    // matching the ticks rebuildChart set.
    for (int i = 0; i < axisTicks_; ++i) out << axisStart_.addDays(qint64(i) * axisStep_).toString(axisX->format());
    return out;
}

}  // namespace tessor::client
