// The production-progress windows over a small plan with daily reports on known days:
// the figures of their cross tables (one day and up to it), the rule that the order and
// day on show are not read again, the sell-order search, a plan wider than a sheet going
// on over a second one with the row headings, and the page functions.
#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/frameworks/tfrmlookupbase.h"
#include "client/production/tfrmqueryprogress.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "report/document_p.h"
#include "report/preview.h"
#include "tests/progress/progressfixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmProgressTakeMateriel;
using client::TfrmQueryProgress;
using client::TfrmQueryProgressAllSO;
using test::squeezed;
using test::Window;

namespace {

// On top of the small plan: sell order 3 confirmed (so 1 and 3 are open), and the open
// order 5 of a shirt with a long name, whose produce order 15 runs through fourteen
// processes (the n-th reported n on 2026-03-09 and 10n on 2026-03-10) and 16 through the
// same plan without reports.
const char* const kWide = R"(
update tSellOrder set fSubmitFlag = 1 where fID = 3;
insert into tProduct (fCode, fName, fTypeID, fUnitsName)
select 'P2', '男式全棉斜纹长袖衬衫（精梳免烫）', fID, '件' from tProductType;
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag, fFinishFlag)
select 5, 'SO5', fID, date '2026-04-30', 1, 0 from tCustomer;
insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fSubmitFlag, fCancelFlag, fBeginFlag)
select o, 'PO' || o, 5, p.fID, 1200, 1, 0, 1 from tProduct p, generate_series(15, 16) o where p.fCode = 'P2';
insert into tMPS (fID, fName, fOrderID) values (15, '计划15', 15), (16, '计划16', 16);
insert into tSection (fID, fMPSID, fName, fSeqNo) values (6, 15, '车间', 1), (7, 16, '车间', 1);
insert into tProcess (fID, fSecID, fName, fSeqNo)
select s * 100 + g, s, (array['验布', '裁剪', '编号', '粘衬', '缝制领子', '缝制袖子', '合缝', '锁眼', '钉扣',
                              '整烫', '检验', '包装', '装箱', '入库'])[g], g
  from generate_series(1, 14) g, (values (6), (7)) x(s);
insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty)
select d, p.fID, 15, 600 + g, g * m from tProduct p, generate_series(1, 14) g,
       (values (date '2026-03-09', 1), (date '2026-03-10', 10)) x(d, m) where p.fCode = 'P2';
)";

// Materiel of produce order 10 (plan 10: processes 101 to 103): confirmed issues on
// 2026-03-05 (100 fabric, 500 buttons) and 03-10 (20 fabric), a return of 10 fabric on
// 03-08, an unconfirmed issue of 999 and one after the period; the buttons have no
// reference price. Sell order 6, finished, has no produce orders.
const char* const kMateriel = R"(
insert into tUnits (fName) values ('米'), ('粒');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) select 'M1', '全棉府绸', fID, '米', 12.5 from tProductType;
insert into tProduct (fCode, fName, fTypeID, fUnitsName) select 'M2', '树脂纽扣', fID, '粒' from tProductType;
insert into tStorage (fCode, fName) values ('S1', '面料仓'), ('S2', '车间仓');
insert into tDepartment (fCode, fName) values ('01', '裁剪车间');
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag, fFinishFlag)
select 6, 'SO6', fID, date '2026-05-01', 1, 1 from tCustomer;
alter table tTakeMateriel disable trigger user;
alter table tTakeMaterielSub disable trigger user;
alter table tReturnMateriel disable trigger user;
alter table tReturnMaterielSub disable trigger user;
insert into tTakeMateriel (fID, fNO, fHandWorkNO, fDate, fSubmitFlag, fProduceID, fDOID, fOutDep, fOutDepot, fInDep, fInDepot)
select x.id, x.no, 'SG' || x.id, x.d::date, x.s, 10, x.p, d.fID, st.fID, d.fID, st.fID + 1 from tDepartment d, tStorage st,
  (values (1, 'LL1', '2026-03-05', 1, 101), (2, 'LL2', '2026-03-10', 1, 102), (3, 'LL3', '2026-03-10', 0, 101),
          (4, 'LL4', '2026-03-11', 1, 101)) x(id, no, d, s, p)
 where st.fCode = 'S1';
