// The capacity windows over a small known plan (tests/capacity/capacityfixture.h): the
// capacity analysis per condition and per resource with its no-reload rule, the plan and
// production reports' cross table, the resource usage chart and list, the refusal of a
// period that ends before it begins, the MPS window's 能力分析 button and the page functions.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "client/capacity/resreport.h"
#include "client/capacity/tfrmqueryrescalendar.h"
#include "client/capacity/tfrmrescapanalyse.h"
#include "client/capacity/tfrmresplanreport.h"
#include "client/planning/levelpanel.h"
#include "client/planning/tfrmtreemps.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "report/preview.h"
#include "tests/capacity/capacityfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmQueryResCalendar;
using client::TfrmResCapAnalyse;
using client::TfrmResPlanReport;
using client::TfrmResReportBase;
using client::TfrmResWorkReport;
using test::squeezed;
using test::Window;

namespace {

struct Book {
    test::ClientSession cs;
    Book() { cs.db().run(QString::fromUtf8(test::kCapacity)); }
};

// What a grid shows, a row a line, its cells joined by '|'.
QStringList shownRows(ui::DataGrid* grid) {
    QStringList out;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

QString textOf(const report::Document& doc) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    if (!report::writePdf(doc, path)) return {};
    return squeezed(test::pdfPages(path).join(QString()));
}

void pickDates(ui::DateEdit* begin, ui::DateEdit* end, const QDate& from, const QDate& to) {
    begin->setDate(from);
    end->setDate(to);
    Q_EMIT end->editingFinished();
}

// Pictures under build/screenshots for looking at.
void save(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    w->resize(w->size());
    QVERIFY(w->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

void savePage(const report::Document& doc, const QString& name) {
    const double dotsPerMm = 100 / 25.4;
    QImage image(int(doc.pageSize(0).width() * dotsPerMm), int(doc.pageSize(0).height() * dotsPerMm),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        doc.paint(0, p, dotsPerMm);
    }
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png")));
}

QList<double> ys(QLineSeries* s) {
    QList<double> out;
    for (const QPointF& p : s->points()) out << p.y();
    return out;
}

const QDate kMonday(2026, 3, 2);
const QDate kSaturday(2026, 3, 7);

}  // namespace

class TestCapacityWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void capacityAnalysis_data();
    void capacityAnalysis();
    void analysisReadsOnlyChangedParameters();
    void resourceReports_data();
    void resourceReports();
    void usageChart();
    void periodEndingBeforeItBegins_data();
    void periodEndingBeforeItBegins();
    void mpsWindowOpensTheAnalysis();
    void clientLoginReadsWhatTheWindowsRead();
    void pageFunctions_data();
    void pageFunctions();
};

// Per condition the work center's standard output (units × capacity × the calendar's
// standard hours, capped by the capacity's hours) and maximum (with the maximum capacity
// and hours); per resource of the first condition the same with the output per day.
void TestCapacityWindows::capacityAnalysis_data() {
    QTest::addColumn<int>("wc");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("resources");  // of the first condition
    // 裁床 2 × 50 × (5 × 8 + 0) = 4000, 2 × 60 × 6 × min(12, 10) = 7200;
    // 拉布机 30 × 40 = 1200, 40 × 6 × 12 = 2880; 裤子 (裁床 only): 2 × 40 × 5 × 6 = 2400, 2 × 40 × 6 × 12 = 5760
    QTest::newRow("cutting, the working week")
        << 1 << kMonday << kSaturday << QStringList{"衬衫|5,200|10,080", "裤子|2,400|5,760"}
        << QStringList{"裁床|2|800|40|4,000|7,200", "拉布机|1|300|40|1,200|2,880"};
    // Saturday: no standard hours, twelve at most
    QTest::newRow("cutting, the Saturday")
        << 1 << kSaturday << kSaturday << QStringList{"衬衫|0|1,680", "裤子|0|960"}
        << QStringList{"裁床|2|800|0|0|1,200", "拉布机|1|300|0|0|480"};
    // 平车 10 × 5 × 8 per day over three days
    QTest::newRow("sewing, three weekdays")
        << 2 << kMonday << kMonday.addDays(2) << QStringList{"衬衫|1,200|1,800"}
        << QStringList{"平车|10|400|24|1,200|1,800"};
    QTest::newRow("sewing, a Sunday: no working day")
        << 2 << kSaturday.addDays(1) << kSaturday.addDays(1) << QStringList{"衬衫|0|0"}
        << QStringList{"平车|10|400|0|0|0"};
}

void TestCapacityWindows::capacityAnalysis() {
    QFETCH(int, wc);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, resources);
    Book b;
    msg::Script script;
    Window<TfrmResCapAnalyse> w(new TfrmResCapAnalyse(nullptr, {}, 7));
    w->show();
    QCOMPARE(w->dtpBegin->date(), QDate::currentDate());
    QCOMPARE(w->dtpEnd->date(), QDate::currentDate().addDays(7));
    QVERIFY(!w->QWCCap.isActive());  // nothing before a work center is chosen
    w->analyse(wc, begin, end);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(shownRows(w->wcGrid), conditions);
    QCOMPARE(shownRows(w->toolGrid), resources);
    if (wc == 1 && end > begin) {
        // moving to 裤子 lists its one resource: 2 × 40 × 6 a day, 5 × 6 hours
        w->QWCCap.next();
        QCOMPARE(shownRows(w->toolGrid), QStringList{"裁床|2|480|30|2,400|5,760"});
        save(w.get(), QStringLiteral("capacity_analysis"));
        w->pages->setCurrentIndex(1);
        save(w.get(), QStringLiteral("capacity_analysis_report"));
    }
}