insert into tTakeMaterielSub (fID, fResID, fQty, fPrePrice)
select x.id, p.fID, x.q, 12 from tProduct p,
  (values (1, 'M1', 100), (1, 'M2', 500), (2, 'M1', 20), (3, 'M1', 999), (4, 'M1', 7)) x(id, c, q) where p.fCode = x.c;
insert into tReturnMateriel (fID, fNO, fDate, fSubmitFlag, fProduceID, fDOID, fOutDep, fOutDepot, fInDep, fInDepot)
select 5, 'TL1', date '2026-03-08', 1, 10, 101, d.fID, st.fID + 1, d.fID, st.fID from tDepartment d, tStorage st
 where st.fCode = 'S1';
insert into tReturnMaterielSub (fID, fResID, fQty, fPrePrice) select 5, fID, 10, 12 from tProduct where fCode = 'M1';
)";

const QStringList kProcesses = {"验布", "裁剪", "编号", "粘衬", "缝制领子", "缝制袖子", "合缝",
                                "锁眼", "钉扣", "整烫", "检验", "包装", "装箱", "入库"};

struct Book {
    test::ClientSession cs;
    Book() {
        cs.db().run(QString::fromUtf8(test::kFixture));
        cs.db().run(QString::fromUtf8(kWide));
        cs.db().run(QString::fromUtf8(kMateriel));
    }
    void report(const QString& day, int produce, int process, int qty) {
        cs.db().run(QStringLiteral("insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty) "
                                   "select '%1', fProductID, %2, %3, %4 from tProduceOrder where fID = %2")
                        .arg(day)
                        .arg(produce)
                        .arg(process)
                        .arg(qty));
    }
};

QStringList pagesOf(const report::Document& doc) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    if (!report::writePdf(doc, path)) return {};
    QStringList pages = test::pdfPages(path);
    for (QString& p : pages) p = squeezed(p);
    while (!pages.isEmpty() && pages.last().isEmpty()) pages.removeLast();
    return pages;
}

QString textOf(const report::Document& doc) { return pagesOf(doc).join(QString()); }

void pick(client::TfrmProgressBase* w, ui::DateEdit* e, const QDate& day) {
    Q_UNUSED(w);
    e->setDate(day);
    Q_EMIT e->editingFinished();
}

// Pictures under build/screenshots for looking at.
void save(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png")));
}

QImage pageImage(const report::Document& doc, int page) {
    const double dotsPerMm = 150 / 25.4;
    QImage image(int(doc.pageSize(page).width() * dotsPerMm), int(doc.pageSize(page).height() * dotsPerMm),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    doc.paint(page, p, dotsPerMm);
    return image;
}

}  // namespace

class TestProgressWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void allOrders_data();
    void allOrders();
    void oneDayReadsAChosenDayOnce();
    void failedReadKeepsTheReport();
    void sellOrderProgress();
    void sellOrderSearch();
    void wideOrderGoesOnOverSheets();
    void materielOfAProduceOrder();
    void clientLoginReadsEachList();
    void pageFunctions_data();
    void pageFunctions();
};

// Every open order's rows in the cumulative window (today: everything reported so far)
// and in the one-day window for a chosen day; the processes as columns in plan order and
// the total over them.
void TestProgressWindows::allOrders_data() {
    QTest::addColumn<bool>("oneDay");
    QTest::addColumn<QDate>("day");  // chosen in the one-day window
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    // the processes of the three plans as columns: ten on the first sheet, the other five
    // and the totals on the second; each order's row on both
    const QString so1 = QStringLiteral("SO1华美服饰2026-03-20P1衬衫100PO10");
    const QString so3 = QStringLiteral("SO3华美服饰2026-03-20P1衬衫30PO13");
    QTest::newRow("cumulative, today")
        << false << QDate() << "未完成销售订单生产进度报表（累计）"
        << QStringList{"销售单号客户名称交货日期产品代码产品名称下单数生产单号裁剪缝制包装验布编号粘衬缝制领子缝制袖子合缝锁眼",
                       "钉扣整烫检验装箱入库合计", so1 + "6590", so1 + "74", so3 + "4"};
    QTest::newRow("one day")
        << true << QDate(2026, 3, 10) << "未完成销售订单生产进度报表（当日）"
        << QStringList{so1 + "1090", so1 + "19", so3 + "4"};
    QTest::newRow("one day, the day before")
        << true << QDate(2026, 3, 9) << "未完成销售订单生产进度报表（当日）"
        << QStringList{so1 + "2000", so1 + "20", so3 + "0"};
}

void TestProgressWindows::allOrders() {
    QFETCH(bool, oneDay);
    QFETCH(QDate, day);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    Book b;
    msg::Script script;
    Window<TfrmQueryProgressAllSO> w(new TfrmQueryProgressAllSO(
        nullptr, {}, 8, oneDay ? TfrmQueryProgressAllSO::Kind::OneDay : TfrmQueryProgressAllSO::Kind::Cumulative));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->btnExit->text(), QStringLiteral("退出[&E]"));
    QCOMPARE(w->dtpDate != nullptr, oneDay);
    QCOMPARE(w->shownDate(), QDate::currentDate());
    if (oneDay) pick(w.get(), w->dtpDate, day);
    const QDate shown = oneDay ? day : QDate::currentDate();
    QCOMPARE(w->shownDate(), shown);
    const QString text = textOf(w->document());
    QVERIFY2(text.contains(squeezed(title)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("日期：") + shown.toString(Qt::ISODate)), qPrintable(text));
    // the rows, one produce order each; SO5's wide plan shows on the further sheet
    for (const QString& line : lines) QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    QVERIFY(!text.contains(QStringLiteral("PO11")));  // voided
    QVERIFY(!text.contains(QStringLiteral("PO12")));  // of a finished order
}

// The one-day window reads a day once: choosing the day on show again reads nothing (a
// report made meanwhile does not show), another day and back again does.
void TestProgressWindows::oneDayReadsAChosenDayOnce() {
    Book b;
    msg::Script script;
    Window<TfrmQueryProgressAllSO> w(new TfrmQueryProgressAllSO(nullptr, {}, 8, TfrmQueryProgressAllSO::Kind::OneDay));
    const QDate day(2026, 3, 10);
    pick(w.get(), w->dtpDate, day);
    const QString before = textOf(w->document());
    QVERIFY2(before.contains(QStringLiteral("PO101090")) && before.contains(QStringLiteral("PO1019")), qPrintable(before));
    b.report("2026-03-10", 10, 103, 6);  // 包装
    pick(w.get(), w->dtpDate, day);
    QCOMPARE(textOf(w->document()), before);
    QVERIFY(!w->refresh(day));
    pick(w.get(), w->dtpDate, day.addDays(1));
    QCOMPARE(w->shownDate(), day.addDays(1));
    pick(w.get(), w->dtpDate, day);
    const QString after = textOf(w->document());
    QVERIFY2(after.contains(QStringLiteral("PO101096")) && after.contains(QStringLiteral("PO1025")), qPrintable(after));

    // the cumulative window cannot be set to another day
    Window<TfrmQueryProgressAllSO> all(new TfrmQueryProgressAllSO(nullptr, {}, 8));
    QVERIFY(!all->dtpDate);
    QVERIFY(!all->refresh(QDate::currentDate()));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// A procedure that fails shows the database's error and leaves the day and the report on
// show; the same day chosen again is read once the database answers.
void TestProgressWindows::failedReadKeepsTheReport() {
    Book b;
    msg::Script script;
    Window<TfrmQueryProgressAllSO> w(new TfrmQueryProgressAllSO(nullptr, {}, 8, TfrmQueryProgressAllSO::Kind::OneDay));
    const QDate day(2026, 3, 10);
    pick(w.get(), w->dtpDate, day);
    const QString before = textOf(w->document());
    b.cs.db().run(QStringLiteral("alter function pGetProgressAll rename to pGetProgressAllOff"));
    pick(w.get(), w->dtpDate, day.addDays(-1));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(w->shownDate(), day);
    QCOMPARE(textOf(w->document()), before);
    b.cs.db().run(QStringLiteral("alter function pGetProgressAllOff rename to pGetProgressAll"));
    pick(w.get(), w->dtpDate, day.addDays(-1));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(w->shownDate(), day.addDays(-1));
    QVERIFY(textOf(w->document()).contains(QStringLiteral("日期：2026-03-09")));
}

// One open order at a time, for the chosen date, 当日 and 累计 per process; moving to
// another order reads it, the same order and date again reads nothing.
void TestProgressWindows::sellOrderProgress() {
    Book b;
    msg::Script script;
    Window<TfrmQueryProgress> w(new TfrmQueryProgress(nullptr, {}, 8));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w->QSellOrder.recordCount(), 3);  // SO1, SO3, SO5: SO2 is finished
    QCOMPARE(w->QSellOrder.value("fNO").toString(), QStringLiteral("SO1"));
    QCOMPARE(w->shownDate(), QDate::currentDate());
    // today: everything so far, nothing on the day
    QVERIFY2(textOf(w->document()).contains(QStringLiteral("P1衬衫100PO100650900074")),
             qPrintable(textOf(w->document())));

    pick(w.get(), w->dtpDate, QDate(2026, 3, 10));
    QString text = textOf(w->document());
    for (const char* line : {"销售订单生产进度报表", "日期：2026-03-10", "销售订单：SO1客户：华美服饰交货日期：2026-03-20",
                             "产品代码产品名称下单数生产单号", "裁剪缝制包装合计", "当日累计当日累计当日累计当日累计",
                             "P1衬衫100PO10106099001969", "合计106099001969"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(QString::fromUtf8(line) + "\n" + text));

    w->acNext->trigger();
    QCOMPARE(w->QSellOrder.value("fNO").toString(), QStringLiteral("SO3"));
    text = textOf(w->document());
    QVERIFY2(text.contains(QStringLiteral("销售订单：SO3")) && text.contains(QStringLiteral("P1衬衫30PO134444")),
             qPrintable(text));

    // made meanwhile: not read while order and date stay, read on coming back
    b.report("2026-03-10", 13, 131, 5);
    pick(w.get(), w->dtpDate, QDate(2026, 3, 10));
    QVERIFY(!w->refresh());
    QVERIFY(textOf(w->document()).contains(QStringLiteral("P1衬衫30PO134444")));
    w->acFirst->trigger();
    w->acNext->trigger();
    QVERIFY2(textOf(w->document()).contains(QStringLiteral("P1衬衫30PO139999")), qPrintable(textOf(w->document())));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// 查找 is the sell-order search: the list holds the orders found, and the report follows.
void TestProgressWindows::sellOrderSearch() {
    Book b;
    msg::Script script;
    Window<TfrmQueryProgress> w(new TfrmQueryProgress(nullptr, {}, 8));
    w->show();
    pick(w.get(), w->dtpDate, QDate(2026, 3, 10));
    QTimer::singleShot(0, this, [&] {
        client::TfrmLookupBase* dlg = w->searchDialog();
        QVERIFY(dlg && dlg->isVisible());
        dlg->edit(dlg->indexOf(QStringLiteral("fNO")))->setText(QStringLiteral("so3"));
        dlg->bitbtnOkClick();
    });
    w->acFind->trigger();
    QCOMPARE(w->QSellOrder.recordCount(), 1);
    QCOMPARE(w->QSellOrder.value("fNO").toString(), QStringLiteral("SO3"));
    QVERIFY(textOf(w->document()).contains(QStringLiteral("销售订单：SO3")));
    QVERIFY(!w->acNext->isEnabled());
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// A plan of fourteen processes is wider than an A3 sheet: eight processes on the first
// sheet, the other six and the totals on the second, both with the row headings, the
// title and the order; the long product name shown whole.
void TestProgressWindows::wideOrderGoesOnOverSheets() {
    Book b;
    msg::Script script;
    Window<TfrmQueryProgress> w(new TfrmQueryProgress(nullptr, {}, 8));
    w->acLast->trigger();
    QCOMPARE(w->QSellOrder.value("fNO").toString(), QStringLiteral("SO5"));
    pick(w.get(), w->dtpDate, QDate(2026, 3, 10));
    const report::Document doc = w->document();
    QCOMPARE(doc.warnings(), QStringList());
    QCOMPARE(doc.pageSize(0), QSizeF(420, 297));
    const QStringList pages = pagesOf(doc);
    QCOMPARE(pages.size(), 2);
    const QString name = QStringLiteral("男式全棉斜纹长袖衬衫（精梳免烫）");
    for (int s = 0; s < 2; ++s) {
        const QString& page = pages[s];
        QVERIFY2(page.contains(QStringLiteral("销售订单：SO5")) && page.contains(QStringLiteral("日期：2026-03-10")),
                 qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("产品代码产品名称下单数生产单号")), qPrintable(page));
        QVERIFY2(page.contains((s == 0 ? kProcesses.mid(0, 8) : kProcesses.mid(8) << QStringLiteral("合计")).join(QString())),
                 qPrintable(page));
        QVERIFY(!page.contains(s == 0 ? QStringLiteral("钉扣") : QStringLiteral("锁眼")));
        for (const QString& part : {name.left(6), name.mid(6, 4), QStringLiteral("PO15"), QStringLiteral("PO16")})
            QVERIFY2(page.contains(part), qPrintable(part + "\n" + page));
        QVERIFY(!page.contains(QStringLiteral("第%1页共2页").arg(2 - s)));
        QVERIFY(page.contains(QStringLiteral("第%1页共2页").arg(s + 1)));
    }
    // the first sheet: process n gave 10n on the day, 11n so far; the second ends with
    // the totals over the fourteen, 1050 and 1155
    QVERIFY2(pages[0].contains(QStringLiteral("1,200PO1510112022303340445055606670778088")), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(QStringLiteral("9099100110110121120132130143140154") + QStringLiteral("1,0501,155")),
             qPrintable(pages[1]));
    // quantities stand right in their cells, the ordered quantity among the headings too
    for (const report::Op& op : doc.data().pages[0].ops)
        if (op.kind == report::Op::Kind::Text && (op.lines == QStringList{"1,200"} || op.lines == QStringList{"88"}))
            QCOMPARE(int(op.align), int(report::Align::Right));
    save(pageImage(doc, 0), QStringLiteral("progress-sell-order-sheet1"));
    save(pageImage(doc, 1), QStringLiteral("progress-sell-order-sheet2"));
    w->show();
    w->resize(1280, 860);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    save(w->grab().toImage(), QStringLiteral("progress-sell-order-window"));
    Window<TfrmQueryProgressAllSO> all(new TfrmQueryProgressAllSO(nullptr, {}, 8, TfrmQueryProgressAllSO::Kind::OneDay));
    pick(all.get(), all->dtpDate, QDate(2026, 3, 10));
    save(pageImage(all->document(), 0), QStringLiteral("progress-all-orders-sheet1"));
    all->show();
    all->resize(1280, 860);
    QVERIFY(QTest::qWaitForWindowExposed(all.get()));
    save(all->grab().toImage(), QStringLiteral("progress-all-orders-window"));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

// Grid rows as "cell|cell|…".
QStringList gridRows(const data::RecordSet& rs, const QStringList& fields) {
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) cells << rs.displayText(r, rs.fieldIndex(f));
        out << cells.join(u'|');
    }
    return out;
}

// Nothing before an order is chosen; an order without produce orders lists nothing; for
// a produce order the confirmed issues to its plan in the period, returns taken off,
// summed per materiel at the reference price or line by line; the moves and both reports.
void TestProgressWindows::materielOfAProduceOrder() {
    Book b;
    msg::Script script;
    Window<TfrmProgressTakeMateriel> w(new TfrmProgressTakeMateriel(nullptr, {}, 8));
    QVERIFY(w->rbSum->isChecked());
    QCOMPARE(w->dtpBegin->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(w->dtpEnd->date(), QDate::currentDate());
    QVERIFY(!w->QProduce.isActive() && !w->QLines.isActive() && !w->QSummary.isActive());
    for (QAction* a : {w->acFirst, w->acPrior, w->acNext, w->acLast}) QVERIFY(!a->isEnabled());
    w->dtpBegin->setDate(QDate(2026, 3, 1));
    w->dtpEnd->setDate(QDate(2026, 3, 10));
    Q_EMIT w->dtpEnd->editingFinished();
    QVERIFY(!w->QLines.isActive());

    // 打开 lists the confirmed orders; a cancelled list changes nothing
    auto answer = [&](const QString& no) {
        QTimer::singleShot(0, this, [&, no] {
            auto* find = qobject_cast<ui::FindDialog*>(QApplication::activeModalWidget());
            QVERIFY(find);
            QCOMPARE(find->windowTitle(), QStringLiteral("查找"));
            if (no.isEmpty()) return find->reject();
            QVERIFY(w->QSellOrder.locate(QStringLiteral("fNO"), {no}));
            find->view()->setCurrentIndex(find->view()->model()->index(w->QSellOrder.currentIndex(), 0));
            find->accept();
        });
    };
    answer(QStringLiteral("SO6"));
    QVERIFY(w->accOpenExecute());
    QCOMPARE(gridRows(w->QSellOrder, {"fNO"}), QStringList({"SO1", "SO2", "SO3", "SO5", "SO6"}));
    QCOMPARE(w->edOrder[0]->text(), QStringLiteral("SO6"));
    QVERIFY(w->QProduce.isEmpty() && w->QLines.isEmpty() && w->QSummary.isEmpty());
    for (QAction* a : {w->acFirst, w->acPrior, w->acNext, w->acLast}) QVERIFY(!a->isEnabled());
    answer(QStringLiteral("SO1"));
    QVERIFY(w->accOpenExecute());
    QCOMPARE(w->edOrder[0]->text() + '|' + w->edOrder[2]->text() + '|' + w->edOrder[3]->text() + '|' + w->edOrder[5]->text(),
             QStringLiteral("SO1|C1|华美服饰|2026-03-20"));
    answer(QString());
    QVERIFY(!w->accOpenExecute());
    QCOMPARE(w->edOrder[0]->text(), QStringLiteral("SO1"));

    QCOMPARE(gridRows(w->QProduce, {"fNO", "fMpsName", "fSONO", "sCode", "sName"}),
             QStringList({"PO10|计划10|SO1|P1|衬衫", "PO11|计划11|SO1|P1|衬衫"}));
    QVERIFY(!w->acFirst->isEnabled() && !w->acPrior->isEnabled() && w->acNext->isEnabled() && w->acLast->isEnabled());
    // 999 not confirmed, 7 after the period; 03-10 is the last day and counts
    QCOMPARE(gridRows(w->QSummary, {"sCode", "sName", "sumQty", "sumTotal"}),
             QStringList({"M1|全棉府绸|110.00|1375.00", "M2|树脂纽扣|500.00|"}));
    QCOMPARE(gridRows(w->QLines, {"sProcessName", "fNO", "fHandWorkNO", "sCode", "sOutDep", "sInDepot", "fQty", "fDate"}),
             QStringList({"裁剪|LL1|SG1|M1|01_裁剪车间|车间仓|100.00|2026-03-05",
                          "裁剪|LL1|SG1|M2|01_裁剪车间|车间仓|500.00|2026-03-05",
                          "裁剪|TL1||M1|01_裁剪车间|面料仓|-10.00|2026-03-08",
                          "缝制|LL2|SG2|M1|01_裁剪车间|车间仓|20.00|2026-03-10"}));
    QVERIFY(w->summaryGrid->isVisibleTo(w.get()) && !w->lineGrid->isVisibleTo(w.get()));
    const report::Document summary = w->renderReport();
    QString printed = textOf(summary);
    for (const char* part : {"生产进度领料查询", "销售单号：SO1", "公司名称：华美服饰", "生产单号：PO10", "产品名称：P1衬衫",
                             "开始日期：2026-03-01", "结束日期：2026-03-10", "产品数量：100", "产品编码产品名称数量金额总计",
                             "M1全棉府绸110.001375.00", "M2树脂纽扣500.00", "合计：1375.00"})
        QVERIFY2(printed.contains(QString::fromUtf8(part)), qPrintable(QString::fromUtf8(part) + "\n" + printed));

    save(pageImage(summary, 0), QStringLiteral("progress-materiel-summary"));
    w->rbDetail->setChecked(true);
    QVERIFY(!w->summaryGrid->isVisibleTo(w.get()) && w->lineGrid->isVisibleTo(w.get()));
    printed = textOf(w->renderReport());
    for (const char* part : {"生产进度日报查询", "工序名称单号产品名称出货部门出货仓库进货部门进货仓库数量制单日期",
                             "裁剪TL1全棉府绸01_裁剪车间车间仓01_裁剪车间面料仓-10.002026-03-08"})
        QVERIFY2(printed.contains(QString::fromUtf8(part)), qPrintable(QString::fromUtf8(part) + "\n" + printed));

    // the voided produce order's plan has no issues; a later end date takes the 7 in
    w->acNext->trigger();
    QVERIFY(w->QLines.isEmpty() && w->QSummary.isEmpty());
    QVERIFY(w->acFirst->isEnabled() && !w->acLast->isEnabled());
    w->acFirst->trigger();
    w->dtpEnd->setDate(QDate(2026, 3, 31));
    Q_EMIT w->dtpEnd->editingFinished();
    QCOMPARE(gridRows(w->QSummary, {"sCode", "sumQty"}), QStringList({"M1|117.00", "M2|500.00"}));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    save(w->grab().toImage(), QStringLiteral("progress-materiel-window"));
}

// What the windows read, read as the client login for a clerk: the same rows.
void TestProgressWindows::clientLoginReadsEachList() {
    Book b;
    msg::Script script;
    Window<TfrmProgressTakeMateriel> m(new TfrmProgressTakeMateriel(nullptr, {}, 8));
    m->dtpBegin->setDate(QDate(2026, 3, 1));
    m->QSellOrder.open();
    QVERIFY(m->QSellOrder.locate(QStringLiteral("fNO"), {QStringLiteral("SO1")}));
    m->chooseOrder();
    Window<TfrmQueryProgress> q(new TfrmQueryProgress(nullptr, {}, 8));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    b.cs.loginAsClerk({{8, QStringLiteral("seProgressReport")}, {8, QStringLiteral("seProgressTakeMateriel")}});
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    for (const data::RecordSet* rs : {&m->QSellOrder, &m->QProduce, &m->QLines, &m->QSummary, &q->QSellOrder}) {
        int read = 0;
        QCOMPARE(test::errorOf([&] {
                     QSqlQuery query = client.exec(rs->sql(), rs->params());
                     while (query.next()) ++read;
                 }),
                 QString());
        QVERIFY(read > 0);
        QCOMPARE(read, rs->recordCount());
    }
}

void TestProgressWindows::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("seProgressReport") << 8 << "seProgressReport" << "生产进度查询";
    QTest::newRow("seProgressAllSO") << 8 << "seProgressAllSO" << "未完成订单生产进度查询（累计）";
    QTest::newRow("seProgressAllSOOneDay") << 8 << "seProgressAllSOOneDay" << "未完成订单生产进度查询（当日）";
    QTest::newRow("guidance plProgressReport") << 11 << "plProgressReport" << "生产进度查询";
    QTest::newRow("seProgressTakeMateriel") << 8 << "seProgressTakeMateriel" << "生产进度领料查询";
    QTest::newRow("guidance plProgressAllSOOneDay") << 11 << "plProgressAllSOOneDay" << "未完成订单生产进度查询（当日）";
}

void TestProgressWindows::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    Book b;
    test::checkPageFunction(module, action, caption);
}

QTEST_MAIN(TestProgressWindows)
#include "tst_progress_windows.moc"