// 刷新 reads again only when the work center or a date changed, the resource list only
// when the condition or those changed; then it reads what the database holds now.
void TestCapacityWindows::analysisReadsOnlyChangedParameters() {
    Book b;
    msg::Script script;
    Window<TfrmResCapAnalyse> w(new TfrmResCapAnalyse(nullptr, {}, 7));
    w->analyse(1, kMonday, kSaturday);
    const QStringList before = shownRows(w->wcGrid);
    const QString report = textOf(w->preview->document());
    b.cs.db().run(QStringLiteral("insert into tCap (fToolID, fCondition, fCap, fTime) values (2, '裤子', 10, 8)"));
    b.cs.db().run(QStringLiteral("update tResCalendar set fPQty = 701 where fPQty = 700"));
    QVERIFY(!w->refresh());
    w->btnRefresh->click();
    QCOMPARE(shownRows(w->wcGrid), before);
    QCOMPARE(textOf(w->preview->document()), report);
    w->QWCCap.next();
    w->QWCCap.prior();
    QCOMPARE(shownRows(w->toolGrid).size(), 2);

    // another end date: both read again (拉布机 now makes 10 × 40 pairs of 裤子, 裁床 851 on 03-02)
    pickDates(w->dtpBegin, w->dtpEnd, kMonday, kSaturday.addDays(1));
    QCOMPARE(shownRows(w->wcGrid), (QStringList{"衬衫|5,200|10,080", "裤子|2,800|6,480"}));
    const QString now = textOf(w->preview->document());
    QVERIFY2(now.contains(QStringLiteral("裁床210851")) && now.contains(QStringLiteral("2026-03-08")), qPrintable(now));
    w->QWCCap.next();
    QCOMPARE(shownRows(w->toolGrid), (QStringList{"裁床|2|480|30|2,400|5,760", "拉布机|1|80|40|400|720"}));
    // another work center through the combo
    w->setWorkCenter(2);
    Q_EMIT w->cbWorkCenter->keyChosen(2);
    QCOMPARE(shownRows(w->wcGrid), QStringList{"衬衫|2,000|3,600"});  // the Saturday counts at most
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// The report of a work center's resources per day: planned in the plan report (and the
// analysis), done in the production report; every calendar day a column, totals per
// resource, per day and in all.
void TestCapacityWindows::resourceReports_data() {
    QTest::addColumn<int>("kind");  // 0 analysis, 1 plan report, 2 production report
    QTest::addColumn<QStringList>("lines");
    const QStringList head = {"日期：2026-03-02至2026-03-07", "工作中心：裁剪中心", "资源名数量",
                              "2026-03-022026-03-032026-03-042026-03-052026-03-062026-03-07合计",
                              "工时产量工时产量工时产量工时产量工时产量工时产量工时产量"};
    // days nobody is planned on show 0
    const QStringList planned = {"资源计划生产报表", "裁床2" "10850" "6500" "00" "00" "00" "00" "16" "1,350",
                                 "拉布机1" "00" "4100" "00" "00" "00" "390" "7190",
                                 "合计" "10850" "10600" "00" "00" "00" "390" "23" "1,540"};
    QTest::newRow("capacity analysis") << 0 << head + planned;
    QTest::newRow("plan report") << 1 << head + planned;
    QTest::newRow("production report")
        << 2 << head + QStringList{"资源实际生产报表", "裁床2" "7.5650" "6480" "00" "00" "00" "00" "13.5" "1,130",
                                   "拉布机1" "00" "5120" "00" "00" "00" "00" "5120",
                                   "合计" "7.5650" "11600" "00" "00" "00" "00" "18.5" "1,250"};
}

void TestCapacityWindows::resourceReports() {
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    Book b;
    msg::Script script;
    report::Document doc;
    std::unique_ptr<TfrmResCapAnalyse> analysis;
    std::unique_ptr<TfrmResReportBase> reports;
    if (kind == 0) {
        analysis.reset(new TfrmResCapAnalyse(nullptr, {}, 7));
        analysis->analyse(1, kMonday, kSaturday);
        doc = analysis->preview->document();
    } else {
        reports.reset(kind == 1 ? static_cast<TfrmResReportBase*>(new TfrmResPlanReport(nullptr, {}, 7))
                                : new TfrmResWorkReport(nullptr, {}, 7));
        QCOMPARE(reports->windowTitle(), kind == 1 ? QStringLiteral("资源计划报表") : QStringLiteral("资源生产报表"));
        QCOMPARE(reports->QWorkCenter.recordCount(), 2);
        pickDates(reports->dtpBegin, reports->dtpEnd, kMonday, kSaturday);
        reports->btnStat->click();
        doc = reports->preview->document();
        reports->show();
        save(reports.get(), kind == 1 ? QStringLiteral("resource_plan_report") : QStringLiteral("resource_work_report"));
        savePage(doc, kind == 1 ? QStringLiteral("resource_plan_report_page") : QStringLiteral("resource_work_report_page"));
    }
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(doc.pageCount(), 1);
    const QString text = textOf(doc);
    for (const QString& line : lines) QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    QVERIFY(!text.contains(QStringLiteral("平车")));  // of the other work center
    QVERIFY(!text.contains(QStringLiteral("2026-03-08")));  // no working day

    if (reports) {
        // moving in the list reads the other work center
        reports->QWorkCenter.next();
        const QString sewing = textOf(reports->preview->document());
        QVERIFY2(sewing.contains(QStringLiteral("工作中心：缝制中心")) && sewing.contains(QStringLiteral("平车10")),
                 qPrintable(sewing));
    }
}

// For a resource and a period: every calendar day with its hours, the planned and done
// hours of all processes, in the chart's four series and in the list with its weekday.
void TestCapacityWindows::usageChart() {
    Book b;
    msg::Script script;
    Window<TfrmQueryResCalendar> w(new TfrmQueryResCalendar(nullptr, {}, 7));
    w->show();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->dtpEnd->date(), QDate::currentDate().addDays(30));
    QCOMPARE(w->tree->topLevelItemCount(), 2);
    QCOMPARE(w->tree->topLevelItem(0)->text(0), QStringLiteral("裁剪中心"));
    QCOMPARE(w->tree->topLevelItem(0)->childCount(), 2);
    QVERIFY(w->tree->topLevelItem(0)->isExpanded() && w->tree->topLevelItem(1)->isExpanded());
    // the first node, a work center, stands for its first resource
    QCOMPARE(w->toolId().toInt(), 1);
    QCOMPARE(w->edTool[0]->text(), QStringLiteral("裁床"));
    QCOMPARE(w->edTool[8]->text(), QStringLiteral("2"));

    pickDates(w->dtpBegin, w->dtpEnd, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(ys(w->seMaxTime), (QList<double>{12, 12, 12, 12, 12, 12}));
    QCOMPARE(ys(w->seWorkTime), (QList<double>{8, 8, 8, 8, 8, 0}));
    QCOMPARE(ys(w->sePlanTime), (QList<double>{10, 6, 0, 0, 0, 0}));
    QCOMPARE(ys(w->seDoneTime), (QList<double>{7.5, 6, 0, 0, 0, 0}));
    QCOMPARE(w->axisLabels(), (QStringList{"03-02", "03-03", "03-04", "03-05", "03-06", "03-07"}));
    QCOMPARE(w->seMaxTime->color(), QColor(Qt::red));
    QCOMPARE(w->sePlanTime->color(), QColor(Qt::blue));
    // the standard hours hidden at first; the boxes show and hide the series
    QVERIFY(!w->cbWorkTime->isChecked() && !w->seWorkTime->isVisible());
    save(w.get(), QStringLiteral("resource_usage_chart_start"));
    QVERIFY(w->cbMaxTime->isChecked() && w->cbPlanTime->isChecked() && w->cbDoneTime->isChecked());
    w->cbWorkTime->click();
    QVERIFY(w->seWorkTime->isVisible());
    w->cbPlanTime->click();
    QVERIFY(!w->sePlanTime->isVisible());
    w->cbPlanTime->click();
    save(w.get(), QStringLiteral("resource_usage_chart"));
    w->pages->setCurrentIndex(1);
    QCOMPARE(shownRows(w->grid).first(), QStringLiteral("2026-03-02|一|12|8|10|850|7.5|650"));
    QCOMPARE(shownRows(w->grid).last(), QStringLiteral("2026-03-07|六|12|0||||"));
    save(w.get(), QStringLiteral("resource_usage_list"));

    // 拉布机; the chart follows
    QTreeWidgetItem* spreader = w->tree->topLevelItem(0)->child(1);
    QCOMPARE(spreader->text(0), QStringLiteral("拉布机"));
    w->tree->setCurrentItem(spreader);
    QCOMPARE(w->edTool[0]->text(), QStringLiteral("拉布机"));
    QCOMPARE(ys(w->sePlanTime), (QList<double>{0, 4, 0, 0, 0, 3}));
    QCOMPARE(ys(w->seDoneTime), (QList<double>{0, 5, 0, 0, 0, 0}));

    // a long period: a label every few days, each a day of the calendar
    b.cs.db().run(QStringLiteral("select pCalendarEdit(1, '2026-03-09', '2026-12-31', 0, 0, 24, 8)"));
    pickDates(w->dtpBegin, w->dtpEnd, QDate(2026, 3, 1), QDate(2026, 12, 31));
    QCOMPARE(w->seMaxTime->count(), 6 + 298);
    const QStringList labels = w->axisLabels();
    QVERIFY2(labels.size() >= 8 && labels.size() <= 12, qPrintable(labels.join(u' ')));
    QCOMPARE(labels.first(), QStringLiteral("03-02"));
    w->pages->setCurrentIndex(0);
    save(w.get(), QStringLiteral("resource_usage_chart_year"));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// An end before the begin is refused with the message before anything is read.
void TestCapacityWindows::periodEndingBeforeItBegins_data() {
    QTest::addColumn<int>("window");  // 0 analysis, 1 plan report, 2 production report, 3 usage
    QTest::newRow("capacity analysis") << 0;
    QTest::newRow("plan report") << 1;
    QTest::newRow("production report") << 2;
    QTest::newRow("resource usage") << 3;
}

void TestCapacityWindows::periodEndingBeforeItBegins() {
    QFETCH(int, window);
    Book b;
    msg::Script script;
    const QString refused = QStringLiteral("结束日期不能小于起始日期");
    if (window == 0) {
        Window<TfrmResCapAnalyse> w(new TfrmResCapAnalyse(nullptr, {}, 7));
        w->setWorkCenter(1);
        pickDates(w->dtpBegin, w->dtpEnd, kSaturday, kMonday);
        QCOMPARE(script.texts(), QStringList{refused});
        QVERIFY(!w->QWCCap.isActive() && !w->QToolCap.isActive());
        QCOMPARE(w->preview->document().pageCount(), 0);
        w->analyse(1, kMonday, kMonday);  // the same day at both ends is a period
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(w->QWCCap.recordCount(), 2);
    } else if (window == 3) {
        Window<TfrmQueryResCalendar> w(new TfrmQueryResCalendar(nullptr, {}, 7));
        pickDates(w->dtpBegin, w->dtpEnd, kMonday, kSaturday);
        QCOMPARE(w->QDays.recordCount(), 6);
        pickDates(w->dtpBegin, w->dtpEnd, kSaturday, kMonday);
        QCOMPARE(script.texts(), QStringList{refused});
        QCOMPARE(w->QDays.recordCount(), 6);
        QCOMPARE(w->seMaxTime->count(), 6);
    } else {
        std::unique_ptr<TfrmResReportBase> w(window == 1 ? static_cast<TfrmResReportBase*>(new TfrmResPlanReport(nullptr, {}, 7))
                                                         : new TfrmResWorkReport(nullptr, {}, 7));
        QVERIFY(script.shown().isEmpty());
        pickDates(w->dtpBegin, w->dtpEnd, kMonday, kSaturday);
        w->btnStat->click();
        const int rows = w->days().rowCount();
        QCOMPARE(rows, 12);  // two resources, six days
        pickDates(w->dtpBegin, w->dtpEnd, kSaturday, kMonday);
        w->btnStat->click();
        QCOMPARE(script.texts(), QStringList{refused});
        w->QWorkCenter.next();  // a move checks the period too
        QCOMPARE(script.texts(), (QStringList{refused, refused}));
        QCOMPARE(w->days().rowCount(), rows);
    }
}

// 能力分析[&C] of the MPS window opens the analysis on the current process's work center
// and dates and analyses at once; a second press brings the same window.
void TestCapacityWindows::mpsWindowOpensTheAnalysis() {
    Book b;
    msg::Script script;
    Window<client::TfrmTreeMPS> mps(new client::TfrmTreeMPS(nullptr, QStringLiteral("mpsProduceNotify"), 7));
    mps->show();
    QVERIFY(mps->openOrder(1));
    QTreeWidgetItem* sewing = nullptr;
    for (QTreeWidgetItemIterator it(mps->tree()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("缝制")) sewing = *it;
    QVERIFY(sewing);
    mps->tree()->setCurrentItem(sewing);
    mps->capacityAnalysis();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    auto* w = qobject_cast<TfrmResCapAnalyse*>(client::liveInstance(QStringLiteral("TfrmResCapAnalyse")));
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->workCenter().toInt(), 2);
    QCOMPARE(w->cbWorkCenter->currentText(), QStringLiteral("缝制中心"));
    QCOMPARE(w->dtpBegin->date(), kMonday);
    QCOMPARE(w->dtpEnd->date(), kMonday.addDays(4));
    QCOMPARE(shownRows(w->wcGrid), QStringList{"衬衫|2,000|3,000"});
    mps->capacityAnalysis();
    QCOMPARE(client::liveInstance(QStringLiteral("TfrmResCapAnalyse")), w);
    w->close();
    QVERIFY(!client::liveInstance(QStringLiteral("TfrmResCapAnalyse")));
}

// A clerk on the login handed to clients reads the same figures the windows show.
void TestCapacityWindows::clientLoginReadsWhatTheWindowsRead() {
    Book b;
    msg::Script script;
    Window<TfrmResCapAnalyse> a(new TfrmResCapAnalyse(nullptr, {}, 7));
    a->analyse(1, kMonday, kSaturday);
    Window<TfrmQueryResCalendar> u(new TfrmQueryResCalendar(nullptr, {}, 7));
    pickDates(u->dtpBegin, u->dtpEnd, kMonday, kSaturday);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    b.cs.loginAsClerk({{7, QStringLiteral("mpsResCapAnalyse")}, {7, QStringLiteral("quResUsed")}});
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    auto sumOf = [](const ResultTable& t, const char* field) {
        double sum = 0;
        for (int i = 0; i < t.rowCount(); ++i) sum += t.value(i, QString::fromLatin1(field)).toDouble();
        return sum;
    };
    ResultTable days;
    QCOMPARE(test::errorOf([&] { days = client::readWorkCenterDays(client, 1, kMonday, kSaturday); }), QString());
    QCOMPARE(days.rowCount(), 12);
    QCOMPARE(sumOf(days, "fPQty"), 1540.0);
    QCOMPARE(sumOf(days, "fFQty"), 1250.0);
    for (const char* procedure : {"pGetWCCap", "pGetToolCap"}) {
        ProcCall call(client, QString::fromLatin1(procedure));
        call.param(QStringLiteral("@WCID"), QMetaType::Int, ProcCall::In, 1);
        if (QByteArray(procedure) == "pGetToolCap")
            call.param(QStringLiteral("@Condition"), QMetaType::QString, ProcCall::In, QStringLiteral("衬衫"));
        call.param(QStringLiteral("@BeginDate"), QMetaType::QDate, ProcCall::In, kMonday)
            .param(QStringLiteral("@EndDate"), QMetaType::QDate, ProcCall::In, kSaturday);
        QCOMPARE(test::errorOf([&] { call.exec(); }), QString());
        // both conditions, or 衬衫 alone
        QCOMPARE(sumOf(call.result(), "fCap"), QByteArray(procedure) == "pGetWCCap" ? 7600.0 : 5200.0);
    }
    for (const data::RecordSet* rs : {&a->QWorkCenter, &a->QTool, &u->QTool, &u->QDays}) {
        int read = 0;
        QCOMPARE(test::errorOf([&] {
                     QSqlQuery query = client.exec(rs->sql(), rs->params());
                     while (query.next()) ++read;
                 }),
                 QString());
        QCOMPARE(read, rs->recordCount());
    }
}

void TestCapacityWindows::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("mpsResCapAnalyse") << 7 << "mpsResCapAnalyse" << "工作中心生产能力分析";
    QTest::newRow("quResPlan") << 7 << "quResPlan" << "资源计划报表";
    QTest::newRow("plResPlan") << 11 << "plResPlan" << "资源计划报表";
    QTest::newRow("quResWork") << 7 << "quResWork" << "资源生产报表";
    QTest::newRow("plResWork") << 11 << "plResWork" << "资源生产报表";
    QTest::newRow("quResUsed") << 7 << "quResUsed" << "资源分配情况";
}

void TestCapacityWindows::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    Book b;
    test::checkPageFunction(module, action, caption);
}

QTEST_MAIN(TestCapacityWindows)
#include "tst_capacity_windows.moc"
